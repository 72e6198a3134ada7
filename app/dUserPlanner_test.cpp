// The per-user module with the planner: the journal's resource kept in the
// file, placeholder and history rules around appointments, planner reloads
// deferred past a running data-action request, and journals of earlier
// builds upgraded when opened.
#include "app/dUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "app/JournalTestSupport.h"
#include "app/JournalWorkspace.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkJournalResource.h"
#include "schema/JournalSchema.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"

namespace {

using testsupport::TJournalFixture;

// The fixed current date of every test (SetUp and Reopen set it), so results do not depend on
// today; other days are taken as offsets from it with addDays.
const QDate kDay(2031, 3, 21);
// Journal entries are stored as rich text, so test entries are wrapped in a minimal RTF header,
// e.g. Rtf("Entry") gives {\rtf1\ansi\deff0 Entry}.
std::string Rtf(const char* text) { return std::string("{\\rtf1\\ansi\\deff0 ") + text + "}"; }

// Walks the table from First to Eof, leaving its cursor past the end; on the journals table only
// the records passing the date filter are counted.
int CountRows(udb::TUdbTable& t) {
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) ++n;
  return n;
}

// Counts the placeholder appointments: events whose Visible field is set and false. A null Visible
// is not counted.
int CountHidden(udb::TUdbTable& events) {
  int n = 0;
  for (events.First(); !events.Eof(); events.Next())
    if (!events.FieldByName("Visible")->IsNull() && !events.FieldByName("Visible")->AsBoolean()) ++n;
  return n;
}

// A workspace whose commands do nothing except LoadEvents, which counts planner reloads in Loads
// and runs the optional OnLoadEvents hook. PlainText is what the module reads as the editor's
// text.
class TRecordingWorkspace : public IJournalWorkspace {
public:
  void SaveJournal() override {}
  void RevertJournal() override {}
  void SetJournalCaption(const QString&) override {}
  void ShowJournalText(const std::string*) override {}
  QString JournalPlainText() const override { return PlainText; }
  void RefreshTopicList() override {}
  QStringList TopicNames() const override { return {}; }
  void RestartLiveSpelling() override {}
  void LoadEvents() override {
    ++Loads;
    if (OnLoadEvents) OnLoadEvents();
  }
  void ApplyUnits() override {}
  QString PlainText;
  int Loads = 0;
  std::function<void()> OnLoadEvents;
};

class DmUserPlannerTest : public ::testing::Test {
protected:
  // Each test gets a new journal file from the fixture; moving to kDay points the journals filter
  // at that day, so SaveEntry writes kDay's entry.
  void SetUp() override {
    Path = F.OpenNewJournal();
    ASSERT_FALSE(Path.isEmpty());
    User().SetCurrentDate(kDay);
  }
  // The workspaces are locals of the test bodies, and the module's destructor calls into a
  // workspace that is still set, so it is detached here.
  void TearDown() override { User().SetWorkspace(nullptr); }
  TdmUser& User() { return *F.User; }

  // Closes and reopens the same file, so whatever is checked afterwards must have been stored in
  // the file; kDay is set again so the journals filter shows the same day.
  void Reopen() {
    F.Main->CloseJournal();
    ASSERT_TRUE(F.Main->OpenJournal(Path));
    User().SetCurrentDate(kDay);
  }

  // The journals table is filtered to one date, so it is empty exactly when that day has no entry.
  // The post runs the module's hooks: new Id, Version, JournalDate, history tree and placeholder.
  void SaveEntry(const std::string& rtf) {
    udb::TUdbTable& journals = User().tblJournals;
    if (journals.IsEmpty())
      journals.Append();
    else
      journals.Edit();
    journals.FieldByName("Text")->SetAsString(rtf);
    journals.Post();
  }

  // Posts a visible "Appt" event starting on `date` under a fresh id; the events after-post hook
  // marks that day's history node. The id is returned so that tests can Locate the event again.
  QString PostAppt(const QDate& date) {
    udb::TUdbTable& events = User().tblEvents;
    const QString id = TdmMain::NewId();
    events.Append();
    SetFieldText(*events.FieldByName("EventID"), id);
    events.FieldByName("EventTypeName")->SetAsString("Appt");
    events.FieldByName("StartDate")->SetAsDateTime(ToDayCount(date));
    events.FieldByName("Visible")->SetAsBoolean(true);
    events.Post();
    return id;
  }

  // History day nodes are the Level 2 records, found by JournalDate. Returns their Type bits, or 0
  // when the day has no node (a node is deleted once no bits are left); an appointment alone gives
  // 1.
  int DayType(const QDate& date) {
    udb::TUdbTable& h = User().tblHistory;
    if (!h.Locate("Level;JournalDate", {2, base::TVariant::FromDateTime(ToDayCount(date))}, 0)) return 0;
    return h.FieldByName("Type")->AsInteger();
  }

  TJournalFixture F;
  QString Path;
};

