// The table actions on a real editor, their dialogs answered by the modal driver: new tables
// from the letter-editor settings (borderless with Ctrl held), rows and columns, merging and
// splitting with undo and redo, cell borders and alignment, the grid switch, the quick-insert
// grid, and the table forms' bounds.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVTableActions.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "lettereditor/controller/URVAPopupMenu.h"
#include "platform/ui/Menus.h"

#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rvpack/RVTableForms.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The fixture gives the editor room for tables of several columns and points the host folder at
// the home's system folder, where Settings writes the letter-editor settings that the insert-table
// action reads.
class TableActionsTest : public LetterEditorFixture {
protected:
  TableActionsTest()
      : LetterEditorFixture({.FormWidth = 560,
                             .FormHeight = 400,
                             .EditorWidth = 540,
                             .EditorHeight = 380,
                             .TestServices = true}) {}
  // The host folder is set before the base setup runs and is cleared only after the base teardown,
  // so it covers the whole life of the editor and module.
  void SetUp() override {
    SetHostFolder(home_.System());
    LetterEditorFixture::SetUp();
    // The current editor, as the controller makes it.
    panel = new TRVAControlPanel(&form);
    // The panel has the form as its owner and is never deleted in the fixture; its default control
    // is the editor under test.
    panel->SetDefaultControl(editor);
  }
  // The grid test changes the global grid style, so the style is put back to psDot here and every
  // later test starts from the dotted grid.
  void TearDown() override {
    LetterEditorFixture::TearDown();
    SetRVTableGridStyle(psDot);
    SetHostFolder("");
  }
  // Writes a [MODE] section with CRLF line ends. For example, Settings("1", "300") asks for
  // borderless tables with a default column width of 300, which the insert-table case expects as
  // cell border 0 and cell width 300.
  void Settings(const char* borderless, const char* width) {
    Write("UserMode.INI",
          std::string("[MODE]\r\nTSetupDlg.LetterEditor.Tables.Borderless=") + borderless +
              "\r\nTSetupDlg.LetterEditor.Tables.DefaultColWidth=" + width + "\r\n");
  }
  // A rows x cols table with "r,c" in each cell and a paragraph after it; the caret in (0, 0).
  TRVTableItemInfo* Table(int rows, int cols) {
    // Each cell gets the text "r,c", so the tests can tell from Text() which cells survived, as
    // "0,1" does when column 1 is deleted.
    TRVTableItemInfo* t = editor->AddTable(rows, cols, 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        t->Cells(r, c)->AddNL((std::to_string(r) + "," + std::to_string(c)).c_str(), 0, 0);
    // The paragraph after the table keeps the document non-empty when a test deletes the whole
    // table; the delete test checks that "Ende" is still there.
    editor->AddNL("Ende", 0, 0);
    // The table is built before ClearUndo, so the first Undo in a test takes back the action under
    // test and not the table's creation.
    editor->Format();
    editor->ClearUndo();
    // The caret is put in a cell because the table actions, and Current(), find the table through
    // the caret.
    t->EditCell(0, 0);
    return t;
  }
  // Falls back to the document's first table when the caret is not in a cell, as after an undo
  // that took the edited cell away.
  TRVTableItemInfo* Current() {
    TRVTableItemInfo* table = nullptr;
    int itemNo = -1;
    GetTableAtCaret(editor, table, itemNo);
    return table != nullptr ? table : editor->RVData().GetTable(0);
  }
  // Returns false without executing when the refreshed action is disabled. EXPECT_TRUE(Run(...))
  // therefore checks both that the action was enabled and that it ran.
  bool Run(TrvAction* action) {
    editor->SetFocus();
    // The enabled state is worked out from the editor just focused, so it reflects the current
    // caret and cell selection.
    action->RefreshEnabled(editor);
    if (!action->Enabled()) return false;
    // As the action machinery does once it found the editor as the target.
    action->ExecuteTarget(editor);
    return true;
  }

  TRVAControlPanel* panel = nullptr;
};

} // namespace

