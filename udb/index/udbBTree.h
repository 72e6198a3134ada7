// TBTree: one index tree of fixed-size nodes in a table's index store.
//
// Leaves hold one entry per record (key + record address) and are chained
// left to right; interior nodes hold one entry per child (the child's first
// key, its address and the number of records below it), so record numbers
// and counts come from the tree without a scan. The root keeps its address
// for the life of the index; a tree of depth 1 is a single root leaf. Node
// and entry layouts are documented in udbNode.h.
//
// The tree keeps the path of nodes from the root to the current leaf (one
// buffer and cursor per level). Every search, First/Last and GotoPosition
// re-reads the path from the store, so changes made elsewhere are seen there;
// Next/Prior continue from the path held in memory.
//
// Split rule: a node splits when used + entry + 16 >= node size; the entries
// from the one holding the middle byte of the used area on move to a new node.
// Underflow rule: a non-root node with used + 16 < node size / 2 merges with a
// neighbour under the same parent when both together use at most a third of
// a node, and otherwise shares entries with it about equally. A node left
// empty is always removed. A root with a single child absorbs that child.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "udb/common/udbCollation.h"
#include "udb/index/udbIndexDefs.h"
#include "udb/index/udbNode.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TBaseIOInterface;

constexpr int MaxIndexKeyFields = 32;   // a prepared search key has 32 field slots
constexpr int MaxStringKeyBytes = 255;  // longest string value a key keeps
// Levels of a tree, root to leaf. Far beyond any real tree (a file of 2 GB
// holds a few dozen levels at most): a deeper descent is a damaged file,
// a cycle of interior nodes or a bad depth in the table header.
constexpr int MaxIndexDepth = 64;

// Null-flag byte values in record and key buffers. Key buffers (set-key
// state, ranges) also use 2 and 4 for open range bounds.
constexpr std::uint8_t RecFlagNull = 0;
constexpr std::uint8_t RecFlagValue = 1;
constexpr std::uint8_t RecFlagLowest = 2;
constexpr std::uint8_t RecFlagHighest = 4;

// Range-bound marks of a search key field: a marked field compares below
// (kmLowest) or above (kmHighest) every stored value, whatever the field's
// direction, and ends the comparison.
enum TKeyMark : std::uint8_t { kmNone = 0, kmLowest = 1, kmHighest = 2 };

// A key in entry layout (MaximumKeySize bytes, see udbNode.h) plus the
// range-bound marks of a search key. Stored entries never carry marks.
struct TIndexKey {
  std::vector<std::uint8_t> Data;
  std::array<TKeyMark, MaxIndexKeyFields> Marks{};
  bool HasMarks() const;
};

// Search types (the cursor lands on ... / not found when ...):
//   0 the last key < search key            / no such key
//   1 the last key <= search key           / no such key
//   2 an equal key (the first equal one)   / the first key >= search key is not equal
//   3 the first key >= search key          / no such key
//   4 the first key > search key           / no such key
//   5 the first key >= search key, else the last key / the index is empty
enum TSearchType : int {
  stLess = 0,
  stLessOrEqual = 1,
  stEqual = 2,
  stGreaterOrEqual = 3,
  stGreater = 4,
  stGreaterOrEqualElseLast = 5,
};
constexpr int SearchFound = 0;
constexpr int SearchNotFound = 1;

// Which part of the key a search compares. PartialKey false: all key fields.
// PartialKey true: the first FieldCount key fields; FieldCount <= 0 means the
// leading key fields up to (not including) the first Hidden one — the hidden
// fields are the ones a definition appends to make keys distinct.
struct TSearchModifier {
  bool PartialKey = false;
  int FieldCount = 0;
};

// One record found by Collect: its address and logical position (1-based).
struct TCollectedRecord {
  TUdbAddress RecordAddress = 0;
  int LogicalPosition = 0;
  bool operator==(const TCollectedRecord&) const = default;
};

