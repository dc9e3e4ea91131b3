/*
 * Checks that FILETIME values become local dates rounded down to DOS's two-second steps. It also
 * checks that summary properties given by id, set flag and raw bytes land in their typed fields,
 * that unknown ids and short values are ignored, and that Assign copies the fields and Clear
 * empties them. TimeZone pins TZ so the local-time conversion gives fixed results.
 */
#include "import/SMI_Sum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Runs the test body in a fixed time zone and restores the process's zone afterwards.
class TimeZone {
public:
  // Remembers whether TZ was set, and its text, so the destructor can restore or remove it; tzset
  // makes the C library reread TZ at once.
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool had_ = false;
  std::string old_;
};

// timegm reads the fields as UTC, 11644473600 seconds move the count from 1970 back to 1601, and
// the factor turns seconds into 100-nanosecond FILETIME ticks.
uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return (uint64_t(timegm(&t)) + 11644473600ULL) * 10000000ULL;
}

// Little-endian bytes, lowest first: Le(1234, 4) gives D2 04 00 00.
std::vector<uint8_t> Le(uint64_t value, int bytes) {
  std::vector<uint8_t> b;
  for (int i = 0; i < bytes; ++i)
    b.push_back(uint8_t(value >> (8 * i)));
  return b;
}

} // namespace

TEST(SMISummaryInformation, FileTimesBecomeLocalDosTimes) {
  TimeZone zone("CET-1"); // one hour east of UTC, no daylight saving
  // 10:00:01 UTC is 11:00:01 local, kept in the two-second steps of a DOS time.
  EXPECT_DOUBLE_EQ(TSMISummaryInformation::FileTimeToDate(FileTimeOf(2004, 3, 5, 10, 0, 1)),
                   EncodeDate(2004, 3, 5) + EncodeTime(11, 0, 0, 0));
  // 1979 lies before 1980, the first year a DOS date can hold, so the result is 0, as it is for
  // FILETIME 0.
  EXPECT_EQ(TSMISummaryInformation::FileTimeToDate(FileTimeOf(1979, 6, 1, 0, 0, 0)), 0);
  EXPECT_EQ(TSMISummaryInformation::FileTimeToDate(0), 0);
}

TEST(SMISummaryInformation, PropertiesByIdAndSet) {
  TimeZone zone("UTC0");
  TSMISummaryInformation info;
  // The title's bytes go on past a NUL; only the part before it is kept.
  const std::string title = std::string("Preisliste\0Rest", 15);
  info.SetProperty(2, reinterpret_cast<const uint8_t*>(title.data()), title.size(), false);
  info.SetProperty(14, Le(12, 4).data(), 4, false);
  info.SetProperty(12, Le(FileTimeOf(2010, 1, 2, 3, 4, 6), 8).data(), 8, false);
  // Le(99, 4) is the byte 99 followed by zeros, so the text ends at the first NUL and Company is
  // the single character "c".
  info.SetProperty(15, Le(99, 4).data(), 4, true); // Company is a text of the other set
  info.SetProperty(2, reinterpret_cast<const uint8_t*>("Kat"), 3, true);
  info.SetProperty(17, Le(1234, 4).data(), 4, true);
  info.SetProperty(99, Le(1, 4).data(), 4, false); // unknown: ignored
  info.SetProperty(16, Le(5, 2).data(), 2, false); // too short: ignored
  EXPECT_EQ(info.Title, "Preisliste");
  EXPECT_EQ(info.PageCount, 12);
  EXPECT_DOUBLE_EQ(info.Created, EncodeDate(2010, 1, 2) + EncodeTime(3, 4, 6, 0));
  EXPECT_EQ(info.Company, std::string("c", 1));
  EXPECT_EQ(info.Category, "Kat");
  EXPECT_EQ(info.CharCount2, 1234);
  // Id 17 went to the set flagged true, so only CharCount2 holds 1234.
  EXPECT_EQ(info.CharCount, 0);

  TSMISummaryInformation copy;
  copy.Assign(&info);
  EXPECT_EQ(copy.Title, "Preisliste");
  EXPECT_EQ(copy.CharCount2, 1234);
  copy.Clear();
  EXPECT_EQ(copy.Title, "");
  EXPECT_EQ(copy.Created, 0);
  EXPECT_EQ(copy.CharCount2, 0);
}