TEST_F(TableActionsTest, InsertTableTakesTheDialogsSizeAndTheSettingsLook) {
  struct Case {
    const char* borderless;
    const char* width;
    bool ctrl;
    int cellBorder, cellWidth;
  };
  // In each case the settings go in and the expected cell border and cell width come out. A width
  // of 20 comes out as 50, and a width of 900 comes out as 500.
  const Case cases[] = {
      {"0", "300", false, 1, 300},
      {"1", "300", false, 0, 300},
      {"0", "20", false, 1, 50},
      {"0", "900", false, 1, 500},
  };
  for (const Case& c : cases) {
    // Tags any failure with the case's settings, because all cases run in one test.
    SCOPED_TRACE(testing::Message() << c.borderless << " " << c.width << " " << c.ctrl);
    // Each case starts from an empty document, so TableCount sees only the table this case
    // inserted.
    editor->Clear();
    editor->Format();
    Settings(c.borderless, c.width);
    // The dialog's 4 columns and 3 rows must come out as ColCount 4 and RowCount 3.
    Drive("TfrmInsTable: set seColumns=4; set seRows=3; key Return\n");
    EXPECT_TRUE(Run(module->rvActionInsertTable1));
    ExpectDriven();
    ASSERT_EQ(editor->RVData().TableCount(), 1)
        << editor->TextDocument()->toPlainText().toStdString();
    TRVTableItemInfo* t = Current();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->ColCount(), 4);
    EXPECT_EQ(t->CellBorderWidth(), c.cellBorder);
    EXPECT_EQ(t->BorderWidth(), 0);
    // The last cell is checked so that the width is seen to reach every cell and not only the
    // first one.
    EXPECT_EQ(t->Cells(2, 3)->BestWidth(), c.cellWidth);
    EXPECT_EQ(t->BestWidth(), -100);
    // The caret waits in the first cell.
    int row, col;
    EXPECT_NE(t->GetEditedCell(row, col), nullptr);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    // One undo step takes the whole table back.
    editor->Undo();
    EXPECT_EQ(editor->RVData().TableCount(), 0);
  }
  // Cancel inserts nothing.
  Drive("TfrmInsTable: result 2\n");
  // The cancelled dialog must leave the table count at the 0 left by the last case's undo.
  Run(module->rvActionInsertTable1);
  EXPECT_EQ(editor->RVData().TableCount(), 0);
}

// The table's best width is 0, and 20 pixels cannot hold four cells once spacing and borders are
// taken off. The cells are then left at width 0 instead of a negative width.
TEST_F(TableActionsTest, EqualCellWidthsOfANarrowEditorBecomeAutomaticNotNegative) {
  TRVTableItemInfo* t = Table(1, 4);
  t->SetBestWidth(0);
  TrvActionInsertTable::SetEqualCellWidths(t, 20);
  EXPECT_EQ(t->Cells(0, 3)->BestWidth(), 0);
  // With the defaults that is 410 - 6 - 6 - 8 = 390, and 390 / 4 = 97 by integer division.
  TrvActionInsertTable::SetEqualCellWidths(t, 410);
  // (410 - 3 x 2 - (1 + 2) x 2 - 4 x 1 x 2) div 4
  EXPECT_EQ(t->Cells(0, 0)->BestWidth(),
            (410 - 3 * t->CellHSpacing() - (t->BorderWidth() + t->BorderHSpacing()) * 2 -
             4 * t->CellBorderWidth() * 2) /
                4);
  // A table of a given width keeps its cells.
  t->SetBestWidth(-100);
  // The same narrow 20 no longer resets the cells: the widths set from 410 stay above 0.
  TrvActionInsertTable::SetEqualCellWidths(t, 20);
  EXPECT_GT(t->Cells(0, 0)->BestWidth(), 0);
}

