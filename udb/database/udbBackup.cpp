/*
 * Copies a database file while other connections may be using it. UdbBackupDatabase opens the
 * source read-only through TDiskMgr. It takes the read lock of every table listed in the two
 * directories, then the header read lock, and streams the file through 64 KiB preads into a
 * TTempTarget. TTableReadLocks releases the table locks in reverse order when the copy scope ends.
 * TTempTarget unlinks its file unless Commit fsyncs, closes and renames it over the target, which
 * happens only after the locks are released and the source is closed.
 */
#include "udb/database/udbBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/common/udbErrorCodes.h"
#include "udb/storage/udbDisk.h"
#include "udb/table/udbTableHeader.h"

namespace udb {

namespace {

constexpr const char* kContext = "UdbBackupDatabase";

// The identifiers in the system and user table directories.
std::set<TTableId> ReadTableIds(TDiskMgr& disk) {
  // Each directory is read whole; one lying beyond the current end of file is skipped, so a short
  // file yields fewer ids or none. Slots are 8 bytes with the little-endian id in the first 4, and
  // the first zero id ends that directory. The set drops duplicates and keeps ids ascending, so
  // locks are taken in id order.
  std::set<TTableId> ids;
  std::vector<std::uint8_t> dir(UdbDirectorySize);
  for (TUdbAddress at : {UdbSystemDirectoryOffset, UdbUserDirectoryOffset}) {
    if (disk.FileSize() < static_cast<std::int64_t>(at) + UdbDirectorySize) continue;
    disk.File().InternalRead(at, UdbDirectorySize, dir.data());
    for (int s = 0; s < TTableHeaderMgr::SlotCount; ++s) {
      const TTableId id = static_cast<TTableId>(GetLE32(dir.data() + 8 * s));
      if (id == 0) break;
      ids.insert(id);
    }
  }
  return ids;
}

// Every table read lock taken through the hooks, released in reverse order.
class TTableReadLocks {
public:
  explicit TTableReadLocks(TDiskMgr& disk) : FDisk(disk) {}
  ~TTableReadLocks() {
    for (auto it = FHeld.rbegin(); it != FHeld.rend(); ++it) {
      // A destructor must not throw, so a failed unlock is swallowed and the remaining locks are
      // still released.
      try {
        FDisk.LockHooks().UnlockTable(*it, false);
      } catch (...) {
      }
    }
  }
  void Lock(TTableId id) {
    // Locking an id twice is a no-op, so the second directory pass only adds tables that appeared
    // in between. FSet answers membership; FHeld keeps the release order.
    if (FSet.count(id)) return;
    // If LockTable raises, the id is not recorded, so the destructor never unlocks a lock that was
    // not taken.
    FDisk.LockHooks().LockTable(id, false);
    FHeld.push_back(id);
    FSet.insert(id);
  }
  bool Holds(TTableId id) const { return FSet.count(id) != 0; }

private:
  TDiskMgr& FDisk;
  std::vector<TTableId> FHeld;
  std::set<TTableId> FSet;
};

// The temporary file beside the target; removed unless Commit() renamed it.
class TTempTarget {
public:
  explicit TTempTarget(const std::string& target) : FTarget(target) {
    const std::filesystem::path t(target);
    // A bare file name has no parent, so the temporary file goes in the current directory. Keeping
    // it in the target's directory lets rename stay within one file system.
    const std::filesystem::path dir = t.has_parent_path() ? t.parent_path() : std::filesystem::path(".");
    // For the target "/backups/copy.qy" the pattern is "/backups/.copy.qy.XXXXXX", and mkostemp
    // replaces the six Xs.
    std::string pattern = (dir / ("." + t.filename().string() + ".XXXXXX")).string();
    // mkostemp rewrites the template in place, so it needs a writable NUL-terminated buffer rather
    // than the string's const data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file 0600 with O_EXCL: nobody else can have it open.
    FFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (FFd < 0)
      UdbRaiseFmt(UdbErr::CannotCreateOrOpenTemporaryFile, kContext, "%s: %s", pattern.c_str(),
                  std::strerror(errno));
    // FName is stored only after the file exists. If creation raises, the constructor never
    // completes, so the destructor does not run.
    FName = name.data();
  }
  ~TTempTarget() {
    if (FFd >= 0) ::close(FFd);
    if (!FCommitted) ::unlink(FName.c_str());
  }
  void Write(const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
      const ssize_t n = ::write(FFd, data, length);
      // An interrupted write is retried. A zero-byte write counts as failure, so the loop cannot
      // spin forever, and partial writes advance the pointer and continue.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        UdbRaiseFmt(UdbErr::DiskWriteFailure, kContext, "%s: %s", FName.c_str(), std::strerror(errno));
      data += n;
      length -= static_cast<std::size_t>(n);
    }
  }
  void Commit() {
    // The data is flushed before the rename, so the target name never points at unflushed bytes.
    // FFd is reset on both paths so the destructor will not close it again; on failure FCommitted
    // stays false and the destructor unlinks the file.
    if (::fsync(FFd) != 0 || ::close(FFd) != 0) {
      FFd = -1;
      UdbRaiseFmt(UdbErr::DiskWriteFailure, kContext, "%s: %s", FName.c_str(), std::strerror(errno));
    }
    FFd = -1;
    // rename replaces an existing target in one step, which is how an older copy gets overwritten.
    if (::rename(FName.c_str(), FTarget.c_str()) != 0)
      UdbRaiseFmt(UdbErr::DiskWriteFailure, kContext, "%s: %s", FTarget.c_str(), std::strerror(errno));
    FCommitted = true;
  }

private:
  std::string FTarget;
  std::string FName;
  int FFd = -1;
  bool FCommitted = false;
};

}  // namespace

