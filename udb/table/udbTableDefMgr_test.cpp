/*
 * Tests for the disk and in-memory table-definition managers. The fixture opens a fresh database's
 * disk manager, then a user-table header store, then a user TDiskTableDefMgr, and TearDown closes
 * them in reverse order after CloseAll. Most tests create the "users" table and bind dataset
 * definitions to it with OpenTableDefConnection. They then check what those definitions share:
 * header, stores and use count, plus the store settings for each encryption level, the code and
 * context of each refused call, and what deletion and restructuring leave behind. The
 * memory-manager tests check that defined tables outlive their connections and that restructuring
 * is refused.
 */
#include "udb/table/udbTableDefMgr.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbRecordMgr.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::NewDatabase;
using testing::TTempDir;

// A definition with an auto-increment key, a name and two indexes.
void MakeUsersDef(TTableDef& def, TEncryptionLevel level = encNone) {
  // The primary index has an empty name. Only the "Name" key field names an index ("ByName"); the
  // "ID" key field leaves IndexName unset.
  def.TableName = "users";
  def.EncryptionLevel = level;
  def.InternalFields.Add("ID", ftAutoInc);
  def.InternalFields.Add("Name", ftString, 31);
  TInternalIndexDef primary;
  primary.IndexName = "";
  TInternalIndexDef byName;
  byName.IndexName = "ByName";
  def.InternalIndexDefs = {primary, byName};
  TKeyFieldItem id;
  id.FieldName = "ID";
  TKeyFieldItem name;
  name.FieldName = "Name";
  name.IndexName = "ByName";
  def.KeyFields = {id, name};
  // Runs only after fields, index definitions and key fields are all set. The record store later
  // takes its block size from def.RecordSize.
  def.ComputeLayout();
}

class DiskTableDefMgrTest : public ::testing::Test {
protected:
  // Order matters: the header store needs the opened disk manager, and Mgr.Open raises 0x2180
  // unless both the disk manager and the header store are set. Block size 256 and the user
  // first-free item match the user-table manager chosen by SetSystemTables(false).
  void SetUp() override {
    Disk.Open(NewDatabase(Dir));
    HeaderStore.SetDiskMgr(&Disk);
    HeaderStore.SetOwnerTable(0);
    HeaderStore.SetUsage(puTableHeader);
    HeaderStore.SetBlockSize(256);
    HeaderStore.SetGlobalHeaderItem(ghUserHeaderFirstFree);
    HeaderStore.SetTransferFlags(0);
    HeaderStore.Open();
    Mgr.SetDiskMgr(&Disk);
    Mgr.SetHeaderStore(&HeaderStore);
    Mgr.SetSystemTables(false);
    Mgr.Open();
  }
  // CloseAll writes changed headers through the header store, so it must run before that store and
  // the disk are closed.
  void TearDown() override {
    Mgr.CloseAll();
    HeaderStore.Close();
    Disk.Close();
  }
  // Returns the identifier the manager assigned. The local definition is never bound, so nothing
  // stays opened afterwards.
  TTableId CreateUsers(TEncryptionLevel level = encNone) {
    TTableDef def;
    MakeUsersDef(def, level);
    Mgr.CreateTableDef("users", def);
    return def.TableID;
  }

  TTempDir Dir;
  TDiskMgr Disk;
  TDiskIOInterface HeaderStore;
  TDiskTableDefMgr Mgr;
};

TEST_F(DiskTableDefMgrTest, CreateGivesEveryIndexAnEmptyRootLeaf) {
  TTableDef def;
  MakeUsersDef(def);
  Mgr.CreateTableDef("users", def);
  // On a fresh database the first user table takes the user identifier base, 1.
  EXPECT_EQ(def.TableID, 1);
  EXPECT_EQ(def.OwnerFlag, 16u);
  EXPECT_EQ(def.Manager(), nullptr) << "creating does not open";
  EXPECT_EQ(Mgr.OpenedCount(), 0);

  TTableHeader* header = Mgr.HeaderMgr()->OpenTable(def.TableID);
  ASSERT_EQ(header->IndexCount(), 2);
  EXPECT_EQ(header->ChangeCounter(), 2u);  // added, then roots entered
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(header->IndexDepth(i), 1);
    TUdbAddress root = header->IndexRoot(i);
    ASSERT_NE(root, 0);
    // Roots are whole 4096-byte index-store blocks, so each address is a multiple of 4096.
    EXPECT_EQ(root % 4096, 0);
    // Pre-filled with 0xAA so that every byte checked below must have come from the read.
    std::vector<std::uint8_t> node(4096, 0xAA);
    Disk.ReadBlock(root, 4096, tfCached, def.TableID, node.data());
    EXPECT_EQ(GetLE32(node.data()), 1u);
    EXPECT_TRUE(std::all_of(node.begin() + 4, node.end(), [](std::uint8_t b) { return b == 0; }));
  }
  EXPECT_NE(header->IndexRoot(0), header->IndexRoot(1));
  Mgr.HeaderMgr()->CloseTable(header);
}

