// The data-bound string grid on a real memory table: bound columns and titles, cell texts, the
// current row following the current record both ways, cell borders, drawing on top, the double
// click, and re-reading on data changes.
#include "common/DBStringGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// The form owns the table, the data source and the grid. The table holds 30 records of three
// string fields named "1" to "3", each valued "r<record>c<field>" from 0. Row 0 holds the titles
// and column 0 is fixed, so record r shows in grid row r + 1 and field f in column f + 1.
class DBStringGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    table = new TMemTable(&form);
    table->FieldDefs()->Add("1", ftString, 100);
    table->FieldDefs()->Add("2", ftString, 100);
    table->FieldDefs()->Add("3", ftString, 100);
    table->Open();
    for (int r = 0; r < 30; ++r) {
      table->Append();
      for (int f = 0; f < 3; ++f)
        table->Fields()->Fields(f)->SetAsString("r" + std::to_string(r) + "c" + std::to_string(f));
      table->Post();
    }
    // Positions on the first record before binding, so the grid starts on row 1, as the tests
    // expect.
    table->First();
    source = new TDataSource(&form);
    source->SetDataSet(table);
    form.SetBounds(100, 100, 400, 300);
    grid = new TDBStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetDataSource(source);
    const char* titles[] = {"A", "B", "C"};
    for (int f = 0; f < 3; ++f) {
      TColumn* column = grid->Columns()->Add();
      // Columns bind by field name, so column f + 1 shows field "f + 1".
      column->SetFieldName(std::to_string(f + 1));
      column->Title()->SetCaption(titles[f]);
      column->SetAlignment(taLeftJustify);
      column->SetWidth(60);
    }
  }
  void TearDown() override { form.Hide(); }

  // The middle of a cell in client coordinates.
  TPoint Middle(int col, int row) {
    const TRect r = grid->CellRect(col, row);
    // Integer division. For example, a cell spanning 61 to 121 gives 91.
    return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  // Members are destroyed in reverse order, so the form and the controls it owns go before the
  // installed test platform services are removed.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TMemTable* table = nullptr;
  TDataSource* source = nullptr;
  TDBStringGrid* grid = nullptr;
};

TEST_F(DBStringGridTest, BoundColumnsShowTheFieldTextsUnderTheirTitles) {
  // There are 3 bound columns plus the fixed one, and 30 record rows plus the title row.
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->RowCount(), 31);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  // Cell (c, r) reads record r - 1 and field c - 1. For example, (2, 30) gives "r29c1". Indices
  // past either end, or negative, give empty text rather than failing.
  struct Case {
    int Col, Row;
    const char* Text;
  } cases[] = {
      {1, 1, "r0c0"}, {3, 1, "r0c2"}, {2, 30, "r29c1"}, // data cells
      {1, 0, "A"},    {3, 0, "C"},                      // titles
      {0, 0, ""},     {0, 5, ""},                       // the fixed column
      {4, 1, ""},     {1, 31, ""},    {-1, 1, ""},      // outside the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid->Cells(c.Col, c.Row), c.Text) << c.Col << "," << c.Row;

  // Removing the columns leaves one empty scrolling column; new ones bind again.
  grid->Columns()->Clear();
  grid->Columns()->Add()->SetFieldName("3");
  EXPECT_EQ(grid->ColCount(), 2);
  // Row 2 is record index 1, and the only column is now field "3".
  EXPECT_EQ(grid->Cells(1, 2), "r1c2");
  EXPECT_EQ(grid->Cells(1, 0), "3"); // no caption given: the field's label
}

TEST_F(DBStringGridTest, TheCurrentRowFollowsTheRecordBothWays) {
  form.Show();
  grid->SetFocus();
  // RecNo counts from 1, so it equals the grid row: two Down keys from row 1 reach row 3, which is
  // record 3.
  EXPECT_EQ(grid->Row(), 1);
  ui_input::Key(grid, VK_DOWN);
  ui_input::Key(grid, VK_DOWN);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(table->RecNo(), 3);
  // Ctrl+End goes to the last record and the last column.
  ui_input::Key(grid, VK_END, ui_input::Ctrl);
  EXPECT_EQ(table->RecNo(), 30);
  EXPECT_EQ(grid->Col(), 3);
  // A click on the first visible data row.
  const int top = grid->TopRow();
  // Ctrl+End scrolled the grid, so TopRow is no longer 1. The click must take that row's record.
  ui_input::Click(grid, Middle(2, top).X, Middle(2, top).Y);
  EXPECT_EQ(grid->Row(), top);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(table->RecNo(), top);

  // The program moves the record: the grid follows and scrolls it into view.
  table->First();
  EXPECT_EQ(grid->Row(), 1);
  table->MoveBy(20);
  // MoveBy(20) from record 1 reaches record 21, which is row 21. The two checks below require that
  // row to be within the visible rows.
  EXPECT_EQ(grid->Row(), 21);
  EXPECT_LE(grid->TopRow(), 21);
  EXPECT_GE(grid->TopRow() + grid->VisibleRowCount(), 22);
  ASSERT_TRUE(table->Locate("1", Variant(AnsiString("r7c0")), {}));
  // "r7c0" belongs to record 8, so the grid goes to row 8.
  EXPECT_EQ(grid->Row(), 8);
  grid->SetRow(12);
  // Row 12 is record 12, whose field "2" is "r11c1".
  EXPECT_EQ(table->FieldByName("2")->AsString(), "r11c1");
}

