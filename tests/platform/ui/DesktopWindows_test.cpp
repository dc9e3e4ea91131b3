// Desktop windows (popups, balloons, drop-down lists) on modal forms, click-through, pointer
// grab, and the window messages the controls rely on, driven through Qt's input path.
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A popup window of a control: a desktop window at Left/Top in screen coordinates.
class TTestPopup : public TCustomControl {
public:
  // Starts hidden, so each test decides when the popup window appears by calling Show.
  explicit TTestPopup(TComponent* owner) : TCustomControl(owner) { SetVisible(false); }
  // Any value other than HTCLIENT makes WndProc answer WM_NCHITTEST with it instead of the default
  // handling; the click-through cases set HTTRANSPARENT here.
  LRESULT HitTestAnswer = HTCLIENT;
  LRESULT MouseActivateAnswer = 0; // 0: the default handling
  HCURSOR CursorAnswer = 0;        // 0: the default cursor
  // Every message number WndProc receives, in arrival order; tests clear it before a step to count
  // only what that step sends.
  std::vector<unsigned> Messages;
  // Counts occurrences of one message number in the log, e.g. Count(CM_SHOWINGCHANGED) is 1 right
  // after Show on a cleared log.
  int Count(unsigned msg) const {
    return static_cast<int>(std::count(Messages.begin(), Messages.end(), msg));
  }
  // Logs first, so messages answered by the overrides below still appear in Messages; each
  // override sets its own Result and returns early, and every other message, or an override left
  // at its default value, goes on to TCustomControl::WndProc.
  void WndProc(TMessage& m) override {
    Messages.push_back(m.Msg);
    if (m.Msg == WM_NCHITTEST && HitTestAnswer != HTCLIENT) {
      m.Result = HitTestAnswer;
      return;
    }
    if (m.Msg == WM_MOUSEACTIVATE && MouseActivateAnswer != 0) {
      m.Result = MouseActivateAnswer;
      return;
    }
    if (m.Msg == WM_SETCURSOR && CursorAnswer != 0) {
      // The cursor is set here and Result 1 reports the query as handled, so the default handling
      // does not put back its own cursor.
      SetCursor(CursorAnswer);
      m.Result = 1;
      return;
    }
    TCustomControl::WndProc(m);
  }

protected:
  // Returning true makes this control a top-level window rather than a child of its parent's
  // window; the first test checks this with isWindow.
  bool DesktopWindow() const override { return true; }
};

