// Focus manager, key pipeline and modal forms driven by the modal driver.
#include "platform/ui/Forms.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include "platform/rtl/Files.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdio>

// A dialog of its own class, so that driver rules can name it.
class TTestDialog : public TForm {
  RP_DECLARE_CLASS(TTestDialog)
public:
  explicit TTestDialog(TComponent* owner) : TForm(owner) {
    SetCaption("Test");
    SetClientSize(260, 120);
    Info = new TLabel(this);
    Info->SetName("Info");
    Info->SetParent(this);
    Info->SetCaption("Breite");
    Edit = new TEdit(this);
    Edit->SetName("DB");
    Edit->SetParent(this);
    Edit->SetBounds(10, 30, 100, 21);
    Ok = new TButton(this);
    Ok->SetName("OK");
    Ok->SetParent(this);
    Ok->SetCaption("OK");
    Ok->SetBounds(10, 80, 75, 25);
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = new TButton(this);
    Cancel->SetName("Abbrechen");
    Cancel->SetParent(this);
    Cancel->SetBounds(100, 80, 75, 25);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Edit->OnChange = TNotifyEvent(this, [this](TObject*) { ++Changes; });
    OnCloseQuery = TCloseQueryEvent(this, [this](TObject*, bool& canClose) {
      ++CloseQueries;
      canClose = ModalResult() != mrOk || !Edit->Text().empty();
    });
    DoCreate();
  }
  TLabel* Info;
  TEdit* Edit;
  TButton* Ok;
  TButton* Cancel;
  int Changes = 0;
  int CloseQueries = 0;
};
RP_IMPLEMENT_CLASS(TTestDialog, TForm) {}

namespace {

class FormsTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

// Sends one key (down, its character, up) to the focused control as the keyboard would.
void Press(int vk, char ch = 0) {
  TWinControl* target = FindControl(GetFocus());
  ASSERT_NE(target, nullptr);
  Application()->ProcessKey(target, vk, ch != 0 ? AnsiString(1, ch) : AnsiString(), true, false);
  TWinControl* now = FindControl(GetFocus());
  Application()->ProcessKey(now != nullptr ? now : target, vk, AnsiString(), false, false);
}

TEST_F(FormsTest, WindowsOfAFormFreedOutsideAnyEventGoWithTheNextLoopPass) {
  // A host that runs no Qt loop frees its dialogs after their modal loop: their windows must
  // not pile up.
  QPointer<QWidget> formWindow, editWindow;
  {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    formWindow = form.Widget();
    editWindow = edit->Widget();
    form.Hide();
  }
  ASSERT_FALSE(editWindow.isNull()); // deleted later: a window may go inside its own event
  Application()->ProcessMessages();
  EXPECT_TRUE(formWindow.isNull());
  EXPECT_TRUE(editWindow.isNull());
}

TEST_F(FormsTest, TheWindowManagerGetsTheBorderIconsAndSizeLimits) {
  // What the window manager offers in the title bar and lets the mouse do with the frame.
  const struct {
    TFormBorderStyle Style;
    TBorderIcons Icons;
    bool Fixed, Minimize, Maximize, Close;
  } cases[] = {
      {bsDialog, {biSystemMenu, biMinimize, biMaximize}, true, false, false, true},
      {bsDialog, {}, true, false, false, false},
      {bsSingle, {biSystemMenu, biMinimize, biMaximize}, true, true, false, true},
      {bsSizeable, {biSystemMenu, biMaximize}, false, false, true, true},
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Style);
    TForm form(nullptr);
    form.SetBorderStyle(c.Style);
    form.SetBorderIcons(c.Icons);
    form.SetClientSize(300, 200);
    form.Show();
    QWidget* w = form.Widget();
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.Fixed);
    if (c.Fixed) {
      EXPECT_EQ(w->maximumSize(), QSize(300, 200));
    }
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.Minimize);
    EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.Maximize);
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.Close);
    // A fixed window follows a new size that the program sets.
    form.SetClientSize(320, 210);
    if (c.Fixed) {
      EXPECT_EQ(w->minimumSize(), QSize(320, 210));
    }
    EXPECT_EQ(w->size(), QSize(320, 210));
    form.Hide();
  }
  // A sizeable form's constraints are the window's limits, its frame left out.
  TForm form(nullptr);
  form.SetBounds(0, 0, 700, 570);
  form.Constraints()->SetMinWidth(694);
  form.Constraints()->SetMinHeight(562);
  form.Constraints()->SetMaxWidth(1000);
  form.Show();
  const TRect frame = form.WindowFrame();
  EXPECT_EQ(form.Widget()->minimumSize(),
            QSize(694 - frame.Left - frame.Right, 562 - frame.Top - frame.Bottom));
  EXPECT_EQ(form.Widget()->maximumWidth(), 1000 - frame.Left - frame.Right);
  EXPECT_EQ(form.Widget()->maximumHeight(), QWIDGETSIZE_MAX);
  form.Hide();
}

