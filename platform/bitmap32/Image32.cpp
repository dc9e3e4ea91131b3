/*
 * Implements the bitmap viewer. The control owns its TBitmap32 and subscribes to the bitmap's
 * OnChange, so each Changed on the bitmap repaints the control; the destructor drops that
 * subscription. Paint fills the client area with the control's colour, then draws the bitmap into
 * the rectangle that GetBitmapRect works out from scale mode, scale and alignment.
 */
#include "platform/bitmap32/Image32.h"

#include <algorithm>
#include <cmath>

RP_IMPLEMENT_CLASS(TImage32, TCustomControl) {}

TImage32::TImage32(TComponent* owner)
    : TCustomControl(owner), bitmap_(std::make_unique<TBitmap32>()) {
  SetBounds(0, 0, 192, 192);
  bitmap_->OnChange = TNotifyEvent(this, &TImage32::BitmapChanged);
}

TImage32::~TImage32() {
  // The handler is cleared before the owned bitmap is destroyed, so the bitmap no longer calls
  // back into a control that is going away.
  bitmap_->OnChange = TNotifyEvent();
}

void TImage32::BitmapChanged(TObject*) {
  Invalidate();
}

void TImage32::SetScale(double value) {
  // !(value > 0) also turns away NaN along with zero and negative factors.
  if (!(value > 0) || value == scale_) return;
  scale_ = value;
  Invalidate();
}

void TImage32::SetScaleMode(TScaleMode value) {
  if (value == scaleMode_) return;
  scaleMode_ = value;
  Invalidate();
}

void TImage32::SetBitmapAlign(TBitmapAlign value) {
  if (value == bitmapAlign_) return;
  bitmapAlign_ = value;
  Invalidate();
}

TRect TImage32::GetBitmapRect() {
  const int bw = bitmap_->Width(), bh = bitmap_->Height();
  if (bw == 0 || bh == 0) return TRect{0, 0, 0, 0};
  const int cw = ClientWidth(), ch = ClientHeight();
  double w = bw, h = bh;
  switch (scaleMode_) {
  case smStretch:
    w = cw;
    h = ch;
    break;
  case smScale:
  case smOptimalScaled:
    w = bw * scale_;
    h = bh * scale_;
    break;
  case smOptimal: {
    // Example: 800 x 600 in a 400 x 400 client gives fit = min(1, 0.5, 0.667) = 0.5 and 400 x 300;
    // a picture smaller than the client keeps fit 1.
    const double fit = std::min({1.0, static_cast<double>(cw) / bw, static_cast<double>(ch) / bh});
    w = bw * fit;
    h = bh * fit;
    break;
  }
  default:
    break;
  }
  // Scaled sizes are rounded, and never fall below one pixel.
  const int width = std::max(1, static_cast<int>(std::lround(w)));
  const int height = std::max(1, static_cast<int>(std::lround(h)));
  int left = 0, top = 0;
  if (bitmapAlign_ == baCenter) {
    // A bitmap larger than the client gets negative offsets, so it is cut evenly on both sides;
    // every other alignment places it at the top-left.
    left = (cw - width) / 2;
    top = (ch - height) / 2;
  }
  return TRect{left, top, left + width, top + height};
}

void TImage32::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
  bitmap_->DrawOnCanvas(canvas, GetBitmapRect());
}
