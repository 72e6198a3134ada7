// Two connections on one file, in one process and across processes: what
// one of them inserts, edits or deletes is seen by the other's open table
// at its next refresh, range, locate or reopen, without reconnecting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "udb/database/udbIntegrity.h"
#include "udb/storage/udbCache.h"
#include "udb/storage/udbDisk.h"
#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/testsupport/udbTestChild.h"

namespace udb {
namespace {

using testing::AddPerson;
using testing::Column;
using testing::ConnectTo;
using testing::CreateDatabaseWith;
using testing::OpenTable;
using testing::PeopleTable;
using testing::TTempDir;
using Names = std::vector<std::string>;

class UdbConnectionVisibility : public ::testing::Test {
protected:
  void SetUp() override {
    Path = CreateDatabaseWith(Dir, {PeopleTable(), testing::OrdersTable()});
    ConnectTo(DbA, Path);
    OpenTable(PeopleA, DbA, "people");
    AddPerson(PeopleA, 1, "Ann");
    AddPerson(PeopleA, 2, "Bob");
    ConnectTo(DbB, Path);
    OpenTable(PeopleB, DbB, "people");
  }
  void TearDown() override {
    PeopleA.Close();
    PeopleB.Close();
    DbA.Close();
    DbB.Close();
    for (const auto& p : UdbCheckIntegrity(Path)) ADD_FAILURE() << FormatIntegrityProblem(p);
  }

  TTempDir Dir;
  std::string Path;
  TUdbDataBase DbA, DbB;
  TUdbTable PeopleA, PeopleB;
};

// Each way the first connection may look again at its open table.
enum class TLook { Refresh, Reopen, Range, Locate, IndexChange };

std::string LookName(TLook look) {
  switch (look) {
    case TLook::Refresh: return "Refresh";
    case TLook::Reopen: return "Reopen";
    case TLook::Range: return "Range";
    case TLook::Locate: return "Locate";
    case TLook::IndexChange: return "IndexChange";
  }
  return "?";
}

// Looks at `people` the given way; returns the names in Id order (for a
// locate: whether Id 3 was found, then the whole table).
Names LookAgain(TUdbTable& people, TLook look, bool* found3 = nullptr) {
  switch (look) {
    case TLook::Refresh: people.Refresh(); break;
    case TLook::Reopen:
      people.Close();
      people.Open();
      break;
    case TLook::Range:
      people.SetRange({base::TVariant(1)}, {base::TVariant(100)});
      break;
    case TLook::Locate: {
      const bool found = people.Locate("Id", {base::TVariant(3)}, 0);
      if (found3) *found3 = found;
      break;
    }
    case TLook::IndexChange:
      people.SetIndexName("ixName");
      people.SetIndexName("");
      break;
  }
  return Column(people, "Name");
}

TEST_F(UdbConnectionVisibility, InsertUpdateDeleteBySecondConnectionSeenByFirst) {
  for (TLook look : {TLook::Refresh, TLook::Reopen, TLook::Range, TLook::Locate, TLook::IndexChange}) {
    SCOPED_TRACE(LookName(look));
    // Both tables have read everything once: their caches are warm.
    ASSERT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob"}));
    ASSERT_EQ(Column(PeopleB, "Name"), (Names{"Ann", "Bob"}));

    AddPerson(PeopleB, 3, "Cleo");
    bool found3 = false;
    EXPECT_EQ(LookAgain(PeopleA, look, &found3), (Names{"Ann", "Bob", "Cleo"}));
    if (look == TLook::Locate) {
      EXPECT_TRUE(found3);
    }
    EXPECT_EQ(PeopleA.RecordCount(), 3);

    ASSERT_TRUE(PeopleB.Locate("Id", {base::TVariant(2)}, 0));
    PeopleB.Edit();
    PeopleB.FieldByName("Name")->SetAsString("Bert");
    PeopleB.Post();
    EXPECT_EQ(LookAgain(PeopleA, look), (Names{"Ann", "Bert", "Cleo"}));
    ASSERT_TRUE(PeopleA.Locate("Name", {base::TVariant("Bert")}, 0)) << "the index of the other connection's edit";
    EXPECT_EQ(PeopleA.FieldByName("Id")->AsInteger(), 2);

    ASSERT_TRUE(PeopleB.Locate("Id", {base::TVariant(3)}, 0));
    PeopleB.Delete();
    ASSERT_TRUE(PeopleB.Locate("Id", {base::TVariant(2)}, 0));
    PeopleB.Edit();
    PeopleB.FieldByName("Name")->SetAsString("Bob");
    PeopleB.Post();
    EXPECT_EQ(LookAgain(PeopleA, look), (Names{"Ann", "Bob"}));
    EXPECT_FALSE(PeopleA.Locate("Id", {base::TVariant(3)}, 0));
    EXPECT_EQ(PeopleA.RecordCount(), 2);
    PeopleA.CancelRange();
  }
}

TEST_F(UdbConnectionVisibility, FirstConnectionEditsWhatSecondInserted) {
  // Many records from B (new pages, a deeper index); A then edits one of
  // them and B sees A's edit: both directions stay consistent.
  for (int id = 3; id <= 300; ++id) AddPerson(PeopleB, id, "p" + std::to_string(id));
  PeopleA.Refresh();
  EXPECT_EQ(PeopleA.RecordCount(), 300);
  ASSERT_TRUE(PeopleA.Locate("Id", {base::TVariant(250)}, 0));
  PeopleA.Edit();
  PeopleA.FieldByName("Name")->SetAsString("Zed");
  PeopleA.Post();
  AddPerson(PeopleA, 301, "Last");
  PeopleB.Refresh();
  ASSERT_TRUE(PeopleB.Locate("Name", {base::TVariant("Zed")}, 0));
  EXPECT_EQ(PeopleB.FieldByName("Id")->AsInteger(), 250);
  EXPECT_TRUE(PeopleB.Locate("Id", {base::TVariant(301)}, 0));
  EXPECT_EQ(PeopleB.RecordCount(), 301);
}

TEST_F(UdbConnectionVisibility, UnchangedTableKeepsItsCachedPagesAcrossRefreshAndReopen) {
  // Nobody wrote since the last look: the pages stay cached (a refresh or a
  // reopen reads no page from the file again) ...
  ASSERT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob"}));
  TCacheMgr& cache = DbA.DiskMgr()->Cache();
  const std::uint64_t misses = cache.Misses();
  PeopleA.Refresh();
  EXPECT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob"}));
  PeopleA.Close();
  PeopleA.Open();
  EXPECT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob"}));
  EXPECT_EQ(cache.Misses(), misses);
  // ... and this connection's own writes keep them too; another's drop them.
  AddPerson(PeopleA, 3, "Cleo");
  const std::uint64_t afterOwnWrite = cache.Misses();
  PeopleA.Refresh();
  EXPECT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob", "Cleo"}));
  EXPECT_EQ(cache.Misses(), afterOwnWrite);
  AddPerson(PeopleB, 4, "Dan");
  PeopleA.Refresh();
  EXPECT_EQ(Column(PeopleA, "Name"), (Names{"Ann", "Bob", "Cleo", "Dan"}));
  EXPECT_GT(cache.Misses(), afterOwnWrite);
}

TEST_F(UdbConnectionVisibility, OtherTableOfSecondConnectionSeenByFirst) {
  // A opens "orders" only after B has written to it: the table's header,
  // roots and pages are new to A.
  TUdbTable ordersB;
  OpenTable(ordersB, DbB, "orders");
  ordersB.Append();
  ordersB.FieldByName("Id")->SetAsInteger(7);
  ordersB.FieldByName("Customer")->SetAsString("Acme");
  ordersB.Post();
  TUdbTable ordersA;
  OpenTable(ordersA, DbA, "orders");
  EXPECT_EQ(Column(ordersA, "Customer"), (Names{"Acme"}));
  ordersB.Append();
  ordersB.FieldByName("Id")->SetAsInteger(8);
  ordersB.FieldByName("Customer")->SetAsString("Bolt");
  ordersB.Post();
  ordersA.Refresh();
  EXPECT_EQ(Column(ordersA, "Customer"), (Names{"Acme", "Bolt"}));
}

using TChild = testing::TTestChild;

TEST(UdbConnectionVisibilityProcess, ChildProcessInsertsSeenByParentsOpenTable) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
  TUdbDataBase db;
  ConnectTo(db, path);
  TUdbTable people;
  OpenTable(people, db, "people");
  AddPerson(people, 1, "Ann");
  ASSERT_EQ(Column(people, "Name"), (Names{"Ann"}));

