#include "platform/rtl/NumberText.h"
#include "platform/rtl/NumberDigits.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
namespace number_digits {

// Decimal digits through to_chars: never the C library's locale-dependent printf family.
std::string DecimalText(long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
std::string DecimalText(std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// ---- the first 18 significant digits ----------------------------------------------------------
// Every conversion starts from the value's first 18 significant digits, correctly rounded (as the
// platform's decimal conversion of an extended value gives them), and rounds those again to the
// wanted precision. That double rounding is kept on purpose: a value whose digits after the 15th
// run from 4995 up to 4999... rounds up at 15 digits, as on the platform.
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
// 2^53 x 5^32 still fits in 128 bits; 10^38 is the largest power of ten that does.
constexpr auto kPowersOf5 = PowersOf<33>(5);
constexpr auto kPowersOf10 = PowersOf<39>(10);

// digits in [10^17, 10^18): the magnitude is digits x 10^(exponent10 - 17).
struct Digits18 {
  std::uint64_t digits = 0;
  int exponent10 = 0;
};

// Exact integer arithmetic for normal magnitudes from about 1e-15 to 1.7e38, which covers the
// numbers of prices and workbooks; false for the rest and for an exact tie at the 18th digit.
bool ExactDigits18(double magnitude, Digits18& out) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52) & 0x7FF;
  if (biased == 0 || biased == 0x7FF) return false;
  std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int binaryExponent = biased - 1075; // magnitude = mantissa x 2^binaryExponent
  // floor(log10(2^(binaryExponent + 52))): the decimal exponent or one below it.
  int exponent10 = ((binaryExponent + 52) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int scale = 17 - exponent10; // magnitude x 10^scale has 18 integer digits
    Uint128 quotient = 0;
    int againstHalf = -1; // the dropped rest compared with half a unit of the last digit
    if (scale >= 0) {
      if (scale >= static_cast<int>(kPowersOf5.size())) return false;
      // magnitude x 10^scale = mantissa x 5^scale x 2^(scale + binaryExponent)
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
    // A tie is left to to_chars so that its tie rule decides, as it always has.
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

// magnitude: finite and above zero.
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

// Rounds raw significant digits (point after `exponent` digits) to `wanted` significant digits,
// halves away from zero, and strips trailing zeros.
void RoundDigits(FloatRec& rec, std::string_view raw, int wanted) {
  if (wanted <= 0) {
    // Only the first digit decides whether the value reaches one unit of the last place.
    if (wanted == 0 && !raw.empty() && raw[0] >= '5') {
      rec.Digits = "1";
      rec.Exponent += 1;
    } else {
      rec.Digits.clear();
    }
  } else {
    rec.Digits = raw.substr(0, static_cast<std::size_t>(wanted));
    if (static_cast<std::size_t>(wanted) < raw.size() &&
        raw[static_cast<std::size_t>(wanted)] >= '5') {
      int i = static_cast<int>(rec.Digits.size()) - 1;
      while (i >= 0 && rec.Digits[static_cast<std::size_t>(i)] == '9') {
        rec.Digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        rec.Digits[static_cast<std::size_t>(i)]++;
      } else {
        rec.Digits.insert(rec.Digits.begin(), '1');
        rec.Exponent += 1;
      }
    }
  }
  while (!rec.Digits.empty() && rec.Digits.back() == '0')
    rec.Digits.pop_back();
  if (rec.Digits.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

// The value is first taken to 18 significant digits and then rounded to
// min(precision, integer digits + decimals).
FloatRec FloatToDecimal(double value, int precision, int decimals) {
  FloatRec rec;
  if (std::isnan(value)) {
    rec.Nan = true;
    return rec;
  }
  rec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    rec.Infinite = true;
    return rec;
  }
  if (value == 0) {
    rec.Negative = false;
    return rec;
  }
  Digits18 significant = SignificantDigits18(std::fabs(value));
  char raw[18];
  std::to_chars(raw, raw + sizeof raw, significant.digits);
  rec.Exponent = significant.exponent10 + 1;
  precision = std::clamp(precision, 1, 18);
  long long wanted =
      std::min<long long>(precision, static_cast<long long>(rec.Exponent) + decimals);
  RoundDigits(rec, std::string_view(raw, sizeof raw),
              static_cast<int>(std::max<long long>(wanted, -1)));
  return rec;
}

// Currency digits are exact (up to 19); rounding as above.
FloatRec CurrencyToDecimal(Currency value, int decimals) {
  FloatRec rec;
  rec.Negative = value.Value < 0;
  std::uint64_t magnitude = rec.Negative ? 0 - static_cast<std::uint64_t>(value.Value)
                                         : static_cast<std::uint64_t>(value.Value);
  if (magnitude == 0) {
    rec.Negative = false;
    return rec;
  }
  std::string raw = DecimalText(magnitude);
  // The amount has four implied decimals.
  rec.Exponent = static_cast<int>(raw.size()) - 4;
  long long wanted = static_cast<long long>(rec.Exponent) + std::clamp(decimals, 0, 4);
  RoundDigits(rec, raw, static_cast<int>(std::max<long long>(wanted, -1)));
  return rec;
}

// ---- text building --------------------------------------------------------------------------
AnsiString DigitsBeforePoint(const FloatRec& rec) {
  if (rec.Exponent <= 0) return "0";
  AnsiString out;
  for (int i = 0; i < rec.Exponent; ++i)
    out.push_back(static_cast<std::size_t>(i) < rec.Digits.size()
                      ? rec.Digits[static_cast<std::size_t>(i)]
                      : '0');
  return out;
}

AnsiString DigitsAfterPoint(const FloatRec& rec, int count) {
  AnsiString out;
  for (int i = 0; i < count; ++i) {
    long long index = static_cast<long long>(rec.Exponent) + i;
    out.push_back(index >= 0 && static_cast<std::size_t>(index) < rec.Digits.size()
                      ? rec.Digits[static_cast<std::size_t>(index)]
                      : '0');
  }
  return out;
}

AnsiString GroupThousands(const AnsiString& digits) {
  char separator = FormatSettings().ThousandSeparator;
  if (separator == 0 || digits.size() <= 3) return digits;
  AnsiString out;
  std::size_t firstGroup = digits.size() % 3;
  if (firstGroup == 0) firstGroup = 3;
  out.append(digits, 0, firstGroup);
  for (std::size_t i = firstGroup; i < digits.size(); i += 3) {
    out.push_back(separator);
    out.append(digits, i, 3);
  }
  return out;
}

AnsiString ExponentText(int exponent, int minDigits, bool alwaysSign) {
  AnsiString out;
  if (exponent < 0)
    out.push_back('-');
  else if (alwaysSign)
    out.push_back('+');
  AnsiString digits = DecimalText(exponent < 0 ? -static_cast<long long>(exponent)
                                               : static_cast<long long>(exponent));
  if (static_cast<int>(digits.size()) < minDigits)
    out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  out += digits;
  return out;
}

AnsiString SpecialText(const FloatRec& rec) {
  if (rec.Nan) return "NAN";
  return rec.Negative ? "-INF" : "INF";
}

AnsiString GeneralText(const FloatRec& rec, int precision, int expDigits) {
  if (rec.IsZero()) return "0";
  AnsiString out;
  if (rec.Negative) out.push_back('-');
  char decimal = FormatSettings().DecimalSeparator;
  if (rec.Exponent > precision || rec.Exponent < -3) {
    out.push_back(rec.Digits[0]);
    if (rec.Digits.size() > 1) {
      out.push_back(decimal);
      out.append(rec.Digits, 1, std::string::npos);
    }
    out.push_back('E');
    out += ExponentText(rec.Exponent - 1, expDigits, false);
    return out;
  }
  if (rec.Exponent <= 0) {
    out += "0";
    out.push_back(decimal);
    out.append(static_cast<std::size_t>(-rec.Exponent), '0');
    out += rec.Digits;
    return out;
  }
  out += DigitsBeforePoint(rec);
  if (rec.Digits.size() > static_cast<std::size_t>(rec.Exponent)) {
    out.push_back(decimal);
    out.append(rec.Digits, static_cast<std::size_t>(rec.Exponent), std::string::npos);
  }
  return out;
}

AnsiString ExponentFormText(const FloatRec& rec, int precision, int expDigits) {
  AnsiString out;
  if (rec.Negative) out.push_back('-');
  out.push_back(rec.Digits.empty() ? '0' : rec.Digits[0]);
  if (precision > 1) {
    out.push_back(FormatSettings().DecimalSeparator);
    for (int i = 1; i < precision; ++i)
      out.push_back(static_cast<std::size_t>(i) < rec.Digits.size()
                        ? rec.Digits[static_cast<std::size_t>(i)]
                        : '0');
  }
  out.push_back('E');
  out += ExponentText(rec.IsZero() ? 0 : rec.Exponent - 1, expDigits, true);
  return out;
}

// Amount text without sign: integer digits (grouped when asked) and `decimals` decimals.
AnsiString AmountText(const FloatRec& rec, int decimals, bool thousands) {
  AnsiString out = DigitsBeforePoint(rec);
  if (thousands) out = GroupThousands(out);
  if (decimals > 0) {
    out.push_back(FormatSettings().DecimalSeparator);
    out += DigitsAfterPoint(rec, decimals);
  }
  return out;
}

AnsiString CurrencyText(const AnsiString& amount, bool negative) {
  const TFormatSettings& fs = FormatSettings();
  const AnsiString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
    case 0:
      return c + amount;
    case 1:
      return amount + c;
    case 2:
      return c + " " + amount;
    default:
      return amount + " " + c;
    }
  }
  switch (fs.NegCurrFormat) {
  case 0:
    return "(" + c + amount + ")";
  case 1:
    return "-" + c + amount;
  case 2:
    return c + "-" + amount;
  case 3:
    return c + amount + "-";
  case 4:
    return "(" + amount + c + ")";
  case 5:
    return "-" + amount + c;
  case 6:
    return amount + "-" + c;
  case 7:
    return amount + c + "-";
  case 8:
    return "-" + amount + " " + c;
  case 9:
    return "-" + c + " " + amount;
  case 10:
    return amount + " " + c + "-";
  case 11:
    return c + " " + amount + "-";
  case 12:
    return c + " -" + amount;
  case 13:
    return amount + "- " + c;
  case 14:
    return "(" + c + " " + amount + ")";
  default:
    return "(" + amount + " " + c + ")";
  }
}

// ---- parsing ----------------------------------------------------------------------------------
[[noreturn]] void RaiseConvert(const AnsiString& pattern, const AnsiString& text) {
  throw EConvertError(FormatErrorText(pattern, {text}));
}

// Val-like integer scan: blanks before, a sign, decimal digits or "$"/"0x"/"x" hexadecimal,
// nothing after. Hexadecimal values use the full unsigned width and wrap into the signed type.
template <typename Int> bool ScanInteger(std::string_view text, Int& value) {
  using Unsigned = std::make_unsigned_t<Int>;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  Unsigned accumulated = 0;
  const Unsigned limit = negative ? static_cast<Unsigned>(std::numeric_limits<Int>::max()) + 1u
                                  : static_cast<Unsigned>(std::numeric_limits<Int>::max());
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    if (hex) {
      if (accumulated > (std::numeric_limits<Unsigned>::max() >> 4)) return false;
      accumulated = static_cast<Unsigned>((accumulated << 4) | digit);
    } else {
      if (accumulated > (limit - digit) / 10) return false;
      accumulated = static_cast<Unsigned>(accumulated * 10u + digit);
    }
  }
  if (negative) accumulated = static_cast<Unsigned>(0u - accumulated);
  value = static_cast<Int>(accumulated);
  return true;
}

// The platform's text-to-float scan: blanks around, a sign, digits with the current decimal
// separator (no thousands separators), an optional exponent. Produces the number in a neutral
// spelling: sign, significant digits and the decimal exponent of the last digit.
struct ScannedNumber {
  bool negative = false;
  std::string digits;     // significant digits, no leading zeros; empty for zero
  long long exponent = 0; // value = digits x 10^exponent
  bool dropped = false;   // a non-zero digit beyond the 40 kept was dropped
};

bool ScanNumberText(std::string_view text, ScannedNumber& number) {
  constexpr std::size_t kKeptDigits = 40;
  char decimal = FormatSettings().DecimalSeparator;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number.negative = text[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  auto takeDigit = [&](char c, bool fraction) {
    anyDigit = true;
    if (number.digits.empty() && c == '0') {
      if (fraction) --number.exponent;
    } else if (number.digits.size() < kKeptDigits) {
      number.digits.push_back(c);
      if (fraction) --number.exponent;
    } else {
      if (!fraction) ++number.exponent;
      if (c != '0') number.dropped = true;
    }
  };
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    takeDigit(text[i++], false);
  if (i < text.size() && text[i] == decimal) {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      takeDigit(text[i++], true);
  }
  if (!anyDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    long long exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    number.exponent += negativeExponent ? -exponent : exponent;
  }
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i != text.size()) return false;
  while (!number.digits.empty() && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  if (number.digits.empty()) number.exponent = 0;
  return true;
}

bool ScanFloat(std::string_view text, double& value) {
  ScannedNumber number;
  if (!ScanNumberText(text, number)) return false;
  if (number.digits.empty()) {
    value = number.negative ? -0.0 : 0.0;
    return true;
  }
  // Up to 15 digits and a power of ten up to 22 are both exact doubles, so one multiplication or
  // division rounds correctly: the same double as the full conversion, without building a text.
  if (number.digits.size() <= 15 && number.exponent >= -22 && number.exponent <= 22) {
    static constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t digits = 0;
    for (char c : number.digits)
      digits = digits * 10 + static_cast<unsigned>(c - '0');
    double exact = static_cast<double>(digits);
    double parsed = number.exponent >= 0 ? exact * kPowersOf10[number.exponent]
                                         : exact / kPowersOf10[-number.exponent];
    value = number.negative ? -parsed : parsed;
    return true;
  }
  long long magnitude = static_cast<long long>(number.digits.size()) + number.exponent;
  if (magnitude > 400) return false;
  if (magnitude < -400) {
    value = 0; // too small for a double
    return true;
  }
  std::string neutral = number.digits + "e" + DecimalText(number.exponent);
  double parsed = 0;
  auto result = std::from_chars(neutral.data(), neutral.data() + neutral.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return false;
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(parsed)) return false;
  value = number.negative ? -parsed : parsed;
  return true;
}

// Exact decimal to currency: four decimals kept, the rest rounded half to even.
bool ScanCurrency(std::string_view text, Currency& value) {
  ScannedNumber number;
  if (!ScanNumberText(text, number)) return false;
  const long long length = static_cast<long long>(number.digits.size());
  const long long shift = number.exponent + 4; // value in units of 1/10000 = digits x 10^shift
  if (length > 0 && length + shift > 19) return false;
  unsigned __int128 units = 0;
  long long keep = shift >= 0 ? length : length + shift;
  for (long long k = 0; k < keep; ++k)
    units = units * 10 + static_cast<unsigned>(number.digits[static_cast<std::size_t>(k)] - '0');
  for (long long k = 0; k < shift; ++k)
    units *= 10;
  if (keep >= 0 && keep < length) {
    char first = number.digits[static_cast<std::size_t>(keep)];
    bool rest = number.dropped || number.digits.find_first_not_of(
                                      '0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
    if (first > '5' || (first == '5' && (rest || (units & 1) != 0))) units += 1;
  }
  const unsigned __int128 limit = number.negative ? (static_cast<unsigned __int128>(1) << 63)
                                                  : (static_cast<unsigned __int128>(1) << 63) - 1;
  if (units > limit) return false;
  std::uint64_t magnitude = static_cast<std::uint64_t>(units);
  value.Value = static_cast<std::int64_t>(number.negative ? 0 - magnitude : magnitude);
  return true;
}

AnsiString HexText(std::uint64_t value, int minDigits) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  AnsiString digits(buffer, result.ptr);
  for (char& c : digits)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  return digits;
}

} // namespace number_digits

using namespace number_digits;

// ---- Currency ----------------------------------------------------------------------------------
Currency Currency::FromDouble(double value) {
  if (!std::isfinite(value)) throw EInvalidOp(SInvalidOp());
  double scaled = value * static_cast<double>(Scale);
  // Halves to even, as the processor's store of a scaled value does.
  double rounded = std::nearbyint(scaled);
  if (std::fabs(scaled - std::trunc(scaled)) == 0.5) {
    double f = std::floor(scaled);
    rounded = std::fmod(f, 2.0) == 0 ? f : f + 1;
  }
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
    throw EOverflow(SOverflow());
  return Currency{static_cast<std::int64_t>(rounded)};
}

Currency CurrencyAdd(Currency a, Currency b) {
  std::int64_t r;
  if (__builtin_add_overflow(a.Value, b.Value, &r)) throw EOverflow(SOverflow());
  return Currency{r};
}

Currency CurrencySubtract(Currency a, Currency b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a.Value, b.Value, &r)) throw EOverflow(SOverflow());
  return Currency{r};
}

