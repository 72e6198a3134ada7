// Navigation shortcuts of the table component checked against the plain
// answer: a filtered dataset walks the filter's result list (against the
// unfiltered walk of the same index with the condition tested here), records
// read ahead in batches under one lock (against what another dataset or
// connection changed in between), and Locate placing the cursor from the
// record it found (against RecNo, Next and an edit of that record).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"

namespace udb {
namespace {

using testing::ConnectTo;
using testing::CreateDatabaseWith;
using testing::OpenTable;
using testing::PeopleTable;
using testing::TTempDir;

constexpr int RecordCount = 700;  // several index pages and read-ahead batches

// The name of record `id`: distinct, and in an order unrelated to Id.
std::string NameOf(int id) {
  const int scrambled = (id * 389) % 1009;
  return "n" + std::to_string(1000 + scrambled);
}

std::string NotesOf(int id) { return id % 7 == 0 ? "has a zephyr" : "plain " + std::to_string(id); }

void AddRecord(TDataSet& ds, int id) {
  ds.Append();
  ds.FieldByName("Id")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString(NameOf(id));
  ds.FieldByName("Notes")->SetAsString(NotesOf(id));
  ds.Post();
}

struct TRow {
  int Id = 0;
  std::string Name;
};

TRow Current(TDataSet& ds) { return {ds.FieldByName("Id")->AsInteger(), ds.FieldByName("Name")->AsString()}; }

std::vector<int> IdsForward(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("Id")->AsInteger());
  return ids;
}

std::vector<int> IdsBackward(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(ds.FieldByName("Id")->AsInteger());
  std::reverse(ids.begin(), ids.end());
  return ids;
}

class UdbDataSetNavigationTest : public ::testing::Test {
protected:
  void SetUp() override {
    Path = CreateDatabaseWith(Dir, {PeopleTable()});
    ConnectTo(Db, Path);
    TUdbTable writer;
    OpenTable(writer, Db, "people");
    for (int id = 1; id <= RecordCount; ++id) AddRecord(writer, id);
  }

  // The records of `table`'s current index, unfiltered, that `keep` accepts.
  static std::vector<int> Oracle(TUdbTable& table, const std::function<bool(const TRow&)>& keep) {
    const bool filtered = table.Filtered();
    table.SetFiltered(false);
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next()) {
      const TRow row = Current(table);
      if (keep(row)) ids.push_back(row.Id);
    }
    table.SetFiltered(filtered);
    return ids;
  }

  TTempDir Dir;
  std::string Path;
  TUdbDataBase Db;
};

