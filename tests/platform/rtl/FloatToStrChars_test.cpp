// FloatToStrChars works out the 15 digits without the 18-digit step wherever that is provably the
// same; the general formatter (FloatToStrF, ffGeneral, 15 digits), which always takes that step,
// must give byte for byte the same text for every double. RP_FLOAT_SWEEP=<factor> multiplies the
// random sweeps for a one-off run in an optimised build.
#include "platform/rtl/Convert.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// ---- helpers ----------------------------------------------------------------------------------

int SweepFactor() {
  const char* factor = std::getenv("RP_FLOAT_SWEEP");
  return factor != nullptr && std::atoi(factor) > 0 ? std::atoi(factor) : 1;
}

std::string Text(double value) {
  char out[FloatToStrCapacity];
  return std::string(out, FloatToStrChars(value, out));
}

// Compares value and its negative; stops the test at the first difference.
::testing::AssertionResult SameAsBefore(double value) {
  for (double v : {value, -value}) {
    const std::string now = Text(v);
    const AnsiString before = FloatToStrF(v, ffGeneral, 15, 0);
    if (now != before)
      return ::testing::AssertionFailure()
             << std::hexfloat << v << std::defaultfloat << ": \"" << now
             << "\", the general formatter \"" << before << '"';
  }
  return ::testing::AssertionSuccess();
}

double FromDecimal(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A value and its neighbours up to `steps` units in the last place on either side.
template <typename Check> void AroundValue(double value, int steps, Check&& check) {
  double below = value;
  double above = value;
  check(value);
  for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) {
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
    check(below);
    check(above);
  }
}

// Both separators: the German default and the point.
template <typename Body> void WithEachSeparator(Body&& body) {
  for (char separator : {',', '.'}) {
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = separator;
    body();
  }
}

} // namespace

// The texts themselves, as the platform shows them (German separator): layout borders, the
// double rounding (18 digits, then 15 halves up) and the extremes of the range.
TEST(FloatToStrChars, ShowsFifteenDigitsInThePlatformLayout) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {12345 / 7.0, "1763,57142857143"},
      {-1 / 3.0, "-0,333333333333333"},
      {2 / 3.0, "0,666666666666667"},
      {0.1 + 0.2, "0,3"},
      {1e-4 / 3, "3,33333333333333E-5"},
      {1.5e-4, "0,00015"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {123456789012345.6, "123456789012346"},
      {1e16 / 3, "3,33333333333333E15"},
      {0.000123456789012345678, "0,000123456789012346"},
      {std::numeric_limits<double>::max(), "1,79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
      {std::numeric_limits<double>::min(), "2,2250738585072E-308"},
      // 0.3000000000000000444...: 18 digits 300000000000000044, nothing to round.
      {0.30000000000000004, "0,3"},
      // Exactly 5.99362219957858499697... and 80757857574.59934997...: the 18 digits end in
      // 500, and the halves-up rounding to 15 goes up where a single rounding would not.
      {5.993622199578585, "5,99362219957859"},
      {80757857574.59935, "80757857574,5994"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.value), c.text) << std::hexfloat << c.value;
    EXPECT_TRUE(SameAsBefore(c.value));
  }
}

