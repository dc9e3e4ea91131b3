#pragma once
#include "platform/rtl/Types.h"
// Controls: the platform's TControl / TWinControl model on Qt. Every control has a message
// procedure (WndProc, reached through the replaceable WindowProc), handles messages in Dispatch
// (one switch per class, "inherited" = the base class's Dispatch) and falls back to
// DefaultHandler. A windowed control owns one bridge widget (its window handle) that turns Qt's
// events into messages and shows what the control paints. Layout (Align, anchors, constraints),
// tab order and the key pipeline follow the platform's rules; their decisions live in
// AlignLayout.h and KeyPipeline.h so they can be tested without windows.
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Types.h"
#include "platform/ui/Windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TWinControl;
class TCustomForm;

// ---------------------------------------------------------------------------------------------
// Types

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
inline constexpr TEnumNames<TAlign> kAlignNames{
    "TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom"};
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
inline constexpr TEnumNames<TAnchorKind> kAnchorsNames{"TAnchors",
                                                       "akLeft, akTop, akRight, akBottom"};
using TAnchors = TSet<TAnchorKind>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
inline constexpr TEnumNames<TMouseButton> kMouseButtonNames{"TMouseButton",
                                                            "mbLeft, mbRight, mbMiddle"};
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
inline constexpr TEnumNames<TShiftStateFlag> kShiftStateNames{
    "TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"};
using TShiftState = TSet<TShiftStateFlag>;
using TLeftRight = TAlignment;
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
inline constexpr TEnumNames<TBevelCut> kBevelCutNames{"TBevelCut",
                                                      "bvNone, bvLowered, bvRaised, bvSpace"};
enum TTextLayout { tlTop, tlCenter, tlBottom };
inline constexpr TEnumNames<TTextLayout> kTextLayoutNames{"TTextLayout",
                                                          "tlTop, tlCenter, tlBottom"};
// Border styles of forms and controls (controls use bsNone and bsSingle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
inline constexpr TEnumNames<TFormBorderStyle> kFormBorderStyleNames{
    "TFormBorderStyle", "bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin"};
using TBorderStyle = TFormBorderStyle;
// Controls other than forms know only the first two.
inline constexpr TEnumNames<TFormBorderStyle> kBorderStyleNames =
    kFormBorderStyleNames.First(2).As("TBorderStyle");

using TCursor = int;
enum : int {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crDrag = -12,
  crNoDrop = -13,
  crHSplit = -14,
  crVSplit = -15,
  crMultiDrag = -16,
  crSQLWait = -17,
  crNo = -18,
  crAppStart = -19,
  crHelp = -20,
  crHandPoint = -21,
  crSizeAll = -22,
  crSize = -22,
};

enum TControlStateFlag {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking
};
using TControlState = TSet<TControlStateFlag>;

enum TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents
};
using TControlStyle = TSet<TControlStyleFlag>;

using TMouseEvent =
    TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TMouseWheelEvent = TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                     TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The shift state of a key message's key data and of the current keyboard (GetKeyState).
TShiftState KeyDataToShiftState(std::int32_t keyData);
// The shift state of a mouse message's key flags.
TShiftState KeysToShiftState(unsigned keys);

// Minimum and maximum sizes of a control (0 = no limit).
class TSizeConstraints : public TPersistent {
  RP_DECLARE_CLASS(TSizeConstraints)
public:
  TSizeConstraints() = default;
  void Assign(TPersistent* source) override;
  int MinWidth() const { return minWidth_; }
  int MinHeight() const { return minHeight_; }
  int MaxWidth() const { return maxWidth_; }
  int MaxHeight() const { return maxHeight_; }
  void SetMinWidth(int value);
  void SetMinHeight(int value);
  void SetMaxWidth(int value);
  void SetMaxHeight(int value);
  TNotifyEvent OnChange;

private:
  void Changed() { OnChange(this); }
  int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
};

// What a control's PopupMenu must offer to open on a right click (the menus unit's popup menu
// implements it): the platform's AutoPopup switch and Popup with the control as the menu's
// PopupComponent.
class TContextPopupMenu {
public:
  virtual ~TContextPopupMenu() = default;
  virtual bool AutoPopup() const { return true; }
  virtual void PopupFor(TControl* control, TPoint screenPoint) = 0;
};

