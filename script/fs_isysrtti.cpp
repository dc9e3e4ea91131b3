/*
 * Supplies every script's built-in type names and constants, the system and maths function
 * libraries, and the edit-mask and name-case helpers those functions call. Each script function is
 * a static FunctionEntry that pairs a declaration text and category with a native routine. The two
 * module constructors hand each entry to the script as a pending item, and MakeFunction turns it
 * into a callable method only when a script first names it. Every routine reads its arguments
 * through Arg, converts them with Text, Integer or Float, and writes var parameters back with
 * SetParam. ShowMessage reaches the user through a process-wide handler slot guarded by a mutex.
 */
#include "script/fs_isysrtti.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Maths.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantKinds.h"
#include "script/fs_iclasses.h"
#include "script/fs_itools.h"
#include "script/fs_itypes.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

// Referenced by the classes unit, so that a program that places its component (as the price
// plug-in does) links this unit and its module registrations as well.
extern const int fsSysLibraryUnit;
// Only the symbol matters: a reference to it from elsewhere pulls this unit, with the static
// module registrations further down, into the link.
const int fsSysLibraryUnit = 1;

namespace {

// Each function is one entry: its declaration text, its category and the routine that serves
// it. The routine is bound at registration, so a call goes straight to it instead of comparing
// the upper-case name against every function of the category.
using Routine = Variant (*)(TfsMethodHelper& call);

// Every entry lives in a static table, so the pointer handed to DeclarePendingItem stays valid for
// the life of the program.
struct FunctionEntry {
  const char* Declaration;
  const char* Category;
  // Takes the call's parameters and returns the function's result; the routines behind procedures
  // return 0.
  Routine Serve;
};

// ---- argument conversions ----------------------------------------------------------------------
const Variant& Arg(const TfsMethodHelper& call, int index) {
  // The index counts parameters from 0 in declaration order, so in DecodeDate index 0 is Date and
  // indices 1 to 3 are the var outputs.
  return call.ParamAt(index)->StoredValue;
}
// The text of a value: the platform's variant conversion (Null raises its conversion error).
AnsiString Text(const Variant& v) {
  // A varString is handed back as its raw text without conversion; every other kind goes through
  // AsString.
  return v.Type() == varString ? v.RawString() : v.AsString();
}
std::int32_t Integer(const Variant& v) {
  return fs_runtime::ToInteger(v);
}
double Float(const Variant& v) {
  // A double is read directly; any other kind is converted through AsDouble.
  return v.IsDouble() ? v.RawDouble() : v.AsDouble();
}
Variant Int32Result(std::int64_t value) {
  // A result outside the Integer range raises instead of wrapping: Round(3e9) gives 3000000000,
  // which is above 2147483647, so the script gets a range error.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    throw ERangeError(SRangeError());
  return Variant(static_cast<std::int32_t>(value));
}
Variant WordValue(std::uint16_t value) {
  // A Word (0..65535) always fits, so it is stored as an Integer variant.
  return Variant(static_cast<std::int32_t>(value));
}

// ---- ShowMessage -------------------------------------------------------------------------------
std::mutex& MessageHandlerLock() {
  // The lock guards only the handler slot; the handler itself runs outside it (see FnShowMessage).
  static std::mutex lock;
  return lock;
}
TfsShowMessageHandler& MessageHandler() {
  // A default-constructed std::function is empty, so ShowMessage raises until a host installs a
  // handler.
  static TfsShowMessageHandler handler;
  return handler;
}

// ---- conversions -------------------------------------------------------------------------------
Variant FnIntToStr(TfsMethodHelper& c) {
  return Variant(IntToStr(Integer(Arg(c, 0))));
}
Variant FnFloatToStr(TfsMethodHelper& c) {
  return Variant(FloatToStr(Float(Arg(c, 0))));
}
Variant FnDateToStr(TfsMethodHelper& c) {
  return Variant(DateToStr(Float(Arg(c, 0))));
}
Variant FnTimeToStr(TfsMethodHelper& c) {
  return Variant(TimeToStr(Float(Arg(c, 0))));
}
Variant FnDateTimeToStr(TfsMethodHelper& c) {
  return Variant(DateTimeToStr(Float(Arg(c, 0))));
}
Variant FnVarToStr(TfsMethodHelper& c) {
  return Variant(VarToStr(Arg(c, 0)));
}
Variant FnStrToInt(TfsMethodHelper& c) {
  return Variant(StrToInt(Text(Arg(c, 0))));
}
Variant FnStrToFloat(TfsMethodHelper& c) {
  return Variant(StrToFloat(Text(Arg(c, 0))));
}
Variant FnStrToDate(TfsMethodHelper& c) {
  // The parsed value is wrapped with FromDate, so it is tagged as a date rather than stored as a
  // plain float.
  return Variant::FromDate(StrToDate(Text(Arg(c, 0))));
}
Variant FnStrToTime(TfsMethodHelper& c) {
  return Variant::FromDate(StrToTime(Text(Arg(c, 0))));
}
Variant FnStrToDateTime(TfsMethodHelper& c) {
  return Variant::FromDate(StrToDateTime(Text(Arg(c, 0))));
}

// ---- formats -----------------------------------------------------------------------------------
Variant FnFormat(TfsMethodHelper& c) {
  const AnsiString format = Text(Arg(c, 0));
  // The array argument becomes a list of format records; a non-array yields an empty list.
  std::vector<TVarRec> args = VariantToVarRecArray(Arg(c, 1));
  AnsiString result = Format(format, args);
  // The records are released once the text is built; only the formatted result is kept.
  FreeVarRecArray(args);
  return Variant(std::move(result));
}
Variant FnFormatFloat(TfsMethodHelper& c) {
  // The value takes a detour through its text, so that a text argument ("1,5") is read with the
  // locale's separator and one that is no number formats as 0 instead of failing.
  double value = 0;
  if (!TryStrToFloat(VarToStr(Arg(c, 1)), value)) value = 0;
  return Variant(FormatFloat(Text(Arg(c, 0)), value));
}
Variant FnFormatDateTime(TfsMethodHelper& c) {
  return Variant(FormatDateTime(Text(Arg(c, 0)), VarToDateTime(Arg(c, 1))));
}
Variant FnFormatMaskText(TfsMethodHelper& c) {
  return Variant(FormatMaskText(Text(Arg(c, 0)), Text(Arg(c, 1))));
}

// ---- dates -------------------------------------------------------------------------------------
Variant FnEncodeDate(TfsMethodHelper& c) {
  return Variant::FromDate(EncodeDate(Integer(Arg(c, 0)), Integer(Arg(c, 1)), Integer(Arg(c, 2))));
}
Variant FnDecodeDate(TfsMethodHelper& c) {
  // The outputs start at zero and are filled by DecodeDate before they are written back.
  std::uint16_t year = 0, month = 0, day = 0;
  DecodeDate(VarToDateTime(Arg(c, 0)), year, month, day);
  // The three var parameters (Year, Month, Day at indices 1 to 3) receive the parts; the
  // procedure's own result is a dummy 0.
  c.SetParam(1, WordValue(year));
  c.SetParam(2, WordValue(month));
  c.SetParam(3, WordValue(day));
  return Variant(0);
}
Variant FnEncodeTime(TfsMethodHelper& c) {
  return Variant::FromDate(
      EncodeTime(Integer(Arg(c, 0)), Integer(Arg(c, 1)), Integer(Arg(c, 2)), Integer(Arg(c, 3))));
}
Variant FnDecodeTime(TfsMethodHelper& c) {
  std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeTime(VarToDateTime(Arg(c, 0)), hour, minute, second, millisecond);
  // The four var parameters Hour, Min, Sec and MSec are written back in declaration order.
  c.SetParam(1, WordValue(hour));
  c.SetParam(2, WordValue(minute));
  c.SetParam(3, WordValue(second));
  c.SetParam(4, WordValue(millisecond));
  return Variant(0);
}
Variant FnDate(TfsMethodHelper&) {
  return Variant::FromDate(Date());
}
Variant FnTime(TfsMethodHelper&) {
  return Variant::FromDate(Time());
}
Variant FnNow(TfsMethodHelper&) {
  return Variant::FromDate(Now());
}
Variant FnDayOfWeek(TfsMethodHelper& c) {
  return Variant(static_cast<std::int32_t>(DayOfWeek(VarToDateTime(Arg(c, 0)))));
}
Variant FnIsLeapYear(TfsMethodHelper& c) {
  return Variant(IsLeapYear(Integer(Arg(c, 0))));
}
Variant FnDaysInMonth(TfsMethodHelper& c) {
  // A month outside 1..12 raises the platform's conversion error instead of reading past the
  // table of month lengths.
  return Variant(static_cast<std::int32_t>(DaysInAMonth(Integer(Arg(c, 0)), Integer(Arg(c, 1)))));
}

// ---- strings -----------------------------------------------------------------------------------
Variant FnLength(TfsMethodHelper& c) {
  const Variant& v = Arg(c, 0);
  // For an array, the count covers the first dimension only: bounds 0..4 give 5. A varString
  // counts its raw bytes, and any other value is measured after text conversion, so Length(12345)
  // is 5.
  if (v.IsArray()) return Variant(VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1);
  if (v.Type() == varString) return Variant(static_cast<std::int32_t>(v.RawString().size()));
  return Variant(static_cast<std::int32_t>(Text(v).size()));
}
Variant FnCopy(TfsMethodHelper& c) {
  const Variant& s = Arg(c, 0);
  const std::int32_t from = Integer(Arg(c, 1));
  const std::int32_t count = Integer(Arg(c, 2));
  // A varString is copied from its raw text; anything else is converted first. The from and count
  // values pass unchanged to the platform Copy.
  if (s.Type() == varString) return Variant(Copy(s.RawString(), from, count));
  return Variant(Copy(Text(s), from, count));
}
Variant FnPos(TfsMethodHelper& c) {
  const Variant& sub = Arg(c, 0);
  const Variant& s = Arg(c, 1);
  // The raw texts are used only when both arguments are varString; otherwise both are converted.
  if (sub.Type() == varString && s.Type() == varString)
    return Variant(static_cast<std::int32_t>(Pos(sub.RawString(), s.RawString())));
  return Variant(static_cast<std::int32_t>(Pos(Text(sub), Text(s))));
}
Variant FnDelete(TfsMethodHelper& c) {
  // The text is edited as a copy and then written back into parameter 0, the var s. Both Delete
  // and DeleteStr are served by this routine.
  AnsiString s = Text(Arg(c, 0));
  Delete(s, Integer(Arg(c, 1)), Integer(Arg(c, 2)));
  c.SetParam(0, Variant(std::move(s)));
  return Variant(0);
}
Variant FnInsert(TfsMethodHelper& c) {
  const AnsiString source = Text(Arg(c, 0));
  AnsiString target = Text(Arg(c, 1));
  // The combined length is checked before Insert builds the text, so an oversized result raises
  // first.
  fs_runtime::CheckValueSize(source.size() + target.size());
  Insert(source, target, Integer(Arg(c, 2)));
  // The result goes back into parameter 1, the var s2; s itself is left as it was.
  c.SetParam(1, Variant(std::move(target)));
  return Variant(0);
}
Variant FnUppercase(TfsMethodHelper& c) {
  return Variant(AnsiUpperCase(Text(Arg(c, 0))));
}
Variant FnLowercase(TfsMethodHelper& c) {
  return Variant(AnsiLowerCase(Text(Arg(c, 0))));
}
Variant FnTrim(TfsMethodHelper& c) {
  return Variant(Trim(Text(Arg(c, 0))));
}
Variant FnNameCase(TfsMethodHelper& c) {
  return Variant(NameCase(Text(Arg(c, 0))));
}
Variant FnCompareText(TfsMethodHelper& c) {
  return Variant(static_cast<std::int32_t>(AnsiCompareText(Text(Arg(c, 0)), Text(Arg(c, 1)))));
}
Variant FnChr(TfsMethodHelper& c) {
  // Only the low byte is kept: Chr(321) gives the character with code 65, since 321 & 0xFF is 65.
  return fs_runtime::CharValue(static_cast<unsigned char>(Integer(Arg(c, 0)) & 0xFF));
}
Variant FnOrd(TfsMethodHelper& c) {
  // Every ordinal value has an ordinal number: a Boolean's is 0 or 1 (not the -1 of its
  // conversion to Integer), an integer's (an enumeration's) is itself, a character's its code.
  const Variant& value = Arg(c, 0);
  if (value.Type() == varBoolean) return Variant(std::int32_t{value.RawBoolean() ? 1 : 0});
  if (IsIntegerKind(value.Type())) return Variant(value.AsInteger());
  const AnsiString text = Text(value);
  // The code of a character that is not there: a range error rather than a byte past the end.
  if (text.empty()) throw ERangeError(SRangeError());
  // The first byte is read as unsigned, so codes above 127 give 128..255 rather than negative
  // numbers.
  return Variant(static_cast<std::int32_t>(static_cast<unsigned char>(text[0])));
}
Variant FnSetLength(TfsMethodHelper& c) {
  Variant value = Arg(c, 0);
  // A negative length is clamped to 0, which empties the string or array.
  const std::int32_t length = std::max<std::int32_t>(0, Integer(Arg(c, 1)));
  if (value.Type() == varOleStr) {
    // A wide string is checked in bytes, at two bytes per character.
    fs_runtime::CheckValueSize(static_cast<std::size_t>(length) * sizeof(char16_t));
    WideString text(value.RawWideString());
    // New characters are zero, as a fresh string allocation gives them.
    text.resize(static_cast<std::size_t>(length), u'\0');
    c.SetParam(0, Variant(std::move(text)));
  } else if (value.IsString()) {
    fs_runtime::CheckValueSize(static_cast<std::size_t>(length));
    AnsiString text = value.RawString();
    text.resize(static_cast<std::size_t>(length), '\0');
    c.SetParam(0, Variant(std::move(text)));
  } else {
    // Anything else is taken as a variant array (which raises when it is none).
    if (value.IsArray() && VarArrayDimCount(value) > 0) {
      // The count starts with the new length of the last dimension and is multiplied by the size
      // of each earlier one. For a 3-by-4 array (bounds 0..2 and 0..3) set to length 10, this
      // gives 10 and then 30.
      std::int64_t elements = length;
      // The last dimension takes the new length; checked after every factor, so the product
      // cannot overflow.
      fs_runtime::CheckArraySize(elements);
      for (int dim = 1; dim < VarArrayDimCount(value); ++dim) {
        elements *= std::int64_t{VarArrayHighBound(value, dim)} - VarArrayLowBound(value, dim) + 1;
        fs_runtime::CheckArraySize(elements);
      }
    }
    // The new high bound passed is length - 1: SetLength(a, 10) gives high bound 9, and length 0
    // gives -1.
    VarArrayRedim(value, length - 1);
    // value is a copy of the argument, so the resized array has to be written back into the var
    // parameter.
    c.SetParam(0, value);
  }
  return Variant(0);
}

// ---- maths -------------------------------------------------------------------------------------
Variant FnRound(TfsMethodHelper& c) {
  // Round and Trunc pass through Int32Result, so a result beyond Integer raises a range error.
  return Int32Result(Round(Float(Arg(c, 0))));
}
Variant FnTrunc(TfsMethodHelper& c) {
  return Int32Result(Trunc(Float(Arg(c, 0))));
}
Variant FnInt(TfsMethodHelper& c) {
  return Variant(Int(Float(Arg(c, 0))));
}
Variant FnFrac(TfsMethodHelper& c) {
  return Variant(Frac(Float(Arg(c, 0))));
}
Variant FnSqrt(TfsMethodHelper& c) {
  return Variant(Sqrt(Float(Arg(c, 0))));
}
Variant FnAbs(TfsMethodHelper& c) {
  return Variant(Abs(Float(Arg(c, 0))));
}
Variant FnSin(TfsMethodHelper& c) {
  return Variant(Sin(Float(Arg(c, 0))));
}
Variant FnCos(TfsMethodHelper& c) {
  return Variant(Cos(Float(Arg(c, 0))));
}
Variant FnArcTan(TfsMethodHelper& c) {
  return Variant(ArcTan(Float(Arg(c, 0))));
}
Variant FnTan(TfsMethodHelper& c) {
  return Variant(Tan(Float(Arg(c, 0))));
}
Variant FnExp(TfsMethodHelper& c) {
  return Variant(Exp(Float(Arg(c, 0))));
}
Variant FnLn(TfsMethodHelper& c) {
  return Variant(Ln(Float(Arg(c, 0))));
}
Variant FnPi(TfsMethodHelper&) {
  // Takes no arguments; the call helper is unused.
  return Variant(Pi);
}
Variant FnLog10(TfsMethodHelper& c) {
  return Variant(Log10(Float(Arg(c, 0))));
}
Variant FnLogN(TfsMethodHelper& c) {
  // Following the declaration "Base, X", the first argument is the base and the second is the
  // value.
  return Variant(LogN(Float(Arg(c, 0)), Float(Arg(c, 1))));
}
Variant FnCeil(TfsMethodHelper& c) {
  return Variant(Ceil(Float(Arg(c, 0))));
}
Variant FnFloor(TfsMethodHelper& c) {
  return Variant(Floor(Float(Arg(c, 0))));
}

// ---- other -------------------------------------------------------------------------------------
Variant FnInc(TfsMethodHelper& c) {
  // The variant + operator does the addition, so the result kind follows variant arithmetic. The
  // declaration supplies the default step of 1, and the sum goes back into the var parameter.
  c.SetParam(0, Arg(c, 0) + Arg(c, 1));
  return Variant(0);
}
Variant FnDec(TfsMethodHelper& c) {
  c.SetParam(0, Arg(c, 0) - Arg(c, 1));
  return Variant(0);
}
Variant FnRaiseException(TfsMethodHelper& c) {
  // Raises with the script's text as the message; the routine never returns normally.
  throw Exception(Text(Arg(c, 0)));
}
Variant FnShowMessage(TfsMethodHelper& c) {
  const AnsiString text = Text(Arg(c, 0));
  // The handler is copied under the lock and called after the lock is released. A handler that
  // blocks on a modal box therefore holds no lock, and a concurrent SetScriptShowMessageHandler is
  // not kept waiting.
  TfsShowMessageHandler handler;
  {
    std::lock_guard guard(MessageHandlerLock());
    handler = MessageHandler();
  }
  // With no handler installed, the script gets an exception instead of a silent no-op.
  if (!handler) throw Exception("ShowMessage is not available");
  handler(text);
  return Variant(0);
}
Variant FnRandomize(TfsMethodHelper&) {
  Randomize();
  return Variant(0);
}
Variant FnRandom(TfsMethodHelper&) {
  return Variant(Random());
}
Variant FnValidInt(TfsMethodHelper& c) {
  std::int32_t value = 0;
  // The parsed value is discarded; only whether the text parses is returned.
  return Variant(TryStrToInt(Text(Arg(c, 0)), value));
}
Variant FnValidFloat(TfsMethodHelper& c) {
  double value = 0;
  return Variant(TryStrToFloat(Text(Arg(c, 0)), value));
}
Variant FnValidDate(TfsMethodHelper& c) {
  TDateTime value = 0;
  return Variant(TryStrToDate(Text(Arg(c, 0)), value));
}
Variant FnCreateOleObject(TfsMethodHelper& c) {
  return CreateOleObject(Text(Arg(c, 0)));
}
Variant FnVarArrayCreate(TfsMethodHelper& c) {
  const Variant& boundsValue = Arg(c, 0);
  std::vector<std::int32_t> bounds;
  if (boundsValue.IsArray()) {
    // The bounds come from the first dimension as a flat list of low/high pairs: [0, 9, 1, 3]
    // describes dimensions 0..9 and 1..3.
    const std::int32_t low = VarArrayLowBound(boundsValue, 1);
    const std::int32_t high = VarArrayHighBound(boundsValue, 1);
    for (std::int32_t i = low; i <= high; ++i)
      bounds.push_back(Integer(boundsValue.GetElement({i})));
  }
  std::int64_t elements = 1;
  // The element count is checked after every factor, and a pair whose high is below its low counts
  // as 0. For [0, 9, 1, 3] the count goes 10, then 30.
  for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
    elements *= std::max<std::int64_t>(0, std::int64_t{bounds[i + 1]} - bounds[i] + 1);
    fs_runtime::CheckArraySize(elements);
  }
  // An odd or empty bounds list is the platform's array-creation error.
  return VarArrayCreate(bounds, static_cast<std::uint16_t>(Integer(Arg(c, 1))));
}
Variant FnVarType(TfsMethodHelper& c) {
  return Variant(static_cast<std::int32_t>(VarType(Arg(c, 0))));
}