// Bytes a key value of this type takes in an entry, besides a string's own
// bytes: 2 for ftString (its length), ftSmallint, ftWord; 4 for ftInteger,
// ftAutoInc; 1 for ftBoolean; 8 for ftFloat, ftCurrency, ftBCD, ftDate,
// ftTime, ftDateTime. Other types raise EUdbException "Error in setting
// CoreDataSize - field type not found: <type name>".
int KeyCoreDataSize(TFieldType type);
// True for the types a key field may have (those KeyCoreDataSize knows).
bool IsKeyFieldType(TFieldType type);
// KeyDataOffset = field count div 8 + 1; MaximumKeySize = 10 + KeyDataOffset +
// sum of core sizes + the field size of each string field.
void ComputeKeySizes(const TKeyFields& fields, int& keyDataOffset, int& maximumKeySize);

class TBTree {
public:
  TBTree() = default;

  // --- configuration (before Open) ---
  // Sets the key fields (at most 32) and computes KeyDataOffset and MaximumKeySize.
  void SetKeyFields(const TKeyFields& fields);
  const TKeyFields& KeyFields() const { return FKeyFields; }
  int KeyFieldCount() const { return static_cast<int>(FKeyFields.size()); }
  int MaximumKeySize() const { return FMaximumKeySize; }
  int KeyDataOffset() const { return FKeyDataOffset; }
  void SetNodeSize(int size) { FNodeSize = size; }
  int NodeSize() const { return FNodeSize; }
  void SetCompareFunc(TUdbCompareFunc f) { FCompare = f; }
  TUdbCompareFunc CompareFunc() const { return FCompare; }

  // Raises 0x2185 ("TBTree.Open"): "No sort order function assigned" without a
  // comparison function; "KeySize out of range" when fewer than three entries
  // fit in a node. REQUIRES: store != nullptr, key fields set.
  void Open(TBaseIOInterface* store);
  void Close();
  bool IsOpen() const { return FStore != nullptr; }
  // Root address and depth (from the table header). Drops the cursor.
  // A depth beyond any real tree (a damaged header) raises 0x2185
  // ("TBTree.SetRoot", "Index depth out of range").
  void SetRoot(TUdbAddress root, int depth);
  TUdbAddress Root() const { return FRoot; }
  int Depth() const { return FDepth; }

  // Allocates an empty root leaf (first word 1, rest 0) and returns its address.
  static TUdbAddress CreateRoot(TBaseIOInterface& store, int nodeSize = DefaultIndexPageSize);

  // --- keys ---
  // A key of this tree with every field null and no marks.
  TIndexKey NewKey() const;
  // Builds a key from a record (or key) buffer laid out as the table's records:
  // each key field's null-flag byte (0 null, 1 value, 2 lowest, 4 highest),
  // size marker (strings) and data. Strings are cut to 255 bytes.
  void ConstructKeyBuf(const std::uint8_t* recBuf, TIndexKey& key) const;
  // Builds a key from values in key-field order; missing or Null values make
  // null fields. Numbers are converted to the field's type (clamped to its range).
  void ConstructKeyBufFromVariants(const std::vector<base::TVariant>& values,
                                   TIndexKey& key) const;
  // Compares a search key with a stored entry over the first `fieldCount`
  // key fields (all when <= 0 or above the count): < 0 when the search key
  // sorts before the entry. An entry length above MaximumKeySize raises 0x2185
  // ("TBTree.CompareKeys", "KeySize out of range"); an unsupported field type
  // raises 0x2185 "Field type not found: <type>".
  int CompareKeys(const TIndexKey& search, const std::uint8_t* entry, int fieldCount = 0) const;
  int EffectiveFieldCount(const TSearchModifier& modifier) const;

  // --- navigation ---
  // Returns SearchFound (0) when positioned as the type asks, else SearchNotFound.
  // After "not found" the cursor stays on the nearest entry (or nowhere when
  // the index is empty).
  int Search(const TIndexKey& key, TSearchType searchType, const TSearchModifier& modifier = {});
  bool First();
  bool Last();
  // false at the ends (the cursor stays).
  bool Next();
  bool Prior();
  bool Positioned() const { return FPositioned; }
  TUdbAddress CurrentRecordAddress() const;
  // Copy of the current entry. Raises 0x2185 ("TBTree.GetCurrentKeyBuf",
  // "CurrentKeyCursor is invalid") when not positioned.
  TIndexKey CurrentKeyBuf() const;
  int CompareCurrentKey(const TIndexKey& key, int fieldCount = 0) const;
  // 1-based position of the cursor in index order; 0 when not positioned.
  int LogicalPosition() const;
  // Moves to position n (1-based); false (cursor dropped) when n is outside 1..count.
  bool GotoPosition(int n);
  int RecordCount();
  // Searches `key` with the type over `fieldCount` fields and, when found,
  // appends the records from the cursor on: types 0 and 1 backwards to the
  // start, 3, 4 and 5 forwards to the end, 2 forwards while the key is equal
  // over the compared fields. With `ascending` a backward walk is reversed.
  // Returns the number appended; the cursor stays where the search put it.
  int Collect(const TIndexKey& key, int fieldCount, TSearchType searchType,
              std::vector<TCollectedRecord>& list, bool ascending);
  // Positions on the entry with this key and record address; false when absent.
  bool FindEntry(const TIndexKey& key, TUdbAddress recordAddress);

