// The import component on real workbooks: the fixtures in fixtures/import/ (written by
// make_import_fixtures.py) and the corpus (fixtures/corpus), imported into the memory table the
// way the grid-price dialog sets it up, and the import's modes, SQL text, conditions, conversions,
// parameters, status reports and specification files.
#include "import/SMI2XLS.h"
#include "import/SMXLS.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "tests/import/support/ImportFixtures.h"
#include "tests/import/support/TableRecords.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Absolute first so that relative corpus paths become full paths, then FromNativePath gives the
// form the import expects for file names.
AnsiString SystemPath(const fs::path& path) {
  return FromNativePath(fs::absolute(path).string());
}

// A file in a folder of its own that goes away with the test.
class TempFile {
public:
  TempFile(const std::string& name, const std::string& content) : name_(name) {
    folder_.Write(name, content);
  }
  AnsiString Path() const { return folder_.System() + name_; }

private:
  TestFolder folder_;
  std::string name_;
};

// The grid-price dialog's import: a memory table KM and the workbook import on one form,
// configured and run as the dialog does it.
class GridForm {
public:
  // Both components are owned by the form member, so they are freed with the GridForm; the error
  // handler resets abort, so a bad row does not end the run even though AbortOnProblem presets
  // abort to true.
  GridForm() {
    table = new TMemTable(&form);
    table->SetName("KM");
    import = new TDataImportFromXLS(&form);
    import->SetName("DataImportFromXLS1");
    import->SetDataSet(table);
    import->AbortOnProblem = true;
    import->DataFormats()->UseRegionalSettings = true;
    import->TitleStatus = "Schritt 1, Einlesen der Daten ..";
    import->OnCreateStructure = TSMIOnCreateStructure(this, &GridForm::CreateStructure);
    import->OnErrorEvent = TErrorEvent(this, [](TObject*, Exception&, bool& abort) {
      abort = false;
  });
}

  // The dialog turns every non-zero number into a text with four decimals.
  void FormatNumbers() {
    import->OnParsedValue = TSMIParsedValue(this, [](TObject*, TField*, Variant& value) {
      // Texts that do not parse as numbers count as 0 and are left untouched, so "1.234,50 €"
      // stays a text and a zero cell keeps its original "0".
      double number = 0;
    if (!TryStrToFloat(VarToStr(value), number)) number = 0;
    // FormatFloat uses the current decimal separator, so 10.5 becomes "10,5000" under the German
    // settings the expected records assume.
    if (number != 0) value = Variant(FormatFloat("0.0000", number));
});
} // namespace

void Run(const AnsiString& path) {
  // Repeated runs on one GridForm must start from an empty table; before the first run the table
  // is not open yet and is left alone.
  if (table->Active()) table->EmptyTable();
  import->Mappings()->Clear();
  import->SetRowFirst(1);
  import->SetSourceFileName(path);
  import->Options = TSMIOptions{soWaitCursor, soAutoCloseStatistic};
  import->Execute();
}

// Each field is named after its column position ("1", "2", ...) as a 100-character string; with no
// columns a single 1000-character field "1" is added so the table can still open.
void CreateStructure(TObject*, TSMIColumns* columns) {
  table->Close();
  table->FieldDefs()->Clear();
  for (int i = 0; i < columns->Count(); ++i) {
    columns->GetItem(i)->FieldName = IntToStr(static_cast<std::int32_t>(i + 1));
    table->FieldDefs()->Add(columns->GetItem(i)->FieldName, ftString, 100);
  }
  if (columns->Count() == 0) table->FieldDefs()->Add("1", ftString, 1000);
  // The table must be open before GenerateMappings, which here maps field "k" to the k-th column
  // letter (1=A, 2=B, ...); mappings made in this handler stay after the run.
  table->Open();
  import->Mappings()->Clear();
  import->GenerateMappings();
}

// Every record as texts, null fields as "<null>".
::Records Records() const {
  return TableRecords(table);
}

// Declared before table and import, so it is constructed first and can own them when the
// constructor body creates them.
TComponent form{nullptr};
TMemTable* table;
TDataImportFromXLS* import;
}
;

// ---- the grid-price road -----------------------------------------------------------------------

TEST(ImportGrid, EverySheetRowBecomesARecordAndEveryColumnAField) {
  GridForm grid;
  grid.FormatNumbers();
  grid.Run(ImportFixture("grid.xls"));

  // grid.xls holds four rows of four columns, so four records and four fields.
  EXPECT_EQ(grid.import->Statistic()->Result, irExecuted);
  EXPECT_EQ(grid.import->ResultText(), SImportSucceeded());
  const AnsiString euro = Utf8ToAnsi("1.234,50 €");
  // Every number except zero went through FormatNumbers; the euro text did not parse and the empty
  // cell is a null field.
  const Records expected = {
      {"0", "500,0000", "1000,0000", "1500,0000"},
      {"500,0000", "10,5000", "20,0000", euro},
      {"1000,0000", "11,0000", "<null>", "31,2500"},
      {"1500,0000", "12,0000", "22,0000", "32,0000"},
  };
  EXPECT_EQ(grid.Records(), expected);
  // The structure handler made the mappings, so they stay.
  EXPECT_EQ(grid.import->Mappings()->Text(), "1=A\r\n2=B\r\n3=C\r\n4=D\r\n");
  // Every row was added and none failed, so all four counters agree.
  const TSMIStatistic& s = *grid.import->Statistic();
  EXPECT_EQ(s.TotalCount, 4);
  EXPECT_EQ(s.TotalImported, 4);
  EXPECT_EQ(s.TotalAdded, 4);
  EXPECT_EQ(s.TotalErrors, 0);
  // The reader of the run is gone.
  EXPECT_EQ(grid.import->SpreadSheetFile(), nullptr);
}

TEST(ImportGrid, EmptyRowsTextsAndQuirksOfTheRowEvaluation) {
  GridForm grid;
  grid.Run(ImportFixture("rows.xls"));
  ASSERT_EQ(grid.import->Statistic()->Result, irExecuted);
  // The first record keeps the reader's own renderings of a number, a Boolean and a date.
  const Records expected = {
      {"Text", "1", "True", "24.12.2023"},
      {"<null>", "<null>", "<null>", "<null>"}, // the empty sheet row 2
      // "A" in column A reads as the name that resolved to nothing; "2" equals field "2"'s
      // name; the long text is cut to the field's 100 characters.
      {"<null>", "<null>", "2,5", AnsiString(100, 'x')},
      {" padded ", "zz", "0", "last"},
  };
  EXPECT_EQ(grid.Records(), expected);
}

