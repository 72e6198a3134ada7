/*
 * Tests the appointment and task collections against a memory data action, a scripted prompt, a
 * fixed clock, a counting sound and dialogs that answer from queues. The fixture hands one service
 * bundle and one shared Store to both collections, so each test calls a collection operation and
 * then checks the store's verbs and requests, the prompt records and the dialog calls. Most tests
 * clear the store's request log after setup, so the assertions see only the operation under test.
 * SharingTest adds three resources on one host and resource set, and the host forwards creations,
 * writes and deletions to the same Store.
 */
#include <gtest/gtest.h>

#include <algorithm>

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

// Expected text of the delete confirmation; DeleteAsksAndDeletesOnce expects it once for each time
// it asks.
const QString ConfirmDeleteText = "Are you sure you want to delete the\rselected item?";

// One collection with a memory store and no host.
class OperationsTest : public testing::Test {
protected:
  // The clock stands at 8:00 on 2 March 2026; NewTask takes its start date from this day. Every
  // service pointer is filled in before the bundle is handed to the collections.
  OperationsTest() : Clock(At(Day(2026, 3, 2), 8)) {
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Services.Dialogs = &Dialogs;
    // Both collections share one Store, so Store.Verbs() shows requests from either of them.
    Appts.SetServices(Services);
    Appts.SetDataAction(&Store);
    Tasks.SetServices(Services);
    Tasks.SetDataAction(&Store);
  }
  // Builds a 9:00 to 10:00 appointment of type "Appt" on D; only the subject and openEditor vary
  // between callers.
  TqkAppointment* Create(const QString& subject = "Talk", bool openEditor = false) {
    return Appts.CreateAppointment(Hm(9), Hm(10), D, D, subject, "Appt", openEditor, false, false,
                                   -1, false, false);
  }

  // The test day, eight days after the clock's day.
  const base::TDateTime D = Day(2026, 3, 10);
  TqkScriptedPrompt Prompt;
  TqkFixedClock Clock;
  TqkCountingSound Sound;
  test::TTestDialogs Dialogs;
  TqkServices Services;
  TqkMemoryDataAction Store;
  // The collections are declared last, so they are destroyed before the Store and the services
  // they point to.
  TqkAppointments Appts;
  TqkTasks Tasks;
};

TEST_F(OperationsTest, CreateAppointmentStoresTheNewEvent) {
  TqkAppointment* a = Create();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Subject(), "Talk");
  EXPECT_EQ(a->StartDateTime(), At(D, 9));
  EXPECT_EQ(a->EndDateTime(), At(D, 10));
  EXPECT_EQ(a->EventTypeName(), "Appt");
  EXPECT_EQ(a->State(), isBrowse);
  // Exactly one create request reaches the store, and its record stays stored under the new
  // event's ID.
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davCreate});
  EXPECT_TRUE(Store.EventRecords.count(a->EventID()));
}

TEST_F(OperationsTest, CancellingTheEditorOfANewAppointmentLeavesNothing) {
  // The first editor call cancels. A cancelled new appointment comes back as nullptr and sends
  // nothing to the store, yet the editor was opened once.
  Dialogs.EditAnswers = {false};
  EXPECT_EQ(Create("Draft", true), nullptr);
  EXPECT_EQ(Appts.Count(), 0);
  EXPECT_TRUE(Store.Requests().empty());
  ASSERT_EQ(Dialogs.Opened.size(), 1u);

  Dialogs.EditAnswers = {true};
  // OnEdit runs only when the editor saves, and the new event is still in the insert state at that
  // point.
  Dialogs.OnEdit = [](TqkCustomEvent& e) {
    EXPECT_EQ(e.State(), isInsert);
    e.SetSubject("Edited");
  };
  TqkAppointment* a = Create("Draft", true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Subject(), "Edited");
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davCreate});
}

TEST_F(OperationsTest, RefusedCreationIsNotAnAppointment) {
  // A refused create gives nullptr, adds nothing and shows exactly one error prompt.
  Store.RefuseVerb(davCreate);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(Appts.Count(), 0);
  ASSERT_EQ(Prompt.Records().size(), 1u);
  EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkError);
}

TEST_F(OperationsTest, InactiveStoreIsNotSuccess) {
  Store.SetActive(false);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(Appts.Count(), 0);
}

