// Tool bar and tool buttons: the bar over the native tool bar, the buttons windowless and drawn
// with the desktop's button faces.
#include "platform/ui/ToolBars.h"

#include "platform/ui/ActnList.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {

// The drop-down arrow's width beside a button and the gap a separator leaves.
constexpr int kArrowWidth = 13;
constexpr int kSeparatorWidth = 8;
// Room around a caption below the picture.
constexpr int kCaptionPadding = 7;

class ToolBarBridge final : public ui_bridge::NativeBridge<QToolBar> {
public:
  ToolBarBridge(TWinControl* control, QWidget* parent) : NativeBridge<QToolBar>(control, parent) {
    setMovable(false);
    setFloatable(false);
  }
  bool NativeMessage(TMessage& m) override { return m.Msg == WM_PAINT; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Tool button

RP_IMPLEMENT_CLASS(TToolButton, TGraphicControl) {
  c.Property("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp);
  c.Property("Caption", &TToolButton::Caption, &TToolButton::SetCaption, "TCaption");
  c.Property("Down", &TToolButton::Down, &TToolButton::SetDown);
  c.Property("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
  c.Property("Enabled", &TToolButton::Enabled, &TToolButton::SetEnabled);
  c.Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped);
  c.Property("Hint", &TToolButton::Hint, &TToolButton::SetHint);
  c.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex, "TImageIndex");
  c.Property("ShowHint", &TToolButton::ShowHint, &TToolButton::SetShowHint);
  c.Property("Style", &TToolButton::Style, &TToolButton::SetStyle, kToolButtonStyleNames);
  c.Property("Visible", &TToolButton::Visible, &TToolButton::SetVisible);
  c.Property("Width", &TToolButton::Width, &TToolButton::SetWidth);
  c.Property("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap);
  ui_published::MouseEvents(c);
}

// Each button starts at 23 by 22; once it sits on a tool bar, ArrangeButtons sets its bounds from
// the bar's button size instead.
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle({csCaptureMouse, csDoubleClicks, csSetCaption});
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  // Takes the button out of the bar's list so the bar keeps no pointer to a destroyed button. When
  // the bar itself is destroyed, it has already emptied buttons_, so RemoveButton finds nothing
  // and returns.
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

TToolBar* TToolButton::ToolBar() const {
  return dynamic_cast<TToolBar*>(Parent());
}

void TToolButton::SetParent(TWinControl* parent) {
  // The old bar is left before the base SetParent, because afterwards ToolBar() already returns
  // the new parent. Setting the same bar again skips the removal, and InsertButton ignores the
  // duplicate.
  if (TToolBar* old = ToolBar(); old != nullptr && old != parent) old->RemoveButton(this);
  TGraphicControl::SetParent(parent);
  if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

// The position in the bar's buttons_, which is the order of insertion and also the order
// ArrangeButtons lays the buttons out in; -1 when the button is not on a bar.
int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (bar == nullptr) return -1;
  auto it = std::find(bar->buttons_.begin(), bar->buttons_.end(), this);
  return it == bar->buttons_.end() ? -1 : static_cast<int>(it - bar->buttons_.begin());
}

// Separators and dividers take kSeparatorWidth, which ArrangeButtons keeps as their width. Every
// style change rearranges the bar, because a drop-down button also gains kArrowWidth there.
void TToolButton::SetStyle(TToolButtonStyle value) {
  if (style_ == value) return;
  style_ = value;
  if (value == tbsSeparator || value == tbsDivider) SetWidth(kSeparatorWidth);
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
  Invalidate();
}

void TToolButton::SetDown(bool value) {
  if (down_ == value) return;
  down_ = value;
  // Only a grouped check button going down releases the others. GroupChanged writes their down_
  // directly rather than calling SetDown, so this never recurses.
  if (value && grouped_ && style_ == tbsCheck)
    if (TToolBar* bar = ToolBar()) bar->GroupChanged(this);
  Invalidate();
}

// No equality check: each call repaints, even for an unchanged index.
void TToolButton::SetImageIndex(int value) {
  imageIndex_ = value;
  Invalidate();
}

void TToolButton::SetWrap(bool value) {
  if (wrap_ == value) return;
  wrap_ = value;
  // Wrap makes ArrangeButtons start a new row after this button.
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
  SetPartner(this, dropdownMenu_, value);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // Clearing the pointer when the menu is removed keeps MouseDown from popping up a destroyed
  // menu.
  if (operation == opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

// The rightmost kArrowWidth pixels at full height; for example, a width of 36 gives 23..36. Other
// styles get an empty rectangle, so PtInRect never hits it.
TRect TToolButton::ArrowRect() {
  if (style_ != tbsDropDown) return Rect(0, 0, 0, 0);
  return Rect(Width() - kArrowWidth, 0, Width(), Height());
}

namespace {
// Carries an action's Checked into the button's Down and its ImageIndex into the button's picture.
class TToolButtonActionLink : public TControlActionLink {
public:
  explicit TToolButtonActionLink(TToolButton* button)
      : TControlActionLink(button), button_(button) {}
  void SetChecked(bool value) override { button_->SetDown(value); }
  void SetImageIndex(int value) override { button_->SetImageIndex(value); }

private:
  TToolButton* button_;
};
} // namespace

TBasicAction* TToolButton::Action() const {
  return actionLink_ != nullptr ? actionLink_->Action() : nullptr;
}

// A null action drops the link; otherwise the link is made on first use and reused for later
// actions.
void TToolButton::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    return;
  }
  if (actionLink_ == nullptr) actionLink_ = std::make_unique<TToolButtonActionLink>(this);
  actionLink_->SetAction(value);
}

void TToolButton::Click() {
  // A check button turns over on each click; in a group without AllowAllUp the down one stays.
  if (style_ == tbsCheck) {
    if (!down_)
      SetDown(true);
    else if (!grouped_ || allowAllUp_)
      SetDown(false);
  }
  // The check state has already turned over here, so a handler sees the new Down. When
  // ClickThroughAction reports true, TGraphicControl::Click is not called.
  if (ClickThroughAction(actionLink_.get(), OnClick, this)) return;
  TGraphicControl::Click();
}

void TToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_MOUSEENTER:
  case CM_MOUSELEAVE:
    // hot_ marks the pointer over the button, and Paint passes it to the face drawing.
    hot_ = m.Msg == CM_MOUSEENTER;
    Invalidate();
    TGraphicControl::Dispatch(m);
    return;
  case CM_TEXTCHANGED:
    TGraphicControl::Dispatch(m);
    // A caption's text changes the button size only while the bar shows captions, so only then is
    // the bar rearranged.
    if (TToolBar* bar = ToolBar(); bar != nullptr && bar->ShowCaptions()) bar->ArrangeButtons();
    Invalidate();
    return;
  case CM_ENABLEDCHANGED:
    Invalidate();
    TGraphicControl::Dispatch(m);
    return;
  default:
    TGraphicControl::Dispatch(m);
    return;
  }
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // Only a left press on an enabled, non-separator button acts.
  if (button != mbLeft || !Enabled() || style_ == tbsSeparator || style_ == tbsDivider) return;
  if (style_ == tbsDropDown && PtInRect(ArrowRect(), Point(x, y))) {
    // The arrow opens the menu below the button; the button's own click stays away.
    if (dropdownMenu_ != nullptr) {
      // pressed_ is set without tracking_ only around the Popup call, so Paint draws the arrow
      // part pressed while it runs. MouseUp then sees no tracking and fires no Click.
      pressed_ = true;
      Invalidate();
      const TPoint at = ClientToScreen(Point(0, Height()));
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      dropdownMenu_->SetPopupComponent(this);
      dropdownMenu_->Popup(at.X, at.Y);
      pressed_ = false;
      Invalidate();
    }
    return;
  }
  // Tracking begins: MouseMove turns pressed_ off and on as the pointer leaves and re-enters, and
  // MouseUp clicks only when released inside.
  tracking_ = true;
  pressed_ = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!tracking_) return;
  const bool inside = PtInRect(ClientRect(), Point(x, y));
  if (inside != pressed_) {
    pressed_ = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!tracking_ || button != mbLeft) return;
  tracking_ = false;
  pressed_ = false;
  Invalidate();
  if (PtInRect(ClientRect(), Point(x, y))) Click();
}

