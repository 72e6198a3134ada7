/*
 * Tests for the event model in calendar/model/qkEvents.h, run against an appointment collection
 * that has a memory data action, a scripted prompt, a counting sound and a clock fixed at 2 March
 * 2026, 08:00. The fixture's helpers build plain appointments through the tracked setters, and
 * build daily series whose generated occurrences the exception tests then edit. The tests cover
 * new-event defaults, minute-based time arithmetic across daylight-saving days and midnight,
 * validated moves and the day index, the exception-field protocol with its store requests and
 * rollback, event types, copying, the stored property round trip, reminders and display text.
 */
#include "calendar/model/qkEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// A collection with a memory store, a scripted prompt and a fixed clock.
class EventsTest : public testing::Test {
protected:
  // The fixed clock makes DateCreated and every check against "now" repeatable, such as whether a
  // reminder moment has passed. The services are filled in before they are handed to the
  // collection, and the memory store is attached so every data action can be inspected afterwards.
  EventsTest() : Clock(At(Day(2026, 3, 2), 8)) {
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Services.Dialogs = &Dialogs;
    Appts.SetServices(Services);
    Appts.SetDataAction(&Store);
  }

  // A new appointment is in isBrowse and belongs to no recurrence, so each setter here passes
  // CheckChange and records nothing. The start time is set before the end time because
  // SetEndTime's midnight rule compares the end with the start that is already stored.
  TqkAppointment* NewAppt(base::TDateTime day, int h1, int m1, int h2, int m2,
                          const QString& subject = "Meeting") {
    TqkAppointment* a = Appts.NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h1, m1));
    a->SetEndDate(day);
    a->SetEndTime(Hm(h2, m2));
    a->SetSubject(subject);
    return a;
  }

  // A daily 09:00-10:00 series of `count` days from `first`, generated for
  // [from, to]; answers its recurrence.
  TqkRecurrence* DailySeries(base::TDateTime first, int count, base::TDateTime from,
                             base::TDateTime to) {
    // The master starts as a plain 09:00-10:00 appointment, and its span becomes the pattern's
    // span. The series ends after `count` days and is generated as new (rgsNew) for [from, to].
    // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros can only be used
    // in functions that return void.
    TqkAppointment* master = NewAppt(first, 9, 0, 10, 0, "Standup");
    TqkRecurrence* rec = Appts.Recurrences()->AddRecurrence(master, rrDaily);
    rec->Pattern.Interval = 1;
    rec->Pattern.StartDate = master->StartDateTime();
    rec->Pattern.EndDate = master->EndDateTime();
    rec->Pattern.SetEndByCount(count);
    EXPECT_TRUE(Appts.Recurrences()->GenerateSeries(rec, master, rgsNew, from, to));
    return rec;
  }

  // Occurrences are matched by whole day, StartDate, and the first match is returned; nullptr when
  // no occurrence falls on that day. The cast holds because the series was generated from an
  // appointment master.
  TqkAppointment* OccurrenceOn(TqkRecurrence* rec, base::TDateTime day) {
    for (TqkCustomEvent* e : rec->Occurrences()) {
      if (e->StartDate() == day) return static_cast<TqkAppointment*>(e);
    }
    return nullptr;
  }

  TqkScriptedPrompt Prompt;
  TqkFixedClock Clock;
  TqkCountingSound Sound;
  test::TTestDialogs Dialogs;
  TqkServices Services;
  TqkMemoryDataAction Store;
  TqkAppointments Appts;
};

// An id of 36 upper-case characters with four dashes has the shape of a textual UUID, and two new
// appointments get different ids.
TEST_F(EventsTest, NewEventDefaults) {
  TqkAppointment* a = Appts.NewAppointment();
  EXPECT_EQ(a->EventID().size(), 36);
  EXPECT_EQ(a->EventID(), a->EventID().toUpper());
  EXPECT_EQ(a->EventID().count('-'), 4);
  EXPECT_NE(Appts.NewAppointment()->EventID(), a->EventID());
  EXPECT_EQ(a->DateCreated(), Clock.Now());
  EXPECT_EQ(a->State(), isBrowse);
  EXPECT_EQ(a->NotesBackColor(), 13434879);
  EXPECT_EQ(a->Color(), clWindow);
  EXPECT_EQ(a->IconIndex(), -1);
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(a->WarnReminderFail());
  EXPECT_EQ(a->Font().Name(), "Tahoma");
  EXPECT_EQ(a->EventIndex(), 0);
}

