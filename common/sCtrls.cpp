/*
 * The check box family's behaviour and painting: TsBWCCControl turns mouse, Space and
 * dialog-character messages into a pressed state and a call to Toggle, sizes itself to its
 * caption, and paints box and caption into an off-screen bitmap before copying them to the screen.
 * RepaintBox and RepaintCaption set the one-shot boxOnly_ or textOnly_ flag and invalidate a
 * single column; Paint reads that flag to copy only that column, then clears it. TsCustomCheckBox
 * keeps the three-way state, steps it in Toggle and draws the framed box with its tick or grayed
 * square. TsCheckBox publishes the properties and sets its defaults.
 */
#include "common/sCtrls.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Published.h"
#include "platform/ui/StoredProps.h"

namespace {
// BoxSize is the side of the drawn box. BoxColumn is the width of the strip that holds it, which
// RepaintBox, RepaintCaption and Paint use to split the control.
constexpr int BoxSize = 12;
constexpr int BoxColumn = 16;
} // namespace

RP_IMPLEMENT_CLASS(TsBWCCControl, TsTransControl) {}

TsBWCCControl::TsBWCCControl(TComponent* owner) : TsTransControl(owner) {
  // Without csClickEvents, a mouse-up does not raise the standard click; the click comes from
  // Toggle instead.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents} +
                  TControlStyle{csSetCaption, csDoubleClicks});
}

void TsBWCCControl::SetAlignment(TLeftRight value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TsBWCCControl::SetTextAlignment(TAlignment value) {
  if (textAlignment_ == value) return;
  textAlignment_ = value;
  Invalidate();
}

void TsBWCCControl::SetVerticalAlignment(sCtrls::TVerticalAlignment value) {
  if (verticalAlignment_ == value) return;
  verticalAlignment_ = value;
  Invalidate();
}

void TsBWCCControl::SetStyle(TsBWCCBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  Invalidate();
}

void TsBWCCControl::SetCheckColor(TColor value) {
  if (checkColor_ == value) return;
  checkColor_ = value;
  Invalidate();
}

void TsBWCCControl::SetFocusFrame(bool value) {
  if (focusFrame_ == value) return;
  focusFrame_ = value;
  // DrawCaption draws the frame only while focused, and mouse enter and leave repaint it, so a
  // change needs a repaint only in those states.
  if (hover_ || focused_) Invalidate();
}

void TsBWCCControl::SetAutoSize(bool value) {
  TsTransControl::SetAutoSize(value);
  AdjustBounds();
}

void TsBWCCControl::SetButtonLike(bool value) {
  if (buttonLike_ == value) return;
  buttonLike_ = value;
  // Button-like mode adds one pixel to the auto-size, so only an auto-sized control must be
  // measured again.
  if (AutoSize()) AdjustBounds();
}

void TsBWCCControl::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  RepaintCaption();
}

void TsBWCCControl::SetTransparentMode(sCtrls::TTransparentMode value) {
  transparentMode_ = value;
  // Both tmSemiTransparent and tmTransparent make the control transparent. Unlike the other
  // setters, this one repaints even when the value is unchanged.
  SetTransparent(value != tmOpaque);
  Invalidate();
}

AnsiString TsBWCCControl::GetText() {
  AnsiString text = TsTransControl::GetText();
  // Captions are capped at 255 characters.
  if (text.size() > 255) text.resize(255);
  return text;
}

TRect TsBWCCControl::BoxRect() {
  // Example with Height 20: vaTop gives top 1, vaBottom gives 7 (the box spans 7..19), and
  // vaCenter gives 4. The left edge is 1, or Width - 13, so the box stays inside its 16-pixel
  // column.
  const int top = verticalAlignment_ == vaTop      ? 1
                  : verticalAlignment_ == vaBottom ? Height() - 13
                                                   : Height() / 2 - 6;
  const int left = alignment_ == taRightJustify ? Width() - 13 : 1;
  return Bounds(left, top, BoxSize, BoxSize);
}

