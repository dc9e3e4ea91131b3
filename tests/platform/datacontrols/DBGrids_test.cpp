// The data grid on a memory table: columns made from the fields or by the program, titles and
// the indicator, the options that shape the table, keys moving the record.
#include "platform/data/MemTable.h"
#include "platform/datacontrols/DBGrids.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class DBGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    table = new TMemTable(&form);
    table->FieldDefs()->Add("Name", ftString, 20);
    table->FieldDefs()->Add("Menge", ftInteger);
    table->FieldDefs()->Add("Preis", ftFloat);
    table->Open();
    const struct {
      const char* Name;
      int Amount;
      double Price;
    } rows[] = {{"Tisch", 2, 120.5}, {"Stuhl", 8, 45}, {"Lampe", 1, 19.99}};
    for (const auto& r : rows) {
      table->Append();
      table->FieldByName("Name")->SetAsString(r.Name);
      table->FieldByName("Menge")->SetAsInteger(r.Amount);
      table->FieldByName("Preis")->SetAsFloat(r.Price);
      table->Post();
    }
    table->First();
    source = new TDataSource(&form);
    source->SetDataSet(table);
    form.SetBounds(100, 100, 400, 300);
    grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 380, 200);
    grid->SetDataSource(source);
  }
  void TearDown() override { form.Hide(); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TMemTable* table = nullptr;
  TDataSource* source = nullptr;
  TDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, ColumnsFollowTheFieldsUntilTheProgramMakesItsOwn) {
  TDBGridColumns* columns = grid->Columns();
  ASSERT_EQ(columns->Count(), 3);
  EXPECT_EQ(columns->State(), csDefault);
  EXPECT_EQ(grid->ColCount(), 4); // the indicator and three fields
  EXPECT_EQ(grid->RowCount(), 4); // titles and three records
  EXPECT_EQ(grid->CellText(1, 0), "Name");
  EXPECT_EQ(grid->CellText(1, 2), "Stuhl");
  EXPECT_EQ(grid->CellText(2, 1), "2");
  EXPECT_EQ(grid->CellText(3, 3), "19,99");                  // the library's decimal separator
  EXPECT_EQ(columns->Items(1)->Alignment(), taRightJustify); // numbers align right
  EXPECT_GT(columns->Items(0)->Width(), columns->Items(1)->Width());

  // A field hidden from the data set leaves the default columns.
  table->FieldByName("Menge")->SetVisible(false);
  EXPECT_EQ(columns->Count(), 2);
  table->FieldByName("Menge")->SetVisible(true);

  // A column of the program replaces the grid's own.
  TColumn* price = columns->Add();
  price->SetFieldName("Preis");
  price->Title()->SetCaption("Preis/Stk");
  price->SetWidth(90);
  EXPECT_EQ(columns->State(), csCustomized);
  ASSERT_EQ(columns->Count(), 1);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->CellText(1, 0), "Preis/Stk");
  EXPECT_EQ(grid->ColWidths(1), 90);
  EXPECT_EQ(price->Field(), table->FieldByName("Preis"));
  columns->RestoreDefaults();
  EXPECT_EQ(grid->CellText(1, 0), "Preis");
  EXPECT_NE(grid->ColWidths(1), 90);
  price->SetVisible(false);
  EXPECT_EQ(grid->CellText(1, 1), ""); // no column left to show
  columns->RebuildColumns();
  EXPECT_EQ(columns->State(), csCustomized);
  EXPECT_EQ(columns->Count(), 3);
  EXPECT_EQ(grid->CellText(3, 1), "120,5");
  // Closing keeps customised columns; their texts go.
  table->Close();
  EXPECT_EQ(columns->Count(), 3);
  EXPECT_EQ(grid->CellText(1, 1), "");
  EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(DBGridTest, OptionsShapeTheTableAndKeysMoveTheRecord) {
  grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles, dgIndicator});
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->CellText(0, 0), "Tisch");
  grid->SetOptions(grid->Options() + TDBGridOptions{dgTitles, dgIndicator});
  form.Show();
  grid->SetFocus();
  ui_input::Key(grid, VK_DOWN);
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Stuhl");
  ui_input::Key(grid, VK_END, ui_input::Ctrl);
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_EQ(grid->SelectedField(), table->FieldByName("Preis"));
  table->Prior();
  EXPECT_EQ(grid->Row(), 2);
  // The indicator marks the current record's row.
  TBitmap picture;
  GrabWindow(grid, picture);
  const TRect insets = grid->NonClientInsets();
  auto darkIn = [&](const TRect& cell) {
    int dark = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right; ++x)
        if (picture.Canvas()->Pixels(x + insets.Left, y + insets.Top) == clBlack) ++dark;
    return dark;
  };
  EXPECT_GT(darkIn(grid->CellRect(0, 2)), 5);
  EXPECT_EQ(darkIn(grid->CellRect(0, 1)), 0);
}

