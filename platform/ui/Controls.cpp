// TControl, TWinControl, TCustomControl, TGraphicControl and TControlCanvas.
#include "platform/ui/Controls.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/WindowBudget.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>

namespace {

// The windowless control holding the mouse through its parent's window, or null; a windowed
// control's capture lives in the window system alone. The destructor clears it so it never points
// at a freed control.
TControl* g_captureControl = nullptr;

// Changing a window flag makes Qt hide a shown top-level window, so it is shown again; child
// widgets use the attribute, which needs no re-show.
void ApplyInputTransparency(QWidget* widget, bool transparent) {
  if (widget->isWindow()) {
    const bool visible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowTransparentForInput, transparent);
    if (visible) widget->show();
  } else {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
  }
}

// Control canvases that fetched a device context of their own; freed after every message, as
// the platform frees its cached DCs, and whenever a window goes away.
std::vector<TControlCanvas*>& CanvasesWithDC() {
  // A canvas is added when it makes its own DC and removed when it frees it.
  static std::vector<TControlCanvas*> list;
  return list;
}

} // namespace

namespace ui_bridge {
void FreeDeviceContexts() {
  // The list is copied because each FreeHandle erases its canvas from the original while the loop
  // runs.
  auto list = CanvasesWithDC();
  for (auto* canvas : list)
    canvas->FreeHandle();
}
} // namespace ui_bridge

// ---------------------------------------------------------------------------------------------
// Shift states

TShiftState KeyDataToShiftState(std::int32_t keyData) {
  // Shift and Ctrl come from the current key state, Alt from the message's key data; no mouse
  // buttons are reported.
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (keyData & AltMask) s.Include(ssAlt);
  return s;
}

// Mouse messages carry flags for Shift, Ctrl and the buttons but none for Alt, so Alt is read from
// the current key state.
TShiftState KeysToShiftState(unsigned keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Constraints

RP_IMPLEMENT_CLASS(TSizeConstraints, TPersistent) {
  c.Property("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight,
             "TConstraintSize");
  c.Property("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth,
             "TConstraintSize");
  c.Property("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight,
             "TConstraintSize");
  c.Property("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth,
             "TConstraintSize");
}

// Copies all four limits without the setters, so no limit is moved to fit another, and Changed
// fires once; any other source goes to the base class.
void TSizeConstraints::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSizeConstraints*>(source)) {
    minWidth_ = other->minWidth_;
    minHeight_ = other->minHeight_;
    maxWidth_ = other->maxWidth_;
    maxHeight_ = other->maxHeight_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// The platform keeps min <= max by moving the other bound along.
void TSizeConstraints::SetMinWidth(int value) {
  // Zero means no limit and negative values become zero. With max 100, a min of 150 raises max to
  // 150; a max of 0 is left alone.
  if (value == minWidth_) return;
  minWidth_ = std::max(0, value);
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) maxWidth_ = minWidth_;
  Changed();
}
void TSizeConstraints::SetMinHeight(int value) {
  if (value == minHeight_) return;
  minHeight_ = std::max(0, value);
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) maxHeight_ = minHeight_;
  Changed();
}
// Lowering max below min pulls min down: with min 150, a max of 100 leaves both at 100; setting
// max 0 removes the limit and leaves min as it is.
void TSizeConstraints::SetMaxWidth(int value) {
  if (value == maxWidth_) return;
  maxWidth_ = std::max(0, value);
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int value) {
  if (value == maxHeight_) return;
  maxHeight_ = std::max(0, value);
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// TControl

RP_IMPLEMENT_CLASS(TControl, TComponent) {
  c.Property("Left", &TControl::Left, &TControl::SetLeft);
  c.Property("Top", &TControl::Top, &TControl::SetTop);
  c.Property("Width", &TControl::Width, &TControl::SetWidth);
  c.Property("Height", &TControl::Height, &TControl::SetHeight);
  c.Property("Cursor", &TControl::Cursor, &TControl::SetCursor, "TCursor");
  c.Property("Hint", &TControl::Hint, &TControl::SetHint);
  c.Property("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext, "THelpContext");
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), constraints_(std::make_unique<TSizeConstraints>()),
      font_(std::make_unique<TFont>()) {
  // Messages go through WindowProc, which starts as this control's WndProc and can be replaced to
  // watch or change them; the font and constraints report their changes back here.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_->OnChange = TNotifyEvent(this, &TControl::FontChanged);
  constraints_->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
  // New controls capture the mouse while a button is down, raise clicks, keep a caption and tell
  // double-clicks apart.
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// Leaves capture, bridge and parent before the members go, so nothing keeps a pointer to the dying
// control.
TControl::~TControl() {
  if (g_captureControl == this) g_captureControl = nullptr;
  ui_bridge::ControlGone(this);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

// Result starts at 0, so a message nobody answers returns 0.
LRESULT TControl::Perform(unsigned msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& message) {
  if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) {
    // Without csDoubleClicks a double-click arrives as another button-down: the offset from
    // double-click to button-down is the same for all three buttons, so one subtraction converts
    // each.
    if (!controlStyle_.Contains(csDoubleClicks)) {
      switch (message.Msg) {
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        break;
      default:
        break;
      }
    }
    // Hints watch every move and csLButtonDown follows the left button; both happen before
    // dispatch, so the handlers see the updated state.
    switch (message.Msg) {
    case WM_MOUSEMOVE:
      Application()->HintMouseMessage(this, message);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      controlState_.Include(csLButtonDown);
      break;
    case WM_LBUTTONUP:
      controlState_.Exclude(csLButtonDown);
      break;
    default:
      break;
    }
  }
  Dispatch(message);
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
    WMLButtonDown(m);
    return;
  case WM_LBUTTONUP:
    WMLButtonUp(m);
    return;
  case WM_LBUTTONDBLCLK:
    WMLButtonDblClk(m);
    return;
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
    WMRButtonDown(m);
    return;
  case WM_RBUTTONUP:
    WMRButtonUp(m);
    return;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK:
    WMMButtonDown(m);
    return;
  case WM_MBUTTONUP:
    WMMButtonUp(m);
    return;
  case WM_MOUSEMOVE:
    WMMouseMove(m);
    return;
  case CM_MOUSEENTER:
    CMMouseEnter(m);
    return;
  case CM_MOUSELEAVE:
    CMMouseLeave(m);
    return;
  case WM_MOUSEWHEEL:
    WMMouseWheel(m);
    return;
  case CM_MOUSEWHEEL:
    CMMouseWheel(m);
    return;
  case WM_CONTEXTMENU:
    WMContextMenu(m);
    return;
  case CM_ENABLEDCHANGED:
    CMEnabledChanged(m);
    return;
  case CM_FONTCHANGED:
    CMFontChanged(m);
    return;
  case CM_COLORCHANGED:
    CMColorChanged(m);
    return;
  case CM_PARENTFONTCHANGED:
    CMParentFontChanged(m);
    return;
  case CM_PARENTCOLORCHANGED:
    CMParentColorChanged(m);
    return;
  case CM_PARENTSHOWHINTCHANGED:
    CMParentShowHintChanged(m);
    return;
  case CM_VISIBLECHANGED:
    CMVisibleChanged(m);
    return;
  case CM_HITTEST:
    CMHitTest(m);
    return;
  case WM_CANCELMODE:
    // Cancel mode ends this control's capture before the message goes on to the default handler.
    if (g_captureControl == this) SetCaptureControl(nullptr);
    DefaultHandler(m);
    return;
  default:
    DefaultHandler(m);
    return;
  }
}

// A windowless control keeps its text in textValue_ and answers the text messages as a window
// would.
void TControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
  case WM_GETTEXT: {
    auto* buffer = reinterpret_cast<char*>(m.LParam);
    std::size_t size = m.WParam;
    if (buffer == nullptr || size == 0) {
      m.Result = 0;
      return;
    }
    // Copies at most size - 1 characters and ends with a NUL: a buffer of 4 for "Hello" receives
    // "Hel" and the result is 3. A null buffer or zero size copies nothing and returns 0.
    std::size_t n = std::min(size - 1, textValue_.size());
    std::memcpy(buffer, textValue_.data(), n);
    buffer[n] = '\0';
    m.Result = static_cast<LRESULT>(n);
    return;
  }
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(textValue_.size());
    return;
  case WM_SETTEXT: {
    const char* text = reinterpret_cast<const char*>(m.LParam);
    // A null text pointer stores an empty string.
    textValue_ = text != nullptr ? AnsiString(text) : AnsiString();
    m.Result = 1;
    return;
  }
  default:
    break;
  }
}

