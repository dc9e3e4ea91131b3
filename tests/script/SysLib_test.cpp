// The system and maths function library as scripts see it: PascalScript programs compiled with
// GlobalScriptUnit as their parent call the functions and report what they got through Check.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Variant.h"
#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_isysrtti.h"

#include "tests/script/ScriptRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using script_test::RunScript;
using script_test::ScriptOutcome;

// A whole program when the text has "begin", else one expression whose value is checked.
ScriptOutcome RunCase(const std::string& text) {
  // Any occurrence of "begin", even inside a quoted string, makes the text a whole program. Any
  // other text becomes the single argument of Check, so "Abs(-3)" runs as a three-line program
  // that reports one value.
  if (text.find("begin") != std::string::npos) return RunScript(text);
  return RunScript("begin\r\n  Check(" + text + ");\r\nend.");
}

// Kind and text, so that 2 and 2.0 differ.
std::string Describe(const Variant& v) {
  // The kind number comes first, so Variant(3.0) reads "5:3" while Variant(3) reads "3:3". A float
  // result therefore never matches an integer expectation even when the texts agree.
  return std::to_string(VarType(v)) + ":" + AnsiToUtf8(VarToStr(v));
}

// A run error replaces the whole description, so a failing script never compares equal to a list
// of values. Values are joined by single spaces in the order Check received them, as in "3:-1
// 256:caught".
std::string Describe(const ScriptOutcome& outcome) {
  if (!outcome.error.empty()) return outcome.error;
  std::string text;
  for (const Variant& v : outcome.values)
    text += (text.empty() ? "" : " ") + Describe(v);
  return text;
}

// Expectations with umlauts go through the same UTF-8 to 1252 conversion that RunScriptIn applies
// to the script source, so both sides hold the same single-byte text.
Variant Text(const char* utf8) {
  return Variant(Utf8ToAnsi(utf8));
}

// Wraps the date in a date-kind Variant, so its kind number matches what scripts return from
// EncodeDate or StrToDate; a plain double would describe with a different kind.
Variant Date(int year, int month, int day) {
  return Variant::FromDate(EncodeDate(year, month, day));
}

