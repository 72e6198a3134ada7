/*
 * Tests the journal data module (TdmUser) against a fresh journal file, with the day fixed to kDay
 * and the resource set to RES-1. Saving an entry builds a year, month and day node in tblHistory,
 * plus a hidden placeholder row in tblEvents with a matching row in tblEventItems. Appointments
 * and emptied entries then change or remove the day node. Small reader helpers copy each table
 * into plain row structs so that assertions compare values, not table cursors. Further tests cover
 * the date and text helpers, how SetCurrentDate moves the journal filter and drives a recording
 * workspace in a fixed order, the defaults new records receive, and how TdmWPActions' Save and
 * Cancel follow the entry's edit state.
 */
#include "app/dUser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "app/JournalTestSupport.h"
#include "app/JournalWorkspace.h"
#include "app/dWPActions.h"
#include "base/DateTime.h"

namespace {

using testsupport::TJournalFixture;

// A fixed day, so that descriptions and stamps are known in advance.
const QDate kDay(2031, 3, 21);
// A second day, used to move the journal filter away from kDay and back.
const QDate kOtherDay(2031, 3, 22);

// Wraps text in a minimal RTF header; for example, Rtf("Entry") gives "{\rtf1\ansi\deff0 Entry}",
// which the tests compare byte for byte with the stored Text field.
std::string Rtf(const char* text) { return std::string("{\\rtf1\\ansi\\deff0 ") + text + "}"; }
// An RTF document with no body text, which the tests save to stand for an emptied entry.
const std::string kEmptyRtf = "{\\rtf1\\ansi\\deff0 }";

// One tblHistory row; the tests read Level 0 as the year node, 1 as the month and 2 as the day,
// and -1 remains only if the row was never read.
struct THistoryNode {
  QString Id, ParentId, Description;
  int Level = -1;
  // Kept optional so that a NULL column stays distinguishable from zero.
  std::optional<int> Type, Year, Month, Day;
  QDate JournalDate;
};

struct TEventRow {
  QString EventId, ResourceId, Subject, EventTypeName, StartTime, EndTime;
  QDate StartDate, EndDate;
  // Day counts with a time fraction, as returned by AsDateTime.
  double StartDateTime = 0, EndDateTime = 0;
  // Empty when the column is NULL, so CountHidden does not count such rows.
  std::optional<bool> Visible;
};

struct TEventItemRow {
  QString ItemId, EventId, ResourceId;
  QDate EventDate, EndDate;
  std::optional<bool> IsRecurring;
};

// Maps a NULL field to nullopt instead of 0, so EXPECT_EQ against a number fails on NULL.
std::optional<int> OptInt(const udb::TField& f) { return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger()); }
std::optional<bool> OptBool(const udb::TField& f) {
  return f.IsNull() ? std::nullopt : std::optional<bool>(f.AsBoolean());
}
// A NULL date becomes an invalid QDate, which never equals a real day in the assertions.
QDate DateOfField(const udb::TField& f) { return f.IsNull() ? QDate() : FromDayCount(f.AsDateTime()); }

// Walks the table with its own cursor from First until Eof and collects one row per record through
// the reader callback.
template <typename Row, typename Read>
std::vector<Row> ReadAll(udb::TUdbTable& table, Read read) {
  std::vector<Row> rows;
  for (table.First(); !table.Eof(); table.Next()) rows.push_back(read(table));
  return rows;
}

// Copies every history node, in table order, into THistoryNode values.
std::vector<THistoryNode> History(TdmUser& user) {
  return ReadAll<THistoryNode>(user.tblHistory, [](udb::TUdbTable& t) {
    THistoryNode n;
    n.Id = FieldText(*t.FieldByName("Id"));
    n.ParentId = FieldText(*t.FieldByName("ParentId"));
    n.Description = FieldText(*t.FieldByName("Description"));
    n.Level = t.FieldByName("Level")->AsInteger();
    n.Type = OptInt(*t.FieldByName("Type"));
    n.Year = OptInt(*t.FieldByName("Year"));
    n.Month = OptInt(*t.FieldByName("Month"));
    n.Day = OptInt(*t.FieldByName("Day"));
    n.JournalDate = DateOfField(*t.FieldByName("JournalDate"));
    return n;
  });
}

