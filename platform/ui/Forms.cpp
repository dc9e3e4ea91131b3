// Forms, the screen, the application object and hints.
#include "platform/ui/Forms.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DeferredFree.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Published.h"
#include "platform/ui/WindowBudget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace ui_hooks {
std::function<void(TCustomForm*, bool)> FormShown;
std::function<bool(const AnsiString&, const AnsiString&, unsigned, int&)> MessageBoxShown;
std::function<void(bool)> ModalLoopChanged;
std::function<bool(TWinControl*, int, TShiftState)> ShortCutKey;
std::function<void()> ActionIdle;
std::function<void(std::uint64_t)> WindowBuffersSized;
} // namespace ui_hooks

namespace {

// Counts focus changes; a focus message whose handler changed the focus stops the sequence that
// sent it (the platform's SendFocusMessage).
int g_focusCount = 0;

bool SendFocusMessage(TWinControl* window, unsigned msg) {
  int count = g_focusCount;
  window->Perform(msg, 0, 0);
  return g_focusCount == count;
}

TApplication* g_application = nullptr;
TScreen* g_screen = nullptr;

} // namespace

TApplication* Application() {
  if (g_application == nullptr) g_application = new TApplication(nullptr);
  return g_application;
}

TScreen* Screen() {
  if (g_screen == nullptr) g_screen = new TScreen(nullptr);
  return g_screen;
}

TApplication* ExistingApplication() {
  return g_application;
}
TScreen* ExistingScreen() {
  return g_screen;
}

void FreeApplicationAndScreen() {
  delete std::exchange(g_application, nullptr);
  delete std::exchange(g_screen, nullptr);
}

TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c != nullptr && c->Parent() != nullptr)
    c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

TCustomForm* ValidParentForm(const TControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (form == nullptr)
    throw EInvalidOperation(Format(Utf8ToAnsi("Steuerelement '%s' hat kein übergeordnetes Fenster"),
                                   {control != nullptr ? control->Name() : AnsiString()}));
  return form;
}

// ---------------------------------------------------------------------------------------------
// Forms

namespace {
// What a script frees from inside a handling leaves the screen and its modal loop at once; the
// memory goes once the handling has returned. A freed form's handlers are not asked any more.
const bool deferredFreeHookSet = [] {
  deferred_free::SetDeferredHook([](TObject* object) {
    if (auto* timer = dynamic_cast<TTimer*>(object)) timer->SetEnabled(false);
    auto* form = dynamic_cast<TCustomForm*>(object);
    if (form != nullptr && form->FormState().Contains(fsModal))
      form->AbandonModal(mrCancel);
    else if (auto* control = dynamic_cast<TControl*>(object))
      control->SetVisible(false);
  });
  deferred_free::SetBeforeDestructionHook([](TObject* object) {
    if (auto* form = dynamic_cast<TCustomForm*>(object)) form->BeforeDestruction();
  });
  deferred_free::SetEndModalLoopsHook([](int base) {
    TScreen* screen = ExistingScreen();
    if (screen == nullptr) return;
    for (int i = 0; i < screen->FormCount(); ++i) {
      TCustomForm* form = screen->Forms(i);
      if (form->FormState().Contains(fsModal) && form->ModalDepth() > base)
        form->AbandonModal(mrCancel);
    }
  });
  return true;
}();
} // namespace

RP_IMPLEMENT_CLASS(TCustomForm, TScrollingWinControl) {
  c.Property("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult,
             "TModalResult");
  c.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview);
}

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  visible_ = false;
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  color_ = clBtnFace;
  parentColor_ = false;
  parentFont_ = false;
  width_ = 320;
  height_ = 240;
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
  Screen()->AddForm(this);
}

TCustomForm::~TCustomForm() {
  if (!destroyRan_) {
    destroyRan_ = true;
    // A destructor cannot pass an error on: the owner or the library's unload frees the form.
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  if (formState_.Contains(fsModal)) modalResult_ = mrCancel;
  canvas_.reset();
  if (TApplication* app = ExistingApplication(); app != nullptr && app->MainForm() == this)
    app->SetMainForm(nullptr);
  Screen()->RemoveForm(this);
}

void TCustomForm::BeforeDestruction() {
  if (destroyRan_) return;
  destroyRan_ = true;
  OnDestroy(this);
}

void TCustomForm::GiveUpModal(TModalResult value, std::function<void()> refused) {
  modalResult_ = value;
  modalEndValue_ = value;
  modalGivenUp_ = true;
  modalRefused_ = std::move(refused);
}

void TCustomForm::AbandonModal(TModalResult value) {
  modalResult_ = value;
  modalEndValue_ = value;
  modalAbandoned_ = true;
}

void TCustomForm::DoCreate() {
  OnCreate(this);
}

TCanvas* TCustomForm::Canvas() const {
  return canvas_.get();
}

void TCustomForm::Show() {
  // The platform's modal loop disables the windows that exist when it starts; a window opened
  // during it (a picker, a modeless dialog) takes input. Qt blocks every window outside the
  // modal one: a window that stands over the modal form is not blocked.
  if (!formState_.Contains(fsModal)) {
    TCustomForm* modal = nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* form = Screen()->Forms(i);
      if (form != this && form->formState_.Contains(fsModal) && form->widget_ != nullptr &&
          (modal == nullptr || form->ModalDepth() > modal->ModalDepth()))
        modal = form;
    }
    if (modal != nullptr) {
      HandleNeeded();
      widget_->winId();
      modal->widget_->winId();
      if (QWindow* window = widget_->windowHandle())
        window->setTransientParent(modal->widget_->windowHandle());
    }
  }
  SetVisible(true);
  if (widget_ != nullptr) {
    widget_->raise();
    if (!active_) Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  }
}

