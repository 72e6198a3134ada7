/*
 * Converts between calendar dates and times and TDateTime day counts. Calendar arithmetic runs on
 * day numbers counted from 1970-01-01 and shifts by UnixDay to the 1899-12-30 epoch. Every decoder
 * starts with SplitDateTime, which checks the value, rounds to the millisecond and splits it into
 * a whole day and a millisecond of the day. Every builder of a value joins day and time through
 * ComposeDateTime so negative days keep their sign convention. Now reads the system clock in
 * milliseconds and turns it into local wall-clock fields first.
 */
#include "base/DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "base/Errors.h"

namespace base {

namespace {

// Largest magnitude SplitDateTime accepts: far beyond 9999-12-31 (day
// 2958465) yet small enough that day arithmetic in int64 cannot overflow.
constexpr double MaxDayMagnitude = 1e9;

// Rounds the quotient toward negative infinity: FloorDiv(-1, 7) is -1, where plain / gives 0.
// Negative day and millisecond counts rely on this to land on the earlier day.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil); valid for any year.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, so a leap day is the last day of its shifted year. Worked example:
  // 1970-01-01 gives y=1969, era 4, yoe 369, doy 306, doe 135080. Then 4*146097 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;                                   // [0, 399]
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // 719468 moves day 0 from 1970-01-01 back to 0000-03-01, the start of a 400-year era.
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  // mp counts months from March, so mp 10 and 11 are January and February of the following year.
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t UnixDay = 25569;

// Going through ComposeDateTime gives negative days their sign convention: day -1 with 21600000 ms
// becomes -1.25.
TDateTime FromDayAndMSec(int64_t day, int64_t msecOfDay) {
  return ComposeDateTime(static_cast<double>(day),
                         static_cast<double>(msecOfDay) / static_cast<double>(MSecsPerDay));
}

// tm_year counts from 1900 and tm_mon from 0. A leap second (tm_sec 60) is clamped to 59 so the
// millisecond of the day stays below MSecsPerDay.
TDateTime FromLocalTimeT(std::time_t secs, int64_t msec) {
  std::tm local{};
  localtime_r(&secs, &local);
  const int64_t day = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + UnixDay;
  const int64_t ms = ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + msec;
  return FromDayAndMSec(day, ms);
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInMonth(int year, int month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The range check has to come before the array index.
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : Days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // DaysFromCivil handles any year, but encoding limits dates to 0001..9999.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  // Example: 2000-01-01 is 10957 days after 1970-01-01, and 10957 + 25569 = 36526.
  result = static_cast<double>(DaysFromCivil(year, month, day) + UnixDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) +
                        "-" + std::to_string(day));
  return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // Example: 06:00 is 21600000 ms, and 21600000 / 86400000 = 0.25.
  const int64_t ms = ((int64_t{hour} * 60 + min) * 60 + sec) * 1000 + msec;
  result = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result))
    throw EConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(min) +
                        ":" + std::to_string(sec) + "." + std::to_string(msec));
  return result;
}

