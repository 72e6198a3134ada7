// The database data action on real journal files (copies of the template):
// each verb's records, loading by overlap, series with their exceptions and
// deletions, and restarts (a new session on the same file).
#include "calendar/persistence/qkDBDataAction.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "calendar/model/qkDateList.h"
#include "calendar/persistence/qkPersistenceTestSupport.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;
using test::TJournalFile;
using test::TJournalSession;

// Exercises TqkDBDataAction against a journal file copied for each test, checking both the
// in-memory events it builds and the rows it leaves in the Events, Items and Recurs tables. The
// fixture owns the file and one TJournalSession on it; Restart swaps in a fresh session, so
// anything asserted after it must have come back from the file rather than from memory. Tests
// create events through session helpers (AddAppt, AddWeekly, Tasks().Add plus DoAfterCreate), edit
// them inside a TqkTrackingPause scope and then store them with an explicit davWrite. They read
// them back with Load over a day range and compare the result through Agenda or Listed. A few
// tests open a second session or data action on the same file to show how changes from elsewhere
// are refused or picked up by a refresh.
std::string S(const udb::TUdbTable& t, const char* field) { return t.FieldByName(field)->AsString(); }

class DBDataActionTest : public ::testing::Test {
protected:
  // The old session is destroyed before the new one is built, so no event list, table cursor or
  // cached record of the first session can leak into what the test sees next.
  void Restart() {
    Session.reset();
    Session = std::make_unique<TJournalSession>(File.Path);
  }
  // Short accessor used everywhere below; it dereferences Session, so it must not be called
  // between a reset and the next make_unique.
  TJournalSession& S1() { return *Session; }

  TJournalFile File;
  // File is declared before Session, so File.Path already holds the copied journal's path when
  // this initializer runs.
  std::unique_ptr<TJournalSession> Session = std::make_unique<TJournalSession>(File.Path);
};

// ---------------------------------------------------------------- single events

TEST_F(DBDataActionTest, CreateStoresTheEventFieldsAndOneDayEntry) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  ASSERT_NE(a, nullptr);
  udb::TUdbTable& ev = S1().Events;
  // One single event writes exactly one event record; the checks below read that record's fields
  // one by one.
  ASSERT_EQ(S1().Count(ev), 1);
  ev.First();
  EXPECT_EQ(S(ev, "EventID"), a->EventID().toStdString());
  EXPECT_EQ(S(ev, "ResourceID"), test::kResourceId);
  EXPECT_EQ(S(ev, "Subject"), "Dentist");
  EXPECT_EQ(ev.FieldByName("StartDate")->AsDateTime(), Day(2025, 1, 6));
  EXPECT_EQ(S(ev, "StartTime"), Hm(9).toStdString());
  EXPECT_EQ(S(ev, "EndTime"), Hm(10).toStdString());
  EXPECT_DOUBLE_EQ(ev.FieldByName("StartDateTime")->AsDateTime(), At(Day(2025, 1, 6), 9));
  EXPECT_DOUBLE_EQ(ev.FieldByName("EndDateTime")->AsDateTime(), At(Day(2025, 1, 6), 10));
  EXPECT_EQ(ev.FieldByName("DurationMinutes")->AsInteger(), 60);
  // An appointment is kind 0; the task test below expects 1 in the same field.
  EXPECT_EQ(ev.FieldByName("EventKind")->AsFloat(), 0);
  EXPECT_FALSE(ev.FieldByName("IsMasterRecurEvent")->AsBoolean());
  EXPECT_TRUE(ev.FieldByName("Visible")->AsBoolean());
  EXPECT_TRUE(ev.FieldByName("DueDate")->IsNull()) << "no date is stored as null";

  // A single event also gets exactly one day entry in Items, keyed by the same EventID and
  // ResourceID as its event record.
  udb::TUdbTable& it = S1().Items;
  ASSERT_EQ(S1().Count(it), 1);
  it.First();
  EXPECT_EQ(S(it, "EventID"), a->EventID().toStdString());
  EXPECT_EQ(S(it, "ResourceID"), test::kResourceId);
  EXPECT_EQ(it.FieldByName("EventDate")->AsDateTime(), Day(2025, 1, 6));
  EXPECT_EQ(it.FieldByName("EndDate")->AsDateTime(), Day(2025, 1, 6));
  EXPECT_FALSE(it.FieldByName("IsRecurring")->AsBoolean());
  // Only the length of the generated ItemID is checked, not its content.
  EXPECT_EQ(it.FieldByName("ItemID")->AsString().size(), 36u);
}

TEST_F(DBDataActionTest, EverythingCreatedReloadsAfterARestart) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  {
    TqkTrackingPause pause(a);
    a->SetLocation("Main Street");
    // The CRLF inside the notes must come back byte for byte after the restart.
    a->SetNotes("bring the card\r\nand the letter");
    a->SetPrivateEvent(true);
    a->Font().SetStyle(fsBold | fsStrikeOut);
    a->Font().SetSize(12);
    a->SetColor(0x123456);
  }
  ASSERT_TRUE(S1().Action.DataAction(a, davWrite));
  const QString id = a->EventID();
  Restart();
  ASSERT_TRUE(S1().Load(Day(2025, 1, 1), Day(2025, 1, 31)));
  ASSERT_EQ(S1().Appts().Count(), 1);
  TqkCustomEvent* b = S1().Appts().Event(0);
  EXPECT_EQ(b->EventID(), id);
  EXPECT_EQ(b->Subject(), "Dentist");
  EXPECT_EQ(b->Location(), "Main Street");
  EXPECT_EQ(b->Notes(), "bring the card\r\nand the letter");
  EXPECT_TRUE(b->PrivateEvent());
  EXPECT_EQ(b->Font().Style(), fsBold | fsStrikeOut);
  EXPECT_EQ(b->Font().Size(), 12);
  EXPECT_EQ(b->Color(), 0x123456);
  EXPECT_EQ(b->StartDateTime(), At(Day(2025, 1, 6), 9));
  EXPECT_EQ(b->EndDateTime(), At(Day(2025, 1, 6), 10));
  // No icon was set, so the loaded event must report -1.
  EXPECT_EQ(b->IconIndex(), -1);
  // The EventMap data set is positioned here but the style is read through S1().Events, so this
  // check depends on the two being the same table.
  S1().EventMap.DataSet()->First();
  // Bold plus strike-out is stored as the two letters "BS", one per style flag.
  EXPECT_EQ(S(S1().Events, "FontStyle"), "BS");
}