void TCustomForm::Hide() {
  SetVisible(false);
}

bool TCustomForm::Showing() const {
  return visible_ && widget_ != nullptr && widget_->isVisible();
}

QWidget* TCustomForm::CreateWindowWidget(QWidget*) {
  QWidget* w = ui_bridge::CreatePlainBridge(this, nullptr);
  w->setWindowFlags(Qt::WindowFlags(WindowFlags()));
  return w;
}

int TCustomForm::WindowFlags() const {
  // The title-bar buttons are those BorderIcons asks for and the border style allows: a dialog
  // border has no minimize or maximize button, a tool window only the close button, and a
  // border that does not size offers no maximize.
  Qt::WindowFlags flags = Qt::Window;
  switch (formBorderStyle_) {
  case bsNone:
    flags |= Qt::FramelessWindowHint;
    break;
  case bsToolWindow:
  case bsSizeToolWin:
    flags = Qt::Tool;
    break;
  default:
    break;
  }
  if (formBorderStyle_ != bsNone) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const bool dialog = formBorderStyle_ == bsDialog || formBorderStyle_ == bsToolWindow ||
                        formBorderStyle_ == bsSizeToolWin;
    if (borderIcons_.Contains(biSystemMenu)) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (!dialog && borderIcons_.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
      if (!dialog && formBorderStyle_ != bsSingle && borderIcons_.Contains(biMaximize))
        flags |= Qt::WindowMaximizeButtonHint;
      if (dialog && borderIcons_.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    }
  }
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return static_cast<int>(flags);
}

void TCustomForm::ApplyWindowFlags() {
  if (widget_ == nullptr) return;
  const Qt::WindowFlags flags(WindowFlags());
  if (widget_->windowFlags() == flags) return;
  const bool visible = widget_->isVisible();
  widget_->setWindowFlags(flags);
  ui_bridge::PlaceTopLevel(this);
  if (visible) widget_->show();
}