  TChild child([&](TChild& self) {
    TUdbDataBase childDb;
    ConnectTo(childDb, path);
    TUdbTable childPeople;
    OpenTable(childPeople, childDb, "people");
    if (self.Receive(20000) != 'i') return 2;
    for (int id = 2; id <= 40; ++id) AddPerson(childPeople, id, "c" + std::to_string(id));
    self.Send('d');
    if (self.Receive(20000) != 'e') return 3;
    if (!childPeople.Locate("Id", {base::TVariant(1)}, 0)) return 4;
    childPeople.Edit();
    childPeople.FieldByName("Name")->SetAsString("Anna");
    childPeople.Post();
    if (!childPeople.Locate("Id", {base::TVariant(2)}, 0)) return 5;
    childPeople.Delete();
    self.Send('d');
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Send('i');
  ASSERT_EQ(child.Receive(20000), 'd');
  people.Refresh();
  EXPECT_EQ(people.RecordCount(), 40);
  EXPECT_TRUE(people.Locate("Id", {base::TVariant(40)}, 0));
  child.Send('e');
  ASSERT_EQ(child.Receive(20000), 'd');
  people.Close();
  people.Open();
  EXPECT_EQ(people.RecordCount(), 39);
  ASSERT_TRUE(people.Locate("Id", {base::TVariant(1)}, 0));
  EXPECT_EQ(people.FieldByName("Name")->AsString(), "Anna");
  EXPECT_FALSE(people.Locate("Id", {base::TVariant(2)}, 0));
  EXPECT_EQ(child.Join(), 0);
}

}  // namespace
}  // namespace udb
