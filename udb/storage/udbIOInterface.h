// Block stores: fixed-size blocks carved from pages (disk kind) or from the
// heap (memory kind), with a free-block list, addressed by block address.
//
// Every table has three stores (index nodes, records, blobs); the database
// has two more for the table headers of system and user tables.
//
// Free-block list (disk kind, in the file). A free run is one or more
// adjacent free blocks; its first block holds:
//   OFFSET SIZE MEANING
//   8      4    address of the next free run, 0 at the end
//   12     4    number of blocks in this run
// Bytes 0-15 of every other block of a released run are zero.
//
// The implementations live in udbDiskIOInterface / udbMemoryIOInterface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {

class TDiskMgr;

enum TIOInterfaceKind : int { ikMemory = 1, ikDisk = 2 };

// Block sizes a store accepts. A free run's header fills the first 16 bytes
// of its first block, so a smaller block would spill into its neighbour; a
// block (a record, a blob block) is at most 1 MiB, which keeps every size and
// offset sum of a block far from 32-bit overflow.
constexpr std::uint32_t MinBlockSize = 16;
constexpr std::uint32_t MaxBlockSize = 1u << 20;

// Free-run header in the first block of a free run (layout above).
constexpr int FreeRunNextOffset = 8;
constexpr int FreeRunCountOffset = 12;
constexpr int FreeRunHeaderSize = 16;

class TBaseIOInterface {
public:
  virtual ~TBaseIOInterface() = default;

  // --- configuration (before Open) ---
  void SetBlockSize(std::uint32_t size) { FBlockSize = size; }
  std::uint32_t BlockSize() const { return FBlockSize; }
  TIOInterfaceKind Kind() const { return FKind; }
  void SetOwnerTable(std::uint16_t table) { FOwnerTable = table; }
  std::uint16_t OwnerTable() const { return FOwnerTable; }
  void SetUsage(TPageUsage usage) { FUsage = usage; }
  TPageUsage Usage() const { return FUsage; }
  std::uint32_t OwnerCode() const { return FOwnerCode; }
  // Head of the free-block list. For table-local stores (records, blobs) the
  // table's access bracket loads it from the table header and marks it
  // validated, and stores it back at the end of the bracket.
  void SetFirstFree(TUdbAddress address) { FFirstFree = address; }
  TUdbAddress FirstFree() const { return FFirstFree; }
  void SetValidated(bool v) { FValidated = v; }
  bool Validated() const { return FValidated; }
  // Global-header item holding the first-free address of a global store
  // (28, 32 or 36); 0 for table-local stores.
  void SetGlobalHeaderItem(int offset) { FGlobalHeaderItem = offset; }
  int GlobalHeaderItem() const { return FGlobalHeaderItem; }
  void SetTransferFlags(std::uint32_t flags) { FTransferFlags = flags; }
  std::uint32_t TransferFlags() const { return FTransferFlags; }
  void SetDiskMgr(TDiskMgr* mgr) { FDiskMgr = mgr; }
  TDiskMgr* DiskMgr() const { return FDiskMgr; }

  // --- operations ---
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Releases every page of the store's table and usage (or all usages).
  virtual void Empty(bool allUsages) = 0;
  // REQUIRES: size <= BlockSize(). Returns the address of a new block holding `data`
  // (size bytes; the rest of the block is zero when the block is new).
  virtual TUdbAddress AllocateNewAddress(std::uint32_t size, const void* data) = 0;
  // Fills block `index` (in allocation order) of a run of blocks being
  // allocated: `block` is BlockSize() zero bytes; addresses[0 .. index] are
  // known (the block's own and those allocated before it).
  using TBlockFill = std::function<void(std::size_t index, const std::vector<TUdbAddress>& addresses,
                                        std::uint8_t* block)>;
  // Allocates `count` blocks as `count` AllocateNewAddress calls would (free
  // blocks first, then new pages), stores in each the bytes `fill` gives it
  // and returns their addresses in allocation order. Base: one
  // AllocateNewAddress per block.
  virtual std::vector<TUdbAddress> AllocateBlocks(std::size_t count, const TBlockFill& fill);
  // Writes block i of `data` (BlockSize() bytes each) to addresses[i].
  // Base: one WriteBlock per block.
  virtual void WriteBlocks(const std::vector<TUdbAddress>& addresses, const std::uint8_t* data);
  virtual void ReleaseBlock(TUdbAddress address, std::uint32_t size) = 0;
  virtual void WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) = 0;
  virtual void ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) = 0;
  virtual void WriteBlockHeader(TUdbAddress address, std::uint32_t length, const void* data) {
    WriteBlock(address, length, data);
  }
  virtual void ReadBlockHeader(TUdbAddress address, std::uint32_t length, void* buffer) {
    ReadBlock(address, length, buffer);
  }
  // Pointer to the stored bytes of [address, address + length), valid until
  // the next call on the store; changes become durable with WriteBlockByRef.
  // Disk kind: REQUIRES the cached transfer flag and a range inside one page.
  // The base raises 0x2751 ("TBaseIOInterface.ReadBlockByRef" / ".WriteBlockByRef").
  virtual std::uint8_t* ReadBlockByRef(TUdbAddress address, std::uint32_t length);
  // Writes back the page holding `address` after changes in place
  // (disk kind: length = page size; memory kind: nothing to do).
  virtual void WriteBlockByRef(TUdbAddress address, std::uint32_t length);
  // Memory kind only (the disk kind answers false / 0 / nothing).
  virtual void ListBlocks(std::vector<TUdbAddress>& list) { list.clear(); }
  virtual bool IsValidAddress(TUdbAddress) { return false; }
  virtual TUdbAddress NextBlock(TUdbAddress) { return 0; }
  virtual bool HasBlock(TUdbAddress) { return false; }
  // Disk kind: drops cached pages of the store's table.
  virtual void DropCachedPages() {}

protected:
  explicit TBaseIOInterface(TIOInterfaceKind kind) : FKind(kind) {}
  void ComputeOwnerCode() { FOwnerCode = (std::uint32_t(FOwnerTable) << 4) | FUsage; }

  std::uint32_t FBlockSize = 0;
  TIOInterfaceKind FKind;
  std::uint16_t FOwnerTable = 0;
  TPageUsage FUsage{};  // 0 until set
  std::uint32_t FOwnerCode = 0;
  TUdbAddress FFirstFree = 0;
  bool FValidated = false;
  int FGlobalHeaderItem = 0;
  std::uint32_t FTransferFlags = 0;
  TDiskMgr* FDiskMgr = nullptr;
};

}  // namespace udb
