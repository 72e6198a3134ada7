/*
 * Reads a whole database file through the engine, read-only and without locks, and counts what it
 * reaches in a TReadReport. TWalker::Run opens the disk, reads the fixed headers and map pages,
 * opens a system and a user table-header store, each with its own definition manager, and reads
 * both directories. It then reads the two catalogue tables through the system manager, collects
 * the definitions they hold, and opens each defined table through the matching manager. Every
 * engine call goes through Step, so a refusal is counted and the walk moves on.
 */
#include "fuzz/DbFileReader.h"
#include "udb/common/udbErrorCodes.h"

#include <memory>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "udb/storage/udbBlobInterface.h"
#include "udb/table/udbBlobMgr.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/index/udbIndexManager.h"
#include "udb/lock/udbLockHooks.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbRecordMgr.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableDefMgr.h"
#include "udb/table/udbTableDefText.h"
#include "udb/table/udbTableHeader.h"

namespace quillory_fuzz {

namespace {

using namespace udb;

// A table definition found in a catalogue record.
struct TCatalogueEntry {
  std::string Name;
  TTableDefProperties Def;
};

// One walk per instance: Run opens FDisk, and every method adds its counts to the shared FReport.
class TWalker {
public:
  explicit TWalker(TReadReport& report) : FReport(report) {}

  void Run(const std::string& path, bool offerMasterKey);

private:
  // Only the exceptions RunGuarded treats as expected are caught and counted; any other exception
  // leaves the walk. A refusal inside a nested Step is counted there, and the enclosing step goes
  // on.
  bool Step(const std::function<void()>& action) {
    if (RunGuarded(action)) return true;
    ++FReport.Refusals;
    return false;
  }
  // The store is set up for table-header pages on FDisk, and all settings are made before Open;
  // globalItem names the global header item the store keeps.
  void OpenHeaderStore(TDiskIOInterface& store, int globalItem);
  void ReadDirectory(TDiskTableDefMgr& mgr);
  // Opens table `name` of definition `def` through `mgr` and reads every
  // record through every index. Catalogue records found on the way are
  // appended to `catalogue` when given.
  void ReadTable(TDiskTableDefMgr& mgr, const std::string& name, TTableDef& def,
                 std::vector<TCatalogueEntry>* catalogue);
  // Reads one record and its fields. When `catalogue` is given, a record with a non-empty
  // "TableDef" blob adds one entry, named by its "Name" field.
  void ReadRecord(const TTableDef& def, TRecordMgr& records, TBlobMgr& blobs,
                  TUdbAddress address, std::vector<TCatalogueEntry>* catalogue);

