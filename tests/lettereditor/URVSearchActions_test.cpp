// The search and replace actions on a real editor: the modeless dialogs opened by their keys and
// worked by the modal driver's rules, the wrap questions answered by rules, and replace all over
// both passes in both directions.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;

class SearchActionsTest : public LetterEditorFixture {
protected:
  void AddParts() override {
    editor->OnSelect = TNotifyEvent(nullptr, [this](TObject*) {
      const QTextCursor& c = editor->TextCursor();
      if (c.hasSelection()) Found.push_back(c.selectionStart());
    });
  }
  void Lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines)
      editor->AddNL(Utf8ToAnsi(line), 0, 0);
    editor->Format();
  }
  // The caret position before item itemNo's text offset.
  int At(int itemNo, int offset) const {
    return editor->RVData().ItemOffsetToPosition(itemNo, offset);
  }
  void PutCaret(int itemNo, int offset) {
    editor->SetSelectionBounds(itemNo, offset, itemNo, offset);
  }
  bool FindClosed() const {
    return module->rvActionFind1->Dialog() != nullptr &&
           !module->rvActionFind1->Dialog()->Showing();
  }
  bool ReplaceClosed() const {
    return module->rvActionReplace1->Dialog() != nullptr &&
           !module->rvActionReplace1->Dialog()->Showing();
  }

  std::vector<int> Found;
};

TEST_F(SearchActionsTest, FindWrapsAtTheEndWhenTheQuestionIsAnsweredYes) {
  Lines({"Preis eins", "Mitte", "Preis zwei"});
  PutCaret(1, 3);
  Drive("TrvaFindDialog: set FindText=preis; click FindNext; click FindNext; click FindNext; "
        "key Escape\n"
        "MessageBox: expect Text~Ende des Dokuments erreicht. Am Beginn; result 6\n");
  ui_input::Key(editor, 'F', Ctrl);
  // Modeless: the key returned while the dialog shows.
  ASSERT_NE(module->rvActionFind1->Dialog(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return FindClosed(); })) << Failures();
  ExpectDriven();
  EXPECT_EQ(Count("MessageBox"), 1);
  // The second paragraph's "Preis", then after the wrap the first one, then the second again.
  EXPECT_EQ(Found, (std::vector<int>{At(2, 1), At(0, 1), At(2, 1)}));
  EXPECT_EQ(editor->GetSelText(), "Preis");
}

TEST_F(SearchActionsTest, NoWrapQuestionFromTheStartOrWithoutTheAskingScope) {
  Lines({"Preis eins", "Mitte", "Preis zwei"});
  struct Case {
    TRVASearchScope Scope;
    int Item, Offset;
    const char* Text;
    int Questions;
    std::vector<int> Found;
  };
  const Case cases[] = {
      // At the very start nothing is left to wrap to: the miss is reported at once.
      {rvssAskUser, 0, 1, "Rabatt", 0, {}},
      // From the cursor: never wraps; globally: wraps without asking.
      {rvssFromCursor, 1, 3, "eins", 0, {}},
      {rvssGlobal, 1, 3, "eins", 0, {At(0, 7)}},
  };
  for (const Case& c : cases) {
    RVAControlPanelValues().SearchScope = c.Scope;
    PutCaret(c.Item, c.Offset);
    Found.clear();
    const bool found = !c.Found.empty();
    Drive(std::string("TrvaFindDialog: set FindText=") + c.Text + "; click FindNext; key Escape\n" +
          (found ? ""
                 : std::string("MessageBox: expect Text~Suchtext '") + c.Text +
                       "' nicht gefunden.; result 1\n"));
    if (module->rvActionFind1->Dialog() != nullptr) module->rvActionFind1->Dialog()->CloseDialog();
    ui_input::Key(editor, 'F', Ctrl);
    ASSERT_TRUE(WaitFor([&] { return FindClosed(); })) << Failures();
    EXPECT_TRUE(driver_->Succeeded()) << c.Text << "\n" << Failures();
    EXPECT_EQ(Count("MessageBox"), found ? 0 : 1) << c.Text;
    EXPECT_EQ(Found, c.Found) << c.Text;
  }
}

TEST_F(SearchActionsTest, FindNextOpensTheDialogFirstAndThenSearchesWithoutIt) {
  Lines({"Preis eins", "Mitte", "Preis zwei"});
  PutCaret(0, 1);
  Drive("TrvaFindDialog: expect FindText~; set FindText=zwei; click FindNext; key Escape\n");
  ui_input::Key(editor, VK_F3);
  ASSERT_TRUE(WaitFor([&] { return FindClosed(); })) << Failures();
  EXPECT_EQ(Found, std::vector<int>{At(2, 7)});
  PutCaret(0, 1);
  editor->SetFocus();
  ui_input::Key(editor, VK_F3);
  EXPECT_EQ(Found, (std::vector<int>{At(2, 7), At(2, 7)}));
  EXPECT_EQ(Count("TrvaFindDialog"), 1);
  ExpectDriven();
}