// Both inputs become 0.9999 of a day. That is 1439.856 minutes, which gives 23:59 as a whole
// minute, shown in the short format as 11:59 PM.
TEST_F(EventsTest, EmptyOrZeroEndTimeIsTheEndOfTheDay) {
  TqkAppointment* a = Appts.NewAppointment();
  a->SetEndTime("");
  EXPECT_EQ(a->EndTime(), "11:59 PM");
  a->SetEndTime("0");
  EXPECT_EQ(a->EndTime(), "11:59 PM");
}

// With two events sharing an id, FindByID answers the later one, b. FindByShareID answers the
// first one, a. An empty share id finds nothing.
TEST_F(EventsTest, FindByIdAnswersTheLaterOfTwo) {
  TqkAppointment* a = Appts.NewAppointment();
  TqkAppointment* b = Appts.NewAppointment();
  b->SetEventID(a->EventID());
  EXPECT_EQ(Appts.FindByID(a->EventID()), b);
  EXPECT_EQ(Appts.FindByID("nope"), nullptr);
  a->SetShareID("S");
  b->SetShareID("S");
  EXPECT_EQ(Appts.FindByShareID("S"), a);
  EXPECT_EQ(Appts.FindByShareID(""), nullptr);
}

// Times are day counts plus whole minutes: the wall-clock time of a day on
// which the clocks change stays what it says, in every time zone.
TEST_F(EventsTest, TimesIgnoreDaylightSavingChanges) {
  // The process time zone is switched to one that observes daylight saving and is restored at the
  // end, so the other tests see the zone they had before.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  const base::TDateTime springForward = Day(2025, 3, 9);  // 02:00-03:00 does not exist
  const base::TDateTime fallBack = Day(2025, 11, 2);      // 01:00-02:00 happens twice
  // The span 2:30 to 4:00 counts as 90 minutes, because the day count plus minutes never passes
  // through local time and the missing hour is never consulted.
  TqkAppointment* a = NewAppt(springForward, 2, 30, 4, 0);
  EXPECT_EQ(a->StartDateTime(), At(springForward, 2, 30));
  // 2 * 60 + 30 = 150 minutes from midnight.
  EXPECT_EQ(MinuteOfDay(a->StartDateTime()), 150);
  EXPECT_EQ(a->StartTime(), "2:30 AM");
  EXPECT_EQ(a->DurationMinutes(), 90);
  // The span 0:30 to 3:00 is 150 minutes, even though on this day the clocks repeat an hour.
  TqkAppointment* b = NewAppt(fallBack, 0, 30, 3, 0);
  EXPECT_EQ(b->DurationMinutes(), 150);
  // 0:30 plus 60 minutes gives 1:30 AM. There is exactly one 1:30 on this day, because wall-clock
  // times are never mapped to instants.
  ASSERT_TRUE(b->SetDurationMinutes(60));
  EXPECT_EQ(b->EndTime(), "1:30 AM");
  EXPECT_EQ(b->EndDateTime(), At(fallBack, 1, 30));
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The end follows the start over midnight, and is never before it.
TEST_F(EventsTest, EndDateRollsOverMidnight) {
  const base::TDateTime d = Day(2026, 3, 10);
  struct TCase {
    const char* Name;
    int StartMinute;
    std::function<bool(TqkAppointment&)> Change;
    base::TDateTime EndDate;
    QString EndTime;
  };
  // Worked cases, each starting from an end of 23:30 on d. 23:00 + 90 minutes is 00:30 on d+1, and
  // 23:00 + 60 minutes is 12:00 AM on d+1. 10:00 + 4320 minutes is 10:00 on d+3. A midnight end
  // time on the start day of a later-starting event moves the end to d+1, while a midnight end on
  // d+2 stays on d+2. A zero end date with an empty end time keeps the event's own end, 11:30 PM
  // on d.
  const TCase cases[] = {
      {"duration past midnight", 23 * 60, [](TqkAppointment& a) { return a.SetDurationMinutes(90); },
       d + 1, "12:30 AM"},
      {"duration up to midnight", 23 * 60, [](TqkAppointment& a) { return a.SetDurationMinutes(60); },
       d + 1, "12:00 AM"},
      {"three days", 10 * 60, [](TqkAppointment& a) { return a.SetDurationMinutes(3 * 1440); }, d + 3,
       "10:00 AM"},
      {"end time midnight on the start day", 22 * 60,
       [](TqkAppointment& a) { return a.SetEndTime("12:00 AM"); }, d + 1, "12:00 AM"},
      {"move with a midnight end on the start day", 22 * 60,
       [d](TqkAppointment& a) { return a.MoveTo(d, d, Hm(21), "12:00 AM", false); }, d + 1,
       "12:00 AM"},
      {"move with a midnight end on a later day", 22 * 60,
       [d](TqkAppointment& a) { return a.MoveTo(d, d + 2, Hm(22), "12:00 AM", false); }, d + 2,
       "12:00 AM"},
      {"a move without an end keeps the event's own", 22 * 60,
       [d](TqkAppointment& a) { return a.MoveTo(d, 0, Hm(22, 15), "", false); }, d, "11:30 PM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TqkAppointment* a = NewAppt(d, c.StartMinute / 60, c.StartMinute % 60, 23, 30);
    ASSERT_TRUE(c.Change(*a));
    EXPECT_EQ(a->EndDate(), c.EndDate);
    EXPECT_EQ(a->EndTime(), c.EndTime);
    // Whatever the change, the end must never come before the start.
    EXPECT_GE(a->EndDateTime(), a->StartDateTime());
  }
}

// With a 30-minute slot, 23:45 + 30 minutes passes midnight, so the end becomes 12:15 AM on d+1.
TEST_F(EventsTest, AllDayOnADayGridEndsOneSlotLaterEvenPastMidnight) {
  test::TTestHost host;
  host.Slot = 30;
  Appts.SetHost(&host);
  const base::TDateTime d = Day(2026, 3, 10);
  TqkAppointment* a = NewAppt(d, 23, 45, 23, 50);
  a->SetAllDayAppt(true);
  EXPECT_TRUE(a->AllDay());
  EXPECT_EQ(a->EndDate(), d + 1);
  EXPECT_EQ(a->EndTime(), "12:15 AM");
  // The host is a local variable, so it is detached from the collection before it goes out of
  // scope.
  Appts.SetHost(nullptr);
}

// A start of 11:00 after an end of 10:00 fails at step 2 of MoveTo: one prompt text, one beep, and
// the start stays at 9:00.
TEST_F(EventsTest, MoveRefusesAnEndBeforeTheStart) {
  const base::TDateTime d = Day(2026, 3, 10);
  TqkAppointment* a = NewAppt(d, 9, 0, 10, 0);
  EXPECT_FALSE(a->MoveTo(d, d, Hm(11), Hm(10), false));
  EXPECT_EQ(Prompt.Texts(), QStringList{"Starting date/time must be before ending date/time!"});
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_EQ(a->StartTime(), Hm(9));
  // An equal start and end is not "start after end", so the check-only move succeeds without
  // assigning anything.
  EXPECT_TRUE(a->MoveTo(d, d, Hm(11), Hm(11), false, true)) << "check only, zero length";
  EXPECT_EQ(a->StartTime(), Hm(9));
}

// OnRescheduling is only consulted in state isEdit, so the first move to 11-12 goes through
// unasked. The handler receives the requested span as date-times. Its refusal leaves the start
// where the first move put it.
TEST_F(EventsTest, MoveAsksReschedulingOnlyForAnEditedEvent) {
  const base::TDateTime d = Day(2026, 3, 10);
  TqkAppointment* a = NewAppt(d, 9, 0, 10, 0);
  int asked = 0;
  Appts.OnRescheduling = [&](TqkCustomEvents&, TqkCustomEvent* e, base::TDateTime s,
                             base::TDateTime en, bool& allow) {
    ++asked;
    EXPECT_EQ(e, a);
    EXPECT_EQ(s, At(d, 13));
    EXPECT_EQ(en, At(d, 14));
    allow = false;
  };
  EXPECT_TRUE(a->MoveTo(d, d, Hm(11), Hm(12), false));
  EXPECT_EQ(asked, 0);
  a->SetState(isEdit);
  EXPECT_FALSE(a->MoveTo(d, d, Hm(13), Hm(14), false));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(a->StartTime(), Hm(11));
}

// 9-10 on d covers one day, and extending the end to d+2 covers three. A move ending at 12:00 AM
// on d+1 keeps that end date but covers only d. Removing the event leaves the index empty.
TEST_F(EventsTest, IndexHoldsOneEntryPerCoveredDay) {
  const base::TDateTime d = Day(2026, 3, 10);
  TqkAppointment* a = NewAppt(d, 9, 0, 10, 0);
  EXPECT_EQ(Appts.Indexer().CountOf(a), 1);
  a->SetEndDate(d + 2);
  EXPECT_EQ(Appts.Indexer().CountOf(a), 3);
  a->MoveTo(d, d + 1, Hm(22), "12:00 AM", false);
  EXPECT_EQ(Appts.Indexer().CountOf(a), 1) << "an end at midnight does not cover its day";
  Appts.RemoveEvent(a);
  EXPECT_EQ(Appts.Indexer().Count(), 0);
}

// Names are matched whole: no name stands for another that contains it.
TEST_F(EventsTest, ExceptionFieldsMatchWholeNames) {
  TqkAppointment* a = Appts.NewAppointment();
  struct TCase {
    const char* Fields;
    const char* Name;
    bool Found;
  } cases[] = {
      {" NotesBackColor", "Color", false},      {" ReminderDate", "Reminder", false},
      {" ReminderTime", "ReminderTime", true},  {" Subject Location", "Location", true},
      {" ShowTimeAsColor", "ShowTimeAs", false}, {" ShowtimeAs", "ShowTimeAs", true},
      {" ReadOnly", "Readonly", true},          {" Notex", "Notes", true},
      {"", "Subject", false},                   {" Start", "StartDate", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Fields) + " / " + c.Name);
    a->SetExceptionFields(c.Fields);
    EXPECT_EQ(a->HasExceptionField(c.Name), c.Found);
  }
}

// In browse state an occurrence is not made a stored exception; CheckChange only appends names. A
// name already present is not added again, and a change to an equal value records nothing.
TEST_F(EventsTest, OccurrenceRecordsEachChangedNameOnce) {
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 5, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 4));
  ASSERT_NE(occ, nullptr);
  ASSERT_TRUE(occ->SetSubject("Changed"));  // browse state: recorded only
  EXPECT_EQ(occ->ExceptionFields(), " Subject");
  occ->SetSubject("Changed again");
  EXPECT_EQ(occ->ExceptionFields(), " Subject");
  occ->SetLocation("Room 2");
  EXPECT_EQ(occ->ExceptionFields(), " Subject Location");
  occ->SetLocation("Room 2");
  EXPECT_EQ(occ->ExceptionFields(), " Subject Location") << "an unchanged value records nothing";
}