// ---- the tables --------------------------------------------------------------------------------
const FunctionEntry SystemFunctions[] = {
    {"function IntToStr(i: Integer): String", "ctConv", FnIntToStr},
    {"function FloatToStr(e: Extended): String", "ctConv", FnFloatToStr},
    {"function DateToStr(e: Extended): String", "ctConv", FnDateToStr},
    {"function TimeToStr(e: Extended): String", "ctConv", FnTimeToStr},
    {"function DateTimeToStr(e: Extended): String", "ctConv", FnDateTimeToStr},
    {"function VarToStr(v: Variant): String", "ctConv", FnVarToStr},
    {"function StrToInt(s: String): Integer", "ctConv", FnStrToInt},
    {"function StrToFloat(s: String): Extended", "ctConv", FnStrToFloat},
    {"function StrToDate(s: String): Extended", "ctConv", FnStrToDate},
    {"function StrToTime(s: String): Extended", "ctConv", FnStrToTime},
    {"function StrToDateTime(s: String): Extended", "ctConv", FnStrToDateTime},
    {"function Format(Fmt: String; Args: array): String", "ctFormat", FnFormat},
    {"function FormatFloat(Fmt: String; Value: Extended): String", "ctFormat", FnFormatFloat},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "ctFormat",
     FnFormatDateTime},
    {"function FormatMaskText(EditMask: string; Value: string): string", "ctFormat",
     FnFormatMaskText},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", "ctDate", FnEncodeDate},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "ctDate", FnDecodeDate},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "ctDate", FnEncodeTime},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "ctDate",
     FnDecodeTime},
    {"function Date: TDateTime", "ctDate", FnDate},
    {"function Time: TDateTime", "ctDate", FnTime},
    {"function Now: TDateTime", "ctDate", FnNow},
    {"function DayOfWeek(aDate: TDateTime): Integer", "ctDate", FnDayOfWeek},
    {"function IsLeapYear(Year: Word): Boolean", "ctDate", FnIsLeapYear},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", "ctDate", FnDaysInMonth},
    {"function Length(s: Variant): Integer", "ctString", FnLength},
    {"function Copy(s: String; from, count: Integer): String", "ctString", FnCopy},
    {"function Pos(substr, s: String): Integer", "ctString", FnPos},
    {"procedure Delete(var s: String; from, count: Integer)", "ctString", FnDelete},
    {"procedure DeleteStr(var s: String; from, count: Integer)", "ctString", FnDelete},
    {"procedure Insert(s: String; var s2: String; pos: Integer)", "ctString", FnInsert},
    {"function Uppercase(s: String): String", "ctString", FnUppercase},
    {"function Lowercase(s: String): String", "ctString", FnLowercase},
    {"function Trim(s: String): String", "ctString", FnTrim},
    {"function NameCase(s: String): String", "ctString", FnNameCase},
    {"function CompareText(s, s1: String): Integer", "ctString", FnCompareText},
    {"function Chr(i: Integer): Char", "ctString", FnChr},
    {"function Ord(ch: Variant): Integer", "ctString", FnOrd},
    {"procedure SetLength(var S: Variant; L: Integer)", "ctString", FnSetLength},
    {"function Round(e: Extended): Integer", "ctMath", FnRound},
    {"function Trunc(e: Extended): Integer", "ctMath", FnTrunc},
    {"function Int(e: Extended): Integer", "ctMath", FnInt},
    {"function Frac(X: Extended): Extended", "ctMath", FnFrac},
    {"function Sqrt(e: Extended): Extended", "ctMath", FnSqrt},
    {"function Abs(e: Extended): Extended", "ctMath", FnAbs},
    {"function Sin(e: Extended): Extended", "ctMath", FnSin},
    {"function Cos(e: Extended): Extended", "ctMath", FnCos},
    {"function ArcTan(X: Extended): Extended", "ctMath", FnArcTan},
    {"function Tan(X: Extended): Extended", "ctMath", FnTan},
    {"function Exp(X: Extended): Extended", "ctMath", FnExp},
    {"function Ln(X: Extended): Extended", "ctMath", FnLn},
    {"function Pi: Extended", "ctMath", FnPi},
    {"procedure Inc(var i: Integer; incr: Integer = 1)", "ctOther", FnInc},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", "ctOther", FnDec},
    {"procedure RaiseException(Param: String)", "ctOther", FnRaiseException},
    {"procedure ShowMessage(Msg: Variant)", "ctOther", FnShowMessage},
    {"procedure Randomize", "ctOther", FnRandomize},
    {"function Random: Extended", "ctOther", FnRandom},
    {"function ValidInt(cInt: String): Boolean", "ctOther", FnValidInt},
    {"function ValidFloat(cFlt: String): Boolean", "ctOther", FnValidFloat},
    {"function ValidDate(cDate: String): Boolean", "ctOther", FnValidDate},
    {"function CreateOleObject(ClassName: String): Variant", "ctOther", FnCreateOleObject},
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "ctOther", FnVarArrayCreate},
    {"function VarType(V: Variant): Integer", "ctOther", FnVarType},
};