// The grid reads every record into its rows by walking the table; the program's scroll events
// hear only the moves the user makes.
TEST_F(DBGridTest, ReadingTheRecordsFiresNoScrollEvents) {
  int before = 0, after = 0;
  table->BeforeScroll = TDataSetNotifyEvent(&form, [&before](TDataSet*) { ++before; });
  table->AfterScroll = TDataSetNotifyEvent(&form, [&after](TDataSet*) { ++after; });
  grid->SetDataSource(nullptr);
  grid->SetDataSource(source);
  form.Show();
  grid->SetFocus();
  Application()->ProcessMessages();
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(table->RecNo(), 1);
  ui_input::Key(grid, VK_DOWN);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(table->RecNo(), 2);
}

TEST_F(DBGridTest, EditingPostsTheFieldAndWidthsStayWithTheColumns) {
  form.Show();
  grid->SetFocus();
  ui_input::Key(grid, VK_DOWN);
  ui_input::Key(grid, VK_F2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "Stuhl");
  ui_input::Key(grid, VK_END);
  ui_input::Key(grid, 'E');
  ui_input::Key(grid, VK_RETURN);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Stuhle");
  EXPECT_EQ(grid->CellText(1, 2), "Stuhle");
  // A read-only field gives no editor.
  table->FieldByName("Menge")->SetReadOnly(true);
  ui_input::Key(grid, VK_RIGHT);
  ui_input::Key(grid, VK_F2);
  EXPECT_FALSE(grid->EditorMode());

  // A width given on the grid (a drag on the title line) stays with the column.
  grid->SetColWidths(2, 77);
  EXPECT_EQ(grid->Columns()->Items(1)->Width(), 77);
  EXPECT_EQ(grid->Columns()->State(), csDefault);
  table->Refresh();
  EXPECT_EQ(grid->ColWidths(2), 77);
}

TEST_F(DBGridTest, AColumnDraggedByItsTitleMovesInColumnsAndTheGridsOwnMoveTheirField) {
  form.Show();
  grid->SetFocus();
  std::vector<std::pair<int, int>> moved;
  grid->OnColumnMoved =
      TMovedEvent(nullptr, [&](TObject*, int from, int to) { moved.emplace_back(from, to); });
  auto middle = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  auto drag = [&](int fromCol, int toCol) {
    ui_input::MouseDown(grid, middle(fromCol, 0).X, middle(fromCol, 0).Y);
    ui_input::MouseMove(grid, middle(toCol, 0).X, middle(toCol, 0).Y, true);
    ui_input::MouseUp(grid, middle(toCol, 0).X, middle(toCol, 0).Y);
  };
  // The grid's own columns: the field moves, a width given stays with its column.
  grid->SetColWidths(1, 90);
  grid->SetCol(1);
  drag(1, 3);
  EXPECT_EQ(table->Fields()->Fields(2), table->FieldByName("Name"));
  EXPECT_EQ(grid->Columns()->State(), csDefault);
  EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), "Name");
  EXPECT_EQ(grid->CellText(3, 0), "Name");
  EXPECT_EQ(grid->CellText(3, 2), "Stuhl");
  EXPECT_EQ(grid->CellText(1, 1), "2");
  EXPECT_EQ(grid->ColWidths(3), 90);
  EXPECT_EQ(grid->SelectedField(), table->FieldByName("Name"));
  // The indicator neither moves nor takes a column.
  drag(0, 2);
  drag(2, 0);
  EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), "Preis");
  EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), "Menge");

  // The program's columns move in Columns; the fields stay where they are.
  grid->Columns()->Add()->SetFieldName("Preis");
  grid->Columns()->Add()->SetFieldName("Name");
  EXPECT_EQ(grid->CellText(1, 1), "120,5");
  drag(2, 1);
  EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), "Name");
  EXPECT_EQ(grid->CellText(1, 1), "Tisch");
  EXPECT_EQ(grid->CellText(2, 1), "120,5");
  EXPECT_EQ(table->Fields()->Fields(2), table->FieldByName("Name"));
  EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {1, 0}}));
}

