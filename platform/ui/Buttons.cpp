// Bit buttons and speed buttons.
#include "platform/ui/Buttons.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"
#include "platform/ui/QtBridge.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Layout and drawing shared by the buttons

TButtonContentPlace PlaceButtonContent(const TRect& client, TSize glyph, TSize text,
                                       TButtonLayout layout, int margin, int spacing) {
  // Across layouts (glyph left or right) centre both parts vertically; stacked layouts centre them
  // horizontally. The +1 rounds the odd pixel down: height 23 and glyph 16 gives Y 4.
  const int w = client.Width(), h = client.Height();
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  TPoint g, t;
  if (across) {
    g.Y = (h - glyph.cy + 1) / 2;
    t.Y = (h - text.cy + 1) / 2;
  } else {
    g.X = (w - glyph.cx + 1) / 2;
    t.X = (w - text.cx + 1) / 2;
  }
  // Spacing only counts when both a glyph and a caption are present.
  if (text.cx == 0 || glyph.cx == 0) spacing = 0;
  const int room = across ? w : h;
  const int glyphLength = across ? glyph.cx : glyph.cy;
  const int textLength = across ? text.cx : text.cy;
  // A margin of -1 is automatic. Room 75, glyph 16 and text 40 with spacing also -1 gives margin 6
  // and spacing 6. With spacing 4 the margin is (75 - 60 + 1) / 2 = 8.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (room - (glyphLength + textLength)) / 3;
      spacing = margin;
    } else {
      margin = (room - (glyphLength + spacing + textLength) + 1) / 2;
    }
  } else if (spacing == -1) {
    // A fixed margin with automatic spacing centres the text in what is left: margin 2 in the same
    // room gives spacing (75 - 18 - 40) / 2 = 8.
    spacing = (room - (margin + glyphLength) - textLength) / 2;
  }
  switch (layout) {
  case blGlyphLeft:
    g.X = margin;
    t.X = g.X + glyph.cx + spacing;
    break;
  case blGlyphRight:
    // A glyph on the right is measured from the right edge, and the text is placed to its left.
    g.X = w - margin - glyph.cx;
    t.X = g.X - spacing - text.cx;
    break;
  case blGlyphTop:
    g.Y = margin;
    t.Y = g.Y + glyph.cy + spacing;
    break;
  case blGlyphBottom:
    g.Y = h - margin - glyph.cy;
    t.Y = g.Y - spacing - text.cy;
    break;
  }
  TButtonContentPlace place;
  // Positions so far are relative to client; the result is in the canvas coordinates of client.
  place.Glyph = Point(client.Left + g.X, client.Top + g.Y);
  place.Text = Bounds(client.Left + t.X, client.Top + t.Y, text.cx, text.cy);
  return place;
}

TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {
  glyph_->OnChange = TNotifyEvent(nullptr, [this](TObject*) { OnChange(nullptr); });
}

