#pragma once
// The memory a window's pixels take belongs to whoever sized the window. A price script that
// makes a form of 30000 x 30000 pixels asks for gigabytes the moment the window is painted; the
// layer tells the hook what a window's buffers will cost before it takes a new size, and the
// hook (the script runner's memory budget) may refuse by raising, which leaves the old size.
#include <cstdint>
#include <functional>

namespace ui_hooks {
extern std::function<void(std::uint64_t bytes)> WindowBuffersSized;
} // namespace ui_hooks

// The largest width or height a window takes (the platform's window coordinates end there).
inline constexpr int kLargestWindowExtent = 32767;
// The largest screen in use (8K): a form on the desktop is no larger, with its frame, unless the
// monitors together are.
inline constexpr int kLargestScreenWidth = 7680;
inline constexpr int kLargestScreenHeight = 4320;
// A window on the desktop never needs more than the work area for its least size: the minimum
// of its constraints is capped there (the size a form keeps and the limit the window manager gets).
void CapMinimumToWorkArea(int& minWidth, int& minHeight);
