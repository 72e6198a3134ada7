// TqkRecurrencePattern: the fields of a recurrence pattern, their encoding,
// and the expansion of a pattern into its sorted list of dates.
//
// The pattern is a plain value: the recurrence item of the event model holds
// one, the store reads and writes its fields, the recurrence editor builds it
// from user terms (TqkPatternTerms) and reads it back.
//
// Encoding of the fields (day codes "SU".."SA" are day numbers 1-7, 1 =
// Sunday; "WD" any weekday, "WN" any weekend day, empty "day"; a day list is
// codes separated by one blank; a position is "1+".."5+" (first..fifth) or
// "1-" (last)):
//
//   pattern                          Rule       RuleType      Interval  Modifier        OccurSpecifier
//   every N days                     rrDaily    rtByNone      N         empty           empty
//   every weekday                    rrDaily    rtByNone      0         (see below)     empty
//   every N weeks on days            rrWeekly   rtByNone      N         day list        empty
//   day D of every N months          rrMonthly  rtByDay       N         D               empty
//   the Pth X of every N months      rrMonthly  rtByPosition  N         code of X       P
//   month M day D, every N years     rrYearly   rtByMonth     N         M (1-12)        D
//   the Pth X of month M             rrYearly   rtByDay       M (1-12)  code of X       P
//   custom dates                     rrCustom   rtByNone      0         empty           empty
//
// "Every weekday" is written as the codes of day numbers StartOfWeek+1 ..
// StartOfWeek+5 (8 gives "WD", 9 "WN", higher numbers nothing), as stored
// patterns have always been written. Whatever those codes are, any daily
// pattern with a Modifier means Monday to Friday; likewise "WD" always means
// Monday-Friday and "WN" Saturday-Sunday, whatever the week start.
//
// Dates are whole days (TqkDay). StartDate and EndDate also carry the time of
// day at which an occurrence starts and ends; the expansion uses only their
// days.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkDateList.h"

namespace cal {

enum TqkRecurrenceRule : int { rrDaily, rrWeekly, rrMonthly, rrYearly, rrCustom, rrNone };
enum TqkRuleType : int { rtByNone, rtByPosition, rtByDay, rtByMonth };
// retPeriod is kept as the user's choice but ends like retEndDate.
enum TqkRecurrenceEndType : int { retEndDate, retCount, retPeriod };
// What becomes of an occurrence on a Saturday or Sunday: nothing; the Friday
// before; the Monday after; the nearest weekday (Saturday -> Friday, Sunday ->
// Monday).
enum TqkWeekEndMove : int { wemNothing, wemFriday, wemMonday, wemWeekDay };
enum TStartOfWeek : int { swSun, swMon, swTue, swWed, swThu, swFri, swSat };

// The X of a positional pattern: a day of the week (day numbers 1-7, 1 =
// Sunday), any weekday, any weekend day, or any day.
enum TqkDayCode : int {
  dcDay = 0,
  dcSunday = 1, dcMonday, dcTuesday, dcWednesday, dcThursday, dcFriday, dcSaturday,
  dcWeekday = 8,
  dcWeekendDay = 9,
};
// The P of a positional pattern (position index 0-4, 5 = last). A fifth X
// that a month does not have gives no date in that month.
enum TqkPosition : int { rpFirst, rpSecond, rpThird, rpFourth, rpFifth, rpLast };

// "SU".."SA", "WD", "WN"; "" for dcDay.
const char* DayCodeText(TqkDayCode code);
// Reads a code (letter case ignored; "" is dcDay). False for anything else.
bool ParseDayCode(std::string_view text, TqkDayCode& code);
// "1+".."5+", "1-".
std::string PositionText(TqkPosition position);
// Reads "1+".."5+" (or "1".."5") and "n-" (last). False for anything else.
bool ParsePosition(std::string_view text, TqkPosition& position);

// Bit of day number n (1 = Sunday .. 7 = Saturday) in a set of week days.
constexpr std::uint8_t WeekDayBit(int dayNumber) { return static_cast<std::uint8_t>(1u << (dayNumber - 1)); }
constexpr std::uint8_t MondayToFriday = 0x3E;

// First and last day of the calendar (0001-01-01, 9999-12-31). No pattern
// yields a date outside them.
inline constexpr TqkDay FirstCalendarDay = -693593;
inline constexpr TqkDay LastCalendarDay = 2958465;
// A pattern ended by neither a count nor an end date gives this many dates.
inline constexpr int DefaultRecurrenceCount = 10;
// No expansion yields more dates than this (about 2700 years of a daily
// pattern), whatever its count or end date.
inline constexpr int MaxRecurrenceDates = 1000000;

// A pattern in the terms the user chose it in (what the recurrence editor
// shows). Fields a kind does not use are ignored.
enum TqkPatternKind : int {
  pkNone,
  pkDaily,              // every Every days
  pkWeekdays,           // every weekday (Monday-Friday)
  pkWeekly,             // every Every weeks on WeekDays
  pkMonthlyByDay,       // day Day of every Every months
  pkMonthlyByPosition,  // the Position DayCode of every Every months
  pkYearlyByDay,        // every Month Day, every Every years
  pkYearlyByPosition,   // the Position DayCode of Month, every year
  pkCustom,             // the dates Dates
};

struct TqkPatternTerms {
  TqkPatternKind Kind = pkNone;
  int Every = 1;                     // days, weeks, months or years
  std::uint8_t WeekDays = 0;         // pkWeekly: WeekDayBit of each day
  int Day = 1;                       // day of the month, 1-31
  int Month = 1;                     // 1-12
  TqkPosition Position = rpFirst;
  TqkDayCode DayCode = dcDay;
  TqkDateList Dates;                 // pkCustom

