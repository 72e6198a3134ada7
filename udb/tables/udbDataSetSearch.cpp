// TUdbDataSet: key buffers, find key / nearest, ranges, record count and
// number, and the index-assisted record search behind Locate and Lookup.
#include <algorithm>
#include <cstring>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/tables/udbDataSet.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

namespace {

// Lets LocateRecord turn a non-null search value for a date, time or date-time key field into a
// date-time variant before the key is built.
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// Keeps the tree on (entry, address) after code that may have moved it.
void Reposition(TBTree& tree, const TIndexKey& entry, TUdbAddress address) {
  // The search is skipped while the tree still sits on the address, so FindEntry runs only when
  // something moved the tree. The scan loops call this before tree.Next(), so Next continues from
  // the entry that was just read.
  if (!tree.Positioned() || tree.CurrentRecordAddress() != address) tree.FindEntry(entry, address);
}

}  // namespace

// -------------------------------------------------------------- key buffers

TRecordBuffer TUdbDataSet::KeyBuffer(TKeyIndex index) {
  // Returns null while the dataset is closed or before key buffers exist. Otherwise the enum value
  // of index picks the buffer directly.
  if (!FOpen || FKeyBuffers.empty()) return nullptr;
  return FKeyBuffers[static_cast<std::size_t>(index)].data();
}

// Zeroes the buffer. Range start buffers then get RecFlagLowest and range end buffers get
// RecFlagHighest in every field's null-flag byte. This way a bound left unset sorts below or above
// every stored value. Any other buffer keeps only the zero fill.
void TUdbDataSet::InitKeyBuffer(TKeyIndex index) {
  if (FKeyBuffers.empty()) return;
  std::vector<std::uint8_t>& buffer = FKeyBuffers[static_cast<std::size_t>(index)];
  std::fill(buffer.begin(), buffer.end(), 0);
  std::uint8_t flag = RecFlagNull;
  if (index == kiRangeStart || index == kiCurRangeStart) flag = RecFlagLowest;
  if (index == kiRangeEnd || index == kiCurRangeEnd) flag = RecFlagHighest;
  if (flag == RecFlagNull) return;
  for (const TInternalFieldItem& f : FDef.InternalFields) buffer[static_cast<std::size_t>(f.NullFlagOffset)] = flag;
}

// Replaces the target buffer's whole contents. InternalApplyRange uses this to keep the applied
// bounds apart from the editable range buffers.
void TUdbDataSet::CopyKeyBuffer(TKeyIndex from, TKeyIndex to) {
  if (FKeyBuffers.empty()) return;
  FKeyBuffers[static_cast<std::size_t>(to)] = FKeyBuffers[static_cast<std::size_t>(from)];
}

// Returns the current index's leading key fields, in key order. It stops at the first hidden key
// field, or at the first one with no matching data field. The result is empty when there is no
// current index.
std::vector<TField*> TUdbDataSet::GetKeyFields() {
  std::vector<TField*> fields;
  TIndexItem* item = CurrentIndexItem();
  if (!item) return fields;
  for (const TKeyFieldItem& k : item->KeyFields()) {
    if (k.Hidden) break;
    TField* field = FindField(k.FieldName);
    if (!field || field->FieldKind() != fkData) break;
    fields.push_back(field);
  }
  return fields;
}

// Builds the key for the index that CheckIndexesPresent returns from the raw record image held in
// the chosen key buffer.
TIndexKey TUdbDataSet::KeyFromBuffer(TKeyIndex index) {
  TIndexKey key;
  FSession.BuildKey(CheckIndexesPresent(), FKeyBuffers[static_cast<std::size_t>(index)].data(), key);
  return key;
}

// ----------------------------------------------------------- find key, nearest