// nullptr empties the glyph. A strip whose width is one to four times its height sets the count:
// 64 by 16 gives 4. Any other shape, such as 80 by 16, leaves the previous count.
void TButtonGlyph::SetGlyph(TBitmap* value) {
  if (value == nullptr) {
    glyph_->SetSize(0, 0);
  } else {
    glyph_->Assign(value);
  }
  // A strip of square pictures tells how many it holds, as the platform guesses on loading.
  const int w = glyph_->Width(), h = glyph_->Height();
  if (h > 0 && w % h == 0 && w / h >= 1 && w / h <= 4) numGlyphs_ = w / h;
  OnChange(nullptr);
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs value) {
  value = std::clamp(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  OnChange(nullptr);
}

void TButtonGlyph::Draw(TCanvas* canvas, const TRect& client, const AnsiString& caption,
                        TButtonState state, bool pressed, const TBitmap* stock) {
  // The button's own glyph wins. The stock picture is a single image, so its count is 1.
  const TBitmap* source = !glyph_->Empty() ? glyph_.get() : stock;
  const int count = source == glyph_.get() ? numGlyphs_ : 1;
  TSize glyphSize{0, 0};
  if (source != nullptr && !source->Empty())
    glyphSize = TSize{source->Width() / count, source->Height()};
  // Measuring with DT_CALCRECT needs the handle and the font selected first. Only the measured
  // height and width are used.
  canvas->RequiredState({csHandleValid, csFontValid});
  HDC dc = canvas->Handle();
  TRect measure = Rect(0, 0, client.Width(), 0);
  if (!caption.empty()) DrawText(dc, caption, measure, DT_CALCRECT | DT_SINGLELINE);
  TSize textSize{caption.empty() ? 0 : measure.Width(), caption.empty() ? 0 : measure.Height()};
  TButtonContentPlace place =
      PlaceButtonContent(client, glyphSize, textSize, Layout, Margin, Spacing);
  // A pressed face moves the content one pixel down and right.
  if (pressed) {
    place.Glyph.X += 1, place.Glyph.Y += 1;
    OffsetRect(place.Text, 1, 1);
  }
  const bool enabled = state != bsDisabled;
  if (glyphSize.cx > 0) {
    // The picture of the state when the strip has one; a disabled state without its own picture
    // shows the first one embossed.
    int index = 0;
    // Each state takes its own cell if the strip has one. With two cells, only disabled has its
    // own; with three, exclusive falls back to the down cell.
    switch (state) {
    case bsDisabled:
      index = count > 1 ? 1 : 0;
      break;
    case bsDown:
      index = count > 2 ? 2 : 0;
      break;
    case bsExclusive:
      index = count > 3 ? 3 : (count > 2 ? 2 : 0);
      break;
    default:
      break;
    }
    // A throwaway image list cuts the strip into cells and masks its transparent colour. The
    // enabled flag passed is false only when disabled with a single cell, which asks for the
    // embossed look.
    TImageList cells(nullptr);
    cells.SetWidth(glyphSize.cx);
    cells.SetHeight(glyphSize.cy);
    auto* strip = const_cast<TBitmap*>(source);
    cells.AddMasked(strip, strip->TransparentColor());
    cells.Draw(canvas, place.Glyph.X, place.Glyph.Y, index, enabled || count > 1);
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    TRect text = place.Text;
    // Disabled text is drawn twice: a highlight copy offset by one pixel, then the shadow colour
    // in place over it.
    if (!enabled) {
      TRect shadow = text;
      OffsetRect(shadow, 1, 1);
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
      DrawText(dc, caption, shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    }
    DrawText(dc, caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

// Nothing is drawn without a DC. A flat face stays invisible unless it is down or hot while
// enabled. Flat buttons use the tool panel; others use the command panel.
void DrawButtonFace(HDC dc, const TRect& rect, bool down, bool hot, bool flat, bool enabled) {
  if (dc == nullptr) return;
  QStyle* style = QApplication::style();
  ui_graphics::DrawWithPainter(*dc, rect, [&](QPainter& p) {
    QStyleOptionButton option;
    option.rect = ui_bridge::ToQRect(rect);
    option.palette = QApplication::palette();
    option.state = QStyle::State_None;
    if (enabled) option.state |= QStyle::State_Enabled;
    if (hot && enabled) option.state |= QStyle::State_MouseOver;
    option.state |= down ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
    if (flat) {
      if (!down && !(hot && enabled)) return;
      option.state |= QStyle::State_AutoRaise;
      style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p);
    } else {
      style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Bit button

namespace {

struct KindInfo {
  const char* Caption; // the platform's stock captions
  int Result;
  QStyle::StandardPixmap Picture;
};

// The table is indexed by the kind value. Out-of-range kinds are clamped to the first or last
// entry, so the lookup never runs past the table.
const KindInfo& InfoOf(TBitBtnKind kind) {
  static const KindInfo kinds[] = {
      {"", mrNone, QStyle::SP_CustomBase},
      {"OK", mrOk, QStyle::SP_DialogOkButton},
      {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
      {"&Help", mrNone, QStyle::SP_DialogHelpButton},
      {"&Yes", mrYes, QStyle::SP_DialogYesButton},
      {"&No", mrNo, QStyle::SP_DialogNoButton},
      {"&Close", mrNone, QStyle::SP_DialogCloseButton},
      {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
      {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
      {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
      {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
  };
  return kinds[std::clamp(static_cast<int>(kind), 0, static_cast<int>(bkAll))];
}

// Each '&' drops out and the character after it is kept. "&&" leaves one '&', and a trailing '&'
// stays: "&Yes" gives "Yes", "A&&B" gives "A&B".
AnsiString WithoutAccelerators(const AnsiString& caption) {
  AnsiString plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

// The push button look and input are the native button's; the picture and the caption are
// placed by the control (Layout, Margin, Spacing), which the native button cannot do.
class BitBtnBridge final : public ui_bridge::NativeBridge<QPushButton> {
public:
  using NativeBridge<QPushButton>::NativeBridge;
  // Key messages go to KeyMessage and count as handled. WM_PAINT is answered here, since the
  // picture comes from PaintWindow. Every other message is left to MouseMessage.
  bool NativeMessage(TMessage& m) override {
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      KeyMessage(m);
      return true;
    case WM_PAINT:
      return true;
    default:
      return MouseMessage(m);
    }
  }
};

// The picture and its arrangement, published alike by both buttons.
template <class T> void GlyphProperties(TClassBuilder<T>& c) {
  c.Property("Glyph", &T::Glyph, &T::SetGlyph);
  c.Property("Layout", &T::Layout, &T::SetLayout, kButtonLayoutNames);
  c.Property("Margin", &T::Margin, &T::SetMargin);
  c.Property("NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs, "TNumGlyphs");
  c.Property("Spacing", &T::Spacing, &T::SetSpacing);
}

} // namespace

RP_IMPLEMENT_CLASS(TBitBtn, TButton) {
  GlyphProperties(c);
  c.Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind, kBitBtnKindNames);
  c.Property("Style", &TBitBtn::Style, &TBitBtn::SetStyle, kButtonStyleNames);
}

// Any change to the glyph, including its bitmap being edited, invalidates the button.
TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), canvas_(std::make_unique<TCanvas>()) {
  glyph_.OnChange = TNotifyEvent(nullptr, [this](TObject*) { GlyphChanged(nullptr); });
}

TBitBtn::~TBitBtn() = default;

QWidget* TBitBtn::CreateWindowWidget(QWidget* parentWidget) {
  return new BitBtnBridge(this, parentWidget);
}

// Dispatch runs this again when text, focus or enabled state change. That keeps the accessible
// name and the default flag from WM_GETDLGCODE in step with the control.
void TBitBtn::CreateWnd() {
  auto* button = static_cast<QPushButton*>(Widget());
  button->setAccessibleName(ui_bridge::ToQString(WithoutAccelerators(Caption())));
  button->setDefault((Perform(WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0);
}

// A stock kind overwrites caption, modal result, Default and Cancel, then rebuilds the stock
// picture. bkCustom only drops the stock picture and keeps the other values. Setting the same kind
// again does nothing.
void TBitBtn::SetKind(TBitBtnKind value) {
  if (value == kind_) return;
  kind_ = value;
  if (value != bkCustom) {
    const KindInfo& info = InfoOf(value);
    SetCaption(info.Caption);
    SetModalResult(info.Result);
    SetDefault(value == bkOK || value == bkYes);
    SetCancel(value == bkCancel || value == bkNo);
    stock_.reset();
    // The application must exist before its style is asked for an icon.
    ui_bridge::EnsureApplication();
    const QIcon icon = QApplication::style()->standardIcon(info.Picture);
    if (!icon.isNull()) {
      // The stock picture on a key colour that the glyph drawing leaves out; its soft edges
      // are blended with the button face, not with the key.
      stock_ = std::make_unique<TBitmap>();
      stock_->SetSize(16, 16);
      const QImage picture = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
      const QColor face = ui_graphics::ToQColor(clBtnFace);
      QImage& image = stock_->Data().image;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const QRgb pixel = picture.pixel(x, y);
          const int alpha = qAlpha(pixel);
          auto mix = [&](int colour, int ground) {
            return (colour * alpha + ground * (255 - alpha)) / 255;
          };
          // Nearly transparent pixels (alpha below 32) become the key colour. Others are blended
          // with the face: alpha 128, red 255 over face red 192 gives (32640 + 24384) / 255 = 223.
          image.setPixel(x, y,
                         alpha < 32
                             ? ui_graphics::ToQColor(clFuchsia).rgb()
                             : qRgb(mix(qRed(pixel), face.red()), mix(qGreen(pixel), face.green()),
                                    mix(qBlue(pixel), face.blue())));
        }
      // The fixed key colour is what AddMasked in TButtonGlyph::Draw masks out.
      stock_->SetTransparentMode(tmFixed);
      stock_->SetTransparentColor(clFuchsia);
    }
  } else {
    stock_.reset();
  }
  Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* value) {
  glyph_.SetGlyph(value);
}

void TBitBtn::GlyphChanged(TObject*) {
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
  glyph_.Layout = value;
  Invalidate();
}

void TBitBtn::SetMargin(int value) {
  // Values below -1 become -1, the automatic margin.
  glyph_.Margin = std::max(-1, value);
  Invalidate();
}

void TBitBtn::SetSpacing(int value) {
  glyph_.Spacing = value;
  Invalidate();
}

// With a parent form, bkClose closes the form and fires only the control's own click, skipping
// TButton::Click and its modal result. Without a form, it clicks like any button.
void TBitBtn::Click() {
  // Close closes the form (through CloseQuery) instead of returning a modal result.
  if (kind_ == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      TControl::Click();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::Dispatch(TMessage& m) {
  TButton::Dispatch(m);
  if (Widget() == nullptr) return;
  switch (m.Msg) {
  case CM_TEXTCHANGED:
  case CM_FOCUSCHANGED:
  case CM_ENABLEDCHANGED:
    CreateWnd();
    break;
  default:
    break;
  }
}

// The canvas borrows the paint DC only while drawing and lets go of it afterwards. Content is
// inset by one pixel, and a pressed button draws as bsDown.
void TBitBtn::PaintWindow(HDC dc) {
  canvas_->SetHandle(dc);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetStyle(bsClear);
  TRect client = ClientRect();
  InflateRect(client, -1, -1);
  glyph_.Draw(canvas_.get(), client, Caption(),
              Enabled() ? (Pressed() ? bsDown : bsUp) : bsDisabled, Pressed(), stock_.get());
  canvas_->SetHandle(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Speed button

RP_IMPLEMENT_CLASS(TSpeedButton, TGraphicControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
  c.Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown);
  c.Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat);
  GlyphProperties(c);
  c.Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex);
  c.Property("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent);
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle({csCaptureMouse, csDoubleClicks});
  SetBounds(0, 0, 23, 22);
  glyph_.OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

void TSpeedButton::SetGroupIndex(int value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  UpdateExclusive();
}

// A button outside any group is never down. A down button can be raised by SetDown(false) only
// when AllowAllUp is set. Going down notifies the group.
void TSpeedButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = value;
  state_ = value ? bsExclusive : bsUp;
  Invalidate();
  if (value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  if (allowAllUp_ == value) return;
  allowAllUp_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
  glyph_.Layout = value;
  Invalidate();
}

void TSpeedButton::SetMargin(int value) {
  glyph_.Margin = std::max(-1, value);
  Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
  glyph_.Spacing = value;
  Invalidate();
}

// The other buttons of the group hear that this one went down (and share its AllowAllUp).
void TSpeedButton::UpdateExclusive() {
  // The group index travels in WParam and the sender in LParam to every control of the parent.
  if (groupIndex_ == 0 || Parent() == nullptr) return;
  TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
  // Same group and another button: a down sender raises this one. The sender's AllowAllUp is
  // always copied, so the setting spreads through the group.
  case CM_BUTTONPRESSED: {
    auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
    if (static_cast<int>(m.WParam) == groupIndex_ && sender != this && sender != nullptr) {
      if (sender->Down() && down_) {
        down_ = false;
        state_ = bsUp;
        Invalidate();
      }
      allowAllUp_ = sender->AllowAllUp();
    }
    return;
  }
  // Only a button that is already down turns a double click into DblClick.
  case WM_LBUTTONDBLCLK:
    TGraphicControl::Dispatch(m);
    if (down_) DblClick();
    return;
  case CM_MOUSEENTER:
  case CM_MOUSELEAVE:
    // The hot flag feeds the flat look, so only flat enabled buttons repaint on enter and leave.
    mouseInControl_ = m.Msg == CM_MOUSEENTER;
    if (flat_ && Enabled()) Invalidate();
    TGraphicControl::Dispatch(m);
    return;
  case CM_ENABLEDCHANGED:
  case CM_TEXTCHANGED:
  case CM_FONTCHANGED:
    Invalidate();
    TGraphicControl::Dispatch(m);
    return;
  default:
    TGraphicControl::Dispatch(m);
    return;
  }
}

// The base handler runs first. A down button keeps its exclusive look while pressed, and dragging_
// makes move and up track the press.
void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  const bool inside = PtInRect(ClientRect(), Point(x, y));
  // Outside the button a pressed face pops back up; a down button stays exclusive in either place.
  const TButtonState next = inside ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
  if (next != state_) {
    state_ = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  dragging_ = false;
  const bool clicked = PtInRect(ClientRect(), Point(x, y));
  if (groupIndex_ == 0) {
    state_ = bsUp;
    Invalidate();
  } else if (clicked) {
    // SetDown may refuse to raise the button, so the state is read back from down_, not from the
    // request.
    SetDown(!down_);
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
  } else {
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
  }
  // Click fires only when the mouse is released over the button, in or outside a group.
  if (clicked) Click();
}

void TSpeedButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  const bool pressed = state_ == bsDown || state_ == bsExclusive;
  canvas->RequiredState({csHandleValid});
  // The background is filled unless the button is both transparent and flat. Disabled overrides
  // the tracked state for the glyph.
  if (!transparent_ || !flat_) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(client);
  }
  DrawButtonFace(canvas->Handle(), client, pressed, mouseInControl_, flat_, Enabled());
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  TRect inner = client;
  InflateRect(inner, -1, -1);
  glyph_.Draw(canvas, inner, Caption(), Enabled() ? state_ : bsDisabled, pressed);
}