TEST_F(DBDataActionTest, AMovedEventIsFoundInTheRangeOfItsNewDayOnly) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  {
    TqkTrackingPause pause(a);
    // Both dates move together, so the event keeps its one-day length on the new day.
    a->SetStartDate(Day(2025, 1, 9));
    a->SetEndDate(Day(2025, 1, 9));
  }
  ASSERT_TRUE(S1().Action.DataAction(a, davWrite));
  // The write replaces the day entry rather than adding a second one for the new date.
  EXPECT_EQ(S1().Count(S1().Items), 1) << "the old day entry is replaced";
  Restart();
  S1().Load(Day(2025, 1, 9), Day(2025, 1, 9));
  EXPECT_EQ(S1().Agenda(), QStringList{"2025-01-09 09:00 Dentist"});
  S1().Load(Day(2025, 1, 6), Day(2025, 1, 6));
  // After the move, the old day's range must come back empty, which shows the loader follows the
  // day entry and not some leftover of the first date.
  EXPECT_TRUE(S1().Agenda().isEmpty());
}

TEST_F(DBDataActionTest, EventsAreLoadedByOverlapNotByStartDay) {
  // The conference runs from 10 to 12 March; the other two events sit one day before and one day
  // after it.
  S1().AddAppt(Day(2025, 3, 10), 9, 0, 17, 0, "Conference", Day(2025, 3, 12));
  S1().AddAppt(Day(2025, 3, 9), 9, 0, 10, 0, "Before");
  S1().AddAppt(Day(2025, 3, 13), 9, 0, 10, 0, "After");
  Restart();
  struct {
    base::TDateTime From, To;
    QStringList Expected;
  } cases[] = {
      {Day(2025, 3, 11), Day(2025, 3, 11), {"2025-03-10 09:00 Conference"}},
      {Day(2025, 3, 12), Day(2025, 3, 13), {"2025-03-10 09:00 Conference", "2025-03-13 09:00 After"}},
      {Day(2025, 3, 8), Day(2025, 3, 9), {"2025-03-09 09:00 Before"}},
      {Day(2025, 3, 14), Day(2025, 3, 31), {}},
  };
  for (const auto& c : cases) {
    S1().Load(c.From, c.To);
    // The From date labels a failing case in the test output.
    EXPECT_EQ(S1().Agenda(), c.Expected) << base::FormatIsoDate(c.From);
  }
}

TEST_F(DBDataActionTest, LoadingTwiceMakesNoDuplicates) {
  S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  Restart();
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 31));
  // A second load of the same range must replace the list contents, not add the stored event a
  // second time.
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 31));
  EXPECT_EQ(S1().Appts().Count(), 1);
}

TEST_F(DBDataActionTest, WritingAnEventDeletedElsewhereAnswersFalseAndChangesNothing) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  {
    // A second session on the same file, closed at the end of the block, deletes the appointment
    // behind the first session's back.
    TJournalSession other(File.Path);
    other.Load(Day(2025, 1, 6), Day(2025, 1, 6));
    ASSERT_TRUE(other.Appts().DeleteItem(other.Appts().Event(0), false, true));
  }
  {
    TqkTrackingPause pause(a);
    a->SetSubject("Changed");
  }
  // The first session still holds the event in memory; its write must fail rather than insert the
  // record again, and it must leave a reason in LastRefusal.
  EXPECT_FALSE(S1().Action.DataAction(a, davWrite));
  EXPECT_FALSE(S1().Action.LastRefusal().isEmpty());
  // Refresh makes the table show the file's current rows, so the zero counts prove that the failed
  // write re-created neither the event nor its day entry.
  S1().Events.Refresh();
  EXPECT_EQ(S1().Count(S1().Events), 0);
  EXPECT_EQ(S1().Count(S1().Items), 0);
}

TEST_F(DBDataActionTest, DeleteRemovesTheEventAndItsDayEntries) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  S1().AddAppt(Day(2025, 1, 7), 9, 0, 10, 0, "Other");
  // Deleting one event removes its event record and its day entry; the other appointment's rows
  // must stay.
  ASSERT_TRUE(S1().Appts().DeleteItem(a, false, true));
  EXPECT_EQ(S1().Count(S1().Events), 1);
  EXPECT_EQ(S1().Count(S1().Items), 1);
  S1().Items.First();
  EXPECT_EQ(S1().Items.FieldByName("EventDate")->AsDateTime(), Day(2025, 1, 7));
}

TEST_F(DBDataActionTest, ReadSelectAndKillEventItem) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  EXPECT_TRUE(S1().Action.DataAction(a, davSelect));
  {
    TqkTrackingPause pause(a);
    // The new subject is only in memory; no write follows.
    a->SetSubject("scratch");
  }
  // davRead overwrites the in-memory fields with the stored record, so the unsaved subject is
  // lost.
  ASSERT_TRUE(S1().Action.DataAction(a, davRead));
  EXPECT_EQ(a->Subject(), "Dentist");
  ASSERT_TRUE(S1().Action.DataAction(a, davKillEventItem));
  EXPECT_EQ(S1().Count(S1().Items), 0);
  EXPECT_FALSE(S1().Action.DataAction(a, davSelect)) << "davSelect asks for the day entry";
  EXPECT_EQ(S1().Count(S1().Events), 1);
}

TEST_F(DBDataActionTest, OverLongTextsAreCutToTheFieldOnWholeCharacters) {
  const QString subject = QString(74, QLatin1Char('x')) + QStringLiteral("éé");  // 78 bytes of UTF-8
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, subject);
  ASSERT_NE(a, nullptr);
  S1().Events.First();
  // The stored subject ends after the 74 ASCII characters: neither é nor any single byte of one is
  // kept.
  EXPECT_EQ(S1().Events.FieldByName("Subject")->AsString(), (QString(74, QLatin1Char('x'))).toStdString());
}

TEST_F(DBDataActionTest, TasksAreStoredWithEventKindOneAndDatedByTheirDueDate) {
  TqkTask* t = static_cast<TqkTask*>(S1().Tasks().Add());
  {
    TqkTrackingPause pause(t);
    t->SetSubject("File taxes");
    t->SetDueDate(Day(2025, 4, 15));
    t->SetPriority("High");
  }
  ASSERT_TRUE(S1().Tasks().DoAfterCreate(t));
  S1().Events.First();
  EXPECT_EQ(S1().Events.FieldByName("EventKind")->AsFloat(), 1);
  S1().Items.First();
  // A task's day entry takes its date from the due date, and its EndDate stays null.
  EXPECT_EQ(S1().Items.FieldByName("EventDate")->AsDateTime(), Day(2025, 4, 15));
  EXPECT_TRUE(S1().Items.FieldByName("EndDate")->IsNull());
  Restart();
  S1().Load(Day(2025, 4, 1), Day(2025, 4, 30));
  // After the restart the record loads into the task list only; the appointment list stays empty
  // although the range covers the due date.
  EXPECT_EQ(S1().Appts().Count(), 0);
  ASSERT_EQ(S1().Tasks().Count(), 1);
  EXPECT_EQ(S1().Tasks().Event(0)->Subject(), "File taxes");
  EXPECT_EQ(S1().Tasks().Event(0)->Priority(), "High");
}

