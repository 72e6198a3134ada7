// File-backed block store: fixed-size blocks carved from pages of one owner
// (table, usage), with a free-block list in the file (layout in udbIOInterface.h).
//
// Global stores (the two table-header stores, items 28 / 32, and the index
// stores, item 36) keep their free-list head in the global header and
// allocate and release under the header write lock. Table-local stores
// (records, blobs) keep it in their table header: the table's access bracket
// loads it with SetFirstFree + SetValidated(true) and stores it back; they
// refuse to allocate or release outside that bracket.
//
// Every address a store writes to, and every free-list head it takes, may
// have been read from a damaged file: before a write the disk manager checks
// that the block's pages belong to the store's owner in the map
// (TDiskMgr::CheckOwnedBlock), so a bad address is an engine error, never a
// write into another table, a map page or the fixed area.
#pragma once

#include <vector>

#include "udb/storage/udbIOInterface.h"

namespace udb {

class TDiskIOInterface : public TBaseIOInterface {
public:
  TDiskIOInterface() : TBaseIOInterface(ikDisk) {}

  // REQUIRES disk manager, usage and block size (0x2185 "TDiskIOInterface.Open").
  void Open() override;
  void Close() override;
  // Releases every page of the owner (or of the table with any usage) and
  // forgets the free list: a global store's list head is set to 0, since the
  // list may run through the freed pages.
  void Empty(bool allUsages) override;
  TUdbAddress AllocateNewAddress(std::uint32_t size, const void* data) override;
  // The blocks AllocateNewAddress would hand out one by one, in the same
  // order and leaving the same free list, but with one free-list change and
  // few transfers: the blocks taken from one free run are written in one
  // transfer together with the run header of the run's rest, and the new
  // pages are allocated as one run (up to MaxPagesPerRequest pages per
  // request) with their final content, so each page is written once. (Page
  // requests one at a time could have used scattered free pages of the map
  // where a run of pages needs consecutive ones or the end of the file.)
  std::vector<TUdbAddress> AllocateBlocks(std::size_t count, const TBlockFill& fill) override;
  // Adjacent blocks go out in one transfer (one write per page touched).
  void WriteBlocks(const std::vector<TUdbAddress>& addresses, const std::uint8_t* data) override;
  static constexpr int MaxPagesPerRequest = 256;
  void ReleaseBlock(TUdbAddress address, std::uint32_t size) override;
  void WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) override;
  void ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) override;
  std::uint8_t* ReadBlockByRef(TUdbAddress address, std::uint32_t length) override;
  void WriteBlockByRef(TUdbAddress address, std::uint32_t length) override;
  void DropCachedPages() override;
  bool IsOpen() const { return FOpen; }

private:
  void BeginFreeListChange(const char* context);
  void EndFreeListChange();
  bool Global() const { return FGlobalHeaderItem != 0; }
  void CheckBlockAddress(TUdbAddress address, const char* context);

  bool FOpen = false;
  std::vector<std::uint8_t> FWork;  // two blocks
};

}  // namespace udb
