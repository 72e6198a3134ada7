/*
 * Tests ParseDateText from a table of typed texts under US and day-first settings. The widget
 * tests use a fixture with a fixed clock on 2 March 2026, US formats and a scripted prompt that
 * records each error message. Those cover the shown text, the DateChanged values, Enter, the
 * drop-down keys, the calendar's buttons and the cases where the calendar must not drop.
 */
#include "calendar/views/qkDateEdit.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Builds the whole-day value the parser and the edit are expected to produce.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// Only the short date format changes from the US settings, so the field order is the one
// difference between the two table columns.
base::TFormatSettings DayMonthYear() {
  base::TFormatSettings fs = base::UsEnglishFormatSettings();
  fs.ShortDateFormat = "dd/mm/yyyy";
  return fs;
}

TEST(ParseDateText, TypedTextsInTheLocalesOrder) {
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  const base::TFormatSettings dmy = DayMonthYear();
  const base::TDateTime today = Day(2026, 3, 2);
  struct TCase {
    const char* Name;
    const char* Text;
    const base::TFormatSettings* Fs;
    base::TDateTime Expected;  // 0: not a date
  } cases[] = {
      {"US order", "3/4/2026", &us, Day(2026, 3, 4)},
      {"day first from the locale", "3/4/2026", &dmy, Day(2026, 4, 3)},
      {"two-digit 30 is 2030", "1/1/30", &us, Day(2030, 1, 1)},
      {"two-digit 50 is 1950", "1/1/50", &us, Day(1950, 1, 1)},
      {"two-digit 49 is 2049", "12/31/49", &us, Day(2049, 12, 31)},
      {"a full year before 1950 stays", "1/1/1930", &us, Day(1930, 1, 1)},
      {"no year: this year", "7/4", &us, Day(2026, 7, 4)},
      {"month name", "Jul 4 2026", &us, Day(2026, 7, 4)},
      {"display text with weekday", "Mon, 3/2/2026", &us, Day(2026, 3, 2)},
      {"no such day", "2/30/2026", &us, 0},
      {"one number", "12", &us, 0},
      {"words", "soon", &us, 0},
  };
  // A case passes when the parser's success matches a non-zero Expected; the result is compared
  // only when the parse succeeded.
  for (const TCase& c : cases) {
    base::TDateTime result = 0;
    const bool ok = ParseDateText(c.Text, today, *c.Fs, result);
    EXPECT_EQ(ok, c.Expected != 0) << c.Name;
    if (ok) EXPECT_EQ(result, c.Expected) << c.Name;
  }
}

class DateEditTest : public testing::Test {
protected:
  // The fixed clock stands at midday of 2 March 2026, which the drop-down and "Today" tests expect
  // as today.
  DateEditTest() : Clock(Day(2026, 3, 2) + 0.5), Us(base::UsEnglishFormatSettings()) {
    Edit.SetFormatSettings(&Us);
    Edit.SetClock(&Clock);
    Edit.SetPrompt(&Prompt);
    // A size makes resizeEvent place the drop-down button.
    Edit.resize(160, 21);
  }
  TqkFixedClock Clock;
  base::TFormatSettings Us;
  TqkScriptedPrompt Prompt;
  TqkDateEdit Edit;
};

TEST_F(DateEditTest, ShowsTheDateOrNoneAndDropsTheTimeOfDay) {
  // A new edit has no date and no focus, so the display text is "None".
  EXPECT_EQ(Edit.text(), "None");
  QSignalSpy changed(&Edit, &TqkDateEdit::DateChanged);
  Edit.SetCurDate(Day(2026, 3, 2) + 0.75);
  EXPECT_EQ(Edit.CurDate(), Day(2026, 3, 2));
  // The display format is "ddd, " plus the US short date.
  EXPECT_EQ(Edit.text(), "Mon, 3/2/2026");
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toDouble(), 0.0);
  // A real date before 1950 is kept as it is.
  Edit.SetCurDate(Day(1930, 1, 1));
  EXPECT_EQ(Edit.CurDate(), Day(1930, 1, 1));
  // Switching to the registry formats shows the long date format.
  Edit.SetUseRegistryFormat(true);
  EXPECT_EQ(Edit.text(), "Wednesday, January 1, 1930");
}

