// The system and maths function library as scripts see it in GlobalScriptUnit: every function is
// reached by its name in the global unit and called the way a designator calls it (arguments
// stored into the parameters, var arguments read back from them).
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"
#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_isysrtti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CallOutcome {
  Variant Value;
  std::vector<Variant> Params; // the parameters after the call (var arguments)
};

// Calls a function of the global unit with the arguments; omitted trailing arguments take their
// declared defaults.
CallOutcome CallGlobal(const std::string& name, const std::vector<Variant>& args) {
  TfsScript* global = GlobalScriptUnit();
  auto* item = global->FindScriptItem(name);
  if (item == nullptr || !item->HasRole(fsrMethod)) throw std::runtime_error("no function " + name);
  auto* method = static_cast<TfsMethodHelper*>(item);
  for (int i = 0; i < method->ParamCount(); ++i) {
    TfsParamItem* param = method->ParamAt(i);
    if (i < static_cast<int>(args.size()))
      param->StoredValue = args[static_cast<std::size_t>(i)];
    else if (param->MayOmit)
      param->StoredValue = param->DefaultArg;
    else
      throw std::runtime_error("missing argument for " + name);
  }
  method->PrevItem = nullptr;
  method->LeftValue = Null();
  method->OwnerScript = global;
  CallOutcome outcome;
  outcome.Value = method->ReadValue();
  for (int i = 0; i < method->ParamCount(); ++i)
    outcome.Params.push_back(method->ParamAt(i)->StoredValue);
  return outcome;
}

Variant Call(const std::string& name, const std::vector<Variant>& args = {}) {
  return CallGlobal(name, args).Value;
}

// "class: message" of the exception the call raises, "" when none.
std::string CallError(const std::string& name, const std::vector<Variant>& args) {
  try {
    Call(name, args);
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + AnsiToUtf8(e.Message());
  }
  return "";
}

Variant Text(const char* utf8) {
  return Variant(Utf8ToAnsi(utf8));
}

Variant Date(int year, int month, int day) {
  return Variant::FromDate(EncodeDate(year, month, day));
}

// Kind and value, so that 2 and 2.0 differ.
std::string Describe(const Variant& v) {
  return std::to_string(VarType(v)) + ":" + AnsiToUtf8(VarToStr(v));
}