// In edit-series mode a name already in ExceptionFields vetoes the change, so the setter returns
// false. Reminder passes because only the whole name ReminderDate is recorded. Allowed changes in
// this mode append nothing.
TEST_F(EventsTest, EditSeriesKeepsTheFieldsAnOccurrenceOverrides) {
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 5, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 4));
  occ->SetExceptionFields(" ReminderDate");
  rec->SetEditSeries(true);
  EXPECT_TRUE(occ->SetReminder(true)) << "ReminderDate is not Reminder";
  EXPECT_FALSE(occ->SetReminderDate(Day(2026, 3, 1)));
  EXPECT_TRUE(occ->SetSubject("Series subject"));
  EXPECT_EQ(occ->ExceptionFields(), " ReminderDate") << "edit-series changes record nothing";
}

// The first change of an occurrence being edited makes it a stored
// exception: three requests, a new id, the date excepted.
TEST_F(EventsTest, FirstChangeOfAnEditedOccurrenceStoresAnException) {
  // Requests from generating the series are cleared, so only the three exception steps are seen.
  // Request 0 deletes the plain occurrence under its old id, still with empty fields. Request 1
  // creates the record under the new id with " Subject". The excepted day must appear both in
  // memory and in the stored series record written by davWrite.
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 5, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 4));
  const QString oldId = occ->EventID();
  Store.ClearRequests();
  occ->SetState(isEdit);
  ASSERT_TRUE(occ->SetSubject("Dentist"));
  EXPECT_EQ(Store.Verbs(), (std::vector<TqkDataActionVerb>{davKillEventItem, davCreate, davWrite}));
  EXPECT_EQ(Store.Requests()[0].EventID, oldId);
  EXPECT_EQ(Store.Requests()[0].ExceptionFields, "");
  EXPECT_NE(occ->EventID(), oldId);
  EXPECT_EQ(Store.Requests()[1].EventID, occ->EventID());
  EXPECT_EQ(Store.Requests()[1].ExceptionFields, " Subject");
  EXPECT_EQ(occ->ExceptionFields(), " Subject");
  EXPECT_EQ(occ->Subject(), "Dentist");
  EXPECT_TRUE(rec->ExceptDates().Contains(static_cast<TqkDay>(Day(2026, 3, 4))));
  EXPECT_TRUE(Store.EventRecords.count(occ->EventID()));
  EXPECT_TRUE(Store.SeriesRecords.at(rec->RecurrenceID)
                  .Pattern.ExceptDates.Contains(static_cast<TqkDay>(Day(2026, 3, 4))));
  // Later changes only add their names.
  Store.ClearRequests();
  // ExceptionFields is no longer empty, so the next change only appends its name and sends no
  // request.
  occ->SetLocation("Clinic");
  EXPECT_TRUE(Store.Requests().empty());
  EXPECT_EQ(occ->ExceptionFields(), " Subject Location");
}