TEST_F(FormsTest, ModalDialogDrivenToTheEnd) {
  auto driver = TModalDriver::FromText(
      "# first Return is refused by CloseQuery (empty field), then typed and accepted\n"
      "TTestDialog: expect Info~Breite; key Return; set DB=42; expect DB~42; key Return\n");
  std::vector<AnsiString> captured;
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  TTestDialog dialog(nullptr);
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(dialog.Edit->Text(), "42");
  EXPECT_EQ(dialog.Changes, 2); // one change per typed character
  EXPECT_EQ(dialog.CloseQueries, 2);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(driver->Succeeded()) << (driver->Failures().empty() ? "" : driver->Failures()[0]);
  EXPECT_EQ(driver->Handled(), (std::vector<AnsiString>{"TTestDialog"}));
}

// A window opened while a modal form runs (a colour picker, a modeless dialog) takes the mouse,
// as on the platform, whose modal loop disables only the windows that were there before it.
TEST_F(FormsTest, AWindowOpenedDuringAModalLoopTakesInput) {
  TForm dialog(nullptr);
  dialog.SetBounds(100, 100, 300, 200);
  TForm* picker = nullptr;
  int presses = 0;
  dialog.OnShow = TNotifyEvent(nullptr, [&](TObject*) {
    QTimer::singleShot(0, [&] {
      picker = new TForm(&dialog);
      picker->SetBorderStyle(bsNone);
      picker->SetBounds(150, 150, 80, 60);
      picker->OnMouseDown =
          TMouseEvent(nullptr, [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; });
      picker->Show();
      QTest::mouseClick(picker->Widget()->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
      dialog.SetModalResult(mrOk);
    });
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(presses, 1);
}

TEST_F(FormsTest, EscapeCancelsAndClickPressesButtons) {
  auto driver =
      TModalDriver::FromText("TTestDialog: key Escape\nTTestDialog: set DB=x; click OK\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->Install();
  {
    TTestDialog dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
  }
  {
    TTestDialog dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(dialog.Edit->Text(), "x");
  }
  EXPECT_TRUE(driver->Succeeded());
}

TEST_F(FormsTest, UnexpectedFormsAreClosedAndReportedAndExpectationsFail) {
  auto driver = TModalDriver::FromText("TTestDialog: expect Info~Hoehe; capture; result 2\n");
  std::vector<AnsiString> captured;
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  {
    TTestDialog dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
  }
  ASSERT_EQ(driver->Failures().size(), 1u);
  EXPECT_NE(driver->Failures()[0].find("Breite"), AnsiString::npos);
  ASSERT_GE(captured.size(), 3u);
  EXPECT_EQ(captured[0], "form TTestDialog \"Test\"");
  EXPECT_EQ(captured[1], "  Info: Breite");
  {
    TTestDialog second(nullptr); // no rule left for a second showing
    EXPECT_EQ(second.ShowModal(), mrCancel);
  }
  ASSERT_EQ(driver->UnexpectedForms().size(), 1u);
  EXPECT_FALSE(driver->Succeeded());
}

TEST_F(FormsTest, WatchdogEndsAStuckModalLoop) {
  auto driver = TModalDriver::FromText("TTestDialog: capture\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->WatchdogMilliseconds = 20; // the only real-time wait: nothing else would end the loop
  driver->Install();
  TTestDialog dialog(nullptr);
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  ASSERT_EQ(driver->Failures().size(), 1u);
  EXPECT_NE(driver->Failures()[0].find("watchdog"), AnsiString::npos);
}

TEST_F(FormsTest, MessageBoxesAnsweredByRule) {
  auto driver = TModalDriver::FromText("MessageBox: expect Text~Fehler; result 6\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->Install();
  EXPECT_EQ(MessageBox(nullptr, "Fehler beim Lesen", "Titel", MB_YESNO), IDYES);
  // The next box has no rule: the cautious answer, reported.
  EXPECT_EQ(MessageBox(nullptr, "Noch einmal?", "Titel", MB_YESNO), IDNO);
  EXPECT_EQ(driver->UnexpectedForms().size(), 1u);
  driver->Uninstall();
  // Without a driver the platform services answer.
  services->MessageBoxAnswers.push_back(IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Hallo", "Titel", MB_OKCANCEL), IDOK);
  EXPECT_EQ(services->MessageBoxes.back().Text, "Hallo");
}

// A message box is one wait for the user; a modal form's loop announces each of its waits for
// input, so that the code its events run in between is not taken for the user's time.
TEST_F(FormsTest, WaitsForTheUserAreAnnouncedAtTheirStartAndEnd) {
  std::vector<bool> announced;
  ui_hooks::ModalLoopChanged = [&](bool started) { announced.push_back(started); };
  services->MessageBoxAnswers.push_back(IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Hallo", "Titel", MB_OKCANCEL), IDOK);
  auto driver = TModalDriver::FromText("TTestDialog: set DB=1; key Return\n");
  driver->Install();
  TTestDialog dialog(nullptr);
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  driver->Uninstall();
  ui_hooks::ModalLoopChanged = nullptr;
  ASSERT_GE(announced.size(), 4u);
  EXPECT_EQ(announced.size() % 2, 0u);
  for (std::size_t i = 0; i < announced.size(); ++i)
    EXPECT_EQ(announced[i], i % 2 == 0) << i;
}

TEST_F(FormsTest, DriverRulesParse) {
  auto rules = ParseDriverRules("A: set X=1\\;2 # note; key Tab\n\n*: wait 10; result 1\n");
  ASSERT_EQ(rules.size(), 2u);
  ASSERT_EQ(rules[0].Actions.size(), 1u); // the comment swallows the rest of the line
  EXPECT_EQ(rules[0].Actions[0].Text, "1;2");
  EXPECT_EQ(rules[1].FormClass, "*");
  EXPECT_EQ(rules[1].Actions[0].Number, 10);
  EXPECT_EQ(rules[1].Line, 3);
  for (const char* bad : {"no colon here", "A: jump X", "A: set X", "A: key Nope", "A: wait x",
                          "A B: capture", ": capture", "A: click"})
    EXPECT_THROW(ParseDriverRules(bad), EDriverRuleError) << bad;
  // German texts of the rules file (UTF-8) become the system's 1252.
  auto german = ParseDriverRules("A: expect L~Höhe\n");
  EXPECT_EQ(german[0].Actions[0].Text, "H\xF6he");
}

// ---------------------------------------------------------------------------------------------

TEST_F(FormsTest, KeyPipelineOrder) {
  TTestDialog form(nullptr);
  std::vector<std::string> log;
  form.SetKeyPreview(true);
  form.OnKeyDown = TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) {
    log.push_back("form down " + std::to_string(key));
    if (key == VK_F2) key = 0; // swallowed by the preview
  });
  form.OnKeyPress = TKeyPressEvent(
      nullptr, [&](TObject*, char& key) { log.push_back(std::string("form press ") + key); });
  form.OnKeyUp = TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) {
    log.push_back("form up " + std::to_string(key));
  });
  form.Edit->OnKeyDown = TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) {
    log.push_back("edit down " + std::to_string(key));
  });
  form.Edit->OnKeyPress = TKeyPressEvent(
      nullptr, [&](TObject*, char& key) { log.push_back(std::string("edit press ") + key); });
  form.Edit->OnKeyUp = TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) {
    log.push_back("edit up " + std::to_string(key));
  });
  form.Show();
  form.Edit->SetFocus();
  ASSERT_EQ(FindControl(GetFocus()), form.Edit);

  Press('A', 'a');
  EXPECT_EQ(log, (std::vector<std::string>{"form down 65", "edit down 65", "form press a",
                                           "edit press a", "form up 65", "edit up 65"}));
  EXPECT_EQ(form.Edit->Text(), "a");

  // A key the preview swallows never reaches the control's key-down.
  log.clear();
  Press(VK_F2);
  EXPECT_EQ(log, (std::vector<std::string>{"form down 113", "form up 113", "edit up 113"}));

  // Tab is a dialog key: the focus moves before any key-down event.
  log.clear();
  Press(VK_TAB, '\t');
  EXPECT_EQ(FindControl(GetFocus()), form.Ok);
  EXPECT_EQ(log, (std::vector<std::string>{"form up 9"}));

  // Return on a focused button presses that button, not through the key events.
  log.clear();
  Press(VK_RETURN, '\r');
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "form down 13") == log.end());
  form.Hide();
}

