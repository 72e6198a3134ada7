// recurrence_bench: the recurrence expander against libical's RRULE iterator.
//
// Five patterns from Monday 6 January 2025, each ended 20 years later:
//   daily, weekly MO,WE,FR, monthly on day 31 (the last day of shorter
//   months), monthly on the last Friday, yearly on 29 February (28 February
//   in other years);
// each (a) expanded in full and (b) read for one month 15 years after the
// start (February 2040, which holds a 29 February): ExpandRange on ours, icalrecur_iterator_set_start
// and iteration to the window's end on libical.
//
// Benchmark names are "<pattern>_<full|window>/<quillory|libical>". Before
// timing, each row checks that both give the same dates. After the runs a
// table shows each pair and the ratio quillory / libical (below 1: ours is
// faster). Times are CPU time of this process.
#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "bench/RatioReporter.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace {

using cal::TqkDateList;
using cal::TqkDay;
using cal::TqkPatternTerms;
using cal::TqkRecurrencePattern;

struct TCase {
  const char* Name;
  TqkPatternTerms Terms;
  const char* RRule;  // the same pattern for libical, without UNTIL
};

TqkDay DayOfIso(int y, int m, int d) { return static_cast<TqkDay>(base::EncodeDate(y, m, d)); }

const TqkDay Start = DayOfIso(2025, 1, 6);
const TqkDay End = DayOfIso(2044, 12, 31);
const TqkDay WindowFrom = DayOfIso(2040, 2, 1);
const TqkDay WindowTo = DayOfIso(2040, 2, 29);

std::vector<TCase> Cases() {
  TqkPatternTerms daily;
  daily.Kind = cal::pkDaily;
  TqkPatternTerms weekly;
  weekly.Kind = cal::pkWeekly;
  weekly.WeekDays = cal::WeekDayBit(2) | cal::WeekDayBit(4) | cal::WeekDayBit(6);
  TqkPatternTerms day31;
  day31.Kind = cal::pkMonthlyByDay;
  day31.Day = 31;
  TqkPatternTerms lastFriday;
  lastFriday.Kind = cal::pkMonthlyByPosition;
  lastFriday.Position = cal::rpLast;
  lastFriday.DayCode = cal::dcFriday;
  TqkPatternTerms leapDay;
  leapDay.Kind = cal::pkYearlyByDay;
  leapDay.Month = 2;
  leapDay.Day = 29;
  // Day 31 and 29 February clamp to the month's last day: BYMONTHDAY=-1 is
  // the same set of dates.
  return {
      {"daily", daily, "FREQ=DAILY"},
      {"weekly_mo_we_fr", weekly, "FREQ=WEEKLY;BYDAY=MO,WE,FR"},
      {"monthly_day31", day31, "FREQ=MONTHLY;BYMONTHDAY=-1"},
      {"monthly_last_friday", lastFriday, "FREQ=MONTHLY;BYDAY=-1FR"},
      {"yearly_feb29", leapDay, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"},
  };
}

TqkRecurrencePattern MakePattern(const TCase& c) {
  TqkRecurrencePattern p;
  p.StartDate = Start + 9.0 / 24;
  p.SetTerms(c.Terms);
  p.SetEndByDate(End + 10.0 / 24);
  return p;
}

std::string IcalDate(TqkDay day) {
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

TqkDay DayOfIcal(const icaltimetype& t) { return DayOfIso(t.year, t.month, t.day); }

// libical's dates in [from, to], optionally seeking to `from` first.
TqkDateList IcalDates(const icalrecurrencetype& rule, const icaltimetype& start, TqkDay from, TqkDay to, bool seek) {
  TqkDateList out;
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
  if (!it) return out;
  if (seek) icalrecur_iterator_set_start(it, icaltime_from_string(IcalDate(from).c_str()));
  for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
    const TqkDay day = DayOfIcal(t);
    if (day > to) break;
    if (day >= from) out.Add(day);
  }
  icalrecur_iterator_free(it);
  return out;
}

void RegisterCase(const TCase& c) {
  const std::string rrule = std::string(c.RRule) + ";UNTIL=" + IcalDate(End);
  for (const bool window : {false, true}) {
    const std::string row = std::string(c.Name) + (window ? "_window" : "_full");
    const TqkDay from = window ? WindowFrom : Start, to = window ? WindowTo : End;
    const TqkRecurrencePattern pattern = MakePattern(c);
    const icalrecurrencetype rule = icalrecurrencetype_from_string(rrule.c_str());
    const icaltimetype start = icaltime_from_string(IcalDate(Start).c_str());

    // The rows compare like with like: both must give the same dates.
    const TqkDateList ours = window ? pattern.ExpandRange(from, to) : pattern.Expand();
    const TqkDateList theirs = IcalDates(rule, start, from, to, window);
    const bool same = ours == theirs && !ours.IsEmpty();

    benchmark::RegisterBenchmark((row + "/quillory").c_str(), [=](benchmark::State& state) {
      if (!same) state.SkipWithError("the dates differ from libical's");
      for (auto _ : state) {
        TqkDateList dates = window ? pattern.ExpandRange(from, to) : pattern.Expand();
        benchmark::DoNotOptimize(dates);
      }
      state.counters["dates"] = static_cast<double>(ours.Count());
    })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((row + "/libical").c_str(), [=](benchmark::State& state) {
      if (!same) state.SkipWithError("the dates differ from ours");
      for (auto _ : state) {
        TqkDateList dates = IcalDates(rule, start, from, to, window);
        benchmark::DoNotOptimize(dates);
      }
      state.counters["dates"] = static_cast<double>(theirs.Count());
    })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const TCase& c : Cases()) RegisterCase(c);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout, "CPU time per expansion (us); ratio = quillory / libical (below 1: quillory is faster)",
                     {"quillory", "libical", true, 3, 3});
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
