/*
 * Tests the runtime's number and text conversions under the default format settings. As the
 * expectations show, these use ',' for decimals, '.' for thousands and a euro sign after amounts,
 * and report errors as EConvertError with German messages in 1252. The cases cover integer syntax,
 * float parsing and printing, FormatFloat pictures, the four-decimal Currency type, booleans and
 * Format directives. Tests that change FormatSettings() do so under a FormatSettingsGuard. The
 * second half checks FloatToStr against a reference built on std::to_chars, over edge values and
 * seeded random values, and checks that text-to-float parsing gives the same bits as
 * std::from_chars.
 */
#include "platform/rtl/Convert.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <random>
#include <string>
#include <vector>

namespace {

// Expects EConvertError with exactly this (UTF-8 written) message.
template <typename F> void ExpectConvertError(F&& f, const char* utf8Message) {
  // An exception of any other type is not caught here, so it still fails the test.
  try {
    f();
    ADD_FAILURE() << "no EConvertError for " << utf8Message;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi(utf8Message));
  }
}

} // namespace

TEST(Convert, StrToIntAcceptsThePlatformSyntaxOnly) {
  // Hex takes a '$' or "0x" prefix and may fill all 32 bits ("$FFFFFFFF" gives -1), but 33 bits
  // are refused. Decimal input must fit int32 exactly. A leading space is accepted and a trailing
  // one is not.
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"42", true, 42},
      {"  -17", true, -17},
      {"+5", true, 5},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"12 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1a", false, 0},
      {"1,5", false, 0},
      {"$1FFFFFFFF", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = -99;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    // The default comes back for exactly the texts that TryStrToInt refuses.
    EXPECT_EQ(StrToIntDef(c.text, -7), c.ok ? c.value : -7) << c.text;
  }
  ExpectConvertError([] { StrToInt("abc"); }, "'abc' ist kein gültiger Integerwert");
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(StrToInt64("$FFFFFFFFFF"), 0xFFFFFFFFFFLL);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(Convert, IntegerTexts) {
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToStr(std::int64_t{1} << 40), "1099511627776");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The width is only a minimum: -1 still prints all eight hex digits of its 32-bit pattern.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF"); // 32-bit values print as their unsigned pattern
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
}

TEST(Convert, StrToFloatUsesTheDecimalSeparatorOnly) {
  // Only ',' marks decimals, and there are no thousands separators. Spaces on both sides are
  // accepted, and the whole and fraction parts may each be empty but not both. Underflow gives 0,
  // while overflow and "INF" are refused.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12,5", true, 12.5},    {" -0,25 ", true, -0.25}, {",5", true, 0.5},     {"3,", true, 3.0},
      {"1,5E3", true, 1500.0}, {"2e-2", true, 0.02},     {"1E-400", true, 0.0}, {"12.5", false, 0},
      {"1.000,5", false, 0},   {"1e", false, 0},         {"", false, 0},        {",", false, 0},
      {"1E400", false, 0},     {"INF", false, 0},        {"1,5x", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  ExpectConvertError([] { StrToFloat("12.5"); }, "'12.5' ist kein gültiger Gleitkommawert");
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);

  FormatSettingsGuard guard;
  // Switching the separator swaps which of the two texts is accepted.
  FormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(StrToFloat("12.5"), 12.5);
  EXPECT_THROW(StrToFloat("12,5"), EConvertError);
}

