/*
 * Tests special-day date rules, date lookup, change notification and the special-day file: round
 * trip, INI layout, refused group names and auto-loading. A fixed clock at noon on 15 July 2026
 * makes the default day and month predictable, and a fresh temporary folder holds the file for
 * each fixture test. The scripted prompt has no queued answers, so any question fails a test, and
 * its records show which messages were shown. Two further tests check caption widths and category
 * display names.
 */
#include "calendar/model/qkSpecialDays.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "calendar/model/qkCaptions.h"
#include "calendar/model/qkCategories.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkIniFile.h"
#include "calendar/model/qkScriptedPrompt.h"

namespace cal {
namespace {

using base::EncodeDate;

// 2026 is not a leap year: the month rule must not depend on it.
TqkFixedClock Clock2026(EncodeDate(2026, 7, 15) + 0.5);

// Sets Year, Day, Month in the order the date rules need and ignores their results; a refused
// month leaves the clock's month, 7.
TSpecialDay* AddDay(TSpecialDays& days, int year, int day, int month, const QString& name) {
  TSpecialDay* d = days.Add();
  d->SetYear(year);
  d->SetDay(day);
  d->SetMonth(month);
  d->SpecialDateName = name;
  return d;
}

// With the clock at 15 July 2026, a new day is 15/7, with Year 0 meaning every year.
TEST(SpecialDay, NewDayIsTodayEveryYear) {
  TSpecialDays days(&Clock2026);
  TSpecialDay* d = days.Add();
  EXPECT_EQ(d->Day(), 15);
  EXPECT_EQ(d->Month(), 7);
  EXPECT_EQ(d->Year(), 0);
  EXPECT_TRUE(d->FixedDay);
  EXPECT_TRUE(d->IsHoliday);
  EXPECT_TRUE(d->Enabled);
}

struct TMonthCase {
  const char* Name;
  int Year, Day, NewMonth;
  bool Accepted;
};

// Each case starts from a fresh day whose month is 7, so a refused month must leave 7. The 2028
// case shows that February 29 is accepted in its own leap year although the clock is in 2026.
TEST(SpecialDay, MonthRule) {
  const TMonthCase cases[] = {
      {"day 30 cannot move to February", 0, 30, 2, false},
      {"Feb 29 in its own leap year, current year 2026", 2028, 29, 2, true},
      {"Feb 29 every year (found in leap years)", 0, 29, 2, true},
      {"Feb 29 of a common year", 2027, 29, 2, false},
      {"day 31 to April", 0, 31, 4, false},
      {"day 31 to December", 2025, 31, 12, true},
      {"month 0", 0, 1, 0, false},
      {"month 13", 0, 1, 13, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSpecialDays days(&Clock2026);
    TSpecialDay* d = days.Add();
    ASSERT_TRUE(d->SetYear(c.Year));
    ASSERT_TRUE(d->SetDay(c.Day));
    EXPECT_EQ(d->SetMonth(c.NewMonth), c.Accepted);
    EXPECT_EQ(d->Month(), c.Accepted ? c.NewMonth : 7);
  }
}

// Christmas has Year 0 and so matches 1999 and 2031; the 2025 day misses 2026, and the 2028 leap
// day misses 2024.
TEST(SpecialDays, FindByDate) {
  TSpecialDays days(&Clock2026);
  AddDay(days, 0, 25, 12, "Christmas");
  AddDay(days, 2025, 1, 5, "Only 2025");
  AddDay(days, 2028, 29, 2, "Leap day 2028");
  ASSERT_NE(days.FindByDate(EncodeDate(1999, 12, 25)), nullptr);
  EXPECT_EQ(days.FindByDate(EncodeDate(2031, 12, 25) + 0.75)->SpecialDateName, "Christmas");
  EXPECT_NE(days.FindByDate(EncodeDate(2025, 5, 1)), nullptr);
  EXPECT_EQ(days.FindByDate(EncodeDate(2026, 5, 1)), nullptr);
  EXPECT_EQ(days.FindByDate(EncodeDate(2028, 2, 29))->SpecialDateName, "Leap day 2028");
  EXPECT_EQ(days.FindByDate(EncodeDate(2024, 2, 29)), nullptr);
}

// Adding a day does not notify, and the second equal SetColor changes nothing, so exactly one
// repaint is expected.
TEST(SpecialDays, ColourChangeRepaintsOwner) {
  TSpecialDays days(&Clock2026);
  int repaints = 0;
  days.OnChange = [&] { ++repaints; };
  TSpecialDay* d = days.Add();
  d->SetColor(255);
  d->SetColor(255);
  EXPECT_EQ(repaints, 1);
}

// Each test gets its own temporary folder, removed afterwards, and a prompt without answers, so an
// unexpected question throws.
class SpecialDaysFile : public testing::Test {
protected:
  QString Path() const { return Dir.filePath("SpecialDays.spd"); }
  QTemporaryDir Dir;
  TqkScriptedPrompt Prompt;
};

TEST_F(SpecialDaysFile, DefaultFileIsInProgramFolder) {
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  EXPECT_EQ(sd.FileName(), Path());
}

TEST_F(SpecialDaysFile, RoundTripKeepsEveryProperty) {
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  TSpecialDay* a = AddDay(sd.SpecialDays(), 0, 25, 12, "Christmas");
  a->SetColor(255);
  a->Font().SetName("Arial");
  a->Font().SetSize(11);
  a->Font().SetStyle(fsBold | fsItalic);
  a->Font().SetColor(clBlue);
  // The name holds a quote, CRLF, '=', brackets and a line that reads "end"; written raw, that
  // line would cut the stored value short, so it tests that quoting keeps the name on one line.
  TSpecialDay* b = AddDay(sd.SpecialDays(), 2028, 29, 2, "It's a\r\nleap day = [x]\nend");
  b->IsHoliday = false;
  b->FixedDay = false;
  b->Enabled = false;
  ASSERT_TRUE(sd.SaveGroup(QString(), "Holidays"));
  // A second group in the same file is left alone by saving the first.
  TqkSpecialDays other(Dir.path(), &Prompt, &Clock2026);
  AddDay(other.SpecialDays(), 0, 1, 1, "New Year");
  ASSERT_TRUE(other.SaveGroup(QString(), "Other"));
  // Saving Holidays again after Other makes it the active group that the plain LoadGroup below
  // reads.
  ASSERT_TRUE(sd.SaveGroup(QString(), "Holidays"));

  TqkSpecialDays loaded(Dir.path(), &Prompt, &Clock2026);
  ASSERT_TRUE(loaded.LoadGroup());  // the active group: the last one saved
  EXPECT_EQ(loaded.ActiveGroup(), "Holidays");
  // Sorted ignoring case; the Active section is not listed.
  EXPECT_EQ(loaded.SpecialDayGroups(), QStringList({"Holidays", "Other"}));
  ASSERT_EQ(loaded.SpecialDays().Count(), 2);
  const TSpecialDay* la = loaded.SpecialDays().Item(0);
  EXPECT_EQ(la->Day(), 25);
  EXPECT_EQ(la->Month(), 12);
  EXPECT_EQ(la->Year(), 0);
  EXPECT_EQ(la->Color(), 255);
  EXPECT_EQ(la->SpecialDateName, "Christmas");
  EXPECT_TRUE(la->Font().SameAs(a->Font()));
  const TSpecialDay* lb = loaded.SpecialDays().Item(1);
  EXPECT_EQ(lb->Year(), 2028);
  EXPECT_EQ(lb->Day(), 29);
  EXPECT_EQ(lb->Month(), 2) << "Feb 29 of 2028 loads in 2026";
  EXPECT_EQ(lb->SpecialDateName, "It's a\r\nleap day = [x]\nend");
  EXPECT_FALSE(lb->IsHoliday);
  EXPECT_FALSE(lb->FixedDay);
  EXPECT_FALSE(lb->Enabled);

  ASSERT_TRUE(loaded.LoadGroup(QString(), "Other"));
  ASSERT_EQ(loaded.SpecialDays().Count(), 1);
  EXPECT_EQ(loaded.SpecialDays().Item(0)->SpecialDateName, "New Year");
  // The whole round trip must show no message.
  EXPECT_TRUE(Prompt.Records().empty());
}

TEST_F(SpecialDaysFile, FileHasTheIniLayout) {
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  AddDay(sd.SpecialDays(), 0, 4, 7, "Fourth");
  ASSERT_TRUE(sd.SaveGroup());
  EXPECT_EQ(sd.ActiveGroup(), "Default Group");
  TqkIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(Path()));
  EXPECT_EQ(ini.ReadString("Active", "Value").value_or(""), "Default Group");
  const QStringList section = ini.SectionLines("Default Group");
  ASSERT_FALSE(section.isEmpty());
  // The object header shares the key's line, and exactly one line "end" closes the section, which
  // confirms that the inner lines are indented.
  EXPECT_EQ(section.front(), "SpecialDaysObject=object SpecialDays: TqkSpecialDays");
  EXPECT_EQ(section.back(), "end");
  EXPECT_EQ(section.count("end"), 1);
  QFile f(Path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The written file must contain CRLF line breaks.
  EXPECT_TRUE(f.readAll().contains("\r\n"));
}

TEST_F(SpecialDaysFile, MissingGroupClearsTheDays) {
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  AddDay(sd.SpecialDays(), 0, 4, 7, "Fourth");
  ASSERT_TRUE(sd.SaveGroup(QString(), "US"));
  // A group missing from the file still succeeds, clears the days and keeps the group list from
  // the save.
  ASSERT_TRUE(sd.LoadGroup(QString(), "Nowhere"));
  EXPECT_EQ(sd.SpecialDays().Count(), 0);
  EXPECT_EQ(sd.SpecialDayGroups(), QStringList({"US"}));
}

TEST_F(SpecialDaysFile, BadGroupNamesAreRefusedAndTheFileStaysIntact) {
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  AddDay(sd.SpecialDays(), 0, 4, 7, "Fourth");
  ASSERT_TRUE(sd.SaveGroup(QString(), "US"));
  QFile f(Path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  // The list covers blanks only, brackets, '=', LF and CR, the reserved name in two cases, blanks
  // at either end and a leading ';'.
  const QString bad[] = {"   ",    "a]b",    "[x",    "k=v",    "two\nlines", "cr\rx",
                         "Active", "active", " lead", "trail ", ";comment"};
  for (const QString& name : bad) {
    SCOPED_TRACE(name.toStdString());
    // Cleared on each pass so that exactly one error record per refused name can be checked.
    Prompt.Clear();
    EXPECT_FALSE(sd.SaveGroup(QString(), name));
    ASSERT_EQ(Prompt.Records().size(), 1u);
    EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkError);
    EXPECT_FALSE(TqkSpecialDays::GroupNameError(name).isEmpty());
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is byte-for-byte unchanged because the name is checked before the file is even read.
  EXPECT_EQ(f.readAll(), before);
  EXPECT_TRUE(TqkSpecialDays::GroupNameError("US Holidays 2026").isEmpty());
  EXPECT_FALSE(TqkSpecialDays::GroupNameError("").isEmpty());
}

TEST_F(SpecialDaysFile, AutoLoadLoadsOnceSetUp) {
  {
    // The inner scope saves the group and destroys its component, so the next component starts
    // empty.
    TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
    AddDay(sd.SpecialDays(), 0, 4, 7, "Fourth");
    ASSERT_TRUE(sd.SaveGroup(QString(), "US"));
  }
  TqkSpecialDays sd(Dir.path(), &Prompt, &Clock2026);
  EXPECT_EQ(sd.SpecialDays().Count(), 0);
  // Loading happens only here, once the component is set up and AutoLoad is still true.
  sd.Loaded();
  EXPECT_EQ(sd.SpecialDays().Count(), 1);
  sd.SpecialDays().Clear();
  sd.SetAutoLoad(false);
  // After Clear, turning AutoLoad on again reloads the saved day at once because Loaded has
  // already run.
  sd.SetAutoLoad(true);
  EXPECT_EQ(sd.SpecialDays().Count(), 1);
}

TEST(Captions, WidthsShareTheClientWidth) {
  TqkCaptions c;
  c.SetClientWidth(100);
  c.SetLines({"a", "b", "c"});
  // The test expects 100 shared as 34, 33 and 33 for three lines, 25 for the fourth line, and 0
  // once the client width is 0.
  EXPECT_EQ(c.Width(0), 34);
  EXPECT_EQ(c.Width(1), 33);
  EXPECT_EQ(c.Width(2), 33);
  c.Add("d");
  EXPECT_EQ(c.Width(3), 25);
  c.SetClientWidth(0);
  c.Add("e");
  EXPECT_EQ(c.Width(4), 0);
}

TEST(Categories, DisplayNameIsTheCaptionOrTheClassName) {
  TqkCategories cats;
  TqkCategory* c = cats.Add();
  // Without a Caption the expected display name is the class name; once Caption is set, it is
  // shown instead.
  EXPECT_EQ(c->DisplayName(), "TqkCategory");
  c->Caption = "Business";
  EXPECT_EQ(c->DisplayName(), "Business");
}

}  // namespace
}  // namespace cal
