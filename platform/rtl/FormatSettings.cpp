/*
 * Builds the German defaults for TFormatSettings and keeps one process-wide copy of them.
 * FormatSettings() creates that copy from GermanFormatSettings() on its first call, as a
 * function-local static. ResetFormatSettings() assigns a fresh default object into it, so
 * references taken earlier stay valid and see the reset values.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/CodePages.h"

TFormatSettings GermanFormatSettings() {
  TFormatSettings s;
  s.CurrencyFormat = 3; // "1 €"
  s.NegCurrFormat = 8;  // "-1 €"
  s.ThousandSeparator = '.';
  s.DecimalSeparator = ',';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ListSeparator = ';';
  // The source literal is UTF-8. Utf8ToAnsi turns it into the AnsiString encoding the settings
  // hold, as it does for the March name below.
  s.CurrencyString = Utf8ToAnsi("€");
  s.ShortDateFormat = "dd.MM.yyyy";
  s.LongDateFormat = "dddd, d. MMMM yyyy";
  // A German installation has no morning/afternoon markers.
  s.TimeAMString = "";
  s.TimePMString = "";
  s.ShortTimeFormat = "hh:mm";
  s.LongTimeFormat = "HH:mm:ss";
  s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  s.LongMonthNames = {"Januar", "Februar", Utf8ToAnsi("März"), "April",   "Mai",      "Juni",
                      "Juli",   "August",  "September",        "Oktober", "November", "Dezember"};
  s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  s.LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                    "Donnerstag", "Freitag", "Samstag"};
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings = GermanFormatSettings();
  return settings;
}

void ResetFormatSettings() {
  FormatSettings() = GermanFormatSettings();
}