// The action is aimed at the cell's in-place editor. GetControl must map it to the outer editor,
// and the OnChange counter shows that the change landed there.
TEST_F(TableActionsTest, AnActionInACellWorksOnTheEditorThatHoldsTheTable) {
  Table(2, 2);
  TRVTableInplaceEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  module->rvActionTableInsertColRight1->SetControl(cell);
  EXPECT_EQ(module->rvActionTableInsertColRight1->GetControl(nullptr), editor);
  int changes = 0;
  editor->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  EXPECT_TRUE(Run(module->rvActionTableInsertColRight1));
  EXPECT_EQ(Current()->ColCount(), 3);
  EXPECT_GE(changes, 1);
  // Clears the control, so the action does not keep pointing at the cell editor after the test.
  module->rvActionTableInsertColRight1->SetControl(nullptr);
}

// When the caret is not in the last row, no dialog comes up and one row is added. When the caret
// is in the last row, a count is asked for: 3 rows plus 4 gives 7, as one undo step, and a cancel
// adds nothing.
TEST_F(TableActionsTest, RowsBelowTheLastRowAskHowManyElsewhereOneComes) {
  Table(2, 2);
  Current()->EditCell(0, 0);
  // The empty script makes any dialog unexpected; Handled() stays empty only if none came up.
  Drive("");
  EXPECT_TRUE(Run(module->rvActionTableInsertRowsBelow1));
  EXPECT_EQ(Current()->RowCount(), 3);
  EXPECT_TRUE(driver_->Handled().empty());

  Current()->EditCell(2, 1);
  // The label must mention rows ("Zeilen"). The 4 entered here becomes the number of rows added
  // below row 2.
  Drive("TfrmInteger: expect lbl~Zeilen; set seValue=4; key Return\n");
  EXPECT_TRUE(Run(module->rvActionTableInsertRowsBelow1));
  ExpectDriven();
  EXPECT_EQ(Current()->RowCount(), 7);
  editor->Undo();
  EXPECT_EQ(Current()->RowCount(), 3);
  editor->Redo();
  EXPECT_EQ(Current()->RowCount(), 7);

  Current()->EditCell(6, 0);
  Drive("TfrmInteger: result 2\n");
  Run(module->rvActionTableInsertRowsBelow1);
  EXPECT_EQ(Current()->RowCount(), 7);
}

// SelectCells takes top, left, row count and column count. (0, 1, 3, 1) is all of column 1, so
// deleting it leaves two columns and drops the text "0,1".
TEST_F(TableActionsTest, DeletingRowsAndColumnsAndAllOfThemTakesTheTable) {
  Table(3, 3);
  Current()->SelectCells(0, 1, 3, 1);
  EXPECT_TRUE(Run(module->rvActionTableDeleteCols1));
  EXPECT_EQ(Current()->ColCount(), 2);
  EXPECT_FALSE(Text().contains("0,1"));
  editor->Undo();
  EXPECT_EQ(Current()->ColCount(), 3);
  EXPECT_TRUE(Text().contains("0,1"));

  // After the undo all three columns are back; (1, 0, 1, 3) is the whole of row 1.
  Current()->SelectCells(1, 0, 1, 3);
  EXPECT_TRUE(Run(module->rvActionTableDeleteRows1));
  EXPECT_EQ(Current()->RowCount(), 2);

  // The two rows that are left, column 0, cover every row. Deleting rows then removes the table
  // but keeps the paragraph after it.
  Current()->SelectCells(0, 0, 2, 1);
  EXPECT_TRUE(Run(module->rvActionTableDeleteRows1));
  EXPECT_EQ(editor->RVData().TableCount(), 0);
  EXPECT_FALSE(Text().contains("0,0"));
  EXPECT_TRUE(Text().contains("Ende"));
  editor->Undo();
  EXPECT_EQ(editor->RVData().TableCount(), 1);
}

