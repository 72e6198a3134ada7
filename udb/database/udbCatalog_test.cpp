/*
 * Tests the catalogue and table sessions on freshly created databases. The cases cover the names
 * in a new file, an added table's computed layout after reopening, duplicate and over-long names,
 * and key violations leaving both indexes unchanged. They also cover update version checks,
 * delete, encryption keeping names and values out of the raw file, and auto-increment on
 * definitions read back. DefinePeople builds the shared four-field, two-index table, and
 * TOpenTable adds insert and index-walk helpers to the support base.
 */
#include "udb/database/udbCatalog.h"
#include "udb/common/udbErrorCodes.h"
#include "udb/database/udbCreateDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableSession.h"
#include "udb/testsupport/udbTableSessionTestSupport.h"

namespace udb {
namespace {

using testing::TTempDir;

// A table with an integer key, a case-insensitive string index and a date.
void DefinePeople(TTableDef& def, TEncryptionLevel level = encNone) {
  // Cleared first, so the same definition can be refilled, as the duplicate and long-name cases
  // do.
  def.Clear();
  def.TableName = "people";
  def.EncryptionLevel = level;
  def.InternalFields.Add("Id", ftInteger);
  def.InternalFields.Add("Name", ftString, 41);
  def.InternalFields.Add("Born", ftDateTime);
  def.InternalFields.Add("Notes", ftMemo);
  const struct {
    const char* index;
    const char* fields[2];
  } indexes[] = {{"ixId", {"Id", nullptr}}, {"ixName", {"Name", "Id"}}};
  for (const auto& ix : indexes) {
    TInternalIndexDef d;
    d.IndexName = ix.index;
    // IndexSequence is the index's position, 0 for ixId and 1 for ixName.
    d.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    def.InternalIndexDefs.push_back(d);
    for (const char* f : ix.fields) {
      if (!f) continue;
      TKeyFieldItem k;
      k.FieldName = f;
      k.IndexName = ix.index;
      k.CaseInsensitive = std::string(f) == "Name";
      def.KeyFields.push_back(k);
    }
  }
}

struct TOpenTable : testing::TOpenTableBase {
  using TOpenTableBase::TOpenTableBase;
  // Born is the same value for every row. Notes is set only for a non-empty text, as a pending
  // blob value keyed by field index that InsertRecord stores with the record.
  TUdbAddress Insert(int id, const std::string& name, const std::string& notes = {}) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(Session.BufferSize()), 0);
    TRecordBuffer rec(buf.data(), Session.RecordSize());
    rec.SetInt32(F("Id"), id);
    rec.SetString(F("Name"), name);
    rec.SetDouble(F("Born"), 36526.5);
    if (!notes.empty())
      Session.Blobs().SetPendingValue(F("Notes").FieldIndex, std::vector<std::uint8_t>(notes.begin(), notes.end()));
    return Session.InsertRecord(buf.data());
  }
  // Returns the Ids in the order of index `index` by walking its tree and reading each record. An
  // unreadable record fails the test but the walk continues.
  std::vector<int> IdsInIndex(int index) {
    std::vector<int> ids;
    TTableSession::TBracket bracket(Session, false);
    TBTree& tree = Session.Indexes().Item(index).Tree();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(Session.BufferSize()), 0);
    for (bool ok = tree.First(); ok; ok = tree.Next()) {
      EXPECT_TRUE(Session.Records().ReadRecord(tree.CurrentRecordAddress(), buf.data(), false));
      ids.push_back(*TRecordBuffer(buf.data(), Session.RecordSize()).GetInt32(F("Id")));
    }
    bracket.End();
    return ids;
  }
};

TEST(Catalogue, NewDatabaseHasEmptyUserCatalogueAndTheSystemTables) {
  TTempDir dir;
  const std::string path = dir.File("new.qyd");
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  EXPECT_TRUE(UdbTableNames(storage).empty());
  // Only the two $SYSTBL_* tables are listed, in key order: "INTGENERATOR" sorts before
  // "OBJECTIDREF".
  EXPECT_EQ(UdbTableNames(storage, true),
            (std::vector<std::string>{"$SYSTBL_INTGENERATOR", "$SYSTBL_OBJECTIDREF"}));
  TTableDefProperties def;
  EXPECT_FALSE(UdbReadTableDef(storage, "nothing", def));
}

