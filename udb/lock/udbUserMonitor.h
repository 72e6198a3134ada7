// The list of processes using a database file, kept in a lock file beside it.
//
// Lock file name: the database file's name with the extension ".lck". When
// the lower-cased file name contains ".udb" it is used as it is, otherwise
// every "." in it becomes "_" and its extension is appended again; then the
// extension is changed to ".lck". Only the file name part is rewritten, the
// folder is kept:
//   /data/journal.qy -> /data/journal_qy.lck      /data/master.udb -> /data/master.lck
//
// Lock file layout, 4096-byte slots:
//   OFFSET       SIZE  MEANING
//   0            4096  header slot, holds nothing (all zero)
//   4096 * k     4096  slot k >= 1: zero-terminated identity of a process
//                      using the database, first byte 0 when free
// The file never exceeds 0x3FFFFF bytes (0x250E "The lock file has grown too
// large" when it does).
//
// Identity: "computer,user" in comma-text form: each of the two names is put
// in double quotes (inner quotes doubled) when it is empty or contains a
// blank, a control character, a comma or a double quote.
//
// Locks (exclusive, open-file-description byte-range locks, see udbLockMgrUnit.h):
//   WHERE                   BYTES                              HELD
//   database file  8192     1                                  parent lock: while the lock
//                                                              file is created or deleted
//   lock file      0        1                                  header lock: while slots are
//                                                              read or changed
//   lock file      o + 0x400000 .. o + 0x400000 + 4095         slot o's lock range; each
//                                                              process using slot o holds
//                                                              ONE byte of it
// A slot whose whole lock range can be locked is used by nobody: a process
// that ended without signing out released its byte with its descriptors, so
// the next sign-out clears its slot. The last process to sign out deletes
// the lock file.
#pragma once

#include <cstdint>
#include <string>

#include "udb/lock/udbLockMgrUnit.h"

namespace udb {

// Log-on name of the current user: the password database's name of the
// effective user, else $USER, else "".
std::string UdbLogonUserName();
// This machine's host name, "" when unknown.
std::string UdbComputerName();

class TDBUserMonitor {
public:
  static constexpr std::int64_t SlotSize = 4096;
  static constexpr std::int64_t SlotLockBase = 0x400000;
  static constexpr std::int64_t ParentLockOffset = 8192;
  static constexpr std::int64_t MaxLockFileSize = 0x3FFFFF;
  // Parent and header locks: one attempt and up to 20 more, 100 ms apart.
  static constexpr int LockFileRetries = 20;
  static constexpr int LockFileRetryInterval = 100;

  // `databaseHandle` (not owned) is an open descriptor of the database file,
  // used for the parent lock only; it must stay open until Close.
  TDBUserMonitor(std::string databaseFileName, int databaseHandle);
  // Signs out (never throws).
  ~TDBUserMonitor();
  TDBUserMonitor(const TDBUserMonitor&) = delete;
  TDBUserMonitor& operator=(const TDBUserMonitor&) = delete;

  // Signs this process in under the identity (computerName, userName),
  // creating the lock file when it is missing. Signing in again signs out first.
  // Errors: 0x2809 "TDBUserMonitor.InternalSetParentLock" /
  // "TDBUserMonitor.InternalSetLock" / "TDBUserMonitor.Open" ("A lock could
  // not be obtained on the lock file"); 0x250E "TDBUserMonitor.Open";
  // 0x2102 "TDBUserMonitor.Open" when a slot cannot be written; assertions
  // "File handle is not set", "Lock File could not be created", "Unable to
  // complete lock file creation", "The lock file could not be opened".
  void Open(const std::string& userName, const std::string& computerName);
  // Signs in as this machine's computer name and log-on user.
  void Open();
  // Signs out: releases the slot byte, clears the slots nobody uses and, when
  // nobody is left, deletes the lock file. Never throws; when the header lock
  // cannot be had the slots are left for the next sign-out to tidy.
  void Close();
  bool Active() const { return FLockHandle >= 0; }

  const std::string& LockFileName() const { return FLockFileName; }
  const std::string& Identity() const { return FIdentity; }
  // Offset of this process's slot and of the slot byte it holds, -1 when signed out.
  std::int64_t SlotOffset() const { return FSlotOffset; }
  std::int64_t SlotByte() const { return FSlotByte; }
  // Replaces the wait between attempts at the parent and header locks.
  void SetSleeper(TLockSleepFn sleeper) { FSleeper = std::move(sleeper); }

  static std::string LockFileNameFor(const std::string& databaseFileName);
  static std::string IdentityText(const std::string& computerName, const std::string& userName);

private:
  // One byte at `offset`, one attempt and up to LockFileRetries more.
  bool LockWithRetries(int fd, std::int64_t offset, bool writable);
  bool LockDatabaseWithRetries(std::int64_t offset);
  void TakeParentLock();
  void CreateLockFileIfMissing();
  int OpenLockFileLocked();
  // The lock file's content; `size` from a stat taken under the header lock,
  // or -1 to stat it here.
  std::string ReadAll(int fd, std::int64_t size) const;
  void WriteSlot(int fd, std::int64_t offset, const std::string& text);
  void ClaimSlot();

  std::string FDatabaseFileName;
  int FDatabaseHandle;
  // Whether FDatabaseHandle may write, asked at its first lock (-1: not yet).
  int FDatabaseWritable = -1;
  std::string FLockFileName;
  int FLockHandle = -1;
  // The lock file's size when its header lock was taken at sign-in.
  std::int64_t FOpenedSize = -1;
  std::string FIdentity;
  std::int64_t FSlotOffset = -1;
  std::int64_t FSlotByte = -1;
  TLockSleepFn FSleeper;
};

}  // namespace udb
