/*
 * Exercises recurring appointment series from end to end: generating occurrences for a visible
 * range, regenerating, deleting one occurrence or the whole series, passing series edits on,
 * loading series back from storage, conflicts and the pattern-edit confirmation. The SeriesTest
 * fixture wires a scripted prompt, a fixed clock, a counting sound and test dialogs into one
 * TqkAppointments collection. That collection is backed by an in-memory data action whose recorded
 * request verbs and stored records the tests inspect. Store refusals, prompt answers and dialog
 * answers are set before the call they steer.
 */
#include "calendar/model/qkRecurrence.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkScriptedPrompt.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

class SeriesTest : public testing::Test {
protected:
  // The clock reads 08:00 on the day before First, the day each series here starts on. The
  // services hold pointers to the fixture's own members, and Appts is declared last so it is
  // destroyed before them.
  SeriesTest() : Clock(At(Day(2026, 3, 1), 8)) {
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Services.Dialogs = &Dialogs;
    Appts.SetServices(Services);
    Appts.SetDataAction(&Store);
  }

  TqkAppointment* NewAppt(base::TDateTime day, int h1, int h2, const QString& subject) {
    TqkAppointment* a = Appts.NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h1));
    a->SetEndDate(day);
    a->SetEndTime(Hm(h2));
    a->SetSubject(subject);
    return a;
  }
  // Daily, 09:00-10:00, `count` days from First.
  TqkRecurrence* Daily(int count, TqkAppointment** masterOut = nullptr) {
    // The master is an ordinary appointment from 09:00 to 10:00 on First. The pattern copies its
    // start and end, so EndDate carries a time of day.
    TqkAppointment* master = NewAppt(First, 9, 10, "Standup");
    TqkRecurrence* rec = Recs().AddRecurrence(master, rrDaily);
    rec->Pattern.Interval = 1;
    rec->Pattern.StartDate = master->StartDateTime();
    rec->Pattern.EndDate = master->EndDateTime();
    rec->Pattern.SetEndByCount(count);
    if (masterOut) *masterOut = master;
    return rec;
  }
  TqkRecurrences& Recs() { return *Appts.Recurrences(); }
  // The start days of the series' events in the collection, sorted.
  std::vector<base::TDateTime> DaysOf(const QString& rid) const {
    // The master is included, since it carries the series' RecurrenceID too.
    std::vector<base::TDateTime> days;
    for (int i = 0; i < Appts.Count(); ++i) {
      if (Appts.Event(i)->RecurrenceID() == rid) days.push_back(Appts.Event(i)->StartDate());
    }
    std::sort(days.begin(), days.end());
    return days;
  }
  TqkAppointment* On(const QString& rid, base::TDateTime day) const {
    for (int i = 0; i < Appts.Count(); ++i) {
      // Event and Appointment are read at the same index, so the match is returned as an
      // appointment; the first match on that day wins.
      if (Appts.Event(i)->RecurrenceID() == rid && Appts.Event(i)->StartDate() == day)
        return Appts.Appointment(i);
    }
    return nullptr;
  }

  const base::TDateTime First = Day(2026, 3, 2);
  TqkScriptedPrompt Prompt;
  TqkFixedClock Clock;
  TqkCountingSound Sound;
  test::TTestDialogs Dialogs;
  TqkServices Services;
  TqkMemoryDataAction Store;
  TqkAppointments Appts;
};

TEST_F(SeriesTest, OccurrencesOnlyInTheVisibleRange) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(20, &master);
  // Twenty daily days from First, with the range First+8 to First+12: five occurrences fill the
  // range, and the master stays on First outside it, six days in all.
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First + 8, First + 12));
  // The master keeps its own (first) day; occurrences fill the range only.
  EXPECT_EQ(DaysOf(rec->RecurrenceID),
            (std::vector<base::TDateTime>{First, First + 8, First + 9, First + 10, First + 11, First + 12}));
  for (base::TDateTime d = First + 8; d <= First + 12; d += 1) {
    TqkAppointment* occ = On(rec->RecurrenceID, d);
    ASSERT_NE(occ, nullptr);
    EXPECT_EQ(occ->StartDateTime(), At(d, 9));
    EXPECT_EQ(occ->EndDateTime(), At(d, 10));
    EXPECT_EQ(occ->Subject(), "Standup");
    EXPECT_EQ(occ->ExceptionFields(), "") << "generated occurrences are no exceptions";
    EXPECT_TRUE(rec->HasOccurrence(occ));
  }
  EXPECT_EQ(rec->RangeStart, First + 8);
  EXPECT_EQ(rec->RangeEnd, First + 12);
  // A single davCreate and nothing else: generating stores the series once, with no request per
  // occurrence.
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davCreate});
  EXPECT_TRUE(Store.SeriesRecords.count(rec->RecurrenceID));
  EXPECT_TRUE(rec->Stored);
  EXPECT_FALSE(rec->EditSeries()) << "restored after generating";
}