TEST_F(SearchActionsTest, FindAndReplaceDialogsCloseEachOther) {
  Lines({"Preis"});
  Drive("TrvaFindDialog: capture\nTrvaReplaceDialog: capture\nTrvaFindDialog: capture\n");
  ui_input::Key(editor, 'F', Ctrl);
  ASSERT_TRUE(WaitFor([&] { return Count("TrvaFindDialog") == 1; }));
  EXPECT_TRUE(module->rvActionFind1->Dialog()->Showing());
  editor->SetFocus();
  ui_input::Key(editor, 'H', Ctrl);
  ASSERT_TRUE(WaitFor([&] { return Count("TrvaReplaceDialog") == 1; }));
  EXPECT_TRUE(module->rvActionReplace1->Dialog()->Showing());
  EXPECT_FALSE(module->rvActionFind1->Dialog()->Showing());
  editor->SetFocus();
  ui_input::Key(editor, 'F', Ctrl);
  ASSERT_TRUE(WaitFor([&] { return Count("TrvaFindDialog") == 2; }));
  EXPECT_FALSE(module->rvActionReplace1->Dialog()->Showing());
  module->rvActionFind1->Dialog()->CloseDialog();
  ExpectDriven();
}

// The second pass ends where the first began, followed through the edits: text the first pass
// replaced is never replaced again and the count holds each replacement once.
TEST_F(SearchActionsTest, ReplaceAllSecondPassStopsWhereTheFirstBegan) {
  struct Case {
    bool Down;
    int Item, Offset; // the caret
    const char* Wrap;
  };
  const Case cases[] = {
      {true, 1, 1, "Ende des Dokuments erreicht"},
      {false, 0, 16, "Anfang des Dokuments erreicht"},
  };
  for (const Case& c : cases) {
    editor->Clear();
    Lines({"Herr A und Herr", "Herr B und Herr"});
    PutCaret(c.Item, c.Offset);
    // The replace dialog has no direction buttons; its options carry the direction.
    Drive("TrvaReplaceDialog: key Escape\n");
    editor->SetFocus();
    ui_input::Key(editor, 'H', Ctrl);
    ASSERT_TRUE(WaitFor([&] { return ReplaceClosed(); })) << Failures();
    TrvaReplaceDialog* dialog = module->rvActionReplace1->Dialog();
    dialog->SetOptions(c.Down ? dialog->Options() + TFindOptions{frDown}
                              : dialog->Options() - TFindOptions{frDown});
    // The question holds the count so far, then the wrap text.
    Drive(std::string("TrvaReplaceDialog: set FindText=Herr; set ReplaceText=Herr Dr.; "
                      "click ReplaceAll; key Escape\n"
                      "MessageBox: expect Text~2 Einträge ersetzt.; expect Text~") +
          c.Wrap +
          "; result 6\n"
          "MessageBox: expect Text~4 Einträge ersetzt.; result 1\n");
    editor->SetFocus();
    ui_input::Key(editor, 'H', Ctrl);
    ASSERT_TRUE(WaitFor([&] { return ReplaceClosed(); })) << Failures();
    EXPECT_TRUE(driver_->Succeeded()) << (c.Down ? "down\n" : "up\n") << Failures();
    EXPECT_EQ(Text(), QStringLiteral("Herr Dr. A und Herr Dr.\nHerr Dr. B und Herr Dr."))
        << (c.Down ? "down" : "up");
    // One undo step per pass.
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(Text(), QStringLiteral("Herr A und Herr\nHerr B und Herr"));
  }
}

TEST_F(SearchActionsTest, ReplaceAllReportsItsCountAlsoForNothingAndReplaceGoesOneByOne) {
  Lines({"Preis eins", "Preis zwei"});
  PutCaret(0, 1);
  Drive("TrvaReplaceDialog: set FindText=Rabatt; set ReplaceText=x; click ReplaceAll; "
        "set FindText=preis; set ReplaceText=Kosten; click FindNext; click Replace; key Escape\n"
        "MessageBox: expect Text~0 Einträge ersetzt.; result 1\n");
  ui_input::Key(editor, 'H', Ctrl);
  ASSERT_TRUE(WaitFor([&] { return ReplaceClosed(); })) << Failures();
  ExpectDriven();
  EXPECT_EQ(Count("MessageBox"), 1);
  // "Replace" replaced the found word and went on to the next.
  EXPECT_EQ(Text(), QStringLiteral("Kosten eins\nPreis zwei"));
  EXPECT_EQ(editor->GetSelText(), "Preis");
}

TEST_F(SearchActionsTest, ReplaceAllInAReadOnlyDocumentCountsNothing) {
  Lines({"Preis eins", "Preis zwei"});
  editor->SetReadOnly(true);
  PutCaret(0, 1);
  Drive("TrvaReplaceDialog: set FindText=preis; set ReplaceText=Kosten; click ReplaceAll; "
        "key Escape\n"
        "MessageBox: expect Text~0 Einträge ersetzt.; result 1\n");
  ui_input::Key(editor, 'H', Ctrl);
  ASSERT_TRUE(WaitFor([&] { return ReplaceClosed(); })) << Failures();
  ExpectDriven();
  EXPECT_EQ(Text(), QStringLiteral("Preis eins\nPreis zwei"));
}

TEST_F(SearchActionsTest, AnEmptyFindTextIsNeverFound) {
  Lines({"Preis eins"});
  PutCaret(0, 3);
  EXPECT_FALSE(editor->SearchText(WideString(), TRVSearchOptions{rvsoDown}));
  EXPECT_FALSE(editor->SearchText(WideString(), TRVSearchOptions{}));
  EXPECT_FALSE(editor->SelectionExists());
  // The dialogs offer no button for it; "find next" with no text opens the dialog instead.
  Drive("TrvaFindDialog: expect FindText~; key Escape\n");
  ui_input::Key(editor, VK_F3);
  ASSERT_TRUE(WaitFor([&] { return FindClosed(); })) << Failures();
  EXPECT_EQ(Count("MessageBox"), 0);
  EXPECT_EQ(Text(), QStringLiteral("Preis eins"));
}

} // namespace
