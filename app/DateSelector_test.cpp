// The date edit's display format made from the engine's short date format,
// and the month calendar's mouse notifications.
#include "app/DateSelector.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>

#include "base/FormatSettings.h"

namespace {

// Each case maps an engine format and date separator to the expected Qt format: two-digit years
// widen to yyyy, m becomes M, "/" becomes the separator, and empty input falls back to M/d/yyyy.
TEST(QtDateFormatTest, TranslatesTheShortDateFormatWithAFourDigitYear) {
  struct TCase {
    const char* Format;
    char Separator;
    const char* Expected;
  };
  const TCase cases[] = {
      {"M/d/yyyy", '/', "M/d/yyyy"},
      {"m/d/yy", '/', "M/d/yyyy"},
      {"dd/mm/yy", '.', "dd.MM.yyyy"},
      {"yyyy-mm-dd", '/', "yyyy-MM-dd"},
      {"d mmm yyyy", '/', "d MMM yyyy"},
      {"'Day' d\"'s\"/m/yyyy", '/', "'Day' d'''s'/M/yyyy"},
      {"", '/', "M/d/yyyy"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    base::TFormatSettings settings = base::UsEnglishFormatSettings();
    settings.ShortDateFormat = c.Format;
    settings.DateSeparator = c.Separator;
    EXPECT_EQ(QtDateFormat(settings), QString::fromLatin1(c.Expected));
  }
}

TEST(QtDateFormatTest, DateEditShowsWhatTheEngineWrites) {
  base::TFormatSettings settings = base::UsEnglishFormatSettings();
  settings.ShortDateFormat = "dd/mm/yy";
  settings.DateSeparator = '.';
  QDateEdit edit;
  edit.setDisplayFormat(QtDateFormat(settings));
  edit.setDate(QDate(2031, 3, 7));
  // The format made from "dd/mm/yy" with "." gives day and month with two digits each and the full
  // year in Qt's own rendering.
  EXPECT_EQ(edit.text(), QStringLiteral("07.03.2031"));
}

TEST(MonthCalendarTest, ReportsTheLeftButtonOnTheDayGridOnly) {
  TMonthCalendar calendar;
  calendar.SetDate(QDate(2030, 6, 12));
  ASSERT_NE(calendar.DayGrid(), nullptr);
  QSignalSpy down(&calendar, &TMonthCalendar::MouseDown);
  QSignalSpy up(&calendar, &TMonthCalendar::MouseUp);
  // Right-button clicks on the day grid must raise neither signal; one left press and release then
  // raise exactly one of each.
  QTest::mousePress(calendar.DayGrid(), Qt::RightButton);
  QTest::mouseRelease(calendar.DayGrid(), Qt::RightButton);
  EXPECT_EQ(down.count() + up.count(), 0);
  QTest::mousePress(calendar.DayGrid(), Qt::LeftButton);
  QTest::mouseRelease(calendar.DayGrid(), Qt::LeftButton);
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(up.count(), 1);
}

} // namespace
