// The expander checked against two independent oracles on seeded random
// patterns: a brute-force walk over every day (the plain meaning of each
// rule), and libical's RRULE iterator for every pattern that has an RRULE.
// Also: ExpandRange(from, to) equals Expand() cut to [from, to].
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "calendar/model/qkRecurrencePattern.h"
#include "calendar/model/qkRecurrenceTestSupport.h"

namespace cal {
namespace {

using test::Day;
using test::Iso;
using test::IsoDates;

// ---------------------------------------------------------------------------
// Random patterns.

class TRandom {
 public:
  // A fixed seed gives the same pattern sequence on every run, so a failure reported as "pattern
  // i" can be reproduced by rerunning the test.
  explicit TRandom(unsigned seed) : FRng(seed) {}
  // Returns a value in the inclusive range [lo, hi]; for example, Int(1, 100) has 100 possible
  // results.
  int Int(int lo, int hi) { return lo + static_cast<int>(FRng() % static_cast<unsigned>(hi - lo + 1)); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }

 private:
  std::mt19937 FRng;
};

// Both options default to on; the libical test turns both off because RRULE has no weekend move
// and libical stops before the far end of the calendar.
struct TRandomOptions {
  bool WeekendMoves = true;     // else always wemNothing
  bool FarDates = true;         // starts near 1900 and 9999 too
};

TqkRecurrencePattern RandomPattern(TRandom& r, const TRandomOptions& options) {
  TqkRecurrencePattern p;
  // Most starts fall between 1990 and about 40 years later.
  TqkDay start = Day("1990-01-01") + r.Int(0, 40 * 365);
  // The range 1899-11-01 plus up to 120 days crosses day 0 (1899-12-30), which is why the next
  // lines may need to bump it.
  if (options.FarDates && r.Chance(5)) start = Day("1899-11-01") + r.Int(0, 120);
  if (options.FarDates && r.Chance(3)) start = Day("9999-12-31") - r.Int(0, 800);
  if (start == 0) start = 1;  // day 0 means "no date"
  // The time of day is a whole minute stored as a fraction of a day; minute 720 gives 0.5.
  p.StartDate = base::ComposeDateTime(start, r.Int(0, 1439) / 1440.0);
  p.StartOfWeek = static_cast<TStartOfWeek>(r.Int(0, 6));
  // Draws only from 1 to 3, so a pattern that gets a move always has a real one rather than
  // wemNothing.
  if (options.WeekendMoves && r.Chance(50)) p.WeekEndMove = static_cast<TqkWeekEndMove>(r.Int(1, 3));

  TqkPatternTerms t;
  t.Kind = static_cast<TqkPatternKind>(r.Int(pkDaily, pkYearlyByPosition));
  t.Every = r.Chance(80) ? r.Int(1, 3) : r.Int(4, 9);
  // Half the draws land on 27..31 so that months shorter than the chosen day, and its clamping,
  // come up often.
  t.Day = r.Chance(50) ? r.Int(1, 31) : r.Int(27, 31);
  t.Month = r.Int(1, 12);
  t.Position = static_cast<TqkPosition>(r.Int(0, 5));
  t.DayCode = static_cast<TqkDayCode>(r.Int(0, 9));
  // Repeats until at least one of the seven weekday bits is set, since an empty weekly list is
  // never drawn.
  do t.WeekDays = static_cast<std::uint8_t>(r.Int(0, 127));
  while (t.WeekDays == 0);
  p.SetTerms(t);
  // Clearing the list turns the pattern into weekly on the start's own weekday.
  if (t.Kind == pkWeekly && r.Chance(10)) p.Modifier.clear();  // weekly on the start day

  switch (r.Int(0, 4)) {
    case 0: p.Duration = -1; p.EndDate = 0; break;  // ten dates
    case 1:
    case 2: p.SetEndByCount(r.Int(0, 40)); break;
    default: {
      // Monthly and yearly kinds yield few dates per day spanned, so they get end dates up to 3000
      // days out; the other kinds get up to 400.
      const int span = t.Kind >= pkMonthlyByDay ? r.Int(0, 3000) : r.Int(0, 400);
      // The half-day time keeps the end inside its day, and the clamp keeps it within the
      // calendar.
      p.SetEndByDate(std::min<TqkDay>(start + span, LastCalendarDay) + 0.5);
    }
  }
  return p;
}

// ---------------------------------------------------------------------------
// Brute force: walk every day from the start and test the plain meaning of
// the rule on it.

struct TCivil {
  int Year, Month, DayOfMonth;
};

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthLength(int y, int m) {
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : len[m - 1];
}

// The days of month (y, m) whose weekday (1 = Sunday) is of the kind, given
// the weekday of the 1st.
std::vector<int> DaysOfKind(int y, int m, int firstWeekDay, TqkDayCode code) {
  std::vector<int> days;
  for (int dom = 1; dom <= MonthLength(y, m); ++dom) {
    // Weekday numbers cycle 1..7 from the 1st; if the 1st is a Friday (6), day 3 gives (5 + 2) % 7
    // + 1 = 1, a Sunday.
    const int wd = (firstWeekDay - 1 + dom - 1) % 7 + 1;
    const bool weekend = wd == 1 || wd == 7;
    const bool match = code == dcDay || (code == dcWeekday && !weekend) || (code == dcWeekendDay && weekend) ||
                       static_cast<int>(code) == wd;
    if (match) days.push_back(dom);
  }
  return days;
}

bool IsPositional(int y, int m, int dom, int weekDay, TqkPosition pos, TqkDayCode code) {
  // Recovers the weekday of the 1st from a known day. For day 10 on a Tuesday (3): ((3 - 1 - 9) %
  // 7 + 7) % 7 + 1 = 1, so the 1st is a Sunday.
  const int firstWeekDay = ((weekDay - 1 - (dom - 1)) % 7 + 7) % 7 + 1;
  const std::vector<int> days = DaysOfKind(y, m, firstWeekDay, code);
  if (pos == rpLast) return days.back() == dom;
  // A fifth occurrence the month lacks gives false, because the index runs past the list.
  return static_cast<int>(pos) < static_cast<int>(days.size()) && days[pos] == dom;
}

TqkDateList BruteForce(const TqkRecurrencePattern& p) {
  TqkDateList out;
  TqkPatternTerms t;
  // Invalid patterns and the none kind expand to nothing.
  if (!p.GetTerms(t) || t.Kind == pkNone) return out;
  const TqkDay start = DayOf(p.StartDate);
  const TqkDay endDay = DayOf(p.EndDate);
  int count = p.Duration;
  // With no count and no end date, the walk stops after ten dates.
  if (count == -1 && endDay == 0) count = 10;
  const bool weeklyOnStart = p.Rule == rrWeekly && p.Modifier.empty();

  int year, month, dom;
  base::DecodeDate(start, year, month, dom);
  const TCivil s{year, month, dom};
  // Day 0 is a Saturday, so day 0 gives 7. The double modulo keeps days before 1899-12-30 in
  // range; day -1 gives 6, a Friday.
  int weekDay = ((start + 6) % 7 + 7) % 7 + 1;
  const int weekStart = static_cast<int>(p.StartOfWeek) + 1;
  // The first day of the start's week. For a Wednesday start (4) with weeks starting Monday (2),
  // this goes back two days.
  const TqkDay startWeek = start - (weekDay - weekStart + 7) % 7;

  for (TqkDay d = start; d <= LastCalendarDay; ++d) {
    // A count stops the walk by the number of dates added; otherwise only the end day stops it.
    if (count >= 0 && out.Count() >= count) break;
    if (count < 0 && d > endDay) break;
    // Months elapsed since the start's month, tracked from the running civil date rather than
    // decoded each day.
    const long months = (year - s.Year) * 12L + (month - s.Month);
    bool hit = false;
    switch (t.Kind) {
      case pkDaily: hit = (d - start) % t.Every == 0; break;
      case pkWeekdays: hit = weekDay >= 2 && weekDay <= 6; break;
      case pkWeekly:
        if (weeklyOnStart) {
          hit = (d - start) % (7 * t.Every) == 0;
        } else {
          const TqkDay week = d - (weekDay - weekStart + 7) % 7;
          // The week number counts from the start's week, so every Every-th week matches. It is
          // never negative, since d never precedes start.
          hit = (t.WeekDays >> (weekDay - 1) & 1) && ((week - startWeek) / 7) % t.Every == 0;
        }
        break;
      // Clamps the day to the month's length: day 31 hits on the 30th of April and on the 28th or
      // 29th of February.
      case pkMonthlyByDay: hit = months % t.Every == 0 && dom == std::min(t.Day, MonthLength(year, month)); break;
      case pkMonthlyByPosition:
        hit = months % t.Every == 0 && IsPositional(year, month, dom, weekDay, t.Position, t.DayCode);
        break;
      case pkYearlyByDay:
        hit = month == t.Month && (year - s.Year) % t.Every == 0 && dom == std::min(t.Day, MonthLength(year, month));
        break;
      case pkYearlyByPosition:
        // Yearly by position takes no interval: it hits in the given month of every year.
        hit = month == t.Month && IsPositional(year, month, dom, weekDay, t.Position, t.DayCode);
        break;
      default: break;
    }
    if (hit) {
      TqkDay moved = d;
      // Saturday moves back one day, except under wemMonday, which moves it forward two.
      if (weekDay == 7) moved += p.WeekEndMove == wemMonday ? 2 : p.WeekEndMove == wemNothing ? 0 : -1;
      // Sunday moves forward one day, except under wemFriday, which moves it back two.
      if (weekDay == 1) moved += p.WeekEndMove == wemFriday ? -2 : p.WeekEndMove == wemNothing ? 0 : 1;
      out.Add(moved);
    }
    // Next day.
    weekDay = weekDay % 7 + 1;
    // Steps the civil date by hand, in step with d and weekDay, instead of decoding each day.
    if (++dom > MonthLength(year, month)) {
      dom = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return out;
}

// Prints the raw stored fields rather than the terms, so a failure shows exactly what the expander
// read; snprintf cuts the text at 511 characters.
std::string Describe(const TqkRecurrencePattern& p) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Rule %d RuleType %d Interval %d Modifier '%s' OccurSpecifier '%s' Start %s End %s Duration %d "
                "StartOfWeek %d WeekEndMove %d",
                p.Rule, p.RuleType, p.Interval, p.Modifier.c_str(), p.OccurSpecifier.c_str(),
                Iso(DayOf(p.StartDate)).c_str(), p.EndDate == 0 ? "-" : Iso(DayOf(p.EndDate)).c_str(),
                p.Duration, p.StartOfWeek, p.WeekEndMove);
  return text;
}

// Keeps the order of all and includes both bounds.
TqkDateList Cut(const TqkDateList& all, TqkDay from, TqkDay to) {
  TqkDateList out;
  for (TqkDay day : all)
    if (day >= from && day <= to) out.Add(day);
  return out;
}

TEST(RecurrenceOracleTest, ExpandMatchesADayByDayWalk) {
  TRandom r(4242);
  for (int i = 0; i < 3000; ++i) {
    const TqkRecurrencePattern p = RandomPattern(r, {});
    // Every random pattern must validate first; ASSERT stops at the first failure so the message
    // names that pattern.
    ASSERT_EQ(p.Validate(), "") << Describe(p);
    ASSERT_EQ(IsoDates(p.Expand()), IsoDates(BruteForce(p))) << "pattern " << i << ": " << Describe(p);
  }
}

TEST(RecurrenceOracleTest, ExpandRangeIsExpandCutToTheWindow) {
  TRandom r(777);
  for (int i = 0; i < 3000; ++i) {
    TqkRecurrencePattern p = RandomPattern(r, {});
    // End dates up to 20000 days out, and counts up to 3000, put windows far from the start.
    if (r.Chance(30)) p.SetEndByDate(std::min<TqkDay>(DayOf(p.StartDate) + r.Int(0, 20000), LastCalendarDay));
    if (r.Chance(10)) p.SetEndByCount(r.Int(100, 3000));
    const TqkDateList all = p.Expand();
    const TqkDay first = DayOf(p.StartDate) - 3;
    // Windows run from three days before the start to three days past the last date, so dates
    // moved before or after the raw days are covered. An empty expansion gets a 100-day span.
    const TqkDay last = all.IsEmpty() ? first + 100 : all.At(all.Count() - 1) + 3;
    for (int w = 0; w < 8; ++w) {
      const TqkDay from = first + r.Int(0, std::max(0, last - first));
      // Half the windows are short (up to 40 days) and half long (up to 2000), testing both
      // seeking into a series and walking across many periods.
      const TqkDay to = from + (r.Chance(50) ? r.Int(0, 40) : r.Int(0, 2000));
      ASSERT_EQ(IsoDates(p.ExpandRange(from, to)), IsoDates(Cut(all, from, to)))
          << "pattern " << i << ": " << Describe(p) << " window " << Iso(from) << " .. " << Iso(to);
    }
  }
}

// ---------------------------------------------------------------------------
// libical.

const char* const IcalDays[8] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// BYxxx parts of "the Pth X of a month".
std::string IcalPosition(TqkPosition pos, TqkDayCode code) {
  // RRULE positions count from 1, with -1 for the last; rpThird (2) becomes "3".
  const std::string n = pos == rpLast ? "-1" : std::to_string(static_cast<int>(pos) + 1);
  switch (code) {
    case dcDay: return "BYMONTHDAY=" + n;
    // BYSETPOS picks the Pth of all weekdays in the month, matching the WD code.
    case dcWeekday: return "BYDAY=MO,TU,WE,TH,FR;BYSETPOS=" + n;
    case dcWeekendDay: return "BYDAY=SA,SU;BYSETPOS=" + n;
    // A single weekday with its ordinal, such as "2TU".
    default: return "BYDAY=" + n + IcalDays[code];
  }
}

// Day D clamped to the month's length: RRULE skips a month without day D, so
// take the first of {D, last day}.
std::string IcalMonthDay(int day) {
  // Every month has days 1..28. For day 30 in February the set {30, last} holds only the 28th or
  // 29th, and BYSETPOS=1 takes it; in April both name the 30th.
  return day <= 28 ? "BYMONTHDAY=" + std::to_string(day) : "BYMONTHDAY=" + std::to_string(day) + ",-1;BYSETPOS=1";
}

std::string IcalDate(TqkDay day) {
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

std::string ToRRule(const TqkRecurrencePattern& p, TRandom& r) {
  TqkPatternTerms t;
  if (!p.GetTerms(t)) return {};
  const std::string every = ";INTERVAL=" + std::to_string(t.Every);
  std::string rule;
  switch (t.Kind) {
    case pkDaily: rule = "FREQ=DAILY" + every; break;
    case pkWeekdays:
      // The two forms name the same days; the choice draws from the shared generator, so it also
      // shifts every later random draw.
      rule = r.Chance(50) ? "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" : "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR";
      break;
    case pkWeekly: {
      rule = "FREQ=WEEKLY" + every + ";BYDAY=";
      bool first = true;
      for (int n = 1; n <= 7; ++n) {
        if (!(t.WeekDays & WeekDayBit(n))) continue;
        rule += (first ? "" : ",") + std::string(IcalDays[n]);
        first = false;
      }
      // StartOfWeek 0 maps to index 1, SU.
      rule += ";WKST=" + std::string(IcalDays[p.StartOfWeek + 1]);
      break;
    }
    case pkMonthlyByDay: rule = "FREQ=MONTHLY" + every + ";" + IcalMonthDay(t.Day); break;
    case pkMonthlyByPosition: rule = "FREQ=MONTHLY" + every + ";" + IcalPosition(t.Position, t.DayCode); break;
    case pkYearlyByDay:
      rule = "FREQ=YEARLY" + every + ";BYMONTH=" + std::to_string(t.Month) + ";" + IcalMonthDay(t.Day);
      break;
    case pkYearlyByPosition:
      // No INTERVAL, because the expander repeats this kind every year.
      rule = "FREQ=YEARLY;BYMONTH=" + std::to_string(t.Month) + ";" + IcalPosition(t.Position, t.DayCode);
      break;
    default: return {};
  }
  // Mirrors the expander's end rules: a count, ten dates when there is no end date, or the end
  // date's day as UNTIL.
  if (p.Duration >= 0) rule += ";COUNT=" + std::to_string(p.Duration);
  else if (DayOf(p.EndDate) == 0) rule += ";COUNT=10";
  else rule += ";UNTIL=" + IcalDate(DayOf(p.EndDate));
  return rule;
}

// The dates libical gives for `rule` from `start` (at most `cap`).
TqkDateList IcalExpand(const std::string& rule, TqkDay start, int cap) {
  TqkDateList out;
  icalrecurrencetype recur = icalrecurrencetype_from_string(rule.c_str());
  icalrecur_iterator* it = icalrecur_iterator_new(recur, icaltime_from_string(IcalDate(start).c_str()));
  // A rule libical cannot iterate yields an empty list, which then fails the comparison.
  if (!it) return out;
  for (int i = 0; i < cap; ++i) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    TqkDay day;
    base::TDateTime dt;
    // A date the base library cannot encode ends the list.
    if (!base::TryEncodeDate(t.year, t.month, t.day, dt)) break;
    day = DayOf(dt);
    out.Add(day);
  }
  icalrecur_iterator_free(it);
  return out;
}

TEST(RecurrenceOracleTest, ExpandMatchesLibical) {
  TRandom r(1545);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    TqkRecurrencePattern p = RandomPattern(r, {.WeekendMoves = false, .FarDates = false});
    if (p.Duration == 0) continue;  // COUNT=0 is not a valid RRULE
    // libical 3.0 counts the weeks of an interval from the wrong week when
    // WKST is neither MO nor SU (the brute-force walk covers those).
    if (p.StartOfWeek != swMon) p.StartOfWeek = swSun;
    const std::string rule = ToRRule(p, r);
    ASSERT_FALSE(rule.empty()) << Describe(p);
    // libical stops in the year 2582 (its time_t horizon): compare before 2580.
    const TqkDay horizon = Day("2580-01-01");
    const TqkDateList ours = Cut(p.Expand(), FirstCalendarDay, horizon);
    // The cap of 50 dates beyond ours lets extra libical dates show up as a mismatch, while
    // bounding rules that never end.
    const TqkDateList theirs = Cut(IcalExpand(rule, DayOf(p.StartDate), ours.Count() + 50), FirstCalendarDay, horizon);
    ASSERT_EQ(IsoDates(ours), IsoDates(theirs)) << "pattern " << i << ": " << Describe(p) << "\nRRULE " << rule;
    ++compared;
  }
  EXPECT_GT(compared, 2500);
}

}  // namespace
}  // namespace cal