  // --- changes (under the table's write lock) ---
  // Inserts an entry for the key (without marks) and record; the cursor ends on it.
  void AddKey(const TIndexKey& key, TUdbAddress recordAddress);
  // Deletes the entry under the cursor; the cursor moves to the entry that
  // followed it, or to the new last entry, or nowhere when the index is empty.
  void DeleteKey();

  // Walks the whole tree and checks ordering, counts, first keys, depth and
  // the leaf chain. Returns "" when sound, else a description of the fault.
  std::string CheckStructure();

private:
  void CheckReady(const char* context) const;
  void EnsurePath(int levels);
  TNode& Leaf() { return FPath[FDepth - 1]; }
  const TNode& Leaf() const { return FPath[FDepth - 1]; }
  void ReadNode(TNode& node, TUdbAddress address);
  // Reads `child` into path level `level` (>= 1) during a descent; 0x2185
  // ("TBTree.ReadNode", "Index depth out of range") beyond the deepest tree.
  void ReadChild(int level, TUdbAddress child);
  // 0x2185 ("TBTree.ReadNode", "Empty interior index node") for an interior
  // node without entries.
  static void CheckInterior(const TNode& node);
  void MakeNode(TNode& node) const;
  // Descends from the root to the leaf for the key; returns the index in the
  // leaf of the first entry >= key (upper: > key), possibly == count.
  int Descend(const TIndexKey& key, int fieldCount, bool upper);
  int SearchIndex(const TNode& node, const TIndexKey& key, int fieldCount, bool upper) const;
  // Puts the cursor on leaf index idx; idx == count moves on to the next
  // leaf. Returns false when that runs past the end (cursor on the last entry).
  bool SettleAt(int idx);
  int DoSearch(const TIndexKey& key, TSearchType searchType, int fieldCount);
  void DescendToEdge(bool last);
  void EntryFromChild(const TNode& child, std::vector<std::uint8_t>& entry) const;
  void SetEntryFromChild(TNode& parent, int index, const TNode& child) const;
  int FieldValueSize(const TKeyFieldItem& f, const std::uint8_t* value) const;
  int CheckedValueSize(const TKeyFieldItem& f, const std::uint8_t* value, const std::uint8_t* end) const;
  int CompareValues(const TKeyFieldItem& f, const std::uint8_t* a, const std::uint8_t* b) const;
  void PropagateInsert();
  void SplitRoot(TNode& root, TNode& sibling);
  void PropagateDelete();
  void UnlinkLeaf(const TNode& leaf);
  void Rebalance(TNode& node, TNode& parent, int& c);
  void CollapseRoot();
  void DropCursor();
  std::string CheckSubtree(TUdbAddress address, int level, std::vector<std::uint8_t>* firstKey,
                           std::int64_t& count, std::vector<TUdbAddress>& leaves,
                           std::vector<std::uint8_t>& lastKey, bool& haveLast);

  TKeyFields FKeyFields;
  int FKeyDataOffset = 1;
  int FMaximumKeySize = 0;
  int FNodeSize = DefaultIndexPageSize;
  TUdbCompareFunc FCompare = nullptr;
  TBaseIOInterface* FStore = nullptr;
  TUdbAddress FRoot = 0;
  int FDepth = 1;
  std::vector<TNode> FPath;  // FPath[0] = root, FPath[FDepth - 1] = current leaf
  bool FPositioned = false;
};

}  // namespace udb