// A field that keeps the focus while it is empty, as exit validation does.
class TRequiredEdit : public TEdit {
public:
  using TEdit::TEdit;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_EXIT && Text().empty()) {
      SetFocus(); // refuse: take the focus back; the platform's exit does not run
      return;
    }
    TEdit::Dispatch(m);
  }
};

TEST_F(FormsTest, FocusChangeRefusedByExitValidation) {
  TForm form(nullptr);
  auto* required = new TRequiredEdit(&form);
  required->SetParent(&form);
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetTop(40);
  int exits = 0, enters = 0;
  required->OnExit = TNotifyEvent(nullptr, [&](TObject*) { ++exits; });
  other->OnEnter = TNotifyEvent(nullptr, [&](TObject*) { ++enters; });
  form.Show();
  EXPECT_EQ(form.ActiveControl(), required); // the first tab stop
  other->SetFocus();
  EXPECT_EQ(FindControl(GetFocus()), required);
  EXPECT_EQ(form.ActiveControl(), required);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(enters, 0);
  required->SetText("ok");
  other->SetFocus();
  EXPECT_EQ(FindControl(GetFocus()), other);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(Screen()->ActiveControl(), other);
  // A hidden or disabled control cannot take the focus.
  required->SetEnabled(false);
  EXPECT_THROW(required->SetFocus(), EInvalidOperation);
  form.Hide();
}