namespace {
// Divides a 128-bit value, rounding halves to even; EOverflow outside 64 bits.
Currency RoundQuotient(__int128 numerator, __int128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  __int128 quotient = numerator / denominator;
  __int128 remainder = numerator % denominator;
  __int128 twice = remainder < 0 ? -remainder * 2 : remainder * 2;
  if (twice > denominator || (twice == denominator && (quotient & 1) != 0))
    quotient += numerator < 0 ? -1 : 1;
  if (quotient > std::numeric_limits<std::int64_t>::max() ||
      quotient < std::numeric_limits<std::int64_t>::min())
    throw EOverflow(SOverflow());
  return Currency{static_cast<std::int64_t>(quotient)};
}
} // namespace

Currency CurrencyMultiply(Currency a, Currency b) {
  return RoundQuotient(static_cast<__int128>(a.Value) * b.Value, Currency::Scale);
}

Currency CurrencyDivide(Currency a, Currency b) {
  if (b.Value == 0) {
    if (a.Value == 0) throw EInvalidOp(SInvalidOp());
    throw EZeroDivide(SZeroDivide());
  }
  return RoundQuotient(static_cast<__int128>(a.Value) * Currency::Scale, b.Value);
}

// ---- integers ----------------------------------------------------------------------------------
AnsiString IntToStr(std::int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AnsiString(buffer, result.ptr);
}

