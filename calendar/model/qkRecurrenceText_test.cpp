/*
 * Checks the summary sentences against exact expected strings. Patterns come from the test Pattern
 * builder, or from setting pattern fields directly to reach stored forms the builder does not
 * make. Appointment adds an end time so the text switches from "Due" to "Occurs" with times. US
 * English settings fix names and formats, and one test swaps in German names and formats to show
 * the text takes them from the settings.
 */
#include "calendar/model/qkRecurrenceText.h"

#include <gtest/gtest.h>

#include "calendar/model/qkRecurrenceTestSupport.h"

namespace cal {
namespace {

using test::Day;
using test::Pattern;

// Times of day as fractions of a day, as ComposeDateTime takes them: 9.0/24 is 09:00.
const double NineAm = 9.0 / 24, TenAm = 10.0 / 24;

// An appointment 09:00-10:00 on the start day (EndDate with a time of day).
TqkRecurrencePattern Appointment(Pattern p) {
  TqkRecurrencePattern r = p;
  // EndDate becomes 10:00 on the start day unless the pattern ends by date (Duration -1) with an
  // EndDate already set, in which case that end date and its time are kept. Either way EndDate
  // gets a time of day, so the text reads "Occurs".
  if (r.Duration != -1) r.EndDate = base::ComposeDateTime(DayOf(r.StartDate), TenAm);
  else if (r.EndDate == 0) r.EndDate = base::ComposeDateTime(DayOf(r.StartDate), TenAm);
  return r;
}

struct TTextCase {
  const char* Name;
  TqkRecurrencePattern Pattern;
  const char* Text;
};

TEST(RecurrenceTextTest, SentencesInUsEnglish) {
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  const std::vector<TTextCase> cases = {
      {"daily task", Pattern("2025-01-06").Daily(1).Count(3), "Due every day effective 1/6/2025."},
      {"every 3 days", Pattern("2025-01-06").Daily(3).Count(3), "Due every 3 days effective 1/6/2025."},
      {"every weekday, weeks from Sunday", Pattern("2025-01-06").WeekStart(swSun).Weekdays().Count(3),
       "Due every weekday effective 1/6/2025."},
      {"three weekdays every week",
       Appointment(Pattern("2025-01-06", NineAm).Weekly(1, "MO TU FR").Until("2025-02-05", TenAm)),
       "Occurs every Monday, Tuesday, and Friday effective 1/6/2025 until 2/5/2025 from 9:00 AM to 10:00 AM."},
      {"two days every 2 weeks, until the last date of a count",
       Appointment(Pattern("2025-01-06", NineAm).Weekly(2, "MO WE").Count(6)),
       "Occurs every 2 weeks on Monday and Wednesday effective 1/6/2025 until 2/5/2025 from 9:00 AM to 10:00 AM."},
      {"one day every week", Pattern("2025-01-06").Weekly(1, "SA").Count(2), "Due every Saturday effective 1/6/2025."},
      {"day 31 every 2 months", Pattern("2024-12-31").MonthlyDay(31, 2).Count(5),
       "Due day 31 of every 2 months effective 12/31/2024."},
      {"day 15 every month", Pattern("2025-01-01").MonthlyDay(15, 1).Count(5),
       "Due day 15 of every 1 month effective 1/1/2025."},
      {"last weekend day", Pattern("2025-01-01").MonthlyPos(rpLast, dcWeekendDay, 1).Count(2),
       "Due the last weekend day of every 1 month effective 1/1/2025."},
      {"second Tuesday every 3 months", Pattern("2025-01-01").MonthlyPos(rpSecond, dcTuesday, 3).Count(2),
       "Due the second Tuesday of every 3 months effective 1/1/2025."},
      {"fifth weekday", Pattern("2025-01-01").MonthlyPos(rpFifth, dcWeekday, 2).Count(2),
       "Due the fifth weekday of every 2 months effective 1/1/2025."},
      {"first day", Pattern("2025-01-01").MonthlyPos(rpFirst, dcDay, 1).Count(2),
       "Due the first day of every 1 month effective 1/1/2025."},
      {"29 February every year", Pattern("2024-02-29").YearlyDay(2, 29, 1).Count(2),
       "Due every February 29 of every year effective 2/29/2024."},
      {"29 February every 4 years", Pattern("2024-02-29").YearlyDay(2, 29, 4).Count(2),
       "Due every February 29 of every 4 years effective 2/29/2024."},
      {"fourth Thursday of November", Pattern("2025-01-01").YearlyPos(rpFourth, dcThursday, 11).Count(2),
       "Due the fourth Thursday of November effective 1/1/2025."},
  };
  // The case name is streamed into the failure message so a failing row names itself.
  for (const TTextCase& c : cases) EXPECT_EQ(GetPatternText(c.Pattern, us), c.Text) << c.Name;
}

TEST(RecurrenceTextTest, DayNamesFollowWeekOrderWhateverTheStoredOrder) {
  TqkRecurrencePattern p = Pattern("2025-01-06").Count(4);
  // Setting Rule, Interval and Modifier directly stores the days in an order the builder would not
  // produce; GetPatternRuleText still reads them in week order.
  p.Rule = rrWeekly;
  p.Interval = 1;
  p.Modifier = "FR SU MO";
  EXPECT_EQ(GetPatternRuleText(p, base::UsEnglishFormatSettings()), "every Sunday, Monday, and Friday");
}

TEST(RecurrenceTextTest, WeeklyWithoutDaysNamesTheStartDay) {
  // With no Modifier, the weekly text names the weekday of the start date.
  TqkRecurrencePattern p = Pattern("2025-01-08").Count(4);  // a Wednesday
  p.Rule = rrWeekly;
  p.Interval = 3;
  EXPECT_EQ(GetPatternRuleText(p, base::UsEnglishFormatSettings()), "every 3 weeks on Wednesday");
}

TEST(RecurrenceTextTest, CustomDatesAreListed) {
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  TqkRecurrencePattern p;
  TqkPatternTerms terms;
  terms.Kind = pkCustom;
  // Given out of order; the expected text lists them ascending.
  terms.Dates = {Day("2025-03-01"), Day("2025-01-04"), Day("2025-02-10")};
  p.SetTerms(terms);
  // EndDate is left at its default here, so the text leads with "Due"; once EndDate gets 10:00
  // below, it reads "Occurs". Custom texts carry no effective or until part.
  EXPECT_EQ(GetPatternText(p, us), "Due on 1/4/2025, 2/10/2025, and 3/1/2025");
  p.CustomDates.Remove(Day("2025-03-01"));
  p.EndDate = Day("2025-01-04") + TenAm;
  EXPECT_EQ(GetPatternText(p, us), "Occurs on 1/4/2025 and 2/10/2025");
  p.CustomDates.Remove(Day("2025-02-10"));
  EXPECT_EQ(GetPatternText(p, us), "Occurs on 1/4/2025");
}

TEST(RecurrenceTextTest, EmptyWhenThereAreNoDates) {
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  // Three ways to get no dates: a count of zero, an interval of zero and a default pattern. Each
  // gives an empty text.
  EXPECT_EQ(GetPatternText(Pattern("2025-01-06").Daily(1).Count(0), us), "");
  TqkRecurrencePattern bad = Pattern("2025-01-06").Daily(1);
  bad.Interval = 0;
  EXPECT_EQ(GetPatternText(bad, us), "");
  EXPECT_EQ(GetPatternText(TqkRecurrencePattern{}, us), "");
}

TEST(RecurrenceTextTest, NamesAndFormatsComeFromTheSettings) {
  // Starts from US settings and replaces only the parts the sentence reads, so every difference in
  // the expected text comes from these assignments.
  base::TFormatSettings de = base::UsEnglishFormatSettings();
  const char* days[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  for (int i = 0; i < 7; ++i) de.LongDayNames[i] = days[i];
  // Index 1 is February, since month names are indexed at Month minus one.
  de.LongMonthNames[1] = "Februar";
  de.ShortDateFormat = "dd.mm.yyyy";
  de.DateSeparator = '.';
  de.ShortTimeFormat = "hh:nn";
  TqkRecurrencePattern p = Appointment(Pattern("2025-01-06", NineAm).Weekly(2, "MO WE").Until("2025-03-31", TenAm));
  EXPECT_EQ(GetPatternText(p, de),
            "Occurs every 2 weeks on Montag and Mittwoch effective 06.01.2025 until 31.03.2025 from 09:00 to 10:00.");
  EXPECT_EQ(GetPatternRuleText(Pattern("2024-02-29").YearlyDay(2, 29, 1), de), "every Februar 29 of every year");
}

TEST(RecurrenceTextTest, JoinsOneTwoOrMore) {
  EXPECT_EQ(JoinWithAnd({}), "");
  EXPECT_EQ(JoinWithAnd({"A"}), "A");
  EXPECT_EQ(JoinWithAnd({"A", "B"}), "A and B");
  EXPECT_EQ(JoinWithAnd({"A", "B", "C", "D"}), "A, B, C, and D");
}

}  // namespace
}  // namespace cal
