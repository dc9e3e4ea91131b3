// The grids driven by real keys and mouse: navigation and scrolling, selection by clicks and
// drags, the scroll bars and the wheel, column sizing, painting bounded by what changed.
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using ui_input::Ctrl;
using ui_input::Shift;

class GridTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 400, 300);
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(310, 10, 60, 21);
    grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(100);
    grid->SetDefaultColWidth(50);
    grid->SetDefaultRowHeight(20);
    for (int r = 0; r < 100; ++r)
      for (int c = 0; c < 10; ++c)
        grid->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    form.Show();
    grid->SetFocus();
  }
  void TearDown() override { form.Hide(); }

  TPoint Middle(int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void ClickCell(int col, int row) {
    ui_input::Click(grid, Middle(col, row).X, Middle(col, row).Y);
  }
  void Wheel(int delta) {
    QWidget* w = grid->Widget();
    QWheelEvent e(QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
  }
  // Whole rows between the title row and the horizontal scroll bar.
  int PageRows() { return (grid->ClientHeight() - 21) / 21; }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TEdit* other = nullptr;
  TStringGrid* grid = nullptr;
};

TEST_F(GridTest, KeysMoveTheCurrentCellAndScrollItIntoView) {
  grid->SetOptions(grid->Options() + TGridOptions{goTabs});
  const int page = PageRows();
  EXPECT_EQ(grid->VisibleRowCount(), page);
  struct Case {
    int Col, Row; // start
    int Key;
    unsigned Modifiers;
    int ExpectCol, ExpectRow;
  } cases[] = {
      {1, 1, VK_DOWN, 0, 1, 2},        {1, 1, VK_UP, 0, 1, 1}, // the fixed row is never current
      {1, 1, VK_LEFT, 0, 1, 1},        {3, 5, VK_LEFT, 0, 2, 5},
      {3, 5, VK_RIGHT, 0, 4, 5},       {9, 5, VK_RIGHT, 0, 9, 5},
      {3, 5, VK_HOME, 0, 1, 5},        {3, 5, VK_END, 0, 9, 5},
      {3, 5, VK_HOME, Ctrl, 1, 1},     {3, 5, VK_END, Ctrl, 9, 99},
      {3, 5, VK_NEXT, 0, 3, 5 + page}, {3, 50, VK_PRIOR, 0, 3, 50 - page},
      {3, 2, VK_PRIOR, 0, 3, 1},       {3, 98, VK_NEXT, 0, 3, 99},
      {9, 5, VK_TAB, 0, 1, 6}, // Tab runs on into the next row
      {1, 6, VK_TAB, Shift, 9, 5},     {9, 99, VK_TAB, 0, 9, 99},
  };
  for (const Case& c : cases) {
    grid->SetCol(c.Col);
    grid->SetRow(c.Row);
    ui_input::Key(grid, c.Key, c.Modifiers);
    EXPECT_EQ(grid->Col(), c.ExpectCol) << c.Col << "," << c.Row << " key " << c.Key;
    EXPECT_EQ(grid->Row(), c.ExpectRow) << c.Col << "," << c.Row << " key " << c.Key;
    // The current cell shows whole.
    const TRect r = grid->CellRect(grid->Col(), grid->Row());
    EXPECT_GT(r.Width(), 0);
    EXPECT_LE(r.Bottom, grid->ClientHeight());
    EXPECT_LE(r.Right, grid->ClientWidth());
    EXPECT_TRUE(grid->Focused());
  }
  ui_input::Key(grid, VK_END, Ctrl);
  EXPECT_EQ(grid->TopRow(), 100 - page);
  EXPECT_EQ(grid->LeftCol(), 10 - grid->VisibleColCount());

  // Without goTabs the Tab key leaves the grid.
  grid->SetOptions(grid->Options() - TGridOptions{goTabs});
  ui_input::Key(grid, VK_TAB);
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(grid->Col(), 9);
}

TEST_F(GridTest, ShiftWidensTheSelectionAndSelectCellMayRefuse) {
  grid->SetCol(2);
  grid->SetRow(2);
  ui_input::Key(grid, VK_DOWN, Shift);
  ui_input::Key(grid, VK_RIGHT, Shift);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
  ui_input::Key(grid, VK_DOWN);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 4, 3, 4}));

  int clicks = 0;
  grid->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  grid->OnSelectCell =
      TSelectCellEvent(nullptr, [](TObject*, int col, int, bool& can) { can = col != 5; });
  ui_input::Key(grid, VK_RIGHT);
  EXPECT_EQ(grid->Col(), 4);
  ui_input::Key(grid, VK_RIGHT);
  EXPECT_EQ(grid->Col(), 4); // refused
  ClickCell(5, 2);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(clicks, 1);
}

