// The calendar windows of View: the year planner keeps its events in its
// own file, the calendar manager reads and writes the open journal's
// planner. With QUILLORY_SCREENSHOT_DIR set (under a real X server) the
// pictures of both are saved for the documentation.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QListWidget>
#include <cmath>

#include "app/AppPaths.h"
#include "app/CalendarWindows.h"
#include "app/JournalTestSupport.h"
#include "app/PlannerResources.h"
#include "app/dUser.h"
#include "calendar/editors/fResourceSelector.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkCalendarManager.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkPlannerGrid.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

// Builds a date from year, month and day through base::EncodeDate.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// Lists subjects of visible appointments only, in collection order, so a comparison sees what the
// day view shows and skips hidden entries.
QStringList Subjects(cal::TqkAppointments* appointments) {
  QStringList subjects;
  for (int i = 0; i < appointments->Count(); ++i) {
    if (appointments->Appointment(i)->Visible()) subjects << appointments->Appointment(i)->Subject();
  }
  return subjects;
}

// Ending the first window's scope runs its destructor before the second window reads the same
// file, so the test proves the event, the year and the layout all come back from disk.
TEST(YearPlannerWindow, KeepsItsEventsInItsFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("qkPlanner.ini"));
  {
    TYearPlannerWindow window(file);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Year Planner"));
    window.Grid()->SetYear(2026);
    // A negative result fails here, before the file is reread.
    ASSERT_GE(window.Grid()->CreateEvent(Day(2026, 7, 20), Day(2026, 8, 7), false), 0);
  }
  TYearPlannerWindow again(file);
  ASSERT_EQ(again.Grid()->Events().size(), 1u);
  EXPECT_EQ(again.Grid()->Year(), 2026);
  // The event runs from 20 July to 7 August, across a month end, and is expected to show as two
  // bars.
  EXPECT_EQ(again.Grid()->Bars().size(), 2u);
}

// The path must sit inside the user's data folder and end with the planner's file name.
TEST(YearPlannerWindow, ItsFileIsInTheUsersDataFolder) {
  EXPECT_TRUE(YearPlannerIniPath().endsWith(QStringLiteral("/qkPlanner.ini")));
  EXPECT_TRUE(YearPlannerIniPath().startsWith(AppPaths::UserDataDir()));
}

// Each test gets a freshly opened journal; an empty path from OpenNewJournal stops the test in
// SetUp.
class CalendarManagerWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(Journal.OpenNewJournal().isEmpty()); }
  testsupport::TJournalFixture Journal;
};

// The first window writes the appointment through its own data action; a second window over the
// same user module must read it back after LoadEvents, on a first column bound to the user's
// resource.
TEST_F(CalendarManagerWindowTest, AppointmentsMadeThereAreInTheJournal) {
  const base::TDateTime day = Day(2026, 5, 12);
  {
    TCalendarManagerWindow window(*Journal.User);
    cal::TqkDayViewControl* dayView = window.Manager()->DayView();
    dayView->GoToDate(day);
    // Times are fractions of a day: 9.0 / 24 is 0.375 for 9:00 and 10.0 / 24 about 0.4167 for
    // 10:00, on the same start and end day.
    ASSERT_NE(dayView->Appointments()->CreateAppointment(cal::TimeText(9.0 / 24), cal::TimeText(10.0 / 24), day, day,
                                                          QStringLiteral("Dentist"), QString(), false, false, false,
                                                          -1, false, false),
              nullptr);
  }
  TCalendarManagerWindow window(*Journal.User);
  cal::TqkDayViewControl* dayView = window.Manager()->DayView();
  dayView->GoToDate(day);
  dayView->LoadEvents();
  EXPECT_EQ(Subjects(dayView->Appointments()), QStringList{QStringLiteral("Dentist")});
  EXPECT_EQ(dayView->DayViewResource(0)->ResourceID(), Journal.User->UserResourceId);
}

// The window shows the journal's stored resources as the Planner page does:
// a resource added there is a column here, after the journal's own.
TEST_F(CalendarManagerWindowTest, TheJournalsResourcesAreItsColumns) {
  {
    // A standalone day view stands in for the Planner page; its services carry a scripted prompt,
    // so anything AddResource asks is answered without a user.
    cal::TqkDayViewControl dayView;
    cal::TqkScriptedPrompt prompt;
    cal::TqkServices services;
    services.Prompt = &prompt;
    dayView.SetServices(services);
    TPlannerResources resources(*Journal.User, &dayView, services, nullptr);
    resources.Load();
    ASSERT_NE(resources.AddResource(), nullptr);
  }
  // The window loads the stored resource as a second column, after the journal's own resource in
  // column 0.
  TCalendarManagerWindow window(*Journal.User);
  cal::TqkDayViewControl* dayView = window.Manager()->DayView();
  ASSERT_EQ(dayView->ResourceCount(), 2);
  EXPECT_EQ(dayView->Resource(0)->ResourceID(), Journal.User->UserResourceId);
  EXPECT_TRUE(dayView->Resource(1)->Caption().startsWith(QStringLiteral("Untitled Resource")));
}

TEST_F(CalendarManagerWindowTest, ResourcesInViewOpensTheSelector) {
  TCalendarManagerWindow window(*Journal.User);
  QAction* action = window.findChild<QAction*>(QStringLiteral("actResourcesInView"));
  ASSERT_NE(action, nullptr);
  bool opened = false;
  // Execute runs a modal loop and blocks trigger(), so the check is queued first; the timer fires
  // inside that loop, sees the selector with one resource in view and rejects it.
  QTimer::singleShot(50, [&] {
    auto* form = qobject_cast<cal::TfrmResourceSelector*>(QApplication::activeModalWidget());
    opened = form != nullptr;
    if (form) {
      EXPECT_EQ(form->lbxInView->count(), 1);
      form->reject();
    }
  });
  action->trigger();
  EXPECT_TRUE(opened);
  // Rejecting the selector leaves the day view with its single resource.
  EXPECT_EQ(window.Manager()->DayView()->ResourcesInView().size(), 1u);
}