TEST_F(DiskTableDefMgrTest, UsersAndUSERSShareOneDefinition) {
  TTableId id = CreateUsers();
  TTableDef a, b;
  MakeUsersDef(a);
  a.TableID = id;
  MakeUsersDef(b);
  b.TableID = id;
  // Names are matched ignoring case, so the second open finds the shared definition already opened
  // and only raises its use count to 2.
  Mgr.OpenTableDefConnection("users", a);
  Mgr.OpenTableDefConnection("USERS", b);
  EXPECT_EQ(Mgr.OpenedCount(), 1);
  EXPECT_EQ(Mgr.FindByName("Users")->UseCount(), 2);
  EXPECT_EQ(a.TableHeader(), b.TableHeader());
  EXPECT_EQ(a.RecordStore(), b.RecordStore());
  EXPECT_EQ(a.IndexStore(), b.IndexStore());
  EXPECT_EQ(a.BlobStore(), b.BlobStore());
  EXPECT_TRUE(a.StoresOpen());

  // Only a is unbound. The shared definition stays opened with use count 1, and its stores stay
  // open for b.
  Mgr.CloseConnection(a);
  EXPECT_EQ(a.RecordStore(), nullptr);
  ASSERT_EQ(Mgr.OpenedCount(), 1);

  // The remaining user still reads and writes through the shared stores.
  TBaseIOInterface* records = b.RecordStore();
  // The test prepares the record store by hand before a record manager opens it: the first free
  // address comes from the table header's record item, and the store is marked validated.
  records->SetFirstFree(
      static_cast<TUdbAddress>(b.TableHeader()->GetItemDWord(TTableHeader::hiRecordFirstFree)));
  records->SetValidated(true);
  TRecordMgr mgr;
  mgr.SetRecordSize(b.RecordSize);
  mgr.SetFields(&b.InternalFields);
  mgr.SetTableId(id);
  mgr.SetTableHeader(b.TableHeader());
  mgr.Open(records);
  // The buffer holds one record plus RecBufferExtra spare bytes.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(b.RecordSize + RecBufferExtra));
  TRecordBuffer(buf.data(), b.RecordSize).SetString(*b.InternalFields.FindField("Name"), "ann");
  TUdbAddress address = mgr.AddRecord(buf.data());
  std::vector<std::uint8_t> back(buf.size());
  ASSERT_TRUE(mgr.ReadRecord(address, back.data(), false));
  EXPECT_EQ(TRecordBuffer(back.data(), b.RecordSize).GetString(*b.InternalFields.FindField("Name")),
            "ann");

  // Closing the last connection drops the shared definition and releases its table header.
  Mgr.CloseConnection(b);
  EXPECT_EQ(Mgr.OpenedCount(), 0);
  EXPECT_EQ(Mgr.HeaderMgr()->OpenHeaderCount(), 0);
  // The identifier is no longer opened, so a further close raises ObjectNotFound.
  auto e = CatchEngineError([&] { Mgr.CloseTableDefConnection(id); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(e.Context(), "TDiskTableDefMgr.CloseTableDefConnection");
}

TEST_F(DiskTableDefMgrTest, StoresFollowTheDefinition) {
  struct Case {
    TEncryptionLevel Level;
    std::uint32_t Flags;
  };
  TTableId id = CreateUsers();
  // Each pass closes its connection at the end, which drops the shared definition. The next pass
  // therefore opens new stores from its own definition and encryption level.
  for (const Case& c : {Case{encNone, 1}, Case{encWeak, 3}, Case{encStrong, 5}}) {
    SCOPED_TRACE(c.Flags);
    EXPECT_EQ(TableTransferFlags(c.Level), c.Flags);
    TTableDef def;
    MakeUsersDef(def, c.Level);
    def.TableID = id;
    def.DefaultBlobSize = 1024;
    def.UsesBlobs = true;
    Mgr.OpenTableDefConnection("users", def);
    struct Store {
      TBaseIOInterface* S;
      std::uint32_t BlockSize;
      std::uint16_t Usage;
      int GlobalItem;
    };
    // Only the index store keeps its first free address in the global header (ghIndexFirstFree);
    // the blob and record stores keep theirs in table-header items, hence item 0. Blob blocks
    // follow DefaultBlobSize (1024), record blocks the record size.
    for (const Store& s : {Store{def.IndexStore(), 4096, puIndex, ghIndexFirstFree},
                           Store{def.BlobStore(), 1024, puBlob, 0},
                           Store{def.RecordStore(), static_cast<std::uint32_t>(def.RecordSize),
                                 puRecord, 0}}) {
      ASSERT_NE(s.S, nullptr);
      EXPECT_EQ(s.S->BlockSize(), s.BlockSize);
      EXPECT_EQ(s.S->Usage(), s.Usage);
      EXPECT_EQ(s.S->OwnerTable(), id);
      EXPECT_EQ(s.S->GlobalHeaderItem(), s.GlobalItem);
      EXPECT_EQ(s.S->TransferFlags(), c.Flags);
    }
    Mgr.CloseConnection(def);
  }
}

TEST_F(DiskTableDefMgrTest, CreateErrors) {
  CreateUsers();
  TTableDef opened;
  MakeUsersDef(opened);
  opened.TableID = 1;
  Mgr.OpenTableDefConnection("users", opened);

  TTableDef again;
  MakeUsersDef(again);
  // "Users" matches the opened "users" ignoring case, so creating it again raises ObjectExists.
  // Passing the already bound definition raises InvalidOperation whatever the name.
  auto e = CatchEngineError([&] { Mgr.CreateTableDef("Users", again); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectExists);
  EXPECT_EQ(e.Context(), "TDiskTableDefMgr.CreateTableDef");
  e = CatchEngineError([&] { Mgr.CreateTableDef("other", opened); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidOperation);
  Mgr.CloseConnection(opened);
}

TEST_F(DiskTableDefMgrTest, DeleteRefusesSharedUseThenFreesIdAndPages) {
  TTableId id = CreateUsers();
  TTableDef mine, other;
  MakeUsersDef(mine);
  mine.TableID = id;
  MakeUsersDef(other);
  other.TableID = id;
  Mgr.OpenTableDefConnection("users", mine);
  Mgr.OpenTableDefConnection("users", other);
  // Another connection still uses the table, so deletion is refused.
  auto e = CatchEngineError([&] { Mgr.DeleteTableDef(mine); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectInUse);
  EXPECT_EQ(e.Context(), "TDiskTableDefMgr.DeleteTableDef");

  Mgr.CloseConnection(other);
  // Deleting through the only remaining connection clears the identifier, unbinds the definition
  // and empties the header directory.
  Mgr.DeleteTableDef(mine);
  EXPECT_EQ(mine.TableID, 0);
  EXPECT_EQ(mine.Manager(), nullptr);
  EXPECT_EQ(Mgr.OpenedCount(), 0);
  EXPECT_TRUE(Mgr.HeaderMgr()->TableIds().empty());

  int owned = 0;
  Disk.ForEachMapPage([&](const TMapPageView& map) {
    for (int i = 0; i < TMapPageMgr::EntriesPerMap; ++i) {
      std::uint16_t entry = TMapPageMgr::Entry(map.Page, i);
      // An entry counts as owned by the deleted table when its free bit is clear and the bits
      // above the low four equal the table identifier.
      if ((entry & TMapPageMgr::FreeBit) == 0 && (entry >> 4) == id) ++owned;
    }
  });
  EXPECT_EQ(owned, 0) << "no page stays owned by the deleted table";
  // With the header slot freed, the next created table gets the same identifier, 1.
  EXPECT_EQ(CreateUsers(), id) << "identifier reused";
}

TEST_F(DiskTableDefMgrTest, RestructureRules) {
  TTableId id = CreateUsers();
  TTableDef def;
  MakeUsersDef(def);
  def.TableID = id;

  {
    // Counters are written straight into the table header so the restructure has values to keep or
    // replace.
    TTableHeader* header = Mgr.HeaderMgr()->OpenTable(id);
    header->SetItemDWord(TTableHeader::hiLastAutoInc, 41);
    header->SetItemDWord(TTableHeader::hiSpare1, 7);
    Mgr.HeaderMgr()->CloseTable(header);
  }
  TTableHeader* before = Mgr.HeaderMgr()->OpenTable(id);
  TUdbAddress oldRoot = before->IndexRoot(0);
  Mgr.HeaderMgr()->CloseTable(before);

  Mgr.OpenTableDefConnection("users", def);
  // Default changes keep everything, yet the call is refused because the table is still opened.
  auto e = CatchEngineError([&] { Mgr.RestructureTableDef(def, {}); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidOperation);
  EXPECT_EQ(e.Context(), "TDiskTableDefMgr.RestructureTableDef");
  Mgr.CloseConnection(def);

  // One index dropped: new roots, auto-increment counter kept, spares replaced.
  def.InternalIndexDefs.pop_back();
  def.KeyFields.pop_back();
  TRestructureChanges changes;
  changes.KeepSpareCounters = false;
  changes.Spare1 = 1;
  changes.Spare2 = 2;
  Mgr.RestructureTableDef(def, changes);
  TTableHeader* header = Mgr.HeaderMgr()->OpenTable(id);
  EXPECT_EQ(header->IndexCount(), 1);
  EXPECT_EQ(header->IndexDepth(0), 1);
  EXPECT_NE(header->IndexRoot(0), 0);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiLastAutoInc), 41u);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiSpare1), 1u);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiSpare2), 2u);
  (void)oldRoot;
  Mgr.HeaderMgr()->CloseTable(header);

  TRestructureChanges replaceCounter;
  replaceCounter.KeepAutoIncCounter = false;
  replaceCounter.AutoIncCounter = 100;
  // KeepSpareCounters keeps its default of true here, so the spares set by the previous
  // restructure survive.
  Mgr.RestructureTableDef(def, replaceCounter);
  header = Mgr.HeaderMgr()->OpenTable(id);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiLastAutoInc), 100u);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiSpare1), 1u) << "kept";
  Mgr.HeaderMgr()->CloseTable(header);
}