void TToolButton::Paint() {
  TCanvas* canvas = Canvas();
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  const TRect client = ClientRect();
  TToolBar* bar = ToolBar();
  // A button with no bar draws as flat.
  const bool flat = bar == nullptr || bar->Flat();
  if (style_ == tbsSeparator || style_ == tbsDivider) {
    // On a non-flat bar a separator is a blank gap; dividers, and separators on flat bars, get a
    // 2-pixel etched line in the middle. For example, a width of 8 gives x 3..5.
    if (style_ == tbsDivider || flat) {
      TRect line = Rect(client.Width() / 2 - 1, 1, client.Width() / 2 + 1, client.Bottom - 1);
      DrawEdge(dc, line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  // The face looks down while the mouse holds it inside, or while down_ latches it.
  const bool down = (tracking_ && pressed_) || down_;
  TRect face = client;
  const TRect arrow = ArrowRect();
  if (style_ == tbsDropDown) face.Right = arrow.Left;
  DrawButtonFace(dc, face, down, hot_, flat, Enabled());
  if (style_ == tbsDropDown) {
    DrawButtonFace(dc, arrow, pressed_ && !tracking_, hot_, flat, Enabled());
    QStyle* style = QApplication::style();
    ui_graphics::DrawWithPainter(*dc, arrow, [&](QPainter& p) {
      QStyleOption option;
      // The arrow glyph is inset 3 pixels on each side of the arrow rectangle.
      option.rect = ui_bridge::ToQRect(arrow).adjusted(3, 0, -3, 0);
      option.palette = QApplication::palette();
      option.state = Enabled() ? QStyle::State_Enabled : QStyle::State_None;
      style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &p);
    });
  }
  // The picture at the top centre (the middle without a caption), the caption below it.
  const int shift = down ? 1 : 0;
  TCustomImageList* images = bar != nullptr ? bar->Images() : nullptr;
  const bool caption = bar != nullptr && bar->ShowCaptions() && !Caption().empty();
  int imageHeight = 0;
  // An index outside the list draws no picture and leaves imageHeight 0, so the caption is centred
  // vertically. The picture is centred in the face, not counting the arrow part.
  if (images != nullptr && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
    imageHeight = images->Height();
    const int x = (face.Width() - images->Width()) / 2;
    const int y = caption ? 3 : (face.Height() - images->Height()) / 2;
    images->Draw(canvas, x + shift, y + shift, imageIndex_, Enabled());
  }
  if (caption) {
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    // With a picture, the caption starts 4 pixels below it and keeps 2 pixels off the bottom; a
    // down button shifts both by 1 pixel.
    TRect text = Rect(0, imageHeight > 0 ? imageHeight + 4 : 0, face.Width(), face.Height() - 2);
    OffsetRect(text, shift, shift);
    const unsigned format =
        DT_CENTER | DT_SINGLELINE | (imageHeight > 0 ? DT_TOP : DT_VCENTER) | DT_END_ELLIPSIS;
    // Disabled: a highlight copy offset by (1,1) goes first and the shadow-coloured text over it,
    // giving an embossed look.
    if (!Enabled()) {
      TRect shadow = text;
      OffsetRect(shadow, 1, 1);
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
      DrawText(dc, Caption(), shadow, format);
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    } else {
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnText)));
    }
    DrawText(dc, Caption(), text, format);
  }
}

