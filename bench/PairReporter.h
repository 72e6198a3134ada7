// Console reporter that also collects each run's CPU time (user + system of
// this process: steadier than wall time on a shared machine, and it still
// counts the system calls of write-through I/O) and prints, after the runs,
// one row per workload: its time on udb through the table session, on udb
// through the dataset components, on SQLite as configured by default and on
// SQLite without a journal, and each udb time divided by the latter.
// Benchmark names are "<workload>/<engine>".
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class TPairReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Markdown table; engines absent from a row show "-".
  void PrintTable(std::ostream& out, int recordCount) const;
  bool AnyError() const { return FAnyError; }

private:
  struct TCell {
    double Time = 0;
    std::string Unit;
    bool Error = false;
  };
  std::vector<std::string> FWorkloads;                      // first-seen order
  std::map<std::string, std::map<std::string, TCell>> FCells;  // workload -> engine -> cell
  bool FAnyError = false;
};

}  // namespace bench
