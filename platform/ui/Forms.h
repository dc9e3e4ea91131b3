#pragma once
// Forms, the application object and the screen: showing, modal loops closing through
// CloseQuery, activation, the focus manager (SetFocusedControl with its exit/enter sequence that
// a control can refuse), the message queue rules (message filters, OnMessage, the key pipeline)
// and hints.
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PlatformServices.h"

#include <functional>
#include <vector>

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
inline constexpr TEnumNames<TFormStyle> kFormStyleNames{
    "TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
inline constexpr TEnumNames<TWindowState> kWindowStateNames{"TWindowState",
                                                            "wsNormal, wsMinimized, wsMaximized"};
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
inline constexpr TEnumNames<TPosition> kPositionNames{
    "TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
                 "poDesktopCenter, poMainFormCenter, poOwnerFormCenter"};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
inline constexpr TEnumNames<TCloseAction> kCloseActionNames{"TCloseAction",
                                                            "caNone, caHide, caFree, caMinimize"};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
inline constexpr TEnumNames<TBorderIcon> kBorderIconsNames{
    "TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp"};
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateFlag>;

using TModalResult = int;
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10
};

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TScrollingWinControl {
  RP_DECLARE_CLASS(TCustomForm)
public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Forms built in code call this at the end of their constructor: it fires OnCreate, as the
  // platform does once a form has been read.
  void DoCreate();

  void Show();
  void Hide();
  void Close();
  virtual bool CloseQuery();
  // Runs a nested loop until ModalResult is set and the form agrees to close.
  virtual int ShowModal();
  // Frees the form once the current message has been handled.
  void Release();
  // Ends the form's modal loop with value even when its OnCloseQuery refuses (a driver that gives
  // up on the form); refused is told when it did refuse. The handlers are asked first.
  void GiveUpModal(TModalResult value, std::function<void()> refused);
  // Ends the modal loop with value without asking the form (it is being freed).
  void AbandonModal(TModalResult value);
  // The handling depth inside the form's running modal loop (what was started within it runs
  // deeper).
  int ModalDepth() const { return modalDepth_; }
  // Runs OnDestroy where its errors can pass to the caller; the destructor then leaves it out.
  void BeforeDestruction();
  bool Active() const { return active_; }
  TFormState FormState() const { return formState_; }

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);
  // Focus manager: moves the form's focus to control with CM_EXIT up to the common parent and
  // CM_ENTER down to control. Returns False when a handler moved the focus elsewhere meanwhile
  // (a refused exit): the change then stops where it was.
  bool SetFocusedControl(TWinControl* control);
  void FocusControl(TWinControl* control);
  void DefocusControl(TWinControl* control, bool removing);
  void SendCancelMode(TControl* sender);

  // The form's frame kind (hides the control border of TWinControl). Width and Height are the
  // outer window with this frame and the caption, ClientWidth and ClientHeight what lies
  // inside. A change of the frame keeps the client size of a form that was sized by its client
  // area, else the outer size.
  TFormBorderStyle BorderStyle() const { return formBorderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState value);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  TCanvas* Canvas() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Dispatch(TMessage& message) override;
  bool Showing() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetClientSize(int width, int height) override;
  // The frame of the border style and the caption, from the fixed system metrics (a form
  // placed inside another control has none: its parent's window holds it).
  TRect WindowFrame() override;

protected:
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void PaintWindow(HDC dc) override;
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  // The window's Qt flags (an int to keep Qt out of the header): the title-bar buttons of
  // BorderIcons within what the border style allows, and stay-on-top.
  int WindowFlags() const;
  void ApplyWindowFlags();
  void CreateWnd() override;
  void CloseModal();
  void SetActive(bool value);
  void SetWindowFocus();
  void ApplyPosition();

  void CMDialogKey(TMessage& message);
  void WMActivate(TMessage& message);
  void WMClose(TMessage& message);
  void CMActivate(TMessage& message);
  void CMDeactivate(TMessage& message);
  void CMRelease(TMessage& message);
  void CMShowingChanged(TMessage& message);
  void CMTextChanged(TMessage& message);

private:
  friend class TApplication;
  TModalResult modalResult_ = mrNone;
  // How the modal loop ends when the form refuses (GiveUpModal) or is not asked (AbandonModal).
  bool modalGivenUp_ = false;
  bool modalAbandoned_ = false;
  TModalResult modalEndValue_ = mrNone;
  std::function<void()> modalRefused_;
  bool destroyRan_ = false;
  // The handling depth inside the running modal loop.
  int modalDepth_ = 0;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  TFormBorderStyle formBorderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  bool active_ = false;
  // The last size given was the client area's (kept through frame changes).
  bool clientSized_ = false;
  bool sizingClient_ = false;
  // The rectangle to go back to from the maximized state (while maximized_).
  bool maximized_ = false;
  TRect normalBounds_;
  bool normalClientSized_ = false;
  void ApplyWindowState();
  TFormState formState_;
  std::unique_ptr<TControlCanvas> canvas_;
};