// ---------------------------------------------------------------------------------------------
// Tool bar

RP_IMPLEMENT_CLASS(TToolBar, TWinControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight);
  c.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth);
  c.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat);
  c.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
  c.Property("Indent", &TToolBar::Indent, &TToolBar::SetIndent);
  c.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions);
  c.Property("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize);
  c.Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable);
}

// Defaults to the top edge and the button-face colour rather than the parent's.
TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks});
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
  // The buttons go with the bar as its children; they need not leave it one by one.
  buttons_.clear();
}

QWidget* TToolBar::CreateWindowWidget(QWidget* parentWidget) {
  return new ToolBarBridge(this, parentWidget);
}

void TToolBar::CreateWnd() {
  // Fills the native bar's background with Color and the font colour; Dispatch calls it again when
  // the colour changes.
  static_cast<ToolBarBridge*>(Widget())->FillBackground(Color(), Font()->Color());
}

void TToolBar::Dispatch(TMessage& m) {
  TWinControl::Dispatch(m);
  if (m.Msg == CM_COLORCHANGED && Widget() != nullptr) CreateWnd();
  // A new width may move buttons between rows; AutoSize keeps the height to the rows.
  if (m.Msg == WM_SIZE) ArrangeButtons();
}

TToolButton* TToolBar::Buttons(int index) const {
  // An index outside 0..ButtonCount()-1 throws EListError.
  if (index < 0 || index >= ButtonCount())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return buttons_[static_cast<std::size_t>(index)];
}

void TToolBar::InsertButton(TToolButton* button) {
  // Duplicates are ignored; a new button goes last in the layout.
  if (std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end()) return;
  buttons_.push_back(button);
  ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton* button) {
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  buttons_.erase(it);
  ArrangeButtons();
}