  TReadReport& FReport;
  TDiskMgr FDisk{&TUdbNoLockHooks::Instance()};
  // Stays 0 if the database header read is refused: the master key check is then skipped and the
  // catalogues use level 0.
  std::uint32_t FSecurityLevel = 0;
};

void TWalker::OpenHeaderStore(TDiskIOInterface& store, int globalItem) {
  store.SetDiskMgr(&FDisk);
  store.SetOwnerTable(0);
  store.SetUsage(puTableHeader);
  store.SetBlockSize(TTableHeader::DefaultSize);
  store.SetGlobalHeaderItem(globalItem);
  store.SetTransferFlags(0);
  store.Open();
}

void TWalker::ReadDirectory(TDiskTableDefMgr& mgr) {
  std::vector<TTableId> ids;
  if (!Step([&] { ids = mgr.HeaderMgr()->TableIds(); })) return;
  // A damaged directory may list up to 1000 tables: the first few and the
  // last show as much as all of them, at a fraction of the time.
  if (ids.size() > static_cast<std::size_t>(MaxHeadersPerDirectory)) {
    // Keeps the first MaxHeadersPerDirectory - 1 ids and the last one. With 1000 ids and a cap of
    // 24, ids 23..998 are erased, leaving ids 0..22 and id 999, which is 24 in all.
    ids.erase(ids.begin() + MaxHeadersPerDirectory - 1, ids.end() - 1);
  }
  for (TTableId id : ids) {
    Step([&] {
      TTableHeader* header = mgr.HeaderMgr()->OpenTable(id);
      ++FReport.Tables;
      // Every item and every index entry the header claims.
      for (int offset = 0; offset + 4 <= TTableHeader::hiIndexEntries; offset += 4)
        (void)header->GetItemDWord(offset);
      // Runs as a separate step so that a refusal in the index entries still reaches CloseTable.
      Step([&] {
        for (int i = 0; i < header->IndexCount(); ++i) {
          (void)header->IndexRoot(i);
          (void)header->IndexDepth(i);
        }
      });
      mgr.HeaderMgr()->CloseTable(header);
    });
  }
}

void TWalker::ReadRecord(const TTableDef& def, TRecordMgr& records, TBlobMgr& blobs,
                         TUdbAddress address, std::vector<TCatalogueEntry>* catalogue) {
  // RecBufferExtra bytes past RecordSize are given to the record manager. A record it does not
  // return is not counted.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(def.RecordSize + RecBufferExtra));
  if (!records.ReadRecord(address, buffer.data(), true)) return;
  ++FReport.Records;
  TRecordBuffer record(buffer.data(), def.RecordSize);
  std::string name, text;
  // Each field is read in its own step, so one bad field does not hide the others or the catalogue
  // entry.
  for (const TInternalFieldItem& field : def.InternalFields) {
    Step([&] {
      if (field.IsBlob()) {
        std::vector<std::uint8_t> value = blobs.ReadBlob(field, record);
        if (!value.empty()) ++FReport.Blobs;
        if (field.FieldName == "TableDef") text.assign(value.begin(), value.end());
      } else {
        std::optional<std::vector<std::uint8_t>> value = record.GetFieldBytes(field);
        if (value && field.FieldName == "Name") name.assign(value->begin(), value->end());
      }
    });
  }
  // Catalogue growth stops at MaxCatalogueTables (16), which bounds how many tables Run opens
  // afterwards.
  if (catalogue != nullptr && !text.empty() &&
      catalogue->size() < static_cast<std::size_t>(MaxCatalogueTables)) {
    Step([&] {
      TCatalogueEntry entry;
      entry.Name = name;
      // If the definition text is refused, the entry is not added.
      ReadStoredTableDef(text, entry.Def, name);
      catalogue->push_back(std::move(entry));
    });
  }
}

void TWalker::ReadTable(TDiskTableDefMgr& mgr, const std::string& name, TTableDef& def,
                        std::vector<TCatalogueEntry>* catalogue) {
  // These steps mirror how a dataset opens a table. If any of them is refused, the table is not
  // counted as opened and CloseConnection is not called.
  if (!Step([&] {
        // The stored layout, as a dataset opening the table uses it (a
        // catalogue table's built-in definition has its layout already).
        def.FitKeyFieldsToIndexes();
        def.UpdateKeyFieldLayout();
        def.ComputeIndexKeySizes("TUdbDataSet.DataSetOpen");
        def.CheckAltName();
        mgr.OpenTableDefConnection(name, def);
      }))
    return;
  ++FReport.OpenedTables;
  Step([&] {
    TTableHeader& header = *def.TableHeader();
    TRecordMgr records;
    records.SetRecordSize(def.RecordSize);
    records.SetFields(&def.InternalFields);
    records.SetTableId(def.TableID);
    records.SetTableHeader(&header);
    records.Open(def.RecordStore());

    TBlobInterface blobStore;
    TBlobMgr blobs;
    blobs.Init(def.InternalFields);
    // A table with blob fields but no declared blob store is refused here, as a dataset would
    // refuse it, before the store is opened.
    if (def.InternalFields.HasBlobs()) {
      // A table with blob fields must declare its blob store, as opening a
      // dataset demands; the store is not opened otherwise.
      if (!def.UsesBlobs || def.DefaultBlobSize <= 0)
        UdbRaise(udb::UdbErr::InternalError, "TUdbDataSet.InternalOpenDataSet", "DefaultBlobSize");
      blobStore.Open(def.BlobStore());
      blobs.SetBlobInterface(&blobStore);
    }

    TIndexManager indexes;
    // Index roots and depths are read from and kept in this table header.
    TIndexRootStoreOf<TTableHeader> roots(header);
    indexes.CreateItems(def.InternalIndexDefs, def.KeyFields);
    indexes.SetSortOrder(def.SortOrder);
    indexes.Open(def.IndexStore(), &roots);
    for (int i = 0; i < indexes.Count(); ++i) {
      TBTree& tree = indexes.Item(i).Tree();
      Step([&] { (void)tree.CheckStructure(); });
      Step([&] { (void)tree.RecordCount(); });
      // Forwards over every entry, reading each record.
      Step([&] {
        int n = 0;
        // At most MaxRecordsPerIndex (2000) entries per index. Catalogue entries are collected
        // only on index 0, so each catalogue record is added once, not once per index.
        for (bool more = tree.First(); more && n < MaxRecordsPerIndex; more = tree.Next(), ++n) {
          const TUdbAddress address = tree.CurrentRecordAddress();
          (void)tree.LogicalPosition();
          Step([&] { ReadRecord(def, records, blobs, address, i == 0 ? catalogue : nullptr); });
        }
      });
      // Backwards a little, and a search for the middle entry's key.
      Step([&] {
        int n = 0;
        for (bool more = tree.Last(); more && n < 16; more = tree.Prior(), ++n)
          (void)tree.CurrentKeyBuf();
      });
      Step([&] {
        const int count = tree.RecordCount();
        // The middle position is (count + 1) / 2: a count of 5 gives 3, and a count of 4 gives 2.
        if (count > 0 && tree.GotoPosition((count + 1) / 2)) {
          TIndexKey key = tree.CurrentKeyBuf();
          // Each search type from stLess through stGreaterOrEqualElseLast is tried in its own step
          // with the middle entry's key.
          for (int type = stLess; type <= stGreaterOrEqualElseLast; ++type)
            Step([&] { (void)tree.Search(key, static_cast<TSearchType>(type)); });
          std::vector<TCollectedRecord> found;
          (void)tree.Collect(key, 0, stEqual, found, true);
        }
      });
    }
    indexes.Close();
    records.Close();
  });
  // A separate step, so the connection is closed even when reading the table was refused.
  Step([&] { mgr.CloseConnection(def); });
}

void TWalker::Run(const std::string& path, bool offerMasterKey) {
  // Read-only mode and the master key are set before Open, which uses them.
  FDisk.SetReadOnly(true);
  if (offerMasterKey) FDisk.SetMasterKey(FuzzMasterKey);
  FDisk.Open(path);

  Step([&] { FSecurityLevel = FDisk.ReadDatabaseHeader().SecurityLevel; });
  Step([&] { (void)FDisk.ReadSecurityHeader(); });
  // The master key is checked only for files whose header gives a non-zero security level.
  if (FSecurityLevel > 0) Step([&] { FDisk.CheckMasterKey(); });
  Step([&] {
    FDisk.ForEachMapPage([&](const TMapPageView& map) {
      (void)TMapPageMgr::HasFreeEntry(map.Page);
      (void)TMapPageMgr::FindEmptyPagesInMap(map.Page, 1);
    });
  });
  // Looks up the map entry of the file's last byte.
  Step([&] { (void)FDisk.GetMapEntry(static_cast<TUdbAddress>(FDisk.FileSize() - 1)); });

  TDiskIOInterface systemHeaders, userHeaders;
  TDiskTableDefMgr systemTables, userTables;
  // Both stores and both managers must open, or nothing after the fixed structures is read.
  if (!Step([&] {
        OpenHeaderStore(systemHeaders, ghSystemHeaderFirstFree);
        OpenHeaderStore(userHeaders, ghUserHeaderFirstFree);
        systemTables.SetDiskMgr(&FDisk);
        systemTables.SetHeaderStore(&systemHeaders);
        systemTables.SetSystemTables(true);
        systemTables.Open();
        userTables.SetDiskMgr(&FDisk);
        userTables.SetHeaderStore(&userHeaders);
        userTables.SetSystemTables(false);
        userTables.Open();
      }))
    return;
  ReadDirectory(systemTables);
  ReadDirectory(userTables);

  // The catalogue tables, then every table they define.
  std::vector<TCatalogueEntry> userDefs, systemDefs;
  // Both catalogue tables are opened through systemTables; each fills its own list.
  const std::pair<std::string_view, std::vector<TCatalogueEntry>*> catalogues[] = {
      {MasterTableUserName, &userDefs}, {MasterTableSystemName, &systemDefs}};
  for (const auto& catalogue : catalogues) {
    const std::string_view name = catalogue.first;  // a plain local: lambdas capture it
    TTableDef def;
    if (!Step([&] {
          // The security level is clamped to 0 or 1: a stored level of 3 gives 1.
          SetMasterTableDef(def, name, static_cast<int>(FSecurityLevel > 1 ? 1 : FSecurityLevel));
          def.TableID = name == MasterTableUserName ? MasterTableUserId : MasterTableSystemId;
        }))
      continue;
    ReadTable(systemTables, std::string(name), def, catalogue.second);
  }
  // User definitions are opened through userTables and system definitions through systemTables.
  for (auto& [defs, mgr] : {std::pair{&userDefs, &userTables}, std::pair{&systemDefs, &systemTables}}) {
    for (TCatalogueEntry& entry : *defs) {
      TTableDef def;
      def.AssignProperties(entry.Def);
      ReadTable(*mgr, entry.Name, def, nullptr);
    }
  }
  Step([&] { systemTables.CloseAll(); });
  Step([&] { userTables.CloseAll(); });
}

}  // namespace

// A refusal that escapes Run, such as from FDisk.Open outside any step, counts as one more
// refusal, and the counts gathered so far are still returned.
TReadReport ReadWholeDatabase(const std::string& path, bool offerMasterKey) {
  TReadReport report;
  TWalker walker(report);
  if (!RunGuarded([&] { walker.Run(path, offerMasterKey); })) ++report.Refusals;
  return report;
}

}  // namespace quillory_fuzz