// Every corpus workbook: the records are the reader's cells of the first sheet (row r -> record
// r, column k -> field "k"), or the run fails with the reader's message and leaves no records.
TEST(ImportGrid, CorpusWorkbooksImportAsTheReaderReadsThem) {
  // The corpus files are sorted so the traces appear in a stable order.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(RP_CORPUS_DIR)))
    if (entry.path().extension() == ".xls") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const AnsiString path = SystemPath(file);
    GridForm grid;
    grid.Run(path);

    // A separate reader loads the same first sheet, so the expected values are exactly what the
    // reader makes of each cell.
    TMSExcel reader(nullptr);
    reader.WantedSheet = 0;
    std::optional<AnsiString> loadError;
    try {
      reader.LoadFromFile(path);
    } catch (const Exception& error) {
      loadError = error.Message();
    } catch (const std::exception& error) {
      loadError = AnsiString(error.what());
    }
    const TSMIStatistic& s = *grid.import->Statistic();
    // A workbook the reader cannot load must fail the run with the reader's message after the
    // failure caption, and must leave no records.
    if (loadError) {
      EXPECT_EQ(s.Result, irFailed);
      EXPECT_EQ(grid.import->ResultText(), SImportFailed() + "\r\n" + *loadError);
      EXPECT_TRUE(grid.Records().empty());
      continue;
    }
    ASSERT_EQ(s.Result, irExecuted) << grid.import->ResultText();
    EXPECT_EQ(s.TotalErrors, 0);
    const TSpreadSheetCells* cells = reader.Sheets()->GetSheet(0)->Cells();
    // At least one field exists, matching CreateStructure's fallback for a sheet without columns.
    ASSERT_EQ(grid.table->FieldCount(), std::max(cells->ColCount, 1));
    // The record count must equal the smaller of the sheet's row count and its cell count.
    ASSERT_EQ(grid.table->RecordCount(), std::min(cells->RowCount, cells->Count()));
    int r = 0;
    for (grid.table->First(); !grid.table->Eof(); grid.table->Next(), ++r) {
      for (int c = 0; c < cells->ColCount; ++c) {
        Variant value;
        GetCellValue(cells, c, r, value);
        const AnsiString fieldName = IntToStr(static_cast<std::int32_t>(c + 1));
        std::optional<AnsiString> want;
        if (!value.IsNull()) {
          AnsiString text = value.AsString();
          // A string equal to its own column letters, or to the field's name in any letter case,
          // reads as nothing, the same quirk rows.xls shows.
          const bool ownName =
              value.IsString() && (text == ColumnLetters(c + 1) || AnsiSameText(text, fieldName));
          // The expected text is cut at the first NUL and at the field's 100 characters; an empty
          // result means a null field.
          text = text.substr(0, std::min(text.find('\0'), size_t(100)));
          if (!ownName && !text.empty()) want = text;
        }
        TField* field = grid.table->FieldByName(fieldName);
        if (want) {
          ASSERT_EQ(field->AsString(), *want) << "row " << r + 1 << " column " << c + 1;
        } else {
          ASSERT_TRUE(field->IsNull()) << "row " << r + 1 << " column " << c + 1;
        }
      }
    }
  }
}

// ---- failed loads ---------------------------------------------------------------------------

