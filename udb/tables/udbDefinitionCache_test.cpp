// Definitions read from catalogue texts are kept for the process, keyed by the
// whole text: a definition changed by another connection or process must be
// read afresh by the next open, and a table of the same name in another file
// must keep its own definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "udb/common/udbErrorCodes.h"
#include "udb/table/udbTableDefText.h"
#include "udb/testsupport/udbCatalogueTestSupport.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/testsupport/udbTestChild.h"

namespace udb {
namespace {

using testing::TTempDir;
using testing::WithProperty;

std::string StoredText(const std::string& path, const std::string& table) {
  TUdbStorage storage;
  storage.Open(path, {});
  return testing::StoredDefinitionText(storage, table);
}

void Rewrite(const std::string& path, const std::string& table, const std::string& text) {
  TUdbStorage storage;
  storage.Open(path, {});
  testing::RewriteStoredDefinitionText(storage, table, text);
}

// The first field of the stored definition ("Id" in people) made required and
// the creator renamed: both visible on the opened definition.
std::string Altered(const std::string& text, const std::string& creator) {
  return WithProperty(WithProperty(text, "InternalFields", "Required", "True"), "", "CreatedBy",
                      "'" + creator + "'");
}

struct TSeen {
  bool IdRequired = false;
  std::string CreatedBy;
  bool operator==(const TSeen&) const = default;
};

TSeen SeenBy(TUdbTable& table) {
  const TTableDef& def = table.TableDef();
  const TInternalFieldItem* id = def.InternalFields.FindField("Id");
  return TSeen{id != nullptr && id->Required, def.CreatedBy};
}

TSeen OpenAndLook(TUdbDataBase& db, const std::string& name = "people") {
  TUdbTable table;
  testing::OpenTable(table, db, name);
  return SeenBy(table);
}

class DefinitionCache : public ::testing::Test {
protected:
  void SetUp() override {
    UdbClearStoredTableDefCache();
    Path = testing::CreateDatabaseWith(Dir, {testing::PeopleTable()});
  }
  TTempDir Dir;
  std::string Path;
};

TEST_F(DefinitionCache, AKeptDefinitionEqualsAFreshReadAndFailingTextsAreNeverKept) {
  const std::string text = StoredText(Path, "people");
  TTableDefProperties fresh, kept;
  ReadStoredTableDef(text, fresh, "people");
  const std::size_t hits = UdbStoredTableDefCacheHits();
  ReadStoredTableDef(text, kept, "people");
  EXPECT_EQ(UdbStoredTableDefCacheHits(), hits + 1);
  EXPECT_EQ(TableDefToText(kept), TableDefToText(fresh));
  EXPECT_EQ(kept.InternalFields.FindField("Name")->DataOffset, fresh.InternalFields.FindField("Name")->DataOffset);

  // The name the text is checked against is part of the key: a text that
  // passes for "people" still fails for another table's record, every time.
  for (int round = 0; round < 2; ++round) {
    TTableDefProperties other;
    try {
      ReadStoredTableDef(text, other, "orders");
      ADD_FAILURE() << "a definition of people passed as orders";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 0x2185);
    }
  }
  // A broken text fails on every read (nothing of it was kept).
  const std::string broken = WithProperty(text, "", "RecordSize", "7");
  for (int round = 0; round < 2; ++round)
    EXPECT_THROW(
        {
          TTableDefProperties def;
          ReadStoredTableDef(broken, def, "people");
        },
        EUdbDatabaseError);
}

TEST_F(DefinitionCache, ManyDifferentTextsEachGiveTheirOwnDefinition) {
  // More texts than the cache keeps, read twice in turn: every read must give
  // the definition of its own text, kept or evicted.
  const std::string text = StoredText(Path, "people");
  std::vector<std::string> texts;
  for (int i = 0; i < 150; ++i) texts.push_back(WithProperty(text, "", "CreatedBy", "'user" + std::to_string(i) + "'"));
  for (int round = 0; round < 2; ++round)
    for (int i : {0, 149, 3, 77, 148, 1, 64, 65, 0}) {
      TTableDefProperties def;
      ReadStoredTableDef(texts[static_cast<std::size_t>(i)], def, "people");
      EXPECT_EQ(def.CreatedBy, "user" + std::to_string(i)) << "round " << round;
    }
}

TEST_F(DefinitionCache, ADefinitionChangedByAnotherConnectionIsSeenAtTheNextOpen) {
  TUdbDataBase first;
  testing::ConnectTo(first, Path);
  TUdbTable held;
  testing::OpenTable(held, first, "people");
  const TSeen before = SeenBy(held);
  EXPECT_FALSE(before.IdRequired);
  EXPECT_EQ(OpenAndLook(first), before) << "the unchanged text read again";

  Rewrite(Path, "people", Altered(StoredText(Path, "people"), "someone else"));
  const TSeen after{true, "someone else"};
  EXPECT_EQ(OpenAndLook(first), after) << "the connection that had read the old text";
  TUdbDataBase second;
  testing::ConnectTo(second, Path);
  EXPECT_EQ(OpenAndLook(second), after) << "a new connection";
  EXPECT_EQ(SeenBy(held), before) << "an open table keeps the definition it opened with";
}

TEST_F(DefinitionCache, ADefinitionChangedByAnotherProcessIsSeenAtTheNextOpen) {
  TUdbDataBase db;
  testing::ConnectTo(db, Path);
  EXPECT_EQ(OpenAndLook(db), (TSeen{false, OpenAndLook(db).CreatedBy}));

  testing::TTestChild child([&](testing::TTestChild& self) {
    Rewrite(Path, "people", Altered(StoredText(Path, "people"), "the child"));
    self.Send('d');
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Receive(20000), 'd');
  EXPECT_EQ(child.Join(), 0);
  EXPECT_EQ(OpenAndLook(db), (TSeen{true, "the child"}));
}

TEST_F(DefinitionCache, ATableOfTheSameNameInAnotherFileKeepsItsOwnDefinition) {
  // Another file whose "people" has other fields, opened in turn with the
  // first on live connections of the same process.
  const testing::TTableLayout otherPeople{
      "people", {{"Id", ftInteger}, {"Nick", ftString, 11}}, {{"", {"Id"}}}};
  const std::string otherPath = testing::CreateDatabaseWith(Dir, {otherPeople}, "other.qyd");
  TUdbDataBase a, b;
  testing::ConnectTo(a, Path);
  testing::ConnectTo(b, otherPath);
  for (int round = 0; round < 2; ++round) {
    TUdbTable inA, inB;
    testing::OpenTable(inA, a, "people");
    testing::OpenTable(inB, b, "people");
    EXPECT_NE(inA.FieldByName("Name"), nullptr);
    EXPECT_EQ(inA.FindField("Nick"), nullptr);
    EXPECT_NE(inB.FieldByName("Nick"), nullptr);
    EXPECT_EQ(inB.FindField("Name"), nullptr);
    testing::AddPerson(inA, 10 + round, "Ann" + std::to_string(round));
    inB.Append();
    inB.FieldByName("Id")->SetAsInteger(20 + round);
    inB.FieldByName("Nick")->SetAsString("Bo");
    inB.Post();
  }
  TUdbTable inA, inB;
  testing::OpenTable(inA, a, "people");
  testing::OpenTable(inB, b, "people");
  EXPECT_EQ(inA.RecordCount(), 2);
  EXPECT_EQ(inB.RecordCount(), 2);
  inB.First();
  EXPECT_EQ(inB.FieldByName("Nick")->AsString(), "Bo");
}

}  // namespace
}  // namespace udb
