/*
 * Tests for the spreadsheet cell store, the sheet list, the default reader handlers and the helper
 * conversions used by file and database readers. FakeReader drives the reader's OnSheet and
 * OnCellValue handlers directly, as a file reader would while parsing, so the model can be checked
 * without a file. ValueAt reads a cell through GetCellValue, which the tests expect to write Null
 * for any missing position. The cell tests also check that cells and rows taken from shared pools
 * can be moved between stores, outlive their store and be deleted one by one.
 */
#include "import/SMCells.h"

#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A reader that announces sheets and cells the way a file reader does.
class FakeReader : public TSpreadSheetFile {
public:
  // No owner is passed; the tests hold the reader on the stack.
  FakeReader() : TSpreadSheetFile(nullptr) {}
  // Returns the skip flag as the installed OnSheet handler left it, starting from false.
  bool Announce(const char* caption, int index) {
    bool skip = false;
    OnSheet(this, Utf8ToWide(caption), index, skip);
    return skip;
  }
  void Cell(int sheet, int row, int col, const Variant& value) {
    // Every cell gets format index 3 and centred alignment, which the handler test checks on the
    // stored cell.
    OnCellValue(this, sheet, row, col, 3, value, taCenter);
  }
};

Variant ValueAt(const TSpreadSheetCells* cells, int col, int row) {
  // Starts at 1 rather than Null so that a GetCellValue that left the variant untouched would fail
  // the IsNull checks.
  Variant v = Variant(1);
  GetCellValue(cells, col, row, v);
  return v;
}

} // namespace

TEST(SMCells, StoringCreatesRowsDenselyAndCellsSparsely) {
  TSpreadSheetCells cells;
  // Neither a Null nor an unassigned variant stores anything, so no row is created.
  SetCellValue(&cells, 1, 1, Null(), taLeftJustify, 0);
  SetCellValue(&cells, 1, 1, Variant(), taLeftJustify, 0);
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_EQ(cells.RowCount, 0);

  SetCellValue(&cells, 3, 5, Variant(2.5), taRightJustify, 7);
  // One cell at column 3, row 5 creates all six rows 0 to 5, and ColCount becomes the highest
  // column plus one, 4.
  EXPECT_EQ(cells.Count(), 6);
  EXPECT_EQ(cells.RowCount, 6);
  EXPECT_EQ(cells.ColCount, 4);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(cells.Row(r)->RowNo, r);
    for (int c = 0; c < 6; ++c)
      if (r != 5 || c != 3) {
        EXPECT_TRUE(ValueAt(&cells, c, r).IsNull()) << r << "/" << c;
      }
  }
  EXPECT_EQ(cells.Row(0)->Cols()->Count(), 0);
  // The row's column list reaches index 3, while untouched row 0 has no columns.
  EXPECT_EQ(cells.Row(5)->Cols()->Count(), 4);
  const TSMICell* cell = cells.Row(5)->Cols()->Cell(3);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->Value.AsDouble(), 2.5);
  EXPECT_EQ(cell->Alignment, taRightJustify);
  EXPECT_EQ(cell->FormatIndex, 7);
  EXPECT_TRUE(ValueAt(&cells, 3, 99).IsNull());
  EXPECT_TRUE(ValueAt(&cells, -1, 5).IsNull());

  // Overwriting keeps one cell; the counts only grow.
  SetCellValue(&cells, 3, 5, Variant("neu"), taCenter, 1);
  // Column 0 of row 2 lies inside the counts already reached, so neither count changes.
  SetCellValue(&cells, 0, 2, Variant(true), taLeftJustify, 0);
  EXPECT_EQ(ValueAt(&cells, 3, 5).AsString(), "neu");
  EXPECT_EQ(cells.RowCount, 6);
  EXPECT_EQ(cells.ColCount, 4);

  cells.DeleteRow(0);
  EXPECT_EQ(cells.Count(), 5);
  cells.Clear();
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_EQ(cells.RowCount, 0);
  EXPECT_EQ(cells.ColCount, 0);
  // An emptied store yields nullptr rather than failing for index 0.
  EXPECT_EQ(ItemOrNil(&cells, 0), nullptr);
}

