// The paragraph and list actions on a registered editor: toolbar buttons clicked with the mouse,
// text typed with keys, the paragraph form and the list gallery answered by the modal driver.
// Results are read from the document model and its style sheet.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVParaActions.h"
#include "tests/lettereditor/support/HostedEditorFixture.h"

#include "lettereditor/controller/uRVController.h"
#include "lettereditor/controller/utoolbarcontroller.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLists.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/ToolBars.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

class ParaActionsTest : public HostedEditorFixture {
protected:
  ParaActionsTest()
      : HostedEditorFixture(
            {.Left = 20, .Top = 20, .Width = 760, .Height = 460, .ToolbarHeight = 80}) {}
  void SetUp() override {
    HostedEditorFixture::SetUp();
    Register();
    form->Show();
    editor->SetFocus();
    ActivateEditor(editor);
    QCoreApplication::processEvents();
    toolbar = ActiveToolbar();
    module = ExistingController()->ActionsModule;
  }
  void TearDown() override {
    if (driver) driver->Uninstall();
    HostedEditorFixture::TearDown();
  }

  // Clicks a toolbar button after the controller's timer has refreshed the actions.
  void ClickButton(const char* name) {
    services->Advance(100);
    TToolButton* button = toolbar->ActionButton(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->Visible()) << name;
    auto* bar = static_cast<TWinControl*>(button->Parent());
    ui_input::Click(bar, button->Left() + button->Width() / 2,
                    button->Top() + button->Height() / 2);
    QCoreApplication::processEvents();
  }
  // The caret into paragraph `index` (0-based) of the document.
  void CaretToParagraph(int index) {
    QTextBlock block = editor->TextDocument()->findBlockByNumber(index);
    editor->TextCursor().setPosition(block.position() + 1);
    services->Advance(100);
  }
  WideString Marker(int paragraph) {
    return ListMarkerOf(editor->RVData(), editor->TextDocument()->findBlockByNumber(paragraph));
  }
  int ListOf(int paragraph) {
    const QTextBlockFormat f = editor->TextDocument()->findBlockByNumber(paragraph).blockFormat();
    return f.hasProperty(RVProp::ListNo) ? f.intProperty(RVProp::ListNo) : -1;
  }
  int LevelOf(int paragraph) {
    return editor->TextDocument()->findBlockByNumber(paragraph).blockFormat().intProperty(
        RVProp::ListLevel);
  }
  const TParaInfo& ParaOf(int paragraph) {
    const int paraNo =
        editor->TextDocument()->findBlockByNumber(paragraph).blockFormat().intProperty(
            RVProp::ParaNo);
    return editor->Style()->ParaStyles(paraNo);
  }
  TModalDriver& Drive(const std::string& rules) {
    if (driver) driver->Uninstall();
    driver = TModalDriver::FromText(rules);
    driver->WatchdogMilliseconds = 10000;
    driver->Install();
    return *driver;
  }
  void TypeLines(const char* text) {
    editor->SetFocus();
    ui_input::Type(editor, text);
  }

  TFToolbar* toolbar = nullptr;
  TrvActionsResource* module = nullptr;
  std::unique_ptr<TModalDriver> driver;
};

WideString W(const char* text) {
  return AnsiToWide(text);
}

} // namespace