// A resource without one of the two lists (the goals list has no
// appointments) gets from a load of every day exactly what the journal
// resource gets in that list, in the same order.
class TTasksOnlyResource : public TqkJournalResource {
public:
  using TqkJournalResource::TqkJournalResource;
  // Returning nullptr stands for a resource with no appointment list; the test below expects
  // LoadData to fill the task list alone.
  TqkAppointments* Appointments() const override { return nullptr; }
};
class TAppointmentsOnlyResource : public TqkJournalResource {
public:
  using TqkJournalResource::TqkJournalResource;
  // The same for a resource with no task list.
  TqkTasks* Tasks() const override { return nullptr; }
};

// Each event in list order: its id (a stored event's; an occurrence gets a
// new one at every load), subject and start.
QStringList Listed(const TqkCustomEvents& events) {
  QStringList out;
  for (int i = 0; i < events.Count(); ++i) {
    const TqkCustomEvent* e = events.Event(i);
    const TqkRecurrence* rec = e->Recurrence();
    // The master and its occurrences share one recurrence, but only the master carries the
    // recurrence's EventID, so a different id marks an occurrence.
    const bool occurrence = rec && rec->EventID != e->EventID();
    // Occurrence ids change on every load, so they are replaced by a fixed word so lists from two
    // loads can be compared; six decimals keep the time of day in the start value.
    out << (occurrence ? QStringLiteral("occurrence") : e->EventID()) + " " + e->Subject() + " " +
               QString::number(e->StartDateTime(), 'f', 6);
  }
  return out;
}

TEST_F(DBDataActionTest, AResourceWithOneListLoadsWhatTheJournalResourceLoadsInThatList) {
  // Ninety appointments, one every third day from 1 January 2024.
  for (int i = 0; i < 90; ++i)
    ASSERT_NE(S1().AddAppt(Day(2024, 1, 1) + i * 3, 9, 0, 10, 0, QStringLiteral("Appointment %1").arg(i)), nullptr);
  // A Monday and Wednesday series with a zero count and an end day; the two days after the end day
  // are passed the same way as in the other AddWeekly calls.
  ASSERT_NE(S1().AddWeekly(Day(2024, 2, 5), WeekDayBit(dcMonday) | WeekDayBit(dcWednesday), 7, 8, "Series", 0, Day(2024, 12, 31), Day(2024, 2, 1),
                           Day(2024, 2, 4)),
            nullptr);
  for (int i = 0; i < 4; ++i) {
    TqkTask* t = static_cast<TqkTask*>(S1().Tasks().Add());
    {
      TqkTrackingPause pause(t);
      t->SetSubject(QStringLiteral("Goal %1").arg(i));
      // Four goals due 40 days apart, starting on 1 March 2024.
      t->SetDueDate(Day(2024, 3, 1) + i * 40);
    }
    ASSERT_TRUE(S1().Tasks().DoAfterCreate(t));
  }
  Restart();
  // The range runs from 1 up to the end of 2030, so every date stored above falls inside it.
  const base::TDateTime from = 1, to = Day(2030, 12, 31);
  ASSERT_TRUE(S1().Load(from, to));
  const QStringList appointments = Listed(S1().Appts()), tasks = Listed(S1().Tasks());
  ASSERT_EQ(tasks.size(), 4);
  // More than 90 appointments, because the series' occurrences come on top of the single
  // appointments.
  ASSERT_GT(appointments.size(), 90);

  TTasksOnlyResource goals(QString::fromLatin1(test::kResourceId), "Journal");
  goals.SetServices(S1().Services);
  goals.SetDataAction(&S1().Action);
  TqkResourceList goalsList;
  goalsList.Items.push_back(&goals);
  ASSERT_TRUE(S1().Action.LoadData(&goalsList, from, to));
  EXPECT_EQ(Listed(*goals.Tasks()), tasks);

  TAppointmentsOnlyResource calendar(QString::fromLatin1(test::kResourceId), "Journal");
  calendar.SetServices(S1().Services);
  calendar.SetDataAction(&S1().Action);
  TqkResourceList calendarList;
  calendarList.Items.push_back(&calendar);
  ASSERT_TRUE(S1().Action.LoadData(&calendarList, from, to));
  EXPECT_EQ(Listed(*calendar.Appointments()), appointments);
  // LoadData was handed two other resource lists, so the session's own list is set back, and the
  // stack resources drop their link to the action before they are destroyed.
  S1().Action.SetResources(&S1().Resources);
  goals.SetDataAction(nullptr);
  calendar.SetDataAction(nullptr);
}

// Records written by others (the per-user module's placeholder, earlier
// builds) leave fields null: EventKind null is an appointment, Visible
// false hides it, an item without a date loads whatever the range.
TEST_F(DBDataActionTest, RecordsWithNullFieldsLoadWithTheEventDefaults) {
  udb::TUdbTable& ev = S1().Events;
  // This record is written straight into the table, so EventKind, DurationMinutes and the
  // date-time fields stay null.
  ev.Append();
  ev.FieldByName("EventID")->SetAsString("PLACEHOLDER");
  ev.FieldByName("ResourceID")->SetAsString(test::kResourceId);
  ev.FieldByName("Subject")->SetAsString("Fake Appointment");
  ev.FieldByName("StartDate")->SetAsDateTime(Day(2025, 2, 3));
  ev.FieldByName("StartTime")->SetAsString(Hm(1).toStdString());
  ev.FieldByName("EndDate")->SetAsDateTime(Day(2025, 2, 3));
  ev.FieldByName("EndTime")->SetAsString(Hm(1, 15).toStdString());
  // Visible is the one field set to false on purpose; the loaded event must stay hidden, not come
  // back with the default.
  ev.FieldByName("Visible")->SetAsBoolean(false);
  ev.Post();
  // The second record has no StartDate or EndDate at all, only a start time.
  ev.Append();
  ev.FieldByName("EventID")->SetAsString("UNDATED");
  ev.FieldByName("ResourceID")->SetAsString(test::kResourceId);
  ev.FieldByName("Subject")->SetAsString("Someday");
  ev.FieldByName("StartTime")->SetAsString(Hm(8).toStdString());
  ev.Post();
  udb::TUdbTable& it = S1().Items;
  for (const char* id : {"PLACEHOLDER", "UNDATED"}) {
    it.Append();
    it.FieldByName("ItemID")->SetAsString(std::string("I-") + id);
    it.FieldByName("EventID")->SetAsString(id);
    it.FieldByName("ResourceID")->SetAsString(test::kResourceId);
    // Only the placeholder's day entry gets a date; the entry for "UNDATED" stays dateless.
    if (std::string(id) == "PLACEHOLDER") it.FieldByName("EventDate")->SetAsDateTime(Day(2025, 2, 3));
    it.Post();
  }
  S1().Load(Day(2025, 2, 3), Day(2025, 2, 3));
  // Both load for 3 February: the placeholder by its date, the undated one because it has no date
  // to fall outside the range.
  ASSERT_EQ(S1().Appts().Count(), 2);
  TqkCustomEvent* placeholder = S1().Appts().FindByID("PLACEHOLDER");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_FALSE(placeholder->Visible());
  EXPECT_EQ(placeholder->IconIndex(), -1);
  // A range years away still brings back the undated record, and only that one.
  S1().Load(Day(2030, 1, 1), Day(2030, 1, 1));
  ASSERT_EQ(S1().Appts().Count(), 1);
  EXPECT_EQ(S1().Appts().Event(0)->Subject(), "Someday");
}