TEST_F(OperationsTest, CreateAppointmentChecksTheSpan) {
  // End 11:00 before start 10:00 is rejected with a message, and nothing is added.
  EXPECT_EQ(Appts.CreateAppointment(Hm(11), Hm(10), D, D, "Backwards", "Appt", false, false, false,
                                    -1, false, false),
            nullptr);
  EXPECT_EQ(Prompt.Texts(), QStringList{"Starting date/time must be before ending date/time!"});
  EXPECT_EQ(Appts.Count(), 0);
  // An end of "12:00 AM" on D is expected to become midnight of D + 1, so 23:00 to 12:00 AM is a
  // valid one-hour span.
  TqkAppointment* late = Appts.CreateAppointment(Hm(23), "12:00 AM", D, D, "Late", "Appt", false,
                                                 false, false, -1, false, false);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->EndDate(), D + 1) << "a midnight end is the end of the day";
  // With caDisAllowed, a 23:30 to 23:45 request (final argument true) overlaps the 23:00 to
  // midnight appointment and is rejected.
  Appts.ConflictingAppt = caDisAllowed;
  EXPECT_EQ(Appts.CreateAppointment(Hm(23, 30), Hm(23, 45), D, D, "Clash", "Appt", false, false,
                                    false, -1, false, true),
            nullptr);
}

TEST_F(OperationsTest, TemplateDurationMovesTheEndPastMidnight) {
  // One 480-minute template is set as the default. Created with the ninth argument true and
  // template index 0, the appointment takes the template name as its subject. The end is start
  // 22:00 + 480 minutes = 6:00 on D + 1, replacing the 23:00 that was passed in.
  TqkApptTemplateList templates;
  TqkTemplateAppointment* t = templates.ApptTemplates().AddTemplate();
  t->TemplateName = "Night shift";
  t->SetDurationMinutes(8 * 60);
  templates.DefaultIndex = 0;
  Appts.SetTemplateList(&templates);
  TqkAppointment* a = Appts.CreateAppointment(Hm(22), Hm(23), D, D, "", "", false, false, true, 0,
                                              false, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Subject(), "Night shift");
  EXPECT_EQ(a->EndDate(), D + 1);
  EXPECT_EQ(a->EndTime(), Hm(6));
  // The template list is local to the test, so it is detached before it goes out of scope.
  Appts.SetTemplateList(nullptr);
}

TEST_F(OperationsTest, DeleteAsksAndDeletesOnce) {
  TqkAppointment* a = Create();
  Store.ClearRequests();
  // Answering No keeps the item. The later Yes deletes it with a single delete request, and both
  // asks show the same text.
  Prompt.AnswerNo();
  EXPECT_FALSE(Appts.DeleteItem(a, true, false));
  EXPECT_EQ(Appts.Count(), 1);
  Prompt.AnswerYes();
  EXPECT_TRUE(Appts.DeleteItem(a, true, false));
  EXPECT_EQ(Appts.Count(), 0);
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davDelete});
  EXPECT_EQ(Prompt.Texts(), (QStringList{ConfirmDeleteText, ConfirmDeleteText}));
}

TEST_F(OperationsTest, DeleteRefusedByTheStoreKeepsTheItem) {
  TqkAppointment* a = Create();
  // A refused delete keeps the item in the collection and the record in the store, and
  // OnAfterDelete is never fired.
  Store.RefuseVerb(davDelete);
  int afterDeletes = 0;
  Appts.OnAfterDelete = [&](TqkCustomEvents&, TqkCustomEvent*) { ++afterDeletes; };
  EXPECT_FALSE(Appts.DeleteItem(a, false, false));
  EXPECT_EQ(Appts.Count(), 1);
  EXPECT_EQ(afterDeletes, 0);
  EXPECT_TRUE(Store.EventRecords.count(a->EventID()));
}

TEST_F(OperationsTest, ReadOnlyOccurrenceShowsOnlyTheMessage) {
  TqkAppointment* master = Create("Series");
  // Daily series of three from the master, generated over D to D + 10; back() is the last
  // occurrence.
  TqkRecurrence* rec = Appts.Recurrences()->AddRecurrence(master, rrDaily);
  rec->Pattern.StartDate = master->StartDateTime();
  rec->Pattern.EndDate = master->EndDateTime();
  rec->Pattern.SetEndByCount(3);
  ASSERT_TRUE(Appts.Recurrences()->GenerateSeries(rec, master, rgsNew, D, D + 10));
  TqkCustomEvent* occ = rec->Occurrences().back();
  // Although confirmation is requested, a read-only occurrence shows only an information message
  // and one beep, and sends nothing to the store.
  occ->SetReadonly(true);
  Store.ClearRequests();
  EXPECT_FALSE(Appts.DeleteItem(occ, true, false));
  EXPECT_EQ(Prompt.Texts(), QStringList{"You cannot delete a read-only item!"});
  EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkInformation);
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_TRUE(Store.Requests().empty());
}