TEST_F(DBGridTest, MultiSelectKeepsTheRecordsClickedOrExtendedOver) {
  form.Show();
  grid->SetFocus();
  auto click = [&](int row, unsigned modifiers = ui_input::NoModifier) {
    const TRect r = grid->CellRect(1, row);
    ui_input::Click(grid, r.Left + 5, r.Top + 5, modifiers);
  };
  TBookmarkList* selected = grid->SelectedRows();
  // The names of the selected records, in the table's order.
  auto names = [&] {
    std::string result;
    const TBookmark current = table->GetBookmark();
    for (int i = 0; i < selected->Count(); ++i) {
      table->GotoBookmark(selected->Items(i));
      result += table->FieldByName("Name")->AsString() + ";";
    }
    table->GotoBookmark(current);
    return result;
  };
  click(3, ui_input::Ctrl); // without dgMultiSelect nothing is selected
  EXPECT_EQ(selected->Count(), 0);
  grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});

  click(3);
  click(1, ui_input::Ctrl);
  EXPECT_EQ(names(), "Tisch;Lampe;");
  EXPECT_TRUE(selected->CurrentRowSelected());
  click(3, ui_input::Ctrl); // toggled off again
  EXPECT_EQ(names(), "Tisch;");
  EXPECT_THROW(selected->Items(1), EListError);
  click(2); // a plain click selects its record alone
  EXPECT_EQ(names(), "Stuhl;");

  // Shift+arrows extend from where the extending began; going back gives up records.
  click(1);
  struct Step {
    int Key;
    unsigned Modifiers;
    const char* Expect;
  } steps[] = {
      {VK_DOWN, ui_input::Shift, "Tisch;Stuhl;"}, {VK_DOWN, ui_input::Shift, "Tisch;Stuhl;Lampe;"},
      {VK_UP, ui_input::Shift, "Tisch;Stuhl;"},   {VK_UP, ui_input::Shift, "Tisch;"},
      {VK_DOWN, ui_input::NoModifier, ""},
  };
  for (const Step& s : steps) {
    ui_input::Key(grid, s.Key, s.Modifiers);
    EXPECT_EQ(names(), s.Expect) << s.Key;
  }

  // The selected rows show highlighted whole, the current one's cell included.
  click(1);
  click(2, ui_input::Ctrl);
  TBitmap picture;
  GrabWindow(grid, picture);
  auto corner = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return ui_input::ClientPixel(picture, grid, r.Right - 2, r.Bottom - 2);
  };
  EXPECT_EQ(corner(2, 1), ColorToRGB(clHighlight));
  EXPECT_EQ(corner(1, 2), ColorToRGB(clHighlight));
  EXPECT_EQ(corner(2, 3), ColorToRGB(clWindow));

  // Delete removes the selected records; taking the option away forgets the selection.
  selected->Delete();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Lampe");
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(selected->Count(), 0);
  click(1);
  EXPECT_EQ(selected->Count(), 1);
  grid->SetOptions(grid->Options() - TDBGridOptions{dgMultiSelect});
  EXPECT_EQ(selected->Count(), 0);
}

} // namespace
