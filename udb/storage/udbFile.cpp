/*
 * Wraps a database file descriptor with positional full reads and writes, page-sized transforms
 * and a page cache. Keys and the page size are set first; Open then takes a one-byte
 * open-file-description lock at ShareLockOffset, and wires the cache's read and write callbacks to
 * the page routines that decrypt after reading and encrypt before writing. Writes record how far
 * the file is known to reach through NoteWritten, so Reaches can often skip fstat. Appends always
 * start on a page boundary, and every access is checked against MaxFileSize.
 */
#include "udb/storage/udbFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbFile"

namespace udb {

namespace {
// 71 printable characters; changing them makes every XOR-scrambled table unreadable.
constexpr char kBuiltInXorKey[] = "Quillory/udb page scramble key 7f3a9c21e4b85d06e - same in every build.";
static_assert(sizeof(kBuiltInXorKey) - 1 == 71, "the fixed XOR key has 71 characters");

// This text reports a share lock held by another open.
const char* const kSharingViolation =
    "The process cannot access the file because it is being used by another process";

// Takes, converts or drops a lock without waiting, using F_OFD_SETLK. The lock belongs to the open
// file description, so two opens of one file conflict even in the same process, and closing the
// descriptor drops it. OFD locks require l_pid to be 0. Returns false on a conflict or any other
// failure.
bool OfdLock(int fd, short type, std::int64_t offset, std::int64_t count) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(count);
  fl.l_pid = 0;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}
}  // namespace

// A non-empty environment variable overrides the built-in key; an empty one is ignored.
std::string UdbDefaultXorKey() {
  const char* env = std::getenv("QUILLORY_UDB_XOR_KEY");
  if (env != nullptr && *env != '\0') return env;
  return kBuiltInXorKey;
}

// Gives one cache page for every four file pages, rounded and clamped to 50..TCacheMgr::MaxPages.
// For example, an 8 MiB file with 4096-byte pages has 2048 pages, giving 512. An empty file or a
// page size of 0 gives 50.
int CachePageCountForFileSize(std::int64_t fileSize, std::uint32_t pageSize) {
  if (pageSize == 0) return 50;
  double pages = std::round(static_cast<double>(fileSize) / pageSize / 4.0);
  if (pages < 50) return 50;
  if (pages > TCacheMgr::MaxPages) return TCacheMgr::MaxPages;
  return static_cast<int>(pages);
}

TUdbFile::TUdbFile() = default;

TUdbFile::~TUdbFile() { Close(); }

// The key bytes are copied. Open refuses to run while this key is empty, even for files that use
// no XOR transform.
void TUdbFile::SetXorKey(const void* key, std::size_t length) {
  if (IsOpen())
    UdbRaise(UdbErr::InternalError, "TUdbFile.SetXORKeyBuf", "Cannot set Crypt key on an opened file");
  if (key == nullptr || length == 0)
    UdbRaise(UdbErr::InternalError, "TUdbFile.SetXORKeyBuf",
             "Error when setting XOR crypt key: Message was - The key is empty");
  const auto* b = static_cast<const std::uint8_t*>(key);
  FXorKey.assign(b, b + length);
}

// FBlowfish.SetKey reports a key length it refuses by returning false, and that length is raised
// here as an error.
void TUdbFile::SetBlowfishKey(const void* key, std::size_t length) {
  if (IsOpen())
    UdbRaise(UdbErr::InternalError, "TUdbFile.SetBlowKeyBuf", "Cannot set Crypt key on an opened file");
  if (key == nullptr || !FBlowfish.SetKey(key, length))
    UdbRaise(UdbErr::InternalError, "TUdbFile.SetBlowKeyBuf",
             "Crypt key error (blowfish): Message was - The key must have 1 to 56 bytes");
}

