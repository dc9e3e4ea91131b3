// Scripts work with data sets, fields, field definitions and parameters through the bound classes.
#include "platform/data/MemTable.h"
#include "platform/data/Params.h"
#include "platform/ui/Forms.h"
#include "script/bindings/fs_iguiunits.h"
#include "tests/script/ScriptRunSupport.h"

#include <gtest/gtest.h>

namespace {

using script_test::RunScript;
using script_test::RunScriptIn;

// Unlike the controls fixture, the table here starts with no fields and closed. Each test defines
// the structure it needs.
class DataRttiTest : public ::testing::Test {
protected:
  // The GUI units are registered before every test, so every script can name the bound classes.
  void SetUp() override { UseScriptGuiUnits(); }
  // A GUI program has its application object before it runs scripts.
  TApplication* application = Application();
  // The host hands its table to the script as a data set.
  std::function<void(TfsScript&)> Declare() {
    // The lambda captures this, so the table it hands over as T must outlive the script run.
    return [this](TfsScript& script) {
      script.DeclareScriptVariable("T", "TDataSet", Variant(ObjectToHandle(&table)));
    };
  }
  TMemTable table{nullptr};
};

// Builds the table's structure, fills it, moves, searches, filters and changes its text through
// script handlers; every value the script reports is checked in order.
TEST_F(DataRttiTest, PascalScriptFillsSearchesAndFiltersATable) {
  // The script both builds the table and exercises it, so the order of its Checks is fixed by the
  // order of its statements.
  const auto outcome = RunScript(R"(
var F: TField; S: TStringList; B: TBookmark; Posts, Seen, Scrolls: Integer;
procedure OddOnly(DataSet: TDataSet; var Accept: Boolean);
begin
  Accept := DataSet.FieldByName('ID').AsInteger mod 2 = 1;
end;
procedure Tagged(Sender: TField; var Text: String; DisplayText: Boolean);
begin
  if DisplayText then Text := '#' + Sender.AsString;
end;
procedure Posted(DataSet: TDataSet);
begin
  Posts := Posts + 1;
end;
procedure Scrolled(DataSet: TDataSet);
begin
  Scrolls := Scrolls + 1;
end;
procedure Add(Id: Integer; Name: String; Price: Double);
begin
  T.Append;
  T.FieldByName('ID').AsInteger := Id;
  T.FieldByName('NAME').AsString := Name;
  T.FieldByName('PRICE').AsFloat := Price;
  T.Post;
end;
begin
  T.FieldDefs.Add('ID', ftInteger, 0, True);
  T.FieldDefs.Add('NAME', ftString, 20, False);
  T.FieldDefs.Add('PRICE', ftCurrency, 0, False);
  T.FieldDefs.Add('WHEN', ftDateTime, 0, False);
  T.FieldDefs.Add('OK', ftBoolean, 0, False);
  T.AfterPost := 'Posted';
  T.Active := True;
  Check(T.IsEmpty);
  Add(1, 'Anna', 1.5); Add(2, 'bernd', 2); Add(3, 'Carla', 3.25); Add(4, 'Dora', 4);
  Add(5, 'Emil', 5);
  Check(Posts);
  Check(T.Locate('NAME', 'CAR', loCaseInsensitive + loPartialKey));
  Check(T.Fields[0].AsInteger);
  Check(T.Locate('NAME', 'CAR', loCaseInsensitive));
  B := T.GetBookmark;
  T.First;
  Check(T.Bof);
  T.AfterScroll := 'Scrolled';
  T.GotoBookmark(B);
  T.FreeBookmark(B);
  Check(T.FieldByName('NAME').AsString);
  Check(Scrolls);
  T.Edit;
  T.FieldByName('PRICE').AsCurrency := 7.5;
  T.FieldByName('WHEN').AsDateTime := EncodeDate(2024, 2, 29);
  T.FieldByName('OK').AsBoolean := True;
  T.Post;
  Check(T.FieldByName('PRICE').Value);
  Check(FormatDateTime('dd.mm.yyyy', T.FieldByName('WHEN').AsDateTime));
  Check(T.FieldByName('OK').AsVariant);
  T.Edit;
  T.FieldByName('NAME').AsString := 'weg';
  T.Cancel;
  Check(T.FieldByName('NAME').AsString);
  T.Last;
  T.Delete;
  T.OnFilterRecord := 'OddOnly';
  T.Filtered := True;
  T.First;
  while not T.Eof do
  begin
    Seen := Seen * 10 + T.FieldByName('ID').AsInteger;
    T.Next;
  end;
  Check(Seen);
  T.Filtered := False;
  Check(T.FindFirst and T.FindNext and T.FindLast and T.FindPrior);
  Check(T.FieldByName('ID').AsInteger);
  F := T.FieldByName('NAME');
  F.OnGetText := 'Tagged';
  Check(F.DisplayText);
  Check(F.DataType = ftString);
  Check(F.Size);
  Check(F.DisplayName);
  Check(F.IsNull);
  F.DisplayLabel := 'Name';
  Check(F.FieldName + '/' + F.DisplayName);
  S := TStringList.Create;
  T.GetFieldNames(S);
  Check(S.CommaText);
  S.Free;
  Check(T.FieldCount);
  Check(T.FieldDefs.Count);
  Check(T.FieldDefs.Find('PRICE').DataType = ftCurrency);
  Check(T.FieldDefs[1].Name);
  T.DisableControls;
  T.EnableControls;
  T.Filter := 'x';
  T.FilterOptions := foCaseInsensitive;
  Check(T.Filter);
  Check(T.FilterOptions);
  T.Close;
  Check(T.Active);
end.
)",
                                 Declare());
  // The error is checked before the values, because a failed run reports fewer values than
  // expected.
  ASSERT_EQ(outcome.error, "");
  // The partial, case-insensitive Locate finds Carla (ID 3), but the exact one fails. After that,
  // the bookmark returns to Carla with one scroll. Currency shows as 7,5 with a decimal comma, and
  // Cancel keeps Carla. Deleting Emil leaves IDs 1..4, so the odd-only filter gives 1 then 3, and
  // Seen = 1*10+3 = 13. The Find checks still yield ID 1 with Filtered off. FilterOptions
  // foCaseInsensitive reads as 1.
  const std::vector<std::string> expected = {"True",      "5",
                                             "True",      "3",
                                             "False",     "True",
                                             "Carla",     "1",
                                             "7,5",       "29.02.2024",
                                             "True",      "Carla",
                                             "13",        "True",
                                             "1",         "#Anna",
                                             "True",      "20",
                                             "NAME",      "False",
                                             "NAME/Name", "ID,NAME,PRICE,WHEN,OK",
                                             "5",         "5",
                                             "True",      "NAME",
                                             "x",         "1",
                                             "False"};
  ASSERT_EQ(outcome.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
}

// Every field class of the bindings is known to scripts (a missing one fails the compile), with
// its ancestors' members; blob fields move their bytes through streams.
TEST_F(DataRttiTest, FieldClassesAndBlobStreams) {
  // Probe reports and frees each field it is given. The nil casts only have to compile, which
  // shows the abstract classes are known without creating one.
  const auto outcome = RunScript(R"(
var M: TMemoryStream; F: TBlobField;
procedure Probe(F: TField);
begin
  Check(F.ClassName);
  F.Free;
end;
begin
  Probe(TStringField.Create(nil)); Probe(TBooleanField.Create(nil));
  Probe(TIntegerField.Create(nil)); Probe(TSmallintField.Create(nil));
  Probe(TWordField.Create(nil)); Probe(TAutoIncField.Create(nil));
  Probe(TFloatField.Create(nil)); Probe(TCurrencyField.Create(nil));
  Probe(TBCDField.Create(nil)); Probe(TDateTimeField.Create(nil));
  Probe(TDateField.Create(nil)); Probe(TTimeField.Create(nil));
  Probe(TBytesField.Create(nil)); Probe(TVarBytesField.Create(nil));
  Probe(TMemoField.Create(nil)); Probe(TGraphicField.Create(nil));
  Check(TNumericField(nil) = nil);
  Check(TBinaryField(nil) = nil);
  T.FieldDefs.Add('DATA', ftBlob, 0, False);
  T.Open;
  T.Append;
  F := TBlobField(T.FieldByName('DATA'));
  M := TMemoryStream.Create;
  M.Write('abc', 3);
  M.Position := 0;
  F.LoadFromStream(M);
  T.Post;
  M.Clear;
  F.SaveToStream(M);
  Check(M.Size);
  Check(T.Fields[0].AsString);
  M.Free;
end.
)",
                                 Declare());
  // A field class a script does not know makes the whole compile fail, so this check also covers
  // the class list.
  ASSERT_EQ(outcome.error, "");
  const std::vector<std::string> expected = {"TStringField",
                                             "TBooleanField",
                                             "TIntegerField",
                                             "TSmallintField",
                                             "TWordField",
                                             "TAutoIncField",
                                             "TFloatField",
                                             "TCurrencyField",
                                             "TBCDField",
                                             "TDateTimeField",
                                             "TDateField",
                                             "TTimeField",
                                             "TBytesField",
                                             "TVarBytesField",
                                             "TMemoField",
                                             "TGraphicField",
                                             "True",
                                             "True",
                                             "3",
                                             "abc"};
  // The blob field is the table's only field, so Fields[0] reads back the same three bytes the
  // stream saved.
  ASSERT_EQ(outcome.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
}

// Parameters the host passes: found by name, typed by their setters, cleared to null.
TEST_F(DataRttiTest, ParametersByNameAndIndex) {
  // Both parameters start with an unknown type and no value. Their setters give them a type.
  TParams params;
  params.CreateParam(ftUnknown, "Menge", ptInput);
  params.CreateParam(ftUnknown, "Datum", ptInput);
  // ParamByName('MENGE') finds 'Menge', so the lookup ignores case. Values: null at first, bound
  // after AsInteger, 12 as a float, '3,5' read back as a float with a decimal comma, the date and
  // time round-trip, FindParam returns nil for a missing name, and null again after Clear.
  const auto outcome = RunScript(
      R"(
var Q: TParam;
begin
  Q := P.ParamByName('MENGE');
  Check(Q.IsNull);
  Q.AsInteger := 12;
  Check(Q.Bound);
  Check(P[0].AsFloat);
  Q.AsString := '3,5';
  Check(Q.AsFloat);
  P.Items[1].AsDate := EncodeDate(2025, 1, 31);
  Check(FormatDateTime('yyyy-mm-dd', P[1].AsDateTime));
  P[1].AsTime := EncodeTime(12, 30, 0, 0);
  Check(FormatDateTime('hh:nn', P[1].AsTime));
  P[1].AsCurrency := 2.25;
  P[1].AsBoolean := True;
  Check(P[1].AsBoolean);
  Check(P.FindParam('Preis') = nil);
  Q.Clear;
  Check(Q.IsNull);
  P.ParamByName('Preis');
end.
)",
      [&params](TfsScript& script) {
        // params is a local held by reference; the run ends before the test returns.
        script.DeclareScriptVariable("P", "TParams", Variant(ObjectToHandle(&params)));
      });
  // The run ends in an error, so the error text is shown if fewer than nine values arrived.
  ASSERT_EQ(outcome.values.size(), 9u) << outcome.error;
  const char* expected[] = {"True",  "True", "12",   "3,5", "2025-01-31",
                            "12:30", "True", "True", "True"};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
  // The last line asks for a parameter that does not exist: the platform's error reaches the run.
  EXPECT_NE(outcome.error.find("Preis"), std::string::npos) << outcome.error;
  // After Q.Clear, the first parameter reads as an empty string on the host side too.
  EXPECT_EQ(params.Items(0)->AsString(), "");
}

