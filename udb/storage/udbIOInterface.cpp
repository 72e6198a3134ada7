/*
 * Gives the default batch operations of a block store as loops over the single-block virtual
 * calls, and makes the by-reference accessors raise for stores that do not provide them.
 */
#include "udb/storage/udbIOInterface.h"

#include <algorithm>

#include "udb/common/udbCommon.h"

namespace udb {

std::vector<TUdbAddress> TBaseIOInterface::AllocateBlocks(std::size_t count, const TBlockFill& fill) {
  std::vector<TUdbAddress> addresses;
  addresses.reserve(count);
  std::vector<std::uint8_t> block(FBlockSize);
  for (std::size_t i = 0; i < count; ++i) {
    // The slot for this block exists before allocation, so `fill` sees addresses[0 .. i], its own
    // included.
    addresses.push_back(0);
    // The one buffer is reused for every block, so it is zeroed again before each allocation and
    // fill.
    std::fill(block.begin(), block.end(), 0);
    // The block's content may name its own address: allocate, then fill.
    addresses[i] = AllocateNewAddress(FBlockSize, block.data());
    fill(i, addresses, block.data());
    // Each block is written twice: once zeroed by the allocation, then with the content `fill`
    // gave it.
    WriteBlock(addresses[i], FBlockSize, block.data());
  }
  return addresses;
}

void TBaseIOInterface::WriteBlocks(const std::vector<TUdbAddress>& addresses, const std::uint8_t* data) {
  for (std::size_t i = 0; i < addresses.size(); ++i)
    WriteBlock(addresses[i], FBlockSize, data + i * FBlockSize);
}

std::uint8_t* TBaseIOInterface::ReadBlockByRef(TUdbAddress, std::uint32_t) {
  UdbRaise(UdbErr::InvalidProcedureName, "TBaseIOInterface.ReadBlockByRef");
}

void TBaseIOInterface::WriteBlockByRef(TUdbAddress, std::uint32_t) {
  UdbRaise(UdbErr::InvalidProcedureName, "TBaseIOInterface.WriteBlockByRef");
}

}  // namespace udb