// The message procedure type (TWndMethod).
using TWndMethod = std::function<void(TMessage& message)>;

class TControlCanvas;

// ---------------------------------------------------------------------------------------------

class TControl : public TComponent {
  RP_DECLARE_CLASS(TControl)
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // --- message core
  // The replaceable message procedure; initially calls WndProc. Subclassing stores the old
  // value and installs its own, calling the old one for everything it does not consume.
  TWndMethod WindowProc;
  LRESULT Perform(unsigned msg, WPARAM wParam, LPARAM lParam);
  virtual void WndProc(TMessage& message);
  // The class's message handlers ("message" methods); falls back to DefaultHandler.
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // --- parent and geometry
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  TCustomForm* ParentForm() const;
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Right; }
  int ClientHeight() { return ClientRect().Bottom; }
  void SetClientWidth(int value);
  void SetClientHeight(int value);
  virtual void SetClientSize(int width, int height);
  // Screen position of the client area's top-left.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint point);
  TPoint ScreenToClient(TPoint point);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value);
  TSizeConstraints* Constraints() const { return constraints_.get(); }
  void SetConstraints(TSizeConstraints* value) { constraints_->Assign(value); }
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool value);

  // --- state
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  virtual bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  // Visible here and in every parent up to a shown form.
  virtual bool Showing() const;
  TControlState ControlState() const { return controlState_; }
  void SetControlState(TControlState value) { controlState_ = value; }
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle value) { controlStyle_ = value; }
  virtual bool IsWindowed() const { return false; }

  // --- appearance
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value) { font_->Assign(value); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  // Caption and Text are the same value (the window text).
  AnsiString Caption() { return GetText(); }
  void SetCaption(const AnsiString& value) { SetText(value); }
  AnsiString Text() { return GetText(); }
  void SetText(const AnsiString& value);
  virtual AnsiString GetText();
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int value) { helpContext_ = value; }
  // A popup menu component (menus come with their own unit); nullptr when none.
  TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* value);

  // --- actions
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  virtual void Click();
  virtual void DblClick();
  // The platform's drag test: True when the mouse moved far enough with the button held.
  bool Dragging() const { return dragging_; }

  // --- events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;

protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual void Resize();
  virtual bool CanResize(int& newWidth, int& newHeight);
  bool DoCanResize(int& newWidth, int& newHeight);
  virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {}
  bool DoConstrainedResize(int& newWidth, int& newHeight);
  virtual void SetTextValue(const AnsiString& value);
  virtual void Changed();
  virtual void VisibleChanging() {}
  virtual void RequestAlign();
  virtual void AdjustSize();
  // Window text storage (windowed controls keep it in their bridge's native widget).
  AnsiString textValue_;
  void SendCancelMode(TControl* sender);

  // Default handling of the messages every control understands.
  void WMLButtonDown(TMessage& message);
  void WMLButtonUp(TMessage& message);
  void WMRButtonDown(TMessage& message);
  void WMRButtonUp(TMessage& message);
  void WMMButtonDown(TMessage& message);
  void WMMButtonUp(TMessage& message);
  void OtherButtonDown(TMessage& message, TMouseButton button);
  void OtherButtonUp(TMessage& message, TMouseButton button);
  void WMLButtonDblClk(TMessage& message);
  void WMMouseMove(TMessage& message);
  void CMMouseEnter(TMessage& message);
  void CMMouseLeave(TMessage& message);
  void WMMouseWheel(TMessage& message);
  void CMMouseWheel(TMessage& message);
  void WMContextMenu(TMessage& message);
  void CMEnabledChanged(TMessage& message);
  void CMFontChanged(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMParentFontChanged(TMessage& message);
  void CMParentColorChanged(TMessage& message);
  void CMParentShowHintChanged(TMessage& message);
  void CMVisibleChanged(TMessage& message);
  void CMHitTest(TMessage& message);

private:
  friend class TWinControl;
  friend class TCustomForm;
  friend class THintWindow;
  void FontChanged(TObject* sender);
  void ConstraintsChanged(TObject* sender);
  void UpdateAnchorRules();

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  // Distances kept by anchors: the original right/bottom distance and the parent's size.
  TPoint anchorRules_;
  TSize anchorParentSize_;
  bool anchorMove_ = false;
  std::unique_ptr<TSizeConstraints> constraints_;
  bool autoSize_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  TControlState controlState_;
  TControlStyle controlStyle_;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  AnsiString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  int helpContext_ = 0;
  TComponent* popupMenu_ = nullptr;
  bool dragging_ = false;
  bool updatingParentFont_ = false;
};