// These four functions are registered by their own module, TfsMathFunctions, rather than with the
// system functions.
const FunctionEntry MathFunctions[] = {
    {"function Log10(e: Extended): Extended", "ctMath", FnLog10},
    {"function LogN(Base, X: Extended): Extended", "ctMath", FnLogN},
    {"function Ceil(X: Extended): Integer", "ctMath", FnCeil},
    {"function Floor(X: Extended): Integer", "ctMath", FnFloor},
};

// One script constant: its name and the platform's value for that variant kind.
struct KindConstant {
  const char* Name;
  std::int32_t Value;
};
// Each entry becomes an Integer constant of the same name in the script (see the TfsSysFunctions
// constructor).
const KindConstant VariantKinds[] = {
    {"varEmpty", varEmpty},       {"varNull", varNull},         {"varSmallint", varSmallint},
    {"varInteger", varInteger},   {"varSingle", varSingle},     {"varDouble", varDouble},
    {"varCurrency", varCurrency}, {"varDate", varDate},         {"varOleStr", varOleStr},
    {"varDispatch", varDispatch}, {"varError", varError},       {"varBoolean", varBoolean},
    {"varVariant", varVariant},   {"varUnknown", varUnknown},   {"varShortInt", varShortInt},
    {"varByte", varByte},         {"varWord", varWord},         {"varLongWord", varLongWord},
    {"varInt64", varInt64},       {"varStrArg", varStrArg},     {"varString", varString},
    {"varAny", varAny},           {"varTypeMask", varTypeMask}, {"varArray", varArray},
    {"varByRef", varByRef},
};