TEST_F(DBDataActionTest, ItemsOfOtherResourcesAreNotLoaded) {
  S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Mine");
  S1().Items.First();
  // Only the day entry is moved to another resource; the event record still names the test
  // resource.
  S1().Items.Edit();
  S1().Items.FieldByName("ResourceID")->SetAsString("SOMEONE-ELSE");
  S1().Items.Post();
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 31));
  // The loader selects by the day entry's ResourceID, so the event is no longer found.
  EXPECT_EQ(S1().Appts().Count(), 0);
}

// ---------------------------------------------------------------- series

constexpr std::uint8_t kMoWe = WeekDayBit(dcMonday) | WeekDayBit(dcWednesday);

TEST_F(DBDataActionTest, ASeriesIsOneMasterOneRecurrenceRecordAndOneRecurringDayEntry) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 12, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  ASSERT_NE(rec, nullptr);
  // A series is stored as one master event, one recurrence record and one day entry, not one
  // record per date.
  EXPECT_EQ(S1().Count(S1().Events), 1);
  EXPECT_EQ(S1().Count(S1().Recurs), 1);
  ASSERT_EQ(S1().Count(S1().Items), 1);
  S1().Events.First();
  EXPECT_TRUE(S1().Events.FieldByName("IsMasterRecurEvent")->AsBoolean());
  EXPECT_EQ(S(S1().Events, "RecurrenceID"), rec->RecurrenceID.toStdString());
  S1().Items.First();
  EXPECT_TRUE(S1().Items.FieldByName("IsRecurring")->AsBoolean());
  S1().Recurs.First();
  udb::TUdbTable& r = S1().Recurs;
  EXPECT_EQ(S(r, "EventID"), rec->EventID.toStdString());
  EXPECT_EQ(r.FieldByName("Rule")->AsInteger(), rrWeekly);
  // The weekday mask is stored as weekday codes separated by a space.
  EXPECT_EQ(S(r, "Modifier"), "MO WE");
  EXPECT_DOUBLE_EQ(r.FieldByName("StartDate")->AsDateTime(), At(Day(2025, 1, 6), 9)) << "the time survives";
  // The recurrence's end holds the series' last day combined with the end time of each occurrence.
  EXPECT_DOUBLE_EQ(r.FieldByName("EndDate")->AsDateTime(), At(Day(2025, 12, 31), 10));

  Restart();
  S1().Load(Day(2025, 6, 1), Day(2025, 6, 8));
  // 1 to 8 June 2025 holds one Monday (the 2nd) and one Wednesday (the 4th); each is built from
  // the stored rule.
  EXPECT_EQ(S1().Agenda(), (QStringList{"2025-06-02 09:00 Gym", "2025-06-04 09:00 Gym"}));
  // The recurrence rebuilt from the file keeps the start time and the weekday text.
  TqkRecurrence* loaded = S1().Appts().Recurrences()->Recurrence(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Pattern.StartDate, At(Day(2025, 1, 6), 9));
  EXPECT_EQ(loaded->Pattern.Modifier, "MO WE");
}

TEST_F(DBDataActionTest, ASeriesEndedByACountIsLoadedInsideItsDatesOnly) {
  // Ten dates: 2025-01-06 .. 2025-02-05 (Mondays and Wednesdays).
  ASSERT_NE(S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Course", 10, 0, Day(2025, 1, 1), Day(2025, 1, 5)),
            nullptr);
  S1().Items.First();
  // With a count the day entry runs from the first date to the last one the count reaches: ten
  // Mondays and Wednesdays from 6 January end on 5 February.
  EXPECT_EQ(S1().Items.FieldByName("EventDate")->AsDateTime(), Day(2025, 1, 6));
  EXPECT_EQ(S1().Items.FieldByName("EndDate")->AsDateTime(), Day(2025, 2, 5)) << "the entry spans the series";
  Restart();
  // The week from 3 February holds the ninth and tenth dates, the last ones of the series.
  S1().Load(Day(2025, 2, 3), Day(2025, 2, 9));
  EXPECT_EQ(S1().Agenda(), (QStringList{"2025-02-03 09:00 Course", "2025-02-05 09:00 Course"}));
  // The next week comes after the tenth date, so nothing loads even though the rule alone would go
  // on.
  S1().Load(Day(2025, 2, 10), Day(2025, 2, 16));
  EXPECT_TRUE(S1().Agenda().isEmpty());
}

