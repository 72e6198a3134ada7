/*
 * Tests iCalendar export and import end to end on in-memory planners. TPlanner wires a fixed
 * clock, prompt, sound and dialogs into an appointments collection and a tasks collection that
 * share one category list. TBuilder fills a planner with single events, series of every pattern
 * kind, and deleted and moved occurrences; BuildSource uses it for the round-trip tests, which
 * export, import into a fresh planner, generate occurrences and compare month by month. Further
 * tests read RFC 5545's examples from a data file, store an import in a memory store, convert
 * zoned times, handle cancelled occurrences and repeated UIDs, and feed in damaged files that must
 * give either an error or a bounded result.
 */
#include "calendar/ical/qkIcal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>
#include <QDateTime>
#include <map>
#include <random>

#include "calendar/model/qkCategories.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeScale.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// Formats a day as "YYYY-MM-DD", plus " HH:MM" from the minute of the day when asked; minute 630
// gives "10:30". The fixed width makes sorted lists sort by time and lets left(7) give the month.
QString Iso(base::TDateTime dt, bool withTime) {
  int y, mo, d, h, mi, s, ms;
  base::DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  QString text = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
  if (withTime) {
    const int minute = MinuteOfDay(dt);
    text += QStringLiteral(" %1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
  }
  return text;
}

// A planner: appointments and tasks with their services and categories.
struct TPlanner {
  // The clock reads 1 January 2026 at 08:00. Services is filled before it is handed to both
  // collections, which also share one category list.
  TPlanner() : Clock(At(Day(2026, 1, 1), 8)) {
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Services.Dialogs = &Dialogs;
    for (TqkCustomEvents* e : {static_cast<TqkCustomEvents*>(&Appts), static_cast<TqkCustomEvents*>(&Tasks)}) {
      e->SetServices(Services);
      e->SetCategoryList(&Categories);
    }
  }

  // Makes the occurrences of every series for [from, to].
  void Generate(base::TDateTime from, base::TDateTime to) {
    // An ASSERT failing inside this loop leaves only this helper, not the calling test, but the
    // failure is still reported.
    for (TqkCustomEvents* e : {static_cast<TqkCustomEvents*>(&Appts), static_cast<TqkCustomEvents*>(&Tasks)}) {
      TqkRecurrences* recs = e->Recurrences();
      for (int i = 0; i < recs->Count(); ++i)
        ASSERT_TRUE(recs->GenerateSeries(recs->Recurrence(i), nullptr, rgsLoading, from, to));
    }
  }

  // "start | end | subject" of every appointment and "due | subject" of
  // every task, by the month they start in.
  std::map<QString, QStringList> ByMonth() const {
    // Keys appointments by start month and tasks by due month, as "YYYY-MM". Each month's list is
    // sorted, so creation order does not matter when two planners are compared.
    std::map<QString, QStringList> out;
    for (int i = 0; i < Appts.Count(); ++i) {
      const TqkCustomEvent* e = Appts.Event(i);
      out[Iso(e->StartDate(), false).left(7)]
          << QStringLiteral("%1 | %2 | %3%4").arg(Iso(e->StartDateTime(), true), Iso(e->EndDateTime(), true),
                                                  e->Subject(), e->AllDay() ? QStringLiteral(" (all day)") : QString());
    }
    for (int i = 0; i < Tasks.Count(); ++i) {
      const TqkCustomEvent* e = Tasks.Event(i);
      out[Iso(e->DueDate(), false).left(7)] << QStringLiteral("task %1 | %2").arg(Iso(e->DueDate(), false), e->Subject());
    }
    for (auto& [month, list] : out) list.sort();
    return out;
  }

  TqkScriptedPrompt Prompt;
  TqkFixedClock Clock;
  TqkCountingSound Sound;
  test::TTestDialogs Dialogs;
  // Holds pointers to the four members above, set in the constructor.
  TqkServices Services;
  TqkCategoryList Categories;
  TqkAppointments Appts;
  TqkTasks Tasks;
};

// Builds the source planner of the round trip.
class TBuilder {
public:
  explicit TBuilder(TPlanner& p) : P(p) {}

  // Start and end are given as a day plus minutes since midnight; 10 * 60 + 30 splits into 10:30.
  // The setters run under a tracking pause.
  TqkAppointment* Appt(base::TDateTime startDay, int startMinute, base::TDateTime endDay, int endMinute,
                       const QString& subject) {
    TqkAppointment* a = P.Appts.NewAppointment();
    TqkTrackingPause pause(a);
    a->SetStartDate(startDay);
    a->SetStartTime(Hm(startMinute / 60, startMinute % 60));
    a->SetEndDate(endDay);
    a->SetEndTime(Hm(endMinute / 60, endMinute % 60));
    a->SetSubject(subject);
    return a;
  }

  // A series of `master` with `terms`, ended by `count` (or by `until`).
  TqkRecurrence* Series(TqkCustomEvent* master, const TqkPatternTerms& terms, int count, base::TDateTime until = 0,
                        TStartOfWeek weekStart = swSun, TqkWeekEndMove move = wemNothing) {
    // The series goes into the collection of its master's kind. The pattern starts at the master's
    // key date and ends with its end, or its due date for a task. A nonzero `until` ends it by
    // date, otherwise by count. Occurrences are generated at once for From to To.
    TqkCustomEvents& events = master->IsTask() ? static_cast<TqkCustomEvents&>(P.Tasks) : P.Appts;
    TqkRecurrence* rec = events.Recurrences()->AddRecurrence(master, rrDaily);
    TqkRecurrencePattern& p = rec->Pattern;
    p.StartOfWeek = weekStart;
    p.WeekEndMove = move;
    p.StartDate = master->KeyDateTime();
    p.EndDate = master->IsTask() ? master->DueDate() : master->EndDateTime();
    p.SetTerms(terms);
    if (until != 0) p.SetEndByDate(until);
    else p.SetEndByCount(count);
    EXPECT_TRUE(p.IsValid()) << p.Validate();
    EXPECT_TRUE(events.Recurrences()->GenerateSeries(rec, master, rgsNew, From, To));
    return rec;
  }

  TqkCustomEvent* On(TqkRecurrence* rec, base::TDateTime day) {
    for (TqkCustomEvent* e : rec->Occurrences()) {
      // Matches tasks by due date and appointments by start date.
      if ((e->IsTask() ? e->DueDate() : e->StartDate()) == day) return e;
    }
    ADD_FAILURE() << "no occurrence on " << Iso(day, false).toStdString();
    return nullptr;
  }
  // The user deleted the occurrence on `day`.
  void Delete(TqkRecurrence* rec, base::TDateTime day) {
    // Records the day as an exception date of the series, then removes the generated occurrence
    // from its collection.
    TqkCustomEvent* e = On(rec, day);
    rec->ExceptDates().AddDate(day);
    e->Events()->RemoveEvent(e);
  }
  // The user moved the occurrence on `day` by `days` and `minutes` and
  // renamed it: a stored exception.
  void Move(TqkRecurrence* rec, base::TDateTime day, int days, int minutes, const QString& subject) {
    TqkCustomEvent* e = On(rec, day);
    rec->ExceptDates().AddDate(day);
    TqkTrackingPause pause(e);
    // Tasks move only their due date, by whole days. Appointments move their start by days plus
    // minutes as a fraction of a day (90 minutes is 0.0625) and keep their length.
    if (e->IsTask()) {
      e->SetDueDate(e->DueDate() + days);
    } else {
      const int span = e->DurationMinutes();
      const base::TDateTime start = e->StartDateTime() + days + minutes / 1440.0;
      e->SetStartDateTime(start);
      e->SetEndDateTime(start + span / 1440.0);
    }
    e->SetSubject(subject);
    // Names the fields the stored exception changed.
    e->SetExceptionFields(QStringLiteral(" StartDate StartTime Subject"));
  }

  static TqkPatternTerms T(TqkPatternKind kind, int every = 1) {
    TqkPatternTerms t;
    t.Kind = kind;
    t.Every = every;
    return t;
  }

  TPlanner& P;
  // Every series this builder makes is generated over 2026 to 2029, the range the round trip
  // compares.
  const base::TDateTime From = Day(2026, 1, 1);
  const base::TDateTime To = Day(2029, 12, 31);
};

// The source: single, all-day, multi-day, every pattern kind, deleted and
// moved occurrences, reminders, categories, locations, tasks.
void BuildSource(TPlanner& p) {
  TBuilder b(p);
  // Category index 0 is Health and index 1 is Work, which the SetCategoryIndex calls below rely
  // on.
  p.Categories.Categories().Add()->Caption = QStringLiteral("Health");
  p.Categories.Categories().Add()->Caption = QStringLiteral("Work");

  TqkAppointment* dentist = b.Appt(Day(2026, 3, 3), 9 * 60, Day(2026, 3, 3), 10 * 60 + 30, "Dentist");
  {
    TqkTrackingPause pause(dentist);
    // A comma, a semicolon and quotes in the location, and a line break in the notes, exercise
    // text escaping in the file.
    dentist->SetLocation(QStringLiteral("Main St. 4, 2nd floor; room \"B\""));
    dentist->SetNotes(QStringLiteral("Bring the card,\nand the letter."));
    dentist->SetCategoryIndex(0);
    dentist->SetReminderLeadIndex(3);  // 15 minutes
    dentist->SetReminder(true);
  }
  // All-day, ending at the next midnight: the single day 5 March.
  TqkAppointment* holiday = b.Appt(Day(2026, 3, 5), 0, Day(2026, 3, 6), 0, "Holiday");
  holiday->SetAllDayAppt(true);
  // The trip ends at midnight on 23 April, written as the exclusive DATE end 20260423.
  TqkAppointment* trip = b.Appt(Day(2026, 4, 20), 0, Day(2026, 4, 23), 0, "Trip");
  trip->SetAllDayAppt(true);
  // Starts at 22:00 and ends two days later, crossing midnight.
  b.Appt(Day(2026, 3, 10), 22 * 60, Day(2026, 3, 12), 8 * 60, "Conference");

  // Every 2 days from 5 January for 40 dates. 9 January is deleted, and 13 January is moved 90
  // minutes to 08:30 and renamed.
  TqkRecurrence* r = b.Series(b.Appt(Day(2026, 1, 5), 7 * 60, Day(2026, 1, 5), 7 * 60 + 30, "Run"),
                              b.T(pkDaily, 2), 40);
  b.Delete(r, Day(2026, 1, 9));
  b.Move(r, Day(2026, 1, 13), 0, 90, "Run late");

  // Every weekday until 29 May, with Monday as week start. 3 April is deleted and 7 April is moved
  // one day later.
  TqkRecurrence* standup = b.Series(b.Appt(Day(2026, 2, 2), 9 * 60, Day(2026, 2, 2), 9 * 60 + 15, "Standup"),
                                    b.T(pkWeekdays), 0, Day(2026, 5, 29), swMon);
  b.Delete(standup, Day(2026, 4, 3));
  b.Move(standup, Day(2026, 4, 7), 1, 0, "Standup (moved)");

  TqkPatternTerms weekly = b.T(pkWeekly, 2);
  // Mondays, Wednesdays and Fridays every other week for 30 dates; export writes them as
  // BYDAY=MO,WE,FR.
  weekly.WeekDays = WeekDayBit(2) | WeekDayBit(4) | WeekDayBit(6);
  TqkAppointment* gym = b.Appt(Day(2026, 1, 12), 18 * 60, Day(2026, 1, 12), 19 * 60, "Gym");
  {
    TqkTrackingPause pause(gym);
    gym->SetLocation(QStringLiteral("Gym"));
    gym->SetReminderLeadIndex(7);  // 2 hours
    gym->SetReminder(true);
    gym->SetCategoryIndex(1);
  }
  b.Series(gym, weekly, 30, 0, swMon);

  TqkPatternTerms sunday = b.T(pkWeekly, 3);
  // Sundays and Saturdays every 3 weeks with the week starting Sunday. With an interval above 1,
  // the week start decides which days share a week, so export keeps it as WKST=SU.
  sunday.WeekDays = WeekDayBit(1) | WeekDayBit(7);
  b.Series(b.Appt(Day(2026, 1, 3), 10 * 60, Day(2026, 1, 3), 12 * 60, "Market"), sunday, 20, 0, swSun);

  TqkPatternTerms day31 = b.T(pkMonthlyByDay);
  day31.Day = 31;
  // Day 31 for 14 months from January. The deleted 30 June is the clamped date of a 30-day month.
  TqkRecurrence* rent = b.Series(b.Appt(Day(2026, 1, 31), 8 * 60, Day(2026, 1, 31), 8 * 60 + 10, "Rent"), day31, 14);
  b.Delete(rent, Day(2026, 6, 30));

  TqkPatternTerms lastFriday = b.T(pkMonthlyByPosition, 2);
  lastFriday.Position = rpLast;
  lastFriday.DayCode = dcFriday;
  // The last Friday every 2 months, ended by a date instead of a count.
  b.Series(b.Appt(Day(2026, 1, 30), 16 * 60, Day(2026, 1, 30), 17 * 60, "Review"), lastFriday, 0, Day(2027, 12, 31));

  TqkPatternTerms secondWeekday = b.T(pkMonthlyByPosition);
  secondWeekday.Position = rpSecond;
  secondWeekday.DayCode = dcWeekday;
  b.Series(b.Appt(Day(2026, 1, 2), 12 * 60, Day(2026, 1, 2), 13 * 60, "Payroll"), secondWeekday, 18);

  TqkPatternTerms leapDay = b.T(pkYearlyByDay);
  leapDay.Month = 2;
  leapDay.Day = 29;
  // Yearly on 29 February from 2026, so in years without that day the date falls back to 28
  // February.
  b.Series(b.Appt(Day(2026, 2, 28), 0, Day(2026, 3, 1), 0, "Leap day"), leapDay, 4)->TemplateEvent();

  TqkPatternTerms thanksgiving = b.T(pkYearlyByPosition);
  thanksgiving.Month = 11;
  thanksgiving.Position = rpFourth;
  thanksgiving.DayCode = dcThursday;
  // The fourth Thursday of November, for 3 years.
  b.Series(b.Appt(Day(2026, 11, 26), 13 * 60, Day(2026, 11, 26), 20 * 60, "Thanksgiving"), thanksgiving, 3);

  TqkPatternTerms custom = b.T(pkCustom);
  custom.Dates = {DayOf(Day(2026, 2, 14)), DayOf(Day(2026, 3, 1)), DayOf(Day(2026, 7, 19)), DayOf(Day(2027, 1, 2))};
  TqkRecurrence* lessons = b.Series(b.Appt(Day(2026, 2, 14), 15 * 60, Day(2026, 2, 14), 16 * 60, "Lessons"), custom, 0);
  // Four custom dates; the one on 19 July moves 2 days earlier and 30 minutes later.
  b.Move(lessons, Day(2026, 7, 19), -2, 30, "Lessons (early)");

  // A weekend move has no RRULE: written as dates.
  b.Series(b.Appt(Day(2026, 3, 2), 11 * 60, Day(2026, 3, 2), 11 * 60 + 45, "Rounds"), b.T(pkDaily, 5), 25, 0, swSun,
           wemMonday);

  // Tasks: a single one and a weekly one with a deleted and a moved date.
  TqkTask* taxes = p.Tasks.NewTask();
  {
    TqkTrackingPause pause(taxes);
    // A single task with both a start date and a due date.
    taxes->SetSubject(QStringLiteral("Tax return"));
    taxes->SetStartDate(Day(2026, 3, 1));
    taxes->SetDueDate(Day(2026, 3, 20));
  }
  TqkTask* plants = p.Tasks.NewTask();
  {
    TqkTrackingPause pause(plants);
    plants->SetSubject(QStringLiteral("Water the plants"));
    // Start date 0, due on Monday 2 March; the weekly series below is built from this task.
    plants->SetStartDate(0);
    plants->SetDueDate(Day(2026, 3, 2));
  }
  TqkPatternTerms mondays = b.T(pkWeekly);
  mondays.WeekDays = WeekDayBit(2);
  // Weekly on Mondays for 12 dates. 16 March is deleted and 23 March is moved to Tuesday.
  TqkRecurrence* water = b.Series(plants, mondays, 12);
  b.Delete(water, Day(2026, 3, 16));
  b.Move(water, Day(2026, 3, 23), 1, 0, "Water the plants (Tuesday)");
}

TEST(IcalRoundTripTest, SameOccurrencesInEveryMonth) {
  TPlanner source;
  BuildSource(source);
  const TqkIcalExportResult out = ExportIcal(&source.Appts, &source.Tasks);
  ASSERT_TRUE(out.Notes.isEmpty()) << out.Notes.join('\n').toStdString();
  // Four single appointments plus eleven series masters make 15; the four moved occurrences give
  // the four exceptions.
  EXPECT_EQ(out.Appointments, 15);
  EXPECT_EQ(out.Tasks, 2);

  TPlanner target;
  const TqkIcalImportResult in = ImportIcal(out.Text, &target.Appts, &target.Tasks);
  ASSERT_TRUE(in.Ok) << in.Error.toStdString();
  EXPECT_EQ(in.Appointments, 15);
  EXPECT_EQ(in.Tasks, 2);
  EXPECT_EQ(in.Exceptions, 4);
  target.Generate(Day(2026, 1, 1), Day(2029, 12, 31));

  const auto want = source.ByMonth();
  const auto got = target.ByMonth();
  for (base::TDateTime m = Day(2026, 1, 1); m <= Day(2029, 12, 1); m = base::IncMonth(m)) {
    const QString month = Iso(m, false).left(7);
    const QStringList w = want.count(month) ? want.at(month) : QStringList();
    const QStringList g = got.count(month) ? got.at(month) : QStringList();
    // Each month from 2026 to 2029 is compared as one joined string, so a mismatch reports its
    // month.
    EXPECT_EQ(g.join('\n').toStdString(), w.join('\n').toStdString()) << "month " << month.toStdString();
  }
  // Guards against two empty maps passing the comparison.
  EXPECT_GT(want.size(), 20u);
  // The series kept their kinds.
  const QString summary = in.Summary.join('\n');
  // Lessons and Rounds come back as custom dates: Lessons had custom terms, and Rounds had a
  // weekend move, which writes no RRULE.
  for (const char* line : {"\"Run\": kept as a daily pattern", "\"Standup\": kept as an every-weekday pattern",
                           "\"Gym\": kept as a weekly pattern", "\"Rent\": kept as a monthly pattern",
                           "\"Review\": kept as a monthly pattern by position", "\"Leap day\": kept as a yearly pattern",
                           "\"Thanksgiving\": kept as a yearly pattern by position",
                           "\"Lessons\": kept as 4 custom dates", "\"Rounds\": kept as 25 custom dates",
                           "\"Water the plants\": kept as a weekly pattern"})
    EXPECT_TRUE(summary.contains(QLatin1String(line))) << line << "\n" << summary.toStdString();
}

TEST(IcalRoundTripTest, ValuesOfTheEventsSurvive) {
  TPlanner source;
  BuildSource(source);
  TPlanner target;
  ASSERT_TRUE(ImportIcal(ExportIcal(&source.Appts, &source.Tasks).Text, &target.Appts, &target.Tasks).Ok);
  const TqkCustomEvent* dentist = nullptr;
  for (int i = 0; i < target.Appts.Count(); ++i) {
    // Finds the dentist by subject rather than by index.
    if (target.Appts.Event(i)->Subject() == QLatin1String("Dentist")) dentist = target.Appts.Event(i);
  }
  ASSERT_NE(dentist, nullptr);
  // The semicolon, quotes and newline survive the trip through the file's text escaping.
  EXPECT_EQ(dentist->Location(), QStringLiteral("Main St. 4, 2nd floor; room \"B\""));
  EXPECT_EQ(dentist->Notes(), QStringLiteral("Bring the card,\nand the letter."));
  EXPECT_TRUE(dentist->Reminder());
  EXPECT_EQ(DurationMinutes(dentist->ReminderLeadIndex()), 15);
  ASSERT_NE(target.Categories.Categories().Category(dentist->CategoryIndex()), nullptr);
  EXPECT_EQ(target.Categories.Categories().Category(dentist->CategoryIndex())->Caption, QStringLiteral("Health"));

  const TqkRecurrences* recs = target.Appts.Recurrences();
  const TqkRecurrence* gym = nullptr;
  for (int i = 0; i < recs->Count(); ++i) {
    if (recs->Recurrence(i)->TemplateEvent()->Subject() == QLatin1String("Gym")) gym = recs->Recurrence(i);
  }
  ASSERT_NE(gym, nullptr);
  // The gym series' WKST and COUNT come back as its week start and a 30-date count. Its category
  // is matched by caption, and no third category is created.
  EXPECT_EQ(gym->Pattern.StartOfWeek, swMon);
  EXPECT_EQ(gym->Pattern.Duration, 30);
  EXPECT_EQ(DurationMinutes(gym->TemplateEvent()->ReminderLeadIndex()), 120);
  EXPECT_EQ(target.Categories.Categories().Category(gym->TemplateEvent()->CategoryIndex())->Caption, QStringLiteral("Work"));
  EXPECT_EQ(target.Categories.Categories().Count(), 2);
}

TEST(IcalExportTest, FloatingTimesDatesAndAlarms) {
  TPlanner source;
  BuildSource(source);
  const QString text = QString::fromUtf8(ExportIcal(&source.Appts, &source.Tasks).Text);
  EXPECT_TRUE(text.contains(QLatin1String("DTSTART:20260303T090000\r\n")));  // floating, no Z, no TZID
  // All-day events carry VALUE=DATE and an exclusive end day.
  EXPECT_TRUE(text.contains(QLatin1String("DTSTART;VALUE=DATE:20260420\r\nDTEND;VALUE=DATE:20260423\r\n")));
  EXPECT_TRUE(text.contains(QLatin1String("BEGIN:VALARM\r\nACTION:DISPLAY\r\n")));
  EXPECT_TRUE(text.contains(QLatin1String("TRIGGER:-PT15M\r\n")));
  // libical writes the parts in its own order and leaves out the default WKST=MO.
  EXPECT_TRUE(text.contains(QLatin1String("RRULE:FREQ=WEEKLY;COUNT=30;INTERVAL=2;BYDAY=MO,WE,FR\r\n")));
  EXPECT_TRUE(text.contains(QLatin1String("RRULE:FREQ=WEEKLY;COUNT=20;INTERVAL=3;BYDAY=SU,SA;WKST=SU\r\n")));
  // The deleted date and the moved occurrence's original start both carry the series' 07:00 time.
  EXPECT_TRUE(text.contains(QLatin1String("EXDATE:20260109T070000\r\n")));
  EXPECT_TRUE(text.contains(QLatin1String("RECURRENCE-ID:20260113T070000\r\n")));
  EXPECT_TRUE(text.contains(QLatin1String("CATEGORIES:Health\r\n")));
  EXPECT_FALSE(text.contains(QLatin1String("TZID")));
}

// DTSTART is the series' first date, however far after the pattern's start
// it lies: the fifth Monday of February comes first in 2044.
TEST(IcalExportTest, SeriesStartsOnItsFirstDate) {
  TPlanner source;
  TBuilder b(source);
  TqkPatternTerms fifthMonday = b.T(pkYearlyByPosition);
  fifthMonday.Month = 2;
  fifthMonday.Position = rpFifth;
  fifthMonday.DayCode = dcMonday;
  TqkAppointment* master = b.Appt(Day(2044, 2, 29), 9 * 60, Day(2044, 2, 29), 10 * 60, "Rare");
  TqkRecurrence* rec = source.Appts.Recurrences()->AddRecurrence(master, rrYearly);
  rec->Pattern.StartDate = At(Day(2026, 2, 1), 9);
  rec->Pattern.EndDate = At(Day(2026, 2, 1), 10);
  rec->Pattern.SetTerms(fifthMonday);
  rec->Pattern.SetEndByCount(2);
  {
    TqkTrackingPause pause(rec->TemplateEvent());
    rec->TemplateEvent()->Assign(*master);
  }
  const TqkIcalExportResult out = ExportIcal(&source.Appts, nullptr);
  EXPECT_TRUE(out.Notes.isEmpty()) << out.Notes.join('\n').toStdString();
  EXPECT_TRUE(out.Text.contains("DTSTART:20440229T090000\r\n")) << out.Text.toStdString();
  EXPECT_TRUE(out.Text.contains("RRULE:FREQ=YEARLY;COUNT=2;BYDAY=5MO;BYMONTH=2\r\n")) << out.Text.toStdString();
}

// ---------------------------------------------------------------------------
// RFC 5545's examples, written by hand.

QByteArray ReadTestData(const char* name) {
  // Looks first in the directory named by the QUILLORY_ICAL_TESTDATA environment variable, then in
  // the build-time QUILLORY_ICAL_TESTDATA_DIR. An empty result makes the callers' ASSERT fail.
  QFile f(QString::fromLocal8Bit(qgetenv("QUILLORY_ICAL_TESTDATA")) + QLatin1Char('/') + QLatin1String(name));
  if (!f.open(QIODevice::ReadOnly)) {
    f.setFileName(QStringLiteral(QUILLORY_ICAL_TESTDATA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
  }
  return f.readAll();
}

// Wall-clock time in New York, where the examples are set.
TqkIcalLocalTime NewYork() {
  // Turns Unix seconds into New York's wall-clock day plus minutes of the day, using Qt's zone
  // data for daylight saving; seconds are dropped.
  return [](std::int64_t secs) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, QTimeZone("America/New_York"));
    return DayPlusMinutes(base::EncodeDate(t.date().year(), t.date().month(), t.date().day()),
                          t.time().hour() * 60 + t.time().minute());
  };
}

TEST(IcalRfcExamplesTest, ImportGivesTheRfcDates) {
  const QByteArray text = ReadTestData("rfc5545.ics");
  ASSERT_FALSE(text.isEmpty());
  TPlanner p;
  TqkIcalImportOptions options;
  options.LocalTime = NewYork();
  const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks, options);
  ASSERT_TRUE(in.Ok) << in.Error.toStdString();
  // Four events and one moved occurrence in the example file.
  EXPECT_EQ(in.Appointments, 4);
  EXPECT_EQ(in.Exceptions, 1);
  p.Generate(Day(1997, 1, 1), Day(2002, 12, 31));

  std::map<QString, QStringList> bySubject;
  for (int i = 0; i < p.Appts.Count(); ++i) {
    const TqkCustomEvent* e = p.Appts.Event(i);
    bySubject[e->Subject()] << Iso(e->StartDateTime(), true);
  }
  for (auto& [s, list] : bySubject) list.sort();
  // Daily for 10 occurrences from 2 September 1997, without the EXDATE of
  // the 5th and the 9th, which moved to 14:00.
  EXPECT_EQ(bySubject["Daily for 10 occurrences"].join(','),
            "1997-09-02 09:00,1997-09-03 09:00,1997-09-04 09:00,1997-09-06 09:00,1997-09-07 09:00,"
            "1997-09-08 09:00,1997-09-10 09:00,1997-09-11 09:00");
  EXPECT_EQ(bySubject["Daily for 10 occurrences (moved)"].join(','), "1997-09-09 14:00");
  // "(1997 9:00 AM EDT) September 2,4,16,18,30; October 2,14,16".
  EXPECT_EQ(bySubject["Every other week on Tuesday and Thursday"].join(','),
            "1997-09-02 09:00,1997-09-04 09:00,1997-09-16 09:00,1997-09-18 09:00,1997-09-30 09:00,"
            "1997-10-02 09:00,1997-10-14 09:00,1997-10-16 09:00");
  EXPECT_EQ(bySubject["Monthly on the last Friday"].join(','),
            "1997-09-26 09:00,1997-10-31 09:00,1997-11-28 09:00,1997-12-26 09:00,1998-01-30 09:00,1998-02-27 09:00");
  // "(1997 9:00 AM EDT) June 10; July 10 ... (2001 9:00 AM EDT) June 10; July 10".
  QStringList summer;
  // Two dates a year for five years make the ten custom dates expected in the summary, since a
  // rule with two BYMONTH values has no pattern.
  for (int y = 1997; y <= 2001; ++y) summer << QStringLiteral("%1-06-10 09:00").arg(y) << QStringLiteral("%1-07-10 09:00").arg(y);
  EXPECT_EQ(bySubject["Yearly in June and July"].join(','), summer.join(','));

  const QString summary = in.Summary.join('\n');
  EXPECT_TRUE(summary.contains(QLatin1String("\"Daily for 10 occurrences\": kept as a daily pattern"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QLatin1String("\"Every other week on Tuesday and Thursday\": kept as a weekly pattern")));
  EXPECT_TRUE(summary.contains(QLatin1String("\"Monthly on the last Friday\": kept as a monthly pattern by position")));
  EXPECT_TRUE(summary.contains(QLatin1String("\"Yearly in June and July\": kept as 10 custom dates.")));
}

// Imported into a store: one series record per kept series (its exception
// dates with it), the moved occurrence as a stored exception, and what the
// store loads back gives the RFC's dates.
TEST(IcalStoreTest, ImportedSeriesAreStoredAndLoadBackWithTheirDates) {
  TPlanner p;
  TqkMemoryDataAction store;
  // Both collections write to the same memory store.
  p.Appts.SetDataAction(&store);
  p.Tasks.SetDataAction(&store);
  TqkIcalImportOptions options;
  options.LocalTime = NewYork();
  const TqkIcalImportResult in = ImportIcalAndStore(ReadTestData("rfc5545.ics"), &p.Appts, &p.Tasks, options);
  ASSERT_TRUE(in.Ok) << in.Error.toStdString();
  // Five records: four series masters and the moved occurrence. The masters go first, because a
  // stored exception needs its series' record.
  EXPECT_EQ(in.Stored, 5);
  EXPECT_EQ(store.SeriesRecords.size(), 4u);
  EXPECT_EQ(store.EventRecords.size(), 5u) << "four masters and the moved occurrence";

  TPlanner reader;
  reader.Appts.SetDataAction(&store);
  // A fresh planner loads only 1 to 12 September from the store. The store must rebuild the daily
  // series with its exception date and its moved occurrence.
  store.LoadInto(reader.Appts, Day(1997, 9, 1), Day(1997, 9, 12));
  QStringList daily;
  for (int i = 0; i < reader.Appts.Count(); ++i) {
    const TqkCustomEvent* e = reader.Appts.Event(i);
    if (e->Subject().startsWith(QLatin1String("Daily for 10"))) daily << Iso(e->StartDateTime(), true);
  }
  daily.sort();
  EXPECT_EQ(daily.join(','), "1997-09-02 09:00,1997-09-03 09:00,1997-09-04 09:00,1997-09-06 09:00,1997-09-07 09:00,"
                             "1997-09-08 09:00,1997-09-09 14:00,1997-09-10 09:00,1997-09-11 09:00");
}

TEST(IcalStoreTest, ARefusedItemStopsTheImportAndIsNamed) {
  TPlanner p;
  TqkMemoryDataAction store;
  p.Appts.SetDataAction(&store);
  // The store refuses only the record whose subject matches; every store call before it succeeds.
  store.RefuseIf = [](const TqkDataRequest& r) { return r.Subject == QLatin1String("Monthly on the last Friday"); };
  const TqkIcalImportResult in = ImportIcalAndStore(ReadTestData("rfc5545.ics"), &p.Appts, nullptr);
  EXPECT_FALSE(in.Ok);
  EXPECT_TRUE(in.Error.contains(QLatin1String("\"Monthly on the last Friday\""))) << in.Error.toStdString();
  EXPECT_GE(in.Stored, 1);
  // Series are stored before single events, so every record stored before the refusal is a series
  // record.
  EXPECT_EQ(static_cast<int>(store.SeriesRecords.size()), in.Stored) << "what came before it is stored";
  // Text that fails to import stops before anything is stored.
  EXPECT_EQ(ImportIcalAndStore("not a calendar", &p.Appts, nullptr).Stored, 0);
}

// A UTC time or a time in another zone becomes the local wall-clock time
// of that moment.
TEST(IcalImportTest, ZonedTimesBecomeLocalWallClockTimes) {
  const QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Call\r\nDTSTART:20260301T223000Z\r\nDTEND:20260301T233000Z\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Lunch\r\nDTSTART;TZID=America/New_York:20260701T120000\r\n"
      "DURATION:PT1H\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  TPlanner p;
  TqkIcalImportOptions options;
  // A fixed UTC+2 local time: Unix seconds plus two hours, so 22:30 UTC on 1 March becomes 00:30
  // on 2 March.
  options.LocalTime = [](std::int64_t secs) { return base::UnixToDateTime(secs + 2 * 3600); };  // UTC+2
  const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks, options);
  ASSERT_TRUE(in.Ok) << in.Error.toStdString();
  ASSERT_EQ(p.Appts.Count(), 2);
  EXPECT_EQ(Iso(p.Appts.Event(0)->StartDateTime(), true), "2026-03-02 00:30");
  EXPECT_EQ(Iso(p.Appts.Event(0)->EndDateTime(), true), "2026-03-02 01:30");
  // 12:00 EDT is 16:00 UTC, 18:00 at UTC+2.
  EXPECT_EQ(Iso(p.Appts.Event(1)->StartDateTime(), true), "2026-07-01 18:00");
  EXPECT_EQ(Iso(p.Appts.Event(1)->EndDateTime(), true), "2026-07-01 19:00");
}