class TForm : public TCustomForm {
  RP_DECLARE_CLASS(TForm)
public:
  explicit TForm(TComponent* owner);
};

// ---------------------------------------------------------------------------------------------

class TMonitor : public TObject {
public:
  explicit TMonitor(const TMonitorInfo& info) : info_(info) {}
  int MonitorNum() const { return info_.MonitorNum; }
  int Left() const { return info_.BoundsRect.Left; }
  int Top() const { return info_.BoundsRect.Top; }
  int Width() const { return info_.BoundsRect.Width(); }
  int Height() const { return info_.BoundsRect.Height(); }
  TRect BoundsRect() const { return info_.BoundsRect; }
  TRect WorkareaRect() const { return info_.WorkareaRect; }
  bool Primary() const { return info_.Primary; }

private:
  TMonitorInfo info_;
};

class TScreen : public TComponent {
  RP_DECLARE_CLASS(TScreen)
public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  TCustomForm* ActiveCustomForm() const { return activeCustomForm_; }
  TCustomForm* ActiveForm() const { return activeCustomForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  TCustomForm* FocusedForm() const { return focusedForm_; }
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // Installs a cursor read from a cursor file (.cur, .ico, or the first frame of an animated
  // .ani) under an index (the busy cursors and the like). The file may be deleted afterwards.
  // False, and nothing installed, when the file cannot be read as a cursor.
  bool LoadCursorFromFile(TCursor index, const AnsiString& fileName);
  bool HasCursor(TCursor index) const;
  // Layer use: the image and hot spot of an installed cursor.
  struct TCursorImage {
    TCursor Index = 0;
    std::shared_ptr<TBitmap> Image;
    TPoint HotSpot;
  };
  const TCursorImage* CursorImage(TCursor index) const;

  int Width();
  int Height();
  int PixelsPerInch();
  TRect WorkAreaRect();
  TRect DesktopRect();
  int MonitorCount();
  // Monitors as the platform services report them (refreshed on each call of MonitorCount).
  TMonitor* Monitors(int index);
  TMonitor* MonitorFromRect(const TRect& rect);

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

  // Layer use.
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActive(TCustomForm* form, TWinControl* control);
  void SetFocusedForm(TCustomForm* form) { focusedForm_ = form; }
  void ControlDestroyed(TControl* control);

private:
  void RefreshMonitors();
  std::vector<TCustomForm*> forms_;
  TCustomForm* activeCustomForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TCustomForm* focusedForm_ = nullptr;
  TCursor cursor_ = crDefault;
  std::vector<std::unique_ptr<TMonitor>> monitors_;
  std::vector<TCursorImage> cursorImages_;
};

// One queued message of the GUI thread.
struct TMsg {
  HWND hwnd = nullptr;
  unsigned message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0;
  TPoint pt;
};

using TMessageEvent = TEvent<void(TMsg& Msg, bool& Handled)>;
using TExceptionEvent = TEvent<void(TObject* Sender, const Exception& E)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
// An application-wide message filter, the stand-in for a thread's message hook: it sees every
// queued message (posted messages, keys, mouse) before anything else and may change it.
using TMessageFilter = std::function<void(TMsg& msg)>;

class THintWindow;

class TApplication : public TComponent {
  RP_DECLARE_CLASS(TApplication)
public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& value) { title_ = value; }
  AnsiString ExeName() const;
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* form) { mainForm_ = form; }
  bool Terminated() const { return terminated_; }
  void Terminate();

  // Runs every pending event and message, then returns.
  void ProcessMessages();
  // The same while the program is busy with work of its own: windows repaint, but what the user
  // does meanwhile (keys, clicks, the wheel) is dropped, not kept for afterwards. True when the
  // user pressed Escape meanwhile.
  bool ProcessMessagesWhileBusy();
  // Waits for and handles at least one event (then the idle work).
  void HandleMessage();
  // The same, but waits at most the given time for an event (a wait that ends empty still
  // does the idle work).
  void HandleMessage(unsigned timeoutMilliseconds);
  void Minimize();
  void Restore();
  void HandleException(TObject* sender);
  void ShowException(const Exception& e);
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags);

  // Hints.
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  int HintPause() const { return hintPause_; }
  void CancelHint();
  // The hint window while a hint shows (nullptr otherwise).
  THintWindow* HintWindow() const;

  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  int AddMessageFilter(TMessageFilter filter);
  void RemoveMessageFilter(int id);

  // Layer use: the queue rules for one message (filters, OnMessage, the key pipeline, then
  // dispatch to the window). Returns True when something consumed it before dispatch.
  bool ProcessQueuedMessage(TMsg& msg);
  // Layer use: one key going down (with the characters it types) or up, for the focused
  // control target: key-down through the queue rules, then each character as WM_CHAR unless
  // the key was consumed before dispatch, as the platform's translation works.
  void ProcessKey(TWinControl* target, int virtualKey, const AnsiString& chars, bool down, bool alt,
                  bool repeat = false);
  // Tracks the control under the mouse (CM_MOUSEENTER / CM_MOUSELEAVE and hints).
  void MouseMoved(TPoint screenPos);
  void HintMouseMessage(TControl* control, TMessage& message);
  void ControlDestroyed(TControl* control);
  // Around every modal loop: a modal form or a message box.
  void ModalStarted();
  void ModalFinished();
  TControl* MouseControl() const { return mouseControl_; }
  // Releases forms queued by Release (CM_RELEASE) and cached device contexts.
  void Idle();

