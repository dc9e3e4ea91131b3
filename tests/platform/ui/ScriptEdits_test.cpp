// The script source editor, driven by real keys and mouse through the layer: typing, selecting,
// undo and redo, searching, positions of "line:col", the context menu, keyword correction,
// the proposal list and the highlighting of the four syntaxes.
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <Qsci/qsciscintilla.h>
#include <QtGui/QFontMetrics>

#include <gtest/gtest.h>

namespace {

class ScriptMemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 500, 360);
    memo = new TScriptMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 10, 400, 260);
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 290, 100, 24);
    form.Show();
    memo->SetFocus();
  }
  void TearDown() override {
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  void Type(const char* text) { ui_input::Type(memo, text); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TScriptMemo* memo = nullptr;
  TEdit* other = nullptr;
};

TEST_F(ScriptMemoTest, TypingEditsTheTextInCrLfLines) {
  int changes = 0;
  memo->OnChange = TNotifyEvent(&changes, [&](TObject*) { ++changes; });
  Type("x := 1;\ny := 2;");
  EXPECT_EQ(memo->Text(), "x := 1;\r\ny := 2;");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(memo->Modified());
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "y := 2;");
  EXPECT_EQ(memo->CaretPos().X, 7);
  EXPECT_EQ(memo->CaretPos().Y, 1);
  EXPECT_EQ(memo->SelStart(), 16);
}

TEST_F(ScriptMemoTest, MouseAndShiftArrowsSelect) {
  memo->SetText("first line\r\nsecond line\r\nthird");
  // A click puts the caret; dragging with the button held selects from there.
  ui_input::Click(memo, 120, 3);
  const int anchor = memo->SelStart();
  EXPECT_EQ(memo->CaretPos().Y, 0);
  EXPECT_GT(memo->CaretPos().X, 0);
  const int lineHeight = 30; // the third line lies below this, whatever the font
  ui_input::MouseDown(memo, 120, 3);
  ui_input::MouseMove(memo, 120, 3 + lineHeight + 10, true);
  ui_input::MouseUp(memo, 120, 3 + lineHeight + 10);
  EXPECT_EQ(memo->SelStart(), anchor);
  EXPECT_GT(memo->SelLength(), 12);
  EXPECT_EQ(memo->CaretPos().Y, 2);
  // Shift+Right and Shift+Down extend the selection from the caret.
  ui_input::Key(memo, VK_HOME);
  ui_input::Key(memo, VK_UP);
  ui_input::Key(memo, VK_UP);
  ui_input::Key(memo, VK_RIGHT, ui_input::Shift);
  ui_input::Key(memo, VK_RIGHT, ui_input::Shift);
  EXPECT_EQ(memo->SelText(), "fi");
  ui_input::Key(memo, VK_DOWN, ui_input::Shift);
  EXPECT_EQ(memo->SelText(), "first line\r\nse");
  EXPECT_EQ(memo->SelStart(), 0);
  EXPECT_EQ(memo->SelLength(), 14);
  // A click on another control takes the focus away; a click on the editor brings it back.
  ui_input::Click(other, 5, 5);
  EXPECT_EQ(FindControl(GetFocus()), other);
  ui_input::Click(memo, 120, 3);
  EXPECT_EQ(FindControl(GetFocus()), memo);
}

