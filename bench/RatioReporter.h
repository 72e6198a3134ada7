// Console output of Google Benchmark, plus a table of two variants of each
// workload side by side with their ratio. Benchmarks are named
// "<workload>/<variant>" (e.g. "open/full", "dates/fts5"); the reporter keeps
// each run's CPU time in the benchmark's unit, workloads in the order they
// first ran.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  // The table's two time columns; the ratio is First / Second, or Second /
  // First with FirstOverSecond false.
  struct TColumns {
    std::string First, Second;
    bool FirstOverSecond = true;
    int TimeDecimals = 3;
    int RatioDecimals = 1;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      const auto slash = name.rfind('/');
      const std::string workload = name.substr(0, slash);
      const std::string variant = slash == std::string::npos ? std::string() : name.substr(slash + 1);
      if (std::find(FWorkloads.begin(), FWorkloads.end(), workload) == FWorkloads.end())
        FWorkloads.push_back(workload);
      FTimes[workload][variant] = run.error_occurred ? -1 : run.GetAdjustedCPUTime();
      FAnyError = FAnyError || run.error_occurred;
    }
  }

  // CPU time of "<workload>/<variant>"; -1 when it failed or did not run.
  double Time(const std::string& workload, const std::string& variant) const {
    const auto row = FTimes.find(workload);
    if (row == FTimes.end()) return -1;
    const auto cell = row->second.find(variant);
    return cell == row->second.end() ? -1 : cell->second;
  }
  const std::vector<std::string>& Workloads() const { return FWorkloads; }
  bool AnyError() const { return FAnyError; }

  // The caption, then "| <rowHeader> | First | Second | ratio |" and a row per
  // workload ("error" where a variant failed or is missing).
  void PrintTable(std::ostream& out, const std::string& caption, const TColumns& columns,
                  const std::string& rowHeader = "workload") const {
    out << "\n" << caption << "\n\n| " << rowHeader << " | " << columns.First << " | " << columns.Second
        << " | ratio |\n|---|---:|---:|---:|\n";
    for (const std::string& workload : FWorkloads) {
      const double first = Time(workload, columns.First), second = Time(workload, columns.Second);
      const double numerator = columns.FirstOverSecond ? first : second;
      const double denominator = columns.FirstOverSecond ? second : first;
      char text[240];
      if (numerator < 0 || denominator <= 0)
        std::snprintf(text, sizeof text, "| %s | error | error | - |\n", workload.c_str());
      else
        std::snprintf(text, sizeof text, "| %s | %.*f | %.*f | %.*f |\n", workload.c_str(), columns.TimeDecimals,
                      first, columns.TimeDecimals, second, columns.RatioDecimals, numerator / denominator);
      out << text;
    }
  }

private:
  std::vector<std::string> FWorkloads;
  std::map<std::string, std::map<std::string, double>> FTimes;
  bool FAnyError = false;
};

}  // namespace bench
