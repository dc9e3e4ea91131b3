#pragma once
// The decimal digits and the text building that number texts, Format and picture formats share.
// Internal to platform/rtl; the rest of the code includes Convert.h.
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace number_digits {

std::string DecimalText(long long value);
std::string DecimalText(std::uint64_t value);

// ---- decimal digits of a value --------------------------------------------------------------
// The platform's floating-point record: the value is 0.Digits x 10^Exponent; Digits carries no
// trailing zeros and is empty for zero.
struct FloatRec {
  int Exponent = 0;
  bool Negative = false;
  bool Nan = false;
  bool Infinite = false;
  std::string Digits;
  bool IsZero() const { return Digits.empty() && !Nan && !Infinite; }
};

FloatRec FloatToDecimal(double value, int precision, int decimals);
FloatRec CurrencyToDecimal(Currency value, int decimals);

AnsiString DigitsBeforePoint(const FloatRec& rec);
AnsiString DigitsAfterPoint(const FloatRec& rec, int count);
AnsiString ExponentText(int exponent, int minDigits, bool alwaysSign);
AnsiString SpecialText(const FloatRec& rec);
AnsiString GeneralText(const FloatRec& rec, int precision, int expDigits);
AnsiString ExponentFormText(const FloatRec& rec, int precision, int expDigits);
AnsiString AmountText(const FloatRec& rec, int decimals, bool thousands);
AnsiString CurrencyText(const AnsiString& amount, bool negative);

// FloatToText for a record producer (double or currency).
template <typename Producer>
AnsiString FloatToTextWith(Producer produce, TFloatFormat format, int precision, int digits) {
  precision = std::clamp(precision, 1, 18);
  switch (format) {
  case ffGeneral: {
    FloatRec rec = produce(precision, 9999);
    if (rec.Nan || rec.Infinite) return SpecialText(rec);
    return GeneralText(rec, precision, std::clamp(digits, 0, 4));
  }
  case ffExponent: {
    FloatRec rec = produce(precision, 9999);
    if (rec.Nan || rec.Infinite) return SpecialText(rec);
    return ExponentFormText(rec, precision, std::clamp(digits, 0, 4));
  }
  default: {
    digits = std::clamp(digits, 0, 18);
    FloatRec rec = produce(precision, digits);
    if (rec.Nan || rec.Infinite) return SpecialText(rec);
    // More integer digits than the precision can show: the platform falls back to the
    // general format.
    if (rec.Exponent > precision) return GeneralText(produce(precision, 9999), precision, 0);
    AnsiString amount = AmountText(rec, digits, format != ffFixed);
    if (format == ffCurrency) return CurrencyText(amount, rec.Negative);
    return rec.Negative ? "-" + amount : amount;
  }
  }
}

[[noreturn]] void RaiseConvert(const AnsiString& pattern, const AnsiString& text);
AnsiString HexText(std::uint64_t value, int minDigits);

} // namespace number_digits