// Each request is checked; a refusal leaves the occurrence as it was (and
// undoes what the store already did), so no occurrence vanishes.
TEST_F(EventsTest, RefusedExceptionStepRollsBack) {
  // Each refused verb is paired with the requests expected up to and including that refusal. A
  // refused davWrite adds davDelete, which removes the record that davCreate made.
  struct TCase {
    TqkDataActionVerb Refused;
    std::vector<TqkDataActionVerb> Expected;
  } cases[] = {
      {davKillEventItem, {davKillEventItem}},
      {davCreate, {davKillEventItem, davCreate}},
      {davWrite, {davKillEventItem, davCreate, davWrite, davDelete}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DataActionVerbName(c.Refused));
    // Each case starts from an empty collection and a store that refuses nothing, so generating
    // the series succeeds.
    Appts.Clear();
    Store.RefuseIf = nullptr;
    TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 5, Day(2026, 3, 1), Day(2026, 3, 31));
    TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 4));
    const QString oldId = occ->EventID();
    const size_t records = Store.EventRecords.size();
    Store.ClearRequests();
    Store.RefuseVerb(c.Refused);
    occ->SetState(isEdit);
    // The veto must undo everything: the subject, the id, the fields, the excepted day and the
    // record count are all as before. The same object is still the occurrence on 4 March.
    EXPECT_FALSE(occ->SetSubject("Dentist"));
    EXPECT_EQ(Store.Verbs(), c.Expected);
    EXPECT_EQ(occ->Subject(), "Standup");
    EXPECT_EQ(occ->EventID(), oldId);
    EXPECT_EQ(occ->ExceptionFields(), "");
    EXPECT_FALSE(rec->ExceptDates().Contains(static_cast<TqkDay>(Day(2026, 3, 4))));
    EXPECT_EQ(Store.EventRecords.size(), records) << "no record left behind";
    EXPECT_EQ(OccurrenceOn(rec, Day(2026, 3, 4)), occ);
    // A refused move moves nothing either.
    EXPECT_FALSE(occ->MoveTo(Day(2026, 3, 4), Day(2026, 3, 4), Hm(11), Hm(12), false));
    EXPECT_EQ(occ->StartTime(), Hm(9));
  }
}