TEST(ImportLoad, AFailedLoadIsAFailedRunWithTheReadersMessage) {
  // The reader's message for a file that is no workbook is taken first, so the expected text
  // matches whatever the reader raises.
  TempFile notAWorkbook("bad.xls", "this is no workbook at all");
  TMSExcel reader(nullptr);
  AnsiString badMessage;
  try {
    reader.LoadFromFile(notAWorkbook.Path());
  } catch (const Exception& error) {
    badMessage = error.Message();
  }
  ASSERT_FALSE(badMessage.empty());

  struct Case {
    AnsiString path, message;
  };
  const Case cases[] = {
      {ImportFixture("missing.xls"), "File is not exists."},
      {notAWorkbook.Path(), badMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each bad file runs once through the structure handler and once with ready mappings, so the
    // failure is checked on both paths.
    for (bool withMappings : {false, true}) {
      GridForm grid;
      bool afterExecute = false;
      grid.import->OnAfterExecute = TNotifyEvent(&grid, [&](TObject*) { afterExecute = true; });
      if (withMappings) {
        // Mappings given: the run reaches the rows without asking for the structure.
        grid.table->FieldDefs()->Add("1", ftString, 100);
        grid.table->Open();
        grid.import->Mappings()->SetText("1=A");
        grid.import->SetSourceFileName(c.path);
        grid.import->Execute();
      } else {
        grid.Run(c.path);
      }
      EXPECT_EQ(grid.import->Statistic()->Result, irFailed);
      EXPECT_EQ(grid.import->ResultText(), SImportFailed() + "\r\n" + c.message);
      EXPECT_EQ(grid.import->LoadError(), c.message);
      EXPECT_TRUE(grid.Records().empty());
      // OnAfterExecute fires even when the load failed.
      EXPECT_TRUE(afterExecute);
      // The same component loads a good workbook afterwards.
      grid.Run(ImportFixture("grid.xls"));
      EXPECT_EQ(grid.import->Statistic()->Result, irExecuted);
      EXPECT_EQ(grid.Records().size(), 4u);
    }
  }
}

TEST(ImportLoad, FromAStream) {
  TMemoryStream stream;
  stream.LoadFromFile(ImportFixture("grid.xls"));
  GridForm grid;
  // Empty options keep the wait cursor and status window out of this run.
  grid.import->Options = TSMIOptions{};
  grid.import->SetSourceFileName("nicht da.xls"); // the stream is read instead
  grid.import->ExecuteFromStream(&stream);
  EXPECT_EQ(grid.import->Statistic()->Result, irExecuted);
  EXPECT_EQ(grid.Records().size(), 4u);
  // The import remembers the stream it read from in SourceStream.
  EXPECT_EQ(grid.import->SourceStream, &stream);
}

TEST(ImportLoad, XmlWorkbookKindsImportNoRows) {
  // The content is no real workbook; the test requires only that such a file gives a run counted
  // as executed with no records.
  TempFile book("prices.xlsx", "PK whatever");
  GridForm grid;
  grid.Run(book.Path());
  EXPECT_EQ(grid.import->Statistic()->Result, irExecuted);
  EXPECT_TRUE(grid.Records().empty());
}

// ---- rows, sheets, mappings -----------------------------------------------------------------

// A table with string fields "1".."4" and the given mappings, importing rows.xls.
struct PlainImport {
  // Four string fields "1" to "4" are defined and the table is opened before the mappings are set;
  // empty options keep all user interface out of the run.
  explicit PlainImport(const char* mappings, const char* fixture = "rows.xls") {
    for (const char* name : {"1", "2", "3", "4"})
      table->FieldDefs()->Add(name, ftString, 100);
    table->Open();
    import->SetDataSet(table);
    import->Options = TSMIOptions{};
    import->Mappings()->SetText(mappings);
    import->SetSourceFileName(ImportFixture(fixture));
  }
  // Returns the records left in the table after the run; a failed run returns whatever was written
  // before the failure.
  Records Run() {
    import->Execute();
    return TableRecords(table);
  }
  TComponent form{nullptr};
  // These members are initialized in declaration order, so form exists before it is passed as the
  // owner here and in the next line.
  TMemTable* table = new TMemTable(&form);
  TDataImportFromXLS* import = new TDataImportFromXLS(&form);
};

TEST(ImportRows, FirstAndLastRowAndSheetSelection) {
  {
    PlainImport p("1=A");
    // Only sheet rows 3 and 4 are read: the all-null record is row 3, where "A" reads as nothing.
    p.import->SetRowFirst(3);
    p.import->SetRowLast(4);
    const Records expected = {{"<null>", "<null>", "<null>", "<null>"},
                              {" padded ", "<null>", "<null>", "<null>"}};
    EXPECT_EQ(p.Run(), expected);
  }
  {
    PlainImport p("1=A\r\n2=B");
    p.import->SetSheetName(u"Preise");
    // SheetIndex is -1 while only a name is set; the run resolves "Preise" to the second sheet and
    // stores index 1.
    EXPECT_EQ(p.import->SheetIndex(), -1);
    const Records expected = {{"P1", "P2", "<null>", "<null>"}, {"1", "2", "<null>", "<null>"}};
    EXPECT_EQ(p.Run(), expected);
    EXPECT_EQ(p.import->SheetIndex(), 1);
  }
  {
    PlainImport p("1=A");
    p.import->SetSheetName(u"Nirgends");
    // An unknown name leaves SheetIndex at -1 after the run.
    EXPECT_EQ(p.Run().size(), 4u); // no such sheet: the first one is served
    EXPECT_EQ(p.import->SheetIndex(), -1);
  }
}

TEST(ImportRows, NamesBeyondTheSheetAndDuplicateAndEmptyMappings) {
  // E lies beyond the sheet's four columns and reads as nothing; an empty expression is left
  // out; "[B]" names column B in brackets.
  PlainImport p("1=E\r\n2=\r\n3=[B]\r\n4=D");
  const Records records = p.Run();
  ASSERT_EQ(records.size(), 4u);
  // Record 3 is sheet row 4: E reads as nothing, field "2" has no mapping, [B] gives "zz" and D
  // gives "last".
  EXPECT_EQ(records[3], (std::vector<AnsiString>{"<null>", "<null>", "zz", "last"}));
  ASSERT_EQ(p.import->MappingEntries().size(), 3u);
  EXPECT_EQ(p.import->MappingEntries()[1].FieldName, "3");
  // The entry list holds only the three usable mappings, so entry 1 is field "3".
  EXPECT_EQ(p.import->MappingEntries()[1].Expression, "[B]");
}

TEST(ImportRows, LoneNamesInTheirWrittenFormsAndRepeatedFields) {
  // One column named in lower case, in quotes and in two pairs of brackets; field "4" mapped
  // twice (the first mapping's source serves both entries, and the second entry takes its
  // expression). A second run on the same component gives the same records and entries.
  PlainImport p("1=d\r\n2=\"D\"\r\n3=[[D]]\r\n4=D\r\n4=B");
  const Records expected = p.Run();
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(expected[3], (std::vector<AnsiString>{"last", "last", "last", "last"}));
  // Formats each entry as FieldName=Expression:Value; after a run, Value holds the last row's
  // value.
  auto entries = [&p] {
    std::vector<AnsiString> texts;
    for (const TSMIArrayEntry& entry : p.import->MappingEntries())
      texts.push_back(entry.FieldName + "=" + entry.Expression + ":" + VarToStr(entry.Value));
    return texts;
  };
  const std::vector<AnsiString> expectedEntries = {"1=d:last", "2=\"D\":last", "3=[[D]]:last",
                                                   "4=D:last", "4=D:last"};
  EXPECT_EQ(entries(), expectedEntries);
  p.table->EmptyTable();
  EXPECT_EQ(p.Run(), expected);
  EXPECT_EQ(entries(), expectedEntries);
}

TEST(ImportRows, GeneratedMappingsServeOneRunOnly) {
  // No structure handler: the workbook's own mappings (title row texts = column letters) serve
  // the run and are removed afterwards; only "1" (the title of column B) names a field.
  PlainImport p("");
  const Records records = p.Run();
  EXPECT_EQ(p.import->Mappings()->Count(), 0);
  ASSERT_EQ(records.size(), 4u);
  // Only field "1" receives data, the values of column B.
  EXPECT_EQ(records[0], (std::vector<AnsiString>{"1", "<null>", "<null>", "<null>"}));
  EXPECT_EQ(records[3], (std::vector<AnsiString>{"zz", "<null>", "<null>", "<null>"}));
  ASSERT_EQ(p.import->Columns()->Count(), 4);
  EXPECT_EQ(p.import->Columns()->GetItem(0)->FieldName, "Text");
  // Column 0 takes its name from the title row; column 1 stays a string because the row after the
  // titles is empty.
  EXPECT_EQ(p.import->Columns()->GetItem(1)->DataType, itString); // row 2 is empty
}

TEST(ImportRows, TitleRowNamesAndKindsOfTheColumns) {
  PlainImport p("", "keys.xls");
  // Capturing p by reference lets the handler change the import while the run asks for the
  // structure.
  p.import->OnCreateStructure = TSMIOnCreateStructure(&p, [&p](TObject*, TSMIColumns* columns) {
    ASSERT_EQ(columns->Count(), 4);
    EXPECT_EQ(columns->GetItem(0)->FieldName, "ID");
    EXPECT_EQ(columns->GetItem(0)->DataType, itFloat); // the row after the titles decides
    EXPECT_EQ(columns->GetItem(1)->FieldName, "NAME");
    EXPECT_EQ(columns->GetItem(1)->DataType, itString);
    // With titles in row 2 a column is found by its title, without regard to letter case.
    p.import->SetRowFieldNames(2);
    columns->GetItem(1)->FieldName = "alpha";
    p.import->GenerateMappings();
    // Only column B's row-2 title, "Alpha", matches the renamed field "alpha", so only that
    // mapping is generated.
    EXPECT_EQ(p.import->Mappings()->Text(), "alpha=B\r\n");
    // The handler then overrides the generated mapping, and this mapping is what the run uses.
    p.import->Mappings()->SetText("1=B");
  });
  const Records records = p.Run();
  ASSERT_EQ(records.size(), 4u);
  // Record 1 comes from sheet row 2, whose column B holds "Alpha".
  EXPECT_EQ(records[1][0], "Alpha");
  EXPECT_EQ(p.import->Mappings()->Text(), "1=B\r\n"); // made by the handler: kept
}

TEST(ImportRows, ConditionsAndEmptyRows) {
  struct Case {
    const char* loadWhen;
    const char* skipIf;
    bool skipEmpty;
    const char* fixture;
    int rowFirst;
    std::vector<AnsiString> firstFields; // field "1" of each record
    int skipped;
  };
  // keys.xls rows 2 to 4 hold IDs 1, 3 and 5; a row refused by LoadWhen or taken by SkipIf counts
  // as skipped, so "A>2" with SkipIf on Epsilon skips rows 1 and 5.
  const Case cases[] = {
      {"A>2", "", false, "keys.xls", 2, {"3", "5"}, 1},
      {"", "A=3", false, "keys.xls", 2, {"1", "5"}, 1},
      {"A>2", "B='Epsilon'", false, "keys.xls", 2, {"3"}, 2},
      // Row 2 is empty, and row 3 holds only values that read as nothing.
      {"", "", true, "rows.xls", 1, {"Text", " padded "}, 2},
      {"", "", false, "rows.xls", 1, {"Text", "<null>", "<null>", " padded "}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loadWhen) + " / " + c.skipIf);
    PlainImport p("1=A\r\n2=B", c.fixture);
    p.import->SetRowFirst(c.rowFirst);
    p.import->LoadCondition()->LoadWhen = c.loadWhen;
    p.import->LoadCondition()->SkipIf = c.skipIf;
    if (c.skipEmpty) p.import->Options.Include(soSkipEmptyRow);
    std::vector<AnsiString> firstFields;
    for (const auto& record : p.Run())
      firstFields.push_back(record[0]);
    EXPECT_EQ(firstFields, c.firstFields);
    EXPECT_EQ(p.import->Statistic()->TotalSkipped, c.skipped);
  }
}

