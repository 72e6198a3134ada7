// Writes small valid database files for the database-file fuzz target:
//   empty.qyd      a new database: headers, empty directories, one map page
//   tables.qyd     both catalogue tables and a user table "notes" with fields
//                  of every storable kind, two indexes and a few records with
//                  memo blobs, its definition in the user catalogue
//   encrypted.qyd  security level 1 under the fuzz master key, with one table
//                  under each page transform (XOR and Blowfish)
// Every file is read back with ReadWholeDatabase; a refusal there fails the
// generator (exit 1), since a seed that does not read cleanly teaches the
// fuzzer nothing.
//
// Usage: make_seeds OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/DbFileReader.h"
#include "udb/storage/udbBlobInterface.h"
#include "udb/table/udbBlobMgr.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbCreate.h"
#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/index/udbIndexManager.h"
#include "udb/lock/udbLockHooks.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbRecordMgr.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableDefMgr.h"
#include "udb/table/udbTableDefText.h"

namespace {

using namespace udb;

// One value per field of a record, by field name; blob fields take text.
struct TFieldValue {
  // Looked up by name with FindField in AddRecords and dereferenced there without a check, so it
  // must name a field of the table's definition.
  const char* Field;
  std::string Text;   // strings and blobs
  // Integer kinds take this truncated to their width, Boolean takes any nonzero value as true, and
  // float, currency, date, time and timestamp fields store it unchanged as a double.
  double Number = 0;  // everything else
};

// Holds one open database file: a disk manager, a header store each for system and user tables,
// and a table-definition manager over each store. The constructor creates and opens the file, and
// the destructor closes it. Each instance lives in its own scope in main, so the file is closed
// before CheckSeed reads it back.
class TSeedDatabase {
public:
  TSeedDatabase(const std::string& path, std::uint32_t securityLevel) {
    TCreateDatabaseOptions options;
    options.DatabaseName = "fuzz seed";
    options.SecurityLevel = securityLevel;
    // The master key goes to creation only for an encrypted file, but the disk manager below is
    // given it in every case.
    if (securityLevel > 0) options.MasterKey = quillory_fuzz::FuzzMasterKey;
    CreateEmptyDatabase(path, options);
    // Kept for SetMasterTableDef, which builds each catalogue definition for this security level.
    FSecurityLevel = static_cast<int>(securityLevel);
    FDisk.SetMasterKey(quillory_fuzz::FuzzMasterKey);
    FDisk.Open(path);
    // Each store is tied to its own global header item, so system and user table headers keep
    // separate first-free chains.
    OpenHeaderStore(FSystemHeaders, ghSystemHeaderFirstFree);
    OpenHeaderStore(FUserHeaders, ghUserHeaderFirstFree);
    FSystemTables.SetDiskMgr(&FDisk);
    FSystemTables.SetHeaderStore(&FSystemHeaders);
    FSystemTables.SetSystemTables(true);
    FSystemTables.Open();
    FUserTables.SetDiskMgr(&FDisk);
    FUserTables.SetHeaderStore(&FUserHeaders);
    FUserTables.SetSystemTables(false);
    FUserTables.Open();
  }
  // Table managers are closed first, then the header stores they use, then the disk manager under
  // both.
  ~TSeedDatabase() {
    FSystemTables.CloseAll();
    FUserTables.CloseAll();
    FSystemHeaders.Close();
    FUserHeaders.Close();
    FDisk.Close();
  }

  // Creates both catalogue tables (identifiers 1024 and 1025, in that order).
  void CreateCatalogue() {
    for (std::string_view name : {MasterTableUserName, MasterTableSystemName}) {
      TTableDef def;
      SetMasterTableDef(def, name, FSecurityLevel);
      FSystemTables.CreateTableDef(name, def);
    }
  }