// Made when a script first names the function: a script calls few of the seventy.
TfsCustomVariable* MakeFunction(const void* source, const TfsScript* script) {
  // source is the address of a static table entry, as passed to DeclarePendingItem.
  const FunctionEntry& entry = *static_cast<const FunctionEntry*>(source);
  const Routine serve = entry.Serve;
  // The handler captures only the routine pointer; the object, class and name arguments are
  // ignored because these are free functions.
  auto handler = [serve](TObject*, TClass, const AnsiString&, TfsMethodHelper* call) {
    return serve(*call);
  };
  // The made method is released to the caller as a raw pointer, with an empty text for the fourth
  // argument.
  return MakeModuleMethod(entry.Declaration, handler, entry.Category, AnsiString(), script)
      .release();
}

// N is deduced from the table, so each table is walked whole without a separate count.
template <std::size_t N> void DeclareFunctions(TfsScript& script, const FunctionEntry (&table)[N]) {
  // The script-visible name is cut from the declaration text, so "procedure DeleteStr(...)"
  // registers DeleteStr even though it shares a routine with Delete.
  for (const FunctionEntry& entry : table)
    script.DeclarePendingItem(AnsiString(DeclaredName(entry.Declaration)), MakeFunction, &entry);
}

// These namespace-scope objects register both modules during static initialisation, under their
// names and option flags.
TfsBindingModuleRegistration<TfsSysFunctions> sysRegistration("TfsSysFunctions", fmoSysFunctions);
TfsBindingModuleRegistration<TfsMathFunctions> mathRegistration("TfsMathFunctions",
                                                                fmoMathFunctions);

