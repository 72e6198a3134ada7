/*
 * Google Test cases that drive TUdbTable against a fresh database holding people, orders and lines
 * tables. The fixture creates the file in a temporary directory and connects Db; tests needing a
 * second connection open the same path. Together they cover persistence across reopen, key
 * violations that leave every index unchanged, posts that conflict across connections, bookmark
 * validity after block reuse, ranges and record numbers, master-detail, blob streams, read-ahead
 * expiry under an injected clock, and errors on read-only or closed tables.
 */
#include "udb/tables/udbDataSet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/common/udbEndian.h"
#include "udb/table/udbTableHeader.h"

namespace udb {
namespace {

using testing::AddPerson;
using testing::Column;
using testing::ConnectTo;
using testing::CreateDatabaseWith;
using testing::EngineErrorCode;
using testing::OpenTable;
using testing::PeopleTable;
using testing::TTempDir;
using Names = std::vector<std::string>;

class UdbTableTest : public ::testing::Test {
protected:
  // Each test gets its own file, so records added by one test never reach another.
  void SetUp() override {
    Path = CreateDatabaseWith(Dir, {PeopleTable(), testing::OrdersTable(), testing::LinesTable()});
    ConnectTo(Db, Path);
  }
  // Contents of the people table through both indexes.
  std::pair<Names, Names> BothIndexes(TUdbTable& t) {
    // The default order returns Name and the ixName order returns Id, so each list shows the other
    // index's field. The default index is restored before returning.
    t.SetIndexName("");
    Names byId = Column(t, "Name");
    t.SetIndexName("ixName");
    Names byName = Column(t, "Id");
    t.SetIndexName("");
    return {byId, byName};
  }

  TTempDir Dir;
  std::string Path;
  TUdbDataBase Db;
};

TEST_F(UdbTableTest, ScenarioInsertLocateEditDeleteSurvivesReopen) {
  {
    TUdbTable people;
    OpenTable(people, Db, "people");
    ASSERT_EQ(people.FieldCount(), 4);
    EXPECT_EQ(people.FieldByName("Name")->Size(), 30);
    // The records are inserted in the order 3, 1, 2, yet Column returns ann, Bob, Cleo. This shows
    // the default index orders by Id.
    AddPerson(people, 3, "Cleo");
    AddPerson(people, 1, "ann");
    AddPerson(people, 2, "Bob");
    EXPECT_EQ(people.RecordCount(), 3);
    EXPECT_EQ(Column(people, "Name"), (Names{"ann", "Bob", "Cleo"}));

    // The case-insensitive search finds Bob under Id 2. Without the option, the same value must
    // fail and leave the cursor where it was.
    ASSERT_TRUE(people.Locate("Name", {base::TVariant("BOB")}, loCaseInsensitive));
    EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 2);
    EXPECT_FALSE(people.Locate("Name", {base::TVariant("BOB")}, 0)) << "case matters without the option";
    EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 2) << "a failed locate does not move";
    EXPECT_EQ(people.Lookup("Id", {base::TVariant(3)}, "Name"), std::vector<base::TVariant>{base::TVariant("Cleo")});

    // Lookup left the cursor on Id 2, since after reopening Bert is stored under Id 2.
    people.Edit();
    people.FieldByName("Name")->SetAsString("Bert");
    people.FieldByName("Born")->SetAsDateTime(45000);
    people.Post();
    EXPECT_EQ(people.FieldByName("Name")->AsString(), "Bert");

    ASSERT_TRUE(people.Locate("Id", {base::TVariant(1)}, 0));
    people.Delete();
    EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 2) << "the record after the deleted one";
    EXPECT_EQ(people.RecordCount(), 2);
  }
  // Closing and reconnecting proves the edit and delete reached the file. By Id the rows read
  // Bert, Cleo, and by name they read Ids 2, 3.
  Db.Close();
  ConnectTo(Db, Path);
  TUdbTable people;
  OpenTable(people, Db, "people");
  EXPECT_EQ(BothIndexes(people), (std::pair<Names, Names>{{"Bert", "Cleo"}, {"2", "3"}}));
  ASSERT_TRUE(people.Locate("Id", {base::TVariant(2)}, 0));
  EXPECT_EQ(people.FieldByName("Born")->AsDateTime(), 45000);
  EXPECT_TRUE(people.FieldByName("Notes")->IsNull());
}