AnsiString IntToStr(std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AnsiString(buffer, result.ptr);
}

AnsiString IntToHex(std::int64_t value, int digits) {
  return HexText(static_cast<std::uint64_t>(value), std::clamp(digits, 0, 32));
}

bool TryStrToInt(const AnsiString& text, std::int32_t& value) {
  return ScanInteger(text, value);
}

std::int32_t StrToInt(const AnsiString& text) {
  std::int32_t value = 0;
  if (!ScanInteger(text, value)) RaiseConvert(SInvalidInteger(), text);
  return value;
}

std::int32_t StrToIntDef(const AnsiString& text, std::int32_t defaultValue) {
  std::int32_t value = 0;
  return ScanInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt64(const AnsiString& text, std::int64_t& value) {
  return ScanInteger(text, value);
}

std::int64_t StrToInt64(const AnsiString& text) {
  std::int64_t value = 0;
  if (!ScanInteger(text, value)) RaiseConvert(SInvalidInteger(), text);
  return value;
}

// ---- floating point ----------------------------------------------------------------------------
namespace {

static_assert(std::endian::native == std::endian::little);

// Two numbers below 10^4, each in one half of a word (the first in the high half), as eight
// digit values 0-9 in memory order, leading zeros kept: two multiplications per halving instead
// of a division per digit.
std::uint64_t EightDigits(std::uint64_t first, std::uint64_t second) {
  std::uint64_t word = (first << 32) | second;
  word += ((std::uint64_t{1} << 16) - 100) * (((word * 0x147B) >> 19) & 0x7F0000007Full);
  word += ((std::uint64_t{1} << 8) - 10) * (((word * 0x67) >> 10) & 0xF000F000F000Full);
  // The lowest byte holds the last digit; memory order wants the first digit there.
  return __builtin_bswap64(word);
}

constexpr std::uint64_t kDigitZeros = 0x3030303030303030ull;

// A number below 10^8 (above 0) as its digits at at, without leading zeros; the store is eight
// bytes wide. Answers the end of the digits.
char* WholeDigits8(char* at, std::uint64_t value) {
  const std::uint64_t digits = EightDigits(value / 10000, value % 10000);
  // Leading zero digits are the low zero bytes (the first digit is the lowest byte).
  const int zeros = std::countr_zero(digits) / 8;
  const std::uint64_t text = (digits | kDigitZeros) >> (8 * zeros);
  std::memcpy(at, &text, 8);
  return at + 8 - zeros;
}

// The value's 15 significant digits as FloatToStr shows them: the first 18 digits correctly
// rounded, those rounded to 15 halves up. `point` is where the decimal point stands.
struct Digits15 {
  std::uint64_t digits = 0; // in [10^14, 10^15)
  int point = 0;
};

// The long road and the special values are kept out of line: few numbers need them, and the
// common road keeps its registers.
[[gnu::noinline]] Digits15 SignificantDigits15From18(double magnitude) {
  const Digits18 significant = SignificantDigits18(magnitude);
  return {significant.digits / 1000 + (significant.digits % 1000 >= 500 ? 1 : 0),
          significant.exponent10 + 1};
}

[[gnu::noinline]] std::size_t SpecialValueChars(double value, char (&out)[FloatToStrCapacity]) {
  const AnsiString special = FloatToStrF(value, ffGeneral, 15, 0);
  return static_cast<std::size_t>(std::copy(special.begin(), special.end(), out) - out);
}

// The 18-digit rounding followed by the halves-up rounding to 15 digits rounds up exactly when the
// rest after the 15th digit is at least 0.4995 units: a rest of 0.4995 is an 18-digit tie between
// ...499 and ...500, and either tie rule gives 500 there (499 is odd), so no tie needs telling
// apart. That lets magnitudes from about 1e-10 to 1e18 go without the 18-digit step: the value
// times 10^scale (18 or 19 integer digits) is exact in 128 bits, and its integer part and one more
// binary digit decide the rounding.
Digits15 SignificantDigits15(double magnitude) {
  constexpr std::uint64_t kTenTo14 = 100000000000000ull;
  constexpr std::uint64_t kTenTo15 = 1000000000000000ull;
  Digits15 result;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const int binaryExponent = biased - 1075; // magnitude = mantissa x 2^binaryExponent
  // floor(log10(2^(binaryExponent + 52))): the decimal exponent or one below it.
  const int estimate = ((binaryExponent + 52) * 78913) >> 18;
  const int scale = 17 - estimate;
  bool exact = false;
  // 5^27 is the largest power of five within 64 bits; subnormals take the long road.
  if (biased != 0 && scale >= 0 && scale <= 27) {
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // magnitude x 10^scale = mantissa x 5^scale x 2^(scale + binaryExponent), below 10^19
    const Uint128 product = static_cast<Uint128>(mantissa) *
                            static_cast<std::uint64_t>(kPowersOf5[static_cast<std::size_t>(scale)]);
    const int shift = -(scale + binaryExponent);
    std::uint64_t whole = 0;
    std::uint64_t halfBit = 0;
    if (shift > 0) {
      // The product is below 2^116 and the result above 2^56: shift is at most 59, so one word
      // shift does (a 128-bit shift would have to allow for more).
      const auto low = static_cast<std::uint64_t>(product);
      const auto high = static_cast<std::uint64_t>(product >> 64);
      whole = (low >> shift) | (high << (64 - shift));
      halfBit = (low >> (shift - 1)) & 1;
    } else {
      whole = static_cast<std::uint64_t>(product) << -shift;
    }
    // 18 digits: twice the rest after the 15th digit (with the binary digit after the integer
    // part) reaches 999. 19 digits (the estimate was one low): the rest's integer part (the last
    // four digits) reaches 4995.
    const std::uint64_t from18 = (2 * whole + halfBit + 1001) / 2000;
    const std::uint64_t from19 = (whole + 5005) / 10000;
    const bool nineteen = whole >= kTenTo18;
    result.digits = nineteen ? from19 : from18;
    result.point = estimate + 1 + static_cast<int>(nineteen);
    exact = whole >= kTenTo17;
  }
  if (!exact) result = SignificantDigits15From18(magnitude);
  if (result.digits == kTenTo15) {
    result.digits = kTenTo14;
    ++result.point;
  }
  return result;
}

} // namespace

// FloatToStrF(value, ffGeneral, 15, 0) without the general machinery: the grid import formats a
// quarter of a million numbers this way, so digits and layout are made in a local buffer and the
// text is allocated once. Whole blocks of digits are stored into out past the text's end; the
// buffer's capacity leaves room for that.
std::size_t FloatToStrChars(double value, char (&out)[FloatToStrCapacity]) {
  if (!std::isfinite(value)) return SpecialValueChars(value, out);
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  char* end = out;
  if (value < 0) *end++ = '-';
  const double magnitude = std::fabs(value);

  // Whole numbers and numbers of up to four decimals (the amounts, prices and measures of a
  // workbook) take a short road. When value is the double nearest to a decimal D of at most 15
  // significant digits, the exact value lies within half a unit in the last place of D, which is
  // far less than the 15th digit's rounding distance; the 18-digit rounding and the halves-up
  // rounding to 15 digits therefore give back exactly the digits of D.
  // (Conversions to integers rather than trunc and nearbyint: those are library calls here.)
  if (magnitude < 1e15) {
    const auto integer = static_cast<std::int64_t>(magnitude);
    if (static_cast<double>(integer) == magnitude) {
      if (integer < 100000000) return static_cast<std::size_t>(WholeDigits8(end, integer) - out);
      return static_cast<std::size_t>(std::to_chars(end, out + FloatToStrCapacity, integer).ptr -
                                      out);
    }
    // Any rounding of the scaled value serves: the division decides. (The minimum only keeps the
    // conversion defined for magnitudes the condition turns away anyway.)
    const auto units = static_cast<std::int64_t>(std::min(magnitude, 1e11) * 1e4 + 0.5);
    if (magnitude < 1e11 && static_cast<double>(units) / 1e4 == magnitude) {
      const char decimal = FormatSettings().DecimalSeparator;
      const auto whole = units / 10000;
      auto fraction = static_cast<unsigned>(units % 10000); // not zero: magnitude is no integer
      if (whole < 100000000) {
        // The four decimals are the high half of a digit word; its high zero bytes are the
        // trailing zeros.
        if (whole == 0)
          *end++ = '0';
        else
          end = WholeDigits8(end, whole);
        *end++ = decimal;
        const std::uint64_t decimals = EightDigits(0, fraction);
        const auto text = static_cast<std::uint32_t>((decimals | kDigitZeros) >> 32);
        std::memcpy(end, &text, 4);
        return static_cast<std::size_t>(end + 4 - std::countl_zero(decimals) / 8 - out);
      }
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
      return static_cast<std::size_t>(last - out);
    }
  }

  const Digits15 significant = SignificantDigits15(magnitude);
  const std::uint64_t digits15 = significant.digits;
  const int point = significant.point;
  // Four groups of four digits (the first has three), each divided off the whole number rather
  // than off one another, so that the divisions run side by side.
  const std::uint64_t above4 = digits15 / 10000;
  const std::uint64_t above8 = digits15 / 100000000;
  const std::uint64_t above12 = digits15 / 1000000000000ull;
  const std::uint64_t upper = EightDigits(above12, above8 - above12 * 10000);
  const std::uint64_t lower = EightDigits(above4 - above8 * 10000, digits15 - above4 * 10000);
  // Trailing zero digits are the high zero bytes of the digit words (the last digit is the
  // highest byte); the upper word is never zero.
  const int count = lower != 0 ? 15 - std::countl_zero(lower) / 8 : 7 - std::countl_zero(upper) / 8;
  // The 15 digit characters in memory order in one register, the upper word's leading zero
  // dropped; the 16th byte is zero. Kept in a register and stored in blocks: digits stored byte
  // by byte or read back from a buffer would stall the stores.
  const Uint128 text = (static_cast<Uint128>((lower | kDigitZeros) >> 8) << 64) |
                       ((upper | kDigitZeros) >> 8) | ((lower | kDigitZeros) << 56);
  auto storeText = [](char* at, Uint128 block) { std::memcpy(at, &block, sizeof block); };
  // The last block store ends at most at byte 32 (a sign, 14 digits, the point, 16 bytes).
  static_assert(FloatToStrCapacity >= 32);

  if (point > 15 || point < -3) {
    *end = static_cast<char>(text);
    if (count > 1) {
      end[1] = FormatSettings().DecimalSeparator;
      storeText(end + 2, text >> 8);
      end += count + 1;
    } else {
      end += 1;
    }
    *end++ = 'E';
    int exponent = point - 1;
    if (exponent < 0) {
      *end++ = '-';
      exponent = -exponent;
    }
    if (exponent >= 100) {
      *end++ = static_cast<char>('0' + exponent / 100);
      exponent %= 100;
      *end++ = static_cast<char>('0' + exponent / 10);
    } else if (exponent >= 10) {
      *end++ = static_cast<char>('0' + exponent / 10);
    }
    *end++ = static_cast<char>('0' + exponent % 10);
  } else if (point <= 0) {
    std::memcpy(end, "0.000", 5);
    end[1] = FormatSettings().DecimalSeparator;
    end += 2 - point;
    storeText(end, text);
    end += count;
  } else {
    // The digits past `count` are zeros and fill the places up to the point.
    storeText(end, text);
    if (count > point) {
      end[point] = FormatSettings().DecimalSeparator;
      storeText(end + point + 1, text >> (8 * point));
      end += count + 1;
    } else {
      end += point;
    }
  }
  return static_cast<std::size_t>(end - out);
}

AnsiString FloatToStr(double value) {
  char out[FloatToStrCapacity];
  return AnsiString(out, FloatToStrChars(value, out));
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  auto produce = [value](int p, int d) { return FloatToDecimal(value, p, d); };
  return FloatToTextWith(produce, format, precision, digits);
}

AnsiString CurrToStr(Currency value) {
  return CurrToStrF(value, ffGeneral, 0);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  auto produce = [value](int, int d) { return CurrencyToDecimal(value, d); };
  if (format == ffGeneral) {
    // Currency never switches to an exponent: all significant digits, fixed.
    FloatRec rec = CurrencyToDecimal(value, 4);
    return GeneralText(rec, 19, 0);
  }
  return FloatToTextWith(produce, format, 18, digits);
}

bool TryStrToFloat(const AnsiString& text, double& value) {
  return ScanFloat(text, value);
}

double StrToFloat(const AnsiString& text) {
  double value = 0;
  if (!ScanFloat(text, value)) RaiseConvert(SInvalidFloat(), text);
  return value;
}

double StrToFloatDef(const AnsiString& text, double defaultValue) {
  double value = 0;
  return ScanFloat(text, value) ? value : defaultValue;
}

bool TryStrToCurr(const AnsiString& text, Currency& value) {
  return ScanCurrency(text, value);
}

Currency StrToCurr(const AnsiString& text) {
  Currency value;
  if (!TryStrToCurr(text, value)) RaiseConvert(SInvalidFloat(), text);
  return value;
}

// ---- Booleans -----------------------------------------------------------------------------------
AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

bool TryStrToBool(const AnsiString& text, bool& value) {
  double number = 0;
  if (ScanFloat(text, number)) {
    value = number != 0;
    return true;
  }
  if (SameText(text, "True")) {
    value = true;
    return true;
  }
  if (SameText(text, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(const AnsiString& text) {
  bool value = false;
  if (!TryStrToBool(text, value)) RaiseConvert(SInvalidBoolean(), text);
  return value;
}
