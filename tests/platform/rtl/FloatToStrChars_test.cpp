// FloatToStrChars works out the 15 digits without the 18-digit step wherever that is provably the
// same; the former implementation (kept below as the reference) must give byte for byte the same
// text for every double. RP_FLOAT_SWEEP=<factor> multiplies the random sweeps for a one-off run
// in an optimised build.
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

// ---- the former implementation ----------------------------------------------------------------
namespace reference {

constexpr std::uint64_t kTenTo17 = 100000000000000000ull;
constexpr std::uint64_t kTenTo18 = 1000000000000000000ull;

using Uint128 = unsigned __int128;

template <std::size_t Count> constexpr std::array<Uint128, Count> PowersOf(unsigned base) {
  std::array<Uint128, Count> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < Count; ++i)
    powers[i] = powers[i - 1] * base;
  return powers;
}
constexpr auto kPowersOf5 = PowersOf<33>(5);
constexpr auto kPowersOf10 = PowersOf<39>(10);

struct Digits18 {
  std::uint64_t digits = 0;
  int exponent10 = 0;
};

bool ExactDigits18(double magnitude, Digits18& out) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52) & 0x7FF;
  if (biased == 0 || biased == 0x7FF) return false;
  std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int binaryExponent = biased - 1075;
  int exponent10 = ((binaryExponent + 52) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int scale = 17 - exponent10;
    Uint128 quotient = 0;
    int againstHalf = -1;
    if (scale >= 0) {
      if (scale >= static_cast<int>(kPowersOf5.size())) return false;
      Uint128 product =
          static_cast<Uint128>(mantissa) * kPowersOf5[static_cast<std::size_t>(scale)];
      int shift = -(scale + binaryExponent);
      if (shift <= 0) {
        if (shift < -10) return false;
        quotient = product << -shift;
      } else {
        if (shift >= 127) return false;
        quotient = product >> shift;
        Uint128 rest = product - (quotient << shift);
        Uint128 half = Uint128{1} << (shift - 1);
        againstHalf = rest < half ? -1 : (rest == half ? 0 : 1);
      }
    } else {
      if (-scale >= static_cast<int>(kPowersOf10.size()) || binaryExponent < 0 ||
          binaryExponent > 74)
        return false;
      Uint128 numerator = static_cast<Uint128>(mantissa) << binaryExponent;
      Uint128 divisor = kPowersOf10[static_cast<std::size_t>(-scale)];
      quotient = numerator / divisor;
      Uint128 twiceRest = (numerator - quotient * divisor) * 2;
      againstHalf = twiceRest < divisor ? -1 : (twiceRest == divisor ? 0 : 1);
    }
    if (quotient < kTenTo17) {
      --exponent10;
      continue;
    }
    if (quotient >= kTenTo18) {
      ++exponent10;
      continue;
    }
    if (againstHalf == 0) return false;
    out.digits = static_cast<std::uint64_t>(quotient) + (againstHalf > 0 ? 1 : 0);
    out.exponent10 = exponent10;
    if (out.digits == kTenTo18) {
      out.digits = kTenTo17;
      ++out.exponent10;
    }
    return true;
  }
  return false;
}

Digits18 SignificantDigits18(double magnitude) {
  Digits18 result;
  if (ExactDigits18(magnitude, result)) return result;
  char buffer[40];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::size_t ePos = text.find('e');
  for (std::size_t i = 0; i < ePos; ++i)
    if (text[i] != '.') result.digits = result.digits * 10 + static_cast<unsigned>(text[i] - '0');
  std::string_view expText = text.substr(ePos + 1);
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), result.exponent10);
  return result;
}

std::string FloatToStrChars(double value) {
  char out[FloatToStrCapacity];
  if (!std::isfinite(value)) return FloatToStrF(value, ffGeneral, 15, 0);
  if (value == 0) return "0";
  constexpr std::uint64_t kTenTo14 = 100000000000000ull;
  constexpr std::uint64_t kTenTo15 = 1000000000000000ull;
  char* end = out;
  if (value < 0) *end++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude < 1e15) {
    const auto integer = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(integer) == magnitude)
      return std::string(out, std::to_chars(end, out + FloatToStrCapacity, integer).ptr);
    const auto units = static_cast<std::uint64_t>(magnitude * 1e4 + 0.5);
    if (magnitude < 1e11 && static_cast<double>(units) / 1e4 == magnitude) {
      const char decimal = FormatSettings().DecimalSeparator;
      const auto whole = units / 10000;
      auto fraction = static_cast<unsigned>(units % 10000);
      int places = 4;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
      }
      end = std::to_chars(end, out + FloatToStrCapacity, whole).ptr;
      *end++ = decimal;
      char* last = end + places;
      for (char* at = last; at != end;) {
        *--at = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      return std::string(out, last);
    }
  }
  const char decimal = FormatSettings().DecimalSeparator;
  Digits18 significant = SignificantDigits18(magnitude);
  std::uint64_t digits15 = significant.digits / 1000;
  int point = significant.exponent10 + 1;
  if (significant.digits % 1000 >= 500 && ++digits15 == kTenTo15) {
    digits15 = kTenTo14;
    ++point;
  }
  int count = 15;
  if (digits15 % 10 == 0)
    for (auto [power, zeros] :
         {std::pair{std::uint64_t{100000000}, 8}, std::pair{std::uint64_t{10000}, 4},
          std::pair{std::uint64_t{100}, 2}, std::pair{std::uint64_t{10}, 1}}) {
      if (digits15 % power == 0) {
        digits15 /= power;
        count -= zeros;
      }
    }
  char digits[15];
  std::to_chars(digits, digits + sizeof digits, digits15);
  if (point > 15 || point < -3) {
    *end++ = digits[0];
    if (count > 1) {
      *end++ = decimal;
      end = std::copy(digits + 1, digits + count, end);
    }
    *end++ = 'E';
    int shown = point - 1;
    if (shown < 0) {
      *end++ = '-';
      shown = -shown;
    }
    end = std::to_chars(end, out + FloatToStrCapacity, shown).ptr;
  } else if (point <= 0) {
    *end++ = '0';
    *end++ = decimal;
    end = std::fill_n(end, -point, '0');
    end = std::copy(digits, digits + count, end);
  } else {
    for (int i = 0; i < point; ++i)
      *end++ = i < count ? digits[i] : '0';
    if (count > point) {
      *end++ = decimal;
      end = std::copy(digits + point, digits + count, end);
    }
  }
  return std::string(out, end);
}

} // namespace reference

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
    const std::string before = reference::FloatToStrChars(v);
    if (now != before)
      return ::testing::AssertionFailure() << std::hexfloat << v << std::defaultfloat << ": \""
                                           << now << "\", formerly \"" << before << '"';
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
TEST(FloatToStrChars, MatchesTheFormerTextAtTheBorders) {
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
TEST(FloatToStrChars, MatchesTheFormerTextForRandomBitPatterns) {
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
TEST(FloatToStrChars, MatchesTheFormerTextForDecimalsOfEveryLength) {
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
TEST(FloatToStrChars, MatchesTheFormerTextForQuotientsAndPrices) {
  WithEachSeparator([] {
    for (std::uint64_t r = 0; r < 100003; ++r) {
      ASSERT_TRUE(SameAsBefore(static_cast<double>((r * 7919) % 100003) / 7.0));
      ASSERT_TRUE(SameAsBefore(static_cast<double>(r * 37 + 1250) / 100.0));
      ASSERT_TRUE(SameAsBefore(static_cast<double>(r * 7) / 10000.0 + 99999999.0));
    }
  });
}
