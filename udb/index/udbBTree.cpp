/*
 * Keeps an on-disk B+ tree index of fixed-length key entries, with nodes stored as blocks in a
 * TBaseIOInterface. Keys are packed from record buffers or variants into one layout: an entry
 * header (length, count, address), a bitmap of fields that have a value, then the packed field
 * values. A search fills FPath, one node per level from root to leaf, each with a cursor; Next,
 * Prior and position lookups then walk that path, and leaves are also chained both ways. Each
 * interior entry holds its child's first key, the child's subtree record count and the child's
 * address, which gives records a 1-based logical position. SetKeyFields, a compare function and
 * Open must come before use, with SetRoot or a stored root; inserts split upward, deletes merge or
 * share and collapse the root.
 */
#include "udb/index/udbBTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbIOInterface.h"

#define UDB_UNIT "udbIndexUnit"

namespace udb {

namespace {

// Error code passed with every UdbRaise in this file.
constexpr int kInternalError = 0x2185;

// Three-way compare built only on operator<; for doubles a NaN gives 0 against anything, since
// both tests are false.
template <typename T>
int Cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Saturates a 64-bit value into T's range before narrowing, e.g. 70000 as int16_t gives 32767 and
// -5 as uint16_t gives 0.
template <typename T>
T Clamp(std::int64_t v) {
  return static_cast<T>(std::clamp<std::int64_t>(v, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

}  // namespace

// True when any field carries a lowest or highest range mark instead of a value.
bool TIndexKey::HasMarks() const {
  return std::any_of(Marks.begin(), Marks.end(), [](TKeyMark m) { return m != kmNone; });
}

namespace {
// Bytes a key value of `type` takes besides a string's own bytes; 0 for a
// type that cannot be a key field.
int CoreSizeOf(TFieldType type) {
  if (type == ftString) return 2;  // the length before the bytes
  if (type == ftBCD) return 8;
  // Other types take their fixed size; 0 means the type cannot be a key field.
  return FixedValueSize(type);
}
}  // namespace

// Same as CoreSizeOf but throws instead of returning 0, so callers never add a zero size.
int KeyCoreDataSize(TFieldType type) {
  const int size = CoreSizeOf(type);
  if (size == 0)
    throw EUdbException("Error in setting CoreDataSize - field type not found: " +
                        std::string(FieldTypeName(type)));
  return size;
}

bool IsKeyFieldType(TFieldType type) { return CoreSizeOf(type) > 0; }

// The bitmap has one bit per field in fields/8+1 bytes: 3 fields take 1 byte, 8 take 2. Every
// entry is sized for the widest possible key: header, bitmap, each field's core size and, for
// strings, FieldSize bytes. For example an integer plus a 20-byte string gives EntryKeyOffset + 1
// + 4 + 2 + 20.
void ComputeKeySizes(const TKeyFields& fields, int& keyDataOffset, int& maximumKeySize) {
  keyDataOffset = static_cast<int>(fields.size()) / 8 + 1;
  int size = EntryKeyOffset + keyDataOffset;
  for (const TKeyFieldItem& f : fields) {
    size += KeyCoreDataSize(f.DataType);
    if (f.DataType == ftString) size += f.FieldSize;
  }
  maximumKeySize = size;
}

// ---------------------------------------------------------------------------
// configuration

void TBTree::SetKeyFields(const TKeyFields& fields) {
  UDB_ASSERT(fields.size() <= MaxIndexKeyFields, "Too many key fields for an index");
  // Computed into locals first, so the members stay unchanged if an unsupported field type throws.
  int kdo = 0, mks = 0;
  ComputeKeySizes(fields, kdo, mks);
  FKeyFields = fields;
  FKeyDataOffset = kdo;
  FMaximumKeySize = mks;
}

void TBTree::Open(TBaseIOInterface* store) {
  UDB_ASSERT(store != nullptr, "BTree opened without an index store");
  if (FCompare == nullptr) UdbRaise(kInternalError, "TBTree.Open", "No sort order function assigned");
  // A node must hold at least three maximum-size entries plus its header, and a key must have room
  // past the entry header.
  if (FMaximumKeySize <= EntryKeyOffset || 3 * FMaximumKeySize + NodeHeaderSize > FNodeSize)
    UdbRaise(kInternalError, "TBTree.Open", "KeySize out of range");
  FStore = store;
  FPath.clear();
  // Builds at least one level even before SetRoot supplies a depth.
  EnsurePath(std::max(FDepth, 1));
  DropCursor();
}

void TBTree::Close() {
  FStore = nullptr;
  FPath.clear();
  FPositioned = false;
}

// The depth is clamped to at least 1; the path is only grown when a store is open, otherwise Open
// grows it.
void TBTree::SetRoot(TUdbAddress root, int depth) {
  // The depth comes from the table header: a damaged one is an engine error.
  if (depth > MaxIndexDepth) UdbRaise(kInternalError, "TBTree.SetRoot", "Index depth out of range");
  FRoot = root;
  FDepth = std::max(depth, 1);
  if (FStore) EnsurePath(FDepth);
  DropCursor();
}

// Writes a zeroed node with only the leaf flag set: an empty leaf with no entries, usable as a new
// tree's root.
TUdbAddress TBTree::CreateRoot(TBaseIOInterface& store, int nodeSize) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(nodeSize), 0);
  PutLE32(block.data() + NodeLeafFlagOffset, 1);
  TUdbAddress a = store.AllocateNewAddress(static_cast<std::uint32_t>(nodeSize), block.data());
  store.WriteBlock(a, static_cast<std::uint32_t>(nodeSize), block.data());
  return a;
}

void TBTree::CheckReady(const char* context) const {
  UDB_ASSERT(FStore != nullptr, "BTree used before Open");
  // The root comes from the table header: a damaged header is an engine error.
  if (FRoot == 0) UdbRaise(kInternalError, context, "BTree has no root");
}

// Reserving MaxIndexDepth up front means emplace_back never reallocates, so TNode references that
// Descend and the propagation loops hold stay valid while the path grows. The path never shrinks
// here.
void TBTree::EnsurePath(int levels) {
  UDB_ASSERT(levels >= 1 && levels <= MaxIndexDepth, "Index depth out of range");
  FPath.reserve(MaxIndexDepth);  // node references stay valid while the path grows
  while (static_cast<int>(FPath.size()) < levels) {
    FPath.emplace_back();
    MakeNode(FPath.back());
  }
}

// Nodes read from the file may be damaged: what would break the descent is
// an engine error, not an internal one.
void TBTree::CheckInterior(const TNode& node) {
  // An interior node without entries has no child to follow.
  if (node.Count() <= 0) UdbRaise(kInternalError, "TBTree.ReadNode", "Empty interior index node");
}

// level is the path index the child goes into, one below its parent.
void TBTree::ReadChild(int level, TUdbAddress child) {
  // Deeper than any real tree: a cycle of interior nodes or a bad link.
  if (level >= MaxIndexDepth)
    UdbRaise(kInternalError, "TBTree.ReadNode", "Index depth out of range");
  EnsurePath(level + 1);
  ReadNode(FPath[level], child);
}

void TBTree::MakeNode(TNode& node) const { node.Allocate(FNodeSize, FMaximumKeySize); }

// Node buffers are allocated lazily, so a default-constructed TNode can be read into.
void TBTree::ReadNode(TNode& node, TUdbAddress address) {
  if (!node.IsAllocated()) MakeNode(node);
  node.Read(*FStore, address);
}

void TBTree::DropCursor() {
  FPositioned = false;
  // Cursor -1 at every level marks the path as not positioned.
  for (TNode& n : FPath) n.SetCursor(-1);
}

// ---------------------------------------------------------------------------
// keys

TIndexKey TBTree::NewKey() const {
  TIndexKey key;
  key.Data.assign(static_cast<std::size_t>(FMaximumKeySize), 0);
  PutLE16(key.Data.data() + EntryLengthOffset, static_cast<std::uint16_t>(FMaximumKeySize));
  return key;
}

// Reads each field's null-flag byte in the record: null leaves the bit clear, lowest/highest set a
// mark without value bytes, anything else sets the bit and packs the value. Values are packed with
// no padding, so a field without value takes no bytes and later fields shift forward.
void TBTree::ConstructKeyBuf(const std::uint8_t* recBuf, TIndexKey& key) const {
  key = NewKey();
  std::uint8_t* bitmap = key.Data.data() + EntryKeyOffset;
  std::uint8_t* out = bitmap + FKeyDataOffset;
  for (int i = 0; i < KeyFieldCount(); ++i) {
    const TKeyFieldItem& f = FKeyFields[i];
    const std::uint8_t flag = recBuf[f.NullFlagOffset];
    if (flag == RecFlagNull) continue;
    if (flag == RecFlagLowest) {
      key.Marks[i] = kmLowest;
      continue;
    }
    if (flag == RecFlagHighest) {
      key.Marks[i] = kmHighest;
      continue;
    }
    SetKeyFieldHasValue(bitmap, i);
    const std::uint8_t* src = recBuf + f.RecBufOffset;
    if (f.DataType == ftString) {
      int len;
      // A positive size marker gives the string length; otherwise the string is scanned for a
      // terminator within FieldSize bytes.
      if (f.SizeMarkerOffset > 0)
        len = GetLE16(recBuf + f.SizeMarkerOffset);
      else
        len = static_cast<int>(
            strnlen(reinterpret_cast<const char*>(src), static_cast<std::size_t>(f.FieldSize)));
      // Stored as a 2-byte length then the bytes: "abc" in a 20-byte field takes 5 bytes.
      len = std::min({len, f.FieldSize, MaxStringKeyBytes});
      PutLE16(out, static_cast<std::uint16_t>(len));
      std::memcpy(out + 2, src, static_cast<std::size_t>(len));
      out += 2 + len;
    } else {
      const int size = KeyCoreDataSize(f.DataType);
      std::memcpy(out, src, static_cast<std::size_t>(size));
      out += size;
    }
  }
}

// Only the first min(field count, values.size()) fields are filled; the rest stay without value,
// which sorts first, so a short list works as a leading partial key. Values are converted to each
// field's type, with integers saturated to its range.
void TBTree::ConstructKeyBufFromVariants(const std::vector<base::TVariant>& values,
                                         TIndexKey& key) const {
  key = NewKey();
  std::uint8_t* bitmap = key.Data.data() + EntryKeyOffset;
  std::uint8_t* out = bitmap + FKeyDataOffset;
  const int n = std::min(KeyFieldCount(), static_cast<int>(values.size()));
  for (int i = 0; i < n; ++i) {
    const TKeyFieldItem& f = FKeyFields[i];
    const base::TVariant& v = values[i];
    if (v.IsNull()) continue;
    SetKeyFieldHasValue(bitmap, i);
    switch (f.DataType) {
      case ftString: {
        std::string s = v.AsString();
        const std::size_t len = std::min<std::size_t>(
            s.size(), static_cast<std::size_t>(std::min(f.FieldSize, MaxStringKeyBytes)));
        PutLE16(out, static_cast<std::uint16_t>(len));
        std::memcpy(out + 2, s.data(), len);
        out += 2 + len;
        break;
      }
      case ftSmallint:
        PutLE16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(v.AsInteger())));
        out += 2;
        break;
      case ftWord:
        PutLE16(out, Clamp<std::uint16_t>(v.AsInteger()));
        out += 2;
        break;
      case ftInteger:
      case ftAutoInc:
        PutLE32(out, static_cast<std::uint32_t>(Clamp<std::int32_t>(v.AsInteger())));
        out += 4;
        break;
      case ftBoolean:
        *out++ = v.AsBoolean() ? 1 : 0;
        break;
      case ftFloat:
      case ftCurrency:
        PutLEDouble(out, v.AsFloat());
        out += 8;
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        PutLEDouble(out, v.AsDateTime());
        out += 8;
        break;
      case ftBCD:
        // Stored as the value times 10 000, rounded: 1.23456 becomes 12346.
        PutLE64(out, static_cast<std::uint64_t>(std::llround(v.AsFloat() * 10000.0)));
        out += 8;
        break;
      default:
        UdbRaise(kInternalError, "TBTree.ConstructKeyBufFromVariants",
                 "Field type not found: " + std::string(FieldTypeName(f.DataType)));
    }
  }
}

