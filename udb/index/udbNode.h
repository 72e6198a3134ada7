// One B-tree node: a block of the index store held in memory, with a cursor.
//
// Node layout (one block of IndexPageSize bytes, little-endian):
//   OFFSET  SIZE  MEANING
//   0       4     1 = leaf, 0 = interior
//   4       4     bytes of entries in use (a multiple of the entry size)
//   8       4     leaves: address of the next leaf, 0 for the last
//   12      4     leaves: address of the previous leaf, 0 for the first
//   16            entries, packed, each MaximumKeySize bytes; the rest is zero
//
// Entry layout (MaximumKeySize bytes):
//   OFFSET          SIZE           MEANING
//   0               2              entry length (= MaximumKeySize)
//   2               4              interior: records in the child's subtree; leaf: 0
//   6               4              leaf: the record's address; interior: the child's address
//   10              KeyDataOffset  null bitmap: bit 7 - (i mod 8) of byte i div 8 set
//                                  when key field i has a value
//   10+KeyDataOffset               values of the key fields that have one, packed in
//                                  key-field order (strings: 2-byte length + bytes)
// An interior entry's key is the first key of its child.
#pragma once

#include <cstdint>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {

class TBaseIOInterface;

constexpr int NodeLeafFlagOffset = 0;
constexpr int NodeUsedBytesOffset = 4;
constexpr int NodeNextLeafOffset = 8;
constexpr int NodePrevLeafOffset = 12;
constexpr int NodeHeaderSize = 16;

constexpr int EntryLengthOffset = 0;
constexpr int EntryCountOffset = 2;
constexpr int EntryAddressOffset = 6;
constexpr int EntryKeyOffset = 10;  // start of the null bitmap

// The null bitmap at EntryKeyOffset: whether key field `i` has a value.
inline bool KeyFieldHasValue(const std::uint8_t* bitmap, int i) {
  return (bitmap[i / 8] & (0x80 >> (i % 8))) != 0;
}
inline void SetKeyFieldHasValue(std::uint8_t* bitmap, int i) {
  bitmap[i / 8] = static_cast<std::uint8_t>(bitmap[i / 8] | (0x80 >> (i % 8)));
}

class TNode {
public:
  TNode() = default;
  // Gives the node a zeroed buffer. REQUIRES: NodeHeaderSize + keySize <= nodeSize.
  void Allocate(int nodeSize, int keySize);
  bool IsAllocated() const { return !FBuffer.empty(); }
  // Raises 0x2185 ("TNode.CheckOpen", "Node Buffer not allocated") without a buffer.
  void CheckOpen() const;

  int NodeSize() const { return static_cast<int>(FBuffer.size()); }
  const std::uint8_t* Data() const { return FBuffer.data(); }
  int KeySize() const { return FKeySize; }
  TUdbAddress Address() const { return FAddress; }
  void SetAddress(TUdbAddress a) { FAddress = a; }

  // Clears the whole buffer and makes it an empty leaf or interior node.
  void Reset(bool leaf);
  void Read(TBaseIOInterface& store, TUdbAddress address);
  void Write(TBaseIOInterface& store) const;
  // Copies another node's bytes (not its address or cursor).
  void CopyContentFrom(const TNode& other);

  bool IsLeaf() const;
  void SetLeaf(bool leaf);
  int UsedBytes() const;
  void SetUsedBytes(int used);
  int Count() const { return UsedBytes() / FKeySize; }
  TUdbAddress NextLeaf() const;
  void SetNextLeaf(TUdbAddress a);
  TUdbAddress PrevLeaf() const;
  void SetPrevLeaf(TUdbAddress a);

  // Too full to take another entry safely: used + entry + header >= node size.
  bool NeedsSplit() const { return UsedBytes() + FKeySize + NodeHeaderSize >= NodeSize(); }
  // Less than half full: used + header < node size / 2.
  bool Underfull() const { return UsedBytes() + NodeHeaderSize < NodeSize() / 2; }
  // Records below this node: entries of a leaf, the sum of the entry counts of an interior node.
  std::int64_t SubtreeCount() const;

  // --- entries by index (REQUIRES: 0 <= i < Count() unless noted) ---
  const std::uint8_t* Entry(int i) const { return FBuffer.data() + NodeHeaderSize + i * FKeySize; }
  std::uint8_t* Entry(int i) { return FBuffer.data() + NodeHeaderSize + i * FKeySize; }
  // Entry at a byte position of the entry area; raises 0x2185 ("TNode.ReadKey",
  // "ReadPos is out of range: <pos>") outside the used area.
  const std::uint8_t* ReadKey(int pos) const;
  std::uint32_t EntryCount(int i) const;
  void SetEntryCount(int i, std::uint32_t count);
  TUdbAddress EntryAddress(int i) const;
  void SetEntryAddress(int i, TUdbAddress a);
  // Inserts a copy of `entry` (KeySize bytes) before index i (0 <= i <= Count()).
  // REQUIRES: room for one more entry.
  void InsertEntry(int i, const std::uint8_t* entry);
  // Removes entry i, checking its length field: 0 or above KeySize raises 0x2185
  // ("TNode.DeleteKey", "Invalid key size in Delete key: <size>").
  void DeleteEntry(int i);
  // Moves entries [from, Count()) to the end of `dest`.
  void MoveTailTo(int from, TNode& dest);
  // Moves the first n entries to the end of `dest`.
  void MoveHeadTo(int n, TNode& dest);
  // Moves the last n entries to the front of `dest`.
  void MoveTailToFront(int n, TNode& dest);

  // Split: moves the entries from the one holding the middle byte of the used
  // area onward into `dest` (an empty node of the same kind). Raises 0x2185
  // ("TNode.SplitNode") "Node is empty" / "Node is overfull".
  void SplitInto(TNode& dest);

  // --- cursor ---
  int Cursor() const { return FCursor; }
  void SetCursor(int c) { FCursor = c; }
  bool CursorValid() const { return FCursor >= 0 && FCursor < Count(); }
  // The entry under the cursor; raises 0x2185 ("TNode.GetCurrentKey", "Node cursor out of range").
  const std::uint8_t* CurrentKey() const;
  // The record address under the cursor; raises 0x2185 ("TNode.GetRecordAddress")
  // "Node cursor out of range", or "Attempt to read record address from non-leaf node".
  TUdbAddress RecordAddress() const;
  // Copies the entry under the cursor; raises 0x2185 ("TNode.CopyCurrentKey",
  // "Cursor is out of range").
  void CopyCurrentKey(std::vector<std::uint8_t>& out) const;

private:
  std::vector<std::uint8_t> FBuffer;
  int FKeySize = 0;
  TUdbAddress FAddress = 0;
  int FCursor = -1;
};

}  // namespace udb