TEST(Convert, FloatToStrGeneralFormat) {
  // At most 15 significant digits are kept, so 0.1 + 0.2 prints "0,3". A value with the point more
  // than 15 digits after its first digit (1e15) or more than three zeros behind it (1e-5) takes
  // the exponent form, which has no '+' and no padding.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {1.5, "1,5"},
      {-2.5, "-2,5"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3.0, "0,333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1,5E20"},
      {0.0001, "0,0001"},
      {0.00001, "1E-5"},
      {-1.25e-7, "-1,25E-7"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(Convert, FloatToStrFFormats) {
  const AnsiString euro = Utf8ToAnsi("€");
  EXPECT_EQ(FloatToStrF(1234.567, ffFixed, 15, 2), "1234,57");
  // ffFixed drops the minus sign when the value rounds to zero. For ffExponent the third argument
  // is the number of significant digits and the fourth the minimum exponent digits.
  EXPECT_EQ(FloatToStrF(-0.004, ffFixed, 15, 2), "0,00");
  EXPECT_EQ(FloatToStrF(1234.567, ffNumber, 15, 2), "1.234,57");
  EXPECT_EQ(FloatToStrF(1234567.0, ffNumber, 15, 0), "1.234.567");
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1,235E+03");
  EXPECT_EQ(FloatToStrF(-0.00012, ffExponent, 3, 0), "-1,20E-4");
  // 21 digits exceed the precision of 15, so ffFixed falls back to the general format.
  EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2), "1E20"); // too many digits: general format
  EXPECT_EQ(FloatToStrF(1234.567, ffCurrency, 15, 2), "1.234,57 " + euro);
  EXPECT_EQ(FloatToStrF(-1234.567, ffCurrency, 15, 2), "-1.234,57 " + euro);

  // The load-time forced layout: amount followed directly by " €", minus in front.
  FormatSettingsGuard guard;
  FormatSettings().CurrencyFormat = 1;
  FormatSettings().NegCurrFormat = 5;
  FormatSettings().CurrencyString = " " + euro;
  EXPECT_EQ(FloatToStrF(5, ffCurrency, 15, 2), "5,00 " + euro);
  EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2), "-5,00 " + euro);
  FormatSettings().NegCurrFormat = 15;
  // Layout 15 puts the amount in parentheses and adds its own space, and the currency string
  // brings a second one, hence two spaces.
  EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 0), "(5  " + euro + ")");
}

TEST(Convert, FormatFloatPictures) {
  // '0' forces a digit and '#' is optional. A ',' turns on thousands grouping and '.' places the
  // decimal point. Quoted text is copied as it stands. Sections separated by ';' are
  // positive;negative;zero, and the choice of section is made after rounding. Rounding goes half
  // away from zero on the double's exact value. With "E-" the exponent sign is written only for
  // negative exponents, and the zeros after E set its minimum digits.
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"#", 0, ""},
      {"0.0000", 95, "95,0000"},
      {"0", 2.5, "3"}, // halves away from zero
      {"0", -2.5, "-3"},
      {"0.00", 0.125, "0,13"},
      {"0.00", 2.675, "2,67"}, // the binary value lies below the half
      {"0.00", -0.001, "0,00"},
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0", 999.5, "1.000"},
      {"#.##", 0.5, ",5"},
      {"0.###", 1.5, "1,5"},
      {"000", 7, "007"},
      {"0-0", 12, "1-2"},
      {"\"EUR \"0", 5, "EUR 5"},
      {"'x'#'y'", 3, "x3y"},
      {"0.00;(0.00);\"null\"", -5, "(5,00)"},
      {"0.00;(0.00);\"null\"", 0, "null"},
      {"0.00;(0.00);\"null\"", 0.001, "null"}, // rounds to zero: zero section
      {"0.00;;\"null\"", -5, "-5,00"},         // empty negative section: first one with minus
      {"0.00E+00", 1234, "1,23E+03"},
      {"0.00E-00", 1234, "1,23E03"},
      {"0.00e+0", 0.000123, "1,23e-4"},
      {"00.0E+00", 1234, "12,3E+02"},
      {"0.00E+00", 0, "0,00E+00"},
      {"", 1.5, "1,5"},
      {";;\"null\"", -2.5, "-2,5"}, // empty positive section: the general format
      {";;\"null\"", 0, "null"},
      {"0", 1e20, "1E20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format;
}

TEST(Convert, FormatFloatFollowsForcedSeparators) {
  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = '\'';
  // The forced separators apply to output as well as to parsing.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1'234.50");
  EXPECT_EQ(FloatToStr(2.5), "2.5");
}

