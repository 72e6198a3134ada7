// The lock hooks of a lockable database file: the table-lock manager (the
// header lock is table 0's lock), the record-lock manager and the user
// monitor, all on the database file's descriptor.
//
// Wiring in the file manager (udbDisk): a lockable file gets
//   disk.SetLockHooksFactory(UdbFileLockHooksFactory());
// the factory runs right after the file is opened, signs the process in to
// the lock file and creates both managers with the disk manager's retry
// settings; destroying the hooks releases every lock and signs out, and must
// happen before the database descriptor is closed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "udb/lock/udbLockHooks.h"
#include "udb/lock/udbLockMgrUnit.h"
#include "udb/lock/udbUserMonitor.h"

namespace udb {

class TUdbFileLockHooks final : public TUdbLockHooks {
public:
  // `databaseHandle` (not owned) stays open for the hooks' lifetime. With a
  // non-empty `databaseFileName` the process signs in to its lock file as
  // (computerName, userName), this machine's names when empty; an empty
  // file name means no user monitor.
  TUdbFileLockHooks(int databaseHandle, const std::string& databaseFileName,
                    int retryMaximum = UdbDefaultLockRetryMaximum,
                    int retryInterval = UdbDefaultLockRetryInterval,
                    const std::string& userName = {}, const std::string& computerName = {});
  // Releases every lock, then signs out. Never throws.
  ~TUdbFileLockHooks() override;

  // Read or write lock of table `tableId` (0 = global header and map).
  void LockTable(TTableId tableId, bool write) override;
  // Releases every lock held on the table, whatever `write` says.
  void UnlockTable(TTableId tableId, bool write) override;
  // Write lock of the record at `recordAddress` (the address is unique in
  // the file, so the table does not take part).
  void LockRecord(TTableId tableId, TUdbAddress recordAddress) override;
  void UnlockRecord(TTableId tableId, TUdbAddress recordAddress) override;
  void UnlockAll() override;

  // Passed on to both managers.
  void SetLockRetry(int retryMaximum, int retryInterval) override;
  TWinLockMgr& TableLocks() { return *FTableLocks; }
  TWinLockMgr& RecordLocks() { return *FRecordLocks; }
  // nullptr when there is no user monitor.
  TDBUserMonitor* UserMonitor() { return FUserMonitor.get(); }

private:
  std::unique_ptr<TDBUserMonitor> FUserMonitor;
  std::unique_ptr<TWinLockMgr> FTableLocks;
  std::unique_ptr<TWinLockMgr> FRecordLocks;
};

}  // namespace udb
