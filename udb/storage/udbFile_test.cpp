/*
 * Tests TUdbFile against real files in a temporary directory. It covers the built-in XOR key and
 * its environment override, cache sizing at open, keys refused once open, the error codes of reads
 * and writes out of range, the 2 GiB append limit, share-mode locking between two opens of one
 * path, and the table dependence of the XOR page transform. MakeFile gives each call a fresh path
 * of the requested size, and Configure sets the XOR key and share mode that Open needs beforehand.
 */
#include "udb/storage/udbFile.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "udb/testsupport/udbDiskTestUtil.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::TTempDir;

class FileTest : public ::testing::Test {
protected:
  std::string MakeFile(std::int64_t size) {
    // The counter gives every call its own file, so loop cases and tests never share locks or
    // content.
    std::string path = Dir.File("f" + std::to_string(++Counter) + ".qyd");
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR, 0644);
    EXPECT_GE(fd, 0);
    // ftruncate extends the new file to `size` without writing data, so the multi-gigabyte files
    // below stay sparse.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  }
  static void Configure(TUdbFile& f, bool exclusive = false) {
    std::string key = UdbDefaultXorKey();
    f.SetXorKey(key.data(), key.size());
    f.SetExclusive(exclusive);
  }
  TTempDir Dir;
  int Counter = 0;
};

TEST_F(FileTest, BuiltInXorKeyHas71PrintableCharactersAndCanBeOverridden) {
  // The variable is saved here and restored at the end so that tests run later still see the
  // caller's value.
  const char* saved = std::getenv("QUILLORY_UDB_XOR_KEY");
  ::unsetenv("QUILLORY_UDB_XOR_KEY");
  std::string key = UdbDefaultXorKey();
  EXPECT_EQ(key.size(), 71u);
  for (char c : key) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
  ::setenv("QUILLORY_UDB_XOR_KEY", "other", 1);
  EXPECT_EQ(UdbDefaultXorKey(), "other");
  if (saved) ::setenv("QUILLORY_UDB_XOR_KEY", saved, 1); else ::unsetenv("QUILLORY_UDB_XOR_KEY");
}

TEST_F(FileTest, CacheIsSizedFromTheFileAtOpen) {
  struct {
    std::int64_t Pages;
    int Expected;
  } cases[] = {{100, 50}, {10000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pages);
    TUdbFile f;
    Configure(f);
    f.Open(MakeFile(c.Pages * 4096));
    EXPECT_EQ(f.Cache().PageCount(), c.Expected);
  }
}

TEST_F(FileTest, KeysCannotChangeOnAnOpenFile) {
  TUdbFile f;
  Configure(f);
  f.Open(MakeFile(4096));
  auto e = CatchEngineError([&] { f.SetXorKey("k", 1); });
  EXPECT_EQ(e.Context(), "TUdbFile.SetXORKeyBuf");
  EXPECT_EQ(e.CustomText(), "Cannot set Crypt key on an opened file");
  e = CatchEngineError([&] { f.SetBlowfishKey("k", 1); });
  EXPECT_EQ(e.Context(), "TUdbFile.SetBlowKeyBuf");
  EXPECT_EQ(e.CustomText(), "Cannot set Crypt key on an opened file");
}

TEST_F(FileTest, OpenNeedsAnXorKey) {
  // No Configure call, so no XOR key is set and Open must refuse.
  TUdbFile f;
  auto e = CatchEngineError([&] { f.Open(MakeFile(4096)); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
  EXPECT_EQ(e.CustomText(), "Crypt key not set before opening");
}

TEST_F(FileTest, ShortReadsAndBadAddressesAreEngineErrors) {
  TUdbFile f;
  Configure(f);
  f.Open(MakeFile(4096));
  std::vector<std::uint8_t> buf(4096);
  // 4000 + 200 = 4200 reaches past the 4096-byte file, so the read comes up short.
  auto e = CatchEngineError([&] { f.InternalRead(4000, 200, buf.data()); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::DiskReadFailure);
  EXPECT_EQ(e.CustomText(), "Unable to complete file read operation");
  // The only page of the file lies at 0, so the page at 4096 starts at the end of the file.
  e = CatchEngineError([&] { f.InternalReadPage(buf.data(), 1, 4096, 0); });
  EXPECT_EQ(e.Context(), "TUdbFile.InternalReadPage");
  e = CatchEngineError([&] { f.InternalWrite(-4096, 10, buf.data()); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::SystemFileIoError);
  EXPECT_EQ(e.CustomText(), "Unable to seek for file write operation");
}

TEST_F(FileTest, AppendingStopsBelowTwoGiB) {
  TUdbFile f;
  Configure(f);
  // The file starts two pages short of 2 GiB. The first append lands at the old size and leaves
  // one page of room. The second would end exactly at MaxFileSize and is refused, which leaves the
  // size unchanged.
  f.Open(MakeFile(0x80000000LL - 2 * 4096));  // sparse
  std::vector<std::uint8_t> page(4096, 1);
  EXPECT_EQ(f.SeekAndAppend(page.data(), 4096), 0x80000000LL - 2 * 4096);
  auto e = CatchEngineError([&] { f.SeekAndAppend(page.data(), 4096); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::FileSizeLimit);
  EXPECT_EQ(e.Context(), "TUdbFile.SeekAndAppendUdbFile");
  EXPECT_EQ(f.FileSize(), 0x80000000LL - 4096);
}

TEST_F(FileTest, ShareModes) {
  std::string path = MakeFile(4096);
  struct {
    const char* Name;
    bool FirstExclusive, SecondExclusive, SecondOpens;
  } cases[] = {
      {"shared + shared", false, false, true},
      {"shared + exclusive", false, true, false},
      {"exclusive + shared", true, false, false},
      {"exclusive + exclusive", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both files are destroyed at the end of each iteration, which drops their locks before the
    // next case opens the same path.
    TUdbFile first, second;
    Configure(first, c.FirstExclusive);
    Configure(second, c.SecondExclusive);
    first.Open(path);
    if (c.SecondOpens) {
      EXPECT_NO_THROW(second.Open(path));
    } else {
      // Both opens are in this one process, yet they conflict because open-file-description locks
      // belong to each descriptor, not to the process.
      auto e = CatchEngineError([&] { second.Open(path); });
      EXPECT_EQ(e.ErrorCode(), UdbErr::CannotOpenFile);
      EXPECT_EQ(e.Context(), "TUdbFile.OpenUdbFile");
    }
  }
  TUdbFile again;  // every lock went with the closes
  Configure(again, true);
  EXPECT_NO_THROW(again.Open(path));
}

TEST_F(FileTest, XorTransformDependsOnTheTable) {
  TUdbFile f;
  Configure(f);
  f.Open(MakeFile(3 * 4096));
  std::vector<std::uint8_t> page(4096, 0x41), back(4096);
  f.InternalWritePage(page.data(), 3, 4096, tfXor);
  f.InternalReadPage(back.data(), 3, 4096, tfXor);
  EXPECT_EQ(back, page);
  // The same stored bytes read back under another table id decode differently, because the XOR
  // step depends on the table.
  f.InternalReadPage(back.data(), 0x64, 4096, tfXor);
  EXPECT_NE(back, page);
}

}  // namespace
}  // namespace udb