TEST_F(FormsTest, TimerRunsOnTheServicesClock) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(100);
  timer.OnTimer = TNotifyEvent(nullptr, [&](TObject*) { ++ticks; });
  services->Advance(350);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(false);
  services->Advance(500);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(true);
  services->Advance(100);
  EXPECT_EQ(ticks, 4);
}

TEST_F(FormsTest, PaintedFormPixels) {
  TForm form(nullptr);
  form.SetClientSize(200, 100);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 80, 40);
  panel->SetCaption("");
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetLeft(100);
  label->SetTop(20);
  label->SetCaption("Text");
  label->Font()->SetColor(clRed);
  form.Show();
  TBitmap image;
  GrabWindow(&form, image);
  auto rgb = [&](int x, int y) { return image.PixelRGB(x, y); };
  const std::uint32_t face = 0xD4D0C8, white = 0xFFFFFF, shadow = 0x808080;
  EXPECT_EQ(rgb(5, 5), face);     // the form's colour
  EXPECT_EQ(rgb(10, 10), white);  // the panel's raised bevel: light top-left
  EXPECT_EQ(rgb(89, 49), shadow); // dark bottom-right
  EXPECT_EQ(rgb(50, 30), face);
  bool red = false;
  for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
    for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
      red |= rgb(x, y) == 0xFF0000;
  EXPECT_TRUE(red);
  EXPECT_GT(label->Width(), 10); // sized to its caption
  form.Hide();
}

} // namespace

