/*
 * Lays out, paints and hit-tests the classic scroll bar of self-drawn controls. Layout is the one
 * geometry shared by drawing, hit testing and thumb dragging: each public function recomputes it
 * from the bar rectangle and the ScrollState, so all three agree on where the buttons, track and
 * thumb lie, and nothing is kept between calls.
 */
#include "platform/ui/ScrollBars.h"

#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"

#include <algorithm>

namespace ui_scroll {

namespace {

// The arrow of a button: dir -1 points up (left), 1 down (right).
void DrawArrow(HDC dc, const TRect& box, bool vertical, int dir) {
  // A small triangle about the box centre: vertically, dir -1 puts the base 2 px below the centre
  // and the tip 1 px above it (pointing up), and dir 1 mirrors that.
  const int cx = box.Left + box.Width() / 2, cy = box.Top + box.Height() / 2;
  // The canvas only borrows dc; clearing the handle at the end leaves the device context with the
  // caller.
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Pen()->SetColor(clBtnText);
  canvas.Brush()->SetColor(clBtnText);
  if (vertical)
    canvas.Polygon({Point(cx - 3, cy - 2 * dir), Point(cx + 3, cy - 2 * dir), Point(cx, cy + dir)});
  else
    canvas.Polygon({Point(cx - 2 * dir, cy - 3), Point(cx - 2 * dir, cy + 3), Point(cx + dir, cy)});
  canvas.SetHandle(nullptr);
}

struct Parts {
  TRect Up, Down, Track, Thumb;
  bool HasThumb = false;
};

Parts Layout(const TRect& bar, bool vertical, const ScrollState& s) {
  Parts p;
  const int length = vertical ? bar.Height() : bar.Width();
  // A button takes the system size but at most half the bar, so on a bar shorter than two buttons
  // they share it and the track is empty.
  const int button = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
  if (vertical) {
    p.Up = Rect(bar.Left, bar.Top, bar.Right, bar.Top + button);
    p.Down = Rect(bar.Left, bar.Bottom - button, bar.Right, bar.Bottom);
    p.Track = Rect(bar.Left, p.Up.Bottom, bar.Right, p.Down.Top);
  } else {
    p.Up = Rect(bar.Left, bar.Top, bar.Left + button, bar.Bottom);
    p.Down = Rect(bar.Right - button, bar.Top, bar.Right, bar.Bottom);
    p.Track = Rect(p.Up.Right, bar.Top, p.Down.Left, bar.Bottom);
  }
  const int track = vertical ? p.Track.Height() : p.Track.Width();
  // No thumb when everything fits (Range <= Page), when Page is 0, or when the track is 8 px or
  // shorter.
  if (s.Range > s.Page && s.Page > 0 && track > 8) {
    // Example: track 200, Page 50, Range 200 give a thumb of 50 and scrollable 150, so Position 75
    // puts the thumb 150 * 75 / 150 = 75 px into the track; clamping Position keeps the thumb
    // inside the track.
    const int thumb = std::max(8, track * s.Page / s.Range);
    const int scrollable = std::max(1, s.Range - s.Page);
    const int at = (track - thumb) * std::clamp(s.Position, 0, scrollable) / scrollable;
    p.Thumb = vertical ? Rect(bar.Left, p.Track.Top + at, bar.Right, p.Track.Top + at + thumb)
                       : Rect(p.Track.Left + at, bar.Top, p.Track.Left + at + thumb, bar.Bottom);
    p.HasThumb = true;
  }
  return p;
}

} // namespace

void DrawScrollBar(HDC dc, const TRect& bar, bool vertical, const ScrollState& state) {
  const Parts p = Layout(bar, vertical, state);
  FillRect(dc, p.Track, cl3DLight);
  for (const auto& [box, dir] : {std::pair{p.Up, -1}, std::pair{p.Down, 1}}) {
    TRect b = box;
    FillRect(dc, b, clBtnFace);
    DrawEdge(dc, b, EDGE_RAISED, BF_RECT);
    DrawArrow(dc, box, vertical, dir);
  }
  if (p.HasThumb) {
    TRect thumb = p.Thumb;
    FillRect(dc, thumb, clBtnFace);
    DrawEdge(dc, thumb, EDGE_RAISED, BF_RECT);
  }
}

unsigned ScrollBarHit(const TRect& bar, bool vertical, TPoint at, const ScrollState& state) {
  const Parts p = Layout(bar, vertical, state);
  if (PtInRect(p.Up, at)) return SB_LINEUP;
  if (PtInRect(p.Down, at)) return SB_LINEDOWN;
  const int v = vertical ? at.Y : at.X;
  // Without a thumb the bar splits at its middle; a press on the thumb itself counts as page down.
  const int thumbStart = p.HasThumb
                             ? (vertical ? p.Thumb.Top : p.Thumb.Left)
                             : (vertical ? bar.Top + bar.Height() / 2 : bar.Left + bar.Width() / 2);
  return v < thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
}

TRect ThumbRect(const TRect& bar, bool vertical, const ScrollState& state) {
  const Parts p = Layout(bar, vertical, state);
  return p.HasThumb ? p.Thumb : TRect{};
}

int PositionAtThumb(const TRect& bar, bool vertical, int thumbStart, const ScrollState& state) {
  const Parts p = Layout(bar, vertical, state);
  if (!p.HasThumb) return state.Position;
  const int track = vertical ? p.Track.Height() : p.Track.Width();
  const int thumb = vertical ? p.Thumb.Height() : p.Thumb.Width();
  // Example: track 200, thumb 50 give room 150; with Range 200 and Page 50, a thumb edge 75 px
  // into the track gives (75 * 150 + 75) / 150 = 75.
  const int room = std::max(1, track - thumb);
  const int at = std::clamp(thumbStart - (vertical ? p.Track.Top : p.Track.Left), 0, room);
  const int scrollable = std::max(0, state.Range - state.Page);
  // Rounded, so that a thumb dragged back to where it was gives the position it had.
  return (at * scrollable + room / 2) / room;
}

} // namespace ui_scroll
