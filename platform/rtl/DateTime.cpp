/*
 * Converts between TDateTime doubles and calendar parts, text and the clock. ToTimeStamp splits a
 * value into a day number counted from 0001-01-01 and the milliseconds of that day, and Decode
 * turns the pair into DateParts, which AppendFormatted walks through a pattern to build text.
 * Parsing runs the other way: ScanDate and ScanTime read numbers, separators and markers from a
 * position they advance, then TryEncodeDate and TryEncodeTime build the value. Formatting and
 * parsing read FormatSettings() on each call. Now calls a replaceable clock function kept under a
 * mutex and falls back to local system time.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Row 1 holds the leap-year lengths and is picked with IsLeapYear; only February differs between
// the rows.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number (1 = 0001-01-01) and milliseconds of the day. The fraction of a negative value
// counts forward from midnight like that of a positive one; a time that rounds up to a full
// day moves to the next day instead of giving hour 24.
struct TimeStamp {
  std::int64_t Date = 0;
  std::int64_t Time = 0;
};

// Fails for NaN, infinities and values outside the accepted range, and the callers then leave
// every part 0. Example: -1.25 gives whole -1, Date 693593 and Time 0.25 * 86400000 = 21600000
// (06:00), because the fraction is taken as its absolute value.
bool ToTimeStamp(TDateTime value, TimeStamp& stamp) {
  if (!std::isfinite(value) || value <= -static_cast<double>(DateDelta) - 1 ||
      value > MaxDateTime + 1)
    return false;
  double whole = std::trunc(value);
  stamp.Date = DateDelta + static_cast<std::int64_t>(whole);
  stamp.Time = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kMSecsPerDay));
  // A value such as 0.9999999999 rounds to 86400000 ms, so it becomes the next day at 0 ms instead
  // of 24:00.
  if (stamp.Time >= kMSecsPerDay) {
    stamp.Time -= kMSecsPerDay;
    stamp.Date += 1;
  }
  return true;
}

// Peels off Gregorian cycles of 146097 days (400 years), 36524 (100), 1461 (4) and 365, then walks
// the months. Example: 693594 ends at year 1899 with d = 363, which the month walk turns into
// December 30.
void DayNumberToDate(std::int64_t dayNumber, int& year, int& month, int& day) {
  // dayNumber >= 1: count back to zero-based days since 0001-01-01.
  std::int64_t t = dayNumber - 1;
  int y = 1;
  const std::int64_t d400 = 146097, d100 = 36524, d4 = 1461;
  y += static_cast<int>(t / d400) * 400;
  t %= d400;
  std::int64_t i = t / d100;
  std::int64_t d = t % d100;
  // The last day of a 400-year cycle (t = 146096) gives century index 4; clamping it to 3 and
  // adding a century back keeps it as day 36524 of the fourth century, whose final year is a leap
  // year.
  if (i == 4) {
    i = 3;
    d += d100;
  }
  y += static_cast<int>(i) * 100;
  i = d / d4;
  d %= d4;
  y += static_cast<int>(i) * 4;
  i = d / 365;
  d %= 365;
  // The same applies to the 366th day of a four-year cycle: index 4 becomes 3 with d = 365, which
  // is December 31 of the leap year.
  if (i == 4) {
    i = 3;
    d += 365;
  }
  y += static_cast<int>(i);
  const int* days = kMonthDays[IsLeapYear(y) ? 1 : 0];
  int m = 0;
  while (d >= days[m]) {
    d -= days[m];
    ++m;
  }
  year = y;
  month = m + 1;
  day = static_cast<int>(d) + 1;
}

// Puts the rejected text into the message pattern and throws it as EConvertError.
[[noreturn]] void RaiseConvert(const AnsiString& pattern, const AnsiString& text) {
  throw EConvertError(FormatErrorText(pattern, {text}));
}

// ---- clock -------------------------------------------------------------------------------------
std::mutex& ClockLock() {
  static std::mutex lock;
  return lock;
}
DateTimeClock& ClockSlot() {
  static DateTimeClock clock;
  return clock;
}

// Builds local wall-clock time. The milliseconds come from the remainder since the epoch and are
// corrected when that remainder is negative.
TDateTime SystemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // A leap second can give tm_sec 60, which EncodeTime would reject, so it is clamped to 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms));
}

// ---- formatting --------------------------------------------------------------------------------
char Upper(char c) {
  // Folds ASCII letters only, so the result never depends on the C locale.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Precondition: pos must not exceed text.size(), since the subtraction is unsigned. Every caller
// passes a position inside the text or at its end.
bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Upper(text[pos + i]) != Upper(word[i])) return false;
  return true;
}

// Pads with zeros but never cuts the number: 7 with two digits gives "07", and 2024 with two
// digits stays "2024".
void AppendNumber(AnsiString& out, int value, int digits) {
  AnsiString text = IntToStr(static_cast<std::int32_t>(value));
  if (static_cast<int>(text.size()) < digits)
    out.append(static_cast<std::size_t>(digits) - text.size(), '0');
  out += text;
}

// When ToTimeStamp fails, valid stays false and every field stays 0. A day number of 0 or below
// keeps only the date fields at 0. dayOfWeek runs from 1 (Sunday) to 7.
struct DateParts {
  bool valid = false;
  int year = 0, month = 0, day = 0, dayOfWeek = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

DateParts Decode(TDateTime value) {
  DateParts p;
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp)) return p;
  // Only positive day numbers have a calendar date. Otherwise month and day of week stay 0, so
  // month and day names print nothing while the time still decodes.
  if (stamp.Date > 0) {
    DayNumberToDate(stamp.Date, p.year, p.month, p.day);
    p.dayOfWeek = static_cast<int>(stamp.Date % 7) + 1;
  }
  // Example: Time 45296789 gives 12 hours, 34 minutes, 56 seconds and 789 milliseconds.
  p.hour = static_cast<int>(stamp.Time / 3600000);
  p.minute = static_cast<int>(stamp.Time / 60000 % 60);
  p.second = static_cast<int>(stamp.Time / 1000 % 60);
  p.msec = static_cast<int>(stamp.Time % 1000);
  p.valid = true;
  return p;
}

// Whether an am/pm marker follows in the rest of the pattern (outside quotes): then hours are
// shown on the 12-hour clock.
bool UsesTwelveHourClock(std::string_view format, std::size_t from) {
  // Text inside quotes is skipped, so a quoted literal such as 'am/pm' does not switch the hours
  // to the 12-hour clock.
  char quote = 0;
  for (std::size_t i = from; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
        StartsWithNoCase(format, i, "ampm"))
      return true;
  }
  return false;
}

// Each case consumes the whole run of its letter through countRun, which starts at 1 for the
// letter already read. depth counts the nested expansions of c, t and ddddd; from depth 2 on they
// print nothing, which stops a format setting that contains itself from recursing without end.
void AppendFormatted(AnsiString& out, std::string_view format, const DateParts& p, int depth) {
  const TFormatSettings& fs = FormatSettings();
  // Only letters update lastToken, so in "hh:mm" the colon does not reset it and mm still follows
  // H, which makes it minutes.
  char lastToken = ' ';
  std::size_t i = 0;
  auto countRun = [&](char letter) {
    std::size_t count = 1;
    while (i < format.size() && Upper(format[i]) == letter) {
      ++i;
      ++count;
    }
    return static_cast<int>(count);
  };
  while (i < format.size()) {
    char c = format[i];
    ++i;
    char token = Upper(c);
    if (token >= 'A' && token <= 'Z') {
      // "m" right after an hour means minutes.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
    case 'Y': {
      int count = countRun('Y');
      // "y" and "yy" print the year modulo 100 with two digits. "yyy" and longer print the full
      // year with at least four digits.
      if (count <= 2)
        AppendNumber(out, p.year % 100, 2);
      else
        AppendNumber(out, p.year, 4);
      break;
    }
    case 'M': {
      // m and mm give the number, mmm the short name, and mmmm or longer the long name. Names are
      // skipped when the month is 0.
      int count = countRun('M');
      if (count <= 2)
        AppendNumber(out, p.month, count);
      else if (p.month >= 1) {
        if (count == 3)
          out += fs.ShortMonthNames[static_cast<std::size_t>(p.month) - 1];
        else
          out += fs.LongMonthNames[static_cast<std::size_t>(p.month) - 1];
      }
      break;
    }
    case 'D': {
      // d and dd give the day number, ddd and dddd the short and long day names, ddddd expands
      // ShortDateFormat, and six or more letters expand LongDateFormat.
      int count = countRun('D');
      if (count <= 2)
        AppendNumber(out, p.day, count);
      else if (count <= 4) {
        if (p.dayOfWeek >= 1)
          out += count == 3 ? fs.ShortDayNames[static_cast<std::size_t>(p.dayOfWeek) - 1]
                            : fs.LongDayNames[static_cast<std::size_t>(p.dayOfWeek) - 1];
      } else if (depth < 2) {
        AppendFormatted(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, depth + 1);
      }
      break;
    }
    case 'H': {
      int count = countRun('H');
      int hour = p.hour;
      // Only markers after the hour run count. On the 12-hour clock, hours 0 and 12 both show as
      // 12, and 15 shows as 3.
      if (UsesTwelveHourClock(format, i)) {
        hour %= 12;
        if (hour == 0) hour = 12;
      }
      AppendNumber(out, hour, count >= 2 ? 2 : 1);
      break;
    }
    case 'N': {
      // Either a real "n" or an "m" promoted to minutes: count the run of the original letter.
      int count = countRun(Upper(c));
      AppendNumber(out, p.minute, count >= 2 ? 2 : 1);
      break;
    }
    case 'S': {
      int count = countRun('S');
      AppendNumber(out, p.second, count >= 2 ? 2 : 1);
      break;
    }
    case 'Z': {
      int count = countRun('Z');
      // Only three or more z letters pad to three digits, so 5 ms prints as "5" with "zz" and as
      // "005" with "zzz".
      AppendNumber(out, p.msec, count >= 3 ? 3 : 1);
      break;
    }
    case 'T': {
      // A single t expands ShortTimeFormat; two or more expand LongTimeFormat.
      int count = countRun('T');
      if (depth < 2)
        AppendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, depth + 1);
      break;
    }
    case 'C': {
      countRun('C');
      if (depth < 2) {
        AppendFormatted(out, fs.ShortDateFormat, p, depth + 1);
        // Milliseconds are ignored here, so 00:00:00.500 still counts as midnight and no time is
        // appended.
        if (p.hour != 0 || p.minute != 0 || p.second != 0) {
          out.push_back(' ');
          AppendFormatted(out, fs.LongTimeFormat, p, depth + 1);
        }
      }
      break;
    }
    case 'A': {
      // i already points past the letter, so start points back at the 'a' itself. Example: "AM/PM"
      // at hour 15 copies the two characters at start + 3, giving "PM".
      std::size_t start = i - 1;
      if (StartsWithNoCase(format, start, "am/pm")) {
        // The marker keeps the letter case written in the pattern.
        out.append(format.substr(p.hour >= 12 ? start + 3 : start, 2));
        i = start + 5;
      } else if (StartsWithNoCase(format, start, "a/p")) {
        // "a/p" prints the pattern's own letter, 'p' from hour 12 on, so its letter case is kept.
        out.push_back(format[p.hour >= 12 ? start + 2 : start]);
        i = start + 3;
      } else if (StartsWithNoCase(format, start, "ampm")) {
        out += p.hour >= 12 ? fs.TimePMString : fs.TimeAMString;
        i = start + 4;
      } else {
        out.push_back(c);
      }
      break;
    }
    case '/':
      // A separator setting of character 0 removes the separator from the output.
      if (fs.DateSeparator != 0) out.push_back(fs.DateSeparator);
      break;
    case ':':
      if (fs.TimeSeparator != 0) out.push_back(fs.TimeSeparator);
      break;
    case '"':
    case '\'': {
      // An unterminated quote copies the rest of the pattern literally.
      std::size_t close = format.find(c, i);
      if (close == std::string_view::npos) close = format.size();
      out.append(format.substr(i, close - i));
      i = close < format.size() ? close + 1 : close;
      break;
    }
    default:
      // Any other character, including letters without a meaning here, is copied exactly as
      // written.
      out.push_back(c);
      break;
    }
  }
}

// ---- parsing -----------------------------------------------------------------------------------
enum class DateOrder { MDY, DMY, YMD };

// The first D, Y or M letter decides the order. "yyyy/mm/dd" gives YMD, and a format without any
// of them gives MDY.
DateOrder GetDateOrder(std::string_view format) {
  for (char c : format) {
    switch (Upper(c)) {
    case 'D':
      return DateOrder::DMY;
    case 'Y':
      return DateOrder::YMD;
    case 'M':
      return DateOrder::MDY;
    default:
      break;
    }
  }
  return DateOrder::MDY;
}

// Only spaces count as blanks; tabs stop the scan.
void ScanBlanks(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ')
    ++pos;
}

// Up to four digits (the platform stops once the number reaches 1000).
bool ScanNumber(std::string_view s, std::size_t& pos, int& number, int& digits) {
  // Blanks are consumed even when no digit follows. The 1000 limit counts value, not digits:
  // "20245" yields 2024 and leaves "5", while "00012" yields 12 with five digits.
  ScanBlanks(s, pos);
  std::size_t i = pos;
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000) {
    n = n * 10 + (s[i] - '0');
    ++i;
  }
  digits = static_cast<int>(i - pos);
  if (digits == 0) return false;
  pos = i;
  number = n;
  return true;
}

bool ScanChar(std::string_view s, std::size_t& pos, char c) {
  ScanBlanks(s, pos);
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool ScanWord(std::string_view s, std::size_t& pos, std::string_view word) {
  // StartsWithNoCase matches an empty word at any position, so an empty TimeAMString or
  // TimePMString would otherwise always match.
  if (word.empty()) return false;
  ScanBlanks(s, pos);
  if (StartsWithNoCase(s, pos, word)) {
    pos += word.size();
    return true;
  }
  return false;
}

// Goes through Now(), so an installed clock also decides the default and windowed years when
// parsing.
int CurrentYear() {
  std::uint16_t y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ScanDate(std::string_view s, std::size_t& pos, TDateTime& date) {
  const TFormatSettings& fs = FormatSettings();
  DateOrder order = GetDateOrder(fs.ShortDateFormat);
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!ScanNumber(s, pos, n1, l1) || !ScanChar(s, pos, fs.DateSeparator) ||
      !ScanNumber(s, pos, n2, l2))
    return false;
  int y, m, d, yearDigits;
  // With three numbers, the order of ShortDateFormat decides which number is the year.
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, l3)) return false;
    switch (order) {
    case DateOrder::MDY:
      y = n3;
      yearDigits = l3;
      m = n1;
      d = n2;
      break;
    case DateOrder::DMY:
      y = n3;
      yearDigits = l3;
      m = n2;
      d = n1;
      break;
    default:
      y = n1;
      yearDigits = l1;
      m = n2;
      d = n3;
      break;
    }
    // Applies to one- and two-digit years. Example: current year 2024 and window 50 give base
    // 1974, so 30 becomes 1930, which is below base and moves to 2030, while 80 becomes 1980. With
    // window 0, base is 2024 and every short year lands in 2000..2099.
    if (yearDigits <= 2) {
      int current = CurrentYear();
      int window = fs.TwoDigitYearCenturyWindow;
      int base = current - window;
      y += base / 100 * 100;
      if (window > 0 && y < base) y += 100;
    }
  } else {
    // With only two numbers the year is the current one, and YMD reads them as month then day, the
    // same as MDY.
    y = CurrentYear();
    if (order == DateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  // Checks ranges and month lengths, so "31/02" fails here rather than rolling over into March.
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(std::string_view s, std::size_t& pos, TDateTime& time) {
  const TFormatSettings& fs = FormatSettings();
  int baseHour = -1;
  // The AM/PM marker may come before the numbers or, checked further down, after them. The
  // localized string and the literal "AM"/"PM" are both accepted.
  if (ScanWord(s, pos, fs.TimeAMString) || ScanWord(s, pos, "AM"))
    baseHour = 0;
  else if (ScanWord(s, pos, fs.TimePMString) || ScanWord(s, pos, "PM"))
    baseHour = 12;
  int hour, minute = 0, second = 0, msec = 0, digits;
  if (!ScanNumber(s, pos, hour, digits)) return false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, minute, digits)) return false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
      if (!ScanNumber(s, pos, second, digits)) return false;
      // Milliseconds are read only after seconds and taken at face value, so "10:20:30.5" gives 5
      // ms, not 500.
      if (ScanChar(s, pos, fs.DecimalSeparator))
        if (!ScanNumber(s, pos, msec, digits)) return false;
    }
  }
  if (baseHour < 0) {
    if (ScanWord(s, pos, fs.TimeAMString) || ScanWord(s, pos, "AM"))
      baseHour = 0;
    else if (ScanWord(s, pos, fs.TimePMString) || ScanWord(s, pos, "PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker, the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15, and
    // 0 PM fails.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

// Trailing spaces are allowed. pos ends up past them.
bool AtEnd(std::string_view s, std::size_t& pos) {
  ScanBlanks(s, pos);
  return pos >= s.size();
}

// Keeps the rule that the fraction counts forward from midnight. Date -2 (1899-12-28) with 06:00
// gives -2.25.
TDateTime Combine(TDateTime date, TDateTime time) {
  return date >= 0 ? date + time : date - time;
}

} // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) throw EConvertError(SDateEncodeError());
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Example: 1900-01-01 gives y = 1899 and n = 1 + 1899*365 + 474 - 18 + 4 = 693596, so value 2.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int* days = kMonthDays[IsLeapYear(year) ? 1 : 0];
  if (day < 1 || day > days[month - 1]) return false;
  std::int64_t n = day;
  for (int m = 0; m < month - 1; ++m)
    n += days[m];
  std::int64_t y = year - 1;
  n += y * 365 + y / 4 - y / 100 + y / 400;
  // n counts 0001-01-01 as day 1; TDateTime 0 (1899-12-30) is day DateDelta.
  value = static_cast<double>(n - DateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) throw EConvertError(SDateEncodeError());
  return value;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  // The millisecond count stays below 86400000 and fits an int. Example: 12:00 gives 43200000 /
  // 86400000 = 0.5.
  value =
      static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, value))
    throw EConvertError(STimeEncodeError());
  return value;
}

// Values that cannot be decoded give zeros, through Decode.
void DecodeDate(TDateTime value, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
  DateParts p = Decode(value);
  year = static_cast<std::uint16_t>(p.year);
  month = static_cast<std::uint16_t>(p.month);
  day = static_cast<std::uint16_t>(p.day);
}

void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
                std::uint16_t& millisecond) {
  DateParts p = Decode(value);
  hour = static_cast<std::uint16_t>(p.hour);
  minute = static_cast<std::uint16_t>(p.minute);
  second = static_cast<std::uint16_t>(p.second);
  millisecond = static_cast<std::uint16_t>(p.msec);
}

int DayOfWeek(TDateTime value) {
  TimeStamp stamp;
  // Raises for undecodable values and for a day number of 0 or below, where Decode would give day
  // of week 0.
  if (!ToTimeStamp(value, stamp) || stamp.Date <= 0) throw EConvertError(SDateEncodeError());
  return static_cast<int>(stamp.Date % 7) + 1;
}

// Example: 2024-01-31 plus one month gives total 24289, so year 2024, month 2 and day min(31, 29)
// = 29.
TDateTime IncMonth(TDateTime value, int months) {
  std::uint16_t y, m, d;
  DecodeDate(value, y, m, d);
  // Year 0 means the value has no calendar date.
  if (y == 0) throw EConvertError(SDateEncodeError());
  long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
  long long year = total / 12;
  int month = static_cast<int>(total % 12) + 1;
  // A total below 12 months, including negative totals, gives a year below 1 and raises before the
  // month is used.
  if (year < 1 || year > 9999) throw EConvertError(SDateEncodeError());
  int day = std::min<int>(d, DaysInAMonth(static_cast<int>(year), month));
  TDateTime date = EncodeDate(static_cast<int>(year), month, day);
  double time = std::fabs(value - std::trunc(value));
  return Combine(date, time);
}

void SetDateTimeClock(DateTimeClock clock) {
  std::lock_guard<std::mutex> guard(ClockLock());
  ClockSlot() = std::move(clock);
}

// The clock is copied under the lock and called outside it. A clock function that calls Now or
// SetDateTimeClock therefore does not block on the non-recursive mutex.
TDateTime Now() {
  DateTimeClock clock;
  {
    std::lock_guard<std::mutex> guard(ClockLock());
    clock = ClockSlot();
  }
  return clock ? clock() : SystemNow();
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  TDateTime now = Now();
  // The absolute fraction keeps negative values' time counting forward from midnight.
  return std::fabs(now - std::trunc(now));
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime value) {
  AnsiString out;
  DateParts parts = Decode(value);
  // An empty format behaves like "c": the date, plus the time when it is not midnight.
  AppendFormatted(out, format.empty() ? std::string_view("c") : std::string_view(format), parts, 0);
  return out;
}

AnsiString DateToStr(TDateTime value) {
  return FormatDateTime("ddddd", value);
}
AnsiString TimeToStr(TDateTime value) {
  return FormatDateTime("tt", value);
}
AnsiString DateTimeToStr(TDateTime value) {
  return FormatDateTime("c", value);
}

bool TryStrToDate(const AnsiString& text, TDateTime& value) {
  std::size_t pos = 0;
  TDateTime date = 0;
  if (!ScanDate(text, pos, date) || !AtEnd(text, pos)) return false;
  value = date;
  return true;
}

bool TryStrToTime(const AnsiString& text, TDateTime& value) {
  std::size_t pos = 0;
  TDateTime time = 0;
  if (!ScanTime(text, pos, time) || !AtEnd(text, pos)) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const AnsiString& text, TDateTime& value) {
  std::size_t pos = 0;
  TDateTime date = 0;
  // Date alone, then date followed by time; otherwise the whole text is parsed again from the
  // start as a time alone.
  if (ScanDate(text, pos, date)) {
    TDateTime time = 0;
    if (AtEnd(text, pos)) {
      value = date;
      return true;
    }
    if (ScanTime(text, pos, time) && AtEnd(text, pos)) {
      value = Combine(date, time);
      return true;
    }
  }
  return TryStrToTime(text, value);
}

TDateTime StrToDate(const AnsiString& text) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value)) RaiseConvert(SInvalidDate(), text);
  return value;
}

TDateTime StrToTime(const AnsiString& text) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value)) RaiseConvert(SInvalidTime(), text);
  return value;
}

TDateTime StrToDateTime(const AnsiString& text) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value)) RaiseConvert(SInvalidDateTime(), text);
  return value;
}

TDateTime StrToDateDef(const AnsiString& text, TDateTime defaultValue) {
  TDateTime value = 0;
  // Never raises; unparsable text gives defaultValue.
  return TryStrToDate(text, value) ? value : defaultValue;
}