// With only a caret in a cell there is nothing to merge, so the action starts disabled.
TEST_F(TableActionsTest, MergeAndSplitThroughTheActionsAreOneUndoStepEach) {
  Table(2, 3);
  module->rvActionTableMergeCells1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionTableMergeCells1->Enabled());
  // Selects 2 rows by 2 columns of the 2 x 3 table. The merged cell spans columns 0 and 1. Column
  // 1 then starts no cell and is removed, which is why the column span reads 1.
  Current()->SelectCells(0, 0, 2, 2);
  EXPECT_TRUE(Run(module->rvActionTableMergeCells1));
  // The column that no cell starts in any more goes with the merge.
  EXPECT_EQ(Current()->ColCount(), 2);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 0).rowSpan(), 2);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 0).columnSpan(), 1);
  editor->Undo();
  EXPECT_EQ(Current()->ColCount(), 3);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 0).rowSpan(), 1);
  editor->Redo();
  // Cell (1, 0) reporting row 0 shows that it is covered by the merged cell again after the redo.
  EXPECT_EQ(Current()->QtTable()->cellAt(1, 0).row(), 0);

  // The merged cell back into its original rows and columns.
  Current()->EditCell(0, 0);
  // The "original" choice must put the merged cell back into its rows, so cell (1, 0) reports row
  // 1 again.
  Drive("TfrmRVSplit: expect cbOrigRows~Urspr; click rbOriginal; key Return\n");
  EXPECT_TRUE(Run(module->rvActionTableSplitCells1));
  ExpectDriven();
  EXPECT_EQ(Current()->QtTable()->cellAt(1, 0).row(), 1);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 0).rowSpan(), 1);

  // A plain cell into three columns.
  Current()->EditCell(1, 1);
  // A single cell is split into 3 columns and 1 row. Two columns are added, giving 4, and the cell
  // above spans the 3 columns that the split cell became.
  Drive("TfrmRVSplit: set seColumns=3; set seRows=1; key Return\n");
  EXPECT_TRUE(Run(module->rvActionTableSplitCells1));
  ExpectDriven();
  EXPECT_EQ(Current()->ColCount(), 4);
  const QString split = Text();
  // The whole split is one step each way.
  editor->Undo();
  EXPECT_EQ(Current()->ColCount(), 2);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 1).columnSpan(), 1);
  editor->Redo();
  EXPECT_EQ(Current()->ColCount(), 4);
  EXPECT_EQ(Current()->QtTable()->cellAt(0, 1).columnSpan(), 3);
  EXPECT_EQ(Text(), split);
  editor->Undo();
  EXPECT_EQ(Current()->ColCount(), 2);
}

TEST_F(TableActionsTest, CellBordersAndAlignmentFollowTheTargetCells) {
  TRVTableItemInfo* t = Table(2, 2);
  // Selects row 0 only (top 0, left 0, 1 row, 2 columns). The left-border button reads as checked
  // because those cells show their left borders.
  Current()->SelectCells(0, 0, 1, 2);
  module->rvActionTableCellLeftBorder1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionTableCellLeftBorder1->Enabled());
  EXPECT_TRUE(module->rvActionTableCellLeftBorder1->Checked());
  // The toggle hides the left border of both selected cells. Their top borders stay, and row 1 is
  // untouched.
  Run(module->rvActionTableCellLeftBorder1);
  EXPECT_FALSE(t->Cells(0, 0)->VisibleBorders(rvbsLeft));
  EXPECT_FALSE(t->Cells(0, 1)->VisibleBorders(rvbsLeft));
  EXPECT_TRUE(t->Cells(0, 1)->VisibleBorders(rvbsTop));
  EXPECT_TRUE(t->Cells(1, 0)->VisibleBorders(rvbsLeft));
  module->rvActionTableCellLeftBorder1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionTableCellLeftBorder1->Checked());
  Run(module->rvActionTableCellAllBorders1);
  EXPECT_TRUE(t->Cells(0, 0)->VisibleBorders(rvbsLeft));
  Run(module->rvActionTableCellNoBorders1);
  for (TRVBorderSide side : {rvbsLeft, rvbsTop, rvbsRight, rvbsBottom})
    EXPECT_FALSE(t->Cells(0, 1)->VisibleBorders(side));
  // One undo takes back the no-borders step alone, so the top border of cell (0, 1) returns.
  editor->Undo();
  EXPECT_TRUE(t->Cells(0, 1)->VisibleBorders(rvbsTop));

  // The edited cell is a target as well.
  t->EditCell(1, 1);
  // Without a selection only the edited cell (1, 1) is aligned. The checked states afterwards
  // follow that cell.
  Run(module->rvActionTableCellVAlignBottom1);
  EXPECT_EQ(t->Cells(1, 1)->VAlign(), rvcBottom);
  EXPECT_EQ(t->Cells(1, 0)->VAlign(), rvcVDefault);
  module->rvActionTableCellVAlignBottom1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionTableCellVAlignBottom1->Checked());
  module->rvActionTableCellVAlignTop1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionTableCellVAlignTop1->Checked());

  // Without cell borders the border buttons are off.
  t->SetCellBorderWidth(0);
  module->rvActionTableCellTopBorder1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionTableCellTopBorder1->Enabled());
  module->rvActionTableCellNoBorders1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionTableCellNoBorders1->Enabled());
}