struct TFilterCase {
  const char* Text;
  std::function<bool(const TRow&)> Keep;
  bool Direct = false;  // answered by an index and placed without a walk
};

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST_F(UdbDataSetNavigationTest, FilteredWalksMatchTheUnfilteredWalkWithTheCondition) {
  const std::vector<TFilterCase> cases = {
      {"Id = 345", [](const TRow& r) { return r.Id == 345; }},                        // exact, one record
      {"Id >= 100 AND Id < 460", [](const TRow& r) { return r.Id >= 100 && r.Id < 460; }},  // index range
      {"Name >= 'n1500' AND Name < 'n1700'",
       [](const TRow& r) { return r.Name >= "n1500" && r.Name < "n1700"; }},           // the other index
      {"Notes LIKE '%zephyr%'", [](const TRow& r) { return r.Id % 7 == 0; }},          // no index
      {"Id < 50 OR Notes LIKE '%zephyr%'", [](const TRow& r) { return r.Id < 50 || r.Id % 7 == 0; }},
      {"Id = 99999", [](const TRow&) { return false; }},                              // empty
      // Few enough records to be put in the current index's order directly
      // (on "ixName": sorted by name).
      {"Id >= 300 AND Id < 308", [](const TRow& r) { return r.Id >= 300 && r.Id < 308; }, true},
      {"Id = 5 OR Id = 650 OR Id = 77", [](const TRow& r) { return r.Id == 5 || r.Id == 650 || r.Id == 77; }, true},
      {"Name >= 'n1500' AND Name < 'n1510'", [](const TRow& r) { return r.Name >= "n1500" && r.Name < "n1510"; }},
  };
  for (const char* index : {"", "ixName"}) {
    for (const int buffers : {1, 3}) {
      TUdbTable people;
      OpenTable(people, Db, "people", index);
      TDataSource source(&people);
      std::unique_ptr<testing::TScopedLink> link;
      if (buffers > 1) link = std::make_unique<testing::TScopedLink>(source, buffers);
      for (const TFilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " on index '" + index + "', buffers " + std::to_string(buffers));
        const std::vector<int> expected = Oracle(people, c.Keep);
        people.SetFilter(c.Text);
        people.SetFiltered(true);
        if (c.Direct) EXPECT_TRUE(AnyLineHas(people.FilterExplainLines(), "placed directly"));
        EXPECT_EQ(IdsForward(people), expected);
        EXPECT_EQ(IdsBackward(people), expected);
        EXPECT_EQ(people.RecordCount(), static_cast<int>(expected.size()));
        if (expected.size() < 3) continue;

        // From a bookmark in the middle: Next and Prior reach its neighbours
        // in the result, and RecNo counts within the result.
        const std::size_t mid = expected.size() / 2;
        people.First();
        people.MoveBy(static_cast<int>(mid));
        ASSERT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid]);
        const TBookmark mark = people.GetBookmark();
        EXPECT_EQ(people.RecNo(), static_cast<int>(mid) + 1);
        people.SetRecNo(static_cast<int>(mid));
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid - 1]);
        people.Next();
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid]);
        people.Last();
        people.GotoBookmark(mark);
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid]);
        people.Next();
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid + 1]);
        people.GotoBookmark(mark);
        people.Prior();
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid - 1]);

        // Locate a record of the result, then walk on from it both ways.
        ASSERT_TRUE(people.Locate("Id", {base::TVariant(expected[mid])}, 0));
        people.Next();
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid + 1]);
        ASSERT_TRUE(people.Locate("Name", {base::TVariant(NameOf(expected[mid]))}, 0));
        people.Prior();
        EXPECT_EQ(people.FieldByName("Id")->AsInteger(), expected[mid - 1]);
        people.SetFiltered(false);
      }
    }
  }
}

TEST_F(UdbDataSetNavigationTest, FilteredWalkFollowsEditsAndDeletesMadeOnTheWay) {
  TUdbTable people;
  OpenTable(people, Db, "people");
  const auto keep = [](const TRow& r) { return r.Name < "n1600"; };
  const std::vector<int> before = Oracle(people, keep);
  ASSERT_GT(before.size(), 20u);
  const int at = before[10];
  const int gone = before[12];
  int enters = at + 1;  // a record after `at` that does not pass yet
  while (std::find(before.begin(), before.end(), enters) != before.end() || enters <= gone) ++enters;
  people.SetFilter("Name < 'n1600'");
  people.SetFiltered(true);
  // On the way: the current record leaves the result, another dataset
  // deletes a record ahead and makes one ahead pass.
  TUdbTable other;
  OpenTable(other, Db, "people");
  std::vector<int> seen;
  people.First();
  while (!people.Eof()) {
    const int id = people.FieldByName("Id")->AsInteger();
    seen.push_back(id);
    if (id != at) {
      people.Next();
      continue;
    }
    people.Edit();
    people.FieldByName("Name")->SetAsString("zz");
    people.Post();  // no longer passes: the next record that does is current
    ASSERT_TRUE(other.Locate("Id", {base::TVariant(gone)}, 0));
    other.Delete();
    ASSERT_TRUE(other.Locate("Id", {base::TVariant(enters)}, 0));
    other.Edit();
    other.FieldByName("Name")->SetAsString("n1000a");
    other.Post();
  }
  std::vector<int> expected;
  for (int id : before)
    if (id != gone) expected.push_back(id);
  expected.insert(std::upper_bound(expected.begin(), expected.end(), enters), enters);
  EXPECT_EQ(seen, expected);  // `at` was shown before it left
  EXPECT_EQ(people.RecordCount(), static_cast<int>(before.size()) - 1);
  EXPECT_EQ(IdsBackward(people).size(), before.size() - 1);
}

