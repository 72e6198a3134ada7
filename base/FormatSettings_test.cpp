/*
 * Tests date and time formatting and parsing against a US English settings value: the
 * FormatDateTime specifiers, the DateToStr family, the parsers TryStrToDate, TryStrToTime and
 * TryStrToDateTime, the two-digit-year window, the process-wide settings and the fixed ISO forms.
 * Each table-driven test runs its rows under SCOPED_TRACE, so a failure names its input. The
 * parser tests fill the result with a sentinel first, to check that a rejected text leaves it
 * untouched. Results that depend on the current year are compared with ThisYear rather than with a
 * fixed year.
 */
#include "base/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/Errors.h"

namespace base {
namespace {

// Date and time parts combined into one value; the defaults give midnight, so At(y, m, d) equals
// EncodeDate(y, m, d).
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
  return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, z));
}

// The year is read when the test runs, so the cases where a missing year means the current year
// keep passing in any year.
int ThisYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

class FormatSettingsTest : public testing::Test {
protected:
  // gtest builds a new fixture for each test, so a test that changes its copy of these settings
  // does not affect the others.
  TFormatSettings Us = UsEnglishFormatSettings();

  // Returns a changed copy of Us. Tests that parse by day, month and year order set the format and
  // the separator together through this.
  TFormatSettings WithShortDate(const char* fmt, char separator) const {
    TFormatSettings s = Us;
    s.ShortDateFormat = fmt;
    s.DateSeparator = separator;
    return s;
  }
};

struct TFormatCase {
  const char* Format;
  TDateTime Value;
  const char* Expected;
};

TEST_F(FormatSettingsTest, FormatDateTimeSpecifiers) {
  const TDateTime afternoon = At(2026, 3, 5, 14, 7, 9, 45);
  const TDateTime morning = At(2026, 12, 13, 0, 30, 0, 0);
  // Cases to note: m right after an h is minutes but m after s is the month again; any am/pm
  // marker switches to a 12-hour clock, where hour 0 prints as 12 and plain "h" still prints 0;
  // "c" leaves out the time when the time part is zero; year 33 is padded to four digits; 1800
  // lies before the day-count origin; text with no specifier is copied as it is.
  const TFormatCase cases[] = {
      {"d/m/yy", afternoon, "5/3/26"},
      {"dd.mm.yyyy", afternoon, "05.03.2026"},
      {"ddd dddd", afternoon, "Thu Thursday"},
      {"mmm mmmm", afternoon, "Mar March"},
      {"ddddd", afternoon, "3/5/2026"},
      {"dddddd", afternoon, "Thursday, March 5, 2026"},
      {"hh:nn:ss.zzz", afternoon, "14:07:09.045"},
      {"h:n:s.z", afternoon, "14:7:9.45"},
      {"h:mm", afternoon, "14:07"},       // m after h is minutes
      {"hh mm", afternoon, "14 07"},
      {"h:mm:ss m", afternoon, "14:07:09 3"},  // ... but not after s
      {"t", afternoon, "2:07 PM"},
      {"tt", afternoon, "2:07:09 PM"},
      {"h:nn am/pm", afternoon, "2:07 pm"},
      {"h:nn AM/PM", morning, "12:30 AM"},
      {"h:nn A/P", afternoon, "2:07 P"},
      {"hh:nn ampm", morning, "12:30 AM"},
      {"h:nn", morning, "0:30"},
      {"h \"h\" 'mm' nn", afternoon, "14 h mm 07"},  // quoted literals
      {"YYYY-MM-DD", afternoon, "2026-03-05"},       // letters in any case
      {"c", afternoon, "3/5/2026 2:07:09 PM"},
      {"c", EncodeDate(2026, 12, 13), "12/13/2026"},
      {"yyyy", EncodeDate(33, 1, 1), "0033"},
      {"d/m/yyyy", At(1800, 6, 15, 6), "15/6/1800"},
      {"x!", afternoon, "x!"},
      {"yyyyy mmmmm", afternoon, "2026 March"},     // longer runs take the longest form
      {"hhh zz", afternoon, "1414 45"},             // a run longer than the specifier starts another
      {"a Am/Pm", afternoon, "a Pm"},               // a lone a is itself
      {"h 'open", afternoon, "14 open"},            // an unterminated quote runs to the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(FormatDateTime(c.Format, c.Value, Us), c.Expected);
  }
}

TEST_F(FormatSettingsTest, SeparatorsComeFromTheSettings) {
  TFormatSettings s = Us;
  s.DateSeparator = '.';
  s.TimeSeparator = '-';
  EXPECT_EQ(FormatDateTime("d/m/yyyy h:nn", At(2026, 3, 5, 9, 5), s), "5.3.2026 9-05");
}