TEST_F(SeriesTest, TheMasterIsTheFirstOccurrenceWhenInRange) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(3, &master);
  // The range covers all three days, so the master counts as the first occurrence and only two
  // more are generated; Occurrences() includes the master.
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First - 5, First + 30));
  EXPECT_EQ(DaysOf(rec->RecurrenceID), (std::vector<base::TDateTime>{First, First + 1, First + 2}));
  EXPECT_EQ(On(rec->RecurrenceID, First), master);
  EXPECT_EQ(rec->Occurrences().size(), 3u);
  EXPECT_EQ(rec->TemplateEvent()->Subject(), "Standup");
}

TEST_F(SeriesTest, RegeneratingReplacesThePlainOccurrences) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(10, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 4));
  // Browsing to First+3..First+6 drops First+1 and First+2 from the first pass and keeps the
  // master, leaving five events in the collection.
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsBrowse, First + 3, First + 6));
  EXPECT_EQ(DaysOf(rec->RecurrenceID),
            (std::vector<base::TDateTime>{First, First + 3, First + 4, First + 5, First + 6}));
  EXPECT_EQ(Appts.Count(), 5);
}

TEST_F(SeriesTest, DeletedOccurrenceStaysDeleted) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(10, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  Store.ClearRequests();
  // Answers are queued before the call that asks; the prompt record checked below confirms the
  // question and the option order.
  Prompt.AnswerChoice(0);  // "Delete this occurrence."
  ASSERT_TRUE(Appts.DeleteItem(On(rec->RecurrenceID, First + 4), true, false));
  const TqkPromptRecord& q = Prompt.Records().back();
  EXPECT_EQ(q.Text, "Do you want to delete all occurrences of the recurring item \"Standup\", or just this one?");
  EXPECT_EQ(q.Options, (QStringList{"Delete this occurrence.", "Delete the series."}));
  EXPECT_TRUE(rec->ExceptDates().Contains(static_cast<TqkDay>(First + 4)));
  // The item is written first, then its occurrence is killed. The day also lands in ExceptDates,
  // which keeps it out of later generation and loads.
  EXPECT_EQ(Store.Verbs(), (std::vector<TqkDataActionVerb>{davWrite, davKillRecurItem}));
  EXPECT_EQ(On(rec->RecurrenceID, First + 4), nullptr);

  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsBrowse, First, First + 9));
  EXPECT_EQ(On(rec->RecurrenceID, First + 4), nullptr) << "regeneration makes none there";
  EXPECT_EQ(DaysOf(rec->RecurrenceID).size(), 9u);

  // Nor does a load from the store.
  Store.LoadInto(Appts, First, First + 9);
  ASSERT_EQ(Appts.Recurrences()->Count(), 1);
  const QString rid = Appts.Recurrences()->Recurrence(0)->RecurrenceID;
  EXPECT_EQ(On(rid, First + 4), nullptr);
  EXPECT_EQ(DaysOf(rid).size(), 9u);
}

TEST_F(SeriesTest, RefusedOccurrenceDeleteKeepsTheOccurrence) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(5, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // With the kill refused, the delete reports false, and the day neither disappears nor becomes an
  // except date.
  Store.RefuseVerb(davKillRecurItem);
  Prompt.AnswerChoice(0);
  EXPECT_FALSE(Appts.DeleteItem(On(rec->RecurrenceID, First + 2), true, false));
  EXPECT_NE(On(rec->RecurrenceID, First + 2), nullptr);
  EXPECT_FALSE(rec->ExceptDates().Contains(static_cast<TqkDay>(First + 2)));
}