class DesktopWindowsTest : public ::testing::Test {
protected:
  // Installed for each test's lifetime; the timer test uses these services to advance time.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

// A click through the window system (the path Qt blocks for windows under a modal form).
void ClickWindow(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  // QTest::mouseClick on a QWindow takes coordinates relative to that window, so the widget point
  // is mapped to its top-level window first.
  QTest::mouseClick(widget->window()->windowHandle(), button, Qt::NoModifier,
                    widget->mapTo(widget->window(), at));
}

TEST_F(DesktopWindowsTest, PopupsOfAModalFormTakeTheMouse) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* popup = new TTestPopup(&form);
  popup->SetParent(&form);
  popup->SetBounds(150, 150, 60, 40);
  int downs = 0;
  popup->OnMouseDown = TMouseEvent(nullptr, [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    // Counts only presses that arrive at client point (5,6), the point clicked below, so a press
    // delivered with wrong coordinates leaves downs at 0.
    downs += x == 5 && y == 6;
  });
  bool ran = false;
  // ShowModal runs its own event loop and returns only once a modal result is set, so the checks
  // and the click are queued with a zero timer to run inside that loop; mrOk at the end closes it.
  QTimer::singleShot(0, [&] {
    ran = true;
    popup->Show();
    QWidget* w = popup->Widget();
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowHandle()->transientParent(), form.Widget()->windowHandle());
    ClickWindow(w, QPoint(5, 6));
    form.SetModalResult(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(ran);
  EXPECT_EQ(downs, 1);
  // The popup shows with its form only.
  EXPECT_FALSE(popup->Widget()->isVisible());
  form.Show();
  EXPECT_TRUE(popup->Widget()->isVisible());
  form.Hide();
}

TEST_F(DesktopWindowsTest, TransparentWindowsLetClicksThrough) {
  struct Case {
    const char* Name;
    bool StyleTransparent;
    LRESULT HitTest;
    int ClicksBelow;
  };
  // ClicksBelow also sets the expected WM_LBUTTONDOWN count on the balloon as 1 - ClicksBelow: the
  // click lands either on the button below or on the balloon, never on both.
  const Case cases[] = {
      {"opaque popup", false, HTCLIENT, 0},
      {"hit test answers transparent", false, HTTRANSPARENT, 1},
      {"click-through style", true, HTCLIENT, 1},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 120, 40);
    int clicks = 0;
    button->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
    auto* balloon = new TTestPopup(&form);
    balloon->SetParent(&form);
    balloon->HitTestAnswer = c.HitTest;
    balloon->SetInputTransparent(c.StyleTransparent);
    form.Show();
    // The balloon lies over the button's middle.
    TPoint buttonMiddle = button->ClientToScreen(Point(60, 20));
    // Point (60,20) is the middle of the 120x40 button, and the 40x20 balloon is placed with its
    // own centre (20,10) on it, so the click at (20,10) below hits the button's middle on screen.
    balloon->SetBounds(buttonMiddle.X - 20, buttonMiddle.Y - 10, 40, 20);
    balloon->Show();
    ClickWindow(balloon->Widget(), QPoint(20, 10));
    EXPECT_EQ(clicks, c.ClicksBelow) << c.Name;
    EXPECT_EQ(balloon->Count(WM_LBUTTONDOWN), 1 - c.ClicksBelow) << c.Name;
    form.Hide();
  }
}

TEST_F(DesktopWindowsTest, CaptureOfAPopupGrabsThePointer) {
  TForm form(nullptr);
  auto* popup = new TTestPopup(&form);
  popup->SetParent(&form);
  popup->SetBounds(10, 10, 50, 50);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  form.Show();
  popup->Show();
  // Capturing a desktop window makes it the Qt mouse grabber.
  SetCapture(popup->Handle());
  EXPECT_EQ(QWidget::mouseGrabber(), popup->Widget());
  // A capture of an ordinary child window is the layer's own business.
  SetCapture(button->Handle());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // Captures the popup again so that ReleaseCapture is shown to drop a real grab.
  SetCapture(popup->Handle());
  ReleaseCapture();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  form.Hide();
}

TEST_F(DesktopWindowsTest, WindowLifeMessages) {
  TForm form(nullptr);
  auto* panel = new TTestPopup(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 50, 50);
  EXPECT_EQ(panel->Count(WM_CREATE), 0); // windows come when needed
  form.Show();
  EXPECT_EQ(panel->Count(WM_CREATE), 1);
  EXPECT_EQ(panel->Count(CM_SHOWINGCHANGED), 0); // not visible itself
  // From here on the counts reflect only Show and the later Hide.
  panel->Messages.clear();
  panel->Show();
  EXPECT_EQ(panel->Count(CM_SHOWINGCHANGED), 1);
  EXPECT_EQ(panel->Count(WM_SHOWWINDOW), 1);
  form.Hide();
  // The count is cumulative since the clear: one from Show, one from Hide.
  EXPECT_EQ(panel->Count(CM_SHOWINGCHANGED), 2); // the form hid it
  panel->Messages.clear();
  panel->SetBounds(20, 20, 50, 50);
  // One SetBounds call delivers exactly one WM_WINDOWPOSCHANGED.
  ASSERT_EQ(panel->Count(WM_WINDOWPOSCHANGED), 1);
  // RecreateWnd destroys the window and creates it again; the log was cleared before SetBounds, so
  // each count is 1.
  panel->RecreateWnd();
  EXPECT_EQ(panel->Count(WM_DESTROY), 1);
  EXPECT_EQ(panel->Count(WM_CREATE), 1);
}

TEST_F(DesktopWindowsTest, MouseActivationAndCursorQueries) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* popup = new TTestPopup(&form);
  popup->SetParent(&form);
  popup->SetBounds(150, 150, 60, 40);
  form.Show();
  popup->Show();
  // Answering with MA_NOACTIVATEANDEAT discards the click after the activation query, so no
  // WM_LBUTTONDOWN follows.
  popup->MouseActivateAnswer = MA_NOACTIVATEANDEAT;
  ClickWindow(popup->Widget(), QPoint(5, 5));
  EXPECT_EQ(popup->Count(WM_MOUSEACTIVATE), 1);
  EXPECT_EQ(popup->Count(WM_LBUTTONDOWN), 0); // eaten
  // MA_NOACTIVATE passes the click on to the window without activating it.
  popup->MouseActivateAnswer = MA_NOACTIVATE;
  ClickWindow(popup->Widget(), QPoint(5, 5));
  EXPECT_EQ(popup->Count(WM_LBUTTONDOWN), 1);
  popup->CursorAnswer = LoadCursor(nullptr, IDC_HAND);
  QTest::mouseMove(popup->Widget()->windowHandle(), QPoint(8, 8));
  // A single move may query the cursor more than once, hence at least one.
  EXPECT_GE(popup->Count(WM_SETCURSOR), 1);
  EXPECT_EQ(popup->Widget()->cursor().shape(), Qt::PointingHandCursor);
  form.Hide();
}

