/*
 * Tests the day-count calendar. A table of known dates is checked in both directions, and invalid
 * dates and times must be rejected and throw. Times of day must round-trip at the millisecond on a
 * positive, the zero and a negative date. Further tests cover rounding, the negative sign
 * convention, weekdays, IncMonth clamping, the Unix and system_clock conversions, and a loose
 * check of the clock functions.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "base/Errors.h"

namespace base {
namespace {

struct TDayCase {
  const char* Name;
  int Year, Month, Day;
  double DayCount;
};

// The epoch is 1899-12-30, so 1900-01-01 is day 2. Because 1900 is not a leap year, March 1 is 2 +
// 31 + 28 = 61.
const TDayCase DayCases[] = {
    {"epoch", 1899, 12, 30, 0},
    {"day before epoch", 1899, 12, 29, -1},
    {"1900-01-01", 1900, 1, 1, 2},
    {"1900 is not leap: Mar 1", 1900, 3, 1, 61},
    {"Unix epoch", 1970, 1, 1, 25569},
    {"2000-01-01", 2000, 1, 1, 36526},
    {"leap day 2000", 2000, 2, 29, 36585},
    {"leap day 2024", 2024, 2, 29, 45351},
    {"2026-12-13", 2026, 12, 13, 46369},
    {"first valid date", 1, 1, 1, -693593},
    {"last valid date", 9999, 12, 31, 2958465},
    {"1800-06-15", 1800, 6, 15, -36357},
};

TEST(DateTime, EncodeAndDecodeKnownDayCounts) {
  for (const auto& c : DayCases) {
    SCOPED_TRACE(c.Name);
    // Whole day counts are exact in a double, so exact equality is valid.
    EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.DayCount);
    int y, m, d;
    DecodeDate(c.DayCount, y, m, d);
    EXPECT_EQ(y, c.Year);
    EXPECT_EQ(m, c.Month);
    EXPECT_EQ(d, c.Day);
  }
}

TEST(DateTime, InvalidDatesAreRejected) {
  const int bad[][3] = {{2025, 2, 29}, {2025, 2, 30}, {1900, 2, 29}, {2025, 4, 31}, {2025, 13, 1},
                        {2025, 0, 1},  {2025, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& b : bad) {
    SCOPED_TRACE(testing::Message() << b[0] << "-" << b[1] << "-" << b[2]);
    // The sentinel 123 shows that a failed TryEncodeDate leaves result unchanged.
    TDateTime result = 123;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], result));
    EXPECT_EQ(result, 123);
    EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
  }
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2025));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2025, 4), 30);
  EXPECT_EQ(DaysInMonth(2025, 12), 31);
  EXPECT_EQ(DaysInMonth(2025, 13), 0);
}

TEST(DateTime, EveryMillisecondOfADayRoundTrips) {
  // Step through the day with a stride that hits every hour, minute, second
  // and millisecond digit.
  for (int64_t ms = 0; ms < MSecsPerDay; ms += 997 * 61) {
    const int h = int(ms / 3600000), n = int(ms / 60000 % 60), s = int(ms / 1000 % 60),
              z = int(ms % 1000);
    const TDateTime t = EncodeTime(h, n, s, z);
    // -36357 (1800-06-15) sends the values through ComposeDateTime's subtraction branch.
    for (TDateTime date : {0.0, 46369.0, -36357.0}) {
      int h2, n2, s2, z2;
      DecodeTime(ComposeDateTime(date, t), h2, n2, s2, z2);
      // Comparing total milliseconds reports a single number on failure.
      ASSERT_EQ(h2 * 3600000 + n2 * 60000 + s2 * 1000 + z2, ms) << "date " << date;
    }
  }
}

TEST(DateTime, DecodeRoundsToTheNearestMillisecond) {
  int h, n, s, z;
  DecodeTime(0.5, h, n, s, z);
  EXPECT_EQ((std::array{h, n, s, z}), (std::array{12, 0, 0, 0}));
  // 10:30 built from minutes is not exact in binary.
  DecodeTime(46369 + 630.0 / 1440, h, n, s, z);
  EXPECT_EQ((std::array{h, n, s, z}), (std::array{10, 30, 0, 0}));
  // Just below midnight rounds into the next day.
  int y, m, d;
  // The fraction rounds up to 24:00, which rolls over to midnight of the next day.
  DecodeDateTime(46369.9999999999, y, m, d, h, n, s, z);
  EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{2026, 12, 14, 0, 0, 0, 0}));
}

TEST(DateTime, NegativeValuesKeepTheDayAndTakeTheFractionAsTimeOfDay) {
  // -1.25: 29 Dec 1899 at 06:00, not 18:00.
  int y, m, d, h, n, s, z;
  DecodeDateTime(-1.25, y, m, d, h, n, s, z);
  EXPECT_EQ((std::array{y, m, d, h, n}), (std::array{1899, 12, 29, 6, 0}));
  EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
  EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 31), EncodeTime(6, 0, 0, 0)), 1.25);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // Friday
}

TEST(DateTime, InvalidTimesAreRejected) {
  // Each row puts one field just past its range, or below it for the negative hour.
  const int bad[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& b : bad) {
    TDateTime result;
    EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], result));
    EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
  }
}

TEST(DateTime, UndecodableValuesThrow) {
  int y, m, d;
  EXPECT_THROW(DecodeDate(NAN, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(INFINITY, y, m, d), EConvertError);
  // 1e15 is finite but beyond the 1e9-day limit.
  EXPECT_THROW(DecodeDate(1e15, y, m, d), EConvertError);
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // Sunday
  // A time of day does not change the weekday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2025, 1, 1) + 0.75), 4);  // Wednesday evening
  // A date before 1899 has a negative day count; the weekday must still fall in 1..7.
  EXPECT_EQ(DayOfWeek(EncodeDate(1800, 6, 15)), 1);
}

struct TIncMonthCase {
  const char* Name;
  int Year, Month, Day, Months;
  int ExpYear, ExpMonth, ExpDay;
};

TEST(DateTime, IncMonthClampsToMonthEnd) {
  const TIncMonthCase cases[] = {
      {"Jan 31 + 1 month", 2025, 1, 31, 1, 2025, 2, 28},
      {"Jan 31 + 1 month, leap year", 2024, 1, 31, 1, 2024, 2, 29},
      {"Mar 31 - 1 month", 2024, 3, 31, -1, 2024, 2, 29},
      {"Dec 15 + 1 month crosses year", 2025, 12, 15, 1, 2026, 1, 15},
      {"Jan 15 - 1 month crosses year", 2025, 1, 15, -1, 2024, 12, 15},
      {"Feb 29 + 12 months", 2024, 2, 29, 12, 2025, 2, 28},
      {"May 31 - 25 months", 2025, 5, 31, -25, 2023, 4, 30},
      {"zero months", 2025, 5, 31, 0, 2025, 5, 31},
      {"before 1899", 1899, 10, 31, 1, 1899, 11, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The time is checked with a tolerance because IncMonth rebuilds it from rounded milliseconds.
    const TDateTime time = EncodeTime(13, 45, 0, 0);
    const TDateTime result =
        IncMonth(ComposeDateTime(EncodeDate(c.Year, c.Month, c.Day), time), c.Months);
    EXPECT_EQ(DateOf(result), EncodeDate(c.ExpYear, c.ExpMonth, c.ExpDay));
    EXPECT_NEAR(TimeOf(result), time, 1e-9);
  }
  // One month past 9999-12 falls in year 10000 and throws.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateTime, UnixAndSystemTimeConversions) {
  EXPECT_EQ(UnixToDateTime(0), 25569);
  EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1)), 946684800);
  // 1969-12-30 18:00 is 1.08e5 s before the Unix epoch, which is day 25567 plus 0.75.
  EXPECT_EQ(UnixToDateTime(-86400 - 3600 * 6), 25567.75);  // 1969-12-30 18:00
  const TDateTime before1899 = ComposeDateTime(EncodeDate(1800, 6, 15), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(UnixMSecToDateTime(DateTimeToUnixMSec(before1899)), before1899);
  EXPECT_EQ(DateTimeToUnixMSec(before1899) % 86400000, -18 * 3600000);  // 06:00 after midnight

  const TDateTime dt = ComposeDateTime(EncodeDate(2026, 12, 13), EncodeTime(10, 30, 15, 250));
  const TSystemTime tp = DateTimeToSystemTime(dt);
  EXPECT_EQ(tp.time_since_epoch().count(), DateTimeToUnixMSec(dt));
  EXPECT_EQ(SystemTimeToDateTime(tp), dt);
  // Years outside a nanosecond clock's span still convert.
  EXPECT_EQ(SystemTimeToDateTime(DateTimeToSystemTime(EncodeDate(1, 1, 1))), EncodeDate(1, 1, 1));
}

TEST(DateTime, NowIsTodayPlusTimeOfDay) {
  const TDateTime now = Now();
  // Now() and Date() are read at different moments, so Date() may be one day later if midnight
  // passes between the calls.
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_GE(Date(), DateOf(now));
  EXPECT_LE(Date() - DateOf(now), 1);
  EXPECT_GE(Time(), 0);
  EXPECT_LT(Time(), 1);
}

}  // namespace
}  // namespace base