TEST_F(DBStringGridTest, DataChangesAreReadAgain) {
  form.Show();
  // These widths are set before the data changes, and the checks at the end require them to
  // survive the close and reopen.
  grid->SetColWidths(0, 40); // as the preview fits its columns
  grid->SetColWidths(2, 70);
  table->Last();
  table->Append();
  table->FieldByName("1")->SetAsString("neu");
  table->Post();
  // 31 records plus the title row give 32 rows. The current row follows the appended last record
  // to row 31.
  EXPECT_EQ(grid->RowCount(), 32);
  EXPECT_EQ(grid->Cells(1, 31), "neu");
  EXPECT_EQ(grid->Row(), 31);
  table->First();
  table->Edit();
  table->FieldByName("2")->SetAsString("anders");
  table->Post();
  EXPECT_EQ(grid->Cells(2, 1), "anders");
  // This deletes the first record, which is current after First(), so row 1 now shows "r1c0".
  table->Delete();
  EXPECT_EQ(grid->RowCount(), 31);
  EXPECT_EQ(grid->Cells(1, 1), "r1c0");
  table->Close();
  // A closed table leaves the title row and one empty row.
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->Cells(1, 1), "");
  table->Open();
  EXPECT_EQ(grid->Cells(1, 1), "r1c0");
  EXPECT_EQ(grid->ColWidths(0), 40);
  EXPECT_EQ(grid->ColWidths(2), 70);
}

TEST_F(DBStringGridTest, BordersAndDrawingOnTopOfTheDefaultPicture) {
  grid->OnGetCellBorder =
      TGetCellBorderEvent(nullptr, [&](TObject*, int col, int row, TCellBorders& borders) {
        // The current cell gets a 2-pixel red frame, the rest of row 1 and column 1 get blue, and
        // all other cells keep their default borders.
        if (col == grid->Col() && row == grid->Row())
          borders.SetAll(clRed, 2);
        else if (row == 1 || col == 1)
          borders.SetAll(clBlue);
      });
  std::vector<std::pair<int, int>> drawn;
  grid->OnDrawCell =
      TDrawCellEvent(nullptr, [&](TObject*, int col, int row, TRect rect, TGridDrawState state) {
        drawn.emplace_back(col, row);
        if (col == 0 && row >= 1) {
          // The handler draws on top: after the fixed cell's own background.
          grid->Canvas()->Brush()->SetColor(clLime);
          grid->Canvas()->FillRect(Rect(rect.Left + 2, rect.Top + 2, rect.Left + 6, rect.Top + 6));
        }
      });
  // The current cell is set before the first paint.
  grid->SetCol(2);
  grid->SetRow(3);
  form.Show();
  grid->SetFocus();
  TBitmap picture;
  GrabWindow(grid, picture);
  const TRect insets = grid->NonClientInsets();
  auto pixel = [&](int x, int y) {
    // The grab includes the non-client frame, so client coordinates are shifted by the insets.
    return picture.Canvas()->Pixels(x + insets.Left, y + insets.Top);
  };
  const TRect current = grid->CellRect(2, 3);
  // Left + 1 and Right - 2 both fall inside the 2-pixel red frame.
  EXPECT_EQ(pixel(current.Left + 1, current.Top + 5), ColorToRGB(clRed));
  EXPECT_EQ(pixel(current.Right - 2, current.Top + 5), ColorToRGB(clRed));
  // The focus rectangle's dots do not break the frame of the focused cell.
  ASSERT_TRUE(grid->Focused());
  // Each pixel along the top, bottom and left edges must stay red while the grid has the focus.
  for (int x = current.Left; x < current.Right; ++x) {
    EXPECT_EQ(pixel(x, current.Top), ColorToRGB(clRed)) << x;
    EXPECT_EQ(pixel(x, current.Bottom - 1), ColorToRGB(clRed)) << x;
  }
  for (int y = current.Top; y < current.Bottom; ++y)
    EXPECT_EQ(pixel(current.Left, y), ColorToRGB(clRed)) << y;
  // Cell (3, 1) is in row 1 but is not current, so it takes the blue border.
  const TRect firstRow = grid->CellRect(3, 1);
  EXPECT_EQ(pixel(firstRow.Left + 5, firstRow.Top), ColorToRGB(clBlue));
  EXPECT_EQ(pixel(firstRow.Left + 5, firstRow.Bottom - 1), ColorToRGB(clBlue));
  const TRect inner = grid->CellRect(3, 4);
  // Cell (3, 4) matches none of the handler's cases and keeps the default border.
  EXPECT_NE(pixel(inner.Left, inner.Top + 5), ColorToRGB(clBlue));
  const TRect fixed = grid->CellRect(0, 2);
  // The handler's lime square spans offsets 2 to 6. Offset 3 lies inside it, which shows the
  // handler painted after the fixed cell's own background.
  EXPECT_EQ(pixel(fixed.Left + 3, fixed.Top + 3), ColorToRGB(clLime));
  EXPECT_FALSE(drawn.empty());
}