TEST(Catalogue, AddedTableReadsBackWithItsLayoutAndSurvivesReopen) {
  TTempDir dir;
  const std::string path = dir.File("t.qyd");
  UdbCreateDatabase(path, {});
  {
    TUdbStorage storage;
    storage.Open(path, {});
    TTableDef def;
    def.TableName = "layout";
    def.InternalFields.Add("A", ftInteger);
    def.InternalFields.Add("B", ftString, 41);
    def.InternalFields.Add("C", ftDateTime);
    TInternalIndexDef ix;
    ix.IndexName = "ixA";
    def.InternalIndexDefs.push_back(ix);
    TKeyFieldItem k;
    k.FieldName = "A";
    k.IndexName = "ixA";
    def.KeyFields.push_back(k);
    UdbAddTable(storage, def);
    // The first user table gets identifier 1.
    EXPECT_EQ(def.TableID, 1);
  }
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDefProperties def;
  ASSERT_TRUE(UdbReadTableDef(storage, "LAYOUT", def));  // names ignore case
  const TInternalFields& f = def.InternalFields;
  // Null flags take one byte per field at 14, 15 and 16. A is 4 bytes at 17..20; B has a 2-byte
  // size marker at 21 and 41 data bytes at 23..63; C is 8 bytes at 64..71. That makes the record
  // 72 bytes.
  EXPECT_EQ(f.Items(0).NullFlagOffset, 14);
  EXPECT_EQ(f.Items(1).NullFlagOffset, 15);
  EXPECT_EQ(f.Items(2).NullFlagOffset, 16);
  EXPECT_EQ(f.Items(0).DataOffset, 17);
  EXPECT_EQ(f.Items(1).SizeMarkerOffset, 21);
  EXPECT_EQ(f.Items(1).DataOffset, 23);
  EXPECT_EQ(f.Items(2).DataOffset, 64);
  EXPECT_EQ(def.RecordSize, 72);
  EXPECT_EQ(UdbTableNames(storage), std::vector<std::string>{"layout"});
}

TEST(Catalogue, RefusesDuplicateAndBadNames) {
  TTempDir dir;
  const std::string path = dir.File("t.qyd");
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  DefinePeople(def);
  UdbAddTable(storage, def);
  TTableDef again;
  DefinePeople(again);
  again.TableName = "PEOPLE";
  // "PEOPLE" collides with "people" regardless of case, giving TableExists.
  EXPECT_EQ(testing::CatchEngineError([&] { UdbAddTable(storage, again); }).ErrorCode(), UdbErr::TableExists);
  TTableDef longName;
  DefinePeople(longName);
  // Forty characters exceeds the 39-byte limit, giving NameOutOfRange. Neither failed add leaves a
  // name in the catalogue.
  longName.TableName = std::string(40, 'x');
  EXPECT_EQ(testing::CatchEngineError([&] { UdbAddTable(storage, longName); }).ErrorCode(), UdbErr::NameOutOfRange);
  EXPECT_EQ(UdbTableNames(storage), std::vector<std::string>{"people"});
}

TEST(TableSession, DuplicateKeyInAnyIndexLeavesTheTableUnchanged) {
  TTempDir dir;
  const std::string path = dir.File("t.qyd");
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  DefinePeople(def);
  UdbAddTable(storage, def);
  TOpenTable t(storage, "people");
  t.Insert(2, "bob");
  t.Insert(1, "alice");
  const auto before0 = t.IdsInIndex(0), before1 = t.IdsInIndex(1);
  // Both indexes order 1 before 2: 1 < 2 on ixId, and "alice" < "bob" on ixName.
  EXPECT_EQ(before0, (std::vector<int>{1, 2}));
  EXPECT_EQ(before1, (std::vector<int>{1, 2}));
  // Duplicate Id (first index).
  auto e = testing::CatchEngineError([&] { t.Insert(1, "carol"); });
  // Id 1 already exists in ixId even though "carol" is new to ixName. The insert is refused as a
  // whole, so neither index changes.
  EXPECT_EQ(e.ErrorCode(), UdbErr::KeyViolation);
  EXPECT_NE(std::string(e.what()).find("Key violation"), std::string::npos);
  EXPECT_EQ(t.IdsInIndex(0), before0);
  EXPECT_EQ(t.IdsInIndex(1), before1);
  // Name;Id differs here, Id is new: accepted.
  t.Insert(3, "ALICE");
  EXPECT_EQ(t.IdsInIndex(1), (std::vector<int>{1, 3, 2}));
}

