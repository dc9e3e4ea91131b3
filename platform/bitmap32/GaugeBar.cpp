/*
 * Implements the gauge bar as a control that paints itself. The setters keep min_ <= position_ <=
 * max_, and HandleRect and PositionAt map between a value and a pixel offset along a track as long
 * as the client side less the handle. Mouse and key handlers only work out a new value and hand it
 * to SetPosition. SetPosition clamps it and, when it moved, repaints and fires OnChange.
 */
#include "platform/bitmap32/GaugeBar.h"

#include "platform/ui/Windows.h"

#include <algorithm>
#include <cmath>

RP_IMPLEMENT_CLASS(TGaugeBar, TCustomControl) {}

TGaugeBar::TGaugeBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 121, 16);
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TGaugeBar::SetKind(TScrollBarKind value) {
  if (value == kind_) return;
  kind_ = value;
  Invalidate();
}

void TGaugeBar::SetMin(int value) {
  min_ = value;
  // Raising Min above Max drags Max along, and the position is clamped again, which may fire
  // OnChange. Example: with 0..100 at 50, SetMin(120) leaves Max and the position at 120.
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
  Invalidate();
}

void TGaugeBar::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  Invalidate();
}

void TGaugeBar::SetPosition(int value) {
  // The value is clamped before the comparison, so an out-of-range value that clamps to the
  // current position fires nothing.
  value = std::clamp(value, min_, max_);
  if (value == position_) return;
  position_ = value;
  Invalidate();
  OnChange(this);
}

int TGaugeBar::TrackLength() {
  const int length = kind_ == sbHorizontal ? ClientWidth() : ClientHeight();
  // The handle's leading edge runs from 0 to this length, so the handle never leaves the client
  // area; a control no longer than the handle gives 0.
  return std::max(0, length - handleSize_);
}

TRect TGaugeBar::HandleRect() {
  const int range = max_ - min_;
  // Example: 0..100, a client 121 wide and a 12-pixel handle give a track of 109, so position 50
  // lands at lround(54.5) = 55. An empty range puts the handle at 0.
  const int offset = range > 0 ? static_cast<int>(std::lround(
                                     static_cast<double>(position_ - min_) * TrackLength() / range))
                               : 0;
  if (kind_ == sbHorizontal) return TRect{offset, 0, offset + handleSize_, ClientHeight()};
  return TRect{0, offset, ClientWidth(), offset + handleSize_};
}

int TGaugeBar::PositionAt(int x, int y) {
  // Subtracting half the handle puts the handle's centre under the pointer. Example: 0..100 with a
  // track of 109 and x 60 gives along 54, a part of 0.4954, and a value of 50.
  const int along = (kind_ == sbHorizontal ? x : y) - handleSize_ / 2;
  const int track = TrackLength();
  // A track with no length can only mean Min.
  if (track <= 0) return min_;
  const double part = std::clamp(static_cast<double>(along) / track, 0.0, 1.0);
  return min_ + static_cast<int>(std::lround(part * (max_ - min_)));
}

void TGaugeBar::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client{0, 0, ClientWidth(), ClientHeight()};
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Pen()->SetStyle(psSolid);
  if (kind_ == sbHorizontal) {
    const int mid = ClientHeight() / 2;
    canvas->MoveTo(handleSize_ / 2, mid);
    canvas->LineTo(ClientWidth() - handleSize_ / 2, mid);
  } else {
    const int mid = ClientWidth() / 2;
    canvas->MoveTo(mid, handleSize_ / 2);
    canvas->LineTo(mid, ClientHeight() - handleSize_ / 2);
  }
  TRect handle = HandleRect();
  // The handle's colour is the only sign of focus.
  canvas->Brush()->SetColor(Focused() ? clHighlight : clBtnShadow);
  canvas->FillRect(handle);
  canvas->Brush()->SetColor(clBtnHighlight);
  canvas->FrameRect(handle);
}

void TGaugeBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // Clicking takes the focus, so the arrow keys work right after a click.
  if (CanFocus()) SetFocus();
  dragging_ = true;
  SetPosition(PositionAt(x, y));
}

void TGaugeBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // A move only counts while a left-button drag that started on this control is still held.
  if (dragging_ && shift.Contains(ssLeft)) SetPosition(PositionAt(x, y));
}

void TGaugeBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button == mbLeft) dragging_ = false;
}

void TGaugeBar::Dispatch(TMessage& message) {
  // The arrow keys move the handle instead of the focus.
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(message);
}

void TGaugeBar::KeyDown(std::uint16_t& key, TShiftState shift) {
  switch (key) {
  case VK_LEFT:
  case VK_UP:
    SetPosition(position_ - 1);
    break;
  case VK_RIGHT:
  case VK_DOWN:
    SetPosition(position_ + 1);
    break;
  case VK_PRIOR:
    // LargeChange may overshoot the range; SetPosition clamps it to the end.
    SetPosition(position_ - largeChange_);
    break;
  case VK_NEXT:
    SetPosition(position_ + largeChange_);
    break;
  case VK_HOME:
    SetPosition(min_);
    break;
  case VK_END:
    SetPosition(max_);
    break;
  default:
    TCustomControl::KeyDown(key, shift);
    return;
  }
  // Zeroing the key marks it as handled; keys not used here go to the base class with their key
  // unchanged.
  key = 0;
}