void TCustomForm::CreateWnd() {
  widget_->setWindowTitle(ui_bridge::ToQString(GetText()));
  ui_bridge::PlaceTopLevel(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (formBorderStyle_ == value) return;
  const TRect client = ClientRect();
  formBorderStyle_ = value;
  if (clientSized_) {
    SetClientSize(client.Right, client.Bottom);
  } else if (ClientRect() != client) {
    // Same outer size, another client area: the controls are laid out anew.
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
    Realign();
  }
  RecreateWnd();
}

TRect TCustomForm::WindowFrame() {
  if (Parent() != nullptr || formBorderStyle_ == bsNone) return {};
  const bool sizeable = formBorderStyle_ == bsSizeable || formBorderStyle_ == bsSizeToolWin;
  const bool tool = formBorderStyle_ == bsToolWindow || formBorderStyle_ == bsSizeToolWin;
  const int frameX = GetSystemMetrics(sizeable ? SM_CXSIZEFRAME : SM_CXFIXEDFRAME);
  const int frameY = GetSystemMetrics(sizeable ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME);
  const int caption = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  return Rect(frameX, frameY + caption, frameX, frameY);
}

void TCustomForm::SetClientSize(int width, int height) {
  sizingClient_ = true;
  try {
    TScrollingWinControl::SetClientSize(width, height);
  } catch (...) {
    sizingClient_ = false;
    throw;
  }
  sizingClient_ = false;
  clientSized_ = true;
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  borderIcons_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (formStyle_ == value) return;
  formStyle_ = value;
  ApplyWindowFlags();
}

namespace {
// Whether a window manager frames and maximizes top-level windows (not so offscreen or on the
// minimal platform, where the layer's own geometry is all there is).
bool WindowManaged() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
} // namespace

TWindowState TCustomForm::WindowState() const {
  if (widget_ != nullptr && widget_->isVisible()) {
    if (widget_->isMinimized()) return wsMinimized;
    if (WindowManaged()) return widget_->isMaximized() ? wsMaximized : wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState value) {
  windowState_ = value;
  if (widget_ == nullptr || !widget_->isVisible()) return;
  ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
  switch (windowState_) {
  case wsMinimized:
    widget_->showMinimized();
    return;
  case wsMaximized: {
    // Maximized, the frame lies just outside the work area of the form's monitor and the
    // caption inside it, as the platform maximizes.
    if (!maximized_) {
      normalBounds_ = BoundsRect();
      normalClientSized_ = clientSized_;
      maximized_ = true;
    }
    TRect area = PlatformServices().WorkArea();
    if (TMonitor* monitor = Screen()->MonitorFromRect(BoundsRect())) area = monitor->WorkareaRect();
    const TRect frame = WindowFrame();
    SetBounds(area.Left - frame.Left, area.Top - frame.Bottom, area.Width() + 2 * frame.Left,
              area.Height() + 2 * frame.Bottom);
    if (WindowManaged())
      widget_->showMaximized();
    else
      widget_->show();
    return;
  }
  default:
    if (maximized_) {
      maximized_ = false;
      SetBoundsRect(normalBounds_);
      clientSized_ = normalClientSized_;
    }
    if (widget_->isMinimized() || widget_->isMaximized())
      widget_->showNormal();
    else
      widget_->show();
    return;
  }
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  if (parent_ == nullptr) {
    // A form on the desktop is at most as large as a screen can show, with its frame around it:
    // more could never be seen, only paid for. The bound is the monitors together, and at least
    // the largest screen in use (a form made for one may still be shown on a smaller one).
    TRect desktop;
    for (const TMonitorInfo& monitor : PlatformServices().Monitors())
      UnionRect(desktop, desktop, monitor.BoundsRect);
    const TRect frame = WindowFrame();
    width =
        std::min(width, std::max(desktop.Width(), kLargestScreenWidth) + frame.Left + frame.Right);
    height = std::min(height,
                      std::max(desktop.Height(), kLargestScreenHeight) + frame.Top + frame.Bottom);
  }
  // An outer size given from outside (not the window manager's echo of our own) makes the
  // outer size the one that frame changes keep.
  if (!sizingClient_ && (width != width_ || height != height_)) clientSized_ = false;
  TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::ApplyPosition() {
  // Applied at every showing, as the platform centres a centred form each time it shows.
  TRect area = PlatformServices().WorkArea();
  // A form larger than the work area (made for a larger screen, or on a scaled one) would hide
  // its edge and what is anchored there: it shrinks to the area as far as its minimum allows,
  // and that minimum is itself no larger than the area.
  if (parent_ == nullptr && area.Width() > 0 && area.Height() > 0 &&
      (width_ > area.Width() || height_ > area.Height())) {
    const int width = std::min(width_, area.Width()), height = std::min(height_, area.Height());
    SetBounds(std::clamp(left_, area.Left, area.Right - width),
              std::clamp(top_, area.Top, area.Bottom - height), width, height);
  }
  switch (position_) {
  case poScreenCenter:
  case poDesktopCenter:
  case poMainFormCenter:
  case poOwnerFormCenter: {
    TRect within = area;
    if (position_ != poScreenCenter && position_ != poDesktopCenter) {
      TCustomForm* reference = position_ == poMainFormCenter ? Application()->MainForm()
                                                             : dynamic_cast<TCustomForm*>(Owner());
      if (reference != nullptr && reference != this) within = reference->BoundsRect();
    }
    // As the platform centres: a form larger than the screen keeps its caption on the screen.
    SetBounds(std::max(area.Left, within.Left + (within.Width() - width_) / 2),
              std::max(area.Top, within.Top + (within.Height() - height_) / 2), width_, height_);
    break;
  }
  default:
    break;
  }
}

void TCustomForm::DoShow() {
  OnShow(this);
}
void TCustomForm::DoHide() {
  OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  OnClose(this, action);
}
void TCustomForm::Activate() {
  OnActivate(this);
}
void TCustomForm::Deactivate() {
  OnDeactivate(this);
}
void TCustomForm::Paint() {
  OnPaint(this);
}

void TCustomForm::PaintWindow(HDC dc) {
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  Paint();
  canvas_->SetHandle(nullptr);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application()->MainForm() == this)
    Application()->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

void TCustomForm::CloseModal() {
  try {
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    if (action == caNone)
      modalResult_ = mrNone;
    else if (action == caFree)
      Release();
  } catch (...) {
    modalResult_ = mrNone;
    Application()->HandleException(this);
  }
}

int TCustomForm::ShowModal() {
  // A form placed on another control is no window of its own that could wait modally: its loop
  // would wait for good with nothing to answer.
  if (visible_ || !Enabled() || formState_.Contains(fsModal) || parent_ != nullptr)
    throw EInvalidOperation(Utf8ToAnsi("Sichtbares Fenster kann nicht modal gemacht werden"));
  if (GetCapture() != nullptr) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  formState_.Include(fsModal);
  TCustomForm* previousForm = Screen()->FocusedForm();
  TWinControl* previousFocus = FindControl(GetFocus());
  TCursor savedCursor = Screen()->Cursor();
  Screen()->SetCursor(crDefault);
  Application()->ModalStarted();
  // What the form's handlers free meanwhile waits until the loop is over.
  deferred_free::THandlingScope handling;
  modalDepth_ = deferred_free::HandlingDepth();
  int result = mrNone;
  modalGivenUp_ = modalAbandoned_ = false;
  try {
    HandleNeeded();
    widget_->setWindowModality(Qt::ApplicationModal);
    modalResult_ = mrNone;
    Show();
    Perform(CM_ACTIVATE, 0, 0);
    for (;;) {
      // A form hidden while it waits (in OnShow or by a button) leaves nothing anybody could
      // answer: its loop ends as cancelled at once, without asking the form (a CloseQuery that
      // refuses would keep the invisible wait going). The platform waited for ever.
      if (!visible_ && modalResult_ == mrNone && !modalAbandoned_) AbandonModal(mrCancel);
      // A result set while showing (OnShow) is looked at before waiting for anything.
      if (modalResult_ == mrNone && !modalAbandoned_) Application()->HandleMessage();
      if (Application()->Terminated()) {
        modalResult_ = mrCancel;
      } else if (modalAbandoned_) {
        modalResult_ = modalEndValue_;
      } else if (modalResult_ != mrNone) {
        CloseModal();
        if (modalResult_ == mrNone && modalGivenUp_) {
          modalResult_ = modalEndValue_;
          if (modalRefused_) modalRefused_();
        }
      }
      if (modalResult_ != mrNone) break;
    }
    modalGivenUp_ = modalAbandoned_ = false;
    modalRefused_ = nullptr;
    result = modalResult_;
    Perform(CM_DEACTIVATE, 0, 0);
    Hide();
  } catch (...) {
    modalGivenUp_ = modalAbandoned_ = false;
    modalRefused_ = nullptr;
    formState_.Exclude(fsModal);
    Application()->ModalFinished();
    Screen()->SetCursor(savedCursor);
    if (widget_ != nullptr) widget_->setWindowModality(Qt::NonModal);
    throw;
  }
  if (widget_ != nullptr) widget_->setWindowModality(Qt::NonModal);
  formState_.Exclude(fsModal);
  Application()->ModalFinished();
  Screen()->SetCursor(savedCursor);
  // The form that was active before gets the focus back.
  if (previousForm != nullptr && previousForm != this && previousForm->Showing()) {
    // A window manager hands the activation over on its own time: a box answered before it
    // noticed leaves the form believing it never lost the focus, and activating it again does
    // nothing. The window is activated, and the focus set where it was unless it is there.
    SetForegroundWindow(previousForm->Handle());
    TWinControl* target = previousForm;
    if (previousFocus != nullptr && previousFocus != previousForm && previousFocus->CanFocus()) {
      previousFocus->SetFocus();
      target = previousFocus;
    }
    if (GetFocus() != target->Handle() && target->CanFocus()) ::SetFocus(target->Handle());
  }
  return result;
}

void TCustomForm::Release() {
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (activeControl_ == control) return;
  if (!(control == nullptr ||
        (control != this && GetParentForm(control) == this && control->CanFocus())))
    throw EInvalidOperation(
        Utf8ToAnsi("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten"));
  activeControl_ = control;
  if (active_) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  TWinControl* target = activeControl_ != nullptr ? activeControl_ : this;
  ::SetFocus(target->Handle());
}

void TCustomForm::FocusControl(TWinControl* control) {
  bool wasActive = active_;
  SetActiveControl(control);
  if (!wasActive) {
    if (!(visible_ && Enabled()))
      throw EInvalidOperation(
          Utf8ToAnsi("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten"));
    Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  }
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  ++g_focusCount;
  activeControl_ = control != this ? control : nullptr;
  Screen()->SetActive(this, control);
  if (control->ControlState().Contains(csFocusing)) return false;
  control->controlState_.Include(csFocusing);
  TScopeGuard focusing(
      [control] { control->SetControlState(control->ControlState() - TControlState{csFocusing}); });

  if (Screen()->FocusedForm() != this) {
    if (TCustomForm* old = Screen()->FocusedForm()) {
      Screen()->SetFocusedForm(nullptr);
      if (!SendFocusMessage(old, CM_DEACTIVATE)) return false;
    }
    Screen()->SetFocusedForm(this);
    if (!SendFocusMessage(this, CM_ACTIVATE)) return false;
  }
  if (focusedControl_ == nullptr) focusedControl_ = this;
  if (focusedControl_ != control) {
    while (focusedControl_ != nullptr && !focusedControl_->ContainsControl(control)) {
      TWinControl* exiting = focusedControl_;
      focusedControl_ = focusedControl_->Parent();
      if (!SendFocusMessage(exiting, CM_EXIT)) return false;
    }
    while (focusedControl_ != control) {
      TWinControl* entering = control;
      while (entering->Parent() != focusedControl_)
        entering = entering->Parent();
      focusedControl_ = entering;
      if (!SendFocusMessage(entering, CM_ENTER)) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && control->ContainsControl(focusedControl_)) focusedControl_ = control->Parent();
  if (control->ContainsControl(activeControl_)) {
    // The focus moves to the form itself (a dying control hears nothing more).
    if (removing) ui_bridge::NoteFocusLost(activeControl_);
    SetActiveControl(nullptr);
  }
}

void TCustomForm::SendCancelMode(TControl* sender) {
  if (active_ && activeControl_ != nullptr)
    activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TCustomForm::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) {
    if (activeControl_ == nullptr) activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
  } else if (Screen()->FocusedForm() == this) {
    Screen()->SetFocusedForm(nullptr);
    Perform(CM_DEACTIVATE, 0, 0);
  }
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_DIALOGKEY:
    CMDialogKey(m);
    return;
  case WM_ACTIVATE:
    WMActivate(m);
    return;
  case WM_CLOSE:
    WMClose(m);
    return;
  case CM_ACTIVATE:
    CMActivate(m);
    return;
  case CM_DEACTIVATE:
    CMDeactivate(m);
    return;
  case CM_RELEASE:
    CMRelease(m);
    return;
  case CM_VISIBLECHANGED:
    CMShowingChanged(m);
    return;
  case CM_TEXTCHANGED:
    CMTextChanged(m);
    return;
  case WM_NCCALCSIZE:
    // The window manager's frame lies outside the form: the whole window is client area.
    m.Result = 0;
    return;
  default:
    TScrollingWinControl::Dispatch(m);
    return;
  }
}

void TCustomForm::CMDialogKey(TMessage& m) {
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.CharCode()) {
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
        m.Result = 1;
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (activeControl_ != nullptr && activeControl_->Parent() != nullptr) {
        activeControl_->Parent()->SelectNext(
            activeControl_, m.CharCode() == VK_RIGHT || m.CharCode() == VK_DOWN, false);
        m.Result = 1;
      }
      return;
    default:
      break;
    }
  }
  TWinControl::CMDialogKey(m);
}

