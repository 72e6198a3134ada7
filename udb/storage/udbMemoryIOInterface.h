// In-memory block store for in-memory tables. A block address is a handle
// (a positive number handed out in increasing order), not a file offset;
// blocks live on the heap until released or the store is emptied.
#pragma once

#include <map>
#include <vector>

#include "udb/storage/udbIOInterface.h"

namespace udb {

class TMemoryIOInterface : public TBaseIOInterface {
public:
  TMemoryIOInterface() : TBaseIOInterface(ikMemory) {}

  void Open() override;
  void Close() override;
  void Empty(bool allUsages) override;
  // A zeroed block of max(size, block size) bytes holding `data`.
  TUdbAddress AllocateNewAddress(std::uint32_t size, const void* data) override;
  // Unknown addresses are ignored.
  void ReleaseBlock(TUdbAddress address, std::uint32_t size) override;
  // Unknown addresses are ignored; nullptr data raises.
  void WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) override;
  // Unknown address, nullptr buffer or the block's own bytes as buffer raise 0x2185.
  void ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) override;
  void WriteBlockHeader(TUdbAddress address, std::uint32_t length, const void* data) override;
  // Ignores an unknown address.
  void ReadBlockHeader(TUdbAddress address, std::uint32_t length, void* buffer) override;
  std::uint8_t* ReadBlockByRef(TUdbAddress address, std::uint32_t length) override;
  void WriteBlockByRef(TUdbAddress, std::uint32_t) override {}
  void ListBlocks(std::vector<TUdbAddress>& list) override;
  bool IsValidAddress(TUdbAddress address) override { return HasBlock(address); }
  // The live block allocated after `address` (0 gives the first), 0 at the end.
  TUdbAddress NextBlock(TUdbAddress address) override;
  bool HasBlock(TUdbAddress address) override { return FBlocks.count(address) != 0; }
  std::size_t BlockCount() const { return FBlocks.size(); }

private:
  std::map<TUdbAddress, std::vector<std::uint8_t>> FBlocks;  // ordered by allocation
  TUdbAddress FNextAddress = 1;
};

}  // namespace udb