class SysLibTest : public ::testing::Test {
protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

TEST_F(SysLibTest, FunctionsGiveThePlatformResults) {
  const Variant array = VarArrayCreate({0, 4}, varVariant);
  struct Case {
    const char* name;
    std::vector<Variant> args;
    Variant expected;
  } cases[] = {
      // conversions and formats with the library's German settings
      {"IntToStr", {Variant(-42)}, Variant("-42")},
      {"IntToStr", {Variant(2.5)}, Variant("2")},
      {"FloatToStr", {Variant(1.5)}, Variant("1,5")},
      {"DateToStr", {Date(2024, 3, 7)}, Variant("07.03.2024")},
      {"TimeToStr", {Variant(0.75)}, Variant("18:00:00")},
      {"DateTimeToStr", {Variant(EncodeDate(2024, 3, 7) + 0.5)}, Variant("07.03.2024 12:00:00")},
      {"VarToStr", {Null()}, Variant("")},
      {"StrToInt", {Variant(" 17")}, Variant(17)},
      {"StrToFloat", {Variant("1,25")}, Variant(1.25)},
      {"StrToDate", {Variant("07.03.2024")}, Date(2024, 3, 7)},
      {"StrToTime", {Variant("18:00")}, Variant::FromDate(0.75)},
      {"Format",
       {Variant("%d-%s-%.2f"), VarArrayOf({Variant(7), Variant("x"), Variant(1.5)})},
       Variant("7-x-1,50")},
      {"FormatFloat", {Variant("0.00"), Variant("abc")}, Variant("0,00")},
      {"FormatFloat", {Variant("0.00"), Variant(1.5)}, Variant("1,50")},
      {"FormatFloat", {Variant("#"), Variant("1000,4")}, Variant("1000")},
      {"FormatFloat", {Variant("#,##0.00"), Variant(1234567.891)}, Variant("1.234.567,89")},
      {"FormatDateTime",
       {Variant("dd.mm.yyyy hh:nn"), Variant(EncodeDate(2024, 3, 7) + 0.5)},
       Variant("07.03.2024 12:00")},
      {"FormatMaskText", {Variant("000-000;0;_"), Variant("123456")}, Variant("123-456")},
      {"FormatMaskText", {Variant("000-000;1;_"), Variant("123-456")}, Variant("123-456")},
      {"FormatMaskText", {Variant("00/00;0"), Variant("1")}, Variant("1 .  ")},
      // dates
      {"EncodeDate", {Variant(2000), Variant(2), Variant(29)}, Date(2000, 2, 29)},
      {"EncodeTime", {Variant(6), Variant(0), Variant(0), Variant(0)}, Variant::FromDate(0.25)},
      {"DayOfWeek", {Date(2024, 3, 10)}, Variant(1)},
      {"DayOfWeek", {Date(2024, 3, 16)}, Variant(7)},
      {"IsLeapYear", {Variant(1900)}, Variant(false)},
      {"IsLeapYear", {Variant(2000)}, Variant(true)},
      {"DaysInMonth", {Variant(2000), Variant(2)}, Variant(29)},
      {"DaysInMonth", {Variant(1900), Variant(2)}, Variant(28)},
      {"DaysInMonth", {Variant(2023), Variant(4)}, Variant(30)},
      // strings
      {"Length", {array}, Variant(5)},
      {"Length", {Variant(12345)}, Variant(5)},
      {"Length", {Text("Maße")}, Variant(4)},
      {"Copy", {Variant("abcdef"), Variant(2), Variant(3)}, Variant("bcd")},
      {"Copy", {Variant("abc"), Variant(3), Variant(10)}, Variant("c")},
      {"Copy", {Variant("abc"), Variant(0), Variant(2)}, Variant("ab")},
      {"Pos", {Variant("cd"), Variant("abcdcd")}, Variant(3)},
      {"Pos", {Variant("x"), Variant("abc")}, Variant(0)},
      {"Uppercase", {Text("mäßig é")}, Text("MÄßIG É")},
      {"Lowercase", {Text("ÜBER")}, Text("über")},
      {"Trim", {Variant(std::string("\t\x01 a b \r\n"))}, Variant("a b")},
      {"NameCase", {Text("hANS  mÜLLER")}, Text("Hans  Müller")},
      {"NameCase", {Variant("a\tb c ")}, Variant("A\tb C ")},
      {"Chr", {Variant(321)}, Variant("A")},
      {"Ord", {Text("ä")}, Variant(0xE4)},
      // maths
      {"Round", {Variant(2.5)}, Variant(2)},
      {"Round", {Variant(3.5)}, Variant(4)},
      {"Round", {Variant(-2.5)}, Variant(-2)},
      {"Trunc", {Variant(-2.7)}, Variant(-2)},
      {"Int", {Variant(-2.7)}, Variant(-2.0)},
      {"Frac", {Variant(2.5)}, Variant(0.5)},
      {"Abs", {Variant(-3)}, Variant(3.0)},
      {"Sqrt", {Variant(16)}, Variant(4.0)},
      {"Sin", {Variant(1e300)}, Variant(0.0)},
      {"Exp", {Variant(0)}, Variant(1.0)},
      {"Ln", {Variant(1)}, Variant(0.0)},
      {"Pi", {}, Variant(3.1415926535897932385)},
      {"Log10", {Variant(1000)}, Variant(3.0)},
      {"LogN", {Variant(2), Variant(8)}, Variant(3.0)},
      {"Ceil", {Variant(-1.5)}, Variant(-1)},
      {"Floor", {Variant(-1.5)}, Variant(-2)},
      // other
      {"ValidInt", {Variant("12")}, Variant(true)},
      {"ValidInt", {Variant("1,5")}, Variant(false)},
      {"ValidFloat", {Variant("1,5")}, Variant(true)},
      {"ValidFloat", {Variant("1.5")}, Variant(false)},
      {"ValidDate", {Variant("29.02.2024")}, Variant(true)},
      {"ValidDate", {Variant("30.02.2024")}, Variant(false)},
      {"VarType", {Variant("s")}, Variant(static_cast<std::int32_t>(varString))},
      {"VarType", {Null()}, Variant(static_cast<std::int32_t>(varNull))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" -> " + Describe(c.expected)));
    Variant result;
    ASSERT_NO_THROW(result = Call(c.name, c.args));
    EXPECT_EQ(Describe(result), Describe(c.expected));
  }
}