TEST_F(ScriptMemoTest, UndoRedoAndClipboardKeys) {
  Type("abc");
  EXPECT_TRUE(memo->CanUndo());
  EXPECT_FALSE(memo->CanRedo());
  ui_input::Key(memo, 'Z', ui_input::Ctrl);
  EXPECT_EQ(memo->Text(), "");
  EXPECT_TRUE(memo->CanRedo());
  memo->Redo();
  EXPECT_EQ(memo->Text(), "abc");
  memo->Undo();
  ui_input::Key(memo, 'Y', ui_input::Ctrl);
  EXPECT_EQ(memo->Text(), "abc");
  // Ctrl+A, Ctrl+X, Ctrl+V: through the clipboard.
  ui_input::Key(memo, 'A', ui_input::Ctrl);
  ui_input::Key(memo, 'X', ui_input::Ctrl);
  EXPECT_EQ(memo->Text(), "");
  EXPECT_EQ(GetClipboardText(), "abc");
  ui_input::Key(memo, 'V', ui_input::Ctrl);
  ui_input::Key(memo, 'V', ui_input::Ctrl);
  EXPECT_EQ(memo->Text(), "abcabc");
  // Setting the text is no edit: there is nothing to undo and nothing modified.
  memo->SetText("new");
  EXPECT_FALSE(memo->CanUndo());
  EXPECT_FALSE(memo->Modified());
  // Read-only: keys move the caret but change nothing.
  memo->SetReadOnly(true);
  Type("zz");
  ui_input::Key(memo, VK_BACK);
  ui_input::Key(memo, 'V', ui_input::Ctrl);
  EXPECT_EQ(memo->Text(), "new");
}

TEST_F(ScriptMemoTest, SearchesForwardAndBackwardFromTheCaret) {
  memo->SetText("Preis := 1;\r\npreis := preis * 2;\r\nOutPut(PREIS, a_price);");
  memo->SetSelStart(0);
  // Forward: each search starts after the text found before, ignoring letter case.
  std::vector<int> found;
  while (memo->SearchText("preis", false))
    found.push_back(memo->SelStart());
  EXPECT_EQ(found, (std::vector<int>{0, 13, 22, 41}));
  EXPECT_EQ(memo->SelText(), "PREIS");
  // Backward from there.
  found.clear();
  while (memo->SearchText("PREIS", true))
    found.push_back(memo->SelStart());
  EXPECT_EQ(found, (std::vector<int>{22, 13, 0}));
  // Nothing found leaves the selection as it was.
  EXPECT_FALSE(memo->SearchText("missing", false));
  EXPECT_EQ(memo->SelStart(), 0);
  EXPECT_EQ(memo->SelLength(), 5);
  EXPECT_FALSE(memo->SearchText("", false));
}

TEST_F(ScriptMemoTest, EnginePositionsSelectOneCharacter) {
  // Positions count the characters of the 8-bit text (CR LF as two), also after umlauts.
  memo->SetText(Utf8ToAnsi("{ Übersicht }\r\nx := 'ä€';\r\n  y := ;"));
  struct Case {
    int Line, Column;
    const char* Selected; // UTF-8
    int Start;
  } cases[] = {
      {1, 3, "Ü", 2},  {2, 7, "ä", 21}, {2, 8, "€", 22},
      {3, 8, ";", 34}, {3, 99, "", 35}, {99, 1, " ", 27}, // beyond the text: clamped
      {0, 0, "{", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Line) + ":" + std::to_string(c.Column));
    memo->SelectCharAt(c.Line, c.Column);
    EXPECT_EQ(memo->SelText(), Utf8ToAnsi(c.Selected));
    EXPECT_EQ(memo->SelStart(), c.Start);
    EXPECT_EQ(memo->PositionOfLineCol(c.Line, c.Column), c.Start);
  }
  memo->SetCaretPos(Point(3, 1));
  EXPECT_EQ(memo->CaretPos().X, 3);
  EXPECT_EQ(memo->CaretPos().Y, 1);
  memo->SetSelStart(21);
  memo->SetSelLength(2);
  EXPECT_EQ(memo->SelText(), Utf8ToAnsi("ä€"));
  memo->SetSelText("12");
  EXPECT_EQ(memo->Lines()->Strings(1), "x := '12';");
}

