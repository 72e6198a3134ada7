#include "udb/storage/udbBlobInterface.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbDisk.h"

#define UDB_UNIT "udbBlobInterface"

namespace udb {

namespace {
constexpr int kNext = 0;
constexpr int kCount = 4;
constexpr int kData = 8;

// Guards every chain walk against cycles.
class TChainGuard {
public:
  explicit TChainGuard(const char* context) : FContext(context) {}
  void Visit(TUdbAddress address) {
    if (address <= 0 || !FSeen.insert(address).second)
      UdbRaiseFmt(UdbErr::InternalError, FContext, "Blob chain is corrupt at address %d", address);
  }

private:
  const char* FContext;
  std::unordered_set<TUdbAddress> FSeen;
};
}  // namespace

// ------------------------------------------------------------ TBlockReadWindow

namespace {
constexpr int kFirstWindowPages = 4;
}

TBlockReadWindow::TBlockReadWindow(TBaseIOInterface& store, std::uint32_t capacityBytes) : FStore(store) {
  TDiskMgr* disk = store.Kind() == ikDisk ? store.DiskMgr() : nullptr;
  FPageSize = disk ? disk->PageSize() : 0;
  if (FPageSize > 0) FCapacity = static_cast<int>(std::max(capacityBytes / FPageSize, 1u));
  FNext = std::min(kFirstWindowPages, FCapacity);
}

void TBlockReadWindow::Fill(TUdbAddress page, int pages) {
  FBuffer.resize(static_cast<std::size_t>(pages) * FPageSize);
  FCount = 0;
  FFirst = page;
  FCount = FStore.DiskMgr()->ReadPagesPastCache(page, pages, FStore.TransferFlags(), FStore.OwnerTable(),
                                                FBuffer.data());
  ++FFills;
}

bool TBlockReadWindow::Holds(std::int64_t from, std::int64_t to) const {
  return FCount > 0 && from >= FFirst && to <= static_cast<std::int64_t>(FFirst) + FCount * static_cast<std::int64_t>(FPageSize);
}

void TBlockReadWindow::Place(std::int64_t from, std::int64_t to) {
  const auto pageSize = static_cast<std::int64_t>(FPageSize);
  const std::int64_t firstPage = from - from % pageSize;
  const std::int64_t endPage = (to + pageSize - 1) / pageSize * pageSize;
  const auto span = static_cast<int>((endPage - firstPage) / pageSize);
  const std::int64_t heldEnd = static_cast<std::int64_t>(FFirst) + FCount * pageSize;
  const std::int64_t reach = static_cast<std::int64_t>(FCount) * pageSize;
  // Onward into the pages right after the window, or back into those right
  // before it: a scan in address order (either way), so the next fill reads
  // more at once. Elsewhere: start small.
  const bool onward = FCount > 0 && firstPage >= FFirst && firstPage < heldEnd + reach;
  const bool back = FCount > 0 && endPage <= heldEnd && endPage > static_cast<std::int64_t>(FFirst) - reach;
  FNext = onward || back ? std::min(FNext * 2, FCapacity) : std::min(kFirstWindowPages, FCapacity);
  const int pages = std::max(FNext, span);
  std::int64_t start = firstPage;
  if (back) start = std::max<std::int64_t>(0, endPage - pages * pageSize);
  Fill(static_cast<TUdbAddress>(start), pages);
}

void TBlockReadWindow::ExpectChain(TUdbAddress head, std::size_t length, std::uint32_t blockSize) {
  if (FCapacity == 0 || head <= 0 || blockSize <= 8 || length == 0) return;
  const std::size_t blocks = (length + blockSize - 9) / (blockSize - 8);
  const std::int64_t below = static_cast<std::int64_t>(blocks - 1) * blockSize;
  const std::int64_t to = static_cast<std::int64_t>(head) + blockSize;
  std::int64_t from = std::max<std::int64_t>(0, head - below);
  const std::int64_t capacity = static_cast<std::int64_t>(FCapacity) * FPageSize;
  if (to - from > capacity - static_cast<std::int64_t>(FPageSize)) from = to - capacity + FPageSize;
  if (Holds(from, to)) return;
  bool cached = true;  // then read through the cache, as ReadBlock does
  for (std::int64_t p = from - from % FPageSize; cached && p < to; p += FPageSize)
    cached = FStore.DiskMgr()->PageCached(static_cast<TUdbAddress>(p), FStore.TransferFlags(), FStore.OwnerTable());
  if (!cached) Place(from, to);
}

void TBlockReadWindow::ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) {
  if (FCapacity == 0 || address < 0 || length == 0) {
    FStore.ReadBlock(address, length, buffer);
    return;
  }
  const auto pageSize = static_cast<std::int64_t>(FPageSize);
  const std::int64_t end = static_cast<std::int64_t>(address) + length;
  const std::int64_t firstPage = address - address % pageSize;
  const auto span = static_cast<int>((end - firstPage + pageSize - 1) / pageSize);
  if (span > FCapacity) {
    FStore.ReadBlock(address, length, buffer);
    return;
  }
  if (!Holds(address, end)) {
    // Pages the cache holds are read from it (a few blocks read again and
    // again stay cheap); only a miss reads the file.
    bool cached = true;
    for (std::int64_t p = firstPage; cached && p < end; p += pageSize)
      cached = FStore.DiskMgr()->PageCached(static_cast<TUdbAddress>(p), FStore.TransferFlags(), FStore.OwnerTable());
    if (cached) {
      FStore.ReadBlock(address, length, buffer);
      return;
    }
    Place(address, end);
    if (!Holds(address, end)) {
      // The file ends inside the block: the store reports it as a read would.
      FStore.ReadBlock(address, length, buffer);
      return;
    }
  }
  std::memcpy(buffer, FBuffer.data() + (address - FFirst), length);
}