// Powers of ten and the layout borders (1e15, 1e-4), the range limits of the exact integer
// arithmetic (about 1e-15, 1e-10, 1e17, 1e18, 1.7e38), halves of the 15th digit and whole
// numbers with a half, each with neighbours.
TEST(FloatToStrChars, MatchesTheGeneralFormatterAtTheBorders) {
  std::vector<double> values = {std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                0.0,
                                1e15 - 0.125,
                                1e15 + 0.125,
                                4503599627370495.5,
                                9007199254740993.0,
                                0.5,
                                0.125,
                                1.7e38,
                                3.4e38};
  for (int exponent = -325; exponent <= 309; ++exponent) {
    values.push_back(FromDecimal("1e" + std::to_string(exponent)));
    values.push_back(FromDecimal("9.99999999999999e" + std::to_string(exponent)));
    values.push_back(FromDecimal("9.999999999999995e" + std::to_string(exponent)));
    values.push_back(FromDecimal("1.000000000000005e" + std::to_string(exponent)));
    values.push_back(FromDecimal("1.234567890123455e" + std::to_string(exponent)));
    values.push_back(FromDecimal("1.2345678901234549995e" + std::to_string(exponent)));
  }
  for (int exponent = -1074; exponent <= 1023; ++exponent)
    values.push_back(std::ldexp(1.0, exponent));
  WithEachSeparator([&] {
    for (double value : values)
      AroundValue(value, 4, [](double v) { ASSERT_TRUE(SameAsBefore(v)); });
  });
}

// Random bit patterns cover every exponent, subnormals included, at the rate they occur; the
// second half keeps to the magnitudes of prices and measures (1e-12 to 1e20), where the digits
// are worked out without the 18-digit step.
TEST(FloatToStrChars, MatchesTheGeneralFormatterForRandomBitPatterns) {
  std::mt19937_64 random(20261212);
  const int count = 200000 * SweepFactor();
  WithEachSeparator([&] {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(SameAsBefore(std::bit_cast<double>(random())));
      const std::uint64_t biased = 1023 - 40 + random() % 108; // 2^-40 to 2^67
      ASSERT_TRUE(SameAsBefore(
          std::bit_cast<double>((biased << 52) | (random() & ((std::uint64_t{1} << 52) - 1)))));
    }
  });
}

// Decimals of 1 to 17 significant digits at every decimal exponent: the numbers people type and
// workbooks store, and the values whose 16th to 18th digits sit right at a rounding threshold.
TEST(FloatToStrChars, MatchesTheGeneralFormatterForDecimalsOfEveryLength) {
  std::mt19937_64 random(7919);
  const int count = 150000 * SweepFactor();
  for (int i = 0; i < count; ++i) {
    const int length = 1 + static_cast<int>(random() % 17);
    std::string text;
    for (int d = 0; d < length; ++d)
      text.push_back(static_cast<char>('0' + random() % 10));
    const int exponent =
        i % 2 ? static_cast<int>(random() % 640) - 330 : static_cast<int>(random() % 40) - 25;
    text += "e" + std::to_string(exponent);
    AroundValue(FromDecimal(text), 1, [](double v) { ASSERT_TRUE(SameAsBefore(v)); });
    if (HasFatalFailure()) return;
  }
  // 15 digits followed by a tail at the halves-up threshold of the double rounding.
  const char* tails[] = {"5", "4995", "49949", "49950001", "4994999999", "499", "5001", "9995"};
  for (int i = 0; i < count / 4; ++i) {
    std::string text = std::to_string(100000000000000ull + random() % 900000000000000ull);
    text += tails[random() % std::size(tails)];
    const int exponent = static_cast<int>(random() % 80) - 50;
    text += "e" + std::to_string(exponent);
    AroundValue(FromDecimal(text), 2, [](double v) { ASSERT_TRUE(SameAsBefore(v)); });
    if (HasFatalFailure()) return;
  }
}

// Quotients as a sheet computes them and prices with a few decimals (the short road before).
TEST(FloatToStrChars, MatchesTheGeneralFormatterForQuotientsAndPrices) {
  WithEachSeparator([] {
    for (std::uint64_t r = 0; r < 100003; ++r) {
      ASSERT_TRUE(SameAsBefore(static_cast<double>((r * 7919) % 100003) / 7.0));
      ASSERT_TRUE(SameAsBefore(static_cast<double>(r * 37 + 1250) / 100.0));
      ASSERT_TRUE(SameAsBefore(static_cast<double>(r * 7) / 10000.0 + 99999999.0));
    }
  });
}