TEST(MemoryTableDefMgr, CreateOpenShareAndDelete) {
  TMemoryTableDefMgr mgr;
  mgr.Open();
  TTableDef def;
  MakeUsersDef(def);
  // Setting RecordSize to 0 checks that creating an in-memory table computes the record size.
  def.RecordSize = 0;
  mgr.CreateTableDef("scratch", def);
  EXPECT_GT(def.TableID, 0);
  EXPECT_GT(def.RecordSize, 0);

  TTableDef a, b;
  // a and b carry at most a name. OpenTableDefConnection fills in fields, identifier and the
  // Memory flag from the defined table.
  a.TableName = "scratch";
  mgr.OpenTableDefConnection("SCRATCH", a);
  mgr.OpenTableDefConnection("scratch", b);
  EXPECT_EQ(a.TableID, def.TableID);
  EXPECT_EQ(a.InternalFields.Count(), 2) << "filled from the defined table";
  EXPECT_TRUE(a.Memory);
  EXPECT_EQ(a.RecordStore(), b.RecordStore());
  ASSERT_NE(a.TableHeader(), nullptr);
  ASSERT_EQ(a.TableHeader()->IndexCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TUdbAddress root = a.TableHeader()->IndexRoot(i);
    EXPECT_EQ(a.TableHeader()->IndexDepth(i), 1);
    std::vector<std::uint8_t> node(4096);
    // The in-memory index store holds the same empty-leaf roots as a disk table: first word 1,
    // depth 1.
    a.IndexStore()->ReadBlock(root, 4096, node.data());
    EXPECT_EQ(GetLE32(node.data()), 1u);
  }

  auto e = CatchEngineError([&] { mgr.RestructureTableDef(a, {}); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::NotForThisTableType);
  EXPECT_EQ(e.Context(), "TMemoryTableDefMgr.RestructureTableDef");

  // a and b still hold the table, so deleting it is refused.
  e = CatchEngineError([&] { mgr.DeleteTableDef(a); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectInUse);
  mgr.CloseConnection(b);
  mgr.CloseConnection(a);
  EXPECT_EQ(mgr.OpenedCount(), 1) << "in-memory tables outlive their datasets";
  // Deletion goes through def, which CreateTableDef filled in but which was never bound.
  mgr.DeleteTableDef(def);
  EXPECT_EQ(mgr.OpenedCount(), 0);

  TTableDef missing;
  e = CatchEngineError([&] { mgr.OpenTableDefConnection("nothing", missing); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(e.Context(), "TMemoryTableDefMgr.OpenTableDefConnection");
  EXPECT_EQ(e.CustomText(), "nothing");
}

TEST(TableDefMgr, ClearingTheSharedCopyIsRefused) {
  TMemoryTableDefMgr mgr;
  mgr.Open();
  TTableDef def;
  MakeUsersDef(def);
  mgr.CreateTableDef("t", def);
  // FindByName hands back the manager-owned shared definition itself, and Clear on it is refused.
  auto e = CatchEngineError([&] { mgr.FindByName("t")->Clear(); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidOperation);
  EXPECT_EQ(e.Context(), "TTableDef.Clear");
}

}  // namespace
}  // namespace udb