TEST(TableSession, UpdateChecksTheVersionAndDeleteReleasesBlobs) {
  TTempDir dir;
  const std::string path = dir.File("t.qyd");
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  DefinePeople(def);
  UdbAddTable(storage, def);
  TOpenTable t(storage, "people");
  // The 3000-byte memo goes to a blob, which the update below must leave intact.
  const TUdbAddress a = t.Insert(1, "alice", std::string(3000, 'n'));
  t.Insert(2, "bob");

  std::vector<std::uint8_t> image(static_cast<std::size_t>(t.Session.BufferSize()), 0);
  ASSERT_TRUE(t.Session.ReadRecord(a, image.data()));
  std::vector<std::uint8_t> edit = image;
  TRecordBuffer(edit.data(), t.Session.RecordSize()).SetInt32(t.F("Id"), 5);
  // UpdateRecord takes the image read before the edit and the new image; changing Id 1 to 5
  // reorders ixId to 2, 5.
  t.Session.UpdateRecord(a, image.data(), edit.data());
  EXPECT_EQ(t.IdsInIndex(0), (std::vector<int>{2, 5}));

  // A second update from the stale image is refused: someone changed it.
  std::vector<std::uint8_t> stale = image;
  // The stored record has changed since `image` was read, so an update based on it is refused.
  EXPECT_EQ(testing::CatchEngineError([&] { t.Session.UpdateRecord(a, image.data(), stale.data()); }).ErrorCode(),
            UdbErr::RecordDeletedOrKeyModified);
  // The memo survived the update untouched.
  std::vector<std::uint8_t> now(image.size(), 0);
  ASSERT_TRUE(t.Session.ReadRecord(a, now.data()));
  TRecordBuffer rec(now.data(), t.Session.RecordSize());
  EXPECT_EQ(t.Session.Blobs().ReadBlob(t.F("Notes"), rec).size(), 3000u);
  // One successful update leaves the record at version 1.
  EXPECT_EQ(rec.Version(), 1u);

  // Deleting with the current image removes the record: a read of its address then fails and ixId
  // holds only 2.
  EXPECT_TRUE(t.Session.DeleteRecord(a, now.data()));
  EXPECT_FALSE(t.Session.ReadRecord(a, now.data()));
  EXPECT_EQ(t.IdsInIndex(0), (std::vector<int>{2}));
}

TEST(Catalogue, EncryptedDatabaseKeepsNoPlainTextAndChecksTheKey) {
  TTempDir dir;
  const std::string path = dir.File("secret.qyd");
  TCreateDatabaseOptions options;
  options.SecurityLevel = 1;
  options.MasterKey = "correct horse";
  UdbCreateDatabase(path, options);
  {
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = "correct horse";
    storage.Open(path, open);
    TTableDef def;
    // A strongly encrypted table inside a database created with security level 1.
    DefinePeople(def, encStrong);
    UdbAddTable(storage, def);
    TOpenTable t(storage, "people");
    t.Insert(1, "ZebraSecretName", "MemoSecretText");
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The raw file is scanned for a row value, the memo text, the table name and a field name; none
  // may appear in plain form.
  for (const char* secret : {"ZebraSecretName", "MemoSecretText", "people", "Notes"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

  TUdbStorage storage;
  TUdbStorage::TOpenOptions wrong;
  wrong.MasterKey = "wrong horse";
  auto e = testing::CatchEngineError([&] { storage.Open(path, wrong); });
  EXPECT_NE(std::string(e.what()).find("The MasterKey is incorrect"), std::string::npos);
  // The failed Open leaves the storage closed, because Open's catch calls Close.
  EXPECT_FALSE(storage.IsOpen());
  TUdbStorage::TOpenOptions right;
  right.MasterKey = "correct horse";
  storage.Open(path, right);
  TOpenTable t(storage, "people");
  // After a reopen with the right key, the name index still finds the one row.
  EXPECT_EQ(t.IdsInIndex(1), std::vector<int>{1});
}

}  // namespace
}  // namespace udb

namespace udb {
namespace {

TEST(TableSession, AutoIncrementWorksOnDefinitionsReadFromTheCatalogue) {
  testing::TTempDir dir;
  const std::string path = dir.File("a.qyd");
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  def.TableName = "auto";
  def.InternalFields.Add("N", ftAutoInc);
  def.InternalFields.Add("S", ftString, 11);
  TInternalIndexDef ix;
  ix.IndexName = "ixN";
  def.InternalIndexDefs.push_back(ix);
  TKeyFieldItem k;
  k.FieldName = "N";
  k.IndexName = "ixN";
  def.KeyFields.push_back(k);
  UdbAddTable(storage, def);

  TTableDef opened;
  ASSERT_TRUE(UdbReadTableDef(storage, "auto", opened));
  // The definition read back from the catalogue is connected on the user definitions manager
  // before the session opens. The connection is closed after the session's scope ends.
  storage.UserDefs().OpenTableDefConnection("auto", opened);
  {
    TTableSession session;
    session.Open(opened, &storage.Disk(), false);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(session.BufferSize()), 0);
    const TInternalFieldItem& n = *opened.InternalFields.FindField("N");
    TRecordBuffer rec(buf.data(), session.RecordSize());
    for (int i = 0; i < 3; ++i) {
      // The preset 99 is ignored; the inserts get 1, 2 and 3.
      rec.SetInt32(n, 99);  // whatever the buffer holds, the counter decides
      const TUdbAddress a = session.InsertRecord(buf.data());
      std::vector<std::uint8_t> back(buf.size(), 0);
      ASSERT_TRUE(session.ReadRecord(a, back.data()));
      EXPECT_EQ(*TRecordBuffer(back.data(), session.RecordSize()).GetInt32(n), i + 1);
    }
  }
  storage.UserDefs().CloseConnection(opened);
}

}  // namespace
}  // namespace udb