TEST_F(SeriesTest, DeletingTheSeries) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(5, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // An unrelated appointment on the same day must survive the series delete.
  NewAppt(First, 14, 15, "Other");
  const QString rid = rec->RecurrenceID;
  const QString masterId = master->EventID();

  Store.RefuseVerb(davKillRecur);
  Prompt.AnswerChoice(1);  // "Delete the series."
  EXPECT_FALSE(Appts.DeleteItem(On(rid, First + 1), true, false));
  EXPECT_EQ(DaysOf(rid).size(), 5u);

  // Clearing RefuseIf undoes the earlier RefuseVerb, so the second delete goes through.
  Store.RefuseIf = nullptr;
  Prompt.AnswerChoice(1);
  EXPECT_TRUE(Appts.DeleteItem(On(rid, First + 1), true, false));
  EXPECT_TRUE(DaysOf(rid).empty());
  EXPECT_EQ(Recs().Count(), 0);
  EXPECT_EQ(Appts.Count(), 1);
  EXPECT_FALSE(Store.SeriesRecords.count(rid));
  // The series record and the master's event record are both gone from the store, not just from
  // the collection.
  EXPECT_FALSE(Store.EventRecords.count(masterId));
}

// Series edits pass the master's values on; each stored exception keeps
// its own values for the fields it overrides.
TEST_F(SeriesTest, SeriesEditsKeepTheExceptionsOwnValues) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(6, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  const QString rid = rec->RecurrenceID;
  TqkAppointment* exSubject = On(rid, First + 2);
  // Each override is set inside an isEdit/isBrowse pair. ExceptionFields then lists the overridden
  // field names, each after a space, as the " Subject" check shows.
  exSubject->SetState(isEdit);
  ASSERT_TRUE(exSubject->SetSubject("Moved to the lab"));
  exSubject->SetState(isBrowse);
  TqkAppointment* exLocation = On(rid, First + 3);
  exLocation->SetState(isEdit);
  ASSERT_TRUE(exLocation->SetLocation("Garden"));
  exLocation->SetState(isBrowse);
  TqkAppointment* exColor = On(rid, First + 4);
  exColor->SetState(isEdit);
  ASSERT_TRUE(exColor->SetNotesBackColor(42));  // overrides NotesBackColor, not Color
  exColor->SetState(isBrowse);
  ASSERT_EQ(exSubject->ExceptionFields(), " Subject");

  master->SetSubject("Daily sync");
  master->SetLocation("Room 7");
  master->SetColor(255);
  master->SetNotes("agenda");
  // Each exception keeps only the fields it overrides. exSubject keeps its subject but takes
  // location and notes, exLocation the reverse, and exColor's NotesBackColor override does not
  // stop Color from passing on.
  Recs().ApplySeriesChanges(rec, master);

  EXPECT_EQ(exSubject->Subject(), "Moved to the lab");
  EXPECT_EQ(exSubject->Location(), "Room 7");
  EXPECT_EQ(exSubject->Notes(), "agenda");
  EXPECT_EQ(exLocation->Subject(), "Daily sync");
  EXPECT_EQ(exLocation->Location(), "Garden");
  EXPECT_EQ(exColor->Color(), 255) << "NotesBackColor does not hold Color";
  TqkAppointment* plain = On(rid, First + 5);
  EXPECT_EQ(plain->Subject(), "Daily sync");
  EXPECT_EQ(plain->Location(), "Room 7");
  EXPECT_EQ(plain->ExceptionFields(), "");
  EXPECT_EQ(rec->TemplateEvent()->Subject(), "Daily sync");
  // Start dates stay per occurrence, and ExceptionFields is unchanged by the series edit.
  EXPECT_EQ(exSubject->StartDate(), First + 2) << "dates are not passed on";
  EXPECT_EQ(exSubject->ExceptionFields(), " Subject");
  EXPECT_FALSE(rec->EditSeries());
}