// Each case must fail with the same engine code and a key-violation message, and the Cancel must
// leave both index orders as before. The "ANN" case shows ixName rejects names that differ only in
// case.
TEST_F(UdbTableTest, KeyViolationInAnyIndexLeavesTheTableAsItWas) {
  TUdbTable people;
  OpenTable(people, Db, "people");
  AddPerson(people, 1, "Ann");
  AddPerson(people, 2, "Bob");
  const auto before = BothIndexes(people);

  struct TCase {
    const char* Name;
    std::function<void()> Act;
  } cases[] = {
      {"insert: same Id", [&] { AddPerson(people, 1, "Zed"); }},
      {"insert: same Name, other case", [&] { AddPerson(people, 9, "ANN"); }},
      {"edit: Name of another record",
       [&] {
         ASSERT_TRUE(people.Locate("Id", {base::TVariant(2)}, 0));
         people.Edit();
         people.FieldByName("Name")->SetAsString("ann");
         people.Post();
       }},
      {"edit: Id of another record",
       [&] {
         ASSERT_TRUE(people.Locate("Id", {base::TVariant(2)}, 0));
         people.Edit();
         people.FieldByName("Id")->SetAsInteger(1);
         people.Post();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string what;
    EXPECT_EQ(EngineErrorCode(c.Act, &what), 0x2601);
    EXPECT_NE(what.find("Key violation"), std::string::npos) << what;
    // Cancel discards the failed insert or edit, so the next case starts from browse state.
    people.Cancel();
    EXPECT_EQ(people.RecordCount(), 2);
    EXPECT_EQ(BothIndexes(people), before);
  }
  // The session's own view agrees: every index holds exactly two entries.
  for (int i = 0; i < people.Engine().Indexes().Count(); ++i) {
    EXPECT_EQ(people.Engine().Indexes().Item(i).Tree().RecordCount(), 2);
    EXPECT_EQ(people.Engine().Indexes().Item(i).Tree().CheckStructure(), "");
  }
}

// Theirs still holds the record as read before mine posted "Anne", so its post must fail. After
// Cancel shows the stored record, a second edit succeeds, and mine sees it after Refresh.
TEST_F(UdbTableTest, EditPostedThroughAnotherConnectionMakesThisPostFail) {
  TUdbDataBase other;
  ConnectTo(other, Path);
  TUdbTable mine, theirs;
  OpenTable(mine, Db, "people");
  OpenTable(theirs, other, "people");
  AddPerson(mine, 1, "Ann");
  theirs.Refresh();
  ASSERT_EQ(theirs.FieldByName("Name")->AsString(), "Ann");

  mine.Edit();
  mine.FieldByName("Name")->SetAsString("Anne");
  mine.Post();

  theirs.Edit();  // still showing the record as it was read
  theirs.FieldByName("Name")->SetAsString("Annie");
  std::string what;
  EXPECT_EQ(EngineErrorCode([&] { theirs.Post(); }, &what), 0x2204);
  EXPECT_NE(what.find("Record Deleted/Key Modified"), std::string::npos) << what;
  theirs.Cancel();
  EXPECT_EQ(theirs.FieldByName("Name")->AsString(), "Anne") << "cancel shows the stored record";
  theirs.Edit();
  theirs.FieldByName("Name")->SetAsString("Annie");
  theirs.Post();
  mine.Refresh();
  EXPECT_EQ(mine.FieldByName("Name")->AsString(), "Annie");
}

TEST_F(UdbTableTest, BookmarkOfADeletedRecordWhoseBlockWasReusedIsNotValid) {
  TUdbTable people;
  OpenTable(people, Db, "people");
  AddPerson(people, 1, "Ann");
  AddPerson(people, 2, "Bob");
  ASSERT_TRUE(people.Locate("Id", {base::TVariant(2)}, 0));
  const TBookmark bob = people.GetBookmark();
  // The bookmark is 8 bytes. The reuse check compares only its first four, and the sequence
  // difference must show up elsewhere.
  ASSERT_EQ(bob.size(), 8u);
  EXPECT_TRUE(people.BookmarkValid(bob));
  people.First();
  people.GotoBookmark(bob);
  EXPECT_EQ(people.FieldByName("Name")->AsString(), "Bob");

  people.Delete();
  AddPerson(people, 3, "Cid");
  const TBookmark cid = people.GetBookmark();
  ASSERT_EQ(std::memcmp(cid.data(), bob.data(), 4), 0) << "the freed block is reused";
  EXPECT_NE(cid, bob) << "with another sequence number";
  EXPECT_FALSE(people.BookmarkValid(bob));
  EXPECT_EQ(EngineErrorCode([&] { people.GotoBookmark(bob); }), 0x2725);
  EXPECT_TRUE(people.BookmarkValid(cid));
  // The stale bookmark is expected to compare lower than the new one that reuses the same block.
  EXPECT_LT(people.CompareBookmarks(bob, cid), 0);

  // A bookmark naming an address beyond the end of the file (kept across a
  // file that shrank, or simply garbage) is just not valid.
  TBookmark beyond = cid;
  beyond[3] = 0x7F;  // address 0x7Fxxxxxx, little-endian
  EXPECT_FALSE(people.BookmarkValid(beyond));
  EXPECT_EQ(EngineErrorCode([&] { people.GotoBookmark(beyond); }), 0x2725);
}

TEST_F(UdbTableTest, RangesRecordNumbersAndKeySearches) {
  TUdbTable people;
  OpenTable(people, Db, "people");
  // Ids are inserted from 10 down to 1, yet SetRecNo(4) lands on Id 4. Record numbers follow index
  // order, not insertion order.
  for (int id = 10; id >= 1; --id) AddPerson(people, id, "P" + std::to_string(id));
  EXPECT_EQ(people.RecordCount(), 10);
  people.SetRecNo(4);
  EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 4);
  EXPECT_EQ(people.RecNo(), 4);

  // Inside range 3..7, the last record is number 5 and record 2 is Id 4. FindKey(9) fails because
  // the found entry is outside the range. Locate of P9 fails because LocateRecord tests each match
  // against the current range.
  people.SetRange({base::TVariant(3)}, {base::TVariant(7)});
  EXPECT_EQ(people.RecordCount(), 5);
  EXPECT_EQ(Column(people, "Id"), (Names{"3", "4", "5", "6", "7"}));
  people.First();
  EXPECT_EQ(people.RecNo(), 1);
  people.Last();
  EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 7);
  EXPECT_EQ(people.RecNo(), 5);
  people.SetRecNo(2);
  EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 4);
  EXPECT_FALSE(people.FindKey({base::TVariant(9)})) << "outside the range";
  EXPECT_TRUE(people.FindKey({base::TVariant(6)}));
  EXPECT_EQ(people.RecNo(), 4);
  EXPECT_FALSE(people.Locate("Name", {base::TVariant("P9")}, 0)) << "locate stays inside the range";

  // An open end: flags 4 on the end key.
  people.SetRangeStart();
  people.FieldByName("Id")->SetAsInteger(8);
  people.SetRangeEnd();
  people.ApplyRange();
  EXPECT_EQ(Column(people, "Id"), (Names{"8", "9", "10"}));

  people.CancelRange();
  EXPECT_EQ(people.RecordCount(), 10);
  // FindNearest takes the first entry at or above the value: 0 gives Id 1, and 11 finds none, so
  // EOF is accepted.
  people.FindNearest({base::TVariant(0)});
  EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 1);
  people.FindNearest({base::TVariant(11)});
  EXPECT_TRUE(people.Eof() || people.FieldByName("Id")->AsInteger() == 10);

  // Names sort as strings, so P10 comes second under ixName. SetIndexFieldNames("Id") selects the
  // default index, whose name is empty. Born has no index, so it raises.
  people.SetIndexName("ixName");  // "P1", "P10", "P2" ...
  EXPECT_EQ(people.IndexName(), "ixName");
  EXPECT_EQ(Column(people, "Id")[1], "10");
  EXPECT_EQ(EngineErrorCode([&] { people.SetIndexName("nope"); }), 0x270D);
  people.SetIndexFieldNames("Id");
  EXPECT_EQ(people.IndexName(), "");
  EXPECT_EQ(Column(people, "Id")[1], "2");
  EXPECT_EQ(EngineErrorCode([&] { people.SetIndexFieldNames("Born"); }), 0x270D);
}

