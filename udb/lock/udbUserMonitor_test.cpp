/*
 * Tests how TDBUserMonitor signs processes in and out of a database through a lock file beside it.
 * The first sign-in creates the file, each identity holds a slot of kSlot bytes after a header
 * slot, and the last sign-out deletes the file. A fixture opens the database descriptor that each
 * monitor is given. Child processes sign in as other processes and talk over single characters:
 * 'S', then a slot byte, then 'q', then 'C'. Tests read the lock file directly and probe its byte
 * locks with UdbLockFileBytes, count retries through an injected sleeper, and cover the lock hooks
 * and two TDiskMgr opens of one file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbDisk.h"
#include "udb/lock/udbLockHooksImpl.h"
#include "udb/lock/udbUserMonitor.h"
#include "udb/testsupport/udbTestChild.h"

namespace udb {
namespace {

using testing::TTempDir;
using testing::TTestChild;

// Slot k starts at k * kSlot, and slot 0 is the header, so the first identity's SlotOffset is
// kSlot and a file with n identities is (n + 1) * kSlot bytes long.
constexpr std::int64_t kSlot = TDBUserMonitor::SlotSize;

// In the table, a .qy or .qyd name has every dot of its file part turned into an underscore, with
// the directory's dots kept. A .udb extension in any case, or any other extension, is replaced by
// .lck, and a name without one gains .lck.
TEST(UserMonitorNames, LockFileNameFollowsTheDatabaseName) {
  struct Case {
    const char* database;
    const char* lockFile;
  } cases[] = {
      {"/data/journal.qy", "/data/journal_qy.lck"},
      {"/data/master.udb", "/data/master.lck"},
      {"/data/Master.UDB", "/data/Master.lck"},
      {"/data/old.udb.bak", "/data/old.udb.lck"},
      {"/my.folder/a.b.qyd", "/my.folder/a_b_qyd.lck"},
      {"/data/plain", "/data/plain.lck"},
      {"journal.qy", "journal_qy.lck"},
  };
  for (const Case& c : cases) {
    // Puts the failing database path in the test output.
    SCOPED_TRACE(c.database);
    EXPECT_EQ(TDBUserMonitor::LockFileNameFor(c.database), c.lockFile);
  }
}

// Computer comes first. A field with a space or comma is quoted, an inner quote is doubled, and an
// empty field becomes a quoted pair, as in the last case.
TEST(UserMonitorNames, IdentityIsCommaTextOfComputerAndUser) {
  EXPECT_EQ(TDBUserMonitor::IdentityText("DESK1", "anna"), "DESK1,anna");
  EXPECT_EQ(TDBUserMonitor::IdentityText("my pc", "o,k"), "\"my pc\",\"o,k\"");
  EXPECT_EQ(TDBUserMonitor::IdentityText("a\"b", ""), "\"a\"\"b\",\"\"");
}

class UserMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDatabase = FDir.File("journal.qy");
    // Matches the journal.qy row of the name table.
    FLockFile = FDir.File("journal_qy.lck");
    // O_CREAT makes the database exist; every SignIn in this process shares this descriptor until
    // TearDown.
    FDbFd = ::open(FDatabase.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(FDbFd, 0);
  }
  void TearDown() override { ::close(FDbFd); }

  std::unique_ptr<TDBUserMonitor> SignIn(const std::string& user, const std::string& computer) {
    auto monitor = std::make_unique<TDBUserMonitor>(FDatabase, FDbFd);
    monitor->Open(user, computer);
    return monitor;
  }
  bool LockFileExists() const { return std::filesystem::exists(FLockFile); }
  std::string LockFileContent() const {
    std::ifstream in(FLockFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The identity text of slot k (k >= 1), "" when free.
  std::string SlotText(int k) const {
    std::string content = LockFileContent();
    // Slot k ends at (k + 1) * kSlot, so slot 2 needs 3 * kSlot bytes; a shorter file gives
    // "<missing>", and the c_str read stops at the first NUL, so a zeroed slot reads as "".
    if (content.size() < static_cast<std::size_t>(k + 1) * kSlot) return "<missing>";
    return std::string(content.c_str() + k * kSlot);
  }
  // A fresh descriptor on the lock file: false means some holder already locks part of [offset,
  // offset + count).
  bool CanLockInLockFile(std::int64_t offset, std::int64_t count) const {
    int fd = ::open(FLockFile.c_str(), O_RDWR);
    bool ok = UdbLockFileBytes(fd, offset, count);
    ::close(fd);
    return ok;
  }
  // A child signing in as (user, computer): sends 'S' and its slot byte's
  // index in the slot's lock range as 'a' + n (kept in FChildByte), signs
  // out on 'q' and then sends 'C'.
  std::unique_ptr<TTestChild> ChildSignedIn(const std::string& user, const std::string& computer) {
    // Captures by value so the user and computer strings live on in the child, which opens its own
    // database descriptor.
    auto child = std::make_unique<TTestChild>([=, this](TTestChild& self) {
      int db = ::open(FDatabase.c_str(), O_RDWR);
      TDBUserMonitor monitor(FDatabase, db);
      monitor.Open(user, computer);
      self.Send('S');
      // The slot byte's index within its slot's lock range, 0 for the first opener, sent as a
      // letter.
      self.Send(static_cast<char>('a' + (monitor.SlotByte() - TDBUserMonitor::SlotLockBase -
                                         monitor.SlotOffset())));
      // Any reply other than 'q' within the timeout exits with 1, which the tests' Join checks
      // catch.
      if (self.Receive(10000) != 'q') return 1;
      monitor.Close();
      self.Send('C');
      return 0;
    });
    // Blocks until the child is signed in, so the checks that follow see its slot.
    EXPECT_EQ(child->Receive(), 'S');
    FChildByte = child->Receive();
    return child;
  }

  TTempDir FDir;
  std::string FDatabase;
  std::string FLockFile;
  int FDbFd = -1;
  char FChildByte = 0;  // the last child's slot byte, 'a' = first of its slot's range
};

TEST_F(UserMonitorTest, FirstProcessCreatesTheLockFileAndTheLastDeletesIt) {
  ASSERT_FALSE(LockFileExists());
  auto mine = SignIn("anna", "DESK1");
  ASSERT_TRUE(LockFileExists());
  EXPECT_EQ(mine->SlotOffset(), kSlot);
  EXPECT_EQ(SlotText(1), "DESK1,anna");

  auto child = ChildSignedIn("bob", "DESK2");
  EXPECT_EQ(SlotText(2), "DESK2,bob");
  // Header plus two slots: 3 * kSlot.
  EXPECT_EQ(LockFileContent().size(), 3u * kSlot);

  mine->Close();
  EXPECT_FALSE(mine->Active());
  ASSERT_TRUE(LockFileExists()) << "the other process still uses the database";
  // Closing clears this process's slot even though the file stays.
  EXPECT_EQ(SlotText(1), "") << "a slot nobody uses is cleared";
  EXPECT_EQ(SlotText(2), "DESK2,bob");

  child->Send('q');
  EXPECT_EQ(child->Receive(), 'C');
  EXPECT_EQ(child->Join(), 0);
  // The child's sign-out is the last one, so it deletes the file.
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, TwoOpensOfOneIdentityShareOneSlotWithTwoLockedBytes) {
  auto mine = SignIn("anna", "DESK1");
  // The child's identity differs from the parent's only in case.
  auto child = ChildSignedIn("ANNA", "desk1");  // identities compare ignoring case
  EXPECT_EQ(FChildByte, 'b') << "the child holds the second byte of the slot's range";
  EXPECT_EQ(mine->SlotByte(), TDBUserMonitor::SlotLockBase + kSlot);
  EXPECT_EQ(LockFileContent().size(), 2u * kSlot) << "one slot only";

  // The slot's lock range starts at SlotLockBase plus the slot's offset; each opener of the slot
  // holds one byte of it.
  const std::int64_t range = TDBUserMonitor::SlotLockBase + kSlot;
  EXPECT_FALSE(CanLockInLockFile(range, 1));
  EXPECT_FALSE(CanLockInLockFile(range + 1, 1));
  // Only the first two bytes are taken, so the rest of the range, kSlot - 2 bytes, still locks.
  EXPECT_TRUE(CanLockInLockFile(range + 2, kSlot - 2));

  child->Send('q');
  EXPECT_EQ(child->Receive(), 'C');
  EXPECT_EQ(child->Join(), 0);
  EXPECT_EQ(SlotText(1), "DESK1,anna") << "still used by this process";

  mine->Close();
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, SlotOfAProcessKilledWithoutSigningOutIsClearedByTheNextSignOut) {
  auto first = SignIn("anna", "DESK1");
  auto second = SignIn("carl", "DESK3");
  auto child = ChildSignedIn("bob", "DESK2");
  // The killed process never clears its slot, and nothing holds its slot byte any more.
  child->Kill();
  EXPECT_EQ(SlotText(3), "DESK2,bob") << "nobody signed the killed process out";

  // This sign-out finds slot 3 unlocked while its text is still set, and clears it along with its
  // own slot.
  first->Close();
  EXPECT_EQ(SlotText(1), "");
  EXPECT_EQ(SlotText(2), "DESK3,carl");
  EXPECT_EQ(SlotText(3), "") << "the stale slot is cleared";

  auto third = SignIn("dora", "DESK4");
  EXPECT_EQ(third->SlotOffset(), kSlot) << "the first free slot is reused";
  // The file keeps all three slots after header; clearing does not shrink it.
  EXPECT_EQ(LockFileContent().size(), 4u * kSlot);
  third->Close();
  second->Close();
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, LockFileLeftByACrashIsReusedAndDeleted) {
  std::string content(2 * kSlot, '\0');
  // Nine is the length of "GHOST,pat"; the slot-1 text has no process holding it.
  content.replace(kSlot, 9, "GHOST,pat");
  std::ofstream(FLockFile, std::ios::binary) << content;

  auto mine = SignIn("anna", "DESK1");
  // The slot left with text is skipped at sign-in, so the new identity takes slot 2.
  EXPECT_EQ(mine->SlotOffset(), 2 * kSlot);
  mine->Close();
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, LastSignOutThatCannotDeleteTheFileStillClearsTheUnusedSlots) {
  // The last process out cannot take the parent lock (another descriptor
  // holds it): the lock file stays, so its own slot and a stale one must be
  // left cleared, not just skipped because the file was going to go.
  std::string content(3 * kSlot, '\0');
  // Slot 1 stays zeroed so this monitor takes it, while slot 2 carries a stale identity.
  content.replace(2 * kSlot, 9, "GHOST,pat");
  std::ofstream(FLockFile, std::ios::binary) << content;
  auto mine = SignIn("anna", "DESK1");
  ASSERT_EQ(mine->SlotOffset(), kSlot);
  // A no-op sleeper makes the parent-lock retries run out at once.
  mine->SetSleeper([](int) {});
  int other = ::open(FDatabase.c_str(), O_RDWR);
  // Another descriptor holds the parent lock byte in the database file itself.
  ASSERT_TRUE(UdbLockFileBytes(other, TDBUserMonitor::ParentLockOffset, 1));
  mine->Close();
  ASSERT_TRUE(LockFileExists());
  EXPECT_EQ(SlotText(1), "");
  EXPECT_EQ(SlotText(2), "");
  // Byte 0 of the lock file is the header lock.
  EXPECT_TRUE(CanLockInLockFile(0, 1)) << "the header lock was released";
  ::close(other);

  auto again = SignIn("bob", "DESK2");
  EXPECT_EQ(again->SlotOffset(), kSlot) << "the cleared slot is reused";
  again->Close();
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, ReadOnlyDatabaseDescriptorStillTakesTheParentLock) {
  int readOnly = ::open(FDatabase.c_str(), O_RDONLY);
  {
    // A monitor opened on a read-only descriptor still creates the lock file, and its destructor
    // signs out when the block ends.
    TDBUserMonitor monitor(FDatabase, readOnly);
    monitor.Open("anna", "DESK1");
    EXPECT_TRUE(LockFileExists());
  }
  EXPECT_FALSE(LockFileExists());
  ::close(readOnly);
}

TEST_F(UserMonitorTest, SignInFailures) {
  std::vector<int> waits;
  auto monitor = std::make_unique<TDBUserMonitor>(FDatabase, FDbFd);
  // Each sleep the monitor asks for is recorded instead of made.
  monitor->SetSleeper([&](int ms) { waits.push_back(ms); });
  auto expectError = [&](int code, const char* context, const char* text) {
    waits.clear();
    try {
      monitor->Open("anna", "DESK1");
      ADD_FAILURE() << "signed in";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), code);
      EXPECT_EQ(e.Context(), context);
      EXPECT_EQ(e.CustomText(), text);
    }
    EXPECT_FALSE(monitor->Active());
  };

  {
    SCOPED_TRACE("parent lock held elsewhere while the lock file is missing");
    int other = ::open(FDatabase.c_str(), O_RDWR);
    ASSERT_TRUE(UdbLockFileBytes(other, TDBUserMonitor::ParentLockOffset, 1));
    expectError(0x2809, "TDBUserMonitor.InternalSetParentLock",
                "A lock could not be obtained on the lock file");
    // Twenty sleeps of 100 between attempts mean 21 attempts in all.
    EXPECT_EQ(waits, std::vector<int>(20, 100)) << "one attempt and 20 more, 100 ms apart";
    EXPECT_FALSE(LockFileExists());
    ::close(other);
  }
  {
    SCOPED_TRACE("header lock held elsewhere");
    // A lock file holding the header slot only.
    std::ofstream(FLockFile, std::ios::binary) << std::string(kSlot, '\0');
    int other = ::open(FLockFile.c_str(), O_RDWR);
    // Holding byte 0 of the lock file blocks the header lock, so sign-in fails in InternalSetLock
    // rather than at the parent lock.
    ASSERT_TRUE(UdbLockFileBytes(other, 0, 1));
    expectError(0x2809, "TDBUserMonitor.InternalSetLock",
                "A lock could not be obtained on the lock file");
    EXPECT_EQ(waits.size(), 20u);
    ::close(other);
  }
  {
    SCOPED_TRACE("lock file too large");
    // One byte over MaxLockFileSize fails; exactly MaxLockFileSize still opens.
    std::filesystem::resize_file(FLockFile, TDBUserMonitor::MaxLockFileSize + 1);
    expectError(0x250E, "TDBUserMonitor.Open", "The lock file has grown too large");
    std::filesystem::resize_file(FLockFile, TDBUserMonitor::MaxLockFileSize);
    monitor->Open("anna", "DESK1");  // at the limit it still opens
    EXPECT_TRUE(monitor->Active());
  }

  TDBUserMonitor noHandle(FDatabase, -1);
  try {
    noHandle.Open("anna", "DESK1");
    ADD_FAILURE() << "signed in without a database handle";
  } catch (const EUdbAssertion& a) {
    // rfind(..., 0) == 0 checks that the assertion text starts with the message.
    EXPECT_EQ(std::string(a.what()).rfind("File handle is not set", 0), 0u) << a.what();
  }
}

// The hooks sign in when created and out when destroyed.
TEST_F(UserMonitorTest, FileLockHooksSignInAndOut) {
  {
    // The hooks sign in from their constructor and sign out from their destructor at the end of
    // this block.
    TUdbFileLockHooks hooks(FDbFd, FDatabase, 2, 1, "anna", "DESK1");
    ASSERT_NE(hooks.UserMonitor(), nullptr);
    EXPECT_EQ(SlotText(1), "DESK1,anna");
    hooks.LockTable(0, true);
  }
  EXPECT_FALSE(LockFileExists());
  int other = ::open(FDatabase.c_str(), O_RDWR);
  // After the hooks are gone, another descriptor can lock the table lock bytes of the database
  // file.
  EXPECT_TRUE(UdbLockFileBytes(other, UdbTableLockBase, UdbTableLockBytes)) << "header lock released";
  ::close(other);
}

}  // namespace
}  // namespace udb

namespace udb {
namespace {

// The file manager with the lock hooks factory: each open signs in and
// brings its own managers; the header lock of one open keeps the other out.
TEST(DiskMgrLocking, TwoOpensOfOneFileShareTheLockFileAndExcludeOnTheHeader) {
  TTempDir dir;
  const std::string path = dir.File("journal.qy");
  // Five pages of 4096 zero bytes.
  std::ofstream(path, std::ios::binary) << std::string(5 * 4096, '\0');  // fixed area only
  auto openDisk = [&](TDiskMgr& disk) {
    // Two retries one apart keep the blocked read below quick to time out.
    disk.SetLockRetryMaximum(2);
    disk.SetLockRetryInterval(1);
    disk.SetLockHooksFactory(UdbFileLockHooksFactory());
    disk.Open(path);
  };
  TDiskMgr first, second;
  openDisk(first);
  openDisk(second);
  ASSERT_TRUE(first.Lockable());
  EXPECT_TRUE(std::filesystem::exists(dir.File("journal_qy.lck")));

  // First's write lock on the header makes second's read lock fail with LockTimeout.
  first.LockHeaderForWrite();
  try {
    second.LockHeaderForRead();
    ADD_FAILURE() << "the header was read while another open wrote it";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
    EXPECT_EQ(e.CustomText(), "A read lock could not be obtained on the table");
  }
  first.UnlockHeader();
  // Once first unlocks, the same read succeeds.
  second.LockHeaderForRead();
  second.UnlockHeader();

  first.Close();
  // The lock file stays while second is still signed in; the last close deletes it.
  EXPECT_TRUE(std::filesystem::exists(dir.File("journal_qy.lck")));
  second.Close();
  EXPECT_FALSE(std::filesystem::exists(dir.File("journal_qy.lck")));
}

}  // namespace
}  // namespace udb