TEST_F(SysLibTest, FailuresRaiseThePlatformErrors) {
  struct Case {
    const char* name;
    std::vector<Variant> args;
    const char* error;
  } cases[] = {
      {"StrToInt", {Variant("12a")}, "EConvertError: '12a' ist kein gültiger Integerwert"},
      {"StrToFloat", {Variant("1.5")}, "EConvertError: '1.5' ist kein gültiger Gleitkommawert"},
      {"StrToDate", {Variant("31.02.2024")}, "EConvertError: '31.02.2024' ist kein gültiges Datum"},
      {"EncodeDate",
       {Variant(2023), Variant(2), Variant(29)},
       "EConvertError: Ungültiges Argument zum Codieren des Datums"},
      {"DaysInMonth", {Variant(2000), Variant(13)}, "EConvertError"},
      {"Ord", {Variant("")}, "ERangeError: Fehler bei Bereichsprüfung"},
      {"Round", {Variant(3e9)}, "ERangeError: Fehler bei Bereichsprüfung"},
      {"Sqrt", {Variant(-1)}, "EInvalidOp"},
      {"Ln", {Variant(0)}, "EZeroDivide"},
      {"RaiseException", {Text("Preis fehlt für Größe")}, "Exception: Preis fehlt für Größe"},
      {"Format", {Variant("%d %d"), VarArrayOf({Variant(1)})}, "EConvertError"},
      {"VarArrayCreate",
       {VarArrayOf({Variant(0)}), Variant(varInteger)},
       "EVariantArrayCreateError"},
      {"CreateOleObject", {Variant("No.SuchClass")}, "EOleSysError"},
      {"IntToStr", {Variant("x")}, "EVariantTypeCastError"},
      {"Copy", {Null(), Variant(1), Variant(1)}, "EVariantTypeCastError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = CallError(c.name, c.args);
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
}

TEST_F(SysLibTest, VarParametersAreWrittenBack) {
  {
    CallOutcome out = CallGlobal("Delete", {Variant("abcdef"), Variant(2), Variant(3)});
    EXPECT_EQ(VarToStr(out.Params[0]), "aef");
    out = CallGlobal("DeleteStr", {Variant("abcdef"), Variant(5), Variant(9)});
    EXPECT_EQ(VarToStr(out.Params[0]), "abcd");
  }
  {
    CallOutcome out = CallGlobal("Insert", {Variant("XY"), Variant("abc"), Variant(2)});
    EXPECT_EQ(VarToStr(out.Params[1]), "aXYbc");
  }
  {
    CallOutcome out = CallGlobal("DecodeDate", {Date(2024, 3, 7), Null(), Null(), Null()});
    EXPECT_EQ(Describe(out.Params[1]), Describe(Variant(2024)));
    EXPECT_EQ(Describe(out.Params[2]), Describe(Variant(3)));
    EXPECT_EQ(Describe(out.Params[3]), Describe(Variant(7)));
  }
  {
    const double time = EncodeTime(13, 45, 30, 250);
    CallOutcome out =
        CallGlobal("DecodeTime", {Variant::FromDate(time), Null(), Null(), Null(), Null()});
    EXPECT_EQ(VarToStr(out.Params[1]) + ":" + VarToStr(out.Params[2]) + ":" +
                  VarToStr(out.Params[3]) + "." + VarToStr(out.Params[4]),
              "13:45:30.250");
  }
  {
    EXPECT_EQ(Describe(CallGlobal("Inc", {Variant(7)}).Params[0]), Describe(Variant(8)));
    EXPECT_EQ(Describe(CallGlobal("Inc", {Variant(7), Variant(5)}).Params[0]),
              Describe(Variant(12)));
    EXPECT_EQ(Describe(CallGlobal("Dec", {Variant(7)}).Params[0]), Describe(Variant(6)));
    EXPECT_EQ(Describe(CallGlobal("Dec", {Variant(7), Variant(10)}).Params[0]),
              Describe(Variant(-3)));
    // The platform's variant addition: an integer that overflows continues as a float.
    EXPECT_EQ(VarType(CallGlobal("Inc", {Variant(2147483647)}).Params[0]), varDouble);
  }
}

TEST_F(SysLibTest, SetLengthCutsOrPadsTextsAndRedimensionsArrays) {
  CallOutcome out = CallGlobal("SetLength", {Variant("abcdef"), Variant(3)});
  EXPECT_EQ(VarToStr(out.Params[0]), "abc");
  out = CallGlobal("SetLength", {Variant("ab"), Variant(4)});
  EXPECT_EQ(VarToStr(out.Params[0]), std::string("ab\0\0", 4));
  out = CallGlobal("SetLength", {Variant(WideString(u"abc")), Variant(1)});
  EXPECT_EQ(VarType(out.Params[0]), varOleStr);
  EXPECT_EQ(VarToStr(out.Params[0]), "a");
  out = CallGlobal("SetLength", {Variant("abc"), Variant(-1)});
  EXPECT_EQ(VarToStr(out.Params[0]), "");

  Variant array = VarArrayOf({Variant(1), Variant(2), Variant(3)});
  out = CallGlobal("SetLength", {array, Variant(5)});
  ASSERT_TRUE(out.Params[0].IsArray());
  EXPECT_EQ(VarArrayHighBound(out.Params[0], 1), 4);
  EXPECT_EQ(Describe(out.Params[0].GetElement({2})), Describe(Variant(3)));
  out = CallGlobal("SetLength", {array, Variant(1)});
  EXPECT_EQ(VarArrayHighBound(out.Params[0], 1), 0);
  // A value that is neither text nor array cannot be redimensioned.
  EXPECT_NE(CallError("SetLength", {Variant(12), Variant(2)}), "");
}

TEST_F(SysLibTest, VarArrayCreateBuildsArraysOfTheGivenBoundsAndKind) {
  Variant array =
      Call("VarArrayCreate", {VarArrayOf({Variant(1), Variant(3), Variant(0), Variant(1)}),
                              Variant(static_cast<std::int32_t>(varInteger))});
  ASSERT_TRUE(array.IsArray());
  EXPECT_EQ(VarArrayDimCount(array), 2);
  EXPECT_EQ(VarArrayLowBound(array, 1), 1);
  EXPECT_EQ(VarArrayHighBound(array, 1), 3);
  EXPECT_EQ(VarArrayHighBound(array, 2), 1);
  EXPECT_EQ(array.ArrayData().ElementType, varInteger);
  EXPECT_EQ(Describe(Call("Length", {array})), Describe(Variant(3)));
}

TEST_F(SysLibTest, DateTimeAndNowFollowThePlatformClock) {
  const double moment = EncodeDate(2024, 12, 24) + EncodeTime(18, 30, 0, 0);
  SetDateTimeClock([moment] { return moment; });
  EXPECT_EQ(VarType(Call("Now")), varDate);
  EXPECT_DOUBLE_EQ(Call("Now").AsDouble(), moment);
  EXPECT_DOUBLE_EQ(Call("Date").AsDouble(), EncodeDate(2024, 12, 24));
  EXPECT_NEAR(Call("Time").AsDouble(), EncodeTime(18, 30, 0, 0), 1e-9);
  SetDateTimeClock(nullptr);
}

TEST_F(SysLibTest, RandomStaysInTheUnitInterval) {
  Call("Randomize");
  for (int i = 0; i < 200; ++i) {
    const double r = Call("Random").AsDouble();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST_F(SysLibTest, ShowMessageGoesToTheInstalledHandler) {
  SetScriptShowMessageHandler(nullptr);
  EXPECT_EQ(CallError("ShowMessage", {Variant("x")}), "Exception: ShowMessage is not available");
  std::vector<AnsiString> shown;
  SetScriptShowMessageHandler([&](const AnsiString& text) { shown.push_back(text); });
  Call("ShowMessage", {Variant(12.5)});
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
  EXPECT_EQ(arrayHelper->ParamCount(), 3);
  EXPECT_EQ(arrayHelper->RequiredParamCount(), 1);

  struct GroupCase {
    const char* name;
    const char* group;
  } groups[] = {{"IntToStr", "ctConv"}, {"FormatFloat", "ctFormat"}, {"Now", "ctDate"},
                {"Copy", "ctString"},   {"Round", "ctMath"},         {"Inc", "ctOther"},
                {"Log10", "ctMath"}};
  for (const GroupCase& g : groups) {
    auto* method = dynamic_cast<TfsMethodHelper*>(global->FindScriptItem(g.name));
    ASSERT_NE(method, nullptr) << g.name;
    EXPECT_EQ(method->GroupText, g.group) << g.name;
  }
}

} // namespace