TEST_F(OperationsTest, OpeningAnOccurrenceAsksOccurrenceOrSeries) {
  TqkAppointment* master = Create("Series");
  TqkRecurrence* rec = Appts.Recurrences()->AddRecurrence(master, rrDaily);
  rec->Pattern.StartDate = master->StartDateTime();
  rec->Pattern.EndDate = master->EndDateTime();
  rec->Pattern.SetEndByCount(3);
  ASSERT_TRUE(Appts.Recurrences()->GenerateSeries(rec, master, rgsNew, D, D + 10));
  TqkCustomEvent* occ = rec->Occurrences().back();

  // Cancelling the occurrence-or-series question opens no editor and returns false.
  Prompt.AnswerCancel();
  EXPECT_FALSE(Appts.ShowEditor(occ));
  EXPECT_TRUE(Dialogs.Opened.empty());
  const TqkPromptRecord& q = Prompt.Records().back();
  EXPECT_EQ(q.Caption, "Open Recurring Item");
  EXPECT_EQ(q.Text, "\"Series\" is a recurring item.  Do you want to open only this occurrence or the series?");
  EXPECT_EQ(q.Options, (QStringList{"Open this occurrence.", "Open the series."}));
  EXPECT_EQ(q.DefaultIndex, 0);

  // Choice 1 is "Open the series.". EditSeries is true only while the editor runs and is reset
  // afterwards. The occurrence is edited in the isEdit state and returns to browse.
  Prompt.AnswerChoice(1);
  bool seriesWhileEditing = false;
  Dialogs.EditAnswers = {true};
  Dialogs.OnEdit = [&](TqkCustomEvent& e) {
    seriesWhileEditing = rec->EditSeries();
    EXPECT_EQ(e.State(), isEdit);
  };
  EXPECT_TRUE(Appts.ShowEditor(occ));
  EXPECT_TRUE(seriesWhileEditing);
  EXPECT_FALSE(rec->EditSeries());
  EXPECT_EQ(occ->State(), isBrowse);

  // In occurrence mode no question is asked and the editor opens directly; cancelling it returns
  // false.
  Appts.Modes.OccurrenceMode = true;
  Dialogs.EditAnswers = {false};
  const size_t questions = Prompt.Records().size();
  EXPECT_FALSE(Appts.ShowEditor(occ));
  EXPECT_EQ(Prompt.Records().size(), questions) << "occurrence mode asks nothing";
}

TEST_F(OperationsTest, EditorSaveWritesAndReportsRescheduling) {
  TqkAppointment* a = Create();
  Store.ClearRequests();
  int rescheduled = 0;
  Appts.OnRescheduled = [&](TqkCustomEvents&, TqkCustomEvent*) { ++rescheduled; };
  Dialogs.EditAnswers = {true};
  // Moving the appointment to 11:00 to 12:00 inside the editor counts as a reschedule:
  // OnRescheduled fires once and one write is sent.
  Dialogs.OnEdit = [](TqkCustomEvent& e) { static_cast<TqkAppointment&>(e).MoveTo(0, 0, Hm(11), Hm(12), false); };
  EXPECT_TRUE(Appts.ShowEditor(a));
  EXPECT_EQ(rescheduled, 1);
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davWrite});
  Store.RefuseVerb(davWrite);
  Dialogs.EditAnswers = {true};
  // The editor saves, but the store refuses the write, so ShowEditor still returns false.
  EXPECT_FALSE(Appts.ShowEditor(a)) << "saved in the editor, refused by the store";
}

TEST_F(OperationsTest, ClipboardCopyPasteAndCut) {
  TqkEventsClipBoard clipboard;
  Appts.SetClipboard(&clipboard);
  TqkAppointment* a = Create("Shared one");
  // A share ID is set so the test can check that the pasted copy does not keep it.
  a->SetShareID("SHARE-1");
  ASSERT_TRUE(Appts.CopyToClipboard(a));
  TqkAppointment* pasted = Appts.PasteFromClipboard();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->ShareID(), "") << "a pasted copy is not shared";
  EXPECT_EQ(pasted->Subject(), "Shared one");
  // The copy keeps the 60-minute span of the 9:00 to 10:00 source but gets a new event ID.
  EXPECT_EQ(pasted->DurationMinutes(), 60);
  EXPECT_NE(pasted->EventID(), a->EventID());

  // A cut whose delete is refused fails, and the clipboard stays at one entry.
  Store.RefuseVerb(davDelete);
  EXPECT_FALSE(Appts.CutToClipboard(a));
  EXPECT_EQ(clipboard.Count(), 1) << "the copy of a cut that did not happen is dropped";
  // Clearing RefuseIf lifts the refusal, so the next cut deletes the item and adds a second
  // clipboard entry.
  Store.RefuseIf = nullptr;
  EXPECT_TRUE(Appts.CutToClipboard(a));
  EXPECT_EQ(clipboard.Count(), 2);
  EXPECT_EQ(Appts.IndexOf(a), -1);
  Appts.SetClipboard(nullptr);
}