std::vector<TEventRow> Events(TdmUser& user) {
  return ReadAll<TEventRow>(user.tblEvents, [](udb::TUdbTable& t) {
    TEventRow e;
    e.EventId = FieldText(*t.FieldByName("EventID"));
    e.ResourceId = FieldText(*t.FieldByName("ResourceID"));
    e.Subject = FieldText(*t.FieldByName("Subject"));
    e.EventTypeName = FieldText(*t.FieldByName("EventTypeName"));
    e.StartTime = FieldText(*t.FieldByName("StartTime"));
    e.EndTime = FieldText(*t.FieldByName("EndTime"));
    e.StartDate = DateOfField(*t.FieldByName("StartDate"));
    e.EndDate = DateOfField(*t.FieldByName("EndDate"));
    e.StartDateTime = t.FieldByName("StartDateTime")->AsDateTime();
    e.EndDateTime = t.FieldByName("EndDateTime")->AsDateTime();
    e.Visible = OptBool(*t.FieldByName("Visible"));
    return e;
  });
}

std::vector<TEventItemRow> EventItems(TdmUser& user) {
  return ReadAll<TEventItemRow>(user.tblEventItems, [](udb::TUdbTable& t) {
    TEventItemRow i;
    i.ItemId = FieldText(*t.FieldByName("ItemID"));
    i.EventId = FieldText(*t.FieldByName("EventID"));
    i.ResourceId = FieldText(*t.FieldByName("ResourceID"));
    i.EventDate = DateOfField(*t.FieldByName("EventDate"));
    i.EndDate = DateOfField(*t.FieldByName("EndDate"));
    i.IsRecurring = OptBool(*t.FieldByName("IsRecurring"));
    return i;
  });
}

// Returns the first node at the given level, or nullptr when no node has it, which the tests use
// to assert that a level is absent.
const THistoryNode* FindLevel(const std::vector<THistoryNode>& nodes, int level) {
  for (const THistoryNode& n : nodes)
    if (n.Level == level) return &n;
  return nullptr;
}

// Counts rows whose Visible is set and false; NULL rows are not counted, because an empty optional
// never equals false.
int CountHidden(const std::vector<TEventRow>& events) {
  int count = 0;
  for (const TEventRow& e : events)
    if (e.Visible == false) ++count;
  return count;
}

// A journal file opened on kDay without a workspace.
class DmUserTest : public ::testing::Test {
protected:
  // An empty result from OpenNewJournal aborts SetUp, so no test body runs without a journal.
  void SetUp() override {
    ASSERT_FALSE(F.OpenNewJournal().isEmpty());
    // Must be set before any save, because the placeholder event and item copy this id into
    // ResourceID.
    User().UserResourceId = QStringLiteral("RES-1");
    // Sets the journal filter to kDay, so tblJournals holds at most that day's record.
    User().SetCurrentDate(kDay);
  }
  // Detaches any workspace, since the tests' fake workspaces are locals that go out of scope after
  // the test body.
  void TearDown() override { User().SetWorkspace(nullptr); }

  TdmUser& User() { return *F.User; }

  // Writes the entry of the current date as the editor's save does.
  void SaveEntry(const std::string& rtf) {
    // Filtered to the current date: an empty table means no entry exists yet, so one is appended;
    // otherwise the existing record is edited.
    udb::TUdbTable& journals = User().tblJournals;
    if (journals.IsEmpty())
      journals.Append();
    else
      journals.Edit();
    journals.FieldByName("Text")->SetAsString(rtf);
    journals.Post();
  }

  // Posts a visible appointment of type "Appt" on `date`; returns its id.
  QString PostAppointment(const QDate& date) {
    udb::TUdbTable& events = User().tblEvents;
    // Events get no key on Append (see the NewRecords test), so the helper assigns a fresh id
    // itself.
    const QString id = TdmMain::NewId();
    events.Append();
    SetFieldText(*events.FieldByName("EventID"), id);
    events.FieldByName("EventTypeName")->SetAsString("Appt");
    events.FieldByName("Subject")->SetAsString("Dentist");
    events.FieldByName("StartDate")->SetAsDateTime(ToDayCount(date));
    events.FieldByName("EndDate")->SetAsDateTime(ToDayCount(date));
    events.FieldByName("Visible")->SetAsBoolean(true);
    events.Post();
    return id;
  }

  TJournalFixture F;
};