// A cancelled occurrence only removes its date; a repeated UID without a
// RECURRENCE-ID is an event of its own, not a change of the series.
TEST(IcalImportTest, CancelledOccurrencesAndRepeatedUids) {
  const QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
      "BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Class\r\nDTSTART:20260302T100000\r\nDURATION:PT1H\r\n"
      "RRULE:FREQ=DAILY;COUNT=4\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Class\r\nRECURRENCE-ID:20260303T100000\r\nSTATUS:CANCELLED\r\n"
      "DTSTART:20260303T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Copy\r\nDTSTART:20260310T080000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  TPlanner p;
  const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks);
  ASSERT_TRUE(in.Ok) << in.Error.toStdString();
  EXPECT_EQ(in.Exceptions, 0);
  p.Generate(Day(2026, 3, 1), Day(2026, 3, 31));
  QStringList all;
  for (int i = 0; i < p.Appts.Count(); ++i) {
    const TqkCustomEvent* e = p.Appts.Event(i);
    // An empty RecurrenceID marks a single event; the three remaining class dates carry the
    // series' id.
    all << Iso(e->StartDateTime(), true) + QLatin1Char(' ') + e->Subject() +
               (e->RecurrenceID().isEmpty() ? QString() : QStringLiteral(" (series)"));
  }
  all.sort();
  EXPECT_EQ(all.join(',').toStdString(),
            "2026-03-02 10:00 Class (series),2026-03-04 10:00 Class (series),2026-03-05 10:00 Class (series),"
            "2026-03-10 08:00 Copy");
}

