// TUdbDataSet: opening, record buffers, field data, bookmarks and navigation.
#include "udb/tables/udbDataSet.h"

#include <algorithm>
#include <cstring>

#include "base/ScopeGuard.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/database/udbDatabase.h"
#include "udb/storage/udbDisk.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

TUdbDataSet::TUdbDataSet() = default;

// Runs CloseForDestroy first, then the engine-level close, which releases the record lock, filter,
// session and buffers; InternalCloseDataSet is noexcept, so that step cannot throw out of the
// destructor.
TUdbDataSet::~TUdbDataSet() {
  CloseForDestroy();
  InternalCloseDataSet();
}

// ------------------------------------------------------------------ opening

void TUdbDataSet::InternalOpen() {
  // A bare engine dataset has no database to take a definition from.
  UdbRaise(UdbErr::NoEngineConnection, "TUdbDataSet.CheckConnected");
}

// Closing from the dataset layer goes straight to the engine-level close.
void TUdbDataSet::InternalClose() { InternalCloseDataSet(); }

// Opens the engine session on FDef and sets up all per-open state; a second open without a close
// raises TableIsOpen. Order matters: the record size must be known before the key buffers and
// FScratch are sized, and the session's indexes must exist before ChooseIndex. ChooseIndex resets
// the cursor and range. The filter is applied last because it walks the chosen index.
void TUdbDataSet::InternalOpenDataSet(TDiskMgr* disk, bool readOnly) {
  if (FOpen) UdbRaise(UdbErr::TableIsOpen, "TUdbDataSet.InternalOpenDataSet", FDef.TableName);
  FSession.Open(FDef, disk, readOnly);
  FOpen = true;
  FReadOnlyTable = readOnly;
  FRecordSize = FSession.RecordSize();
  // One zeroed buffer of BufferSize() bytes per key slot up to kiSave inclusive; only the four
  // range slots are then initialised.
  FKeyBuffers.assign(kiSave + 1, std::vector<std::uint8_t>(static_cast<std::size_t>(BufferSize()), 0));
  for (TKeyIndex k : {kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd}) InitKeyBuffer(k);
  FScratch.assign(static_cast<std::size_t>(BufferSize()), 0);
  FCursor = TCursor{};
  FRange = TRangeState{};
  // The B-tree's position is not trusted until a seek or FindEntry sets it.
  FTreeStale = true;
  FReadAhead.Clear();
  FReadAhead.SetLifetime(TReadAheadBuffer::DefaultLifetime);
  // Read-ahead batches start at the first size and grow through NoteReadAheadStart as a walk
  // continues.
  FReadAheadBatch = FirstReadAheadBatch;
  // Marks the first fetch after open, so GetRecord reads a single record for it.
  FOpenFetch = true;
  ChooseIndex();
  BuildFieldDefs();
  BuildIndexDefs();
  InternalSetFilter();
}

// Undoes InternalOpenDataSet without throwing. The record lock is released first, while the
// session is still open.
void TUdbDataSet::InternalCloseDataSet() noexcept {
  ReleaseRecordLock();
  FFilter.Drop();
  FSession.Close();
  FOpen = false;
  FKeyBuffers.clear();
  FReadAhead.Clear();
  FCursor = TCursor{};
  FRange = TRangeState{};
  FEditImage.clear();
}

// An address of 0 means no lock is held. Unlock failures are swallowed so the close paths stay
// noexcept, and the lock is marked released either way.
void TUdbDataSet::ReleaseRecordLock() noexcept {
  if (FLockedRecord == 0) return;
  try {
    FSession.UnlockRecord(FLockedRecord);
  } catch (...) {
  }
  FLockedRecord = 0;
}

// Exposes each non-hidden internal field as a field def. FFieldMap[n] holds the internal position
// of the field def at index n, which lets InternalField map FieldNo back. A string reports one
// byte less than FieldSize, so FieldSize 21 gives size 20. Byte types keep FieldSize, and other
// types pass 0.
void TUdbDataSet::BuildFieldDefs() {
  FieldDefs().Clear();
  FFieldMap.clear();
  const TInternalFields& fields = FDef.InternalFields;
  for (int pos = 0; pos < fields.Count(); ++pos) {
    const TInternalFieldItem& f = fields.Items(pos);
    if (f.Hidden) continue;
    int size = 0;
    if (f.DataType() == ftString) size = f.FieldSize - 1;
    if (f.DataType() == ftBytes || f.DataType() == ftVarBytes) size = f.FieldSize;
    FieldDefs().Add(f.FieldName, f.DataType(), size, f.Required);
    FFieldMap.push_back(pos);
  }
}

// Builds public index defs from the non-hidden indexes. Key fields that are hidden or absent from
// the table definition are left out, and lists are ';'-joined. For example, keys Name
// (case-insensitive) and Id (descending) give Fields "Name;Id", CaseInsFields "Name" and
// DescFields "Id", with both flags set.
void TUdbDataSet::BuildIndexDefs() {
  FIndexDefs.clear();
  TIndexManager& indexes = FSession.Indexes();
  for (int i = 0; i < indexes.Count(); ++i) {
    TIndexItem& item = indexes.Item(i);
    if (item.Hidden()) continue;
    TUdbIndexDef def;
    def.Name = item.IndexName();
    def.Primary = item.Def().Primary;
    def.Unique = item.Def().Unique;
    auto append = [](std::string& list, const std::string& name) {
      if (!list.empty()) list += ';';
      list += name;
    };
    for (const TKeyFieldItem& k : item.KeyFields()) {
      if (k.Hidden || !FDef.InternalFields.FindField(k.FieldName)) continue;
      append(def.Fields, k.FieldName);
      if (k.CaseInsensitive) {
        append(def.CaseInsFields, k.FieldName);
        def.CaseInsensitive = true;
      }
      if (k.Descending) {
        append(def.DescFields, k.FieldName);
        def.Descending = true;
      }
    }
    FIndexDefs.push_back(def);
  }
}

