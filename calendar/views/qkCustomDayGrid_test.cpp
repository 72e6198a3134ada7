// The day grid: month rows with trailing days, date selection with the
// Ctrl step, special and valid days, the calendar date, and the weekend
// colouring.
#include <gtest/gtest.h>

#include <QTest>

#include "calendar/model/qkClock.h"
#include "calendar/model/qkSpecialDays.h"
#include "calendar/views/qkCustomDayGrid.h"

namespace cal {
namespace {

// Shorthand for the dates below; each expected value comes from the same encoding, so the equality
// checks compare like with like.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

TEST(DayGridLayout, MonthsStartAtTheirWeekday) {
  // With Sunday as day 1, a month's first column is the weekday number of its 1st: Sunday gives 1
  // and Tuesday gives 3. With Monday first, the Sunday 1 June is day 7, so it sits in column 7.
  const TqkDayGridLayout sundayFirst(2025, 1);
  // 1 June 2025 is a Sunday: column 1; 1 July 2025 a Tuesday: column 3.
  EXPECT_EQ(sundayFirst.FirstColumn(6), 1);
  EXPECT_EQ(sundayFirst.FirstColumn(7), 3);
  const TqkDayGridLayout mondayFirst(2025, 2);
  EXPECT_EQ(mondayFirst.FirstColumn(6), 7);
  // July's first column is 3, so column 2 lies before it and is trailing. It holds day 2 - 3 + 1 =
  // 0 of July, which is 30 June.
  const TqkDayCellPlace trailing = sundayFirst.Place(7, 2);
  EXPECT_TRUE(trailing.Trailing);
  EXPECT_EQ(trailing.Date, Day(2025, 6, 30));
  // June starts in column 1, so its last column is 30 + 1 - 1 = 30. Column 31 holds day 31 - 1 +
  // 1, which is past the month's end: 1 July, a trailing cell.
  const TqkDayCellPlace after = sundayFirst.Place(6, 31);
  EXPECT_TRUE(after.Trailing);
  EXPECT_EQ(after.Date, Day(2025, 7, 1));
  int month = 0, column = 0;
  // Find gives the date's own month row, and 4 July sits in column 4 + 3 - 1 = 6.
  ASSERT_TRUE(sundayFirst.Find(Day(2025, 7, 4), month, column));
  EXPECT_EQ(month, 7);
  EXPECT_EQ(column, 6);
}

class DayGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Sized as 37 columns by 12 rows of 20 pixels: the layout's default column count and one row
    // per month.
    Grid.resize(37 * 20, 12 * 20);
    Grid.SetYear(2025);
    // SetYear clears the selected days, so the calendar date is set afterwards. 2 June 2025 is the
    // Monday the drag tests start from.
    Grid.SetCalendarDate(Day(2025, 6, 2));
  }
  // Centre of the date's own cell, not of a trailing copy, so a mouse event aimed here lands on
  // that day.
  QPoint PointOf(base::TDateTime date) {
    int month = 0, column = 0;
    EXPECT_TRUE(Grid.Layout().Find(date, month, column));
    return Grid.CellRect(month, column).center();
  }
  TqkCustomDayGrid Grid;
};

