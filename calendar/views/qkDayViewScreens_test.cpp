// Renders the day, work week, week and month views of a seeded week of
// appointments (some overlapping, one all-day, one recurring) and checks
// that every seeded appointment is placed. With QUILLORY_SCREENSHOT_DIR set
// (scripts/screenshots.sh runs this under a real X server) the views are
// saved there as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <memory>

#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {
namespace {

using test::Day;
using test::Hm;

// Each test gets a 1100x760 control, shown on the week of Monday, with a fixed clock and the
// seeded appointments.
class DayViewScreens : public ::testing::Test {
protected:
  const base::TDateTime Monday = Day(2025, 6, 9);

  void SetUp() override {
    // The clock is fixed at day offset 2, 10:20, and is set before the control exists, so every
    // run and every paint sees the same today.
    Clock.Set(test::At(Monday + 2, 10, 20));
    Control = std::make_unique<TqkDayViewControl>();
    TqkServices services;
    services.Prompt = &Prompt;
    services.Clock = &Clock;
    Control->SetServices(services);
    Control->resize(1100, 760);
    Control->setWindowTitle(QStringLiteral("Planner"));
    Control->show();
    Control->GoToDate(Monday);
    Seed();
  }

  // The appointment starts and ends on the same day, Monday + day; EXPECT_NE is used because
  // gtest's ASSERT macros only work in functions that return void.
  TqkAppointment* Add(int day, int h1, int m1, int h2, int m2, const QString& subject, TColor color,
                      const QString& location = QString(), bool allDay = false) {
    TqkAppointments* a = Control->Appointments();
    TqkAppointment* appt = a->CreateAppointment(Hm(h1, m1), Hm(h2, m2), Monday + day, Monday + day, subject, QString(),
                                                false, allDay, false, -1, false, false);
    EXPECT_NE(appt, nullptr);
    if (!appt) return nullptr;
    appt->SetColor(color);
    if (!location.isEmpty()) appt->SetLocation(location);
    return appt;
  }

  void Seed() {
    const TColor blue = 0xF5D8B0, green = 0xC8E6C8, orange = 0x9CCBF5, pink = 0xD6C2F2, yellow = 0xA8F0F5;
    // The 9:00 to 10:00 and 9:30 to 10:30 items overlap, so the day layout must place them side by
    // side in Monday's column.
    Add(0, 9, 0, 10, 0, QStringLiteral("Planning meeting"), blue, QStringLiteral("Room 4"));
    Add(0, 9, 30, 10, 30, QStringLiteral("Call with supplier"), orange);
    Add(0, 13, 0, 14, 0, QStringLiteral("Lunch with Anna"), green);
    Add(1, 11, 0, 12, 30, QStringLiteral("Dentist"), pink)->SetNotes(QStringLiteral("Bring the insurance card"));
    Add(2, 8, 30, 9, 15, QStringLiteral("Gym"), green);
    // On day 2, 14:00 to 16:00 overlaps both 14:00 to 15:00 and 15:00 to 17:00, which gives a
    // three-item overlap for the layout.
    Add(2, 14, 0, 16, 0, QStringLiteral("Design review"), blue, QStringLiteral("Main hall"));
    Add(2, 14, 0, 15, 0, QStringLiteral("Interview"), orange);
    Add(2, 15, 0, 17, 0, QStringLiteral("Write report"), yellow);
    Add(3, 10, 0, 11, 0, QStringLiteral("Doctor"), pink)->SetReminder(false);
    Add(4, 16, 0, 17, 30, QStringLiteral("Team drinks"), yellow, QStringLiteral("The Anchor"));
    Add(0, 8, 0, 18, 0, QStringLiteral("Conference week"), clWhite, QString(), true);
    // The all-day item was the one added last, so it is read at Count() - 1; moving its end date
    // to Monday + 2 stretches its bar over three days.
    TqkAppointment* all = Control->Appointments()->Appointment(Control->Appointments()->Count() - 1);
    all->SetEndDate(Monday + 2);
    // A daily stand-up, Monday to Friday.
    TqkAppointments* appts = Control->Appointments();
    TqkAppointment* master = appts->NewAppointment();
    master->SetStartDate(Monday);
    master->SetStartTime(Hm(8, 45));
    master->SetEndDate(Monday);
    master->SetEndTime(Hm(9, 0));
    master->SetSubject(QStringLiteral("Stand-up"));
    master->SetColor(0xE0E0E0);
    // A daily pattern with interval 1 that ends after 5 occurrences, generated over Monday to
    // Monday + 6, gives stand-ups on Monday to Monday + 4 at 8:45.
    TqkRecurrence* rec = appts->Recurrences()->AddRecurrence(master, rrDaily);
    rec->Pattern.Interval = 1;
    rec->Pattern.StartDate = master->StartDateTime();
    rec->Pattern.EndDate = master->EndDateTime();
    rec->Pattern.SetEndByCount(5);
    ASSERT_TRUE(appts->Recurrences()->GenerateSeries(rec, master, rgsNew, Monday, Monday + 6));
    // The items were added straight to the appointments, so the grids are laid out again before
    // any check or grab.
    Control->RelayoutAll();
  }