  // Creates user table `def` and enters its definition in the user catalogue.
  void CreateUserTable(TTableDef& def) {
    // The layout and key sizes are filled in before the definition is stored. After
    // CreateTableDef, def.TableID is read by AddNotesTable.
    def.ComputeLayout();
    def.ComputeIndexKeySizes("make_seeds");
    FUserTables.CreateTableDef(def.TableName, def);
    TTableDef catalogue;
    SetMasterTableDef(catalogue, MasterTableUserName, FSecurityLevel);
    // AddRecords needs TableID set, so the catalogue definition built here gets the user
    // catalogue's fixed identifier.
    catalogue.TableID = MasterTableUserId;
    // One catalogue row: the table's name and its definition as text, which a reader needs to open
    // the user table.
    AddRecords(FSystemTables, std::string(MasterTableUserName), catalogue,
               {{{"Name", def.TableName}, {"TableDef", TableDefToText(def)}}});
  }

  // Adds records to table `name` (definition `def` with TableID set): record,
  // blobs and a key in every index.
  void AddRecords(TDiskTableDefMgr& mgr, const std::string& name, TTableDef& def,
                  const std::vector<std::vector<TFieldValue>>& rows) {
    // Recomputed here because callers may pass a freshly built definition, such as the copy
    // AddNotesTable makes.
    def.ComputeLayout();
    def.ComputeIndexKeySizes("make_seeds");
    mgr.OpenTableDefConnection(name, def);
    TTableHeader& header = *def.TableHeader();
    TBaseIOInterface& recordStore = *def.RecordStore();
    TBaseIOInterface& blobStore = *def.BlobStore();
    // The stores start from the first-free addresses kept in the table header. The values they
    // reach are written back after the records are added.
    recordStore.SetFirstFree(static_cast<TUdbAddress>(header.GetItemDWord(TTableHeader::hiRecordFirstFree)));
    recordStore.SetValidated(true);
    blobStore.SetFirstFree(static_cast<TUdbAddress>(header.GetItemDWord(TTableHeader::hiBlobFirstFree)));
    blobStore.SetValidated(true);

    TBlobInterface blobIO;
    blobIO.Open(&blobStore);
    TBlobMgr blobs;
    blobs.Init(def.InternalFields);
    blobs.SetBlobInterface(&blobIO);
    TRecordMgr records;
    records.SetRecordSize(def.RecordSize);
    records.SetFields(&def.InternalFields);
    records.SetTableId(def.TableID);
    records.SetTableHeader(&header);
    records.SetBlobMgr(&blobs);
    records.Open(&recordStore);
    TIndexManager indexes;
    // Index roots live in the table header. StoreRoots writes them back before the header itself
    // is written.
    TIndexRootStoreOf<TTableHeader> roots(header);
    indexes.CreateItems(def.InternalIndexDefs, def.KeyFields);
    indexes.SetSortOrder(def.SortOrder);
    indexes.Open(def.IndexStore(), &roots);

    for (const std::vector<TFieldValue>& row : rows) {
      // The vector zero-fills the buffer, so fields a row leaves out (Data on most rows, Body when
      // i % 3 == 0) stay zero. RecBufferExtra spare bytes sit beyond RecordSize.
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(def.RecordSize + RecBufferExtra));
      TRecordBuffer record(buffer.data(), def.RecordSize);
      for (const TFieldValue& v : row) {
        const TInternalFieldItem& f = *def.InternalFields.FindField(v.Field);
        switch (f.DataType()) {
          case ftString: record.SetString(f, v.Text); break;
          case ftSmallint: record.SetInt16(f, static_cast<std::int16_t>(v.Number)); break;
          // Count is i * 1000, which fits 16 bits for the few rows made here (at most 5000).
          case ftWord: record.SetUInt16(f, static_cast<std::uint16_t>(v.Number)); break;
          case ftInteger:
          case ftAutoInc: record.SetInt32(f, static_cast<std::int32_t>(v.Number)); break;
          case ftBoolean: record.SetBool(f, v.Number != 0); break;
          default:
            // Blob values are queued on the blob manager, which the record manager holds through
            // SetBlobMgr, before AddRecord stores the record.
            if (f.IsBlob())
              blobs.SetPendingValue(f.FieldIndex, std::vector<std::uint8_t>(v.Text.begin(), v.Text.end()));
            else
              record.SetDouble(f, v.Number);
        }
      }
      // The address returned is the value stored with every index key of this record.
      const TUdbAddress address = records.AddRecord(buffer.data());
      // Each index builds its own key from the same record buffer, so every record appears once in
      // every index.
      for (int i = 0; i < indexes.Count(); ++i) {
        TBTree& tree = indexes.Item(i).Tree();
        TIndexKey key = tree.NewKey();
        tree.ConstructKeyBuf(buffer.data(), key);
        tree.AddKey(key, address);
      }
    }
    // The order is: roots into the header, indexes and records closed, first-free addresses into
    // the header, header written, connection closed.
    indexes.StoreRoots();
    indexes.Close();
    records.Close();
    header.SetItemDWord(TTableHeader::hiRecordFirstFree, static_cast<std::uint32_t>(recordStore.FirstFree()));
    header.SetItemDWord(TTableHeader::hiBlobFirstFree, static_cast<std::uint32_t>(blobStore.FirstFree()));
    header.WriteHeader();
    mgr.CloseConnection(def);
  }