unsigned TsBWCCControl::CaptionFormat() const {
  // This table is indexed by textAlignment_ in TAlignment order: left, right, center.
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  return DT_END_ELLIPSIS | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u) |
         alignments[textAlignment_];
}

void TsBWCCControl::InvalidatePart(const TRect& rect) {
  if (HandleAllocated()) InvalidateRect(Handle(), &rect, true);
}

void TsBWCCControl::RepaintBox() {
  if (buttonLike_) {
    Invalidate();
    return;
  }
  boxOnly_ = true;
  // The box column is on the side where the box is drawn.
  const int left = alignment_ == taRightJustify ? Width() - BoxColumn : 0;
  InvalidatePart(Rect(left, 0, left + BoxColumn, Height()));
}

void TsBWCCControl::RepaintCaption() {
  textOnly_ = true;
  const int left = alignment_ == taRightJustify ? 0 : BoxColumn;
  // The caption column is the rest of the width, on the side opposite the box.
  InvalidatePart(Rect(left, 0, left + Width() - BoxColumn, Height()));
}

void TsBWCCControl::AdjustBounds() {
  // Sizing waits while the form is loading, when font and caption may not have their final values.
  if (!AutoSize() || ComponentState().Contains(csLoading)) return;
  // The caption is measured on the screen DC with the control's font; SaveDC and RestoreDC keep
  // that font from staying selected in the shared DC.
  HDC dc = GetDC(nullptr);
  const int saved = SaveDC(dc);
  TCanvas measure;
  measure.SetHandle(dc);
  measure.Font()->Assign(Font());
  measure.RequiredState({csHandleValid, csFontValid});
  TRect text = Rect(0, 0, ClientWidth() - 2, 0);
  DrawText(dc, Caption(), text, CaptionFormat() | DT_CALCRECT);
  measure.SetHandle(nullptr);
  RestoreDC(dc, saved);
  ReleaseDC(nullptr, dc);
  const int extra = buttonLike_ ? 1 : 0;
  // Example: a 60 x 13 caption gives 82 x 15, or 83 x 16 in button-like mode, where the caption
  // shifts by a pixel when pressed.
  const int width = text.Width() + 22 + extra;
  const int height = text.Height() + 2 + extra;
  // A right-aligned control keeps its right edge fixed and grows to the left.
  const int left = alignment_ == taRightJustify ? Left() + Width() - width : Left();
  SetBounds(left, Top(), width, height);
}

void TsBWCCControl::SetPressed(bool value) {
  if (pressed_ == value) return;
  pressed_ = value;
  RepaintBox();
}