// When the host refuses, it is asked once with the property's name and the store receives no
// request at all.
TEST_F(EventsTest, HostMayRefuseTheException) {
  test::TTestHost host;
  Appts.SetHost(&host);
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 3, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 3));
  host.AllowExceptions = false;
  Store.ClearRequests();
  occ->SetState(isEdit);
  EXPECT_FALSE(occ->SetSubject("No"));
  EXPECT_EQ(host.ExceptionFieldsAsked, QStringList{"Subject"});
  EXPECT_TRUE(Store.Requests().empty());
  Appts.SetHost(nullptr);
}

TEST_F(EventsTest, WhileLoadingTheExceptionTextIsOnlyStored) {
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 3, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 3));
  const QString id = occ->EventID();
  Store.ClearRequests();
  occ->SetState(isEdit);
  {
    // While the busy scope marks the store as loading, only the name is stored: no requests are
    // made and the event keeps its id.
    TqkDataActionBusyScope loading(&Store);
    EXPECT_TRUE(occ->SetSubject("Loaded"));
  }
  EXPECT_TRUE(Store.Requests().empty());
  EXPECT_EQ(occ->EventID(), id);
  EXPECT_EQ(occ->ExceptionFields(), " Subject");
}

// In series mode CheckChange allows the change and records nothing, even for an occurrence being
// edited.
TEST_F(EventsTest, SeriesModeTracksNothing) {
  TqkRecurrence* rec = DailySeries(Day(2026, 3, 2), 3, Day(2026, 3, 1), Day(2026, 3, 31));
  TqkAppointment* occ = OccurrenceOn(rec, Day(2026, 3, 3));
  Appts.Modes.SeriesMode = true;
  occ->SetState(isEdit);
  EXPECT_TRUE(occ->SetSubject("All of them"));
  EXPECT_EQ(occ->ExceptionFields(), "");
}