TEST_F(ParaActionsTest, NumberingContinuesANeighbouringListAndRestartsAfterAGap) {
  TypeLines("Eins\nZwei\nDrei\nVier\nFuenf");
  CaretToParagraph(0);
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(0), 0);
  EXPECT_EQ(Marker(0), W("1."));
  CaretToParagraph(1);
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(1), 0) << "the list right above goes on";
  EXPECT_EQ(Marker(1), W("2."));
  // Two paragraphs further down: no list beside it, so a list of its own starts at 1.
  CaretToParagraph(3);
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(3), 1);
  EXPECT_EQ(Marker(3), W("1."));
  // The paragraph between joins the list above and counts on.
  CaretToParagraph(2);
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(2), 0);
  EXPECT_EQ(Marker(2), W("3."));
  EXPECT_EQ(editor->Style()->ListStyleCount(), 2);
  // The button shows the caret's list; a second click takes the paragraph out of it.
  services->Advance(100);
  EXPECT_TRUE(module->Para.rvActionParaNumbering1->Checked());
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(2), -1);
  // On again: the list above goes on again, and no list style is added.
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(2), 0);
  EXPECT_EQ(editor->Style()->ListStyleCount(), 2);
  // Undo takes the last list change back in one step.
  ui_input::Key(editor, 'Z', ui_input::Ctrl);
  EXPECT_EQ(ListOf(2), -1);
}

TEST_F(ParaActionsTest, AListSwitchedOffIsReusedAndBulletsToggle) {
  TypeLines("Punkt\nNoch ein Punkt");
  CaretToParagraph(0);
  ClickButton("f_rvActionParaNumbering1");
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(0), -1);
  EXPECT_EQ(UnusedListStyles(editor->RVData()), std::vector<int>{0});
  // Far from any list: the unused list style with the same levels serves again.
  CaretToParagraph(1);
  ClickButton("f_rvActionParaNumbering1");
  EXPECT_EQ(ListOf(1), 0);
  EXPECT_EQ(editor->Style()->ListStyleCount(), 1);

  editor->SelectAll();
  ClickButton("f_rvActionParaBullets1");
  EXPECT_EQ(ListOf(0), 1);
  EXPECT_EQ(ListOf(1), 1);
  EXPECT_EQ(Marker(0), WideString(u"\u2022")) << "the symbol font's bullet as Unicode";
  services->Advance(100);
  EXPECT_TRUE(module->Para.rvActionParaBullets1->Checked());
  EXPECT_FALSE(module->Para.rvActionParaNumbering1->Checked());
  ClickButton("f_rvActionParaBullets1");
  EXPECT_EQ(ListOf(0), -1);
  EXPECT_EQ(ListOf(1), -1);
  ClickButton("f_rvActionParaBullets1");
  EXPECT_EQ(editor->Style()->ListStyleCount(), 2) << "bullets find their style again";
}

TEST_F(ParaActionsTest, IndentButtonsMoveIndentsAndListLevels) {
  TypeLines("Absatz\nListe");
  CaretToParagraph(0);
  for (int i = 0; i < 10; ++i)
    ClickButton("f_rvActionIndentInc1");
  EXPECT_EQ(ParaOf(0).LeftIndent, 200) << "stops at IndentMax";
  ClickButton("f_rvActionIndentDec1");
  EXPECT_EQ(ParaOf(0).LeftIndent, 176);
  // An indent above IndentMax is never lowered by increasing it.
  TParaInfo wide = editor->Style()->ParaStyles(0);
  wide.LeftIndent = 300;
  editor->ApplyParaStyle(editor->Style()->AddParaStyle(wide));
  ClickButton("f_rvActionIndentInc1");
  EXPECT_EQ(ParaOf(0).LeftIndent, 300);
  // Decreasing keeps the first line on the page: left 10, first -20 -> 0 and minus the margin.
  TParaInfo hanging = editor->Style()->ParaStyles(0);
  hanging.LeftIndent = 10;
  hanging.FirstIndent = -20;
  editor->ApplyParaStyle(editor->Style()->AddParaStyle(hanging));
  ClickButton("f_rvActionIndentDec1");
  EXPECT_EQ(ParaOf(0).LeftIndent, 0);
  EXPECT_EQ(ParaOf(0).FirstIndent, -editor->RVData().LeftMargin);

  CaretToParagraph(1);
  ClickButton("f_rvActionParaBullets1");
  ClickButton("f_rvActionIndentInc1");
  ClickButton("f_rvActionIndentInc1");
  EXPECT_EQ(LevelOf(1), 2);
  ClickButton("f_rvActionIndentDec1");
  EXPECT_EQ(LevelOf(1), 1);
  // A nested numbered list restarts its level under a new upper item.
  const int styles = editor->Style()->ParaStyleCount();
  ClickButton("f_rvActionIndentDec1");
  ClickButton("f_rvActionIndentInc1");
  EXPECT_EQ(editor->Style()->ParaStyleCount(), styles) << "indents found their styles again";
}

