/*
 * Checks the date and time routines. A date is a day number counted from 1899-12-30, and the time
 * of day is the fractional part. The tests cover encoding and decoding with their range checks,
 * the calendar helpers, a replaceable clock, and formatting and parsing. Under the default format
 * settings, formatting and parsing use German day and month names and '.' as the date separator.
 * Tests that read the clock install a FixedClock first, so results do not depend on the real date.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Installs a fixed clock for the duration of a test.
class FixedClock {
public:
  explicit FixedClock(TDateTime now) {
    // The lambda captures the value, so every Now() during the test returns exactly this instant.
    SetDateTimeClock([now] { return now; });
  }
  // Passing nullptr returns to the system clock, as SystemClockIsPlausible relies on; otherwise
  // the fixed instant would stay in force for later tests.
  ~FixedClock() { SetDateTimeClock(nullptr); }
};

struct Ymd {
  int y, m, d;
};

// Wraps the out-parameter DecodeDate so tests can compare year, month and day as plain fields.
Ymd Decoded(TDateTime value) {
  std::uint16_t y, m, d;
  DecodeDate(value, y, m, d);
  return {y, m, d};
}

} // namespace

TEST(DateTime, EncodeAndDecodeDates) {
  struct Case {
    int y, m, d;
    double value;
  } cases[] = {
      {1899, 12, 30, 0},     {1900, 1, 1, 2},    {1899, 12, 29, -1},      {2000, 2, 29, 36585},
      {2024, 12, 31, 45657}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1600, 3, 1, -109511},
  };
  // Each case round-trips. For example, 2000-02-29 encodes to 36585, and 36585.75 must decode to
  // the same day, so a time of day never spills into the next date.
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    // 18:00 on that day; before 1899-12-30 the fraction is subtracted.
    Ymd back = Decoded(c.value >= 0 ? c.value + 0.75 : c.value - 0.75);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.m, c.m);
    EXPECT_EQ(back.d, c.d);
  }
  // These are rejected: 29 February of the non-leap 1900, a 31st in a 30-day month, years 0 and
  // 10000 outside 1..9999, and month or day 0 or 13. TryEncodeDate reports them with false instead
  // of throwing.
  const int invalid[][3] = {{1900, 2, 29}, {2023, 4, 31}, {0, 1, 1},   {10000, 1, 1},
                            {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0}};
  for (const auto& c : invalid) {
    TDateTime value;
    EXPECT_FALSE(TryEncodeDate(c[0], c[1], c[2], value));
  }
  // EncodeDate throws EConvertError carrying SDateEncodeError(); ADD_FAILURE catches the case
  // where nothing was thrown.
  try {
    EncodeDate(2023, 2, 29);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), SDateEncodeError());
  }
}

TEST(DateTime, TimesAndNegativeValues) {
  // A time is a fraction of 24 hours: 12:00 is 12/24 = 0.5 and 06:00 is 6/24 = 0.25.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The first value past each limit throws: hour 24, minute 60 and millisecond 1000.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);

  std::uint16_t h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{13, 45, 30, 250}));

  // Before 1899-12-30 the fraction still counts forward from midnight.
  Ymd d = Decoded(-1.25);
  EXPECT_EQ(d.y, 1899);
  EXPECT_EQ(d.m, 12);
  EXPECT_EQ(d.d, 29);
  // -1.25 is day -1 (1899-12-29) and 0.25 × 24 = 6, so the hour reads 6.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);

  // A time that rounds up to midnight belongs to the next day (never hour 24).
  DecodeTime(0.9999999999, h, n, s, ms);
  // 1 - 0.9999999999 is about 8.6 microseconds, under half a millisecond, so the time rounds to
  // 00:00:00.000 and the date moves from day 0 (30th) to the 31st.
  EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Decoded(0.9999999999).d, 31);

  // Outside the representable range everything decodes as zero.
  EXPECT_EQ(Decoded(-700000).y, 0);
  EXPECT_EQ(Decoded(1e300).y, 0);
}

TEST(DateTime, CalendarRoutines) {
  // 2000 is divisible by 400, 1900 is a century not divisible by 400, and 2024 is an ordinary
  // multiple of four.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInAMonth(2000, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_THROW(DaysInAMonth(2000, 13), EConvertError);

  // DayOfWeek counts 1 for Sunday through 7 for Saturday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1); // Sunday
  // -0.5 yields the weekday of day 0 itself, so the day part truncates toward zero rather than
  // flooring to 1899-12-29.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30) - 0.5), 7);

  struct Case {
    TDateTime from;
    int months;
    TDateTime expected;
  } cases[] = {
      {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 1, 15), -13, EncodeDate(2022, 12, 15)},
      {EncodeDate(2024, 11, 30) + 0.25, 3, EncodeDate(2025, 2, 28) + 0.25},
  };
  // IncMonth clamps the day to the target month's length: 31 January plus one month is 29 February
  // in 2024 and 28 February in 2023. Minus 13 months crosses back a year, and the 0.25 time is
  // carried over unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(IncMonth(c.from, c.months), c.expected);
  // Past December 9999 the result cannot be encoded, so IncMonth throws.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateTime, ClockIsReplaceable) {
  // Date() keeps the integer part 45000.0, Time() the fraction 0.75, and Now() returns the whole
  // value.
  FixedClock clock(45000.75);
  EXPECT_EQ(Now(), 45000.75);
  EXPECT_EQ(Date(), 45000.0);
  EXPECT_EQ(Time(), 0.75);
}

TEST(DateTime, SystemClockIsPlausible) {
  // Clears any installed clock so Now() reads the real time; the bounds only check that the value
  // is a sensible recent date.
  SetDateTimeClock(nullptr);
  TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_LT(now, EncodeDate(2200, 1, 1));
}

TEST(DateTime, FormatDateTimePatterns) {
  const TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  struct Case {
    const char* format;
    const char* utf8Text;
  } cases[] = {
      {"dd.mm.yyyy", "05.03.2024"},
      {"d.m.yy", "5.3.24"},
      {"y", "24"},
      {"ddd, dddd", "Di, Dienstag"},
      {"mmm mmmm", "Mrz März"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:mm", "14:07"}, // m after h is minutes
      {"h:m", "14:7"},
      {"mm/dd/yy", "03.05.24"},
      {"c", "05.03.2024 14:07:09"},
      {"", "05.03.2024 14:07:09"},
      {"ddddd", "05.03.2024"},
      {"dddddd", "Dienstag, 5. März 2024"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"h am/pm", "2 pm"},
      {"hh AM/PM", "02 PM"},
      {"h a/p", "2 p"},
      {"h:nn ampm", "2:07 "}, // a German installation has empty markers
      {"'Tag' d \"yy\"", "Tag 5 yy"},
      {"x@#", "x@#"},
  };
  // Expected texts are written in UTF-8 and converted, because FormatDateTime returns text in the
  // code page Utf8ToAnsi targets, and "März" holds a non-ASCII letter.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, value), Utf8ToAnsi(c.utf8Text)) << c.format;

  // With a zero time, "c" prints only the date. At 00:30, the 12-hour form shows 12, not 0.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
  EXPECT_EQ(DateToStr(value), "05.03.2024");
  EXPECT_EQ(TimeToStr(value), "14:07:09");
  EXPECT_EQ(DateTimeToStr(value), "05.03.2024 14:07:09");

  FormatSettingsGuard guard;
  // With DateSeparator set to '/', each '/' in the format prints '/' instead of the '.' seen
  // above. The ampm token now prints PM for 14:00, where the defaults printed an empty marker.
  FormatSettings().DateSeparator = '/';
  FormatSettings().TimeAMString = "AM";
  FormatSettings().TimePMString = "PM";
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy h ampm", value), "05/03/2024 2 PM");
}

TEST(DateTime, ParsingDatesAndTimes) {
  // The fixed clock supplies the year for "5.3" and the reference year for two-digit years: 80
  // becomes 1980, and 73 falls below 1974 and becomes 2073.
  FixedClock clock(EncodeDate(2024, 6, 1));
  struct Case {
    const char* text;
    bool ok;
    TDateTime value;
  } dates[] = {
      {"05.03.2024", true, EncodeDate(2024, 3, 5)},
      {" 5 . 3 . 2024 ", true, EncodeDate(2024, 3, 5)},
      {"5.3", true, EncodeDate(2024, 3, 5)}, // the current year
      {"5.3.24", true, EncodeDate(2024, 3, 5)},
      {"5.3.80", true, EncodeDate(1980, 3, 5)},
      {"5.3.73", true, EncodeDate(2073, 3, 5)}, // below the 50-year window: next century
      {"5.3.0024", true, EncodeDate(24, 3, 5)}, // four digits are taken as written
      {"31.02.2024", false, 0},
      {"5.3.", false, 0},
      {"5/3/2024", false, 0},
      {"05.03.2024x", false, 0},
      {"05.03.20245", false, 0},
      {"", false, 0},
  };
  for (const Case& c : dates) {
    // Seeding with -1 shows whether a successful parse actually wrote the output.
    TDateTime value = -1;
    EXPECT_EQ(TryStrToDate(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // The message quotes the rejected input.
  try {
    StrToDate("31.02.2024");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("'31.02.2024' ist kein gültiges Datum"));
  }

  // The value field holds the expected day fraction. "09,5" reads 5 milliseconds, not half a
  // second, and "12:00 am" is midnight, 0.
  Case times[] = {
      {"14:07", true, EncodeTime(14, 7, 0, 0)},
      {"14:07:09", true, EncodeTime(14, 7, 9, 0)},
      {"14:07:09,5", true, EncodeTime(14, 7, 9, 5)},
      {"2:07 PM", true, EncodeTime(14, 7, 0, 0)},
      {"12:00 am", true, 0},
      {"13:00 PM", false, 0},
      {"25:00", false, 0},
      {"14:", false, 0},
      {"x", false, 0},
  };
  for (const Case& c : times) {
    TDateTime value = -1;
    EXPECT_EQ(TryStrToTime(c.text, value), c.ok) << c.text;
    if (c.ok) {
      // EXPECT_DOUBLE_EQ allows last-bit differences from summing the time parts into a fraction.
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToTime("25:00"), EConvertError);

  EXPECT_DOUBLE_EQ(StrToDateTime("05.03.2024 14:07"),
                   EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateTime("05.03.2024"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  // Before day 0 the fraction is subtracted, so day -1 plus 06:00 gives -1 - 0.25 = -1.25.
  EXPECT_DOUBLE_EQ(StrToDateTime("29.12.1899 06:00"), -1.25);
  EXPECT_THROW(StrToDateTime("05.03.2024 99:00"), EConvertError);
  // On unparsable text StrToDateDef returns the default, 7.0, instead of throwing.
  EXPECT_EQ(StrToDateDef("kein Datum", 7.0), 7.0);
}