// Four records, ID 1 to 4 named "one" to "four", with PRICE, Size and "Order Date" left empty;
// Rows renders each record as "ID:NAME" in table order.
struct KeyedTable {
  explicit KeyedTable(TComponent* owner) : table(new TMemTable(owner)) {
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 20);
    table->FieldDefs()->Add("PRICE", ftFloat);
    table->FieldDefs()->Add("Size", ftString, 10);
    table->FieldDefs()->Add("Order Date", ftString, 10);
    table->Open();
    const char* names[] = {"one", "two", "three", "four"};
    for (int id = 1; id <= 4; ++id) {
      table->Append();
      table->FieldByName("ID")->SetAsInteger(id);
      table->FieldByName("NAME")->SetAsString(names[id - 1]);
      table->Post();
    }
  }
  std::vector<AnsiString> Rows() const {
    std::vector<AnsiString> rows;
    for (table->First(); !table->Eof(); table->Next())
      rows.push_back(table->FieldByName("ID")->AsString() + ":" +
                     table->FieldByName("NAME")->AsString());
    return rows;
  }
  TMemTable* table;
};

// ---- conversions and errors -------------------------------------------------------------------

struct TypedImport {
  // Boolean, float, date-time and integer fields take columns A to D of convert.xls.
  TypedImport() {
    table->FieldDefs()->Add("B", ftBoolean);
    table->FieldDefs()->Add("F", ftFloat);
    table->FieldDefs()->Add("D", ftDateTime);
    table->FieldDefs()->Add("I", ftInteger);
    table->Open();
    import->SetDataSet(table);
    import->Options = TSMIOptions{};
    import->Mappings()->SetText("B=A\r\nF=B\r\nD=C\r\nI=D");
    import->SetSourceFileName(ImportFixture("convert.xls"));
  }
  TComponent form{nullptr};
  TMemTable* table = new TMemTable(&form);
  TDataImportFromXLS* import = new TDataImportFromXLS(&form);
};

TEST(ImportConvert, TextsBecomeValuesOfTheTargetFieldsType) {
  TypedImport t;
  t.import->Execute();
  ASSERT_EQ(t.import->Statistic()->Result, irExecuted);
  // The third row cannot be written ("yes" is no Boolean): it is counted and left out.
  EXPECT_EQ(t.import->Statistic()->TotalErrors, 1);
  EXPECT_EQ(t.import->Statistic()->TotalAdded, 3);
  // The rejected third row leaves three records, which are sheet rows 1, 2 and 4.
  ASSERT_EQ(t.table->RecordCount(), 3);
  TField* b = t.table->FieldByName("B");
  TField* f = t.table->FieldByName("F");
  TField* d = t.table->FieldByName("D");
  TField* i = t.table->FieldByName("I");

  t.table->First();
  EXPECT_TRUE(b->AsBoolean());
  EXPECT_DOUBLE_EQ(f->AsFloat(), 1234.5); // thousands separator and currency removed
  EXPECT_DOUBLE_EQ(d->AsDateTime(), EncodeDate(2023, 12, 24) + EncodeTime(10, 15, 0, 0));
  EXPECT_EQ(i->AsInteger(), 42);

  t.table->Next();
  EXPECT_TRUE(b->IsNull());            // "-1"
  EXPECT_DOUBLE_EQ(f->AsFloat(), 0.5); // ",5"
  EXPECT_TRUE(d->IsNull());            // blank
  EXPECT_EQ(i->AsInteger(), 0);        // blank

  t.table->Next();
  EXPECT_FALSE(b->AsBoolean()); // "F"
  EXPECT_TRUE(f->IsNull());     // "NULL"
  EXPECT_DOUBLE_EQ(d->AsDateTime(), EncodeDate(2005, 2, 1));
  EXPECT_EQ(i->AsInteger(), 4);
}

TEST(ImportConvert, CharacterSetsAndTrimming) {
  struct Case {
    TSMICharacterSet characterSet;
    TSMITrimSpaces trim;
    const char* mapping;
    int row; // 0-based record
    AnsiString expected;
  };
  const Case cases[] = {
      {csiMIXEDUTF8ANSI, tsNoTrim, "1=E", 0, Utf8ToAnsi("ä")},
      {csiANSI_WINDOWS, tsNoTrim, "1=E", 0, Utf8ToAnsi("Ã¤")},
      {csiEBCDIC, tsNoTrim, "1=A", 0, "\xE8"},                // "Y" as code page 037
      {csiANSI_WINDOWS, tsTrimLeftRight, "1=D", 1, "<null>"}, // a blank text trims to nothing
      {csiANSI_WINDOWS, tsTrimLeft, "1=B", 0, Utf8ToAnsi("1.234,50 €")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapping);
    PlainImport p(c.mapping, "convert.xls");
    p.import->CharacterSet = c.characterSet;
    p.import->TrimSpaces = c.trim;
    const Records records = p.Run();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[size_t(c.row)][0], c.expected);
  }
  // Record 3 is " padded ": trimming the right side only keeps the leading space.
  PlainImport padded("1=A");
  padded.import->TrimSpaces = tsTrimRight;
  EXPECT_EQ(padded.Run()[3][0], " padded");
}