// The id has the uppercase 8-4-4-4-12 GUID form. After reopening, EnsureJournalResource finds the
// stored record, so the id is the same and resources still holds one row.
TEST_F(DmUserPlannerTest, TheJournalsResourceIdIsKeptInTheFile) {
  const QRegularExpression guid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  const QString first = User().UserResourceId;
  EXPECT_TRUE(guid.match(first).hasMatch()) << first.toStdString();
  Reopen();
  EXPECT_EQ(User().UserResourceId, first);
  EXPECT_EQ(CountRows(User().tblResources), 1);
}

// With UserResourceId cleared, the placeholder written by SaveEntry gets an empty ResourceID. On
// reopen EnsureJournalResource restores the stored id and gives it to both the event and its event
// item.
TEST_F(DmUserPlannerTest, EventsWrittenWithoutAResourceAreAdoptedOnOpen) {
  // As earlier builds wrote placeholders: an empty resource id.
  const QString keep = User().UserResourceId;
  User().UserResourceId.clear();
  SaveEntry(Rtf("Entry"));
  User().tblEvents.First();
  ASSERT_TRUE(User().tblEvents.FieldByName("ResourceID")->AsString().empty());
  Reopen();
  EXPECT_EQ(User().UserResourceId, keep);
  User().tblEvents.First();
  EXPECT_EQ(FieldText(*User().tblEvents.FieldByName("ResourceID")), keep);
  User().tblEventItems.First();
  EXPECT_EQ(FieldText(*User().tblEventItems.FieldByName("ResourceID")), keep);
}

// An appointment three days ahead marks only that day; kDay has no entry yet, so no placeholder
// appears until the entry is saved.
TEST_F(DmUserPlannerTest, MarkingAnAppointmentOnAnotherDayAddsNoPlaceholder) {
  PostAppt(kDay.addDays(3));
  EXPECT_EQ(DayType(kDay.addDays(3)), TdmUser::KindAppointment);
  EXPECT_EQ(CountHidden(User().tblEvents), 0) << "the current date has no entry";
  SaveEntry(Rtf("Entry"));
  EXPECT_EQ(CountHidden(User().tblEvents), 1);
}

// A day keeps its appointment bit while another "Appt" event still starts on it; deleting the last
// one clears the bit, and the node with it.
TEST_F(DmUserPlannerTest, DeletingOneOfTwoAppointmentsKeepsTheDaysMark) {
  const QDate day = kDay.addDays(1);
  const QString a = PostAppt(day);
  const QString b = PostAppt(day);
  ASSERT_EQ(DayType(day), TdmUser::KindAppointment);
  ASSERT_TRUE(User().tblEvents.Locate("EventID", {a.toStdString()}, 0));
  User().tblEvents.Delete();
  EXPECT_EQ(DayType(day), TdmUser::KindAppointment);
  ASSERT_TRUE(User().tblEvents.Locate("EventID", {b.toStdString()}, 0));
  User().tblEvents.Delete();
  EXPECT_EQ(DayType(day), 0);
}

// EventsBeforeEdit remembers the old start, so the post unmarks `from` and marks `to`. The second
// appointment at to+1 shows that marking `to` leaves the neighbouring day's mark alone.
TEST_F(DmUserPlannerTest, AnAppointmentMovedToAnotherDayTakesItsMarkAlong) {
  const QDate from = kDay.addDays(1), to = kDay.addDays(4);
  const QString id = PostAppt(from);
  PostAppt(to.addDays(1));
  ASSERT_EQ(DayType(from), TdmUser::KindAppointment);
  ASSERT_TRUE(User().tblEvents.Locate("EventID", {id.toStdString()}, 0));
  User().tblEvents.Edit();
  User().tblEvents.FieldByName("StartDate")->SetAsDateTime(ToDayCount(to));
  User().tblEvents.Post();
  EXPECT_EQ(DayType(from), 0);
  EXPECT_EQ(DayType(to), TdmUser::KindAppointment);
  EXPECT_EQ(DayType(to.addDays(1)), TdmUser::KindAppointment);
}

// With two nested BeginPlannerWork calls, the reload that the placeholder asks for is held until
// the outermost EndPlannerWork, so Loads stays 0 after the inner one.
TEST_F(DmUserPlannerTest, APlannerReloadWaitsForThePlannerWorkToEnd) {
  TRecordingWorkspace workspace;
  workspace.PlainText = QStringLiteral("Entry");
  User().SetWorkspace(&workspace);
  User().BeginPlannerWork();
  User().BeginPlannerWork();
  SaveEntry(Rtf("Entry"));  // adds the placeholder, which asks for a reload
  EXPECT_EQ(workspace.Loads, 0);
  User().EndPlannerWork();
  EXPECT_EQ(workspace.Loads, 0);
  User().EndPlannerWork();
  EXPECT_EQ(workspace.Loads, 1);
  // With no planner work running, each placeholder change reloads the planner at once.
  SaveEntry(Rtf(""));
  workspace.PlainText.clear();
  SaveEntry(Rtf(""));
  EXPECT_EQ(workspace.Loads, 2) << "outside planner work it reloads at once";
}