TEST_F(ScriptMemoTest, LinesEditTheText) {
  memo->Lines()->Add("a");
  memo->Lines()->Add("b");
  memo->Lines()->Insert(0, "top");
  EXPECT_EQ(memo->Text(), "top\r\na\r\nb");
  memo->Lines()->Strings(1); // read back
  memo->Lines()->Delete(2);
  EXPECT_EQ(memo->Text(), "top\r\na");
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Text(), "a");
  memo->SetText("one\ntwo\rthree\r\n");
  EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_THROW(memo->Lines()->Strings(3), Exception);
}

TEST_F(ScriptMemoTest, TextAndHistorySurviveANewWindow) {
  TScriptMemo loose(nullptr);
  loose.SetText("before");
  loose.SetSelStart(2);
  loose.SetSelText("XX");
  loose.SetParent(&form); // the window is made again under the form
  EXPECT_EQ(loose.Text(), "beXXfore");
  EXPECT_TRUE(loose.CanUndo());
  loose.Undo();
  EXPECT_EQ(loose.Text(), "before");
  loose.SetParent(nullptr);
}

TEST_F(ScriptMemoTest, ContextMenuCutsCopiesPastesAndSelectsAll) {
  memo->SetText("alpha beta");
  struct Case {
    int Item; // 0 cut, 1 copy, 2 paste, 4 select all
    const char* Text;
    const char* Selected;
  } cases[] = {{4, "alpha beta", "alpha beta"},
               {1, "alpha beta", "alpha beta"},
               {0, "", ""},
               {2, "alpha beta", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    ui_hooks::MenuOpened = [&](HMENU menu, TWinControl*) {
      TRect r;
      ASSERT_TRUE(GetMenuItemRect(menu, static_cast<unsigned>(c.Item), r));
      TWinControl* window = FindMenuWindow(menu);
      const TPoint at = window->ScreenToClient(Point(r.Left + 5, r.Top + 3));
      ui_input::MouseMove(window, at.X, at.Y);
      ui_input::Click(window, at.X, at.Y);
    };
    ui_input::MouseDown(memo, 200, 100, true);
    ui_input::MouseUp(memo, 200, 100, true);
    Application()->ProcessMessages();
    EXPECT_EQ(memo->Text(), c.Text);
    EXPECT_EQ(memo->SelText(), c.Selected);
  }
  // Shift+F10 opens it below the caret, not at the control's corner.
  memo->SetText("alpha\nbeta gamma");
  memo->SetCaretPos(Point(5, 1));
  ui_hooks::MenuOpened = [](HMENU, TWinControl*) { EndMenu(); };
  ui_input::Key(memo, VK_F10, ui_input::Shift);
  ui_hooks::MenuOpened = nullptr;
  const TPoint corner = memo->ClientToScreen(Point(0, 0));
  EXPECT_EQ(memo->EditMenu()->PopupComponent(), memo);
  EXPECT_GT(memo->EditMenu()->PopupPoint().X, corner.X + 20);
  EXPECT_GT(memo->EditMenu()->PopupPoint().Y, corner.Y + 20); // below the second line
  const char* captions[] = {"Ausschneiden", "Kopieren", "Einfügen", "-", "Alles markieren"};
  ASSERT_EQ(memo->EditMenu()->Items()->Count(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(memo->EditMenu()->Items()->Items(i)->Caption(), Utf8ToAnsi(captions[i]));
}

TEST_F(ScriptMemoTest, TheLineNumbersMarginWidensWithTheLineCount) {
  auto* editor = dynamic_cast<QsciScintilla*>(memo->Widget());
  ASSERT_NE(editor, nullptr);
  memo->SetText("begin\nend.");
  const int narrow = editor->marginWidth(0);
  std::string lines;
  for (int i = 0; i < 12000; ++i)
    lines += "x;\n";
  memo->SetText(lines.c_str());
  // Five digits and one more fit; the first digit of 12000 is never cut off.
  const int wide = editor->marginWidth(0);
  EXPECT_GT(wide, narrow);
  EXPECT_GE(wide, QFontMetrics(editor->font()).horizontalAdvance(QStringLiteral("999999")));
}

TEST_F(ScriptMemoTest, KeywordsTakeTheirSpellingWhereCaseDoesNotCount) {
  struct Case {
    TScriptSyntax Syntax;
    const char* Typed;
    const char* Text;
  } cases[] = {
      {TScriptSyntax::Pascal, "BEGIN x:=1; End;", "begin x:=1; end;"},
      {TScriptSyntax::Pascal, "BEGIN\nEND.", "begin\r\nend."},
      {TScriptSyntax::Pascal, "{ BEGIN } 'THEN' a.Begin ", "{ BEGIN } 'THEN' a.Begin "},
      {TScriptSyntax::Basic, "dim x as integer\nif x then", "Dim x As integer\r\nIf x then"},
      {TScriptSyntax::Cpp, "WHILE (x) ", "WHILE (x) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    memo->SetSyntax(c.Syntax);
    memo->SetText("");
    Type(c.Typed);
    EXPECT_EQ(memo->Text(), c.Text);
  }
}

TEST_F(ScriptMemoTest, DotOpensTheProposalsOfWhatStandsBeforeIt) {
  std::vector<AnsiString> asked;
  memo->OnProposals = TScriptProposalsEvent(
      &asked, [&](TObject*, const AnsiString& expression, TStrings* proposals) {
        asked.push_back(expression);
        if (expression == "Memo.Lines") {
          proposals->Add("Text");
          proposals->Add("Count");
          proposals->Add("Add");
        } else if (expression.empty()) {
          proposals->Add("OutPut");
          proposals->Add("Ord");
        }
      });
  Type("Memo.Lines.");
  EXPECT_EQ(asked, (std::vector<AnsiString>{"Memo", "Memo.Lines"}));
  ASSERT_TRUE(memo->ProposalsShowing());
  EXPECT_EQ(memo->ProposalItems(), (std::vector<AnsiString>{"Add", "Count", "Text"}));
  // Typing narrows the list; Return takes the entry.
  Type("co");
  ui_input::Key(memo, VK_RETURN);
  EXPECT_FALSE(memo->ProposalsShowing());
  EXPECT_EQ(memo->Text(), "Memo.Lines.Count");
  // Escape closes the list and stays in the editor (the form does not hear it).
  Type(".");
  EXPECT_FALSE(memo->ProposalsShowing()); // nothing to propose for Memo.Lines.Count
  Type("\nOu");
  ui_input::Key(memo, VK_SPACE, ui_input::Ctrl);
  ASSERT_TRUE(memo->ProposalsShowing());
  ui_input::Key(memo, VK_ESCAPE);
  EXPECT_FALSE(memo->ProposalsShowing());
  EXPECT_EQ(memo->Text(), "Memo.Lines.Count.\r\nOu");
  // No list inside comments.
  asked.clear();
  Type(" { a.");
  EXPECT_TRUE(asked.empty());
}

// The pixels of a colour in the editor's picture.
int CountPixels(TScriptMemo* memo, TColor colour) {
  TBitmap picture;
  GrabWindow(memo, picture);
  int n = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (picture.Canvas()->Pixels(x, y) == colour) ++n;
  return n;
}

TEST_F(ScriptMemoTest, HighlightingFollowsTheSyntax) {
  const TColor keyword = 0x8B0000; // $00BBGGRR
  const TColor comment = 0x008000;
  struct Case {
    TScriptSyntax Syntax;
    const char* Text;
    bool Keyword, Comment;
  } cases[] = {
      {TScriptSyntax::Pascal, "begin", true, false},
      {TScriptSyntax::Cpp, "begin", false, false},
      {TScriptSyntax::Cpp, "while", true, false},
      {TScriptSyntax::JScript, "function", true, false},
      {TScriptSyntax::Basic, "Dim", true, false},
      {TScriptSyntax::Basic, "' note", false, true},
      {TScriptSyntax::Pascal, "{ note }", false, true},
      {TScriptSyntax::JScript, "// note", false, true},
      {TScriptSyntax::Basic, "rem note", false, true},
      {TScriptSyntax::Pascal, "// note", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    memo->SetSyntax(c.Syntax);
    memo->SetText(c.Text);
    EXPECT_EQ(CountPixels(memo, keyword) > 0, c.Keyword);
    EXPECT_EQ(CountPixels(memo, comment) > 0, c.Comment);
  }
  EXPECT_EQ(ScriptSyntaxOfLanguage("basicscript"), TScriptSyntax::Basic);
  EXPECT_EQ(ScriptSyntaxOfLanguage("C++Script"), TScriptSyntax::Cpp);
  EXPECT_EQ(ScriptSyntaxOfLanguage("JScript"), TScriptSyntax::JScript);
  EXPECT_EQ(ScriptSyntaxOfLanguage("unknown"), TScriptSyntax::Pascal);
}

TEST_F(ScriptMemoTest, RunningLineIsMarked) {
  memo->SetText("a := 1;\r\nb := 2;\r\nc := 3;");
  const TColor mark = 0x9EF2FF; // the running line's tint, $00BBGGRR
  EXPECT_EQ(CountPixels(memo, mark), 0);
  memo->SetRunningLine(2);
  EXPECT_EQ(memo->RunningLine(), 2);
  EXPECT_GT(CountPixels(memo, mark), 100);
  memo->SetRunningLine(0);
  EXPECT_EQ(CountPixels(memo, mark), 0);
}

// A horizontal scroll bar shows only while a line is wider than the editor.
TEST_F(ScriptMemoTest, HorizontalBarOnlyForALineWiderThanTheEditor) {
  const auto barShown = [&] {
    Application()->ProcessMessages();
    TBitmap picture;
    GrabWindow(memo, picture);
    // Along the bottom, right of the line numbers: the editor's paper or the bar's trough.
    const int y = picture.Height() - 8;
    int paper = 0;
    for (int x = 80; x < picture.Width() - 30; ++x)
      if (picture.Canvas()->Pixels(x, y) == ColorToRGB(clWindow)) ++paper;
    return paper < (picture.Width() - 110) / 2;
  };
  const struct {
    const char* Text;
    bool Bar;
  } cases[] = {
      {"begin\r\n  OutPut('1', a_stock);\r\nend.", false},
      {"begin\r\n  OutPut('Ein sehr langer Text, der weit über den rechten Rand des Editors "
       "hinausgeht und dort weiterläuft', a_longtext);\r\nend.",
       true},
      {"begin end.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    memo->SetText(Utf8ToAnsi(c.Text));
    EXPECT_EQ(barShown(), c.Bar);
  }
}

// The modal driver types into the editor, presses its keys and reads it back like any control.
TEST(ScriptMemoDriven, TheModalDriverTypesAndReads) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  auto driver = TModalDriver::FromText(
      "TForm: set Memo=begin x := 1 end.; key Home; key Return; set Memo=\\; replaced; "
      "expect Memo~\\; replaced; key Ctrl+z; key Ctrl+z; expect Memo~begin x := 1 end.; "
      "click Done\n");
  driver->Install();
  TForm form(nullptr);
  form.SetBounds(100, 100, 400, 300);
  auto* memo = new TScriptMemo(&form);
  memo->SetName("Memo");
  memo->SetParent(&form);
  memo->SetBounds(8, 8, 380, 200);
  memo->SetText("old text");
  auto* done = new TButton(&form);
  done->SetName("Done");
  done->SetParent(&form);
  done->SetBounds(8, 220, 75, 25);
  done->SetModalResult(mrOk);
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(driver->Failures().empty()) << driver->Failures().front();
  EXPECT_EQ(memo->Text(), "\r\nbegin x := 1 end.");
}

} // namespace
