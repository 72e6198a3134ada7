// The calendar manager: the right pane collapsing and coming back with its
// width, the month view, the snapping splitters, the status bar's day
// count, and the day view and calendar following each other.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "calendar/model/qkEventCollections.h"
#include "calendar/views/qkCalendarManager.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkSplitter.h"
#include "calendar/views/qkTaskGrid.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Date value for a year, month and day, with no time part.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

class CalendarManagerTest : public ::testing::Test {
protected:
  // Each test starts from a shown 1000 × 640 manager. processEvents lets the show and the resize
  // settle before geometry is checked.
  void SetUp() override {
    Manager.resize(1000, 640);
    Manager.show();
    QApplication::processEvents();
  }
  // Fixed at noon on 1 January 2026, so the status bar's count is known to be "1/364".
  TqkFixedClock Clock{Day(2026, 1, 1) + 0.5};
  TqkCalendarManager Manager{&Clock};
};

TEST_F(CalendarManagerTest, StartsWithAllPartsInPlace) {
  EXPECT_EQ(Manager.Options(), AllCalendarManagerOptions);
  EXPECT_EQ(Manager.PaneWidth(), 297);
  // QRect::right() is inclusive, so 999 means the pane touches the right edge of the 1000-pixel
  // manager.
  EXPECT_EQ(Manager.RightPane()->geometry().right(), 999);
  EXPECT_EQ(Manager.RightPane()->width(), 297);
  EXPECT_EQ(Manager.Heading()->height(), 22);
  // Heading height 22 plus the 5-pixel spacer.
  EXPECT_EQ(Manager.DayView()->y(), 22 + 5);
  // The 5-pixel gap between the day view and the pane is where the pane splitter sits.
  EXPECT_EQ(Manager.DayView()->geometry().right() + 1 + 5, Manager.RightPane()->x());
  // The calendar is 150 high above the task grid.
  EXPECT_EQ(Manager.MultiMonths()->height(), 150);
  EXPECT_GT(Manager.TaskGrid()->y(), Manager.MultiMonths()->geometry().bottom());
  EXPECT_TRUE(Manager.StatusBar()->isVisible());
  EXPECT_EQ(Manager.DayView()->objectName(), QStringLiteral("DayViewControl"));
  EXPECT_EQ(Manager.MultiMonths()->objectName(), QStringLiteral("MultiMonths"));
  EXPECT_EQ(Manager.TaskGrid()->objectName(), QStringLiteral("TaskControl"));
}

TEST_F(CalendarManagerTest, ThePaneCollapsesWithoutCalendarAndTasksAndComesBackWithItsWidth) {
  // The user widened the pane first.
  TqkSplitter* splitter = Manager.PaneSplitter();
  splitter->BeginDrag();
  // The snap may move this drag, so only growth beyond 297 is asserted.
  splitter->DragTo(1000 - 460);
  splitter->EndDrag();
  const int widened = Manager.PaneWidth();
  ASSERT_GT(widened, 297);

  Manager.SetOptions(AllCalendarManagerOptions & ~(cmoShowTaskGrid | cmoShowCalendar));
  EXPECT_EQ(Manager.PaneWidth(), 1);
  EXPECT_FALSE(Manager.RightPane()->isVisible());
  // The day view takes everything except the 1-pixel pane and the 5-pixel splitter.
  EXPECT_EQ(Manager.DayView()->width(), 1000 - 1 - 5);

  Manager.SetOptions(AllCalendarManagerOptions & ~cmoShowTaskGrid);
  // Bringing the calendar back restores the dragged width, not 297.
  EXPECT_EQ(Manager.PaneWidth(), widened);
  EXPECT_TRUE(Manager.RightPane()->isVisible());
  // The calendar alone fills the pane.
  EXPECT_EQ(Manager.MultiMonths()->geometry(), Manager.RightPane()->contentsRect());
}