// The Ctrl step is 7 days, so 2 to 23 June gives 2, 9, 16 and 23: four dates.
TEST_F(DayGridTest, CtrlDragPicksTheSameWeekdayEachWeek) {
  QTest::mousePress(&Grid, Qt::LeftButton, Qt::NoModifier, PointOf(Day(2025, 6, 2)));  // a Monday
  QTest::mouseMove(&Grid, PointOf(Day(2025, 6, 9)));
  QTest::mouseMove(&Grid, PointOf(Day(2025, 6, 23)));
  // Ctrl held while dragging: the moves carry the modifier.
  QMouseEvent move(QEvent::MouseMove, PointOf(Day(2025, 6, 23)), Grid.mapToGlobal(PointOf(Day(2025, 6, 23))),
                   Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  // QTest::mouseMove takes no modifiers, so a hand-built move event carries Ctrl while the left
  // button is held.
  QApplication::sendEvent(&Grid, &move);
  QTest::mouseRelease(&Grid, Qt::LeftButton, Qt::ControlModifier, PointOf(Day(2025, 6, 23)));
  const TqkDateList& dates = Grid.SelectedDates();
  ASSERT_EQ(dates.Count(), 4);
  EXPECT_EQ(dates.DateAt(0), Day(2025, 6, 2));
  EXPECT_EQ(dates.DateAt(3), Day(2025, 6, 23));
  // Without Ctrl the whole range.
  Grid.SelectRange(Day(2025, 6, 2), Day(2025, 6, 23));
  // 2 to 23 June inclusive, one day apart, is 22 dates.
  EXPECT_EQ(Grid.SelectedDates().Count(), 22);
  Grid.MultiSelect = false;
  // Without MultiSelect the range collapses to a single date, even when the ends are given in
  // reverse order.
  Grid.SelectRange(Day(2025, 6, 23), Day(2025, 6, 2));
  EXPECT_EQ(Grid.SelectedDates().Count(), 1);
}

TEST_F(DayGridTest, CalendarDateRules) {
  int after = 0;
  Grid.OnAfterCalendarDateChange = [&](TqkCustomDayGrid&) { ++after; };
  // Setting the date it already has returns true but fires no event.
  EXPECT_TRUE(Grid.SetCalendarDate(Day(2025, 6, 2)));
  EXPECT_EQ(after, 0);  // the same date: no event
  TqkFixedClock clock(Day(2025, 1, 1));
  TSpecialDays special(&clock);
  TSpecialDay* holiday = special.Add();
  holiday->SetMonth(6);
  holiday->SetDay(19);
  // A disabled special day on 19 June cannot become the calendar date, and the old date stays.
  holiday->Enabled = false;
  Grid.SpecialDays = &special;
  EXPECT_FALSE(Grid.SetCalendarDate(Day(2025, 6, 19)));
  EXPECT_EQ(Grid.CalendarDate(), Day(2025, 6, 2));
  // The handler vetoes the change by setting canChange to false.
  Grid.OnBeforeCalendarDateChange = [](TqkCustomDayGrid&, base::TDateTime, bool& can) { can = false; };
  EXPECT_FALSE(Grid.SetCalendarDate(Day(2025, 6, 20)));
  Grid.OnBeforeCalendarDateChange = nullptr;
  // Only this change passes, so the after-event count is 1. A date in another year also moves
  // Year, and the selection becomes that one date.
  EXPECT_TRUE(Grid.SetCalendarDate(Day(2026, 1, 5)));
  EXPECT_EQ(Grid.Year(), 2026);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Grid.SelectedDates().Count(), 1);
}

TEST_F(DayGridTest, ValidDatesLimitTheChoiceUnlessTheListIsEmpty) {
  Grid.UseValidDates = true;
  // With an empty valid-dates list, UseValidDates restricts nothing.
  EXPECT_TRUE(Grid.Selectable(Day(2025, 6, 10)));
  Grid.ValidDates.AddDate(Day(2025, 6, 12));
  EXPECT_FALSE(Grid.Selectable(Day(2025, 6, 10)));
  EXPECT_TRUE(Grid.Selectable(Day(2025, 6, 12) + 0.75));  // the time of day does not count
  // A click on a date outside the valid list leaves the calendar date unchanged.
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, PointOf(Day(2025, 6, 10)));
  EXPECT_EQ(Grid.CalendarDate(), Day(2025, 6, 2));
}

TEST_F(DayGridTest, WeekendsAreSaturdayAndSundayWhateverTheWeekStart) {
  Grid.UseOddEvenColors = false;
  // Selecting a January 2024 day keeps every June day out of the selection, so the highlight rule
  // does not win. Turning off odd/even colours makes Monday fall through to Color.
  Grid.SelectRange(Day(2024, 1, 1), Day(2024, 1, 1));  // nothing of June selected
  // Sunday-, Monday- and Saturday-first weeks all keep Saturday and Sunday as the weekend.
  for (const int first : {1, 2, 7}) {
    Grid.SetFirstDayOfWeek(first);
    const QColor weekend = Grid.DayBackground(Day(2025, 6, 14), false);  // Saturday
    EXPECT_EQ(Grid.DayBackground(Day(2025, 6, 15), false), weekend);     // Sunday
    EXPECT_NE(Grid.DayBackground(Day(2025, 6, 16), false), weekend);     // Monday
  }
}

TEST_F(DayGridTest, ArrowKeysMoveTheDate) {
  QTest::keyClick(&Grid, Qt::Key_Right);
  EXPECT_EQ(Grid.CalendarDate(), Day(2025, 6, 3));
  // Down moves one month row and keeps the day of the month: 3 June becomes 3 July, not the cell
  // in the same column.
  QTest::keyClick(&Grid, Qt::Key_Down);
  EXPECT_EQ(Grid.CalendarDate(), Day(2025, 7, 3));
  // Shift extends the selection from 3 July to 4 July, giving two dates.
  QTest::keyClick(&Grid, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Grid.SelectedDates().Count(), 2);
}

}  // namespace
}  // namespace cal