// Makes the first non-hidden index current and falls back to item 0 when every index is hidden.
void TUdbDataSet::ChooseIndex() {
  TIndexManager& indexes = FSession.Indexes();
  for (int i = 0; i < indexes.Count(); ++i)
    if (!indexes.Item(i).Hidden()) {
      SetCurrentIndexItem(i);
      return;
    }
  SetCurrentIndexItem(0);
}

// Switching the index invalidates everything tied to the old order. The cursor returns to the
// default before-first state that InternalFirst also uses, and the range, read-ahead, tree
// position and filter candidates are dropped.
void TUdbDataSet::SetCurrentIndexItem(int index) {
  TIndexManager& indexes = FSession.Indexes();
  // SetCurrentIndex finds by name: give it the item's own name, and make
  // sure a duplicate name does not pick an earlier item.
  indexes.SetCurrentIndex(indexes.Item(index).IndexName());
  UDB_ASSERT(indexes.CurrentIndex() == &indexes.Item(index), "Index names are not distinct");
  FCursor = TCursor{};
  FRange = TRangeState{};
  FReadAhead.Clear();
  FTreeStale = true;
  FFilter.Invalidate();  // the filter's candidates follow the current index
}

// Null while the dataset is closed.
TIndexItem* TUdbDataSet::CurrentIndexItem() { return FOpen ? FSession.Indexes().CurrentIndex() : nullptr; }

// Raises IndexNotFound instead of returning null, so callers can hold a reference.
TIndexItem& TUdbDataSet::CheckIndexesPresent() {
  TIndexItem* item = CurrentIndexItem();
  if (!item) UdbRaise(UdbErr::IndexNotFound, "TUdbDataSet.CheckIndexesPresent");
  return *item;
}

std::string TUdbDataSet::CurrentIndexName() const {
  if (!FOpen) return {};
  // const_cast because Indexes() is non-const; only the name is read. An empty string is returned
  // when closed or when no index is current.
  TIndexItem* item = const_cast<TUdbEngineTable&>(FSession).Indexes().CurrentIndex();
  return item ? item->IndexName() : std::string();
}

// Internal tables skip privilege checks. Every requested bit must be granted: asking for
// Insert|Update while holding only Insert raises NoPrivilege.
void TUdbDataSet::CheckPrivilegePresent(TTablePrivileges bits) const {
  if (FDef.InternalTable) return;
  if ((FDef.Privileges() & bits) != bits) UdbRaise(UdbErr::NoPrivilege, "TUdbDataSet.CheckPrivilegePresent");
}

void TUdbDataSet::CheckFieldPrivilegePresent(const TInternalFieldItem& field, TTablePrivileges bits) const {
  if (FDef.InternalTable) return;
  if ((FDef.FieldPrivileges(field.FieldIndex) & bits) != bits)
    UdbRaise(UdbErr::NoPrivilege, "TUdbDataSet.CheckPrivilegePresent", "Field " + field.FieldName);
}

// Blob fields are not checked here. On insert (no edit image), each field needs Insert privilege
// unless it is the auto-inc field or its null-flag byte is zero. On update, a field needs Update
// privilege only when its null flag, its data or, for variable fields, its size marker differs
// from the edit image. An offset of 0 or less counts as unchanged.
void TUdbDataSet::CheckFieldPrivilegesForPost(const std::uint8_t* record, const std::uint8_t* editImage) const {
  if (FDef.InternalTable) return;
  const int autoInc = FDef.InternalFields.AutoIncFieldIndex();
  for (const TInternalFieldItem& f : FDef.InternalFields) {
    if (f.IsBlob()) continue;
    if (editImage == nullptr) {
      if (f.FieldIndex == autoInc || record[f.NullFlagOffset] == 0) continue;
      CheckFieldPrivilegePresent(f, UdbPrivInsert);
      continue;
    }
    const auto same = [&](int offset, int length) {
      return offset <= 0 || std::memcmp(record + offset, editImage + offset, static_cast<std::size_t>(length)) == 0;
    };
    if (same(f.NullFlagOffset, 1) && same(f.DataOffset, f.FieldSize) &&
        (!f.IsVariable || same(f.SizeMarkerOffset, 2)))
      continue;
    CheckFieldPrivilegePresent(f, UdbPrivUpdate);
  }
}

// Called when the table changed under the dataset. It drops the read-ahead, the located shortcut
// and the known range positions, and forces the tree to be repositioned from the cursor's key.
void TUdbDataSet::TableChanged() {
  FReadAhead.Clear();
  FLocated.Valid = false;
  FRange.PositionsKnown = false;
  FTreeStale = true;
}

// File tables read ahead; in-memory tables take no locks, so a record costs
// no more on its own than in a batch.
bool TUdbDataSet::UseReadAhead() const { return FSession.Disk() != nullptr; }