// A month of a mixed journal: what the load makes, and every mapped property
// of each loaded event the same as reading that event alone (davRead, which
// looks its fields up afresh) gives.
TEST_F(DBDataActionTest, AMonthLoadReadsEachEventAsReadingItAloneDoes) {
  // Each hidden placeholder runs from 1:00 to 1:15 and is made invisible inside the pause; the
  // lambda stores nothing itself.
  auto hidden = [&](base::TDateTime day, const QString& subject) {
    TqkAppointment* a = S1().AddAppt(day, 1, 0, 1, 15, subject);
    TqkTrackingPause pause(a);
    a->SetVisible(false);
    return a;
  };
  ASSERT_NE(hidden(Day(2025, 3, 10), "Placeholder in March"), nullptr);
  ASSERT_NE(hidden(Day(2025, 2, 10), "Placeholder in February"), nullptr);
  // The two placeholders are the only appointments added so far, so the list's first two entries
  // are taken to be them and written here.
  ASSERT_TRUE(S1().Action.DataAction(S1().Appts().Event(0), davWrite));
  ASSERT_TRUE(S1().Action.DataAction(S1().Appts().Event(1), davWrite));
  TqkAppointment* styled = S1().AddAppt(Day(2025, 3, 4), 9, 30, 11, 0, "Styled");
  {
    TqkTrackingPause pause(styled);
    styled->SetLocation("Room 4");
    styled->SetNotes("first line\r\nsecond line");
    styled->Font().SetStyle(fsItalic | fsUnderline);
    styled->Font().SetSize(14);
    styled->Font().SetColor(0x00FF00);
    styled->SetColor(0x336699);
    styled->SetReminder(true);
  }
  ASSERT_TRUE(S1().Action.DataAction(styled, davWrite));
  TqkAppointment* allDay = S1().AddAppt(Day(2025, 3, 20), 0, 0, 0, 0, "Holiday");
  {
    TqkTrackingPause pause(allDay);
    allDay->SetAllDay(true);
  }
  ASSERT_TRUE(S1().Action.DataAction(allDay, davWrite));
  // Runs from 26 February 18:00 to 2 March 10:00, so it overlaps March only by its end.
  ASSERT_NE(S1().AddAppt(Day(2025, 2, 26), 18, 0, 10, 0, "Trip into March", Day(2025, 3, 2)), nullptr);
  // Ends on 27 February, so the March load must leave it out, just as it leaves out "April".
  ASSERT_NE(S1().AddAppt(Day(2025, 2, 3), 8, 0, 9, 0, "February only", Day(2025, 2, 27)), nullptr);
  ASSERT_NE(S1().AddAppt(Day(2025, 4, 1), 8, 0, 9, 0, "April"), nullptr);
  // Series: across the month, ended by a count before it, ended by a date
  // before it, starting after it.
  ASSERT_NE(S1().AddWeekly(Day(2025, 1, 6), kMoWe, 7, 8, "Across", 0, Day(2025, 5, 31), Day(2025, 1, 1),
                           Day(2025, 1, 5)),
            nullptr);
  // Six dates from 6 January run out on 22 January, long before March.
  ASSERT_NE(S1().AddWeekly(Day(2025, 1, 6), kMoWe, 12, 13, "By count", 6, 0, Day(2025, 1, 1), Day(2025, 1, 5)),
            nullptr);
  ASSERT_NE(S1().AddWeekly(Day(2025, 1, 6), kMoWe, 14, 15, "By date", 0, Day(2025, 2, 26), Day(2025, 1, 1),
                           Day(2025, 1, 5)),
            nullptr);
  // Three dates from Monday 24 March: the 24th, the 26th and the 31st, which is why exactly three
  // "Late start" lines are expected.
  ASSERT_NE(S1().AddWeekly(Day(2025, 3, 24), kMoWe, 16, 17, "Late start", 3, 0, Day(2025, 3, 1), Day(2025, 3, 2)),
            nullptr);
  Restart();

  ASSERT_TRUE(S1().Load(Day(2025, 3, 1), Day(2025, 3, 31)));
  QStringList expected = {"2025-02-26 18:00 Trip into March", "2025-03-04 09:30 Styled",
                          "2025-03-20 00:00 Holiday"};
  // Every Monday and Wednesday of March 2025; the arg call pads the day to two digits.
  for (int day : {3, 5, 10, 12, 17, 19, 24, 26, 31}) expected << QStringLiteral("2025-03-%1 07:00 Across").arg(day, 2, 10, QChar('0'));
  expected << "2025-03-24 16:00 Late start" << "2025-03-26 16:00 Late start" << "2025-03-31 16:00 Late start";
  // The expected list is sorted before the comparison, in line with the order of Agenda's lines.
  expected.sort();
  EXPECT_EQ(S1().Agenda(), expected);
  bool placeholder = false;
  for (int i = 0; i < S1().Appts().Count(); ++i) placeholder |= S1().Appts().Event(i)->Subject() == "Placeholder in March";
  // The hidden March placeholder is missing from the expected Agenda lines yet is found in the
  // appointment list, so it is loaded but left out of Agenda.
  EXPECT_TRUE(placeholder) << "the hidden placeholder of the month is loaded";

  // Each stored event (masters and singles) read alone compares equal.
  int compared = 0;
  for (int i = 0; i < S1().Appts().Count(); ++i) {
    TqkCustomEvent* loaded = S1().Appts().Event(i);
    // Occurrences have no record of their own, so only singles and masters are read back alone.
    if (TqkRecurrence* rec = loaded->Recurrence(); rec && rec->EventID != loaded->EventID()) continue;
    // A blank appointment that carries only the id; davRead then fills every field from the stored
    // record.
    TqkAppointment* alone = S1().Appts().NewAppointment();
    {
      TqkTrackingPause pause(alone);
      alone->SetEventID(loaded->EventID());
    }
    ASSERT_TRUE(S1().Action.DataAction(alone, davRead)) << loaded->Subject().toStdString();
    // Every property named in the event mapping must agree between the loaded event and the one
    // read alone; the font's parts are checked separately afterwards.
    for (const TqkMappedField& item : S1().EventMap.MappedFields())
      EXPECT_EQ(loaded->PropValue(item.PropName), alone->PropValue(item.PropName))
          << loaded->Subject().toStdString() << " " << item.PropName.toStdString();
    EXPECT_EQ(loaded->Font().Style(), alone->Font().Style());
    EXPECT_EQ(loaded->Font().Size(), alone->Font().Size());
    EXPECT_EQ(loaded->Font().Color(), alone->Font().Color());
    // The temporary event is removed again so it cannot disturb the loop over the list.
    S1().Appts().RemoveEvent(alone);
    ++compared;
  }
  // Six stored events overlap March: the March placeholder, "Styled", "Holiday", the trip, and the
  // masters of "Across" and "Late start".
  EXPECT_GE(compared, 6);
}

