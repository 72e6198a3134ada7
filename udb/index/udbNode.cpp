/*
 * TNode holds one index node as a byte buffer of the node size. The buffer starts with a header
 * containing a leaf flag, the used byte count and the next and previous leaf addresses, all read
 * and written little-endian. After the header come fixed-size entries packed from the front.
 * Allocate must run first, since every other method raises through CheckOpen on an empty buffer.
 * Read and Write move the whole buffer to and from a block address through TBaseIOInterface.
 * InsertEntry, DeleteEntry, the Move methods and SplitInto shift or transfer runs of entries,
 * keeping the used byte count a multiple of the key size. The cursor (-1 for none) selects the
 * entry that CurrentKey, RecordAddress and CopyCurrentKey read.
 */
#include "udb/index/udbNode.h"

#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbIOInterface.h"

#define UDB_UNIT "udbIndexUnit"

namespace udb {

namespace {
constexpr int kInternalError = 0x2185;
}

// The header plus at least one entry must fit. Address 0 means unassigned, and Write asserts on
// it.
void TNode::Allocate(int nodeSize, int keySize) {
  UDB_ASSERT(keySize > 0 && NodeHeaderSize + keySize <= nodeSize, "Node key size does not fit");
  FBuffer.assign(static_cast<std::size_t>(nodeSize), 0);
  FKeySize = keySize;
  FAddress = 0;
  FCursor = -1;
}

void TNode::CheckOpen() const {
  if (FBuffer.empty()) UdbRaise(kInternalError, "TNode.CheckOpen", "Node Buffer not allocated");
}

// Zeroing clears the used count and the leaf links, but the address is kept, so the node can be
// rewritten in place.
void TNode::Reset(bool leaf) {
  CheckOpen();
  std::fill(FBuffer.begin(), FBuffer.end(), 0);
  SetLeaf(leaf);
  FCursor = -1;
}

// The buffer and address are replaced before validation, so a node that fails the check still
// holds the bad bytes.
void TNode::Read(TBaseIOInterface& store, TUdbAddress address) {
  CheckOpen();
  store.ReadBlock(address, static_cast<std::uint32_t>(FBuffer.size()), FBuffer.data());
  FAddress = address;
  FCursor = -1;
  // The node comes from the file: a damaged one is an engine error.
  const int used = UsedBytes();
  // For example, with 40-byte entries, a used count of 80 passes and 90 raises. The count must
  // also leave room for the header.
  if (used < 0 || used % FKeySize != 0 || used + NodeHeaderSize > NodeSize())
    UdbRaise(kInternalError, "TNode.Read", "Index node has an invalid used size");
}

void TNode::Write(TBaseIOInterface& store) const {
  CheckOpen();
  UDB_ASSERT(FAddress != 0, "Index node without address written");
  store.WriteBlock(FAddress, static_cast<std::uint32_t>(FBuffer.size()), FBuffer.data());
}

// Only the bytes are copied. This node keeps its own address and cursor, so a later Write stores
// the copy at this node's address.
void TNode::CopyContentFrom(const TNode& other) {
  other.CheckOpen();
  UDB_ASSERT(other.FBuffer.size() == FBuffer.size() && other.FKeySize == FKeySize,
             "Index nodes of different shapes");
  FBuffer = other.FBuffer;
}

// Only the exact value 1 marks a leaf; any other value reads as an inner node.
bool TNode::IsLeaf() const { return GetLE32(FBuffer.data() + NodeLeafFlagOffset) == 1; }
void TNode::SetLeaf(bool leaf) { PutLE32(FBuffer.data() + NodeLeafFlagOffset, leaf ? 1u : 0u); }
int TNode::UsedBytes() const {
  return static_cast<int>(GetLE32(FBuffer.data() + NodeUsedBytesOffset));
}
void TNode::SetUsedBytes(int used) {
  PutLE32(FBuffer.data() + NodeUsedBytesOffset, static_cast<std::uint32_t>(used));
}
TUdbAddress TNode::NextLeaf() const {
  return static_cast<TUdbAddress>(GetLE32(FBuffer.data() + NodeNextLeafOffset));
}
void TNode::SetNextLeaf(TUdbAddress a) {
  PutLE32(FBuffer.data() + NodeNextLeafOffset, static_cast<std::uint32_t>(a));
}
TUdbAddress TNode::PrevLeaf() const {
  return static_cast<TUdbAddress>(GetLE32(FBuffer.data() + NodePrevLeafOffset));
}
void TNode::SetPrevLeaf(TUdbAddress a) {
  PutLE32(FBuffer.data() + NodePrevLeafOffset, static_cast<std::uint32_t>(a));
}

// A leaf counts its own entries. An inner node sums the count stored in each entry, so inner
// entries with 3 and 5 give 8. The 64-bit sum keeps many 32-bit counts from overflowing.
std::int64_t TNode::SubtreeCount() const {
  const int n = Count();
  if (IsLeaf()) return n;
  std::int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += EntryCount(i);
  return sum;
}

// pos is a byte offset into the used area, not an entry number, and must be below UsedBytes.
const std::uint8_t* TNode::ReadKey(int pos) const {
  CheckOpen();
  if (pos < 0 || pos >= UsedBytes())
    UdbRaiseFmt(kInternalError, "TNode.ReadKey", "ReadPos is out of range: %d", pos);
  return FBuffer.data() + NodeHeaderSize + pos;
}

std::uint32_t TNode::EntryCount(int i) const { return GetLE32(Entry(i) + EntryCountOffset); }
void TNode::SetEntryCount(int i, std::uint32_t count) {
  PutLE32(Entry(i) + EntryCountOffset, count);
}
TUdbAddress TNode::EntryAddress(int i) const {
  return static_cast<TUdbAddress>(GetLE32(Entry(i) + EntryAddressOffset));
}
void TNode::SetEntryAddress(int i, TUdbAddress a) {
  PutLE32(Entry(i) + EntryAddressOffset, static_cast<std::uint32_t>(a));
}

// memmove is used because the ranges overlap. With n = 3 and i = 1, entries 1 and 2 move to slots
// 2 and 3, and the new entry fills slot 1.
void TNode::InsertEntry(int i, const std::uint8_t* entry) {
  CheckOpen();
  const int n = Count();
  const int used = UsedBytes();
  UDB_ASSERT(i >= 0 && i <= n, "Index node insert position out of range");
  UDB_ASSERT(used + FKeySize + NodeHeaderSize <= NodeSize(), "Index node has no room for an entry");
  std::uint8_t* at = Entry(i);
  std::memmove(at + FKeySize, at, static_cast<std::size_t>((n - i) * FKeySize));
  std::memcpy(at, entry, static_cast<std::size_t>(FKeySize));
  SetUsedBytes(used + FKeySize);
}

void TNode::DeleteEntry(int i) {
  CheckOpen();
  const int n = Count();
  UDB_ASSERT(i >= 0 && i < n, "Index node delete position out of range");
  // Before removal, the entry's own 16-bit length is checked. A length of 0 or one larger than a
  // slot is raised as an engine error.
  const int size = GetLE16(Entry(i) + EntryLengthOffset);
  if (size == 0 || size > FKeySize)
    UdbRaiseFmt(kInternalError, "TNode.DeleteKey", "Invalid key size in Delete key: %d", size);
  std::uint8_t* at = Entry(i);
  std::memmove(at, at + FKeySize, static_cast<std::size_t>((n - i - 1) * FKeySize));
  // The vacated last slot is zeroed so the unused area stays zero.
  std::memset(Entry(n - 1), 0, static_cast<std::size_t>(FKeySize));
  SetUsedBytes(UsedBytes() - FKeySize);
}

// Entries from..n-1 are appended to dest, which is assumed to use the same key size. With n = 5
// and from = 3, two entries move and three stay.
void TNode::MoveTailTo(int from, TNode& dest) {
  const int n = Count();
  UDB_ASSERT(from >= 0 && from <= n, "Index node move position out of range");
  const int moved = n - from;
  const int destUsed = dest.UsedBytes();
  UDB_ASSERT(destUsed + (moved + 0) * FKeySize + NodeHeaderSize <= dest.NodeSize(),
             "Index node has no room for moved entries");
  std::memcpy(dest.Entry(dest.Count()), Entry(from), static_cast<std::size_t>(moved * FKeySize));
  dest.SetUsedBytes(destUsed + moved * FKeySize);
  std::memset(Entry(from), 0, static_cast<std::size_t>(moved * FKeySize));
  SetUsedBytes(from * FKeySize);
}

// The first count entries are appended to dest, and the rest slide down to slot 0.
void TNode::MoveHeadTo(int count, TNode& dest) {
  const int n = Count();
  UDB_ASSERT(count >= 0 && count <= n, "Index node move count out of range");
  const int destUsed = dest.UsedBytes();
  UDB_ASSERT(destUsed + count * FKeySize + NodeHeaderSize <= dest.NodeSize(),
             "Index node has no room for moved entries");
  std::memcpy(dest.Entry(dest.Count()), Entry(0), static_cast<std::size_t>(count * FKeySize));
  dest.SetUsedBytes(destUsed + count * FKeySize);
  std::memmove(Entry(0), Entry(count), static_cast<std::size_t>((n - count) * FKeySize));
  std::memset(Entry(n - count), 0, static_cast<std::size_t>(count * FKeySize));
  SetUsedBytes((n - count) * FKeySize);
}

// Dest's entries are shifted right first, then the last count entries of this node fill dest's
// front slots.
void TNode::MoveTailToFront(int count, TNode& dest) {
  const int n = Count();
  UDB_ASSERT(count >= 0 && count <= n, "Index node move count out of range");
  const int destN = dest.Count();
  UDB_ASSERT(dest.UsedBytes() + count * FKeySize + NodeHeaderSize <= dest.NodeSize(),
             "Index node has no room for moved entries");
  std::memmove(dest.Entry(count), dest.Entry(0), static_cast<std::size_t>(destN * FKeySize));
  std::memcpy(dest.Entry(0), Entry(n - count), static_cast<std::size_t>(count * FKeySize));
  dest.SetUsedBytes((destN + count) * FKeySize);
  std::memset(Entry(n - count), 0, static_cast<std::size_t>(count * FKeySize));
  SetUsedBytes((n - count) * FKeySize);
}

void TNode::SplitInto(TNode& dest) {
  CheckOpen();
  dest.CheckOpen();
  const int used = UsedBytes();
  if (used <= 0) UdbRaise(kInternalError, "TNode.SplitNode", "Node is empty");
  if (used + NodeHeaderSize > NodeSize())
    UdbRaise(kInternalError, "TNode.SplitNode", "Node is overfull");
  // The entry holding the middle byte of the used area starts the new node.
  const int from = (used / 2) / FKeySize;
  UDB_ASSERT(from > 0, "Index node split would leave the node empty");
  MoveTailTo(from, dest);
}

const std::uint8_t* TNode::CurrentKey() const {
  CheckOpen();
  if (!CursorValid()) UdbRaise(kInternalError, "TNode.GetCurrentKey", "Node cursor out of range");
  return Entry(FCursor);
}

// Inner-node entries are refused here; only leaf entries are read as record addresses.
TUdbAddress TNode::RecordAddress() const {
  CheckOpen();
  if (!CursorValid())
    UdbRaise(kInternalError, "TNode.GetRecordAddress", "Node cursor out of range");
  if (!IsLeaf())
    UdbRaise(kInternalError, "TNode.GetRecordAddress",
             "Attempt to read record address from non-leaf node");
  return EntryAddress(FCursor);
}

void TNode::CopyCurrentKey(std::vector<std::uint8_t>& out) const {
  CheckOpen();
  if (!CursorValid()) UdbRaise(kInternalError, "TNode.CopyCurrentKey", "Cursor is out of range");
  // The whole slot is copied, including any bytes past the entry's recorded length.
  out.assign(Entry(FCursor), Entry(FCursor) + FKeySize);
}

}  // namespace udb