// ---- edit masks --------------------------------------------------------------------------------
enum class MaskCharKind { Literal, Input, Other };

// For a Literal, Literal holds the character to emit; an Input position carries a blank that is
// never read.
struct MaskPosition {
  MaskCharKind Kind;
  char Literal;
};

// The mask part and its save-literals flag: "mask;save;blank", where the two trailing fields
// are single characters and only counted from the end (so ";" inside the mask is literal).
void SplitEditMask(const AnsiString& editMask, std::string_view& mask, bool& saveLiterals) {
  // With no separator found, the whole text is the mask and literals are saved.
  mask = editMask;
  saveLiterals = true;
  const std::size_t n = editMask.size();
  // A ';' preceded by a backslash belongs to the mask.
  auto escaped = [&](std::size_t i) { return i > 0 && editMask[i - 1] == '\\'; };
  // Look for up to two field separators among the last four characters.
  std::size_t first = std::string_view::npos, second = std::string_view::npos;
  // Only indices n-1 down to n-4 are scanned. For "!99/99;1;_" (n = 10), the separators at 8 and
  // then 6 are found, so first is 8 and second is 6.
  for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
    if (editMask[i - 1] == ';' && !escaped(i - 1)) {
      if (first == std::string_view::npos)
        first = i - 1;
      else {
        second = i - 1;
        break;
      }
    }
  }
  // With two separators the earlier one opens the save field; with one, that one does. For "99;0",
  // saveField is 2, the mask is "99" and saveLiterals becomes false.
  const std::size_t saveField = second != std::string_view::npos ? second : first;
  if (saveField == std::string_view::npos) return;
  mask = std::string_view(editMask).substr(0, saveField);
  // A trailing ';' with nothing after it keeps the default of true.
  if (saveField + 1 < n) saveLiterals = editMask[saveField + 1] != '0';
}