TEST_F(DBDataActionTest, AnOccurrenceChangedAloneBecomesAStoredExceptionThatSurvivesARestart) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  TqkCustomEvent* occ = nullptr;
  for (TqkCustomEvent* e : rec->Occurrences())
    if (e->StartDate() == Day(2025, 1, 15)) occ = e;
  ASSERT_NE(occ, nullptr);
  // This editing sequence marks a change to one occurrence; the new subject turns that occurrence
  // into an exception.
  ASSERT_TRUE(occ->SetEditing(true));
  occ->SetState(isEdit);
  ASSERT_TRUE(occ->SetSubject("Swim"));
  occ->SetState(isBrowse);
  occ->SetEditing(false);
  // The exception gets its own event record next to the master's.
  ASSERT_EQ(S1().Count(S1().Events), 2);
  S1().Events.Locate("EventID", {occ->EventID().toStdString()}, 0);
  // The changed field names are kept as text, each preceded by a space.
  EXPECT_EQ(S(S1().Events, "ExceptionFields"), " Subject");
  EXPECT_EQ(S(S1().Events, "RecurrenceID"), rec->RecurrenceID.toStdString());
  EXPECT_FALSE(S1().Events.FieldByName("IsMasterRecurEvent")->AsBoolean());
  S1().Recurs.First();
  // The recurrence record also lists the exception's day among its except dates.
  EXPECT_EQ(DateListFromText(QString::fromStdString(S(S1().Recurs, "ExceptDates"))),
            TqkDateList{static_cast<TqkDay>(Day(2025, 1, 15))});

  Restart();
  S1().Load(Day(2025, 1, 13), Day(2025, 1, 19));
  // 13 January is still built from the rule, while 15 January comes back from the exception with
  // its own subject.
  EXPECT_EQ(S1().Agenda(), (QStringList{"2025-01-13 09:00 Gym", "2025-01-15 09:00 Swim"}));
}

TEST_F(DBDataActionTest, DeletingOneOccurrenceStaysDeletedAfterARestart) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  TqkCustomEvent* occ = nullptr;
  for (TqkCustomEvent* e : rec->Occurrences())
    if (e->StartDate() == Day(2025, 1, 13)) occ = e;
  ASSERT_NE(occ, nullptr);
  // The answer is set before DeleteItem asks which part of the series to delete.
  S1().Prompt.AnswerChoice(0);  // this occurrence
  ASSERT_TRUE(S1().Appts().DeleteItem(occ, false, true));
  Restart();
  S1().Load(Day(2025, 1, 13), Day(2025, 1, 19));
  // Only the Wednesday of that week remains; the deleted Monday does not come back from the rule.
  EXPECT_EQ(S1().Agenda(), (QStringList{"2025-01-15 09:00 Gym"}));
}

TEST_F(DBDataActionTest, DeletingTheSeriesLeavesNoRecordBehind) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  S1().AddAppt(Day(2025, 1, 7), 9, 0, 10, 0, "Unrelated");
  // An exception and a deleted occurrence first.
  TqkCustomEvent* occ = nullptr;
  for (TqkCustomEvent* e : rec->Occurrences())
    if (e->StartDate() == Day(2025, 1, 15)) occ = e;
  ASSERT_TRUE(occ->SetEditing(true));
  occ->SetState(isEdit);
  ASSERT_TRUE(occ->SetLocation("Pool"));
  occ->SetState(isBrowse);
  occ->SetEditing(false);
  // The master, the unrelated event and the new exception make three event records.
  ASSERT_EQ(S1().Count(S1().Events), 3);

  Restart();
  // The occurrence chosen below comes from a fresh load, so the series is deleted from what the
  // file holds.
  S1().Load(Day(2025, 1, 13), Day(2025, 1, 19));
  TqkCustomEvent* any = nullptr;
  for (int i = 0; i < S1().Appts().Count(); ++i)
    if (S1().Appts().Event(i)->Subject() == "Gym" && S1().Appts().Event(i)->StartDate() == Day(2025, 1, 13))
      any = S1().Appts().Event(i);
  ASSERT_NE(any, nullptr);
  S1().Prompt.AnswerChoice(1);  // the series
  ASSERT_TRUE(S1().Appts().DeleteItem(any, false, true));
  // Only the unrelated event and its day entry are left; the exception goes with the master and
  // the recurrence record.
  EXPECT_EQ(S1().Count(S1().Events), 1);
  EXPECT_EQ(S1().Count(S1().Items), 1);
  EXPECT_EQ(S1().Count(S1().Recurs), 0);
  Restart();
  S1().Load(Day(2025, 1, 1), Day(2025, 3, 31));
  EXPECT_EQ(S1().Agenda(), QStringList{"2025-01-07 09:00 Unrelated"});
}

// A plain occurrence has no record of its own: asking for it must never
// reach the master's record (or an exception's).
TEST_F(DBDataActionTest, APlainOccurrenceNeverStandsForTheMastersRecord) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  TqkCustomEvent* occ = nullptr;
  for (TqkCustomEvent* e : rec->Occurrences())
    if (e->StartDate() == Day(2025, 1, 20)) occ = e;
  ASSERT_NE(occ, nullptr);
  // Read, select and delete on a plain occurrence all fail instead of acting on the master's
  // record.
  EXPECT_FALSE(S1().Action.DataAction(occ, davDelete));
  EXPECT_FALSE(S1().Action.DataAction(occ, davRead));
  EXPECT_FALSE(S1().Action.DataAction(occ, davSelect));
  EXPECT_TRUE(S1().Action.DataAction(occ, davKillEventItem)) << "nothing of its own to delete";
  EXPECT_EQ(S1().Count(S1().Events), 1);
  EXPECT_EQ(S1().Count(S1().Items), 1);
  // None of the calls above removed a row.
  EXPECT_EQ(S1().Count(S1().Recurs), 1);
}

TEST_F(DBDataActionTest, CreatingAnExistingMasterAgainUpdatesItsRecurrenceRecord) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  TqkCustomEvent* master = S1().Appts().FindByID(rec->EventID);
  ASSERT_NE(master, nullptr);
  // The pattern changes only in memory before davCreate is called again for the stored master.
  rec->Pattern.Interval = 2;
  ASSERT_TRUE(S1().Action.DataAction(master, davCreate));
  // The repeated create must update the existing rows; the counts show no second master, day entry
  // or recurrence record.
  EXPECT_EQ(S1().Count(S1().Events), 1);
  EXPECT_EQ(S1().Count(S1().Items), 1);
  ASSERT_EQ(S1().Count(S1().Recurs), 1);
  S1().Recurs.First();
  EXPECT_EQ(S1().Recurs.FieldByName("Interval")->AsInteger(), 2);
}

TEST_F(DBDataActionTest, ASeriesWhoseMasterLiesBeforeTheRangeIsLoaded) {
  // The master lies in 2020 and the series runs to the end of 2030.
  ASSERT_NE(S1().AddWeekly(Day(2020, 1, 6), kMoWe, 7, 8, "Run", 0, Day(2030, 12, 31), Day(2020, 1, 1),
                           Day(2020, 1, 31)),
            nullptr);
  Restart();
  S1().Load(Day(2027, 9, 6), Day(2027, 9, 6));
  // The day entry spans the series, so a range years after the master's own date still finds it.
  EXPECT_EQ(S1().Agenda(), QStringList{"2027-09-06 07:00 Run"});
}

