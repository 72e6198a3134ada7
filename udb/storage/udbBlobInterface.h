// A value of any length stored as a chain of blocks of one block store.
//
// Block of the chain (block size B):
//   OFFSET SIZE  MEANING
//   0      4     address of the next block, 0 in the last
//   4      4     number of data bytes in this block
//   8      B-8   data, zero-padded
// A value of n bytes takes ceil(n / (B-8)) blocks; all but the last are full.
// A value of 0 bytes has no chain (head address 0).
#pragma once

#include <cstdint>
#include <vector>

#include "udb/storage/udbIOInterface.h"

namespace udb {

class TBlobInterface {
public:
  // REQUIRES a store (0x2185 "TBlobInterface.Open", "Unable to create blob
  // interface - IOInterface is null") with a block size above 8 ("... Block size is 0").
  // The store is not owned.
  void Open(TBaseIOInterface* store);
  bool IsOpen() const { return FStore != nullptr; }

  // Head address of a new chain holding the value; 0 for an empty value.
  TUdbAddress WriteNew(const void* data, std::size_t length);
  TUdbAddress WriteNew(const std::vector<std::uint8_t>& value) {
    return WriteNew(value.data(), value.size());
  }
  // Replaces the value of the chain at `head` in place: the head stays, the
  // chain grows or its surplus blocks are released. head 0 writes a new
  // chain; an empty value releases the chain and returns 0.
  TUdbAddress Rewrite(TUdbAddress head, const void* data, std::size_t length);
  TUdbAddress Rewrite(TUdbAddress head, const std::vector<std::uint8_t>& value) {
    return Rewrite(head, value.data(), value.size());
  }
  // Appends the chain's bytes to `out`; returns the number appended.
  // A damaged chain (cycle, bad count) raises 0x2185 "TBlobInterface.Read".
  std::size_t Read(TUdbAddress head, std::vector<std::uint8_t>& out);
  void Release(TUdbAddress head);

  std::uint32_t DataPerBlock() const { return FBlockSize - 8; }

private:
  struct TLink {
    TUdbAddress Next;
    std::uint32_t Count;
  };
  TLink ReadLink(TUdbAddress address, const char* context);
  // Writes blocks for data[0, length) back to front; returns the head.
  TUdbAddress WriteChain(const std::uint8_t* data, std::size_t length);

  TBaseIOInterface* FStore = nullptr;
  std::uint32_t FBlockSize = 0;
};

}  // namespace udb
