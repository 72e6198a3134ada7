// Resources and time blocks in the journal file: what is written survives
// closing and reopening the journal, with the events of every resource, and
// a deleted resource's events are moved or deleted, never left behind.
#include "calendar/persistence/qkResourceStore.h"

#include <gtest/gtest.h>

#include "calendar/persistence/qkPersistenceTestSupport.h"

namespace cal {
namespace {

using test::At;
using test::Day;

// Every appointment uses this day, and Load(Saturday, Saturday) loads just that day.
const base::TDateTime Saturday = Day(2026, 3, 14);
// Both ids differ from kResourceId, so the three resources get separate records and columns.
const QString RoomId = QStringLiteral("5F0D3A57-0000-4000-8000-0000000000A1");
const QString CarId = QStringLiteral("5F0D3A57-0000-4000-8000-0000000000B2");

// A journal session with the resource tables open and two more resources
// beside the journal's own, all storing through the session's data action.
class TResourceSession : public test::TJournalSession {
public:
  // The two tables use the session's open database. Room and Car share the session's services and
  // data action, and are added to the resource list the action was given.
  explicit TResourceSession(const QString& path) : TJournalSession(path) {
    for (auto& t : {std::pair{&ResourceTable, "resources"}, std::pair{&BlockTable, "timeblocks"}}) {
      t.first->SetDataBase(&Db);
      t.first->SetTableName(t.second);
      t.first->Open();
    }
    for (TqkJournalResource* r : {&Room, &Car}) {
      r->SetServices(Services);
      r->SetDataAction(&Action);
      Resources.Items.push_back(r);
    }
  }
  // This body runs before the base destructor. The resource tables close first, and the base then
  // closes the event tables and the database.
  ~TResourceSession() {
    for (TqkJournalResource* r : {&Room, &Car}) {
      r->SetDataAction(nullptr);
      r->Appointments()->Clear();
    }
    ResourceTable.Close();
    BlockTable.Close();
  }
  // Same steps as AddAppt, for any resource: fields are set under TqkTrackingPause, then
  // DoAfterCreate stores the appointment. A failed store gives nullptr.
  TqkAppointment* AddTo(TqkJournalResource& r, base::TDateTime day, int h1, int h2, const QString& subject) {
    TqkAppointment* a = r.Appointments()->NewAppointment();
    {
      TqkTrackingPause pause(a);
      a->SetStartDate(day);
      a->SetStartTime(test::Hm(h1));
      a->SetEndDate(day);
      a->SetEndTime(test::Hm(h2));
      a->SetSubject(subject);
    }
    return r.Appointments()->DoAfterCreate(a) ? a : nullptr;
  }
  // Only visible appointments count, and the list is sorted so results don't depend on load order.
  QStringList Subjects(TqkJournalResource& r) {
    QStringList out;
    for (int i = 0; i < r.Appointments()->Count(); ++i)
      if (r.Appointments()->Event(i)->Visible()) out << r.Appointments()->Event(i)->Subject();
    out.sort();
    return out;
  }

