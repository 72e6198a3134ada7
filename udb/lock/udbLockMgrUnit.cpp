/*
 * Builds cross-process read and write locks on numbered objects from open-file-description
 * byte-range locks on the database file. TBaseLockMgr maps an object to its region, runs every
 * attempt through a shared retry loop, and records each held range in a TLockCollection.
 * TWinLockMgr supplies the fcntl primitives and the read-to-write upgrade. A read lock holds one
 * random byte of the region, and a write lock holds all of it. Unlock and UnlockAll release
 * exactly the ranges the collection recorded. The two factories set up the table manager and the
 * record manager with their bases, region sizes, retry settings and failure messages.
 */
#include "udb/lock/udbLockMgrUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbLockMgrUnit"

namespace udb {

const char* const UdbTableReadLockMessage = "A read lock could not be obtained on the table";
const char* const UdbTableWriteLockMessage = "A write lock could not be obtained on the table";
const char* const UdbRecordLockMessage = "A lock could not be obtained on the record";

namespace {
const char* const kInvalidHandle = "File handle is invalid";

// Sets, or with F_UNLCK clears, one lock without waiting; a byte held by another description makes
// fcntl fail, and false is returned.
bool OfdSetLock(int fd, short type, std::int64_t offset, std::int64_t count) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(count);
  fl.l_pid = 0;  // required by F_OFD_SETLK
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

bool UdbDescriptorWritable(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// The caller's range is checked before the descriptor's access mode is queried, so a bad range
// makes no fcntl call at all.
bool UdbLockFileBytes(int fd, std::int64_t offset, std::int64_t count) {
  if (fd < 0 || count <= 0 || offset < 0) return false;
  return UdbLockFileBytes(fd, offset, count, UdbDescriptorWritable(fd));
}

bool UdbLockFileBytes(int fd, std::int64_t offset, std::int64_t count, bool writable) {
  if (fd < 0 || count <= 0 || offset < 0) return false;
  return OfdSetLock(fd, writable ? F_WRLCK : F_RDLCK, offset, count);
}

bool UdbUnlockFileBytes(int fd, std::int64_t offset, std::int64_t count) {
  if (fd < 0 || count <= 0 || offset < 0) return false;
  return OfdSetLock(fd, F_UNLCK, offset, count);
}

// ---------------------------------------------------------------------------
// TLockCollection

TLockMode TLockCollection::ModeOf(std::int64_t object) const {
  // Since lmRead is 1 and lmWrite is 4, taking the maximum reports lmWrite for an upgraded object
  // that holds both its read byte and its write ranges.
  TLockMode mode = lmNone;
  for (const TLockItem& item : FItems)
    if (item.Object == object) mode = std::max(mode, item.Mode);
  return mode;
}

const TLockItem* TLockCollection::FindRead(std::int64_t object) const {
  for (const TLockItem& item : FItems)
    if (item.Object == object && item.Mode == lmRead) return &item;
  return nullptr;
}

std::vector<TLockItem> TLockCollection::Extract(std::int64_t object) {
  std::vector<TLockItem> taken;
  // The stable partition keeps the other objects' items at the front in their original order; the
  // taken items, also in order, are copied out of the tail and erased.
  auto keep = std::stable_partition(FItems.begin(), FItems.end(),
                                    [&](const TLockItem& item) { return item.Object != object; });
  taken.assign(keep, FItems.end());
  FItems.erase(keep, FItems.end());
  return taken;
}

void TLockCollection::RemoveAt(std::int64_t offset) {
  // Removes only the first match. Ranges held by one manager never overlap, so two held items
  // cannot start at the same offset.
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [&](const TLockItem& item) { return item.Offset == offset; });
  if (it != FItems.end()) FItems.erase(it);
}

std::vector<TLockItem> TLockCollection::ExtractAll() {
  std::vector<TLockItem> taken;
  // Swapping with an empty vector both returns the items and leaves the collection empty in one
  // step.
  taken.swap(FItems);
  return taken;
}

// ---------------------------------------------------------------------------
// TBaseLockMgr

namespace {
// Seeds for the lock managers' byte choice: one std::random_device per
// thread (opening it costs more than the rest of a lock manager, and every
// connection makes several managers), a different seed for each manager.
// The process id keeps a forked child's choices apart from its parent's.
std::uint64_t NextLockSeed() {
  static thread_local std::mt19937_64 seeds{std::random_device{}()};
  return seeds() ^ (static_cast<std::uint64_t>(getpid()) << 32);
}
}  // namespace

TBaseLockMgr::TBaseLockMgr(int handle, std::int64_t regionBase, std::int64_t bytesPerObject)
    : FHandle(handle),
      FBytesPerObject(bytesPerObject),
      FRegionBase(regionBase),
      FRandom(NextLockSeed()) {
  // RegionStart divides by the region size, so zero must be rejected here.
  UDB_ASSERT(bytesPerObject > 0, "Lock region size is 0");
}

TBaseLockMgr::~TBaseLockMgr() = default;

void TBaseLockMgr::SetSleeper(TLockSleepFn sleeper) { FSleeper = std::move(sleeper); }

void TBaseLockMgr::SetByteChooser(TByteChooser chooser) { FByteChooser = std::move(chooser); }

std::int64_t TBaseLockMgr::RegionStart(std::int64_t object) const {
  // The bound guarantees that the base plus (object + 1) times the region size still fits in
  // int64, so the region's end is valid too. For example, table object 3 starts at 0x800000 + 3 *
  // 8192 = 0x806000.
  UDB_ASSERT(object >= 0 && object <= (INT64_MAX - FRegionBase) / FBytesPerObject - 1,
             "Lock Request address is out of range");
  return FRegionBase + object * FBytesPerObject;
}

void TBaseLockMgr::CheckRange(std::int64_t object, std::int64_t offset, std::int64_t count) const {
  UDB_ASSERT(count > 0, "Lock Request size is out of range");
  UDB_ASSERT(count <= FBytesPerObject, "Lock size is greater than lock region");
  std::int64_t start = RegionStart(object);
  // The range must lie wholly inside the object's own region, so it never touches a neighbour's
  // bytes.
  UDB_ASSERT(offset >= start && offset + count <= start + FBytesPerObject,
             "Lock Request address is out of range");
}

bool TBaseLockMgr::Retry(const std::function<bool()>& attempt) {
  // With the defaults of 10 attempts and 200 ms, there are at most 9 waits (1.8 s), because no
  // wait follows the last attempt. A maximum of 0 or a negative one still gives a single attempt.
  int attempts = std::max(1, FRetryMaximum);
  for (int i = 0; i < attempts; ++i) {
    if (attempt()) return true;
    // The bell sounds on every failed attempt, including the last.
    if (FBeepOnFailure) std::fputc('\a', stderr);
    if (i + 1 < attempts) {
      if (FSleeper)
        FSleeper(FRetryInterval);
      else if (FRetryInterval > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FRetryInterval));
    }
  }
  return false;
}

bool TBaseLockMgr::LockRangeWithRetry(std::int64_t object, std::int64_t offset,
                                      std::int64_t count) {
  CheckRange(object, offset, count);
  if (!Retry([&] { return LockBytes(offset, count); })) return false;
  FLocks.Add(TLockItem{object, offset, lmWrite, count});
  return true;
}

void TBaseLockMgr::ReleaseRange(const TLockItem& item) {
  UDB_ASSERT(item.Size > 0, "LockSize is invalid");
  UnlockBytes(item.Offset, item.Size);
  FLocks.RemoveAt(item.Offset);
}

bool TBaseLockMgr::SetReadLock(std::int64_t object) {
  if (FHandle < 0) UdbRaise(UdbErr::CannotOpenFile, "TUdbFile.ReadLockUdbFile", kInvalidHandle);
  // Any lock already held counts, so a held write lock also satisfies a read request and nothing
  // is taken twice.
  if (FLocks.ModeOf(object) != lmNone) return true;
  std::int64_t start = RegionStart(object);
  std::int64_t locked = -1;
  bool ok = Retry([&] {
    std::int64_t index = 0;
    // A fresh byte is drawn on each attempt, so a collision with another reader's byte can clear
    // on the retry. The record manager's one-byte region always uses index 0, which makes its read
    // lock exclusive.
    if (FBytesPerObject > 1) {
      index = FByteChooser ? FByteChooser(FBytesPerObject)
                           : std::uniform_int_distribution<std::int64_t>(
                                 0, FBytesPerObject - 1)(FRandom);
    }
    CheckRange(object, start + index, 1);
    if (!LockBytes(start + index, 1)) return false;
    locked = start + index;
    return true;
  });
  if (!ok) UdbRaise(UdbErr::LockTimeout, "TBaseLockMgr.SetReadLock", FReadFailMessage);
  // The recorded offset is the byte that was actually locked, and Upgrade later builds its ranges
  // around it.
  FLocks.Add(TLockItem{object, locked, lmRead, 1});
  return true;
}

bool TBaseLockMgr::SetWriteLock(std::int64_t object) {
  if (FHandle < 0) UdbRaise(UdbErr::SystemFileIoError, "TUdbFile.SetWriteLock", kInvalidHandle);
  const TLockMode held = FLocks.ModeOf(object);
  if (held == lmWrite) return true;
  // Upgrading keeps the read byte, so the object is never left unlocked between the two modes.
  if (held == lmRead) {
    if (!Upgrade(object))
      UdbRaise(UdbErr::LockTimeout, "TBaseLockMgr.UpgradeReadLockToWriteLock", FWriteFailMessage);
    return true;
  }
  // A fresh write lock covers the whole region in one range, which fails while any reader holds
  // even one byte of it.
  if (!LockRangeWithRetry(object, RegionStart(object), FBytesPerObject))
    UdbRaise(UdbErr::LockTimeout, "TBaseLockMgr.SetWriteLock", FWriteFailMessage);
  return true;
}

void TBaseLockMgr::Unlock(std::int64_t object) {
  if (FHandle < 0) UdbRaise(UdbErr::SystemFileIoError, "TUdbFile.UnlockUdbFile", kInvalidHandle);
  // The items leave the collection before their bytes are released, one call for each recorded
  // range.
  for (const TLockItem& item : FLocks.Extract(object)) {
    UDB_ASSERT(item.Size > 0, "LockSize is invalid");
    UnlockBytes(item.Offset, item.Size);
  }
}

void TBaseLockMgr::UnlockAll() {
  if (FHandle < 0) UdbRaise(UdbErr::SystemFileIoError, "TUdbFile.UnlockUdbFile", kInvalidHandle);
  for (const TLockItem& item : FLocks.ExtractAll()) {
    UDB_ASSERT(item.Size > 0, "LockSize is invalid");
    UnlockBytes(item.Offset, item.Size);
  }
}

// ---------------------------------------------------------------------------
// TWinLockMgr

TWinLockMgr::~TWinLockMgr() {
  // The primitives are gone once the base destructor runs: release here.
  if (Handle() >= 0) {
    // A negative handle would make UnlockAll raise, so it is skipped. Any other error is swallowed
    // because a destructor must not throw.
    try {
      UnlockAll();
    } catch (...) {
    }
  }
}

void TWinLockMgr::UnlockBytes(std::int64_t offset, std::int64_t count) {
  UDB_ASSERT(count > 0, "LockSize is invalid");
  // UdbUnlockFileBytes ignores ranges that are not held, so a false result means the operating
  // system refused the descriptor itself.
  if (!UdbUnlockFileBytes(Handle(), offset, count))
    UdbRaise(UdbErr::SystemFileIoError, "TUdbFile.UnlockUdbFile", kInvalidHandle);
}

bool TWinLockMgr::LockBytes(std::int64_t offset, std::int64_t count) {
  UDB_ASSERT(count > 0, "Lock Request size is out of range");
  UDB_ASSERT(offset >= 0, "Lock Request address is out of range");
  // The descriptor's access mode is fixed for its life: asked once per
  // handle rather than before every lock.
  if (FModeHandle != Handle()) {
    // Calling SetHandle with another descriptor makes the next lock ask again.
    FWritable = UdbDescriptorWritable(Handle());
    FModeHandle = Handle();
  }
  return UdbLockFileBytes(Handle(), offset, count, FWritable);
}

bool TWinLockMgr::Upgrade(std::int64_t object) {
  const TLockItem* read = Locks().FindRead(object);
  UDB_ASSERT(read != nullptr, "No existing read lock can not be found");
  const std::int64_t start = RegionStart(object);
  const std::int64_t end = start + BytesPerObject();
  const std::int64_t held = read->Offset;
  // Either part may be empty (the held byte first or last in the region);
  // an empty part must not reach the operating system, where a length of 0
  // means "to infinity".
  const std::int64_t beforeSize = held - start;
  // Example: a table region of 8192 bytes with the read byte at index 100 gives 100 bytes before
  // it and 8192 - 101 = 8091 bytes after it, so 100 + 1 + 8091 covers the region. In a one-byte
  // region both parts are 0, and the held byte already covers everything.
  const std::int64_t afterSize = end - (held + 1);

  if (beforeSize > 0 && !LockRangeWithRetry(object, start, beforeSize)) return false;
  if (afterSize > 0 && !LockRangeWithRetry(object, held + 1, afterSize)) {
    // The first part is released, so a failed upgrade leaves only the original read byte held, as
    // the base contract requires.
    if (beforeSize > 0) ReleaseRange(TLockItem{object, start, lmWrite, beforeSize});
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Factories

namespace {
std::unique_ptr<TWinLockMgr> MakeLockMgr(int handle, std::int64_t base, std::int64_t bytes,
                                         int retryMaximum, int retryInterval,
                                         const char* readMessage, const char* writeMessage) {
  auto mgr = std::make_unique<TWinLockMgr>(handle, base, bytes);
  mgr->SetRetryMaximum(retryMaximum);
  mgr->SetRetryInterval(retryInterval);
  mgr->SetReadFailMessage(readMessage);
  mgr->SetWriteFailMessage(writeMessage);
  return mgr;
}
}  // namespace

std::unique_ptr<TWinLockMgr> CreateTableLockMgr(int handle, int retryMaximum, int retryInterval) {
  // Table 0 is the global header and map, so it maps to the first 8192 bytes at 0x800000.
  return MakeLockMgr(handle, UdbTableLockBase, UdbTableLockBytes, retryMaximum, retryInterval,
                     UdbTableReadLockMessage, UdbTableWriteLockMessage);
}

std::unique_ptr<TWinLockMgr> CreateRecordLockMgr(int handle, int retryMaximum, int retryInterval) {
  // One message serves both modes because record locks are only ever taken as write locks through
  // the hooks.
  return MakeLockMgr(handle, UdbRecordLockBase, UdbRecordLockBytes, retryMaximum, retryInterval,
                     UdbRecordLockMessage, UdbRecordLockMessage);
}

}  // namespace udb