TEST_F(FormatSettingsTest, SelfReferringFormatDoesNotRecurseForever) {
  TFormatSettings s = Us;
  // The short date format is itself "ddddd", which expands to the short date format again, so
  // without a guard the expansion would never end; an empty result is expected instead.
  s.ShortDateFormat = "ddddd";
  EXPECT_EQ(FormatDateTime("ddddd", At(2026, 3, 5), s), "");
}

TEST_F(FormatSettingsTest, ToStrFunctions) {
  EXPECT_EQ(DateToStr(At(2026, 12, 13, 10, 30), Us), "12/13/2026");
  EXPECT_EQ(TimeToStr(At(2026, 12, 13, 10, 30), Us), "10:30:00 AM");
  EXPECT_EQ(DateTimeToStr(At(2026, 12, 13, 10, 30), Us), "12/13/2026 10:30:00 AM");
  // With a zero time part DateTimeToStr gives only the date, as "c" does.
  EXPECT_EQ(DateTimeToStr(At(2026, 12, 13), Us), "12/13/2026");
}

struct TParseCase {
  const char* Text;
  int Year, Month, Day;  // Year 0: the text must be rejected
};

// The order of d, M and y in ShortDateFormat decides which number is the month: "13/12/2026" fails
// under M/D/Y because 13 is no month, but is accepted under D/M/Y. Besides DateSeparator, the US
// rows also accept '-', '.' and blanks between the numbers and around them. The February rows
// check leap years: 29 is valid only in 2024.
TEST_F(FormatSettingsTest, TryStrToDateFollowsTheShortDateOrder) {
  struct TOrder {
    const char* Name;
    TFormatSettings Settings;
    std::vector<TParseCase> Cases;
  };
  const TOrder orders[] = {
      {"M/D/Y", Us,
       {{"3/5/2026", 2026, 3, 5},
        {"03-05-2026", 2026, 3, 5},
        {" 3.5.2026 ", 2026, 3, 5},
        {"3 5 2026", 2026, 3, 5},
        {"12/13/2026", 2026, 12, 13},
        {"13/12/2026", 0, 0, 0},
        {"2/29/2024", 2024, 2, 29},
        {"2/30/2025", 0, 0, 0},
        {"2/29/2025", 0, 0, 0}}},
      {"D/M/Y", WithShortDate("dd.MM.yyyy", '.'),
       {{"5.3.2026", 2026, 3, 5}, {"13/12/2026", 2026, 12, 13}, {"12/13/2026", 0, 0, 0}}},
      {"Y/M/D", WithShortDate("yyyy-MM-dd", '-'),
       {{"2026-03-05", 2026, 3, 5}, {"2026/12/13", 2026, 12, 13}, {"13/12/2026", 0, 0, 0}}},
      {"custom separator", WithShortDate("d|M|yyyy", '|'), {{"5|3|2026", 2026, 3, 5}}},
  };
  for (const auto& order : orders) {
    for (const auto& c : order.Cases) {
      SCOPED_TRACE(testing::Message() << order.Name << ": \"" << c.Text << "\"");
      // -7 is only a sentinel value; a rejected text must leave it as it is.
      TDateTime result = -7;
      const bool ok = TryStrToDate(c.Text, result, order.Settings);
      if (c.Year == 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(result, -7);
      } else {
        ASSERT_TRUE(ok);
        EXPECT_EQ(result, EncodeDate(c.Year, c.Month, c.Day));
      }
    }
  }
}

TEST_F(FormatSettingsTest, TryStrToDateRejectsMalformedText) {
  // The rows cover empty and blank text, too few numbers, a trailing separator, a fourth number,
  // trailing or leading letters, a doubled separator, a year with too many digits, and ':' used as
  // the date separator.
  for (const char* text : {"", "  ", "3", "3/", "3/5/", "3/5/2026/1", "3/5/2026x", "a/5/2026",
                           "3//5/2026", "3/5/12345678901", "3:5:2026"}) {
    SCOPED_TRACE(text);
    TDateTime result;
    EXPECT_FALSE(TryStrToDate(text, result, Us));
  }
}

// With two numbers the year is missing and is taken as the current year; under the year-first
// order the two numbers are read as month and day.
TEST_F(FormatSettingsTest, TwoNumbersMeanTheCurrentYear) {
  TDateTime result;
  ASSERT_TRUE(TryStrToDate("3/5", result, Us));
  EXPECT_EQ(result, EncodeDate(ThisYear(), 3, 5));
  ASSERT_TRUE(TryStrToDate("5/3", result, WithShortDate("d/M/yyyy", '/')));
  EXPECT_EQ(result, EncodeDate(ThisYear(), 3, 5));
  ASSERT_TRUE(TryStrToDate("3/5", result, WithShortDate("yyyy/M/d", '/')));
  EXPECT_EQ(result, EncodeDate(ThisYear(), 3, 5));
}