// Writing a read-only member fails the compile, and a data-set member called on an object of
// another class is a run-time error.
TEST_F(DataRttiTest, ReadOnlyMembersAndForeignObjects) {
  // Each target is a read-only property of the data set or of a field.
  for (const char* statement : {"T.Eof := True;", "T.FieldCount := 2;", "T.FieldDefs := nil;",
                                "T.Fields[0].IsNull := True;"}) {
    // Each statement is wrapped in begin/end so it forms a whole Pascal program.
    const auto outcome = RunScript(std::string("begin\n") + statement + "\nend.\n", Declare());
    EXPECT_EQ(outcome.error.rfind("compile: Left side cannot be assigned to", 0), 0u)
        << statement << ": " << outcome.error;
  }
  // The cast compiles, so the mismatch can only surface when the call runs. The finally block
  // still frees the list.
  const auto outcome = RunScript(R"(
var L: TStringList;
begin
  L := TStringList.Create;
  try
    TDataSet(L).First;
  finally
    L.Free;
  end;
end.
)");
  EXPECT_NE(outcome.error, "");
}

// A field size is a 16-bit number to the platform: a larger one is refused, not cut to its low
// bits (70000 became 4464).
TEST_F(DataRttiTest, AFieldSizePastSixteenBitsIsRefused) {
  const auto outcome =
      RunScript("begin\n  T.FieldDefs.Add('A', ftString, 70000, False);\nend.\n", Declare());
  // The check looks for the platform's own message for an invalid field size.
  EXPECT_NE(outcome.error.find("Ungültige Feldgröße"), std::string::npos) << outcome.error;
  // The count of 0 shows the refused definition was not added in any form.
  EXPECT_EQ(table.FieldDefs()->Count(), 0);
}