private:
  void FreeDestroyedWindows();
  bool IsKeyMsg(TMsg& msg);
  void ShowHintFor(TControl* control);
  AnsiString title_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  AnsiString hint_;
  bool showHint_ = true;
  TColor hintColor_ = clInfoBk;
  int hintPause_ = 500;
  int hintHidePause_ = 2500;
  TControl* mouseControl_ = nullptr;
  TControl* hintControl_ = nullptr;
  TTimerId hintTimer_ = 0;
  THintWindow* hintWindow_ = nullptr;
  int modalLevel_ = 0;
  int nextFilter_ = 1;
  std::vector<std::pair<int, TMessageFilter>> filters_;
};

// A small window that shows a hint text.
class THintWindow : public TCustomControl {
  RP_DECLARE_CLASS(THintWindow)
public:
  explicit THintWindow(TComponent* owner);
  // Size the text needs (with margins), at most maxWidth wide.
  TRect CalcHintRect(int maxWidth, const AnsiString& hint);
  void ActivateHint(TRect rect, const AnsiString& hint);
  void ReleaseHandle();

protected:
  void Paint() override;
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
};

// The process's application and screen objects (created on first use, like the platform's
// globals; they live until the process ends).
TApplication* Application();
TScreen* Screen();
// The same without creating them (nullptr before first use).
TApplication* ExistingApplication();
TScreen* ExistingScreen();
// Frees the application and screen objects (a library does at unload, so that nothing it made
// outlives it); the next use creates them anew.
void FreeApplicationAndScreen();

// The hourglass while a long step runs, the normal cursor afterwards (also when the step fails).
struct TBusyCursor {
  TBusyCursor() { Screen()->SetCursor(crHourGlass); }
  ~TBusyCursor() { Screen()->SetCursor(crDefault); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Thread hand-over: queues Call for the GUI thread, whose next message processing runs it (so a
// GUI thread waiting with HandleMessage wakes up). The one call of the layer that other threads
// may make, once the GUI thread has made one first (an empty Call does only that): the queue's
// receiver lives on the thread that made the first call.
void QueueGuiThreadCall(std::function<void()> call);

// Hooks of the modal driver (ModalDriver.h installs them): a form has just been shown (modal or
// not), and a message box is about to show (an answer replaces it).
namespace ui_hooks {
extern std::function<void(TCustomForm* form, bool modal)> FormShown;
extern std::function<bool(const AnsiString& text, const AnsiString& caption, unsigned flags,
                          int& answer)>
    MessageBoxShown;
// A wait for the user's input starts (true) or ends (false): a message loop's wait, a message
// box, a common dialog. The plug-in keeps that time off a running script's time limit.
extern std::function<void(bool started)> ModalLoopChanged;
// A key going down in a control, before the control sees it: True when a shortcut (an action
// list's) took it (the action unit installs it).
extern std::function<bool(TWinControl* control, int virtualKey, TShiftState shift)> ShortCutKey;
// The application's message loop went idle (the action unit's idle update).
extern std::function<void()> ActionIdle;
} // namespace ui_hooks

// The form a control sits on (nullptr when none).
TCustomForm* GetParentForm(const TControl* control);
// Like GetParentForm, raising EInvalidOperation "Steuerelement '%s' hat kein übergeordnetes
// Fenster" when there is none.
TCustomForm* ValidParentForm(const TControl* control);