bool TUdbDataSet::InternalGotoKey(bool nearest) {
  // The exact path succeeds only if the found entry lies inside the range, its record image can be
  // read, and RecordAccepted passes it. Otherwise it returns false and leaves the cursor
  // untouched. The nearest path always returns true, after placing or resetting the cursor.
  TAccess access(*this, false);
  TBTree& tree = CheckIndexesPresent().Tree();
  const TIndexKey key = KeyFromBuffer(kiLookup);
  // The partial modifier compares only the first FieldCount key fields. For example, with
  // FieldCount 1, a lookup of Id 6 matches the first entry whose leading field is 6, whatever the
  // later fields hold.
  const TSearchModifier modifier{true, KeyInfo(kiLookup).FieldCount};
  FTreeStale = false;
  if (!nearest) {
    if (tree.Search(key, stEqual, modifier) != SearchFound) return false;
    TIndexKey entry = tree.CurrentKeyBuf();
    const TUdbAddress address = tree.CurrentRecordAddress();
    if (!KeyInRange(tree, entry) || !ReadImage(address, FScratch.data())) return false;
    SetBufferInfo(FScratch.data(), address, 0);
    if (!RecordAccepted(FScratch.data())) return false;
    CursorOn(address, std::move(entry));
    access.End();
    return true;
  }
  // The cursor is reset before the search. If the entry found lies below the range start, nothing
  // more is set, and the reset cursor makes browsing begin at the range start.
  FCursor = TCursor{};
  if (tree.Search(key, stGreaterOrEqual, modifier) != SearchFound) {
    FCursor.State = csEOF;
  } else {
    TIndexKey entry = tree.CurrentKeyBuf();
    if (AboveRangeEnd(tree, entry)) {
      FCursor.State = csEOF;
    } else if (!BelowRangeStart(tree, entry)) {
      CursorOn(tree.CurrentRecordAddress(), std::move(entry));
    }  // below the range: from its start
  }
  access.End();
  return true;
}

// ------------------------------------------------------------------- ranges

bool TUdbDataSet::SetKeyRange(bool active, const TIndexKey& start, const TIndexKey& end) {
  // Read-ahead records may lie outside the new bounds, so they are dropped first.
  FReadAhead.Clear();
  FFilter.Invalidate();  // the filter's candidates are the range's records
  // Cancelling reports a change only if a range was active. Setting a range returns false when
  // identical start and end data and marks were already active.
  if (!active) {
    if (!FRange.Active) return false;
    FRange = TRangeState{};
    return true;
  }
  const bool same = FRange.Active && FRange.Start.Data == start.Data && FRange.Start.Marks == start.Marks &&
                    FRange.End.Data == end.Data && FRange.End.Marks == end.Marks;
  FRange.Active = true;
  FRange.Start = start;
  FRange.End = end;
  // Cached positions belong to the old bounds, so ComputeRangePositions must search again.
  FRange.PositionsKnown = false;
  return !same;
}

bool TUdbDataSet::InternalApplyRange() {
  // Example: with a two-field index and one start field given, Marks[1] of the start key becomes
  // kmLowest, and the end key's Marks[1] becomes kmHighest. Id 3..7 then covers every second-field
  // value. With a field count of 0 the loops never run, and the key keeps what the buffer held.
  TIndexKey start = KeyFromBuffer(kiRangeStart);
  TIndexKey end = KeyFromBuffer(kiRangeEnd);
  // Key fields beyond the given count leave that side open.
  const int fieldCount = CheckIndexesPresent().Tree().KeyFieldCount();
  for (int i = std::max(0, KeyInfo(kiRangeStart).FieldCount); KeyInfo(kiRangeStart).FieldCount > 0 && i < fieldCount; ++i)
    start.Marks[static_cast<std::size_t>(i)] = kmLowest;
  for (int i = std::max(0, KeyInfo(kiRangeEnd).FieldCount); KeyInfo(kiRangeEnd).FieldCount > 0 && i < fieldCount; ++i)
    end.Marks[static_cast<std::size_t>(i)] = kmHighest;
  // The current-range buffers keep the applied bounds, so later edits to the
  // kiRangeStart/kiRangeEnd buffers do not change them.
  CopyKeyBuffer(kiRangeStart, kiCurRangeStart);
  CopyKeyBuffer(kiRangeEnd, kiCurRangeEnd);
  return SetKeyRange(true, start, end);
}

bool TUdbDataSet::InternalCancelRange() {
  // Current-range buffers go back to their lowest/highest flag fill before the range is dropped.
  InitKeyBuffer(kiCurRangeStart);
  InitKeyBuffer(kiCurRangeEnd);
  return SetKeyRange(false, TIndexKey{}, TIndexKey{});
}