TEST_F(ParaActionsTest, RightToLeftSwapsLeftAndRightAlignment) {
  TypeLines("links\nmitte");
  CaretToParagraph(1);
  ClickButton("f_rvActionAlignCenter");
  EXPECT_EQ(ParaOf(1).Alignment, rvaCenter);
  editor->SelectAll();
  module->Para.rvActionParaRTL1->Execute();
  EXPECT_EQ(ParaOf(0).BiDiMode, rvbdRightToLeft);
  EXPECT_EQ(ParaOf(0).Alignment, rvaRight);
  EXPECT_EQ(ParaOf(1).Alignment, rvaCenter);
  EXPECT_EQ(editor->TextDocument()->findBlockByNumber(0).blockFormat().layoutDirection(),
            Qt::RightToLeft);
  services->Advance(100);
  EXPECT_TRUE(module->Para.rvActionParaRTL1->Checked());
  module->Para.rvActionParaLTR1->Execute();
  EXPECT_EQ(ParaOf(0).Alignment, rvaLeft);
  EXPECT_EQ(ParaOf(0).BiDiMode, rvbdLeftToRight);
  // The alignment buttons are checked by the caret's paragraph.
  CaretToParagraph(1);
  EXPECT_TRUE(module->Para.rvActionAlignCenter->Checked());
  EXPECT_FALSE(module->Para.rvActionAlignLeft1->Checked());
}

TEST_F(ParaActionsTest, TheParagraphFormChangesTheDocumentInOneUndoStep) {
  TypeLines("Erster\nZweiter");
  editor->SelectAll();
  Drive("TfrmRVPara: set seLeftIndent=40; set seSpaceBefore=99999; click rbCenter; "
        "set seRightIndent=-50; click btnOk\n");
  module->Para.rvActionParagraph1->Execute();
  EXPECT_TRUE(driver->Failures().empty()) << driver->Failures().front();
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(ParaOf(p).LeftIndent, 40);
    EXPECT_EQ(ParaOf(p).Alignment, rvaCenter);
    EXPECT_EQ(ParaOf(p).SpaceBefore, 10000) << "the document format's largest spacing";
    EXPECT_EQ(ParaOf(p).RightIndent, -editor->RVData().RightMargin)
        << "no further out than the editor's margin";
  }
  const int styles = editor->Style()->ParaStyleCount();
  ui_input::Key(editor, 'Z', ui_input::Ctrl);
  EXPECT_EQ(ParaOf(0).LeftIndent, 0);
  EXPECT_EQ(ParaOf(1).Alignment, rvaLeft);
  // The same dialog again adds no style.
  ui_input::Key(editor, 'Y', ui_input::Ctrl);
  editor->SelectAll();
  Drive("TfrmRVPara: set seLeftIndent=40; click btnOk\n");
  module->Para.rvActionParagraph1->Execute();
  EXPECT_EQ(editor->Style()->ParaStyleCount(), styles);
  // Cancel changes nothing.
  Drive("TfrmRVPara: set seLeftIndent=80; click btnCancel\n");
  module->Para.rvActionParagraph1->Execute();
  EXPECT_EQ(ParaOf(0).LeftIndent, 40);
}

