// dayview_bench: painting the day view offscreen, a week with 1000
// appointments against the same week with none (Google Benchmark).
//
// Workloads, each "<view>/<load>" with load "empty" or "appts1000":
//   week_columns  seven day columns of quarter-hour slots (a custom
//                 seven-day range), 1280 x 900
//   week_cells    the week mode (one cell per day), 1280 x 900
// Each iteration lays the grid out again (as after any change of the
// appointments) and paints it into an image through the same Paint path the
// screen and the printer use. The 1000 appointments are seeded (fixed
// generator): 7:00-19:00 starts, 15 minutes to 3 hours long, spread over the
// seven days, so many overlap. After the runs a table shows each view's two
// times and their ratio. Times are CPU time of this process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "base/DateTime.h"
#include "bench/RatioReporter.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"

namespace {

using cal::TqkDayViewControl;

const base::TDateTime Monday = base::EncodeDate(2025, 6, 9);

std::unique_ptr<TqkDayViewControl> MakeView(cal::TViewKind kind, int appointments) {
  auto control = std::make_unique<TqkDayViewControl>();
  control->resize(1280, 900);
  control->show();  // offscreen: lays the grids out at the control's size
  QApplication::processEvents();
  if (kind == cal::vkCustom) control->SetCustomRange(Monday, 7);
  else {
    control->GoToDate(Monday);
    control->SetViewKind(kind);
  }
  std::mt19937 random(1000);
  cal::TqkAppointments* appts = control->Appointments();
  for (int i = 0; i < appointments; ++i) {
    const int day = static_cast<int>(random() % 7);
    const int start = 7 * 60 + static_cast<int>(random() % 48) * 15;
    const int length = 15 * (1 + static_cast<int>(random() % 12));
    const base::TDateTime d = Monday + day;
    appts->CreateAppointment(cal::TimeText(start / 1440.0), cal::TimeText((start + length) / 1440.0), d, d,
                             QStringLiteral("Appointment %1").arg(i), QString(), false, false, false, -1, false,
                             false);
  }
  control->RelayoutAll();
  control->ScrollToTime(8 * 60);
  return control;
}

void Register(const char* view, cal::TViewKind kind, int appointments) {
  const std::string name = std::string(view) + (appointments ? "/appts1000" : "/empty");
  benchmark::RegisterBenchmark(name.c_str(), [kind, appointments](benchmark::State& state) {
    auto control = MakeView(kind, appointments);
    cal::TqkDayViewGrid* grid = control->DrivingGrid();
    if (appointments && grid->PlacedItems().empty()) state.SkipWithError("nothing was placed");
    if (grid->width() < 1000) state.SkipWithError("the grid was not laid out at the control's size");
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
      grid->AppointmentsChanged();
      QPainter painter(&image);
      grid->Paint(painter, grid->rect());
      painter.end();
      benchmark::DoNotOptimize(image.bits());
    }
    state.counters["boxes"] = static_cast<double>(grid->PlacedItems().size());
  })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const int n : {0, 1000}) {
    Register("week_columns", cal::vkCustom, n);
    Register("week_cells", cal::vk7Days, n);
  }
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout, "CPU time per layout and paint (ms); ratio = appts1000 / empty",
                     {"empty", "appts1000", false, 2, 1}, "view");
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