TEST_F(CalendarManagerTest, TheMonthViewCollapsesThePaneAndOneDayRestoresIt) {
  // cmoHideCalendarWhenMonthView is on by default, so the month kind collapses the pane through
  // ViewKindChanged.
  Manager.DayView()->SetViewKind(vkMonth);
  EXPECT_EQ(Manager.PaneWidth(), 1);
  Manager.DayView()->SetViewKind(vk1Day);
  EXPECT_EQ(Manager.PaneWidth(), 297);
  // Without the option the month view keeps the pane.
  Manager.SetOptions(AllCalendarManagerOptions & ~cmoHideCalendarWhenMonthView);
  Manager.DayView()->SetViewKind(vkMonth);
  EXPECT_EQ(Manager.PaneWidth(), 297);
}

TEST_F(CalendarManagerTest, WithoutTheDayViewThePaneFillsTheManager) {
  Manager.SetOptions(AllCalendarManagerOptions & ~cmoShowAppointmentGrid & ~cmoShowStatusBar);
  EXPECT_FALSE(Manager.DayView()->isVisible());
  EXPECT_FALSE(Manager.StatusBar()->isVisible());
  // With no status bar the pane runs from y 27 (22 + 5) down to 640, across the whole width.
  EXPECT_EQ(Manager.RightPane()->geometry(), QRect(0, 27, 1000, 640 - 27));
  Manager.SetOptions(AllCalendarManagerOptions);
  // Putting the day view back brings the pane back to its remembered 297.
  EXPECT_EQ(Manager.RightPane()->width(), 297);
}

TEST_F(CalendarManagerTest, TheSplittersSnapToWholeMonths) {
  TqkSplitter* splitter = Manager.PaneSplitter();
  splitter->BeginDrag();
  // Asking for 350 pixels: two months of 144 fit (width 2 x 144 + 1 + 3).
  splitter->DragTo(1000 - 350 - 5 - 2);
  // The drag position 1000 - 350 - 5 - 2 is read by SnapPaneSplitter as a request for 350 pixels.
  // The marker lands at the width minus the snapped 292 minus 7.
  EXPECT_EQ(splitter->MarkerPosition(), 1000 - 292 - 7);
  EXPECT_TRUE(splitter->Marker()->isVisible());
  // Nothing moved yet.
  EXPECT_EQ(Manager.PaneWidth(), 297);
  splitter->DragTo(1000 - 450 - 5 - 2);
  EXPECT_EQ(splitter->MarkerPosition(), 1000 - 436 - 7);
  splitter->EndDrag();
  EXPECT_FALSE(splitter->Marker()->isVisible());
  // The Moved handler turns the marker at 557 into 1000 - 557 - 5 = 438.
  EXPECT_EQ(Manager.PaneWidth(), 436 + 2);

  TqkSplitter* across = Manager.CalendarSplitter();
  across->BeginDrag();
  const int top = Manager.RightPane()->contentsRect().top();
  // Asks for 300 pixels of calendar below the pane's contents top.
  across->DragTo(top + 300);
  // Two month rows of 124 + 1, plus 6.
  EXPECT_EQ(across->MarkerPosition(), top + 2 * 125 + 6);
  across->EndDrag();
  // The stored height is measured from the contents top, so it equals the snapped size.
  EXPECT_EQ(Manager.CalendarHeight(), 2 * 125 + 6);
  EXPECT_EQ(Manager.MultiMonths()->height(), 2 * 125 + 6);
}

// One row of the table: a test name, a date and the expected "day/left" text.
struct DayTextCase {
  const char* Name;
  int Y, M, D;
  const char* Text;
};

class CalendarManagerDay : public ::testing::TestWithParam<DayTextCase> {};

TEST_P(CalendarManagerDay, CountsTheDayAndTheDaysLeft) {
  const DayTextCase& c = GetParam();
  EXPECT_EQ(CalendarManagerDayText(Day(c.Y, c.M, c.D)), QString::fromLatin1(c.Text));
}