  void Save(const QString& name) {
    // Pending events are processed so the shot shows the latest layout; the grab is checked in
    // every run, while the file is written only when the directory variable is set.
    QApplication::processEvents();
    const QByteArray dir = qgetenv("QUILLORY_SCREENSHOT_DIR");
    const QPixmap shot = Control->grab();
    EXPECT_FALSE(shot.isNull());
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

  // Every visible appointment of the shown days has at least one box (or,
  // in the week and month modes, its day shows the more-items button).
  void ExpectAllPlaced() {
    // Only visible appointments that start on a day the driving grid shows are checked, so
    // DayIndexOf below never returns -1 for them.
    TqkDayViewGrid* grid = Control->DrivingGrid();
    const auto hidden = grid->DaysWithHiddenItems();
    TqkAppointments* appts = Control->Appointments();
    for (int i = 0; i < appts->Count(); ++i) {
      TqkAppointment* a = appts->Appointment(i);
      if (!a->Visible() || !grid->IsShown(a->StartDate())) continue;
      const bool placed = !grid->ItemsOf(a).empty();
      const bool inMore = std::find(hidden.begin(), hidden.end(), grid->DayIndexOf(a->StartDate())) != hidden.end();
      EXPECT_TRUE(placed || inMore) << a->Subject().toStdString();
    }
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  std::unique_ptr<TqkDayViewControl> Control;
};

TEST_F(DayViewScreens, DayWorkWeekWeekAndMonth) {
  Control->GoToDate(Monday + 2);
  // Scrolling to 8:00 (480 minutes) brings the morning items into the slot area before the check
  // and the shot; it is repeated after the switch to five days.
  Control->ScrollToTime(8 * 60);
  ExpectAllPlaced();
  Save(QStringLiteral("planner-day"));

  Control->SetViewKind(vk5Days);
  Control->ScrollToTime(8 * 60);
  ExpectAllPlaced();
  Save(QStringLiteral("planner-work-week"));

  // The week and month views have no slot area, so they are not scrolled.
  Control->SetViewKind(vk7Days);
  ExpectAllPlaced();
  Save(QStringLiteral("planner-week"));

  Control->SetViewKind(vkMonth);
  ExpectAllPlaced();
  Save(QStringLiteral("planner-month"));
}

// The work week under a dark palette: cells, time bar and headers take the
// palette's colours, appointment texts stay readable on their own colours.
TEST_F(DayViewScreens, WorkWeekInADarkPalette) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, QColor(220, 220, 220));
  dark.setColor(QPalette::Button, QColor(60, 60, 60));
  dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
  dark.setColor(QPalette::Mid, QColor(90, 90, 90));
  dark.setColor(QPalette::Light, QColor(100, 100, 100));
  dark.setColor(QPalette::Dark, QColor(30, 30, 30));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  Control->setPalette(dark);
  Control->SetViewKind(vk5Days);
  Control->ScrollToTime(8 * 60);
  const QImage image = Control->grab().toImage();
  TqkDayViewGrid* grid = Control->DrivingGrid();
  // DayRect(3) is the fourth shown day, Monday + 3, whose only timed item runs from 10:00 to
  // 11:00, so its 15:00 row is empty.
  const QRect thursday = grid->DayRect(3);
  // The point lies 4 pixels below the top of the 15:00 row, in the middle of the column, mapped
  // into the control's coordinates; it is scaled by the device pixel ratio because the grabbed
  // image is in device pixels.
  const QPoint emptySlot = grid->mapTo(Control.get(), QPoint(thursday.center().x(), grid->RowTop(grid->Slots().RowOfMinute(15 * 60, false)) + 4));
  // A lightness under 90 shows that the empty slot is drawn with the dark palette's colours, not
  // with a light fixed colour.
  EXPECT_LT(image.pixelColor(emptySlot * image.devicePixelRatio()).lightness(), 90);
  Save(QStringLiteral("planner-work-week-dark"));
}

}  // namespace
}  // namespace cal