TEST_F(TableActionsTest, SelectionActionsAndTheCellsColour) {
  TRVTableItemInfo* t = Table(3, 3);
  t->EditCell(1, 1);
  // Starting from the edited cell (1, 1), selecting rows gives row 1 across all 3 columns.
  Run(module->rvActionTableSelectRows1);
  int top, left, cols, rows;
  ASSERT_TRUE(t->GetNormalizedSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(top, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 3);
  // Selecting columns from a whole-row selection takes every column, across all rows.
  Run(module->rvActionTableSelectCols1);
  ASSERT_TRUE(t->GetNormalizedSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 3); // the columns of a whole-row selection: all
  Run(module->rvActionTableSelectTable1);
  ASSERT_TRUE(t->GetNormalizedSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(rows * cols, 9);

  // Colours column 0 of rows 0 and 1. The colour reads back only while all selected cells share
  // it; the 2 x 2 selection mixes yellow with clNone, so the read fails.
  t->SelectCells(0, 0, 2, 1);
  SetSelectedCellsColor(editor, t, clYellow);
  TColor color = clNone;
  EXPECT_TRUE(GetSelectedCellsColor(t, color));
  EXPECT_EQ(color, clYellow);
  EXPECT_EQ(t->Cells(0, 1)->Color(), clNone);
  t->SelectCells(0, 0, 2, 2);
  EXPECT_FALSE(GetSelectedCellsColor(t, color));
  // The colour change is undoable: the undo clears the yellow from cell (1, 0).
  editor->Undo();
  EXPECT_EQ(t->Cells(1, 0)->Color(), clNone);
}

// The grid action stays enabled even with the panel's actions switched off. It is checked while
// the grid style is not psClear.
TEST_F(TableActionsTest, TheGridSwitchKeepsThePanelsStyle) {
  RVAControlPanelValues().TableGridStyle = psDash;
  SetRVTableGridStyle(psDash);
  TrvActionTableGrid* grid = module->rvActionTableGrid1;
  RVAControlPanelValues().ActionsEnabled = false;
  grid->UpdateTarget(editor);
  EXPECT_TRUE(grid->Enabled());
  EXPECT_TRUE(grid->Checked());
  // Switching off sets psClear. Switching on again takes the panel's latest style, here psDot, and
  // not the psDash in force before.
  grid->ExecuteTarget(editor);
  EXPECT_EQ(TableGridStyle(), psClear);
  EXPECT_FALSE(grid->Checked());
  // The panel's style set meanwhile does not switch the grid on.
  TRVAControlPanel panel(nullptr);
  panel.SetTableGridStyle(psDot);
  EXPECT_EQ(TableGridStyle(), psClear);
  grid->ExecuteTarget(editor);
  EXPECT_EQ(TableGridStyle(), psDot);
}

TEST_F(TableActionsTest, QuickInsertGridInsertsItsSizeOrNothingWhenTheEditorIsGone) {
  int closed = 0;
  TrvActionInsertTable* insert = module->rvActionInsertTable1;
  insert->OnCloseTableSizeDialog = TNotifyEvent(nullptr, [&](TObject*) { ++closed; });
  // Every close of the popup, whether by click, Ctrl-click, Escape or a vanished editor, must
  // raise OnCloseTableSizeDialog once. The counter goes from 1 to 4.
  insert->ShowTableSizePopup(editor, 200, 200);
  TfrmRVTableSize* popup = insert->TableSizePopup();
  ASSERT_NE(popup, nullptr);
  // Lets the popup's pending events run before the mouse is moved over its grid.
  QCoreApplication::processEvents();
  const int cell = TfrmRVTableSize::CellSize;
  // The point lies in the middle of the fourth cell across and the second cell down, which the
  // label reads as 2 rows by 4 columns.
  const int x = popup->pb->Left() + cell * 3 + cell / 2, y = popup->pb->Top() + cell + cell / 2;
  ui_input::MouseMove(popup, x, y);
  EXPECT_EQ(popup->lblSize->Caption(), "2 x 4");
  // The click inserts the table, closes the popup and clears TableSizePopup(). The table gets the
  // default cell border of 1.
  ui_input::Click(popup, x, y);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(insert->TableSizePopup(), nullptr);
  TRVTableItemInfo* t = Current();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount(), 2);
  EXPECT_EQ(t->ColCount(), 4);
  EXPECT_EQ(t->CellBorderWidth(), 1);
  // Lets the closed popup's pending events run before the next popup is opened.
  QCoreApplication::processEvents();

  // Ctrl held while choosing: a table without borders.
  editor->Clear();
  insert->ShowTableSizePopup(editor, 200, 200);
  popup = insert->TableSizePopup();
  ASSERT_NE(popup, nullptr);
  ui_input::MouseMove(popup, x, y);
  // With Ctrl held, both the cell border and the table border come out as 0.
  ui_input::Click(popup, x, y, ui_input::Ctrl);
  t = Current();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->CellBorderWidth(), 0);
  EXPECT_EQ(t->BorderWidth(), 0);
  EXPECT_EQ(closed, 2);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  // Escape: nothing.
  editor->Clear();
  insert->ShowTableSizePopup(editor, 200, 200);
  popup = insert->TableSizePopup();
  ASSERT_NE(popup, nullptr);
  // Escape closes the popup and inserts nothing.
  ui_input::Key(popup, VK_ESCAPE);
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(editor->RVData().TableCount(), 0);
  QCoreApplication::processEvents();

  // The editor goes while the grid is open: the choice inserts nothing and the grid still
  // reports its end.
  auto* doomed = new TRVEdit(&form);
  doomed->SetParent(&form);
  doomed->SetBounds(0, 0, 200, 100);
  insert->ShowTableSizePopup(doomed, 200, 200);
  popup = insert->TableSizePopup();
  ASSERT_NE(popup, nullptr);
  delete doomed;
  QCoreApplication::processEvents();
  ui_input::Click(popup, popup->pb->Left() + cell / 2, popup->pb->Top() + cell / 2);
  EXPECT_EQ(closed, 4);
  EXPECT_EQ(insert->TableSizePopup(), nullptr);
  EXPECT_EQ(editor->RVData().TableCount(), 0);
  QCoreApplication::processEvents();
}

