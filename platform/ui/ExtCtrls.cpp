// Panel, image, splitter and timer.
#include "platform/ui/ExtCtrls.h"

#include "platform/ui/Published.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Panel

RP_IMPLEMENT_CLASS(TCustomPanel, TCustomControl) {}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                   csDoubleClicks, csReplicatable});
  // A new panel is 185 by 41 and paints in the button face colour rather than its parent's.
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
  // A bevel change alters the client area reported by AdjustClientRect, so aligned children are
  // laid out again before the repaint.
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
  // Widths below 1 are stored as 1.
  bevelWidth_ = std::max(1, value);
  Realign();
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  int bevel = 0;
  if (bevelOuter_ != bvNone) bevel += bevelWidth_;
  if (bevelInner_ != bvNone) bevel += bevelWidth_;
  // Each active bevel takes bevelWidth_ from every side: width 2 with both bevels set shrinks the
  // rect by 4 on each side.
  InflateRect(rect, -bevel, -bevel);
}

void TCustomPanel::Paint() {
  // Indexed by alignment_, so this order (left, right, centre) must match the order of
  // TAlignment's values.
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  auto colours = [](TBevelCut bevel, TColor& top, TColor& bottom) {
    // A lowered bevel swaps the colours, putting the shadow on the top and left edges.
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
  // The border ring between the two bevels is drawn in the panel's own colour, so it shows as
  // plain panel.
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
  // The caption line is centred vertically: with rect top 0, bottom 41 and a text height of 13, it
  // becomes 14 to 27.
  rect.Top = (rect.Bottom + rect.Top - fontHeight) / 2;
  rect.Bottom = rect.Top + fontHeight;
  // DrawText works on the raw handle, so the handle, font and brush must be realised on it first.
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
    // Answering 1 skips the background erase, which would otherwise flicker under the full
    // repaint.
    return; // Paint covers every pixel
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

RP_IMPLEMENT_CLASS(TPanel, TCustomPanel) {
  c.template Event<void(TObject*, int&, int&, bool&)>("OnCanResize", "TCanResizeEvent",
                                                      &TPanel::OnCanResize);
  c.template Event<void(TObject*)>("OnResize", "TNotifyEvent", &TPanel::OnResize);
  ui_published::Control(c);
  c.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment, kAlignmentNames);
  c.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, kBevelCutNames);
  c.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, kBevelCutNames);
  c.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, "TBevelWidth");
  c.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, "TBorderWidth");
}

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) {}

// ---------------------------------------------------------------------------------------------
// Splitter

RP_IMPLEMENT_CLASS(TSplitter, TGraphicControl) {
  c.Property("Align", &TSplitter::Align, &TSplitter::SetAlign, kAlignNames);
  c.Property("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap);
  c.Property("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled);
  c.Property("Color", &TSplitter::Color, &TSplitter::SetColor, "TColor");
  c.Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize, "NaturalNumber");
  c.Property("ParentColor", &TSplitter::ParentColor, &TSplitter::SetParentColor);
  c.Property("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle, kResizeStyleNames);
  c.Property("Visible", &TSplitter::Visible, &TSplitter::SetVisible);
  c.template Event<void(TObject*, int&, bool&)>("OnCanResize", "TCanResizeEvent",
                                                &TSplitter::OnCanResize);
  c.template Event<void(TObject*)>("OnMoved", "TNotifyEvent", &TSplitter::OnMoved);
  c.template Event<void(TObject*)>("OnPaint", "TNotifyEvent", &TSplitter::OnPaint);
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  // Capturing the mouse keeps moves arriving while the pointer is dragged off the thin splitter.
  SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse});
  // A new splitter is a 3 by 100 bar docked left, with the horizontal-split cursor.
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool value) {
  beveled_ = value;
  Invalidate();
}

// The cursor follows the direction, unless someone chose another one.
void TSplitter::RequestAlign() {
  TGraphicControl::RequestAlign();
  // Only the two split cursors are replaced; any other cursor is kept whatever the alignment.
  if (Cursor() != crVSplit && Cursor() != crHSplit) return;
  SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
}