  TDiskTableDefMgr& UserTables() { return FUserTables; }

private:
  void OpenHeaderStore(TDiskIOInterface& store, int globalItem) {
    store.SetDiskMgr(&FDisk);
    store.SetOwnerTable(0);
    store.SetUsage(puTableHeader);
    store.SetBlockSize(TTableHeader::DefaultSize);
    store.SetGlobalHeaderItem(globalItem);
    store.SetTransferFlags(0);
    store.Open();
  }

  int FSecurityLevel = 0;
  // No-lock hooks, since only this process touches the file.
  TDiskMgr FDisk{&TUdbNoLockHooks::Instance()};
  TDiskIOInterface FSystemHeaders, FUserHeaders;
  TDiskTableDefMgr FSystemTables, FUserTables;
};

// "notes": every storable field kind; primary index on ID, a second on
// (Title case-insensitive, Day descending).
void MakeNotesDef(TTableDef& def, const char* name, TEncryptionLevel level) {
  // Encrypted tables also get a scrambled alternative name.
  def.TableName = name;
  def.EncryptionLevel = level;
  def.Encrypted = level != encNone;
  if (def.Encrypted) def.AltName = ScrambleTableName(name);
  def.InternalFields.Add("ID", ftAutoInc);
  def.InternalFields.Add("Title", ftString, 21);
  def.InternalFields.Add("Level", ftInteger);
  def.InternalFields.Add("Small", ftSmallint);
  def.InternalFields.Add("Count", ftWord);
  def.InternalFields.Add("Amount", ftFloat);
  def.InternalFields.Add("Price", ftCurrency);
  def.InternalFields.Add("Day", ftDate);
  def.InternalFields.Add("At", ftTime);
  def.InternalFields.Add("Stamp", ftDateTime);
  def.InternalFields.Add("Done", ftBoolean);
  def.InternalFields.Add("Body", ftMemo);
  def.InternalFields.Add("Data", ftBlob);
  // The primary index has no IndexName. The ID key item likewise names none, while Title and Day
  // name ByTitle.
  TInternalIndexDef primary;
  primary.Primary = true;
  primary.Unique = true;
  TInternalIndexDef byTitle;
  byTitle.IndexName = "ByTitle";
  def.InternalIndexDefs = {primary, byTitle};
  TKeyFieldItem id;
  id.FieldName = "ID";
  TKeyFieldItem title;
  title.FieldName = "Title";
  title.IndexName = "ByTitle";
  title.CaseInsensitive = true;
  TKeyFieldItem day;
  day.FieldName = "Day";
  day.IndexName = "ByTitle";
  day.Descending = true;
  def.KeyFields = {id, title, day};
  def.UsesBlobs = true;
}