TEST_F(GridTest, ClicksAndDragsSelectCells) {
  int doubleClicks = 0;
  grid->OnDblClick = TNotifyEvent(nullptr, [&](TObject*) { ++doubleClicks; });
  other->SetFocus();
  ClickCell(3, 4);
  EXPECT_TRUE(grid->Focused());
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  ClickCell(0, 2); // a fixed cell
  ClickCell(2, 0);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  // A drag with the button held selects a block from where it began.
  ui_input::MouseDown(grid, Middle(1, 1).X, Middle(1, 1).Y);
  ui_input::MouseMove(grid, Middle(2, 3).X, Middle(2, 3).Y, true);
  ui_input::MouseUp(grid, Middle(2, 3).X, Middle(2, 3).Y);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 3}));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(doubleClicks, 0);
  int col = 0, row = 0;
  grid->MouseToCell(Middle(4, 2).X, Middle(4, 2).Y, col, row);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 2);
  grid->MouseToCell(grid->ClientWidth() - 1, grid->ClientHeight() - 1, col, row);
  EXPECT_GE(col, 5); // a partly shown cell counts
  grid->MouseToCell(-1, 5, col, row);
  EXPECT_EQ(col, -1);
}

TEST_F(GridTest, ShiftClickExtendsABlockDrawnHighlightedAndAsksForTheMovingCorner) {
  std::vector<std::pair<int, int>> asked;
  grid->OnSelectCell = TSelectCellEvent(nullptr, [&](TObject*, int col, int row, bool& can) {
    asked.emplace_back(col, row);
    can = row != 7;
  });
  ClickCell(3, 4);
  asked.clear();
  ui_input::Click(grid, Middle(4, 6).X, Middle(4, 6).Y, Shift);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 4, 4, 6}));
  ui_input::Key(grid, VK_LEFT, Shift);
  ui_input::Key(grid, VK_LEFT, Shift);
  ui_input::Key(grid, VK_DOWN, Shift); // refused: the block stays
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{4, 6}, {3, 6}, {2, 6}, {2, 7}}));
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 4, 3, 6}));
  // Without goRangeSelect Shift+click only moves the current cell.
  grid->SetOptions(grid->Options() - TGridOptions{goRangeSelect});
  ui_input::Click(grid, Middle(2, 2).X, Middle(2, 2).Y, Shift);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));
  grid->SetOptions(grid->Options() + TGridOptions{goRangeSelect});
  ui_input::Click(grid, Middle(3, 3).X, Middle(3, 3).Y, Shift);
  TBitmap picture;
  GrabWindow(grid, picture);
  auto corner = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return ui_input::ClientPixel(picture, grid, r.Right - 2, r.Bottom - 2);
  };
  EXPECT_EQ(corner(2, 2), ColorToRGB(clHighlight)); // the anchor
  EXPECT_EQ(corner(2, 3), ColorToRGB(clHighlight));
  EXPECT_EQ(corner(3, 3), ColorToRGB(clWindow)); // the focused corner keeps its focus look
  EXPECT_EQ(corner(4, 3), ColorToRGB(clWindow));
}

