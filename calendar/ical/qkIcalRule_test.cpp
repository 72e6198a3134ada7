/*
 * Tests the RRULE conversion with one table row per pattern kind. Each row runs twice. The first
 * run writes the pattern's RRULE, reads it back, and compares the two patterns' expanded dates.
 * The second run expands the written RRULE with libical's own iterator and compares those dates
 * with the pattern's. Separate tests cover how a rule ends, patterns that write no rule, rules
 * that read as no pattern, and the defaults taken from the start day.
 */
#include "calendar/ical/qkIcalRule.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

namespace cal {
namespace {

// Builds a day value from year, month and day, in the form the table and RRuleTerms take.
TqkDay Day(int y, int m, int d) { return DayOf(base::EncodeDate(y, m, d)); }

// One row per pattern kind: its terms, the first day, the RRULE written, and
// whether reading that RRULE gives the same terms back.
struct TRuleCase {
  const char* Name;
  TqkPatternTerms Terms;
  // Becomes the pattern's StartOfWeek; only the weekly rows write it out, as WKST.
  TStartOfWeek WeekStart;
  // The pattern's start, on its first date. It is also the DTSTART given to RRuleTerms and to
  // libical.
  TqkDay Start;
  // The expected RRULE. Every row ends in COUNT=12 because both table tests end the pattern after
  // 12 dates.
  const char* RRule;
};

// Defaults fill the fields a kind does not use, so a row lists only what its kind reads.
TqkPatternTerms Terms(TqkPatternKind kind, int every, std::uint8_t days = 0, int day = 1, int month = 1,
                      TqkPosition pos = rpFirst, TqkDayCode code = dcDay) {
  TqkPatternTerms t;
  t.Kind = kind;
  t.Every = every;
  t.WeekDays = days;
  t.Day = day;
  t.Month = month;
  t.Position = pos;
  t.DayCode = code;
  return t;
}

// Starts are chosen to be a first date of their pattern; the leap-day row starts on 29 February
// 2028 so that its first date is a real 29 February.
const TRuleCase RuleCases[] = {
    {"every 3 days", Terms(pkDaily, 3), swSun, Day(2026, 3, 2), "FREQ=DAILY;INTERVAL=3;COUNT=12"},
    {"every weekday", Terms(pkWeekdays, 1), swMon, Day(2026, 3, 2), "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=12"},
    {"every 2 weeks Mo We Fr, week from Monday",
     Terms(pkWeekly, 2, WeekDayBit(2) | WeekDayBit(4) | WeekDayBit(6)), swMon, Day(2026, 3, 2),
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=MO;COUNT=12"},
    {"weekly Sunday, week from Sunday", Terms(pkWeekly, 1, WeekDayBit(1)), swSun, Day(2026, 3, 1),
     "FREQ=WEEKLY;BYDAY=SU;WKST=SU;COUNT=12"},
    {"day 15 of every 2 months", Terms(pkMonthlyByDay, 2, 0, 15), swSun, Day(2026, 3, 15),
     "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15;COUNT=12"},
    {"day 31 (last day of shorter months)", Terms(pkMonthlyByDay, 1, 0, 31), swSun, Day(2026, 3, 31),
     "FREQ=MONTHLY;BYMONTHDAY=31,-1;BYSETPOS=1;COUNT=12"},
    {"last Friday", Terms(pkMonthlyByPosition, 1, 0, 1, 1, rpLast, dcFriday), swSun, Day(2026, 3, 27),
     "FREQ=MONTHLY;BYDAY=-1FR;COUNT=12"},
    {"second weekday of every 3 months", Terms(pkMonthlyByPosition, 3, 0, 1, 1, rpSecond, dcWeekday), swSun,
     Day(2026, 3, 3), "FREQ=MONTHLY;INTERVAL=3;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=2;COUNT=12"},
    {"first weekend day", Terms(pkMonthlyByPosition, 1, 0, 1, 1, rpFirst, dcWeekendDay), swSun, Day(2026, 3, 1),
     "FREQ=MONTHLY;BYDAY=SA,SU;BYSETPOS=1;COUNT=12"},
    {"last day of the month", Terms(pkMonthlyByPosition, 1, 0, 1, 1, rpLast, dcDay), swSun, Day(2026, 3, 31),
     "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=12"},
    {"Feb 29, leap day clamped", Terms(pkYearlyByDay, 1, 0, 29, 2), swSun, Day(2028, 2, 29),
     "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29,-1;BYSETPOS=1;COUNT=12"},
    {"Jul 4 every 2 years", Terms(pkYearlyByDay, 2, 0, 4, 7), swSun, Day(2026, 7, 4),
     "FREQ=YEARLY;INTERVAL=2;BYMONTH=7;BYMONTHDAY=4;COUNT=12"},
    {"fourth Thursday of November", Terms(pkYearlyByPosition, 1, 0, 1, 11, rpFourth, dcThursday), swSun,
     Day(2026, 11, 26), "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH;COUNT=12"},
};

// Makes gtest name a failing row by its Name instead of printing its bytes.
void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.Name; }

class RuleTableTest : public testing::TestWithParam<TRuleCase> {};

TEST_P(RuleTableTest, PatternWritesItsRRuleAndReadsBack) {
  const TRuleCase& c = GetParam();
  TqkRecurrencePattern p;
  p.StartOfWeek = c.WeekStart;
  p.StartDate = c.Start;
  p.SetTerms(c.Terms);
  p.SetEndByCount(12);
  ASSERT_TRUE(p.IsValid()) << p.Validate();
  // dateOnly is true here, but the rows end by COUNT, so the flag does not change their text.
  EXPECT_EQ(PatternRRule(p, true), c.RRule);

  TqkPatternTerms back;
  // Seeded with a week start no row uses, so the value compared below is the one the reader
  // writes.
  TStartOfWeek weekStart = swSat;
  ASSERT_TRUE(RRuleTerms(c.RRule, c.Start, back, weekStart));
  TqkRecurrencePattern q = p;
  // Only weekly rules carry WKST into the comparison. Other kinds keep the source's week start,
  // because a rule without WKST reads back as Monday while some rows start the week on Sunday.
  q.StartOfWeek = c.Terms.Kind == pkWeekly ? weekStart : p.StartOfWeek;
  q.SetTerms(back);
  // Dates are compared, not terms, so any terms that give the same dates pass.
  EXPECT_EQ(q.Expand(), p.Expand());
}

// libical expands the written RRULE to the pattern's own dates.
TEST_P(RuleTableTest, LibicalExpandsTheRRuleToThePatternsDates) {
  const TRuleCase& c = GetParam();
  TqkRecurrencePattern p;
  p.StartOfWeek = c.WeekStart;
  p.StartDate = c.Start;
  p.SetTerms(c.Terms);
  p.SetEndByCount(12);
  const TqkDateList ours = p.Expand();
  ASSERT_FALSE(ours.IsEmpty());
  // The rule's COUNT=12 bounds the loop below. The iterator starts on the pattern's first date as
  // a DATE value, so only days are compared.
  icalrecurrencetype r = icalrecurrencetype_from_string(c.RRule);
  int y, m, d;
  base::DecodeDate(ours.At(0), y, m, d);
  icaltimetype start = icaltime_null_time();
  start.year = y, start.month = m, start.day = d, start.is_date = 1;
  icalrecur_iterator* it = icalrecur_iterator_new(r, start);
  ASSERT_NE(it, nullptr);
  TqkDateList theirs;
  for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
    theirs.Add(Day(t.year, t.month, t.day));
  icalrecur_iterator_free(it);
  EXPECT_EQ(theirs, ours);
}

// gtest test names allow only letters, digits and underscores, so every other character of a row's
// name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Kinds, RuleTableTest, testing::ValuesIn(RuleCases),
                         [](const testing::TestParamInfo<TRuleCase>& info) {
                           std::string n = info.param.Name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A daily pattern ending on 20 March gives a DATE UNTIL for all-day rules and 23:59:59 otherwise.
// With end day 0, the default count of 10 is written instead.
TEST(RuleEndTest, CountUntilAndTheDefaultTenDates) {
  TqkRecurrencePattern p;
  p.StartDate = Day(2026, 3, 2);
  p.SetTerms(Terms(pkDaily, 1));
  p.SetEndByDate(Day(2026, 3, 20));
  EXPECT_EQ(PatternRRule(p, true), "FREQ=DAILY;UNTIL=20260320");
  EXPECT_EQ(PatternRRule(p, false), "FREQ=DAILY;UNTIL=20260320T235959");
  p.SetEndByDate(0);
  EXPECT_EQ(PatternRRule(p, true), "FREQ=DAILY;COUNT=10");
}

// Each pattern hits a different early return of PatternRRule. Custom dates fall to the switch's
// default, the weekend move and the zero count are refused before it.
TEST(RuleEndTest, PatternsWithoutAnRRule) {
  TqkRecurrencePattern custom;
  custom.StartDate = Day(2026, 3, 2);
  TqkPatternTerms t = Terms(pkCustom, 1);
  t.Dates = {Day(2026, 3, 2), Day(2026, 4, 9)};
  custom.SetTerms(t);
  EXPECT_EQ(PatternRRule(custom, true), "");

  TqkRecurrencePattern moved;
  moved.StartDate = Day(2026, 3, 2);
  moved.SetTerms(Terms(pkDaily, 1));
  moved.WeekEndMove = wemMonday;
  EXPECT_EQ(PatternRRule(moved, true), "");

  TqkRecurrencePattern none;
  none.StartDate = Day(2026, 3, 2);
  none.SetTerms(Terms(pkDaily, 1));
  none.SetEndByCount(0);
  EXPECT_EQ(PatternRRule(none, true), "");
}

// Rules the planner has no field for map onto nothing.
TEST(RuleReadTest, RulesWithoutAPattern) {
  const char* rules[] = {
      "FREQ=YEARLY;BYMONTH=6,7",            // two months
      "FREQ=HOURLY;INTERVAL=3",             // below a day
      "FREQ=DAILY;BYHOUR=9,17",             // twice a day
      "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",   // week numbers
      "FREQ=MONTHLY;BYDAY=1SU,-1SU",        // two positions
      "FREQ=MONTHLY;BYMONTHDAY=30",         // skips February: not clamped
      "FREQ=YEARLY;INTERVAL=2;BYMONTH=11;BYDAY=4TH",  // by position, every other year
      "FREQ=YEARLY;BYDAY=20MO",             // 20th Monday of the year
      "not a rule",
  };
  for (const char* rule : rules) {
    TqkPatternTerms t;
    TStartOfWeek w;
    EXPECT_FALSE(RRuleTerms(rule, Day(2026, 3, 2), t, w)) << rule;
  }
}

// RFC 5545's defaults come from DTSTART.
TEST(RuleReadTest, DefaultsFromTheStart) {
  TqkPatternTerms t;
  // w starts as swSun, so the swMon check shows that the reader wrote its Monday default.
  TStartOfWeek w = swSun;
  ASSERT_TRUE(RRuleTerms("FREQ=WEEKLY", Day(2026, 3, 4), t, w));  // a Wednesday
  EXPECT_EQ(t.Kind, pkWeekly);
  EXPECT_EQ(t.WeekDays, WeekDayBit(4));
  EXPECT_EQ(w, swMon);
  ASSERT_TRUE(RRuleTerms("FREQ=MONTHLY;INTERVAL=2", Day(2026, 3, 17), t, w));
  EXPECT_EQ(t.Kind, pkMonthlyByDay);
  EXPECT_EQ(t.Day, 17);
  EXPECT_EQ(t.Every, 2);
  ASSERT_TRUE(RRuleTerms("FREQ=YEARLY", Day(2026, 8, 9), t, w));
  EXPECT_EQ(t.Kind, pkYearlyByDay);
  EXPECT_EQ(t.Month, 8);
  EXPECT_EQ(t.Day, 9);
  ASSERT_TRUE(RRuleTerms("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", Day(2026, 3, 2), t, w));
  EXPECT_EQ(t.Kind, pkWeekdays);
}

}  // namespace
}  // namespace cal