// Stores take cells and rows from shared pools in runs; a cell or row must still be a thing of
// its own: freed one by one with delete, moved to another store, or outliving its store.
TEST(SMCells, CellsAndRowsOutliveTheirStoreAndAreFreedOneByOne) {
  auto first = std::make_unique<TSpreadSheetCells>();
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 5; ++c)
      SetCellValue(first.get(), c, r, Variant(r * 10 + c), taLeftJustify, 0);
  TSpreadSheetCells second;
  SetCellValue(&second, 0, 0, Variant(u"bleibt"), taLeftJustify, 0);

  // A row leaves the first store (as SMI2Cell's streamed row does with its cells) and a cell is
  // moved to the second store, then the first store goes.
  TSpreadSheetCols* cols = first->Row(7)->Cols();
  auto* moved = static_cast<TSMICell*>(cols->Get(2));
  // Clearing the slot keeps the first store from freeing the cell it no longer owns.
  cols->Put(2, nullptr);
  // Row 0 of the second store already holds a cell at index 0, so the moved cell lands at index 1.
  second.Row(0)->Cols()->Add(moved);
  for (int i = cols->Count() - 1; i >= 0; --i)
    delete static_cast<TSMICell*>(cols->Get(i));
  // The deleted cells must be cleared from the list so that destroying the store does not free
  // them again.
  cols->Clear();
  // Extract takes row 9 out of the store without freeing it; the test frees it later with delete.
  auto* kept = static_cast<TSpreadSheetRow*>(first->Extract(first->Row(9)));
  first.reset();

  EXPECT_EQ(second.Row(0)->Cols()->Cell(1)->Value.AsInteger(), 72);
  EXPECT_EQ(kept->Cols()->Cell(4)->Value.AsInteger(), 94);
  delete kept;
  // New stores reuse what was freed.
  TSpreadSheetCells third;
  for (int c = 0; c < 40; ++c)
    SetCellValue(&third, c, 0, Variant(double(c)), taLeftJustify, 0);
  EXPECT_EQ(third.Row(0)->Cols()->Cell(39)->Value.AsDouble(), 39.0);
  // The second store's own cell must be unaffected by the pool reuse above.
  EXPECT_EQ(VarToWideStr(ValueAt(&second, 0, 0)), u"bleibt");
}

TEST(SMCells, SheetListNamesAndAppendsSheets) {
  TSpreadSheets sheets;
  // On an empty list an out-of-range index appends one sheet, captioned with its position 1.
  TSpreadSheet* first = sheets.GetSheet(-5);
  EXPECT_EQ(sheets.Count(), 1);
  EXPECT_EQ(first->SheetCaption, Utf8ToWide("Arbeitsblatt1"));
  sheets.AddSheet();
  // An index past the end appends just one sheet, not enough to reach index 7, and the caption
  // numbers it by its position, 3.
  TSpreadSheet* appended = sheets.GetSheet(7);
  EXPECT_EQ(sheets.Count(), 3);
  EXPECT_EQ(appended, sheets.Sheet(2));
  EXPECT_EQ(appended->SheetCaption, Utf8ToWide("Arbeitsblatt3"));
  EXPECT_EQ(sheets.GetSheet(1), sheets.Sheet(1));

  appended->SheetCaption = u"Preise";
  EXPECT_EQ(SheetIndexByName(&sheets, u"Preise"), 2);
  // Name lookup is case-sensitive; no match gives -1.
  EXPECT_EQ(SheetIndexByName(&sheets, u"preise"), -1);
  sheets.DeleteSheet(0);
  // Indices shift down after a deletion.
  EXPECT_EQ(SheetIndexByName(&sheets, u"Preise"), 1);
}

TEST(SMCells, DefaultHandlersFillTheModel) {
  FakeReader reader;
  reader.WantedSheet = 0;
  reader.PrepareLoad();
  EXPECT_FALSE(reader.Announce("Eins", 0));
  // With WantedSheet 0 the default handler still adds every announced sheet but tells the reader
  // to skip all others.
  EXPECT_TRUE(reader.Announce("Zwei", 1));
  EXPECT_TRUE(reader.Announce("Drei", 2));
  ASSERT_EQ(reader.Sheets()->Count(), 3);
  EXPECT_EQ(reader.Sheets()->Sheet(2)->SheetCaption, u"Drei");

  reader.Range()->LastRow = 9;
  reader.Cell(0, 9, 0, Variant(1.0));
  // Row 10 lies past the range's LastRow 9 and is dropped, so RowCount stays 10.
  reader.Cell(0, 10, 0, Variant(2.0));
  reader.Cell(-1, 0, 1, Variant("A")); // sheet -1 is the first sheet
  TSpreadSheetCells* cells = reader.Sheets()->Sheet(0)->Cells();
  EXPECT_EQ(cells->RowCount, 10);
  EXPECT_EQ(ValueAt(cells, 1, 0).AsString(), "A");
  EXPECT_EQ(cells->Row(9)->Cols()->Cell(0)->FormatIndex, 3);
  EXPECT_EQ(cells->Row(9)->Cols()->Cell(0)->Alignment, taCenter);
  Variant v;
  reader.OnGetCellValue(&reader, 0, 9, 0, v);
  EXPECT_EQ(v.AsDouble(), 1.0);

  reader.Range()->LastCol = 20;
  reader.OnDimensions(&reader, 0, 0, 500, 0, 40);
  EXPECT_EQ(cells->FileLastRow, 500);
  EXPECT_EQ(cells->FileLastColumn, 20);
  // The last row of 500 is stored as reported, while the last column is held to the range's
  // LastCol of 20.
  EXPECT_EQ(cells->RowCount, 10); // counts follow the cells

  reader.OnColumnWidth(&reader, 1, 4, 3000);
  TList* widths = reader.Sheets()->Sheet(1)->ColumnWidths();
  // Setting column 4's width pads the list to five entries, with the earlier columns at 0.
  ASSERT_EQ(widths->Count(), 5);
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(reader.Sheets()->Sheet(1)->ColumnWidth(c), 0);
  EXPECT_EQ(reader.Sheets()->Sheet(1)->ColumnWidth(4), 3000);

  reader.SetRowStatus(0, 9, rsDeleted);
  EXPECT_EQ(cells->Row(9)->Status, rsDeleted);
  reader.SetRowStatus(0, 99, rsDeleted); // no such row: nothing

  // A handler set by the caller stays; preparing a load empties the sheets.
  int calls = 0;
  reader.OnSheet = TOnSheet(nullptr, [&](TObject*, const WideString&, int, bool&) { ++calls; });
  // The caller's handler survives PrepareLoad, and since it adds no sheets the list stays empty.
  reader.PrepareLoad();
  EXPECT_EQ(reader.Sheets()->Count(), 0);
  reader.Announce("x", 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reader.Sheets()->Count(), 0);
}

