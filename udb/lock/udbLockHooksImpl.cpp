/*
 * Implements the lock hooks of a lockable file by sending table calls to one TWinLockMgr and
 * record calls to another, both on the same descriptor with the same retry settings. When a file
 * name is given, a TDBUserMonitor signs the process in first. Construction order is monitor, table
 * manager, record manager. Destruction releases locks first and drops the monitor last, so the
 * process stays signed in for as long as it can hold a lock.
 */
#include "udb/lock/udbLockHooksImpl.h"


namespace udb {

TUdbFileLockHooks::TUdbFileLockHooks(int databaseHandle, const std::string& databaseFileName,
                                     int retryMaximum, int retryInterval,
                                     const std::string& userName,
                                     const std::string& computerName) {
  // The process signs in before it takes any lock, as the file manager's
  // open does.
  if (!databaseFileName.empty()) {
    FUserMonitor = std::make_unique<TDBUserMonitor>(databaseFileName, databaseHandle);
    // Empty names fall back to the logged-on user and this machine's name, so a caller that passes
    // nothing still signs in under real names.
    FUserMonitor->Open(userName.empty() ? UdbLogonUserName() : userName,
                       computerName.empty() ? UdbComputerName() : computerName);
  }
  // Both managers get identical retry settings here; SetLockRetry keeps them identical afterwards
  // by updating the pair together.
  FTableLocks = CreateTableLockMgr(databaseHandle, retryMaximum, retryInterval);
  FRecordLocks = CreateRecordLockMgr(databaseHandle, retryMaximum, retryInterval);
}

TUdbFileLockHooks::~TUdbFileLockHooks() {
  try {
    // Errors are swallowed because a destructor must not throw. The managers are reset
    // record-first, then table, and only then the monitor.
    UnlockAll();
  } catch (...) {
  }
  FRecordLocks.reset();
  FTableLocks.reset();
  FUserMonitor.reset();  // signs out
}

void TUdbFileLockHooks::LockTable(TTableId tableId, bool write) {
  if (write)
    FTableLocks->SetWriteLock(tableId);
  else
    FTableLocks->SetReadLock(tableId);
}

// The table manager's Unlock drops every range held on the table, both the read byte and any write
// ranges, so the flag is not needed.
void TUdbFileLockHooks::UnlockTable(TTableId tableId, bool) { FTableLocks->Unlock(tableId); }

void TUdbFileLockHooks::LockRecord(TTableId, TUdbAddress recordAddress) {
  // Records only ever take write locks; the table identifier is ignored because the record address
  // alone picks the byte in the record region.
  FRecordLocks->SetWriteLock(recordAddress);
}

void TUdbFileLockHooks::UnlockRecord(TTableId, TUdbAddress recordAddress) {
  FRecordLocks->Unlock(recordAddress);
}

void TUdbFileLockHooks::UnlockAll() {
  FRecordLocks->UnlockAll();
  FTableLocks->UnlockAll();
}

void TUdbFileLockHooks::SetLockRetry(int retryMaximum, int retryInterval) {
  for (TWinLockMgr* mgr : {FTableLocks.get(), FRecordLocks.get()}) {
    mgr->SetRetryMaximum(retryMaximum);
    mgr->SetRetryInterval(retryInterval);
  }
}

}  // namespace udb