// Caches the 1-based logical positions of the first and last entries inside the range. For
// example, with Ids 1..10 and range 3..7, first is 3 and last is 7, so RecordCount gives 7-3+1 =
// 5. RecNo for Id 6 is 6-(3-1) = 4.
void TUdbDataSet::ComputeRangePositions(TBTree& tree) {
  if (!FRange.Active || FRange.PositionsKnown) return;
  FRange.StartPos = 1;
  // StartPos 1 with EndPos 0 makes EndPos-StartPos+1 equal 0 for an empty range.
  FRange.EndPos = 0;  // empty
  // The AboveRangeEnd test catches the case where the first entry at or after the start is already
  // past the end. In that case the range holds nothing.
  if (tree.Search(FRange.Start, stGreaterOrEqual) == SearchFound && !AboveRangeEnd(tree, tree.CurrentKeyBuf())) {
    const int first = tree.LogicalPosition();
    if (tree.Search(FRange.End, stLessOrEqual) == SearchFound) {
      const int last = tree.LogicalPosition();
      // The last >= first check keeps the empty default when the end search lands before the first
      // entry.
      if (last >= first) {
        FRange.StartPos = first;
        FRange.EndPos = last;
      }
    }
  }
  FRange.PositionsKnown = true;
}

// ------------------------------------------------------ count and position

int TUdbDataSet::RecordCount() {
  // There are four ways to count. Filter text without an OnFilterRecord handler counts the result
  // list. Any other filter scans every entry from the range start to the range end, testing each
  // record. A plain range uses the cached positions. Otherwise the tree's own count is used.
  CheckActive();
  TAccess access(*this, false);
  TBTree& tree = CheckIndexesPresent().Tree();
  int count = 0;
  if (FilterTextActive() && !OnFilterRecord()) {
    // The result list holds exactly the records the filter text accepts.
    CheckFilterCurrent();
    count = static_cast<int>(FFilter.Result().size());
  } else if (Filtered()) {
    // The scan reads into its own buffer, so the active record buffers are left untouched.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(BufferSize()), 0);
    for (bool ok = SeekFirst(tree); ok; ok = tree.Next()) {
      const TIndexKey entry = tree.CurrentKeyBuf();
      if (AboveRangeEnd(tree, entry)) break;
      const TUdbAddress address = tree.CurrentRecordAddress();
      // A record whose image cannot be read is not counted.
      if (!ReadImage(address, buffer.data())) continue;
      SetBufferInfo(buffer.data(), address, 0);
      if (RecordAccepted(buffer.data())) ++count;
      Reposition(tree, entry, address);
    }
  } else if (FRange.Active) {
    ComputeRangePositions(tree);
    count = FRange.EndPos - FRange.StartPos + 1;
  } else {
    count = tree.RecordCount();
  }
  FTreeStale = false;
  access.End();
  // The result is clamped at 0, in case a count ever comes out negative.
  return std::max(count, 0);
}

int TUdbDataSet::RecNo() {
  CheckActive();
  TRecordBuffer buffer = ActiveBuffer();
  // Returns -1 with no active buffer, while inserting, or when the buffer is not the current
  // bookmark.
  if (!buffer || State() == dsInsert || GetBookmarkFlag(buffer) != bfCurrent) return -1;
  // In edit state the key is built from FEditImage whenever that holds data.
  const std::uint8_t* image = State() == dsEdit && !FEditImage.empty() ? FEditImage.data() : buffer;
  const TUdbAddress address = BufferAddress(buffer);
  TAccess access(*this, false);
  TIndexItem& index = CheckIndexesPresent();
  TBTree& tree = index.Tree();
  int recNo = -1;
  if (FilterTextActive() && !OnFilterRecord()) {
    // The result list holds exactly the accepted records, in index order.
    CheckFilterCurrent();
    const std::ptrdiff_t at = FFilter.IndexOf(address);
    // The list index is 0-based, so a record at list position 0 is record number 1.
    recNo = at >= 0 ? static_cast<int>(at) + 1 : -1;
  } else if (Filtered()) {
    std::vector<std::uint8_t> scan(static_cast<std::size_t>(BufferSize()), 0);
    int n = 0;
    for (bool ok = SeekFirst(tree); ok; ok = tree.Next()) {
      const TIndexKey entry = tree.CurrentKeyBuf();
      if (AboveRangeEnd(tree, entry)) break;
      const TUdbAddress at = tree.CurrentRecordAddress();
      if (!ReadImage(at, scan.data())) continue;
      SetBufferInfo(scan.data(), at, 0);
      const bool accepted = RecordAccepted(scan.data());
      Reposition(tree, entry, at);
      if (accepted) ++n;
      if (at == address) {
        // When the record is reached but rejected by the filter, the result is -1, not the count
        // so far.
        recNo = accepted ? n : -1;
        break;
      }
    }
  } else {
    TIndexKey key;
    FSession.BuildKey(index, image, key);
    // FindEntry matches the address as well as the key, so among duplicate keys it lands on this
    // very record.
    if (tree.FindEntry(key, address)) {
      recNo = tree.LogicalPosition();
      if (FRange.Active) {
        ComputeRangePositions(tree);
        recNo -= FRange.StartPos - 1;
      }
    }
  }
  FTreeStale = false;
  access.End();
  return recNo;
}

void TUdbDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Numbers below 1 are ignored. A number past the last record also returns without moving or
  // scrolling.
  if (recNo < 1) return;
  bool found = false;
  // A non-zero value here marks the filter-list path, whose cursor is set from the image read into
  // FScratch and not from the tree.
  TUdbAddress listed = 0;  // the record taken from the filter's result list
  {
    TAccess access(*this, false);
    TBTree& tree = CheckIndexesPresent().Tree();
    FTreeStale = false;
    if (FilterTextActive() && !OnFilterRecord()) {
      CheckFilterCurrent();
      const TUdbRecordRefList& list = FFilter.Result();
      if (recNo > static_cast<int>(list.size())) return;
      listed = list[static_cast<std::size_t>(recNo - 1)].Address;
      found = ReadImage(listed, FScratch.data());
    } else if (Filtered()) {
      std::vector<std::uint8_t> scan(static_cast<std::size_t>(BufferSize()), 0);
      int n = 0;
      for (bool ok = SeekFirst(tree); ok; ok = tree.Next()) {
        const TIndexKey entry = tree.CurrentKeyBuf();
        if (AboveRangeEnd(tree, entry)) break;
        const TUdbAddress at = tree.CurrentRecordAddress();
        if (!ReadImage(at, scan.data())) continue;
        SetBufferInfo(scan.data(), at, 0);
        const bool accepted = RecordAccepted(scan.data());
        Reposition(tree, entry, at);
        if (accepted && ++n == recNo) {
          found = true;  // the tree stays on it
          break;
        }
      }
    } else {
      int target = recNo;
      if (FRange.Active) {
        ComputeRangePositions(tree);
        // Example: with range 3..7 and recNo 2, target becomes 2+3-1 = 4, which is the entry for
        // Id 4.
        target += FRange.StartPos - 1;
        if (target > FRange.EndPos) return;
      }
      found = tree.GotoPosition(target);
    }
    if (found) {
      // DoBeforeScroll runs before the cursor moves. Resync and DoAfterScroll run only after the
      // access block has ended.
      DoBeforeScroll();
      if (listed != 0)
        CursorOnImage(listed, FScratch.data());
      else
        CursorOn(tree.CurrentRecordAddress(), tree.CurrentKeyBuf());
    }
    access.End();
  }
  if (!found) return;
  Resync(rmCenter);
  DoAfterScroll();
}

// ------------------------------------------------------------------ locate

bool TUdbDataSet::ValueMatches(const TInternalFieldItem& item, const std::uint8_t* image,
                               const base::TVariant& value, TLocateOptions options) {
  // Compares one field in the record image with the variant. The case option and the index
  // manager's compare function decide equality.
  return TUdbEngineTable::ValueEquals(item, image, FRecordSize, value, (options & loCaseInsensitive) != 0,
                                      FSession.Indexes().CompareFunc());
}

