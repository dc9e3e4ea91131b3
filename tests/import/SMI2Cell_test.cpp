// The spreadsheet import's plain column names ("A", "[b]", "\"C\""): the row loop reads them
// straight from the row's cells when nothing could make their evaluation differ, and must give
// what the evaluation gives. An identity OnParsedValue handler makes every name go through the
// evaluation, which serves as the reference.
#include "import/SMI2XLS.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"
#include "tests/import/support/ImportFixtures.h"
#include "tests/import/support/TableRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fields "1".."4" of size 100, string fields as the grid-price dialog makes them unless
// another type is asked for.
struct CellImport {
  CellImport(const char* mappings, const char* fixture, TFieldType type = ftString) {
    for (const char* name : {"1", "2", "3", "4"})
      table->FieldDefs()->Add(name, type, type == ftString || type == ftWideString ? 100 : 0);
    table->Open();
    import->SetDataSet(table);
    import->Options = TSMIOptions{};
    import->Mappings()->SetText(mappings);
    import->SetSourceFileName(ImportFixture(fixture));
  }
  void Evaluated() {
    import->OnParsedValue = TSMIParsedValue(this, [](TObject*, TField*, Variant&){});
  }
  // The records, then the values the last row left in the mapping entries.
  Records Run() {
    import->Execute();
    EXPECT_EQ(import->Statistic()->Result, irExecuted) << import->ResultText();
    Records records = TableRecords(table);
    std::vector<AnsiString> entries;
    for (const TSMIArrayEntry& entry : import->MappingEntries())
      entries.push_back(IntToStr(static_cast<std::int32_t>(entry.Value.Type())) + ":" +
                        (entry.Value.IsNull() ? AnsiString("<null>") : VarToStr(entry.Value)));
    records.push_back(entries);
    return records;
  }
  TComponent form{nullptr};
  TMemTable* table = new TMemTable(&form);
  TDataImportFromXLS* import = new TDataImportFromXLS(&form);
};

// A user function of the parser's process-wide list for the length of a scope.
struct UserFunction {
  explicit UserFunction(const char* definition) { SMIParserFunctions().Add(definition); }
  ~UserFunction() {
    TSMIParserFunctions& list = SMIParserFunctions();
    list.Delete(list.Count() - 1);
  }
};

} // namespace

