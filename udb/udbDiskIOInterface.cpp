#include "udb/udbDiskIOInterface.h"

#include <algorithm>
#include <cstring>

#include "udb/udbCommon.h"
#include "udb/udbDisk.h"
#include "udb/udbEndian.h"

#define UDB_UNIT "udbDiskIOInterface"

namespace udb {

namespace {
// Free-run header inside the first block of a run.
constexpr int kRunNext = 8;
constexpr int kRunCount = 12;
constexpr int kRunHeaderSize = 16;

// Holds the header write lock of a global store's free-list change; unlocks
// on every path.
class TGlobalBracket {
public:
  explicit TGlobalBracket(TDiskMgr* disk) : FDisk(disk) {
    if (FDisk != nullptr) FDisk->LockHeaderForWrite();
  }
  ~TGlobalBracket() {
    if (FDisk == nullptr) return;
    try {
      FDisk->UnlockHeader();
    } catch (...) {
    }
  }
  void Release() {
    TDiskMgr* disk = FDisk;
    FDisk = nullptr;
    if (disk != nullptr) disk->UnlockHeader();
  }

private:
  TDiskMgr* FDisk;
};
}  // namespace

void TDiskIOInterface::Open() {
  if (FDiskMgr == nullptr)
    UdbRaise(0x2185, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - DiskMgr is null");
  if (FUsage == 0)
    UdbRaise(0x2185, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - Usage is not set");
  if (FBlockSize == 0)
    UdbRaise(0x2185, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - Block size is 0");
  if (!FWork.empty())
    TDBLogger::Instance().Log("DiskInterface", UdbFormat("Open- BlockSize %u FirstEmpty %d",
                                                         FBlockSize, FFirstFree));
  FWork.assign(2 * static_cast<std::size_t>(FBlockSize), 0);
  ComputeOwnerCode();
  FOpen = true;
}

void TDiskIOInterface::Close() {
  FWork.clear();
  FWork.shrink_to_fit();
  FOpen = false;
}

void TDiskIOInterface::CheckBlockAddress(TUdbAddress address, const char* context) {
  if (address <= 0 ||
      static_cast<std::int64_t>(address) + FBlockSize > FDiskMgr->FileSize())
    UdbRaiseFmt(0x2185, context, "Free block address %d is invalid", address);
}

void TDiskIOInterface::Empty(bool allUsages) {
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  FDiskMgr->ReleaseOwnerPages(FOwnerTable, FUsage, allUsages);
  FFirstFree = 0;
  FValidated = false;
  if (Global()) {
    // The list may run through the freed pages: forget it. Blocks of other
    // owners on a shared list are lost to reuse, never handed out twice.
    THeaderLock lock(*FDiskMgr, true);
    FDiskMgr->SetHdrItem(FGlobalHeaderItem, 0);
    lock.Release();
  }
}

void TDiskIOInterface::BeginFreeListChange(const char* context) {
  if (Global()) {
    FFirstFree = static_cast<TUdbAddress>(FDiskMgr->GetHdrItem(FGlobalHeaderItem));
    FValidated = true;
  } else if (!FValidated) {
    UdbRaise(0x2185, context, "DiskIOInterface - non global first empty not set");
  }
}

void TDiskIOInterface::EndFreeListChange() {
  if (!Global()) return;
  if (!FValidated)
    UdbRaise(0x2185, "TDiskIOInterface.ReleaseBlock",
             "Attempt to write non validated first empty to global header");
  FDiskMgr->SetHdrItem(FGlobalHeaderItem, static_cast<std::uint32_t>(FFirstFree));
}

TUdbAddress TDiskIOInterface::AllocateNewAddress(std::uint32_t size, const void* data) {
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  if (size > FBlockSize)
    UdbRaise(0x2185, "TDiskIOInterface.AllocateNewAddress", "Block request sizes < block size");
  const std::uint32_t b = FBlockSize;
  const std::uint32_t ps = FDiskMgr->PageSize();

  TGlobalBracket bracket(Global() ? FDiskMgr : nullptr);
  BeginFreeListChange("TDiskIOInterface.AllocateNewAddress");

  std::vector<std::uint8_t> block(b, 0);
  if (size > 0 && data != nullptr) std::memcpy(block.data(), data, size);

  TUdbAddress f = FFirstFree;
  // The index stores share one list across tables: a run in another owner's
  // pages is left for that owner (its pages may be freed with its table).
  if (f != 0 && Global() && FDiskMgr->GetMapEntry(f) != FOwnerCode) f = 0;

  TUdbAddress result;
  if (f != 0) {
    CheckBlockAddress(f, "TDiskIOInterface.AllocateNewAddress");
    std::uint8_t run[kRunHeaderSize];
    ReadBlock(f, kRunHeaderSize, run);
    TUdbAddress next = static_cast<TUdbAddress>(GetLE32(run + kRunNext));
    std::uint32_t count = GetLE32(run + kRunCount);
    if (count == 0)
      UdbRaiseFmt(0x2185, "TDiskIOInterface.AllocateNewAddress",
                  "Free block list is invalid at %d", f);
    if (count > 1) {
      // The rest of the run starts right behind the block: its run header
      // goes out with the block's bytes, one transfer (one page write when
      // both lie in the same page) instead of two.
      block.resize(b + kRunHeaderSize, 0);
      PutLE32(block.data() + b + kRunNext, static_cast<std::uint32_t>(next));
      PutLE32(block.data() + b + kRunCount, count - 1);
      WriteBlock(f, b + kRunHeaderSize, block.data());
      FFirstFree = f + static_cast<TUdbAddress>(b);
    } else {
      WriteBlock(f, b, block.data());
      FFirstFree = next;
    }
    result = f;
  } else if (b == ps) {
    result = FDiskMgr->AllocatePages(1, FOwnerTable, FUsage, FTransferFlags, block.data());
  } else {
    // A run of pages sized for little waste; its first block holds the data,
    // the others become one free run in front of the list.
    std::uint32_t request = TDiskMgr::GetBestPageRequestSize(b, ps);
    std::vector<std::uint8_t> content(request, 0);
    std::memcpy(content.data(), block.data(), b);
    std::uint32_t remaining = (request - b) / b;
    if (remaining > 0) {
      PutLE32(content.data() + b + kRunNext, static_cast<std::uint32_t>(FFirstFree));
      PutLE32(content.data() + b + kRunCount, remaining);
    }
    result = FDiskMgr->AllocatePages(static_cast<int>(request / ps), FOwnerTable, FUsage,
                                     FTransferFlags, content.data());
    if (remaining > 0) FFirstFree = result + static_cast<TUdbAddress>(b);
  }

  EndFreeListChange();
  bracket.Release();
  return result;
}

void TDiskIOInterface::ReleaseBlock(TUdbAddress address, std::uint32_t size) {
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  const std::uint32_t b = FBlockSize;
  const std::uint32_t ps = FDiskMgr->PageSize();

  TGlobalBracket bracket(Global() ? FDiskMgr : nullptr);
  BeginFreeListChange("TDiskIOInterface.ReleaseBlock");

  if (size >= ps && address % static_cast<TUdbAddress>(ps) == 0 && size % ps == 0) {
    FDiskMgr->ReleasePages(address, static_cast<int>(size / ps));
  } else {
    std::uint32_t k = std::max<std::uint32_t>(1, (size + b - 1) / b);
    std::uint8_t run[kRunHeaderSize] = {};
    PutLE32(run + kRunNext, static_cast<std::uint32_t>(FFirstFree));
    PutLE32(run + kRunCount, k);
    WriteBlock(address, kRunHeaderSize, run);
    std::uint8_t zeros[kRunHeaderSize] = {};
    for (std::uint32_t j = 1; j < k; ++j)
      WriteBlock(address + static_cast<TUdbAddress>(j * b), kRunHeaderSize, zeros);
    FFirstFree = address;
  }

  EndFreeListChange();
  bracket.Release();
}

void TDiskIOInterface::WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) {
  FDiskMgr->WriteBlock(address, length, FTransferFlags, FOwnerTable, data);
}

void TDiskIOInterface::ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) {
  FDiskMgr->ReadBlock(address, length, FTransferFlags, FOwnerTable, buffer);
}

std::uint8_t* TDiskIOInterface::ReadBlockByRef(TUdbAddress address, std::uint32_t length) {
  return FDiskMgr->ReadBlockByRef(address, length, FTransferFlags, FOwnerTable);
}

void TDiskIOInterface::WriteBlockByRef(TUdbAddress address, std::uint32_t length) {
  FDiskMgr->WriteBlockByRef(address, length, FTransferFlags, FOwnerTable);
}

void TDiskIOInterface::DropCachedPages() {
  if (FDiskMgr != nullptr) FDiskMgr->DropTableFromCache(FOwnerTable);
}

}  // namespace udb