void TSplitter::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(r);
  if (beveled_) {
    if (Align() == alLeft || Align() == alRight)
      InflateRect(r, -1, 2);
    else
      InflateRect(r, 2, -1);
    // The highlight frame is drawn one pixel down and right, then the shadow one pixel up and left
    // of the inflated rect, giving a ridge.
    OffsetRect(r, 1, 1);
    Frame3D(canvas, r, clBtnHighlight, clBtnHighlight, 1);
    OffsetRect(r, -2, -2);
    Frame3D(canvas, r, clBtnShadow, clBtnShadow, 1);
  }
  // The handler runs after the splitter's own drawing, so it paints on top.
  OnPaint(this);
}

// Finds the sibling to resize: the first visible, enabled control containing a point one pixel
// beyond the splitter's docked side. For a left splitter at Left 100, the probe is (99, Top).
// Controls of zero width or height are widened by one pixel towards the splitter, so a fully
// collapsed control can still be found and reopened. Unaligned splitters find nothing.
TControl* TSplitter::FindSizedControl() {
  if (Parent() == nullptr) return nullptr;
  TPoint p = Point(Left(), Top());
  switch (Align()) {
  case alLeft:
    --p.X;
    break;
  case alRight:
    p.X += Width();
    break;
  case alTop:
    --p.Y;
    break;
  case alBottom:
    p.Y += Height();
    break;
  default:
    return nullptr;
  }
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    if (r.Width() == 0) {
      if (Align() == alTop || Align() == alLeft)
        --r.Left;
      else
        ++r.Right;
    }
    if (r.Height() == 0) {
      if (Align() == alTop || Align() == alLeft)
        --r.Top;
      else
        ++r.Bottom;
    }
    if (PtInRect(r, p)) return c;
  }
  return nullptr;
}

bool TSplitter::CanResize(int& newSize) {
  bool accept = true;
  // The handler may veto the resize or alter newSize.
  OnCanResize(this, newSize, accept);
  return accept;
}

bool TSplitter::DoCanResize(int& newSize) {
  const bool result = CanResize(newSize);
  // CalcSplitSize clamps at minSize_, so dragging to or past the minimum with AutoSnap on
  // collapses the control to 0.
  if (result && newSize <= minSize_ && autoSnap_) newSize = 0;
  return result;
}

// The size is the control's size plus the pointer's travel since the press, reversed for right and
// bottom docking. For alLeft, a control 100 wide, pressed at x 1 and moved to x 21, asks for 120.
// The result is kept between minSize_ and maxSize_, and never below minSize_ when maxSize_ is
// smaller.
void TSplitter::CalcSplitSize(int x, int y, int& newSize) {
  const bool horizontal = Align() == alLeft || Align() == alRight;
  const int split = horizontal ? x - downPos_.X : y - downPos_.Y;
  int size = 0;
  switch (Align()) {
  case alLeft:
    size = control_->Width() + split;
    break;
  case alRight:
    size = control_->Width() - split;
    break;
  case alTop:
    size = control_->Height() + split;
    break;
  case alBottom:
    size = control_->Height() - split;
    break;
  default:
    break;
  }
  newSize = std::clamp(size, minSize_, std::max(minSize_, maxSize_));
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // oldSize_ of -1 makes the first UpdateControlSize of this drag always apply.
  control_ = FindSizedControl();
  downPos_ = Point(x, y);
  oldSize_ = -1;
  if (control_ == nullptr) return;
  const bool horizontal = Align() == alLeft || Align() == alRight;
  // maxSize_ is the parent's extent minus minSize_ and every visible control docked on the same
  // axis, this splitter included, with the sized control added back. Parent 500 wide, minSize 30,
  // sized control 100, splitter 3 and a right panel 150 give 500 - 30 - 100 - 3 - 150 + 100 = 317.
  maxSize_ = (horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight()) - minSize_;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  maxSize_ += horizontal ? control_->Width() : control_->Height();
  // Without a sized control, control_ stays null and the later move and release handlers do
  // nothing.
  CalcSplitSize(x, y, newSize_);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!shift.Contains(ssLeft) || control_ == nullptr) return;
  int newSize = 0;
  CalcSplitSize(x, y, newSize);
  if (!DoCanResize(newSize)) return;
  newSize_ = newSize;
  // With rsUpdate the control follows the pointer live; other styles only remember the size until
  // the button is released.
  if (resizeStyle_ == rsUpdate) UpdateControlSize();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (control_ == nullptr) return;
  // Release applies the last accepted size; clearing control_ ends the drag so later moves are
  // ignored.
  UpdateControlSize();
  control_ = nullptr;
}

