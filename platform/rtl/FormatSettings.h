#pragma once
// The process-wide number, currency and date conventions. Every conversion of the runtime layer
// (StrToFloat, FloatToStr, FormatFloat, Format, the date routines, Variant text conversions) reads
// this one object; nothing looks at the C locale, which Qt sets from the environment on start-up.
#include "platform/rtl/Strings.h"

#include <array>

struct TFormatSettings {
  // Currency position: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  unsigned char CurrencyFormat = 3;
  // Negative currency layouts 0..15 of the platform ("($1)", "-$1", ..., "(1 $)").
  unsigned char NegCurrFormat = 8;
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  unsigned char CurrencyDecimals = 2;
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  AnsiString CurrencyString; // 1252 bytes; the euro sign by default
  AnsiString ShortDateFormat;
  AnsiString LongDateFormat;
  AnsiString TimeAMString;
  AnsiString TimePMString;
  AnsiString ShortTimeFormat;
  AnsiString LongTimeFormat;
  std::array<AnsiString, 12> ShortMonthNames; // index 0 = January
  std::array<AnsiString, 12> LongMonthNames;
  std::array<AnsiString, 7> ShortDayNames; // index 0 = Sunday
  std::array<AnsiString, 7> LongDayNames;
  int TwoDigitYearCenturyWindow = 50;
};

// The conventions of a German installation of the original platform (1252 texts).
TFormatSettings GermanFormatSettings();

// The process-wide object, created with the German defaults on first use.
TFormatSettings& FormatSettings();

// Puts the German defaults back (tests that changed separators call it when they finish).
void ResetFormatSettings();

// Restores the previous process-wide settings when it goes out of scope.
class FormatSettingsGuard {
public:
  FormatSettingsGuard() : saved_(FormatSettings()) {}
  ~FormatSettingsGuard() { FormatSettings() = saved_; }
  FormatSettingsGuard(const FormatSettingsGuard&) = delete;
  FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

private:
  TFormatSettings saved_;
};