TEST(ImportPlainColumns, ReadAsTheEvaluationReadsThem) {
  // rows.xls holds the quirks (a cell that equals its field's name or its column letter, long
  // texts, empty rows), convert.xls texts, numbers, dates, Booleans and non-Latin characters.
  struct Case {
    const char* fixture;
    const char* mappings;
    TSMITrimSpaces trim;
    TSMICharacterSet characterSet;
    TFieldType type = ftString;
  };
  const Case cases[] = {
      {"convert.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiANSI_WINDOWS, ftWideString},
      {"convert.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiANSI_WINDOWS, ftMemo},
      {"rows.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiANSI_WINDOWS, ftMemo},
      {"rows.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiANSI_WINDOWS},
      {"rows.xls", "1=d\r\n2=[b]\r\n3=\"C\"\r\n4=[[A]]", tsTrimLeftRight, csiANSI_WINDOWS},
      {"rows.xls", "4=A\r\n3=B\r\n2=Z\r\n1=A", tsTrimRight, csiEBCDIC},
      {"convert.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiANSI_WINDOWS},
      {"convert.xls", "1=E\r\n2=F\r\n3=G\r\n4=H", tsTrimLeft, csiMIXEDUTF8ANSI},
      {"grid.xls", "1=A\r\n2=B\r\n3=C\r\n4=D", tsNoTrim, csiASCII_MSDOS},
      {"keys.xls", "1=C\r\n2=A\r\n3=B", tsNoTrim, csiANSI_WINDOWS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.mappings);
    CellImport direct(c.mappings, c.fixture, c.type), evaluated(c.mappings, c.fixture, c.type);
    evaluated.Evaluated();
    for (CellImport* run : {&direct, &evaluated}) {
      run->import->TrimSpaces = c.trim;
      run->import->CharacterSet = c.characterSet;
    }
    const Records expected = evaluated.Run();
    ASSERT_GT(expected.size(), 1u);
    EXPECT_EQ(direct.Run(), expected);
  }
}

TEST(ImportPlainColumns, FunctionsAndParametersOfTheNameStillWin) {
  const char* mappings = "1=A\r\n2=B\r\n3=C";
  {
    // A user function named like a column replaces the cell's value.
    UserFunction function("B=7*6");
    CellImport p(mappings, "rows.xls");
    const Records records = p.Run();
    ASSERT_EQ(records.size(), 5u);
    for (size_t r = 0; r < 4; ++r)
      EXPECT_EQ(records[r][1], "42") << r;
  }
  {
    // A parameter of the name is its value.
    CellImport p(mappings, "rows.xls");
    TSMIParameter* parameter = p.import->Parameters()->Add();
    parameter->SetName("C");
    parameter->SetExpression("2*3");
    parameter->SetParameterMode(ipmCalculate);
    const Records records = p.Run();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0][2], "6");
  }
  for (bool evaluated : {false, true}) {
    // A function defined while the run goes on counts from the next row on, on both roads.
    SCOPED_TRACE(evaluated);
    CellImport p(mappings, "rows.xls");
    if (evaluated) p.Evaluated();
    CellImport reference(mappings, "rows.xls");
    const Records plain = reference.Run();
    std::unique_ptr<UserFunction> function;
    int row = 0;
    p.import->OnAfterRecordEvent = TAfterRecordEvent(&p, [&](TObject*, bool&) {
      if (++row == 2) function = std::make_unique<UserFunction>("A=1+1");
    });
    const Records records = p.Run();
    function.reset();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0][0], plain[0][0]);
    EXPECT_EQ(records[1][0], plain[1][0]);
    EXPECT_EQ(records[2][0], "2");
    EXPECT_EQ(records[3][0], "2");
  }
}

TEST(ImportPlainColumns, EntriesShowTheRowBeingWrittenToEveryHandler) {
  // The plain road writes a record straight from its cells; a handler of the table that reads the
  // import's entries while the record is written, and the entries after the run, must still show
  // that row as the evaluation shows it.
  for (const char* fixture : {"rows.xls", "convert.xls"}) {
    SCOPED_TRACE(fixture);
    auto entriesSeen = [](CellImport& run) {
      std::vector<AnsiString> seen;
      run.table->BeforePost = TDataSetNotifyEvent(&run, [&seen, &run](TDataSet*) {
        AnsiString row;
        for (const TSMIArrayEntry& entry : run.import->SourceEntries())
          row += VarToStr(entry.Value) + "|";
        for (const TSMIArrayEntry& entry : run.import->MappingEntries())
          row += IntToStr(static_cast<std::int32_t>(entry.Value.Type())) + ":" +
                 VarToStr(entry.Value) + "|";
        seen.push_back(row);
      });
      Records records = run.Run();
      records.push_back(seen);
      return records;
    };
    CellImport direct("1=A\r\n2=B\r\n3=C\r\n4=D", fixture),
        evaluated("1=A\r\n2=B\r\n3=C\r\n4=D", fixture);
    evaluated.Evaluated();
    const Records expected = entriesSeen(evaluated);
    ASSERT_GT(expected.back().size(), 1u);
    EXPECT_EQ(entriesSeen(direct), expected);
  }
}

TEST(ImportPlainColumns, FieldUpdateHandlerSeesAndChangesEveryValue) {
  // A handler of the field updates sees the value of every field on both roads, may change it
  // and may keep a field from being written.
  auto withHandler = [](CellImport& run) {
    run.import->OnBeforeFieldUpdate =
        TBeforeFieldEvent(&run, [](TObject*, TField* field, Variant& value, bool& accept) {
          if (field->FieldName() == "2") value = Variant(AnsiString("<") + VarToStr(value) + ">");
          accept = field->FieldName() != "3";
        });
    return run.Run();
  };
  CellImport direct("1=A\r\n2=B\r\n3=C\r\n4=D", "convert.xls"),
      evaluated("1=A\r\n2=B\r\n3=C\r\n4=D", "convert.xls");
  evaluated.Evaluated();
  const Records expected = withHandler(evaluated);
  ASSERT_GT(expected.size(), 2u);
  EXPECT_EQ(expected[0][1].substr(0, 1), "<");
  EXPECT_EQ(expected[0][2], "<null>");
  EXPECT_EQ(withHandler(direct), expected);
}
