/*
 * Stores byte values of any length as singly linked chains of blocks in a block store, where
 * address 0 means no value or the end of a chain. Each block starts with the next block's address
 * and its byte count, followed by the data. Open must be given the store before any other call.
 * WriteNew builds a chain, Rewrite overwrites an existing chain in place and grows or shortens it,
 * Read joins a chain's data, and Release frees every block. Walks that write or free track every
 * address they visit, while Read uses a cheaper cycle check; a corrupt chain raises error 0x2185.
 */
#include "udb/udbBlobInterface.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "udb/udbCommon.h"
#include "udb/udbEndian.h"

#define UDB_UNIT "udbBlobInterface"

namespace udb {

namespace {
// Block header: next address at offset 0, byte count at 4, data from 8.
constexpr int kNext = 0;
constexpr int kCount = 4;
constexpr int kData = 8;

// Guards every chain walk against cycles.
class TChainGuard {
public:
  explicit TChainGuard(const char* context) : FContext(context) {}
  void Visit(TUdbAddress address) {
    // A non-positive address, or one already visited in this walk, means the chain is corrupt.
    if (address <= 0 || !FSeen.insert(address).second)
      UdbRaiseFmt(0x2185, FContext, "Blob chain is corrupt at address %d", address);
  }

private:
  const char* FContext;
  std::unordered_set<TUdbAddress> FSeen;
};
}  // namespace

void TBlobInterface::Open(TBaseIOInterface* store) {
  if (store == nullptr)
    UdbRaise(0x2185, "TBlobInterface.Open", "Unable to create blob interface - IOInterface is null");
  // A block must have room for data past its 8-byte header.
  if (store->BlockSize() <= kData)
    UdbRaise(0x2185, "TBlobInterface.Open", "Unable to create blob interface - Block size is 0");
  FStore = store;
  FBlockSize = store->BlockSize();
}

TBlobInterface::TLink TBlobInterface::ReadLink(TUdbAddress address, const char* context) {
  std::uint8_t head[kData];
  FStore->ReadBlock(address, kData, head);
  TLink link{static_cast<TUdbAddress>(GetLE32(head + kNext)), GetLE32(head + kCount)};
  // A count larger than one block can hold marks the chain as corrupt.
  if (link.Count > DataPerBlock())
    UdbRaiseFmt(0x2185, context, "Blob chain is corrupt at address %d", address);
  return link;
}

TUdbAddress TBlobInterface::WriteChain(const std::uint8_t* data, std::size_t length) {
  // An empty value has no chain; 0 is returned as its head.
  if (length == 0) return 0;
  const std::size_t per = DataPerBlock();
  std::vector<std::uint8_t> block(FBlockSize);
  // For example, with per = 100 and length 250 there are 3 blocks: i = 2 writes bytes 200..249 (50
  // bytes), i = 1 writes 100..199, and i = 0 writes 0..99. The last address allocated is the head.
  std::size_t blocks = (length + per - 1) / per;
  TUdbAddress next = 0;
  // Back to front: the last piece first, each block pointing at the one before.
  for (std::size_t i = blocks; i-- > 0;) {
    std::size_t start = i * per;
    std::size_t n = std::min(per, length - start);
    std::fill(block.begin(), block.end(), 0);
    PutLE32(block.data() + kNext, static_cast<std::uint32_t>(next));
    PutLE32(block.data() + kCount, static_cast<std::uint32_t>(n));
    std::memcpy(block.data() + kData, data + start, n);
    next = FStore->AllocateNewAddress(FBlockSize, block.data());
  }
  return next;
}

TUdbAddress TBlobInterface::WriteNew(const void* data, std::size_t length) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  return WriteChain(static_cast<const std::uint8_t*>(data), length);
}

TUdbAddress TBlobInterface::Rewrite(TUdbAddress head, const void* data, std::size_t length) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (head == 0) return WriteChain(bytes, length);
  if (length == 0) {
    // Writing an empty value frees the whole old chain.
    Release(head);
    return 0;
  }
  const std::size_t per = DataPerBlock();
  const std::size_t pieces = (length + per - 1) / per;
  std::vector<std::uint8_t> block(FBlockSize);
  TChainGuard guard("TBlobInterface.Rewrite");
  TUdbAddress address = head;
  for (std::size_t i = 0; i < pieces; ++i) {
    guard.Visit(address);
    TLink old = ReadLink(address, "TBlobInterface.Rewrite");
    std::size_t start = i * per;
    std::size_t n = std::min(per, length - start);
    bool last = i + 1 == pieces;
    TUdbAddress next;
    // The last piece ends the chain. Otherwise the old successor is reused. When the old chain has
    // no successor, the tail is written first, so its head address can be linked from this block.
    if (last)
      next = 0;
    else if (old.Next != 0)
      next = old.Next;
    else  // the old chain ends here: the rest becomes a new chain linked from this block
      next = WriteChain(bytes + start + n, length - start - n);
    std::fill(block.begin(), block.end(), 0);
    PutLE32(block.data() + kNext, static_cast<std::uint32_t>(next));
    PutLE32(block.data() + kCount, static_cast<std::uint32_t>(n));
    std::memcpy(block.data() + kData, bytes + start, n);
    FStore->WriteBlock(address, FBlockSize, block.data());
    if (last) {
      // Old blocks beyond the new length are freed. For example, an old 3-block chain given 1
      // piece keeps its head and releases blocks 2 and 3.
      if (old.Next != 0) Release(old.Next);
      break;
    }
    // The rest of the data already went into the new tail chain, so the walk stops here.
    if (old.Next == 0) break;
    address = next;
  }
  // The head address never changes, so the owner's reference stays valid.
  return head;
}

std::size_t TBlobInterface::Read(TUdbAddress head, std::vector<std::uint8_t>& out) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  std::size_t total = 0;
  std::vector<std::uint8_t> block(FBlockSize);
  // Reading changes nothing, so a cycle may be noticed a few blocks late:
  // Brent's check (remember the block at every power of two, compare each
  // block with it) needs no set of every address visited.
  TUdbAddress remembered = 0;
  std::size_t steps = 0, power = 1;
  for (TUdbAddress address = head; address != 0;) {
    if (address <= 0 || address == remembered)
      UdbRaiseFmt(0x2185, "TBlobInterface.Read", "Blob chain is corrupt at address %d", address);
    // For example, with the chain A→B→A: at A, steps reaches power 1, so A is remembered and power
    // becomes 2. B is not remembered. The link back to A then equals the remembered address and
    // raises.
    if (++steps == power) {
      remembered = address;
      power *= 2;
      steps = 0;
    }
    FStore->ReadBlock(address, FBlockSize, block.data());
    std::uint32_t n = GetLE32(block.data() + kCount);
    if (n > DataPerBlock())
      UdbRaiseFmt(0x2185, "TBlobInterface.Read", "Blob chain is corrupt at address %d", address);
    // Data is appended to `out` without clearing it first; `total` counts only the bytes added by
    // this call.
    out.insert(out.end(), block.begin() + kData, block.begin() + kData + n);
    total += n;
    address = static_cast<TUdbAddress>(GetLE32(block.data() + kNext));
  }
  return total;
}

void TBlobInterface::Release(TUdbAddress head) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  TChainGuard guard("TBlobInterface.Release");
  for (TUdbAddress address = head; address != 0;) {
    guard.Visit(address);
    // The header is read before the block is freed, so its next link is still known.
    TLink link = ReadLink(address, "TBlobInterface.Release");
    FStore->ReleaseBlock(address, FBlockSize);
    address = link.Next;
  }
}

}  // namespace udb