TEST_F(DmUserTest, FirstSaveOfAnEntryBuildsTheTreeAndOneHiddenPlaceholder) {
  SaveEntry(Rtf("Dear diary"));

  const std::vector<THistoryNode> nodes = History(User());
  // Exactly three nodes: year, month and day, each created once.
  ASSERT_EQ(nodes.size(), 3u);
  const THistoryNode* year = FindLevel(nodes, 0);
  const THistoryNode* month = FindLevel(nodes, 1);
  const THistoryNode* day = FindLevel(nodes, 2);
  ASSERT_TRUE(year && month && day);
  EXPECT_EQ(year->Description, "2031");
  EXPECT_EQ(year->ParentId, "");
  EXPECT_EQ(year->Year, 2031);
  EXPECT_EQ(month->Description, "March");
  EXPECT_EQ(month->ParentId, year->Id);
  EXPECT_EQ(month->Month, 3);
  EXPECT_EQ(day->Description, "21st");
  EXPECT_EQ(day->ParentId, month->Id);
  EXPECT_EQ(day->Day, 21);
  EXPECT_EQ(day->Type, TdmUser::KindJournal);
  EXPECT_EQ(day->JournalDate, kDay);

  const std::vector<TEventRow> events = Events(User());
  ASSERT_EQ(events.size(), 1u);
  const TEventRow& fake = events[0];
  EXPECT_EQ(fake.Subject, "Fake Appointment");
  EXPECT_EQ(fake.Visible, false);
  EXPECT_EQ(fake.ResourceId, "RES-1");
  EXPECT_EQ(fake.StartDate, kDay);
  EXPECT_EQ(fake.EndDate, kDay);
  EXPECT_EQ(fake.StartTime, "1:00 AM");
  EXPECT_EQ(fake.EndTime, "1:15 AM");
  // The placeholder starts at 1:00 AM, that is day count + 1/24, and ends at 1:15 AM, that is 75
  // minutes or 75/1440 of a day.
  EXPECT_NEAR(fake.StartDateTime, ToDayCount(kDay) + 1.0 / 24, 1e-9);
  EXPECT_NEAR(fake.EndDateTime, ToDayCount(kDay) + 75.0 / 1440, 1e-9);
  // 36 characters is a GUID of 32 hex digits plus 4 hyphens, the form checked by the regex in the
  // NewRecords test.
  EXPECT_EQ(fake.EventId.size(), 36);

  const std::vector<TEventItemRow> items = EventItems(User());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].EventId, fake.EventId);
  EXPECT_EQ(items[0].ResourceId, "RES-1");
  EXPECT_EQ(items[0].EventDate, kDay);
  EXPECT_EQ(items[0].EndDate, kDay);
  EXPECT_EQ(items[0].IsRecurring, false);
  EXPECT_EQ(items[0].ItemId.size(), 36);

  // Saving again changes neither the tree nor the placeholder.
  SaveEntry(Rtf("Dear diary, again"));
  const std::vector<THistoryNode> after = History(User());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(FindLevel(after, 2)->Type, TdmUser::KindJournal);
  EXPECT_EQ(Events(User()).size(), 1u);
  EXPECT_EQ(EventItems(User()).size(), 1u);
}

TEST_F(DmUserTest, AppointmentAddsAndRemovesItsBitOnADayWithAnEntry) {
  SaveEntry(Rtf("Entry"));
  const QString id = PostAppointment(kDay);
  ASSERT_NE(FindLevel(History(User()), 2), nullptr);
  // With both an entry and an appointment on the day, the day node's Type becomes 3 instead of
  // KindJournal.
  EXPECT_EQ(FindLevel(History(User()), 2)->Type, 3);

  // Locates the appointment by id and deletes it; the module must then reset the day node's Type.
  ASSERT_TRUE(User().tblEvents.Locate("EventID", {id.toStdString()}, 0));
  User().tblEvents.Delete();
  const std::vector<THistoryNode> nodes = History(User());
  ASSERT_NE(FindLevel(nodes, 2), nullptr);
  EXPECT_EQ(FindLevel(nodes, 2)->Type, TdmUser::KindJournal);
  EXPECT_EQ(CountHidden(Events(User())), 1) << "the placeholder stays";
}

