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

// Blocks of one store read through a window of consecutive pages, for a scan
// that reads many chains in ascending address order (a filter testing every
// record's memo): a block outside the window moves the window to the
// block's page and fills it with one file read past the page cache, so the
// scan neither reads page by page nor evicts what the cache holds. The
// window grows (up to its capacity) while the scan moves forward into the
// pages right after it and starts small again after a jump.
//
// The pages are those of the moment they were read: use a window inside one
// access bracket and only while nothing writes the store (a reader makes one
// per bracket). Memory stores, and blocks larger than the window, are read
// from the store as usual.
class TBlockReadWindow {
public:
  TBlockReadWindow(TBaseIOInterface& store, std::uint32_t capacityBytes);
  void ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer);
  // A chain of `length` bytes (blocks of `blockSize`) is read next from
  // `head`. A chain is written back to front, so a fresh one lies in the
  // blocks below its head: the window takes them in one read (a chain
  // larger than the window: the part that ends at its head).
  void ExpectChain(TUdbAddress head, std::size_t length, std::uint32_t blockSize);
  // Number of file reads made (for tests).
  int Fills() const { return FFills; }

private:
  void Fill(TUdbAddress page, int pages);
  bool Holds(std::int64_t from, std::int64_t to) const;
  // Reads [from, to) (within the capacity) into the window, more around it
  // when the scan keeps moving the same way.
  void Place(std::int64_t from, std::int64_t to);

  TBaseIOInterface& FStore;
  std::uint32_t FPageSize = 0;
  int FCapacity = 0;  // pages
  int FNext = 0;      // pages of the next fill
  std::vector<std::uint8_t> FBuffer;
  TUdbAddress FFirst = 0;  // first page held
  int FCount = 0;          // pages held
  int FFills = 0;
};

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
  // With `window`, the blocks are read through it (see TBlockReadWindow).
  std::size_t Read(TUdbAddress head, std::vector<std::uint8_t>& out, TBlockReadWindow* window = nullptr);
  void Release(TUdbAddress head);

  std::uint32_t DataPerBlock() const { return FBlockSize - 8; }
  TBaseIOInterface* Store() const { return FStore; }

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