TEST_F(ParaActionsTest, BorderAndBackgroundPagesKeepTheTextInsideTheirRoom) {
  TypeLines("Umrandet");
  // Ctrl+Tab turns the pages; the border and background pages count once something changed.
  Drive("TfrmRVPara: key Ctrl+Tab; set cmbBorderStyle=D; set seBorderWidth=2; "
        "set seBorderOffsetLeft=6; key Ctrl+Tab; set sePaddingTop=12; click btnOk\n");
  module->Para.rvActionParagraph1->Execute();
  ASSERT_TRUE(driver->Failures().empty()) << driver->Failures().front();
  const TParaInfo& p = ParaOf(0);
  EXPECT_EQ(p.Border.Style, rvbDouble);
  EXPECT_EQ(p.Border.Width, 2);
  // Two lines of 2 and the gap of 1: the left indent makes room for them and the offset.
  EXPECT_EQ(p.LeftIndent, 2 + 1 + 2 - 1 + 6);
  EXPECT_EQ(p.Background.BorderOffsets.Top, 12);
  EXPECT_GE(p.SpaceBefore, 12);
}

TEST_F(ParaActionsTest, TheGalleryAppliesAListWithItsStartAndTheButtonsTakeItsLevels) {
  TypeLines("a\nb");
  editor->SelectAll();
  ClickButton("f_rvActionParaNumbering1");
  // The gallery opens on the caret's list page; the second numbered list, restarted at 5.
  Drive("TfrmRVListGallery: click pbNumber2; click rbRestart; set seStart=5; click btnOk\n");
  module->Para.rvActionParaList1->Execute();
  ASSERT_TRUE(driver->Failures().empty()) << driver->Failures().front();
  EXPECT_EQ(Marker(0), W("5."));
  EXPECT_EQ(Marker(1), W("6."));
  const int listNo = ListOf(0);
  EXPECT_EQ(module->Para.rvActionParaNumbering1->ListLevels,
            editor->Style()->ListStyles(listNo).Levels);
  services->Advance(100);
  EXPECT_TRUE(module->Para.rvActionParaNumbering1->Checked());
  Drive("TfrmRVListGallery: click pbNumber0; click btnOk\n");
  module->Para.rvActionParaList1->Execute();
  EXPECT_EQ(ListOf(0), -1);
  EXPECT_EQ(ListOf(1), -1);
}

TEST_F(ParaActionsTest, PastedTabsBecomeTheSheetsSpaces) {
  editor->SetFocus();
  Clipboard()->SetAsText("a\tb");
  ui_input::Key(editor, 'V', ui_input::Ctrl);
  editor->Style()->SetSpacesInTab(3);
  ui_input::Key(editor, 'V', ui_input::Ctrl);
  EXPECT_EQ(editor->TextDocument()->toPlainText(), QString("a\tba   b"));
}

TEST_F(ParaActionsTest, ProtectedStylesStayAndADecreasedIndentKeepsRoomForTheBorder) {
  TypeLines("fest\numrandet");
  CaretToParagraph(0);
  TParaInfo locked;
  locked.Options.Include(rvpaoStyleProtect);
  const int lockedNo = editor->Style()->AddParaStyle(locked);
  editor->ApplyParaStyle(lockedNo);
  ClickButton("f_rvActionAlignCenter");
  ClickButton("f_rvActionIndentInc1");
  EXPECT_EQ(editor->TextDocument()->findBlockByNumber(0).blockFormat().intProperty(RVProp::ParaNo),
            lockedNo);
  CaretToParagraph(1);
  TParaInfo framed;
  framed.Border.Style = rvbSingle;
  framed.Border.Width = 3;
  framed.Border.BorderOffsets = {5, 0, 0, 0};
  framed.LeftIndent = 30;
  editor->ApplyParaStyle(editor->Style()->AddParaStyle(framed));
  ClickButton("f_rvActionIndentDec1");
  EXPECT_EQ(ParaOf(1).LeftIndent, 3 - 1 + 5) << "not 6: the border and its offset need 7";
}
