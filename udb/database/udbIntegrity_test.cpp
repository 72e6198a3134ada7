/*
 * Tests UdbCheckIntegrity by building a real database with the engine, checking that it and later
 * edits of it report nothing, then damaging copies byte by byte and looking for the expected
 * problem line. BuildDatabase fills two tables and returns a TLayout of the addresses that the
 * damage cases aim at. The Integrity fixture builds one clean file per test, and each case works
 * on a fresh copy of it, so damage never carries over from one case to the next. Small helpers
 * read and write little-endian fields at raw file offsets. HasProblem matches formatted lines, so
 * expected texts pin down both the message and the formatting.
 */
#include "udb/database/udbIntegrity.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"
#include "udb/index/udbBTree.h"
#include "udb/index/udbNode.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableHeader.h"
#include "udb/table/udbTableSession.h"
#include "udb/testsupport/udbTableSessionTestSupport.h"

namespace udb {
namespace {

using testing::TTempDir;

// Large enough that both indexes of "people" need a second level, which the index cases rely on.
constexpr int kRecords = 400;

// "people": Id (integer), Name (string, 40 characters), Notes (memo); indexes
// ixId (Id) and ixName (Name case-insensitive, Id). 400 records make both
// trees two levels deep; every tenth record has a three-block memo.
void DefinePeople(TTableDef& def, const char* name, TEncryptionLevel level) {
  def.Clear();
  def.TableName = name;
  def.EncryptionLevel = level;
  def.InternalFields.Add("Id", ftInteger);
  def.InternalFields.Add("Name", ftString, 41);
  def.InternalFields.Add("Notes", ftMemo);
  const struct {
    const char* Index;
    std::vector<const char*> Fields;
  } indexes[] = {{"ixId", {"Id"}}, {"ixName", {"Name", "Id"}}};
  for (const auto& ix : indexes) {
    TInternalIndexDef d;
    d.IndexName = ix.Index;
    // The sequence is the definition's position, so ixId is index 0 and ixName is index 1, the
    // numbers that IndexRoot and IndexDepth take in BuildDatabase.
    d.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    def.InternalIndexDefs.push_back(d);
    for (const char* f : ix.Fields) {
      TKeyFieldItem k;
      k.FieldName = f;
      k.IndexName = ix.Index;
      // Only the Name key field is case-insensitive; Id keeps its exact integer order in both
      // indexes.
      k.CaseInsensitive = std::string(f) == "Name";
      def.KeyFields.push_back(k);
    }
  }
}

struct TOpenTable : testing::TOpenTableBase {
  using TOpenTableBase::TOpenTableBase;
  TUdbAddress Insert(int id, const std::string& notes) {
    // A zero-filled buffer for one record; rec writes fields into it at the session's record size.
    auto buf = NewBuffer();
    TRecordBuffer rec(buf.data(), Session.RecordSize());
    rec.SetInt32(F("Id"), id);
    // Names repeat once ids pass 1000 (ids 1 and 1001 both get "person 919"), so ixName needs Id
    // as its second field to keep its keys distinct.
    rec.SetString(F("Name"), "person " + std::to_string((id * 7919) % 1000) + " of the long name list");
    // With empty notes no pending value is set and the Notes field stays without a blob chain.
    if (!notes.empty())
      Session.Blobs().SetPendingValue(F("Notes").FieldIndex, std::vector<std::uint8_t>(notes.begin(), notes.end()));
    return Session.InsertRecord(buf.data());
  }
  std::vector<std::uint8_t> Read(TUdbAddress a) {
    auto buf = NewBuffer();
    EXPECT_TRUE(Session.ReadRecord(a, buf.data()));
    return buf;
  }
  void Delete(TUdbAddress a) {
    // DeleteRecord and UpdateRecord are given the record's current image, so it is read first.
    auto image = Read(a);
    ASSERT_TRUE(Session.DeleteRecord(a, image.data()));
  }
  void SetNotes(TUdbAddress a, const std::string& notes) {
    auto image = Read(a);
    auto edit = image;
    // The pending value replaces the record's chain when UpdateRecord runs; an empty string
    // releases it.
    Session.Blobs().SetPendingValue(F("Notes").FieldIndex, std::vector<std::uint8_t>(notes.begin(), notes.end()));
    Session.UpdateRecord(a, image.data(), edit.data());
  }
};

// 1200 bytes of one letter, chosen by id so different records hold different memo contents.
std::string Notes(int id) { return std::string(1200, static_cast<char>('a' + id % 26)); }

// Where things are in the built file, for damaging it on purpose.
struct TLayout {
  TTableId Table = 0;
  // File offset of the table header of "people", where the free-list head and index roots are
  // stored.
  TUdbAddress Header = 0;
  std::map<int, TUdbAddress> Records;  // by Id, live ones
  TUdbAddress IdRoot = 0, NameRoot = 0;
  int IdDepth = 0, NameDepth = 0;
  // IdKeySize is the stride between entries of an ixId node, and IdKeyDataOffset is where the
  // integer starts inside one key; together they locate a single key byte.
  int IdKeySize = 0, IdKeyDataOffset = 0;
};

// Builds a database with "people" (and an XOR-scrambled "secrets"), with
// deletions and blob rewrites so that free lists and released pages exist.
TLayout BuildDatabase(const std::string& path, const TCreateDatabaseOptions& options = {}) {
  // Options pass through, so an encrypted database is built with the same master key it is opened
  // with.
  UdbCreateDatabase(path, options);
  TUdbStorage storage;
  TUdbStorage::TOpenOptions open;
  open.MasterKey = options.MasterKey;
  storage.Open(path, open);
  TTableDef people, secrets;
  DefinePeople(people, "people", options.SecurityLevel > 0 ? encStrong : encNone);
  UdbAddTable(storage, people);
  DefinePeople(secrets, "secrets", encWeak);
  UdbAddTable(storage, secrets);
  TLayout layout;
  {
    TOpenTable t(storage, "people");
    // Every tenth id gets a memo, so ids 10, 20, …, 400 have blob chains.
    for (int id = 1; id <= kRecords; ++id) layout.Records[id] = t.Insert(id, id % 10 == 0 ? Notes(id) : "");
    // Deletes ids 3, 10, 17, … up to 397, 57 records in all, which fills the record free list and,
    // through id 10 and others, the blob free list; ids 12, 20, 40, 50, 60, 70, 100 and 200, used
    // by later cases, stay live.
    for (int id = 3; id <= kRecords; id += 7) {  // record and blob blocks back on the free lists
      t.Delete(layout.Records[id]);
      layout.Records.erase(id);
    }
    t.SetNotes(layout.Records[20], std::string(100, 'x'));    // shorter chain: blocks released
    t.SetNotes(layout.Records[40], std::string(3000, 'y'));   // longer chain
    t.SetNotes(layout.Records[50], "");                       // chain released
    layout.Table = t.Def.TableID;
    layout.Header = storage.UserDefs().HeaderMgr()->HeaderAddressOf(t.Def.TableID);
    TTableHeader& h = *t.Def.TableHeader();
    // Rereads the header from the file so the roots and depths recorded match what the session
    // wrote.
    h.ReadHeader();
    layout.IdRoot = h.IndexRoot(0);
    layout.IdDepth = h.IndexDepth(0);
    layout.NameRoot = h.IndexRoot(1);
    layout.NameDepth = h.IndexDepth(1);
    layout.IdKeySize = t.Session.Indexes().Item(0).Tree().MaximumKeySize();
    layout.IdKeyDataOffset = t.Session.Indexes().Item(0).Tree().KeyDataOffset();
  }
  {
    TOpenTable t(storage, "secrets");
    for (int id = 1; id <= 60; ++id) t.Insert(id, id % 5 == 0 ? Notes(id) : "");
    // Deletes ids 2, 11, 20, 29, 38, 47 and 56 of "secrets", so its encrypted pages have free
    // blocks as well.
    for (int id = 2; id <= 60; id += 9) {
      std::vector<std::uint8_t> buf = t.NewBuffer();
      TRecordBuffer rec(buf.data(), t.Session.RecordSize());
      rec.SetInt32(t.F("Id"), id);
      // The bracket is closed before Delete, which needs the session itself; only the address is
      // kept from the search.
      TTableSession::TBracket bracket(t.Session, false);
      TIndexKey key;
      // Only Id is set in buf, which is all that the key of ixId (index 0) reads.
      t.Session.BuildKey(t.Session.Indexes().Item(0), buf.data(), key);
      if (t.Session.Indexes().Item(0).Tree().Search(key, stEqual) != SearchFound)
        throw std::runtime_error("secrets: record not found");
      const TUdbAddress a = t.Session.Indexes().Item(0).Tree().CurrentRecordAddress();
      bracket.End();
      t.Delete(a);
    }
  }
  return layout;
}

std::vector<std::uint8_t> ReadAt(const std::string& path, std::int64_t offset, std::size_t n) {
  return testing::ReadBytes(path, offset, n);
}
void WriteAt(const std::string& path, std::int64_t offset, const void* data, std::size_t n) {
  // in|out opens without truncating, so only the n bytes at offset are replaced.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}
// Fields of the file are little-endian, so reads and writes go through GetLE32, PutLE32 and
// PutLE16.
std::uint32_t Get32(const std::string& path, std::int64_t offset) { return GetLE32(ReadAt(path, offset, 4).data()); }
void Put32(const std::string& path, std::int64_t offset, std::uint32_t v) {
  std::uint8_t b[4];
  PutLE32(b, v);
  WriteAt(path, offset, b, 4);
}
void Put16(const std::string& path, std::int64_t offset, std::uint16_t v) {
  std::uint8_t b[2];
  PutLE16(b, v);
  WriteAt(path, offset, b, 2);
}

std::string Lines(const std::vector<TIntegrityProblem>& problems) {
  std::string out;
  for (const auto& p : problems) out += FormatIntegrityProblem(p) + "\n";
  return out;
}

class Integrity : public ::testing::Test {
protected:
  void SetUp() override {
    Clean = Dir.File("clean.qyd");
    // Built anew for each test, so no test sees another test's edits of the clean file.
    Layout = BuildDatabase(Clean);
  }
  std::string Copy(const std::string& name) {
    const std::string path = Dir.File(name);
    // Overwriting lets the same name be reused by each case of a loop, each starting from the
    // clean bytes.
    std::filesystem::copy_file(Clean, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // Leaf of index ixId: the first child of the root (the tree has two levels).
  TUdbAddress FirstIdLeaf(const std::string& path) {
    // Reads the child address of entry 0 in the root of ixId, which is the first leaf because the
    // depth is 2.
    return static_cast<TUdbAddress>(Get32(path, Layout.IdRoot + NodeHeaderSize + EntryAddressOffset));
  }
  TTempDir Dir;
  std::string Clean;
  TLayout Layout;
};

// A problem of "people" whose formatted line contains `text`.
::testing::AssertionResult HasProblem(const std::vector<TIntegrityProblem>& problems, const std::string& text,
                                      TUdbAddress address = -1, TTableId table = -1) {
  for (const auto& p : problems) {
    const std::string line = FormatIntegrityProblem(p);
    if (line.find(text) == std::string::npos) continue;
    // A negative address or table means that filter is not applied; the default -1 matches any.
    if (address >= 0 && p.Address != address) continue;
    if (table >= 0 && p.TableId != table) continue;
    return ::testing::AssertionSuccess();
  }
  // On failure every problem found is printed, which shows what the check reported instead.
  return ::testing::AssertionFailure() << "no problem with \"" << text << "\" (address " << address << ") in:\n"
                                       << Lines(problems);
}

TEST_F(Integrity, FilesTheEngineWroteAreClean) {
  ASSERT_GE(Layout.IdDepth, 2);
  ASSERT_GE(Layout.NameDepth, 2);
  // Lines gives one line per problem, so comparing with "" prints all of them when the file is not
  // clean.
  EXPECT_EQ(Lines(UdbCheckIntegrity(Clean)), "");

  // A fresh database, and one whose tables were emptied (trees collapse back
  // into their roots, pages go back to the map).
  const std::string fresh = Dir.File("fresh.qyd");
  UdbCreateDatabase(fresh, {});
  EXPECT_EQ(Lines(UdbCheckIntegrity(fresh)), "");

  // A random mix of inserts, deletes and updates that change keys and blobs.
  std::map<int, TUdbAddress> live = Layout.Records;
  {
    TUdbStorage storage;
    storage.Open(Clean, {});
    TOpenTable t(storage, "people");
    std::mt19937 rng(5);
    int nextId = 1000;
    // A third of the values get notes between 0 and 2499 bytes; the rest have none, which releases
    // any chain on update.
    auto someNotes = [&] { return rng() % 3 == 0 ? std::string(rng() % 2500, 'q') : std::string(); };
    for (int step = 0; step < 600; ++step) {
      const unsigned op = rng() % 3;
      // Inserts are forced while fewer than 20 records remain, so deletes and updates always have
      // records to pick from.
      if (op == 0 || live.size() < 20) {
        const int id = nextId++;
        live[id] = t.Insert(id, someNotes());
        continue;
      }
      // Picks a random live record; it is removed from live before the operation and put back
      // under its new id on update.
      auto it = std::next(live.begin(), static_cast<long>(rng() % live.size()));
      const TUdbAddress a = it->second;
      live.erase(it);
      if (op == 1) {
        t.Delete(a);
        continue;
      }
      auto image = t.Read(a);
      auto edit = image;
      // The update gives the record a new Id, Name and memo, so both indexes move their entries
      // and the blob chain changes.
      const int id = nextId++;
      TRecordBuffer rec(edit.data(), t.Session.RecordSize());
      rec.SetInt32(t.F("Id"), id);
      rec.SetString(t.F("Name"), "renamed " + std::to_string(rng() % 500));
      const std::string notes = someNotes();
      t.Session.Blobs().SetPendingValue(t.F("Notes").FieldIndex, std::vector<std::uint8_t>(notes.begin(), notes.end()));
      t.Session.UpdateRecord(a, image.data(), edit.data());
      live[id] = a;
    }
  }
  EXPECT_EQ(Lines(UdbCheckIntegrity(Clean)), "");

  // Refused changes (key violations) with blobs pending leave nothing behind.
  {
    TUdbStorage storage;
    storage.Open(Clean, {});
    TOpenTable t(storage, "people");
    auto first = live.begin(), second = std::next(live.begin());
    // The Id already exists, so the insert is refused with a 3000-byte memo pending.
    EXPECT_THROW(t.Insert(first->first, std::string(3000, 'd')), EUdbDatabaseError);
    auto image = t.Read(second->second);
    auto edit = image;
    // Giving the second record the first record's Id makes the update collide in ixId.
    TRecordBuffer(edit.data(), t.Session.RecordSize()).SetInt32(t.F("Id"), first->first);
    t.Session.Blobs().SetPendingValue(t.F("Notes").FieldIndex, std::vector<std::uint8_t>(3000, 'e'));
    EXPECT_THROW(t.Session.UpdateRecord(second->second, image.data(), edit.data()), EUdbDatabaseError);
    // Clears the pending value that the refused update left, so nothing of it is written later.
    t.Session.Blobs().Reset();
  }
  EXPECT_EQ(Lines(UdbCheckIntegrity(Clean)), "");
  {
    TUdbStorage storage;
    storage.Open(Clean, {});
    TOpenTable t(storage, "people");
    // Deletes every record still live, leaving the table empty for the last check.
    for (auto [id, a] : live) t.Delete(a);
  }
  EXPECT_EQ(Lines(UdbCheckIntegrity(Clean)), "");
}

TEST(IntegrityGrowth, FileGrowingPastTheFirstMapPageStaysClean) {
  // 2038 pages are described by the first map page; blobs of 40 KB push the
  // file past that, so a second map page is created and used, then pages are
  // released and taken again.
  TTempDir dir;
  const std::string path = dir.File("big.qyd");
  UdbCreateDatabase(path, {});
  std::vector<TUdbAddress> records;
  {
    TUdbStorage storage;
    storage.Open(path, {});
    TTableDef def;
    DefinePeople(def, "people", encNone);
    // With 4096-byte blob blocks each 40000-byte memo takes whole pages, so 230 of them (about 9.2
    // MB, some 2246 pages) grow the file past the 2038 pages that the first map page describes.
    def.DefaultBlobSize = 4096;
    UdbAddTable(storage, def);
    TOpenTable t(storage, "people");
    for (int id = 1; id <= 230; ++id) records.push_back(t.Insert(id, std::string(40000, 'b')));
    // Deletes records 0, 3, …, 228 (77 of them), releasing pages that the 40 smaller inserts then
    // take again.
    for (std::size_t i = 0; i < records.size(); i += 3) t.Delete(records[i]);
    for (int id = 1000; id < 1040; ++id) t.Insert(id, std::string(20000, 'c'));
  }
  // Guards the test's premise: without more than 2100 pages no second map page would be in use.
  ASSERT_GT(std::filesystem::file_size(path), 2100u * 4096u);
  EXPECT_EQ(Lines(UdbCheckIntegrity(path)), "");
}

TEST_F(Integrity, EncryptedDatabaseIsCleanAndNeedsItsKey) {
  const std::string path = Dir.File("enc.qyd");
  TCreateDatabaseOptions options;
  options.SecurityLevel = 1;
  options.MasterKey = "sesame";
  BuildDatabase(path, options);
  // The check needs the same master key that created the file to decrypt the "people" pages.
  EXPECT_EQ(Lines(UdbCheckIntegrity(path, {"sesame"})), "");
  // Without a key an encrypted file is refused as an engine error, not reported as a problem.
  EXPECT_EQ(testing::CatchEngineError([&] { UdbCheckIntegrity(path); }).ErrorCode(), UdbErr::InvalidPasswordOrUserName);
  // A wrong key is refused as an engine error too, but with a different code from a missing key.
  EXPECT_EQ(testing::CatchEngineError([&] { UdbCheckIntegrity(path, {"wrong"}); }).ErrorCode(), UdbErr::DataCorruption);
  EXPECT_EQ(testing::CatchEngineError([&] { UdbCheckIntegrity(Dir.File("missing.qyd")); }).ErrorCode(), UdbErr::FileNotFound);
}

TEST_F(Integrity, FlippedByteInAnIndexKeyIsFound) {
  const std::string path = Copy("flip.qyd");
  const TUdbAddress leaf = FirstIdLeaf(path);
  // Entry 3's integer value, its lowest byte.
  const std::int64_t at = leaf + NodeHeaderSize + 3 * Layout.IdKeySize + EntryKeyOffset + Layout.IdKeyDataOffset;
  testing::FlipByte(path, at);
  auto problems = UdbCheckIntegrity(path);
  EXPECT_TRUE(HasProblem(problems,
                         "table \"people\" (" + std::to_string(Layout.Table) + ") at " + std::to_string(leaf) +
                             ": index \"ixId\": leaf at " + std::to_string(leaf) +
                             ", entry 3 does not hold the key of its record at",
                         leaf, Layout.Table));
}

TEST_F(Integrity, RecordDeletedBehindTheIndexesBackIsFound) {
  const std::string path = Copy("deleted.qyd");
  const TUdbAddress record = Layout.Records.at(100);
  const std::uint8_t zero = 0;
  // Zeroing the status byte makes the block neither live nor free, so each index entry pointing at
  // it has no record, and the record store has an unaccounted block.
  WriteAt(path, record, &zero, 1);  // status byte
  auto problems = UdbCheckIntegrity(path);
  for (const char* index : {"ixId", "ixName"})
    EXPECT_TRUE(HasProblem(problems, std::string("index \"") + index + "\": leaf at ")) << index;
  EXPECT_TRUE(HasProblem(problems, "points to " + std::to_string(record) + ", which is not a live record of the table"));
  EXPECT_TRUE(HasProblem(problems,
                         "record store: the block at " + std::to_string(record) +
                             " is neither a live record nor on the free list",
                         record, Layout.Table));
}

TEST_F(Integrity, BrokenFreeListsAreFound) {
  // Item of the table header holding the head of the record free list; the clean build must have
  // freed records for it to be non-zero.
  const std::int64_t headItem = Layout.Header + TTableHeader::hiRecordFirstFree;
  const std::uint32_t head = Get32(Clean, headItem);
  ASSERT_NE(head, 0u);
  const TUdbAddress live = Layout.Records.at(200);
  const std::string headText = std::to_string(head);

  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Damage;
    std::string Expected;
    TUdbAddress Address;
  } cases[] = {
      {"into the middle of a used page",
       [&](const std::string& p) { Put32(p, head + 8, static_cast<std::uint32_t>(live + 5)); },
       "record store free list: the run at " + headText + " points to " + std::to_string(live + 5) +
           ", which is not the start of a block in page " + std::to_string(live / 4096),
       static_cast<TUdbAddress>(head + 8)},
      {"cycle",
       [&](const std::string& p) { Put32(p, head + 8, head); },
       "record store free list: the run at " + headText + " points back to " + headText +
           ", already on the list (a cycle)",
       static_cast<TUdbAddress>(head + 8)},
      {"over a live record",
       [&](const std::string& p) { Put32(p, headItem, static_cast<std::uint32_t>(live)); },
       "record store free list: its head points to " + std::to_string(live) + ", which is the live record at " +
           std::to_string(live),
       static_cast<TUdbAddress>(headItem)},
      {"map page free list reaches an owned entry",
       [&](const std::string& p) {
         // The map chain start at 1024 + 20 gives the first map page; the two bytes at map + 8
         // head its free list, as an offset within the page.
         const std::uint32_t map = Get32(p, 1024 + 20);
         // Map entries are two bytes each from offset 20, so offset 32 is page 6's entry, which is
         // in use.
         Put16(p, map + 8, static_cast<std::uint16_t>(20 + 2 * 6));  // page 6's entry: in use
       },
       "file at 20480: map free list: offset 32 (page 6) is not free but", 20480},
      {"free-map hint on a data page",
       [&](const std::string& p) { Put32(p, 1024 + 16, static_cast<std::uint32_t>(live / 4096 * 4096)); },
       "FreeMapHint " + std::to_string(live / 4096 * 4096) + " is not a map page of the chain", 1040},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Copy("free.qyd");
    c.Damage(path);
    EXPECT_TRUE(HasProblem(UdbCheckIntegrity(path), c.Expected, c.Address));
  }
}

TEST_F(Integrity, HeaderAndMapDamageIsFound) {
  const TUdbAddress record = Layout.Records.at(12);
  // Pages are 4096 bytes, so the record's offset divided by 4096 is the number of its page and the
  // index of its map entry.
  const std::int64_t recordPage = record / 4096;
  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Damage;
    std::string Expected;
    TUdbAddress Address;
  } cases[] = {
      {"database header CRC", [](const std::string& p) { testing::FlipByte(p, 40); },
       "file at 250: database header CRC is ", 250},
      {"security header CRC", [](const std::string& p) { testing::FlipByte(p, 768 + 3); },
       "file at 804: security header CRC is ", 804},
      {"page unmarked in the map",
       [&](const std::string& p) { Put16(p, 20480 + 20 + 2 * recordPage, 0); },
       "page " + std::to_string(recordPage) + " is owned by nothing (map entry 0)",
       static_cast<TUdbAddress>(recordPage * 4096)},
      {"page marked for a table that does not exist",
       [&](const std::string& p) { Put16(p, 20480 + 20 + 2 * recordPage, UdbOwnerCode(77, puRecord)); },
       "table 77 at " + std::to_string(recordPage * 4096) + ": record page " + std::to_string(recordPage) +
           " belongs to table 77, which is in no table directory",
       static_cast<TUdbAddress>(recordPage * 4096)},
      {"MapPageCount too large",
       [](const std::string& p) { Put32(p, 1024 + 24, 2); },
       "file at 1048: MapPageCount 2 does not fit a file of ", 1048},
      {"map chain shorter than MapPageCount",
       [](const std::string& p) { Put32(p, 1024 + 24, 2); Put32(p, 1024 + 20, 0); },
       "file at 1044: the map chain ends after 0 map pages; MapPageCount is 2", 1044},
      {"interior count",
       [&](const std::string& p) {
         // Raises the root's recorded count for its first child by one, so it no longer equals
         // what the child subtree holds.
         Put32(p, Layout.IdRoot + NodeHeaderSize + EntryCountOffset,
               Get32(p, Layout.IdRoot + NodeHeaderSize + EntryCountOffset) + 1);
       },
       "index \"ixId\": node at " + std::to_string(Layout.IdRoot) + ", entry 0 counts ", Layout.IdRoot},
      {"leaf chain",
       [&](const std::string& p) { Put32(p, FirstIdLeaf(p) + NodeNextLeafOffset, 0); },
       "index \"ixId\": leaf at " + std::to_string(FirstIdLeaf(Clean)) + " links to previous 0 and next 0",
       FirstIdLeaf(Clean)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Copy("hdr.qyd");
    c.Damage(path);
    EXPECT_TRUE(HasProblem(UdbCheckIntegrity(path), c.Expected, c.Address));
  }
}

// The check and the tree share one depth limit: the deepest depth the tree
// accepts is walked (and found wrong here), one more is a bad depth.
TEST_F(Integrity, IndexDepthLimitIsTheTreesOwn) {
  // The four bytes after index 0's entry in the header item hold ixId's depth, which is where the
  // depth problem is reported.
  const TUdbAddress depthAt = Layout.Header + TTableHeader::hiIndexEntries + 4;
  struct TCase {
    int Depth;
    bool RefusedAsDepth;
  } cases[] = {{Layout.IdDepth, false}, {MaxIndexDepth, false}, {MaxIndexDepth + 1, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Depth);
    const std::string path = Copy("depth.qyd");
    Put16(path, depthAt, static_cast<std::uint16_t>(c.Depth));
    const std::string text =
        "index \"ixId\": depth " + std::to_string(c.Depth) + " in the table header";
    // HasProblem is cast to bool so its result can be compared with whether the depth case should
    // be refused.
    EXPECT_EQ(static_cast<bool>(HasProblem(UdbCheckIntegrity(path), text, depthAt)),
              c.RefusedAsDepth);
  }
}

TEST_F(Integrity, BlobChainsSharingABlockAreFound) {
  const std::string path = Copy("blob.qyd");
  TUdbStorage storage;
  TTableDef def;
  {
    // Only the definition is read, to find the Notes field's data offset within a record.
    storage.Open(Clean, {});
    ASSERT_TRUE(UdbReadTableDef(storage, "people", def));
  }
  const TInternalFieldItem& notes = *def.InternalFields.FindField("Notes");
  const TUdbAddress a = Layout.Records.at(60), b = Layout.Records.at(70);
  // The check meets record a first in address order, so a keeps the chain and b is reported as the
  // one sharing it.
  ASSERT_LT(a, b);
  // Record 70's slot takes record 60's chain (same length): the first
  // record in address order keeps it, the second shares it.
  const std::uint32_t headA = Get32(path, a + notes.DataOffset);
  const std::uint32_t headB = Get32(path, b + notes.DataOffset);
  // Both records hold three-block chains, so only the sharing is wrong and no length problem hides
  // it.
  Put32(path, b + notes.DataOffset, headA);
  auto problems = UdbCheckIntegrity(path);
  EXPECT_TRUE(HasProblem(problems,
                         "record at " + std::to_string(b) + ", field Notes: the blob block at " + std::to_string(headA) +
                             " is also in the chain of record at " + std::to_string(a) + ", field Notes",
                         static_cast<TUdbAddress>(headA)));
  // Record 70's own chain (three blocks, written back to front) is now lost.
  EXPECT_TRUE(HasProblem(problems, "blob store: the 3 blocks from " + std::to_string(headB - 2 * 512) + " to " +
                                       std::to_string(headB) + " are neither in a blob chain nor on the free list"));
}

TEST_F(Integrity, RandomDamageNeverCrashesOrHangs) {
  const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(Clean));
  std::mt19937 rng(11);
  const auto start = std::chrono::steady_clock::now();
  int found = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::string path = Copy("random.qyd");
    // Damage beyond the first page (the map, directories, headers and tables).
    std::uniform_int_distribution<std::int64_t> where(1024, size - 1);
    for (int i = 0; i < 40; ++i) {
      const std::int64_t at = where(rng);
      // A random value may equal the byte already there, so a round can leave the file unchanged.
      const std::uint8_t v = static_cast<std::uint8_t>(rng());
      WriteAt(path, at, &v, 1);
    }
    try {
      if (!UdbCheckIntegrity(path).empty()) ++found;
    } catch (const EUdbDatabaseError&) {
      // Either outcome counts as the damage being noticed; only a crash or a hang fails the test.
      ++found;  // an engine error is an acceptable answer, a crash is not
    }
  }
  // Not every round is required to find something, since some writes may change nothing or hit
  // bytes no structure checks.
  EXPECT_GE(found, 30);
  // The time bound over all 40 rounds catches a walk that loops or runs far longer than a file of
  // this size needs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace udb