// With several dataset buffers the batch equals the buffer count; otherwise the adaptive batch is
// used, never below 1.
int TUdbDataSet::ReadAheadCount() const {
  return BufferCount() > 1 ? BufferCount() : std::max(FReadAheadBatch, 1);
}

// A continuing walk multiplies the batch by 4, starting from at least the first size and capped at
// MaxReadAheadBatch, so first size F grows to 4F, then 16F, and so on. Any other start resets it
// to F.
void TUdbDataSet::NoteReadAheadStart(bool continuing) {
  FReadAheadBatch = continuing ? std::min(std::max(FReadAheadBatch, FirstReadAheadBatch) * 4, MaxReadAheadBatch)
                               : FirstReadAheadBatch;
}

// The disk manager's change counter for this table, or 0 for an in-memory table with no disk.
std::uint32_t TUdbDataSet::ConnectionTableCounter() const {
  TDiskMgr* disk = FSession.Disk();
  return disk ? disk->KnownTableChangeCounter(FDef.TableID) : 0;
}

// Read-ahead stays usable only while the counter it was filled under still matches.
bool TUdbDataSet::ReadAheadCurrent() {
  if (FReadAhead.Count() == 0) return false;
  if (ConnectionTableCounter() == FReadAheadCounter) return true;
  // Another dataset of this connection changed the table (or saw another
  // connection's change): the records read ahead may be out of date.
  FReadAhead.Clear();
  return false;
}

// ---------------------------------------------------------- record buffers

TRecordBuffer TUdbDataSet::AllocRecordBuffer() {
  // Zero-initialised. It holds the record image followed by the tail with address, position and
  // bookmark flag.
  return new std::uint8_t[static_cast<std::size_t>(BufferSize())]();
}

void TUdbDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

// Writes the address and logical position little-endian, clears one tail byte and flags the buffer
// bfCurrent. Every record placed through this method therefore reads as an ordinary current
// record.
void TUdbDataSet::SetBufferInfo(TRecordBuffer buffer, TUdbAddress address, int position) {
  PutLE32(buffer + AddressOffset(), static_cast<std::uint32_t>(address));
  PutLE32(buffer + PositionOffset(), static_cast<std::uint32_t>(position));
  Tail(buffer)[4] = 0;
  Tail(buffer)[5] = static_cast<std::uint8_t>(bfCurrent);
}

// The address is a little-endian 32-bit value stored directly after the record image.
TUdbAddress TUdbDataSet::BufferAddress(const std::uint8_t* buffer) const {
  return static_cast<TUdbAddress>(GetLE32(buffer + FRecordSize));
}

void TUdbDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(BufferSize()));
}

// The bookmark is 8 bytes: the buffer's address, then the record's sequence bytes at
// RecSequenceOffset. The sequence lets ReadBookmarkedImage tell a reused block from the bookmarked
// record.
TBookmark TUdbDataSet::GetBookmarkData(TRecordBuffer buffer) {
  TBookmark bookmark(8);
  std::memcpy(bookmark.data(), buffer + AddressOffset(), 4);
  std::memcpy(bookmark.data() + 4, buffer + RecSequenceOffset, 4);
  return bookmark;
}

void TUdbDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) {
  // A bookmark of any other size zeroes the address, which ReadImage rejects as no record.
  if (bookmark.size() != 8) {
    PutLE32(buffer + AddressOffset(), 0);
    return;
  }
  std::memcpy(buffer + AddressOffset(), bookmark.data(), 4);
  std::memcpy(buffer + RecSequenceOffset, bookmark.data() + 4, 4);
}

TBookmarkFlag TUdbDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(Tail(buffer)[5]);
}

void TUdbDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  Tail(buffer)[5] = static_cast<std::uint8_t>(flag);
}

// --------------------------------------------------------------- bookmarks

bool TUdbDataSet::ReadImage(TUdbAddress address, std::uint8_t* buffer) {
  // Addresses of 0 or less name no record and are rejected without a read.
  if (address <= 0) return false;
  return FSession.ReadRecord(address, buffer);
}

// Applies the same size and read checks as InternalGotoBookmark, but answers false instead of
// raising. The read runs inside a read access bracket.
bool TUdbDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!FOpen || bookmark.size() != 8) return false;
  const auto address = static_cast<TUdbAddress>(GetLE32(bookmark.data()));
  TAccess access(*this, false);
  const bool valid = ReadBookmarkedImage(address, bookmark);
  access.End();
  return valid;
}

// Reads the record a bookmark names into FScratch. False when the address no
// longer holds that record: another record reused the block, or the address
// lies outside the file (a bookmark kept across a file that shrank).
bool TUdbDataSet::ReadBookmarkedImage(TUdbAddress address, const TBookmark& bookmark) {
  try {
    if (!ReadImage(address, FScratch.data())) return false;
  } catch (const EUdbDatabaseError&) {
    return false;
  }
  // The sequence bytes must match the bookmark's second half; a different record at the same
  // address fails here.
  return std::memcmp(FScratch.data() + RecSequenceOffset, bookmark.data() + 4, 4) == 0;
}

void TUdbDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  static const char* kContext = "TUdbBaseTable.InternalGotoBookmark";
  if (bookmark.size() != 8) UdbRaise(UdbErr::InvalidBookmark, kContext);
  const auto address = static_cast<TUdbAddress>(GetLE32(bookmark.data()));
  TAccess access(*this, false);
  if (!ReadBookmarkedImage(address, bookmark)) UdbRaise(UdbErr::InvalidBookmark, kContext);
  // The cursor's key is rebuilt from the image just read, so navigation continues from the
  // bookmarked record in the current index.
  SetCursorToRecord(address, FScratch.data());
  access.End();
}

// Builds the key at once from the image, unlike CursorOnImage, which defers it.
void TUdbDataSet::SetCursorToRecord(TUdbAddress address, const std::uint8_t* image) {
  TIndexItem& index = CheckIndexesPresent();
  FCursor.State = csOn;
  FCursor.Address = address;
  FCursor.KeyPending = false;
  FCursor.Image.clear();
  FSession.BuildKey(index, image, FCursor.Key);
}

void TUdbDataSet::CursorOn(TUdbAddress address, TIndexKey key) {
  FCursor.State = csOn;
  FCursor.Address = address;
  FCursor.Key = std::move(key);
  FCursor.KeyPending = false;
  FCursor.Image.clear();
}

// Keeps a copy of the image and builds the key only when CursorKey needs it. This saves key builds
// for records that are only passed by.
void TUdbDataSet::CursorOnImage(TUdbAddress address, const std::uint8_t* image) {
  FCursor.State = csOn;
  FCursor.Address = address;
  FCursor.KeyPending = true;
  FCursor.Image.assign(image, image + FRecordSize);
}

// The key is built from the image the cursor's record had when the cursor
// was put on it, so that a record deleted or changed since is still stepped
// over by the entry it had.
const TIndexKey& TUdbDataSet::CursorKey() {
  if (FCursor.KeyPending) {
    FSession.BuildKey(CheckIndexesPresent(), FCursor.Image.data(), FCursor.Key);
    FCursor.KeyPending = false;
    FCursor.Image.clear();
  }
  return FCursor.Key;
}

// A bfCurrent buffer holds the record's own image, so its key is built directly from the buffer.
// For any other flag that record is read from the file, and if it is gone the cursor is reset to
// the before-first state.
void TUdbDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  const TUdbAddress address = BufferAddress(buffer);
  if (GetBookmarkFlag(buffer) == bfCurrent) {
    SetCursorToRecord(address, buffer);
    return;
  }
  // An inserted buffer names the record it was inserted before.
  TAccess access(*this, false);
  if (ReadImage(address, FScratch.data()))
    SetCursorToRecord(address, FScratch.data());
  else
    FCursor = TCursor{};
  access.End();
}

// -------------------------------------------------------------- navigation

void TUdbDataSet::InternalFirst() { FCursor = TCursor{}; }

// Only the state is set. The next prior read searches the tree from the range end or the last
// entry.
void TUdbDataSet::InternalLast() {
  FCursor = TCursor{};
  FCursor.State = csEOF;
}

// Both range tests are false when no range is active.
bool TUdbDataSet::AboveRangeEnd(TBTree& tree, const TIndexKey& entry) const {
  return FRange.Active && tree.CompareKeys(FRange.End, entry.Data.data()) < 0;
}

bool TUdbDataSet::BelowRangeStart(TBTree& tree, const TIndexKey& entry) const {
  return FRange.Active && tree.CompareKeys(FRange.Start, entry.Data.data()) > 0;
}

bool TUdbDataSet::KeyInRange(TBTree& tree, const TIndexKey& entry) const {
  return !AboveRangeEnd(tree, entry) && !BelowRangeStart(tree, entry);
}

// Seeks the first entry at or above the range start, or the index's first entry. After this the
// tree position can be trusted.
bool TUdbDataSet::SeekFirst(TBTree& tree) {
  FTreeStale = false;
  if (FRange.Active) return tree.Search(FRange.Start, stGreaterOrEqual) == SearchFound;
  return tree.First();
}

bool TUdbDataSet::SeekLast(TBTree& tree) {
  FTreeStale = false;
  if (FRange.Active) return tree.Search(FRange.End, stLessOrEqual) == SearchFound;
  return tree.Last();
}

// Reuses the tree's position while it still sits on the cursor's record. Otherwise it looks up the
// exact (key, address) entry, which fails when that record has been deleted or re-keyed.
bool TUdbDataSet::PositionTreeAtCursor(TBTree& tree) {
  if (!FTreeStale && tree.Positioned() && tree.CurrentRecordAddress() == FCursor.Address) return true;
  const bool found = tree.FindEntry(CursorKey(), FCursor.Address);
  FTreeStale = false;
  return found;
}

bool TUdbDataSet::RecordAccepted(TRecordBuffer buffer) {
  // The filter text is checked before the event filter, FilterAccepts.
  if (Filtered() && !RecordPassesFilterText(buffer, BufferAddress(buffer))) return false;
  return FilterAccepts(buffer);
}

// Caches the found record's image, position and table counter, so the gmCurrent read that follows
// can copy it without touching the index.
void TUdbDataSet::SetCursorToLocated(TUdbAddress address, const std::vector<std::uint8_t>& image, TIndexKey key,
                                     int position) {
  CursorOn(address, std::move(key));
  FLocated.Valid = true;
  FLocated.Address = address;
  FLocated.Position = position;
  FLocated.Counter = ConnectionTableCounter();
  FLocated.Image.assign(image.begin(), image.begin() + FRecordSize);
}