// Covers the first and last days of a common year and a leap year, plus the leap day itself. The
// last lambda names each case after its Name.
INSTANTIATE_TEST_SUITE_P(Days, CalendarManagerDay,
                         ::testing::Values(DayTextCase{"FirstOfACommonYear", 2026, 1, 1, "1/364"},
                                           DayTextCase{"LastOfACommonYear", 2026, 12, 31, "365/0"},
                                           DayTextCase{"FirstOfALeapYear", 2028, 1, 1, "1/365"},
                                           DayTextCase{"LeapDay", 2028, 2, 29, "60/306"},
                                           DayTextCase{"LastOfALeapYear", 2028, 12, 31, "366/0"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CalendarManagerTest, TheStatusBarShowsTodayAndItsCount) {
  // The fixed clock's 1 January 2026 is day 1 with 364 days left.
  EXPECT_EQ(Manager.StatusBar()->findChild<QLabel*>(QStringLiteral("lblStatusDays"))->text(), QStringLiteral("1/364"));
  EXPECT_TRUE(Manager.StatusBar()->findChild<QLabel*>(QStringLiteral("lblStatusToday"))->text().startsWith(' '));
}

TEST_F(CalendarManagerTest, DayViewAndCalendarFollowEachOther) {
  // Setting the calendar date emits DateChanged, which the manager forwards to the day view.
  Manager.MultiMonths()->SetCalendarDate(Day(2026, 3, 17));
  EXPECT_EQ(Manager.DayView()->ShownRange().First, Day(2026, 3, 17));
  EXPECT_TRUE(Manager.Heading()->SubCaption.endsWith(' '));
  // The heading's sub-caption is the day view's range text plus one space.
  EXPECT_EQ(Manager.Heading()->SubCaption, Manager.DayView()->DateRangeText() + QLatin1Char(' '));
  Manager.DayView()->GoToDate(Day(2026, 5, 4));
  // SetControlDate emits ControlDateChanged, which moves the calendar.
  Manager.DayView()->SetControlDate(Day(2026, 5, 4));
  EXPECT_EQ(Manager.MultiMonths()->CalendarDate(), Day(2026, 5, 4));
}

TEST_F(CalendarManagerTest, KeysInTheInnerControlsReachTheManager) {
  QList<int> keys;
  Manager.OnKeyDown = [&](QKeyEvent* event) { keys << event->key(); };
  // F5 goes to a grid that already existed inside the day view, so it is reached through the
  // filter set on existing descendants.
  QTest::keyClick(Manager.DayView()->DrivingGrid(), Qt::Key_F5);
  QTest::keyClick(Manager.MultiMonths(), Qt::Key_F6);
  // A grid of a resource added later, too.
  TqkDayViewResource* added = Manager.DayView()->AddResource(QStringLiteral("Room"));
  // The resource's grid is created after construction, so F7 only arrives if ChildAdded installed
  // the filter on it.
  ASSERT_NE(added, nullptr);
  QTest::keyClick(added->Grid(), Qt::Key_F7);
  // Exactly one entry per key press, in order.
  EXPECT_EQ(keys, (QList<int>{Qt::Key_F5, Qt::Key_F6, Qt::Key_F7}));
}

TEST_F(CalendarManagerTest, TheDaysOfTheAppointmentsAreBoldInTheCalendar) {
  const base::TDateTime day = Day(2026, 1, 14);
  Manager.DayView()->GoToDate(day);
  // The appointment runs from day to day + 2, so three days should turn bold.
  ASSERT_NE(Manager.DayView()->Appointments()->CreateAppointment(QStringLiteral("9:00 AM"), QStringLiteral("10:00 AM"),
                                                                  day, day + 2, QStringLiteral("Course"), QString(),
                                                                  false, false, false, -1, false, false),
            nullptr);
  Manager.RefreshActiveDates();
  const TqkDateList& bold = Manager.MultiMonths()->ActiveDates();
  EXPECT_EQ(bold.Count(), 3);
  // Checking the middle day shows that every day between the start and the end is added, not just
  // the two ends.
  EXPECT_TRUE(bold.Contains(DayOf(day + 1)));
}

}  // namespace
}  // namespace cal
