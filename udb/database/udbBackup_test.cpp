/*
 * Tests UdbBackupDatabase on real temporary files. A copy must match byte for byte, have mode 0600
 * and pass the integrity check only with the source's master key. Writers holding the header lock
 * or one table's write lock make a short-retry backup fail with LockTimeout, leaving no target and
 * no temporary file. A backup started during a header-locked write must wait and copy the whole
 * write. A missing source and a backup onto the source itself are refused, and an older target is
 * replaced.
 */
#include "udb/database/udbBackup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "udb/common/udbCommon.h"
#include "udb/common/udbErrorCodes.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbIntegrity.h"
#include "udb/storage/udbDisk.h"
#include "udb/table/udbTableHeader.h"
#include "udb/testsupport/udbDiskTestUtil.h"

namespace udb {
namespace {

using testing::TTempDir;

// Formats one problem per line, so an empty string means the check found nothing and a failing
// expectation shows every problem.
std::string Lines(const std::vector<TIntegrityProblem>& problems) {
  std::string out;
  for (const auto& p : problems) out += FormatIntegrityProblem(p) + "\n";
  return out;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  const auto size = std::filesystem::file_size(path);
  // Reads the file at its current size, for byte-by-byte comparison.
  return testing::ReadBytes(path, 0, static_cast<std::size_t>(size));
}

// The backup's temporary file (".<target name>.XXXXXX") is still in the folder.
bool HasTemporaryFile(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string prefix = "." + t.filename().string() + ".";
  for (const auto& e : std::filesystem::directory_iterator(t.parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(Backup, CopyIsIdenticalPrivateAndPassesTheCheckWithTheSameKey) {
  TTempDir dir;
  const std::string source = dir.File("journal.qy");
  TCreateDatabaseOptions options;
  options.SecurityLevel = 1;
  options.MasterKey = "correct horse";
  UdbCreateDatabase(source, options);
  const std::string target = dir.File("copy.qy");

  const std::int64_t copied = UdbBackupDatabase(source, target);
  EXPECT_EQ(copied, static_cast<std::int64_t>(std::filesystem::file_size(source)));
  EXPECT_EQ(Bytes(target), Bytes(source));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // Only the permission bits are compared; 0600 is the mode mkostemp gives the temporary file
  // before the rename.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TIntegrityOptions check;
  check.MasterKey = "correct horse";
  EXPECT_EQ(Lines(UdbCheckIntegrity(target, check)), "");
  check.MasterKey = "wrong";
  // The copy keeps the source's encryption, so a different key is rejected just as it would be on
  // the source.
  EXPECT_THROW(UdbCheckIntegrity(target, check), EUdbDatabaseError);

  EXPECT_FALSE(HasTemporaryFile(target));
}

TEST(Backup, WriterHoldingTheHeaderLockMakesTheBackupFailCleanly) {
  TTempDir dir;
  const std::string source = testing::NewDatabase(dir);
  const std::string target = dir.File("copy.qy");

  TDiskMgr writer;
  writer.SetFileName(source);
  writer.Open();
  // A second TDiskMgr on the same file acts as another connection and holds the header write lock
  // for the whole backup attempt.
  writer.LockHeaderForWrite();
  TBackupOptions quick;
  // Two attempts a short interval apart keep the test fast; the backup gives up with LockTimeout.
  quick.LockRetryMaximum = 2;
  quick.LockRetryInterval = 10;
  try {
    UdbBackupDatabase(source, target, quick);
    ADD_FAILURE() << "backup succeeded under a writer's lock";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
  }
  // The failed backup must leave neither the target nor its temporary file, which TTempTarget's
  // destructor removed.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(HasTemporaryFile(target));
  writer.UnlockHeader();
  writer.Close();
}

// A write inside one table holds only that table's write lock, not the
// header's: the backup must wait for it too.
TEST(Backup, WriterHoldingATableWriteLockMakesTheBackupFailCleanly) {
  TTempDir dir;
  const std::string source = dir.File("journal.qy");
  UdbCreateDatabase(source, {});  // with its catalogue tables
  const std::string target = dir.File("copy.qy");

  TDiskMgr writer;
  writer.SetFileName(source);
  writer.Open();
  // The first system identifier is listed in the system directory, so the backup's table pass
  // reaches it; true requests the write form of the lock.
  writer.LockHooks().LockTable(TTableHeaderMgr::SystemIdentifierBase, true);
  TBackupOptions quick;
  quick.LockRetryMaximum = 2;
  quick.LockRetryInterval = 10;
  try {
    UdbBackupDatabase(source, target, quick);
    ADD_FAILURE() << "backup succeeded under a table write lock";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(HasTemporaryFile(target));
  writer.LockHooks().UnlockTable(TTableHeaderMgr::SystemIdentifierBase, true);
  // Once the write lock is released, the same short retry options succeed.
  UdbBackupDatabase(source, target, quick);
  EXPECT_TRUE(std::filesystem::exists(target));
  writer.Close();
}

// A writer appends two pages under the header write lock, with a pause
// between them; a backup started in the pause waits and copies both pages,
// never the file with only the first.
TEST(Backup, BackupWaitsForAWriteInProgressAndCopiesItWhole) {
  TTempDir dir;
  const std::string source = testing::NewDatabase(dir);
  const std::string target = dir.File("copy.qy");
  const auto before = std::filesystem::file_size(source);

  TDiskMgr writer;
  writer.SetFileName(source);
  writer.Open();
  writer.LockHeaderForWrite();
  std::vector<std::uint8_t> page(UdbPageSize, 0xA5);
  // The first of two pages is written under the header write lock. The backup thread started next
  // blocks on its header read lock.
  writer.AppendPages(page.data(), 1);

  std::atomic<bool> done{false};
  std::string error;
  std::thread backup([&] {
    TBackupOptions patient;
    // Far more attempts than the quick options, so the backup keeps retrying through the pause
    // below rather than timing out.
    patient.LockRetryMaximum = 50;
    patient.LockRetryInterval = 20;
    try {
      UdbBackupDatabase(source, target, patient);
    } catch (const std::exception& e) {
      // The error is kept as text for the main thread to check after join; an exception escaping
      // the thread would terminate the program.
      error = e.what();
    }
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // After the pause, the backup must still be waiting and no target may exist yet.
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(std::filesystem::exists(target));
  writer.AppendPages(page.data(), 1);
  writer.UnlockHeader();
  backup.join();
  writer.Close();

  EXPECT_EQ(error, "");
  ASSERT_TRUE(std::filesystem::exists(target));
  // The copy must be the starting size plus 2 * 4096 = 8192 bytes, proving both pages were copied.
  EXPECT_EQ(std::filesystem::file_size(target), before + 2 * UdbPageSize);
  EXPECT_EQ(Bytes(target), Bytes(source));
}

TEST(Backup, RefusesAMissingSourceAndItsOwnFile) {
  TTempDir dir;
  const std::string source = testing::NewDatabase(dir);
  EXPECT_THROW(UdbBackupDatabase(dir.File("missing.qy"), dir.File("copy.qy")), EUdbDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("copy.qy")));
  const auto original = Bytes(source);
  // With the source as target, the equivalence check raises before the file is opened, and the
  // source bytes stay as they were.
  EXPECT_THROW(UdbBackupDatabase(source, source), EUdbDatabaseError);
  EXPECT_EQ(Bytes(source), original);
}

TEST(Backup, ReplacesAnOlderCopy) {
  TTempDir dir;
  const std::string source = testing::NewDatabase(dir);
  const std::string target = dir.File("copy.qy");
  { std::ofstream(target, std::ios::binary) << "an older copy"; }
  UdbBackupDatabase(source, target);
  EXPECT_EQ(Bytes(target), Bytes(source));
}

}  // namespace
}  // namespace udb