// Bytes one packed value occupies; for a string that is the 2-byte length plus the stored length.
int TBTree::FieldValueSize(const TKeyFieldItem& f, const std::uint8_t* value) const {
  if (f.DataType == ftString) return 2 + GetLE16(value);
  const int size = CoreSizeOf(f.DataType);
  if (size == 0)
    UdbRaise(kInternalError, "TBTree.CompareKeys",
             "Field type not found: " + std::string(FieldTypeName(f.DataType)));
  return size;
}

// Strings go through the assigned sort-order function with the field's case flag; integer types
// are read signed or unsigned as their type is, and date/time types compare as doubles.
int TBTree::CompareValues(const TKeyFieldItem& f, const std::uint8_t* a,
                          const std::uint8_t* b) const {
  switch (f.DataType) {
    case ftString: {
      std::string_view sa(reinterpret_cast<const char*>(a + 2), GetLE16(a));
      std::string_view sb(reinterpret_cast<const char*>(b + 2), GetLE16(b));
      return FCompare(sa, sb, f.CaseInsensitive);
    }
    case ftSmallint:
      return Cmp(static_cast<std::int16_t>(GetLE16(a)), static_cast<std::int16_t>(GetLE16(b)));
    case ftWord:
      return Cmp(GetLE16(a), GetLE16(b));
    case ftInteger:
    case ftAutoInc:
      return Cmp(static_cast<std::int32_t>(GetLE32(a)), static_cast<std::int32_t>(GetLE32(b)));
    case ftBoolean:
      return Cmp(a[0], b[0]);
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Cmp(GetLEDouble(a), GetLEDouble(b));
    case ftBCD:
      // Scaled by 10 000; comparing the integers orders as the scaled values.
      return Cmp(static_cast<std::int64_t>(GetLE64(a)), static_cast<std::int64_t>(GetLE64(b)));
    default:
      UdbRaise(kInternalError, "TBTree.CompareKeys",
               "Field type not found: " + std::string(FieldTypeName(f.DataType)));
  }
}