// Paths, in order: the located shortcut for gmCurrent; for next or prior, the cursor's read-ahead
// neighbours; otherwise an index or filter-list read under a read access bracket. With doCheck
// false, any exception becomes grError.
TGetResult TUdbDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  try {
    const bool located = FLocated.Valid;
    FLocated.Valid = false;  // good for the read that follows at once only
    if (mode == gmCurrent && located) {
      // The record a locate just found (or a post just stored), read, placed
      // and accepted in its own bracket: taken as it is unless this
      // connection changed the table since.
      if (FCursor.State == csOn && FCursor.Address == FLocated.Address &&
          ConnectionTableCounter() == FLocated.Counter) {
        std::memcpy(buffer, FLocated.Image.data(), static_cast<std::size_t>(FRecordSize));
        SetBufferInfo(buffer, FLocated.Address, FLocated.Position);
        return grOK;
      }
    }
    // Each read-ahead neighbour moves the cursor even if rejected, so the loop keeps stepping from
    // the last one taken.
    if (mode != gmCurrent && FCursor.State == csOn && UseReadAhead() && ReadAheadCurrent()) {
      const bool next = mode == gmNext;
      while (const TReadAheadBuffer::TEntry* e = FReadAhead.Neighbour(FCursor.Address, next)) {
        std::memcpy(buffer, e->Image.data(), static_cast<std::size_t>(FRecordSize));
        SetBufferInfo(buffer, e->Address, e->LogicalPosition);
        if (e->KeyKnown)
          CursorOn(e->Address, e->Key);
        else
          CursorOnImage(e->Address, e->Image.data());
        if (RecordAccepted(buffer)) return grOK;
      }
      if (FReadAhead.EndFollows(FCursor.Address, next)) {
        // The fill saw the end beyond this record: no bracket needed to
        // find it again.
        FCursor = TCursor{};
        if (!next) return grBOF;
        FCursor.State = csEOF;
        return grEOF;
      }
      // Used up in the direction of travel: the caller walks on, so the
      // next fill takes more.
      NoteReadAheadStart(FReadAhead.Fresh() && FReadAhead.IsEnd(FCursor.Address, next));
    } else if (mode != gmCurrent) {
      // A read not served by read-ahead first resets the batch. It then becomes 1 for the first
      // fetch after open, 4 times the first size when starting from BOF or EOF, and otherwise
      // stays at the first size.
      NoteReadAheadStart(false);
      if (FOpenFetch)
        FReadAheadBatch = 1;  // the record an open shows: no walk yet
      else if (FCursor.State != csOn)
        FReadAheadBatch = FirstReadAheadBatch * 4;  // from First or Last a walk is likely
    }
    FOpenFetch = false;
    TAccess access(*this, false);
    const TGetResult result = ReadFromIndex(buffer, mode);
    access.End();
    return result;
  } catch (...) {
    if (doCheck) throw;
    return grError;
  }
}

// gmCurrent re-reads the cursor's record and checks that it is still in the index, in range and
// accepted; otherwise it returns grError. Next and prior first try the filter-text result list,
// then walk the tree. The walk skips entries outside the filter result, dead entries and rejected
// records until one is accepted or the range or index ends.
TGetResult TUdbDataSet::ReadFromIndex(TRecordBuffer buffer, TGetMode mode) {
  TIndexItem& index = CheckIndexesPresent();
  TBTree& tree = index.Tree();
  // Re-evaluates the filter if the table changed, before its result is consulted.
  if (FilterTextActive()) CheckFilterCurrent();
  if (mode == gmCurrent) {
    if (FCursor.State == csBOF) return grBOF;
    if (FCursor.State == csEOF) return grEOF;
    if (!ReadImage(FCursor.Address, buffer)) return grError;
    TIndexKey key;
    // The key comes from the current image, so a changed record is found under its new entry.
    FSession.BuildKey(index, buffer, key);
    FTreeStale = false;
    if (!tree.FindEntry(key, FCursor.Address)) return grError;
    CursorOn(FCursor.Address, tree.CurrentKeyBuf());
    if (!KeyInRange(tree, FCursor.Key)) return grError;
    SetBufferInfo(buffer, FCursor.Address, tree.LogicalPosition());
    return RecordAccepted(buffer) ? grOK : grError;
  }

  const bool next = mode == gmNext;
  if (FilterTextActive()) {
    TGetResult result = grError;
    // Returns false when the cursor's record is not in the result list; navigation then falls back
    // to the index walk below.
    if (ReadFromFilter(buffer, next, result)) return result;
  }
  // Moves the tree one entry from the cursor's record in the direction of
  // travel; a record that is gone is stepped over by its key.
  auto step = [&]() -> bool {
    if (PositionTreeAtCursor(tree)) return next ? tree.Next() : tree.Prior();
    return tree.Search(CursorKey(), next ? stGreater : stLess) == SearchFound;
  };
  bool have;
  if (next) {
    if (FCursor.State == csEOF) return grEOF;
    // From BOF the walk starts at the range start, otherwise it steps from the cursor's record.
    have = FCursor.State == csBOF ? SeekFirst(tree) : step();
  } else {
    if (FCursor.State == csBOF) return grBOF;
    // From EOF the walk starts at the range end, otherwise it steps from the cursor's record.
    have = FCursor.State == csEOF ? SeekLast(tree) : step();
  }
  for (;;) {
    if (have) {
      TIndexKey entry = tree.CurrentKeyBuf();
      if (next ? AboveRangeEnd(tree, entry) : BelowRangeStart(tree, entry)) have = false;
      if (have) {
        const TUdbAddress address = tree.CurrentRecordAddress();
        if (FilterTextActive() && !FFilter.Contains(address)) {
          // Not in the filter's result: step over it without reading it.
          have = next ? tree.Next() : tree.Prior();
          continue;
        }
        if (ReadImage(address, buffer)) {
          SetBufferInfo(buffer, address, tree.LogicalPosition());
          CursorOn(address, std::move(entry));
          // FillReadAhead moves the tree past this record. The step() after a rejection therefore
          // finds the tree off the cursor and relocates by key and address.
          if (UseReadAhead()) FillReadAhead(next, buffer);
          if (RecordAccepted(buffer)) return grOK;
          have = step();
        } else {
          have = next ? tree.Next() : tree.Prior();  // a dead entry: skip it
        }
        continue;
      }
    }
    // No entry is left in this direction: the cursor leaves the records, at EOF going forward and
    // in the before-first state going back.
    FCursor = TCursor{};
    if (next) {
      FCursor.State = csEOF;
      return grEOF;
    }
    return grBOF;
  }
}

