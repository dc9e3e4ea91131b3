#pragma once
// Number <-> text conversions with the platform's behaviour and error texts. All of them read the
// process-wide FormatSettings(); none uses the C locale.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <compare>
#include <cstddef>
#include <cstdint>

// Fixed-point money: the amount times 10000 in a signed 64-bit integer.
struct Currency {
  std::int64_t Value = 0;

  static constexpr std::int64_t Scale = 10000;
  static constexpr Currency FromRaw(std::int64_t raw) noexcept { return Currency{raw}; }
  static constexpr Currency FromInt(std::int32_t units) noexcept {
    return Currency{static_cast<std::int64_t>(units) * Scale};
  }
  // Rounds to four decimals, halves to even; raises EOverflow outside the range.
  static Currency FromDouble(double value);
  double ToDouble() const noexcept { return static_cast<double>(Value) / Scale; }

  friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
  friend constexpr auto operator<=>(Currency a, Currency b) noexcept = default;
};

// Exact currency arithmetic; overflow raises EOverflow, division by zero EZeroDivide.
Currency CurrencyAdd(Currency a, Currency b);
Currency CurrencySubtract(Currency a, Currency b);
Currency CurrencyMultiply(Currency a, Currency b);
Currency CurrencyDivide(Currency a, Currency b);

// ---- integers -------------------------------------------------------------------------------
AnsiString IntToStr(std::int32_t value);
AnsiString IntToStr(std::int64_t value);
inline AnsiString IntToStr(long long value) {
  return IntToStr(static_cast<std::int64_t>(value));
}
inline AnsiString IntToStr(unsigned value) {
  return IntToStr(static_cast<std::int64_t>(value));
}
// Upper-case hexadecimal, at least `digits` digits (negative values as their two's complement).
AnsiString IntToHex(std::int64_t value, int digits);
inline AnsiString IntToHex(std::int32_t value, int digits) {
  return IntToHex(static_cast<std::int64_t>(static_cast<std::uint32_t>(value)), digits);
}

// Accepts blanks around, a sign, decimal digits or "$"/"0x"/"0X" hexadecimal.
// Failure raises EConvertError "'%s' ist kein gültiger Integerwert".
std::int32_t StrToInt(const AnsiString& text);
std::int32_t StrToIntDef(const AnsiString& text, std::int32_t defaultValue);
bool TryStrToInt(const AnsiString& text, std::int32_t& value);
std::int64_t StrToInt64(const AnsiString& text);
bool TryStrToInt64(const AnsiString& text, std::int64_t& value);

// ---- floating point -------------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

AnsiString FloatToStr(double value); // ffGeneral, 15 digits
// FloatToStr's text written into out, without a string of its own; answers its length.
inline constexpr std::size_t FloatToStrCapacity = 32;
std::size_t FloatToStrChars(double value, char (&out)[FloatToStrCapacity]);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
AnsiString CurrToStr(Currency value); // ffGeneral, no exponent
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);

// Text -> float with the current DecimalSeparator only (no thousands separators), blanks around
// allowed, optional exponent. Failure raises EConvertError "'%s' ist kein gültiger Gleitkommawert".
double StrToFloat(const AnsiString& text);
double StrToFloatDef(const AnsiString& text, double defaultValue);
bool TryStrToFloat(const AnsiString& text, double& value);
Currency StrToCurr(const AnsiString& text);
bool TryStrToCurr(const AnsiString& text, Currency& value);

// ---- Booleans -------------------------------------------------------------------------------
// "-1"/"0", or "True"/"False" with useBoolStrs.
AnsiString BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" (any case) or a number (non-zero is True); raises EConvertError otherwise.
bool StrToBool(const AnsiString& text);
bool TryStrToBool(const AnsiString& text, bool& value);
