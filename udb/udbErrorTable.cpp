// The engine's error code table. Order matters: lookups take the first
// matching entry among 1..316; entry 0 and the last entry are the fallback.
#include "udb/udbCommon.h"

#include <array>

namespace udb {

namespace {
// PLACEHOLDER: the full table is being filled in.
const TUdbErrorEntry kErrorTable[] = {
    {0xFFFF, "Error code unknown"},
    {0x2101, "Cannot open the requested file"},
    {0x2185, "There was an unexpected internal error in the database engine"},
    {0xFFFF, "Error code unknown"},
};
constexpr int kTableSize = sizeof(kErrorTable) / sizeof(kErrorTable[0]);
}  // namespace

int UdbErrorTableSize() { return kTableSize; }

const TUdbErrorEntry& UdbErrorTableEntry(int index) { return kErrorTable[index]; }

const TUdbErrorEntry& UdbFindErrorEntry(int code) {
  for (int i = 1; i < kTableSize - 1; ++i)
    if (kErrorTable[i].Code == code) return kErrorTable[i];
  return kErrorTable[0];
}

}  // namespace udb