// Maps every mask character to zero or one output position and reports whether a '!' asked for
// right-to-left filling.
std::vector<MaskPosition> MaskPositions(std::string_view mask, bool& reverse) {
  std::vector<MaskPosition> positions;
  reverse = false;
  const TFormatSettings& settings = FormatSettings();
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    switch (c) {
    case '\\':
      // A backslash makes the next character a literal; a backslash at the very end adds nothing.
      if (i + 1 < mask.size()) positions.push_back({MaskCharKind::Literal, mask[++i]});
      break;
    case '!':
      reverse = true;
      break;
    case '<':
    case '>':
      // Case markers occupy no position.
      break;
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
    case '0':
    case '9':
    case '#':
      // All input classes become the same kind of slot; the character placed there is not checked
      // against its class.
      positions.push_back({MaskCharKind::Input, ' '});
      break;
    case ':':
      // ':' and '/' stand for the locale's time and date separators, not for themselves.
      positions.push_back({MaskCharKind::Literal, settings.TimeSeparator});
      break;
    case '/':
      positions.push_back({MaskCharKind::Literal, settings.DateSeparator});
      break;
    default:
      positions.push_back({MaskCharKind::Literal, c});
    }
  }
  return positions;
}

// Lays text into the positions from the front: literals are inserted (or, when the text holds
// them already, taken over), input positions take the next character or a blank. Characters
// beyond the mask stay at the end.
AnsiString LayIntoMask(const std::vector<MaskPosition>& positions, std::string_view text,
                       bool textHasLiterals) {
  // For the mask "99/99" and text "1234" without literals, the positions give '1', '2', '/', '3',
  // '4', that is "12/34"; the text "12/34" with literals gives the same result.
  AnsiString result;
  std::size_t next = 0;
  for (const MaskPosition& position : positions) {
    if (position.Kind == MaskCharKind::Literal) {
      // A literal is consumed from the text only when the text holds that same character there;
      // otherwise it is inserted and the text's character waits for the next input slot.
      if (textHasLiterals && next < text.size() && text[next] == position.Literal) ++next;
      result += position.Literal;
    } else {
      result += next < text.size() ? text[next++] : ' ';
    }
  }
  // Leftover text beyond the mask's positions is appended unchanged.
  result.append(text.substr(std::min(next, text.size())));
  return result;
}

} // namespace

