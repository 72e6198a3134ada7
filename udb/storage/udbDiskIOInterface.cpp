#include "udb/storage/udbDiskIOInterface.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbDisk.h"
#include "udb/common/udbEndian.h"

#define UDB_UNIT "udbDiskIOInterface"

namespace udb {

namespace {
// Free-run header inside the first block of a run (udbIOInterface.h).
constexpr int kRunNext = FreeRunNextOffset;
constexpr int kRunCount = FreeRunCountOffset;
constexpr int kRunHeaderSize = FreeRunHeaderSize;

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
    UdbRaise(UdbErr::InternalError, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - DiskMgr is null");
  if (FUsage == 0)
    UdbRaise(UdbErr::InternalError, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - Usage is not set");
  if (FBlockSize == 0)
    UdbRaise(UdbErr::InternalError, "TDiskIOInterface.Open", "Unable to open Disk IOInterface - Block size is 0");
  if (FBlockSize < MinBlockSize || FBlockSize > MaxBlockSize)
    UdbRaiseFmt(UdbErr::InternalError, "TDiskIOInterface.Open",
                "Unable to open Disk IOInterface - Block size %u is out of range", FBlockSize);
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
      !FDiskMgr->FileReaches(static_cast<std::int64_t>(address) + FBlockSize))
    UdbRaiseFmt(UdbErr::InternalError, context, "Free block address %d is invalid", address);
  FDiskMgr->CheckOwnedBlock(address, FBlockSize, static_cast<std::uint16_t>(FOwnerCode), context);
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
    UdbRaise(UdbErr::InternalError, context, "DiskIOInterface - non global first empty not set");
  }
}

void TDiskIOInterface::EndFreeListChange() {
  if (!Global()) return;
  if (!FValidated)
    UdbRaise(UdbErr::InternalError, "TDiskIOInterface.ReleaseBlock",
             "Attempt to write non validated first empty to global header");
  FDiskMgr->SetHdrItem(FGlobalHeaderItem, static_cast<std::uint32_t>(FFirstFree));
}

TUdbAddress TDiskIOInterface::AllocateNewAddress(std::uint32_t size, const void* data) {
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  if (size > FBlockSize)
    UdbRaise(UdbErr::InternalError, "TDiskIOInterface.AllocateNewAddress", "Block request sizes < block size");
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
      UdbRaiseFmt(UdbErr::InternalError, "TDiskIOInterface.AllocateNewAddress",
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

// Free run taken from the front, as AllocateNewAddress takes it: blocks
// f, f + b, ... each in turn; when the run is longer than needed, its rest
// starts right behind the last block taken with a run header of its own
// (bytes 0-7 zero, then next run and count).
std::vector<TUdbAddress> TDiskIOInterface::AllocateBlocks(std::size_t count, const TBlockFill& fill) {
  static const char* kContext = "TDiskIOInterface.AllocateBlocks";
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  std::vector<TUdbAddress> addresses;
  if (count == 0) return addresses;
  addresses.reserve(count);
  const std::uint32_t b = FBlockSize;
  const std::uint32_t ps = FDiskMgr->PageSize();

  TGlobalBracket bracket(Global() ? FDiskMgr : nullptr);
  BeginFreeListChange(kContext);

  // 1. Free runs, while the list has some (of this owner, for the shared
  //    index list). Each run's blocks are filled and written in one transfer.
  std::vector<std::uint8_t> run;
  std::unordered_set<TUdbAddress> taken;  // a damaged list must not hand a block out twice
  while (addresses.size() < count) {
    const TUdbAddress f = FFirstFree;
    if (f == 0 || (Global() && FDiskMgr->GetMapEntry(f) != FOwnerCode)) break;
    std::uint8_t header[kRunHeaderSize];
    CheckBlockAddress(f, kContext);
    ReadBlock(f, kRunHeaderSize, header);
    const auto next = static_cast<TUdbAddress>(GetLE32(header + kRunNext));
    const std::uint32_t runCount = GetLE32(header + kRunCount);
    if (runCount == 0) UdbRaiseFmt(UdbErr::InternalError, kContext, "Free block list is invalid at %d", f);
    const auto take = static_cast<std::uint32_t>(
        std::min<std::size_t>(runCount, count - addresses.size()));
    const bool rest = take < runCount;
    if (!FDiskMgr->FileReaches(static_cast<std::int64_t>(f) + static_cast<std::int64_t>(take) * b))
      UdbRaiseFmt(UdbErr::InternalError, kContext, "Free block list is invalid at %d", f);
    run.assign(static_cast<std::size_t>(take) * b + (rest ? kRunHeaderSize : 0), 0);
    for (std::uint32_t j = 0; j < take; ++j) {
      const TUdbAddress a = f + static_cast<TUdbAddress>(j * b);
      if (!taken.insert(a).second) UdbRaiseFmt(UdbErr::InternalError, kContext, "Free block list is invalid at %d", a);
      addresses.push_back(a);
      fill(addresses.size() - 1, addresses, run.data() + static_cast<std::size_t>(j) * b);
    }
    if (rest) {
      std::uint8_t* restHeader = run.data() + static_cast<std::size_t>(take) * b;
      PutLE32(restHeader + kRunNext, static_cast<std::uint32_t>(next));
      PutLE32(restHeader + kRunCount, runCount - take);
    }
    WriteBlock(f, static_cast<std::uint32_t>(run.size()), run.data());
    FFirstFree = rest ? f + static_cast<TUdbAddress>(take * b) : next;
  }

  // 2. New pages for the rest: requests of the size AllocateNewAddress asks
  //    for, several in one allocation; a request's blocks are used from its
  //    start, and the unused blocks of the last request become one free run
  //    in front of the list.
  const std::uint32_t request = b == ps ? ps : TDiskMgr::GetBestPageRequestSize(b, ps);
  const std::uint32_t perRequest = request / b;
  const std::uint32_t pagesPerRequest = request / ps;
  UDB_ASSERT(perRequest >= 1 && pagesPerRequest >= 1, "Block larger than its page request");
  const std::uint32_t requestsPerCall =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(MaxPagesPerRequest) / pagesPerRequest);
  std::vector<std::uint8_t> block(b);
  while (addresses.size() < count) {
    const std::size_t need = count - addresses.size();
    const auto requests = static_cast<std::uint32_t>(
        std::min<std::size_t>(requestsPerCall, (need + perRequest - 1) / perRequest));
    TUdbAddress restRun = 0;  // becomes the list head once the pages are allocated
    FDiskMgr->AllocatePages(
        static_cast<int>(requests * pagesPerRequest), FOwnerTable, FUsage, FTransferFlags,
        [&](TUdbAddress first, std::uint8_t* content) {
          for (std::uint32_t r = 0; r < requests; ++r) {
            const std::size_t base = static_cast<std::size_t>(r) * request;
            std::uint32_t j = 0;
            for (; j < perRequest && addresses.size() < count; ++j) {
              addresses.push_back(first + static_cast<TUdbAddress>(base + j * b));
              std::fill(block.begin(), block.end(), 0);
              fill(addresses.size() - 1, addresses, block.data());
              std::memcpy(content + base + static_cast<std::size_t>(j) * b, block.data(), b);
            }
            if (j < perRequest) {
              std::uint8_t* restHeader = content + base + static_cast<std::size_t>(j) * b;
              PutLE32(restHeader + kRunNext, static_cast<std::uint32_t>(FFirstFree));
              PutLE32(restHeader + kRunCount, perRequest - j);
              restRun = first + static_cast<TUdbAddress>(base + j * b);
            }
          }
        });
    if (restRun != 0) FFirstFree = restRun;
  }

  EndFreeListChange();
  bracket.Release();
  return addresses;
}

void TDiskIOInterface::WriteBlocks(const std::vector<TUdbAddress>& addresses, const std::uint8_t* data) {
  const std::uint32_t b = FBlockSize;
  std::vector<std::size_t> order(addresses.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return addresses[x] < addresses[y]; });
  std::vector<std::uint8_t> span;
  for (std::size_t i = 0; i < order.size();) {
    // A span of blocks lying end to end.
    std::size_t end = i + 1;
    while (end < order.size() &&
           addresses[order[end]] == addresses[order[end - 1]] + static_cast<TUdbAddress>(b))
      ++end;
    if (end - i == 1) {
      WriteBlock(addresses[order[i]], b, data + order[i] * b);
    } else {
      span.resize((end - i) * b);
      for (std::size_t k = i; k < end; ++k)
        std::memcpy(span.data() + (k - i) * b, data + order[k] * b, b);
      WriteBlock(addresses[order[i]], static_cast<std::uint32_t>(span.size()), span.data());
    }
    i = end;
  }
}

void TDiskIOInterface::ReleaseBlock(TUdbAddress address, std::uint32_t size) {
  UDB_ASSERT(FOpen, "Disk IOInterface not open");
  const std::uint32_t b = FBlockSize;
  const std::uint32_t ps = FDiskMgr->PageSize();

  TGlobalBracket bracket(Global() ? FDiskMgr : nullptr);
  BeginFreeListChange("TDiskIOInterface.ReleaseBlock");

  if (size >= ps && address % static_cast<TUdbAddress>(ps) == 0 && size % ps == 0) {
    FDiskMgr->CheckOwnedBlock(address, size, static_cast<std::uint16_t>(FOwnerCode), "TDiskIOInterface.ReleaseBlock");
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
  FDiskMgr->CheckOwnedBlock(address, length, static_cast<std::uint16_t>(FOwnerCode), "TDiskIOInterface.WriteBlock");
  FDiskMgr->WriteBlock(address, length, FTransferFlags, FOwnerTable, data);
}

void TDiskIOInterface::ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) {
  FDiskMgr->ReadBlock(address, length, FTransferFlags, FOwnerTable, buffer);
}

std::uint8_t* TDiskIOInterface::ReadBlockByRef(TUdbAddress address, std::uint32_t length) {
  return FDiskMgr->ReadBlockByRef(address, length, FTransferFlags, FOwnerTable);
}

void TDiskIOInterface::WriteBlockByRef(TUdbAddress address, std::uint32_t length) {
  FDiskMgr->CheckOwnedBlock(address, length, static_cast<std::uint16_t>(FOwnerCode), "TDiskIOInterface.WriteBlockByRef");
  FDiskMgr->WriteBlockByRef(address, length, FTransferFlags, FOwnerTable);
}

void TDiskIOInterface::DropCachedPages() {
  if (FDiskMgr != nullptr) FDiskMgr->DropTableFromCache(FOwnerTable);
}

}  // namespace udb