TEST_F(GridTest, DraggingATitleCellMovesItsColumnOrRow) {
  std::vector<std::tuple<char, int, int>> moved;
  grid->OnColumnMoved =
      TMovedEvent(nullptr, [&](TObject*, int from, int to) { moved.emplace_back('C', from, to); });
  grid->OnRowMoved =
      TMovedEvent(nullptr, [&](TObject*, int from, int to) { moved.emplace_back('R', from, to); });
  auto drag = [&](TPoint from, TPoint to) {
    ui_input::MouseDown(grid, from.X, from.Y);
    ui_input::MouseMove(grid, to.X, to.Y, true);
    ui_input::MouseUp(grid, to.X, to.Y);
  };
  // Without the options a title press moves nothing.
  drag(Middle(2, 0), Middle(4, 0));
  drag(Middle(0, 5), Middle(0, 2));
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(grid->Cells(2, 1), "2:1");

  grid->SetOptions(grid->Options() + TGridOptions{goColMoving, goRowMoving});
  grid->SetColWidths(1, 70);
  grid->SetRow(3);
  // While the column is dragged an inverted line shows where it would land: after column 3.
  ui_input::MouseDown(grid, Middle(1, 0).X, Middle(1, 0).Y);
  ui_input::MouseMove(grid, Middle(3, 0).X, Middle(3, 0).Y, true);
  TBitmap picture;
  GrabWindow(grid, picture);
  const TRect insets = grid->NonClientInsets();
  const int lineX = grid->CellRect(4, 3).Left + insets.Left;
  const int lineY = grid->CellRect(4, 3).Top + 1 + insets.Top;
  EXPECT_EQ(picture.Canvas()->Pixels(lineX, lineY), ColorToRGB(clBlack));
  EXPECT_EQ(grid->Cells(1, 1), "1:1");
  ui_input::MouseUp(grid, Middle(3, 0).X, Middle(3, 0).Y);
  GrabWindow(grid, picture);
  EXPECT_EQ(picture.Canvas()->Pixels(lineX, lineY), ColorToRGB(clWindow));
  // The cells, the width and the current cell went with the column; those between moved back.
  EXPECT_EQ(grid->Cells(3, 1), "1:1");
  EXPECT_EQ(grid->Cells(1, 1), "2:1");
  EXPECT_EQ(grid->Cells(2, 0), "3:0");
  EXPECT_EQ(grid->ColWidths(3), 70);
  EXPECT_EQ(grid->ColWidths(1), 50);
  EXPECT_EQ(grid->Col(), 3);

  // A row dragged up lands before the row it is dropped on; the current row moves down.
  drag(Middle(0, 5), Middle(0, 2));
  EXPECT_EQ(grid->Cells(3, 2), "1:5");
  EXPECT_EQ(grid->Cells(3, 3), "1:2");
  EXPECT_EQ(grid->Cells(3, 6), "1:6");
  EXPECT_EQ(grid->Row(), 4);
  // Dropped where it was, or on the fixed part: nothing moves past the fixed ones.
  drag(Middle(0, 6), Middle(0, 6));
  drag(Middle(3, 0), Middle(0, 0));
  EXPECT_EQ(grid->Cells(1, 0), "1:0"); // back in the order it had
  EXPECT_EQ(grid->Cells(3, 0), "3:0");
  EXPECT_EQ(grid->Cells(0, 0), "0:0");
  EXPECT_EQ(moved,
            (std::vector<std::tuple<char, int, int>>{{'C', 1, 3}, {'R', 5, 2}, {'C', 3, 1}}));

  // Dragged past the right edge the grid scrolls on and the column lands on the last one shown.
  moved.clear();
  ui_input::MouseDown(grid, Middle(1, 0).X, Middle(1, 0).Y);
  for (int i = 0; i < 3; ++i)
    ui_input::MouseMove(grid, grid->ClientWidth() + 5, Middle(1, 0).Y, true);
  EXPECT_EQ(grid->LeftCol(), 4);
  const int lastShown = grid->MouseCoord(grid->ClientWidth() - 1, 5).X;
  ui_input::MouseUp(grid, grid->ClientWidth() + 5, Middle(1, 0).Y);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(std::get<2>(moved[0]), lastShown);
  EXPECT_EQ(grid->Cells(lastShown, 1), "1:1");
}

