/*
 * Writes a new database file that holds only the fixed area and one map page. The whole file is
 * built in memory before the file is touched. BuildImage fills the database, security and global
 * headers and marks the first six pages as taken in the map page. CreateEmptyDatabase checks the
 * options, creates the file exclusively, writes and syncs the image, and removes the file again if
 * any step of the write fails.
 */
#include "udb/storage/udbCreate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/DateTime.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"
#include "udb/common/udbEndian.h"

namespace udb {

namespace {

// Context string reported with every error that CreateEmptyDatabase raises.
constexpr const char* kContext = "TUdbCreate.CreateEmptyDatabase";
// Byte offset of the first map page, which directly follows the fixed area: 5 pages of 4096 bytes
// give 20480, the sixth page.
constexpr TUdbAddress kFirstMapPage = UdbFixedAreaPages * UdbPageSize;  // 20480

// Builds the complete initial file image, six pages long. The vector starts zeroed, so every byte
// not written below stays 0: the table-header directories, reserved fields and unused map entries.
std::vector<std::uint8_t> BuildImage(const TCreateDatabaseOptions& options) {
  // Fixed area (pages 0-4) plus the first map page.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(UdbFixedAreaPages + 1) * UdbPageSize, 0);

  TDatabaseHeader header;
  header.DatabaseName = options.DatabaseName;
  header.CreatorOS = CreatorOSText();
  header.CreationDate = base::Now();
  header.CreatorUser = CreatorUserName();
  header.DefaultSortOrder = options.DefaultSortOrder;
  header.FormatVersion = UdbFormatVersion;
  header.SecurityLevel = options.SecurityLevel;
  auto db = EncodeDatabaseHeader(header);
  std::memcpy(image.data(), db.data(), db.size());

  TSecurityHeader security;
  // Without encryption the digest stays all zero; the key is hashed only when a level above 0
  // makes it required.
  if (options.SecurityLevel > 0) security.MasterKeyDigest = MasterKeyDigest(options.MasterKey);
  auto sec = EncodeSecurityHeader(security);
  std::memcpy(image.data() + UdbSecurityHeaderOffset, sec.data(), sec.size());

  std::uint8_t* global = image.data() + UdbGlobalHeaderOffset;
  PutLE32(global + ghFreeMapHint, 0);
  PutLE32(global + ghFirstMapPage, static_cast<std::uint32_t>(kFirstMapPage));
  PutLE32(global + ghMapPageCount, 1);

  std::uint8_t* map = image.data() + kFirstMapPage;
  PutLE32(map + TMapPageMgr::SeqOffset, 0);
  PutLE32(map + TMapPageMgr::NextOffset, 0);
  PutLE16(map + TMapPageMgr::FreeHeadOffset, 0);
  // The fixed-area pages get an owner code so that they count as taken and are never free pages.
  for (int page = 0; page < UdbFixedAreaPages; ++page)
    TMapPageMgr::SetEntry(map, page, UdbOwnerCode(0, puTableHeader));
  // Page 5, the map page itself, carries the map-page code in its own entry.
  TMapPageMgr::SetEntry(map, UdbFixedAreaPages, TMapPageMgr::MapPageOwnerCode);
  return image;
}

}  // namespace

void CreateEmptyDatabase(const std::string& path, const TCreateDatabaseOptions& options) {
  // Options are checked before anything is built or created, so a refused call leaves no file
  // behind.
  if (options.SecurityLevel > 0 &&
      (options.MasterKey.empty() || options.MasterKey.size() > UdbMaxMasterKeyLength))
    UdbRaise(UdbErr::InternalError, kContext, "An encrypted database needs a master key of 1 to 56 bytes");

  std::vector<std::uint8_t> image = BuildImage(options);

  // Owner only: a journal file is personal.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL makes creation fail on an existing path instead of overwriting it, and that case gets
  // its own error.
  if (fd < 0) {
    if (errno == EEXIST) UdbRaise(UdbErr::FileExists, kContext, path);
    UdbRaise(UdbErr::CannotOpenFile, kContext,
             std::string("Unable to open file. Error type of: ") + std::strerror(errno));
  }
  std::size_t done = 0;
  bool ok = true;
  // A write may store fewer bytes than asked, so the loop resumes at `done`. EINTR retries. A
  // return of 0 counts as failure, so the loop cannot spin forever.
  while (done < image.size()) {
    ssize_t n = ::write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // fsync runs only after a complete write, so success means the image has been handed to the
  // disk.
  if (ok && ::fsync(fd) != 0) ok = false;
  // errno is saved before close, which may overwrite it.
  int err = errno;
  if (::close(fd) != 0) ok = false;
  // On any failure the partly written file is removed before raising.
  if (!ok) {
    ::unlink(path.c_str());
    UdbRaise(UdbErr::DiskReadFailure, kContext,
             std::string("Unable to complete file write operation: ") + std::strerror(err));
  }
}

}  // namespace udb
