// One opened table as one client (a dataset, or a tool writing the
// catalogue) sees it: the shared definition with its stores and table header,
// plus this client's own record manager, blob manager and index manager.
//
// Every record operation runs inside an access bracket:
//   1. take the table lock (read or write; none for in-memory tables);
//   2. re-read the table header (a change counter other than the one the
//      table's cached pages belong to drops them), load the record and blob stores' first-free addresses
//      from the header and mark them validated, re-read the index roots;
//   3. the work;
//   4. for a write bracket: write the pages the bracket changed (they wait
//      in the page cache, see TCacheMgr write-back) each once in address
//      order; store the first-free addresses and index roots back into the
//      header and write it if it changed; release the lock; mark the
//      first-free addresses not validated.
// Brackets nest: an inner bracket reuses the outer one (a write bracket
// inside a read bracket upgrades the table lock).
//
// Keys are distinct in every index: insert and update look the new key up in
// every index first and raise 0x2601 "Index <name>" when another record has it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "udb/storage/udbBlobInterface.h"
#include "udb/table/udbBlobMgr.h"
#include "udb/index/udbIndexManager.h"
#include "udb/table/udbRecordMgr.h"
#include "udb/table/udbTableDef.h"

namespace udb {

class TDiskMgr;

class TTableSession {
public:
  TTableSession();
  ~TTableSession();
  TTableSession(const TTableSession&) = delete;
  TTableSession& operator=(const TTableSession&) = delete;

  // REQUIRES: `def` is bound to its shared stores and table header (its
  // manager's OpenTableDefConnection) and outlives the session. `disk` is the
  // file's manager (nullptr for in-memory tables: no locks, no cache).
  // Raises 0x272F when already open, 0x2185 "%s has not been set or is out of
  // range" for RecordSize / DefaultBlobSize, and the assertion "No indexes
  // exist" for a table without indexes.
  void Open(TTableDef& def, TDiskMgr* disk, bool readOnly);
  void Close();
  bool IsOpen() const { return FDef != nullptr; }

  TTableDef& Def() const { return *FDef; }
  TTableId TableId() const { return FDef->TableID; }
  bool ReadOnly() const { return FReadOnly; }
  int RecordSize() const { return FRecordSize; }
  // Record buffers: record image + 12 bytes (address, logical position, key word).
  int BufferSize() const { return FRecordSize + 12; }
  const TInternalFields& Fields() const { return FDef->InternalFields; }
  TIndexManager& Indexes() { return FIndexes; }
  TRecordMgr& Records() { return FRecords; }
  TBlobMgr& Blobs() { return FBlobs; }
  TDiskMgr* Disk() const { return FDisk; }

  // --- access brackets ---
  // Returns true when the table was changed (by anyone) since this session's
  // previous bracket: callers then forget cached positions and re-filter.
  bool BeginRead() { return Begin(false); }
  bool BeginWrite() { return Begin(true); }
  // Ends the innermost bracket; the outermost end writes back and unlocks.
  // Never throws from the unlock part; write-back errors propagate.
  void End();
  bool InBracket() const { return FDepth > 0; }

  class TBracket {
  public:
    TBracket(TTableSession& s, bool write) : FSession(s) { FChanged = write ? s.BeginWrite() : s.BeginRead(); }
    ~TBracket() {
      if (!FEnded) FSession.EndNoThrow();
    }
    void End() {
      FEnded = true;
      FSession.End();
    }
    bool Changed() const { return FChanged; }

  private:
    TTableSession& FSession;
    bool FChanged = false;
    bool FEnded = false;
  };

  // --- records (each runs in its own bracket, nested in the caller's) ---
  // Reads the record at `address` into `buffer` (BufferSize bytes; only the
  // record image is filled). False when it is not a live record of this table.
  bool ReadRecord(TUdbAddress address, std::uint8_t* buffer);
  // Adds the record in `buffer` (assigning the auto-increment value and the
  // sequence number in it), writes pending blobs, adds every index key.
  // Returns the new record's address. 0x2601 on a duplicate key: nothing changes.
  TUdbAddress InsertRecord(std::uint8_t* buffer);
  // Rewrites the record at `address` with `buffer`. `editImage` is the record
  // image read when the edit began: a stored record that no longer matches it
  // (status, owner, sequence, version) raises 0x2204 "TUdbDataSet.UpdateRecord".
  // The version in `buffer` becomes the stored version + 1.
  void UpdateRecord(TUdbAddress address, const std::uint8_t* editImage, std::uint8_t* buffer);
  // Deletes the record at `address` whose image is `image`; false (nothing
  // deleted) when the stored record is no longer that record.
  bool DeleteRecord(TUdbAddress address, const std::uint8_t* image);

  // Key of a record image in index `item`.
  void BuildKey(TIndexItem& item, const std::uint8_t* record, TIndexKey& key) const;

  // Record lock between edit and post/cancel (none for in-memory tables).
  void LockRecord(TUdbAddress address);
  void UnlockRecord(TUdbAddress address);

  // The change counter seen at the last bracket.
  std::uint32_t LastChangeCounter() const { return FLastChangeCounter; }

  void EndNoThrow() noexcept;

private:
  bool Begin(bool write);
  void CheckKeysFree(const std::uint8_t* record, TUdbAddress self, const char* context,
                     std::vector<int>* changedIndexes, const std::uint8_t* oldRecord);

  TTableDef* FDef = nullptr;
  TDiskMgr* FDisk = nullptr;
  bool FReadOnly = false;
  int FRecordSize = 0;
  TRecordMgr FRecords;
  TBlobMgr FBlobs;
  TBlobInterface FBlobIO;
  TIndexManager FIndexes;
  std::unique_ptr<TIndexRootStoreOf<TTableHeader>> FRoots;

  bool FIndexesOpen = false;
  // A record or index changed in the current bracket: its end writes the
  // header so that the change counter tells other connections.
  bool FRecordsChanged = false;
  int FDepth = 0;           // bracket nesting
  bool FWriteHeld = false;  // the outermost lock is (or was upgraded to) a write lock
  bool FLockHeld = false;
  bool FWriteBack = false;  // the cache holds this bracket's page writes until its end
  bool FHaveCounter = false;
  std::uint32_t FLastChangeCounter = 0;
};

}  // namespace udb
