// Test helpers for the table layer: a raw area standing in for the file's
// fixed directories, and a ready header store.
#pragma once

#include <cstring>
#include <vector>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbMemoryIOInterface.h"
#include "udb/table/udbTableHeader.h"

namespace udb::testing {

// The first 20480 bytes of a database file (fixed area and both directories),
// held in memory.
class TMemoryRawIO : public TRawBlockIO {
public:
  std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(20480, 0);
  int Writes = 0;

  void ReadRaw(TUdbAddress address, std::uint32_t length, void* buffer) override {
    Check(address, length);
    std::memcpy(buffer, Bytes.data() + address, length);
  }
  void WriteRaw(TUdbAddress address, std::uint32_t length, const void* data) override {
    Check(address, length);
    std::memcpy(Bytes.data() + address, data, length);
    ++Writes;
  }

private:
  void Check(TUdbAddress address, std::uint32_t length) const {
    if (address < 0 || std::size_t(address) + length > Bytes.size())
      throw std::out_of_range("raw access outside the fixed area");
  }
};

// A header store like the database's (block size 256, table 0, usage 1).
inline void OpenHeaderStore(TMemoryIOInterface& store) {
  store.SetBlockSize(256);
  store.SetOwnerTable(0);
  store.SetUsage(puTableHeader);
  store.Open();
}

}  // namespace udb::testing