TEST_F(DmUserTest, EmptyEntryRemovesTheDayNodeAndPlaceholderButKeepsYearAndMonth) {
  SaveEntry(Rtf("Entry"));
  // Saving an empty entry after a real one removes the day node and the placeholder; the parent
  // year and month nodes remain.
  SaveEntry(kEmptyRtf);

  const std::vector<THistoryNode> nodes = History(User());
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_NE(FindLevel(nodes, 0), nullptr);
  EXPECT_NE(FindLevel(nodes, 1), nullptr);
  EXPECT_EQ(FindLevel(nodes, 2), nullptr);
  EXPECT_TRUE(Events(User()).empty());
  EXPECT_TRUE(EventItems(User()).empty());
}

TEST_F(DmUserTest, EmptyEntryOnADayWithOnlyAnAppointmentLeavesItsBit) {
  // An appointment alone creates the day node with Type KindAppointment, without a placeholder.
  PostAppointment(kDay);
  ASSERT_NE(FindLevel(History(User()), 2), nullptr);
  EXPECT_EQ(FindLevel(History(User()), 2)->Type, TdmUser::KindAppointment);

  // The empty entry must touch neither the appointment's node nor its event.
  SaveEntry(kEmptyRtf);
  const THistoryNode* day = FindLevel(History(User()), 2);
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->Type, TdmUser::KindAppointment);
  const std::vector<TEventRow> events = Events(User());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Subject, "Dentist");
}

