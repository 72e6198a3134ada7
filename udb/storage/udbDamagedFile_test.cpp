// Damaged files: index nodes and blob slots whose stored bytes break what
// reading them relies on are refused with the engine's error 0x2185, never
// with an internal assertion.
#include <gtest/gtest.h>
#include "udb/common/udbErrorCodes.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"
#include "udb/index/udbNode.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableHeader.h"
#include "udb/table/udbTableSession.h"
#include "udb/testsupport/udbTableSessionTestSupport.h"

namespace udb {
namespace {

using testing::TTempDir;

// 400 ids are enough to split ixId into a root and leaves. BuildDatabase throws unless the depth
// is exactly 2, because several damage cases aim at the root and at its first leaf.
constexpr int kRecords = 400;  // makes the Id index two levels deep

// Adds nothing to TOpenTableBase; it only takes over the base constructors.
struct TOpenTable : testing::TOpenTableBase {
  using TOpenTableBase::TOpenTableBase;
};

// Where the damage goes.
struct TLayout {
  TUdbAddress Header = 0;        // table header block
  TUdbAddress Root = 0;          // root of ixId (interior)
  TUdbAddress FirstLeaf = 0;     // its first child
  // Entry size of ixId, used to build used-size values that are, or are not, a whole number of
  // entries.
  int KeySize = 0;               // entry size of ixId
  int RecordSize = 0;
  // Address of record 50, which carries a memo because 50 is a multiple of ten.
  TUdbAddress MemoRecord = 0;    // a record with a memo
  // Field description of Notes, needed to reach its blob slot inside a raw record image.
  TInternalFieldItem Notes;
  TUdbAddress OtherHeader = 0;   // table header block of "other"
  TUdbAddress OtherRecord = 0;   // a record of "other"
  TUdbAddress OtherRoot = 0;     // the root node of "other"'s index
};

// "people": Id (integer, index ixId) and Notes (memo, on every tenth record).
TLayout BuildDatabase(const std::string& path) {
  // Creates the file with default options, then adds and fills "people" through the engine.
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  def.TableName = "people";
  def.InternalFields.Add("Id", ftInteger);
  def.InternalFields.Add("Notes", ftMemo);
  TInternalIndexDef index;
  index.IndexName = "ixId";
  def.InternalIndexDefs.push_back(index);
  TKeyFieldItem key;
  key.FieldName = "Id";
  key.IndexName = "ixId";
  def.KeyFields.push_back(key);
  UdbAddTable(storage, def);

  TOpenTable t(storage, "people");
  TLayout layout;
  for (int id = 1; id <= kRecords; ++id) {
    auto buf = t.NewBuffer();
    TRecordBuffer rec(buf.data(), t.Session.RecordSize());
    rec.SetInt32(t.F("Id"), id);
    // Every tenth record gets a 700-byte memo, set as pending just before the insert that stores
    // it.
    if (id % 10 == 0)
      t.Session.Blobs().SetPendingValue(t.F("Notes").FieldIndex, std::vector<std::uint8_t>(700, 'n'));
    const TUdbAddress a = t.Session.InsertRecord(buf.data());
    if (id == 50) layout.MemoRecord = a;
  }
  // Addresses come from the engine rather than being computed, so the damage lands where the
  // structures really are.
  layout.Header = storage.UserDefs().HeaderMgr()->HeaderAddressOf(t.Def.TableID);
  TTableHeader& h = *t.Def.TableHeader();
  // Rereads the header before taking the root and the depth of index 0.
  h.ReadHeader();
  layout.Root = h.IndexRoot(0);
  if (h.IndexDepth(0) != 2) throw std::runtime_error("ixId is not two levels deep");
  layout.KeySize = t.Session.Indexes().Item(0).Tree().MaximumKeySize();
  layout.RecordSize = t.Session.RecordSize();
  layout.Notes = t.F("Notes");
  // Reads only the node header and the first entry of the root, which is enough to take the child
  // address stored there as FirstLeaf.
  const auto root = testing::ReadBytes(path, layout.Root, NodeHeaderSize + EntryAddressOffset + 4);
  layout.FirstLeaf = static_cast<TUdbAddress>(GetLE32(root.data() + NodeHeaderSize + EntryAddressOffset));

  // "other": a second table whose pages damaged addresses of "people" point into.
  TTableDef otherDef;
  otherDef.TableName = "other";
  otherDef.InternalFields.Add("Code", ftInteger);
  TInternalIndexDef otherIndex;
  otherIndex.IndexName = "ixCode";
  otherDef.InternalIndexDefs.push_back(otherIndex);
  TKeyFieldItem otherKey;
  otherKey.FieldName = "Code";
  otherKey.IndexName = "ixCode";
  otherDef.KeyFields.push_back(otherKey);
  UdbAddTable(storage, otherDef);
  TOpenTable o(storage, "other");
  // Three records; OtherRecord ends up as the address of the last one, code 3.
  for (int code = 1; code <= 3; ++code) {
    auto buf = o.NewBuffer();
    TRecordBuffer(buf.data(), o.Session.RecordSize()).SetInt32(o.F("Code"), code);
    layout.OtherRecord = o.Session.InsertRecord(buf.data());
  }
  layout.OtherHeader = storage.UserDefs().HeaderMgr()->HeaderAddressOf(o.Def.TableID);
  o.Def.TableHeader()->ReadHeader();
  layout.OtherRoot = o.Def.TableHeader()->IndexRoot(0);
  return layout;
}

void WriteAt(const std::string& path, std::int64_t offset, const std::vector<std::uint8_t>& bytes) {
  // Opening with in|out keeps the existing contents; out alone would truncate the file.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Writes a 32-bit value little-endian, as the file stores it.
void Put32(const std::string& path, std::int64_t offset, std::uint32_t v) {
  std::vector<std::uint8_t> b(4);
  PutLE32(b.data(), v);
  WriteAt(path, offset, b);
}
// Writes a 16-bit value little-endian.
void Put16(const std::string& path, std::int64_t offset, std::uint16_t v) {
  std::vector<std::uint8_t> b(2);
  PutLE16(b.data(), v);
  WriteAt(path, offset, b);
}

// Opens the table and reads every record in index order with its memo.
void ReadEverything(const std::string& path) {
  TUdbStorage storage;
  storage.Open(path, {});
  TOpenTable t(storage, "people");
  TTableSession::TBracket bracket(t.Session, false);
  TBTree& tree = t.Session.Indexes().Item(0).Tree();
  auto buf = t.NewBuffer();
  int records = 0;
  // Walks ixId from its first entry, so damaged nodes are reached by the same path an ordinary
  // read takes. The Notes blob is read for every record, whether or not it holds a memo.
  for (bool ok = tree.First(); ok; ok = tree.Next()) {
    ASSERT_TRUE(t.Session.ReadRecord(tree.CurrentRecordAddress(), buf.data()));
    t.Session.Blobs().ReadBlob(t.F("Notes"), TRecordBuffer(buf.data(), t.Session.RecordSize()));
    ++records;
  }
  // All 400 records must come back, so a walk that silently loses records also fails.
  EXPECT_EQ(records, kRecords);
  bracket.End();
}

class DamagedFile : public ::testing::Test {
protected:
  // The database is built once for the whole suite. Each case works on its own copy, so damage
  // never carries over from one case to the next.
  static void SetUpTestSuite() {
    Dir = new TTempDir;
    Clean = Dir->File("clean.qyd");
    Layout = BuildDatabase(Clean);
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static std::string Copy(const std::string& name) {
    const std::string path = Dir->File(name);
    // overwrite_existing lets a rerun reuse the same names.
    std::filesystem::copy_file(Clean, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // A record's stored image, changed by `change`, written back.
  static void ChangeRecord(const std::string& path, TUdbAddress address,
                           const std::function<void(TRecordBuffer&)>& change) {
    // Edits the record as raw bytes through a TRecordBuffer laid over the image, then writes it
    // back to the same address without going through the engine.
    auto image = testing::ReadBytes(path, address, static_cast<std::size_t>(Layout.RecordSize));
    TRecordBuffer rec(image.data(), Layout.RecordSize);
    change(rec);
    WriteAt(path, address, image);
  }

  static TTempDir* Dir;
  static std::string Clean;
  static TLayout Layout;
};
TTempDir* DamagedFile::Dir = nullptr;
std::string DamagedFile::Clean;
TLayout DamagedFile::Layout;

TEST_F(DamagedFile, TheCleanFileReadsWhole) { ReadEverything(Clean); }

TEST_F(DamagedFile, DamageThatBreaksReadingIsAnEngineError) {
  const TLayout& l = Layout;
  // Each case damages one spot in a fresh copy. 3*KeySize+1 is never a multiple of the entry size.
  // 4096/KeySize*KeySize is a whole number of entries as large as a page (4092 with 12-byte
  // entries), so it cannot fit beside the node header.
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Damage;
    const char* Context;
    const char* Text;
  } cases[] = {
      {"leaf used size not a whole number of entries",
       [&](const std::string& p) { Put32(p, l.FirstLeaf + NodeUsedBytesOffset, 3 * l.KeySize + 1); },
       "TNode.Read", "Index node has an invalid used size"},
      {"leaf used size beyond the node",
       [&](const std::string& p) { Put32(p, l.FirstLeaf + NodeUsedBytesOffset, 4096u / l.KeySize * l.KeySize); },
       "TNode.Read", "Index node has an invalid used size"},
      {"interior root without entries",
       [&](const std::string& p) { Put32(p, l.Root + NodeUsedBytesOffset, 0); },
       "TBTree.ReadNode", "Empty interior index node"},
      {"interior root whose first child is itself",
       [&](const std::string& p) { Put32(p, l.Root + NodeHeaderSize + EntryAddressOffset, static_cast<std::uint32_t>(l.Root)); },
       "TBTree.ReadNode", "Index depth out of range"},
      {"index root in the table header 0",
       [&](const std::string& p) { Put32(p, l.Header + 48, 0); },
       "TBTree.First", "BTree has no root"},
      {"index depth in the table header beyond any tree",
       [&](const std::string& p) { Put16(p, l.Header + 52, 1000); },
       "TBTree.SetRoot", "Index depth out of range"},
      {"memo slot with a length but no chain",
       [&](const std::string& p) {
         // Head 0 with the old length: the slot claims data but points nowhere.
         ChangeRecord(p, l.MemoRecord, [&](TRecordBuffer& r) { r.SetBlobSlot(l.Notes, 0, r.BlobLength(l.Notes)); });
       },
       "TBlobMgr.GetFieldStream", "GetFieldStream. Blob address = 0"},
      {"memo slot longer than its chain",
       [&](const std::string& p) {
         // Keeps the real head but claims one byte more than the chain holds.
         ChangeRecord(p, l.MemoRecord,
                      [&](TRecordBuffer& r) { r.SetBlobSlot(l.Notes, r.BlobHead(l.Notes), r.BlobLength(l.Notes) + 1); });
       },
       "TBlobMgr.GetFieldStream", "Unexpected error in reading blob data"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own file, numbered by n.
    const std::string path = Copy("damaged" + std::to_string(++n) + ".qyd");
    c.Damage(path);
    try {
      ReadEverything(path);
      // Reaching this line means the damage went unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EUdbDatabaseError& e) {
      // The refusal must be the engine's own error, with code InternalError and an exactly
      // matching context and text.
      EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
      EXPECT_EQ(e.Context(), c.Context);
      EXPECT_EQ(e.CustomText(), c.Text);
    }
  }
}

// Addresses read from the file name the block a write goes to. One that
// leads outside the table's own pages (into the fixed area, a map page or
// another table) is refused before anything is written there.
TEST_F(DamagedFile, AddressesOutsideTheTablesPagesAreRefusedBeforeAnyWrite) {
  const TLayout& l = Layout;
  // The first map page, the address BuildImage gives it.
  constexpr TUdbAddress kMapPage = 20480;
  // One write of each kind on "people".
  auto insert = [](TOpenTable& t) {
    auto buf = t.NewBuffer();
    TRecordBuffer rec(buf.data(), t.Session.RecordSize());
    rec.SetInt32(t.F("Id"), 5000);
    t.Session.Blobs().SetPendingValue(t.F("Notes").FieldIndex, std::vector<std::uint8_t>(100, 'x'));
    t.Session.InsertRecord(buf.data());
  };
  // Replaces record 50's memo with a new 700-byte value, which reaches the stored memo chain. The
  // unchanged image serves as the old record.
  auto rewriteMemo = [&l](TOpenTable& t) {
    auto buf = t.NewBuffer();
    ASSERT_TRUE(t.Session.ReadRecord(l.MemoRecord, buf.data()));
    const std::vector<std::uint8_t> image = buf;
    t.Session.Blobs().SetPendingValue(t.F("Notes").FieldIndex, std::vector<std::uint8_t>(700, 'm'));
    t.Session.UpdateRecord(l.MemoRecord, image.data(), buf.data());
  };
  // Deleting the record releases its memo chain.
  auto deleteMemoRecord = [&l](TOpenTable& t) {
    auto buf = t.NewBuffer();
    ASSERT_TRUE(t.Session.ReadRecord(l.MemoRecord, buf.data()));
    t.Session.DeleteRecord(l.MemoRecord, buf.data());
  };
  // Returns a damage step that points record 50's memo slot at `head`, keeping its length.
  auto setMemoHead = [&l](TUdbAddress head) {
    return [head, &l](const std::string& p) {
      ChangeRecord(p, l.MemoRecord, [&](TRecordBuffer& r) { r.SetBlobSlot(l.Notes, head, r.BlobLength(l.Notes)); });
    };
  };
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Damage;
    std::function<void(TOpenTable&)> Write;
    TUdbAddress Target;  // the bytes that must stay as they are
    std::uint32_t TargetSize;
  } cases[] = {
      {"record free list into the global header", [&](const std::string& p) { Put32(p, l.Header + 12, 1024); },
       insert, 1024, 128},
      {"record free list into another table's record",
       [&](const std::string& p) { Put32(p, l.Header + 12, static_cast<std::uint32_t>(l.OtherRecord)); }, insert,
       l.OtherRecord, 16},
      {"blob free list into the first map page", [&](const std::string& p) { Put32(p, l.Header + 24, kMapPage); },
       insert, kMapPage, 4096},
      {"blob free list into another table's header",
       [&](const std::string& p) { Put32(p, l.Header + 24, static_cast<std::uint32_t>(l.OtherHeader)); }, insert,
       l.OtherHeader, 256},
      {"memo chain in the user table directory", setMemoHead(12288), rewriteMemo, 12288, 4096},
      {"memo chain in another table's index root", setMemoHead(l.OtherRoot), rewriteMemo, l.OtherRoot, 4096},
      {"memo chain released into the map", setMemoHead(kMapPage), deleteMemoRecord, kMapPage, 4096},
      {"index root in another table's index", [&](const std::string& p) { Put32(p, l.Header + 48, static_cast<std::uint32_t>(l.OtherRoot)); },
       insert, l.OtherRoot, 4096},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Copy("address" + std::to_string(++n) + ".qyd");
    c.Damage(path);
    // The target bytes are read after the damage but before the write, so only the write can
    // change them.
    const auto target = testing::ReadBytes(path, c.Target, c.TargetSize);
    try {
      TUdbStorage storage;
      // Opening is inside the try, so a refusal while opening also counts.
      storage.Open(path, {});
      TOpenTable t(storage, "people");
      c.Write(t);
      ADD_FAILURE() << "no error";
    } catch (const EUdbDatabaseError& e) {
      // Refused by the ownership check, or by an earlier check of the
      // structure read there (a chain or node that is no chain or node).
      EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError) << e.what();
    }
    // Checked whether or not an error was raised: the target must stay byte for byte as it was.
    EXPECT_EQ(testing::ReadBytes(path, c.Target, c.TargetSize), target) << "the target was written to";
  }
}

}  // namespace
}  // namespace udb
