// workspace_bench: the journal workspace on a journal with ten years of use
// against the same on an empty journal, offscreen.
//
//   QUILLORY_BENCH_PLANNER_SCALE=1 workspace_bench [Google Benchmark flags]
//
// The full journal (PlannerSeed.h, built once before timing): 3 650 journal
// entries, one a day up to today, each with its placeholder appointment and
// its day node in the history tree (marked by the per-user module, as saving
// the entry marks it); 5 000 appointments, a third of them weekly series.
// The empty journal is the template opened once by the per-user module
// (its resource, options and user record made), nothing added. The scale
// multiplies both counts (the smoke test runs a small one).
//
// Workloads, each "<workload>/<full|empty>":
//   open          the per-user module opens the file (File > Open after the
//                 password: every table, the journal resource, the search
//                 index) and the workspace is made and shown (today's
//                 entry, the date selector and history tree, the planner
//                 loaded for its visible range); closing it is not timed
//   switch_date   the navigation calendar moves to another day: the entry
//                 of the day loaded and shown, the date box, caption and
//                 history tree following (two days with entries, in turn)
//   load_month    the Planner page's day view in month mode goes to another
//                 month: LoadData for the month's range and the month laid
//                 out (June and July five years back, in turn)
// After the runs a table shows each workload's CPU time on both journals
// and the ratio full / empty.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "bench/PlannerSeed.h"
#include "bench/RatioReporter.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkQtDates.h"

namespace {

using testsupport::TJournalFixture;

// The modules of one program run: the per-user module, options and actions.
struct TModules {
  TJournalFixture Fixture;
  std::unique_ptr<TdmWPActions> Actions;
  testsupport::TQuietHost Host;
  TModules() { Actions = std::make_unique<TdmWPActions>(Fixture.User.get(), Fixture.Options.get()); }
  ~TModules() { Actions.reset(); }
};

struct TJournals {
  QTemporaryDir Dir;
  QString Full, Empty;
  int Entries = 0;
  QDate FirstDay;
};

QString CopyTemplate(const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (!QFile::copy(testsupport::TemplateJournalPath(), path)) throw std::runtime_error("no template journal");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

TJournals& Journals() {
  static TJournals* journals = [] {
    auto* j = new TJournals;
    j->Empty = CopyTemplate(j->Dir, QStringLiteral("Empty.qy"));
    j->Full = CopyTemplate(j->Dir, QStringLiteral("Full.qy"));
    const QDate today = QDate::currentDate();
    const double scale = benchseed::PlannerScale();
    const int entries = static_cast<int>(3650 * scale);
    j->Entries = entries;
    j->FirstDay = today.addDays(1 - entries);
    const QString kept = QStringLiteral("workspace-") + today.toString(Qt::ISODate);
    QString resourceId;
    {
      TModules m;
      for (const QString& path : {j->Empty, j->Full})
        if (!m.Fixture.Main->OpenJournal(path)) throw std::runtime_error("a journal did not open");
      resourceId = m.Fixture.User->UserResourceId;
      m.Fixture.Main->CloseJournal();
    }
    if (benchseed::CopyKept(kept, scale, j->Full)) return j;
    benchseed::FillTenYears(j->Full, resourceId, cal::QDateToDay(j->FirstDay), scale);
    // The history tree's day nodes, as saving each entry marks them.
    TModules m;
    if (!m.Fixture.Main->OpenJournal(j->Full)) throw std::runtime_error("the full journal did not open");
    for (int i = 0; i < entries; ++i) m.Fixture.User->MarkDay(TdmUser::KindJournal, j->FirstDay.addDays(i));
    m.Fixture.Main->CloseJournal();
    benchseed::Keep(kept, scale, j->Full);
    return j;
  }();
  return *journals;
}

void Settle() { QApplication::processEvents(); }

std::unique_ptr<TfrmProject> OpenWorkspace(TModules& m, const QString& path) {
  if (!m.Fixture.Main->OpenJournal(path)) throw std::runtime_error("the journal did not open");
  auto form = std::make_unique<TfrmProject>(&m.Host, nullptr);
  form->resize(1280, 860);
  form->show();
  Settle();
  return form;
}

void Open(benchmark::State& state, const QString& path) {
  TModules m;
  for (auto _ : state) {
    auto form = OpenWorkspace(m, path);
    state.PauseTiming();
    form.reset();  // closes the journal
    Settle();
    state.ResumeTiming();
  }
}

// Two days with entries in the full journal (none in the empty one).
QDate SwitchDay(int n) {
  const TJournals& j = Journals();
  return j.FirstDay.addDays(j.Entries / 2 + (n % 2 ? 40 : 0));
}

void SwitchDate(benchmark::State& state, const QString& path) {
  TModules m;
  auto form = OpenWorkspace(m, path);
  int n = 0;
  for (auto _ : state) {
    form->qkMultiMonths1->SetDate(SwitchDay(n++));
    Settle();
  }
  if (dmUser()->CurrentDate() != SwitchDay(n - 1)) state.SkipWithError("the date did not change");
  state.counters["text"] = form->JournalPlainText().size();
}

// The first of a month five years back, and the month after it.
QDate MonthDay(int n) {
  const QDate today = QDate::currentDate();
  return QDate(today.year() - 5, 6 + n % 2, 15);
}

void LoadMonth(benchmark::State& state, const QString& path) {
  TModules m;
  auto form = OpenWorkspace(m, path);
  form->pctlMain->setCurrentWidget(form->tsPlans);
  cal::TqkDayViewControl& view = *form->qkDayViewControl1;
  view.SetViewKind(cal::vkMonth);
  Settle();
  int n = 0;
  for (auto _ : state) {
    view.GoToDate(cal::QDateToDay(MonthDay(n++)));
    Settle();
  }
  state.counters["events"] = view.SelectedResource() ? view.SelectedResource()->Appointments()->Count() : 0;
}

void Register(const char* workload, void (*run)(benchmark::State&, const QString&)) {
  for (const bool full : {true, false}) {
    const std::string name = std::string(workload) + (full ? "/full" : "/empty");
    benchmark::RegisterBenchmark(name.c_str(), [run, full](benchmark::State& state) {
      run(state, full ? Journals().Full : Journals().Empty);
    })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Any message box the workspace would show is answered at once.
  SetMessageHook([](TMessageKind, const QString& text) {
    std::cerr << "message: " << text.toStdString() << "\n";
    return true;
  });
  Journals();
  Register("open", Open);
  Register("switch_date", SwitchDate);
  Register("load_month", LoadMonth);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout, "CPU time per action (ms); ratio = full / empty", {"full", "empty"});
  benchmark::Shutdown();
  SetMessageHook(nullptr);
  return reporter.AnyError() ? 1 : 0;
}