// With the caret in a cell the table's pages come up on the item-property form; OK writes
// everything, rules included, as one undo step.
TEST_F(TableActionsTest, TablePropertiesApplyAsOneStep) {
  TRVTableItemInfo* t = Table(2, 2);
  // The border width, cell padding, fixed width and rules are set on one form, and 99999 is held
  // to rv_limits::kMaxLength. One undo restores the defaults: border 1, padding 2, width 0 and no
  // rules.
  Drive("TfrmRVItemProp: expect tsTable~Tabelle; expect tsRules~Linien; set seBorderWidth=3; "
        "set seCellPadding=5; click rbWidthFixed; set seWidthFixed=99999; set seVRuleWidth=2; "
        "set seHRuleWidth=4; click cbHOutermostRule; key Return\n");
  EXPECT_TRUE(Run(module->rvActionTableProperties1));
  ExpectDriven();
  EXPECT_EQ(t->BorderWidth(), 3);
  EXPECT_EQ(t->CellPadding(), 5);
  EXPECT_EQ(t->BestWidth(), rv_limits::kMaxLength);
  EXPECT_EQ(t->VRuleWidth(), 2);
  EXPECT_EQ(t->HRuleWidth(), 4);
  EXPECT_FALSE(t->VOutermostRule());
  EXPECT_TRUE(t->HOutermostRule());
  editor->Undo();
  EXPECT_EQ(t->BorderWidth(), 1);
  EXPECT_EQ(t->CellPadding(), 2);
  EXPECT_EQ(t->BestWidth(), 0);
  EXPECT_EQ(t->VRuleWidth(), 0);
  EXPECT_EQ(t->HRuleWidth(), 0);
  EXPECT_FALSE(t->HOutermostRule());

  // Cancel changes nothing.
  Drive("TfrmRVItemProp: set seBorderWidth=7; key Escape\n");
  Run(module->rvActionTableProperties1);
  ExpectDriven();
  EXPECT_EQ(t->BorderWidth(), 1);
}