// The colour comes from the show-time-as item whose caption matches. An unknown caption sets it
// back to 0.
TEST_F(EventsTest, ShowTimeAsSetsItsColour) {
  TqkAppointment* a = Appts.NewAppointment();
  EXPECT_EQ(a->ShowTimeAsColor(), 0);
  a->SetShowTimeAs("Tentative");
  EXPECT_EQ(a->ShowTimeAsColor(), 65535);
  a->SetShowTimeAs("Unknown");
  EXPECT_EQ(a->ShowTimeAsColor(), 0);
  EXPECT_EQ(Appts.ShowTimeAsItems().DefaultCaption(), "Busy");
}

// The collection starts with three event types. FindByName ignores case. A default task index past
// the last type gives an empty name. Setting a type name applies that type, including the location
// changed just before. ApplyEventType keeps a subject that is already there.
TEST_F(EventsTest, EventTypesAndTheirDefaults) {
  TqkEventTypes& types = Appts.EventTypes();
  ASSERT_EQ(types.Count(), 3);
  EXPECT_EQ(types.Type(1)->TypeName, "Call");
  EXPECT_EQ(types.Type(1)->Caption(), "Call");
  EXPECT_EQ(types.Type(2)->Subject, "New ToDo");
  EXPECT_EQ(types.FindByName("call"), types.Type(1));
  EXPECT_EQ(types.DefaultApptTypeName(), "Appt");
  EXPECT_EQ(types.DefaultTaskTypeName(), "ToDo");
  types.DefaultTaskTypeIndex = 3;
  EXPECT_EQ(types.DefaultTaskTypeName(), "");
  types.Type(1)->Location = "Phone";
  TqkAppointment* a = Appts.NewAppointment();
  a->SetEventTypeName("Call");
  EXPECT_EQ(a->Subject(), "New Phone Call");
  EXPECT_EQ(a->Location(), "Phone");
  a->SetSubject("Call mum");
  a->ApplyEventType(types.Type(0));
  EXPECT_EQ(a->Subject(), "Call mum") << "a subject is kept";
}

// AssignValues takes the descriptive values but keeps b's own dates, time texts, id and default
// NotesBackColor. Assign also copies the times, but still gives c its own id and leaves
// NotesBackColor at its default.
TEST_F(EventsTest, AssignValuesLeavesDatesAndIdentityAlone) {
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 9, 0, 10, 0, "Source");
  a->SetLocation("Here");
  a->SetNotesBackColor(1);
  TqkAppointment* b = NewAppt(Day(2026, 4, 1), 14, 0, 15, 0, "Target");
  const QString id = b->EventID();
  b->AssignValues(*a);
  EXPECT_EQ(b->Subject(), "Source");
  EXPECT_EQ(b->Location(), "Here");
  EXPECT_EQ(b->StartDate(), Day(2026, 4, 1));
  EXPECT_EQ(b->StartTime(), Hm(14));
  EXPECT_EQ(b->EventID(), id);
  EXPECT_EQ(b->NotesBackColor(), clInfoBkLight);
  TqkAppointment* c = Appts.NewAppointment();
  c->Assign(*a);
  EXPECT_EQ(c->StartTime(), Hm(9));
  EXPECT_NE(c->EventID(), a->EventID());
  EXPECT_EQ(c->NotesBackColor(), clInfoBkLight);
}