class SysLibTest : public ::testing::Test {
protected:
  // Resetting before each test gives every case the library's default settings, such as the
  // decimal comma in "1,5". Resetting again after the test keeps a test that changes them from
  // affecting the next one.
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

TEST_F(SysLibTest, FunctionsGiveThePlatformResults) {
  // Each expected Variant is built with the kind the function must return. This is how the table
  // records that Round(2.5) gives the integer 2 (2.5 and -2.5 go to the even neighbour, 3.5 goes
  // to 4), that Int(-2.7) stays the float -2.0, and that Abs and Sqrt return floats even for
  // integer arguments.
  struct Case {
    const char* script;
    Variant expected;
  } cases[] = {
      // conversions and formats with the library's German settings
      {"IntToStr(-42)", Variant("-42")},
      {"FloatToStr(1.5)", Variant("1,5")},
      {"DateToStr(EncodeDate(2024, 3, 7))", Variant("07.03.2024")},
      {"TimeToStr(0.75)", Variant("18:00:00")},
      {"DateTimeToStr(EncodeDate(2024, 3, 7) + 0.5)", Variant("07.03.2024 12:00:00")},
      {"VarToStr(Null)", Variant("")},
      {"StrToInt(' 17')", Variant(17)},
      {"StrToFloat('1,25')", Variant(1.25)},
      {"StrToDate('07.03.2024')", Date(2024, 3, 7)},
      {"StrToTime('18:00')", Variant::FromDate(0.75)},
      {"Format('%d-%s-%.2f', [7, 'x', 1.5])", Variant("7-x-1,50")},
      {"Format('%5.1f%%', [12.34])", Variant(" 12,3%")},
      {"var v: Variant; begin v := 'abc'; Check(FormatFloat('0.00', v)) end.", Variant("0,00")},
      {"FormatFloat('0.00', 1.5)", Variant("1,50")},
      {"var v: Variant; begin v := '1000,4'; Check(FormatFloat('#', v)) end.", Variant("1000")},
      {"FormatFloat('#,##0.00', 1234567.891)", Variant("1.234.567,89")},
      {"FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2024, 3, 7) + 0.5)",
       Variant("07.03.2024 12:00")},
      {"FormatMaskText('000-000;0;_', '123456')", Variant("123-456")},
      {"FormatMaskText('000-000;1;_', '123-456')", Variant("123-456")},
      {"FormatMaskText('00/00;0', '1')", Variant("1 .  ")},
      // a reversed mask fills from the right; "\\" makes the next character a literal
      {"FormatMaskText('!99:99;0', '930')", Variant(" 9:30")},
      {"FormatMaskText('\\(000\\) 000;0', '1234567')", Variant("(123) 4567")},
      // dates
      {"EncodeDate(2000, 2, 29)", Date(2000, 2, 29)},
      {"EncodeTime(6, 0, 0, 0)", Variant::FromDate(0.25)},
      {"DayOfWeek(EncodeDate(2024, 3, 10))", Variant(1)},
      {"DayOfWeek(EncodeDate(2024, 3, 16))", Variant(7)},
      {"IsLeapYear(1900)", Variant(false)},
      {"IsLeapYear(2000)", Variant(true)},
      {"DaysInMonth(2000, 2)", Variant(29)},
      {"DaysInMonth(1900, 2)", Variant(28)},
      {"DaysInMonth(2023, 4)", Variant(30)},
      // strings
      {"Length(VarArrayCreate([0, 4], varVariant))", Variant(5)},
      {"Length(12345)", Variant(5)},
      {"Length('Maße')", Variant(4)},
      {"Copy('abcdef', 2, 3)", Variant("bcd")},
      {"Copy('abc', 3, 10)", Variant("c")},
      {"Copy('abc', 0, 2)", Variant("ab")},
      {"Pos('cd', 'abcdcd')", Variant(3)},
      {"Pos('x', 'abc')", Variant(0)},
      {"Uppercase('mäßig é')", Text("MÄßIG É")},
      {"Lowercase('ÜBER')", Text("über")},
      {"Trim(#9#1' a b '#13#10)", Variant("a b")},
      {"NameCase('hANS  mÜLLER')", Text("Hans  Müller")},
      {"NameCase('a'#9'b c ')", Variant("A\tb C ")},
      {"CompareText('Äpfel', 'apfel') > 0", Variant(true)},
      {"CompareText('abc', 'ABC')", Variant(0)},
      {"Chr(321)", Variant("A")},
      {"Ord('ä')", Variant(0xE4)},
      // maths
      {"Round(2.5)", Variant(2)},
      {"Round(3.5)", Variant(4)},
      {"Round(-2.5)", Variant(-2)},
      {"Trunc(-2.7)", Variant(-2)},
      {"Int(-2.7)", Variant(-2.0)},
      {"Frac(2.5)", Variant(0.5)},
      {"Abs(-3)", Variant(3.0)},
      {"Sqrt(16)", Variant(4.0)},
      {"Sin(1e300)", Variant(0.0)},
      {"Exp(0)", Variant(1.0)},
      {"Ln(1)", Variant(0.0)},
      {"Pi", Variant(3.1415926535897932385)},
      {"Log10(1000)", Variant(3.0)},
      {"LogN(2, 8)", Variant(3.0)},
      {"Ceil(-1.5)", Variant(-1)},
      {"Floor(-1.5)", Variant(-2)},
      // other
      {"ValidInt('12')", Variant(true)},
      {"ValidInt('1,5')", Variant(false)},
      {"ValidFloat('1,5')", Variant(true)},
      {"ValidFloat('1.5')", Variant(false)},
      {"ValidDate('29.02.2024')", Variant(true)},
      {"ValidDate('30.02.2024')", Variant(false)},
      {"VarType('s')", Variant(static_cast<std::int32_t>(varString))},
      {"VarType(Null)", Variant(static_cast<std::int32_t>(varNull))},
      {"varByRef + varArray + varTypeMask", Variant(16384 + 8192 + 4095)},
  };
  for (const Case& c : cases) {
    // Labels every failing expectation with the script text, since one test body covers the whole
    // table.
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Describe(RunCase(c.script)), Describe(c.expected));
  }
}