// The same table work in the other three languages.
TEST_F(DataRttiTest, OtherLanguagesReachTheTable) {
  struct Case {
    const char* language;
    const char* source;
  } cases[] = {
      {"C++Script", R"(
{
  T.FieldDefs.Add("ID", ftInteger, 0, false);
  T.Open;
  T.Append; T.FieldByName("ID").AsInteger = 41; T.Post;
  T.Edit; T.Fields[0].Value = T.Fields[0].Value + 1; T.Post;
  Check(T.FieldByName("ID").AsInteger);
}
)"},
      {"JScript", R"(
T.FieldDefs.Add("ID", ftInteger, 0, false);
T.Open;
T.Append; T.FieldByName("ID").AsInteger = 41; T.Post;
T.Edit; T.Fields[0].Value = T.Fields[0].Value + 1; T.Post;
Check(T.FieldByName("ID").AsInteger);
)"},
      {"BasicScript", R"(
T.FieldDefs.Add("ID", ftInteger, 0, false)
T.Open
T.Append
T.FieldByName("ID").AsInteger = 41
T.Post
T.Edit
T.Fields[0].Value = T.Fields[0].Value + 1
T.Post
Check(T.FieldByName("ID").AsInteger)
)"},
  };
  for (const Case& c : cases) {
    // Each language gets a new table without fields. Reusing one would hit the ID definition a
    // second time and keep the previous pass's record.
    TMemTable own(nullptr);
    const auto outcome = RunScriptIn(c.language, c.source, [&own](TfsScript& script) {
      script.DeclareScriptVariable("T", "TDataSet", Variant(ObjectToHandle(&own)));
    });
    EXPECT_EQ(outcome.error, "") << c.language;
    ASSERT_EQ(outcome.values.size(), 1u) << c.language;
    // 41 goes in through AsInteger and comes back as 42 through Value plus 1, so the variant
    // addition keeps the integer type.
    EXPECT_EQ(outcome.values[0].AsInteger(), 42) << c.language;
  }
}

} // namespace

