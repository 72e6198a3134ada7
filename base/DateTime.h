// Date-time values as day counts.
//
// A TDateTime counts days since 30 December 1899 (day 0). The integral part is
// the day, the fraction the time of day: 0.25 is 06:00, one minute is 1/1440.
//
// Before 30 December 1899 the value is negative. The integral part still
// names the day (truncated toward zero) and the fraction is the magnitude of
// the time of day, so -1.25 is 29 December 1899 06:00 (not 18:00) and the
// span -1 < dt < 0 is day 0 again. Because of that, adding a time to a date
// is not plain addition for negative dates: use ComposeDateTime.
//
// Valid calendar dates run from 0001-01-01 to 9999-12-31 (proleptic
// Gregorian calendar). Decoding rounds to the nearest millisecond; a time
// that rounds up to 24:00 rolls over into the next day.
#pragma once

#include <chrono>
#include <cstdint>

namespace base {

using TDateTime = double;

// Day number of 1970-01-01, the Unix epoch.
inline constexpr TDateTime UnixDateDelta = 25569.0;
inline constexpr int64_t MSecsPerDay = 86400000;
inline constexpr TDateTime OneHour = 1.0 / 24;
inline constexpr TDateTime OneMinute = 1.0 / 1440;
inline constexpr TDateTime OneSecond = 1.0 / 86400;
inline constexpr TDateTime OneMillisecond = 1.0 / 86400000;

bool IsLeapYear(int year);
// Days in `month` (1..12) of `year`; 0 when month is out of range.
int DaysInMonth(int year, int month);

// Whole day number of a calendar date. TryEncodeDate returns false (and leaves
// `result` untouched) for a date outside 0001-01-01..9999-12-31 or a day that
// does not exist (2025-02-30); EncodeDate throws EConvertError instead.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);

// Fraction of a day, 0 <= result < 1. hour 0..23, min and sec 0..59, msec
// 0..999; anything else is rejected (Try*) or throws EConvertError.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

// Calendar date and time of day of `dt`, rounded to the millisecond.
// Throws EConvertError for a non-finite value or one far outside the
// calendar (|dt| > 1e9 days).
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec);

// Splits `dt` into its whole day number and its millisecond of the day
// (0..86399999), following the sign convention above and the rounding of
// DecodeTime. Throws EConvertError like DecodeDate.
void SplitDateTime(TDateTime dt, int64_t& day, int64_t& msecOfDay);

// Joins a date (whole days, any sign) and a time of day (0 <= time < 1)
// into one value: date + time, or date - time for negative dates.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Whole day part / time-of-day part (0 <= result < 1) of `dt`.
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

// `dt` moved by `months` (may be negative) calendar months, keeping the time
// of day; the day is clamped to the end of the target month, so 31 January
// + 1 month is 28 (or 29) February.
TDateTime IncMonth(TDateTime dt, int months = 1);

// Local wall-clock date and time / date / time of day.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Conversions between a day count and an instant. The day count is taken as
// UTC (no time-zone shift). An instant is kept to the millisecond: a
// system_clock time point with a finer tick is rounded down, and a day count
// is rounded to the nearest millisecond. TSystemTime has a millisecond tick so
// that every date of 0001..9999 fits (a nanosecond system_clock spans only
// about 1678..2262).
using TSystemTime = std::chrono::sys_time<std::chrono::milliseconds>;
TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point tp);
TDateTime SystemTimeToDateTime(TSystemTime tp);
TSystemTime DateTimeToSystemTime(TDateTime dt);
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime dt);  // whole seconds, rounded down
TDateTime UnixMSecToDateTime(int64_t unixMSec);
int64_t DateTimeToUnixMSec(TDateTime dt);

}  // namespace base