TEST_F(UdbTableTest, MasterDetailFollowsTheMasterAndFillsNewDetails) {
  TUdbTable orders, lines;
  OpenTable(orders, Db, "orders");
  for (int id : {1, 2}) {
    orders.Append();
    orders.FieldByName("Id")->SetAsInteger(id);
    orders.Post();
  }
  TDataSource ordersSource(&orders);
  lines.SetDataBase(&Db);
  lines.SetTableName("lines");
  lines.SetMasterSource(&ordersSource);
  lines.SetMasterFields("Id");
  orders.First();
  lines.Open();
  EXPECT_EQ(lines.RecordCount(), 0);
  for (int line : {1, 2}) {
    // Append takes OrderId from the current master record. After orders.Next, the detail shows
    // only the second order's line.
    lines.Append();  // OrderId comes from the master
    lines.FieldByName("Line")->SetAsInteger(line);
    lines.Post();
  }
  orders.Next();
  lines.Append();
  lines.FieldByName("Line")->SetAsInteger(1);
  lines.FieldByName("Text")->SetAsString("second order");
  lines.Post();
  EXPECT_EQ(Column(lines, "OrderId"), (Names{"2"}));
  orders.First();
  EXPECT_EQ(Column(lines, "Line"), (Names{"1", "2"}));
  EXPECT_EQ(lines.RecordCount(), 2);
  lines.Last();
  EXPECT_EQ(lines.RecNo(), 2);

  // More master fields than the index has key fields.
  try {
    // Three master fields exceed the index's key fields. The error is expected once the master
    // moves.
    lines.SetMasterFields("Id;Id;Customer");
    orders.Next();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Master-detail errorCustomer is not a valid index field for this index");
  }
}