TEST_F(DBStringGridTest, ADoubleClickSelectsTheCellAndFires) {
  int doubleClicks = 0;
  grid->OnDblClick = TNotifyEvent(nullptr, [&](TObject*) { ++doubleClicks; });
  form.Show();
  // Column 3, row 4 is record 4.
  const TPoint at = Middle(3, 4);
  ui_input::DoubleClick(grid, at.X, at.Y);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(table->RecNo(), 4);
  // Fixed cells are not selected by a click.
  ui_input::Click(grid, Middle(0, 6).X, Middle(0, 6).Y);
  // The click on fixed column 0 leaves the row at 4.
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(DBStringGridTest, CellHtmlRendersMarkupAndPlainTextAlike) {
  table->First();
  table->Edit();
  // The markup goes into field "1" of the first record, which is cell (1, 1).
  table->FieldByName("1")->SetAsString("<b><font color=\"#FF0000\">rot</font></b>");
  table->Post();
  grid->SetCellHTML(true);
  grid->Columns()->Items(0)->SetWidth(80);
  grid->SetRow(5);
  form.Show();
  TBitmap picture;
  GrabWindow(grid, picture);
  const TRect insets = grid->NonClientInsets();
  const TRect cell = grid->CellRect(1, 1);
  int red = 0;
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x) {
      const TColor c = picture.Canvas()->Pixels(x + insets.Left, y + insets.Top);
      // Counts pixels whose low byte is above 0xA0 and whose next two bytes are each below 0x60.
      if ((c & 0xFF) > 0xA0 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) ++red;
    }
  EXPECT_GT(red, 5); // the markup drew red text, not the tags
  // Cells returns the field's raw text, tags included.
  EXPECT_EQ(grid->Cells(1, 1), "<b><font color=\"#FF0000\">rot</font></b>");
}

TEST_F(DBStringGridTest, TheGridMovesIntoAnotherFormAndBack) {
  // As the grid-price dialog lends its hidden grid to the preview.
  grid->SetVisible(false);
  form.Show();
  {
    TForm preview(nullptr);
    preview.SetLeft(120);
    preview.SetTop(120);
    preview.SetClientSize(450, 340);
    // Parented to the preview with alClient, the grid fills its 450 × 340 client area.
    grid->SetParent(&preview);
    grid->SetVisible(true);
    grid->SetAlign(alClient);
    preview.Show();
    grid->SetFocus();
    ui_input::Key(grid, VK_DOWN);
    // Starting from the first record, Down moves to record 2.
    EXPECT_EQ(table->RecNo(), 2);
    // The client width also excludes the vertical scroll bar, which shows because the 30 rows do
    // not fit 340 pixels.
    EXPECT_EQ(grid->ClientWidth(), 450 - 4 - GetSystemMetrics(SM_CXVSCROLL));
    TBitmap picture;
    GrabWindow(grid, picture);
    EXPECT_EQ(picture.Width(), 450);
    // The grid goes back to the form inside the block, before the preview is destroyed at the
    // block's end.
    grid->SetParent(&form);
    grid->SetVisible(false);
    grid->SetAlign(alNone);
    preview.Hide();
  }
  EXPECT_EQ(grid->Parent(), &form);
  EXPECT_EQ(grid->Cells(1, 2), "r1c0");
  // The record position survived the move: record 2 plus Next is record 3, which is row 3.
  table->Next();
  EXPECT_EQ(grid->Row(), 3);
}

} // namespace