namespace {

TEST_F(FormsTest, EditTypingThroughTheKeyPipelineAndItsPicture) {
  TForm form(nullptr);
  form.SetClientSize(200, 60);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 120, 21);
  int changes = 0;
  edit->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  form.Show();
  edit->SetFocus();
  for (char c : std::string("abc"))
    Press(c - 'a' + 'A', c);
  EXPECT_EQ(edit->Text(), "abc");
  Press(VK_BACK, '\b');
  EXPECT_EQ(edit->Text(), "ab");
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelText(), "a");
  Press(VK_DELETE);
  EXPECT_EQ(edit->Text(), "b");
  EXPECT_EQ(changes, 5);
  edit->SetReadOnly(true);
  Press('X', 'x');
  EXPECT_EQ(edit->Text(), "b");
  // Setting the text in code reports a change too, as the platform's edit does.
  edit->SetText("Wert");
  EXPECT_EQ(changes, 6);

  TBitmap image;
  GrabWindow(&form, image);
  // The sunken client edge: shadow at the outer top-left, highlight at the outer bottom-right.
  EXPECT_EQ(image.PixelRGB(10, 10), 0x808080u);
  EXPECT_EQ(image.PixelRGB(129, 10 + edit->Height() - 1), 0xFFFFFFu);
  bool ink = false;
  for (int y = 13; y < 28; ++y)
    for (int x = 13; x < 60; ++x)
      ink |= image.PixelRGB(x, y) == 0u;
  EXPECT_TRUE(ink);
  form.Hide();
}

