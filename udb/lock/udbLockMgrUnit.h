// Shared and exclusive locks on numbered objects (tables, records) between
// processes, made of exclusive byte-range locks on the database file.
//
// Every object n owns a region of the file:
//   start = base + n * bytesPerObject, length = bytesPerObject
// The regions lie far beyond the data and need not exist in the file; the
// operating system locks bytes beyond the end of a file like any other.
//
//   MANAGER        BASE        BYTES PER OBJECT  OBJECT NUMBER
//   table locks    0x800000    8192              table identifier (0 = global header and map)
//   record locks   0x2000000   1                 record address
//
// A read lock holds ONE byte of the region, chosen at random; a write lock
// holds EVERY byte. So readers share an object (two readers that pick the
// same byte retry with another) while a writer excludes readers and writers.
// A held read lock is upgraded by locking the bytes before and after the
// held byte; the read byte is never released on the way.
//
// Byte-range locks here are Linux open-file-description locks
// (fcntl F_OFD_SETLK): they belong to the open file description, not to the
// process, so two opens of one file in one process exclude each other like
// two processes, closing some other descriptor of the file never drops them,
// and they fail at once when any byte is held elsewhere. Classic F_SETLK
// locks must never be mixed in: they are per process and vanish when any
// descriptor of the file is closed.
//
// Changing a base, a region size or the read-one-byte / write-all-bytes
// scheme changes how processes interoperate on a shared file: every build
// sharing databases must agree on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace udb {

// Lock modes as held per object (TBaseLockMgr::IsLocked).
enum TLockMode : int { lmNone = 0, lmRead = 1, lmWrite = 4 };

// One range held by a lock manager.
struct TLockItem {
  std::int64_t Object = 0;  // object number (table identifier, record address)
  std::int64_t Offset = 0;  // first locked byte in the file
  TLockMode Mode = lmNone;  // lmRead: the one random byte; lmWrite: a range of the region
  std::int64_t Size = 0;    // number of bytes locked, >= 1
};

// The ranges a lock manager holds, in the order they were taken.
class TLockCollection {
public:
  void Add(const TLockItem& item) { FItems.push_back(item); }
  // The highest mode held on `object` (lmNone when nothing is held).
  TLockMode ModeOf(std::int64_t object) const;
  // The read item of `object`, or nullptr.
  const TLockItem* FindRead(std::int64_t object) const;
  // Removes and returns every item of `object`.
  std::vector<TLockItem> Extract(std::int64_t object);
  // Removes the one item that starts at `offset` (no-op when absent).
  void RemoveAt(std::int64_t offset);
  std::vector<TLockItem> ExtractAll();
  std::size_t Count() const { return FItems.size(); }
  const std::vector<TLockItem>& Items() const { return FItems; }

private:
  std::vector<TLockItem> FItems;
};

// Exclusive lock of `count` bytes from `offset` on `fd`, owned by the open
// file description; fails at once when another description holds any of the
// bytes. A descriptor opened read-only cannot hold a write lock on Linux, so
// it takes a shared lock instead: that still keeps out every exclusive lock
// of other descriptions (which is all a descriptor that never writes needs).
// REQUIRES count > 0 (0 would mean "to infinity" to the operating system).
bool UdbLockFileBytes(int fd, std::int64_t offset, std::int64_t count);
// The same with the lock's kind given: exclusive for a descriptor that may
// write (UdbDescriptorWritable), shared otherwise. Callers that lock often on
// one descriptor ask once instead of once per lock.
bool UdbLockFileBytes(int fd, std::int64_t offset, std::int64_t count, bool writable);
// Whether `fd` was opened for writing (what UdbLockFileBytes asks).
bool UdbDescriptorWritable(int fd);
// Releases the bytes (ranges not held are ignored). Returns false only when
// the operating system refuses (bad descriptor).
bool UdbUnlockFileBytes(int fd, std::int64_t offset, std::int64_t count);

// Waits `milliseconds`; injectable so tests can count or shorten the waits.
using TLockSleepFn = std::function<void(int milliseconds)>;

// The lock protocol above, independent of the byte-range primitive.
//
// Errors (EUdbDatabaseError):
//   0x2809 "TBaseLockMgr.SetReadLock" / "TBaseLockMgr.SetWriteLock" /
//          "TBaseLockMgr.UpgradeReadLockToWriteLock" with the read or write
//          failure message, after the retries are used up;
//   0x2101 "TUdbFile.ReadLockUdbFile", 0x2102 "TUdbFile.SetWriteLock" /
//          "TUdbFile.UnlockUdbFile" "File handle is invalid" without a handle.
// Assertions (EUdbAssertion, unit "udbLockMgrUnit") for misuse: a zero
// region size, a negative object number, a range outside its region.
//
// Not thread-safe: one manager serves one thread of one process.
class TBaseLockMgr {
public:
  // Picks the byte a read lock tries, as an index 0 .. regionSize - 1.
  using TByteChooser = std::function<std::int64_t(std::int64_t regionSize)>;

  // `handle` (not owned) is an open descriptor of the database file, or -1.
  TBaseLockMgr(int handle, std::int64_t regionBase, std::int64_t bytesPerObject);
  // A subclass releases every held lock in its destructor (the primitives
  // are gone once this one runs).
  virtual ~TBaseLockMgr();
  TBaseLockMgr(const TBaseLockMgr&) = delete;
  TBaseLockMgr& operator=(const TBaseLockMgr&) = delete;