TEST_F(GridTest, ScrollBarsWheelAndThumb) {
  const TRect insets = grid->NonClientInsets();
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Both bars show: 100 rows and 10 columns do not fit.
  EXPECT_EQ(grid->ClientWidth(), 300 - insets.Left - insets.Left - bar);
  const int barX = grid->ClientWidth() + bar / 2;
  // The down arrow at the bottom of the vertical bar.
  ui_input::Click(grid, barX, grid->ClientHeight() - 4);
  EXPECT_EQ(grid->TopRow(), 2);
  EXPECT_EQ(grid->Row(), 1); // scrolling does not move the current cell
  // Below the thumb: a page.
  ui_input::Click(grid, barX, grid->ClientHeight() - bar - 4);
  EXPECT_EQ(grid->TopRow(), 2 + grid->VisibleRowCount());
  Wheel(-120);
  EXPECT_EQ(grid->TopRow(), 5 + grid->VisibleRowCount());
  Wheel(240);
  EXPECT_EQ(grid->TopRow(), 2 + grid->VisibleRowCount() - 3);
  // The thumb dragged to the end of the track: the last page; without goThumbTracking the rows
  // move when the thumb is let go.
  grid->SetTopRow(1);
  const int thumbY = bar + 4;
  ui_input::MouseDown(grid, barX, thumbY - insets.Top);
  ui_input::MouseMove(grid, barX, grid->ClientHeight(), true);
  EXPECT_EQ(grid->TopRow(), 1);
  ui_input::MouseUp(grid, barX, grid->ClientHeight());
  EXPECT_EQ(grid->TopRow(), 100 - grid->VisibleRowCount());
  grid->SetOptions(grid->Options() + TGridOptions{goThumbTracking});
  grid->SetTopRow(1);
  ui_input::MouseDown(grid, barX, thumbY - insets.Top);
  ui_input::MouseMove(grid, barX, grid->ClientHeight() / 2, true);
  const int halfway = grid->TopRow();
  EXPECT_GT(halfway, 30);
  EXPECT_LT(halfway, 70);
  ui_input::MouseUp(grid, barX, grid->ClientHeight() / 2);
  EXPECT_EQ(grid->TopRow(), halfway);
  // The horizontal bar's right arrow.
  ui_input::Click(grid, grid->ClientWidth() - 4, grid->ClientHeight() + bar / 2);
  EXPECT_EQ(grid->LeftCol(), 2);
  // A grid that fits shows no bars.
  grid->SetRowCount(3);
  grid->SetColCount(3);
  EXPECT_EQ(grid->ClientWidth(), 300 - 2 * insets.Left);
  EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(GridTest, ColumnsAndRowsAreSizedByDraggingTheirTitleLines) {
  grid->SetOptions(grid->Options() + TGridOptions{goColSizing, goRowSizing});
  const TRect first = grid->CellRect(1, 0);
  ui_input::MouseDown(grid, first.Right, first.Top + 5);
  ui_input::MouseMove(grid, first.Right + 20, first.Top + 5, true);
  ui_input::MouseUp(grid, first.Right + 20, first.Top + 5);
  EXPECT_EQ(grid->ColWidths(1), 70);
  const TRect row = grid->CellRect(0, 2);
  ui_input::MouseDown(grid, row.Left + 5, row.Bottom);
  ui_input::MouseMove(grid, row.Left + 5, row.Bottom - 8, true);
  ui_input::MouseUp(grid, row.Left + 5, row.Bottom - 8);
  EXPECT_EQ(grid->RowHeights(2), 12);
  EXPECT_EQ(grid->Col(), 1); // sizing selects nothing
  EXPECT_EQ(grid->Row(), 1);
}

TEST_F(GridTest, PaintingIsBoundedByWhatChanged) {
  std::vector<std::pair<int, int>> drawn;
  grid->OnDrawCell = TDrawCellEvent(nullptr, [&](TObject*, int col, int row, TRect,
                                                 TGridDrawState) { drawn.emplace_back(col, row); });
  grid->Update();
  ASSERT_FALSE(drawn.empty());
  struct Case {
    int Key;
    std::vector<std::pair<int, int>> Expect;
  } cases[] = {
      {VK_DOWN, {{1, 1}, {1, 2}}},
      {VK_RIGHT, {{1, 2}, {2, 2}}},
      {VK_UP, {{2, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    drawn.clear();
    ui_input::Key(grid, c.Key);
    grid->Update();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, c.Expect) << c.Key;
  }
  // A cell of its own; a page scroll repaints no more than the visible cells.
  drawn.clear();
  grid->SetCells(4, 3, "neu");
  grid->Update();
  EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{4, 3}}));
  drawn.clear();
  ui_input::Key(grid, VK_NEXT);
  grid->Update();
  const std::size_t visible =
      static_cast<std::size_t>((grid->VisibleColCount() + 2) * (grid->VisibleRowCount() + 2));
  EXPECT_GT(drawn.size(), 10u);
  EXPECT_LE(drawn.size(), visible);
  // Focus leaving repaints the current cell alone (its focus rectangle).
  drawn.clear();
  other->SetFocus();
  grid->Update();
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(GridTest, ThePictureShowsTextsLinesAndTheCurrentCell) {
  grid->SetCol(2);
  grid->SetRow(2);
  other->SetFocus(); // unfocused: the current cell shows highlighted
  TBitmap picture;
  GrabWindow(grid, picture);
  const TRect insets = grid->NonClientInsets();
  auto pixel = [&](int x, int y) {
    return picture.Canvas()->Pixels(x + insets.Left, y + insets.Top);
  };
  const TRect current = grid->CellRect(2, 2);
  EXPECT_EQ(pixel(current.Right - 2, current.Bottom - 2), ColorToRGB(clHighlight));
  const TRect plain = grid->CellRect(3, 2);
  EXPECT_EQ(pixel(plain.Right - 2, plain.Bottom - 2), ColorToRGB(clWindow));
  EXPECT_EQ(pixel(plain.Right, plain.Top + 3), ColorToRGB(clSilver)); // the grid line
  const TRect fixed = grid->CellRect(0, 3);
  EXPECT_EQ(pixel(fixed.Left + 5, fixed.Bottom - 3), ColorToRGB(clBtnFace));
  // Some text pixels inside a cell.
  int dark = 0;
  for (int y = plain.Top; y < plain.Bottom; ++y)
    for (int x = plain.Left; x < plain.Right; ++x)
      if ((pixel(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 5);
}

TEST_F(GridTest, TheEditorKeepsOrDropsWhatWasTyped) {
  grid->SetCol(2);
  grid->SetRow(3);
  ui_input::Key(grid, VK_F2);
  EXPECT_FALSE(grid->EditorMode()); // without goEditing
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  struct Case {
    std::vector<int> Keys; // after starting with F2 (0: start by typing instead)
    const char* Expect;
    int ExpectRow;
  } cases[] = {
      {{VK_F2, VK_END, 'X', VK_RETURN}, "2:3x", 3},
      {{VK_F2, 'Y', VK_ESCAPE}, "2:3x", 3},
      {{'Z', 'Q', VK_DOWN}, "zq", 4}, // typing starts the edit; Down keeps it and moves
  };
  for (const Case& c : cases) {
    grid->SetRow(3);
    for (int key : c.Keys)
      ui_input::Key(grid, key);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(grid->Focused());
    EXPECT_EQ(grid->Cells(2, 3), c.Expect);
    EXPECT_EQ(grid->Row(), c.ExpectRow);
  }
  // A click elsewhere keeps the edit.
  ui_input::Key(grid, VK_F2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->BoundsRect(), grid->CellRect(2, 4));
  ui_input::Key(grid, 'A');
  ClickCell(4, 5);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(2, 4), "a");
  EXPECT_EQ(grid->Col(), 4);
}

} // namespace