TEST_F(UdbDataSetNavigationTest, ReadAheadSeesEveryChangeOfItsOwnConnectionAtOnce) {
  // Another dataset of the same connection changes records the walk has
  // already read ahead: the next step shows the change.
  TUdbTable walker, other;
  OpenTable(walker, Db, "people");
  OpenTable(other, Db, "people");
  walker.First();
  walker.Next();
  ASSERT_EQ(walker.FieldByName("Id")->AsInteger(), 2);
  ASSERT_GE(walker.ReadAhead().Count(), 3) << "records are read ahead with one record buffer";
  ASSERT_TRUE(other.Locate("Id", {base::TVariant(3)}, 0));
  other.Edit();
  other.FieldByName("Name")->SetAsString("changed");
  other.Post();
  ASSERT_TRUE(other.Locate("Id", {base::TVariant(4)}, 0));
  other.Delete();
  walker.Next();
  EXPECT_EQ(Current(walker).Name, "changed");
  walker.Next();
  EXPECT_EQ(walker.FieldByName("Id")->AsInteger(), 5);

  // Near the end the fill knows that nothing follows; a record appended
  // since is still found.
  ASSERT_TRUE(walker.Locate("Id", {base::TVariant(RecordCount - 3)}, 0));
  walker.Next();
  AddRecord(other, RecordCount + 50);
  std::vector<int> rest;
  for (; !walker.Eof(); walker.Next()) rest.push_back(walker.FieldByName("Id")->AsInteger());
  EXPECT_EQ(rest, (std::vector<int>{RecordCount - 2, RecordCount - 1, RecordCount, RecordCount + 50}));
}

TEST_F(UdbDataSetNavigationTest, ReadAheadSeesAnotherConnectionsChangesAtItsNextBracket) {
  TUdbDataBase otherDb;
  ConnectTo(otherDb, Path);
  TUdbTable other;
  OpenTable(other, otherDb, "people");
  TUdbTable walker;
  OpenTable(walker, Db, "people");

  std::vector<int> seen;
  std::map<int, std::string> names;
  int beyond = 0;
  for (walker.First(); !walker.Eof(); walker.Next()) {
    const TRow row = Current(walker);
    seen.push_back(row.Id);
    names[row.Id] = row.Name;
    if (row.Id == 40 && beyond == 0) {
      // Beyond what the walk holds: read at a later bracket, so it must be
      // seen as changed.
      beyond = row.Id + walker.ReadAhead().Count() + 1;
      ASSERT_TRUE(other.Locate("Id", {base::TVariant(beyond)}, 0));
      other.Edit();
      other.FieldByName("Name")->SetAsString("edited elsewhere");
      other.Post();
      ASSERT_TRUE(other.Locate("Id", {base::TVariant(beyond + 1)}, 0));
      other.Delete();
      AddRecord(other, 5000);
    }
  }
  std::vector<int> expected;
  for (int id = 1; id <= RecordCount; ++id)
    if (id != beyond + 1) expected.push_back(id);
  expected.push_back(5000);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(names[beyond], "edited elsewhere");

  // Backwards as well, from the end.
  ASSERT_TRUE(other.Locate("Id", {base::TVariant(RecordCount - 300)}, 0));
  walker.Last();
  walker.Prior();
  other.Edit();
  other.FieldByName("Name")->SetAsString("edited again");
  other.Post();
  bool found = false;
  for (; !walker.Bof(); walker.Prior())
    if (walker.FieldByName("Id")->AsInteger() == RecordCount - 300) {
      found = true;
      EXPECT_EQ(walker.FieldByName("Name")->AsString(), "edited again");
    }
  EXPECT_TRUE(found);
}

