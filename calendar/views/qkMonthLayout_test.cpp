/*
 * Checks the widget-free month arithmetic against hand-worked cases: where days land in one
 * month's grid and which are trailing or hidden, week numbers, column widths, the multi-month
 * sizing limits and fitting, and month stepping across year ends. A last test drives the
 * single-month widget with simulated mouse clicks on a fixed clock, so its results do not depend
 * on today. Dates are compared as the whole-day values that Day builds, so expectations match cell
 * dates exactly.
 */
#include "calendar/views/qkMonthLayout.h"

#include <gtest/gtest.h>

#include <numeric>

namespace cal {
namespace {

base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

TEST(MonthLayout, MarchTwentySixFromMonday) {
  const TqkMonthGrid g = LayoutMonth(2026, 3, swMon, true, true);
  // March 2026 begins on a Sunday, which is column 6 when weeks start on Monday, so row 0 holds
  // six February days before it.
  EXPECT_EQ(g.At(0, 0).Date, Day(2026, 2, 23));
  EXPECT_TRUE(g.At(0, 0).Trailing && g.At(0, 0).Before);
  EXPECT_EQ(g.At(0, 5).Date, Day(2026, 2, 28));
  EXPECT_EQ(g.At(0, 6).Date, Day(2026, 3, 1));
  EXPECT_FALSE(g.At(0, 6).Trailing);
  // Row 5 starts on 30 March, so column 1 is Tuesday 31 March and columns 2..6 hold 1..5 April as
  // next-month days.
  EXPECT_EQ(g.At(5, 1).Date, Day(2026, 3, 31));
  EXPECT_TRUE(g.At(5, 2).Trailing && !g.At(5, 2).Before);
  // Both trailing kinds are shown here, so the visible range runs from the first February day to 5
  // April.
  EXPECT_EQ(g.FirstVisible, Day(2026, 2, 23));
  EXPECT_EQ(g.LastVisible, Day(2026, 4, 5));
}

TEST(MonthLayout, HiddenTrailingDaysAndTheirWeekNumbers) {
  // February 2026 from Sunday: the 1st is a Sunday, 4 full rows, two rows after.
  const TqkMonthGrid g = LayoutMonth(2026, 2, swSun, false, false);
  EXPECT_EQ(g.At(0, 0).Date, Day(2026, 2, 1));
  // Rows 4 and 5 lie wholly in March; with showNext false their cells are hidden.
  EXPECT_FALSE(g.At(4, 0).Visible);
  EXPECT_EQ(g.WeekNumbers[4], 0) << "a row wholly after the month without next-month days";
  EXPECT_EQ(g.FirstVisible, Day(2026, 2, 1));
  EXPECT_EQ(g.LastVisible, Day(2026, 2, 28));
  const TqkMonthGrid shown = LayoutMonth(2026, 2, swSun, false, true);
  // Once next-month days are shown, row 4 has visible cells and gets a number.
  EXPECT_NE(shown.WeekNumbers[4], 0);
}

TEST(MonthLayout, WeekNumbersCountFromTheFirstOfJanuary) {
  struct TCase {
    const char* Name;
    base::TDateTime RowLastDay;
    int Week;
  } cases[] = {{"6 January", Day(2026, 1, 6), 1},
               {"7 January", Day(2026, 1, 7), 2},
               {"31 December of a leap year", Day(2024, 12, 31), 53},
               {"31 December of a common year", Day(2025, 12, 31), 53},
               {"1 January", Day(2027, 1, 1), 1}};
  // Worked: 31 December 2025 is day 365, 365 div 7 = 52, plus 1 is 53; the leap year's day 366
  // also gives 53.
  for (const TCase& c : cases) EXPECT_EQ(MonthWeekNumber(c.RowLastDay), c.Week) << c.Name;
}

TEST(MonthLayout, WeekNumberColumnIsFourteenPixels) {
  // Even at 60 pixels the week column keeps 14; only the day columns shrink, and the widths always
  // add up to the width.
  for (int width : {120, 124, 200, 60}) {
    const std::vector<int> w = MonthColumnWidths(width, true);
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[0], 14) << width;
    EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), width) << width;
  }
  // 124 over 8 is 16 x 4 and 15 x 4; the week column's 2 spare pixels go to
  // the first two day columns.
  EXPECT_EQ(MonthColumnWidths(124, true), (std::vector<int>{14, 17, 17, 16, 15, 15, 15, 15}));
  const std::vector<int> days = MonthColumnWidths(124, false);
  EXPECT_EQ(days.size(), 7u);
  EXPECT_EQ(std::accumulate(days.begin(), days.end(), 0), 124);
}