TEST_F(DesktopWindowsTest, WindowTimersTickThroughTheQueue) {
  TForm form(nullptr);
  auto* panel = new TTestPopup(&form);
  panel->SetParent(&form);
  std::vector<WPARAM> ticks;
  // The filter sees messages as they leave the queue; for WM_TIMER the wParam is the timer id.
  int filter = Application()->AddMessageFilter([&](TMsg& msg) {
    if (msg.message == WM_TIMER) ticks.push_back(msg.wParam);
  });
  SetTimer(panel->Handle(), 7, 100, nullptr);
  // With a 100 ms interval, 250 ms of advanced time cover the ticks at 100 and 200, so id 7
  // arrives twice, both in the filter and in the window procedure.
  services->Advance(250);
  EXPECT_EQ(ticks, (std::vector<WPARAM>{7, 7}));
  EXPECT_EQ(panel->Count(WM_TIMER), 2);
  EXPECT_TRUE(KillTimer(panel->Handle(), 7));
  // After KillTimer, 300 more milliseconds bring no tick.
  services->Advance(300);
  EXPECT_EQ(ticks.size(), 2u);
  // A window's timers end with it.
  SetTimer(panel->Handle(), 8, 100, nullptr);
  // Timer 8 is still running when the window is deleted; the following 300 ms bring no tick from
  // it.
  delete panel;
  services->Advance(300);
  EXPECT_EQ(ticks.size(), 2u);
  Application()->RemoveMessageFilter(filter);
}

// Records the control and screen point of the last PopupFor call instead of showing a menu; tests
// reset Control to nullptr to see whether a call came.
class TTestMenu : public TComponent, public TContextPopupMenu {
public:
  using TComponent::TComponent;
  void PopupFor(TControl* control, TPoint screenPoint) override {
    Control = control;
    At = screenPoint;
  }
  TControl* Control = nullptr;
  TPoint At{0, 0};
};

TEST_F(DesktopWindowsTest, RightClickAsksForTheContextMenu) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 100, 30);
  TTestMenu menu(&form);
  form.SetPopupMenu(&menu);
  form.Show();
  // {-5,-5} stays only if the handler never runs.
  TPoint handledAt{-5, -5};
  button->OnContextPopup = TContextPopupEvent(nullptr, [&](TObject*, TPoint at, bool& handled) {
    handledAt = at;
    // Marking the request handled keeps the form's menu from being asked.
    handled = true;
  });
  // (7,8) is in the button's client coordinates, and the handler receives the point in those same
  // coordinates.
  ClickWindow(button->Widget(), QPoint(7, 8), Qt::RightButton);
  EXPECT_EQ(handledAt.X, 7);
  EXPECT_EQ(handledAt.Y, 8);
  EXPECT_EQ(menu.Control, nullptr);
  // Not handled by the button: its parent's popup menu opens at the point.
  button->OnContextPopup = TContextPopupEvent();
  ClickWindow(button->Widget(), QPoint(7, 8), Qt::RightButton);
  EXPECT_EQ(menu.Control, &form);
  // The menu receives the click point in screen coordinates.
  TPoint expected = button->ClientToScreen(Point(7, 8));
  EXPECT_EQ(menu.At.X, expected.X);
  EXPECT_EQ(menu.At.Y, expected.Y);
  form.Hide();
}

TEST_F(DesktopWindowsTest, TheKeyboardAsksForTheContextMenuAtNoPoint) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 100, 21);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 50, 100, 40);
  panel->SetTabStop(true);
  TTestMenu menu(&form);
  form.SetPopupMenu(&menu);
  form.Show();
  struct Case {
    TWinControl* focused;
    int key;
    unsigned modifiers;
    bool asks;
  };
  // Shift+F10 and the Apps key ask for the menu from an edit and from a panel with TabStop; plain
  // F10 does not.
  const Case cases[] = {{edit, VK_F10, ui_input::Shift, true},
                        {edit, VK_APPS, ui_input::NoModifier, true},
                        {panel, VK_F10, ui_input::Shift, true},
                        {panel, VK_APPS, ui_input::NoModifier, true},
                        {edit, VK_F10, ui_input::NoModifier, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Cleared per case so a call from an earlier case does not count.
    menu.Control = nullptr;
    TPoint handledAt{-5, -5};
    c.focused->OnContextPopup =
        TContextPopupEvent(nullptr, [&](TObject*, TPoint at, bool&) { handledAt = at; });
    c.focused->SetFocus();
    ui_input::Key(c.focused, c.key, c.modifiers);
    if (!c.asks) {
      EXPECT_EQ(menu.Control, nullptr);
      continue;
    }
    // A keyboard request carries (-1,-1) as its point, not a screen position.
    EXPECT_EQ(handledAt.X, -1);
    EXPECT_EQ(handledAt.Y, -1);
    // Not handled: the parent's menu opens at the top left corner of the focused control's
    // parent (the form here).
    EXPECT_EQ(menu.Control, &form);
    const TPoint corner = form.ClientToScreen(Point(0, 0));
    EXPECT_EQ(menu.At.X, corner.X);
    EXPECT_EQ(menu.At.Y, corner.Y);
  }
  form.Hide();
}