void TSplitter::UpdateControlSize() {
  // Repeated moves to the same size neither resize nor raise OnMoved.
  if (newSize_ == oldSize_) return;
  TWinControl* parent = Parent();
  switch (Align()) {
  case alLeft:
    control_->SetWidth(newSize_);
    break;
  case alTop:
    control_->SetHeight(newSize_);
    break;
  case alRight:
    // For right and bottom docking the far edge stays put and the near edge moves: Left 300, Width
    // 200 resized to 150 gives Left 350. Alignment is suspended so the parent does not re-lay out
    // between position and size.
    parent->DisableAlign();
    control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_,
                        control_->Height());
    parent->EnableAlign();
    break;
  case alBottom:
    parent->DisableAlign();
    control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_,
                        control_->Width(), newSize_);
    parent->EnableAlign();
    break;
  default:
    break;
  }
  // The splitter repaints before OnMoved runs, and oldSize_ records the applied size.
  Update();
  OnMoved(this);
  oldSize_ = newSize_;
}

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
  // Every change to the picture resizes, passes on transparency and repaints through
  // PictureChanged.
  picture_->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
  // The picture, whose change handler points at this image, is destroyed here while the image is
  // still whole.
  picture_.reset();
}

// Drawing on an image draws into its picture's bitmap, which is first sized to the control (at
// least 1 by 1) if it is empty.
TCanvas* TImage::Canvas() {
  TBitmap* bitmap = picture_->Bitmap();
  if (bitmap->Empty()) bitmap->SetSize(std::max(1, Width()), std::max(1, Height()));
  return bitmap->Canvas();
}

void TImage::PictureChanged(TObject*) {
  // AutoSize takes the picture's size only when both sides are positive, so an empty picture
  // leaves the bounds alone.
  if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  // A newly loaded graphic takes on the image's current Transparent setting.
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
  // Turning AutoSize on fits the control to the current picture at once.
  if (value) PictureChanged(nullptr);
}

// Stretch fills the control, or with Proportional fits it while keeping the aspect ratio;
// Proportional alone shrinks only pictures larger than the control. A 200 by 100 picture in a 100
// by 100 control with Proportional gives 100 by 50, and with Center the offset is (0, 25). A 100
// by 300 picture in 150 by 150 takes the else branch: height 150, width 50.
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
  // The base canvas is used here, as Canvas() of this class points into the picture rather than
  // onto the control.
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
  // The timer starts at once if the initial state and interval allow it.
  UpdateTimer();
}

TTimer::~TTimer() {
  // Stopping it here keeps the callback, which captures this, from firing into a destroyed timer.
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

// Every change stops the running timer and starts a new one, so the interval counts from the
// change; an interval of 0 or a disabled timer leaves none running.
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

// ---------------------------------------------------------------------------------------------
// Shape

RP_IMPLEMENT_CLASS(TPaintBox, TGraphicControl) {
  ui_published::Geometry(c);
  ui_published::MouseEvents(c);
  c.Property("Color", &TPaintBox::Color, &TPaintBox::SetColor, "TColor");
  c.Property("Enabled", &TPaintBox::Enabled, &TPaintBox::SetEnabled);
  c.Property("Font", &TPaintBox::Font, &TPaintBox::SetFont);
  c.Property("ParentColor", &TPaintBox::ParentColor, &TPaintBox::SetParentColor);
  c.Property("ParentFont", &TPaintBox::ParentFont, &TPaintBox::SetParentFont);
  c.Property("ParentShowHint", &TPaintBox::ParentShowHint, &TPaintBox::SetParentShowHint);
  c.Property("ShowHint", &TPaintBox::ShowHint, &TPaintBox::SetShowHint);
  c.Property("Visible", &TPaintBox::Visible, &TPaintBox::SetVisible);
  c.template Event<void(TObject*)>("OnPaint", "TNotifyEvent", &TPaintBox::OnPaint);
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
  // The handler starts from the control's font and colour, as on the platform.
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetColor(Color());
  // The handler draws on the control's canvas with the font and brush colour set just above.
  OnPaint(this);
}

RP_IMPLEMENT_CLASS(TShape, TGraphicControl) {
  ui_published::Geometry(c);
  ui_published::MouseEvents(c);
  c.Property("Brush", &TShape::Brush, &TShape::SetBrush);
  c.Property("Enabled", &TShape::Enabled, &TShape::SetEnabled);
  c.Property("Pen", &TShape::Pen, &TShape::SetPen);
  c.Property("Shape", &TShape::Shape, &TShape::SetShape, kShapeTypeNames);
  c.Property("Visible", &TShape::Visible, &TShape::SetVisible);
}

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), brush_(std::make_unique<TBrush>()), pen_(std::make_unique<TPen>()) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 65, 65);
  // Pen or brush changes repaint the shape.
  brush_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
  pen_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() {
  // The handlers are cleared before the pen and brush are destroyed, so a change during teardown
  // cannot reach this shape.
  brush_->OnChange = TNotifyEvent();
  pen_->OnChange = TNotifyEvent();
}