// The control that has the mouse captured (all mouse messages go to it), or nullptr.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The control (windowed or not) at a screen point, searching the shown forms from the top.
TControl* FindDragTarget(TPoint screenPoint, bool allowDisabled);
// The windowed control under a screen point.
TWinControl* FindVCLWindow(TPoint screenPoint);
// The windowed control of a window handle; nullptr for a dead or unknown handle.
TWinControl* FindControl(HWND handle);
// A picture of a window with its child windows as they show now (pending paints run first),
// for tests and screenshots. The bitmap takes the window's size.
void GrabWindow(TWinControl* control, TBitmap& into);

// ---------------------------------------------------------------------------------------------

class TWinControl : public TControl {
  RP_DECLARE_CLASS(TWinControl)
public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }

  // --- window handle (the bridge widget)
  HWND Handle();
  bool HandleAllocated() const { return widget_ != nullptr; }
  void HandleNeeded();
  // Destroys and creates the window again (style changes).
  void RecreateWnd();
  // Layer access: the bridge widget (nullptr without handle); the bridge tells when it goes.
  QWidget* Widget() const { return widget_; }
  void ReleaseWidget();
  // A window standing on the desktop although the control has a parent (see DesktopWindow).
  bool IsDesktopWindow() const { return parent_ != nullptr && DesktopWindow(); }
  // A desktop window shows while its parent shows, or always when its parent is a hidden owner.
  bool ShowsWithParent() const { return !(IsDesktopWindow() && parent_->HiddenOwner()); }
  // Click-through style (the platform's transparent extended style): the window takes no mouse
  // input, which goes to whatever lies below it. A hit test answering HTTRANSPARENT does the
  // same for the points it answers.
  bool InputTransparent() const { return inputTransparent_; }
  void SetInputTransparent(bool value);

  // --- children (non-windowed first, then windowed, each in z-order)
  int ControlCount() const;
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(TControl* control) const;
  // The visible child at a client point (the topmost); windowed ones only when asked.
  TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);
  void Broadcast(TMessage& message);
  void NotifyControls(unsigned msg);

  // Moves a child to the front or back of its kind's z-order.
  void ChangeZOrder(TControl* control, bool toFront);

  // --- layout
  // A child changed place, size, alignment or visibility: lay the children out again (the
  // platform's AlignControl), unless alignment is disabled.
  virtual void RequestAlignOf(TControl* control);
  void DisableAlign();
  void EnableAlign();
  void Realign();
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void SetBounds(int left, int top, int width, int height) override;
  // Non-client insets (WM_NCCALCSIZE's answer): left, top, right, bottom.
  TRect NonClientInsets();
  // The frame and caption around a top-level window that lie outside its widget (left, top,
  // right, bottom): part of the control's size, not of the window the layer draws in. Empty
  // for every control but forms.
  virtual TRect WindowFrame() { return {}; }

  // --- focus and tab order
  int TabOrder() const;
  void SetTabOrder(int value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  // The controls of this one in tab order, nested containers expanded after themselves.
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  virtual bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool value);

  // --- events
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  bool Showing() const override;
  AnsiString GetText() override;

  // Layer use: the key pipeline's steps (the platform's DoKeyDown & co.): True when the key was
  // consumed.
  bool DoKeyDown(TMessage& message);
  bool DoKeyPress(TMessage& message);
  bool DoKeyUp(TMessage& message);
  // Layer use: runs the paint messages for a dirty region of the window (bridge).
  void PaintHandler(TMessage& message);