bool TUdbDataSet::LocateRecord(const std::vector<TField*>& fields, const std::vector<base::TVariant>& values,
                               TLocateOptions options, std::vector<std::uint8_t>& image,
                               TUdbAddress& address, TIndexKey* currentKey, int* position) {
  // Every search field needs exactly one value. Blob fields cannot be searched and raise an error.
  if (fields.size() != values.size()) DatabaseError(msg::KeyValueCount);
  std::vector<const TInternalFieldItem*> items;
  for (TField* field : fields) {
    const TInternalFieldItem& item = InternalField(*field);
    if (item.IsBlob()) UdbRaise(UdbErr::InvalidFieldType, "TUdbBaseTable.LocateRecord", field->FieldName());
    items.push_back(&item);
  }

  // The index whose leading key fields cover most search fields; an index
  // whose fields are exactly the search fields wins a tie. With the
  // case-insensitive option a string field counts only for a key field that
  // ignores case.
  TIndexManager& indexes = FSession.Indexes();
  // Example: searching Name with loCaseInsensitive matches ixName only if its Name key field
  // ignores case. A search on Id alone, over an index keyed only by Id, is exact. If no index
  // matches any field, best stays null and the whole current index is scanned from First.
  TIndexItem* best = nullptr;
  std::vector<int> bestOrder;  // search field of each leading key field
  bool bestExact = false;
  for (int i = 0; i < indexes.Count(); ++i) {
    TIndexItem& candidate = indexes.Item(i);
    if (candidate.Hidden()) continue;
    std::vector<bool> used(items.size(), false);
    std::vector<int> order;
    int visibleKeys = 0;
    bool stopped = false;
    for (const TKeyFieldItem& k : candidate.KeyFields()) {
      if (!k.Hidden) ++visibleKeys;
      // After the first key field that matches no search field, the loop only counts visible keys.
      // Order therefore holds just the matched leading prefix.
      if (stopped) continue;
      int match = -1;
      for (std::size_t j = 0; j < items.size() && match < 0; ++j) {
        if (used[j] || !base::SameText(items[j]->FieldName, k.FieldName)) continue;
        if ((options & loCaseInsensitive) && items[j]->DataType() == ftString && !k.CaseInsensitive) continue;
        match = static_cast<int>(j);
      }
      if (match < 0) {
        stopped = true;
        continue;
      }
      used[static_cast<std::size_t>(match)] = true;
      order.push_back(match);
    }
    // Exact means every search field was matched and the index has exactly that many visible key
    // fields.
    const bool exact = order.size() == items.size() && visibleKeys == static_cast<int>(items.size());
    // More matched fields always wins. An equal count replaces the best only when the new index is
    // exact and the old one was not. Otherwise the earlier index keeps the tie.
    if (order.size() > bestOrder.size() || (!order.empty() && order.size() == bestOrder.size() && exact && !bestExact)) {
      best = &candidate;
      bestOrder = order;
      bestExact = exact;
    }
  }
  TIndexItem& current = CheckIndexesPresent();
  if (!best) best = &current;
  TBTree& tree = best->Tree();
  TBTree& currentTree = current.Tree();
  const int m = static_cast<int>(bestOrder.size());
  TIndexKey key;
  if (m > 0) {
    std::vector<base::TVariant> keyValues;
    for (int k = 0; k < m; ++k) {
      const base::TVariant& v = values[static_cast<std::size_t>(bestOrder[static_cast<std::size_t>(k)])];
      const TFieldType type = best->KeyFields()[static_cast<std::size_t>(k)].DataType;
      // Null values pass through unchanged.
      keyValues.push_back(!v.IsNull() && IsDateType(type) ? base::TVariant::FromDateTime(v.AsDateTime()) : v);
    }
    tree.ConstructKeyBufFromVariants(keyValues, key);
  }

  TAccess access(*this, false);
  std::vector<std::uint8_t> scan(static_cast<std::size_t>(BufferSize()), 0);
  FTreeStale = false;
  // The partial search and the break on CompareCurrentKey limit the scan to entries whose first m
  // key fields equal the search prefix. Each record is still checked on all search fields, because
  // fields outside the index and case rules need the full comparison.
  bool ok = m == 0 ? tree.First() : tree.Search(key, stEqual, TSearchModifier{true, m}) == SearchFound;
  while (ok) {
    if (m > 0 && tree.CompareCurrentKey(key, m) != 0) break;
    const TIndexKey entry = tree.CurrentKeyBuf();
    const TUdbAddress at = tree.CurrentRecordAddress();
    if (ReadImage(at, scan.data())) {
      bool match = true;
      for (std::size_t j = 0; j < items.size() && match; ++j)
        match = ValueMatches(*items[j], scan.data(), values[j], options);
      // The range belongs to the current index. When another index is used for the search, the
      // record's key in the current index is built and tested against the range.
      if (match && FRange.Active) {
        TIndexKey own;
        FSession.BuildKey(current, scan.data(), own);
        match = KeyInRange(currentTree, own);
      }
      if (match) {
        SetBufferInfo(scan.data(), at, 0);
        match = RecordAccepted(scan.data());
        // RecordAccepted may move the tree, so Reposition brings it back before tree.Next().
        Reposition(tree, entry, at);
      }
      if (match) {
        // Only the first FRecordSize bytes of the scan buffer are handed back.
        image.assign(scan.begin(), scan.begin() + FRecordSize);
        address = at;
        // Position stays 0 if the record's entry cannot be found in the current tree. The search
        // index's entry and position are reused only when it is the current index.
        if (currentKey && position) {
          *position = 0;
          if (best == &current) {
            *currentKey = entry;
            *position = tree.LogicalPosition();
          } else {
            FSession.BuildKey(current, scan.data(), *currentKey);
            if (currentTree.FindEntry(*currentKey, at)) *position = currentTree.LogicalPosition();
          }
        }
        access.End();
        return true;
      }
    }
    ok = tree.Next();
  }
  access.End();
  return false;
}

}  // namespace udb