  // The tables are declared before Store, so they are built before Store's references bind to
  // them.
  udb::TUdbTable ResourceTable, BlockTable;
  TqkResourceStore Store{ResourceTable, BlockTable};
  TqkJournalResource Room{RoomId, QStringLiteral("Room")};
  TqkJournalResource Car{CarId, QStringLiteral("Car")};
};

TEST(ResourceStoreTest, ResourcesTimeBlocksAndTheirEventsSurviveReopening) {
  test::TJournalFile file;
  QString lunchId, courseId;
  {
    TResourceSession s(file.Path);
    s.Resource.ColumnOrder = 0;
    s.Room.ColumnOrder = 1;
    s.Room.SetConflictingAppt(caDisAllowed);
    s.Room.SetApptBufferTime(15);
    s.Room.Color = clRed;
    s.Room.ColorActive = true;
    s.Car.ColumnOrder = 2;
    s.Car.SetReadonly(true);
    s.Car.Visible = false;
    // Written in another order than the columns'.
    s.Store.WriteResource(s.Car);
    s.Store.WriteResource(s.Resource);
    s.Store.WriteResource(s.Room);

    // Times are minutes of the day: 12*60 = 720 and 13*60 = 780, checked after the reload.
    TqkTimeBlocks blocks;
    TqkTimeBlock* lunch = blocks.Add();
    lunch->SetCaption("Lunch");
    lunch->SetStartTime(12 * 60);
    lunch->SetEndTime(13 * 60);
    lunch->SetRecurPattern(jrpWeekEnds);
    lunch->SetColor(clYellow);
    lunch->SetBrushStyle(bsBDiagonal);
    lunch->AllResources = false;
    lunchId = lunch->TimeBlockID;
    TqkTimeBlock* course = blocks.Add();
    course->SetCaption("Course");
    course->SetStartTime(18 * 60);
    // Start 1080 plus 90 minutes gives EndTime 1170, that is 19*60+30, checked at the end.
    course->SetDuration(90);
    TqkRecurrencePattern weekly;
    weekly.Rule = rrWeekly;
    weekly.Modifier = "TU TH";
    weekly.StartDate = Day(2026, 3, 3);
    weekly.SetEndByCount(6);
    course->SetRecurrence(weekly);
    course->Active = false;
    course->Lock = false;
    courseId = course->TimeBlockID;
    // The link is added after Room's first write, so this second write edits the existing record.
    s.Room.TimeBlockLinks.Add(lunchId);
    s.Store.WriteResource(s.Room);
    s.Store.SyncTimeBlocks(blocks);

    ASSERT_NE(s.AddAppt(Saturday, 9, 0, 10, 0, "Journal's own"), nullptr);
    ASSERT_NE(s.AddTo(s.Room, Saturday, 9, 10, "Meeting in the room"), nullptr);
    ASSERT_NE(s.AddTo(s.Car, Saturday, 14, 16, "Drive"), nullptr);
  }
  TResourceSession s(file.Path);
  const auto stored = s.Store.LoadResources();
  ASSERT_EQ(stored.size(), 3u);
  // The journal's own resource was written second but comes first, because the orders are 0, 1 and
  // 2.
  EXPECT_EQ(stored[0]->ResourceID(), test::kResourceId) << "column order, not id order";
  EXPECT_EQ(stored[1]->Caption(), "Room");
  EXPECT_EQ(stored[1]->ConflictingAppt(), caDisAllowed);
  EXPECT_EQ(stored[1]->ApptBufferTime(), 15);
  EXPECT_EQ(stored[1]->Color, clRed);
  EXPECT_TRUE(stored[1]->ColorActive);
  EXPECT_TRUE(stored[1]->LinksTimeBlock(lunchId));
  EXPECT_FALSE(stored[1]->LinksTimeBlock(courseId));
  EXPECT_EQ(stored[2]->Caption(), "Car");
  EXPECT_TRUE(stored[2]->Readonly());
  EXPECT_FALSE(stored[2]->Visible);
  // The highest stored order is 2, so the next is 3.
  EXPECT_EQ(s.Store.NextColumnOrder(), 3);

  TqkTimeBlocks blocks;
  s.Store.LoadTimeBlocks(blocks);
  ASSERT_EQ(blocks.Count(), 2);
  const TqkTimeBlock* lunch = blocks.FindBlock(lunchId);
  ASSERT_NE(lunch, nullptr);
  EXPECT_EQ(lunch->Caption(), "Lunch");
  EXPECT_EQ(lunch->StartTime(), 720);
  EXPECT_EQ(lunch->EndTime(), 780);
  EXPECT_EQ(lunch->RecurPattern(), jrpWeekEnds);
  EXPECT_EQ(lunch->Color(), clYellow);
  EXPECT_EQ(lunch->BrushStyle(), bsBDiagonal);
  EXPECT_TRUE(lunch->Lock);
  EXPECT_FALSE(lunch->AllResources);
  const TqkTimeBlock* course = blocks.FindBlock(courseId);
  ASSERT_NE(course, nullptr);
  // The course was stored with a pattern, so it reads back as jrpDialog.
  EXPECT_EQ(course->RecurPattern(), jrpDialog);
  ASSERT_TRUE(course->Recurrence().has_value());
  EXPECT_EQ(course->Recurrence()->Modifier, "TU TH");
  EXPECT_EQ(course->Dates.Count(), 6);
  EXPECT_TRUE(course->Dates.Contains(DayOf(Day(2026, 3, 5))));
  EXPECT_FALSE(course->Active);
  EXPECT_FALSE(course->Lock);
  EXPECT_EQ(course->EndTime(), 19 * 60 + 30);

  // Each resource's appointment reloads into that resource's own collection.
  ASSERT_TRUE(s.Load(Saturday, Saturday));
  EXPECT_EQ(s.Subjects(s.Resource), QStringList{"Journal's own"});
  EXPECT_EQ(s.Subjects(s.Room), QStringList{"Meeting in the room"});
  EXPECT_EQ(s.Subjects(s.Car), QStringList{"Drive"});

  // A block taken out of the list is taken out of the table.
  blocks.DeleteBlock(blocks.IndexOf(blocks.FindBlock(courseId)));
  // The course record is no longer in the list, so the sync deletes it and the reload holds only
  // lunch.
  s.Store.SyncTimeBlocks(blocks);
  TqkTimeBlocks again;
  s.Store.LoadTimeBlocks(again);
  EXPECT_EQ(again.Count(), 1);
}

// Room's two events move to the journal's resource; Car's one event is deleted along with its
// entries.
TEST(ResourceStoreTest, ADeletedResourcesEventsAreMovedOrDeleted) {
  test::TJournalFile file;
  {
    TResourceSession s(file.Path);
    for (TqkJournalResource* r : {static_cast<TqkJournalResource*>(&s.Resource), &s.Room, &s.Car})
      s.Store.WriteResource(*r);
    ASSERT_NE(s.AddTo(s.Room, Saturday, 9, 10, "Room one"), nullptr);
    ASSERT_NE(s.AddTo(s.Room, Saturday, 11, 12, "Room two"), nullptr);
    ASSERT_NE(s.AddTo(s.Car, Saturday, 14, 16, "Drive"), nullptr);
    EXPECT_EQ(TqkResourceStore::CountEvents(s.Events, RoomId), 2);

    // The returned 2 counts events only; Room's day entries are moved too.
    EXPECT_EQ(TqkResourceStore::MoveEvents(s.Events, s.Items, RoomId, test::kResourceId), 2);
    EXPECT_TRUE(s.Store.DeleteResource(RoomId));
    EXPECT_EQ(TqkResourceStore::DeleteEvents(s.Events, s.Items, s.Recurs, CarId), 1);
    EXPECT_TRUE(s.Store.DeleteResource(CarId));
    EXPECT_FALSE(s.Store.DeleteResource(CarId)) << "gone already";
  }
  TResourceSession s(file.Path);
  EXPECT_EQ(s.Store.LoadResources().size(), 1u);
  ASSERT_TRUE(s.Load(Saturday, Saturday));
  EXPECT_EQ(s.Subjects(s.Resource), (QStringList{"Room one", "Room two"}));
  EXPECT_TRUE(s.Subjects(s.Car).isEmpty());
  // Three single-day appointments were made; after Car's event and its entry are deleted, the two
  // moved appointments' entries are expected to remain.
  EXPECT_EQ(s.Count(s.Items), 2) << "the deleted event's day entry went with it";
}

TEST(ResourceStoreTest, PatternsRoundTripThroughTheirText) {
  // The fractional start and end times test the 17-digit output. The custom pattern tests
  // blank-separated CustomDates. The default pattern is also round-tripped.
  TqkRecurrencePattern monthly;
  monthly.Rule = rrMonthly;
  monthly.RuleType = rtByPosition;
  monthly.Interval = 2;
  monthly.Modifier = "WD";
  monthly.OccurSpecifier = "1-";
  monthly.StartDate = Day(2026, 1, 1) + 0.5;
  monthly.EndDate = Day(2026, 12, 31) + 0.75;
  monthly.StartOfWeek = swMon;
  monthly.WeekEndMove = wemMonday;
  TqkRecurrencePattern custom;
  custom.Rule = rrCustom;
  custom.CustomDates = {46000, 46010};
  custom.SetEndByCount(2);
  for (const TqkRecurrencePattern& p : {monthly, custom, TqkRecurrencePattern{}}) {
    EXPECT_EQ(DecodeRecurrencePattern(EncodeRecurrencePattern(p)), p);
  }
  // "Rule=99" is out of range, "nonsense" has no '=', and "x" fails toInt, so each line keeps its
  // default.
  EXPECT_EQ(DecodeRecurrencePattern("Rule=99\nnonsense\nInterval=x"), TqkRecurrencePattern{})
      << "what is not understood keeps the defaults";
}

}  // namespace
}  // namespace cal