// Navigation over a filter text's result list: its records are in the
// current index's order already, with their positions, so the next one is
// the list's next entry (the index itself is not walked).
bool TUdbDataSet::ReadFromFilter(TRecordBuffer buffer, bool next, TGetResult& result) {
  const TUdbRecordRefList& list = FFilter.Result();
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t i = 0;
  if (FCursor.State == csOn) {
    const std::ptrdiff_t at = FFilter.IndexOf(FCursor.Address);
    if (at < 0) return false;  // a record outside the list: placed by its key
    i = next ? at + 1 : at - 1;
  } else if (next) {
    if (FCursor.State == csEOF) {
      result = grEOF;
      return true;
    }
    i = 0;
  } else {
    if (FCursor.State == csBOF) {
      result = grBOF;
      return true;
    }
    i = count - 1;
  }
  // Records gone since the filter ran are skipped. Each record read puts the cursor on it with a
  // deferred key, because the list carries no keys.
  for (; i >= 0 && i < count; i += next ? 1 : -1) {
    const TUdbRecordRef& r = list[static_cast<std::size_t>(i)];
    if (!ReadImage(r.Address, buffer)) continue;  // gone since the filter ran
    SetBufferInfo(buffer, r.Address, r.Position);
    CursorOnImage(r.Address, buffer);
    if (UseReadAhead()) FillFilterReadAhead(next, i, buffer);
    if (RecordAccepted(buffer)) {
      result = grOK;
      return true;
    }
  }
  // Past the list's end: EOF going forward, the before-first state going back.
  FCursor = TCursor{};
  if (next) FCursor.State = csEOF;
  result = next ? grEOF : grBOF;
  return true;
}

// Takes up to ReadAheadCount entries in travel order from list index from, all with deferred keys.
// The end is marked when the next index lies outside the list: with 5 entries, from 2 and want 3
// going forward, entries 2, 3 and 4 are taken, i reaches 5 and the end is marked. A failed read
// stops the fill without marking the end.
void TUdbDataSet::FillFilterReadAhead(bool next, std::ptrdiff_t from, const std::uint8_t* image) {
  const TUdbRecordRefList& list = FFilter.Result();
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  const int want = ReadAheadCount();
  std::vector<TReadAheadBuffer::TEntry> entries;
  TReadAheadBuffer::TEntry first;
  first.Address = list[static_cast<std::size_t>(from)].Address;
  first.LogicalPosition = list[static_cast<std::size_t>(from)].Position;
  first.KeyKnown = false;
  first.Image.assign(image, image + FRecordSize);
  entries.push_back(std::move(first));
  std::ptrdiff_t i = next ? from + 1 : from - 1;
  for (; i >= 0 && i < count && static_cast<int>(entries.size()) < want; i += next ? 1 : -1) {
    TReadAheadBuffer::TEntry e;
    e.Address = list[static_cast<std::size_t>(i)].Address;
    e.LogicalPosition = list[static_cast<std::size_t>(i)].Position;
    e.KeyKnown = false;
    e.Image.resize(static_cast<std::size_t>(FRecordSize));
    if (!ReadImage(e.Address, e.Image.data())) break;
    entries.push_back(std::move(e));
  }
  const bool atEnd = i < 0 || i >= count;
  // The buffer keeps entries in ascending order, hence the reversal when going backward.
  if (!next) std::reverse(entries.begin(), entries.end());
  FReadAhead.Fill(std::move(entries), false);
  if (atEnd) FReadAhead.MarkEnd(next);
  // Stamps the counter, so ReadAheadCurrent can detect later changes.
  FReadAheadCounter = ConnectionTableCounter();
}