void TUdbFile::Open(const std::string& fileName) {
  // Closing first drops any earlier descriptor, its share lock and the cache, so Open can be
  // called again on a new file.
  Close();
  if (FPageSize == 0)
    UdbRaise(UdbErr::InternalError, "TUdbFile.OpenUdbFile", "Database page size not set on opening");
  if (FXorKey.empty()) UdbRaise(UdbErr::InternalError, "TUdbFile.OpenUdbFile", "Crypt key not set before opening");

  // The file is opened read-only when FReadOnly is set; O_CLOEXEC keeps the descriptor out of
  // child processes.
  int fd = ::open(fileName.c_str(), (FReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0)
    UdbRaise(UdbErr::CannotOpenFile, "TUdbFile.OpenUdbFile",
             std::string("Unable to open file. Error type of: ") + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    UdbRaise(UdbErr::CannotOpenFile, "TUdbFile.OpenUdbFile",
             "Unable to open file. Error type of: The file is not a regular file");
  }
  // Shared opens take a read lock on the share byte and can coexist; an exclusive writable open
  // takes a write lock, which conflicts with any other open.
  bool writeLock = FExclusive && !FReadOnly;
  if (!OfdLock(fd, writeLock ? F_WRLCK : F_RDLCK, ShareLockOffset, 1)) {
    int err = errno;
    ::close(fd);
    UdbRaise(UdbErr::CannotOpenFile, "TUdbFile.OpenUdbFile",
             std::string("Unable to open file. Error type of: ") +
                 (err == EAGAIN || err == EACCES ? kSharingViolation : std::strerror(err)));
  }
  FHandle = fd;
  // A new handle starts with no known size until a write or FileSize sets one.
  FKnownSize = 0;
  FFileName = fileName;
  // FScratch holds one encrypted page for InternalWritePage; InternalWritePages may grow it.
  FScratch.assign(FPageSize, 0);

  // The callbacks capture this, so the cache must be closed before the object goes, and Close does
  // that first.
  FCache.SetReadIO([this](void* buf, TTableId t, TUdbAddress a, std::uint32_t f) {
    InternalReadPage(buf, t, a, f);
  });
  FCache.SetWriteIO([this](const void* buf, TTableId t, TUdbAddress a, std::uint32_t f) {
    InternalWritePage(buf, t, a, f);
  });
  FCache.SetRunWriteIO([this](const std::uint8_t* const* pages, int count, TTableId t, TUdbAddress a,
                              std::uint32_t f) { InternalWritePages(pages, count, t, a, f); });
  // The cache size is fixed from the file size at open, so later growth does not resize it.
  FCache.Open(CachePageCountForFileSize(FileSize(), FPageSize), FPageSize);
}

void TUdbFile::Close() {
  // The cache is closed before the descriptor, so any writes it makes through the callbacks still
  // have a handle.
  FCache.Close();
  if (FHandle >= 0) {
    ::close(FHandle);  // releases every OFD lock of this description
    FHandle = -1;
    FKnownSize = 0;
    FSizeHeld = false;
    FHeldSize = -1;
  }
}

// While the size is held, the first fstat result is kept and returned again. FKnownSize only
// grows, and a failed fstat gives 0.
std::int64_t TUdbFile::FileSize() const {
  if (FHandle < 0) return 0;
  if (FSizeHeld && FHeldSize >= 0) return FHeldSize;
  struct stat st {};
  if (fstat(FHandle, &st) != 0) return 0;
  FKnownSize = std::max<std::int64_t>(FKnownSize, st.st_size);
  if (FSizeHeld) FHeldSize = st.st_size;
  return st.st_size;
}

// An end within the size known from earlier writes or stats is answered without a system call.
bool TUdbFile::Reaches(std::int64_t end) const {
  if (FHandle < 0) return false;
  if (end <= FKnownSize) return true;
  return end <= FileSize();
}

void TUdbFile::CheckRange(TUdbAddress address, std::uint32_t length, bool write,
                          const char* context) {
  // Refuses a closed handle, a negative address, or a range ending past MaxFileSize, before any
  // I/O.
  if (FHandle < 0 || address < 0 ||
      static_cast<std::int64_t>(address) + length > MaxFileSize)
    UdbRaise(UdbErr::SystemFileIoError, context,
             write ? "Unable to seek for file write operation" : "Unable to seek for file read operation");
}

namespace {
// Loops until all bytes arrive, retrying on EINTR and going on after short reads. Reaching the end
// of the file (0) or an error returns false.
bool ReadFully(int fd, std::int64_t pos, std::uint32_t length, std::uint8_t* out) {
  while (length > 0) {
    ssize_t n = ::pread(fd, out, length, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    pos += n;
    length -= static_cast<std::uint32_t>(n);
  }
  return true;
}

// Same loop for writes; a write of 0 bytes counts as a failure so the loop cannot spin.
bool WriteFully(int fd, std::int64_t pos, std::uint32_t length, const std::uint8_t* in) {
  while (length > 0) {
    ssize_t n = ::pwrite(fd, in, length, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in += n;
    pos += n;
    length -= static_cast<std::uint32_t>(n);
  }
  return true;
}
}  // namespace

void TUdbFile::InternalRead(TUdbAddress address, std::uint32_t length, void* buffer) {
  CheckRange(address, length, false, "TUdbFile.InternalRead");
  if (!ReadFully(FHandle, address, length, static_cast<std::uint8_t*>(buffer)))
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalRead", "Unable to complete file read operation");
}

void TUdbFile::InternalWrite(TUdbAddress address, std::uint32_t length, const void* data) {
  CheckRange(address, length, true, "TUdbFile.InternalWrite");
  if (!WriteFully(FHandle, address, length, static_cast<const std::uint8_t*>(data)))
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalWrite", "Unable to complete file write operation");
  // Records the new end so that Reaches can answer for this range without fstat.
  NoteWritten(std::int64_t{address} + length);
}

void TUdbFile::EncryptPage(std::uint8_t* data, std::size_t length, TTableId table,
                           std::uint32_t flags) const {
  // XOR comes first and takes the table id, then Blowfish; DecryptPage undoes them in reverse
  // order.
  if (flags & tfXor) XorTransform(data, length, FXorKey.data(), FXorKey.size(), table);
  if (flags & tfBlowfish) {
    if (!FBlowfish.HasKey())
      UdbRaise(UdbErr::InternalError, "TUdbFile.InternalWritePage", "Crypt key not set before opening");
    FBlowfish.EncryptPage(data, length);
  }
}

void TUdbFile::DecryptPage(std::uint8_t* data, std::size_t length, TTableId table,
                           std::uint32_t flags) const {
  // The inverse order of EncryptPage.
  if (flags & tfBlowfish) {
    if (!FBlowfish.HasKey())
      UdbRaise(UdbErr::InternalError, "TUdbFile.InternalReadPage", "Crypt key not set before opening");
    FBlowfish.DecryptPage(data, length);
  }
  if (flags & tfXor) XorTransform(data, length, FXorKey.data(), FXorKey.size(), table);
}

void TUdbFile::InternalReadPage(void* buffer, TTableId table, TUdbAddress address,
                                std::uint32_t flags) {
  // A page read must get the whole page; a short file raises DiskReadFailure instead of returning
  // partial data.
  CheckRange(address, FPageSize, false, "TUdbFile.InternalReadPage");
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!ReadFully(FHandle, address, FPageSize, out))
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalReadPage", "Unable to complete file read operation");
  DecryptPage(out, FPageSize, table, flags);
}

// Reads up to count pages but stops quietly at the end of the file, and returns how many whole
// pages arrived. Only those pages are decrypted; a trailing partial page stays raw and is not
// counted.
int TUdbFile::InternalReadPages(void* buffer, TTableId table, TUdbAddress address, int count,
                                std::uint32_t flags) {
  if (count <= 0) return 0;
  CheckRange(address, FPageSize, false, "TUdbFile.InternalReadPages");
  const std::int64_t wanted = static_cast<std::int64_t>(count) * FPageSize;
  const std::int64_t room = MaxFileSize - static_cast<std::int64_t>(address);
  // The length is capped at the whole pages left before MaxFileSize, which also keeps it within 32
  // bits.
  auto length = static_cast<std::uint32_t>(std::min(wanted, room - room % FPageSize));
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(FHandle, out + got, length - got, static_cast<off_t>(address) + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalReadPages", "Unable to complete file read operation");
    if (n == 0) break;  // the end of the file
    got += static_cast<std::uint32_t>(n);
  }
  // For example, asking for 4 pages with 2.5 pages left in the file reads 2.5 pages and returns 2.
  const int pages = static_cast<int>(got / FPageSize);
  for (int i = 0; i < pages; ++i) DecryptPage(out + static_cast<std::size_t>(i) * FPageSize, FPageSize, table, flags);
  return pages;
}

void TUdbFile::InternalWritePage(const void* buffer, TTableId table, TUdbAddress address,
                                 std::uint32_t flags) {
  CheckRange(address, FPageSize, true, "TUdbFile.InternalWritePage");
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (flags & (tfXor | tfBlowfish)) {
    // Encryption works on a copy in FScratch, so the caller's buffer (the cache's plain page)
    // stays unchanged.
    FScratch.assign(in, in + FPageSize);
    EncryptPage(FScratch.data(), FPageSize, table, flags);
    in = FScratch.data();
  }
  if (!WriteFully(FHandle, address, FPageSize, in))
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalWritePage", "Unable to complete file write operation");
  NoteWritten(std::int64_t{address} + FPageSize);
}

void TUdbFile::InternalWritePages(const std::uint8_t* const* pages, int count, TTableId table,
                                  TUdbAddress address, std::uint32_t flags) {
  if (count <= 0) return;
  // The total is the whole run in bytes, checked against the file limit as one range.
  const std::uint32_t total = static_cast<std::uint32_t>(count) * FPageSize;
  CheckRange(address, total, true, "TUdbFile.InternalWritePage");
  bool ok = true;
  if (flags & (tfXor | tfBlowfish)) {
    // Encrypted copies side by side, one write.
    FScratch.resize(total);
    for (int i = 0; i < count; ++i) {
      std::uint8_t* out = FScratch.data() + static_cast<std::size_t>(i) * FPageSize;
      std::memcpy(out, pages[i], FPageSize);
      EncryptPage(out, FPageSize, table, flags);
    }
    ok = WriteFully(FHandle, address, total, FScratch.data());
  } else {
    // Gathered from the page buffers; a short transfer goes on page by page
    // from where it stopped.
    std::int64_t pos = address;
    int next = 0;
    std::vector<iovec> parts;
    while (ok && next < count) {
      // pwritev takes at most IOV_MAX buffers per call, so long runs go out in batches.
      const int n = std::min(count - next, IOV_MAX);
      parts.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i)
        parts[static_cast<std::size_t>(i)] = iovec{const_cast<std::uint8_t*>(pages[next + i]), FPageSize};
      ssize_t done = ::pwritev(FHandle, parts.data(), n, static_cast<off_t>(pos));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        ok = false;
        break;
      }
      // For example, with 4096-byte pages, done = 10000 counts as 2 whole pages plus 1808 bytes.
      // The remaining 2288 bytes of the third page are written from offset 1808, and the batch
      // loop resumes at the fourth page.
      const std::int64_t wholePages = done / FPageSize;
      const auto partial = static_cast<std::uint32_t>(done % FPageSize);
      next += static_cast<int>(wholePages);
      pos += wholePages * FPageSize;
      if (partial != 0) {
        ok = WriteFully(FHandle, pos + partial, FPageSize - partial, pages[next] + partial);
        ++next;
        pos += FPageSize;
      }
    }
  }
  if (!ok)
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalWritePage", "Unable to complete file write operation");
  NoteWritten(std::int64_t{address} + total);
}