  // Shared lock of `object`: succeeds at once when any lock on it is held.
  // Returns true or raises.
  bool SetReadLock(std::int64_t object);
  // Exclusive lock of `object`: succeeds at once when a write lock is held,
  // upgrades a held read lock, else locks the whole region. Returns true or raises.
  bool SetWriteLock(std::int64_t object);
  // Releases every range held on `object` (nothing held: no-op).
  void Unlock(std::int64_t object);
  void UnlockAll();
  // lmNone (0), lmRead (1) or lmWrite (4).
  TLockMode IsLocked(std::int64_t object) const { return FLocks.ModeOf(object); }

  // --- settings ---
  // Attempts per lock request (values below 1 count as 1); default 10.
  void SetRetryMaximum(int count) { FRetryMaximum = count; }
  int RetryMaximum() const { return FRetryMaximum; }
  // Wait between two attempts in milliseconds; default 200.
  void SetRetryInterval(int milliseconds) { FRetryInterval = milliseconds; }
  int RetryInterval() const { return FRetryInterval; }
  void SetReadFailMessage(std::string text) { FReadFailMessage = std::move(text); }
  const std::string& ReadFailMessage() const { return FReadFailMessage; }
  void SetWriteFailMessage(std::string text) { FWriteFailMessage = std::move(text); }
  const std::string& WriteFailMessage() const { return FWriteFailMessage; }
  // Sounds the terminal bell on every failed attempt; off by default.
  void SetBeepOnFailure(bool beep) { FBeepOnFailure = beep; }
  // Replaces the wait between attempts (default: sleep the interval).
  void SetSleeper(TLockSleepFn sleeper);
  // Replaces the random choice of a read lock's byte (tests).
  void SetByteChooser(TByteChooser chooser);
  void SetHandle(int handle) { FHandle = handle; }
  int Handle() const { return FHandle; }

  std::int64_t RegionBase() const { return FRegionBase; }
  std::int64_t BytesPerObject() const { return FBytesPerObject; }
  // First byte of `object`'s region.
  std::int64_t RegionStart(std::int64_t object) const;
  const TLockCollection& Locks() const { return FLocks; }

protected:
  // The byte-range primitives, in this order: release, lock (-> success
  // without waiting), upgrade a held read lock of `object` (-> success,
  // nothing new held on failure).
  virtual void UnlockBytes(std::int64_t offset, std::int64_t count) = 0;
  virtual bool LockBytes(std::int64_t offset, std::int64_t count) = 0;
  virtual bool Upgrade(std::int64_t object) = 0;

  // Locks [offset, offset + count) of `object`'s region with up to
  // RetryMaximum attempts, RetryInterval apart, recording a write item on
  // success.
  bool LockRangeWithRetry(std::int64_t object, std::int64_t offset, std::int64_t count);
  // Releases one recorded range and forgets it.
  void ReleaseRange(const TLockItem& item);
  TLockCollection& MutableLocks() { return FLocks; }

private:
  // Runs `attempt` up to RetryMaximum times, waiting between failures.
  bool Retry(const std::function<bool()>& attempt);
  void CheckRange(std::int64_t object, std::int64_t offset, std::int64_t count) const;

  int FHandle;
  TLockCollection FLocks;
  std::int64_t FBytesPerObject;
  std::int64_t FRegionBase;
  int FRetryMaximum = 10;
  int FRetryInterval = 200;
  bool FBeepOnFailure = false;
  std::string FReadFailMessage;
  std::string FWriteFailMessage;
  TLockSleepFn FSleeper;
  TByteChooser FByteChooser;
  std::mt19937_64 FRandom;
};

// TBaseLockMgr on open-file-description byte-range locks (see above).
class TWinLockMgr : public TBaseLockMgr {
public:
  using TBaseLockMgr::TBaseLockMgr;
  // Releases every held lock (errors are swallowed).
  ~TWinLockMgr() override;

protected:
  void UnlockBytes(std::int64_t offset, std::int64_t count) override;
  bool LockBytes(std::int64_t offset, std::int64_t count) override;
  // Locks the bytes before the held read byte, then the bytes after it, each
  // with the retry loop; when the second part fails the first is released.
  bool Upgrade(std::int64_t object) override;

private:
  // The handle whose access mode FWritable holds (-1: not asked yet).
  int FModeHandle = -1;
  bool FWritable = false;
};

constexpr std::int64_t UdbTableLockBase = 0x800000;
constexpr std::int64_t UdbTableLockBytes = 8192;
constexpr std::int64_t UdbRecordLockBase = 0x2000000;
constexpr std::int64_t UdbRecordLockBytes = 1;
constexpr int UdbDefaultLockRetryMaximum = 10;
constexpr int UdbDefaultLockRetryInterval = 200;

extern const char* const UdbTableReadLockMessage;   // "A read lock could not be obtained on the table"
extern const char* const UdbTableWriteLockMessage;  // "A write lock could not be obtained on the table"
extern const char* const UdbRecordLockMessage;      // "A lock could not be obtained on the record"

// The table-lock manager of a database file descriptor (not owned).
std::unique_ptr<TWinLockMgr> CreateTableLockMgr(int handle,
                                                int retryMaximum = UdbDefaultLockRetryMaximum,
                                                int retryInterval = UdbDefaultLockRetryInterval);
// The record-lock manager of a database file descriptor (not owned).
std::unique_ptr<TWinLockMgr> CreateRecordLockMgr(int handle,
                                                 int retryMaximum = UdbDefaultLockRetryMaximum,
                                                 int retryInterval = UdbDefaultLockRetryInterval);

}  // namespace udb