void TShape::StyleChanged(TObject*) {
  Invalidate();
}

void TShape::SetShape(TShapeType value) {
  if (shape_ == value) return;
  shape_ = value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->Assign(pen_.get());
  canvas->Brush()->Assign(brush_.get());
  // The pen's width lies inside the bounds; a square figure sits in the middle.
  int x = pen_->Width() / 2, y = x;
  // With width 65, height 40 and pen 3: x = y = 1, w = 63, h = 38. A zero-width pen draws no
  // outline, so the extra pixel is removed.
  int w = Width() - pen_->Width() + 1, h = Height() - pen_->Width() + 1;
  if (pen_->Width() == 0) {
    --w;
    --h;
  }
  const int s = std::min(w, h);
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    // For square kinds the smaller side is used and the figure centred: continuing the example, s
    // = 38, x = 13, y = 1.
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (shape_) {
  case stRectangle:
  case stSquare:
    canvas->Rectangle(x, y, x + w, y + h);
    break;
  case stRoundRect:
  case stRoundSquare:
    // The corner rounding is a quarter of the smaller side.
    canvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
    break;
  case stEllipse:
  case stCircle:
    canvas->Ellipse(x, y, x + w, y + h);
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Bevel

RP_IMPLEMENT_CLASS(TBevel, TGraphicControl) {
  ui_published::Geometry(c);
  c.Property("ParentShowHint", &TBevel::ParentShowHint, &TBevel::SetParentShowHint);
  c.Property("Shape", &TBevel::Shape, &TBevel::SetShape, kBevelShapeNames);
  c.Property("ShowHint", &TBevel::ShowHint, &TBevel::SetShowHint);
  c.Property("Style", &TBevel::Style, &TBevel::SetStyle, kBevelStyleNames);
  c.Property("Visible", &TBevel::Visible, &TBevel::SetVisible);
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  if (shape_ == value) return;
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (style_ == value) return;
  style_ = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  // Lowered puts the shadow on the top and left, raised the highlight.
  TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  const int w = Width(), h = Height();
  // The dark and the light side of a rectangle (right and bottom edges included).
  auto bevelRect = [&](TRect r) {
    canvas->Pen()->SetColor(first);
    canvas->Polyline({Point(r.Left, r.Bottom), Point(r.Left, r.Top), Point(r.Right, r.Top)});
    canvas->Pen()->SetColor(second);
    canvas->Polyline({Point(r.Right, r.Top), Point(r.Right, r.Bottom), Point(r.Left, r.Bottom)});
  };
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  switch (shape_) {
  case bsBox:
    bevelRect(Rect(0, 0, w - 1, h - 1));
    break;
  case bsFrame: {
    // A frame is two single-colour rectangles one pixel apart: the second colour offset by one,
    // the first at the origin.
    const TColor dark = first;
    first = second;
    bevelRect(Rect(1, 1, w - 1, h - 1));
    first = second = dark;
    bevelRect(Rect(0, 0, w - 2, h - 2));
    break;
  }
  case bsTopLine:
    // Each line style is two adjacent one-pixel lines, the first colour on the outer or upper one.
    line(first, 0, 0, w, 0);
    line(second, 0, 1, w, 1);
    break;
  case bsBottomLine:
    line(first, 0, h - 2, w, h - 2);
    line(second, 0, h - 1, w, h - 1);
    break;
  case bsLeftLine:
    line(first, 0, 0, 0, h);
    line(second, 1, 0, 1, h);
    break;
  case bsRightLine:
    line(first, w - 2, 0, w - 2, h);
    line(second, w - 1, 0, w - 1, h);
    break;
  case bsSpacer:
    // A spacer paints nothing.
    break;
  }
}

// =============================================================================================
// TCustomRadioGroup

RP_IMPLEMENT_CLASS(TCustomRadioGroup, TCustomGroupBox) {}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {
  // The style is set outright rather than added to the inherited one.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csReplicatable});
  items_->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // The handler is cleared so the item list cannot call back into a group being destroyed.
  items_->OnChange = TNotifyEvent();
}

TRadioButton* TCustomRadioGroup::Buttons(int index) const {
  // Out-of-range indexes, including -1, give null instead of failing.
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

void TCustomRadioGroup::SetItemIndex(int value) {
  // Out-of-range values become -1, which unchecks every button.
  if (value < -1 || value >= items_->Count()) value = -1;
  if (value == itemIndex_) return;
  itemIndex_ = value;
  // updating_ makes ButtonClick return at once if these changes reach it, so no Click is raised.
  updating_ = true;
  if (TRadioButton* button = Buttons(value))
    button->SetChecked(true);
  else
    for (TRadioButton* b : buttons_)
      b->SetChecked(false);
  updating_ = false;
}

void TCustomRadioGroup::SetColumns(int value) {
  value = std::clamp(value, 1, 16);
  if (value == columns_) return;
  columns_ = value;
  ArrangeButtons();
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  updating_ = true;
  // The buttons follow the lines: surplus ones go, missing ones come, all take their captions.
  while (static_cast<int>(buttons_.size()) > items_->Count()) {
    // Surplus buttons are removed from the end.
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (static_cast<int>(buttons_.size()) < items_->Count()) {
    auto* button = new TRadioButton(this);
    button->SetParent(this);
    button->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
    buttons_.push_back(button);
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetCaption(items_->Get(static_cast<int>(i)));
    buttons_[i]->SetEnabled(Enabled());
  }
  // The index is kept if it still names a line, otherwise it becomes -1.
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
  // Without a checked button the first one is the group's tab stop.
  if (itemIndex_ < 0 && !buttons_.empty()) buttons_.front()->SetTabStop(true);
  updating_ = false;
  ArrangeButtons();
  ButtonsChanged();
}

// Buttons fill the columns top to bottom, perColumn to a column, in a grid below the caption's
// text height. With 5 buttons in 2 columns, width 200, height 105 and text height 13: perColumn 3,
// buttonWidth 95, free 87, buttonHeight 29, topMargin 14. Button 3 lands at (103, 14).
void TCustomRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const int count = static_cast<int>(buttons_.size());
  const int perColumn = (count + columns_ - 1) / columns_;
  // A scratch bitmap measures text in the group's font without needing the group's own handle.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(Font());
  const int textHeight = scratch.Canvas()->TextHeight("0");
  const int buttonWidth = (Width() - 10) / columns_;
  const int free = std::max(0, Height() - textHeight - 5);
  const int buttonHeight = free / perColumn;
  const int topMargin = textHeight + 1 + (free % perColumn) / 2;
  for (int i = 0; i < count; ++i)
    buttons_[static_cast<std::size_t>(i)]->SetBounds((i / perColumn) * buttonWidth + 8,
                                                     (i % perColumn) * buttonHeight + topMargin,
                                                     buttonWidth, buttonHeight);
}

void TCustomRadioGroup::SetBounds(int left, int top, int width, int height) {
  TCustomGroupBox::SetBounds(left, top, width, height);
  // Any change of size or position lays the buttons out again.
  ArrangeButtons();
}

void TCustomRadioGroup::ButtonClick(TObject* sender) {
  if (updating_) return;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // Only the sending button counts, and only once it is checked; unchecking clicks are ignored.
    if (buttons_[i] != sender || !buttons_[i]->Checked()) continue;
    // A click or an arrow key checked the button; a group that may not change takes it back.
    if (!CanModify()) {
      updating_ = true;
      buttons_[i]->SetChecked(false);
      // The previous button is checked again under updating_, so these changes raise no Click.
      if (TRadioButton* old = Buttons(itemIndex_)) old->SetChecked(true);
      updating_ = false;
      return;
    }
    itemIndex_ = static_cast<int>(i);
    Click();
    return;
  }
}

void TCustomRadioGroup::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_FONTCHANGED:
    TCustomGroupBox::Dispatch(m);
    // Button heights depend on the caption's text height, so the layout is redone after the base
    // handles the font.
    ArrangeButtons();
    return;
  case CM_ENABLEDCHANGED:
    for (TRadioButton* b : buttons_)
      b->SetEnabled(Enabled());
    TCustomGroupBox::Dispatch(m);
    return;
  default:
    TCustomGroupBox::Dispatch(m);
    return;
  }
}