TEST_F(FormsTest, MouseReachesGraphicChildrenAndEnterLeaveFollow) {
  TForm form(nullptr);
  form.SetLeft(100);
  form.SetTop(100);
  form.SetClientSize(200, 100);
  auto* label = new TLabel(&form);
  label->SetName("Hinweis");
  label->SetParent(&form);
  label->SetBounds(20, 20, 60, 20);
  label->SetAutoSize(false);
  label->SetCaption("Klick");
  int clicks = 0, enters = 0, leaves = 0;
  label->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  label->OnMouseEnter = TNotifyEvent(nullptr, [&](TObject*) { ++enters; });
  label->OnMouseLeave = TNotifyEvent(nullptr, [&](TObject*) { ++leaves; });
  form.Show();
  // Mouse messages to the form's window at the label's place go to the label.
  LPARAM at = MakeLParam(30, 25);
  SendMessage(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(GetCaptureControl(), label);                            // captured on the press
  SendMessage(form.Handle(), WM_LBUTTONUP, 0, MakeLParam(150, 80)); // released outside: no click
  EXPECT_EQ(clicks, 0);
  SendMessage(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(form.Handle(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetCaptureControl(), nullptr);

  Application()->MouseMoved(label->ClientToScreen(Point(5, 5)));
  EXPECT_EQ(Application()->MouseControl(), label);
  EXPECT_EQ(enters, 1);
  Application()->MouseMoved(form.ClientToScreen(Point(150, 80)));
  EXPECT_EQ(Application()->MouseControl(), &form);
  EXPECT_EQ(leaves, 1);
  form.Hide();
}

} // namespace

namespace {

TEST_F(FormsTest, FormsBuiltThroughPublishedProperties) {
  // What a script does: create by class, set published properties, show modally.
  auto* form = dynamic_cast<TForm*>(TForm::StaticClass()->Create(nullptr));
  ASSERT_NE(form, nullptr);
  SetPropValue(form, "Caption", Variant(AnsiString("Skript")));
  auto* button = dynamic_cast<TButton*>(TButton::StaticClass()->Create(form));
  ASSERT_NE(button, nullptr);
  button->SetName("B");
  button->SetParent(form);
  SetPropValue(button, "ModalResult", Variant(mrOk));
  SetPropValue(button, "Caption", Variant(AnsiString("OK")));
  int queries = 0;
  SetMethodProp(form, "OnCloseQuery",
                std::any(TCloseQueryEvent(nullptr, [&](TObject*, bool& canClose) {
                  canClose = ++queries > 1; // the first close is refused
                })));
  auto driver = TModalDriver::FromText("TForm: expect B~OK; click B; click B\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->Install();
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(form->Caption(), "Skript");
  EXPECT_EQ(VarToStr(GetPropValue(button, "Caption")), "OK");
  EXPECT_TRUE(driver->Succeeded());
  delete form; // frees the button with it
}

} // namespace

namespace {

// A 16 x 16 cursor file (32-bit picture) with its hot spot at (3, 5).
std::string CursorFile() {
  auto le16 = [](std::string& s, int v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
  };
  auto le32 = [&](std::string& s, std::uint32_t v) {
    le16(s, int(v & 0xFFFF));
    le16(s, int(v >> 16));
  };
  std::string image;
  le32(image, 40);
  le32(image, 16);
  le32(image, 32); // XOR and AND halves
  le16(image, 1);
  le16(image, 32);
  for (int i = 0; i < 6; ++i)
    le32(image, 0);
  for (int i = 0; i < 16 * 16; ++i)
    le32(image, 0xFF0000FFu); // opaque blue
  image.append(16 * 4, '\0'); // AND mask
  std::string file;
  le16(file, 0);
  le16(file, 2); // cursor
  le16(file, 1);
  file.push_back(16);
  file.push_back(16);
  file.push_back(0);
  file.push_back(0);
  le16(file, 3); // hot spot
  le16(file, 5);
  le32(file, static_cast<std::uint32_t>(image.size()));
  le32(file, 22);
  return file + image;
}

std::string Animated(const std::string& frame) {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char(v >> 24)};
  };
  std::string anih = "anih" + le32(36) + std::string(36, '\0');
  std::string list = "LIST" + le32(static_cast<std::uint32_t>(4 + 8 + frame.size())) + "fram" +
                     "icon" + le32(static_cast<std::uint32_t>(frame.size())) + frame;
  std::string body = "ACON" + anih + list;
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(FormsTest, CursorsLoadFromCursorAndAnimatedFiles) {
  const TestFolder folder;
  for (const auto& [name, content] : {std::pair{std::string("busy.cur"), CursorFile()},
                                      {std::string("busy.ani"), Animated(CursorFile())}}) {
    folder.Write(name, content);
    const std::string path = folder.Native() + "/" + name;
    EXPECT_TRUE(Screen()->LoadCursorFromFile(-4995, FromNativePath(path))) << name;
    const TScreen::TCursorImage* image = Screen()->CursorImage(-4995);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->HotSpot, (TPoint{3, 5}));
    EXPECT_EQ(image->Image->Width(), 16);
  }
  EXPECT_TRUE(Screen()->HasCursor(-4995));
  EXPECT_FALSE(Screen()->HasCursor(-4994));
  EXPECT_FALSE(Screen()->LoadCursorFromFile(-4994, "no such file.ani"));
  EXPECT_FALSE(Screen()->HasCursor(-4994));
  Screen()->SetCursor(-4995);
  EXPECT_EQ(Screen()->Cursor(), -4995);
  Screen()->SetCursor(crDefault);
}

} // namespace

namespace {

TEST_F(FormsTest, DrivenRunsAnswerDesktopDialogs) {
  // A driven run never waits for a person: the desktop services ask the driver first.
  auto desktop = CreateDesktopPlatformServices();
  auto driver = TModalDriver::FromText("TOpenDialog: set FileName=/tmp/Preise.xls; result 1\n"
                                       "MessageBox: result 7\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->Install();
  TFileDialogRequest request;
  request.Title = "Raster";
  EXPECT_TRUE(desktop->ExecuteFileDialog(request));
  EXPECT_EQ(request.FileName, FromNativePath("/tmp/Preise.xls"));
  request.Kind = TFileDialogKind::Save; // no rule: cancelled and reported
  EXPECT_FALSE(desktop->ExecuteFileDialog(request));
  EXPECT_EQ(desktop->MessageBox("Frage?", "T", MB_YESNO), IDNO);
  EXPECT_EQ(driver->UnexpectedForms().size(), 1u);
}

} // namespace

namespace {

// A form's Width and Height are its outer window: the client area plus the frame and caption of
// its border style.
TEST_F(FormsTest, OuterSizeIsTheClientAreaPlusTheFrameOfTheBorderStyle) {
  struct Case {
    TFormBorderStyle style;
    int frameWidth, frameHeight;
  } cases[] = {
      {bsNone, 0, 0},      {bsSingle, 6, 25},     {bsDialog, 6, 25},
      {bsSizeable, 8, 27}, {bsToolWindow, 6, 22}, {bsSizeToolWin, 8, 24},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetClientSize(400, 300);
    EXPECT_EQ(form.Width(), 400 + c.frameWidth) << "style " << c.style;
    EXPECT_EQ(form.Height(), 300 + c.frameHeight) << "style " << c.style;
    form.SetWidth(500);
    form.SetHeight(350);
    EXPECT_EQ(form.ClientWidth(), 500 - c.frameWidth) << "style " << c.style;
    EXPECT_EQ(form.ClientHeight(), 350 - c.frameHeight) << "style " << c.style;
  }
}

TEST_F(FormsTest, FrameChangesKeepTheSizeLastGivenAndConstraintsLimitTheOuterSize) {
  TForm byClient(nullptr);
  byClient.SetClientSize(400, 300);
  byClient.SetBorderStyle(bsDialog);
  EXPECT_EQ(byClient.ClientWidth(), 400);
  EXPECT_EQ(byClient.ClientHeight(), 300);
  EXPECT_EQ(byClient.Width(), 406);
  byClient.SetBorderIcons({biSystemMenu});
  EXPECT_EQ(byClient.ClientHeight(), 300);

  TForm byOuter(nullptr);
  auto* panel = new TPanel(&byOuter);
  panel->SetParent(&byOuter);
  panel->SetAlign(alClient);
  byOuter.SetBounds(0, 0, 400, 300);
  byOuter.SetBorderStyle(bsToolWindow);
  EXPECT_EQ(byOuter.Width(), 400);
  EXPECT_EQ(byOuter.ClientWidth(), 394);
  EXPECT_EQ(byOuter.ClientHeight(), 278);
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 394, 278)); // laid out in the new client area
  byOuter.SetBorderStyle(bsNone);
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 400, 300));

  TForm limited(nullptr);
  limited.Constraints()->SetMaxWidth(300);
  limited.Constraints()->SetMinHeight(200);
  limited.SetClientSize(400, 100);
  EXPECT_EQ(limited.Width(), 300);
  EXPECT_EQ(limited.ClientWidth(), 292);
  EXPECT_EQ(limited.Height(), 200);
  EXPECT_EQ(limited.ClientHeight(), 173);
}

