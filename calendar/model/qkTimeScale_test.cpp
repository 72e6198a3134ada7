/*
 * Checks the slot table, the duration list and the time-of-day helpers against literal expected
 * values, entry by entry. Each loop uses SCOPED_TRACE, so a failure names its caption or index.
 */
#include "calendar/model/qkTimeScale.h"

#include <gtest/gtest.h>

#include "calendar/model/qkTimeText.h"

namespace cal {
namespace {

TEST(TimeScale, SlotsPerHourAndCaptions) {
  const struct {
    TIntervals Value;
    int Slots, Minutes;
    const char* Caption;
  } cases[] = {
      {Min60, 1, 60, "60 Minutes"}, {Min30, 2, 30, "30 Minutes"}, {Min20, 3, 20, "20 Minutes"},
      {Min15, 4, 15, "15 Minutes"}, {Min10, 6, 10, "10 Minutes"}, {Min6, 10, 6, "6 Minutes"},
      {Min5, 12, 5, "5 Minutes"},   {Min4, 15, 4, "4 Minutes"},   {Min3, 20, 3, "3 Minutes"},
      {Min2, 30, 2, "2 Minutes"},   {Min1, 60, 1, "1 Minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(SlotsPerHour(c.Value), c.Slots);
    EXPECT_EQ(SlotMinutes(c.Value), c.Minutes);
    EXPECT_EQ(IntervalsCaption(c.Value), c.Caption);
  }
  // Min15 is the fourth enumerator, so the default's value is 3.
  EXPECT_EQ(DefaultIntervals, 3);
}

TEST(TimeScale, DurationListTextsAndMinutes) {
  const QStringList texts = {
      "0 minutes", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "45 minutes", "1 hour",
      "2 hours",   "3 hours",   "4 hours",    "5 hours",    "6 hours",    "7 hours",    "8 hours",
      "9 hours",   "10 hours",  "11 hours",   ".5 day",     "1 day",      "2 days",     "3 days",
      "4 days",    "5 days",    "6 days",     "1 week",     "2 weeks",    "3 weeks",    "4 weeks"};
  const int minutes[] = {0,    5,    10,   15,   30,   45,   60,   120,   180,   240,
                         300,  360,  420,  480,  540,  600,  660,  720,   1440,  2880,
                         4320, 5760, 7200, 8640, 10080, 20160, 30240, 40320};
  EXPECT_EQ(DurationTexts(), texts);
  for (int i = 0; i < DurationCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DurationMinutes(i), minutes[i]);
    // The lookup must invert DurationMinutes for every entry, which holds because no two entries
    // share a minute count.
    EXPECT_EQ(DurationIndexOf(minutes[i]), i);
  }
  EXPECT_EQ(DurationMinutes(28), 0) << "a lead index above 27 gives no lead";
  EXPECT_EQ(DurationMinutes(-1), 0);
  EXPECT_EQ(DurationText(28), "");
  EXPECT_EQ(DurationIndexOf(90), -1);
}

TEST(TimeText, ShortTimeTextsAndWholeMinutes) {
  // 0.9999 of a day is 1439.86 minutes, which is past 11:59 but short of midnight.
  EXPECT_EQ(TimeText(0.9999), "11:59 PM");
  // 45000 + 9.5/24 is day 45000 at 9.5 hours; TimeText ignores the whole-day part.
  EXPECT_EQ(TimeText(45000 + 9.5 / 24), "9:30 AM");
  int m = -1;
  ASSERT_TRUE(TryParseTimeText("9:30 AM", m));
  // 9:30 AM is 9 × 60 + 30 = 570.
  EXPECT_EQ(m, 570);
  ASSERT_TRUE(TryParseTimeText("14:05", m));
  // 14:05 is 14 × 60 + 5 = 845.
  EXPECT_EQ(m, 845);
  EXPECT_FALSE(TryParseTimeText("half past", m));
  // A failed parse leaves the earlier result in place.
  EXPECT_EQ(m, 845);
  // Day 0 means no date, so the time text is not applied.
  EXPECT_EQ(DateTimeOf(0, "9:30 AM"), 0) << "no date";
  EXPECT_EQ(DateTimeOf(45000, "2:30 AM"), DayPlusMinutes(45000, 150));
  // From 23:50 (minute 1430) of one day to 00:10 of the next is 20 minutes.
  EXPECT_EQ(MinutesBetween(DayPlusMinutes(45000, 1430), DayPlusMinutes(45001, 10)), 20);
}

}  // namespace
}  // namespace cal
