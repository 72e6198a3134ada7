#include "udb/table/udbTableSession.h"

#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbDisk.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableHeader.h"

#define UDB_UNIT "udbDataUnit"

namespace udb {

namespace {
constexpr int kKeyViolation = 0x2601;
constexpr int kInternalError = 0x2185;
constexpr int kRecordChanged = 0x2204;
constexpr int kTableOpen = 0x272F;
}  // namespace

TTableSession::TTableSession() = default;

TTableSession::~TTableSession() {
  try {
    Close();
  } catch (...) {
  }
}

void TTableSession::Open(TTableDef& def, TDiskMgr* disk, bool readOnly) {
  if (IsOpen()) UdbRaise(kTableOpen, "TUdbDataSet.InternalOpenDataSet", def.TableName);
  UDB_ASSERT(def.TableHeader() != nullptr && def.RecordStore() != nullptr,
             "Table definition is not bound to its stores");
  if (def.RecordSize == 0) def.ComputeLayout();
  if (def.RecordSize <= 0)
    UdbRaiseFmt(kInternalError, "TUdbDataSet.InternalOpenDataSet", "%s has not been set or is out of range",
                "RecordSize");
  def.FitKeyFieldsToIndexes();
  def.UpdateKeyFieldLayout();
  if (def.InternalFields.HasBlobs() && (!def.UsesBlobs || def.DefaultBlobSize <= 0))
    UdbRaiseFmt(kInternalError, "TUdbDataSet.InternalOpenDataSet", "%s has not been set or is out of range",
                "DefaultBlobSize");
  UDB_ASSERT(!def.InternalIndexDefs.empty(), "No indexes exist");

  FDef = &def;
  FDisk = def.Memory ? nullptr : disk;
  FReadOnly = readOnly;
  FRecordSize = def.RecordSize;
  try {
    FBlobs.Init(def.InternalFields);
    if (def.UsesBlobs && def.BlobStore() != nullptr) {
      FBlobIO.Open(def.BlobStore());
      FBlobs.SetBlobInterface(&FBlobIO);
    }
    FRecords.SetRecordSize(FRecordSize);
    FRecords.SetFields(&def.InternalFields);
    FRecords.SetTableId(def.TableID);
    FRecords.SetTableHeader(def.TableHeader());
    FRecords.SetBlobMgr(&FBlobs);
    FRecords.Open(def.RecordStore());

    FIndexes.CreateItems(def.InternalIndexDefs, def.KeyFields);
    FIndexes.SetSortOrder(def.SortOrder);
    FRoots = std::make_unique<TIndexRootStoreOf<TTableHeader>>(*def.TableHeader());
    TBracket bracket(*this, false);
    FIndexes.Open(def.IndexStore(), FRoots.get());
    FIndexesOpen = true;
    bracket.End();
  } catch (...) {
    FRecords.Close();
    FIndexes.Close();
    FIndexesOpen = false;
    FRoots.reset();
    FDef = nullptr;
    throw;
  }
}

void TTableSession::Close() {
  if (!IsOpen()) return;
  EndNoThrow();
  while (FDepth > 0) EndNoThrow();
  FIndexes.Close();
  FIndexesOpen = false;
  FRecords.Close();
  FBlobs.Reset();
  FRoots.reset();
  FDef = nullptr;
  FDisk = nullptr;
  FHaveCounter = false;
}

// ---------------------------------------------------------------------------
// Access brackets

bool TTableSession::Begin(bool write) {
  UDB_ASSERT(IsOpen(), "Table session is not open");
  if (FDepth > 0) {
    // Nested: reuse the outer bracket, upgrading its lock for a write.
    if (write && !FWriteHeld) {
      if (FDisk) FDisk->LockHooks().LockTable(FDef->TableID, true);
      FWriteHeld = true;
      if (FDisk && !FReadOnly) FWriteBack = FDisk->BeginWriteBack(FDef->TableID);
    }
    ++FDepth;
    return false;
  }

  if (FDisk) FDisk->LockHooks().LockTable(FDef->TableID, write);
  FLockHeld = FDisk != nullptr;
  FWriteHeld = write;
  bool changed = false;
  try {
    TTableHeader& header = *FDef->TableHeader();
    // The header is read from the file; the table's cached pages are kept
    // only when they belong to the change counter just read. The decision
    // is the cache's own (not this header object's), so a header opened
    // afresh after a close, or read by anyone else in between, cannot hide
    // another connection's change from it.
    header.ReadHeader();
    const std::uint32_t counter = header.ChangeCounter();
    if (FDisk) FDisk->ValidateTableCache(FDef->TableID, counter);
    changed = !FHaveCounter || counter != FLastChangeCounter;
    FLastChangeCounter = counter;
    FHaveCounter = true;

    TBaseIOInterface* records = FDef->RecordStore();
    records->SetFirstFree(static_cast<TUdbAddress>(header.GetItemDWord(TTableHeader::hiRecordFirstFree)));
    records->SetValidated(true);
    if (TBaseIOInterface* blobs = FDef->BlobStore()) {
      blobs->SetFirstFree(static_cast<TUdbAddress>(header.GetItemDWord(TTableHeader::hiBlobFirstFree)));
      blobs->SetValidated(true);
    }
    if (FIndexesOpen) FIndexes.RefreshRoots();
  } catch (...) {
    if (FLockHeld) {
      try {
        FDisk->LockHooks().UnlockTable(FDef->TableID, write);
      } catch (...) {
      }
    }
    FLockHeld = false;
    FWriteHeld = false;
    throw;
  }
  // The pages this bracket writes stay in the cache until it ends.
  if (write && FDisk && !FReadOnly) FWriteBack = FDisk->BeginWriteBack(FDef->TableID);
  FDepth = 1;
  return changed;
}

void TTableSession::End() {
  UDB_ASSERT(FDepth > 0, "Access bracket ended twice");
  if (--FDepth > 0) return;

  std::exception_ptr failure;
  bool flushed = true;
  if (FWriteBack) {
    // Every page the bracket changed goes to the file once, in address
    // order, before the header announces the change and the lock is
    // released. Also after a failure inside the bracket: what was changed
    // up to then reaches the file as it did when each write went through.
    try {
      FDisk->FlushTable(FDef->TableID);
    } catch (...) {
      failure = std::current_exception();
      flushed = false;
    }
    FDisk->EndWriteBack(FDef->TableID);
    FWriteBack = false;
  }
  if (FWriteHeld && !FReadOnly) {
    try {
      TTableHeader& header = *FDef->TableHeader();
      TBaseIOInterface* records = FDef->RecordStore();
      header.SetItemDWord(TTableHeader::hiRecordFirstFree, static_cast<std::uint32_t>(records->FirstFree()));
      if (TBaseIOInterface* blobs = FDef->BlobStore())
        header.SetItemDWord(TTableHeader::hiBlobFirstFree, static_cast<std::uint32_t>(blobs->FirstFree()));
      if (FIndexesOpen) FIndexes.StoreRoots();
      if (header.Dirty() || FRecordsChanged) {
        header.WriteHeader();
        // Every page this bracket wrote went through the cache: it is current
        // (unless some could not be written: the next bracket then reads afresh).
        if (FDisk && flushed) FDisk->NoteTableChangeCounter(FDef->TableID, header.ChangeCounter());
      }
      FLastChangeCounter = header.ChangeCounter();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  FDef->RecordStore()->SetValidated(false);
  if (TBaseIOInterface* blobs = FDef->BlobStore()) blobs->SetValidated(false);
  if (FLockHeld) {
    try {
      FDisk->LockHooks().UnlockTable(FDef->TableID, FWriteHeld);
    } catch (...) {
    }
  }
  FLockHeld = false;
  FWriteHeld = false;
  FRecordsChanged = false;
  if (failure) std::rethrow_exception(failure);
}

void TTableSession::EndNoThrow() noexcept {
  if (FDepth == 0) return;
  try {
    End();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Records

void TTableSession::BuildKey(TIndexItem& item, const std::uint8_t* record, TIndexKey& key) const {
  key = item.Tree().NewKey();
  item.Tree().ConstructKeyBuf(record, key);
}

bool TTableSession::ReadRecord(TUdbAddress address, std::uint8_t* buffer) {
  TBracket bracket(*this, false);
  bool ok = FRecords.ReadRecord(address, buffer, false);
  bracket.End();
  return ok;
}

// Looks the record's key up in every index. A key present for another record
// is a key violation. With `oldRecord`, the indexes whose key differs from
// the old image's are collected in `changedIndexes`.
void TTableSession::CheckKeysFree(const std::uint8_t* record, TUdbAddress self, const char* context,
                                  std::vector<int>* changedIndexes, const std::uint8_t* oldRecord) {
  for (int i = 0; i < FIndexes.Count(); ++i) {
    TIndexItem& item = FIndexes.Item(i);
    TBTree& tree = item.Tree();
    TIndexKey key = tree.NewKey();
    tree.ConstructKeyBuf(record, key);
    if (oldRecord) {
      TIndexKey oldKey = tree.NewKey();
      tree.ConstructKeyBuf(oldRecord, oldKey);
      if (tree.CompareKeys(key, oldKey.Data.data()) == 0) continue;  // key unchanged
      if (changedIndexes) changedIndexes->push_back(i);
    }
    if (tree.Search(key, stEqual) == SearchFound && tree.CurrentRecordAddress() != self)
      UdbRaiseFmt(kKeyViolation, context, "Index %s", item.IndexName().c_str());
  }
}

TUdbAddress TTableSession::InsertRecord(std::uint8_t* buffer) {
  TBracket bracket(*this, true);
  // Key checks first, so that a violation changes nothing. The auto-increment
  // value that the record will get is part of the checked key.
  TTableHeader& header = *FDef->TableHeader();
  TRecordBuffer record(buffer, FRecordSize);
  const int autoInc = FDef->InternalFields.AutoIncFieldIndex();
  if (autoInc >= 0)
    record.SetInt32(FDef->InternalFields.GetField(autoInc),
                    static_cast<std::int32_t>(header.GetItemDWord(TTableHeader::hiLastAutoInc) + 1));
  CheckKeysFree(buffer, 0, "TUdbDataSet.AddRecord", nullptr, nullptr);

  FRecordsChanged = true;
  const TUdbAddress address = FRecords.AddRecord(buffer);
  for (int i = 0; i < FIndexes.Count(); ++i) {
    TIndexItem& item = FIndexes.Item(i);
    TIndexKey key = item.Tree().NewKey();
    item.Tree().ConstructKeyBuf(buffer, key);
    try {
      item.Tree().AddKey(key, address);
    } catch (const EUdbDatabaseError&) {
      UdbRaiseFmt(kInternalError, "TUdbDataSet.AddRecord", "Failed to add key to Index %s",
                  item.IndexName().c_str());
    }
  }
  FBlobs.Reset();
  bracket.End();
  return address;
}

void TTableSession::UpdateRecord(TUdbAddress address, const std::uint8_t* editImage, std::uint8_t* buffer) {
  static const char* kContext = "TUdbDataSet.UpdateRecord";
  if (address == 0) UdbRaise(UdbErr::RecordNotFound, kContext);
  TBracket bracket(*this, true);

  std::vector<std::uint8_t> stored(static_cast<std::size_t>(BufferSize()), 0);
  if (!FRecords.ReadRecord(address, stored.data(), true)) UdbRaise(kRecordChanged, kContext);
  TRecordBuffer storedRec(stored.data(), FRecordSize);
  TRecordBuffer editRec(const_cast<std::uint8_t*>(editImage), FRecordSize);
  if (storedRec.Status() != editRec.Status() || storedRec.OwnerCheck() != editRec.OwnerCheck() ||
      storedRec.Sequence() != editRec.Sequence() || storedRec.Version() != editRec.Version())
    UdbRaise(kRecordChanged, kContext);

  std::vector<int> changed;
  CheckKeysFree(buffer, address, kContext, &changed, stored.data());

  TRecordBuffer newRec(buffer, FRecordSize);
  newRec.SetStatus(storedRec.Status());
  newRec.SetOwnerCheck(storedRec.OwnerCheck());
  newRec.SetSequence(storedRec.Sequence());
  newRec.SetVersion(storedRec.Version() + 1);
  // Blob slots always start from the stored ones: a pending value then
  // rewrites, adds or releases the stored chain; others keep it.
  for (const TInternalFieldItem& f : FDef->InternalFields) {
    if (!f.IsBlob()) continue;
    buffer[f.NullFlagOffset] = stored[static_cast<std::size_t>(f.NullFlagOffset)];
    newRec.SetBlobSlot(f, storedRec.BlobHead(f), storedRec.BlobLength(f));
  }
  FRecordsChanged = true;
  FBlobs.WriteChangedBlobs(newRec);
  FRecords.WriteRecord(address, buffer);

  for (int i : changed) {
    TIndexItem& item = FIndexes.Item(i);
    TBTree& tree = item.Tree();
    const std::string where = item.IndexName() + ". Index " + std::to_string(i);
    TIndexKey oldKey = tree.NewKey();
    tree.ConstructKeyBuf(stored.data(), oldKey);
    if (!tree.FindEntry(oldKey, address))
      UdbRaise(kInternalError, kContext, "Key not found in Index - " + where);
    tree.DeleteKey();
    TIndexKey newKey = tree.NewKey();
    tree.ConstructKeyBuf(buffer, newKey);
    if (tree.Search(newKey, stEqual) == SearchFound)
      UdbRaise(kInternalError, kContext, "Unexpected key violation on update- Index " + where);
    tree.AddKey(newKey, address);
  }
  FBlobs.Reset();
  bracket.End();
}

bool TTableSession::DeleteRecord(TUdbAddress address, const std::uint8_t* image) {
  static const char* kContext = "TUdbDataSet.DeleteRecord";
  TBracket bracket(*this, true);
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(BufferSize()), 0);
  TRecordBuffer imageRec(const_cast<std::uint8_t*>(image), FRecordSize);
  if (!FRecords.ReadRecord(address, stored.data(), true)) {
    bracket.End();
    return false;
  }
  TRecordBuffer storedRec(stored.data(), FRecordSize);
  if (storedRec.Status() != imageRec.Status() || storedRec.OwnerCheck() != imageRec.OwnerCheck() ||
      storedRec.Sequence() != imageRec.Sequence()) {
    bracket.End();
    return false;
  }
  // Every index must hold the record's key before anything changes.
  for (int i = 0; i < FIndexes.Count(); ++i) {
    TIndexItem& item = FIndexes.Item(i);
    TIndexKey key = item.Tree().NewKey();
    item.Tree().ConstructKeyBuf(stored.data(), key);
    if (!item.Tree().FindEntry(key, address))
      UdbRaiseFmt(kRecordChanged, kContext, "Index %s", item.IndexName().c_str());
  }
  FRecordsChanged = true;
  FRecords.DeleteRecord(address);
  FBlobs.ReleaseBlobs(storedRec);
  for (int i = 0; i < FIndexes.Count(); ++i) {
    TIndexItem& item = FIndexes.Item(i);
    TIndexKey key = item.Tree().NewKey();
    item.Tree().ConstructKeyBuf(stored.data(), key);
    if (!item.Tree().FindEntry(key, address))
      UdbRaiseFmt(kInternalError, kContext, "Failed to delete key from Index %s", item.IndexName().c_str());
    item.Tree().DeleteKey();
  }
  FBlobs.Reset();
  bracket.End();
  return true;
}

void TTableSession::LockRecord(TUdbAddress address) {
  if (FDisk) FDisk->LockHooks().LockRecord(FDef->TableID, address);
}

void TTableSession::UnlockRecord(TUdbAddress address) {
  if (FDisk) FDisk->LockHooks().UnlockRecord(FDef->TableID, address);
}

}  // namespace udb