// ---- modules -----------------------------------------------------------------------------------
TfsSysFunctions::TfsSysFunctions(TfsScript* script) : TfsRTTIModule(script) {
  // Declares, in order, the type names, the constants, the two indexing helpers, the system
  // functions as pending items, and the variant-kind constants.
  TfsScript& s = *script;
  // These integer type names, including TColor, all map to the script's integer kind.
  for (const char* name : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"})
    s.DeclareScriptType(name, fvtInt);
  s.DeclareScriptType("Boolean", fvtBool);
  for (const char* name :
       {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
    s.DeclareScriptType(name, fvtFloat);
  s.DeclareScriptType("Char", fvtChar);
  s.DeclareScriptType("String", fvtString);
  s.DeclareScriptType("Variant", fvtVariant);
  // Pointer has no type of its own and is treated as Variant.
  s.DeclareScriptType("Pointer", fvtVariant);
  s.DeclareScriptType("Array", fvtArray);
  s.DeclareScriptType("Constructor", fvtConstructor);

  s.DeclareScriptConst("True", "Boolean", Variant(true));
  s.DeclareScriptConst("False", "Boolean", Variant(false));
  // nil is the Integer 0 held in a Variant.
  s.DeclareScriptConst("nil", "Variant", Variant(0));
  s.DeclareScriptConst("Null", "Variant", Null());
  // Adds the two helper objects under the names "__StringHelper" and "__ArrayHelper".
  s.AddScriptItem("__StringHelper", new TfsStringHelper());
  s.AddScriptItem("__ArrayHelper",
                  new TfsArrayHelper("__ArrayHelper", -1, fvtVariant, AnsiString()));

  // The functions are only announced here; each one's method is built by MakeFunction on first
  // use.
  DeclareFunctions(s, SystemFunctions);

  for (const KindConstant& kind : VariantKinds)
    s.DeclareScriptConst(kind.Name, "Integer", Variant(kind.Value));
}

TfsSysFunctions::~TfsSysFunctions() = default;

TfsMathFunctions::TfsMathFunctions(TfsScript* script) : TfsRTTIModule(script) {
  // Only the four maths functions are declared; the types and constants come from TfsSysFunctions.
  DeclareFunctions(*script, MathFunctions);
}

TfsMathFunctions::~TfsMathFunctions() = default;

void SetScriptShowMessageHandler(TfsShowMessageHandler handler) {
  // The slot is swapped under the same lock that FnShowMessage copies under, so a call sees either
  // the old handler or the new one whole. An empty function puts the slot back to raising.
  std::lock_guard guard(MessageHandlerLock());
  MessageHandler() = std::move(handler);
}

// Splits the mask into its mask part and save flag, maps it to positions, and lays the value into
// them.
AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value) {
  std::string_view mask;
  bool saveLiterals = true;
  SplitEditMask(editMask, mask, saveLiterals);
  bool reverse = false;
  std::vector<MaskPosition> positions = MaskPositions(mask, reverse);
  if (!reverse) return LayIntoMask(positions, value, saveLiterals);
  // A reversed mask fills from the right: blanks go to the front.
  std::reverse(positions.begin(), positions.end());
  AnsiString reversed(value.rbegin(), value.rend());
  AnsiString result = LayIntoMask(positions, reversed, saveLiterals);
  std::reverse(result.begin(), result.end());
  return result;
}

AnsiString NameCase(const AnsiString& text) {
  // Lower-casing keeps the length, so the blank test can read the original text at i - 1; for
  // example, "jOHN smith" becomes "John Smith".
  AnsiString result = AnsiLowerCase(text);
  for (std::size_t i = 0; i < result.size(); ++i)
    if (i == 0 || text[i - 1] == ' ') result[i] = AnsiUpperChar(result[i]);
  return result;
}