protected:
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  virtual void KeyUp(std::uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void AdjustClientRect(TRect& rect);
  virtual void PaintWindow(HDC dc);
  void PaintControls(HDC dc, TControl* first);
  virtual void CreateHandle();
  virtual void DestroyHandle();
  // Makes the bridge widget; controls backed by a Qt widget of their own (edits) override it.
  virtual QWidget* CreateWindowWidget(QWidget* parentWidget);
  // A control whose window stands on the desktop although it has a parent (popups, balloons,
  // drop-down lists): its window is a frameless top-level tool window placed at Left/Top in
  // screen coordinates, shown without taking the activation.
  virtual bool DesktopWindow() const { return false; }
  // A window that is never shown and only owns desktop windows to receive their messages (the
  // popup menus' command window): its desktop windows show although it does not.
  virtual bool HiddenOwner() const { return false; }
  // After the widget exists (fonts, texts, states pushed to a native widget).
  virtual void CreateWnd() {}
  virtual void DestroyWnd() {}
  // Pushes the control's state to its widget again, when it has one.
  void ReapplyWindow() {
    if (widget_ != nullptr) CreateWnd();
  }
  // Stores a property that the widget takes with the rest of the state, and pushes it there.
  template <class V> void SetWindowProperty(V& field, const V& value) {
    field = value;
    ReapplyWindow();
  }
  void SetTextValue(const AnsiString& value) override;
  void VisibleChanging() override {}
  // Sends CM_SHOWINGCHANGED to this control and its windowed children whose showing state
  // (visible up to a shown form) changed since they last heard about it.
  void UpdateShowing();
  // Whether the window itself should be visible now: its Visible, and for a desktop window also
  // its parent's showing (a top-level window does not hide with its parent by itself).
  bool WindowVisibility() const;
  // Shows or hides the window itself, telling the control (WM_SHOWWINDOW, WM_WINDOWPOSCHANGED).
  void SetWindowShown(bool shown);
  void WindowPosChanged(unsigned flags);
  void ForgetShowing();
  // Moves a child widget to its control's bounds inside this client area.
  void PlaceChildWidget(TWinControl* child);
  bool alignPending_ = false;

  void WMPaint(TMessage& message);
  void WMEraseBkgnd(TMessage& message);
  void WMNCCalcSize(TMessage& message);
  void WMNCHitTest(TMessage& message);
  void WMSetFocus(TMessage& message);
  void WMKillFocus(TMessage& message);
  void WMKeyDown(TMessage& message);
  void WMKeyUp(TMessage& message);
  void WMChar(TMessage& message);
  void WMSize(TMessage& message);
  void CNKeyDown(TMessage& message);
  void CNKeyUp(TMessage& message);
  void CNChar(TMessage& message);
  void CNSysChar(TMessage& message);
  void CMDialogKey(TMessage& message);
  void CMDialogChar(TMessage& message);
  void CMChildKey(TMessage& message);
  void CMEnter(TMessage& message);
  void CMExit(TMessage& message);
  void CMShowingChanged(TMessage& message);
  void CMVisibleChanged(TMessage& message);
  void CMEnabledChanged(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMFontChanged(TMessage& message);
  void CMTextChanged(TMessage& message);
  void CMFocusChanged(TMessage& message);
  void CMCursorChanged(TMessage& message);

private:
  friend class TControl;
  friend class TCustomForm;
  friend class THintWindow;
  void InsertTab(TWinControl* control);
  void RemoveTab(TWinControl* control);
  void DoAlign();

  QWidget* widget_ = nullptr;
  std::vector<TControl*> controls_;       // non-windowed children
  std::vector<TWinControl*> winControls_; // windowed children
  std::vector<TWinControl*> tabList_;
  int alignLevel_ = 0;
  int borderWidth_ = 0;
  bool tabStop_ = false;
  TBorderStyle borderStyle_ = bsNone;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  bool destroyingChildren_ = false;
  bool showing_ = false;
  bool inputTransparent_ = false;
};

// A windowed control that paints itself (Paint on Canvas).
class TCustomControl : public TWinControl {
  RP_DECLARE_CLASS(TCustomControl)
public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const;

protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A control without a window: its parent paints it (Paint on Canvas) and passes it the mouse.
class TGraphicControl : public TControl {
  RP_DECLARE_CLASS(TGraphicControl)
public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const;
  void Dispatch(TMessage& message) override;

protected:
  virtual void Paint() {}

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A canvas on a control: the window's client area, or the parent's for a graphic control.
class TControlCanvas : public TCanvas {
  RP_DECLARE_CLASS(TControlCanvas)
public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* control);
  // Frees a device context the canvas fetched itself.
  void FreeHandle();

protected:
  void CreateHandle() override;

private:
  TControl* control_ = nullptr;
  HDC ownDC_ = nullptr;
};