TEST_F(UdbDataSetNavigationTest, PostedRecordShowsWhatIsStoredAndCanBeEditedAgain) {
  // After a post the record shown is taken from the buffer posted: it must
  // be exactly the stored record (sequence, version, blob heads), so that
  // bookmarks hold and the next edit's version check passes.
  TUdbTable people, reader;
  OpenTable(people, Db, "people");
  OpenTable(reader, Db, "people");
  AddRecord(people, 9000);
  EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 9000);
  const TBookmark mark = people.GetBookmark();
  EXPECT_TRUE(people.BookmarkValid(mark));
  for (int round = 1; round <= 3; ++round) {
    people.Edit();
    people.FieldByName("Notes")->SetAsString("round " + std::to_string(round));
    people.Post();
    EXPECT_EQ(people.FieldByName("Notes")->AsString(), "round " + std::to_string(round));
  }
  EXPECT_TRUE(people.BookmarkValid(mark));
  ASSERT_TRUE(reader.Locate("Id", {base::TVariant(9000)}, 0));
  EXPECT_EQ(reader.FieldByName("Notes")->AsString(), "round 3");
  EXPECT_EQ(reader.GetBookmark(), people.GetBookmark());
  // Edited by the other dataset since: the stale image is refused.
  reader.Edit();
  reader.FieldByName("Name")->SetAsString("by reader");
  reader.Post();
  people.Edit();
  people.FieldByName("Notes")->SetAsString("late");
  EXPECT_EQ(testing::EngineErrorCode([&] { people.Post(); }), 0x2204) << "Record Deleted/Key Modified";
  people.Cancel();
  people.Refresh();
  EXPECT_EQ(people.FieldByName("Name")->AsString(), "by reader");
}

TEST_F(UdbDataSetNavigationTest, LocateThenEditAndWalkOn) {
  for (const char* index : {"", "ixName"}) {
    SCOPED_TRACE(std::string("index '") + index + "'");
    TUdbTable people;
    OpenTable(people, Db, "people", index);
    // The order of the current index, to check RecNo and the neighbours.
    std::vector<int> order = IdsForward(people);
    const auto place = [&](int id) {
      return static_cast<int>(std::find(order.begin(), order.end(), id) - order.begin());
    };
    // Through the current index and through the other one.
    for (const bool byName : {false, true}) {
      const int id = 321;
      const bool found = byName ? people.Locate("Name", {base::TVariant(NameOf(id))}, 0)
                                : people.Locate("Id", {base::TVariant(id)}, 0);
      ASSERT_TRUE(found);
      EXPECT_EQ(Current(people).Id, id);
      EXPECT_EQ(people.RecNo(), place(id) + 1);
      people.Edit();
      people.FieldByName("Notes")->SetAsString(byName ? "by name" : "by id");
      people.Post();
      people.Next();
      EXPECT_EQ(Current(people).Id, order[static_cast<std::size_t>(place(id) + 1)]);
      people.Prior();
      people.Prior();
      EXPECT_EQ(Current(people).Id, order[static_cast<std::size_t>(place(id) - 1)]);
    }
    // A locate after another dataset changed the found record shows the
    // change; an edit of a located record that was changed since raises.
    TUdbTable other;
    OpenTable(other, Db, "people");
    ASSERT_TRUE(other.Locate("Id", {base::TVariant(322)}, 0));
    other.Edit();
    other.FieldByName("Notes")->SetAsString("other");
    other.Post();
    ASSERT_TRUE(people.Locate("Id", {base::TVariant(322)}, 0));
    EXPECT_EQ(people.FieldByName("Notes")->AsString(), "other");
    people.Edit();
    people.FieldByName("Notes")->SetAsString("mine");
    people.Post();
    EXPECT_FALSE(people.Locate("Id", {base::TVariant(99999)}, 0));
    EXPECT_EQ(Current(people).Id, 322) << "a failed locate does not move";
  }
  TUdbTable check;
  OpenTable(check, Db, "people");
  ASSERT_TRUE(check.Locate("Id", {base::TVariant(321)}, 0));
  EXPECT_EQ(check.FieldByName("Notes")->AsString(), "by name");
  ASSERT_TRUE(check.Locate("Id", {base::TVariant(322)}, 0));
  EXPECT_EQ(check.FieldByName("Notes")->AsString(), "mine");
  ASSERT_TRUE(check.Locate("Id", {base::TVariant(320)}, 0));
  EXPECT_EQ(check.FieldByName("Notes")->AsString(), NotesOf(320));
}

}  // namespace
}  // namespace udb