// A request of the planner's data action that posts an "Appt" appointment
// on the current date with an entry: the history hooks run, and the
// planner reload they ask for comes after the request, not inside it.
TEST_F(DmUserPlannerTest, TheDataActionStoresThroughTheModulesTablesAndReloadsAfterward) {
  SaveEntry(Rtf("Entry"));
  TRecordingWorkspace workspace;
  workspace.PlainText = QStringLiteral("Entry");
  User().SetWorkspace(&workspace);

  // The three field mappers are linked by hand, and the request callbacks bracket each request
  // with BeginPlannerWork / EndPlannerWork.
  cal::TqkDBDataAction action;
  action.AddLink(&User().fmEvents);
  action.AddLink(&User().fmEventItems);
  action.AddLink(&User().fmRecurrences);
  bool inRequest = false;
  action.OnRequestStarted = [&](cal::TqkDBDataAction&) {
    inRequest = true;
    User().BeginPlannerWork();
  };
  action.OnRequestFinished = [&](cal::TqkDBDataAction&) {
    inRequest = false;
    User().EndPlannerWork();
  };
  bool reloadedInsideRequest = false;
  // Records whether any reload ran while a request was in progress.
  workspace.OnLoadEvents = [&] { reloadedInsideRequest = reloadedInsideRequest || inRequest; };
  // The resource carries the journal's own resource id, so the new appointment is stored under it.
  cal::TqkJournalResource resource(User().UserResourceId, QStringLiteral("Journal"));
  resource.SetDataAction(&action);

  // The placeholder is removed by hand first, so that the appointment's
  // post adds a new one through the history hook.
  User().RemovePlaceholderAppointment();
  // Loads is reset so that only reloads caused by the request below are counted.
  workspace.Loads = 0;
  cal::TqkAppointment* a = resource.Appointments()->NewAppointment();
  {
    cal::TqkTrackingPause pause(a);
    a->SetStartDate(ToDayCount(kDay.addDays(2)));
    a->SetStartTime(cal::TimeText(9.0 / 24));
    a->SetEndDate(ToDayCount(kDay.addDays(2)));
    a->SetEndTime(cal::TimeText(10.0 / 24));
    a->SetSubject(QStringLiteral("Dentist"));
    a->SetEventTypeName(QStringLiteral("Appt"));
  }
  // DoAfterCreate stores the appointment through the data action. Inside the request, the
  // after-post hooks mark kDay+2 and add a new placeholder on kDay, which has an entry; the reload
  // they ask for runs after the request.
  ASSERT_TRUE(resource.Appointments()->DoAfterCreate(a));
  EXPECT_EQ(DayType(kDay.addDays(2)), TdmUser::KindAppointment);
  EXPECT_EQ(CountHidden(User().tblEvents), 1);
  EXPECT_GE(workspace.Loads, 1);
  EXPECT_FALSE(reloadedInsideRequest);
  resource.SetDataAction(nullptr);
}

// A journal as the first template made it (no "resources" table) is
// upgraded when it is opened: a copy is left beside it.
TEST(DmUserUpgradeTest, AJournalOfAnEarlierBuildIsUpgradedWhenOpened) {
  // Builds a file with every journal table except resources, using the master key and strong
  // encryption.
  TJournalFixture f;
  const QString path = f.Dir.filePath(QStringLiteral("Old.qy"));
  {
    udb::TCreateDatabaseOptions options;
    options.DatabaseName = "Quillory Journal";
    options.SecurityLevel = 1;
    options.MasterKey = f.Main->MasterKey().toStdString();
    udb::UdbCreateDatabase(path.toStdString(), options);
    udb::TUdbStorage storage;
    udb::TUdbStorage::TOpenOptions open;
    open.Exclusive = true;
    open.MasterKey = options.MasterKey;
    storage.Open(path.toStdString(), open);
    for (const std::string& name : schema::JournalTableNames()) {
      if (name == "resources") continue;
      udb::TTableDef def;
      schema::BuildJournalTableDef(name, def);
      def.EncryptionLevel = udb::encStrong;
      udb::UdbAddTable(storage, def);
    }
    storage.Close();
  }
  // Opening upgrades the file: the resources table opens, a resource id is made, and a copy named
  // Old.before-upgrade.qy is left beside it.
  ASSERT_TRUE(f.Main->OpenJournal(path));
  EXPECT_TRUE(f.User->tblResources.Active());
  EXPECT_FALSE(f.User->UserResourceId.isEmpty());
  EXPECT_TRUE(QFile::exists(f.Dir.filePath(QStringLiteral("Old.before-upgrade.qy"))));
}

}  // namespace
