/*
 * Tests Variant arithmetic, integer and logical operators, and comparisons across operand kinds,
 * together with the exception classes they raise. It also covers conversions and their text
 * formats, VarAsType, shared and wide texts, arena-built texts, bounded arrays with copy-on-write,
 * and dispatch objects called by name. Errors are checked by class name through RaisedClass, so a
 * case records only which Exception subclass escaped. ExpectSame compares the kind first and then
 * the value. Calculator is a minimal dispatch implementation that the last two tests use directly
 * and through a registered class name, which the last test removes again.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

// Date and Money wrap a double into a date or currency Variant so the case tables stay short.
Variant Date(double value) {
  return Variant::FromDate(value);
}
Variant Money(double value) {
  return Variant(Currency::FromDouble(value));
}

// Runs f and returns the class name of the exception it raised ("" when none).
AnsiString RaisedClass(const std::function<void()>& f) {
  // Only exceptions derived from Exception are caught here; any other exception propagates out of
  // the test.
  try {
    f();
  } catch (const Exception& e) {
    return e.ClassName();
  }
  return "";
}

// Same kind and same value (doubles compared exactly, Null equal to Null).
void ExpectSame(const Variant& actual, const Variant& expected, const std::string& label) {
  // ASSERT_EQ returns from this helper on a kind mismatch, so values of the wrong kind are never
  // compared.
  ASSERT_EQ(actual.Type(), expected.Type()) << label;
  // Null and Empty carry no value to compare.
  if (expected.IsNull() || expected.IsEmpty()) return;
  // Strings compare their raw text. Every other kind, dates and currency included, is compared
  // through AsDouble, so a Money expected value is checked as its double.
  if (expected.Type() == varString)
    EXPECT_EQ(actual.RawString(), expected.RawString()) << label;
  else
    EXPECT_EQ(actual.AsDouble(), expected.AsDouble()) << label;
}

} // namespace

// Capture-less lambdas convert to the plain function pointer type. The expected values show the
// promotion rules: integer results that leave the 32-bit range become doubles, and '/' always
// yields a double. Numeric text takes part as a double, Null propagates, and True counts as -1.
TEST(Variant, ArithmeticFollowsTheOperandClasses) {
  using BinaryFunction = Variant (*)(const Variant&, const Variant&);
  BinaryFunction add = [](const Variant& a, const Variant& b) { return a + b; };
  BinaryFunction sub = [](const Variant& a, const Variant& b) { return a - b; };
  BinaryFunction mul = [](const Variant& a, const Variant& b) { return a * b; };
  BinaryFunction div = [](const Variant& a, const Variant& b) { return a / b; };
  struct Case {
    const char* label;
    BinaryFunction op;
    // a, b and expected are built through Variant's implicit constructors from ints, doubles,
    // texts, Booleans and Null().
    Variant a, b, expected;
  } cases[] = {
      {"1 + 2", add, 1, 2, 3},
      {"maxint + 1 goes to float", add, 2147483647, 1, 2147483648.0},
      {"minint - 1 goes to float", sub, std::numeric_limits<std::int32_t>::min(), 1, -2147483649.0},
      {"65536 * 65536 goes to float", mul, 65536, 65536, 4294967296.0},
      {"7 / 2 is float", div, 7, 2, 3.5},
      {"'5' + 2 is float", add, "5", 2, 7.0},
      {"'ab' + 'c' concatenates", add, "ab", "c", "abc"},
      {"'6' - '2' as floats", sub, "6", "2", 4.0},
      {"Null + 1", add, Null(), 1, Null()},
      {"'x' * Null", mul, "x", Null(), Null()},
      {"True + 1 (True is -1)", add, true, 1, 0},
      {"True + True as floats", add, true, true, -2.0},
      {"1.5 * 2", mul, 1.5, 2, 3.0},
      {"3 - 0.5", sub, 3, 0.5, 2.5},
      {"1 / 0.5", div, 1, 0.5, 2.0},
      {"date + 1 stays a date", add, Date(45000.5), 1, Date(45001.5)},
      {"date - date is a float", sub, Date(45001), Date(45000), 1.0},
      {"date - 1 stays a date", sub, Date(45001), 1, Date(45000)},
      {"currency * integer", mul, Money(1.5), 3, Money(4.5)},
      {"currency / float", div, Money(10), 4.0, Money(2.5)},
      {"currency + string", add, Money(0.1), "0,2", Money(0.3)},
      {"integer / integer by float rules", div, 1, 4, 0.25},
      {"word + 1", add, Variant::FromWord(65535), 1, 65536},
      {"shortint * byte", mul, Variant::FromShortInt(-100), Variant::FromByte(2), -200},
      {"longword above maxint + 1 in float", add, Variant::FromLongWord(4000000000u), 1,
       4000000001.0},
      {"int64 + 1", add, Variant::FromInt64(41), 1, 42},
      {"int64 beyond 32 bits - 1 in float", sub, Variant::FromInt64(-5000000000LL), 1,
       -5000000001.0},
  };
  for (const Case& c : cases)
    ExpectSame(c.op(c.a, c.b), c.expected, c.label);
}

// VarIntDivide truncates toward zero and VarModulus takes the dividend's sign (-7 div 2 = -3, -7
// mod 2 = -1). A double operand is first rounded half to even: 7.5 becomes 8, so div 2 gives 4,
// and 6.5 becomes 6, giving 3. Shift counts are taken modulo 32 (33 acts as 1), and shr fills with
// zeros, so 0xFFFFFFFF >> 28 = 15.
TEST(Variant, IntegerAndLogicalOperators) {
  struct Case {
    const char* label;
    Variant (*op)(const Variant&, const Variant&);
    Variant a, b, expected;
  } cases[] = {
      {"7 div 2", VarIntDivide, 7, 2, 3},
      {"-7 div 2", VarIntDivide, -7, 2, -3},
      {"-7 mod 2", VarModulus, -7, 2, -1},
      {"7.5 div 2 rounds half to even first", VarIntDivide, 7.5, 2, 4},
      {"6.5 div 2", VarIntDivide, 6.5, 2, 3},
      {"6 and 3", VarAnd, 6, 3, 2},
      {"6 or 3", VarOr, 6, 3, 7},
      {"6 xor 3", VarXor, 6, 3, 5},
      {"True and False", VarAnd, true, false, false},
      {"True or False", VarOr, true, false, true},
      {"'True' xor True", VarXor, "True", true, false},
      {"True and 1 is bitwise", VarAnd, true, 1, 1},
      {"1 shl 33 masks the count", VarShl, 1, 33, 2},
      {"-1 shr 28 is logical", VarShr, -1, 28, 15},
      {"'12' and 10 as integers", VarAnd, "12", 10, 8},
      {"Null and True", VarAnd, Null(), true, Null()},
  };
  for (const Case& c : cases)
    ExpectSame(c.op(c.a, c.b), c.expected, c.label);

  // not on an integer is the bitwise complement, so not 5 is -6. Negating minint leaves the 32-bit
  // range and yields the double 2147483648.
  ExpectSame(VarNot(true), false, "not True");
  ExpectSame(VarNot(5), -6, "not 5");
  ExpectSame(VarNot(Null()), Null(), "not Null");
  ExpectSame(-Variant(5), -5, "-5");
  ExpectSame(-Variant(std::numeric_limits<std::int32_t>::min()), 2147483648.0, "-minint");
  ExpectSame(-Variant("2,5"), -2.5, "-'2,5'");
  ExpectSame(-Null(), Null(), "-Null");
  ExpectSame(-Date(2), Date(-2), "-date");
}

// Each failure surfaces as an exception of a named class. Non-numeric text gives a type-cast
// error, and Empty or arrays give an invalid-op error. Integer division by zero gives EDivByZero,
// float division by zero gives EZeroDivide, 0/0 gives EInvalidOp and a too-large double gives
// EOverflow.
TEST(Variant, OperatorErrorsRaiseInsteadOfTrapping) {
  struct Case {
    const char* label;
    std::function<void()> call;
    const char* className;
  } cases[] = {
      {"'a' + 2", [] { Variant("a") + Variant(2); }, "EVariantTypeCastError"},
      {"'' + 1", [] { Variant("") + Variant(1); }, "EVariantTypeCastError"},
      {"empty + 1", [] { Variant() + Variant(1); }, "EVariantInvalidOpError"},
      {"Null + empty", [] { Null() + Variant(); }, "EVariantInvalidOpError"},
      {"int64 beyond 32 bits div 2", [] { VarIntDivide(Variant::FromInt64(1LL << 40), 2); },
       "EVariantOverflowError"},
      {"array + 1", [] { VarArrayOf({1}) + Variant(1); }, "EVariantInvalidOpError"},
      {"not empty", [] { VarNot(Variant()); }, "EVariantInvalidOpError"},
      {"1 div 0", [] { VarIntDivide(1, 0); }, "EDivByZero"},
      {"1 mod 0", [] { VarModulus(1, 0); }, "EDivByZero"},
      {"minint div -1", [] { VarIntDivide(std::numeric_limits<std::int32_t>::min(), -1); },
       "EIntOverflow"},
      {"1 / 0", [] { Variant(1) / Variant(0); }, "EZeroDivide"},
      {"0 / 0", [] { Variant(0.0) / Variant(0.0); }, "EInvalidOp"},
      {"1e308 * 10", [] { Variant(1e308) * Variant(10.0); }, "EOverflow"},
      {"1e308 + 1e308", [] { Variant(1e308) + Variant(1e308); }, "EOverflow"},
      {"1e308 * 10 (an integer)", [] { Variant(1e308) * Variant(10); }, "EOverflow"},
      {"2 / 0.0", [] { Variant(2) / Variant(0.0); }, "EZeroDivide"},
      {"0.0 / 0 (an integer)", [] { VarDivide(0.0, 0); }, "EInvalidOp"},
      {"2.5 div 0", [] { VarIntDivide(2.5, 0); }, "EDivByZero"},
      {"3e9 div 1", [] { VarIntDivide(3e9, 1); }, "EVariantOverflowError"},
      {"currency overflow", [] { Money(9e14) * Money(9e14); }, "EVariantOverflowError"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RaisedClass(c.call), c.className) << c.label;
  // minint mod -1 is 0, even though minint div -1 raises EIntOverflow.
  EXPECT_EQ(VarModulus(std::numeric_limits<std::int32_t>::min(), -1).AsInteger(), 0);
}

// Each expected sign is checked against VarCompareValue and against the ==, < and >= operators, so
// the operators must agree with it case by case. Null sorts below everything, even empty text.
TEST(Variant, Comparisons) {
  struct Case {
    Variant a, b;
    int expected;
  } cases[] = {
      {1, 2, -1},
      {2.5, 2, 1},
      {2, 2.0, 0},
      {-3, -2.5, -1},
      {"a", "B", 1}, // byte order: 'a' is not below 'B'
      {"ab", "abc", -1},
      {"abc", "abd", -1},
      {"10", "9", -1}, // texts compare as texts
      {"10", 9, 1},    // a text with a number compares as floats
      {Null(), 0, -1},
      {Null(), "", -1},
      {Null(), Null(), 0},
      {true, false, 1},
      {"True", false, 1},
      {true, 0, -1}, // with an integer, True is -1
      {Money(1.5), 1.5, 0},
      {Date(45000), 45000, 0},
      {Date(45000), 45000.5, -1},
      {WideString(u"b"), "a", 1},
      {Variant::FromWord(7), Variant::FromShortInt(7), 0},
      {Variant::FromLongWord(4000000000u), 2147483647, 1},
      {Variant::FromInt64(-5000000000LL), std::numeric_limits<std::int32_t>::min(), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected) << VarToStr(c.a) << " ? " << VarToStr(c.b);
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a < c.b, c.expected < 0);
    EXPECT_EQ(c.a >= c.b, c.expected >= 0);
  }
  // Non-numeric text against an integer cannot be compared and raises, and Empty in a comparison
  // raises an invalid-op error.
  EXPECT_EQ(RaisedClass([] { (void)(Variant("abc") == Variant(1)); }), "EVariantTypeCastError");
  EXPECT_EQ(RaisedClass([] { (void)(Variant() < Variant(1)); }), "EVariantInvalidOpError");
}

// The operators compute integer and double operands inline; every pair must give what the general
// routines give (kind, value, or the same error), including overflow, zero divisors and the
// kinds that are no plain numbers.
TEST(Variant, InlineOperatorsAgreeWithTheGeneralRoutines) {
  // The values cover both integer extremes, signed zero, the largest doubles and the smallest
  // subnormal, so the 324 pairs reach integer overflow, float overflow and zero divisors.
  const Variant values[] = {0,
                            1,
                            -7,
                            std::numeric_limits<std::int32_t>::max(),
                            std::numeric_limits<std::int32_t>::min(),
                            0.0,
                            -0.0,
                            2.5,
                            -3.75,
                            1e308,
                            -1e308,
                            4.9e-324,
                            "3",
                            true,
                            Null(),
                            Money(1.5),
                            Date(2),
                            Variant::FromSmallint(-2)};
  using Binary = Variant (*)(const Variant&, const Variant&);
  // Each entry pairs an operator, reached through a lambda, with the general routine it must
  // match.
  struct Operator {
    const char* name;
    Binary inlinePath;
    Binary generalPath;
  } operators[] = {
      {"+", [](const Variant& a, const Variant& b) { return a + b; }, VarAdd},
      {"-", [](const Variant& a, const Variant& b) { return a - b; }, VarSubtract},
      {"*", [](const Variant& a, const Variant& b) { return a * b; }, VarMultiply},
      {"/", [](const Variant& a, const Variant& b) { return a / b; }, VarDivide},
  };
  // The result as "kind:value" or the class of the raised error.
  auto outcome = [](const std::function<Variant()>& f) -> std::string {
    try {
      Variant v = f();
      // The kind is prefixed because the text alone may look the same for results of different
      // kinds.
      return std::to_string(v.Type()) + ":" + VarToStr(v);
    } catch (const Exception& e) {
      return e.ClassName();
    }
  };
  // Gives the Boolean result or the error class, so a comparison that raises on one side must
  // raise the same class on the other.
  auto compared = [](const std::function<bool()>& f) -> std::string {
    try {
      return f() ? "true" : "false";
    } catch (const Exception& e) {
      return e.ClassName();
    }
  };
  for (const Variant& a : values) {
    for (const Variant& b : values) {
      std::string label = VarToStr(a) + " ? " + VarToStr(b);
      for (const Operator& op : operators)
        EXPECT_EQ(outcome([&] { return op.inlinePath(a, b); }),
                  outcome([&] { return op.generalPath(a, b); }))
            << label << " " << op.name;
      EXPECT_EQ(compared([&] { return a == b; }),
                compared([&] { return VarCompareValue(a, b) == 0; }))
          << label;
      EXPECT_EQ(compared([&] { return a < b; }),
                compared([&] { return VarCompareValue(a, b) < 0; }))
          << label;
    }
    EXPECT_EQ(outcome([&] { return -a; }), outcome([&] { return VarNegate(a); })) << VarToStr(a);
  }
}

// Converting a double to an integer rounds half to even (2.5 → 2, 3.5 → 4, -2.5 → -2), and
// currency does the same (-3.5 → -4). Text is parsed with a decimal comma. The parser also accepts
// negatives in parentheses, a trailing minus, &H hex and a trailing currency sign.
TEST(Variant, ConversionsFollowThePlatformRules) {
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  EXPECT_EQ(Variant("2,5").AsInteger(), 2);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Money(2.5).AsInteger(), 2);
  EXPECT_EQ(Money(-3.5).AsInteger(), -4);
  EXPECT_EQ(Variant(" 1.234,5 ").AsDouble(), 1234.5); // thousands separators are accepted
  EXPECT_EQ(Variant("(5)").AsDouble(), -5.0);
  EXPECT_EQ(Variant("5-").AsDouble(), -5.0);
  EXPECT_EQ(Variant("&HFF").AsDouble(), 255.0);
  EXPECT_EQ(Variant("1,5E2").AsDouble(), 150.0);
  EXPECT_EQ(Variant(Utf8ToAnsi("12,50 €")).AsDouble(), 12.5);
  // Text converts to Boolean through words or numbers, and any nonzero number, such as 0.5, is
  // true.
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_TRUE(Variant(0.5).AsBoolean());
  // AsDate reads text in day.month.year order.
  EXPECT_EQ(Variant("05.03.2024").AsDate(), EncodeDate(2024, 3, 5));

  // AsString writes a decimal comma, E notation for large doubles and True or False for Booleans.
  // A date shows its time only when it has a fractional part.
  struct TextCase {
    Variant value;
    AnsiString text;
  } texts[] = {
      {7, "7"},
      {1.5, "1,5"},
      {1e20, "1E20"},
      {true, "True"},
      {false, "False"},
      {Money(12.5), "12,5"},
      {Date(EncodeDate(2024, 3, 5)), "05.03.2024"},
      {Date(EncodeDate(2024, 3, 5) + 0.5), "05.03.2024 12:00:00"},
      {Variant(), ""},
      {Variant::FromByte(200), "200"},
      {WideString(u"\u00c4rger"), Utf8ToAnsi("Ärger")},
  };
  for (const TextCase& c : texts)
    EXPECT_EQ(c.value.AsString(), c.text);

  // Null refuses conversion to integer, Boolean and text, whereas Empty gives 0 and empty text. A
  // double outside the integer range overflows.
  struct ErrorCase {
    const char* label;
    std::function<void()> call;
    const char* className;
  } errors[] = {
      {"Null to integer", [] { Null().AsInteger(); }, "EVariantTypeCastError"},
      {"Null to Boolean", [] { Null().AsBoolean(); }, "EVariantTypeCastError"},
      {"Null to text", [] { Null().AsString(); }, "EVariantTypeCastError"},
      {"'x' to Boolean", [] { Variant("x").AsBoolean(); }, "EVariantTypeCastError"},
      {"'12.5.3' to float", [] { Variant("1,2,3").AsDouble(); }, "EVariantTypeCastError"},
      {"3e9 to integer", [] { Variant(3e9).AsInteger(); }, "EVariantOverflowError"},
      {"array to text", [] { VarArrayOf({1}).AsString(); }, "EVariantTypeCastError"},
      {"text to dispatch", [] { Variant("x").AsDispatch(); }, "EVariantTypeCastError"},
  };
  for (const ErrorCase& c : errors)
    EXPECT_EQ(RaisedClass(c.call), c.className) << c.label;
  // The cast error carries a German message, compared after Utf8ToAnsi.
  try {
    Null().AsInteger();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Ungültige Variant-Typumwandlung"));
  }
  // VarToStr and VarToWideStr turn Null into empty text instead of raising as AsString does.
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToWideStr(Null()), u"");
}

// Each integer kind, from ShortInt to Int64, is built from 100 with VarAsType. It must behave like
// a plain integer in arithmetic, comparison and every conversion, and as an array element type.
// Currency holds 100 as 1000000, that is with four implied decimals.
TEST(Variant, EveryIntegerKindCountsAsAnInteger) {
  for (std::uint16_t kind :
       {varShortInt, varSmallint, varInteger, varByte, varWord, varLongWord, varInt64}) {
    SCOPED_TRACE(kind);
    const Variant v = VarAsType(100, kind);
    ASSERT_EQ(v.Type(), kind);
    ExpectSame(v + Variant(1), 101, "+ 1");
    ExpectSame(v * v, 10000, "* itself");
    ExpectSame(VarIntDivide(v, 7), 14, "div 7");
    ExpectSame(VarNot(v), -101, "not");
    ExpectSame(-v, -100, "negated");
    EXPECT_EQ(VarCompareValue(v, 100.0), 0);
    EXPECT_EQ(v.AsInteger(), 100);
    EXPECT_EQ(v.AsInt64(), 100);
    EXPECT_EQ(v.AsDouble(), 100.0);
    EXPECT_EQ(v.AsCurrency().Value, 1000000);
    EXPECT_EQ(v.AsString(), "100");
    EXPECT_TRUE(v.AsBoolean());
    // An array created with that element kind hands its elements back with the same kind.
    EXPECT_EQ(VarArrayCreate({0, 1}, kind).GetElement({1}).Type(), kind);
  }
}

// VarAsType converts by the same rules as the As methods and checks the target range: 256 does not
// fit a byte, and -1 does not fit a LongWord. varNull and varEmpty discard the value, and
// varVariant keeps Null as it is.
TEST(Variant, VarAsType) {
  EXPECT_EQ(VarAsType(1.5, varString).RawString(), "1,5");
  EXPECT_EQ(VarAsType("255", varByte).Type(), varByte);
  EXPECT_EQ(VarAsType("255", varByte).AsInteger(), 255);
  EXPECT_EQ(VarAsType(-1, varSmallint).AsInteger(), -1);
  EXPECT_EQ(VarAsType(2.5, varInteger).RawInteger(), 2);
  EXPECT_EQ(VarAsType("x", varOleStr).RawWideString(), u"x");
  EXPECT_EQ(VarAsType(1, varCurrency).AsCurrency().Value, 10000);
  EXPECT_EQ(VarAsType(7, varNull).Type(), varNull);
  EXPECT_EQ(VarAsType(7, varEmpty).Type(), varEmpty);
  EXPECT_EQ(VarAsType(Null(), varVariant).Type(), varNull);
  EXPECT_EQ(VarAsType(1, varBoolean).Type(), varBoolean);
  EXPECT_EQ(RaisedClass([] { VarAsType(256, varByte); }), "EVariantOverflowError");
  EXPECT_EQ(RaisedClass([] { VarAsType(-1, varLongWord); }), "EVariantOverflowError");
  EXPECT_EQ(RaisedClass([] { VarAsType(Null(), varInteger); }), "EVariantTypeCastError");
  EXPECT_EQ(RaisedClass([] { VarAsType(1, varUnknown); }), "EVariantTypeCastError");
  EXPECT_EQ(RaisedClass([] { VarAsType(VarArrayOf({1}), varInteger); }), "EVariantTypeCastError");
}

TEST(Variant, StringsAreSharedAndWideStringsConvert) {
  Variant a("kurz");
  Variant b = a;
  Variant c;
  c = b;
  // Copies share the one immutable text block: no new text is made.
  EXPECT_EQ(&a.RawString(), &b.RawString());
  EXPECT_EQ(&a.RawString(), &c.RawString());
  // Assigning a new value to a leaves b holding the old text.
  a = Variant("anders");
  EXPECT_EQ(b.RawString(), "kurz");
  // Moving leaves the source Empty.
  Variant moved = std::move(b);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(moved.RawString(), "kurz");
  moved = moved; // self-assignment keeps the value
  EXPECT_EQ(moved.RawString(), "kurz");

  // A char16_t literal gives varOleStr, and adding an ANSI text keeps the wide kind.
  Variant wide(u"\u00e4b");
  EXPECT_EQ(wide.Type(), varOleStr);
  Variant joined = wide + Variant("c");
  EXPECT_EQ(joined.Type(), varOleStr);
  EXPECT_EQ(joined.RawWideString(), u"\u00e4bc");
  EXPECT_EQ(joined.AsString(), Utf8ToAnsi("äbc"));
  EXPECT_EQ(Variant('x').RawString(), "x");
  EXPECT_EQ(Variant(std::string_view("sv")).RawString(), "sv");
}

// Texts made in an arena are ordinary wide texts to everyone: they are read, compared, copied
// and outlive the arena's creator; the arena goes with the last copy (the leak checker and the
// address sanitizer see a count that is off either way).
TEST(Variant, ArenaTextsLiveAsLongAsTheirLastCopy) {
  // NewText returns a writable buffer of the requested length and stores the new text in the
  // Variant passed to it. The arena created here is released once all texts are made.
  WideTextArena* arena = WideTextArena::Create();
  std::vector<Variant> table, kept;
  // Enough texts for many pages and chunks, some of them as long as a page allows or longer.
  for (int i = 0; i < 40000; ++i) {
    // Lengths are mostly 0 to 49, with 40000 for every 997th index and 70000 where i % 1999 == 1.
    // So i = 0 gives 40000 and i = 1 gives 70000.
    const size_t length = i % 997 == 0 ? 40000 : i % 1999 == 1 ? 70000 : size_t(i % 50);
    Variant text;
    char16_t* chars = arena->NewText(length, text);
    for (size_t k = 0; k < length; ++k)
      chars[k] = char16_t(u'a' + (i + k) % 26);
    table.push_back(text);
    // Every third text is also kept in a second vector, so kept[j] holds text 3j.
    if (i % 3 == 0) kept.push_back(text);
  }
  // The length and fill rule here must match the ones in the creation loop exactly.
  const auto expected = [](int i) {
    const size_t length = i % 997 == 0 ? 40000 : i % 1999 == 1 ? 70000 : size_t(i % 50);
    std::u16string text(length, u' ');
    for (size_t k = 0; k < length; ++k)
      text[k] = char16_t(u'a' + (i + k) % 26);
    return text;
  };
  arena->Release(); // the creator is done; the texts hold the arena
  int wrong = 0;
  for (int i = 0; i < 40000; ++i)
    wrong +=
        table[size_t(i)].Type() != varOleStr || table[size_t(i)].RawWideString() != expected(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(table[7] + Variant(u"!"), Variant(expected(7) + u"!"));
  EXPECT_EQ(table[7].AsString(), WideToAnsi(expected(7)));
  // Clearing table drops two thirds of the texts; the kept copies must still read correctly
  // afterwards.
  table.clear();
  for (size_t j = 0; j < kept.size(); ++j)
    wrong += kept[j].RawWideString() != expected(int(3 * j));
  EXPECT_EQ(wrong, 0);
  // last becomes the final surviving reference. It holds text 39999, the last one kept, since
  // 39999 is divisible by 3.
  Variant last = kept.back();
  kept.clear();
  EXPECT_EQ(last.RawWideString(), expected(39999));
}

TEST(Variant, ArraysWithBoundsAndCopyOnWrite) {
  // Bounds come as low/high pairs per dimension, so {1, 3, -1, 1} is 3 × 3 elements, with rows 1
  // to 3 and columns -1 to 1. The bound queries number dimensions from 1.
  Variant a = VarArrayCreate({1, 3, -1, 1}, varVariant);
  EXPECT_EQ(a.Type(), varArray | varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), -1);
  EXPECT_EQ(VarArrayHighBound(a, 2), 1);
  // New elements of a varVariant array start out Empty.
  EXPECT_TRUE(a.GetElement({2, 0}).IsEmpty());
  a.PutElement({3, -1}, "x");
  a.PutElement({1, 1}, 5);

  Variant b = a; // the copy is independent once either side changes
  b.PutElement({3, -1}, "y");
  EXPECT_EQ(a.GetElement({3, -1}).RawString(), "x");
  EXPECT_EQ(b.GetElement({3, -1}).RawString(), "y");
  EXPECT_EQ(b.GetElement({1, 1}).RawInteger(), 5);

  // Typed arrays convert what is stored.
  Variant ints = VarArrayCreate({0, 2}, varInteger);
  EXPECT_EQ(ints.GetElement({0}).Type(), varInteger);
  // Storing the text "42" converts it to integer 42, while text that is not a number raises.
  ints.PutElement({1}, "42");
  EXPECT_EQ(ints.GetElement({1}).Type(), varInteger);
  EXPECT_EQ(ints.GetElement({1}).RawInteger(), 42);
  EXPECT_EQ(RaisedClass([&] { ints.PutElement({2}, "x"); }), "EVariantTypeCastError");

  // VarArrayOf builds a one-dimensional array starting at 0, so three values give high bound 2.
  Variant list = VarArrayOf({1, "a", Null()});
  EXPECT_EQ(VarArrayHighBound(list, 1), 2);
  EXPECT_TRUE(list.GetElement({2}).IsNull());
  // VarArrayRedim sets a new high bound for the last dimension, keeps existing elements and fills
  // new ones with Empty. A high bound of -1 leaves no elements.
  VarArrayRedim(list, 4);
  EXPECT_EQ(VarArrayHighBound(list, 1), 4);
  EXPECT_EQ(list.GetElement({1}).RawString(), "a");
  EXPECT_TRUE(list.GetElement({4}).IsEmpty());
  VarArrayRedim(list, 0);
  EXPECT_EQ(list.GetElement({0}).RawInteger(), 1);
  VarArrayRedim(list, -1); // empty
  EXPECT_EQ(VarArrayHighBound(list, 1), -1);

  Variant grid = VarArrayCreate({0, 1, 0, 2}, varVariant);
  grid.PutElement({1, 2}, 12);
  grid.PutElement({0, 1}, 1);
  VarArrayRedim(grid, 3); // the last dimension grows, elements stay where they were
  EXPECT_EQ(grid.GetElement({1, 2}).RawInteger(), 12);
  EXPECT_EQ(grid.GetElement({0, 1}).RawInteger(), 1);
  EXPECT_TRUE(grid.GetElement({1, 3}).IsEmpty());

  // An array stored in itself is a snapshot, not a cycle.
  Variant self = VarArrayOf({1});
  // The stored element is the array as it was before the store, so its own element 0 is still the
  // integer 1.
  self.PutElement({0}, self);
  EXPECT_TRUE(self.GetElement({0}).IsArray());
  EXPECT_EQ(self.GetElement({0}).GetElement({0}).RawInteger(), 1);

  // The index count must equal the dimension count. Bounds lists must have even length, with each
  // high bound at least low - 1. String elements are refused at creation, and so is a size of
  // about 2e9 × 2e9 elements.
  struct ErrorCase {
    const char* label;
    std::function<void()> call;
    const char* className;
  } errors[] = {
      {"index above",
       [&] {
         a.GetElement({4, 0});
       },
       "EVariantBadIndexError"},
      {"index below",
       [&] {
         a.GetElement({1, -2});
       },
       "EVariantBadIndexError"},
      {"index count", [&] { a.GetElement({1}); }, "EVariantBadIndexError"},
      {"dimension 0", [&] { VarArrayLowBound(a, 0); }, "EVariantBadIndexError"},
      {"dimension 3", [&] { VarArrayHighBound(a, 3); }, "EVariantBadIndexError"},
      {"not an array", [] { VarArrayLowBound(Variant(1), 1); }, "EVariantNotAnArrayError"},
      {"odd bounds", [] { VarArrayCreate({0}, varVariant); }, "EVariantArrayCreateError"},
      {"high below low-1",
       [] {
         VarArrayCreate({5, 3}, varVariant);
       },
       "EVariantArrayCreateError"},
      {"string elements",
       [] {
         VarArrayCreate({0, 1}, varString);
       },
       "EVariantArrayCreateError"},
      {"too large",
       [] {
         VarArrayCreate({0, 2000000000, 0, 2000000000}, varVariant);
       },
       "EVariantArrayCreateError"},
  };
  for (const ErrorCase& c : errors)
    EXPECT_EQ(RaisedClass(c.call), c.className) << c.label;
  // High = low - 1 gives an empty dimension, so {5, 4} is accepted while {5, 3} is not.
  EXPECT_EQ(VarArrayHighBound(VarArrayCreate({5, 4}, varVariant), 1), 4); // empty is allowed
  // A non-array reports 0 dimensions instead of raising, unlike the bound queries.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

namespace {

// A small automation object: property "Name", method "Add(a, b)".
class Calculator : public IDispatchLike {
public:
  // destroyed, when given, is set to true by the destructor, so a test can observe when the last
  // reference goes away.
  explicit Calculator(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Calculator() override {
    if (destroyed_) *destroyed_ = true;
  }
  // Names match case-insensitively through UpperCase: NAME is id 1, ADD id 2 and FAIL id 3. Any
  // other name gets DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
  DispatchResult GetIDOfName(const WideString& name, std::int32_t& id) override {
    AnsiString upper = UpperCase(WideToAnsi(name));
    id = upper == "NAME" ? 1 : upper == "ADD" ? 2 : upper == "FAIL" ? 3 : DISPID_UNKNOWN;
    return id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_DISPATCH_OK;
  }
  // A property put on id 1 stores the last argument, and any other call on id 1 returns the stored
  // name. Id 2 adds exactly two arguments through Variant addition. Every other id fills info when
  // given and reports DISP_E_EXCEPTION.
  DispatchResult Invoke(std::int32_t id, unsigned flags, std::vector<Variant>& args,
                        Variant* result, DispatchExceptionInfo* info) override {
    if (id == 1 && (flags & DISPATCH_PROPERTYPUT)) {
      name_ = args.back();
      return S_DISPATCH_OK;
    }
    if (id == 1) {
      if (result) *result = name_;
      return S_DISPATCH_OK;
    }
    if (id == 2) {
      if (args.size() != 2) return DISP_E_BADPARAMCOUNT;
      // result may be null when the caller wants no value, so it is written only when present.
      if (result) *result = args[0] + args[1];
      return S_DISPATCH_OK;
    }
    if (info) {
      info->Source = u"Calculator";
      info->Description = u"kaputt";
    }
    return DISP_E_EXCEPTION;
  }

private:
  // destroyed_ may be null, in which case nothing records the destruction.
  bool* destroyed_;
  Variant name_;
};

} // namespace

TEST(Variant, DispatchObjectsAreCalledByNameAndReferenceCounted) {
  bool destroyed = false;
  {
    // The Variant takes the raw Calculator pointer, and copies share it by reference count. Clear
    // on one copy must not destroy the object, while leaving the block must.
    Variant object(new Calculator(&destroyed));
    Variant copy = object;
    EXPECT_EQ(copy.Type(), varDispatch);
    // calc is borrowed from object and is used only while object still holds the calculator.
    IDispatchLike& calc = *object.AsDispatch();
    DispatchSetProperty(calc, "Name", "Rechner");
    EXPECT_EQ(DispatchGetProperty(calc, "name").RawString(), "Rechner");
    std::vector<Variant> args{2, 3};
    EXPECT_EQ(DispatchCallMethod(calc, "Add", args).RawInteger(), 5);
    // A dispatch object in arithmetic raises an invalid-op error.
    EXPECT_EQ(RaisedClass([&] { Variant(1) + copy; }), "EVariantInvalidOpError");

    // An unknown name fails in GetIDOfName and is reported as EOleError, with its code and the
    // name.
    try {
      DispatchGetProperty(calc, "Foo");
      ADD_FAILURE();
    } catch (const EOleError& e) {
      EXPECT_EQ(e.Message(), "OLE error 80020006: Foo: Unbekannter Name.");
    }
    // Fail maps to id 3, so Invoke fills the exception info, and the message carries Source and
    // Description.
    try {
      DispatchGetProperty(calc, "Fail");
      ADD_FAILURE();
    } catch (const EOleError& e) {
      EXPECT_EQ(e.Message(), "OLE error 80020009: Fail: Ausnahmefehler aufgetreten.\r\n"
                             "Source        ::  Calculator\r\n"
                             "Description ::  kaputt");
    }
    object.Clear();
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  // An Empty Variant yields a null dispatch pointer instead of raising as text does.
  EXPECT_EQ(Variant().AsDispatch(), nullptr);
}

TEST(Variant, CreateOleObjectByRegisteredName) {
  // RegisterOleClass maps a class name to a factory, and CreateOleObject finds it
  // case-insensitively, as "test.calculator" shows.
  RegisterOleClass("Test.Calculator", [] { return static_cast<IDispatchLike*>(new Calculator); });
  Variant object = CreateOleObject("test.calculator");
  std::vector<Variant> args{1.5, 1};
  // 1.5 + 1 goes through Variant addition inside Calculator and yields the double 2.5.
  EXPECT_EQ(DispatchCallMethod(*object.AsDispatch(), "ADD", args).AsDouble(), 2.5);
  UnRegisterOleClass("Test.Calculator");
  // After UnRegisterOleClass the lookup raises EOleSysError with a German message.
  try {
    CreateOleObject("Test.Calculator");
    ADD_FAILURE();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Ungültige Klassenzeichenfolge"));
  }
}