// -------------------------------------------------------------- TBlobInterface

void TBlobInterface::Open(TBaseIOInterface* store) {
  if (store == nullptr)
    UdbRaise(UdbErr::InternalError, "TBlobInterface.Open", "Unable to create blob interface - IOInterface is null");
  if (store->BlockSize() <= kData)
    UdbRaise(UdbErr::InternalError, "TBlobInterface.Open", "Unable to create blob interface - Block size is 0");
  FStore = store;
  FBlockSize = store->BlockSize();
}

TBlobInterface::TLink TBlobInterface::ReadLink(TUdbAddress address, const char* context) {
  std::uint8_t head[kData];
  FStore->ReadBlock(address, kData, head);
  TLink link{static_cast<TUdbAddress>(GetLE32(head + kNext)), GetLE32(head + kCount)};
  if (link.Count > DataPerBlock())
    UdbRaiseFmt(UdbErr::InternalError, context, "Blob chain is corrupt at address %d", address);
  return link;
}

TUdbAddress TBlobInterface::WriteChain(const std::uint8_t* data, std::size_t length) {
  if (length == 0) return 0;
  const std::size_t per = DataPerBlock();
  const std::size_t blocks = (length + per - 1) / per;
  // Back to front: the block allocated first holds the last piece, and each
  // later one the piece before, pointing at the block allocated before it.
  // The store allocates them in one go (one page request, each page written once).
  const std::vector<TUdbAddress> addresses = FStore->AllocateBlocks(
      blocks, [&](std::size_t i, const std::vector<TUdbAddress>& allocated, std::uint8_t* block) {
        const std::size_t start = (blocks - 1 - i) * per;
        const std::size_t n = std::min(per, length - start);
        PutLE32(block + kNext, i == 0 ? 0u : static_cast<std::uint32_t>(allocated[i - 1]));
        PutLE32(block + kCount, static_cast<std::uint32_t>(n));
        std::memcpy(block + kData, data + start, n);
      });
  UDB_ASSERT(addresses.size() == blocks, "Blob chain allocation incomplete");
  return addresses.back();
}

TUdbAddress TBlobInterface::WriteNew(const void* data, std::size_t length) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  return WriteChain(static_cast<const std::uint8_t*>(data), length);
}