TEST_F(FormatSettingsTest, TwoDigitYearsUseTheCenturyWindow) {
  struct TCase {
    int Yy, Current, Window, Expected;
  };
  // With current year 2026 and window 50, 75 becomes 2075 and 76 becomes 1976, so the results run
  // from 1976 to 2075; with window 0, 99 stays in the current century as 2099.
  const TCase cases[] = {
      {25, 2026, 50, 2025}, {75, 2026, 50, 2075}, {76, 2026, 50, 1976}, {99, 2026, 50, 1999},
      {0, 2026, 50, 2000},  {49, 2050, 50, 2049}, {0, 2050, 50, 2000},  {99, 2026, 0, 2099},
      {30, 2026, 10, 2030},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Yy << " in " << c.Current << " window " << c.Window);
    EXPECT_EQ(ExpandTwoDigitYear(c.Yy, c.Current, c.Window), c.Expected);
  }
  // Through the parser: a two-digit year expands, a three-digit one does not.
  const int yy = ThisYear() % 100;
  TDateTime result;
  // A two-digit year equal to this year's last two digits must expand back to this year, while
  // "099" has three digits and stays year 99.
  ASSERT_TRUE(TryStrToDate("1/2/" + std::to_string(yy), result, Us));
  EXPECT_EQ(result, EncodeDate(ThisYear(), 1, 2));
  ASSERT_TRUE(TryStrToDate("1/2/099", result, Us));
  EXPECT_EQ(result, EncodeDate(99, 1, 2));
}

struct TTimeCase {
  const char* Text;
  int Hour, Minute, Second, MSec;  // Hour -1: rejected
};

TEST_F(FormatSettingsTest, TryStrToTime) {
  // A bare hour is accepted; ".5" means 500 ms, since the fraction is read as a decimal part, and
  // four fraction digits are refused. AM/PM may come before or after the time, with or without a
  // blank; 12 AM is hour 0, 12 PM is hour 12, and 13 with PM is refused.
  const TTimeCase cases[] = {
      {"10:30", 10, 30, 0, 0},
      {"10", 10, 0, 0, 0},
      {"9:05:07", 9, 5, 7, 0},
      {"9:05:07.250", 9, 5, 7, 250},
      {"9:05:07.5", 9, 5, 7, 500},
      {"2:07 PM", 14, 7, 0, 0},
      {"2:07pm", 14, 7, 0, 0},
      {"12:15 AM", 0, 15, 0, 0},
      {"12:15 PM", 12, 15, 0, 0},
      {"PM 2:07", 14, 7, 0, 0},
      {" 23:59:59.999 ", 23, 59, 59, 999},
      {"13:00 PM", -1, 0, 0, 0},
      {"24:00", -1, 0, 0, 0},
      {"10:60", -1, 0, 0, 0},
      {"10:", -1, 0, 0, 0},
      {"10:30:00.1234", -1, 0, 0, 0},
      {"10:30 XM", -1, 0, 0, 0},
      {"", -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TDateTime result = -7;
    const bool ok = TryStrToTime(c.Text, result, Us);
    if (c.Hour < 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(result, -7);
    } else {
      ASSERT_TRUE(ok);
      EXPECT_EQ(result, EncodeTime(c.Hour, c.Minute, c.Second, c.MSec));
    }
  }
  // The PM string "nachm." ends in the time separator '.', and the time is still expected to
  // parse.
  TFormatSettings local = Us;
  local.TimeSeparator = '.';
  local.TimeAMString = "vorm.";
  local.TimePMString = "nachm.";
  TDateTime result;
  ASSERT_TRUE(TryStrToTime("2.07 nachm.", result, local));
  EXPECT_EQ(result, EncodeTime(14, 7, 0, 0));
}

// A number after the date is read as a time and not as a year when it has a colon or an AM/PM
// marker; a value before 1800-style origins parses too; a valid date with a bad time, trailing
// text, or an impossible date with a valid time is refused.
TEST_F(FormatSettingsTest, TryStrToDateTime) {
  TDateTime result;
  ASSERT_TRUE(TryStrToDateTime("12/13/2026 10:30 PM", result, Us));
  EXPECT_EQ(result, At(2026, 12, 13, 22, 30));
  ASSERT_TRUE(TryStrToDateTime("12/13/2026", result, Us));
  EXPECT_EQ(result, EncodeDate(2026, 12, 13));
  ASSERT_TRUE(TryStrToDateTime("12/13 10:30", result, Us));  // time is not taken as the year
  EXPECT_EQ(result, At(ThisYear(), 12, 13, 10, 30));
  ASSERT_TRUE(TryStrToDateTime("12/13 10 PM", result, Us));
  EXPECT_EQ(result, At(ThisYear(), 12, 13, 22, 0));
  ASSERT_TRUE(TryStrToDateTime("10:30", result, Us));
  EXPECT_EQ(result, EncodeTime(10, 30, 0, 0));
  ASSERT_TRUE(TryStrToDateTime("6/15/1800 6:00", result, Us));  // negative day count
  EXPECT_EQ(result, At(1800, 6, 15, 6));
  EXPECT_FALSE(TryStrToDateTime("12/13/2026 25:00", result, Us));
  EXPECT_FALSE(TryStrToDateTime("12/13/2026 10:30 junk", result, Us));
  EXPECT_FALSE(TryStrToDateTime("2/30/2025 10:30", result, Us));
}

TEST_F(FormatSettingsTest, FormattedTextParsesBack) {
  const TDateTime value = At(2026, 12, 13, 22, 30, 15);
  TDateTime parsed;
  // DateTimeToStr includes the seconds, so its text must parse back to the exact value.
  ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(value, Us), parsed, Us));
  EXPECT_EQ(parsed, value);
}

