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
