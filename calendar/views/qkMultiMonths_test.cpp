// The multi-month calendar as a widget: where its days are, selection by
// click, drag and Ctrl-click, trailing days, whole months on resize, the
// repeating arrows and the month/year popup.
#include "calendar/views/qkMultiMonths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace cal {
namespace {

// Day(y, m, d) wraps base::EncodeDate, so the tests compare serial date values directly with
// CalendarDate, DateAt and the visible-range bounds.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

class MultiMonthsTest : public ::testing::Test {
protected:
  // The fixed clock stands at noon on 10 March 2026, so "today" does not depend on the machine's
  // date. AutoSize is switched off before the resize, so this resize does not change the number of
  // months.
  MultiMonthsTest() : Clock(Day(2026, 3, 10) + 0.5), Calendar(&Clock) {
    Calendar.AutoSize = false;
    Calendar.resize(3 * 144 + 4, 131);
    Calendar.SetStartingMonth(2026, 3);
  }
  // The centre of a day's cell in widget coordinates, where the mouse tests press. The date must
  // be visible, or DayRect is empty and the point means nothing.
  QPoint At(base::TDateTime date) const { return Calendar.DayRect(date).center(); }
  TqkFixedClock Clock;
  TqkMultiMonths Calendar;
};

// 1 March 2026 is a Sunday. With weeks from Monday, the first row runs from Monday 23 February to
// Sunday 1 March, so six February days lead the month and 1 March sits in the last column.
TEST_F(MultiMonthsTest, MarchTwentySixFromMondayStartsWithFebruaryDays) {
  Calendar.StartOfWeek = swMon;
  Calendar.SetStartingMonth(2026, 3);
  // A single month is both first and last, so it shows the previous month's trailing days.
  Calendar.SetMonths(1, 1);
  // Rows of the first month: 23..28 February trailing, 1 March in the last column.
  const QRect feb23 = Calendar.DayRect(Day(2026, 2, 23));
  const QRect mar1 = Calendar.DayRect(Day(2026, 3, 1));
  ASSERT_FALSE(feb23.isEmpty());
  EXPECT_EQ(feb23.top(), mar1.top()) << "the same (first) row";
  EXPECT_LT(feb23.left(), mar1.left());
  bool trailing = false;
  // DateAt also reports, through the flag, that the February cell is a trailing day.
  EXPECT_EQ(Calendar.DateAt(feb23.center(), &trailing), Day(2026, 2, 23));
  EXPECT_TRUE(trailing);
  EXPECT_EQ(Calendar.DateAt(Calendar.DayRect(Day(2026, 2, 28)).center()), Day(2026, 2, 28));
  EXPECT_EQ(Calendar.FirstVisibleDate(), Day(2026, 2, 23));
}

TEST_F(MultiMonthsTest, OnlyTheOuterMonthsShowTrailingDays) {
  // Three months from March 2026 (weeks from Sunday): April's first row
  // belongs to March and is not shown in April; the last month ends with May's
  // next-month days.
  EXPECT_EQ(Calendar.MonthCount(), 3);
  // With the default Sunday start, 1 March falls in the first column, so March has no leading days
  // and the first visible date is 1 March itself.
  EXPECT_EQ(Calendar.FirstVisibleDate(), Day(2026, 3, 1));
  // 31 March appears once: in March, not as April's leading day.
  EXPECT_TRUE(Calendar.DayRect(Day(2026, 3, 31)).right() < Calendar.MonthRect(1).left());
  // 31 May 2026 is a Sunday, so the last row continues with June's first days, and the last
  // visible date lies past 31 May.
  EXPECT_GT(Calendar.LastVisibleDate(), Day(2026, 5, 31));
}

TEST_F(MultiMonthsTest, ClickDragAndCtrlClickSelect) {
  QSignalSpy changed(&Calendar, &TqkMultiMonths::DateChanged);
  // A plain click chooses the day and emits DateChanged exactly once.
  QTest::mouseClick(&Calendar, Qt::LeftButton, {}, At(Day(2026, 3, 12)));
  EXPECT_EQ(Calendar.CalendarDate(), Day(2026, 3, 12));
  EXPECT_EQ(changed.count(), 1);
  // Ctrl adds 14 March without dropping 12 March, and SelectedDates stays ascending.
  QTest::mouseClick(&Calendar, Qt::LeftButton, Qt::ControlModifier, At(Day(2026, 3, 14)));
  EXPECT_EQ(Calendar.SelectedDates(), (std::vector<base::TDateTime>{Day(2026, 3, 12), Day(2026, 3, 14)}));

  QTest::mousePress(&Calendar, Qt::LeftButton, {}, At(Day(2026, 3, 16)));
  // The move is built by hand so that it carries the held left button in its button state, which
  // the drag selection follows.
  QMouseEvent move(QEvent::MouseMove, At(Day(2026, 3, 18)), Calendar.mapToGlobal(At(Day(2026, 3, 18))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Calendar, &move);
  QTest::mouseRelease(&Calendar, Qt::LeftButton, {}, At(Day(2026, 3, 18)));
  EXPECT_EQ(Calendar.CalendarDate(), Day(2026, 3, 18)) << "the day under the pointer";
  // The drag from 16 to 18 March selects every day between them inclusive and replaces the earlier
  // selection.
  EXPECT_EQ(Calendar.SelectedDates(),
            (std::vector<base::TDateTime>{Day(2026, 3, 16), Day(2026, 3, 17), Day(2026, 3, 18)}));
}

TEST_F(MultiMonthsTest, ATrailingDayMovesTheCalendarToItsMonth) {
  Calendar.StartOfWeek = swMon;
  Calendar.SetMonths(1, 1);
  // Weeks from Monday in a single month make the first visible date a February trailing day (23
  // February).
  const base::TDateTime feb = Calendar.FirstVisibleDate();
  ASSERT_LT(feb, Day(2026, 3, 1));
  QTest::mouseClick(&Calendar, Qt::LeftButton, {}, At(feb));
  EXPECT_EQ(Calendar.CalendarDate(), feb);
  // Clicking a trailing day selects it and, with NavigateOnTrailDays on by default, makes its
  // month the first shown.
  EXPECT_EQ(Calendar.StartingMonth(), 2);
}

TEST_F(MultiMonthsTest, ADateOutsideTheShownMonthsBecomesTheFirstMonth) {
  // 20 September lies outside March–May, so September becomes the first month.
  Calendar.SetCalendarDate(Day(2026, 9, 20));
  EXPECT_EQ(Calendar.StartingYear(), 2026);
  EXPECT_EQ(Calendar.StartingMonth(), 9);
  // Inside the shown months nothing moves.
  Calendar.SetCalendarDate(Day(2026, 10, 2));
  EXPECT_EQ(Calendar.StartingMonth(), 9);
}

TEST_F(MultiMonthsTest, ResizingGivesWholeMonths) {
  Calendar.AutoSize = true;
  Calendar.show();  // a hidden widget gets its resize events only when shown
  struct TCase {
    QSize Size;
    int Across, Down;
  } cases[] = {{{500, 130}, 3, 1}, {{150, 130}, 1, 1}, {{300, 260}, 2, 2}, {{100, 100}, 1, 1}};
  for (const TCase& c : cases) {
    Calendar.resize(c.Size);
    EXPECT_EQ(Calendar.MonthsAcross(), c.Across) << c.Size.width() << "x" << c.Size.height();
    EXPECT_EQ(Calendar.MonthsDown(), c.Down) << c.Size.width() << "x" << c.Size.height();
  }
}

TEST_F(MultiMonthsTest, ArrowsStepAtOnceThenRepeatWhileHeld) {
  Calendar.SetCalendarDate(Day(2026, 3, 12));
  QSignalSpy stepped(&Calendar, &TqkMultiMonths::MonthsStepped);
  // The press alone steps once, before any timer fires.
  QTest::mousePress(&Calendar, Qt::LeftButton, {}, Calendar.NextArrowRect().center());
  EXPECT_EQ(Calendar.StartingMonth(), 4) << "at once";
  QTest::qWait(300);
  EXPECT_EQ(Calendar.StartingMonth(), 4) << "no repeat before 500 ms";
  QTest::qWait(450);
  // By 750 ms the 500 ms delay and at least one 100 ms repeat have passed.
  EXPECT_GE(Calendar.StartingMonth(), 5);
  QTest::mouseRelease(&Calendar, Qt::LeftButton, {}, Calendar.NextArrowRect().center());
  const int stopped = Calendar.StartingMonth();
  QTest::qWait(250);
  EXPECT_EQ(Calendar.StartingMonth(), stopped) << "the release stops the repeat";
  EXPECT_EQ(Calendar.CalendarDate(), Day(2026, 3, 12)) << "stepping keeps the chosen day";
  // Each step emits MonthsStepped once, so the count equals the months moved past March.
  EXPECT_EQ(stepped.count(), stopped - 3);
  // A quick click steps back once, because the release comes before the repeat delay.
  QTest::mouseClick(&Calendar, Qt::LeftButton, {}, Calendar.PrevArrowRect().center());
  EXPECT_EQ(Calendar.StartingMonth(), stopped - 1);
}

TEST_F(MultiMonthsTest, TheTitlePopupListsSevenMonthsAndChoosesOnRelease) {
  Calendar.show();
  // Month index 1 is April. Its popup lists January to July, with April in the middle at entry 3.
  const QPoint title = Calendar.TitleRect(1).center();  // April 2026
  QTest::mousePress(&Calendar, Qt::LeftButton, {}, title);
  TqkMonthYearPopup* popup = Calendar.Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->ItemIndex(), 3);
  int y = 0, m = 0;
  popup->EntryMonth(3, y, m);
  EXPECT_EQ(m, 4);
  popup->EntryMonth(0, y, m);
  EXPECT_EQ(m, 1);
  // Down two entries, then release: June 2026 comes first.
  const QPoint entry5 = popup->mapToGlobal(QPoint(popup->width() / 2, 1 + 5 * popup->EntryHeight() + 2));
  QMouseEvent move(QEvent::MouseMove, Calendar.mapFromGlobal(entry5), entry5, Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  // The pointer events go to the calendar, which received the press, not to the popup.
  QApplication::sendEvent(&Calendar, &move);
  EXPECT_EQ(popup->ItemIndex(), 5);
  QMouseEvent release(QEvent::MouseButtonRelease, Calendar.mapFromGlobal(entry5), entry5, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // The release chooses entry 5, June 2026: the popup closes, June becomes the first month, and
  // its first day becomes the chosen date.
  QApplication::sendEvent(&Calendar, &release);
  EXPECT_EQ(Calendar.Popup(), nullptr);
  EXPECT_EQ(Calendar.StartingYear(), 2026);
  EXPECT_EQ(Calendar.StartingMonth(), 6);
  EXPECT_EQ(Calendar.CalendarDate(), Day(2026, 6, 1));
}

TEST_F(MultiMonthsTest, ActiveDatesComeFromTheGivenList) {
  TqkDateList bold;
  bold.AddDate(Day(2026, 3, 5));
  // The given list is used as it is, not owned by the calendar. Passing nullptr goes back to the
  // calendar's own list, which is empty here.
  Calendar.SetActiveDates(&bold);
  EXPECT_TRUE(Calendar.ActiveDates().Contains(DayOf(Day(2026, 3, 5))));
  EXPECT_FALSE(Calendar.ActiveDates().Contains(DayOf(Day(2026, 3, 6))));
  Calendar.SetActiveDates(nullptr);
  EXPECT_TRUE(Calendar.ActiveDates().IsEmpty());
}

}  // namespace
}  // namespace cal
