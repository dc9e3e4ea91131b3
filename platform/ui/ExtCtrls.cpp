// Panel, image and timer.
#include "platform/ui/ExtCtrls.h"

#include "platform/ui/Published.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Panel

RP_IMPLEMENT_CLASS(TCustomPanel, TCustomControl) {}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                   csDoubleClicks, csReplicatable});
  SetBounds(0, 0, 185, 41);
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
  if (bevelInner_ == value) return;
  bevelInner_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
  if (bevelOuter_ == value) return;
  bevelOuter_ = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
  if (bevelWidth_ == value) return;
  bevelWidth_ = std::max(1, value);
  Realign();
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  int bevel = 0;
  if (bevelOuter_ != bvNone) bevel += bevelWidth_;
  if (bevelInner_ != bvNone) bevel += bevelWidth_;
  InflateRect(rect, -bevel, -bevel);
}

void TCustomPanel::Paint() {
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  auto colours = [](TBevelCut bevel, TColor& top, TColor& bottom) {
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  TColor top, bottom;
  if (bevelOuter_ != bvNone) {
    colours(bevelOuter_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  Frame3D(canvas, rect, Color(), Color(), BorderWidth());
  if (bevelInner_ != bvNone) {
    colours(bevelInner_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->Assign(Font());
  const int fontHeight = canvas->TextHeight("W");
  rect.Top = (rect.Bottom + rect.Top - fontHeight) / 2;
  rect.Bottom = rect.Top + fontHeight;
  canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  DrawText(canvas->Handle(), Caption(), rect, DT_EXPANDTABS | DT_VCENTER | alignments[alignment_]);
}

void TCustomPanel::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_TEXTCHANGED:
    Invalidate();
    return;
  case WM_ERASEBKGND:
    m.Result = 1;
    return; // Paint covers every pixel
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

RP_IMPLEMENT_CLASS(TPanel, TCustomPanel) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment, "TAlignment",
             {"taLeftJustify", "taRightJustify", "taCenter"});
  c.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, "TBevelCut",
             {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  c.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, "TBevelCut",
             {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  c.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, "TBevelWidth");
  c.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, "TBorderWidth");
}

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) {}

// ---------------------------------------------------------------------------------------------
// Image

RP_IMPLEMENT_CLASS(TImage, TGraphicControl) {
  ui_published::Geometry(c);
  c.Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize);
  c.Property("Center", &TImage::Center, &TImage::SetCenter);
  c.Property("Enabled", &TImage::Enabled, &TImage::SetEnabled);
  c.Property("Picture", &TImage::Picture, &TImage::SetPicture);
  c.Property("Proportional", &TImage::Proportional, &TImage::SetProportional);
  c.Property("ShowHint", &TImage::ShowHint, &TImage::SetShowHint);
  c.Property("Stretch", &TImage::Stretch, &TImage::SetStretch);
  c.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent);
  c.Property("Visible", &TImage::Visible, &TImage::SetVisible);
  ui_published::MouseEvents(c);
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  picture_->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
  picture_.reset();
}

TCanvas* TImage::Canvas() {
  TBitmap* bitmap = picture_->Bitmap();
  if (bitmap->Empty()) bitmap->SetSize(std::max(1, Width()), std::max(1, Height()));
  return bitmap->Canvas();
}

void TImage::PictureChanged(TObject*) {
  if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  if (TGraphic* g = picture_->Graphic()) g->SetTransparent(transparent_);
  Invalidate();
}

void TImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  Invalidate();
}
void TImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  Invalidate();
}
void TImage::SetProportional(bool value) {
  if (proportional_ == value) return;
  proportional_ = value;
  Invalidate();
}
void TImage::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  if (TGraphic* g = picture_->Graphic()) g->SetTransparent(value);
  Invalidate();
}

void TImage::SetAutoSize(bool value) {
  TGraphicControl::SetAutoSize(value);
  if (value) PictureChanged(nullptr);
}

TRect TImage::DestRect() const {
  int w = picture_->Width(), h = picture_->Height();
  int cw = Width(), ch = Height();
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      double xyaspect = double(w) / h;
      if (w > h) {
        w = cw;
        h = static_cast<int>(cw / xyaspect);
        if (h > ch) {
          h = ch;
          w = static_cast<int>(ch * xyaspect);
        }
      } else {
        h = ch;
        w = static_cast<int>(ch * xyaspect);
        if (w > cw) {
          w = cw;
          h = static_cast<int>(cw / xyaspect);
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Rect(0, 0, w, h);
  if (center_) OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  TGraphic* graphic = picture_->Graphic();
  if (graphic == nullptr || graphic->Empty()) return;
  TGraphicControl::Canvas()->StretchDraw(DestRect(), graphic);
}

// ---------------------------------------------------------------------------------------------
// Timer

RP_IMPLEMENT_CLASS(TTimer, TComponent) {
  c.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
  c.Property("Interval", &TTimer::Interval, &TTimer::SetInterval);
  c.Event("OnTimer", "TNotifyEvent", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  UpdateTimer();
}

TTimer::~TTimer() {
  if (timer_ != 0) PlatformServices().StopTimer(timer_);
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
  if (interval_ == value) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  OnTimer = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (timer_ != 0) {
    PlatformServices().StopTimer(timer_);
    timer_ = 0;
  }
  // The timer runs while enabled; a handler assigned later is called from then on.
  if (interval_ != 0 && enabled_)
    timer_ = PlatformServices().StartTimer(interval_, [this] { Timer(); });
}

void TTimer::Timer() {
  OnTimer(this);
}