// Titles run "note count" down to "note 1", so their order is the reverse of insertion order.
// Level goes negative for the first rows (i = 0 gives -20).
std::vector<std::vector<TFieldValue>> NotesRows(int count) {
  std::vector<std::vector<TFieldValue>> rows;
  for (int i = 0; i < count; ++i) {
    std::vector<TFieldValue> row = {
        {"Title", "note " + std::to_string(count - i)},
        {"Level", "", double(i * 7 - 20)},
        {"Small", "", double(-i)},
        {"Count", "", double(i * 1000)},
        {"Amount", "", i * 1.25},
        {"Price", "", i * 0.01},
        {"Day", "", 39071.0 + i},
        {"At", "", i / 24.0},
        {"Stamp", "", 39071.5 + i},
        {"Done", "", double(i % 2)},
    };
    // Some records without blobs, some with a blob over several blocks.
    if (i % 3 != 0) row.push_back({"Body", std::string(static_cast<std::size_t>(40 + 200 * i), char('a' + i % 26))});
    // The explicit length 4 keeps the leading zero byte, which a plain C-string literal would end
    // at. Rows with i = 1 and i = 5 get it.
    if (i % 4 == 1) row.push_back({"Data", std::string("\x00\x01\x02\xFF", 4)});
    rows.push_back(std::move(row));
  }
  return rows;
}

// Two definitions are built from the same description. The first is consumed by CreateUserTable,
// which assigns its TableID. The second, given that TableID, is opened to add the records.
void AddNotesTable(TSeedDatabase& db, const char* name, TEncryptionLevel level, int rows) {
  TTableDef def;
  MakeNotesDef(def, name, level);
  db.CreateUserTable(def);
  TTableDef open;
  MakeNotesDef(open, name, level);
  open.TableID = def.TableID;
  db.AddRecords(db.UserTables(), name, open, NotesRows(rows));
}

// tables.qyd expects 3 table headers (two catalogues and notes), and encrypted.qyd expects 4 (two
// catalogues, weak and strong).
bool CheckSeed(const std::string& path, int expectTables) {
  const quillory_fuzz::TReadReport r = quillory_fuzz::ReadWholeDatabase(path);
  std::printf("%s: %lld bytes, %d table headers, %d opened, %d records, %d blobs, %d refusals\n",
              path.c_str(), static_cast<long long>(std::filesystem::file_size(path)), r.Tables,
              r.OpenedTables, r.Records, r.Blobs, r.Refusals);
  // The empty database has no catalogue: opening its tables is refused.
  return expectTables == 0 ? r.Tables == 0 : (r.Refusals == 0 && r.Tables == expectTables);
}

}  // namespace

// Exits with 2 on bad usage, 1 on an exception or any failed check, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = true;
  try {
    const std::string empty = (dir / "empty.qyd").string();
    // Any file left at this path is removed, so every run writes the seed from nothing.
    std::filesystem::remove(empty);
    CreateEmptyDatabase(empty, {});
    // Failures are accumulated rather than returned at once, so every seed is still written and
    // reported.
    ok &= CheckSeed(empty, 0);

    const std::string tables = (dir / "tables.qyd").string();
    std::filesystem::remove(tables);
    {
      TSeedDatabase db(tables, 0);
      db.CreateCatalogue();
      AddNotesTable(db, "notes", encNone, 6);
    }
    ok &= CheckSeed(tables, 3);

    const std::string encrypted = (dir / "encrypted.qyd").string();
    std::filesystem::remove(encrypted);
    {
      // Security level 1. One table uses the weak transform and one the strong, with three records
      // each.
      TSeedDatabase db(encrypted, 1);
      db.CreateCatalogue();
      AddNotesTable(db, "weak", encWeak, 3);
      AddNotesTable(db, "strong", encStrong, 3);
    }
    ok &= CheckSeed(encrypted, 4);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }
  return ok ? 0 : 1;
}