// The tree is on the cursor's record, whose image is the first entry.
void TUdbDataSet::FillReadAhead(bool next, const std::uint8_t* image) {
  TBTree& tree = CurrentIndexItem()->Tree();
  const int count = ReadAheadCount();
  std::vector<TReadAheadBuffer::TEntry> entries;
  TReadAheadBuffer::TEntry first;
  first.Address = FCursor.Address;
  first.LogicalPosition = tree.LogicalPosition();
  // Builds any pending cursor key before the tree moves on.
  first.Key = CursorKey();
  first.Image.assign(image, image + FRecordSize);
  const int position = first.LogicalPosition;
  entries.push_back(std::move(first));
  bool atEnd = false;
  while (static_cast<int>(entries.size()) < count) {
    if (!(next ? tree.Next() : tree.Prior())) {
      atEnd = true;
      break;
    }
    TReadAheadBuffer::TEntry e;
    e.Key = tree.CurrentKeyBuf();
    if (next ? AboveRangeEnd(tree, e.Key) : BelowRangeStart(tree, e.Key)) {
      atEnd = true;
      break;
    }
    e.Address = tree.CurrentRecordAddress();
    // Neighbouring entries: the positions count on from the first.
    const int step = static_cast<int>(entries.size());
    e.LogicalPosition = next ? position + step : position - step;
    e.Image.resize(static_cast<std::size_t>(FRecordSize));
    if (!ReadImage(e.Address, e.Image.data())) break;
    entries.push_back(std::move(e));
  }
  if (!next) std::reverse(entries.begin(), entries.end());
  FReadAhead.Fill(std::move(entries));
  if (atEnd) FReadAhead.MarkEnd(next);
  FReadAheadCounter = ConnectionTableCounter();
}

// Drops cached state, so the next read goes to the index and range positions are worked out again.
void TUdbDataSet::InternalRefresh() {
  FReadAhead.Clear();
  FLocated.Valid = false;
  FTreeStale = true;
  FRange.PositionsKnown = false;
}

// --------------------------------------------------------------- field data

const TInternalFieldItem& TUdbDataSet::InternalField(const TField& field) const {
  // FieldNo is 1-based into FFieldMap: FieldNo 2 maps to FFieldMap[1], the internal position of
  // the second visible field. A number outside the map raises InternalError.
  const int n = field.FieldNo();
  if (n < 1 || n > static_cast<int>(FFieldMap.size()))
    UdbRaise(UdbErr::InternalError, "TUdbDataSet.GetFieldData", "Field is not bound: " + field.FieldName());
  return FDef.InternalFields.Items(FFieldMap[static_cast<std::size_t>(n - 1)]);
}

const TInternalFieldItem* TUdbDataSet::InternalFieldByName(const std::string& name) const {
  return FDef.InternalFields.FindField(name);
}

TField* TUdbDataSet::FieldOfInternal(const TInternalFieldItem& item) const {
  TField* field = FindField(item.FieldName);
  // Only data fields count; a field of another kind with the same name gives null.
  return field && field->FieldKind() == fkData ? field : nullptr;
}

bool TUdbDataSet::EditingActive(const std::uint8_t* buffer) {
  // True only for the active buffer while in edit or insert state.
  return (State() == dsEdit || State() == dsInsert) && buffer == ActiveBuffer();
}

bool TUdbDataSet::GetFieldData(TField& field, TFieldData& data) {
  std::uint8_t* buffer = CurrentRecordBuffer();
  if (!buffer || !FOpen) return false;
  const TInternalFieldItem& f = InternalField(field);
  // While editing, a blob with a pending value reports data present only if that value is
  // non-empty, without reading the buffer. Otherwise the native value is read from the buffer.
  if (f.IsBlob() && EditingActive(buffer)) {
    if (const std::vector<std::uint8_t>* pending = FSession.PendingBlob(f.FieldIndex)) return !pending->empty();
  }
  return TUdbEngineTable::GetNative(f, buffer, FRecordSize, data);
}

void TUdbDataSet::SetFieldData(TField& field, const TFieldData* data) {
  std::uint8_t* buffer = CurrentRecordBuffer();
  // Raises NotEditing when there is no current buffer or the dataset is closed.
  if (!buffer || !FOpen) DatabaseError(msg::NotEditing);
  const TInternalFieldItem& f = InternalField(field);
  // Blob values go through CommitBlob with FStoringFieldData set for the duration of the call. The
  // scope guard clears it even if CommitBlob throws, and a null data pointer commits an empty
  // blob.
  if (f.IsBlob()) {
    FStoringFieldData = true;
    base::TScopeExit stored([this] { FStoringFieldData = false; });
    CommitBlob(field, data ? *data : std::vector<std::uint8_t>());
    return;
  }
  TUdbEngineTable::SetNative(f, buffer, FRecordSize, data);
}

base::TVariant TUdbDataSet::ImageValue(const TInternalFieldItem& f, const std::uint8_t* image) {
  if (!f.IsBlob()) return TUdbEngineTable::GetVariant(f, image, FRecordSize);
  // A zero-length blob gives an empty variant. Memo types turn the bytes into a string, and other
  // blobs stay as bytes.
  if (TUdbEngineTable::BlobLength(f, image, FRecordSize) == 0) return {};
  std::vector<std::uint8_t> bytes = ReadBlobValue(f, image);
  if (f.DataType() == ftMemo || f.DataType() == ftFmtMemo)
    return base::TVariant(std::string(bytes.begin(), bytes.end()));
  return base::TVariant(std::move(bytes));
}

// ---------------------------------------------------------------- filtering