void TCustomForm::WMActivate(TMessage& m) {
  SetActive(m.WParamLo() != WA_INACTIVE);
}

void TCustomForm::WMClose(TMessage&) {
  Close();
}

void TCustomForm::CMActivate(TMessage&) {
  Activate();
}
void TCustomForm::CMDeactivate(TMessage&) {
  Deactivate();
}

void TCustomForm::CMRelease(TMessage&) {
  delete this;
}

void TCustomForm::CMTextChanged(TMessage& m) {
  if (widget_ != nullptr) widget_->setWindowTitle(ui_bridge::ToQString(GetText()));
  TScrollingWinControl::CMTextChanged(m);
}

void TCustomForm::CMShowingChanged(TMessage& m) {
  if (visible_) {
    HandleNeeded();
    ApplyPosition();
    formState_.Include(fsShowing);
    DoShow();
    formState_.Exclude(fsShowing);
    if (!visible_) return; // OnShow may hide the form again
    ApplyWindowState();
    widget_->raise();
    widget_->activateWindow();
    Perform(WM_SHOWWINDOW, 1, 0);
    UpdateShowing();
    Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    formState_.Include(fsVisible);
    // A form docked into another control is part of that window, not one the driver answers.
    if (ui_hooks::FormShown && Parent() == nullptr)
      ui_hooks::FormShown(this, formState_.Contains(fsModal));
  } else {
    formState_.Exclude(fsVisible);
    if (widget_ != nullptr && widget_->isVisible()) {
      DoHide();
      widget_->hide();
      Perform(WM_SHOWWINDOW, 0, 0);
    }
    UpdateShowing();
    if (active_) Perform(WM_ACTIVATE, WA_INACTIVE, 0);
    if (Focused() ||
        (FindControl(GetFocus()) != nullptr && ContainsControl(FindControl(GetFocus()))))
      ::SetFocus(nullptr);
    // The next shown form becomes the active one.
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* other = Screen()->Forms(i);
      if (other != this && other->Showing()) {
        if (!other->Active()) other->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
        break;
      }
    }
  }
  (void)m;
}