TEST_F(OperationsTest, CopyKeepsTheDurationOnTheHostsDay) {
  test::TTestHost host;
  // The host's current day is D + 7. A copy at 22:00 that keeps the 150-minute duration ends at
  // 0:30 on D + 8.
  host.Current = D + 7;
  host.Store = &Store;
  Appts.SetHost(&host);
  TqkAppointment* a = Create();
  a->SetDurationMinutes(150);
  TqkAppointment* copy = Appts.CopyAppointment(a, false, false, Hm(22));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->StartDateTime(), At(D + 7, 22));
  EXPECT_EQ(copy->EndDateTime(), At(D + 8, 0, 30));
  Appts.SetHost(nullptr);
}

TEST_F(OperationsTest, TasksStartTodayAndAreDueTomorrow) {
  // A new task starts on the clock's day (2 March) and is due the next day, with "Not Started"
  // status and "Normal" priority.
  TqkTask* t = Tasks.NewTask();
  EXPECT_EQ(t->StartDate(), Day(2026, 3, 2));
  EXPECT_EQ(t->DueDate(), Day(2026, 3, 3));
  EXPECT_EQ(t->Status(), "Not Started");
  EXPECT_EQ(t->Priority(), "Normal");
  EXPECT_TRUE(t->IsTask());

  TqkAppointment* a = Create("Call the plumber");
  a->SetStatus("Busy");
  Dialogs.EditAnswers = {true};
  TqkTask* fromAppt = Tasks.CreateTaskFromEvent(a);
  ASSERT_NE(fromAppt, nullptr);
  EXPECT_EQ(fromAppt->Subject(), "Call the plumber");
  EXPECT_EQ(fromAppt->DueDate(), D);
  EXPECT_EQ(fromAppt->StartDate(), 0);
  EXPECT_EQ(fromAppt->EventTypeName(), "ToDo");
  EXPECT_EQ(fromAppt->Status(), "Not Started");
}

TEST_F(OperationsTest, TaskOccurrenceDeleteExceptsItsDueDate) {
  // Four daily occurrences are generated from D, so the third is due D + 2. Choice 0 deletes only
  // that occurrence: its due date becomes an exception date and the store sees a single write, not
  // a delete.
  TqkTask* t = Tasks.CreateTask("Water plants", "ToDo", D, D, false);
  ASSERT_NE(t, nullptr);
  TqkRecurrence* rec = Tasks.Recurrences()->AddRecurrence(t, rrDaily);
  rec->Pattern.StartDate = D;
  rec->Pattern.SetEndByCount(4);
  ASSERT_TRUE(Tasks.Recurrences()->GenerateSeries(rec, t, rgsNew, D, D + 10));
  ASSERT_EQ(rec->Occurrences().size(), 4u);
  TqkCustomEvent* third = rec->Occurrences()[2];
  EXPECT_EQ(third->DueDate(), D + 2);
  Store.ClearRequests();
  Prompt.AnswerChoice(0);
  EXPECT_TRUE(Tasks.DeleteItem(third, true, false));
  EXPECT_TRUE(rec->ExceptDates().Contains(static_cast<TqkDay>(D + 2)));
  EXPECT_EQ(Store.Verbs(), std::vector<TqkDataActionVerb>{davWrite});
}

// Several resources in one view; the host stores as the day view does.
class SharingTest : public OperationsTest {
protected:
  // Each resource's collection gets the same services, Store and host. Set lists A, B, C in that
  // order.
  SharingTest() {
    Host.Store = &Store;
    Host.ResourceSet = &Set;
    for (auto* r : {&A, &B, &C}) {
      r->Events.SetServices(Services);
      r->Events.SetDataAction(&Store);
      r->Events.SetHost(&Host);
      Set.Items.push_back(r);
    }
  }
  // The destructor body runs before any member is destroyed, so each collection is detached from
  // the host first.
  ~SharingTest() override {
    for (auto* r : {&A, &B, &C}) r->Events.SetHost(nullptr);
  }
  test::TTestHost Host;
  test::TTestResourceSet Set;
  test::TTestResource A{"A"}, B{"B"}, C{"C"};
};

