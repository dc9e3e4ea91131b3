#pragma once
// Date and time values of the platform: a double counting days since 1899-12-30 00:00, the
// fraction being the time of day. Negative values lie before 1899-12-30; their fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00).
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <functional>

using TDateTime = double;

// Days from 0001-01-01 to 1899-12-30: TDateTime 0 as a day count.
inline constexpr int DateDelta = 693594;
inline constexpr double MinDateTime = -657434.0;        // 0100-01-01
inline constexpr double MaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999

bool IsLeapYear(int year);
// Days of the month in the year; raises EConvertError for a month outside 1..12.
int DaysInAMonth(int year, int month);

// Years 1..9999, months 1..12, days 1..DaysInAMonth; raises EConvertError
// "Ungültiges Argument zum Codieren des Datums" otherwise.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999; raises EConvertError
// "Ungültiges Argument zum Codieren der Uhrzeit" otherwise.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);

// Values outside the representable range give year, month and day 0.
void DecodeDate(TDateTime value, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);
void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
                std::uint16_t& millisecond);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// Adds months keeping the time; the day is clipped to the length of the target month.
TDateTime IncMonth(TDateTime value, int months = 1);

// The clock behind Now, Date and Time: local wall-clock time by default; tests install a fixed
// or stepping function. Passing an empty function restores the system clock.
using DateTimeClock = std::function<TDateTime()>;
void SetDateTimeClock(DateTimeClock clock);
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The platform's pattern letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm (m after h is
// minutes) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : 'text' "text"; with FormatSettings.
AnsiString FormatDateTime(const AnsiString& format, TDateTime value);
AnsiString DateToStr(TDateTime value);     // ShortDateFormat
AnsiString TimeToStr(TDateTime value);     // LongTimeFormat
AnsiString DateTimeToStr(TDateTime value); // date, then the time when it is not midnight

// Parsing with the order of ShortDateFormat and DateSeparator/TimeSeparator; a two-digit year
// follows TwoDigitYearCenturyWindow, a missing year is the current one. Failure raises
// EConvertError ("'%s' ist kein gültiges Datum", "'%s' ist keine gültige Zeit",
// "'%s' ist kein gültiges Datum und Uhrzeit").
TDateTime StrToDate(const AnsiString& text);
TDateTime StrToTime(const AnsiString& text);
TDateTime StrToDateTime(const AnsiString& text);
bool TryStrToDate(const AnsiString& text, TDateTime& value);
bool TryStrToTime(const AnsiString& text, TDateTime& value);
bool TryStrToDateTime(const AnsiString& text, TDateTime& value);
TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue);