TEST_F(DesktopWindowsTest, AltLettersAreAcceleratorsNotTyping) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetTop(40);
  // The ampersand marks B as the button's accelerator.
  button->SetCaption("&Bestätigen");
  int clicks = 0;
  button->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  std::string sysChars;
  int filter = Application()->AddMessageFilter([&](TMsg& msg) {
    if (msg.message == WM_SYSCHAR) sysChars += static_cast<char>(msg.wParam);
  });
  form.Show();
  edit->SetFocus();
  edit->SetText("abc");
  edit->SetSelStart(3);
  // Alt+B goes to the form's window while the edit has focus and the caret is at the end of "abc".
  QTest::keyClick(form.Widget()->windowHandle(), Qt::Key_B, Qt::AltModifier);
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(sysChars, "b");
  EXPECT_EQ(clicks, 1);
  // The modal driver's key rule carries Alt characters the same way.
  auto driver = TModalDriver::FromText("TForm: key Alt+B; key Alt+x; result 1\n");
  driver->Install();
  TForm dialog(nullptr);
  auto* ok = new TButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetCaption("&Bitte");
  int dialogClicks = 0;
  ok->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++dialogClicks; });
  // Alt+B matches the B accelerator of this dialog's button and clicks it; Alt+x matches none, so
  // one click.
  dialog.ShowModal();
  EXPECT_EQ(dialogClicks, 1);
  // The first "b" comes from the Alt+B on the form above; the driver adds "B" and "x".
  EXPECT_EQ(sysChars, "bBx"); // "B" is Shift+B
  Application()->RemoveMessageFilter(filter);
  form.Hide();
}

TEST_F(DesktopWindowsTest, WheelReachesTheFocusedControlAndItsParents) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  edit->SetFocus();
  std::vector<std::pair<const char*, int>> seen;
  // Toggled between the two wheel events to decide whether the edit stops the event or lets it
  // reach the form.
  bool editHandles = true;
  edit->OnMouseWheel =
      TMouseWheelEvent(nullptr, [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        seen.push_back({"edit", delta});
        handled = editHandles;
      });
  form.OnMouseWheel =
      TMouseWheelEvent(nullptr, [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        seen.push_back({"form", delta});
        handled = true;
      });
  auto wheel = [&](int delta) {
    QPointF at(5, 5);
    // angleDelta (0, delta); 120 is one wheel notch.
    QWheelEvent e(at, form.Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the form's widget, yet the focused edit's handler runs first.
    QCoreApplication::sendEvent(form.Widget(), &e);
  };
  // The edit handles this one, so the form never sees it.
  wheel(-120);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, -120);
  editHandles = false;
  wheel(120);
  // The unhandled second event gives two more entries: the edit first, then the form.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_STREQ(seen[2].first, "form");
  EXPECT_EQ(seen[2].second, 120);
  form.Hide();
}

TEST_F(DesktopWindowsTest, DeactivatingTheProgramTakesTheKeyboardAway) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  edit->SetFocus();
  std::vector<unsigned> seen;
  TWndMethod previous = edit->WindowProc;
  // Wraps the window procedure to log focus messages and passes every message on to the previous
  // one, so the edit keeps working; the old procedure is put back at the end.
  edit->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_KILLFOCUS || m.Msg == WM_SETFOCUS) seen.push_back(m.Msg);
    previous(m);
  };
  int filter = Application()->AddMessageFilter([&](TMsg& msg) {
    if (msg.message == CM_DEACTIVATE || msg.message == CM_ACTIVATE) seen.push_back(msg.message);
  });
  // Sends Qt's application state events, inactive then active, as the window system would when the
  // user switches programs.
  QApplicationStateChangeEvent away(Qt::ApplicationInactive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &away);
  QApplicationStateChangeEvent back(Qt::ApplicationActive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &back);
  // Deactivation comes before the edit loses focus, and activation before it gets focus back.
  EXPECT_EQ(seen, (std::vector<unsigned>{CM_DEACTIVATE, WM_KILLFOCUS, CM_ACTIVATE, WM_SETFOCUS}));
  Application()->RemoveMessageFilter(filter);
  edit->WindowProc = previous;
  form.Hide();
}

} // namespace