RP_IMPLEMENT_CLASS(TForm, TCustomForm) {
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl);
  c.Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle, kFormBorderStyleNames);
  c.Property("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons, kBorderIconsNames);
  c.Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight);
  c.Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth);
  c.Property("Constraints", &TForm::Constraints, &TForm::SetConstraints);
  c.Property("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle, kFormStyleNames);
  c.Property("Position", &TForm::Position, &TForm::SetPosition, kPositionNames);
  c.Property("WindowState", &TForm::WindowState, &TForm::SetWindowState, kWindowStateNames);
  c.template Event<void(TObject*)>("OnActivate", "TNotifyEvent", &TForm::OnActivate);
  c.template Event<void(TObject*, TCloseAction&)>("OnClose", "TCloseEvent", &TForm::OnClose);
  c.template Event<void(TObject*, bool&)>("OnCloseQuery", "TCloseQueryEvent", &TForm::OnCloseQuery);
  c.template Event<void(TObject*)>("OnCreate", "TNotifyEvent", &TForm::OnCreate);
  c.template Event<void(TObject*)>("OnDeactivate", "TNotifyEvent", &TForm::OnDeactivate);
  c.template Event<void(TObject*)>("OnDestroy", "TNotifyEvent", &TForm::OnDestroy);
  c.template Event<void(TObject*)>("OnHide", "TNotifyEvent", &TForm::OnHide);
  c.template Event<void(TObject*, std::uint16_t&, TShiftState)>("OnKeyDown", "TKeyEvent",
                                                                &TForm::OnKeyDown);
  c.template Event<void(TObject*, char&)>("OnKeyPress", "TKeyPressEvent", &TForm::OnKeyPress);
  c.template Event<void(TObject*, std::uint16_t&, TShiftState)>("OnKeyUp", "TKeyEvent",
                                                                &TForm::OnKeyUp);
  c.template Event<void(TObject*)>("OnPaint", "TNotifyEvent", &TForm::OnPaint);
  c.template Event<void(TObject*)>("OnResize", "TNotifyEvent", &TForm::OnResize);
  c.template Event<void(TObject*, int&, int&, bool&)>("OnCanResize", "TCanResizeEvent",
                                                      &TForm::OnCanResize);
  c.template Event<void(TObject*)>("OnShow", "TNotifyEvent", &TForm::OnShow);
}

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}

// ---------------------------------------------------------------------------------------------
// Screen

RP_IMPLEMENT_CLASS(TScreen, TComponent) {}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}
TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* form) {
  forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  bool formChanged = false;
  if (activeCustomForm_ == form) {
    activeCustomForm_ = nullptr;
    formChanged = true;
  }
  if (focusedForm_ == form) focusedForm_ = nullptr;
  if (activeControl_ != nullptr && form->ContainsControl(activeControl_)) activeControl_ = nullptr;
  if (formChanged) OnActiveFormChange(this);
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  bool formChanged = activeCustomForm_ != form;
  bool controlChanged = activeControl_ != control;
  activeCustomForm_ = form;
  activeControl_ = control;
  // The active form moves to the front of the list, as the platform keeps it.
  auto it = std::find(forms_.begin(), forms_.end(), form);
  if (it != forms_.end() && it != forms_.begin()) {
    forms_.erase(it);
    forms_.insert(forms_.begin(), form);
  }
  if (controlChanged) OnActiveControlChange(this);
  if (formChanged) OnActiveFormChange(this);
}