// buttonWidth_ and buttonHeight_ act as minimums. With captions, the widest caption of the
// non-separators is measured on a screen DC with the bar's font. For example, a 40-pixel caption,
// 16-pixel images and 13-pixel text give cx at least 54 and cy at least 39; without images the
// height adds 6 instead of 10.
TSize TToolBar::ButtonSize() {
  TSize size{buttonWidth_, buttonHeight_};
  if (!showCaptions_) return size;
  TCanvas measure;
  HDC dc = GetDC(nullptr);
  measure.SetHandle(dc);
  measure.Font()->Assign(Font());
  int textWidth = 0;
  for (TToolButton* button : buttons_)
    if (button->Style() != tbsSeparator && button->Style() != tbsDivider)
      textWidth = std::max(textWidth, measure.TextWidth(button->Caption()));
  const int textHeight = measure.TextHeight("Ag");
  measure.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  const int imageHeight = images_ != nullptr ? images_->Height() : 0;
  size.cx = std::max(size.cx, textWidth + 2 * kCaptionPadding);
  size.cy = std::max(size.cy, imageHeight + textHeight + (imageHeight > 0 ? 10 : 6));
  return size;
}

void TToolBar::ArrangeButtons() {
  // arranging_ stops re-entry while the buttons are moved, and AdjustSize also refuses to run
  // during it; AdjustSize is called only after the flag is cleared.
  if (arranging_) return;
  arranging_ = true;
  const TSize size = ButtonSize();
  const int right = ClientWidth();
  int x = indent_, row = 0;
  bool breakAfter = false;
  for (TToolButton* button : buttons_) {
    if (!button->Visible()) continue;
    const bool separator = button->Style() == tbsSeparator || button->Style() == tbsDivider;
    int width = size.cx;
    if (separator)
      width = button->Width();
    else if (button->Style() == tbsDropDown)
      width += kArrowWidth;
    // A button that would cross the right edge starts the next row; a separator never does (it
    // stays at the end of its row, so no row begins with a gap).
    const bool overflows = wrapable_ && !separator && x > indent_ && x + width > right;
    if (breakAfter || overflows) {
      ++row;
      x = indent_;
    }
    // Rows begin 2 pixels below the top, each one button height apart.
    button->SetBounds(x, 2 + row * size.cy, width, size.cy);
    x += width;
    breakAfter = button->Wrap();
  }
  // Kept for RowsHeight; hidden buttons take no place and start no row.
  rowCount_ = row + 1;
  arranging_ = false;
  if (AutoSize()) AdjustSize();
  Invalidate();
}

int TToolBar::RowsHeight() {
  // For example, 2 rows of 22 pixels give 48: the 2-pixel margin above the rows and 2 below.
  return rowCount_ * ButtonSize().cy + 4;
}

void TToolBar::AdjustSize() {
  if (arranging_) return;
  // A bar aligned to the left or right keeps its height.
  if (Align() == alLeft || Align() == alRight) return;
  const int height = RowsHeight();
  if (height != Height()) SetBounds(Left(), Top(), Width(), height);
}

void TToolBar::GroupChanged(TToolButton* button) {
  // The group: the grouped check buttons next to each other around the one that went down.
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  // The group ends at the first neighbour that is not a grouped check button; visibility is not
  // considered.
  auto inGroup = [](TToolButton* b) { return b->Grouped() && b->Style() == tbsCheck; };
  auto first = it;
  while (first != buttons_.begin() && inGroup(*(first - 1)))
    --first;
  for (auto i = first; i != buttons_.end() && inGroup(*i); ++i)
    if (*i != button && (*i)->Down()) {
      (*i)->down_ = false;
      (*i)->Invalidate();
    }
}

void TToolBar::SetButtonWidth(int value) {
  // Negative sizes are clamped to 0.
  buttonWidth_ = std::max(0, value);
  ArrangeButtons();
}

void TToolBar::SetButtonHeight(int value) {
  buttonHeight_ = std::max(0, value);
  ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* value) {
  // Picture height enters ButtonSize when captions show, so a new list rearranges the bar.
  SetPartner(this, images_, value);
  ArrangeButtons();
}

void TToolBar::SetShowCaptions(bool value) {
  showCaptions_ = value;
  ArrangeButtons();
}

void TToolBar::SetFlat(bool value) {
  // Flatness changes only the drawing, not the layout.
  flat_ = value;
  Invalidate();
}

void TToolBar::SetWrapable(bool value) {
  if (wrapable_ == value) return;
  wrapable_ = value;
  ArrangeButtons();
}

void TToolBar::SetIndent(int value) {
  indent_ = std::max(0, value);
  ArrangeButtons();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // Losing the image list only repaints and does not rearrange.
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    Invalidate();
  }
}
