// The table commands on a real editor: rows and columns around the selection, merging and
// splitting with undo and redo, cell selection with the mouse and Shift+arrows, columns laid out
// from the cells' best widths, the grid of borderless tables and the format's limits.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

using ui_input::Shift;

class TableOpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 520, 400);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 500, 380);
    form.Show();
    editor->SetFocus();
  }
  void TearDown() override {
    form.Hide();
    SetTableGridStyle(psDot);
  }

  // A rows x cols table whose cells hold "r,c".
  TRVTableItemInfo* Table(int rows, int cols) {
    TRVTableItemInfo* t = editor->AddTable(rows, cols, 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        t->Cells(r, c)->AddNL((std::to_string(r) + "," + std::to_string(c)).c_str(), 0, 0);
    editor->AddNL("after", 0, 0);
    editor->Format();
    editor->ClearUndo();
    return t;
  }
  // The editor emptied and a new table in it.
  TRVTableItemInfo* Fresh(int rows, int cols) {
    editor->Clear();
    return Table(rows, cols);
  }
  TRVTableItemInfo* Current() { return editor->RVData().GetTable(0); }
  void Caret(int row, int col) { Current()->EditCell(row, col); }
  void Select(int top, int left, int rows, int cols) {
    Current()->SelectCells(top, left, rows, cols);
  }
  // The grid as text: each place names its main cell's position and spans ("0,0:1x2").
  std::string Shape() {
    TRVTableItemInfo* t = Current();
    std::string out;
    for (int r = 0; r < t->RowCount(); ++r) {
      for (int c = 0; c < t->ColCount(); ++c) {
        const QTextTableCell cell = t->QtTable()->cellAt(r, c);
        out += std::to_string(cell.row()) + "," + std::to_string(cell.column()) + ":" +
               std::to_string(cell.rowSpan()) + "x" + std::to_string(cell.columnSpan()) + " ";
      }
      out += "| ";
    }
    return out;
  }
  std::string Text() const { return editor->TextDocument()->toPlainText().toStdString(); }
  // Runs a change inside the editor's item bracket, as the table actions do.
  template <class F> void Modify(F&& change) {
    int data = 0;
    editor->BeginItemModify(0, data);
    editor->BeginUndoGroup(rvutTable);
    editor->SetUndoGroupMode(true);
    change(*Current());
    editor->SetUndoGroupMode(false);
    editor->EndItemModify(0, data);
  }
  // The change, then undo gives the shape and text back, and redo the changed ones.
  template <class F> void ExpectUndoable(F&& change, const std::string& shapeAfter) {
    const std::string shape = Shape(), text = Text();
    Modify(change);
    const std::string changedText = Text();
    EXPECT_EQ(Shape(), shapeAfter);
    editor->Undo();
    EXPECT_EQ(Shape(), shape);
    EXPECT_EQ(Text(), text);
    editor->Redo();
    EXPECT_EQ(Shape(), shapeAfter);
    EXPECT_EQ(Text(), changedText);
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
};

} // namespace