TEST_F(TableActionsTest, TableFormsHoldTheirNumbersToWhatTheFormatAccepts) {
  {
    // Each box is checked when it is left. Ctrl+A and typing replace its text, and Tab moves the
    // focus on.
    TfrmInsTable f(nullptr, "Tahoma");
    f.SetBounds(100, 100, f.Width(), f.Height());
    f.Show();
    // What the limit cuts off is said when the box is left, in the words of the other size
    // refusals.
    struct Case {
      const char* cols;
      const char* rows;
      int wantCols, wantRows;
      std::vector<const char*> messages;
    };
    // 0 becomes the minimum of 1. With 4 columns, 10,000 / 4 = 2,500 rows at most. 20,000 columns
    // are cut to 10,000, which then allows only 1 row. 100 x 100 is exactly 10,000 cells and
    // passes silently.
    const Case cases[] = {
        {"0", "0", 1, 1, {}},
        {"4", "99999999999999999999", 4, 2500, {"Bei 4 Spalten sind höchstens 2.500 Zeilen"}},
        {"20000",
         "3",
         10000,
         1,
         {"höchstens 10.000 Spalten möglich", "Bei 10.000 Spalten sind höchstens 1 Zeile möglich"}},
        {"100", "100", 100, 100, {}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.cols);
      std::string rules;
      for (const char* message : c.messages)
        rules += std::string("MessageBox: expect Text~") + message + "; result 1\n";
      Drive(rules);
      for (auto [box, text] : {std::pair{f.seColumns, c.cols}, std::pair{f.seRows, c.rows}}) {
        box->SetFocus();
        ui_input::Key(box, 'A', ui_input::Ctrl);
        ui_input::Type(box, text);
        ui_input::Key(box, VK_TAB);
      }
      ExpectDriven();
      EXPECT_EQ(Count("MessageBox"), static_cast<int>(c.messages.size()));
      EXPECT_EQ(f.ColCount(), c.wantCols);
      EXPECT_EQ(f.RowCount(), c.wantRows);
      // Whatever was typed, columns times rows never exceeds the cell limit; the product is taken
      // in long long to avoid overflow.
      EXPECT_LE(static_cast<long long>(f.ColCount()) * f.RowCount(), rv_limits::kMaxTableCells);
    }
  }
  {
    // 1,000 x 1,000 asked and OK pressed at once: the form says what it can make and stays.
    TfrmInsTable f(nullptr, "Tahoma");
    // The fields are set directly, without leaving the boxes, so only CloseQuery checks them.
    f.seColumns->SetText("1000");
    f.seRows->SetText("1000");
    Drive("MessageBox: expect Text~Eine Tabelle kann höchstens 10.000 Zellen haben. Bei 1.000 "
          "Spalten sind höchstens 10 Zeilen möglich.; result 1\n");
    f.SetModalResult(mrOk);
    // With OK, CloseQuery refuses to close, reports the limit and lowers the rows to 10, since
    // 1,000 x 10 = 10,000.
    EXPECT_FALSE(f.CloseQuery());
    ExpectDriven();
    EXPECT_EQ(Count("MessageBox"), 1);
    EXPECT_EQ(f.seRows->Text(), "10");
    EXPECT_EQ(f.RowCount(), 10);
    Drive("");
    // The empty script makes any further message fail the test.
    EXPECT_TRUE(f.CloseQuery()); // within the limit now: nothing more to say
    ExpectDriven();
    f.SetModalResult(mrCancel);
    f.seRows->SetText("1000");
    // With Cancel the sizes are not checked, even 1000 rows.
    EXPECT_TRUE(f.CloseQuery()); // Cancel asks for nothing
  }
  {
    TfrmInteger f(nullptr, "Tahoma");
    // The value is kept within 1..40. "-7x" reads as 7, 500 is cut to 40, and an empty box gives
    // the minimum of 1.
    f.SetRange(1, 40);
    f.Show();
    f.seValue->SetFocus();
    ui_input::Key(f.seValue, 'A', ui_input::Ctrl);
    ui_input::Type(f.seValue, "-7x");
    EXPECT_EQ(f.Value(), 7);
    ui_input::Key(f.seValue, 'A', ui_input::Ctrl);
    ui_input::Type(f.seValue, "500");
    EXPECT_EQ(f.Value(), 40);
    ui_input::Key(f.seValue, 'A', ui_input::Ctrl);
    ui_input::Key(f.seValue, VK_DELETE);
    EXPECT_EQ(f.Value(), 1);
  }
  {
    TfrmRVSplit f(nullptr, "Tahoma");
    // The column count is held to the limit of 5, so the 9 typed comes out as 5. The 0 rows typed
    // comes out as 1.
    f.SetLimits(5, 3);
    f.SetChoices(false, true, false);
    EXPECT_FALSE(f.cbOrigRows->Enabled());
    EXPECT_TRUE(f.cbOrigCols->Checked());
    EXPECT_TRUE(f.rbOriginal->Enabled());
    EXPECT_FALSE(f.cbMerge->Enabled());
    f.seColumns->SetText("9");
    f.seRows->SetText("0");
    EXPECT_EQ(f.ColCount(), 5);
    EXPECT_EQ(f.RowCount(), 1);
  }
}

