/*
 * Tests TqkRecurrencePattern against fixed expectations in three tables and a few single tests.
 * Named cases pair a pattern with every date Expand must give, and each one also checks that
 * ExpandRange over many windows matches a filter of that full list. Bad cases damage a valid
 * stored pattern and require a given Validate message, empty expansions and a failing GetTerms.
 * Encoding cases run user terms through SetTerms, compare the stored fields with the encoding
 * table and read them back with GetTerms. Patterns come from the builder of the test support
 * header, which starts from an ISO date.
 */
#include "calendar/model/qkRecurrencePattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "calendar/model/qkRecurrenceTestSupport.h"

namespace cal {
namespace {

using test::Day;
using test::Iso;
using test::IsoDates;
using test::Pattern;

// ---------------------------------------------------------------------------
// Named cases: a pattern and every date it must give.

struct TNamedCase {
  // Becomes the gtest test name once every non-alphanumeric character is turned into '_', so two
  // cases must not map to the same name, or gtest rejects the duplicate parameter names.
  const char* Name;
  // Built by the support builder; ExpandGivesTheseDates requires it to pass Validate.
  TqkRecurrencePattern Pattern;
  // Exactly what Expand must return, ascending ISO days; an empty list means the pattern gives no
  // dates.
  std::vector<std::string> Dates;
};

// Lets gtest print a failing parameter by its case name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const TNamedCase& c) { return out << c.Name; }

// Each case pins one rule of the expansion. For example, daily from Saturday 2025-01-04 moved to
// Monday turns the 4th and the 5th into the 6th, merges them with the 6th itself, and so the count
// of 3 yields the 6th, 7th and 8th. Day 31 every 2 months from 2024-12-31 clamps to 28 February
// and 30 April but goes back to 31 in August. The INT_MAX intervals check that stepping past the
// last calendar day ends the pattern instead of overflowing.
std::vector<TNamedCase> NamedCases() {
  return {
      {"daily from a Saturday, moved to Monday, counts the Monday once",
       Pattern("2025-01-04").Daily(1).Move(wemMonday).Count(3),
       {"2025-01-06", "2025-01-07", "2025-01-08"}},
      {"no count and no end date gives ten dates", Pattern("2025-01-01").Daily(1),
       {"2025-01-01", "2025-01-02", "2025-01-03", "2025-01-04", "2025-01-05", "2025-01-06",
        "2025-01-07", "2025-01-08", "2025-01-09", "2025-01-10"}},
      {"a count of 0 gives no dates", Pattern("2025-01-01").Daily(1).Count(0), {}},
      {"daily every 3 days until a day between two occurrences",
       Pattern("2025-01-01").Daily(3).Until("2025-01-09"),
       {"2025-01-01", "2025-01-04", "2025-01-07"}},
      {"day 31 every 2 months from 31 December clamps to month ends",
       Pattern("2024-12-31").MonthlyDay(31, 2).Count(5),
       {"2024-12-31", "2025-02-28", "2025-04-30", "2025-06-30", "2025-08-31"}},
      {"day 31 every month does not drift after February",
       Pattern("2025-01-31").MonthlyDay(31, 1).Count(5),
       {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"}},
      {"day 31 every month in a leap year", Pattern("2024-01-31").MonthlyDay(31, 1).Count(3),
       {"2024-01-31", "2024-02-29", "2024-03-31"}},
      {"day 30 in February then back to 30", Pattern("2025-01-30").MonthlyDay(30, 1).Count(3),
       {"2025-01-30", "2025-02-28", "2025-03-30"}},
      {"monthly day before the start day begins next month",
       Pattern("2025-01-20").MonthlyDay(5, 1).Count(2), {"2025-02-05", "2025-03-05"}},
      {"yearly 29 February falls on 28 February in other years",
       Pattern("2024-02-29").YearlyDay(2, 29, 1).Count(5),
       {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      {"yearly month and day use the pattern's month, not the start's",
       Pattern("2025-01-15").YearlyDay(3, 10, 1).Count(2), {"2025-03-10", "2026-03-10"}},
      {"yearly month already past in the start year waits for the next year of the interval",
       Pattern("2025-05-01").YearlyDay(3, 10, 2).Count(2), {"2027-03-10", "2029-03-10"}},
      {"last weekend day of every month",
       Pattern("2025-01-01").MonthlyPos(rpLast, dcWeekendDay, 1).Count(4),
       {"2025-01-26", "2025-02-23", "2025-03-30", "2025-04-27"}},
      {"weekly MO WE every 2 weeks from a Monday",
       Pattern("2025-01-06").Weekly(2, "MO WE").WeekStart(swMon).Count(6),
       {"2025-01-06", "2025-01-08", "2025-01-20", "2025-01-22", "2025-02-03", "2025-02-05"}},
      {"weekly every 2 weeks from a day not listed keeps the interval",
       Pattern("2025-01-07").Weekly(2, "MO WE").WeekStart(swMon).Count(5),
       {"2025-01-08", "2025-01-20", "2025-01-22", "2025-02-03", "2025-02-05"}},
      {"weekly with an end date keeps the last part week",
       Pattern("2025-01-06").Weekly(1, "MO WE FR").Until("2025-01-15"),
       {"2025-01-06", "2025-01-08", "2025-01-10", "2025-01-13", "2025-01-15"}},
      {"weekly every 2 weeks, weeks from Sunday",
       Pattern("2025-01-06").Weekly(2, "SU MO").WeekStart(swSun).Count(4),
       {"2025-01-06", "2025-01-19", "2025-01-20", "2025-02-02"}},
      {"weekly every 2 weeks, weeks from Monday",
       Pattern("2025-01-06").Weekly(2, "SU MO").WeekStart(swMon).Count(4),
       {"2025-01-06", "2025-01-12", "2025-01-20", "2025-01-26"}},
      // The example of RFC 5545 for WKST: the same rule from Tuesday 5 August
      // 1997, weeks from Monday and weeks from Sunday.
      {"TU SU every 2 weeks, weeks from Monday",
       Pattern("1997-08-05").Weekly(2, "TU SU").WeekStart(swMon).Count(4),
       {"1997-08-05", "1997-08-10", "1997-08-19", "1997-08-24"}},
      {"TU SU every 2 weeks, weeks from Sunday",
       Pattern("1997-08-05").Weekly(2, "TU SU").WeekStart(swSun).Count(4),
       {"1997-08-05", "1997-08-17", "1997-08-19", "1997-08-31"}},
      {"every weekday with weeks from Sunday is Monday to Friday",
       Pattern("2025-01-05").WeekStart(swSun).Weekdays().Count(6),
       {"2025-01-06", "2025-01-07", "2025-01-08", "2025-01-09", "2025-01-10", "2025-01-13"}},
      {"every weekday with weeks from Saturday is Monday to Friday",
       Pattern("2025-01-05").WeekStart(swSat).Weekdays().Count(6),
       {"2025-01-06", "2025-01-07", "2025-01-08", "2025-01-09", "2025-01-10", "2025-01-13"}},
      {"first weekday of a month that begins on Sunday, weeks from Sunday",
       Pattern("2025-06-01").MonthlyPos(rpFirst, dcWeekday, 1).WeekStart(swSun).Count(2),
       {"2025-06-02", "2025-07-01"}},
      {"last weekday with weeks from Saturday",
       Pattern("2025-05-01").MonthlyPos(rpLast, dcWeekday, 1).WeekStart(swSat).Count(2),
       {"2025-05-30", "2025-06-30"}},
      {"fifth Monday skips months that have four",
       Pattern("2025-01-01").MonthlyPos(rpFifth, dcMonday, 1).Count(3),
       {"2025-03-31", "2025-06-30", "2025-09-29"}},
      {"second Tuesday every 3 months", Pattern("2025-01-01").MonthlyPos(rpSecond, dcTuesday, 3).Count(3),
       {"2025-01-14", "2025-04-08", "2025-07-08"}},
      {"last day of every month", Pattern("2025-01-15").MonthlyPos(rpLast, dcDay, 1).Count(3),
       {"2025-01-31", "2025-02-28", "2025-03-31"}},
      {"fourth Thursday of November", Pattern("2025-01-01").YearlyPos(rpFourth, dcThursday, 11).Count(3),
       {"2025-11-27", "2026-11-26", "2027-11-25"}},
      {"last Monday of May from after May", Pattern("2025-06-01").YearlyPos(rpLast, dcMonday, 5).Count(2),
       {"2026-05-25", "2027-05-31"}},
      {"start time of day does not change the days",
       Pattern("2025-01-06", 0.75).Daily(2).Until("2025-01-10", 0.5),
       {"2025-01-06", "2025-01-08", "2025-01-10"}},
      {"days across 30 December 1899", Pattern("1899-12-28", 0.25).Daily(1).Count(5),
       {"1899-12-28", "1899-12-29", "1899-12-30", "1899-12-31", "1900-01-01"}},
      {"weekly across 30 December 1899", Pattern("1899-12-25").Weekly(1, "SA SU").WeekStart(swMon).Count(4),
       {"1899-12-30", "1899-12-31", "1900-01-06", "1900-01-07"}},
      {"weekend days moved to Friday merge with the Friday",
       Pattern("2025-01-03").Daily(1).Move(wemFriday).Count(3),
       {"2025-01-03", "2025-01-06", "2025-01-07"}},
      {"a moved day may lie before the start", Pattern("2025-01-04").Daily(7).Move(wemFriday).Count(2),
       {"2025-01-03", "2025-01-10"}},
      {"nearest weekday: Saturday to Friday, Sunday to Monday",
       Pattern("2025-02-01").MonthlyDay(1, 1).Move(wemWeekDay).Count(6),
       {"2025-01-31", "2025-02-28", "2025-04-01", "2025-05-01", "2025-06-02", "2025-07-01"}},
      {"an end date on Saturday keeps the occurrence moved past it",
       Pattern("2025-01-01").Daily(1).Move(wemMonday).Until("2025-01-04"),
       {"2025-01-01", "2025-01-02", "2025-01-03", "2025-01-06"}},
      {"the calendar's last day stops the pattern", Pattern("9999-12-28").Daily(1).Count(100),
       {"9999-12-28", "9999-12-29", "9999-12-30", "9999-12-31"}},
      {"a huge yearly interval gives one date", Pattern("2025-03-01").YearlyDay(3, 1, INT_MAX).Count(5),
       {"2025-03-01"}},
      {"a huge weekly interval gives the first week", Pattern("2025-01-06").Weekly(INT_MAX, "MO TU").Count(5),
       {"2025-01-06", "2025-01-07"}},
  };
}

// Carries no state; the whole case arrives through GetParam.
class NamedCaseTest : public ::testing::TestWithParam<TNamedCase> {};

// Checks validity first, so a case whose pattern is invalid shows up here rather than as a
// puzzling empty list.
TEST_P(NamedCaseTest, ExpandGivesTheseDates) {
  const TNamedCase& c = GetParam();
  EXPECT_EQ(c.Pattern.Validate(), "");
  EXPECT_EQ(IsoDates(c.Pattern.Expand()), c.Dates);
}

// Uses Expand as the reference for ExpandRange, so the two must agree for windows that start or
// end before, on, between and after the dates.
TEST_P(NamedCaseTest, EveryWindowGivesTheDatesInside) {
  const TNamedCase& c = GetParam();
  const TqkDateList all = c.Pattern.Expand();
  // A case without dates has no first or last day to place windows around.
  if (all.IsEmpty()) return;
  const TqkDay first = all.At(0), last = all.At(all.Count() - 1);
  // Starts three days before the first date and ends three days after the last, so windows that
  // reach past either end are covered, including moved days before the start.
  for (TqkDay from = first - 3; from <= last + 3; ++from) {
    // The step 1 + (to - from) / 4 gives window widths 0, 1, 2, 3, 4, 6, 8, 11, …, up to 70 days:
    // short windows are tested densely and long ones sparsely, which keeps the loop small.
    for (TqkDay to = from; to <= std::min(last + 3, from + 70); to += 1 + (to - from) / 4) {
      TqkDateList expected;
      // Filters the full list in order, so the expected dates stay ascending.
      for (TqkDay day : all)
        if (day >= from && day <= to) expected.Add(day);
      // ASSERT stops at the first window that differs, so one broken case does not flood the
      // output; the message names that window.
      ASSERT_EQ(IsoDates(c.Pattern.ExpandRange(from, to)), IsoDates(expected))
          << "window " << Iso(from) << " .. " << Iso(to);
    }
  }
}

// The third argument turns each case name into a test name.
INSTANTIATE_TEST_SUITE_P(Recurrence, NamedCaseTest, ::testing::ValuesIn(NamedCases()),
                         [](const ::testing::TestParamInfo<TNamedCase>& info) {
                           std::string name;
                           // gtest test names may contain only letters, digits and '_'; the cast
                           // to unsigned char keeps isalnum defined for bytes above 127.
                           for (const char* p = info.param.Name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// ---------------------------------------------------------------------------
// Bad stored patterns: a message in words, no dates, no loop.

struct TBadCase {
  // Named in every failure message of the loop below.
  const char* Name;
  // Changes one or a few fields of a valid daily pattern to make it invalid.
  std::function<void(TqkRecurrencePattern&)> Damage;
  // The exact text Validate must return. When several fields are odd it also fixes which check
  // comes first: "yearly month 0 by position" sets Interval to 0, but for rtByDay yearly patterns
  // Interval is the month, so the month message is expected.
  const char* Message;
};

// Covers every kind of bad field Validate reports, including NaN and infinite dates and enum
// values outside their ranges; "no start date" requires a start whose day part is 0, carrying only
// a time of day, to count as no start date.
TEST(RecurrencePatternTest, BadStoredPatternsGiveAMessageAndNoDates) {
  const std::vector<TBadCase> cases = {
      {"daily interval 0", [](auto& p) { p.Interval = 0; }, "The repeat interval must be at least 1."},
      {"daily interval negative", [](auto& p) { p.Interval = -3; }, "The repeat interval must be at least 1."},
      {"weekly interval 0 without days",
       [](auto& p) { p.Rule = rrWeekly; p.Interval = 0; }, "The repeat interval must be at least 1."},
      {"weekly interval negative with days",
       [](auto& p) { p.Rule = rrWeekly; p.Interval = -1; p.Modifier = "MO"; },
       "The repeat interval must be at least 1."},
      {"weekly list of weekday kinds matches no day",
       [](auto& p) { p.Rule = rrWeekly; p.Modifier = "WD"; },
       "The day list may name only days of the week (SU, MO, TU, WE, TH, FR, SA)."},
      {"weekly list of blanks", [](auto& p) { p.Rule = rrWeekly; p.Modifier = "  "; },
       "The day list names no day of the week."},
      {"weekly unknown code", [](auto& p) { p.Rule = rrWeekly; p.Modifier = "MO XX"; },
       "The kind of day is unknown (a day of the week, WD, WN or empty)."},
      {"daily weekday list with unknown code", [](auto& p) { p.Modifier = "MON"; },
       "The kind of day is unknown (a day of the week, WD, WN or empty)."},
      {"monthly non-numeric day", [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByDay; p.Modifier = "x1"; },
       "The day of the month must be a number from 1 to 31."},
      {"monthly day 0", [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByDay; p.Modifier = "0"; },
       "The day of the month must be a number from 1 to 31."},
      {"monthly day 32", [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByDay; p.Modifier = "32"; },
       "The day of the month must be a number from 1 to 31."},
      {"monthly interval 0", [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByDay; p.Modifier = "3"; p.Interval = 0; },
       "The repeat interval must be at least 1."},
      {"monthly position 6+",
       [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByPosition; p.OccurSpecifier = "6+"; p.Modifier = "MO"; },
       "The position must be first, second, third, fourth, fifth or last."},
      {"monthly position empty",
       [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByPosition; p.Modifier = "MO"; },
       "The position must be first, second, third, fourth, fifth or last."},
      {"monthly unknown day kind",
       [](auto& p) { p.Rule = rrMonthly; p.RuleType = rtByPosition; p.OccurSpecifier = "1+"; p.Modifier = "XY"; },
       "The kind of day is unknown (a day of the week, WD, WN or empty)."},
      {"yearly month 13",
       [](auto& p) { p.Rule = rrYearly; p.RuleType = rtByMonth; p.Modifier = "13"; p.OccurSpecifier = "1"; },
       "The month must be a number from 1 to 12."},
      {"yearly month 0 by position",
       [](auto& p) { p.Rule = rrYearly; p.RuleType = rtByDay; p.Interval = 0; p.OccurSpecifier = "1+"; },
       "The month must be a number from 1 to 12."},
      {"yearly non-numeric day",
       [](auto& p) { p.Rule = rrYearly; p.RuleType = rtByMonth; p.Modifier = "2"; p.OccurSpecifier = "1+"; },
       "The day of the month must be a number from 1 to 31."},
      {"yearly without a kind", [](auto& p) { p.Rule = rrYearly; p.RuleType = rtByNone; },
       "A yearly pattern must repeat on a day of a month or on a position in a month."},
      {"unknown rule", [](auto& p) { p.Rule = static_cast<TqkRecurrenceRule>(9); }, "The repeat rule is unknown."},
      {"unknown rule type", [](auto& p) { p.Rule = rrMonthly; p.RuleType = static_cast<TqkRuleType>(7); },
       "The kind of monthly or yearly pattern is unknown."},
      {"unknown end type", [](auto& p) { p.RecurEndType = static_cast<TqkRecurrenceEndType>(-1); },
       "The kind of end of the pattern is unknown."},
      {"unknown week start", [](auto& p) { p.StartOfWeek = static_cast<TStartOfWeek>(7); },
       "The first day of the week is unknown."},
      {"unknown weekend rule", [](auto& p) { p.WeekEndMove = static_cast<TqkWeekEndMove>(4); },
       "The weekend rule is unknown."},
      {"count below -1", [](auto& p) { p.Duration = -2; },
       "The number of occurrences must be 0 or more (or -1 to end by date)."},
      {"end date before start", [](auto& p) { p.Duration = -1; p.EndDate = p.StartDate - 1; },
       "The end date is before the start date."},
      {"end date not a number",
       [](auto& p) { p.EndDate = std::numeric_limits<double>::quiet_NaN(); }, "The end date is not a valid date."},
      {"no start date", [](auto& p) { p.StartDate = 0.375; }, "The pattern has no start date."},
      {"start date after 9999", [](auto& p) { p.StartDate = LastCalendarDay + 1.0; },
       "The start date must lie between the years 1 and 9999."},
      {"start date infinite", [](auto& p) { p.StartDate = std::numeric_limits<double>::infinity(); },
       "The start date must lie between the years 1 and 9999."},
  };
  // Each failure is tagged with the case name, so one run reports every bad case instead of
  // stopping at the first.
  for (const TBadCase& c : cases) {
    // Builds a fresh valid pattern for each case, so the damage from one case never carries into
    // the next.
    TqkRecurrencePattern p = Pattern("2025-01-06").Daily(1).Count(5);
    c.Damage(p);
    EXPECT_EQ(p.Validate(), c.Message) << c.Name;
    // An invalid pattern must give no dates from either expansion, whatever its fields hold.
    EXPECT_TRUE(p.Expand().IsEmpty()) << c.Name;
    EXPECT_TRUE(p.ExpandRange(Day("2025-01-01"), Day("2030-01-01")).IsEmpty()) << c.Name;
    // Kind is preset to a value GetTerms would not produce here, so the check after the call shows
    // that a failing GetTerms left the terms untouched.
    TqkPatternTerms terms;
    terms.Kind = pkMonthlyByDay;
    EXPECT_FALSE(p.GetTerms(terms)) << c.Name;
    EXPECT_EQ(terms.Kind, pkMonthlyByDay) << c.Name;
  }
}

// A default-constructed pattern is rrNone, which validates and expands to nothing.
TEST(RecurrencePatternTest, NoneIsValidWithoutDates) {
  TqkRecurrencePattern p;
  EXPECT_EQ(p.Rule, rrNone);
  EXPECT_EQ(p.Validate(), "");
  EXPECT_TRUE(p.Expand().IsEmpty());
}

// The custom dates are given out of order; Expand must sort them, leave Saturday 2025-01-04 where
// it is despite wemMonday, and keep all three even though the end count is 1.
TEST(RecurrencePatternTest, CustomDatesAreTheUsersListUnmoved) {
  TqkRecurrencePattern p;
  TqkPatternTerms terms;
  terms.Kind = pkCustom;
  terms.Dates = {Day("2025-01-04"), Day("2025-03-01"), Day("2025-02-10")};
  p.SetTerms(terms);
  p.WeekEndMove = wemMonday;
  p.SetEndByCount(1);
  EXPECT_EQ(IsoDates(p.Expand()), (std::vector<std::string>{"2025-01-04", "2025-02-10", "2025-03-01"}));
  EXPECT_EQ(IsoDates(p.ExpandRange(Day("2025-02-01"), Day("2025-02-28"))),
            (std::vector<std::string>{"2025-02-10"}));
}

// Daily from 0001-01-01 to 9999-12-31 spans about 3.65 million days, so the cap stops Expand at
// exactly MaxRecurrenceDates dates, the last being FirstCalendarDay + 999999. ExpandRange must
// honour the same cap: a window starting at that day gives only it, and no window after it gives
// anything.
TEST(RecurrencePatternTest, NoExpansionGoesBeyondTheCap) {
  TqkRecurrencePattern p = Pattern("0001-01-01").Daily(1).Until("9999-12-31");
  const TqkDateList all = p.Expand();
  ASSERT_EQ(all.Count(), MaxRecurrenceDates);
  const TqkDay last = all.At(all.Count() - 1);
  EXPECT_EQ(last, FirstCalendarDay + MaxRecurrenceDates - 1);
  EXPECT_EQ(p.ExpandRange(last, last + 400).Count(), 1);
  EXPECT_TRUE(p.ExpandRange(last + 1, LastCalendarDay).IsEmpty());

  // The same cap with a count, and with weekend days merging.
  TqkRecurrencePattern moved = Pattern("0001-01-01").Daily(1).Count(INT_MAX).Move(wemMonday);
  const TqkDateList movedAll = moved.Expand();
  ASSERT_EQ(movedAll.Count(), MaxRecurrenceDates);
  const TqkDay movedLast = movedAll.At(movedAll.Count() - 1);
  // The last date of a window around the end must be the last date of the full list.
  EXPECT_EQ(moved.ExpandRange(movedLast - 10, movedLast + 10).Days().back(), movedLast);
  EXPECT_TRUE(moved.ExpandRange(movedLast + 1, movedLast + 30).IsEmpty());
}

// The count 3 * 52 * 150 + 2 = 23402 is 7800 full weeks of three dates plus Monday and Wednesday
// of the next week. Because no date falls on a weekend, none merge, so ExpandRange must count the
// skipped occurrences exactly to end the window on the same date as Expand.
TEST(RecurrencePatternTest, WindowFarFromTheStartSeeksWithTheRightCount) {
  // 200 years of weekly MO WE FR, weekend-free; count ends in the window.
  TqkRecurrencePattern p = Pattern("2000-01-03").Weekly(1, "MO WE FR").Count(3 * 52 * 150 + 2);
  const TqkDateList all = p.Expand();
  const TqkDay last = all.At(all.Count() - 1);
  EXPECT_EQ(IsoDates(p.ExpandRange(last - 10, last + 10)).back(), Iso(last));
  EXPECT_TRUE(p.ExpandRange(last + 1, last + 100).IsEmpty());
}

// ---------------------------------------------------------------------------
// Encoding of user terms.

struct TEncodingCase {
  // Set on the pattern before SetTerms, since the weekday encoding depends on it.
  const char* Name;
  TqkPatternTerms Terms;
  TStartOfWeek WeekStart;
  TqkRecurrenceRule Rule;
  TqkRuleType RuleType;
  int Interval;
  // The exact stored text expected after SetTerms.
  const char* Modifier;
  const char* OccurSpecifier;
};

// Builds terms of one kind with the defaults of TqkPatternTerms, then applies the optional filler
// to set the fields that kind uses.
TqkPatternTerms Terms(TqkPatternKind kind, std::function<void(TqkPatternTerms&)> fill = {}) {
  TqkPatternTerms t;
  t.Kind = kind;
  if (fill) fill(t);
  return t;
}

// Shows the weekday encoding by day numbers StartOfWeek+1 .. StartOfWeek+5. From Thursday (4)
// these are 5..9, giving "TH FR SA WD WN"; from Saturday (6) they are 7..11, giving "SA WD WN",
// since 10 and 11 have no code. The weekly day list comes out in day-number order ("SU WE SA")
// even with weeks from Monday.
TEST(RecurrencePatternTest, UserTermsEncodeByTheTableAndReadBack) {
  const std::vector<TEncodingCase> cases = {
      {"every 3 days", Terms(pkDaily, [](auto& t) { t.Every = 3; }), swSun, rrDaily, rtByNone, 3, "", ""},
      {"weekdays, weeks from Sunday", Terms(pkWeekdays), swSun, rrDaily, rtByNone, 0, "SU MO TU WE TH", ""},
      {"weekdays, weeks from Monday", Terms(pkWeekdays), swMon, rrDaily, rtByNone, 0, "MO TU WE TH FR", ""},
      {"weekdays, weeks from Thursday", Terms(pkWeekdays), swThu, rrDaily, rtByNone, 0, "TH FR SA WD WN", ""},
      {"weekdays, weeks from Friday", Terms(pkWeekdays), swFri, rrDaily, rtByNone, 0, "FR SA WD WN", ""},
      {"weekdays, weeks from Saturday", Terms(pkWeekdays), swSat, rrDaily, rtByNone, 0, "SA WD WN", ""},
      {"weekly, Sunday first",
       Terms(pkWeekly, [](auto& t) { t.Every = 2; t.WeekDays = WeekDayBit(7) | WeekDayBit(1) | WeekDayBit(4); }),
       swMon, rrWeekly, rtByNone, 2, "SU WE SA", ""},
      {"monthly day", Terms(pkMonthlyByDay, [](auto& t) { t.Day = 31; t.Every = 2; }), swSun, rrMonthly, rtByDay,
       2, "31", ""},
      {"monthly last weekend day",
       Terms(pkMonthlyByPosition, [](auto& t) { t.Position = rpLast; t.DayCode = dcWeekendDay; t.Every = 1; }),
       swSun, rrMonthly, rtByPosition, 1, "WN", "1-"},
      {"monthly second day",
       Terms(pkMonthlyByPosition, [](auto& t) { t.Position = rpSecond; t.DayCode = dcDay; t.Every = 4; }), swSun,
       rrMonthly, rtByPosition, 4, "", "2+"},
      {"yearly month day", Terms(pkYearlyByDay, [](auto& t) { t.Month = 2; t.Day = 29; t.Every = 4; }), swSun,
       rrYearly, rtByMonth, 4, "2", "29"},
      {"yearly fifth Friday of December",
       Terms(pkYearlyByPosition, [](auto& t) { t.Position = rpFifth; t.DayCode = dcFriday; t.Month = 12; }), swSun,
       rrYearly, rtByDay, 12, "FR", "5+"},
  };
  // Every case must also validate and read back to the same terms.
  for (const TEncodingCase& c : cases) {
    TqkRecurrencePattern p;
    // A start date is needed, otherwise Validate would fail with "no start date".
    p.StartDate = Day("2025-01-06");
    // Set before SetTerms, since every-weekday is written using the week start in force.
    p.StartOfWeek = c.WeekStart;
    p.SetTerms(c.Terms);
    EXPECT_EQ(p.Rule, c.Rule) << c.Name;
    EXPECT_EQ(p.RuleType, c.RuleType) << c.Name;
    EXPECT_EQ(p.Interval, c.Interval) << c.Name;
    EXPECT_EQ(p.Modifier, c.Modifier) << c.Name;
    EXPECT_EQ(p.OccurSpecifier, c.OccurSpecifier) << c.Name;
    EXPECT_EQ(p.Validate(), "") << c.Name;
    TqkPatternTerms back;
    ASSERT_TRUE(p.GetTerms(back)) << c.Name;
    TqkPatternTerms expected = c.Terms;
    // Every weekday stores Interval 0, yet GetTerms must report Every as 1.
    if (expected.Kind == pkWeekdays) expected.Every = 1;
    EXPECT_EQ(back, expected) << c.Name;
  }
}

// A weekly pattern with an empty Modifier must read back as a weekly pattern on the day of
// StartDate, keeping its interval.
TEST(RecurrencePatternTest, WeeklyWithoutDaysReadsAsTheStartDay) {
  TqkRecurrencePattern p;
  p.Rule = rrWeekly;
  p.Interval = 2;
  // The half-day time must not change which day of the week is read.
  p.StartDate = Day("2025-01-08") + 0.5;  // a Wednesday
  TqkPatternTerms terms;
  ASSERT_TRUE(p.GetTerms(terms));
  EXPECT_EQ(terms.Kind, pkWeekly);
  EXPECT_EQ(terms.WeekDays, WeekDayBit(4));
  EXPECT_EQ(terms.Every, 2);
}

// SetEndByCount must keep EndDate, which still carries the occurrence end time, and SetEndByDate
// must stop daily dates on 2025-01-20: the 6th through the 20th inclusive is 15 dates.
TEST(RecurrencePatternTest, EndsByCountOrDate) {
  TqkRecurrencePattern p = Pattern("2025-01-06", 0.375).Daily(1);
  p.EndDate = Day("2025-01-06") + 0.5;
  p.SetEndByCount(4);
  EXPECT_EQ(p.Duration, 4);
  EXPECT_EQ(p.RecurEndType, retCount);
  EXPECT_EQ(p.DurationString(), "#4");
  EXPECT_DOUBLE_EQ(p.EndDate, Day("2025-01-06") + 0.5);
  EXPECT_EQ(p.Expand().Count(), 4);
  p.SetEndByDate(Day("2025-01-20") + 0.5);
  EXPECT_EQ(p.Duration, -1);
  EXPECT_EQ(p.RecurEndType, retEndDate);
  EXPECT_EQ(p.DurationString(), "#-1");
  EXPECT_EQ(p.Expand().Count(), 15);
  // The stored end kind changes, yet the expansion must still stop at EndDate.
  p.RecurEndType = retPeriod;  // ends like an end date
  EXPECT_EQ(p.Expand().Count(), 15);
}

// Round-trips every day code 0-9 (dcDay through the empty string) and every position 0-5 through
// their text, then checks what the parsers accept and reject.
TEST(RecurrencePatternTest, CodesAndPositionsReadBack) {
  for (int i = 0; i <= 9; ++i) {
    TqkDayCode code;
    ASSERT_TRUE(ParseDayCode(DayCodeText(static_cast<TqkDayCode>(i)), code));
    EXPECT_EQ(code, i);
  }
  TqkDayCode code;
  // Lower case is accepted.
  EXPECT_TRUE(ParseDayCode("we", code));
  EXPECT_EQ(code, dcWednesday);
  // One letter is not a code, even though it starts "WD" and "WN".
  EXPECT_FALSE(ParseDayCode("W", code));
  for (int i = 0; i <= 5; ++i) {
    TqkPosition position;
    ASSERT_TRUE(ParsePosition(PositionText(static_cast<TqkPosition>(i)), position));
    EXPECT_EQ(position, i);
  }
  TqkPosition position;
  EXPECT_TRUE(ParsePosition("3-", position));  // any "n-" is the last
  EXPECT_EQ(position, rpLast);
  // A position without a sign is read as counting from the start.
  EXPECT_TRUE(ParsePosition("2", position));
  EXPECT_EQ(position, rpSecond);
  // Position 0, a sign other than + or -, and empty text must all be rejected.
  EXPECT_FALSE(ParsePosition("0+", position));
  EXPECT_FALSE(ParsePosition("1*", position));
  EXPECT_FALSE(ParsePosition("", position));
}

}  // namespace
}  // namespace cal