// Bounds a packed value by the end of its buffer: a string needs its 2-byte length readable first,
// then the whole value must fit before end and its length may not exceed MaxStringKeyBytes.
int TBTree::CheckedValueSize(const TKeyFieldItem& f, const std::uint8_t* value, const std::uint8_t* end) const {
  if (f.DataType == ftString && end - value < 2)
    UdbRaise(kInternalError, "TBTree.CompareKeys", "KeySize out of range");
  const int size = FieldValueSize(f, value);
  if (size > end - value || (f.DataType == ftString && size - 2 > MaxStringKeyBytes))
    UdbRaise(kInternalError, "TBTree.CompareKeys", "KeySize out of range");
  return size;
}

// Returns the sign of search against entry over the first n fields, where fieldCount 0, negative
// or too large means all fields. Both packed buffers are walked in parallel, each advanced by its
// own value size, because a field without value takes no bytes on one side only. Example: search
// field 0 is 5 and the entry's field 0 has no value, giving 1; on a descending field that becomes
// -1.
int TBTree::CompareKeys(const TIndexKey& search, const std::uint8_t* entry, int fieldCount) const {
  UDB_ASSERT(static_cast<int>(search.Data.size()) == FMaximumKeySize, "Search key of wrong size");
  if (GetLE16(entry + EntryLengthOffset) > FMaximumKeySize ||
      GetLE16(search.Data.data() + EntryLengthOffset) > FMaximumKeySize)
    UdbRaise(kInternalError, "TBTree.CompareKeys", "KeySize out of range");
  UDB_ASSERT(FCompare != nullptr, "BTree compares without a sort order function");
  // Partial compares stop after n fields, so a short key is equal to every entry starting with the
  // same values.
  const int n = (fieldCount <= 0 || fieldCount > KeyFieldCount()) ? KeyFieldCount() : fieldCount;
  const std::uint8_t* sBits = search.Data.data() + EntryKeyOffset;
  const std::uint8_t* eBits = entry + EntryKeyOffset;
  const std::uint8_t* sp = sBits + FKeyDataOffset;
  const std::uint8_t* ep = eBits + FKeyDataOffset;
  const std::uint8_t* sEnd = search.Data.data() + FMaximumKeySize;
  const std::uint8_t* eEnd = entry + FMaximumKeySize;
  for (int i = 0; i < n; ++i) {
    // A mark decides at once, so a range-bound key never compares equal: lowest sorts before every
    // entry, highest after.
    if (search.Marks[i] == kmLowest) return -1;
    if (search.Marks[i] == kmHighest) return 1;
    const TKeyFieldItem& f = FKeyFields[i];
    const bool sHas = KeyFieldHasValue(sBits, i);
    const bool eHas = KeyFieldHasValue(eBits, i);
    // Values are read only inside their entry: a damaged node whose stored
    // string length runs past the entry is an engine error, not a wild read.
    const int sSize = sHas ? CheckedValueSize(f, sp, sEnd) : 0;
    const int eSize = eHas ? CheckedValueSize(f, ep, eEnd) : 0;
    int r;
    if (sHas && eHas)
      r = CompareValues(f, sp, ep);
    else
      r = sHas ? 1 : (eHas ? -1 : 0);  // a field without value sorts first
    sp += sSize;
    ep += eSize;
    if (f.Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

// A partial search with an explicit FieldCount uses at most that many fields; otherwise it uses
// the leading fields up to the first hidden one. For example fields a, b, hidden c give 2, and a
// hidden first field falls back to all fields.
int TBTree::EffectiveFieldCount(const TSearchModifier& modifier) const {
  const int all = KeyFieldCount();
  if (!modifier.PartialKey) return all;
  if (modifier.FieldCount > 0) return std::min(modifier.FieldCount, all);
  int n = 0;
  while (n < all && !FKeyFields[n].Hidden) ++n;
  return n == 0 ? all : n;
}

// ---------------------------------------------------------------------------
// navigation

int TBTree::SearchIndex(const TNode& node, const TIndexKey& key, int fieldCount,
                        bool upper) const {
  // First entry e with key < e (upper) or key <= e (lower).
  int lo = 0, hi = node.Count();
  // Binary search over entries [1,3,3,5] with key 3 returns 1 for the lower bound and 3 for the
  // upper bound.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareKeys(key, node.Entry(mid), fieldCount);
    if (c > 0 || (upper && c == 0))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Fills FPath from the root down, sets each interior cursor to the child taken, and returns the
// position in the leaf from SearchIndex. Interior keys are first keys, so with children starting
// at [10,20,30] and key 20, lower picks child 0, where equal keys may end, and upper picks child
// 1.
int TBTree::Descend(const TIndexKey& key, int fieldCount, bool upper) {
  EnsurePath(1);
  ReadNode(FPath[0], FRoot);
  int level = 0;
  while (!FPath[level].IsLeaf()) {
    TNode& node = FPath[level];
    CheckInterior(node);
    // The last child whose first key is below the key (<= for upper); the first child when none.
    const int idx = std::max(SearchIndex(node, key, fieldCount, upper) - 1, 0);
    node.SetCursor(idx);
    const TUdbAddress child = node.EntryAddress(idx);
    ReadChild(++level, child);
  }
  FDepth = level + 1;  // the tree describes itself; trust its leaf flags
  return SearchIndex(FPath[level], key, fieldCount, upper);
}

// idx may equal Count, past the leaf's end: the cursor is put on the last entry and Next moves
// into the following leaf. Returns false only when no entry follows, leaving the cursor on the
// tree's last entry.
bool TBTree::SettleAt(int idx) {
  TNode& leaf = Leaf();
  FPositioned = true;
  if (idx < leaf.Count()) {
    leaf.SetCursor(idx);
    return true;
  }
  leaf.SetCursor(leaf.Count() - 1);
  return Next();
}

int TBTree::Search(const TIndexKey& key, TSearchType searchType, const TSearchModifier& modifier) {
  return DoSearch(key, searchType, EffectiveFieldCount(modifier));
}

// Lower-bound descent serves stLess, stEqual and stGreaterOrEqual; upper-bound serves
// stLessOrEqual and stGreater. After SettleAt the cursor is on the first entry at or above the key
// (lower) or above it (upper).
int TBTree::DoSearch(const TIndexKey& key, TSearchType searchType, int fieldCount) {
  CheckReady("TBTree.Search");
  UDB_ASSERT(searchType >= stLess && searchType <= stGreaterOrEqualElseLast, "Invalid search type");
  const bool upper = searchType == stLessOrEqual || searchType == stGreater;
  const int idx = Descend(key, fieldCount, upper);
  if (Leaf().Count() == 0) {  // only an empty root leaf has no entries
    DropCursor();
    return SearchNotFound;
  }
  const bool inside = SettleAt(idx);
  switch (searchType) {
    case stLess:
    case stLessOrEqual:
      if (!inside) return SearchFound;  // every key qualifies; the cursor is on the last
      // Steps back to the last qualifying entry: with keys [1,3,5] stLess 3 goes from 3 to 1,
      // stLessOrEqual 3 from 5 to 3; with key 0 Prior fails and nothing qualifies.
      return Prior() ? SearchFound : SearchNotFound;
    case stEqual:
      if (!inside) return SearchNotFound;
      return CompareKeys(key, Leaf().CurrentKey(), fieldCount) == 0 ? SearchFound : SearchNotFound;
    case stGreaterOrEqual:
    case stGreater:
      return inside ? SearchFound : SearchNotFound;
    // The remaining search types report found either way, with the cursor on the first entry at or
    // above the key, or on the last entry when none is.
    default:
      return SearchFound;
  }
}

// Follows the first or last child at every interior level and records the depth the tree actually
// has.
void TBTree::DescendToEdge(bool last) {
  EnsurePath(1);
  ReadNode(FPath[0], FRoot);
  int level = 0;
  while (!FPath[level].IsLeaf()) {
    TNode& node = FPath[level];
    CheckInterior(node);
    const int idx = last ? node.Count() - 1 : 0;
    node.SetCursor(idx);
    const TUdbAddress child = node.EntryAddress(idx);
    ReadChild(++level, child);
  }
  FDepth = level + 1;
}

bool TBTree::First() {
  CheckReady("TBTree.First");
  DescendToEdge(false);
  if (Leaf().Count() == 0) {
    DropCursor();
    return false;
  }
  Leaf().SetCursor(0);
  FPositioned = true;
  return true;
}

bool TBTree::Last() {
  CheckReady("TBTree.Last");
  DescendToEdge(true);
  if (Leaf().Count() == 0) {
    DropCursor();
    return false;
  }
  Leaf().SetCursor(Leaf().Count() - 1);
  FPositioned = true;
  return true;
}

// Within the leaf the cursor just steps. Otherwise the deepest ancestor with an entry after its
// cursor is stepped, and every level below is reloaded from its parent's cursor entry and put on
// its first entry. At the tree's last entry nothing changes and false is returned.
bool TBTree::Next() {
  if (!FPositioned) return false;
  TNode& leaf = Leaf();
  if (leaf.Cursor() + 1 < leaf.Count()) {
    leaf.SetCursor(leaf.Cursor() + 1);
    return true;
  }
  // FDepth-2 is the leaf's parent.
  int level = FDepth - 2;
  while (level >= 0 && FPath[level].Cursor() + 1 >= FPath[level].Count()) --level;
  if (level < 0) return false;
  FPath[level].SetCursor(FPath[level].Cursor() + 1);
  for (int l = level + 1; l < FDepth; ++l) {
    ReadNode(FPath[l], FPath[l - 1].EntryAddress(FPath[l - 1].Cursor()));
    FPath[l].SetCursor(0);
  }
  // Only the root may be an empty leaf, so an empty leaf reached here means a damaged tree.
  if (Leaf().Count() == 0) UdbRaise(kInternalError, "BTree", "Failure of internal refresh to cursor");
  return true;
}

// Mirror of Next: steps the deepest ancestor that has an entry before its cursor and lands on the
// last entry of each reloaded level.
bool TBTree::Prior() {
  if (!FPositioned) return false;
  TNode& leaf = Leaf();
  if (leaf.Cursor() > 0) {
    leaf.SetCursor(leaf.Cursor() - 1);
    return true;
  }
  int level = FDepth - 2;
  while (level >= 0 && FPath[level].Cursor() <= 0) --level;
  if (level < 0) return false;
  FPath[level].SetCursor(FPath[level].Cursor() - 1);
  for (int l = level + 1; l < FDepth; ++l) {
    ReadNode(FPath[l], FPath[l - 1].EntryAddress(FPath[l - 1].Cursor()));
    FPath[l].SetCursor(FPath[l].Count() - 1);
  }
  if (Leaf().Count() == 0) UdbRaise(kInternalError, "BTree", "Failure of internal refresh to cursor");
  return true;
}

// Checks only that a path exists, not that the cursor is positioned.
TUdbAddress TBTree::CurrentRecordAddress() const {
  if (FPath.empty()) UdbRaise(kInternalError, "TNode.CheckOpen", "Node Buffer not allocated");
  return Leaf().RecordAddress();
}

TIndexKey TBTree::CurrentKeyBuf() const {
  if (!FPositioned || FPath.empty() || !Leaf().CursorValid())
    UdbRaise(kInternalError, "TBTree.GetCurrentKeyBuf", "CurrentKeyCursor is invalid");
  TIndexKey key;
  Leaf().CopyCurrentKey(key.Data);
  return key;
}

int TBTree::CompareCurrentKey(const TIndexKey& key, int fieldCount) const {
  if (FPath.empty()) UdbRaise(kInternalError, "TNode.CheckOpen", "Node Buffer not allocated");
  return CompareKeys(key, Leaf().CurrentKey(), fieldCount);
}

// The 1-based rank of the cursor is the record counts of all subtrees left of the cursor at every
// interior level plus the leaf cursor plus one. E.g. root cursor 2 over counts [4,6,…] and leaf
// cursor 1 gives 4+6+2 = 12; 0 when not positioned.
int TBTree::LogicalPosition() const {
  if (!FPositioned) return 0;
  std::int64_t pos = 0;
  for (int l = 0; l < FDepth - 1; ++l)
    for (int i = 0; i < FPath[l].Cursor(); ++i) pos += FPath[l].EntryCount(i);
  return static_cast<int>(pos + Leaf().Cursor() + 1);
}

// Inverse of LogicalPosition: n outside 1..total records clears the cursor.
bool TBTree::GotoPosition(int n) {
  CheckReady("TBTree.GotoPosition");
  EnsurePath(1);
  ReadNode(FPath[0], FRoot);
  if (n < 1 || n > FPath[0].SubtreeCount()) {
    DropCursor();
    return false;
  }
  std::int64_t remaining = n;
  int level = 0;
  while (!FPath[level].IsLeaf()) {
    TNode& node = FPath[level];
    CheckInterior(node);
    int i = 0;
    while (i < node.Count() - 1 && remaining > node.EntryCount(i)) remaining -= node.EntryCount(i++);
    node.SetCursor(i);
    const TUdbAddress child = node.EntryAddress(i);
    ReadChild(++level, child);
  }
  FDepth = level + 1;
  if (remaining > Leaf().Count())
    UdbRaise(kInternalError, "BTree", "Failure of internal refresh to cursor");
  Leaf().SetCursor(static_cast<int>(remaining - 1));
  FPositioned = true;
  return true;
}

// Reads the root into a separate node so the cursor path is left as it is.
int TBTree::RecordCount() {
  CheckReady("TBTree.RecordCount");
  TNode root;
  MakeNode(root);
  ReadNode(root, FRoot);
  return static_cast<int>(root.SubtreeCount());
}

// Runs the search and then walks a copy of the leaf along the leaf chain, so FPath keeps the
// search's position. Each entry's record address and logical position are appended. stEqual stops
// at the first unequal key; the other types run to the index's end, or to its start for the stLess
// types. Returns how many entries were added.
int TBTree::Collect(const TIndexKey& key, int fieldCount, TSearchType searchType,
                    std::vector<TCollectedRecord>& list, bool ascending) {
  if (DoSearch(key, searchType, fieldCount) != SearchFound) return 0;
  const std::size_t start = list.size();
  const bool backwards = searchType == stLess || searchType == stLessOrEqual;
  TNode node = Leaf();
  int c = node.Cursor();
  int pos = LogicalPosition();
  for (;;) {
    // The first entry is tested too, so an stEqual match never collects an unequal neighbour.
    if (searchType == stEqual && CompareKeys(key, node.Entry(c), fieldCount) != 0) break;
    list.push_back({node.EntryAddress(c), pos});
    if (backwards) {
      --c;
      --pos;
      // Loops so that empty leaves in the chain are skipped.
      while (c < 0) {
        const TUdbAddress prev = node.PrevLeaf();
        if (prev == 0) break;
        ReadNode(node, prev);
        c = node.Count() - 1;
      }
      if (c < 0) break;
    } else {
      ++c;
      ++pos;
      while (c >= node.Count()) {
        const TUdbAddress next = node.NextLeaf();
        if (next == 0) break;
        ReadNode(node, next);
        c = 0;
      }
      if (c >= node.Count()) break;
    }
  }
  // A backward walk collects in descending order; only the newly added part is reversed when
  // ascending order is asked for.
  if (ascending && backwards) std::reverse(list.begin() + static_cast<std::ptrdiff_t>(start), list.end());
  return static_cast<int>(list.size() - start);
}

// Among the entries equal to key on all fields, scans forward for the one pointing at
// recordAddress and leaves the cursor there when found.
bool TBTree::FindEntry(const TIndexKey& key, TUdbAddress recordAddress) {
  if (DoSearch(key, stGreaterOrEqual, KeyFieldCount()) != SearchFound) return false;
  do {
    if (CompareKeys(key, Leaf().CurrentKey()) != 0) return false;
    if (Leaf().RecordAddress() == recordAddress) return true;
  } while (Next());
  return false;
}

// ---------------------------------------------------------------------------
// changes

void TBTree::EntryFromChild(const TNode& child, std::vector<std::uint8_t>& entry) const {
  UDB_ASSERT(child.Count() > 0, "Interior entry for an empty child");
  entry.assign(child.Entry(0), child.Entry(0) + FMaximumKeySize);
  PutLE16(entry.data() + EntryLengthOffset, static_cast<std::uint16_t>(FMaximumKeySize));
  PutLE32(entry.data() + EntryCountOffset, static_cast<std::uint32_t>(child.SubtreeCount()));
  PutLE32(entry.data() + EntryAddressOffset, static_cast<std::uint32_t>(child.Address()));
}

void TBTree::SetEntryFromChild(TNode& parent, int index, const TNode& child) const {
  std::vector<std::uint8_t> entry;
  EntryFromChild(child, entry);
  std::memcpy(parent.Entry(index), entry.data(), entry.size());
}

// The leaf entry is the key with count 0 and the record's address.
void TBTree::AddKey(const TIndexKey& key, TUdbAddress recordAddress) {
  CheckReady("TBTree.AddKey");
  UDB_ASSERT(static_cast<int>(key.Data.size()) == FMaximumKeySize, "Key of wrong size added");
  UDB_ASSERT(!key.HasMarks(), "A range-bound key cannot be added to an index");
  UDB_ASSERT(recordAddress != 0, "Index key added without record address");
  std::vector<std::uint8_t> entry = key.Data;
  PutLE16(entry.data() + EntryLengthOffset, static_cast<std::uint16_t>(FMaximumKeySize));
  PutLE32(entry.data() + EntryCountOffset, 0);
  PutLE32(entry.data() + EntryAddressOffset, static_cast<std::uint32_t>(recordAddress));

  // Insert after any equal keys, so equal keys keep their insertion order.
  const int idx = Descend(key, KeyFieldCount(), true);
  // The new entry's 1-based position, taken before the insert, is its leaf index plus one plus the
  // counts of subtrees to its left.
  std::int64_t pos = idx + 1;
  for (int l = 0; l < FDepth - 1; ++l)
    for (int i = 0; i < FPath[l].Cursor(); ++i) pos += FPath[l].EntryCount(i);
  Leaf().InsertEntry(idx, entry.data());
  PropagateInsert();
  // Propagation can split nodes and leave the path stale, so the cursor is found again by
  // position.
  GotoPosition(static_cast<int>(pos));
}

// Walks the path from the leaf up to the root even without a split, because every ancestor's entry
// holds a record count that grew by one. An overfull node is split into a newly allocated sibling;
// the parent's entry is refreshed and the sibling's entry is inserted after it, which may overfill
// the parent for the next level.
void TBTree::PropagateInsert() {
  for (int level = FDepth - 1;; --level) {
    TNode& node = FPath[level];
    TNode sibling;
    const bool split = node.NeedsSplit();
    if (split) {
      MakeNode(sibling);
      sibling.Reset(node.IsLeaf());
      sibling.SetAddress(FStore->AllocateNewAddress(static_cast<std::uint32_t>(FNodeSize), sibling.Data()));
      node.SplitInto(sibling);
      // A root leaf is linked in SplitRoot instead.
      if (node.IsLeaf() && level > 0) {
        // Link the new leaf after the old one.
        const TUdbAddress next = node.NextLeaf();
        sibling.SetNextLeaf(next);
        sibling.SetPrevLeaf(node.Address());
        node.SetNextLeaf(sibling.Address());
        if (next != 0) {
          TNode after;
          ReadNode(after, next);
          after.SetPrevLeaf(sibling.Address());
          after.Write(*FStore);
        }
      }
    }
    if (level == 0) {
      if (split)
        SplitRoot(node, sibling);
      else
        node.Write(*FStore);
      return;
    }
    node.Write(*FStore);
    if (split) sibling.Write(*FStore);
    TNode& parent = FPath[level - 1];
    const int c = parent.Cursor();
    SetEntryFromChild(parent, c, node);
    if (split) {
      std::vector<std::uint8_t> entry;
      EntryFromChild(sibling, entry);
      parent.InsertEntry(c + 1, entry.data());
    }
  }
}

// The table keeps the root's address, so the root block stays put. The two leaves formed from a
// root leaf become each other's only neighbours. The path is grown but its contents are stale;
// AddKey repositions afterwards.
void TBTree::SplitRoot(TNode& root, TNode& sibling) {
  // The root keeps its address: its first half moves to a new node and the
  // root becomes an interior node over that copy and the split-off node.
  TNode copy;
  MakeNode(copy);
  copy.CopyContentFrom(root);
  copy.SetAddress(FStore->AllocateNewAddress(static_cast<std::uint32_t>(FNodeSize), copy.Data()));
  if (root.IsLeaf()) {
    copy.SetPrevLeaf(0);
    copy.SetNextLeaf(sibling.Address());
    sibling.SetPrevLeaf(copy.Address());
    sibling.SetNextLeaf(0);
  }
  copy.Write(*FStore);
  sibling.Write(*FStore);
  root.Reset(false);
  std::vector<std::uint8_t> entry;
  EntryFromChild(copy, entry);
  root.InsertEntry(0, entry.data());
  EntryFromChild(sibling, entry);
  root.InsertEntry(1, entry.data());
  root.Write(*FStore);
  ++FDepth;
  EnsurePath(FDepth);
}

// The cursor must be on a valid entry. Its position is remembered so the cursor afterwards lands
// on the entry that followed, or on the new last entry when the last one was deleted.
void TBTree::DeleteKey() {
  CheckReady("TBTree.DeleteKey");
  if (!FPositioned || FPath.empty() || !Leaf().CursorValid())
    UdbRaise(kInternalError, "TBTree.GetCurrentKeyBuf", "CurrentKeyCursor is invalid");
  const int pos = LogicalPosition();
  Leaf().DeleteEntry(Leaf().Cursor());
  PropagateDelete();
  const int count = static_cast<int>(FPath[0].SubtreeCount());
  if (count == 0)
    DropCursor();
  else
    GotoPosition(std::min(pos, count));
}

// Joins the leaf's neighbours to each other so the chain skips it.
void TBTree::UnlinkLeaf(const TNode& leaf) {
  const TUdbAddress prev = leaf.PrevLeaf();
  const TUdbAddress next = leaf.NextLeaf();
  TNode other;
  if (prev != 0) {
    ReadNode(other, prev);
    other.SetNextLeaf(next);
    other.Write(*FStore);
  }
  if (next != 0) {
    ReadNode(other, next);
    other.SetPrevLeaf(prev);
    other.Write(*FStore);
  }
}

// Merges when both nodes together use no more than a third of a node: the node in the path stays
// and the neighbour's entries move in front of it (left neighbour) or after it (right), after
// which the neighbour's block is released. Otherwise the entries are shared evenly: left 2 and
// right 10 gives want 6, so 4 move from right to left. c is updated for the caller when a left
// neighbour is removed.
void TBTree::Rebalance(TNode& node, TNode& parent, int& c) {
  // Neighbour under the same parent: the one with fewer records, the next on a tie.
  int nb;
  if (c == 0)
    nb = 1;
  else if (c == parent.Count() - 1)
    nb = c - 1;
  else
    nb = parent.EntryCount(c - 1) < parent.EntryCount(c + 1) ? c - 1 : c + 1;
  TNode other;
  ReadNode(other, parent.EntryAddress(nb));
  const bool leaf = node.IsLeaf();
  if (node.UsedBytes() + other.UsedBytes() <= FNodeSize / 3) {
    // Merge the neighbour into this node and release the neighbour.
    if (nb < c) {
      other.MoveTailToFront(other.Count(), node);
      if (leaf) {
        node.SetPrevLeaf(other.PrevLeaf());
        if (other.PrevLeaf() != 0) {
          TNode before;
          ReadNode(before, other.PrevLeaf());
          before.SetNextLeaf(node.Address());
          before.Write(*FStore);
        }
      }
    } else {
      other.MoveHeadTo(other.Count(), node);
      if (leaf) {
        node.SetNextLeaf(other.NextLeaf());
        if (other.NextLeaf() != 0) {
          TNode after;
          ReadNode(after, other.NextLeaf());
          after.SetPrevLeaf(node.Address());
          after.Write(*FStore);
        }
      }
    }
    // The parent's entry for the neighbour goes away; parent changes are written on the caller's
    // next level.
    FStore->ReleaseBlock(other.Address(), static_cast<std::uint32_t>(FNodeSize));
    parent.DeleteEntry(nb);
    if (nb < c) --c;
    parent.SetCursor(c);
    node.Write(*FStore);
    SetEntryFromChild(parent, c, node);
    return;
  }
  // Share the entries of both about equally.
  TNode& left = nb < c ? other : node;
  TNode& right = nb < c ? node : other;
  const int want = (left.Count() + right.Count()) / 2;
  if (left.Count() > want)
    left.MoveTailToFront(left.Count() - want, right);
  else if (left.Count() < want)
    right.MoveHeadTo(want - left.Count(), left);
  left.Write(*FStore);
  right.Write(*FStore);
  const int li = std::min(nb, c);
  SetEntryFromChild(parent, li, left);
  SetEntryFromChild(parent, li + 1, right);
}

// Walks from the leaf up to level 1. An empty node is removed, an underfull node with siblings is
// rebalanced, and any other node is written and its parent entry refreshed, since its count
// dropped by one. The root is written by CollapseRoot.
void TBTree::PropagateDelete() {
  for (int level = FDepth - 1; level > 0; --level) {
    TNode& node = FPath[level];
    TNode& parent = FPath[level - 1];
    int c = parent.Cursor();
    if (node.Count() == 0) {
      // An empty node has no first key for its parent: remove it.
      if (node.IsLeaf()) UnlinkLeaf(node);
      FStore->ReleaseBlock(node.Address(), static_cast<std::uint32_t>(FNodeSize));
      parent.DeleteEntry(c);
      // If this empties the parent, its cursor becomes -1 and the parent is removed on the next
      // level.
      parent.SetCursor(std::min(c, parent.Count() - 1));
      continue;
    }
    if (node.Underfull() && parent.Count() > 1) {
      Rebalance(node, parent, c);
      continue;
    }
    node.Write(*FStore);
    SetEntryFromChild(parent, c, node);
  }
  CollapseRoot();
}

// While the root is interior with a single child, that child's content moves into the root block,
// which keeps the root address, and the child block is released. With no children the root becomes
// an empty leaf. The root is always written.
void TBTree::CollapseRoot() {
  TNode& root = FPath[0];
  while (FDepth > 1 && root.Count() <= 1) {
    if (root.Count() == 0) {  // every child went away
      root.Reset(true);
      FDepth = 1;
      break;
    }
    TNode child;
    ReadNode(child, root.EntryAddress(0));
    root.CopyContentFrom(child);
    FStore->ReleaseBlock(child.Address(), static_cast<std::uint32_t>(FNodeSize));
    --FDepth;
    if (root.IsLeaf()) {  // the only leaf
      root.SetPrevLeaf(0);
      root.SetNextLeaf(0);
    }
  }
  root.Write(*FStore);
}

// ---------------------------------------------------------------------------
// structure check

std::string TBTree::CheckSubtree(TUdbAddress address, int level, std::vector<std::uint8_t>* firstKey,
                                 std::int64_t& count, std::vector<TUdbAddress>& leaves,
                                 std::vector<std::uint8_t>& lastKey, bool& haveLast) {
  TNode node;
  ReadNode(node, address);
  const bool mustBeLeaf = level == FDepth - 1;
  if (node.IsLeaf() != mustBeLeaf)
    return UdbFormat("node %d at level %d: leaf flag %d", address, level, node.IsLeaf() ? 1 : 0);
  // Only an empty root leaf is allowed.
  if (node.Count() == 0 && !(level == 0 && node.IsLeaf()))
    return UdbFormat("node %d at level %d is empty", address, level);
  if (node.NeedsSplit()) return UdbFormat("node %d is overfull", address);
  for (int i = 0; i < node.Count(); ++i)
    if (GetLE16(node.Entry(i)) != FMaximumKeySize) return UdbFormat("node %d entry %d length", address, i);
  // The copy skips the entry header, whose count and address differ between a child's first entry
  // and its parent's entry.
  if (firstKey) firstKey->assign(node.Entry(0) + EntryKeyOffset, node.Entry(0) + FMaximumKeySize);
  if (node.IsLeaf()) {
    leaves.push_back(address);
    for (int i = 0; i < node.Count(); ++i) {
      if (haveLast) {
        TIndexKey prev;
        prev.Data = lastKey;
        if (CompareKeys(prev, node.Entry(i)) > 0)
          return UdbFormat("leaf %d entry %d out of order", address, i);
      }
      lastKey.assign(node.Entry(i), node.Entry(i) + FMaximumKeySize);
      haveLast = true;
    }
    count = node.Count();
    return {};
  }
  count = 0;
  for (int i = 0; i < node.Count(); ++i) {
    std::vector<std::uint8_t> childFirst;
    std::int64_t childCount = 0;
    std::string err = CheckSubtree(node.EntryAddress(i), level + 1, &childFirst, childCount, leaves,
                                   lastKey, haveLast);
    if (!err.empty()) return err;
    if (childCount != node.EntryCount(i))
      return UdbFormat("node %d entry %d count %u, subtree has %lld", address, i, node.EntryCount(i),
                       static_cast<long long>(childCount));
    if (!std::equal(childFirst.begin(), childFirst.end(), node.Entry(i) + EntryKeyOffset))
      return UdbFormat("node %d entry %d key is not its child's first key", address, i);
    count += childCount;
  }
  return {};
}

// After the subtree check, each leaf's prev/next links must match the left-to-right order the
// recursion found.
std::string TBTree::CheckStructure() {
  CheckReady("TBTree.CheckStructure");
  std::vector<TUdbAddress> leaves;
  std::vector<std::uint8_t> lastKey;
  bool haveLast = false;
  std::int64_t count = 0;
  std::string err = CheckSubtree(FRoot, 0, nullptr, count, leaves, lastKey, haveLast);
  if (!err.empty()) return err;
  TNode node;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    ReadNode(node, leaves[i]);
    const TUdbAddress wantPrev = i == 0 ? 0 : leaves[i - 1];
    const TUdbAddress wantNext = i + 1 == leaves.size() ? 0 : leaves[i + 1];
    if (node.PrevLeaf() != wantPrev || node.NextLeaf() != wantNext)
      return UdbFormat("leaf %d chain prev %d next %d, expected %d %d", leaves[i], node.PrevLeaf(),
                       node.NextLeaf(), wantPrev, wantNext);
  }
  return {};
}

}  // namespace udb