TEST_F(SeriesTest, ExceptionsSurviveALoadWithTheirOwnValues) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(6, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  TqkAppointment* ex = On(rec->RecurrenceID, First + 2);
  ex->SetState(isEdit);
  // The exception moves to 15:00-16:00 on its own day and is written to the store explicitly
  // before the load.
  ASSERT_TRUE(ex->MoveTo(First + 2, First + 2, Hm(15), Hm(16), false));
  ASSERT_TRUE(ex->SetSubject("Afternoon"));
  ex->SetState(isBrowse);
  ASSERT_TRUE(Store.DataAction(ex, davWrite));
  const QString rid = rec->RecurrenceID;

  TqkAppointments loaded;
  loaded.SetServices(Services);
  loaded.SetDataAction(&Store);
  // A fresh collection loads from the same store: master plus five occurrences. The exception
  // stands in for the plain occurrence of its day and is linked to the loaded recurrence.
  Store.LoadInto(loaded, First, First + 9);
  std::vector<TqkCustomEvent*> onThatDay;
  for (int i = 0; i < loaded.Count(); ++i) {
    if (loaded.Event(i)->StartDate() == First + 2) onThatDay.push_back(loaded.Event(i));
  }
  ASSERT_EQ(onThatDay.size(), 1u) << "the exception, and no plain occurrence beside it";
  EXPECT_EQ(onThatDay[0]->Subject(), "Afternoon");
  EXPECT_EQ(onThatDay[0]->StartTime(), Hm(15));
  EXPECT_EQ(onThatDay[0]->RecurrenceID(), rid);
  EXPECT_EQ(loaded.Count(), 6);
  TqkRecurrence* lrec = loaded.FindRecurrence(rid);
  ASSERT_NE(lrec, nullptr);
  EXPECT_TRUE(lrec->HasOccurrence(onThatDay[0]));
  EXPECT_TRUE(Store.Requests().size() > 0);
}

// A stored single appointment that becomes a series keeps its one record
// (now the master's) and loses its single day entry: the series makes its
// days, and nothing of the single appointment comes back beside them.
TEST_F(SeriesTest, AStoredSingleBecomesTheMasterOfItsSeries) {
  TqkAppointment* master = NewAppt(First, 9, 10, "Standup");
  // DoAfterCreate stores the single appointment, which leaves one day entry in the store.
  ASSERT_TRUE(Appts.DoAfterCreate(master));
  ASSERT_EQ(Store.DayEntries.size(), 1u);
  TqkRecurrence* rec = Recs().AddRecurrence(master, rrDaily);
  rec->Pattern.Interval = 1;
  rec->Pattern.StartDate = master->StartDateTime();
  rec->Pattern.EndDate = master->EndDateTime();
  rec->Pattern.SetEndByCount(3);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // After generation the store holds one event record, now the master's, and no day entries; a
  // fresh load yields exactly the three series days.
  EXPECT_EQ(Store.EventRecords.size(), 1u);
  EXPECT_TRUE(Store.DayEntries.empty());
  TqkAppointments loaded;
  loaded.SetServices(Services);
  Store.LoadInto(loaded, First, First + 9);
  EXPECT_EQ(loaded.Count(), 3);
}

TEST_F(SeriesTest, NewPatternReplacesTheStoredSeries) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(3, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  rec->ExceptDates().Add(static_cast<TqkDay>(First + 1));
  rec->Pattern.SetEndByCount(5);
  Store.ClearRequests();
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // rgsNew on a stored series kills it and creates it again, dropping the except date added above,
  // so all five days of the longer count come back.
  EXPECT_EQ(Store.Verbs(), (std::vector<TqkDataActionVerb>{davKillRecur, davCreate}));
  EXPECT_TRUE(rec->ExceptDates().IsEmpty()) << "a new pattern has no exceptions";
  EXPECT_EQ(DaysOf(rec->RecurrenceID).size(), 5u);
}

TEST_F(SeriesTest, StoreRefusingTheSeriesIsAFailure) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(3, &master);
  Store.RefuseVerb(davCreate);
  EXPECT_FALSE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // A refused create leaves the series unmarked as stored.
  EXPECT_FALSE(rec->Stored);
}

// Record per event: a stored single appointment's record is deleted before
// the series is created; when the store then refuses the series, the single
// record is written back (nothing the user had is lost).
TEST_F(SeriesTest, ARefusedSeriesKeepsTheStoredSingleRecord) {
  Store.SetRecurDataModel(rdmRecordPerEvent);
  TqkAppointment* master = NewAppt(First, 9, 10, "Standup");
  ASSERT_TRUE(Appts.DoAfterCreate(master));
  TqkRecurrence* rec = Recs().AddRecurrence(master, rrDaily);
  rec->Pattern.Interval = 1;
  rec->Pattern.StartDate = master->StartDateTime();
  rec->Pattern.EndDate = master->EndDateTime();
  rec->Pattern.SetEndByCount(3);
  // Only creates carrying a RecurrenceID are refused, so requests for the plain single record are
  // not.
  Store.RefuseIf = [](const TqkDataRequest& r) { return r.Verb == davCreate && !r.RecurrenceID.isEmpty(); };
  EXPECT_FALSE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  ASSERT_EQ(Store.EventRecords.count(master->EventID()), 1u);
  EXPECT_EQ(Store.EventRecords[master->EventID()].value("Subject").toString(), "Standup");
  EXPECT_TRUE(Store.SeriesRecords.empty());
  // The master keeps the series' RecurrenceID even though the series was not stored.
  EXPECT_EQ(master->RecurrenceID(), rec->RecurrenceID);
}