// Pictures for the documentation.
class CalendarScreenshots : public CalendarManagerWindowTest {
protected:
  // Without the variable the test is skipped before the base SetUp, so no journal is opened for
  // nothing.
  void SetUp() override {
    Folder = qEnvironmentVariable("QUILLORY_SCREENSHOT_DIR");
    if (Folder.isEmpty()) GTEST_SKIP() << "QUILLORY_SCREENSHOT_DIR not set";
    QDir().mkpath(Folder);
    CalendarManagerWindowTest::SetUp();
  }
  // Pending events are processed and 300 ms waited out so layout and painting settle before the
  // widget is grabbed; a failed save fails the test.
  void Save(QWidget* widget, const char* name) {
    QApplication::processEvents();
    QTest::qWait(300);
    ASSERT_TRUE(widget->grab().save(QDir(Folder).filePath(QString::fromLatin1(name))));
  }
  QString Folder;
};

TEST_F(CalendarScreenshots, CalendarManager) {
  TCalendarManagerWindow window(*Journal.User);
  window.resize(1200, 720);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  cal::TqkDayViewControl* dayView = window.Manager()->DayView();
  dayView->SetViewKind(cal::vk5Days);
  // The first day of the five-day range serves as Monday; adding whole numbers moves by whole
  // days, since the date type counts days.
  const base::TDateTime monday = dayView->ShownRange().First;
  struct TAppt {
    int Day, From, To;
    const char* Subject;
  } list[] = {{0, 9 * 60, 10 * 60, "Dentist"},       {0, 12 * 60 + 30, 13 * 60 + 30, "Lunch with Sam"},
              {1, 8 * 60 + 30, 9 * 60 + 30, "Team stand-up"}, {2, 15 * 60, 16 * 60 + 30, "Piano lesson"},
              {3, 10 * 60, 11 * 60, "Library"},      {4, 14 * 60, 17 * 60, "Garden centre"}};
  for (const TAppt& a : list) {
    // Minutes become day fractions by dividing by 1440: 12 * 60 + 30 is 750 minutes, 750 / 1440
    // about 0.5208 for 12:30.
    const double day = monday + a.Day;
    dayView->Appointments()->CreateAppointment(cal::TimeText(a.From / 1440.0), cal::TimeText(a.To / 1440.0), day, day,
                                               QString::fromUtf8(a.Subject), QString(), false, false, false, -1, false,
                                               false);
  }
  cal::TqkTaskGridControl* tasks = window.Manager()->TaskGrid();
  // Each task runs from the first shown day to fourteen days later.
  for (const char* subject : {"Renew passport", "File the tax return", "Paint the garden fence", "Plan the summer trip"})
    tasks->Tasks()->CreateTask(QString::fromUtf8(subject), QString(), monday, monday + 14, false);
  // The time is given in minutes, here 8:00, so the morning appointments are in sight.
  dayView->ScrollToTime(8 * 60);
  Save(&window, "calendar-manager.png");
}

TEST_F(CalendarScreenshots, PlannerGrid) {
  QTemporaryDir dir;
  TYearPlannerWindow window(dir.filePath(QStringLiteral("qkPlanner.ini")));
  window.resize(1200, 700);
  cal::TqkPlannerGrid* grid = window.Grid();
  // The planner shows the current year, taken from base::Date, so the picture matches the present.
  int y = 0, m = 0, d = 0;
  base::DecodeDate(base::Date(), y, m, d);
  grid->SetYear(y);
  struct TEvent {
    int M1, D1, M2, D2, Type;
    const char* Description;
  } events[] = {{1, 1, 1, 1, 1, "New Year"},       {1, 26, 2, 3, 0, "Skiing"},      {3, 9, 3, 11, 4, "Book fair"},
                {3, 10, 3, 10, 2, "Board"},         {3, 10, 3, 13, 3, "First aid"},   {4, 14, 4, 24, 6, "Website"},
                {5, 18, 5, 22, 5, "Expo"},          {6, 1, 6, 12, 7, "Kitchen"},     {7, 20, 8, 7, 0, "Summer holiday"},
                {9, 7, 9, 9, 3, "Course"},          {10, 5, 10, 30, 8, "Annual report"}, {11, 16, 11, 18, 4, "Summit"},
                {12, 24, 12, 26, 1, "Christmas"},   {12, 28, 12, 31, 0, "Break"}};
  // Events are built directly with fresh IDs and handed over in one SetEvents call, rather than
  // through CreateEvent one at a time.
  std::vector<cal::TPlannerEvent> list;
  for (const TEvent& e : events) {
    cal::TPlannerEvent event;
    event.EventID = cal::NewPlannerEventID();
    event.Description = QString::fromUtf8(e.Description);
    event.StartDate = Day(y, e.M1, e.D1);
    event.EndDate = Day(y, e.M2, e.D2);
    event.EventTypeIndex = e.Type;
    list.push_back(event);
  }
  grid->SetEvents(list);
  // A type and an event are selected before the window is shown, so the picture includes a
  // selection.
  grid->SetSelectedType(2);
  grid->SelectEvent(8);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Save(&window, "planner-grid.png");
}

}  // namespace
