// The seam between the file manager and the lock managers.
//
// TDiskMgr takes its header lock (the lock of table 0) and nothing else
// through these hooks; the table access brackets and record locks of the
// datasets go through them as well. The lock managers implement them with
// byte-range locks on the database file; TUdbNoLockHooks, the default, is
// used when the file is not lockable or no lock manager is attached, and
// always succeeds.
//
// Contract for implementations:
// - LockTable(id, false) takes a read lock, LockTable(id, true) a write lock
//   (upgrading a held read lock). A lock already held by this process
//   succeeds at once. Failure after the retries raises EUdbDatabaseError
//   (0x2809); there is no "false" result.
// - UnlockTable(id) releases every lock this process holds on the table.
// - Record locks: write lock of a record address, between edit and post.
#pragma once

#include "udb/common/udbTypes.h"

namespace udb {

class TUdbLockHooks {
public:
  virtual ~TUdbLockHooks() = default;
  virtual void LockTable(TTableId tableId, bool write) = 0;
  virtual void UnlockTable(TTableId tableId, bool write) = 0;
  virtual void LockRecord(TTableId tableId, TUdbAddress recordAddress) {}
  virtual void UnlockRecord(TTableId tableId, TUdbAddress recordAddress) {}
  // Releases every lock still held (file close).
  virtual void UnlockAll() {}
  // Retry settings of every lock manager behind the hooks; they take effect at once.
  virtual void SetLockRetry(int retryMaximum, int retryIntervalMs) {}
};

class TUdbNoLockHooks final : public TUdbLockHooks {
public:
  void LockTable(TTableId, bool) override {}
  void UnlockTable(TTableId, bool) override {}
  // The process-wide instance used when no hooks are given.
  static TUdbNoLockHooks& Instance() {
    static TUdbNoLockHooks hooks;
    return hooks;
  }
};

}  // namespace udb