TEST_F(FormatSettingsTest, ProcessWideSettings) {
  // The settings are shared by the whole process, so they are saved and put back at the end. The
  // checks use EXPECT rather than ASSERT, so the restore is always reached.
  const TFormatSettings saved = FormatSettings();
  TFormatSettings s = Us;
  s.ShortDateFormat = "dd.MM.yyyy";
  s.DateSeparator = '.';
  SetFormatSettings(s);
  EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 5)), "05.03.2026");
  TDateTime result;
  EXPECT_TRUE(TryStrToDate("5.3.2026", result));
  EXPECT_EQ(result, EncodeDate(2026, 3, 5));
  SetFormatSettings(saved);
}

// The ISO forms do not depend on any settings: milliseconds appear, as three digits, only when
// they are not zero.
TEST(IsoFormat, FormatAndParse) {
  const TDateTime value = At(2026, 12, 13, 9, 5, 7);
  EXPECT_EQ(FormatIsoDate(value), "2026-12-13");
  EXPECT_EQ(FormatIsoTime(value), "09:05:07");
  EXPECT_EQ(FormatIsoDateTime(value), "2026-12-13 09:05:07");
  EXPECT_EQ(FormatIsoDateTime(At(2026, 12, 13, 9, 5, 7, 40)), "2026-12-13 09:05:07.040");
  EXPECT_EQ(FormatIsoDate(At(1800, 6, 15)), "1800-06-15");
  // The value -700000 is expected to be refused with EConvertError rather than formatted.
  EXPECT_THROW(FormatIsoDate(-700000), EConvertError);

  // Each value, including one with milliseconds and a leap day, must survive formatting and
  // parsing unchanged.
  for (TDateTime v : {value, At(2026, 12, 13, 9, 5, 7, 40), At(1800, 6, 15, 23, 59, 59, 999),
                      EncodeDate(2024, 2, 29)}) {
    TDateTime parsed;
    ASSERT_TRUE(TryParseIsoDateTime(FormatIsoDateTime(v), parsed));
    EXPECT_EQ(parsed, v);
  }
  TDateTime parsed;
  EXPECT_TRUE(TryParseIsoDateTime("2026-12-13T09:05:07", parsed));
  EXPECT_TRUE(TryParseIsoDate("2024-02-29", parsed));
  EXPECT_TRUE(TryParseIsoTime("23:59:59.999", parsed));
  // ISO parsing is strict: fields of fixed width, '-' between date fields, no trailing blank and
  // no compact form. Times need seconds and either no fraction or exactly three digits after a
  // point.
  for (const char* bad : {"2025-02-29", "2026-1-13", "2026/12/13", "2026-12-13 ", "20261213"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TryParseIsoDate(bad, parsed));
  }
  for (const char* bad : {"24:00:00", "9:05:07", "09:05", "09:05:07.5", "09:05:07,500"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TryParseIsoTime(bad, parsed));
  }
  // A date-and-time parse needs a time part and accepts only 'T' or a blank before it.
  EXPECT_FALSE(TryParseIsoDateTime("2026-12-13", parsed));
  EXPECT_FALSE(TryParseIsoDateTime("2026-12-13x09:05:07", parsed));
}

}  // namespace
}  // namespace base