TEST_F(UdbTableTest, BlobStreamsWriteReadAndReleaseEmptiedValues) {
  TUdbTable people;
  OpenTable(people, Db, "people");
  TField* notes = people.FieldByName("Notes");
  // A write stream requires edit or insert state.
  EXPECT_THROW(people.CreateBlobStream(*notes, bmWrite), EDatabaseError) << "not editing";

  const std::string text(3000, 'x');  // several 512-byte blocks
  people.Append();
  people.FieldByName("Id")->SetAsInteger(1);
  people.FieldByName("Name")->SetAsString("Ann");
  {
    auto stream = people.CreateBlobStream(*notes, bmWrite);
    stream->WriteString(text);
  }
  // The pending blob value must read back both before and after Post.
  EXPECT_EQ(notes->AsString(), text) << "the pending value reads back before post";
  people.Post();
  EXPECT_EQ(notes->AsString(), text);
  {
    auto stream = people.CreateBlobStream(*notes, bmRead);
    EXPECT_EQ(stream->ReadString(), text);
  }

  TTableHeader& header = *people.TableDef().TableHeader();
  const auto freeBefore = header.GetItemDWord(TTableHeader::hiBlobFirstFree);
  people.Edit();
  {
    auto stream = people.CreateBlobStream(*notes, bmReadWrite);
    // Truncating to zero makes the field null. After Post, the blob's chain must be released,
    // which changes the header's first-free value.
    stream->SetSize(0);
  }
  EXPECT_TRUE(notes->IsNull()) << "empty content is null";
  people.Post();
  EXPECT_TRUE(notes->IsNull());
  people.Refresh();
  EXPECT_TRUE(notes->IsNull());
  EXPECT_NE(header.GetItemDWord(TTableHeader::hiBlobFirstFree), freeBefore) << "the chain was released";

  // A cancelled blob change never reaches the file.
  people.Edit();
  notes->SetAsString("draft");
  people.Cancel();
  EXPECT_TRUE(notes->IsNull());
}

TEST_F(UdbTableTest, ReadAheadServesNextRecordsUntilItExpires) {
  {
    TUdbTable people;
    OpenTable(people, Db, "people");
    for (int id = 1; id <= 6; ++id) AddPerson(people, id, "P" + std::to_string(id));
  }
  TUdbDataBase other;
  ConnectTo(other, Path);
  TUdbTable writer;
  OpenTable(writer, other, "people");

  // In the fresh pass, Next is served from read-ahead and still shows P4 until Refresh. Advancing
  // the injected clock by DefaultLifetime makes the cached record expire, so Next reads the
  // writer's change.
  for (const bool expire : {false, true}) {
    SCOPED_TRACE(expire ? "expired" : "fresh");
    std::uint64_t now = 1000;
    TUdbTable people;
    people.SetReadAheadClock([&now] { return now; });
    OpenTable(people, Db, "people");
    TDataSource source(&people);
    testing::TScopedLink link(source, 2);  // the framework now asks for two records at a time
    people.First();
    people.Next();
    people.Next();  // reads ahead: records 3 and 4
    ASSERT_EQ(people.FieldByName("Id")->AsInteger(), 3);
    ASSERT_EQ(people.ReadAhead().Count(), 2);

    ASSERT_TRUE(writer.Locate("Id", {base::TVariant(4)}, 0));
    writer.Edit();
    writer.FieldByName("Name")->SetAsString(expire ? "changed again" : "changed");
    writer.Post();

    if (expire) now += TReadAheadBuffer::DefaultLifetime;
    people.Next();
    EXPECT_EQ(people.FieldByName("Name")->AsString(), expire ? "changed again" : "P4");
    people.Refresh();
    EXPECT_EQ(people.FieldByName("Name")->AsString(), expire ? "changed again" : "changed");
  }
}

TEST_F(UdbTableTest, ReadOnlyTablesAndClosedDatasets) {
  TUdbTable people;
  // Opening fails first with no database and then with no table name.
  EXPECT_EQ(EngineErrorCode([&] { people.Open(); }), 0x2780);
  people.SetDataBase(&Db);
  EXPECT_EQ(EngineErrorCode([&] { people.Open(); }), 0x2728);
  people.SetTableName("people");
  people.SetReadOnly(true);
  people.Open();
  // A read-only table refuses Append, and an open table refuses a new table name. RecordCount on a
  // closed table raises through CheckActive.
  EXPECT_THROW(people.Append(), EDatabaseError);
  EXPECT_THROW(people.SetTableName("orders"), EDatabaseError);
  people.Close();
  EXPECT_THROW(people.RecordCount(), EDatabaseError);
}

}  // namespace
}  // namespace udb