TEST(MultiMonthSizing, MonthLimits) {
  TqkMultiMonthSizing s;
  s.SetMaxAcross(2);
  EXPECT_EQ(s.MonthsAcross, 2) << "a maximum below the count reduces it";
  s.SetMaxDown(2);
  EXPECT_FALSE(s.SetMonths(5, 1)) << "5 months exceed 2 x 2";
  EXPECT_EQ(s.MonthsAcross, 2);
  EXPECT_TRUE(s.SetMonths(2, 2));
  EXPECT_FALSE(s.SetMonths(2, 2)) << "the same number is ignored";
  TqkMultiMonthSizing free;
  EXPECT_TRUE(free.SetMonths(4, 3));
  EXPECT_FALSE(free.SetMonths(13, 1)) << "12 months at most without maxima";
}

TEST(MultiMonthSizing, FixedSizeResizeTakesWholeMonths) {
  TqkMultiMonthSizing s;
  s.MonthsAcross = 1;
  // 500 pixels hold three months of 124 + 20 plus the border (433); 130 pixels of height hold one
  // month.
  const QSize size = s.FitFixedSize(QSize(500, 130));
  EXPECT_EQ(s.MonthsAcross, 3);
  EXPECT_EQ(s.MonthsDown, 1);
  EXPECT_EQ(size, QSize(1 + 3 * 144 + 3, 125 + 6));
  EXPECT_EQ(s.NaturalSize(), QSize(1 + 3 * 144, 124 + 1 + 4));
  // 450 over three months is 150 each; less the 20 margin pixels that leaves a month width of 130.
  s.FitToClient(QSize(3 * 150, 140));
  EXPECT_EQ(s.CalendarWidth, 130);
  EXPECT_EQ(s.CalendarHeight, 140);
}

TEST(MultiMonthSizing, AddMonthsWrapsTheYear) {
  int y = 2026, m = 11;
  // November plus 3 is February of the next year; February 2027 minus 14 is December 2025.
  AddMonths(y, m, 3);
  EXPECT_EQ(y, 2027);
  EXPECT_EQ(m, 2);
  AddMonths(y, m, -14);
  EXPECT_EQ(y, 2025);
  EXPECT_EQ(m, 12);
}

}  // namespace
}  // namespace cal

// The month widget over the layout.
#include <QSignalSpy>
#include <QTest>

#include "calendar/views/qkMonthCalendar.h"

namespace cal {
namespace {

TEST(MonthCalendar, ClicksSelectDaysArrowsStepTrailingDaysNavigate) {
  // Noon of 2 March 2026; the widget opens on the clock's month.
  TqkFixedClock clock(Day(2026, 3, 2) + 0.5);
  TqkMonth month(&clock);
  EXPECT_EQ(month.Year(), 2026);
  EXPECT_EQ(month.Month(), 3);
  EXPECT_EQ(month.size(), QSize(433, 257));
  month.StartOfWeek = swMon;
  EXPECT_EQ(month.Title(), "March 2026");
  QSignalSpy selected(&month, &TqkMonth::DateSelected);
  // With weeks from Monday row 1 is 2..8 March, so column 2 is Wednesday 4 March.
  QTest::mouseClick(&month, Qt::LeftButton, {}, month.CellRect(1, 2).center());  // Wed 4 March
  EXPECT_EQ(month.CalendarDate(), Day(2026, 3, 4));
  ASSERT_EQ(selected.size(), 1);
  QTest::mouseClick(&month, Qt::LeftButton, {}, month.NextArrowRect().center());
  EXPECT_EQ(month.Month(), 4);
  EXPECT_EQ(month.CalendarDate(), Day(2026, 3, 4)) << "stepping keeps the date";
  // April 2026 from Monday: row 0 starts on 30 March (trailing).
  QTest::mouseClick(&month, Qt::LeftButton, {}, month.CellRect(0, 0).center());
  EXPECT_EQ(month.CalendarDate(), Day(2026, 3, 30));
  EXPECT_EQ(month.Month(), 3) << "a trailing day moves to its month";
  month.NavigateOnTrailDays = false;
  QTest::mouseClick(&month, Qt::LeftButton, {}, month.CellRect(0, 0).center());  // 23 Feb
  EXPECT_EQ(month.CalendarDate(), Day(2026, 3, 30));
  month.WeekNumbers = true;
  QSignalSpy week(&month, &TqkMonth::WeekNumberClicked);
  // x = 5 falls in the week-number column; row 2 is 9..15 March and the signal carries the row's
  // first day.
  QTest::mouseClick(&month, Qt::LeftButton, {}, QPoint(5, month.CellRect(2, 0).center().y()));
  ASSERT_EQ(week.size(), 1);
  EXPECT_EQ(week[0][0].toDouble(), Day(2026, 3, 9));
  month.grab();  // paints without crashing, week numbers and all
}

}  // namespace
}  // namespace cal