// Rounds the current size up to a page boundary, clamped below MaxFileSize. For example, a size of
// 10000 with 4096-byte pages gives 12288.
TUdbAddress TUdbFile::AppendAddress() const {
  std::int64_t size = FileSize();
  // A damaged file may end inside a page; new pages still start on a page boundary.
  if (FPageSize != 0 && size % FPageSize != 0) size += FPageSize - size % FPageSize;
  return static_cast<TUdbAddress>(std::min<std::int64_t>(size, MaxFileSize - 1));
}

// Writes content at the rounded-up end and returns that address. Any gap between the old end and
// the boundary is left for the file system to zero-fill.
TUdbAddress TUdbFile::SeekAndAppend(const void* content, std::uint32_t length) {
  std::int64_t size = FileSize();
  // A damaged file may end inside a page; new pages still start on a page boundary.
  if (FPageSize != 0 && size % FPageSize != 0) size += FPageSize - size % FPageSize;
  // Refuses a write that would reach MaxFileSize, before anything is written.
  if (size + length >= MaxFileSize)
    UdbRaise(UdbErr::FileSizeLimit, "TUdbFile.SeekAndAppendUdbFile",
             UdbFormat("File size %lld plus %u bytes reaches 2 GiB", static_cast<long long>(size),
                       length));
  TUdbAddress address = static_cast<TUdbAddress>(size);
  if (FHandle < 0 ||
      !WriteFully(FHandle, address, length, static_cast<const std::uint8_t*>(content)))
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.SeekAndAppendUdbFile", "Unable to complete file write operation");
  // The file now holds these bytes: checks of blocks in them need no fstat.
  NoteWritten(static_cast<std::int64_t>(address) + length);
  return address;
}

// Does not wait: returns false when the file is closed or another open holds a conflicting lock on
// the range.
bool TUdbFile::LockBytes(std::int64_t offset, std::int64_t count, bool exclusive) {
  if (FHandle < 0) return false;
  return OfdLock(FHandle, exclusive ? F_WRLCK : F_RDLCK, offset, count);
}

// Returns false when the file is closed or the unlock call fails.
bool TUdbFile::UnlockBytes(std::int64_t offset, std::int64_t count) {
  if (FHandle < 0) return false;
  return OfdLock(FHandle, F_UNLCK, offset, count);
}

}  // namespace udb