  friend bool operator==(const TqkPatternTerms&, const TqkPatternTerms&) = default;
};

struct TqkRecurrencePattern {
  TqkRecurrenceRule Rule = rrNone;
  TqkRuleType RuleType = rtByNone;
  int Interval = 1;               // see the encoding table
  std::string Modifier;           // see the encoding table
  std::string OccurSpecifier;     // see the encoding table
  base::TDateTime StartDate = 0;  // first day of the pattern, with the occurrence start time
  base::TDateTime EndDate = 0;    // last day (when Duration is -1), with the occurrence end time; 0 = none
  int Duration = -1;              // number of dates; -1 = end by EndDate (none: 10 dates)
  TqkRecurrenceEndType RecurEndType = retEndDate;
  TStartOfWeek StartOfWeek = swSun;
  TqkWeekEndMove WeekEndMove = wemNothing;
  TqkDateList ExceptDates;        // days without a plain occurrence (not applied by Expand)
  TqkDateList CustomDates;        // rrCustom: the user's dates

  // Empty when the pattern can be expanded, else what is wrong with it in
  // words ("The repeat interval must be at least 1."). rrNone is valid and
  // has no dates.
  std::string Validate() const;
  bool IsValid() const { return Validate().empty(); }

  // Every date of the pattern in ascending order, each once, after the weekend
  // move; for rrCustom the custom dates. ExceptDates are not removed. An
  // invalid pattern yields no dates. Bounded whatever the fields hold: no raw
  // day after 9999-12-31, at most MaxRecurrenceDates dates, and each step of
  // the expansion either adds a date or merges a weekend day into one.
  TqkDateList Expand() const;
  // The dates of Expand() that lie in [from, to] (inclusive, whole days),
  // found without walking the occurrences before `from`.
  TqkDateList ExpandRange(TqkDay from, TqkDay to) const;

  // Writes Rule, RuleType, Interval, Modifier, OccurSpecifier and (for
  // pkCustom) CustomDates from user terms, by the encoding table. Other
  // fields stay as they are; the week start in force should be set first
  // (every weekday is written with it).
  void SetTerms(const TqkPatternTerms& terms);
  // Reads the user terms back. False (and `terms` untouched) when the fields
  // are not a valid pattern. A weekly pattern without a day list reads as
  // the day of StartDate; any daily pattern with a Modifier as pkWeekdays.
  bool GetTerms(TqkPatternTerms& terms) const;

  // Ends after `count` dates (RecurEndType retCount). EndDate keeps its value
  // (it still carries the occurrence end time).
  void SetEndByCount(int count);
  // Ends on the day of `endDate` (Duration -1, RecurEndType retEndDate); the
  // value is stored as given, time of day included.
  void SetEndByDate(base::TDateTime endDate);

  // "#" followed by Duration in decimal.
  std::string DurationString() const { return "#" + std::to_string(Duration); }

  friend bool operator==(const TqkRecurrencePattern&, const TqkRecurrencePattern&) = default;
};

}  // namespace cal