void SplitDateTime(TDateTime dt, int64_t& day, int64_t& msecOfDay) {
  // Rejecting NaN, infinity and huge values here keeps the cast to int64 below defined.
  if (!std::isfinite(dt) || std::fabs(dt) > MaxDayMagnitude)
    throw EConvertError("Invalid date-time value");
  // Truncating toward zero lets the whole part name the day even for negative values. The
  // fraction's magnitude is the time of day: -1.25 gives day -1 and llround(0.25 * 86400000) =
  // 21600000.
  const double whole = std::trunc(dt);
  day = static_cast<int64_t>(whole);
  msecOfDay = std::llround(std::fabs(dt - whole) * static_cast<double>(MSecsPerDay));
  // Example: 46369.9999999999 rounds to 86400000 ms, which becomes day 46370 at 0 ms.
  if (msecOfDay >= MSecsPerDay) {  // 23:59:59.9995 and later: midnight of the next day
    msecOfDay = 0;
    ++day;
  }
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // For negative dates, adding would move the value toward zero and into the wrong day: -1 + 0.25
  // = -0.75 truncates to day 0, while -1 - 0.25 stays on day -1.
  return date < 0 ? date - time : date + time;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  int64_t dayNumber, ms;
  SplitDateTime(dt, dayNumber, ms);
  int64_t y;
  // CivilFromDays counts from 1970, so UnixDay is subtracted first.
  CivilFromDays(dayNumber - UnixDay, y, month, day);
  year = static_cast<int>(y);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  int64_t dayNumber, ms;
  SplitDateTime(dt, dayNumber, ms);
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

// Adding 6 and wrapping with FloorDiv keeps the result in 1..7 for negative days too. Day 0 gives
// 7, and day -1 gives 5 + 1 = 6.
int DayOfWeek(TDateTime dt) {
  int64_t day, ms;
  SplitDateTime(dt, day, ms);
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<int>((day + 6) - FloorDiv(day + 6, 7) * 7) + 1;
}

TDateTime IncMonth(TDateTime dt, int months) {
  int64_t day, ms;
  SplitDateTime(dt, day, ms);
  int64_t y;
  int m, d;
  CivilFromDays(day - UnixDay, y, m, d);
  // Counts months from year 0 so that month overflow carries into the year. For 2025-01 minus 1
  // month the index is 24299, FloorDiv gives year 2024, and 24299 - 24288 = 11 gives month 12.
  const int64_t monthIndex = y * 12 + (m - 1) + months;
  const int64_t newYear = FloorDiv(monthIndex, 12);
  const int newMonth = static_cast<int>(monthIndex - newYear * 12) + 1;
  // The year is checked before DaysInMonth and DaysFromCivil run, so results outside 0001..9999
  // throw instead of encoding.
  if (newYear < 1 || newYear > 9999) throw EConvertError("IncMonth: date out of range");
  // The day is clamped to the new month's length, so January 31 becomes February 28 or 29.
  const int newDay = std::min(d, DaysInMonth(static_cast<int>(newYear), newMonth));
  return FromDayAndMSec(DaysFromCivil(newYear, newMonth, newDay) + UnixDay, ms);
}

TDateTime Now() {
  // Flooring to milliseconds and then splitting with FloorDiv keeps the millisecond part in 0..999
  // even before 1970.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now())
                      .time_since_epoch()
                      .count();
  const int64_t secs = FloorDiv(ms, 1000);
  return FromLocalTimeT(static_cast<std::time_t>(secs), ms - secs * 1000);
}

TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point tp) {
  return SystemTimeToDateTime(std::chrono::floor<std::chrono::milliseconds>(tp));
}

TDateTime SystemTimeToDateTime(TSystemTime tp) {
  return UnixMSecToDateTime(tp.time_since_epoch().count());
}

TSystemTime DateTimeToSystemTime(TDateTime dt) {
  return TSystemTime(std::chrono::milliseconds(DateTimeToUnixMSec(dt)));
}

TDateTime UnixToDateTime(int64_t unixSeconds) {
  // FloorDiv puts negative seconds on the earlier day: -108000 s gives day -2 with 64800 s left
  // over (18:00), so the result is 25567.75.
  const int64_t day = FloorDiv(unixSeconds, 86400);
  return FromDayAndMSec(day + UnixDay, (unixSeconds - day * 86400) * 1000);
}

// Rounds down, so -1 ms becomes -1 s, not 0.
int64_t DateTimeToUnix(TDateTime dt) { return FloorDiv(DateTimeToUnixMSec(dt), 1000); }

TDateTime UnixMSecToDateTime(int64_t unixMSec) {
  const int64_t day = FloorDiv(unixMSec, MSecsPerDay);
  return FromDayAndMSec(day + UnixDay, unixMSec - day * MSecsPerDay);
}

int64_t DateTimeToUnixMSec(TDateTime dt) {
  int64_t day, ms;
  SplitDateTime(dt, day, ms);
  // The millisecond of the day is non-negative, so a time before 1970 is the earlier day's
  // midnight plus ms. 1800-06-15 06:00 therefore gives a value whose remainder by 86400000 is -18
  // h.
  return (day - UnixDay) * MSecsPerDay + ms;
}

}  // namespace base