TEST_F(TableOpsTest, RowsAndColumnsGoInAndOutBesideTheSelectionAsOneUndoStepEach) {
  Table(2, 2);
  struct Case {
    const char* name;
    void (*change)(TRVTableItemInfo&);
    int rows, cols;
  };
  const Case cases[] = {
      {"rows above", [](TRVTableItemInfo& t) { t.InsertRowsAbove(2); }, 4, 2},
      {"rows below", [](TRVTableItemInfo& t) { t.InsertRowsBelow(1); }, 3, 2},
      {"cols left", [](TRVTableItemInfo& t) { t.InsertColsLeft(3); }, 2, 5},
      {"cols right", [](TRVTableItemInfo& t) { t.InsertColsRight(1); }, 2, 3},
      {"delete rows", [](TRVTableItemInfo& t) { t.DeleteSelectedRows(); }, 1, 2},
      {"delete cols", [](TRVTableItemInfo& t) { t.DeleteSelectedCols(); }, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caret(1, 1);
    const std::string text = Text();
    Modify(c.change);
    EXPECT_EQ(Current()->RowCount(), c.rows);
    EXPECT_EQ(Current()->ColCount(), c.cols);
    editor->Undo();
    EXPECT_EQ(Current()->RowCount(), 2);
    EXPECT_EQ(Current()->ColCount(), 2);
    EXPECT_EQ(Text(), text);
  }
  // Above the caret's row: the new row is row 1, the caret's cell moved down.
  Caret(1, 0);
  Modify([](TRVTableItemInfo& t) { t.InsertRowsAbove(1); });
  EXPECT_EQ(Current()->Cells(2, 0)->GetItemText(0), "1,0");
  EXPECT_EQ(Current()->Cells(1, 0)->GetItemText(0), "");
}

TEST_F(TableOpsTest, CanMergeOnlyWholeRectanglesOfMoreThanOneCell) {
  Table(3, 3);
  Select(0, 0, 2, 2);
  Modify([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
  struct Case {
    int top, left, rows, cols;
    bool allowRC, can;
  };
  const Case cases[] = {
      {0, 0, 2, 2, true, false}, // the merged cell alone
      {0, 0, 2, 3, true, true},  // the merged cell and the column beside it
      {1, 1, 2, 2, true, true},  // grows to take the whole merged cell
      {2, 0, 1, 3, false, true}, // one whole row leaves no row without a cell
      {0, 0, 3, 2, true, true},   {0, 0, 3, 2, false, false}, // whole columns
      {0, 0, 2, 3, false, false}, {0, 2, 2, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " " << c.rows << "x" << c.cols);
    Select(c.top, c.left, c.rows, c.cols);
    EXPECT_EQ(Current()->CanMergeSelectedCells(c.allowRC), c.can);
  }
  Caret(2, 2);
  EXPECT_FALSE(Current()->CanMergeSelectedCells(true));
}

TEST_F(TableOpsTest, MergingGathersTheTextAndIsUndone) {
  Table(2, 3);
  Select(0, 1, 2, 2);
  ExpectUndoable([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); },
                 "0,0:1x1 0,1:2x2 0,1:2x2 | 1,0:1x1 0,1:2x2 0,1:2x2 | ");
  const std::string merged =
      Current()->QtTable()->cellAt(0, 1).firstCursorPosition().block().text().toStdString();
  EXPECT_EQ(merged.rfind("0,1", 0), 0u);
  for (const char* text : {"0,2", "1,1", "1,2"})
    EXPECT_NE(Text().find(text), std::string::npos);
}

TEST_F(TableOpsTest, SplittingPlainCellsAddsColumnsAndRowsThatTheNeighboursSpan) {
  Table(2, 2);
  Caret(0, 0);
  ExpectUndoable([](TRVTableItemInfo& t) { t.SplitSelectedCellsVertically(3); },
                 "0,0:1x1 0,1:1x1 0,2:1x1 0,3:1x1 | 1,0:1x3 1,0:1x3 1,0:1x3 1,3:1x1 | ");
  Fresh(2, 2);
  Caret(1, 1);
  ExpectUndoable([](TRVTableItemInfo& t) { t.SplitSelectedCellsHorizontally(2); },
                 "0,0:1x1 0,1:1x1 | 1,0:2x1 1,1:1x1 | 1,0:2x1 2,1:1x1 | ");
  // Two cells of one column split together: the new columns come once.
  Fresh(2, 2);
  Select(0, 1, 2, 1);
  ExpectUndoable([](TRVTableItemInfo& t) { t.SplitSelectedCellsVertically(2); },
                 "0,0:1x1 0,1:1x1 0,2:1x1 | 1,0:1x1 1,1:1x1 1,2:1x1 | ");
  // A merged cell of a split one goes along: the new rows come beside it.
  Fresh(2, 2);
  Select(0, 0, 2, 1);
  Modify([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
  Caret(1, 1);
  ExpectUndoable([](TRVTableItemInfo& t) { t.SplitSelectedCellsHorizontally(3); },
                 "0,0:4x1 0,1:1x1 | 0,0:4x1 1,1:1x1 | 0,0:4x1 2,1:1x1 | 0,0:4x1 3,1:1x1 | ");
}

TEST_F(TableOpsTest, SplittingMergedCellsDividesTheirSpanAndRestoresOriginalCells) {
  // One cell over a 3 x 4 table, the caret in it.
  const auto merged = [&] {
    Fresh(3, 4);
    Select(0, 0, 3, 4);
    Modify([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
    Caret(0, 0);
  };
  merged();
  EXPECT_TRUE(Current()->SelectionHasRowSpan());
  EXPECT_TRUE(Current()->SelectionHasColSpan());
  ExpectUndoable([](TRVTableItemInfo& t) { t.SplitSelectedCellsVertically(3); },
                 "0,0:3x2 0,0:3x2 0,2:3x1 0,3:3x1 | 0,0:3x2 0,0:3x2 0,2:3x1 0,3:3x1 | "
                 "0,0:3x2 0,0:3x2 0,2:3x1 0,3:3x1 | ");
  merged();
  ExpectUndoable([](TRVTableItemInfo& t) { t.UnmergeSelectedCells(true, false); },
                 "0,0:1x4 0,0:1x4 0,0:1x4 0,0:1x4 | 1,0:1x4 1,0:1x4 1,0:1x4 1,0:1x4 | "
                 "2,0:1x4 2,0:1x4 2,0:1x4 2,0:1x4 | ");
  merged();
  Modify([](TRVTableItemInfo& t) { t.UnmergeSelectedCells(true, true); });
  EXPECT_EQ(Shape(), "0,0:1x1 0,1:1x1 0,2:1x1 0,3:1x1 | 1,0:1x1 1,1:1x1 1,2:1x1 1,3:1x1 | "
                     "2,0:1x1 2,1:1x1 2,2:1x1 2,3:1x1 | ");
}

TEST_F(TableOpsTest, EmptyRowsAndColumnsGoAndTheSpansOverThemShrink) {
  Table(3, 3);
  Select(0, 0, 2, 3);
  Modify([](TRVTableItemInfo& t) {
    t.MergeSelectedCells(true);
    t.DeleteEmptyRows();
    t.DeleteEmptyCols();
  });
  EXPECT_EQ(Shape(), "0,0:1x3 0,0:1x3 0,0:1x3 | 1,0:1x1 1,1:1x1 1,2:1x1 | ");
  editor->Undo();
  EXPECT_EQ(Current()->RowCount(), 3);
  // A column that only a spanning cell covers goes; the cell keeps its other columns.
  Fresh(2, 3);
  Select(0, 0, 1, 3);
  Modify([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
  Select(1, 1, 1, 2);
  Modify([](TRVTableItemInfo& t) {
    t.MergeSelectedCells(true);
    t.DeleteEmptyCols();
  });
  EXPECT_EQ(Shape(), "0,0:1x2 0,0:1x2 | 1,0:1x1 1,1:1x1 | ");
}

TEST_F(TableOpsTest, SplitsBeyondTheTableLimitChangeNothing) {
  Table(2, 2);
  Caret(0, 0);
  const std::string shape = Shape();
  EXPECT_THROW(Current()->SplitSelectedCellsVertically(6000), rv_limits::ERVLimitError);
  EXPECT_THROW(Current()->SplitSelectedCellsHorizontally(6000), rv_limits::ERVLimitError);
  EXPECT_EQ(Shape(), shape);
}

TEST_F(TableOpsTest, MergedAndSplitTablesSurviveTheDocumentFormat) {
  Table(3, 3);
  Select(0, 0, 2, 2);
  Modify([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
  Caret(2, 2);
  Modify([](TRVTableItemInfo& t) { t.SplitSelectedCellsVertically(2); });
  const std::string shape = Shape();
  const QByteArray bytes = editor->RVData().SaveRVFToBytes();
  TRVEdit other(&form);
  ASSERT_TRUE(other.RVData().LoadRVFFromBytes(bytes));
  TRVTableItemInfo* t = other.RVData().GetTable(0);
  ASSERT_NE(t, nullptr);
  std::string loaded;
  for (int r = 0; r < t->RowCount(); ++r) {
    for (int c = 0; c < t->ColCount(); ++c) {
      const QTextTableCell cell = t->QtTable()->cellAt(r, c);
      loaded += std::to_string(cell.row()) + "," + std::to_string(cell.column()) + ":" +
                std::to_string(cell.rowSpan()) + "x" + std::to_string(cell.columnSpan()) + " ";
    }
    loaded += "| ";
  }
  EXPECT_EQ(loaded, shape);
}

TEST_F(TableOpsTest, DraggingTheMouseAndShiftArrowsSelectCells) {
  Table(3, 3);
  QCoreApplication::processEvents();
  const TRect a = editor->PositionRect(Current()->QtTable()->cellAt(0, 0).firstPosition());
  const TRect b = editor->PositionRect(Current()->QtTable()->cellAt(1, 1).firstPosition());
  ui_input::MouseDown(editor, a.Left + 2, a.Top + 3);
  ui_input::MouseMove(editor, b.Left + 2, b.Top + 3, true);
  ui_input::MouseUp(editor, b.Left + 2, b.Top + 3);
  int top, left, cols, rows;
  ASSERT_TRUE(Current()->HasSelectedCells());
  ASSERT_TRUE(Current()->GetNormalizedSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 2);
  EXPECT_TRUE(Current()->IsCellSelected(1, 1));
  EXPECT_FALSE(Current()->IsCellSelected(2, 2));

  Caret(1, 1);
  EXPECT_FALSE(Current()->HasSelectedCells());
  ui_input::Key(editor, VK_DOWN, Shift);
  ASSERT_TRUE(Current()->GetNormalizedSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(top, 1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 1);
}

TEST_F(TableOpsTest, ColumnsAreLaidOutFromTheCellsBestWidths) {
  TRVTableItemInfo* t = Table(2, 3);
  t->Cells(0, 0)->SetBestWidth(150);
  t->Cells(1, 1)->SetBestWidth(60);
  editor->Format();
  const std::vector<QRectF> rects = t->CellRects();
  ASSERT_EQ(rects.size(), 6u);
  // Text width plus the padding on both sides.
  EXPECT_NEAR(rects[0].width(), 150 + 2 * t->CellPadding(), 3);
  EXPECT_NEAR(rects[4].width(), 60 + 2 * t->CellPadding(), 3);
  // One column: one width in every row.
  EXPECT_NEAR(rects[3].width(), rects[0].width(), 1);
  EXPECT_NEAR(rects[3].left(), rects[0].left(), 1);
  EXPECT_LE(rects[0].bottom(), rects[3].top());
}

TEST_F(TableOpsTest, BorderlessTablesShowTheGridInTheChosenStyle) {
  TRVTableItemInfo* t = Table(2, 2);
  t->SetBorderWidth(0);
  t->SetCellBorderWidth(0);
  t->Cells(0, 0)->SetBestWidth(100);
  t->Cells(0, 1)->SetBestWidth(100);
  editor->Format();
  SetTableGridStyle(psSolid);
  editor->Repaint();
  QCoreApplication::processEvents();
  const std::vector<QRectF> rects = t->CellRects();
  ASSERT_EQ(rects.size(), 4u);
  const int x = static_cast<int>(rects[0].left()) + editor->LeftMargin();
  const int y = static_cast<int>(rects[0].center().y()) + editor->TopMargin();
  const auto gridAt = [&] {
    editor->Repaint();
    TBitmap picture;
    GrabWindow(editor, picture);
    // Anywhere on the cell's left edge, give or take a pixel.
    for (int dx = -1; dx <= 1; ++dx)
      if (ui_input::ClientPixel(picture, editor, x + dx, y) == ColorToRGB(clBtnShadow)) return true;
    return false;
  };
  EXPECT_TRUE(gridAt());
  SetTableGridStyle(psClear);
  EXPECT_FALSE(gridAt());
  // A table with cell borders draws them itself: no grid.
  SetTableGridStyle(psSolid);
  t->SetCellBorderWidth(1);
  t->SetCellBorderColor(clRed);
  editor->Format();
  EXPECT_FALSE(gridAt());
}

// The cells' borders take the table's colour, black as well as any other, also when the colour
// changes back and forth.
TEST_F(TableOpsTest, CellBordersShowInTheTablesCellBorderColour) {
  SetTableGridStyle(psClear);
  TRVTableItemInfo* t = Table(2, 2);
  t->SetBorderWidth(0);
  t->SetCellBorderWidth(2);
  for (const TColor colour : {clRed, clBlack, clBlue, clBlack}) {
    SCOPED_TRACE(colour);
    t->SetCellBorderColor(colour);
    editor->Format();
    editor->Repaint();
    TBitmap picture;
    GrabWindow(editor, picture);
    const std::vector<QRectF> rects = t->CellRects();
    ASSERT_EQ(rects.size(), 4u);
    for (const QRectF& cell : rects) {
      const int x = static_cast<int>(cell.left()) + editor->LeftMargin();
      const int y = static_cast<int>(cell.center().y()) + editor->TopMargin();
      bool found = false;
      for (int dx = -1; dx <= 2 && !found; ++dx)
        found = ui_input::ClientPixel(picture, editor, x + dx, y) == ColorToRGB(colour);
      EXPECT_TRUE(found) << cell.left() << "," << cell.center().y();
    }
  }
}

// Rules stand in the middle of the spacing between columns and rows, are broken where a merged
// cell spans over them, and run along the outer cells only when asked for.
TEST_F(TableOpsTest, RulesAreDrawnBetweenCellsAndBrokenByMergedCells) {
  SetTableGridStyle(psClear);
  TRVTableItemInfo* t = Table(2, 3);
  t->BeginUpdate();
  t->SetBorderWidth(0);
  t->SetCellBorderWidth(0);
  t->SetCellHSpacing(8);
  t->SetVRuleWidth(2);
  t->SetVRuleColor(clRed);
  t->SetHRuleWidth(2);
  t->SetHRuleColor(clBlue);
  for (int c = 0; c < 3; ++c)
    t->Cells(0, c)->SetBestWidth(60);
  t->EndUpdate();
  t->MergeCells(0, 0, 1, 2);
  editor->Format();
  const std::vector<QRectF> rects = t->CellRects();
  ASSERT_EQ(rects.size(), 5u); // row 0: the merged cell and one more; row 1: three
  const QRectF &wide = rects[0], &right0 = rects[1], &a = rects[2], &b = rects[3], &c = rects[4];
  TBitmap picture;
  const auto colourNear = [&](double x, double y, TColor colour) {
    const int px = static_cast<int>(x) + editor->LeftMargin();
    const int py = static_cast<int>(y) + editor->TopMargin();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (ui_input::ClientPixel(picture, editor, px + dx, py + dy) == ColorToRGB(colour))
          return true;
    return false;
  };
  const auto grab = [&] {
    editor->Repaint();
    GrabWindow(editor, picture);
  };
  grab();
  // Between the columns of the second row; in the first row only where no merged cell spans.
  EXPECT_TRUE(colourNear((a.right() + b.left()) / 2, a.center().y(), clRed));
  EXPECT_TRUE(colourNear((b.right() + c.left()) / 2, b.center().y(), clRed));
  EXPECT_TRUE(colourNear((wide.right() + right0.left()) / 2, wide.center().y(), clRed));
  EXPECT_FALSE(colourNear((a.right() + b.left()) / 2, wide.center().y(), clRed));
  // Between the rows, across every column.
  for (const QRectF& cell : {a, b, c})
    EXPECT_TRUE(colourNear(cell.center().x(), (wide.bottom() + cell.top()) / 2, clBlue));
  // Nothing along the outer cells until the outermost rules are asked for.
  const double outerLeft = a.left() - 4, outerTop = wide.top() - 4;
  EXPECT_FALSE(colourNear(outerLeft, a.center().y(), clRed));
  EXPECT_FALSE(colourNear(a.center().x(), outerTop, clBlue));
  t->SetVOutermostRule(true);
  t->SetHOutermostRule(true);
  editor->Format();
  grab();
  EXPECT_TRUE(colourNear(outerLeft, a.center().y(), clRed));
  EXPECT_TRUE(colourNear(a.center().x(), outerTop, clBlue));
  // Width 0: no rule at all.
  t->SetVRuleWidth(0);
  editor->Format();
  grab();
  EXPECT_FALSE(colourNear((b.right() + c.left()) / 2, b.center().y(), clRed));
}

// The view paints the grid and the rules from the rows it shows, not from the whole table: after
// keys typed in a large table scrolled into the middle (cells merged across rows and columns
// among the rows shown, and a cell growing a line), the window equals the same part of a fresh
// view tall enough to show the table from its first row, which measures the whole table.
TEST_F(TableOpsTest, KeysInALargeTableLeaveGridAndRulesAsAFreshViewDrawsThem) {
  struct Look {
    int cellBorder;
    bool middle; // the cells' text in the middle of their rows
  };
  for (const Look look : {Look{0, false}, Look{0, true}, Look{1, false}}) {
    SCOPED_TRACE(testing::Message() << look.cellBorder << " " << look.middle);
    // Solid: Qt starts the dots of a line that the window cuts off elsewhere than on one it shows
    // whole.
    SetTableGridStyle(psSolid);
    TRVTableItemInfo* t = Fresh(60, 4);
    t->BeginUpdate();
    t->SetBorderWidth(0);
    t->SetCellBorderWidth(look.cellBorder);
    t->SetCellHSpacing(5);
    t->SetVRuleWidth(1);
    t->SetVRuleColor(clRed);
    t->SetHRuleWidth(2);
    t->SetHRuleColor(clBlue);
    t->SetVOutermostRule(true);
    t->SetHOutermostRule(true);
    if (look.middle)
      for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 4; ++c)
          t->Cells(r, c)->SetVAlign(rvcMiddle);
    t->Cells(30, 0)->SetVisibleBorders(rvbsLeft, false);
    t->EndUpdate();
    t->MergeCells(28, 1, 4, 1);
    t->MergeCells(33, 2, 1, 2);
    t->MergeCells(2, 3, 40, 1);  // from far above the rows shown into them
    for (int i = 0; i < 80; ++i) // both views scroll, so both lay out at one width
      editor->AddNL("Zeile " + std::to_string(i), 0, 0);
    editor->Format();
    editor->SetVScrollPos(editor->PositionRect(t->QtTable()->cellAt(25, 0).firstPosition()).Top +
                          editor->VScrollPos());
    editor->Repaint();
    t->EditCell(31, 0);
    for (const char key : {'W', 'O', 'R', 'T'})
      ui_input::Key(editor, key);
    editor->Update();
    // Enough text to take a second line, then gone again: the rows below move down and back.
    editor->InsertText("ein Text, der in der schmalen Zelle nicht auf eine Zeile passt");
    editor->Update();
    for (int i = 0; i < 5; ++i)
      ui_input::Key(editor, VK_BACK);
    editor->Update();
    HideCaret(editor->Handle());
    TBitmap edited;
    GrabWindow(editor, edited);
    ShowCaret(editor->Handle());

    const int scrolled = editor->VScrollPos();
    TForm freshForm(nullptr);
    freshForm.SetBounds(0, 0, form.Width(), form.Height() + scrolled);
    auto* view = new TRVEdit(&freshForm);
    view->SetParent(&freshForm);
    view->SetBounds(0, 0, editor->Width(), editor->Height() + scrolled);
    freshForm.Show();
    ASSERT_TRUE(view->RVData().LoadRVFFromBytes(editor->RVData().SaveRVFToBytes()));
    view->Format();
    ASSERT_EQ(view->ClientWidth(), editor->ClientWidth());
    view->Repaint();
    HideCaret(view->Handle()); // a shown editor takes the focus
    TBitmap laidOut;
    GrabWindow(view, laidOut);
    int differing = 0;
    TRect where{editor->ClientWidth(), editor->ClientHeight(), 0, 0};
    for (int y = 0; y < editor->ClientHeight(); ++y)
      for (int x = 0; x < editor->ClientWidth(); ++x)
        if (ui_input::ClientPixel(edited, editor, x, y) !=
            ui_input::ClientPixel(laidOut, view, x, y + scrolled)) {
          ++differing;
          where = Rect(std::min<int>(where.Left, x), std::min<int>(where.Top, y),
                       std::max<int>(where.Right, x + 1), std::max<int>(where.Bottom, y + 1));
        }
    EXPECT_EQ(differing, 0) << "within " << where.Left << "," << where.Top << " - " << where.Right
                            << "," << where.Bottom;
    freshForm.Hide();
  }
}

// Deleting the places a cell merged from before covers: Qt shortened the cell but kept the
// places, and the next deletion met holes in the grid and crashed in Qt.
TEST(TableDeletion, PlacesCoveredOnlyByACellMergedFromBeforeGoWithoutHoles) {
  for (const bool columns : {true, false}) {
    TRVStyle sheet(nullptr);
    TRVDocument doc(&sheet);
    TRVTableItemInfo* t = columns ? doc.AddTable(1, 3, 0) : doc.AddTable(3, 1, 0);
    columns ? t->MergeCells(0, 0, 1, 3) : t->MergeCells(0, 0, 3, 1);
    for (int i = 0; i < 2; ++i)
      columns ? t->DeleteCols(1, 1) : t->DeleteRows(1, 1);
    EXPECT_EQ(columns ? t->ColCount() : t->RowCount(), 1) << columns;
    TRVStyle copySheet(nullptr);
    TRVDocument copy(&copySheet);
    EXPECT_TRUE(copy.LoadRVFFromBytes(doc.SaveRVFToBytes())) << columns;
  }
}
