/*
 * Tests the table and record lock managers and the file lock hooks against a real, empty file,
 * with child processes holding the conflicting locks. Each test starts from a fresh file in a
 * temporary directory. OpenFd hands out descriptors that TearDown closes, and CanLock probes a
 * byte range from a description of its own. A child and the parent trade single characters through
 * TTestChild to fix the order of steps: the child reports once its lock is held, then waits for a
 * letter before it unlocks or returns. The tests check the code, context and text of each raised
 * EUdbDatabaseError, the number of retries and their timing, and exactly which bytes stay locked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "udb/common/udbCommon.h"
#include "udb/lock/udbLockHooksImpl.h"
#include "udb/lock/udbLockMgrUnit.h"
#include "udb/testsupport/udbTestChild.h"

namespace udb {
namespace {

using testing::TTempDir;
using testing::TTestChild;

// Tables lie one after another from UdbTableLockBase, UdbTableLockBytes bytes each, so table 9's
// region begins nine regions past the base.
constexpr std::int64_t TableStart(std::int64_t table) {
  return UdbTableLockBase + table * UdbTableLockBytes;
}

class LockMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPath = FDir.File("journal.qy");
    // SetUp only makes sure the file exists; the descriptor is closed at once, and each test opens
    // its own descriptors through OpenFd.
    int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT, 0644);  // empty: every lock is beyond EOF
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  void TearDown() override {
    // Descriptors from OpenFd are closed only here, after the test body, so managers built on them
    // keep a usable handle for the whole test.
    for (int fd : FFds) ::close(fd);
  }
  // A new open file description of the database; its locks conflict with
  // those of every other description, in this process or another.
  int OpenFd() {
    int fd = ::open(FPath.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    FFds.push_back(fd);
    return fd;
  }
  // True when a fresh description can lock the range (released again).
  bool CanLock(std::int64_t offset, std::int64_t count) {
    // A fresh open gives a new description, so the probe conflicts with the manager under test.
    // Closing it releases whatever the probe took, so the probe leaves no lock behind.
    int fd = ::open(FPath.c_str(), O_RDWR);
    bool ok = UdbLockFileBytes(fd, offset, count);
    ::close(fd);
    return ok;
  }
  // A quick-failing manager: `attempts` tries, 1 ms apart.
  static std::unique_ptr<TWinLockMgr> Quick(std::unique_ptr<TWinLockMgr> mgr, int attempts = 2) {
    // With the default of 2 attempts, a refused lock fails after one retry and a single 1 ms wait,
    // which keeps the conflict tests fast.
    mgr->SetRetryMaximum(attempts);
    mgr->SetRetryInterval(1);
    return mgr;
  }

  TTempDir FDir;
  std::string FPath;
  std::vector<int> FFds;
};

// Runs f and returns the EUdbDatabaseError it throws. Exceptions of other types pass through. When
// nothing is thrown, the test is marked failed and a blank error with code 0 is returned, so the
// caller's checks still run and fail too.
template <typename F>
EUdbDatabaseError CatchError(F&& f) {
  try {
    f();
  } catch (const EUdbDatabaseError& e) {
    return e;
  }
  ADD_FAILURE() << "no EUdbDatabaseError raised";
  return EUdbDatabaseError(0, "", "", "", "", "");
}

TEST_F(LockMgrTest, TwoProcessesReadOneTableAndAWriterTimesOutAfterTenAttempts) {
  auto reader = CreateTableLockMgr(OpenFd());
  ASSERT_TRUE(reader->SetReadLock(5));

  TTestChild child([&](TTestChild& self) {
    // The child opens its own description; read locks are shared, so it can hold table 5 while the
    // parent's reader does.
    auto otherReader = CreateTableLockMgr(::open(FPath.c_str(), O_RDWR));
    otherReader->SetReadLock(5);
    self.Send('R');
    return self.Receive() == 'q' ? 0 : 1;
  });
  ASSERT_EQ(child.Receive(), 'R') << "the second process could not read-lock the table";

  auto writer = CreateTableLockMgr(OpenFd());  // the application's 10 x 200 ms
  auto started = std::chrono::steady_clock::now();
  EUdbDatabaseError e = CatchError([&] { writer->SetWriteLock(5); });
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
  EXPECT_EQ(e.Context(), "TBaseLockMgr.SetWriteLock");
  EXPECT_EQ(e.CustomText(), "A write lock could not be obtained on the table");
  EXPECT_NE(std::string(e.what()).find("The requested lock could not be obtained. The request timed out"),
            std::string::npos);
  EXPECT_GT(seconds, 1.6);  // 10 attempts, 9 waits of 200 ms
  EXPECT_LT(seconds, 4.0);
  // A request that timed out leaves nothing recorded as held.
  EXPECT_EQ(writer->IsLocked(5), lmNone);

  child.Send('q');
  EXPECT_EQ(child.Join(), 0);
  // After the child quits, the first reader still blocks the table, so this attempt is expected to
  // fail; 1 ms waits keep that failure short.
  writer->SetRetryInterval(1);
  EXPECT_THROW(writer->SetWriteLock(5), EUdbDatabaseError) << "the first reader still holds its byte";
  reader->Unlock(5);
  EXPECT_TRUE(writer->SetWriteLock(5));
}

TEST_F(LockMgrTest, WriterInAnotherProcessKeepsReadersOutUntilItUnlocks) {
  TTestChild child([&](TTestChild& self) {
    auto writer = CreateTableLockMgr(::open(FPath.c_str(), O_RDWR));
    writer->SetWriteLock(3);
    self.Send('W');
    if (self.Receive() != 'u') return 1;
    writer->Unlock(3);
    self.Send('U');
    return self.Receive() == 'q' ? 0 : 2;
  });
  ASSERT_EQ(child.Receive(), 'W');

  // From the expectations below: 4 attempts with 7 ms between them.
  auto reader = CreateTableLockMgr(OpenFd(), 4, 7);
  std::vector<int> waits;
  // The sleeper replaces the real waits and records each interval. Four attempts give three waits,
  // since no wait follows the last attempt.
  reader->SetSleeper([&](int ms) { waits.push_back(ms); });
  EUdbDatabaseError e = CatchError([&] { reader->SetReadLock(3); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
  EXPECT_EQ(e.Context(), "TBaseLockMgr.SetReadLock");
  EXPECT_EQ(e.CustomText(), "A read lock could not be obtained on the table");
  EXPECT_EQ(waits, (std::vector<int>{7, 7, 7})) << "four attempts, the interval between each";
  EXPECT_TRUE(reader->SetWriteLock(4)) << "a neighbouring table is not covered";

  child.Send('u');
  ASSERT_EQ(child.Receive(), 'U');
  EXPECT_TRUE(reader->SetReadLock(3));
  EXPECT_EQ(reader->IsLocked(3), lmRead);
  child.Send('q');
  EXPECT_EQ(child.Join(), 0);
}

// The read byte first, inside and last in the region: an empty part before
// or after it must not lock "to infinity".
class UpgradeTest : public LockMgrTest, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(UpgradeTest, UpgradeKeepsTheReadByteAndCoversExactlyTheRegion) {
  const std::int64_t index = GetParam();
  const std::int64_t start = TableStart(9);
  auto mgr = CreateTableLockMgr(OpenFd());
  // The chooser is handed the region size and returns the offset of the read byte within table 9's
  // region, set by the test parameter.
  mgr->SetByteChooser([&](std::int64_t size) {
    EXPECT_EQ(size, UdbTableLockBytes);
    return index;
  });
  ASSERT_TRUE(mgr->SetReadLock(9));
  ASSERT_TRUE(mgr->SetWriteLock(9));
  EXPECT_EQ(mgr->IsLocked(9), lmWrite);
  const TLockItem* read = mgr->Locks().FindRead(9);
  ASSERT_NE(read, nullptr) << "the read byte is kept";
  EXPECT_EQ(read->Offset, start + index);

  // Once upgraded, the first byte, the read byte and the last byte of the region are all refused
  // to another description.
  EXPECT_FALSE(CanLock(start, 1));
  EXPECT_FALSE(CanLock(start + index, 1));
  EXPECT_FALSE(CanLock(start + UdbTableLockBytes - 1, 1));
  EXPECT_TRUE(CanLock(start - 1, 1)) << "table 8 is free";
  EXPECT_TRUE(CanLock(start + UdbTableLockBytes, 1)) << "table 10 is free";

  // Unlock drops the kept read byte and the write ranges together, leaving the whole region free
  // and no item recorded.
  mgr->Unlock(9);
  EXPECT_EQ(mgr->IsLocked(9), lmNone);
  EXPECT_EQ(mgr->Locks().Count(), 0u);
  EXPECT_TRUE(CanLock(start, UdbTableLockBytes));
}

// The read byte at the region's first byte, inside it, and at its last byte; the first and last
// leave an empty part on one side.
INSTANTIATE_TEST_SUITE_P(ReadByte, UpgradeTest, ::testing::Values(0, 4000, UdbTableLockBytes - 1));

TEST_F(LockMgrTest, FailedUpgradeKeepsTheReadLockAndReleasesThePartTaken) {
  struct Case {
    const char* name;
    std::int64_t ours, theirs;
  } cases[] = {
      {"other reader after ours: second part fails, first released", 100, 5000},
      {"other reader before ours: first part fails", 5000, 100},
  };
  const std::int64_t start = TableStart(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child read-locks table 2 at byte c.theirs of the region. The upgrade must lock every
    // byte around our byte c.ours, so it runs into the child's byte either before or after ours.
    TTestChild child([&](TTestChild& self) {
      auto other = CreateTableLockMgr(::open(FPath.c_str(), O_RDWR));
      other->SetByteChooser([&](std::int64_t) { return c.theirs; });
      other->SetReadLock(2);
      self.Send('R');
      return self.Receive() == 'q' ? 0 : 1;
    });
    ASSERT_EQ(child.Receive(), 'R');

    auto mgr = Quick(CreateTableLockMgr(OpenFd()));
    mgr->SetByteChooser([&](std::int64_t) { return c.ours; });
    ASSERT_TRUE(mgr->SetReadLock(2));
    EUdbDatabaseError e = CatchError([&] { mgr->SetWriteLock(2); });
    EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
    EXPECT_EQ(e.Context(), "TBaseLockMgr.UpgradeReadLockToWriteLock");
    EXPECT_EQ(e.CustomText(), "A write lock could not be obtained on the table");
    EXPECT_EQ(mgr->IsLocked(2), lmRead);
    EXPECT_EQ(mgr->Locks().Count(), 1u);

    std::int64_t low = std::min(c.ours, c.theirs), high = std::max(c.ours, c.theirs);
    // Case one, ours 100 and theirs 5000: the probes cover [start, start+100), 4899 bytes from
    // start+101, and everything after start+5000. Only the two read bytes stay held.
    EXPECT_FALSE(CanLock(start + c.ours, 1)) << "our read byte is still held";
    EXPECT_TRUE(CanLock(start, low));
    EXPECT_TRUE(CanLock(start + low + 1, high - low - 1));
    EXPECT_TRUE(CanLock(start + high + 1, UdbTableLockBytes - high - 1));

    // Releases our read byte before the next case, whose child and manager then start from a free
    // region.
    mgr->UnlockAll();
    child.Send('q');
    EXPECT_EQ(child.Join(), 0);
  }
}

TEST_F(LockMgrTest, RecordLockedInOneProcessIsRefusedInAnother) {
  TTestChild child([&](TTestChild& self) {
    auto records = CreateRecordLockMgr(::open(FPath.c_str(), O_RDWR));
    // The child holds record address 0x1234 for as long as it waits for 'q'.
    records->SetWriteLock(0x1234);
    self.Send('L');
    return self.Receive() == 'q' ? 0 : 1;
  });
  ASSERT_EQ(child.Receive(), 'L');

  auto records = Quick(CreateRecordLockMgr(OpenFd()));
  // Both a write and a read request on the held record time out, each with its own context but the
  // same record text.
  for (bool write : {true, false}) {
    SCOPED_TRACE(write ? "write" : "read");
    EUdbDatabaseError e = CatchError([&] {
      write ? records->SetWriteLock(0x1234) : records->SetReadLock(0x1234);
    });
    EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
    EXPECT_EQ(e.Context(), write ? "TBaseLockMgr.SetWriteLock" : "TBaseLockMgr.SetReadLock");
    EXPECT_EQ(e.CustomText(), "A lock could not be obtained on the record");
  }
  // Adjacent addresses map to separate bytes, so they are not covered by the child's lock.
  EXPECT_TRUE(records->SetWriteLock(0x1235)) << "the next address is another record";
  EXPECT_TRUE(records->SetWriteLock(0x1233));
  child.Send('q');
  EXPECT_EQ(child.Join(), 0);
}

TEST_F(LockMgrTest, LocksLieBeyondTheEndOfTheFileWithoutGrowingIt) {
  auto tables = CreateTableLockMgr(OpenFd());
  // The record manager shares the table manager's descriptor, so both sets of locks belong to one
  // description.
  auto records = CreateRecordLockMgr(FFds.back());
  EXPECT_TRUE(tables->SetWriteLock(2023));
  EXPECT_TRUE(records->SetWriteLock(0x7FFFFFF0));
  EXPECT_FALSE(CanLock(TableStart(2023) + 8191, 1));
  EXPECT_FALSE(CanLock(UdbRecordLockBase + 0x7FFFFFF0, 1));
  struct stat st {};
  ASSERT_EQ(::stat(FPath.c_str(), &st), 0);
  // Locks far past the end of the empty file leave its size at 0.
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(LockMgrTest, LocksSurviveClosingAnotherDescriptorOfTheFile) {
  auto tables = CreateTableLockMgr(OpenFd());
  ASSERT_TRUE(tables->SetWriteLock(1));
  ::close(::open(FPath.c_str(), O_RDWR));  // would drop per-process locks

  // The probe child exits with 1 if it could lock a byte inside table 1's held region, and with 0
  // when it is refused.
  TTestChild probe([&](TTestChild&) {
    int fd = ::open(FPath.c_str(), O_RDWR);
    return UdbLockFileBytes(fd, TableStart(1) + 17, 1) ? 1 : 0;
  });
  EXPECT_EQ(probe.Join(), 0) << "another process could lock a byte of the held table";
}

TEST_F(LockMgrTest, HeldLocksAreLookedUpFirstAndUnlockReleasesThem) {
  auto mgr = CreateTableLockMgr(OpenFd());
  EXPECT_EQ(mgr->IsLocked(6), lmNone);
  // Asking twice for a held read lock records it only once.
  mgr->SetReadLock(6);
  mgr->SetReadLock(6);
  EXPECT_EQ(mgr->Locks().Count(), 1u);
  EXPECT_EQ(mgr->IsLocked(6), lmRead);
  mgr->SetWriteLock(7);
  mgr->SetWriteLock(7);
  // A read request on a table already write-locked leaves it write-locked and adds no item.
  mgr->SetReadLock(7);
  EXPECT_EQ(mgr->IsLocked(7), lmWrite);
  EXPECT_EQ(mgr->Locks().Count(), 2u);

  // Unlocking a table that is not held changes nothing.
  mgr->Unlock(8);  // not held: nothing happens
  mgr->Unlock(7);
  EXPECT_EQ(mgr->IsLocked(7), lmNone);
  EXPECT_TRUE(CanLock(TableStart(7), UdbTableLockBytes));
  // Table 6 is still read-locked by mgr, so a whole-region probe fails.
  EXPECT_FALSE(CanLock(TableStart(6), UdbTableLockBytes));
  mgr->SetWriteLock(0);
  mgr->UnlockAll();
  EXPECT_EQ(mgr->Locks().Count(), 0u);
  // Eight regions from table 0 span tables 0 to 7, so every lock mgr took is gone.
  EXPECT_TRUE(CanLock(TableStart(0), 8 * UdbTableLockBytes));
}

TEST_F(LockMgrTest, DestroyingAManagerReleasesItsLocks) {
  {
    auto mgr = CreateTableLockMgr(OpenFd());
    mgr->SetWriteLock(3);
    mgr->SetReadLock(4);
  }
  // Both regions, tables 3 and 4, are free once the manager is destroyed at the closing brace.
  EXPECT_TRUE(CanLock(TableStart(3), 2 * UdbTableLockBytes));
}

TEST_F(LockMgrTest, MissingHandleAndMisuseAreReported) {
  // A manager on descriptor -1; every call below must report the invalid handle.
  auto mgr = CreateTableLockMgr(-1);
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
    const char* context;
  } cases[] = {
      {"read", [&] { mgr->SetReadLock(1); }, 0x2101, "TUdbFile.ReadLockUdbFile"},
      {"write", [&] { mgr->SetWriteLock(1); }, 0x2102, "TUdbFile.SetWriteLock"},
      {"unlock", [&] { mgr->Unlock(1); }, 0x2102, "TUdbFile.UnlockUdbFile"},
      {"unlock all", [&] { mgr->UnlockAll(); }, 0x2102, "TUdbFile.UnlockUdbFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlock and UnlockAll report the invalid handle as well, even though nothing is held.
    EUdbDatabaseError e = CatchError(c.call);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(e.Context(), c.context);
    EXPECT_EQ(e.CustomText(), "File handle is invalid");
  }

  try {
    // A lock region of size 0 is rejected when the manager is constructed.
    TWinLockMgr zero(OpenFd(), UdbTableLockBase, 0);
    ADD_FAILURE() << "a zero region was accepted";
  } catch (const EUdbAssertion& a) {
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the text.
    EXPECT_EQ(std::string(a.what()).rfind("Lock region size is 0", 0), 0u) << a.what();
    EXPECT_EQ(a.Unit(), "udbLockMgrUnit");
  }
  auto real = CreateTableLockMgr(OpenFd());
  try {
    real->SetReadLock(-1);
    ADD_FAILURE() << "a negative object was accepted";
  } catch (const EUdbAssertion& a) {
    EXPECT_EQ(std::string(a.what()).rfind("Lock Request address is out of range", 0), 0u)
        << a.what();
  }
}

// The hooks the file manager calls: table 0 is the header lock.
TEST_F(LockMgrTest, FileLockHooksLockTablesAndRecordsAgainstEachOther) {
  // Two hooks on separate descriptors of one file conflict as two processes would.
  TUdbFileLockHooks first(OpenFd(), "", 2, 1);
  TUdbFileLockHooks second(OpenFd(), "", 2, 1);
  EXPECT_EQ(first.UserMonitor(), nullptr);

  first.LockTable(0, true);
  // While first holds table 0 for writing, second's read request times out.
  EUdbDatabaseError e = CatchError([&] { second.LockTable(0, false); });
  EXPECT_EQ(e.CustomText(), "A read lock could not be obtained on the table");
  first.UnlockTable(0, true);
  first.LockTable(0, false);
  second.LockTable(0, false);  // readers share the header

  // Record locks between the two hooks conflict in the same way as table locks.
  second.LockRecord(4, 8192);
  e = CatchError([&] { first.LockRecord(4, 8192); });
  EXPECT_EQ(e.CustomText(), "A lock could not be obtained on the record");
  second.UnlockRecord(4, 8192);
  first.LockRecord(4, 8192);

  // second's UnlockAll releases its table locks, including its shared read lock on table 0.
  second.UnlockAll();
  EXPECT_EQ(second.TableLocks().Locks().Count(), 0u);
  first.LockTable(0, true);  // upgrade now that the other reader left
  EXPECT_EQ(first.TableLocks().IsLocked(0), lmWrite);
}

}  // namespace
}  // namespace udb