TEST_F(EventsTest, StoredPropertiesRoundTripThroughTheStore) {
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 9, 15, 17, 45, "All fields");
  a->SetLocation("L");
  a->SetNotes("N");
  a->SetColor(123);
  a->SetCategoryIndex(2);
  a->SetShowTimeAs("Free");
  a->SetPercentComplete(40);
  a->SetReminderLeadIndex(17);
  a->SetShareID("SHARE");
  TqkAttachmentList files;
  files.Add("/tmp/a.txt");
  files.Add("/tmp/b.txt");
  a->SetAttachments(files);
  // The appointment is written with davCreate and read back by id into a fresh appointment. Every
  // stored property is then compared through PropValue, so a property that is written but not read
  // back would show up by name.
  ASSERT_TRUE(Store.DataAction(a, davCreate));
  TqkAppointment* b = Appts.NewAppointment();
  b->SetEventID(a->EventID());
  ASSERT_TRUE(Store.DataAction(b, davRead));
  for (const QString& name : TqkCustomEvent::StoredPropertyNames()) {
    if (name == "DateCreated") continue;
    EXPECT_EQ(b->PropValue(name), a->PropValue(name)) << name.toStdString();
  }
  EXPECT_EQ(b->Attachments().Files(), files.Files());
}

// The event on 10 March lies after the fixed clock's now, so switching the reminder on registers
// the event with the list and sets the reminder moment on the event's own day.
TEST_F(EventsTest, ReminderRegistersWithTheList) {
  test::TTestReminders reminders;
  reminders.Now = Clock.Now();
  Appts.SetReminderList(&reminders);
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 14, 0, 15, 0);
  a->SetReminderLeadIndex(17);
  ASSERT_TRUE(a->SetReminder(true));
  EXPECT_TRUE(reminders.Contains(a));
  EXPECT_EQ(a->ReminderDate(), Day(2026, 3, 10));
  EXPECT_EQ(a->ReminderTime(), Hm(2));
  a->SetReminder(false);
  EXPECT_FALSE(reminders.Contains(a));
  // A passed moment turns the reminder off again.
  TqkAppointment* past = NewAppt(Day(2026, 3, 1), 14, 0, 15, 0);
  // Measured by the fixed clock, this event's reminder moment has already passed, and the reminder
  // ends up off and out of the list.
  past->SetReminder(true);
  EXPECT_FALSE(past->Reminder());
  EXPECT_FALSE(reminders.Contains(past));
  // Destroying an event takes it out of the list.
  a->SetReminder(true);
  // Removing the event takes it out of the reminder list, which is left empty.
  Appts.RemoveEvent(a);
  EXPECT_TRUE(reminders.Items.empty());
  Appts.SetReminderList(nullptr);
}

// The display text depends on the host's Kind. The tracked SetAllDay then marks the event all-day
// without SetAllDayAppt's end adjustment, and the all-day text shows the subject with the location
// in parentheses.
TEST_F(EventsTest, DisplayTextFollowsTheViewKind) {
  test::TTestHost host;
  Appts.SetHost(&host);
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 9, 0, 10, 0, "Lunch");
  a->SetLocation("Cafe");
  host.Kind = 0;
  EXPECT_EQ(a->GetDisplayText(), "Lunch");
  host.Kind = 3;
  EXPECT_EQ(a->GetDisplayText(), "9:00 am - 10:00 AM Lunch");
  host.Kind = 4;
  EXPECT_EQ(a->GetDisplayText(), "9:00 am Lunch");
  a->SetAllDayAppt(false);
  a->SetAllDay(true);
  EXPECT_EQ(a->GetDisplayText(), "Lunch (Cafe)");
  Appts.SetHost(nullptr);
}

}  // namespace
}  // namespace cal
