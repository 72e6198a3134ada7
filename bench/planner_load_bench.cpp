// planner_load_bench: loading one month of the planner (as the day view
// asks for it) from a journal file with ten years of use, against the same
// load from an empty journal.
//
//   QUILLORY_BENCH_PLANNER_SCALE=1 planner_load_bench [Google Benchmark flags]
//
// The full journal (seeded, built once before timing, through the database
// data action like the program writes it): 3 650 journal entries, one a day
// from 2016-01-01, each with the hidden placeholder appointment the per-user
// module adds (its event and day entry); 5 000 appointments, a third of them
// weekly series (one or two week days, ended by a count of 5-40 or a date
// within a year) and the rest single appointments of 15 minutes to 3 hours,
// a few of them over several days. The scale multiplies both counts (the
// smoke test runs a small one).
//
// Benchmark names are "load_month/<full|empty>": LoadData of June 2021 for
// the journal's resource. After the runs a table shows both CPU times and the
// ratio full / empty.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "calendar/persistence/qkPersistenceTestSupport.h"

namespace {

using cal::test::Day;
using cal::test::Hm;
using cal::test::TJournalFile;
using cal::test::TJournalSession;

const base::TDateTime First = Day(2016, 1, 1);
const base::TDateTime MonthFrom = Day(2021, 6, 1);
const base::TDateTime MonthTo = Day(2021, 6, 30);

double Scale() {
  const char* text = std::getenv("QUILLORY_BENCH_PLANNER_SCALE");
  const double scale = text ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

// An entry of `day` and its placeholder, as the per-user module writes them.
void AddEntry(TJournalSession& s, udb::TUdbTable& journals, base::TDateTime day, int n) {
  journals.Append();
  journals.FieldByName("Id")->SetAsString("J" + std::to_string(n));
  journals.FieldByName("JournalDate")->SetAsDateTime(day);
  journals.FieldByName("Text")->SetAsString("{\\rtf1\\ansi\\deff0 Entry " + std::to_string(n) + "}");
  journals.Post();
  const std::string id = "P" + std::to_string(n);
  s.Events.Append();
  s.Events.FieldByName("EventID")->SetAsString(id);
  s.Events.FieldByName("ResourceID")->SetAsString(cal::test::kResourceId);
  s.Events.FieldByName("Subject")->SetAsString("Fake Appointment");
  s.Events.FieldByName("StartDate")->SetAsDateTime(day);
  s.Events.FieldByName("StartTime")->SetAsString(Hm(1).toStdString());
  s.Events.FieldByName("EndDate")->SetAsDateTime(day);
  s.Events.FieldByName("EndTime")->SetAsString(Hm(1, 15).toStdString());
  s.Events.FieldByName("StartDateTime")->SetAsDateTime(day + 1.0 / 24);
  s.Events.FieldByName("EndDateTime")->SetAsDateTime(day + 75.0 / 1440);
  s.Events.FieldByName("Visible")->SetAsBoolean(false);
  s.Events.Post();
  s.Items.Append();
  s.Items.FieldByName("ItemID")->SetAsString("I" + std::to_string(n));
  s.Items.FieldByName("EventID")->SetAsString(id);
  s.Items.FieldByName("ResourceID")->SetAsString(cal::test::kResourceId);
  s.Items.FieldByName("EventDate")->SetAsDateTime(day);
  s.Items.FieldByName("EndDate")->SetAsDateTime(day);
  s.Items.FieldByName("IsRecurring")->SetAsBoolean(false);
  s.Items.Post();
}

void Fill(const QString& path) {
  const double scale = Scale();
  const int entries = static_cast<int>(3650 * scale);
  const int appointments = static_cast<int>(5000 * scale);
  const int series = appointments / 3;
  std::mt19937 random(20250106);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  TJournalSession s(path);
  s.Appts().Modes.NoConflictTest = true;
  udb::TUdbTable journals;
  journals.SetDataBase(&s.Db);
  journals.SetTableName("journals");
  journals.Open();
  for (int i = 0; i < entries; ++i) AddEntry(s, journals, First + i, i);
  journals.Close();

  const int span = 3650;
  for (int i = 0; i < appointments - series; ++i) {
    const base::TDateTime day = First + pick(0, span - 1);
    const int startMinute = pick(7 * 4, 19 * 4) * 15;
    const int minutes = pick(1, 12) * 15;
    const int h1 = startMinute / 60, m1 = startMinute % 60;
    const int end = std::min(startMinute + minutes, 23 * 60 + 45);
    const base::TDateTime endDay = pick(0, 49) == 0 ? day + pick(1, 3) : day;
    if (!s.AddAppt(day, h1, m1, end / 60, end % 60, QStringLiteral("Appointment %1").arg(i), endDay))
      throw std::runtime_error("an appointment was not stored");
  }
  for (int i = 0; i < series; ++i) {
    const base::TDateTime first = First + pick(0, span - 1);
    std::uint8_t days = cal::WeekDayBit(base::DayOfWeek(first));
    if (pick(0, 1)) days |= cal::WeekDayBit(pick(2, 6));
    const int hour = pick(7, 19);
    const bool byCount = pick(0, 1) == 0;
    if (!s.AddWeekly(first, days, hour, hour + 1, QStringLiteral("Series %1").arg(i), byCount ? pick(5, 40) : 0,
                     byCount ? 0 : first + pick(30, 365), first, first))
      throw std::runtime_error("a series was not stored");
  }
}

struct TJournals {
  TJournalFile Full, Empty;
  TJournals() { Fill(Full.Path); }
};

TJournals& Journals() {
  static TJournals journals;
  return journals;
}

void LoadMonth(benchmark::State& state, const QString& path) {
  TJournalSession s(path);
  int shown = 0;
  for (auto _ : state) {
    s.Load(MonthFrom, MonthTo);
    shown = s.Appts().Count();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["events"] = shown;
}

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      FTimes[name.substr(name.rfind('/') + 1)] = run.error_occurred ? -1 : run.GetAdjustedCPUTime();
      FAnyError = FAnyError || run.error_occurred;
    }
  }
  void PrintTable(std::ostream& out) const {
    const auto cell = [&](const char* name) {
      const auto it = FTimes.find(name);
      return it == FTimes.end() ? -1.0 : it->second;
    };
    const double full = cell("full"), empty = cell("empty");
    char text[200];
    std::snprintf(text, sizeof text,
                  "\nCPU time of one month's load (ms); ratio = full / empty\n\n| workload | full | empty | ratio |\n"
                  "|---|---:|---:|---:|\n| load_month | %.3f | %.3f | %.1f |\n",
                  full, empty, empty > 0 ? full / empty : 0.0);
    out << text;
  }
  bool AnyError() const { return FAnyError; }

 private:
  std::map<std::string, double> FTimes;
  bool FAnyError = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Journals();
  benchmark::RegisterBenchmark("load_month/full", [](benchmark::State& state) {
    LoadMonth(state, Journals().Full.Path);
  })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("load_month/empty", [](benchmark::State& state) {
    LoadMonth(state, Journals().Empty.Path);
  })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout);
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