// Series entries written without an end (by earlier builds) reach every
// range from their first day on.
TEST_F(DBDataActionTest, ASeriesEntryWithoutAnEndIsTakenForEveryLaterRange) {
  ASSERT_NE(S1().AddWeekly(Day(2025, 1, 6), kMoWe, 7, 8, "Run", 0, Day(2030, 12, 31), Day(2025, 1, 1),
                           Day(2025, 1, 31)),
            nullptr);
  S1().Items.First();
  S1().Items.Edit();
  // Clearing EndDate leaves a series entry with only its first day.
  S1().Items.FieldByName("EndDate")->Clear();
  S1().Items.Post();
  Restart();
  S1().Load(Day(2029, 3, 5), Day(2029, 3, 5));
  EXPECT_EQ(S1().Agenda(), QStringList{"2029-03-05 07:00 Run"});
  // An entry without an end still has a first day, so ranges before it stay empty.
  S1().Load(Day(2024, 12, 30), Day(2024, 12, 31));
  EXPECT_TRUE(S1().Agenda().isEmpty());
}

TEST_F(DBDataActionTest, RemoveRecurTurnsTheSeriesIntoOneSingleEvent) {
  TqkRecurrence* rec = S1().AddWeekly(Day(2025, 1, 6), kMoWe, 9, 10, "Gym", 0, Day(2025, 3, 31),
                                      Day(2025, 1, 1), Day(2025, 1, 31));
  const QString masterId = rec->EventID;
  TqkCustomEvent* occ = nullptr;
  for (TqkCustomEvent* e : rec->Occurrences())
    if (e->StartDate() == Day(2025, 1, 20)) occ = e;
  // The occurrence on 20 January takes over the series; the false argument is passed as is.
  ASSERT_TRUE(S1().Appts().Recurrences()->RemoveRecurrence(rec, occ, false));
  // The remaining single event keeps the master's id rather than the occurrence's.
  EXPECT_EQ(occ->EventID(), masterId);
  EXPECT_EQ(S1().Count(S1().Recurs), 0);
  ASSERT_EQ(S1().Count(S1().Events), 1);
  S1().Events.First();
  // The event record loses its recurrence link and master flag and moves to the occurrence's day,
  // and its day entry stops being recurring.
  EXPECT_TRUE(S1().Events.FieldByName("RecurrenceID")->IsNull());
  EXPECT_FALSE(S1().Events.FieldByName("IsMasterRecurEvent")->AsBoolean());
  EXPECT_EQ(S1().Events.FieldByName("StartDate")->AsDateTime(), Day(2025, 1, 20));
  ASSERT_EQ(S1().Count(S1().Items), 1);
  S1().Items.First();
  EXPECT_EQ(S1().Items.FieldByName("EventDate")->AsDateTime(), Day(2025, 1, 20));
  EXPECT_FALSE(S1().Items.FieldByName("IsRecurring")->AsBoolean());
}

// ---------------------------------------------------------------- the component

TEST_F(DBDataActionTest, EmptyTrueAndFalseValuesAreIgnored) {
  // Empty variants are not accepted, so the action keeps true and false as its defaults.
  S1().Action.SetValueTrue(base::TVariant());
  S1().Action.SetValueFalse(base::TVariant());
  EXPECT_EQ(S1().Action.ValueTrue(), base::TVariant(true));
  EXPECT_EQ(S1().Action.ValueFalse(), base::TVariant(false));
}

TEST_F(DBDataActionTest, RequestHooksBracketTheOutermostRequestOnly) {
  QStringList log;
  S1().Action.OnRequestStarted = [&](TqkDBDataAction&) { log << "start"; };
  S1().Action.OnRequestFinished = [&](TqkDBDataAction&) { log << "finish"; };
  S1().Action.OnAfterSaveObject = [&](TqkDBDataAction&, udb::TDataSet&) { log << "saved"; };
  S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  // AddAppt's one request saves twice, and the start and finish hooks fire once around both saves.
  EXPECT_EQ(log, (QStringList{"start", "saved", "saved", "finish"}));
  log.clear();
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 2));
  // A load saves nothing but is still bracketed by one start and one finish.
  EXPECT_EQ(log, (QStringList{"start", "finish"}));
}

// Another planner on the same tables (a second data action and resource)
// stores an appointment in the loaded range; a refresh shows it.
TEST_F(DBDataActionTest, RefreshLoadsTheLoadedRangeAgain) {
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 31));
  EXPECT_TRUE(S1().Agenda().isEmpty());
  {
    // A second data action on the session's own three maps writes to the same tables as the first.
    TqkDBDataAction action;
    action.AddLink(&S1().EventMap);
    action.AddLink(&S1().ItemMap);
    action.AddLink(&S1().RecurMap);
    TqkJournalResource other(QString::fromLatin1(test::kResourceId), QStringLiteral("Other"));
    other.SetDataAction(&action);
    TqkAppointment* a = other.Appointments()->NewAppointment();
    {
      TqkTrackingPause pause(a);
      a->SetStartDate(Day(2025, 1, 20));
      a->SetStartTime(Hm(14));
      a->SetEndDate(Day(2025, 1, 20));
      a->SetEndTime(Hm(15));
      a->SetSubject("Call");
    }
    ASSERT_TRUE(other.Appointments()->DoAfterCreate(a));
    // The stack resource drops its link before the local action is destroyed.
    other.SetDataAction(nullptr);
  }
  // The first session shows nothing until it is asked to refresh.
  EXPECT_TRUE(S1().Agenda().isEmpty());
  ASSERT_TRUE(S1().Action.DataAction(&S1().Appts(), davRefresh));
  EXPECT_EQ(S1().Agenda(), QStringList{"2025-01-20 14:00 Call"});
}

