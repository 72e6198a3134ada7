// planner_load_bench: loading one month of the planner (as the day view
// asks for it) from a journal file with ten years of use, against the same
// load from an empty journal.
//
//   QUILLORY_BENCH_PLANNER_SCALE=1 planner_load_bench [Google Benchmark flags]
//
// The full journal (PlannerSeed.h, built once before timing): 3 650 journal
// entries from 2016-01-01 with their placeholders and 5 000 appointments, a
// third of them weekly series. The scale multiplies both counts (the smoke
// test runs a small one).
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

#include "bench/PlannerSeed.h"
#include "bench/RatioReporter.h"
#include "calendar/persistence/qkPersistenceTestSupport.h"

namespace {

using cal::test::Day;
using cal::test::TJournalFile;
using cal::test::TJournalSession;

const base::TDateTime First = Day(2016, 1, 1);
const base::TDateTime MonthFrom = Day(2021, 6, 1);
const base::TDateTime MonthTo = Day(2021, 6, 30);

struct TJournals {
  TJournalFile Full, Empty;
  TJournals() {
    const double scale = benchseed::PlannerScale();
    if (benchseed::CopyKept(QStringLiteral("planner"), scale, Full.Path)) return;
    benchseed::FillTenYears(Full.Path, QString::fromLatin1(cal::test::kResourceId), First, scale);
    benchseed::Keep(QStringLiteral("planner"), scale, Full.Path);
  }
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
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout, "CPU time of one month's load (ms); ratio = full / empty", {"full", "empty"});
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