void TUdbDataSet::InternalSetFilter() {
  // Turning filtering off or giving no text drops the filter. The same text and options as the
  // active filter re-evaluate it under the current change counter; anything else rebuilds it. A
  // failed rebuild marks the tree stale and raises InvalidFilter with the evaluator's message.
  if (!FOpen) return;
  if (!Filtered() || Filter().empty()) {
    FFilter.Drop();
    return;
  }
  TAccess access(*this, false);
  const std::uint32_t counter = TUdbDataSetFilter::TableChangeCounter(FSession);
  if (FFilter.Active() && FFilter.FilterText() == Filter() && FFilter.FilterOptions() == FilterOptions()) {
    FFilter.Reevaluate(counter);  // unchanged: refresh it
  } else if (!FFilter.Apply(*this, FDef.TableName, Filter(), FilterOptions(), counter)) {
    const std::string message = FFilter.ErrorText();
    FTreeStale = true;
    UdbRaise(UdbErr::InvalidFilter, "TUdbDataSet.InternalSetFilter", message);
  }
  FTreeStale = true;  // the evaluator moved the index cursors
  access.End();
}

// Re-evaluates only when the table's change counter has moved since the last evaluation.
void TUdbDataSet::CheckFilterCurrent() {
  const std::uint32_t counter = TUdbDataSetFilter::TableChangeCounter(FSession);
  if (!FFilter.NeedsReevaluation(counter)) return;
  FFilter.Reevaluate(counter);
  FTreeStale = true;
}

// The image is unused: membership is decided by address.
bool TUdbDataSet::RecordPassesFilterText(const std::uint8_t*, TUdbAddress address) {
  if (!FilterTextActive()) return true;
  CheckFilterCurrent();
  return FFilter.Contains(address);
}

void TUdbDataSet::FilterCandidates(TUdbRecordRefList& list) {
  // Lists each entry of the range, or of the whole index, in index order with its logical
  // position: a range starting at position 7 gives 7, 8, 9 and so on. The walk leaves the tree
  // elsewhere, so it is marked stale.
  TBTree& tree = CheckIndexesPresent().Tree();
  // Neighbouring entries: the positions count on from the first (computing
  // each from the root would cost a walk up the tree per entry).
  int position = 0;
  bool first = true;
  for (bool ok = SeekFirst(tree); ok; ok = tree.Next()) {
    if (FRange.Active && AboveRangeEnd(tree, tree.CurrentKeyBuf())) break;
    position = first ? tree.LogicalPosition() : position + 1;
    first = false;
    list.push_back({tree.CurrentRecordAddress(), position});
  }
  FTreeStale = true;
}

// Each record's entry in the current index is found by the key its record
// builds: O(depth) per record instead of a walk of the whole index.
int TUdbDataSet::FilterDirectCount() {
  // Returns -1 while a range is active, since the tree's count would include records outside it.
  if (FRange.Active) return -1;
  return CheckIndexesPresent().Tree().RecordCount();
}

bool TUdbDataSet::FilterPositions(TUdbRecordRefList& list) {
  if (FRange.Active) return false;
  TIndexItem& index = CheckIndexesPresent();
  TBTree& tree = index.Tree();
  FTreeStale = true;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(BufferSize()), 0);
  TIndexKey key;
  // Works on a copy, so list is left untouched when any record is unreadable or has no entry, and
  // false is returned.
  TUdbRecordRefList placed = list;
  for (TUdbRecordRef& r : placed) {
    if (!ReadImage(r.Address, image.data())) return false;
    FSession.BuildKey(index, image.data(), key);
    if (!tree.FindEntry(key, r.Address)) return false;
    r.Position = tree.LogicalPosition();
  }
  list = std::move(placed);
  return true;
}

// The records are sorted by the keys their images build, as the index
// orders its entries (equal keys by record address): a few key comparisons
// per record instead of a search from the root and its position.
bool TUdbDataSet::FilterOrder(TUdbRecordRefList& list) {
  if (FRange.Active) return false;
  TIndexItem& index = CheckIndexesPresent();
  TBTree& tree = index.Tree();
  std::vector<std::uint8_t> image(static_cast<std::size_t>(BufferSize()), 0);
  struct TKeyed {
    TIndexKey Key;
    TUdbAddress Address;
  };
  std::vector<TKeyed> keyed(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!ReadImage(list[i].Address, image.data())) return false;
    FSession.BuildKey(index, image.data(), keyed[i].Key);
    keyed[i].Address = list[i].Address;
  }
  std::sort(keyed.begin(), keyed.end(), [&tree](const TKeyed& a, const TKeyed& b) {
    const int c = tree.CompareKeys(a.Key, b.Key.Data.data());
    return c != 0 ? c < 0 : a.Address < b.Address;
  });
  // Positions are set to 0; this path orders the records but does not compute positions.
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = {keyed[i].Address, 0};
  return true;
}

bool TUdbDataSet::FilterRecordEvent(const std::uint8_t* image, TUdbAddress address) {
  // Runs the event filter on a temporary buffer whose image and tail are set up like a fetched
  // record, with position 0.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(BufferSize()), 0);
  std::memcpy(buffer.data(), image, static_cast<std::size_t>(FRecordSize));
  SetBufferInfo(buffer.data(), address, 0);
  return FilterAccepts(buffer.data());
}

void TUdbDataSet::FilterChanged(TFilterChange) {
  // Drops the read-ahead, which may hold records the new filter rejects, then reapplies the
  // filter.
  FReadAhead.Clear();
  InternalSetFilter();
}

}  // namespace udb