TEST(Convert, CurrencyTextsAndArithmetic) {
  // Currency keeps its value times 10000 in an int64: "12,5" is stored as 125000.
  Currency c = StrToCurr("12,5");
  EXPECT_EQ(c.Value, 125000);
  EXPECT_EQ(CurrToStr(c), "12,5");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-1)), "-0,0001");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(std::numeric_limits<std::int64_t>::min())),
            "-922337203685477,5808");
  // Parsing rounds half to even at the fourth decimal. 1,23455 rounds up to the even 12346, and
  // 1,23465 rounds down to the same 12346.
  EXPECT_EQ(StrToCurr("1,23455").Value, 12346); // halves to even at four decimals
  EXPECT_EQ(StrToCurr("1,23465").Value, 12346);
  EXPECT_EQ(CurrToStrF(c, ffFixed, 2), "12,50");
  EXPECT_EQ(CurrToStrF(Currency::FromInt(1234567), ffNumber, 2), "1.234.567,00");
  // Formatting rounds half away from zero instead: raw 150 is 0.015 and gives "0,02", and raw -149
  // is -0.0149 and gives "-0,01".
  EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(150)), "0,02"); // 0.015: halves away from zero
  EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(-149)), "-0,01");
  EXPECT_THROW(StrToCurr("1e300"), EConvertError);

  // 1.5 × 1.5 = 2.25, stored as raw 22500. 1 / 3 truncates to 0.3333, stored as raw 3333.
  EXPECT_EQ(CurrencyMultiply(Currency::FromRaw(15000), Currency::FromRaw(15000)).Value, 22500);
  EXPECT_EQ(CurrencyDivide(Currency::FromInt(1), Currency::FromInt(3)).Value, 3333);
  EXPECT_THROW(CurrencyDivide(Currency::FromInt(1), Currency{}), EZeroDivide);
  EXPECT_THROW(CurrencyAdd(Currency::FromRaw(std::numeric_limits<std::int64_t>::max()),
                           Currency::FromRaw(1)),
               EOverflow);
}

TEST(Convert, Booleans) {
  // Without the second argument the text is numeric ("-1"). Parsing accepts true and false in any
  // letter case, and also numbers, where any nonzero value (even "2,5") counts as true.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_FALSE(StrToBool("FALSE"));
  EXPECT_TRUE(StrToBool("-1"));
  EXPECT_TRUE(StrToBool("2,5"));
  EXPECT_FALSE(StrToBool("0"));
  ExpectConvertError([] { StrToBool("ja"); }, "'ja' ist kein gültiger boolescher Wert");
}