void TScreen::ControlDestroyed(TControl* control) {
  if (activeControl_ == control) activeControl_ = nullptr;
}

void TScreen::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  bool wasDefault = cursor_ == crDefault;
  cursor_ = value;
  if (QCoreApplication::instance() == nullptr) return;
  if (!wasDefault) QGuiApplication::restoreOverrideCursor();
  if (value != crDefault) QGuiApplication::setOverrideCursor(ui_bridge::QtCursor(value));
}

namespace {

std::uint32_t Le32(const QByteArray& d, qsizetype at) {
  if (at + 4 > d.size()) return 0;
  return static_cast<std::uint8_t>(d[at]) | (static_cast<std::uint8_t>(d[at + 1]) << 8) |
         (static_cast<std::uint8_t>(d[at + 2]) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 3])) << 24);
}

// The first "icon" chunk of an animated cursor (RIFF "ACON"), empty when there is none.
QByteArray FirstAnimationFrame(const QByteArray& data) {
  if (!data.startsWith("RIFF") || data.mid(8, 4) != "ACON") return {};
  // Chunks are walked iteratively; LIST chunks are entered, others skipped (word aligned).
  qsizetype at = 12;
  while (at + 8 <= data.size()) {
    QByteArray id = data.mid(at, 4);
    std::uint32_t size = Le32(data, at + 4);
    if (id == "LIST") {
      at += 12; // id, size and the list type
      continue;
    }
    if (id == "icon") return data.mid(at + 8, static_cast<qsizetype>(size));
    if (size > static_cast<std::uint32_t>(data.size())) break;
    at += 8 + static_cast<qsizetype>(size) + (size & 1);
  }
  return {};
}

} // namespace