// Another connection to the same journal file (a second window or program)
// adds, moves and deletes appointments while this planner has its tables
// open and loaded; each refresh shows the file as it is, with either
// refresh method.
TEST_F(DBDataActionTest, RefreshShowsWhatAnotherConnectionStored) {
  // Each refresh method gets its own fresh file and sessions, so rows from the first pass cannot
  // reach the second.
  for (TqkRefreshMethod method : {jrmCloseOpen, jrmDataSetRefresh}) {
    SCOPED_TRACE(method == jrmCloseOpen ? "close and open" : "dataset refresh");
    TJournalFile file;
    TJournalSession me(file.Path);
    me.Action.RefreshMethod = method;
    me.AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
    me.Load(Day(2025, 1, 1), Day(2025, 1, 31));
    ASSERT_EQ(me.Agenda(), QStringList{"2025-01-06 09:00 Dentist"});

    TJournalSession other(file.Path);
    other.Load(Day(2025, 1, 1), Day(2025, 1, 31));
    ASSERT_EQ(other.Agenda(), QStringList{"2025-01-06 09:00 Dentist"}) << "the other connection sees this one's";
    TqkAppointment* call = other.AddAppt(Day(2025, 1, 20), 14, 0, 15, 0, "Call");
    ASSERT_NE(call, nullptr);
    // This session refreshes after the other connection has stored its call.
    ASSERT_TRUE(me.Action.DataAction(&me.Appts(), davRefresh));
    EXPECT_EQ(me.Agenda(), (QStringList{"2025-01-06 09:00 Dentist", "2025-01-20 14:00 Call"}));

    // Moved to another day, then the first one deleted, by the other connection.
    {
      TqkTrackingPause pause(call);
      call->SetStartDate(Day(2025, 1, 21));
      call->SetEndDate(Day(2025, 1, 21));
    }
    // The other connection moves the call and then deletes the dentist appointment.
    ASSERT_TRUE(other.Action.DataAction(call, davWrite));
    for (int i = 0; i < other.Appts().Count(); ++i)
      if (other.Appts().Event(i)->Subject() == "Dentist") {
        ASSERT_TRUE(other.Action.DataAction(other.Appts().Event(i), davDelete));
        break;
      }
    ASSERT_TRUE(me.Action.DataAction(&me.Appts(), davRefresh));
    EXPECT_EQ(me.Agenda(), QStringList{"2025-01-21 14:00 Call"});
    // After the refresh this session's own Events table also shows one record, not only its event
    // list.
    EXPECT_EQ(me.Count(me.Events), 1);

    // And the other way round: what this planner stores after the refresh
    // reaches the other connection.
    me.AddAppt(Day(2025, 1, 22), 8, 0, 9, 0, "Run");
    // The exchange works in the other direction too: the other connection refreshes and sees what
    // this session stored.
    ASSERT_TRUE(other.Action.DataAction(&other.Appts(), davRefresh));
    EXPECT_EQ(other.Agenda(), (QStringList{"2025-01-21 14:00 Call", "2025-01-22 08:00 Run"}));
  }
}

TEST_F(DBDataActionTest, AHandlerMayTakeOverDeletions) {
  TqkAppointment* a = S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  QStringList asked;
  S1().Action.OnDeleteRecordSet = [&](TqkDBDataAction&, udb::TDataSet& dataSet, TqkDataActionVerb verb,
                                      const QString& fields, const QString&, const std::vector<base::TVariant>&,
                                      bool& handled) {
    asked << QString::fromLatin1(DataActionVerbName(verb)) + " " + fields;
    // Setting handled tells the action that the handler has done the deletion itself.
    handled = true;
  };
  ASSERT_TRUE(S1().Action.DataAction(a, davKillEventItem));
  // The handler is asked once, with the verb and the key fields that identify the day entry.
  EXPECT_EQ(asked, QStringList{"davKillEventItem EventID;EventDate"});
  // The kill still succeeds, but the row stays, because the handler did not delete it.
  EXPECT_EQ(S1().Count(S1().Items), 1) << "the handler deleted nothing";
}

TEST_F(DBDataActionTest, NothingIsWrittenBackWhileLoading) {
  S1().AddAppt(Day(2025, 1, 6), 9, 0, 10, 0, "Dentist");
  int saves = 0;
  S1().Action.OnAfterSaveObject = [&](TqkDBDataAction&, udb::TDataSet&) { ++saves; };
  S1().Load(Day(2025, 1, 1), Day(2025, 1, 31));
  // Loading builds events from records without firing any save.
  EXPECT_EQ(saves, 0);
}

TEST_F(DBDataActionTest, TheFirstRecurrenceModelKeepsEveryEventInTheEventsTable) {
  Session.reset();
  // In the per-event model the session is built with rdmRecordPerEvent, and no day entries are
  // written.
  Session = std::make_unique<TJournalSession>(File.Path, rdmRecordPerEvent);
  S1().AddAppt(Day(2025, 3, 10), 9, 0, 17, 0, "Conference", Day(2025, 3, 12));
  EXPECT_EQ(S1().Count(S1().Items), 0);
  Session.reset();
  Session = std::make_unique<TJournalSession>(File.Path, rdmRecordPerEvent);
  // The three-day conference is still found by overlap on its middle day, from the events table
  // alone.
  S1().Load(Day(2025, 3, 11), Day(2025, 3, 11));
  EXPECT_EQ(S1().Agenda(), QStringList{"2025-03-10 09:00 Conference"});
}

// ---------------------------------------------------------------- mappers and date lists

TEST(FieldMapperTest, JournalMappingsNameTheirFields) {
  TqkFieldMapper events, recurs;
  FillJournalEventMapping(events);
  FillJournalRecurrenceMapping(recurs);
  // Property names are looked up regardless of case and map to the field's own spelling.
  EXPECT_EQ(events.FieldFor("Readonly"), "ReadOnly");
  EXPECT_EQ(events.FieldFor("readonly"), "ReadOnly") << "property names ignore case";
  EXPECT_EQ(events.FieldFor("EventKind"), "EventKind");
  // The number of mapping entries is checked, and the recurrence mapping leaves out the two
  // properties named below.
  EXPECT_EQ(events.MappingList().size(), 51);
  EXPECT_FALSE(recurs.Maps("MasterType"));
  EXPECT_FALSE(recurs.Maps("Description"));
  EXPECT_EQ(recurs.MappingList().size(), 15);

  // The temporary directory and the saved map file are removed when the test ends.
  QTemporaryDir dir;
  const QString file = dir.filePath("events.map");
  ASSERT_TRUE(events.SaveToFile(file));
  TqkFieldMapper loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  // A map saved to a file and loaded back gives the same mapping list.
  EXPECT_EQ(loaded.MappingList(), events.MappingList());
}

TEST(DateListTextTest, RoundTripsAndSkipsWhatIsNotADay) {
  const TqkDateList list{45663, 45670, 45672};
  // Each day is written as its number followed by CRLF, including after the last one.
  EXPECT_EQ(DateListText(list), "45663\r\n45670\r\n45672\r\n");
  EXPECT_EQ(DateListFromText(DateListText(list)), list);
  // Surrounding spaces are ignored, the fraction is dropped, blank and non-numeric lines are
  // skipped, and the days come back in ascending order even though the text lists 45670 first.
  EXPECT_EQ(DateListFromText(" 45670.375\n\nxyz\r\n45663 "), (TqkDateList{45663, 45670}));
}

}  // namespace
}  // namespace cal