namespace {

// The enumerations and sets of the data, data-control and dialog bindings, read in each language:
// a name a binding lacks fails the compile.
TEST(BindingConstants, EveryLanguageReadsTheEnumerationsAndSets) {
  // There is no fixture here, so the test registers the GUI units itself.
  UseScriptGuiUnits();
  // Each name is paired with the integer that Check must report for it in every language.
  const std::pair<const char*, int> constants[] = {{"ftString", 1},
                                                   {"ftFMTBcd", 37},
                                                   {"bmReadWrite", 2},
                                                   {"loPartialKey", 2},
                                                   {"foNoPartialCompare", 2},
                                                   {"ptResult", 4},
                                                   {"nbRefresh", 512},
                                                   {"cbsNone", 2},
                                                   {"dgMultiSelect", 4096},
                                                   {"ofEnableSizing", 1 << 19},
                                                   {"fsComboBox", 1},
                                                   {"cdAnyColor", 16},
                                                   {"fdApplyButton", 1 << 15},
                                                   {"fdBoth", 2},
                                                   {"prPageNums", 2},
                                                   {"poDisablePrintToFile", 32},
                                                   {"mtCustom", 4},
                                                   {"mbHelp", 1024}};
  // The prefix and suffix wrap the Check lines into a complete program for that language; JScript
  // and BasicScript need none.
  struct Language {
    const char* name;
    const char* prefix;
    const char* suffix;
  } languages[] = {{"PascalScript", "begin\n", "end.\n"},
                   {"C++Script", "{\n", "}\n"},
                   {"JScript", "", ""},
                   {"BasicScript", "", ""}};
  for (const Language& language : languages) {
    std::string source = language.prefix;
    // BasicScript statements end at the line break, while the other languages take a semicolon.
    for (const auto& [name, value] : constants)
      source += std::string("Check(") + name + ")" +
                (std::string(language.name) == "BasicScript" ? "\n" : ";\n");
    source += language.suffix;
    const auto outcome = RunScriptIn(language.name, source);
    // One unknown name fails the whole compile and leaves no values, so the test stops there for
    // that language.
    ASSERT_EQ(outcome.error, "") << language.name;
    ASSERT_EQ(outcome.values.size(), std::size(constants)) << language.name;
    for (std::size_t i = 0; i < std::size(constants); ++i)
      EXPECT_EQ(outcome.values[i].AsInteger(), constants[i].second)
          << language.name << " " << constants[i].first;
  }
}

} // namespace
