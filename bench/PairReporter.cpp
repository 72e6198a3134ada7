/*
 * Extends the console reporter: each batch of runs is printed as usual, then its iteration results
 * are filed into a workload-by-engine grid. PrintTable later renders that grid as a markdown table
 * with ratios against sqlite-nojournal. Workloads keep the order in which they first appeared.
 */
#include "bench/PairReporter.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

const char* UnitName(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return "ns";
    case benchmark::kMicrosecond: return "us";
    case benchmark::kMillisecond: return "ms";
    case benchmark::kSecond: return "s";
  }
  return "?";
}

std::string Format(double value, const std::string& unit) {
  char text[64];
  // Precision shrinks as the value grows: 1.234 prints 1.23, 12.34 prints 12.3, 123.4 prints 123.
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f %s" : value >= 10 ? "%.1f %s" : "%.2f %s", value,
                unit.c_str());
  return text;
}

}  // namespace

void TPairReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregate rows, such as means or medians of repetitions, are skipped.
    if (run.run_type != Run::RT_Iteration) continue;
    const std::string& name = run.run_name.function_name;
    // Split at the last slash: Locate/udb-dataset gives workload Locate and engine udb-dataset,
    // and a name without a slash has an empty engine.
    const auto slash = name.rfind('/');
    const std::string workload = slash == std::string::npos ? name : name.substr(0, slash);
    const std::string engine = slash == std::string::npos ? "" : name.substr(slash + 1);
    if (std::find(FWorkloads.begin(), FWorkloads.end(), workload) == FWorkloads.end())
      FWorkloads.push_back(workload);
    // A later run with the same name overwrites the earlier cell.
    TCell& cell = FCells[workload][engine];
    cell.Error = run.error_occurred;
    // CPU time in the run's own time unit, whose name is stored alongside for the ratio check.
    cell.Time = run.GetAdjustedCPUTime();
    cell.Unit = UnitName(run.time_unit);
    FAnyError = FAnyError || run.error_occurred;
  }
}

void TPairReporter::PrintTable(std::ostream& out, int recordCount) const {
  out << "\nN = " << recordCount
      << " records; CPU time of this process (user + system); ratios = udb (session) / sqlite-nojournal and "
         "udb-dataset / sqlite-nojournal (above 1: udb is slower)\n\n";
  out << "| workload | udb (session) | udb-dataset | sqlite-default | sqlite-nojournal | ratio session | ratio dataset |\n";
  out << "|---|---:|---:|---:|---:|---:|---:|\n";
  for (const std::string& workload : FWorkloads) {
    const auto& row = FCells.at(workload);
    auto cell = [&](const char* engine) -> std::string {
      const auto it = row.find(engine);
      if (it == row.end()) return "-";
      return it->second.Error ? "error" : Format(it->second.Time, it->second.Unit);
    };
    auto ratio = [&](const char* engine) -> std::string {
      const auto u = row.find(engine), s = row.find("sqlite-nojournal");
      // A ratio needs both cells present and error-free, a positive sqlite time and the same unit;
      // 3.0 ms over 1.5 ms prints 2.00.
      if (u == row.end() || s == row.end() || u->second.Error || s->second.Error || s->second.Time <= 0 ||
          u->second.Unit != s->second.Unit)
        return "-";
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", u->second.Time / s->second.Time);
      return text;
    };
    out << "| " << workload << " | " << cell("udb") << " | " << cell("udb-dataset") << " | "
        << cell("sqlite-default") << " | " << cell("sqlite-nojournal") << " | " << ratio("udb") << " | "
        << ratio("udb-dataset") << " |\n";
  }
}

}  // namespace bench
