#pragma once
// Number <-> text conversions with the platform's behaviour and error texts. All of them read the
// process-wide FormatSettings(); none uses the C locale.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class Variant;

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
std::int64_t StrToInt64Def(const AnsiString& text, std::int64_t defaultValue);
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
Currency StrToCurrDef(const AnsiString& text, Currency defaultValue);
bool TryStrToCurr(const AnsiString& text, Currency& value);

// The picture formatting of the platform: "0", "#", ".", ",", "E+"/"E-"/"e+"/"e-", quoted
// literals, up to three ";" sections (positive; negative; zero); halves round away from zero.
AnsiString FormatFloat(const AnsiString& format, double value);
AnsiString FormatCurr(const AnsiString& format, Currency value);

// ---- Booleans -------------------------------------------------------------------------------
// "-1"/"0", or "True"/"False" with useBoolStrs.
AnsiString BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" (any case) or a number (non-zero is True); raises EConvertError otherwise.
bool StrToBool(const AnsiString& text);
bool StrToBoolDef(const AnsiString& text, bool defaultValue);
bool TryStrToBool(const AnsiString& text, bool& value);

// ---- Format ---------------------------------------------------------------------------------
// One formatted-argument record (the platform's open-array element). It owns its text, so an
// array built from script values stays valid on its own; texts are never cut to 255 characters.
enum TVarRecKind : unsigned char {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16
};

struct TVarRec {
  TVarRecKind VType = vtInteger;
  std::int32_t VInteger = 0;
  bool VBoolean = false;
  char VChar = 0;
  char16_t VWideChar = 0;
  double VExtended = 0;
  std::int64_t VInt64 = 0;
  Currency VCurrency;
  const void* VPointer = nullptr;
  AnsiString VString;                      // vtString, vtAnsiString, vtPChar
  WideString VWideString;                  // vtWideString, vtPWideChar
  std::shared_ptr<const Variant> VVariant; // vtVariant (an owned copy)

  TVarRec() = default;
  TVarRec(bool value) : VType(vtBoolean), VBoolean(value) {}
  TVarRec(char value) : VType(vtChar), VChar(value) {}
  TVarRec(char16_t value) : VType(vtWideChar), VWideChar(value) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
      TVarRec(T value) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      VType = vtInteger;
      VInteger = static_cast<std::int32_t>(value);
    } else {
      VType = vtInt64;
      VInt64 = static_cast<std::int64_t>(value);
    }
  }
  TVarRec(double value) : VType(vtExtended), VExtended(value) {}
  TVarRec(float value) : VType(vtExtended), VExtended(value) {}
  TVarRec(long double value) : VType(vtExtended), VExtended(static_cast<double>(value)) {}
  TVarRec(Currency value) : VType(vtCurrency), VCurrency(value) {}
  TVarRec(const char* value) : VType(vtPChar), VString(value ? value : "") {}
  TVarRec(AnsiString value) : VType(vtAnsiString), VString(std::move(value)) {}
  TVarRec(WideString value) : VType(vtWideString), VWideString(std::move(value)) {}
  TVarRec(const void* value) : VType(vtPointer), VPointer(value) {}
  TVarRec(const Variant& value); // defined in Convert.cpp (keeps a copy)
};

// The platform's Format: "%" ["index" ":"] ["-"] [width] ["." precision] type, with "*" for
// width/precision taken from the arguments; types d u x e f g n m s p; "%%" is a percent sign.
// A missing argument or a mismatch raises EConvertError.
AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args);
AnsiString Format(const AnsiString& format, const std::vector<TVarRec>& args);