// ---------------------------------------------------------------------------
// Damaged and hostile files.

const char* const Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";

struct TDamage {
  const char* Name;
  QByteArray Text;
  const char* Error;  // expected in the error text; nullptr: read, with Summary
  // The text expected in the summary when Error is nullptr.
  const char* Summary;
};

// Rows with an Error must leave the planner empty. The others must import and show their summary
// text: a huge count cut to 1000000, a rule without a pattern kept as dates up to a limit, and an
// unknown zone named.
const TDamage Damages[] = {
    {"empty", "", "The file is empty.", nullptr},
    {"not_ical", "hello world\r\n", "does not begin with BEGIN:VCALENDAR", nullptr},
    {"truncated", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:2026030", "ends before END:VEVENT", nullptr},
    {"missing_end_calendar", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T100000\r\nEND:VEVENT\r\n",
     "ends before END:VCALENDAR", nullptr},
    {"crossed_ends", QByteArray(Head) + "BEGIN:VEVENT\r\nBEGIN:VALARM\r\nEND:VEVENT\r\nEND:VALARM\r\nEND:VCALENDAR\r\n",
     "END:VEVENT does not close BEGIN:VALARM", nullptr},
    {"end_without_begin", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nEND:VEVENT\r\n", "END:VEVENT has no BEGIN", nullptr},
    {"bad_date", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Bad\r\nDTSTART:20261345T250000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "Skipped event \"Bad\": its start is missing or not a valid date."},
    {"no_start", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:None\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", nullptr,
     "Skipped event \"None\""},
    {"huge_count", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Forever\r\nDTSTART:20260301T100000\r\n"
                                     "RRULE:FREQ=DAILY;COUNT=2000000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "the repeat count 2000000000 was cut to 1000000"},
    {"unbounded_without_pattern", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Winter\r\nDTSTART:20260101T100000\r\n"
                                                   "RRULE:FREQ=WEEKLY;BYMONTH=1,2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "(the rule repeats beyond; only dates up to"},
    {"minutely", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Tick\r\nDTSTART:20260101T100000\r\n"
                                  "RRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "\"Tick\": kept as"},
    {"far_year_in_zone", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Far\r\nDTSTART;TZID=Europe/Berlin:99990101T100000\r\n"
                                          "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "\"Far\": kept as"},
    {"unknown_zone", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Where\r\nDTSTART;TZID=Mars/Olympus:20260101T100000\r\n"
                                      "END:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "The time zone \"Mars/Olympus\" is not known"},
    {"bad_rrule", QByteArray(Head) + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Rule\r\nDTSTART:20260101T100000\r\n"
                                   "RRULE:FREQ=SOMETIMES;COUNT=x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     nullptr, "Imported 1 appointment and 0 tasks."},
};

void PrintTo(const TDamage& d, std::ostream* os) { *os << d.Name; }

class IcalDamageTest : public testing::TestWithParam<TDamage> {};

TEST_P(IcalDamageTest, ClearErrorOrBoundedResult) {
  const TDamage& d = GetParam();
  TPlanner p;
  const TqkIcalImportResult in = ImportIcal(d.Text, &p.Appts, &p.Tasks);
  const std::string summary = in.Summary.join('\n').toStdString();
  if (d.Error) {
    EXPECT_FALSE(in.Ok);
    EXPECT_TRUE(in.Error.contains(QLatin1String(d.Error))) << in.Error.toStdString();
    // A failed import adds no appointment and no series.
    EXPECT_EQ(p.Appts.Count() + p.Appts.Recurrences()->Count(), 0);
  } else {
    ASSERT_TRUE(in.Ok) << in.Error.toStdString();
    EXPECT_NE(summary.find(d.Summary), std::string::npos) << summary;
  }
  // Whatever was kept expands to a bounded number of dates.
  for (int i = 0; i < p.Appts.Recurrences()->Count(); ++i)
    EXPECT_LE(p.Appts.Recurrences()->Recurrence(i)->Pattern.Expand().Count(), MaxRecurrenceDates);
}

INSTANTIATE_TEST_SUITE_P(Files, IcalDamageTest, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

TEST(IcalDamageTest, UnboundedRuleIsCutToTheDateCap) {
  const QByteArray text = QByteArray(Head) +
                          "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Often\r\nDTSTART:20260101T100000\r\n"
                          "RRULE:FREQ=DAILY;BYHOUR=10\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  TPlanner p;
  TqkIcalImportOptions options;
  // A lower date cap keeps this quick. An endless daily rule with BYHOUR has no pattern, so it
  // becomes exactly 1000 custom dates.
  options.MaxDates = 1000;
  const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks, options);
  ASSERT_TRUE(in.Ok);
  ASSERT_EQ(p.Appts.Recurrences()->Count(), 1);
  EXPECT_EQ(p.Appts.Recurrences()->Recurrence(0)->Pattern.Expand().Count(), 1000);
  EXPECT_TRUE(in.Summary.join('\n').contains(QLatin1String("\"Often\": kept as 1000 custom dates (the rule repeats beyond")));
}

// Many sub-daily rules share one budget of rule steps: the file is read,
// and the rules met after it is spent keep their first date.
TEST(IcalDamageTest, ManyRulesShareOneBudget) {
  QByteArray text = Head;
  // Thirty endless SECONDLY rules. The shared step budget is spent by the 30th, so that rule keeps
  // only its first date, yet all 30 events are imported.
  for (int i = 0; i < 30; ++i)
    text += QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nSUMMARY:Tick %1\r\nDTSTART:20260101T100000\r\n"
                           "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n").arg(i).toUtf8();
  text += "END:VCALENDAR\r\n";
  TPlanner p;
  const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks);
  ASSERT_TRUE(in.Ok);
  EXPECT_EQ(in.Appointments, 30);
  EXPECT_TRUE(in.Summary.join('\n').contains(QLatin1String("\"Tick 29\": kept as 1 custom dates (the rule repeats beyond")))
      << in.Summary.join('\n').toStdString();
}

// Random damage to a good file never crashes: each one reads or says why not.
TEST(IcalDamageTest, RandomlyDamagedFilesNeverCrash) {
  const QByteArray good = ReadTestData("rfc5545.ics");
  ASSERT_FALSE(good.isEmpty());
  // A fixed seed gives the same 300 damaged files on every run.
  std::mt19937 rng(5545);
  for (int i = 0; i < 300; ++i) {
    QByteArray text = good;
    // Three kinds of damage in turn: cut the file at a random length, overwrite 8 random bytes
    // with random values, or insert an extreme BYSETPOS rule and an EXDATE that is no date at a
    // random offset.
    switch (i % 3) {
      case 0: text.truncate(static_cast<int>(rng() % text.size())); break;
      case 1:
        for (int k = 0; k < 8; ++k) text[static_cast<int>(rng() % text.size())] = static_cast<char>(rng() % 256);
        break;
      default: {
        const int at = static_cast<int>(rng() % text.size());
        text.insert(at, "RRULE:FREQ=YEARLY;BYSETPOS=-366;BYDAY=MO\r\nEXDATE:0\r\n");
      }
    }
    TPlanner p;
    const TqkIcalImportResult in = ImportIcal(text, &p.Appts, &p.Tasks);
    // Either outcome passes; a crash, or a failure without error text, does not.
    EXPECT_TRUE(in.Ok || !in.Error.isEmpty()) << "case " << i;
  }
}

}  // namespace
}  // namespace cal