TEST(ImportConvert, LookupAndSubstituteFunctions) {
  PlainImport p("1=LOOKUP('Stamm', 'ID', A, '~NAME~')\r\n2=SUBSTITUTE(B, 'Alpha;Epsilon', 'A;E')",
                "keys.xls");
  // The master table is owned by the same form and named "Stamm", which is how LOOKUP finds it;
  // '~NAME~' names the field whose value is returned.
  KeyedTable master(&p.form);
  master.table->SetName("Stamm");
  p.import->SetRowFirst(2);
  const Records records = p.Run();
  ASSERT_EQ(p.import->Statistic()->Result, irExecuted) << p.import->ResultText();
  ASSERT_EQ(records.size(), 3u);
  // ID 1 finds "one" and ID 3 finds "three"; ID 5 is not in the master table and gives null.
  EXPECT_EQ(records[0], (std::vector<AnsiString>{"one", "A", "<null>", "<null>"}));
  // O'Neil is not in SUBSTITUTE's list and comes out null.
  EXPECT_EQ(records[1], (std::vector<AnsiString>{"three", "<null>", "<null>", "<null>"}));
  EXPECT_EQ(records[2], (std::vector<AnsiString>{"<null>", "E", "<null>", "<null>"}));

  // A component that is no data set cannot be looked up in: every row fails while it is
  // evaluated, which the error handler sees and no counter records.
  PlainImport wrong("1=LOOKUP('Stamm', 'ID', A, 'NAME')", "keys.xls");
  (new TComponent(&wrong.form))->SetName("Stamm");
  std::vector<AnsiString> errors;
  wrong.import->OnErrorEvent = TErrorEvent(&wrong, [&](TObject*, Exception& error, bool& abort) {
    errors.push_back(error.Message());
    abort = false;
  });
  wrong.Run();
  // Four messages, one per sheet row including the title row, since RowFirst is left at 1.
  EXPECT_EQ(errors, std::vector<AnsiString>(4, SInvalidCast()));
  EXPECT_EQ(wrong.import->Statistic()->TotalErrors, 0);
  EXPECT_EQ(wrong.table->RecordCount(), 0);
}