// A screen scaled by 2 (1920 x 1080 shown as 960 x 540): a form made for a larger screen fits
// the work area when it shows, its edges and what is anchored there in reach, and the window
// manager is never told a minimum that the screen cannot hold.
TEST_F(FormsTest, AFormLargerThanTheWorkAreaShowsShrunkToItAsFarAsItsMinimumAllows) {
  services->MonitorList = {{0, Rect(0, 0, 960, 540), Rect(0, 0, 960, 540), true, 192}};
  struct Case {
    TFormBorderStyle Style;
    TPosition Position;
    int MinWidth, MinHeight; // of the constraints
    TRect Given, Shown;
  };
  const Case cases[] = {
      {bsSizeable, poScreenCenter, 0, 0, Bounds(20, 10, 1100, 620), Rect(0, 0, 960, 540)},
      {bsSizeable, poScreenCenter, 694, 562, Bounds(20, 10, 700, 600), Bounds(130, 0, 700, 540)},
      {bsSizeable, poDesigned, 400, 300, Bounds(20, 10, 1100, 620), Rect(0, 0, 960, 540)},
      {bsDialog, poScreenCenter, 0, 0, Bounds(20, 10, 1100, 620), Rect(0, 0, 960, 540)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style) * 10 + static_cast<int>(c.Position));
    TForm form(nullptr);
    form.SetBorderStyle(c.Style);
    form.SetPosition(c.Position);
    form.Constraints()->SetMinWidth(c.MinWidth);
    form.Constraints()->SetMinHeight(c.MinHeight);
    form.SetBoundsRect(c.Given);
    auto* bottom = new TPanel(&form);
    bottom->SetParent(&form);
    bottom->SetAlign(alBottom);
    bottom->SetHeight(40);
    form.Show();
    EXPECT_EQ(form.BoundsRect(), c.Shown);
    const TRect frame = form.WindowFrame();
    EXPECT_EQ(bottom->Top() + bottom->Height(), form.Height() - frame.Top - frame.Bottom);
    EXPECT_LE(form.Widget()->minimumWidth(), 960 - frame.Left - frame.Right);
    EXPECT_LE(form.Widget()->minimumHeight(), 540 - frame.Top - frame.Bottom);
    form.Hide();
  }
}