TEST(DmUserDayText, OrdinalSuffixes) {
  const struct {
    int Day;
    const char* Text;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},   {12, "12th"},
               {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"},   {30, "30th"},   {31, "31st"},
               {101, "101st"}, {111, "111th"}, {112, "112th"}, {113, "113th"}, {122, "122nd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Day);
    EXPECT_EQ(TdmUser::DayText(c.Day), QLatin1String(c.Text));
  }
  EXPECT_EQ(TdmUser::MonthName(1), "January");
  EXPECT_EQ(TdmUser::MonthName(12), "December");
  // A month outside 1 to 12 yields an empty name.
  EXPECT_EQ(TdmUser::MonthName(13), "");
}

TEST(DmUserDates, DayCountsAndShortDates) {
  // Day counts start at 0 on 1899-12-30, so 1900-01-01 is 2.
  EXPECT_EQ(ToDayCount(QDate(1899, 12, 30)), 0);
  EXPECT_EQ(ToDayCount(QDate(1900, 1, 1)), 2);
  EXPECT_EQ(FromDayCount(ToDayCount(kDay)), kDay);
  // A fraction of a day, here 18:00, still maps back to the same date.
  EXPECT_EQ(FromDayCount(ToDayCount(kDay) + 0.75), kDay);
  EXPECT_EQ(TdmUser::ShortDateText(QDate(2026, 12, 13)), "12/13/2026");
}

TEST_F(DmUserTest, SetCurrentDateMovesTheJournalFilter) {
  SaveEntry(Rtf("Entry of the 21st"));
  udb::TUdbTable& journals = User().tblJournals;
  ASSERT_FALSE(journals.IsEmpty());

  User().SetCurrentDate(kOtherDay);
  EXPECT_EQ(User().CurrentDate(), kOtherDay);
  // The filter text uses the M/D/YYYY short date with single quotes; no record exists for the
  // 22nd, so the table is empty.
  EXPECT_EQ(journals.Filter(), "JournalDate = '3/22/2031'");
  EXPECT_TRUE(journals.Filtered());
  EXPECT_TRUE(journals.IsEmpty());

  // Moving back to the 21st brings the saved entry back into view.
  User().SetCurrentDate(kDay);
  ASSERT_FALSE(journals.IsEmpty());
  EXPECT_EQ(journals.FieldByName("Text")->AsString(), Rtf("Entry of the 21st"));
  EXPECT_EQ(DateOfField(*journals.FieldByName("JournalDate")), kDay);
}

// Saves an entry for today, moves away, then closes and reopens the file to check that opening
// selects today again.
TEST_F(DmUserTest, EachOpenStartsOnTodaysEntry) {
  const QDate today = QDate::currentDate();
  User().SetCurrentDate(today);
  SaveEntry(Rtf("Today"));
  User().SetCurrentDate(kDay);

  const QString path = F.Main->dbMain.FileName().c_str();
  F.Main->CloseJournal();
  ASSERT_TRUE(F.Main->OpenJournal(path));
  EXPECT_EQ(User().CurrentDate(), today);
  // After an open, the filter quotes the short date with double quotes.
  EXPECT_EQ(User().tblJournals.Filter(), "JournalDate = \"" + TdmUser::ShortDateText(today).toStdString() + "\"");
  ASSERT_FALSE(User().tblJournals.IsEmpty());
  EXPECT_EQ(User().tblJournals.FieldByName("Text")->AsString(), Rtf("Today"));
}

// Records what the data module asks of the workspace.
class TFakeWorkspace : public IJournalWorkspace {
public:
  void SaveJournal() override { Calls << QStringLiteral("SaveJournal"); }
  void RevertJournal() override { Calls << QStringLiteral("RevertJournal"); }
  void SetJournalCaption(const QString& text) override { Calls << QStringLiteral("SetJournalCaption ") + text; }
  void ShowJournalText(const std::string* rtf) override {
    Calls << (rtf ? QStringLiteral("ShowJournalText ") + QString::fromStdString(*rtf)
                  : QStringLiteral("ShowJournalText null"));
    // Captures whether the module reports loading while the text is shown, so editor change events
    // at that moment can be ignored.
    LoadingWhileShown = dmUser()->Loading();
  }
  QString JournalPlainText() const override { return PlainText; }
  void RefreshTopicList() override { Calls << QStringLiteral("RefreshTopicList"); }
  QStringList TopicNames() const override { return {}; }
  void RestartLiveSpelling() override { Calls << QStringLiteral("RestartLiveSpelling"); }
  void LoadEvents() override { Calls << QStringLiteral("LoadEvents"); }
  void ApplyUnits() override { Calls << QStringLiteral("ApplyUnits"); }

  QStringList Calls;
  QString PlainText;
  bool LoadingWhileShown = false;
};

TEST_F(DmUserTest, SetCurrentDateSavesAndReloadsTheWorkspaceInOrder) {
  SaveEntry(Rtf("Entry"));
  TFakeWorkspace workspace;
  User().SetWorkspace(&workspace);

  // Setting the date that is already current produces no workspace calls at all.
  User().SetCurrentDate(kDay);
  EXPECT_TRUE(workspace.Calls.isEmpty()) << "same date: nothing happens";

  User().SetCurrentDate(kOtherDay);
  // Order on a date change: save the old entry, set the caption to the new short date, show the
  // new record's text (null when none exists), refresh topics, restart live spelling.
  EXPECT_EQ(workspace.Calls, QStringList({"SaveJournal", "SetJournalCaption 3/22/2031", "ShowJournalText null",
                                          "RefreshTopicList", "RestartLiveSpelling"}));
  // Loading is on during ShowJournalText and off again once SetCurrentDate returns.
  EXPECT_TRUE(workspace.LoadingWhileShown);
  EXPECT_FALSE(User().Loading());

  workspace.Calls.clear();
  User().SetCurrentDate(kDay);
  EXPECT_EQ(workspace.Calls,
            QStringList({"SaveJournal", "SetJournalCaption 3/21/2031",
                         "ShowJournalText " + QString::fromStdString(Rtf("Entry")), "RefreshTopicList",
                         "RestartLiveSpelling"}));
}

TEST_F(DmUserTest, WithAWorkspaceTheEditorsTextDecidesAndThePlannerReloads) {
  TFakeWorkspace workspace;
  workspace.PlainText = QStringLiteral("typed in the editor");
  User().SetWorkspace(&workspace);
  SaveEntry(kEmptyRtf);  // the record's own text does not count while an editor exists
  // A post with a workspace attached reloads the planner's events and then the topic list.
  EXPECT_EQ(workspace.Calls, QStringList({"LoadEvents", "RefreshTopicList"}));
  ASSERT_NE(FindLevel(History(User()), 2), nullptr);

  workspace.Calls.clear();
  workspace.PlainText.clear();
  // The editor's plain text is now empty, so the day node and placeholder are removed even though
  // the saved RTF has text.
  SaveEntry(Rtf("stale text"));
  EXPECT_EQ(workspace.Calls, QStringList({"LoadEvents", "RefreshTopicList"}));
  EXPECT_EQ(FindLevel(History(User()), 2), nullptr);
  EXPECT_TRUE(Events(User()).empty());
}

TEST_F(DmUserTest, NewRecordsGetKeysAndStampsAndPostsGetVersions) {
  // Upper-case hex GUID in 8-4-4-4-12 groups.
  const QRegularExpression guid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  const QDate today = QDate::currentDate();

  udb::TUdbTable& users = User().tblUsers;
  users.Append();
  const QString userId = FieldText(*users.FieldByName("Id"));
  EXPECT_TRUE(guid.match(userId).hasMatch()) << userId.toStdString();
  // Append stores the new key in LastNewId as well as in the Id field.
  EXPECT_EQ(User().LastNewId, userId);
  EXPECT_EQ(DateOfField(*users.FieldByName("DateEntered")), today);
  EXPECT_TRUE(users.FieldByName("Version")->IsNull());
  // Version stays NULL until Post stamps it; the bounds allow one second (1/86400 of a day) either
  // side of the measured interval.
  const double before = base::Now();
  users.Post();
  const double version = users.FieldByName("Version")->AsDateTime();
  EXPECT_GE(version, before - 1.0 / 86400);
  EXPECT_LE(version, base::Now() + 1.0 / 86400);

  // A pending parent id is copied into ParentId of the next collection appended.
  User().PendingCollectionParentId = QStringLiteral("PARENT-C");
  udb::TUdbTable& collections = User().tblCollections;
  collections.Append();
  EXPECT_EQ(FieldText(*collections.FieldByName("ParentId")), "PARENT-C");
  // New collections are dated to the module's current date, kDay, not to today.
  EXPECT_EQ(DateOfField(*collections.FieldByName("JournalDate")), kDay);
  EXPECT_EQ(FieldText(*collections.FieldByName("Id")), User().LastNewId);
  collections.FieldByName("Name")->SetAsString("Dreams");
  collections.Post();

  udb::TUdbTable& templates = User().tblTemplates;
  templates.Append();
  templates.FieldByName("Name")->SetAsString("Gratitude");
  // The date set here is replaced by the current date when the record is posted.
  templates.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(kOtherDay));
  templates.Post();
  EXPECT_EQ(DateOfField(*templates.FieldByName("JournalDate")), kDay) << "overwritten with the current date";
  EXPECT_FALSE(templates.FieldByName("Version")->IsNull());

  udb::TUdbTable& items = User().tblEventItems;
  items.Append();
  // Event items, unlike events, receive a GUID key on Append.
  EXPECT_TRUE(guid.match(FieldText(*items.FieldByName("ItemID"))).hasMatch());
  EXPECT_EQ(DateOfField(*items.FieldByName("DateEntered")), today);
  items.Cancel();

  udb::TUdbTable& events = User().tblEvents;
  events.Append();
  EXPECT_TRUE(events.FieldByName("EventID")->IsNull()) << "events get their keys from the calendar layer";
  EXPECT_EQ(DateOfField(*events.FieldByName("DateEntered")), today);
  events.Cancel();

  User().PendingHistoryParentId = QStringLiteral("PARENT-H");
  User().tblHistory.Append();
  EXPECT_EQ(FieldText(*User().tblHistory.FieldByName("ParentId")), "PARENT-H");
  User().tblHistory.Cancel();
}