TEST_F(TableActionsTest, TheContextMenuOffersWhatTheCellSelectionAllows) {
  TRVTableItemInfo* t = Table(4, 3);
  TRVAPopupMenu menu(&form);
  menu.SetActionList(module->ActionList1);
  menu.SetPopupComponent(editor);
  // Rebuilds the menu on each call and lists the names of the actions behind its items, so each
  // case sees the menu for the current selection.
  const auto entries = [&] {
    menu.BuildItems();
    std::vector<std::string> names;
    for (int i = 0; i < menu.Items()->Count(); ++i)
      if (TBasicAction* action = menu.Items()->Items(i)->Action()) names.push_back(action->Name());
    return names;
  };
  const auto offers = [](const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  struct Case {
    int top, left, rows, cols;
    bool deleteCols, deleteRows, merge;
  };
  const Case cases[] = {
      {0, 1, 4, 1, true, false, true},   // a whole column
      {2, 0, 1, 3, false, true, true},   // a whole row
      {1, 1, 1, 1, false, false, false}, // the edited cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols);
    // A one-cell case edits the cell instead of selecting it.
    if (c.rows * c.cols > 1)
      t->SelectCells(c.top, c.left, c.rows, c.cols);
    else
      t->EditCell(c.top, c.left);
    const std::vector<std::string> names = entries();
    EXPECT_TRUE(offers(names, "rvActionTableInsertRowsAbove1"));
    EXPECT_TRUE(offers(names, "rvActionTableInsertColRight1"));
    EXPECT_EQ(offers(names, "rvActionTableDeleteCols1"), c.deleteCols);
    EXPECT_EQ(offers(names, "rvActionTableDeleteRows1"), c.deleteRows);
    EXPECT_EQ(offers(names, "rvActionTableMergeCells1"), c.merge);
    EXPECT_EQ(offers(names, "rvActionTableSplitCells1"), !c.merge);
    EXPECT_TRUE(offers(names, "rvActionTableProperties1"));
  }
  // Read-only: no table entries.
  editor->SetReadOnly(true);
  EXPECT_FALSE(offers(entries(), "rvActionTableProperties1"));
}