TEST(ImportConvert, ErrorHandlerDecidesWhetherABadRowEndsTheRun) {
  struct Case {
    const char* name;
    bool assignHandler;
    bool clearAbort;
    TSMIResult result;
    int records;
  };
  // Without a handler the bad row is only counted; a handler that leaves abort set fails the run
  // after the two rows before it.
  const Case cases[] = {
      {"no handler", false, false, irExecuted, 3},
      {"handler leaves Abort", true, false, irFailed, 2},
      {"handler clears Abort", true, true, irExecuted, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedImport t;
    int calls = 0;
    if (c.assignHandler)
      t.import->OnErrorEvent = TErrorEvent(&t, [&](TObject*, Exception&, bool& abort) {
        ++calls;
        EXPECT_TRUE(abort); // preset to AbortOnProblem
        if (c.clearAbort) abort = false;
      });
    t.import->Execute();
    EXPECT_EQ(t.import->Statistic()->Result, c.result);
    EXPECT_EQ(t.table->RecordCount(), c.records);
    EXPECT_EQ(t.import->Statistic()->TotalErrors, 1);
    EXPECT_EQ(calls, c.assignHandler ? 1 : 0);
    if (c.result == irFailed) {
      EXPECT_EQ(t.import->ResultText().rfind(SImportFailed() + "\r\n", 0), 0u);
    }
    // The data set is back in browse mode even after a failed run, not left in insert.
    EXPECT_EQ(t.table->State(), dsBrowse);
  }
}

TEST(ImportConvert, TransactionsEveryCommitCountRows) {
  PlainImport p("1=A");
  p.import->CommitCount = 2;
  std::vector<std::string> events;
  p.import->OnStartTransaction = TNotifyEvent(&p, [&](TObject*) {
    events.push_back("start " + std::to_string(p.import->Statistic()->TotalImported));
  });
  p.import->OnFinishTransaction = TNotifyEvent(&p, [&](TObject*) {
    events.push_back("finish " + std::to_string(p.import->Statistic()->TotalImported));
  });
  p.Run();
  // The handlers record TotalImported at each event; with four rows and a CommitCount of 2 the
  // events come in this order.
  EXPECT_EQ(events, (std::vector<std::string>{"start 2", "finish 4", "start 4", "finish 4"}));
  // Every started transaction was finished by the end of the run.
  EXPECT_FALSE(p.import->InTransaction);

  // No count at all means no transactions (and no division by zero).
  PlainImport none("1=A");
  none.import->CommitCount = 0;
  // The start handler is shared, so any transaction start would add to the same events list.
  none.import->OnStartTransaction = p.import->OnStartTransaction;
  events.clear();
  none.Run();
  EXPECT_TRUE(events.empty());
}

// ---- key modes and SQL ------------------------------------------------------------------------

TEST(ImportKeys, ModesAddUpdateOrDeleteByKey) {
  struct Case {
    TImportMode mode;
    std::vector<AnsiString> rows;
    int added, updated, deleted;
    TSMIAction lastAction; // after the last row (ID 5, not in the table)
  };
  // Rows 2 to 4 of keys.xls are (1, Alpha), (3, O'Neil) and (5, Epsilon) against table IDs 1 to 4;
  // ID 5 decides LastAction, being added where the mode allows it and iaUnknown where it is not
  // found.
  const Case cases[] = {
      {imAppend,
       {"1:one", "2:two", "3:three", "4:four", "1:Alpha", "3:O'Neil", "5:Epsilon"},
       3,
       0,
       0,
       iaAdd},
      {imUpdate, {"1:Alpha", "2:two", "3:O'Neil", "4:four"}, 0, 2, 0, iaUnknown},
      {imAppendUpdate, {"1:Alpha", "2:two", "3:O'Neil", "4:four", "5:Epsilon"}, 1, 2, 0, iaAdd},
      {imDelete, {"2:two", "4:four"}, 0, 0, 2, iaUnknown},
      {imAppendNewOnly, {"1:one", "2:two", "3:three", "4:four", "5:Epsilon"}, 1, 0, 0, iaAdd},
      {imCopy, {"1:Alpha", "3:O'Neil", "5:Epsilon"}, 3, 0, 4, iaAdd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TComponent form(nullptr);
    KeyedTable keyed(&form);
    TDataImportFromXLS import(&form);
    import.SetDataSet(keyed.table);
    import.Options = TSMIOptions{};
    import.Mode = c.mode;
    import.DatasetKeys = "ID";
    import.SetRowFirst(2);
    import.Mappings()->SetText("ID=A\r\nNAME=B");
    import.SetSourceFileName(ImportFixture("keys.xls"));
    import.Execute();
    ASSERT_EQ(import.Statistic()->Result, irExecuted) << import.ResultText();
    EXPECT_EQ(keyed.Rows(), c.rows);
    EXPECT_EQ(import.Statistic()->TotalAdded, c.added);
    EXPECT_EQ(import.Statistic()->TotalUpdated, c.updated);
    EXPECT_EQ(import.Statistic()->TotalDeleted, c.deleted);
    EXPECT_EQ(import.Statistic()->LastAction, c.lastAction);
  }
}

TEST(ImportKeys, SqlStatementsInsteadOfChanges) {
  struct Case {
    const char* name;
    TImportMode mode;
    const char* keys;
    const char* mappings;
    AnsiChar quote;
    TSMIFieldCharCase charCase;
    bool keyAlwaysFound; // OnLocateRecord decides without a lookup
    std::vector<AnsiString> statements;
  };
  // Quotes inside a value are doubled only when they match SQLQuote ("O''Neil" with single
  // quotes); ifcUpperCase and ifcProper change the field names in the statement, and an unknown
  // column gives NULL.
  const Case cases[] = {
      {"insert",
       imAppend,
       "",
       "ID=A\r\nNAME=B\r\nPRICE=C\r\nSize=D\r\nOrder Date=D",
       '"',
       ifcNormal,
       false,
       {R"(INSERT INTO T (ID, [NAME], PRICE, [Size], [Order Date]) VALUES (1, "Alpha", 12.5, "x", "x"))",
        R"(INSERT INTO T (ID, [NAME], PRICE, [Size], [Order Date]) VALUES (3, "O'Neil", 30, "y", "y"))",
        // A text for a number field is no number: it goes in quoted.
        R"(INSERT INTO T (ID, [NAME], PRICE, [Size], [Order Date]) VALUES (5, "Epsilon", "1); DROP TABLE T; --", "z", "z"))"}},
      {"quotes and upper case",
       imAppend,
       "",
       "NAME=B\r\nSize=D",
       '\'',
       ifcUpperCase,
       false,
       {"INSERT INTO T ([NAME], [SIZE]) VALUES ('Alpha', 'x')",
        "INSERT INTO T ([NAME], [SIZE]) VALUES ('O''Neil', 'y')",
        "INSERT INTO T ([NAME], [SIZE]) VALUES ('Epsilon', 'z')"}},
      {"null",
       imAppend,
       "",
       "ID=A\r\nNAME=ZZ",
       '"',
       ifcProper,
       false,
       {"INSERT INTO T (Id, [Name]) VALUES (1, NULL)",
        "INSERT INTO T (Id, [Name]) VALUES (3, NULL)",
        "INSERT INTO T (Id, [Name]) VALUES (5, NULL)"}},
      {"update or insert",
       imAppendUpdate,
       "ID",
       "ID=A\r\nNAME=B",
       '"',
       ifcNormal,
       false,
       {R"(UPDATE T SET [NAME]="Alpha" WHERE (ID=1))",
        R"(UPDATE T SET [NAME]="O'Neil" WHERE (ID=3))",
        R"(INSERT INTO T (ID, [NAME]) VALUES (5, "Epsilon"))"}},
      {"delete",
       imDelete,
       "ID",
       "ID=A",
       '"',
       ifcNormal,
       false,
       {"DELETE FROM T WHERE (ID=1)", "DELETE FROM T WHERE (ID=3)"}},
      {"delete by a null key",
       imDelete,
       "NAME",
       "NAME=ZZ",
       '"',
       ifcNormal,
       true,
       {"DELETE FROM T WHERE (NAME IS NULL)", "DELETE FROM T WHERE (NAME IS NULL)",
        "DELETE FROM T WHERE (NAME IS NULL)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComponent form(nullptr);
    KeyedTable keyed(&form);
    TDataImportFromXLS import(&form);
    import.SetDataSet(keyed.table);
    import.Options = TSMIOptions{};
    import.ActionKind = akGenerateSQL;
    import.TableName = "T";
    import.Mode = c.mode;
    import.DatasetKeys = c.keys;
    import.SQLOptions()->SQLQuote = c.quote;
    import.SQLOptions()->FieldNameCharCase = c.charCase;
    import.SetRowFirst(2);
    import.Mappings()->SetText(c.mappings);
    import.SetSourceFileName(ImportFixture("keys.xls"));
    if (c.keyAlwaysFound)
      import.OnLocateRecord = TLocateRecordEvent(
          &import, [](TObject*, const AnsiString&, const Variant&, bool& exist, bool& execute) {
            // Reporting the record as existing with execute false lets the delete go ahead for
            // every row without a lookup, so three statements come out even for a null key.
            exist = true;
    execute = false;
  });
  std::vector<AnsiString> statements;
    import.OnAfterRecordEvent = TAfterRecordEvent(&import, [&](TObject*, bool&) {
      // Rows that produced no statement leave LastAction at iaUnknown and are not collected.
      if (import.Statistic()->LastAction != iaUnknown)
        statements.push_back(WideToAnsi(import.Statistic()->SQLText));
});
import.Execute();
ASSERT_EQ(import.Statistic()->Result, irExecuted) << import.ResultText();
EXPECT_EQ(statements, c.statements);
// Nothing changed in the data set.
EXPECT_EQ(keyed.Rows(), (std::vector<AnsiString>{"1:one", "2:two", "3:three", "4:four"}));
}
}

TEST(ImportKeys, CopyInSqlModeStepsThroughAndNamesTheTable) {
  TComponent form(nullptr);
  KeyedTable keyed(&form);
  TDataImportFromXLS import(&form);
  import.SetDataSet(keyed.table);
  import.Options = TSMIOptions{};
  import.ActionKind = akGenerateSQL;
  import.Mode = imCopy;
  import.TableName = "T";
  import.SetRowLast(1); // the title row only, which LoadWhen refuses
  import.LoadCondition()->LoadWhen = "1=0";
  import.Mappings()->SetText("NAME=B");
  import.SetSourceFileName(ImportFixture("keys.xls"));
  import.Execute();
  // imCopy counts the whole table's four records as deleted and states it as one DELETE without a
  // WHERE, while the data set itself is left alone.
  EXPECT_EQ(import.Statistic()->TotalDeleted, 4);
  EXPECT_EQ(WideToAnsi(import.Statistic()->SQLText), "DELETE FROM T");
  EXPECT_EQ(keyed.Rows().size(), 4u);
}

// ---- required properties, parameters, data formats --------------------------------------------

TEST(ImportSetup, MissingPropertiesAreRaisedBeforeAnythingHappens) {
  TComponent form(nullptr);
  auto* table = new TMemTable(&form);
  TDataImportFromXLS import(&form);
  auto message = [&] {
    try {
      import.Execute();
    } catch (const Exception& error) {
      return error.Message();
    }
    return AnsiString("no error");
  };
  // The checks run in this order: data set, source file name, then keys for modes that need them.
  EXPECT_EQ(message(), "Die Eigenschaft DataSet wurde nicht spezifiziert.");
  import.SetDataSet(table);
  import.SetSourceFileName("");
  EXPECT_EQ(message(), "Die Eigenschaft SourceFileName wurde nicht spezifiziert.");
  import.SetSourceFileName(ImportFixture("rows.xls"));
  import.Mode = imUpdate;
  EXPECT_EQ(message(), "Die Eigenschaft DatasetKeys wurde nicht spezifiziert.");
  // A freed data set is forgotten.
  delete table;
  // Freeing the table clears the import's reference to it, so the next run reports the missing
  // data set again.
  EXPECT_EQ(import.DataSet(), nullptr);
  EXPECT_EQ(message(), "Die Eigenschaft DataSet wurde nicht spezifiziert.");
  // None of these raised checks starts a run, so Result stays irUnknown.
  EXPECT_EQ(import.Statistic()->Result, irUnknown);
}

// Records what the import shows: a status window and the message boxes.
class RecordingUserInterface : public TSMIUserInterface {
public:
  class Window : public TSMIStatusWindow {
  public:
    explicit Window(RecordingUserInterface& owner) : owner_(owner) {}
    // SetRange logs the maximum, for example "range 4" for rows.xls.
    void SetRange(int max) override { owner_.log.push_back("range " + std::to_string(max)); }
    void Refresh(const AnsiString& status, int position, const TSMIStatistic&) override {
      owner_.log.push_back("refresh " + status + " " + std::to_string(position));
      // A refresh at position cancelAt makes Canceled return true from then on.
      if (owner_.cancelAt == position) owner_.canceled = true;
    }
    bool Canceled() const override { return owner_.canceled; }
    void Finish(const AnsiString& result, const TSMIStatistic&, bool wait) override {
      owner_.log.push_back("finish " + result + (wait ? " wait" : ""));
    }

  private:
    RecordingUserInterface& owner_;
  };

  // With failWindow set, the window cannot be created, so the import's fallback path is exercised.
  std::unique_ptr<TSMIStatusWindow> OpenStatusWindow(TDataImportBaseComponent&) override {
    if (failWindow) throw Exception("no window");
    return std::make_unique<Window>(*this);
  }
  // Logs each parameter's current value before overwriting it with answer; the return value says
  // whether the dialog was confirmed.
  bool AskParameters(TDataImportBaseComponent&, const std::vector<TSMIParameter*>& asked) override {
    for (TSMIParameter* p : asked)
      log.push_back("ask " + p->Name() + "=" + VarToStr(p->Value));
    for (TSMIParameter* p : asked)
      p->Value = answer;
    return confirm;
  }
  void ShowInformation(const AnsiString& text) override { log.push_back("info " + text); }
  void ShowError(const AnsiString& text) override { log.push_back("error " + text); }
  void SetWaitCursor(bool busy) override { log.push_back(busy ? "busy" : "idle"); }

  std::vector<std::string> log;
  bool failWindow = false;
  bool canceled = false;
  int cancelAt = -1;
  bool confirm = true;
  Variant answer = Variant("ja");
};

// Installs a user interface for one test.
struct UserInterfaceScope {
  // Installs the recording interface and keeps the previous one, which the destructor restores
  // when the test ends.
  explicit UserInterfaceScope(TSMIUserInterface* ui) : previous(SetImportUserInterface(ui)) {}
  ~UserInterfaceScope() { SetImportUserInterface(previous); }
  TSMIUserInterface* previous;
};

TEST(ImportSetup, StatusWindowAndMessagesGoThroughTheUserInterface) {
  RecordingUserInterface ui;
  UserInterfaceScope scope(&ui);
  {
    PlainImport p("1=A");
    p.import->Options = TSMIOptions{soWaitCursor};
    p.import->Statistic()->UpdateStep = 2;
    p.Run();
    // UpdateStep 2 refreshes at positions 0 and 2 only; the busy cursor ends before the finish
    // call, and " wait" shows the window is asked to stay open.
    EXPECT_EQ(ui.log, (std::vector<std::string>{
                          "busy", "range 4", "refresh Importiere... 0", "refresh Importiere... 2",
                          "idle", "finish Der Datenimport wurde erfolgreich beendet. wait"}));
  }
  {
    ui.log.clear();
    ui.cancelAt = 1;
    PlainImport p("1=A");
    p.Run();
    EXPECT_EQ(p.import->Statistic()->Result, irCanceled);
    EXPECT_EQ(p.import->ResultText(), "Datenimport wurde vom Benutzer abgebrochen.");
    // The cancel pressed during the refresh before row 2 ends the loop after that row.
    EXPECT_EQ(p.table->RecordCount(), 2);
  }
  {
    ui.log.clear();
    ui.cancelAt = -1;
    ui.canceled = false;
    ui.failWindow = true;
    PlainImport p("1=A");
    p.import->Options = TSMIOptions{soShowMessage};
    p.Run();
    EXPECT_EQ(p.import->Statistic()->Result, irExecuted);
    // The window failure is shown as an error but does not stop the run.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"error Kann den Prozess-Dialog nicht erzeugen"}));
  }
  {
    ui.log.clear();
    PlainImport p("1=A");
    p.import->AnimatedStatus = false;
    p.import->Options = TSMIOptions{soShowMessage};
    p.Run();
    // With AnimatedStatus off and soShowMessage on, only the information box is shown.
    EXPECT_EQ(ui.log,
              (std::vector<std::string>{"info Der Datenimport wurde erfolgreich beendet."}));
  }
}

TEST(ImportSetup, ParametersAreComputedAskedAndResolvedByName) {
  RecordingUserInterface ui;
  UserInterfaceScope scope(&ui);
  {
    // Calculated only: no dialog, and a required parameter without value does not stop the run.
    PlainImport p("1=P\r\n2=LEER");
    TSMIParameter* calculated = p.import->Parameters()->Add();
    calculated->SetName("P");
    calculated->SetExpression("2*3");
    calculated->SetParameterMode(ipmCalculate);
    TSMIParameter* empty = p.import->Parameters()->Add();
    empty->SetName("LEER");
    empty->SetParameterMode(ipmCalculate);
    empty->SetRequired(true);
    const Records records = p.Run();
    EXPECT_TRUE(std::none_of(ui.log.begin(), ui.log.end(),
                             [](const std::string& line) { return line.rfind("ask", 0) == 0; }));
    ASSERT_EQ(records.size(), 4u);
    // "2*3" is calculated to 6 and the empty required parameter gives a null field.
    EXPECT_EQ(records[0][0], "6");
    EXPECT_EQ(records[0][1], "<null>");
  }
  struct Case {
    bool confirm;
    Variant answer;
    bool runs;
  };
  // A declined dialog or a required parameter left null stops the run before OnAfterExecute and
  // before any record is written.
  const Case cases[] = {{true, Variant("ja"), true},
                        {false, Variant("ja"), false},
                        {true, Null(), false}}; // required and left empty
  for (const Case& c : cases) {
    ui.log.clear();
    ui.confirm = c.confirm;
    ui.answer = c.answer;
    PlainImport p("1=FRAGE");
    bool after = false;
    p.import->OnAfterExecute = TNotifyEvent(&p, [&](TObject*) { after = true; });
    TSMIParameter* asked = p.import->Parameters()->Add();
    asked->SetName("FRAGE");
    asked->SetExpression("Text");
    asked->SetParameterMode(ipmAsk);
    asked->SetRequired(true);
    const Records records = p.Run();
    // The asked parameter shows its expression "Text" as the value before the answer replaces it.
    EXPECT_EQ(ui.log.front(), "ask FRAGE=Text");
    EXPECT_EQ(after, c.runs);
    EXPECT_EQ(records.size(), c.runs ? 4u : 0u);
    if (c.runs) {
      EXPECT_EQ(records[1][0], "ja");
    }
  }
}

TEST(ImportSetup, DataFormatsFollowTheLocale) {
  struct Case {
    const char* shortDate;
    char separator;
    TSMIDateOrder order;
    bool fourDigits, leadingZeros;
    const char* mask;
  };
  const Case cases[] = {
      {"dd.MM.yyyy", '.', doDMY, true, true, "DD.MM.YYYY HH:NN:SS"},
      {"yyyy-MM-dd", '-', doYMD, true, true, "YYYY-MM-DD HH:NN:SS"},
      {"M/d/yy", '/', doMDY, false, false, "MM/DD/YY HH:NN:SS"},
      {"d.M.yy", '/', doMDY, false, false, "MM/DD/YY HH:NN:SS"}, // no separator in the format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortDate);
    // The guard restores the global format settings after each case, so the cases do not leak into
    // each other.
    FormatSettingsGuard guard;
    FormatSettings().ShortDateFormat = c.shortDate;
    FormatSettings().DateSeparator = c.separator;
    TDataImportFromXLS import(nullptr);
    const TSMIDataFormats* formats = import.DataFormats();
    EXPECT_EQ(formats->DateOrder, c.order);
    EXPECT_EQ(formats->FourDigitYear, c.fourDigits);
    EXPECT_EQ(formats->LeadingZerosInDate, c.leadingZeros);
    EXPECT_EQ(formats->BooleanTrue, "Wahr (True)");
    EXPECT_EQ(import.DateTimeFormatText(), c.mask);
  }
}

// ---- specification files ----------------------------------------------------------------------

TEST(ImportSpecification, SavedTextAndItsReadingBack) {
  FormatSettingsGuard guard;
  ResetFormatSettings();
  TDataImportFromXLS import(nullptr);
  import.TableName = "Preise";
  import.DatasetKeys = "ID;NAME";
  import.Mode = imAppendUpdate;
  import.CommitCount = 50;
  import.SetSourceFileName("C:\\Daten\\raster.xls");
  import.Mappings()->SetText("1=A\r\n2=[B]");
  import.SetRowFirst(2);
  import.SetSheetIndex(1);
  import.LoadCondition()->SkipIf = "A=0";
  import.SetRecordSeparator("\n");
  import.DataFormats()->CurrencyString = "EUR";
  TMemoryStream stream;
  import.SaveSpecification(stream, "Raster");
  const AnsiString text(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
  // Separators and delimiters are stored as two hex digits of their char code (09 tab, 0A line
  // feed, 2E '.'); RowLast 2147483647 is the largest 32-bit int, stored when no last row was set.
  EXPECT_EQ(text,
            "[Common]\r\nApp=\r\nDescription=DataImport: specification\r\nSpecification=Raster\r\n"
            "TableName=Preise\r\nDatasetKeys=ID;NAME\r\nMode=2\r\nTableType=XLS\r\n"
            "SourceFileName=C:\\Daten\\raster.xls\r\nCharacterSet=0\r\nCommitCount=50\r\n"
            "[Mappings]\r\nCount=2\r\nMap0=1=A\r\nMap1=2=[B]\r\n"
            "[Text]\r\nFieldDelimiter=09\r\nTextQualifier=22\r\nRecordSeparator=0A\r\nFixed=0\r\n"
            "TrimSpaces=0\r\nRowFirst=2\r\nRowLast=2147483647\r\nRowFieldNames=1\r\n"
            "[DataFormat]\r\nDateOrder=1\r\nDateSeparator=2E\r\nTimeSeparator=3A\r\n"
            "ThousandSeparator=2E\r\nDecimalSeparator=2C\r\nCurrencyString=EUR\r\n"
            "FourDigitYear=1\r\nLeadingZerosInDate=1\r\nCustomDateTimeFormat=\r\n"
            "BooleanTrue=Wahr (True)\r\nBooleanFalse=Falsch (False)\r\nUseRegionalSettings=0\r\n"
            "[Condition]\r\nLoadWhen=\r\nSkipIf=A=0\r\n[Sheet]\r\nSheetIndex=1\r\n");

  TDataImportFromXLS loaded(nullptr);
  // A semicolon is set first to show that loading the specification replaces it with the saved
  // tab.
  loaded.SetFieldDelimiter(';');
  TStringList lines;
  lines.SetText(text);
  loaded.LoadSpecification(&lines);
  EXPECT_EQ(loaded.TableName, "Preise");
  EXPECT_EQ(loaded.DatasetKeys, "ID;NAME");
  EXPECT_EQ(loaded.Mode, imAppendUpdate);
  EXPECT_EQ(loaded.TableType, teXLS);
  EXPECT_EQ(loaded.CommitCount, 50);
  EXPECT_EQ(loaded.SourceFileName(), "C:\\Daten\\raster.xls");
  EXPECT_EQ(loaded.Mappings()->Text(), "1=A\r\n2=[B]\r\n");
  EXPECT_EQ(loaded.FieldDelimiter(), '\t');
  EXPECT_EQ(loaded.FieldDelimiterKind(), dkTab);
  EXPECT_EQ(loaded.RecordSeparatorKind(), rsLF);
  EXPECT_EQ(loaded.RowFirst(), 2);
  EXPECT_EQ(loaded.SheetIndex(), 1);
  EXPECT_EQ(loaded.DataFormats()->CurrencyString, "EUR");
  EXPECT_EQ(loaded.DataFormats()->DecimalSeparator, ',');
  EXPECT_EQ(loaded.LoadCondition()->SkipIf, "A=0");
}

TEST(ImportSpecification, LoadingKeepsWhatIsMissingOrUnreadable) {
  TDataImportFromXLS import(nullptr);
  import.SetRowFirst(7);
  import.CommitCount = 99;
  import.Mappings()->SetText("old=Z");
  TStringList lines;
  // Mode "abc", CharacterSet 42 and TableType "Nirgends" cannot be read, Map1 is a blank pair,
  // Map3 is missing and there is no [Text] section.
  lines.SetText("[Common]\r\nMode=abc\r\nCharacterSet=42\r\nTableType=Nirgends\r\n"
                "[Mappings]\r\nMap0=1=A\r\nMap1= = \r\nMap2=2=B\r\nMap4=4=D\r\n"
                "[Sheet]\r\nSheetIndex=x\r\n");
  import.LoadSpecification(&lines);
  // The unreadable Mode, CharacterSet and TableType end up at imAppend, csiANSI_WINDOWS and
  // teNone.
  EXPECT_EQ(import.Mode, imAppend);
  EXPECT_EQ(import.CharacterSet, csiANSI_WINDOWS);
  EXPECT_EQ(import.TableType, teNone);
  // Without a [Text] section, RowFirst and CommitCount keep the values set before loading.
  EXPECT_EQ(import.RowFirst(), 7);
  EXPECT_EQ(import.CommitCount, 99);
  EXPECT_EQ(import.SheetIndex(), 0);
  // The old mappings are replaced: the blank Map1 is dropped and reading stops at the missing
  // Map3, so Map4 is never read.
  EXPECT_EQ(import.Mappings()->Text(), "1=A\r\n2=B\r\n");
  EXPECT_EQ(import.DatasetKeys, "");
  EXPECT_EQ(import.FieldDelimiter(), '\t');
}

} // namespace