TEST_F(DmUserTest, SaveAndCancelFollowTheEntrysEditStateAndModifiedFlag) {
  // Creates the actions module on the stack for this test; its Save and Cancel follow the user
  // module's EntryEditingChanged signal.
  TdmWPActions actions(&User(), F.Options.get());
  SaveEntry(Rtf("Entry"));
  // After a completed post the entry is no longer in edit state, so Save is disabled.
  EXPECT_FALSE(actions.actFileSave->isEnabled());

  User().tblJournals.Edit();
  EXPECT_TRUE(actions.actFileSave->isEnabled());
  EXPECT_TRUE(actions.actFileCancel->isEnabled());
  User().tblJournals.Cancel();
  EXPECT_FALSE(actions.actFileSave->isEnabled());

  // While Loading is on, an editor change does not mark the entry modified.
  User().SetLoading(true);
  User().OnEditorChange();
  EXPECT_FALSE(User().Modified()) << "loading the editor is no user edit";
  User().SetLoading(false);
  User().OnEditorChange();
  EXPECT_TRUE(User().Modified());
  EXPECT_TRUE(actions.actFileSave->isEnabled());

  // Posting clears Modified and ends the edit state, which disables Save again.
  SaveEntry(Rtf("Edited"));
  EXPECT_FALSE(User().Modified()) << "posting the entry clears the flag";
  EXPECT_FALSE(actions.actFileSave->isEnabled());
}

}  // namespace