TEST_F(FormsTest, TheWindowsClientAreaLiesInsideTheModelsFrame) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetAlign(alClient);
  form.SetBounds(100, 50, 400, 300);
  form.Show();
  QWidget* window = form.Widget();
  EXPECT_EQ(window->geometry(), QRect(104, 73, 392, 273));
  TRect r;
  ASSERT_TRUE(GetWindowRect(form.Handle(), r));
  EXPECT_EQ(r, Bounds(100, 50, 400, 300));
  ASSERT_TRUE(GetClientRect(form.Handle(), r));
  EXPECT_EQ(r, Rect(0, 0, 392, 273));
  EXPECT_EQ(form.ClientToScreen(Point(0, 0)), Point(104, 73));
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 392, 273));

  // Moved and resized from outside, the window's place comes back into the model.
  window->setGeometry(204, 173, 300, 200);
  Application()->ProcessMessages();
  EXPECT_EQ(form.BoundsRect(), Bounds(200, 150, 308, 227));
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 300, 200));

  // Centred with the outer size on the 1024 x 738 work area.
  form.Hide();
  form.SetPosition(poScreenCenter);
  form.Show();
  EXPECT_EQ(form.BoundsRect(), Bounds(358, 255, 308, 227));
  EXPECT_EQ(window->geometry(), QRect(362, 278, 300, 200));

  // Maximized: the frame just outside the work area, the caption inside it.
  form.SetWindowState(wsMaximized);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.BoundsRect(), Rect(-4, -4, 1028, 742));
  EXPECT_EQ(form.ClientHeight(), 738 - 19);
  EXPECT_EQ(window->geometry(), QRect(0, 19, 1024, 719));
  form.SetWindowState(wsNormal);
  EXPECT_EQ(form.BoundsRect(), Bounds(358, 255, 308, 227));
  form.Hide();
}

} // namespace
