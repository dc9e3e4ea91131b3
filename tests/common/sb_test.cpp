// The HTML message box: its markup (line breaks, capped long texts), its layout, the help panel,
// links, and the answers given by real keys and clicks, shown modally and driven by the modal
// driver as a user would answer it.
#include "common/sb.h"

#include "common/SB_htmlabel.h"
#include "common/TFlatButtonUnit.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Joins "Zeile from" to "Zeile to" with separator and no trailing one. For example, Lines(1, 3,
// "<br>") gives "Zeile 1<br>Zeile 2<br>Zeile 3".
AnsiString Lines(int from, int to, const char* separator) {
  AnsiString text;
  for (int i = from; i <= to; ++i)
    text += (i > from ? separator : "") + std::string("Zeile ") + std::to_string(i);
  return text;
}

TEST(FormatHtmlMessage, BreaksLinesAndCapsLongTexts) {
  const struct {
    AnsiString Text;
    AnsiString Shown;
  } cases[] = {
      {"", ""},
      {"eine Zeile", "eine Zeile"},
      // Both kinds of line break count once each, in any letter case.
      {"a\r\nb<br>c<BR>d<Br>e", "a<br>b<br>c<br>d<br>e"},
      {"a\r\n<b>b</b>", "a<br><b>b</b>"},
      // A lone LF or CR breaks the line as well.
      {"a\nb\rc", "a<br>b<br>c"},
      {Lines(1, 21, "\r\n"), Lines(1, 21, "<br>")},
      {Lines(1, 22, "\r\n"), Lines(1, 21, "<br>") + "<br>................<br>Zeile 22"},
      {Lines(1, 30, "<br>"), Lines(1, 21, "<br>") + "<br>................<br>Zeile 30"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatHtmlMessage(c.Text), c.Shown) << c.Text;
  // The literal is UTF-8 in the source, while the prefix is compared in the ANSI code page.
  EXPECT_EQ(PossibleErrorPrefix(), Utf8ToAnsi("<B>Möglicher Fehler:</B><BR>"));
}

// A box set up and shown without its modal loop, so that a test can look at it between keys.
class MessageBoxTest : public ::testing::Test {
protected:
  // Hides any box left open; the unique_ptr then destroys it.
  ~MessageBoxTest() override {
    if (box) box->Hide();
  }
  // Destroys the previous box before creating the next one, so at most one exists. Show runs
  // without a modal loop, and ProcessMessages lets the layout settle. The returned reference holds
  // only until the next Open.
  TFSB_BOX& Open(const AnsiString& msg, const AnsiString& help, bool question) {
    box.reset();
    box.reset(CreateMessageBox());
    box->SetUp(msg, help, "Titel", question);
    box->Show();
    Application()->ProcessMessages();
    return *box;
  }
  // The question panel is visible only for questions; otherwise the message panel carries the
  // buttons.
  TPanel* Buttons() const { return box->Pquestion->Visible() ? box->Pquestion : box->Pmsg; }

  // Declared first so that the test platform exists before any box is made.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  std::unique_ptr<TFSB_BOX> box;
};

TEST_F(MessageBoxTest, TheBoxGrowsToItsTextWithTheButtonsBelow) {
  for (int lines : {1, 5, 30}) {
    SCOPED_TRACE(lines);
    TFSB_BOX& b = Open(Lines(1, lines, "\r\n"), "", false);
    TSBHTM* label = b.MessageLabel();
    // The width is fixed; only the height follows the text.
    EXPECT_EQ(b.ClientWidth(), 406);
    EXPECT_EQ(label->Width(), 406 - 2 * 2);
    // Painting the label keeps the height the box laid it out with.
    EXPECT_EQ(b.ClientHeight(), label->Height() + 37 + 2 * 2);
    EXPECT_EQ(Buttons()->Top(), label->Top() + label->Height() + 2);
    EXPECT_EQ(Buttons()->Height(), 35);
    EXPECT_EQ(Buttons()->Top() + Buttons()->Height(), b.ClientHeight() - 2);
    EXPECT_FALSE(b.FP_help->Visible());
    EXPECT_EQ(b.FormStyle(), fsStayOnTop);
    EXPECT_EQ(b.Caption(), "Titel");
  }
  // 21 lines and the capped 30 lines take the same room (21 lines, the dots and the last one).
  const int capped = box->ClientHeight();
  Open(Lines(1, 23, "\r\n"), "", false);
  EXPECT_EQ(box->ClientHeight(), capped);
  EXPECT_NE(box->MessageLabel()->HTMLText()->Text().find("................<br>Zeile 23"),
            AnsiString::npos);
}

TEST_F(MessageBoxTest, TheTextKeepsClearOfTheBoxsEdges) {
  AnsiString words;
  for (int i = 0; i < 40; ++i)
    words += "Wort ";
  TFSB_BOX& b = Open("<b>" + words + "</b>", words, false);
  // Opens the help panel so that its label can be checked with the same margins.
  b.ShowHelp(b.FBhelpS);
  Application()->ProcessMessages();
  TBitmap picture;
  GrabWindow(&b, picture);
  // Counts pixels that are not white inside r.
  auto ink = [&](const TRect& r) {
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        count += picture.PixelRGB(x, y) != 0xFFFFFF;
    return count;
  };
  const int width = b.ClientWidth();
  // The form's area runs from the top to the label's bottom; the help area runs from the panel's
  // top to the client bottom. Top, left and right margins of 5 pixels must stay white.
  for (TWinControl* area : {static_cast<TWinControl*>(&b), static_cast<TWinControl*>(b.FP_help)}) {
    TSBHTM* label = area == &b ? b.MessageLabel() : b.HelpLabel();
    const int top = area == &b ? 0 : b.FP_help->Top();
    const int bottom = area == &b ? label->Top() + label->Height() : b.ClientHeight();
    SCOPED_TRACE(label->Name());
    EXPECT_GT(label->Height(), 40); // the text wraps
    EXPECT_GT(ink(Rect(0, top, width, bottom)), 0);
    EXPECT_EQ(ink(Rect(0, top, width, top + 5)), 0);
    EXPECT_EQ(ink(Rect(0, top, 5, bottom)), 0);
    EXPECT_EQ(ink(Rect(width - 5, top, width, bottom)), 0);
  }
}

TEST_F(MessageBoxTest, LargerScreensGetLargerTextAndWiderButtons) {
  const struct {
    int ScreenWidth;
    int LabelSize, FormSize, ButtonWidth;
  } cases[] = {{1024, 10, 9, 83}, {800, 8, 8, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ScreenWidth);
    // The screen size comes from the test services and is read when the box is set up, so it is
    // changed before Open.
    services->MonitorList[0].BoundsRect = Rect(0, 0, c.ScreenWidth, 600);
    services->MonitorList[0].WorkareaRect = Rect(0, 0, c.ScreenWidth, 570);
    TFSB_BOX& b = Open("Text", "", true);
    EXPECT_EQ(b.MessageLabel()->Font()->Size(), c.LabelSize);
    EXPECT_EQ(b.HelpLabel()->Font()->Size(), c.LabelSize);
    EXPECT_EQ(b.Font()->Size(), c.FormSize);
    for (TFlatButton* button : {b.FB_OK, b.FB_BREAK1, b.FB_BREAK2}) {
      EXPECT_EQ(button->Width(), c.ButtonWidth);
      EXPECT_LE(button->Left() + button->Width(), Buttons()->ClientWidth() - 8);
    }
    EXPECT_LT(b.FB_OK->Left() + b.FB_OK->Width(), b.FB_BREAK1->Left());
    // 70% of the 600-pixel bounds, not of the 570-pixel work area.
    EXPECT_EQ(b.Constraints()->MaxHeight(), 420); // 70 % of the screen's height
  }
}

TEST_F(MessageBoxTest, HilfeUnfoldsTheHelpBelowTheButtons) {
  // Without a help text there is no "Hilfe".
  Open("Meldung", "", false);
  EXPECT_FALSE(box->FBhelpS->Visible());
  Open("Frage", "", true);
  EXPECT_FALSE(box->FBhelpQ->Visible());

  for (bool question : {false, true}) {
    SCOPED_TRACE(question);
    TFSB_BOX& b = Open("Meldung", "Erste Zeile\r\nzweite <B>Zeile</B>", question);
    TFlatButton* help = question ? b.FBhelpQ : b.FBhelpS;
    ASSERT_TRUE(help->Visible());
    const int before = b.ClientHeight();
    const int buttonsTop = Buttons()->Top();
    ui_input::Click(help, 5, 5);
    Application()->ProcessMessages();
    EXPECT_TRUE(b.FP_help->Visible());
    EXPECT_FALSE(help->Visible());
    EXPECT_EQ(b.ModalResult(), mrNone);
    // Line breaks become <br>, tags are kept, and the label's text ends in CRLF.
    EXPECT_EQ(b.HelpLabel()->HTMLText()->Text(), "Erste Zeile<br>zweite <B>Zeile</B>\r\n");
    // The panel is 5 pixels taller than its label, and the box grows by exactly the panel's
    // height.
    EXPECT_EQ(b.FP_help->Height(), b.HelpLabel()->Height() + 5);
    EXPECT_EQ(b.ClientHeight(), before + b.FP_help->Height());
    // The buttons stay where they were; the help lies below them.
    EXPECT_EQ(Buttons()->Top(), buttonsTop);
    EXPECT_EQ(b.FP_help->Top(), buttonsTop + Buttons()->Height());
  }
}

// In a question, the arrows and Tab move between Ja and Nein, and Left from Ja wraps to Nein. In a
// message, Enter answers mrOk, while the listed unmodified letters, digits, Tab and arrows close
// it with mrCancel. Shifted or Ctrl keys and F1 leave it open.
TEST_F(MessageBoxTest, KeysAnswerAsTheFocusedButtonSays) {
  const struct {
    const char* What;
    bool Question;
    std::vector<std::pair<int, unsigned>> Keys;
    int Result;
  } cases[] = {
      {"Enter on Ja", true, {{VK_RETURN, 0}}, mrOk},
      {"Enter on Nein", true, {{VK_RIGHT, 0}, {VK_RETURN, 0}}, mrCancel},
      {"Enter on Nein reached by Tab", true, {{VK_TAB, 0}, {VK_RETURN, 0}}, mrCancel},
      {"right and back left", true, {{VK_RIGHT, 0}, {VK_LEFT, 0}, {VK_RETURN, 0}}, mrOk},
      {"left from Ja", true, {{VK_LEFT, 0}, {VK_RETURN, 0}}, mrCancel},
      {"Esc", true, {{VK_ESCAPE, 0}}, mrCancel},
      {"a letter in a question", true, {{'A', 0}}, mrNone},
      {"F1", true, {{VK_F1, 0}}, mrNone},
      {"Enter on Schließen", false, {{VK_RETURN, 0}}, mrOk},
      {"Esc on a message", false, {{VK_ESCAPE, 0}}, mrCancel},
      {"a letter closes a message", false, {{'A', 0}}, mrCancel},
      {"a digit closes a message", false, {{'7', 0}}, mrCancel},
      {"Tab closes a message", false, {{VK_TAB, 0}}, mrCancel},
      {"an arrow closes a message", false, {{VK_LEFT, 0}}, mrCancel},
      {"Down closes a message", false, {{VK_DOWN, 0}}, mrCancel},
      {"Right closes a message", false, {{VK_RIGHT, 0}}, mrCancel},
      {"Shift+Tab", false, {{VK_TAB, ui_input::Shift}}, mrNone},
      {"Shift+Left", false, {{VK_LEFT, ui_input::Shift}}, mrNone},
      {"Shift and a letter", false, {{'A', ui_input::Shift}}, mrNone},
      {"Ctrl and a letter", false, {{'A', ui_input::Ctrl}}, mrNone},
      {"F1 on a message", false, {{VK_F1, 0}}, mrNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFSB_BOX& b = Open("Text", "", c.Question);
    for (const auto& [key, modifiers] : c.Keys)
      ui_input::Key(&b, key, modifiers);
    // The box runs no modal loop, so its result is read directly instead of being returned.
    EXPECT_EQ(b.ModalResult(), c.Result);
  }
}

TEST_F(MessageBoxTest, EnterOnHilfeUnfoldsTheHelpAndAnswersNothing) {
  TFSB_BOX& b = Open("Frage", "Hilfetext", true);
  // From Ja, the first Tab reaches Nein and the second reaches Hilfe.
  ui_input::Key(&b, VK_TAB);
  ui_input::Key(&b, VK_TAB);
  ASSERT_TRUE(b.FBhelpQ->Focused());
  ui_input::Key(&b, VK_RETURN);
  EXPECT_EQ(b.ModalResult(), mrNone);
  EXPECT_TRUE(b.FP_help->Visible());
  EXPECT_FALSE(b.FBhelpQ->Visible());
  // The Hilfe button hides itself, so the focus goes back to Ja.
  EXPECT_TRUE(b.FB_OK->Focused());
}

TEST_F(MessageBoxTest, AnOpenedLinkClosesTheBox) {
  TFSB_BOX& b = Open("<A HREF=\"http://example.invalid/x\">Verweis</A> und Text", "", false);
  // The label sits 2 pixels in from the edge, so (10, 8) inside it lands on "Verweis" at the start
  // of the text.
  ui_input::Click(&b, 2 + 10, 2 + 8);
  // The test services record shell calls, so nothing is actually opened.
  ASSERT_EQ(services->ShellCalls.size(), 1u);
  EXPECT_NE(services->ShellCalls[0].Target.find("http://example.invalid/x"), AnsiString::npos);
  EXPECT_TRUE(b.LinkClicked);
  EXPECT_EQ(b.ModalResult(), mrCancel);
}

TEST_F(MessageBoxTest, TheBoxTakesTheActivationBackUnlessALinkWasOpened) {
  for (bool linkOpened : {false, true}) {
    SCOPED_TRACE(linkOpened);
    TFSB_BOX& b = Open("Text", "", false);
    b.LinkClicked = linkOpened;
    ASSERT_TRUE(b.Active());
    // A second form takes the activation from the box. The box pulls it back only when LinkClicked
    // is false.
    TForm other(nullptr);
    other.Show();
    Application()->ProcessMessages();
    EXPECT_EQ(b.Active(), !linkOpened);
    other.Hide();
  }
}

// ---- shown modally, answered through the modal driver ------------------------------------------

class ModalMessageBox : public ::testing::Test {
protected:
  // The rules are parsed from text, and each capture line is collected in captured. The wait is
  // bounded at 5000 ms. The caller keeps the returned driver alive across the modal call.
  std::unique_ptr<TModalDriver> Drive(const std::string& rules) {
    auto driver = TModalDriver::FromText(rules);
    driver->WatchdogMilliseconds = 5000;
    driver->CaptureSink = [this](const AnsiString& line) { captured.push_back(line); };
    driver->Install();
    return driver;
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  std::vector<AnsiString> captured;
};

// Only Return on Ja or a click on FB_OK answers yes. "key x" does nothing in a question, Tab moves
// to Nein, and "result 2" closes the box as the window's close does.
TEST_F(ModalMessageBox, TheQuestionsAnswers) {
  const struct {
    const char* Rule;
    bool Yes;
  } cases[] = {
      {"TFSB_BOX: key Return", true},
      {"TFSB_BOX: key Right; key Return", false},
      {"TFSB_BOX: key Escape", false},
      {"TFSB_BOX: click FB_OK", true},
      {"TFSB_BOX: click FB_BREAK1", false},
      {"TFSB_BOX: key x; key Tab; key Return", false},
      // Closing the window answers No.
      {"TFSB_BOX: result 2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rule);
    auto driver = Drive(std::string(c.Rule) + "\n");
    EXPECT_EQ(AskHtmlQuestion(Utf8ToAnsi("Datei bereits vorhanden.<br><b>Überschreiben?")), c.Yes);
    EXPECT_TRUE(driver->Succeeded()) << (driver->Failures().empty() ? "" : driver->Failures()[0]);
  }
}

TEST_F(ModalMessageBox, AMessageShowsItsTextAndTakesTheApplicationsTitle) {
  // The application's title is set for this test and restored before the checks.
  const AnsiString title = Application()->Title();
  Application()->SetTitle("Korvex");
  // The first message has no title of its own and shows the application's. In a message, "key a"
  // closes the box.
  auto driver = Drive("TFSB_BOX: capture; expect MessageLabel~<b>nicht</b>; key a\n"
                      "TFSB_BOX: capture; click FB_BREAK2\n");
  ShowHtmlMessage("ProviderApplication <b>nicht</b> gesetzt!\r\nZweite Zeile");
  ShowHtmlMessage("Meldung", "", "Eigener Titel");
  Application()->SetTitle(title);
  EXPECT_TRUE(driver->Succeeded());
  ASSERT_GE(captured.size(), 2u);
  EXPECT_EQ(captured[0], "form TFSB_BOX \"Korvex\"");
  // The captured label text shows the CRLF turned into <br> and the label's trailing CRLF.
  EXPECT_EQ(captured[1], "  MessageLabel: ProviderApplication <b>nicht</b> gesetzt!<br>Zweite "
                         "Zeile\r\n");
  EXPECT_NE(std::find(captured.begin(), captured.end(), "form TFSB_BOX \"Eigener Titel\""),
            captured.end());
}

TEST_F(ModalMessageBox, TheHelpUnfoldsWhileTheBoxIsOpen) {
  // Tab twice reaches Hilfe and Return unfolds the help; Escape then answers No.
  auto driver = Drive("TFSB_BOX: key Tab; key Tab; key Return; expect HelpLabel~Editor; capture; "
                      "key Escape\n");
  EXPECT_FALSE(AskHtmlQuestion("Frage", "Ihr Editor", ""));
  EXPECT_TRUE(driver->Succeeded());
  EXPECT_NE(std::find(captured.begin(), captured.end(), "  HelpLabel: Ihr Editor\r\n"),
            captured.end());
}

} // namespace