TEST(SMCells, LoadFromFileChecksTheName) {
  FakeReader reader;
  const struct {
    AnsiString name;
    const char* message;
  } cases[] = {{"", "File is not defined."},
               {"   ", "File is not defined."},
               {"/nonexistent/grid.xls", "File is not exists."}};
  for (const auto& c : cases) {
    try {
      reader.LoadFromFile(c.name);
      ADD_FAILURE() << "no error for '" << c.name << "'";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(SMCells, AssignCopiesCellsAndRanges) {
  TSMICell a, b;
  a.Value = Variant(4.0);
  a.Alignment = taCenter;
  a.FormatIndex = 9;
  b.Assign(&a);
  EXPECT_EQ(b.Value.AsDouble(), 4.0);
  EXPECT_EQ(b.Alignment, taCenter);
  EXPECT_EQ(b.FormatIndex, 9);
  TSMRange r1, r2;
  r1.LastRow = 9;
  r1.FirstCol = 3;
  r2.Assign(&r1);
  EXPECT_EQ(r2.LastRow, 9);
  EXPECT_EQ(r2.FirstCol, 3);
  // FirstRow keeps 1 on both ranges, as r1 never sets it.
  EXPECT_EQ(r2.FirstRow, 1);
  // A cell cannot take its values from a range.
  EXPECT_THROW(b.Assign(&r1), EConvertError);
}

TEST(SMCells, ColumnLetters) {
  const struct {
    int n;
    const char* letters;
  } cases[] = {{0, ""},    {-3, ""},   {1, "A"},    {26, "Z"},   {27, "AA"},
               {52, "AZ"}, {53, "BA"}, {255, "IU"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& c : cases)
    EXPECT_EQ(ColumnLetters(c.n), c.letters) << c.n;

  const struct {
    const char* text;
    int columns;
    int index;
  } back[] = {{"a", 10, 0},       {"IU", 256, 254}, {"IW", 256, -1}, {"A1", 10, -1},
              {"AAA", 1000, 702}, {"", 1, 0},       {"", 0, -1},     {"ZZZZZZZZZZZZZZ", 1000, -1},
              {"ä", 10, -1}};
  for (const auto& c : back)
    EXPECT_EQ(ColumnIndexFromLetters(c.text, c.columns), c.index) << c.text;
}

TEST(SMCells, ConversionsForDatabaseReaders) {
  // 12345 with two decimal places, negative: -123.45.
  TBcd bcd;
  bcd.Precision = 5;
  bcd.SignSpecialPlaces = 0x80 | 2;
  bcd.Fraction[0] = 0x12;
  bcd.Fraction[1] = 0x34;
  bcd.Fraction[2] = 0x50;
  Currency value;
  ASSERT_TRUE(DecodePackedBCD(bcd, value));
  // Currency holds the value times 10000, so -123.45 is -1234500.
  EXPECT_EQ(value.Value, -1234500);
  bcd.Precision = 40; // 40 digits "1234500..." cannot be held
  // The call fails rather than storing a wrapped value.
  EXPECT_FALSE(DecodePackedBCD(bcd, value));

  // Table-file packed decimal: 30 digits, places in byte 0, negative values bit-inverted.
  uint8_t field[16] = {2};
  field[15] = 0x12; // the last two digits: ...12 with two places -> 0.12
  double number = 0;
  ASSERT_TRUE(PackedBCDToFloat(field, 30, number));
  EXPECT_DOUBLE_EQ(number, 0.12);
  uint8_t negative[16];
  negative[0] = 64 + 1;
  for (int i = 1; i < 16; ++i)
    negative[i] = uint8_t(~0x00);
  negative[15] = uint8_t(~0x25);
  ASSERT_TRUE(PackedBCDToFloat(negative, 30, number));
  // Inverting all bytes after the first gives zeros ending in 25, which with one place is 2.5,
  // negated.
  EXPECT_DOUBLE_EQ(number, -2.5);

  EXPECT_DOUBLE_EQ(JulianDayToDate(2451545), EncodeDate(2000, 1, 1));
  // The second check ties the conversion to the TDateTime origin, whose value is 0.
  EXPECT_DOUBLE_EQ(JulianDayToDate(2415019), EncodeDate(1899, 12, 30));
}