bool TScreen::LoadCursorFromFile(TCursor index, const AnsiString& fileName) {
  ui_bridge::EnsureApplication();
  QFile file(QString::fromStdString(ToNativePath(fileName)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray data = file.readAll();
  if (QByteArray frame = FirstAnimationFrame(data); !frame.isEmpty()) data = frame;
  // A cursor file is an icon file whose directory entry holds the hot spot (type 2).
  TPoint hotSpot{0, 0};
  if (data.size() >= 22 && static_cast<std::uint8_t>(data[2]) == 2) {
    hotSpot.X = static_cast<std::uint8_t>(data[10]) | (static_cast<std::uint8_t>(data[11]) << 8);
    hotSpot.Y = static_cast<std::uint8_t>(data[12]) | (static_cast<std::uint8_t>(data[13]) << 8);
    // Qt reads the cursor's pictures through its icon reader.
    data[2] = 1;
  }
  QImage image;
  if (!image.loadFromData(data, "ICO") && !image.loadFromData(data)) return false;
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->Data().image = image.convertToFormat(QImage::Format_ARGB32);
  for (auto& entry : cursorImages_)
    if (entry.Index == index) {
      entry.Image = bitmap;
      entry.HotSpot = hotSpot;
      return true;
    }
  cursorImages_.push_back({index, bitmap, hotSpot});
  return true;
}

const TScreen::TCursorImage* TScreen::CursorImage(TCursor index) const {
  for (const auto& entry : cursorImages_)
    if (entry.Index == index) return &entry;
  return nullptr;
}

bool TScreen::HasCursor(TCursor index) const {
  if (index <= 0 && index >= -22) return true;
  return CursorImage(index) != nullptr;
}

void TScreen::RefreshMonitors() {
  monitors_.clear();
  for (const auto& info : PlatformServices().Monitors())
    monitors_.push_back(std::make_unique<TMonitor>(info));
}

int TScreen::MonitorCount() {
  RefreshMonitors();
  return static_cast<int>(monitors_.size());
}

TMonitor* TScreen::Monitors(int index) {
  if (monitors_.empty()) RefreshMonitors();
  if (index < 0 || index >= static_cast<int>(monitors_.size()))
    throw EListError(
        Format(Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (%d)"), {index}));
  return monitors_[static_cast<std::size_t>(index)].get();
}

TMonitor* TScreen::MonitorFromRect(const TRect& rect) {
  int count = MonitorCount();
  TMonitor* best = count > 0 ? monitors_.front().get() : nullptr;
  long long bestArea = -1;
  for (int i = 0; i < count; ++i) {
    TRect overlap;
    if (IntersectRect(overlap, monitors_[static_cast<std::size_t>(i)]->BoundsRect(), rect)) {
      long long area = static_cast<long long>(overlap.Width()) * overlap.Height();
      if (area > bestArea) {
        bestArea = area;
        best = monitors_[static_cast<std::size_t>(i)].get();
      }
    }
  }
  return best;
}

int TScreen::Width() {
  return PlatformServices().Monitors().front().BoundsRect.Width();
}
int TScreen::Height() {
  return PlatformServices().Monitors().front().BoundsRect.Height();
}
int TScreen::PixelsPerInch() {
  return PlatformServices().PixelsPerInch();
}
TRect TScreen::WorkAreaRect() {
  return PlatformServices().WorkArea();
}

TRect TScreen::DesktopRect() {
  TRect all;
  for (const auto& m : PlatformServices().Monitors())
    UnionRect(all, all, m.BoundsRect);
  return all;
}

// ---------------------------------------------------------------------------------------------
// Application

RP_IMPLEMENT_CLASS(TApplication, TComponent) {
  c.Property("Title", &TApplication::Title, &TApplication::SetTitle);
  c.Property("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

AnsiString TApplication::ExeName() const {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return FromNativePath(std::string(buffer, static_cast<std::size_t>(n)));
}

void TApplication::Terminate() {
  terminated_ = true;
}

void TApplication::ProcessMessages() {
  ui_bridge::EnsureApplication();
  deferred_free::FreeDeferred();
  FreeDestroyedWindows();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  Idle();
}

namespace {
// Drops the user's input while it is installed and notes an Escape.
class BusyInputFilter : public QObject {
public:
  bool escape = false;
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape = true;
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
      return true;
    default:
      return false;
    }
  }
};
} // namespace

bool TApplication::ProcessMessagesWhileBusy() {
  ui_bridge::EnsureApplication();
  BusyInputFilter filter;
  QCoreApplication::instance()->installEventFilter(&filter);
  TScopeGuard removal([&filter] { QCoreApplication::instance()->removeEventFilter(&filter); });
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return filter.escape;
}

void TApplication::HandleMessage() {
  ui_bridge::EnsureApplication();
  deferred_free::FreeDeferred();
  FreeDestroyedWindows();
  {
    // The wait is the user's time (a running script's clock stops); the handlers that the
    // events run take it back for themselves.
    const std::function<void(bool)> hook = ui_hooks::ModalLoopChanged;
    if (hook) hook(true);
    TScopeGuard wait([&hook] {
      if (hook) hook(false);
    });
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  Idle();
}

void TApplication::HandleMessage(unsigned timeoutMilliseconds) {
  ui_bridge::EnsureApplication();
  FreeDestroyedWindows();
  // The timer's own event ends the wait when nothing else arrives.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(static_cast<int>(std::min<unsigned>(timeoutMilliseconds, INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  Idle();
}

void QueueGuiThreadCall(std::function<void()> call) {
  ui_bridge::PostCall(std::move(call));
}

void TApplication::FreeDestroyedWindows() {
  // Destroyed windows are deleted later, since one may go while its own event is handled. Qt
  // deletes them once control is back in an event loop, but windows destroyed outside any
  // event (a dialog freed after its modal loop, by a host that runs no Qt loop) would wait for
  // ever: each pass of the message loop frees them, as the platform frees destroyed windows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::Idle() {
  ui_bridge::FreeDeviceContexts();
  bool done = true;
  OnIdle(this, done);
  if (ui_hooks::ActionIdle) ui_hooks::ActionIdle();
}

void TApplication::Minimize() {
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (QWidget* w = Screen()->Forms(i)->Widget(); w != nullptr && w->isVisible())
      w->showMinimized();
}

void TApplication::Restore() {
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (QWidget* w = Screen()->Forms(i)->Widget(); w != nullptr && w->isMinimized())
      w->showNormal();
}

void TApplication::HandleException(TObject* sender) {
  try {
    throw;
  } catch (const EAbort&) {
    // Silent, as the platform's abort exception is meant to be.
  } catch (const Exception& e) {
    if (OnException.Assigned())
      OnException(sender, e);
    else
      ShowException(e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    if (OnException.Assigned())
      OnException(sender, wrapped);
    else
      ShowException(wrapped);
  } catch (...) {
    Exception wrapped("Unknown error");
    if (OnException.Assigned())
      OnException(sender, wrapped);
    else
      ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& e) {
  AnsiString text = e.Message();
  if (!text.empty() && text.back() > '.') text += '.';
  MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  int answer = 0;
  if (ui_hooks::MessageBoxShown && ui_hooks::MessageBoxShown(text, caption, flags, answer))
    return answer;
  // The box runs no handlers: all its time is the user's.
  ModalStarted();
  if (ui_hooks::ModalLoopChanged) ui_hooks::ModalLoopChanged(true);
  TScopeGuard modal([this] {
    if (ui_hooks::ModalLoopChanged) ui_hooks::ModalLoopChanged(false);
    ModalFinished();
  });
  return PlatformServices().MessageBox(text, caption.empty() ? title_ : caption, flags);
}

void TApplication::ModalStarted() {
  ++modalLevel_;
}

void TApplication::ModalFinished() {
  --modalLevel_;
}

int TApplication::AddMessageFilter(TMessageFilter filter) {
  int id = nextFilter_++;
  filters_.emplace_back(id, std::move(filter));
  return id;
}

void TApplication::RemoveMessageFilter(int id) {
  filters_.erase(std::remove_if(filters_.begin(), filters_.end(),
                                [id](const auto& entry) { return entry.first == id; }),
                 filters_.end());
}

bool TApplication::IsKeyMsg(TMsg& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND window = GetCapture() != nullptr ? GetCapture() : msg.hwnd;
  return SendMessage(window, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::ProcessQueuedMessage(TMsg& msg) {
  try {
    // Message filters see a copy of the list: a filter may remove itself.
    auto filters = filters_;
    for (auto& entry : filters)
      entry.second(msg);
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
        msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN ||
        msg.message == WM_NCLBUTTONDOWN)
      CancelHint();
    bool handled = false;
    OnMessage(msg, handled);
    if (handled) return true;
    if (msg.message == WM_QUIT) {
      Terminate();
      return true;
    }
    if (IsKeyMsg(msg)) return true;
    if (msg.hwnd != nullptr) SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  } catch (...) {
    HandleException(FindControl(msg.hwnd));
  }
  ui_bridge::FreeDeviceContexts();
  return false;
}

void TApplication::ProcessKey(TWinControl* target, int vk, const AnsiString& chars, bool down,
                              bool alt, bool repeat) {
  if (target == nullptr) return;
  HWND window = target->Handle();
  std::int32_t keyData = 1 | (alt ? AltMask : 0);
  if (repeat) keyData |= 0x40000000;
  TMsg msg;
  msg.hwnd = window;
  msg.time = PlatformServices().TickCount();
  if (!down) {
    msg.message = alt ? WM_SYSKEYUP : WM_KEYUP;
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = static_cast<LPARAM>(static_cast<std::uint32_t>(keyData) | 0xC0000000u);
    ProcessQueuedMessage(msg);
    return;
  }
  bool consumed = false;
  if (vk != 0) {
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = keyData;
    consumed = ProcessQueuedMessage(msg);
  }
  if (consumed) return;
  // The characters are queued for the window that had the key (it may have lost the focus).
  for (char c : chars) {
    if (!IsWindow(window)) return;
    TMsg charMsg;
    charMsg.hwnd = window;
    charMsg.message = alt ? WM_SYSCHAR : WM_CHAR;
    charMsg.wParam = static_cast<unsigned char>(c);
    charMsg.lParam = keyData;
    charMsg.time = msg.time;
    ProcessQueuedMessage(charMsg);
  }
}

void TApplication::MouseMoved(TPoint screenPos) {
  TControl* control = GetCaptureControl();
  if (control == nullptr) control = FindDragTarget(screenPos, false);
  if (control == mouseControl_) return;
  TControl* old = mouseControl_;
  mouseControl_ = control;
  if (old != nullptr) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (mouseControl_ != nullptr && mouseControl_ == control) control->Perform(CM_MOUSEENTER, 0, 0);
}

void TApplication::ControlDestroyed(TControl* control) {
  if (mouseControl_ == control) mouseControl_ = nullptr;
  if (hintControl_ == control) CancelHint();
  if (mainForm_ == control) mainForm_ = nullptr;
}

void TApplication::SetHint(const AnsiString& value) {
  if (hint_ == value) return;
  hint_ = value;
  OnHint(this);
}

void TApplication::SetShowHint(bool value) {
  showHint_ = value;
  if (!value) CancelHint();
}

THintWindow* TApplication::HintWindow() const {
  return hintWindow_ != nullptr && hintWindow_->HandleAllocated() &&
                 hintWindow_->Widget()->isVisible()
             ? hintWindow_
             : nullptr;
}

void TApplication::CancelHint() {
  if (hintTimer_ != 0) {
    PlatformServices().StopTimer(hintTimer_);
    hintTimer_ = 0;
  }
  hintControl_ = nullptr;
  if (hintWindow_ != nullptr) hintWindow_->ReleaseHandle();
}

void TApplication::HintMouseMessage(TControl* control, TMessage&) {
  if (control == hintControl_) return;
  CancelHint();
  SetHint(control->Hint());
  if (!showHint_ || control->Hint().empty() || !control->ShowHint()) return;
  hintControl_ = control;
  hintTimer_ =
      PlatformServices().StartTimer(static_cast<unsigned>(std::max(1, hintPause_)), [this] {
        PlatformServices().StopTimer(hintTimer_);
        hintTimer_ = 0;
        if (hintControl_ != nullptr) ShowHintFor(hintControl_);
      });
}

void TApplication::ShowHintFor(TControl* control) {
  if (hintWindow_ == nullptr) hintWindow_ = new THintWindow(this);
  TMessage show{CM_HINTSHOW, 0, 0, 0};
  control->WindowProc(show);
  if (show.Result != 0) return;
  AnsiString text = control->Hint();
  // The short form of "short|long" hints is what the window shows.
  if (auto bar = text.find('|'); bar != AnsiString::npos) text = text.substr(0, bar);
  if (text.empty()) return;
  TRect r = hintWindow_->CalcHintRect(300, text);
  TPoint cursor = PlatformServices().CursorPos();
  OffsetRect(r, cursor.X, cursor.Y + 20);
  hintWindow_->ActivateHint(r, text);
  hintTimer_ =
      PlatformServices().StartTimer(static_cast<unsigned>(std::max(1, hintHidePause_)), [this] {
        PlatformServices().StopTimer(hintTimer_);
        hintTimer_ = 0;
        if (hintWindow_ != nullptr) hintWindow_->ReleaseHandle();
      });
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(THintWindow, TCustomControl) {}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
  visible_ = false;
}

QWidget* THintWindow::CreateWindowWidget(QWidget*) {
  QWidget* w = ui_bridge::CreatePlainBridge(this, nullptr);
  w->setWindowFlags(Qt::ToolTip);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  return w;
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint) {
  TRect r = Rect(0, 0, maxWidth, 0);
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  DrawText(measure.Canvas()->Handle(), hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint) {
  SetCaption(hint);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  HandleNeeded();
  visible_ = true;
  ui_bridge::PlaceTopLevel(this);
  widget_->show();
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  visible_ = false;
  if (widget_ != nullptr) widget_->hide();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->Pen()->SetColor(clBlack);
  Canvas()->Rectangle(r);
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetStyle(bsClear);
  InflateRect(r, -2, -1);
  AnsiString text = Caption();
  DrawText(Canvas()->Handle(), text, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}