TEST_F(DateEditTest, TypedTwoDigitYearAndNone) {
  Edit.SetCurDate(Day(2026, 3, 2));
  QSignalSpy changed(&Edit, &TqkDateEdit::DateChanged);
  // Without focus FEditing is false, so CommitText compares against the display text; "1/1/30"
  // differs and is parsed, giving 2030.
  Edit.setText("1/1/30");
  ASSERT_TRUE(Edit.CommitText());
  EXPECT_EQ(Edit.CurDate(), Day(2030, 1, 1));
  Edit.setText("None");
  ASSERT_TRUE(Edit.CommitText());
  EXPECT_EQ(Edit.CurDate(), 0);
  // Setting a date and then clearing it emit two changes; the rejected text below emits none.
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed[1][0].toDouble(), Day(2030, 1, 1));
  EXPECT_EQ(changed[1][1].toDouble(), 0.0);
  Edit.setText("13/45/2026");
  EXPECT_FALSE(Edit.CommitText());
  EXPECT_EQ(Edit.CurDate(), 0);
  // The rejected text leaves exactly one message with the prompt.
  EXPECT_EQ(Prompt.Texts(), QStringList{"'13/45/2026' is not a valid date"});
}

TEST_F(DateEditTest, EnterTakesTheTypedText) {
  Edit.show();
  Edit.setFocus();
  // Gaining focus wrote the edit text, so it is cleared before typing.
  Edit.clear();
  // The two-digit year 26 becomes 2026.
  QTest::keyClicks(&Edit, "7/4/26");
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_EQ(Edit.CurDate(), Day(2026, 7, 4));
}

TEST_F(DateEditTest, AltDownDropsEnterTakesEscapeKeeps) {
  Edit.SetCurDate(Day(2026, 3, 2));
  Edit.show();
  // Alt+Down on the edit drops the calendar, opened on CurDate.
  QTest::keyClick(&Edit, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Edit.DroppedDown());
  EXPECT_EQ(Edit.Calendar()->selectedDate(), QDate(2026, 3, 2));
  // Escape closes without taking the calendar's date.
  Edit.Calendar()->setSelectedDate(QDate(2026, 3, 20));
  // Escape sent to the calendar is caught by the edit's event filter.
  QTest::keyClick(Edit.Calendar(), Qt::Key_Escape);
  EXPECT_FALSE(Edit.DroppedDown());
  EXPECT_EQ(Edit.CurDate(), Day(2026, 3, 2));
  // Enter takes it.
  QTest::keyClick(&Edit, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Edit.DroppedDown());
  Edit.Calendar()->setSelectedDate(QDate(2026, 3, 20));
  QTest::keyClick(Edit.Calendar(), Qt::Key_Return);
  EXPECT_FALSE(Edit.DroppedDown());
  EXPECT_EQ(Edit.CurDate(), Day(2026, 3, 20));
  // Alt+Up while down closes and takes the date too.
  QTest::keyClick(&Edit, Qt::Key_Up, Qt::AltModifier);
  Edit.Calendar()->setSelectedDate(QDate(2026, 4, 1));
  // Alt+Up inside the calendar accepts, like Enter.
  QTest::keyClick(Edit.Calendar(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Edit.CurDate(), Day(2026, 4, 1));
}

TEST_F(DateEditTest, TodayAndNoneButtonsOfTheCalendar) {
  Edit.show();
  Edit.DropDown();
  ASSERT_TRUE(Edit.DroppedDown());
  EXPECT_EQ(Edit.Calendar()->selectedDate(), QDate(2026, 3, 2)) << "no date: today is shown";
  // The buttons are found by object name in the calendar's parent popup frame.
  Edit.Calendar()->parentWidget()->findChild<QPushButton*>("btnNone")->click();
  EXPECT_EQ(Edit.CurDate(), 0);
  Edit.DropDown();
  Edit.Calendar()->parentWidget()->findChild<QPushButton*>("btnToday")->click();
  EXPECT_EQ(Edit.CurDate(), Day(2026, 3, 2));
}

TEST_F(DateEditTest, ReadOnlyOrWithoutButtonNeverDrops) {
  Edit.show();
  Edit.setReadOnly(true);
  // Read-only stops the key path; CalendarButton false below stops a direct DropDown call.
  QTest::keyClick(&Edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(Edit.DroppedDown());
  Edit.setReadOnly(false);
  Edit.CalendarButton = false;
  Edit.DropDown();
  EXPECT_FALSE(Edit.DroppedDown());
}

}  // namespace
}  // namespace cal