std::int64_t UdbBackupDatabase(const std::string& source, const std::string& target,
                               const TBackupOptions& options) {
  {
    // Copying a file onto itself would truncate it.
    std::error_code ec;
    // equivalent also catches the same file reached through another path. Errors land in `ec`; a
    // missing target makes exists false and skips the check.
    if (std::filesystem::exists(target, ec) && std::filesystem::equivalent(source, target, ec))
      UdbRaise(UdbErr::ObjectExists, kContext, "The backup cannot replace its own database file");
  }
  TDiskMgr disk;
  disk.SetFileName(source);
  disk.SetReadOnly(true);
  disk.SetLockRetryMaximum(options.LockRetryMaximum);
  disk.SetLockRetryInterval(options.LockRetryInterval);
  // A missing source raises here, before any temporary file exists.
  disk.Open();

  // The temporary is created before any lock is taken. It is declared after `disk`, so on an
  // exception it is destroyed, and unlinked, before the disk manager.
  TTempTarget out(target);
  std::int64_t copied = 0;
  {
    TTableReadLocks tables(disk);
    // Tables first, then the header (the integrity check's order). A table
    // created before the header lock was had is locked as well; after the
    // header lock no table can be created.
    for (TTableId id : ReadTableIds(disk)) tables.Lock(id);
    // The false argument asks for the header read lock. The directory pass after it picks up any
    // table created between the first pass and this lock.
    THeaderLock header(disk, false);
    for (TTableId id : ReadTableIds(disk)) tables.Lock(id);

    // The size is read once under all the locks, and exactly that many bytes are copied.
    const std::int64_t size = disk.FileSize();
    std::vector<std::uint8_t> buffer(64 * 1024);
    const int fd = disk.File().Handle();
    while (copied < size) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), size - copied));
      // pread uses the absolute offset `copied`, leaving the handle's file position alone. A zero
      // return means the file ended before `size` and is reported as an unexpected end of file.
      const ssize_t n = ::pread(fd, buffer.data(), want, copied);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        UdbRaiseFmt(UdbErr::SystemFileIoError, kContext, "%s: %s", source.c_str(),
                    n < 0 ? std::strerror(errno) : "unexpected end of file");
      out.Write(buffer.data(), static_cast<std::size_t>(n));
      copied += n;
    }
    // Releasing the header here, before `tables` is destroyed, frees the locks in the reverse of
    // the order they were taken.
    header.Release();
  }
  disk.Close();
  // The commit follows the lock release and the source close. The returned count equals the source
  // size read under the locks.
  out.Commit();
  return copied;
}

}  // namespace udb
