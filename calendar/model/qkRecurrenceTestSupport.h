// Builders and printers shared by the recurrence tests.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace cal::test {

// Day number of an ISO date "yyyy-mm-dd".
inline TqkDay Day(const char* iso) {
  // Parsed into a TDateTime first, and DayOf then drops any time of day. A string that does not
  // parse throws std::invalid_argument carrying the string, so a mistyped test date fails loudly.
  base::TDateTime dt = 0;
  if (!base::TryParseIsoDate(iso, dt)) throw std::invalid_argument(iso);
  return DayOf(dt);
}

inline std::string Iso(TqkDay day) { return base::FormatIsoDate(static_cast<base::TDateTime>(day)); }

// Keeps the list's order, one ISO string per day, so a test can compare whole date lists in
// readable form.
inline std::vector<std::string> IsoDates(const TqkDateList& list) {
  std::vector<std::string> out;
  for (TqkDay day : list) out.push_back(Iso(day));
  return out;
}

// A pattern built in user terms: Pattern("2025-01-06").Weekly(2, "MO WE").Count(6).
class Pattern {
 public:
  explicit Pattern(const char* start, double timeOfDay = 0) {
    P.StartDate = base::ComposeDateTime(Day(start), timeOfDay);
  }
  Pattern& Daily(int every) { return Terms(pkDaily, [&](TqkPatternTerms& t) { t.Every = every; }); }
  Pattern& Weekdays() { return Terms(pkWeekdays, [](TqkPatternTerms&) {}); }
  Pattern& Weekly(int every, const char* days) {
    return Terms(pkWeekly, [&](TqkPatternTerms& t) {
      t.Every = every;
      std::string list = days;
      // Reads two-letter day codes every three characters, so codes must be separated by exactly
      // one character: "MO WE" gives offsets 0 and 3. A code ParseDayCode rejects is skipped
      // without error, leaving its bit unset.
      for (std::size_t i = 0; i < list.size(); i += 3) {
        TqkDayCode code;
        if (ParseDayCode(list.substr(i, 2), code)) t.WeekDays |= WeekDayBit(code);
      }
    });
  }
  Pattern& MonthlyDay(int day, int every) {
    return Terms(pkMonthlyByDay, [&](TqkPatternTerms& t) {
      t.Day = day;
      t.Every = every;
    });
  }
  Pattern& MonthlyPos(TqkPosition position, TqkDayCode code, int every) {
    return Terms(pkMonthlyByPosition, [&](TqkPatternTerms& t) {
      t.Position = position;
      t.DayCode = code;
      t.Every = every;
    });
  }
  Pattern& YearlyDay(int month, int day, int every) {
    return Terms(pkYearlyByDay, [&](TqkPatternTerms& t) {
      t.Month = month;
      t.Day = day;
      t.Every = every;
    });
  }
  Pattern& YearlyPos(TqkPosition position, TqkDayCode code, int month) {
    return Terms(pkYearlyByPosition, [&](TqkPatternTerms& t) {
      t.Position = position;
      t.DayCode = code;
      t.Month = month;
    });
  }
  Pattern& Count(int n) {
    P.SetEndByCount(n);
    return *this;
  }
  Pattern& Until(const char* end, double timeOfDay = 0) {
    P.SetEndByDate(base::ComposeDateTime(Day(end), timeOfDay));
    return *this;
  }
  Pattern& WeekStart(TStartOfWeek start) {
    P.StartOfWeek = start;
    // Only weekday terms are encoded again. Called after Weekdays, WeekStart changes the encoding;
    // called before it, as in WeekStart(swSun).Weekdays(), the later SetTerms already sees the new
    // start.
    if (FTerms.Kind == pkWeekdays) P.SetTerms(FTerms);  // re-encode with the new week start
    return *this;
  }
  Pattern& Move(TqkWeekEndMove move) {
    P.WeekEndMove = move;
    return *this;
  }
  operator TqkRecurrencePattern() const { return P; }  // NOLINT: builder
  const TqkRecurrencePattern& Get() const { return P; }

 private:
  template <class F>
  Pattern& Terms(TqkPatternKind kind, F fill) {
    // Each kind call starts from empty terms, so a second kind call replaces the first entirely.
    // FTerms is kept so WeekStart can encode it again.
    FTerms = {};
    FTerms.Kind = kind;
    fill(FTerms);
    P.SetTerms(FTerms);
    return *this;
  }
  TqkRecurrencePattern P;
  TqkPatternTerms FTerms;
};

}  // namespace cal::test