// --- parent and geometry

void TControl::SetParent(TWinControl* parent) {
  // Setting the current parent again does nothing; a null parent only takes the control out of its
  // old one. The ring check starts at the new parent, so the control itself is refused as well.
  if (parent_ == parent) return;
  // A control inside this one as the parent would close a ring that every walk up the parents
  // (painting, forms, coordinates) follows for ever: it is refused as the control itself is.
  for (const TControl* above = parent; above != nullptr; above = above->parent_)
    if (above == this)
      throw EInvalidOperation(
          Utf8ToAnsi("Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein"));
  if (parent_ != nullptr) parent_->RemoveControl(this);
  if (parent != nullptr) {
    parent->InsertControl(this);
    // Anchor rules are taken again against the new parent's client size.
    UpdateAnchorRules();
  }
}

TCustomForm* TControl::ParentForm() const {
  return GetParentForm(this);
}

bool TControl::DoCanResize(int& newWidth, int& newHeight) {
  // OnCanResize may change the size or veto it; only a veto returns false, since the constraints
  // only clamp.
  bool result = CanResize(newWidth, newHeight);
  if (result) result = DoConstrainedResize(newWidth, newHeight);
  return result;
}

bool TControl::CanResize(int& newWidth, int& newHeight) {
  bool resize = true;
  OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

void CapMinimumToWorkArea(int& minWidth, int& minHeight) {
  // The system never makes a top-level window larger than the screen for its minimum: a dialog
  // made for a large screen fits a small (or scaled) one.
  const TRect area = PlatformServices().WorkArea();
  // An empty work area leaves the limits alone; a minimum width of 1200 on a 1024-pixel-wide area
  // becomes 1024.
  if (area.Width() > 0) minWidth = std::min(minWidth, area.Width());
  if (area.Height() > 0) minHeight = std::min(minHeight, area.Height());
}

bool TControl::DoConstrainedResize(int& newWidth, int& newHeight) {
  int minWidth = constraints_->MinWidth(), minHeight = constraints_->MinHeight();
  int maxWidth = constraints_->MaxWidth(), maxHeight = constraints_->MaxHeight();
  // ConstrainedResize may change the four limits before they are applied, and only a control
  // without parent has its minimum capped to the work area.
  ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
  if (parent_ == nullptr) CapMinimumToWorkArea(minWidth, minHeight);
  // Zero means no limit; the maximum is tested first, so a size cut to it is never raised again by
  // the minimum. With max 300 a width of 400 becomes 300; with min 50 a width of 20 becomes 50.
  if (maxWidth > 0 && newWidth > maxWidth)
    newWidth = maxWidth;
  else if (minWidth > 0 && newWidth < minWidth)
    newWidth = minWidth;
  if (maxHeight > 0 && newHeight > maxHeight)
    newHeight = maxHeight;
  else if (minHeight > 0 && newHeight < minHeight)
    newHeight = minHeight;
  return true;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // The size is constrained before the comparison, so a request that clamps back to the current
  // bounds changes nothing.
  if (!DoCanResize(width, height)) return;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The old place is repainted by the parent.
  if (parent_ != nullptr && visible_ && parent_->HandleAllocated())
    InvalidateRect(parent_->Handle(), nullptr, true);
  // Resize fires only when the size changed and the component is not loading; the new place is
  // invalidated and the parent asked to lay out whatever changed.
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  UpdateAnchorRules();
  Invalidate();
  RequestAlign();
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() {
  return Rect(0, 0, width_, height_);
}

void TControl::SetClientWidth(int value) {
  SetClientSize(value, ClientHeight());
}
void TControl::SetClientHeight(int value) {
  SetClientSize(ClientWidth(), value);
}

// The border around the client area is kept: width 100 with client width 96 and a requested client
// width of 200 gives a width of 204.
void TControl::SetClientSize(int width, int height) {
  TRect client = ClientRect();
  SetBounds(left_, top_, width_ - client.Right + width, height_ - client.Bottom + height);
}

TPoint TControl::ClientOrigin() {
  // A windowless control's client origin is its parent's plus its own position, so without a
  // parent there is none and it throws.
  if (parent_ == nullptr)
    throw EInvalidOperation(
        Format(Utf8ToAnsi("Steuerelement '%s' hat kein übergeordnetes Fenster"), {Name()}));
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint point) {
  TPoint origin = ClientOrigin();
  return {point.X + origin.X, point.Y + origin.Y};
}

TPoint TControl::ScreenToClient(TPoint point) {
  TPoint origin = ClientOrigin();
  return {point.X - origin.X, point.Y - origin.Y};
}

void TControl::SetAlign(TAlign value) {
  if (align_ == value) return;
  // Extents swap only between a top/bottom and a left/right alignment, never while loading: a 200
  // by 30 alTop control turned alLeft becomes 30 wide and 200 high.
  TAlign old = align_;
  align_ = value;
  // A new alignment resets the anchors to the ones that alignment implies.
  anchors_ = align_layout::AnchorAlign(value);
  // Turning a top/bottom control into a left/right one swaps its extents.
  if (!ComponentState().Contains(csLoading) && value != alCustom && old != alCustom &&
      ((old == alTop || old == alBottom) == (value == alRight || value == alLeft)) &&
      old != alNone && old != alClient && value != alNone && value != alClient)
    SetBounds(left_, top_, height_, width_);
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (anchors_ == value) return;
  anchors_ = value;
  UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
  // Skipped while the layout itself moves the control, so the rules keep describing the place it
  // was given by hand, and while loading.
  if (anchorMove_ || ComponentState().Contains(csLoading)) return;
  // The default anchors need no rule; a zero parent size marks that.
  if (anchors_ == TAnchors{akLeft, akTop}) {
    anchorParentSize_ = {0, 0};
    return;
  }
  // Horizontally, left and right anchors keep the width, a right anchor alone keeps the left edge,
  // and no horizontal anchor keeps the centre: left 10 and width 40 give 30. The vertical rule
  // works the same way.
  anchorRules_.X = anchors_.Contains(akRight) ? (anchors_.Contains(akLeft) ? width_ : left_)
                                              : left_ + width_ / 2;
  anchorRules_.Y = anchors_.Contains(akBottom) ? (anchors_.Contains(akTop) ? height_ : top_)
                                               : top_ + height_ / 2;
  if (parent_ != nullptr) {
    TRect client = parent_->ClientRect();
    // The parent's client size at this moment is what later parent sizes are compared with.
    anchorParentSize_ = {client.Right, client.Bottom};
  }
}

void TControl::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  // TControl's AdjustSize does nothing; derived controls size themselves there when AutoSize turns
  // on.
  if (value) AdjustSize();
}

void TControl::AdjustSize() {}

void TControl::RequestAlign() {
  if (parent_ != nullptr) parent_->RequestAlignOf(this);
}

void TControl::Resize() {
  OnResize(this);
}

// --- state

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  // VisibleChanging runs while the old value is still in place; the parent then lays out again, as
  // a hidden control gives up its space.
  VisibleChanging();
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

bool TControl::Showing() const {
  // A windowless control shows only while it is visible and its whole chain of parents shows;
  // without a parent it never shows.
  return visible_ && parent_ != nullptr && parent_->Showing();
}

void TControl::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  // An explicit colour ends following the parent's colour.
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  // Turning ParentColor on takes the parent's colour at once; turning it off keeps the colour the
  // control has.
  if (parent_ != nullptr && value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
  if (parentFont_ == value) return;
  parentFont_ = value;
  if (parent_ != nullptr && value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  // A font change from outside ends ParentFont; the copy from the parent sets updatingParentFont_,
  // so that copy does not.
  if (!updatingParentFont_) parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::ConstraintsChanged(TObject*) {
  // When the new limits change the size it is applied through SetBounds; otherwise a top-level
  // window still passes them on through PlaceTopLevel.
  int w = width_, h = height_;
  DoConstrainedResize(w, h);
  if (w != width_ || h != height_) {
    SetBounds(left_, top_, w, h);
  } else if (auto* self = dynamic_cast<TWinControl*>(this);
             self != nullptr && parent_ == nullptr && self->Widget() != nullptr) {
    // A window's limits reach the window manager even when its size already fits them.
    ui_bridge::PlaceTopLevel(self);
  }
}

void TControl::SetText(const AnsiString& value) {
  // Text is compared through GetText and set through WM_SETTEXT, so a control that keeps its text
  // elsewhere answers both; CM_TEXTCHANGED follows only a real change.
  if (GetText() == value) return;
  SetTextValue(value);
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetTextValue(const AnsiString& value) {
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

AnsiString TControl::GetText() {
  std::size_t length = static_cast<std::size_t>(Perform(WM_GETTEXTLENGTH, 0, 0));
  // One byte more than the reported length leaves room for the NUL; the result is cut to what was
  // copied and never longer than the reported length.
  std::string buffer(length + 1, '\0');
  std::size_t n = static_cast<std::size_t>(
      Perform(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  buffer.resize(std::min(n, length));
  return buffer;
}

void TControl::SetShowHint(bool value) {
  // Setting ShowHint explicitly ends ParentShowHint even when the value is unchanged.
  if (showHint_ == value && !parentShowHint_) return;
  showHint_ = value;
  parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool value) {
  if (parentShowHint_ == value) return;
  parentShowHint_ = value;
  if (value && parent_ != nullptr) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  cursor_ = value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TComponent* value) {
  SetPartner(this, popupMenu_, value);
}

void TControl::Changed() {
  Perform(CM_CHANGED, 0, 0);
}

// --- actions

void TControl::Invalidate() {
  // Also when hidden: the parent repaints the place the control leaves.
  if (parent_ != nullptr && parent_->HandleAllocated()) {
    // The area is erased before repainting unless the control is opaque.
    TRect r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, !controlStyle_.Contains(csOpaque));
  }
}

void TControl::Update() {
  // A windowless control paints through its parent's window, so updating means updating the
  // parent.
  if (parent_ != nullptr) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  // The front is the end of the parent's list.
  if (parent_ != nullptr) parent_->ChangeZOrder(this, true);
}

void TControl::Click() {
  OnClick(this);
}
void TControl::DblClick() {
  OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  OnMouseMove(this, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  // handled starts false, so without a handler the wheel goes on to the parent.
  OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::SendCancelMode(TControl* sender) {
  // Every form on the chain from this control up hears cancel mode, a form inside another form
  // included.
  for (TControl* c = this; c != nullptr; c = c->parent_)
    if (auto* form = dynamic_cast<TCustomForm*>(c)) form->SendCancelMode(sender);
}

// --- message handlers

namespace {
void SetMouseCapture(TControl* control, bool value) {
  // Releasing takes the capture away only from this control, never from another one holding it
  // meanwhile.
  if (value)
    SetCaptureControl(control);
  else if (GetCaptureControl() == control)
    SetCaptureControl(nullptr);
}
} // namespace

void TControl::WMLButtonDown(TMessage& m) {
  // Order matters: cancel mode goes out, the capture is taken, csClicked marks the press so the
  // release can raise Click, and only then is MouseDown raised.
  SendCancelMode(this);
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(this, true);
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseDown(mbLeft, KeysToShiftState(static_cast<unsigned>(m.WParam)), m.XPos(), m.YPos());
}

void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode(this);
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(this, true);
  // A double-click raises DblClick and then MouseDown with ssDouble; it sets no csClicked, so the
  // release after it raises no Click.
  if (controlStyle_.Contains(csClickEvents)) DblClick();
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseDown(mbLeft, KeysToShiftState(static_cast<unsigned>(m.WParam)) + TShiftState{ssDouble},
              m.XPos(), m.YPos());
}

void TControl::WMLButtonUp(TMessage& m) {
  DefaultHandler(m);
  // The capture is given up before Click, and Click fires only when the button comes up inside the
  // client area, so dragging off before releasing cancels it.
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(this, false);
  if (controlState_.Contains(csClicked)) {
    controlState_.Exclude(csClicked);
    if (PtInRect(ClientRect(), Point(m.XPos(), m.YPos()))) Click();
  }
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseUp(mbLeft, KeysToShiftState(static_cast<unsigned>(m.WParam)), m.XPos(), m.YPos());
}

// The right and middle buttons differ only in the button they report.
void TControl::OtherButtonDown(TMessage& m, TMouseButton button) {
  // Right and middle presses raise no click events; only the left button does.
  SendCancelMode(this);
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(this, true);
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseDown(button, KeysToShiftState(static_cast<unsigned>(m.WParam)), m.XPos(), m.YPos());
}

void TControl::OtherButtonUp(TMessage& m, TMouseButton button) {
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(this, false);
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseUp(button, KeysToShiftState(static_cast<unsigned>(m.WParam)), m.XPos(), m.YPos());
}

void TControl::WMRButtonDown(TMessage& m) {
  OtherButtonDown(m, mbRight);
}
void TControl::WMRButtonUp(TMessage& m) {
  OtherButtonUp(m, mbRight);
}
void TControl::WMMButtonDown(TMessage& m) {
  OtherButtonDown(m, mbMiddle);
}
void TControl::WMMButtonUp(TMessage& m) {
  OtherButtonUp(m, mbMiddle);
}

void TControl::WMMouseMove(TMessage& m) {
  DefaultHandler(m);
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseMove(KeysToShiftState(static_cast<unsigned>(m.WParam)), m.XPos(), m.YPos());
}

void TControl::CMMouseEnter(TMessage& m) {
  // Only a message with LParam 0 raises the event.
  if (m.LParam == 0) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& m) {
  if (m.LParam == 0) OnMouseLeave(this);
}

void TControl::WMMouseWheel(TMessage& m) {
  // The wheel message comes to the focused control, which passes it up while nobody handles
  // it; what nobody handles goes to the window class (a native widget scrolls).
  m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
  if (m.Result == 0) DefaultHandler(m);
}

void TControl::CMMouseWheel(TMessage& m) {
  // WParam: keys in the low word, the signed delta in the high word; LParam: screen point.
  TShiftState shift = KeysToShiftState(m.WParamLo());
  // The high word is cast to a signed 16-bit delta: 0xFF88 becomes -120.
  int delta = static_cast<std::int16_t>(m.WParamHi());
  TPoint pos{m.XPos(), m.YPos()};
  // Unhandled, the message climbs to the parent, and its result comes back here.
  if (DoMouseWheel(shift, delta, pos))
    m.Result = 1;
  else if (parent_ != nullptr)
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::WMContextMenu(TMessage& m) {
  // A nonzero result means the message was already answered, so nothing more is done.
  if (m.Result != 0) return;
  // LParam: the screen point, (-1, -1) when the keyboard asked.
  TPoint screen{m.XPos(), m.YPos()};
  const bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  // A keyboard request passes (-1, -1) to OnContextPopup and opens the menu at the control's top
  // left corner on screen.
  TPoint client = fromKeyboard ? Point(-1, -1) : ScreenToClient(screen);
  bool handled = false;
  OnContextPopup(this, client, handled);
  if (handled) {
    m.Result = 1;
    return;
  }
  // Only a popup menu with AutoPopup opens by itself; otherwise the default handler gets the
  // message.
  if (auto* menu = dynamic_cast<TContextPopupMenu*>(popupMenu_);
      menu != nullptr && menu->AutoPopup()) {
    SendCancelMode(nullptr);
    if (fromKeyboard) screen = ClientToScreen(Point(0, 0));
    menu->PopupFor(this, screen);
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TControl::CMEnabledChanged(TMessage&) {
  Invalidate();
}
void TControl::CMFontChanged(TMessage&) {
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) {
  Invalidate();
}

void TControl::CMParentFontChanged(TMessage&) {
  // Only a control following its parent copies the parent's font; the flag around Assign keeps
  // FontChanged from switching ParentFont off.
  if (!parentFont_ || parent_ == nullptr) return;
  updatingParentFont_ = true;
  font_->Assign(parent_->Font());
  updatingParentFont_ = false;
  parentFont_ = true;
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!parentColor_ || parent_ == nullptr) return;
  // A nonzero WParam carries the colour in LParam; otherwise the parent's colour is read.
  // CM_COLORCHANGED follows only a real change.
  TColor c = m.WParam != 0 ? static_cast<TColor>(m.LParam) : parent_->Color();
  if (c != color_) {
    color_ = c;
    Perform(CM_COLORCHANGED, 0, 0);
  }
  parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (parentShowHint_ && parent_ != nullptr) showHint_ = parent_->ShowHint();
}

void TControl::CMVisibleChanged(TMessage&) {
  Invalidate();
}

void TControl::CMHitTest(TMessage& m) {
  // Every point inside the bounds counts as hit; a derived control can answer differently.
  m.Result = HTCLIENT;
}

// --- capture and lookup

TControl* GetCaptureControl() {
  // A windowless holder of the capture comes first; otherwise the control of the window the system
  // reports as capturing, if any.
  if (g_captureControl != nullptr) return g_captureControl;
  return FindControl(GetCapture());
}

void SetCaptureControl(TControl* control) {
  // Any capture is released first, so passing null only releases. A windowless control captures
  // through its parent's window and is remembered as the receiver; one without a parent gets no
  // capture.
  ReleaseCapture();
  g_captureControl = nullptr;
  if (control == nullptr) return;
  if (!control->IsWindowed()) {
    if (control->Parent() == nullptr) return;
    g_captureControl = control;
    control = control->Parent();
  }
  auto* window = static_cast<TWinControl*>(control);
  SetCapture(window->Handle());
}

TWinControl* FindControl(HWND handle) {
  // A window without a bridge gives null.
  ui_bridge::Bridge* bridge = ui_bridge::BridgeOf(handle);
  return bridge != nullptr ? bridge->Control() : nullptr;
}

TWinControl* FindVCLWindow(TPoint screenPoint) {
  // From the window under the point up through its parents, the first one belonging to a control
  // wins.
  HWND window = WindowFromPoint(screenPoint);
  while (window != nullptr) {
    if (TWinControl* c = FindControl(window)) return c;
    window = GetParent(window);
  }
  return nullptr;
}

TControl* FindDragTarget(TPoint screenPoint, bool allowDisabled) {
  TWinControl* window = FindVCLWindow(screenPoint);
  if (window == nullptr) return nullptr;
  // A windowless child under the point is preferred; otherwise the window itself is the target.
  TControl* control = window->ControlAtPos(window->ScreenToClient(screenPoint), allowDisabled);
  return control != nullptr ? control : window;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

RP_IMPLEMENT_CLASS(TWinControl, TControl) {}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children go with their parent, owned or not (a child frees itself from its owner).
  destroyingChildren_ = true;
  while (!controls_.empty())
    delete controls_.back();
  while (!winControls_.empty())
    delete winControls_.back();
  if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this)
    form->DefocusControl(this, true);
  if (widget_ != nullptr) DestroyHandle();
  // Leave the parent while still windowed (the parent keeps windowed children apart).
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

HWND TWinControl::Handle() {
  // The window is made on first demand.
  HandleNeeded();
  return ui_bridge::HandleOf(widget_);
}

void TWinControl::HandleNeeded() {
  if (widget_ != nullptr) return;
  // The parent's window is made first, so the child's widget gets a Qt parent.
  if (parent_ != nullptr) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (widget_ != nullptr) return;
  ui_bridge::EnsureApplication();
  const bool desktop = IsDesktopWindow();
  // A desktop window is made without the parent's widget.
  QWidget* parentWidget = parent_ != nullptr && !desktop ? parent_->widget_ : nullptr;
  if (desktop) {
    // The form's window is the Qt parent: a modal form's modality then does not block the
    // popups, balloons and drop-down lists of its controls, and they go with the form.
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->widget_ != nullptr) parentWidget = form->widget_;
  }
  widget_ = CreateWindowWidget(parentWidget);
  if (desktop) {
    // Desktop windows float above others without a frame and take neither the focus nor activation
    // when shown.
    widget_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  if (inputTransparent_) ApplyInputTransparency(widget_, true);
  // The parent sets the widget's geometry before WM_CREATE, so handlers already see it placed.
  if (parent_ != nullptr) parent_->PlaceChildWidget(this);
  Perform(WM_CREATE, 0, 0);
  if (widget_ == nullptr) return; // a handler destroyed the window again
  // CreateWnd moves the stored state into the widget before the children get their windows.
  CreateWnd();
  // Children get their windows too, and show as their state says.
  for (TWinControl* child : winControls_)
    child->CreateHandle();
  // Only a control with a parent takes its visibility here; a top-level window stays hidden until
  // it is shown.
  if (parent_ != nullptr) widget_->setVisible(WindowVisibility());
  widget_->setEnabled(true);
  // The whole new window is marked for painting.
  ui_bridge::BridgeOf(widget_)->Invalidate(QRegion(widget_->rect()), true);
}

void TWinControl::ForgetShowing() {
  // Clears the showing state of this control and every windowed descendant without sending any
  // message.
  showing_ = false;
  for (TWinControl* child : winControls_)
    child->ForgetShowing();
}

bool TWinControl::WindowVisibility() const {
  // A visible window shows unless it is a desktop window that shows with its parent while that
  // parent is not showing.
  if (!visible_) return false;
  return !IsDesktopWindow() || !ShowsWithParent() || parent_->Showing();
}

void TWinControl::UpdateShowing() {
  // Children are walked on a copy, and a child removed by an earlier handler is skipped.
  const bool now = Showing();
  // Shown from the outside in, hidden from the inside out, as the platform tells them.
  if (now && !showing_) {
    showing_ = true;
    Perform(CM_SHOWINGCHANGED, 0, 0);
  }
  auto children = winControls_;
  for (TWinControl* child : children)
    if (std::find(winControls_.begin(), winControls_.end(), child) != winControls_.end())
      child->UpdateShowing();
  if (!now && showing_) {
    showing_ = false;
    Perform(CM_SHOWINGCHANGED, 0, 0);
  }
}

void TWinControl::SetInputTransparent(bool value) {
  if (inputTransparent_ == value) return;
  inputTransparent_ = value;
  if (widget_ != nullptr) ApplyInputTransparency(widget_, value);
}

QWidget* TWinControl::CreateWindowWidget(QWidget* parentWidget) {
  return ui_bridge::CreatePlainBridge(this, parentWidget);
}

void TWinControl::DestroyHandle() {
  // csDestroyingHandle stays set while the window goes, and the focus is taken off it first.
  if (widget_ == nullptr) return;
  controlState_.Include(csDestroyingHandle);
  if (Focused()) ::SetFocus(nullptr);
  // A control being destroyed has lost its derived parts (and maybe its subclassers) already:
  // it hears nothing more; its destructor is where it lets go.
  if (!destroyingChildren_) Perform(WM_DESTROY, 0, 0);
  // A WM_DESTROY handler may already have destroyed the window, so it is checked again.
  if (widget_ == nullptr) return;
  // Children lose their windows before the parent loses its own.
  for (TWinControl* child : winControls_)
    child->DestroyHandle();
  DestroyWnd();
  QWidget* doomed = widget_;
  // Timers, caret and every cached DC are dropped, and the bridge is detached and unregistered
  // before widget_ is cleared, so nothing reaches the control through the old widget.
  ui_bridge::KillWindowTimers(ui_bridge::HandleOf(doomed));
  ui_bridge::CaretWindowGone(ui_bridge::HandleOf(doomed));
  ui_bridge::FreeDeviceContexts();
  if (ui_bridge::Bridge* b = ui_bridge::BridgeOf(doomed)) b->Detach();
  ui_bridge::UnregisterBridge(doomed);
  widget_ = nullptr;
  doomed->hide();
  // deleteLater defers deletion to Qt's event loop, so a widget in the middle of its own event is
  // not freed beneath it; taking it from its parent keeps the parent's deletion from taking it
  // along.
  doomed->deleteLater();
  doomed->setParent(nullptr);
  controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::ReleaseWidget() {
  // Only forgets the widget; it is neither hidden nor deleted.
  widget_ = nullptr;
}

void TWinControl::RecreateWnd() {
  if (widget_ == nullptr) return;
  // The text is saved before the window goes and written back to textValue_, so the new window
  // starts with it.
  AnsiString text = GetText();
  DestroyHandle();
  textValue_ = text;
  HandleNeeded();
}

void TWinControl::PlaceChildWidget(TWinControl* child) {
  // A desktop child is placed as a top-level window; any other child sits at its bounds moved by
  // the parent's border insets, so a child at left 10 inside a 2-pixel edge goes to 12. Negative
  // sizes become 0.
  if (child->widget_ != nullptr && child->DesktopWindow()) {
    ui_bridge::PlaceTopLevel(child);
    return;
  }
  if (widget_ == nullptr || child->widget_ == nullptr) return;
  TRect insets = NonClientInsets();
  child->widget_->setGeometry(child->left_ + insets.Left, child->top_ + insets.Top,
                              std::max(0, child->width_), std::max(0, child->height_));
}

// --- children

int TWinControl::ControlCount() const {
  // Indexes count the windowless children first, then the windowed ones.
  return static_cast<int>(controls_.size() + winControls_.size());
}

TControl* TWinControl::Controls(int index) const {
  // With 2 windowless and 3 windowed children, index 3 returns the second windowed one; an index
  // out of range throws EListError.
  if (index < 0 || index >= ControlCount())
    throw EListError(Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (") +
                     std::to_string(index) + ")");
  if (static_cast<std::size_t>(index) < controls_.size())
    return controls_[static_cast<std::size_t>(index)];
  return winControls_[static_cast<std::size_t>(index) - controls_.size()];
}

void TWinControl::InsertControl(TControl* control) {
  control->parent_ = this;
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    // A windowed child joins the tab order last.
    winControls_.push_back(win);
    InsertTab(win);
  } else {
    controls_.push_back(control);
  }
  // The new child takes up the parent's colour, font and hint settings where it follows them.
  control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  control->Perform(CM_PARENTFONTCHANGED, 0, 0);
  control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    // A window made while the control had no parent stands on the desktop: it goes, and is
    // made again inside this one's (now, or when this one gets its own).
    if (win->widget_ != nullptr && win->widget_->parentWidget() == nullptr &&
        !win->IsDesktopWindow()) {
      const AnsiString text = win->GetText();
      win->DestroyHandle();
      win->textValue_ = text;
    }
    // With the parent's window in place the child's is made now, otherwise when the parent's is.
    if (widget_ != nullptr) win->CreateHandle();
    win->UpdateShowing();
  } else if (widget_ != nullptr) {
    control->Invalidate();
  }
  RequestAlignOf(control);
}

void TWinControl::RemoveControl(TControl* control) {
  // Found by address: a control being destroyed no longer has its windowed type.
  auto windowed = std::find(winControls_.begin(), winControls_.end(), control);
  if (windowed != winControls_.end()) {
    TWinControl* win = *windowed;
    RemoveTab(win);
    winControls_.erase(windowed);
    // A child window leaves with its parent window.
    if (win->widget_ != nullptr) win->DestroyHandle();
    win->ForgetShowing();
  } else {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // The place of a windowless child is repainted unless the parent is destroying its children.
    if (widget_ != nullptr && !destroyingChildren_) {
      TRect r = control->BoundsRect();
      InvalidateRect(Handle(), &r, true);
    }
  }
  control->parent_ = nullptr;
  // Realigning is skipped while the parent itself goes.
  if (!destroyingChildren_ && !ComponentState().Contains(csDestroying)) RequestAlignOf(nullptr);
}

void TWinControl::ChangeZOrder(TControl* control, bool toFront) {
  // The end of each list is the front: ControlAtPos searches from the end and PaintControls paints
  // in list order, so the last lies on top. The native widget is raised or lowered to match.
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    auto it = std::find(winControls_.begin(), winControls_.end(), win);
    if (it == winControls_.end()) return;
    winControls_.erase(it);
    if (toFront)
      winControls_.push_back(win);
    else
      winControls_.insert(winControls_.begin(), win);
    if (win->widget_ != nullptr) {
      if (toFront)
        win->widget_->raise();
      else
        win->widget_->lower();
    }
  } else {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    if (toFront)
      controls_.push_back(control);
    else
      controls_.insert(controls_.begin(), control);
    control->Invalidate();
  }
}

bool TWinControl::ContainsControl(TControl* control) const {
  // True for the control itself as well as for any descendant.
  while (control != nullptr && control != this)
    control = control->Parent();
  return control == this;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  // A candidate must be visible, enabled unless allowDisabled, inside its bounds, and answer
  // CM_HITTEST, which gets the point relative to the candidate.
  auto hits = [&](TControl* c) {
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) return false;
    TRect r = c->BoundsRect();
    if (!PtInRect(r, pos)) return false;
    return c->Perform(CM_HITTEST, 0, MakeLParam(pos.X - c->Left(), pos.Y - c->Top())) != 0;
  };
  // Windowed children are searched before windowless ones, each list from the front.
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hits(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hits(*it)) return *it;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
  // Children see the same message one after another through their WindowProc; the first nonzero
  // Result ends the round.
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->WindowProc)
      c->WindowProc(message);
    else
      c->WndProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(unsigned msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

// --- layout

void TWinControl::DisableAlign() {
  // Calls nest; layout waits until the count falls back to zero.
  ++alignLevel_;
}

void TWinControl::EnableAlign() {
  // A layout requested meanwhile runs once, on the last EnableAlign.
  if (--alignLevel_ == 0 && alignPending_) {
    alignPending_ = false;
    DoAlign();
  }
}

void TWinControl::Realign() {
  DoAlign();
}

void TWinControl::RequestAlignOf(TControl* control) {
  // While layout is held back, or the control or its children are being destroyed, the request is
  // only noted.
  if (alignLevel_ > 0 || ComponentState().Contains(csDestroying) || destroyingChildren_) {
    alignPending_ = true;
    return;
  }
  // Nothing to lay out when every child sits at its place by hand.
  bool work = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // A child means work when it is aligned or anchored other than left and top.
    if (c->Align() != alNone || !(c->Anchors() == TAnchors{akLeft, akTop})) {
      work = true;
      break;
    }
  }
  if (!work) return;
  // The layout holds itself back, so children moved by it only note new requests; those notes are
  // then cleared and the count lowered directly, so they cause no second pass.
  DisableAlign();
  TRect rect = ClientRect();
  AlignControls(control, rect);
  alignPending_ = false;
  --alignLevel_;
}

void TWinControl::DoAlign() {
  if (alignLevel_ > 0) {
    alignPending_ = true;
    return;
  }
  RequestAlignOf(nullptr);
}

void TWinControl::AdjustClientRect(TRect& rect) {
  // BorderWidth shrinks the area on every side: 4 on a 100-wide client leaves 92.
  InflateRect(rect, -borderWidth_, -borderWidth_);
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  AdjustClientRect(rect);
  // Each child's layout inputs are copied; Layout returns the new bounds in the items and what
  // remains of the rect.
  std::vector<align_layout::Item> items;
  std::vector<TControl*> children;
  int preferred = -1;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    align_layout::Item item;
    item.Align = c->align_;
    item.Anchors = c->anchors_;
    item.Bounds = c->BoundsRect();
    item.Visible = c->visible_;
    item.AnchorRules = c->anchorRules_;
    item.OriginalParentSize = c->anchorParentSize_;
    item.MinWidth = c->constraints_->MinWidth();
    item.MinHeight = c->constraints_->MinHeight();
    item.MaxWidth = c->constraints_->MaxWidth();
    item.MaxHeight = c->constraints_->MaxHeight();
    // The control that asked is passed by its index, -1 when it is null or not a child.
    if (c == control) preferred = static_cast<int>(items.size());
    items.push_back(item);
    children.push_back(c);
  }
  TRect client = ClientRect();
  rect = align_layout::Layout(rect, TSize{client.Right, client.Bottom}, items, preferred);
  for (std::size_t i = 0; i < items.size(); ++i) {
    TControl* c = children[i];
    const TRect& b = items[i].Bounds;
    // Only moved children are touched; anchorMove_ keeps their anchor rules from being retaken
    // from the layout's result.
    if (b == c->BoundsRect()) continue;
    c->anchorMove_ = true;
    c->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    c->anchorMove_ = false;
  }
}

void TWinControl::SetBorderWidth(int value) {
  if (borderWidth_ == value) return;
  // Negative widths become zero; the children are laid out again and the window repainted.
  borderWidth_ = std::max(0, value);
  Realign();
  Invalidate();
}

TRect TWinControl::NonClientInsets() {
  TRect window = Rect(0, 0, width_, height_);
  TRect client = window;
  // The insets come from WM_NCCALCSIZE: a 100 by 50 window with a single 3-D border gets client
  // (2, 2, 98, 48), so every inset is 2.
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
  return Rect(client.Left, client.Top, width_ - client.Right, height_ - client.Bottom);
}

TRect TWinControl::ClientRect() {
  TRect insets = NonClientInsets();
  TRect frame = WindowFrame();
  // Insets and frame come off each side and the size never drops below zero: width 100 with
  // 2-pixel insets and no frame leaves 96.
  return Rect(0, 0, std::max(0, width_ - insets.Left - insets.Right - frame.Left - frame.Right),
              std::max(0, height_ - insets.Top - insets.Bottom - frame.Top - frame.Bottom));
}

TPoint TWinControl::ClientOrigin() {
  TRect insets = NonClientInsets();
  // A shown window asks Qt where its client corner is on screen; otherwise the origin is added up
  // from the stored positions.
  if (widget_ != nullptr && widget_->isVisible()) {
    QPoint p = widget_->mapToGlobal(QPoint(insets.Left, insets.Top));
    return {p.x(), p.y()};
  }
  if (parent_ == nullptr) {
    TRect frame = WindowFrame();
    return {left_ + frame.Left + insets.Left, top_ + frame.Top + insets.Top};
  }
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_ + insets.Left, p.Y + top_ + insets.Top};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (!DoCanResize(width, height)) return;
  // A window keeps its pixels in images of its size (a top-level one twice: its own and the
  // screen's copy): sizes beyond the platform's window coordinates are cut, and what the buffers
  // will take is asked for before the size changes.
  width = std::min(width, kLargestWindowExtent);
  height = std::min(height, kLargestWindowExtent);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  // The buffers are asked for before any field changes: a top-level 800 by 600 window asks for 800
  // * 600 * 4 * 2 = 3,840,000 bytes, a child window half that.
  if (resized && ui_hooks::WindowBuffersSized && width > 0 && height > 0)
    ui_hooks::WindowBuffersSized(std::uint64_t(width) * std::uint64_t(height) * 4 *
                                 (parent_ == nullptr ? 2 : 1));
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  UpdateAnchorRules();
  if (widget_ != nullptr) {
    // A child is placed by its parent, a top-level window by PlaceTopLevel; SWP_NOSIZE marks a
    // move without a size change.
    if (parent_ != nullptr)
      parent_->PlaceChildWidget(this);
    else
      ui_bridge::PlaceTopLevel(this);
    WindowPosChanged(SWP_NOZORDER | SWP_NOACTIVATE | (resized ? 0u : unsigned(SWP_NOSIZE)));
  }
  if (resized) {
    // WM_SIZE carries the new client size, the area inside the border.
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
  }
  if (parent_ != nullptr) parent_->RequestAlignOf(this);
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

// --- tab order and focus

int TWinControl::TabOrder() const {
  // The position in the parent's tab list, -1 without a parent or outside the list.
  if (parent_ == nullptr) return -1;
  const auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
  if (parent_ == nullptr) return;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  // After removal the list is one shorter: with 3 others, 5 puts the control last and 1 makes it
  // second.
  list.erase(it);
  // Out-of-range values put the control last, as the platform does.
  if (value < 0 || value >= static_cast<int>(list.size()))
    list.push_back(this);
  else
    list.insert(list.begin() + value, this);
}

void TWinControl::InsertTab(TWinControl* control) {
  tabList_.push_back(control);
}

void TWinControl::RemoveTab(TWinControl* control) {
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  // Depth-first: each control comes before its own descendants.
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  std::vector<key_pipeline::TabEntry> entries;
  int index = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TWinControl* c = list[i];
    if (c == current) index = static_cast<int>(i);
    // Each entry records whether the control can take focus, has a tab stop and is a direct child;
    // a current control not in the list leaves index -1.
    entries.push_back({c->CanFocus(), c->TabStop(), c->Parent() == this});
  }
  int next = key_pipeline::FindNext(entries, index, goForward, checkTabStop, checkParent);
  return next < 0 ? nullptr : list[static_cast<std::size_t>(next)];
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
  // When no control is found the focus stays where it is.
  if (next != nullptr) next->SetFocus();
}

bool TWinControl::CanFocus() {
  // Without a form the answer is false; every control from this one up to the form must be visible
  // and enabled, the form itself not tested, and a chain ending before the form gives false.
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  for (TControl* c = this; c != form; c = c->Parent()) {
    if (c == nullptr) return false;
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() {
  // A control without a window is never focused, and asking does not make one.
  return widget_ != nullptr && GetFocus() == Handle();
}

void TWinControl::SetFocus() {
  // The form moves the focus; without a form ValidParentForm is called instead.
  if (TCustomForm* form = GetParentForm(this))
    form->FocusControl(this);
  else
    ValidParentForm(this);
}

void TWinControl::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  Realign();
  if (widget_ != nullptr) {
    InvalidateRect(Handle(), nullptr, true);
    // The border insets changed, so the child windows are placed again.
    for (TWinControl* child : winControls_)
      PlaceChildWidget(child);
  }
}

void TWinControl::SetCtl3D(bool value) {
  if (ctl3D_ == value) return;
  ctl3D_ = value;
  parentCtl3D_ = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (parentCtl3D_ == value) return;
  parentCtl3D_ = value;
  if (value && parent_ != nullptr) {
    // Turning ParentCtl3D on takes the parent's value at once.
    ctl3D_ = parent_->ctl3D_;
    Perform(CM_CTL3DCHANGED, 0, 0);
  }
}

bool TWinControl::Showing() const {
  if (!visible_) return false;
  // A window that shows with its parent follows it; otherwise the widget's own visibility decides.
  if (parent_ != nullptr && ShowsWithParent()) return parent_->Showing();
  return widget_ != nullptr && widget_->isVisible();
}

AnsiString TWinControl::GetText() {
  return TControl::GetText();
}

void TWinControl::SetTextValue(const AnsiString& value) {
  TControl::SetTextValue(value);
}

// --- message procedure

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
  case WM_SETFOCUS: {
    TCustomForm* form = GetParentForm(this);
    // A form that refuses this control as focused drops the focus message entirely.
    if (form != nullptr && !form->SetFocusedControl(this)) return;
    break;
  }
  case WM_KILLFOCUS:
    // Focus lost while csFocusing is set is ignored.
    if (controlState_.Contains(csFocusing)) return;
    break;
  case WM_CONTEXTMENU:
    // A graphic child under the point has the first say.
    if (widget_ != nullptr && !(m.XPos() == -1 && m.YPos() == -1)) {
      if (TControl* child = ControlAtPos(ScreenToClient(Point(m.XPos(), m.YPos())), false)) {
        m.Result = child->Perform(m.Msg, m.WParam, m.LParam);
        if (m.Result != 0) return;
      }
    }
    break;
  case WM_NCHITTEST: {
    // A window transparent to hit tests still counts as hit where a windowless child lies.
    TControl::WndProc(m);
    if (m.Result == HTTRANSPARENT &&
        ControlAtPos(ScreenToClient(Point(m.XPos(), m.YPos())), false) != nullptr)
      m.Result = HTCLIENT;
    return;
  }
  default:
    if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
      // Mouse messages over (or captured by) a graphic child go to that child.
      TControl* target = nullptr;
      // While this window holds the capture only the remembered windowless child gets mouse
      // messages, none when another control holds it; otherwise the child under the point does.
      // The point is made relative to the child: (50, 30) over a child at (40, 20) arrives as (10,
      // 10).
      if (widget_ != nullptr && GetCapture() == Handle()) {
        if (g_captureControl != nullptr && g_captureControl->Parent() == this)
          target = g_captureControl;
      } else {
        target = ControlAtPos(Point(m.XPos(), m.YPos()), false);
      }
      if (target != nullptr) {
        m.Result = target->Perform(m.Msg, m.WParam,
                                   MakeLParam(m.XPos() - target->Left(), m.YPos() - target->Top()));
        return;
      }
    }
    // Cancel mode reaches a windowless capture holder first and then the window's own handling.
    if (m.Msg == WM_CANCELMODE && widget_ != nullptr && GetCapture() == Handle() &&
        g_captureControl != nullptr && g_captureControl->Parent() == this)
      g_captureControl->Perform(WM_CANCELMODE, 0, 0);
    break;
  }
  TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_PAINT:
    WMPaint(m);
    return;
  case WM_ERASEBKGND:
    WMEraseBkgnd(m);
    return;
  case WM_NCCALCSIZE:
    WMNCCalcSize(m);
    return;
  case WM_NCHITTEST:
    WMNCHitTest(m);
    return;
  case WM_SETFOCUS:
    WMSetFocus(m);
    return;
  case WM_KILLFOCUS:
    WMKillFocus(m);
    return;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    WMKeyDown(m);
    return;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    WMKeyUp(m);
    return;
  case WM_CHAR:
    WMChar(m);
    return;
  case WM_SIZE:
    WMSize(m);
    return;
  case CN_KEYDOWN:
  case CN_SYSKEYDOWN:
    CNKeyDown(m);
    return;
  case CN_KEYUP:
    CNKeyUp(m);
    return;
  case CN_CHAR:
    CNChar(m);
    return;
  case CN_SYSCHAR:
    CNSysChar(m);
    return;
  case CM_DIALOGKEY:
    CMDialogKey(m);
    return;
  case CM_DIALOGCHAR:
    CMDialogChar(m);
    return;
  case CM_CHILDKEY:
    CMChildKey(m);
    return;
  case CM_ENTER:
    CMEnter(m);
    return;
  case CM_EXIT:
    CMExit(m);
    return;
  case CM_SHOWINGCHANGED:
    CMShowingChanged(m);
    return;
  case CM_VISIBLECHANGED:
    CMVisibleChanged(m);
    return;
  case CM_ENABLEDCHANGED:
    CMEnabledChanged(m);
    return;
  case CM_COLORCHANGED:
    CMColorChanged(m);
    return;
  case CM_FONTCHANGED:
    CMFontChanged(m);
    return;
  case CM_TEXTCHANGED:
    CMTextChanged(m);
    return;
  case CM_FOCUSCHANGED:
    CMFocusChanged(m);
    return;
  case CM_CURSORCHANGED:
    CMCursorChanged(m);
    return;
  case CM_CTL3DCHANGED:
    // Children following the 3-D look are told, and the window is repainted.
    NotifyControls(CM_PARENTCTL3DCHANGED);
    if (widget_ != nullptr) InvalidateRect(Handle(), nullptr, true);
    return;
  case CM_PARENTCTL3DCHANGED:
    if (parentCtl3D_ && parent_ != nullptr && ctl3D_ != parent_->ctl3D_) {
      ctl3D_ = parent_->ctl3D_;
      Perform(CM_CTL3DCHANGED, 0, 0);
      parentCtl3D_ = true;
    }
    return;
  case CM_INVALIDATE:
    if (widget_ != nullptr) InvalidateRect(Handle(), nullptr, !controlStyle_.Contains(csOpaque));
    return;
  // Notifications and owner-draw requests of child windows go back to the child that sent
  // them (the platform's reflection).
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
  case WM_COMMAND: {
    // The sending window comes from LParam for WM_COMMAND and from the item structure otherwise;
    // the child gets the message as CN_BASE plus its number, and one sent by no other control goes
    // to normal dispatch.
    HWND from = m.Msg == WM_COMMAND    ? reinterpret_cast<HWND>(m.LParam)
                : m.Msg == WM_DRAWITEM ? reinterpret_cast<TDrawItemStruct*>(m.LParam)->hwndItem
                                       : reinterpret_cast<TMeasureItemStruct*>(m.LParam)->hwndItem;
    TWinControl* child = from != nullptr ? FindControl(from) : nullptr;
    if (child != nullptr && child != this) {
      m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
      return;
    }
    TControl::Dispatch(m);
    return;
  }
  default:
    TControl::Dispatch(m);
    return;
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  // The keyboard asks for the context menu as the platform's default window procedure answers
  // it: Shift+F10 going down or the menu key coming up, at the point (-1, -1).
  const bool keyDown = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
  const bool keyUp = m.Msg == WM_KEYUP || m.Msg == WM_SYSKEYUP;
  if ((keyDown && m.WParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) ||
      (keyUp && m.WParam == VK_APPS)) {
    Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), MakeLParam(-1, -1));
    return;
  }
  ui_bridge::Bridge* bridge = widget_ != nullptr ? ui_bridge::BridgeOf(widget_) : nullptr;
  // A native bridge gets the first say after the keyboard check; when it handles the message the
  // rest is skipped.
  if (bridge != nullptr && bridge->IsNative() && bridge->NativeMessage(m)) return;
  switch (m.Msg) {
  case WM_NCCALCSIZE: {
    // The platform's frames: a 3-D client edge (2 pixels) or a plain border (1 pixel).
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    if (r != nullptr && borderStyle_ == bsSingle) {
      int w = ctl3D_ ? 2 : 1;
      InflateRect(*r, -w, -w);
    }
    m.Result = 0;
    return;
  }
  case WM_NCPAINT: {
    // Only a single border is drawn, sunken for the 3-D look and a frame line otherwise; the
    // window DC is released again.
    if (borderStyle_ != bsSingle || widget_ == nullptr) return;
    HDC dc = GetWindowDC(Handle());
    TRect r = Rect(0, 0, width_, height_);
    if (ctl3D_)
      DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
    else
      FrameRect(dc, r, clWindowFrame);
    ReleaseDC(Handle(), dc);
    return;
  }
  case WM_NCHITTEST:
    // Every point is in the client area.
    m.Result = HTCLIENT;
    return;
  case WM_GETDLGCODE:
    m.Result = 0;
    return;
  case WM_MOUSEACTIVATE:
  case WM_SETCURSOR:
  case WM_CONTEXTMENU:
    // The window class asks the parent window first (a desktop window has none).
    if (parent_ != nullptr && !IsDesktopWindow()) {
      m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
      if (m.Result != 0) return;
    }
    // When no parent answers, mouse activation activates, and cursor and menu requests return 0.
    m.Result = m.Msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    return;
  case WM_CLOSE:
    // Closing only hides the widget; nothing is destroyed.
    if (widget_ != nullptr) ui_bridge::BridgeOf(widget_)->AsWidget()->hide();
    return;
  default:
    TControl::DefaultHandler(m);
    return;
  }
}

void TWinControl::Invalidate() {
  // Goes through CM_INVALIDATE, so a derived control or a replaced WindowProc can repaint
  // differently.
  Perform(CM_INVALIDATE, 0, 0);
}

void TWinControl::Update() {
  // Paints pending areas now, when a window exists.
  if (widget_ != nullptr) UpdateWindow(Handle());
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// --- painting

void TWinControl::PaintHandler(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  ui_bridge::Bridge* bridge = widget_ != nullptr ? ui_bridge::BridgeOf(widget_) : nullptr;
  bool own = false;
  // Without a DC in WParam the bridge supplies one and takes it back afterwards; with no bridge
  // nothing is painted.
  if (dc == nullptr) {
    if (bridge == nullptr) return;
    dc = bridge->BeginPaint();
    own = true;
  }
  if (dc == nullptr) return;
  if (controls_.empty()) {
    PaintWindow(dc);
  } else {
    // Opaque graphic children paint over their area: the window skips it.
    int saved = SaveDC(dc);
    bool anything = true;
    for (TControl* c : controls_) {
      if (c->Visible() && c->ControlStyle().Contains(csOpaque)) {
        if (ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(),
                            c->Top() + c->Height()) == NULLREGION) {
          anything = false;
        }
      }
    }
    if (anything) PaintWindow(dc);
    RestoreDC(dc, saved);
  }
  // Windowless children paint after the window, so they lie on top of it.
  PaintControls(dc, nullptr);
  if (own) bridge->EndPaint(dc);
}

void TWinControl::PaintWindow(HDC dc) {
  // The window's own painting is the default handling of WM_PAINT with the DC, where a native
  // bridge draws its widget.
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  // Painting starts at first when it is a windowless child, otherwise at the first child.
  std::size_t start = 0;
  if (first != nullptr) {
    auto it = std::find(controls_.begin(), controls_.end(), first);
    if (it != controls_.end()) start = static_cast<std::size_t>(it - controls_.begin());
  }
  // Copy: a paint handler may change the list.
  std::vector<TControl*> list(controls_.begin() + static_cast<std::ptrdiff_t>(start),
                              controls_.end());
  for (TControl* c : list) {
    if (!c->Visible()) continue;
    int saved = SaveDC(dc);
    // Each child gets the DC with its top left corner as origin and clipped to its size: a child
    // at (10, 20) drawing at (0, 0) lands at (10, 20) in the parent; a fully clipped child is not
    // asked.
    OffsetWindowOrgEx(dc, -c->Left(), -c->Top(), nullptr);
    if (IntersectClipRect(dc, 0, 0, c->Width(), c->Height()) != NULLREGION)
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::WMPaint(TMessage& m) {
  PaintHandler(m);
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // The client area is filled with the control's colour; Result 1 says the background is done.
  if (dc != nullptr) FillRect(dc, ClientRect(), Color());
  m.Result = 1;
}

void TWinControl::WMNCCalcSize(TMessage& m) {
  DefaultHandler(m);
}
void TWinControl::WMNCHitTest(TMessage& m) {
  DefaultHandler(m);
}

void TWinControl::WMSetFocus(TMessage& m) {
  DefaultHandler(m);
}
void TWinControl::WMKillFocus(TMessage& m) {
  DefaultHandler(m);
}

void TWinControl::WMSize(TMessage& m) {
  DefaultHandler(m);
  // After a size change the children are laid out again.
  Realign();
}

// --- keys

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  // A form with KeyPreview sees the key first and may take it; a handler that sets the key to 0
  // swallows it, so the default handling is skipped.
  if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    std::uint16_t key = m.CharCode();
    KeyDown(key, KeyDataToShiftState(m.KeyData()));
    m.SetCharCode(key);
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    // Only the low 8 bits of the character code reach KeyPress.
    char c = static_cast<char>(m.CharCode());
    KeyPress(c);
    m.SetCharCode(static_cast<std::uint8_t>(c));
    if (c == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    std::uint16_t key = m.CharCode();
    KeyUp(key, KeyDataToShiftState(m.KeyData()));
    m.SetCharCode(key);
    if (key == 0) return true;
  }
  return false;
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}

void TWinControl::CNKeyDown(TMessage& m) {
  // Result 1 means the key was used, 0 lets the control handle it; shortcuts go first, then
  // CM_CHILDKEY up the parents, then the form's dialog keys.
  m.Result = 1;
  const int key = m.CharCode();
  // Shortcuts come before the control, as the platform's menu keys do.
  if (ui_hooks::ShortCutKey &&
      ui_hooks::ShortCutKey(this, key, KeyDataToShiftState(static_cast<std::int32_t>(m.LParam))))
    return;
  if (Perform(CM_CHILDKEY, static_cast<WPARAM>(key), reinterpret_cast<LPARAM>(this)) != 0) return;
  const unsigned mask = key_pipeline::DialogKeyMask(key);
  // A key with a dialog meaning goes to the form only when the control asks for it neither through
  // CM_WANTSPECIALKEY nor through its dialog code.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, static_cast<WPARAM>(key), 0) == 0 &&
      (static_cast<unsigned>(Perform(WM_GETDLGCODE, 0, 0)) & mask) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(key), m.LParam) != 0)
      return;
  }
  m.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& m) {
  m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 1;
  // Characters go to the form as possible accelerators unless the control wants them through its
  // dialog code.
  if ((static_cast<unsigned>(Perform(WM_GETDLGCODE, 0, 0)) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

// Alt plus a character is the form's accelerator, whatever control has the focus.
void TWinControl::CNSysChar(TMessage& m) {
  m.Result = 0;
  // Alt+Space is never passed on as an accelerator.
  if (m.CharCode() == VK_SPACE) return;
  if (TCustomForm* form = GetParentForm(this))
    m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0 ? 1 : 0;
}

void TWinControl::CMDialogKey(TMessage& m) {
  Broadcast(m);
}
void TWinControl::CMDialogChar(TMessage& m) {
  Broadcast(m);
}

void TWinControl::CMChildKey(TMessage& m) {
  // The same message climbs through every parent's WindowProc; a nonzero Result set on the way
  // makes CNKeyDown stop.
  if (parent_ != nullptr) {
    if (parent_->WindowProc)
      parent_->WindowProc(m);
    else
      parent_->WndProc(m);
  }
}

void TWinControl::DoEnter() {
  OnEnter(this);
}
void TWinControl::DoExit() {
  OnExit(this);
}
void TWinControl::CMEnter(TMessage&) {
  DoEnter();
}
void TWinControl::CMExit(TMessage&) {
  DoExit();
}

void TWinControl::CMShowingChanged(TMessage&) {
  // Only child windows follow showing changes here.
  if (widget_ != nullptr && parent_ != nullptr) SetWindowShown(WindowVisibility());
}

void TWinControl::SetWindowShown(bool shown) {
  // Nothing happens when the widget already matches, so no duplicate WM_SHOWWINDOW is sent.
  if (widget_->isVisible() == shown) return;
  widget_->setVisible(shown);
  Perform(WM_SHOWWINDOW, shown ? 1 : 0, 0);
  WindowPosChanged(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                   static_cast<unsigned>(shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::WindowPosChanged(unsigned flags) {
  // The position message carries the stored bounds and the caller's flags.
  TWindowPos pos{Handle(), nullptr, left_, top_, width_, height_, flags};
  Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  if (widget_ != nullptr && parent_ != nullptr) {
    SetWindowShown(WindowVisibility());
    // Hiding a focused window also moves the focus away through its form.
    if (!visible_ && Focused()) {
      if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
    }
  }
  if (parent_ != nullptr) UpdateShowing();
  TControl::CMVisibleChanged(m);
}

void TWinControl::CMEnabledChanged(TMessage& m) {
  // A disabled control loses the focus through its form; native widgets are disabled in Qt as
  // well, others are only repainted.
  if (!Enabled() && Focused()) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  }
  if (widget_ != nullptr) {
    // A native widget greys itself and takes no input while disabled, as a disabled window.
    ui_bridge::Bridge* bridge = ui_bridge::BridgeOf(widget_);
    if (bridge->IsNative()) widget_->setEnabled(Enabled());
    widget_->update();
  }
  TControl::CMEnabledChanged(m);
}

void TWinControl::CMColorChanged(TMessage& m) {
  // Every child hears of the new colour through Broadcast before the control repaints.
  TMessage notify{CM_PARENTCOLORCHANGED, 0, 0, 0};
  Broadcast(notify);
  TControl::CMColorChanged(m);
}

void TWinControl::CMFontChanged(TMessage& m) {
  NotifyControls(CM_PARENTFONTCHANGED);
  TControl::CMFontChanged(m);
}

void TWinControl::CMTextChanged(TMessage&) {}

void TWinControl::CMFocusChanged(TMessage& m) {
  Broadcast(m);
}

void TWinControl::CMCursorChanged(TMessage&) {
  if (widget_ != nullptr) ui_bridge::RefreshCursor(this);
}

// ---------------------------------------------------------------------------------------------
// TCustomControl, TGraphicControl, TControlCanvas

RP_IMPLEMENT_CLASS(TCustomControl, TWinControl) {}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  // The canvas draws for this control.
  canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() {
  canvas_.reset();
}

TCanvas* TCustomControl::Canvas() const {
  return canvas_.get();
}

void TCustomControl::PaintWindow(HDC dc) {
  // The canvas gets the paint DC only for Paint, after freeing any DC of its own, and is detached
  // afterwards.
  HDC previous = canvas_->HandleAllocated() ? canvas_->Handle() : nullptr;
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  Paint();
  canvas_->SetHandle(nullptr);
  (void)previous;
}

RP_IMPLEMENT_CLASS(TGraphicControl, TControl) {}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
  canvas_.reset();
}

TCanvas* TGraphicControl::Canvas() const {
  return canvas_.get();
}

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    // Painting is skipped while the control is being destroyed; the DC arrives already moved and
    // clipped by the parent's PaintControls.
    if (dc != nullptr && !ComponentState().Contains(csDestroying)) {
      canvas_->FreeHandle();
      canvas_->SetHandle(dc);
      Paint();
      canvas_->SetHandle(nullptr);
    }
    return;
  }
  TControl::Dispatch(m);
}

RP_IMPLEMENT_CLASS(TControlCanvas, TCanvas) {}

TControlCanvas::~TControlCanvas() {
  FreeHandle();
}

void TControlCanvas::SetControl(TControl* control) {
  // Changing the control frees the DC made for the old one.
  if (control_ == control) return;
  FreeHandle();
  control_ = control;
}

void TControlCanvas::FreeHandle() {
  // Only a DC this canvas made is deleted; a paint DC handed in through SetHandle is left alone,
  // though the canvas lets go of its own DC if it is current.
  if (ownDC_ == nullptr) return;
  HDC dc = ownDC_;
  ownDC_ = nullptr;
  if (HandleAllocated() && TCanvas::Handle() == dc) SetHandle(nullptr);
  auto& list = CanvasesWithDC();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  DeleteDC(dc);
}

void TControlCanvas::CreateHandle() {
  if (control_ == nullptr) return;
  // A graphic control draws on its parent's client area, moved and clipped to itself.
  TControl* target = control_;
  TPoint offset{0, 0};
  // Positions are added up to the nearest windowed control, whose client area the canvas draws on.
  while (target != nullptr && !target->IsWindowed()) {
    offset.X += target->Left();
    offset.Y += target->Top();
    target = target->Parent();
  }
  // Without a window yet (no parent, or one whose window does not exist) the canvas measures on
  // a scratch DC: a control can size itself to its text before it is ever painted; what it
  // draws there is not shown.
  auto* window = static_cast<TWinControl*>(target);
  HDC dc =
      window != nullptr && window->HandleAllocated() ? GetDC(window->Handle()) : GetDC(nullptr);
  if (dc == nullptr) return;
  // The origin moves to the control's top left corner and drawing is clipped to its size: a
  // control at (10, 20) draws its (0, 0) at the window's (10, 20).
  if (offset.X != 0 || offset.Y != 0) {
    OffsetWindowOrgEx(dc, -offset.X, -offset.Y, nullptr);
    IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
  }
  ownDC_ = dc;
  // Registered so that the DC is freed after the current message.
  CanvasesWithDC().push_back(this);
  SetHandle(dc);
}