TEST_F(SeriesTest, HostMayRefuseGeneration) {
  test::TTestHost host;
  host.AllowGenerate = false;
  Appts.SetHost(&host);
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(3, &master);
  EXPECT_FALSE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  // Only the master is in the collection, so nothing was generated.
  EXPECT_EQ(Appts.Count(), 1);
  // The host is a local, so it is detached before it goes out of scope.
  Appts.SetHost(nullptr);
}

TEST_F(SeriesTest, ConflictDialogDecidesForTheWholeSeries) {
  Appts.ConflictingAppt = caDisAllowed;
  TqkAppointment* busy = NewAppt(First + 2, 9, 11, "Dentist");
  // Dentist runs 09:00-11:00 on First+2 and overlaps only that day's 09:00-10:00 occurrence.
  // Cancel and do-not-create leave just the master; skipping except-dates the third day, leaving
  // four; creating anyway makes all five.
  struct TCase {
    TqkConflictAnswer Answer;
    bool Generated;
    size_t Days;  // days of the series with an event
    bool ThirdDayExcepted;
  } cases[] = {
      {cfaCancel, false, 1, false},
      {cfaDoNotCreate, false, 1, false},
      {cfaSkipAffected, true, 4, true},
      {cfaCreateAnyway, true, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    TqkAppointment* master = nullptr;
    TqkRecurrence* rec = Daily(5, &master);
    Dialogs.ConflictAnswers = {c.Answer};
    EXPECT_EQ(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9), c.Generated);
    EXPECT_EQ(Dialogs.Conflicts, TqkEventList{busy});
    EXPECT_EQ(DaysOf(rec->RecurrenceID).size(), c.Days);
    EXPECT_EQ(rec->ExceptDates().Contains(static_cast<TqkDay>(First + 2)), c.ThirdDayExcepted);
    // Each case's series is deleted so the next starts with only Dentist in the way.
    Recs().DeleteRecurrence(rec->Index());
  }
  // The conflict dialog, not the prompt, decided every case.
  EXPECT_TRUE(Prompt.Records().empty());
}

TEST_F(SeriesTest, RemoveAndDeleteRecurrence) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(4, &master);
  ASSERT_TRUE(Recs().GenerateSeries(rec, master, rgsNew, First, First + 9));
  TqkAppointment* ex = On(rec->RecurrenceID, First + 1);
  ex->SetState(isEdit);
  ex->SetSubject("Exception");
  ex->SetState(isBrowse);

  Store.RefuseVerb(davRemoveRecur);
  // With davRemoveRecur refused, nothing changes: the master and three occurrences remain.
  EXPECT_FALSE(Recs().RemoveRecurrence(rec, master, false));
  EXPECT_EQ(Appts.Count(), 4);
  Store.RefuseIf = nullptr;
  EXPECT_TRUE(Recs().RemoveRecurrence(rec, master, false));
  // RemoveRecurrence keeps the master as a plain event with an empty RecurrenceID, and the edited
  // exception goes with the other occurrences.
  EXPECT_EQ(Appts.Count(), 1) << "only the event itself is left";
  EXPECT_EQ(Appts.Event(0), master);
  EXPECT_EQ(master->RecurrenceID(), "");
  EXPECT_EQ(Recs().Count(), 0);

  TqkAppointment* single = master;
  TqkRecurrence* again = Daily(3, &master);
  ASSERT_TRUE(Recs().GenerateSeries(again, master, rgsNew, First, First + 9));
  ASSERT_EQ(Appts.Count(), 4);
  // DeleteRecurrence, unlike RemoveRecurrence, removes the master as well, leaving only the
  // earlier single appointment.
  Recs().DeleteRecurrence(again->Index());
  EXPECT_EQ(Appts.Count(), 1) << "master and occurrences go";
  EXPECT_EQ(Appts.Event(0), single);
}