TEST(Convert, FormatDirectives) {
  const AnsiString euro = Utf8ToAnsi("€");
  struct Case {
    const char* format;
    std::vector<TVarRec> args;
    AnsiString text;
  } cases[] = {
      {"%d", {42}, "42"},
      {"[%5d|%-5d]", {42, 42}, "[   42|42   ]"},
      {"%.3d", {-5}, "-005"},
      {"%d", {std::int64_t{1} << 40}, "1099511627776"},
      {"%u", {-1}, "4294967295"},
      {"%x|%.4X", {255, 10}, "FF|000A"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%s-%s", {"a", AnsiString("b")}, "a-b"},
      {"%.2s|%4s", {"abc", "x"}, "ab|   x"},
      {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
      {"%*d|%-*.*f", {5, 42, 6, 1, 2.25}, "   42|2,3   "},
      {"%f", {1.5}, "1,50"},
      {"%.0f", {0.5}, "1"},
      {"%n", {1234567.891}, "1.234.567,89"},
      {"%m", {5.0}, "5,00 " + euro},
      {"%m", {Currency::FromRaw(-12345)}, "-1,23 " + euro},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {-0.5}, "-5,00E-001"},
      {"%g|%g", {0.5, 1e20}, "0,5|1E020"},
      {"100%%", {}, "100%"},
      {"%s", {'x'}, "x"},
      {"%s", {WideString(u"\u00e4")}, Utf8ToAnsi("ä")},
      {"%s|%d|%f", {Variant(Null()), Variant("7"), Variant(2)}, "|7|2,00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.format, c.args), c.text) << c.format;
  // The braced-list overload builds the TVarRec arguments in place.
  EXPECT_EQ(Format("%d-%s", {7, "x"}), "7-x");

  // Texts are never cut to 255 characters.
  AnsiString long300(300, 'q');
  EXPECT_EQ(Format("%s", {long300}), long300);
  EXPECT_EQ(Format("<%s>", {long300}).size(), 302u);

  ExpectConvertError([] { Format("%d", {"x"}); },
                     "Format '%d' ungültig oder nicht kompatibel mit Argument");
  ExpectConvertError([] { Format("%s", {1.5}); },
                     "Format '%s' ungültig oder nicht kompatibel mit Argument");
  ExpectConvertError([] { Format("a%d%d", {1}); }, "Kein Argument für Format 'a%d%d'");
  ExpectConvertError([] { Format("%f", {5}); },
                     "Format '%f' ungültig oder nicht kompatibel mit Argument");
  ExpectConvertError([] { Format("%c", {1}); },
                     "Format '%c' ungültig oder nicht kompatibel mit Argument");
  // A '%' at the end of the format and a non-integer argument for '*' both raise EConvertError.
  EXPECT_THROW(Format("abc%", {}), EConvertError);
  EXPECT_THROW(Format("%*d", {"x", 1}), EConvertError);
}

// ---- FloatToStr against the straightforward conversion it replaced ------------------------------
namespace {

// The former FloatToStr, kept as the reference: the first 18 significant digits from to_chars,
// rounded half up to 15, trailing zeros dropped, and the general layout.
AnsiString ReferenceFloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  char buffer[64];
  // Precision 17 in scientific form gives 18 significant digits, such as
  // "1.23450000000000000e+03".
  auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                               std::chars_format::scientific, 17);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::size_t ePos = text.find('e');
  std::string raw;
  for (std::size_t i = 0; i < ePos; ++i)
    if (text[i] != '.') raw.push_back(text[i]);
  std::string_view expText = text.substr(ePos + 1);
  if (expText[0] == '+') expText.remove_prefix(1);
  int exponent10 = 0;
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent10);
  // point is the position of the decimal point after the first digit: for 1234.5 the exponent is 3
  // and point is 4.
  int point = exponent10 + 1;
  std::string digits = raw.substr(0, 15);
  // The 16th digit decides the rounding, and a carry runs through the nines. For
  // 999999999999999.9, all 15 nines turn into zeros, a '1' is put in front and point becomes 16,
  // so the result prints as "1E15".
  if (raw[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
      digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      digits[static_cast<std::size_t>(i)]++;
    } else {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }
  while (digits.back() == '0')
    digits.pop_back();
  const char decimal = FormatSettings().DecimalSeparator;
  AnsiString out = value < 0 ? "-" : "";
  // For 0.0001 the exponent is -4 and point is -3. That is still plain layout: "0," followed by
  // three zeros and "1".
  if (point > 15 || point < -3) {
    out += digits[0];
    if (digits.size() > 1) out += decimal + digits.substr(1);
    out += "E" + std::to_string(point - 1);
  } else if (point <= 0) {
    out +=
        "0" + std::string(1, decimal) + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    std::string whole = digits.substr(0, static_cast<std::size_t>(point));
    // Pads with zeros when the kept digits end before the decimal point, for example one digit "1"
    // with point 3 gives "100".
    whole.resize(static_cast<std::size_t>(point), '0');
    out += whole;
    if (digits.size() > static_cast<std::size_t>(point))
      out += decimal + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// All 18 significant digits as to_chars gives them, in the layout of ffExponent with precision
// 18: every other float format is made from these digits.
AnsiString ReferenceExponent18(double value) {
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                               std::chars_format::scientific, 17);
  std::string text(buffer, written.ptr);
  std::size_t ePos = text.find('e');
  // signbit is used rather than a comparison, so a negative zero would also get its minus sign.
  // The exponent always carries a sign and has no padding, for example "E+3".
  AnsiString out = std::signbit(value) ? "-" : "";
  out += text[0];
  out += FormatSettings().DecimalSeparator;
  out += text.substr(2, ePos - 2);
  int exponent10 = std::stoi(text.substr(ePos + 1));
  out += (exponent10 < 0 ? "E-" : "E+") + std::to_string(std::abs(exponent10));
  return out;
}

double FromDecimalText(const std::string& text) {
  double value = 0;
  // When the text is out of the range of double, from_chars leaves value unchanged, so such texts
  // give 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The values where a fast path could part from the reference: zero and the special values, the
// layout switches at 1e15 and 1e-4/1e-5, powers of ten and their neighbours, rounding at the 15th
// digit (16th to 18th digits around 500), exact ties at the 18th digit (powers of two), integers
// beyond 2^53, subnormals and the ends of the range.
std::vector<double> EdgeValues() {
  std::vector<double> values = {
      0.0,
      -0.0,
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::nextafter(std::numeric_limits<double>::min(), 0.0),
      999999999999999.0,
      999999999999999.4,
      999999999999999.5,
      999999999999999.9,
      1e15 - 0.5,
      1e15 + 1,
      1e15 + 2,
      9007199254740993.0,
      18446744073709551616.0,
      0.0001,
      0.00001,
      0.000099999999999999,
      0.00009999999999999999,
      0.1 + 0.2,
      1.0 / 3.0,
      2.0 / 3.0,
      1.0 / 7.0,
  };
  // Each power of ten from 1e-330 to 1e310 is added with its two neighbours. Texts beyond the
  // range of double give 0 and its upper neighbour, the smallest subnormal.
  for (int e = -330; e <= 310; ++e) {
    double p = FromDecimalText("1e" + std::to_string(e));
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
  }
  // Small odd multiples of every power of two from 2^-1074 to 2^1023 are exact binary values whose
  // decimal expansions end in 5, so they test exact ties.
  for (int e = -1074; e <= 1023; ++e)
    for (double m : {1.0, 3.0, 5.0, 7.0})
      values.push_back(std::ldexp(m, e));
  // 15 digits followed by a tail that sits at or next to the rounding point.
  const char* tails[] = {"5", "49", "499", "4999", "49995", "4999999", "50000001", "5001", "9999"};
  const char* heads[] = {"123456789012345", "999999999999999", "100000000000000", "314159265358979",
                         "500000000000000"};
  for (const char* head : heads)
    for (const char* tail : tails)
      for (int e : {-20, -16, -5, -4, 0, 3, 10, 14, 15, 16, 30, 300})
        values.push_back(FromDecimalText(std::string(head) + tail + "e" + std::to_string(e - 15)));
  std::size_t count = values.size();
  // Adds a negated copy of every value, including the NaNs and the zeros.
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(-values[i]);
  return values;
}

} // namespace

TEST(Convert, FloatToStrMatchesTheReferenceOnEdgeValues) {
  for (double value : EdgeValues()) {
    // hexfloat shows the exact bits of a failing value. ASSERT stops the test at the first
    // mismatch.
    ASSERT_EQ(FloatToStr(value), ReferenceFloatToStr(value)) << std::hexfloat << value;
    if (std::isfinite(value) && value != 0) {
      ASSERT_EQ(FloatToStrF(value, ffExponent, 18, 0), ReferenceExponent18(value))
          << std::hexfloat << value;
    }
  }
  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = '.';
  // Repeats a few values with '.' to show that the separator from the settings is used in both
  // conversions.
  for (double value : {1.5, -0.001, 1.25e-7, 1e15 + 2, 123456.7890123})
    EXPECT_EQ(FloatToStr(value), ReferenceFloatToStr(value)) << value;
}

TEST(Convert, FloatToStrMatchesTheReferenceOnRandomValues) {
  // The fixed seed makes any failure reproducible.
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> places(0, 6);
  std::uniform_int_distribution<int> exponents(-25, 25);
  const double scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  for (int i = 0; i < 200000; ++i) {
    double values[] = {
        // any bit pattern: the whole range, subnormals included
        std::bit_cast<double>(random()),
        // prices and measures: few decimals, as workbooks hold them
        static_cast<double>(random() % 100000000) / scales[places(random)],
        // integers up to 2^64
        static_cast<double>(random() >> (random() % 64)),
        // full-precision values of ordinary size, like quotients
        std::ldexp(static_cast<double>(random() >> 11), exponents(random) - 53),
    };
    for (double value : values) {
      ASSERT_EQ(FloatToStr(value), ReferenceFloatToStr(value)) << std::hexfloat << value;
      // The 18-digit form is checked only on every fourth iteration.
      if (std::isfinite(value) && value != 0 && i % 4 == 0) {
        ASSERT_EQ(FloatToStrF(value, ffExponent, 18, 0), ReferenceExponent18(value))
            << std::hexfloat << value;
      }
    }
  }
}

// Short numbers take an exact shortcut (in StrToFloat and in a text variant's AsDouble); every
// text must still give the double that a full decimal conversion gives, bit for bit, on both
// sides of the shortcut's limits (15 digits, powers of ten up to 22).
TEST(Convert, TextToFloatMatchesTheFullConversion) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    int digitCount = 1 + static_cast<int>(random() % 18);
    std::string digits;
    for (int k = 0; k < digitCount; ++k)
      digits.push_back(static_cast<char>('0' + random() % 10));
    // point splits the digits into a whole part and a fraction, and either part may end up empty,
    // for example ",5" or "12".
    int point = static_cast<int>(random() % (digits.size() + 1));
    std::string whole = digits.substr(0, static_cast<std::size_t>(point));
    std::string fraction = digits.substr(static_cast<std::size_t>(point));
    std::string exponent;
    if (random() % 3 == 0) exponent = "E" + std::to_string(static_cast<int>(random() % 61) - 30);
    std::string sign = random() % 4 == 0 ? "-" : "";
    if (whole.empty() && fraction.empty()) whole = "0";
    AnsiString text = sign + whole + (fraction.empty() ? "" : "," + fraction) + exponent;
    // The same number in from_chars syntax: '.' for the point and "0" in front of an empty whole
    // part.
    std::string neutral =
        sign + (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction) + exponent;
    double expected = 0;
    std::from_chars(neutral.data(), neutral.data() + neutral.size(), expected);
    double parsed = 0;
    ASSERT_TRUE(TryStrToFloat(text, parsed)) << text;
    // Comparing bits rather than values also tells "-0" from "0" and catches a last-bit
    // difference.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(expected)) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(Variant(text).AsDouble()),
              std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

// Whole numbers and numbers of up to four decimals take a short road: around its limits (1e11,
// 1e15, four against five decimals, ten-thousandths that round to the next one) it must print
// what the reference prints, and FloatToStrChars what FloatToStr returns.
TEST(Convert, FloatToStrShortDecimalsMatchTheReference) {
  std::vector<double> values = {0.0001,
                                0.0002,
                                0.00015,
                                0.00005,
                                0.1,
                                0.5,
                                0.9999,
                                0.99995,
                                1.05,
                                12.87,
                                99999999999.9999,
                                100000000000.0001,
                                1e11 - 0.5,
                                1e11 + 0.5,
                                999999999999999.0,
                                1e15 - 0.125,
                                1e15,
                                4503599627370495.5,
                                123.45675,
                                7.0 / 2,
                                0.1 + 0.2,
                                1234.5678,
                                5e-5,
                                12345678901.2345};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const double scale[] = {1, 10, 100, 1000, 10000, 100000};
    // units lie below 2e15. Divided by 10^(i%6), they give values with up to five decimals around
    // the limits listed above, and each is also taken together with its next-lower neighbour.
    const auto units = static_cast<double>(random() % 2000000000000000ull);
    values.push_back(units / scale[i % 6]);
    values.push_back(std::nextafter(units / scale[i % 6], 0.0));
  }
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(-values[i]);
  for (double value : values) {
    ASSERT_EQ(FloatToStr(value), ReferenceFloatToStr(value)) << std::hexfloat << value;
    char out[FloatToStrCapacity];
    // FloatToStrChars writes into a buffer of FloatToStrCapacity chars and returns the length it
    // wrote.
    ASSERT_EQ(std::string_view(out, FloatToStrChars(value, out)), FloatToStr(value));
  }
}