void TsBWCCControl::DrawCaption(TCanvas* canvas) {
  const unsigned format = CaptionFormat();
  canvas->Font()->Assign(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  HDC dc = canvas->Handle();
  // A box on the left leaves 19 pixels before the text; a box on the right leaves 1.
  TRect area = Bounds(alignment_ == taRightJustify ? 1 : 19, 1, Width() - 21, Height() - 2);
  TRect text = area;
  // This first pass only measures. Its height places the text vertically and its width sizes the
  // focus frame.
  DrawText(dc, Caption(), text, format | DT_CALCRECT);
  TRect place = area;
  const int textHeight = text.Height();
  if (verticalAlignment_ == vaBottom)
    place.Top = area.Bottom - textHeight;
  else if (verticalAlignment_ == vaCenter)
    place.Top = area.Top + (area.Height() - textHeight) / 2;
  place.Bottom = place.Top + textHeight;
  // In button-like mode the pressed caption moves one pixel down and right, which is why
  // RepaintBox repaints everything in that mode.
  if (pressed_ && buttonLike_) OffsetRect(place, 1, 1);
  DrawText(dc, Caption(), place, format);
  if (focused_ && focusFrame_) {
    TRect frame = place;
    // The frame is never wider than the area, even when the text is measured wider.
    const int textWidth = std::min(text.Width(), area.Width());
    if (textAlignment_ == taRightJustify)
      frame.Left = place.Right - textWidth;
    else if (textAlignment_ == taCenter)
      frame.Left = place.Left + (place.Width() - textWidth) / 2;
    frame.Right = frame.Left + textWidth;
    InflateRect(frame, 1, 0);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FrameRect(frame);
    canvas->DrawFocusRect(frame);
  }
}

void TsBWCCControl::Paint() {
  // In design mode, or when the captured background is stale, the partial-repaint flags are
  // dropped so everything is drawn.
  if (ComponentState().Contains(csDesigning) || BackgroundStale()) textOnly_ = boxOnly_ = false;
  const TRect box = BoxRect();
  const int boxColumn = alignment_ == taRightJustify ? Width() - BoxColumn : 0;
  TRect area = ClientRect();
  if (textOnly_)
    area =
        Bounds(alignment_ == taRightJustify ? 0 : BoxColumn, 0, Width() - BoxColumn, Height() - 2);
  else if (boxOnly_)
    area = Bounds(boxColumn, 0, BoxColumn, Height() - 2);
  // The whole background is painted off-screen, but only the box and the chosen area are copied.
  // In a full paint that area is the whole client rectangle.
  TBitmap work;
  work.SetSize(Width(), Height());
  PaintBackground(work.Canvas(), ClientRect());
  if (!textOnly_) {
    DrawBox(work.Canvas(), box);
    Canvas()->CopyRect(box, work.Canvas(), box);
  }
  if (!boxOnly_) {
    DrawCaption(work.Canvas());
    Canvas()->CopyRect(area, work.Canvas(), area);
  }
  // The flags last for one paint only.
  textOnly_ = boxOnly_ = false;
}

void TsBWCCControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  // Space only presses the box; KeyUp toggles only if that press is still held.
  if (key == VK_SPACE) SetPressed(true);
  TsTransControl::KeyDown(key, shift);
}

// The key-up goes on to the platform's handling for every key, so OnKeyUp fires as on any
// other control (Space included).
void TsBWCCControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  if (key == VK_SPACE && pressed_) {
    SetPressed(false);
    Toggle();
  }
  TsTransControl::KeyUp(key, shift);
}

void TsBWCCControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    // Focus is taken first. Capturing the mouse makes the button-up arrive here even when it
    // happens outside the control.
    if (CanFocus()) SetFocus();
    TsTransControl::Dispatch(m);
    SetCaptureControl(this);
    mouseDown_ = true;
    SetPressed(true);
    return;
  case WM_MOUSEMOVE:
    if (mouseDown_ && GetCaptureControl() == this) {
      const int x = m.XPos(), y = m.YPos();
      // While the mouse is captured, the pressed look follows whether the pointer is over the
      // control.
      SetPressed(x >= 0 && x <= Width() && y >= 0 && y <= Height());
    }
    TsTransControl::Dispatch(m);
    return;
  case WM_LBUTTONUP: {
    const bool wasDown = mouseDown_;
    mouseDown_ = false;
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    SetPressed(false);
    // The box toggles only when the press started on this control and the release is inside the
    // client rectangle.
    if (wasDown && PtInRect(ClientRect(), Point(m.XPos(), m.YPos()))) Toggle();
    TsTransControl::Dispatch(m);
    return;
  }
  case CM_DIALOGCHAR:
    // The caption's accelerator character toggles the box. Result 1 tells the dialog the character
    // was used, and the message does not reach the base class.
    if (Enabled() && IsAccel(static_cast<char>(m.CharCode()), Caption())) {
      Toggle();
      m.Result = 1;
    }
    return;
  case CM_MOUSEENTER:
    // Only enter and leave messages with a zero LParam are acted on. Any of these messages returns
    // here without reaching the base class.
    if (m.LParam == 0) {
      hover_ = true;
      if (focusFrame_) Invalidate();
      DoMouseEnter();
    }
    return;
  case CM_MOUSELEAVE:
    if (m.LParam == 0) {
      hover_ = false;
      if (focusFrame_) Invalidate();
      DoMouseLeave();
    }
    return;
  case CM_ENTER:
    focused_ = true;
    Invalidate();
    break;
  case CM_EXIT:
    focused_ = false;
    Invalidate();
    break;
  case CM_ENABLEDCHANGED:
    Invalidate();
    break;
  case CM_TEXTCHANGED:
    TsTransControl::Dispatch(m);
    AdjustBounds();
    Invalidate();
    return;
  case CM_FONTCHANGED:
    TsTransControl::Dispatch(m);
    AdjustBounds();
    return;
  case CM_PARENTCOLORCHANGED:
    // A transparent control shrinks and regrows by one pixel to force a fresh background. An
    // opaque one takes its parent's colour. Neither case passes the message on.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) break;
    if (Transparent()) {
      SetHeight(Height() - 1);
      SetHeight(Height() + 1);
    } else if (transparentMode_ == tmOpaque && Parent() != nullptr) {
      SetColor(Parent()->Color());
    }
    return;
  case WM_CANCELMODE:
    // Cancel mode drops the press without toggling.
    mouseDown_ = false;
    SetPressed(false);
    break;
  default:
    break;
  }
  TsTransControl::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TsCustomCheckBox, TsBWCCControl) {}