TEST_F(SeriesTest, CreateForEventOpensTheEditor) {
  TqkAppointment* a = NewAppt(First, 9, 10, "Yoga");
  // With the editor dialog answered no, nothing is created and the event stays unlinked; the
  // recorded request still shows the times and range handed to the editor.
  Dialogs.RecurrenceOk = false;
  EXPECT_EQ(Recs().CreateForEvent(a), nullptr);
  EXPECT_EQ(a->RecurrenceID(), "");
  EXPECT_EQ(Recs().Count(), 0);
  ASSERT_EQ(Dialogs.RecurrenceRequests.size(), 1u);
  EXPECT_EQ(Dialogs.RecurrenceRequests[0].StartTime, Hm(9));
  EXPECT_EQ(Dialogs.RecurrenceRequests[0].EndTime, Hm(10));
  EXPECT_EQ(Dialogs.RecurrenceRequests[0].RangeStart, First);
  EXPECT_TRUE(Dialogs.RecurrenceRequests[0].IsAppointment);

  Dialogs.RecurrenceOk = true;
  TqkRecurrence* rec = Recs().CreateForEvent(a);
  ASSERT_NE(rec, nullptr);
  // Once accepted, the new pattern is weekly and ends by count, spanning the event's own start and
  // end.
  EXPECT_EQ(rec->Pattern.Rule, rrWeekly);
  EXPECT_EQ(rec->Pattern.RecurEndType, retCount);
  EXPECT_EQ(rec->Pattern.StartDate, At(First, 9));
  EXPECT_EQ(rec->Pattern.EndDate, At(First, 10));
  EXPECT_EQ(a->RecurrenceID(), rec->RecurrenceID);
  EXPECT_EQ(rec->EventID, a->EventID());
  EXPECT_EQ(rec->RecurrenceID.size(), 36);
}

TEST_F(SeriesTest, PatternChangeIsConfirmedOnlyWhenThePatternChanged) {
  TqkAppointment* master = nullptr;
  TqkRecurrence* rec = Daily(4, &master);
  rec->EditorResult = rerConfirmed;
  rec->BeginPatternEdit();
  EXPECT_FALSE(rec->PatternChanged());
  // With nothing changed since BeginPatternEdit, confirmation passes without any prompt.
  EXPECT_TRUE(rec->ConfirmPatternChange(Prompt));
  EXPECT_TRUE(Prompt.Records().empty());
  rec->Pattern.Interval = 2;
  EXPECT_TRUE(rec->PatternChanged());
  rec->EndPatternEdit();
  EXPECT_TRUE(rec->PatternChanged()) << "the changed mark outlives the edit";
  Prompt.AnswerNo();
  // A changed pattern under rerConfirmed asks the prompt, and answering no refuses the change.
  EXPECT_FALSE(rec->ConfirmPatternChange(Prompt));
  EXPECT_EQ(Prompt.Records()[0].Text,
            "Changes to the recurrence pattern will generate new \rrecurring items. Any exceptions "
            "associated with this \rrecurring event will be lost. Is this OK?");
  rec->EditorResult = rerNotEdited;
  // Under rerNotEdited the change is accepted although the pattern differs.
  EXPECT_TRUE(rec->ConfirmPatternChange(Prompt));
  // A new BeginPatternEdit takes the current values as its base, so writing Interval 2 again is no
  // change, while a new Modifier is one.
  rec->BeginPatternEdit();
  rec->Pattern.Interval = 2;  // the same value again
  EXPECT_FALSE(rec->PatternChanged());
  rec->Pattern.Modifier = "MO";
  EXPECT_TRUE(rec->PatternChanged());
  // An end by count of 4 reads as "#4".
  EXPECT_EQ(rec->DurationString(), "#4");
}

TEST_F(SeriesTest, FindRecurrence) {
  TqkRecurrence* rec = Daily(2);
  EXPECT_EQ(Recs().FindRecurrence(rec->RecurrenceID), rec);
  EXPECT_EQ(Appts.FindRecurrence(rec->RecurrenceID), rec);
  // Empty and unknown ids both give nullptr.
  EXPECT_EQ(Recs().FindRecurrence(""), nullptr);
  EXPECT_EQ(Recs().FindRecurrence("missing"), nullptr);
}

TEST_F(SeriesTest, WarnReminderFailReadsFalseInASeries) {
  TqkAppointment* master = nullptr;
  Daily(2, &master);
  // Adding the recurrence is enough to make its appointment a master; no series has been generated
  // here.
  EXPECT_FALSE(master->WarnReminderFail());
  EXPECT_TRUE(master->IsMasterRecurEvent());
}

}  // namespace
}  // namespace cal