// Only the start of the error is compared, so a case that gives just a class name, such as
// "EConvertError", accepts any message after it.
TEST_F(SysLibTest, FailuresRaiseThePlatformErrors) {
  struct Case {
    const char* script;
    const char* error; // the start of "Class: message"
  } cases[] = {
      {"StrToInt('12a')", "EConvertError: '12a' ist kein gültiger Integerwert"},
      {"StrToFloat('1.5')", "EConvertError: '1.5' ist kein gültiger Gleitkommawert"},
      {"StrToDate('31.02.2024')", "EConvertError: '31.02.2024' ist kein gültiges Datum"},
      {"EncodeDate(2023, 2, 29)", "EConvertError: Ungültiges Argument zum Codieren des Datums"},
      {"DaysInMonth(2000, 13)", "EConvertError"},
      {"Ord('')", "ERangeError: Fehler bei Bereichsprüfung"},
      {"Round(3e9)", "ERangeError: Fehler bei Bereichsprüfung"},
      {"Sqrt(-1)", "EInvalidOp"},
      {"Ln(0)", "EZeroDivide"},
      {"begin RaiseException('Preis fehlt für Größe') end.", "Exception: Preis fehlt für Größe"},
      {"Format('%d %d', [1])", "EConvertError"},
      {"VarArrayCreate([0], varInteger)", "EVariantArrayCreateError"},
      {"CreateOleObject('No.SuchClass')", "EOleSysError"},
      {"var v: Variant; begin v := 'x'; Check(IntToStr(v)) end.", "EVariantTypeCastError"},
      {"var v: Variant; begin v := Null; Check(Copy(v, 1, 1)) end.", "EVariantTypeCastError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string error = RunCase(c.script).error;
    // substr with position 0 never throws. An error shorter than the expected prefix, including an
    // empty one from a successful run, comes back whole and fails the comparison.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
}

TEST_F(SysLibTest, ScriptsCatchLibraryErrors) {
  // n is declared Integer, so it reports as kind 3. RaiseException jumps straight to the except
  // block, so 'not reached' never appears and exactly two values come back.
  EXPECT_EQ(Describe(RunScript(R"(
var n: Integer;
begin
  try
    n := StrToInt('x');
  except
    n := -1;
  end;
  Check(n);
  try
    RaiseException('stop');
    Check('not reached');
  except
    Check('caught');
  end;
end.)")),
            "3:-1 256:caught");
}

TEST_F(SysLibTest, VarParametersAreWrittenBack) {
  // Worked through: Delete removes "bcd" from "abcdef", leaving "aef". DeleteStr asks for nine
  // characters from position 5 and gets only what remains, leaving "abcd". Insert at 2 gives
  // "aXYbc". The Word outputs report as kind 3. i goes 7, 8, 13, 12, then -8.
  EXPECT_EQ(Describe(RunScript(R"(
var s, t: String; y, m, d, h, n, sec, ms: Word; i: Integer;
begin
  s := 'abcdef'; Delete(s, 2, 3); Check(s);
  s := 'abcdef'; DeleteStr(s, 5, 9); Check(s);
  t := 'abc'; Insert('XY', t, 2); Check(t);
  DecodeDate(EncodeDate(2024, 3, 7), y, m, d); Check(y); Check(m); Check(d);
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, sec, ms);
  Check(Format('%d:%d:%d.%d', [h, n, sec, ms]));
  i := 7; Inc(i); Check(i);
  Inc(i, 5); Check(i);
  Dec(i); Check(i);
  Dec(i, 20); Check(i);
end.)")),
            "256:aef 256:abcd 256:aXYbc 3:2024 3:3 3:7 256:13:45:30.250 3:8 3:13 3:12 3:-8");
}

TEST_F(SysLibTest, SetLengthCutsOrPadsTextsAndRedimensionsArrays) {
  // Growing 'ab' to length 4 pads with character code 0, so Ord(s[4]) reports 0. A negative length
  // empties the text. Growing the array to five elements keeps the value at index 2, and shrinking
  // to one leaves Length 1.
  ScriptOutcome outcome = RunScript(R"(
var s: String; v: Variant;
begin
  s := 'abcdef'; SetLength(s, 3); Check(s);
  s := 'ab'; SetLength(s, 4); Check(Length(s)); Check(Ord(s[4]));
  s := 'abc'; SetLength(s, -1); Check(Length(s));
  v := VarArrayCreate([0, 2], varVariant);
  v[2] := 'kept';
  SetLength(v, 5); Check(Length(v)); Check(v[2]);
  SetLength(v, 1); Check(Length(v));
end.)");
  EXPECT_EQ(Describe(outcome), "256:abc 3:4 3:0 3:0 3:5 256:kept 3:1");
  // A value that is neither text nor array cannot be redimensioned.
  EXPECT_NE(RunScript("var v: Variant; begin v := 12; SetLength(v, 2) end.").error, "");
}

TEST_F(SysLibTest, VarArrayCreateBuildsArraysOfTheGivenBoundsAndKind) {
  // The bounds list is read in pairs: dimension 1 runs from 1 to 3 and dimension 2 from 0 to 1.
  // Check hands the array out whole, so the host can inspect its shape and element kind.
  ScriptOutcome outcome = RunScript(R"(
var a: Variant;
begin
  a := VarArrayCreate([1, 3, 0, 1], varInteger);
  Check(a);
end.)");
  ASSERT_EQ(outcome.error, "");
  ASSERT_EQ(outcome.values.size(), 1u);
  const Variant& array = outcome.values[0];
  ASSERT_TRUE(array.IsArray());
  EXPECT_EQ(VarArrayDimCount(array), 2);
  EXPECT_EQ(VarArrayLowBound(array, 1), 1);
  EXPECT_EQ(VarArrayHighBound(array, 1), 3);
  EXPECT_EQ(VarArrayHighBound(array, 2), 1);
  EXPECT_EQ(array.ArrayData().ElementType, varInteger);
}

// Typed variant arrays give scripts the platform's other integer kinds; they calculate and format
// as integers.
TEST_F(SysLibTest, ElementsOfEveryIntegerKindAreIntegers) {
  // With the Word value 7, the format gives "7|007|7". Byte 200 plus Word 7 is the integer 207.
  // The Int64 element holds 5000000000, which does not fit in 32 bits. Per the expected string,
  // i[0] + 1 reports as kind 3, while i[1] + 1 reports as kind 5.
  EXPECT_EQ(Describe(RunScript(R"(
var w, b, i: Variant;
begin
  w := VarArrayCreate([0, 0], varWord);
  w[0] := 7;
  Check(Format('%d|%.3d|%x', [w[0], w[0], w[0]]));
  b := VarArrayCreate([0, 0], varByte);
  b[0] := 200;
  Check(b[0] + w[0]);
  i := VarArrayCreate([0, 1], varInt64);
  i[0] := 41;
  i[1] := 5000000000.0;
  Check(i[0] + 1);
  Check(i[1] + 1);
  Check(i[0] < i[1]);
  Check(Format('%d %d', [i[0], i[1]]));
end.)")),
            "256:7|007|7 3:207 3:42 5:5000000001 11:True 256:41 5000000000");
}

TEST_F(SysLibTest, DateTimeAndNowFollowThePlatformClock) {
  const double moment = EncodeDate(2024, 12, 24) + EncodeTime(18, 30, 0, 0);
  // Fixing the clock makes Now, Date and Time agree on one known moment: 18:30 on 24 December
  // 2024.
  SetDateTimeClock([moment] { return moment; });
  ScriptOutcome outcome = RunScript("begin Check(Now); Check(Date); Check(Time) end.");
  // The real clock is restored before any ASSERT can leave the test early, so later tests never
  // see the fixed moment.
  SetDateTimeClock(nullptr);
  ASSERT_EQ(outcome.values.size(), 3u) << outcome.error;
  EXPECT_EQ(VarType(outcome.values[0]), varDate);
  EXPECT_DOUBLE_EQ(outcome.values[0].AsDouble(), moment);
  // Date must be the day alone, without the 18:30 fraction that Now carries.
  EXPECT_DOUBLE_EQ(outcome.values[1].AsDouble(), EncodeDate(2024, 12, 24));
  EXPECT_NEAR(outcome.values[2].AsDouble(), EncodeTime(18, 30, 0, 0), 1e-9);
}

TEST_F(SysLibTest, RandomStaysInTheUnitInterval) {
  // Randomize seeds from the clock, so individual values cannot be predicted. The script folds all
  // 200 draws into one flag that must stay True, i.e. every draw lies in [0, 1).
  ScriptOutcome outcome = RunScript(R"(
var i: Integer; r: Extended; ok: Boolean;
begin
  Randomize;
  ok := True;
  for i := 1 to 200 do
  begin
    r := Random;
    if (r < 0) or (r >= 1) then ok := False;
  end;
  Check(ok);
end.)");
  EXPECT_EQ(Describe(outcome), "11:True");
}

TEST_F(SysLibTest, ShowMessageGoesToTheInstalledHandler) {
  // With no handler installed, ShowMessage must raise a plain Exception rather than do nothing.
  SetScriptShowMessageHandler(nullptr);
  EXPECT_EQ(RunCase("begin ShowMessage('x') end.").error,
            "Exception: ShowMessage is not available");
  std::vector<AnsiString> shown;
  SetScriptShowMessageHandler([&](const AnsiString& text) { shown.push_back(text); });
  // The float argument reaches the handler as text formatted with the decimal comma, "12,5".
  RunCase("begin ShowMessage(12.5) end.");
  // The handler captures the local vector by reference, so it is removed before the assertions and
  // before the vector goes out of scope.
  SetScriptShowMessageHandler(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "12,5");
}

TEST_F(SysLibTest, GlobalUnitHoldsTheBaseVocabulary) {
  TfsScript* global = GlobalScriptUnit();
  struct TypeCase {
    const char* name;
    TfsVarType code;
  } types[] = {{"Byte", fvtInt},
               {"TColor", fvtInt},
               {"Boolean", fvtBool},
               {"Currency", fvtFloat},
               {"TDateTime", fvtFloat},
               {"Char", fvtChar},
               {"String", fvtString},
               {"Variant", fvtVariant},
               {"Pointer", fvtVariant},
               {"Array", fvtArray},
               {"Constructor", fvtConstructor}};
  // Each base type must be a type item whose code groups it with its kin: TColor with the
  // integers, and Currency and TDateTime with the floats.
  for (const TypeCase& t : types) {
    TfsCustomVariable* item = global->FindScriptItem(t.name);
    ASSERT_NE(item, nullptr) << t.name;
    EXPECT_TRUE(item->HasRole(fsrType)) << t.name;
    EXPECT_EQ(item->TypeCode, t.code) << t.name;
  }

  struct ConstCase {
    const char* name;
    Variant value;
  } constants[] = {{"True", Variant(true)},
                   {"False", Variant(false)},
                   {"nil", Variant(0)},
                   {"Null", Null()},
                   {"varEmpty", Variant(0)},
                   {"varOleStr", Variant(8)},
                   {"varStrArg", Variant(72)},
                   {"varString", Variant(256)},
                   {"varTypeMask", Variant(4095)},
                   {"varArray", Variant(8192)},
                   {"varByRef", Variant(16384)}};
  for (const ConstCase& c : constants) {
    TfsCustomVariable* item = global->FindScriptItem(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(Describe(item->ReadValue()), Describe(c.value)) << c.name;
    // Constants cannot be overwritten by a script.
    item->WriteValue(Variant(99));
    EXPECT_EQ(Describe(item->ReadValue()), Describe(c.value)) << c.name;
  }

  EXPECT_NE(dynamic_cast<TfsStringHelper*>(global->FindScriptItem("__StringHelper")), nullptr);
  auto* arrayHelper = dynamic_cast<TfsArrayHelper*>(global->FindScriptItem("__ArrayHelper"));
  ASSERT_NE(arrayHelper, nullptr);
  // The array helper takes up to three parameters, of which only the first is required.
  EXPECT_EQ(arrayHelper->ParamCount(), 3);
  EXPECT_EQ(arrayHelper->RequiredParamCount(), 1);

  struct GroupCase {
    const char* name;
    const char* group;
  } groups[] = {{"IntToStr", "ctConv"}, {"FormatFloat", "ctFormat"}, {"Now", "ctDate"},
                {"Copy", "ctString"},   {"Round", "ctMath"},         {"Inc", "ctOther"},
                {"Log10", "ctMath"}};
  for (const GroupCase& g : groups) {
    // A null result from dynamic_cast means the name is missing or is not a method; both fail the
    // same assertion.
    auto* method = dynamic_cast<TfsMethodHelper*>(global->FindScriptItem(g.name));
    ASSERT_NE(method, nullptr) << g.name;
    EXPECT_EQ(method->GroupText, g.group) << g.name;
  }
}

// The library's functions are parsed when a script first names them: by then every binding has
// declared its names, and none of them may change what a function's declaration reads.
TEST_F(SysLibTest, FunctionsMadeOnFirstUseReadAsRightAfterTheirDeclaration) {
  auto signatures = [](const TfsScript& script) {
    // Builds one line per method from everything its declaration determines: name, type code, type
    // text, group, help, the macro flag and the declaration. Each parameter adds its type, its
    // default when it may be omitted, and whether it is passed by reference.
    std::vector<std::string> found;
    const TfsItemTable& table = script.ItemTable();
    for (int i = 0; i < table.Count(); ++i) {
      const auto* method = dynamic_cast<const TfsMethodHelper*>(table.At(i).Object);
      if (method == nullptr) continue;
      // The name the table files the entry under must equal the name the method reports for
      // itself.
      EXPECT_EQ(table.At(i).Name, method->ItemName());
      std::string text = method->ItemName() + " " + std::to_string(method->TypeCode) + " " +
                         method->TypeText + " " + method->GroupText + " " + method->HelpText +
                         (method->PassesSource ? " macro" : "") + " " + method->DeclText;
      for (int p = 0; p < method->ParamCount(); ++p) {
        const TfsParamItem* param = method->ParamAt(p);
        text += " | " + param->ItemName() + " " + std::to_string(param->TypeCode) + " " +
                param->TypeText + (param->MayOmit ? " = " + Describe(param->DefaultArg) : "") +
                (param->ByReference ? " var" : "");
      }
      found.push_back(text);
    }
    return found;
  };
  TfsScript alone(nullptr);
  // A bare script with only the system and maths bindings shows each function as it reads right
  // after its declaration. At least 60 such entries are expected.
  alone.InstallingModules = true;
  TfsSysFunctions sys(&alone);
  TfsMathFunctions maths(&alone);
  const std::vector<std::string> early = signatures(alone);
  EXPECT_GE(early.size(), 60u);

  std::vector<std::string> late = signatures(*GlobalScriptUnit());
  // The global unit holds the dialog functions too; each library function once, in order.
  std::erase_if(late, [&](const std::string& s) {
    return std::find(early.begin(), early.end(), s) == early.end();
  });
  EXPECT_EQ(late, early);
  EXPECT_EQ(std::count_if(early.begin(), early.end(),
                          [](const std::string& s) { return s.rfind("Inc ", 0) == 0; }),
            1);
}

} // namespace
