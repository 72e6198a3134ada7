/*
 * Keeps a block store in memory as an ordered map from address to byte vector. Addresses come from
 * a counter that only rises, so a released address is never given out again, and the store raises
 * once the counter passes INT32_MAX. Because the map is ordered, ListBlocks and NextBlock walk the
 * blocks in ascending address order. Empty clears the map and resets the free-list state, while
 * Open only derives the owner code.
 */
#include "udb/storage/udbMemoryIOInterface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "udb/common/udbCommon.h"

namespace udb {

void TMemoryIOInterface::Open() { ComputeOwnerCode(); }

void TMemoryIOInterface::Close() {}

// The `allUsages` choice is ignored: the whole map is dropped.
void TMemoryIOInterface::Empty(bool) {
  FBlocks.clear();
  FFirstFree = 0;
  FValidated = false;
}

TUdbAddress TMemoryIOInterface::AllocateNewAddress(std::uint32_t size, const void* data) {
  if (FNextAddress <= 0)
    UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.AllocateNewAddress", "Memory block addresses exhausted");
  // A `size` above the block size gives a larger block rather than an error; the bytes beyond
  // `size` stay zero.
  std::vector<std::uint8_t> block(std::max(size, FBlockSize), 0);
  if (size > 0 && data != nullptr) std::memcpy(block.data(), data, size);
  TUdbAddress address = FNextAddress;
  // After INT32_MAX is given out, the counter becomes 0, so the check above rejects every later
  // allocation.
  FNextAddress = FNextAddress == INT32_MAX ? 0 : FNextAddress + 1;
  FBlocks.emplace(address, std::move(block));
  return address;
}

void TMemoryIOInterface::ReleaseBlock(TUdbAddress address, std::uint32_t) { FBlocks.erase(address); }

void TMemoryIOInterface::WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) {
  if (data == nullptr) UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.WriteBlock", "Write page error - nil pointer");
  auto it = FBlocks.find(address);
  // Unlike ReadBlock, a write to an unknown address is silently ignored.
  if (it == FBlocks.end()) return;
  if (length > it->second.size())
    UdbRaiseFmt(UdbErr::InternalError, "TMemoryIOInterface.WriteBlock",
                "Write page error - length %u beyond block of %zu", length, it->second.size());
  // memmove allows `data` to overlap the stored block, as a pointer from ReadBlockByRef would.
  std::memmove(it->second.data(), data, length);
}

void TMemoryIOInterface::ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) {
  if (buffer == nullptr) UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock", "Unassigned memory pointer");
  auto it = FBlocks.find(address);
  if (it == FBlocks.end())
    UdbRaiseFmt(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock", "Read page error - block address not found %d",
                address);
  // Reading a block into its own storage is refused outright.
  if (buffer == it->second.data())
    UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock", "Read page error - buffers equal");
  if (length > it->second.size())
    UdbRaiseFmt(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock",
                "Read page error - length %u beyond block of %zu", length, it->second.size());
  std::memcpy(buffer, it->second.data(), length);
}

void TMemoryIOInterface::WriteBlockHeader(TUdbAddress address, std::uint32_t length,
                                          const void* data) {
  if (data == nullptr)
    UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.WriteBlockHeader", "Write header error - nil pointer");
  WriteBlock(address, length, data);
}

void TMemoryIOInterface::ReadBlockHeader(TUdbAddress address, std::uint32_t length, void* buffer) {
  if (buffer == nullptr)
    UdbRaise(UdbErr::InternalError, "TMemoryIOInterface.ReadBlockHeader", "Read header error - nil pointer");
  // A missing block leaves `buffer` unchanged instead of raising as ReadBlock would.
  if (!HasBlock(address)) return;
  ReadBlock(address, length, buffer);
}

std::uint8_t* TMemoryIOInterface::ReadBlockByRef(TUdbAddress address, std::uint32_t length) {
  auto it = FBlocks.find(address);
  if (it == FBlocks.end())
    UdbRaiseFmt(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock", "Read page error - block address not found %d",
                address);
  if (length > it->second.size())
    UdbRaiseFmt(UdbErr::InternalError, "TMemoryIOInterface.ReadBlock",
                "Read page error - length %u beyond block of %zu", length, it->second.size());
  // `length` is only checked against the block. The pointer gives the whole stored block, so
  // changes made through it are already in the store.
  return it->second.data();
}

void TMemoryIOInterface::ListBlocks(std::vector<TUdbAddress>& list) {
  list.clear();
  for (const auto& [address, block] : FBlocks) list.push_back(address);
}

TUdbAddress TMemoryIOInterface::NextBlock(TUdbAddress address) {
  auto it = FBlocks.upper_bound(address);
  return it == FBlocks.end() ? 0 : it->first;
}

}  // namespace udb
