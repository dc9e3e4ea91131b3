#pragma once
// The layer's own scroll bars, for self-drawn controls that scroll (lists, grids, scroll boxes):
// the classic look (arrow buttons, a track, a thumb sized to the visible part) and what a click
// on one of them asks for.
#include "platform/ui/Windows.h"

namespace ui_scroll {

// Lines the wheel scrolls per notch, as the platform's default.
constexpr int kWheelLines = 3;

struct ScrollState {
  int Position = 0; // first visible unit
  int Page = 0;     // units visible at once
  int Range = 0;    // units in all
};

// Draws a bar into bar (device coordinates of dc).
void DrawScrollBar(HDC dc, const TRect& bar, bool vertical, const ScrollState& state);
// The request a press at a point of the bar makes: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP or
// SB_PAGEDOWN (also for horizontal bars: left is "up").
unsigned ScrollBarHit(const TRect& bar, bool vertical, TPoint at, const ScrollState& state);
// The thumb's rectangle (empty when the bar shows none), and the position that puts the thumb's
// leading edge at a pixel of the bar's axis (for dragging the thumb).
TRect ThumbRect(const TRect& bar, bool vertical, const ScrollState& state);
int PositionAtThumb(const TRect& bar, bool vertical, int thumbStart, const ScrollState& state);

} // namespace ui_scroll
