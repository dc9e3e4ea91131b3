/*
 * Gives a windowed control a see-through mode: while transparent, it paints a cached copy of what
 * its parent draws beneath it instead of filling with its colour. The copy starts stale and is
 * retaken on the first paint after being marked stale again, which happens when transparency is
 * toggled or the bounds change.
 */
#include "common/sTrans.h"

RP_IMPLEMENT_CLASS(TsTransControl, TCustomControl) {}

TsTransControl::TsTransControl(TComponent* owner)
    : TCustomControl(owner), background_(std::make_unique<TBitmap>()) {
  // Without csOpaque the control is not treated as covering its whole area.
  SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
}

TsTransControl::~TsTransControl() = default;

void TsTransControl::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  MarkBackgroundStale();
}

void TsTransControl::MarkBackgroundStale() {
  backgroundStale_ = true;
  Invalidate();
}

void TsTransControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, which replaces the old bounds.
  const bool changed = left != Left() || top != Top() || width != Width() || height != Height();
  TCustomControl::SetBounds(left, top, width, height);
  if (changed) MarkBackgroundStale();
}

// The parent paints itself (background, picture, graphic children) into a scratch image of its
// size with a clip one pixel larger than the control; the control's part of it is copied.
void PaintParentImage(TControl* control, TCanvas* target) {
  TWinControl* parent = control->Parent();
  if (parent == nullptr) return;
  HDC scratch = CreateMemoryDC(parent->Width(), parent->Height());
  IntersectClipRect(scratch, control->Left() - 1, control->Top() - 1,
                    control->Left() + control->Width() + 1, control->Top() + control->Height() + 1);
  TMessage erase{WM_ERASEBKGND, reinterpret_cast<WPARAM>(scratch),
                 reinterpret_cast<LPARAM>(scratch), 0};
  parent->WindowProc(erase);
  TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(scratch), 0, 0};
  parent->WindowProc(paint);
  target->RequiredState({csHandleValid});
  // The source offset is the control's place in the parent: a 50 x 30 control at (10, 20) gets the
  // parent's pixels 10..60 by 20..50 at (0, 0).
  BitBlt(target->Handle(), 0, 0, control->Width(), control->Height(), scratch, control->Left(),
         control->Top(), SRCCOPY);
  DeleteDC(scratch);
}

void TsTransControl::CaptureBackground() {
  backgroundStale_ = false;
  background_->SetSize(Width(), Height());
  // Filling with the control's colour first leaves that colour wherever the parent paints nothing.
  background_->Canvas()->Brush()->SetColor(Color());
  background_->Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  PaintParentImage(this, background_->Canvas());
}

void TsTransControl::PaintBackground(TCanvas* canvas, const TRect& rect) {
  if (transparent_) {
    if (backgroundStale_) CaptureBackground();
    canvas->CopyRect(rect, background_->Canvas(), rect);
    return;
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
}

void TsTransControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_ERASEBKGND:
    if (transparent_) {
      // A non-zero result reports the background as erased without filling it, so the painted copy
      // is not wiped first.
      m.Result = 1;
      return;
    }
    break;
  case WM_PAINT:
    // While transparent and painting with csPaintCopy, the message stops here and nothing is
    // painted.
    if (transparent_ && ControlState().Contains(csPaintCopy)) return;
    break;
  default:
    break;
  }
  TCustomControl::Dispatch(m);
}