TEST_F(SharingTest, SharedAppointmentIsCopiedToEveryResourceOnce) {
  // With scAllResources and the share argument true, B and C each get one copy with the same share
  // ID and start. Sharing the same event again adds no second copy.
  Dialogs.Share = scAllResources;
  TqkAppointment* a = A.Events.CreateAppointment(Hm(9), Hm(10), D, D, "Review", "Appt", false,
                                                 false, false, -1, true, false);
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->ShareID().isEmpty());
  for (auto* r : {&B, &C}) {
    ASSERT_EQ(r->Events.Count(), 1);
    EXPECT_EQ(r->Events.Event(0)->ShareID(), a->ShareID());
    EXPECT_EQ(r->Events.Event(0)->StartDateTime(), At(D, 9));
  }
  EXPECT_TRUE(A.Events.ShareEvent(a));
  EXPECT_EQ(B.Events.Count(), 1) << "no second copy";
  EXPECT_EQ(A.Events.Count(), 1);
}

TEST_F(SharingTest, DeleteFromAllCalendarsDeletesEachCopyOnce) {
  Dialogs.Share = scAllResources;
  TqkAppointment* a = A.Events.CreateAppointment(Hm(9), Hm(10), D, D, "Review", "Appt", false,
                                                 false, false, -1, true, false);
  ASSERT_NE(a, nullptr);
  Store.ClearRequests();
  // Choice 1 removes all three copies with three deletes, and the sort and unique step shows that
  // no event ID repeats.
  Prompt.AnswerChoice(1);  // "Delete from all calendars."
  EXPECT_TRUE(A.Events.DeleteItem(a, false, false));
  EXPECT_EQ(A.Events.Count() + B.Events.Count() + C.Events.Count(), 0);
  EXPECT_EQ(Store.Verbs(), (std::vector<TqkDataActionVerb>{davDelete, davDelete, davDelete}));
  std::vector<QString> ids;
  for (const auto& r : Store.Requests()) ids.push_back(r.EventID);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every item once";
  const TqkPromptRecord& q = Prompt.Records()[0];
  EXPECT_EQ(q.Caption, "Confirm Delete");
  EXPECT_EQ(q.Options, (QStringList{"Delete this one only.", "Delete from all calendars."}));
}

TEST_F(SharingTest, OneCopyRefusedIsReported) {
  Dialogs.Share = scAllResources;
  TqkAppointment* a = A.Events.CreateAppointment(Hm(9), Hm(10), D, D, "Review", "Appt", false,
                                                 false, false, -1, true, false);
  const QString bId = B.Events.Event(0)->EventID();
  // Only the delete of B's copy is refused, so DeleteItem reports false, B keeps its copy and C
  // loses its copy.
  Store.RefuseIf = [&](const TqkDataRequest& r) { return r.Verb == davDelete && r.EventID == bId; };
  Prompt.AnswerChoice(1);
  EXPECT_FALSE(A.Events.DeleteItem(a, false, false));
  EXPECT_EQ(B.Events.Count(), 1) << "the refused copy stays";
  EXPECT_EQ(C.Events.Count(), 0);
}

TEST_F(SharingTest, ConflictDialogCanSkipTheBusyResources) {
  // B disallows conflicts and holds a 9:00 to 11:00 appointment that never went through the store.
  // Skipping affected resources lists that appointment as the conflict, leaves B with only it and
  // still copies to C.
  B.Policy = caDisAllowed;
  TqkAppointment* busy = B.Events.NewAppointment();
  busy->SetStartDate(D);
  busy->SetStartTime(Hm(9));
  busy->SetEndDate(D);
  busy->SetEndTime(Hm(11));
  TqkAppointment* a = A.Events.CreateAppointment(Hm(9), Hm(10), D, D, "Review", "Appt", false,
                                                 false, false, -1, false, false);
  Dialogs.Share = scAllResources;
  Dialogs.ConflictAnswers = {cfaSkipAffected};
  EXPECT_TRUE(A.Events.ShareEvent(a));
  EXPECT_EQ(Dialogs.Conflicts, TqkEventList{busy});
  EXPECT_EQ(B.Events.Count(), 1);
  EXPECT_EQ(C.Events.Count(), 1);
  // With cfaDoNotCreate, sharing fails and C, cleared beforehand, stays empty.
  Dialogs.ConflictAnswers = {cfaDoNotCreate};
  C.Events.Clear();
  EXPECT_FALSE(A.Events.ShareEvent(a));
  EXPECT_EQ(C.Events.Count(), 0);
}

}  // namespace
}  // namespace cal