TsCustomCheckBox::TsCustomCheckBox(TComponent* owner) : TsBWCCControl(owner) {}

void TsCustomCheckBox::SetState(TCheckBoxState value) {
  // The state is unchanged when CanModify refuses or the value is the same; only the box column is
  // repainted.
  if (!CanModify() || state_ == value) return;
  state_ = value;
  RepaintBox();
}

void TsCustomCheckBox::SetChecked(bool value) {
  if (!CanModify() || Checked() == value) return;
  SetState(value ? cbChecked : cbUnchecked);
}

void TsCustomCheckBox::Toggle() {
  if (!CanModify()) return;
  // With AllowGrayed the state cycles unchecked, grayed, checked, unchecked: grayed is not
  // Checked, so SetChecked(true) follows it. Click is raised after every allowed toggle.
  if (allowGrayed_ && state_ == cbUnchecked)
    SetState(cbGrayed);
  else
    SetChecked(!Checked());
  Click();
}

void TsCustomCheckBox::DrawBox(TCanvas* canvas, TRect r) {
  // Raised draws light top-left and dark bottom-right edges; sunken swaps the two.
  const TColor lightEdge = Style() == bwsRaised ? clBtnHighlight : clBtnShadow;
  const TColor darkEdge = Style() == bwsRaised ? clBtnShadow : clBtnHighlight;
  // Semi-transparent mode fills the box with Color, so the box is solid while the rest shows the
  // background.
  if (TransparentMode() == tmSemiTransparent) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  canvas->Pen()->SetStyle(psSolid);
  if (Pressed()) {
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(2);
    canvas->Brush()->SetStyle(bsClear);
    // When pressed, the box gets a 2-pixel black outline shifted one pixel down and right instead
    // of its 3-D edges.
    canvas->Rectangle(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FrameRect(r);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(lightEdge);
    canvas->Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}});
    canvas->Pen()->SetColor(darkEdge);
    canvas->Polyline(
        {{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}});
  }
  canvas->Pen()->SetWidth(1);
  if (state_ == cbChecked) {
    // A sunken tick is raised one pixel.
    if (Style() == bwsSunken) OffsetRect(r, 0, -1);
    canvas->Pen()->SetColor(CheckColor());
    auto line = [&](int x1, int y1, int x2, int y2) {
      canvas->MoveTo(x1, y1);
      canvas->LineTo(x2, y2);
    };
    // The tick is four 1-pixel lines: two short verticals on the left and two diagonals to the
    // upper right, which together give it a two-pixel stroke.
    line(r.Left + 2, r.Top + 6, r.Left + 2, r.Bottom - 2);
    line(r.Left + 3, r.Top + 5, r.Left + 3, r.Bottom - 3);
    line(r.Left + 2, r.Bottom - 2, r.Right - 2, r.Top + 2);
    line(r.Left + 3, r.Bottom - 2, r.Right - 1, r.Top + 2);
  } else if (state_ == cbGrayed) {
    // The grayed state is an inset square filled with CheckColor and outlined in the light edge
    // colour; pressed adds a button-face frame.
    TRect square = Rect(r.Left + 2, r.Top + 2, r.Right - 1, r.Bottom - 1);
    canvas->Pen()->SetColor(lightEdge);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(CheckColor());
    canvas->Rectangle(square);
    if (Pressed()) {
      canvas->Brush()->SetColor(clBtnFace);
      canvas->FrameRect(square);
    }
  }
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TsCheckBox, TsCustomCheckBox) {
  using T = TsCheckBox;
  c.Property("Alignment", &T::Alignment, &T::SetAlignment, kLeftRightNames);
  c.Property("AllowGrayed", &T::AllowGrayed, &T::SetAllowGrayed);
  c.Property("AutoSize", &T::AutoSize, &T::SetAutoSize);
  c.Property("ButtonLike", &T::ButtonLike, &T::SetButtonLike);
  c.Property("Caption", &T::Caption, &T::SetCaption, "TCaption");
  c.Property("CheckColor", &T::CheckColor, &T::SetCheckColor, "TColor");
  c.Property("Checked", &T::Checked, &T::SetChecked);
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("Enabled", &T::Enabled, &T::SetEnabled);
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("FocusFrame", &T::FocusFrame, &T::SetFocusFrame);
  c.Property("ParentFont", &T::ParentFont, &T::SetParentFont);
  c.Property("ShowHint", &T::ShowHint, &T::SetShowHint);
  c.Property("State", &T::State, &T::SetState, kCheckBoxStateNames);
  c.Property("Style", &T::Style, &T::SetStyle, sCtrls::kSBWCCBoxStyleNames);
  c.Property("TextAlignment", &T::TextAlignment, &T::SetTextAlignment, kAlignmentNames);
  c.Property("TransparentMode", &T::TransparentMode, &T::SetTransparentMode,
             sCtrls::kTransparentModeNames);
  c.Property("VerticalAlignment", &T::VerticalAlignment, &T::SetVerticalAlignment,
             sCtrls::kVerticalAlignmentNames);
  RegisterStoredTest(T::StaticClass(), "VerticalAlignment", [](TObject* instance) {
    return dynamic_cast<T&>(*instance).IsVerticalAlignmentStored();
  });
  c.Property("Visible", &T::Visible, &T::SetVisible);
  c.Property("WordWrap", &T::WordWrap, &T::SetWordWrap);
  c.Property("Anchors", &T::Anchors, &T::SetAnchors, kAnchorsNames);
  c.Property("Constraints", &T::Constraints, &T::SetConstraints);
  ui_published::FocusAndKeys(c);
  ui_published::MouseEvents(c);
}

TsCheckBox::TsCheckBox(TComponent* owner) : TsCustomCheckBox(owner) {
  // The constructor sets the checkbox defaults, among them button-like, opaque and vertically
  // centred, with no tab stop.
  SetColor(clBtnFace);
  SetButtonLike(true);
  // The control keeps its position and takes the default size of 98 x 20.
  SetBounds(Left(), Top(), 98, 20);
  SetParentColor(false);
  SetTabStop(false);
  SetTransparentMode(tmOpaque);
  SetAlignment(taLeftJustify);
  SetVerticalAlignment(vaCenter);
  SetTextAlignment(taLeftJustify);
  SetFocusFrame(false);
}