// The chain's blocks are reused from its head in chain order; a longer value
// continues in a new chain linked from the last old block, a shorter one
// releases the old chain's surplus blocks. Every block to reuse or release is
// read and checked before any block is written or released, so a damaged
// chain (a cycle, a bad count) raises without changing the file; the reused
// blocks then go out together, adjacent blocks in one transfer.
TUdbAddress TBlobInterface::Rewrite(TUdbAddress head, const void* data, std::size_t length) {
  static const char* kContext = "TBlobInterface.Rewrite";
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (head == 0) return WriteChain(bytes, length);
  if (length == 0) {
    Release(head);
    return 0;
  }
  const std::size_t per = DataPerBlock();
  const std::size_t pieces = (length + per - 1) / per;
  TChainGuard guard(kContext);
  std::vector<TUdbAddress> reused;
  TUdbAddress surplus = 0;
  for (TUdbAddress address = head;;) {
    guard.Visit(address);
    const TLink old = ReadLink(address, kContext);
    reused.push_back(address);
    if (reused.size() == pieces) {
      surplus = old.Next;
      break;
    }
    if (old.Next == 0) break;
    address = old.Next;
  }
  std::vector<TUdbAddress> released;
  for (TUdbAddress address = surplus; address != 0;) {
    guard.Visit(address);
    released.push_back(address);
    address = ReadLink(address, kContext).Next;
  }

  const std::size_t covered = reused.size() * per;
  const TUdbAddress tail = covered < length ? WriteChain(bytes + covered, length - covered) : 0;
  std::vector<std::uint8_t> blocks(reused.size() * FBlockSize, 0);
  for (std::size_t i = 0; i < reused.size(); ++i) {
    std::uint8_t* block = blocks.data() + i * FBlockSize;
    const std::size_t start = i * per;
    const std::size_t n = std::min(per, length - start);
    const TUdbAddress next = i + 1 < reused.size() ? reused[i + 1] : tail;
    PutLE32(block + kNext, static_cast<std::uint32_t>(next));
    PutLE32(block + kCount, static_cast<std::uint32_t>(n));
    std::memcpy(block + kData, bytes + start, n);
  }
  FStore->WriteBlocks(reused, blocks.data());
  for (TUdbAddress address : released) FStore->ReleaseBlock(address, FBlockSize);
  return head;
}

std::size_t TBlobInterface::Read(TUdbAddress head, std::vector<std::uint8_t>& out, TBlockReadWindow* window) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  std::size_t total = 0;
  std::vector<std::uint8_t> block(FBlockSize);
  // Reading changes nothing, so a cycle may be noticed a few blocks late:
  // Brent's check (remember the block at every power of two, compare each
  // block with it) needs no set of every address visited.
  TUdbAddress remembered = 0;
  std::size_t steps = 0, power = 1;
  for (TUdbAddress address = head; address != 0;) {
    if (address <= 0 || address == remembered)
      UdbRaiseFmt(UdbErr::InternalError, "TBlobInterface.Read", "Blob chain is corrupt at address %d", address);
    if (++steps == power) {
      remembered = address;
      power *= 2;
      steps = 0;
    }
    const std::size_t base = out.size();
    std::uint32_t n = 0;
    TUdbAddress next = 0;
    if (base >= static_cast<std::size_t>(kData) && out.capacity() >= base - kData + FBlockSize) {
      // Straight into the value: the block's link words land on the last
      // bytes already read, which are put back after them.
      std::uint8_t saved[kData];
      std::uint8_t* at = out.data() + base - kData;
      std::memcpy(saved, at, kData);
      out.resize(base - kData + FBlockSize);
      at = out.data() + base - kData;
      window ? window->ReadBlock(address, FBlockSize, at) : FStore->ReadBlock(address, FBlockSize, at);
      n = GetLE32(at + kCount);
      next = static_cast<TUdbAddress>(GetLE32(at + kNext));
      std::memcpy(at, saved, kData);
      if (n > DataPerBlock())
        UdbRaiseFmt(UdbErr::InternalError, "TBlobInterface.Read", "Blob chain is corrupt at address %d", address);
      out.resize(base + n);
    } else {
      window ? window->ReadBlock(address, FBlockSize, block.data())
             : FStore->ReadBlock(address, FBlockSize, block.data());
      n = GetLE32(block.data() + kCount);
      if (n > DataPerBlock())
        UdbRaiseFmt(UdbErr::InternalError, "TBlobInterface.Read", "Blob chain is corrupt at address %d", address);
      out.insert(out.end(), block.begin() + kData, block.begin() + kData + n);
      next = static_cast<TUdbAddress>(GetLE32(block.data() + kNext));
    }
    total += n;
    address = next;
  }
  return total;
}

void TBlobInterface::Release(TUdbAddress head) {
  UDB_ASSERT(FStore != nullptr, "Blob interface not open");
  TChainGuard guard("TBlobInterface.Release");
  for (TUdbAddress address = head; address != 0;) {
    guard.Visit(address);
    TLink link = ReadLink(address, "TBlobInterface.Release");
    FStore->ReleaseBlock(address, FBlockSize);
    address = link.Next;
  }
}

}  // namespace udb
