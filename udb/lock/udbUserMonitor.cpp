#include "udb/lock/udbUserMonitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbLockMgrUnit"

namespace udb {

namespace {
const char* const kLockFileMessage = "A lock could not be obtained on the lock file";
// How often sign-in starts over because the lock file it opened was deleted
// meanwhile by the last process signing out.
constexpr int kOpenRounds = 5;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string CommaTextItem(const std::string& s) {
  bool quote = s.empty();
  for (unsigned char c : s)
    if (c <= ' ' || c == ',' || c == '"') quote = true;
  if (!quote) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

// Text of the slot at `offset` in `content`: up to the first zero byte.
std::string SlotText(const std::string& content, std::int64_t offset) {
  std::size_t begin = static_cast<std::size_t>(offset);
  std::size_t end = std::min(content.size(), begin + TDBUserMonitor::SlotSize);
  std::size_t zero = content.find('\0', begin);
  if (zero != std::string::npos && zero < end) end = zero;
  return content.substr(begin, end - begin);
}

bool WriteFully(int fd, std::int64_t offset, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::pwrite(fd, data, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t SlotLockStart(std::int64_t slotOffset) {
  return slotOffset + TDBUserMonitor::SlotLockBase;
}
}  // namespace

std::string UdbLogonUserName() {
  if (std::string name = UdbAccountName(); !name.empty()) return name;
  if (const char* user = std::getenv("USER"); user != nullptr) return user;
  return "";
}

std::string UdbComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

TDBUserMonitor::TDBUserMonitor(std::string databaseFileName, int databaseHandle)
    : FDatabaseFileName(std::move(databaseFileName)),
      FDatabaseHandle(databaseHandle),
      FLockFileName(LockFileNameFor(FDatabaseFileName)) {}

TDBUserMonitor::~TDBUserMonitor() { Close(); }

std::string TDBUserMonitor::LockFileNameFor(const std::string& databaseFileName) {
  std::size_t slash = databaseFileName.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string folder = databaseFileName.substr(0, nameStart);
  std::string name = databaseFileName.substr(nameStart);

  std::string lower;
  for (char c : name) lower += LowerAscii(c);
  if (lower.find(".udb") == std::string::npos) {
    std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (char& c : name)
      if (c == '.') c = '_';
    name += extension;
  }
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return folder + name + ".lck";
}

std::string TDBUserMonitor::IdentityText(const std::string& computerName,
                                         const std::string& userName) {
  return CommaTextItem(computerName) + "," + CommaTextItem(userName);
}

bool TDBUserMonitor::LockWithRetries(int fd, std::int64_t offset, bool writable) {
  if (fd < 0) return false;
  for (int attempt = 0; attempt <= LockFileRetries; ++attempt) {
    if (UdbLockFileBytes(fd, offset, 1, writable)) return true;
    if (attempt < LockFileRetries) {
      if (FSleeper)
        FSleeper(LockFileRetryInterval);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(LockFileRetryInterval));
    }
  }
  return false;
}

bool TDBUserMonitor::LockDatabaseWithRetries(std::int64_t offset) {
  if (FDatabaseWritable < 0) FDatabaseWritable = UdbDescriptorWritable(FDatabaseHandle) ? 1 : 0;
  return LockWithRetries(FDatabaseHandle, offset, FDatabaseWritable == 1);
}

void TDBUserMonitor::TakeParentLock() {
  if (!LockDatabaseWithRetries(ParentLockOffset))
    UdbRaise(UdbErr::LockTimeout, "TDBUserMonitor.InternalSetParentLock", kLockFileMessage);
}

void TDBUserMonitor::CreateLockFileIfMissing() {
  struct stat st {};
  if (::stat(FLockFileName.c_str(), &st) == 0) return;
  TakeParentLock();
  // Owner only, like the database file it serves.
  int fd = ::open(FLockFileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int error = errno;
    UdbUnlockFileBytes(FDatabaseHandle, ParentLockOffset, 1);
    if (error == EEXIST) return;  // another process was first
    UDB_ASSERT(false, "Lock File could not be created");
  }
  const std::string headerSlot(SlotSize, '\0');
  bool written = WriteFully(fd, 0, headerSlot.data(), headerSlot.size());
  ::close(fd);
  if (!written) ::unlink(FLockFileName.c_str());
  UdbUnlockFileBytes(FDatabaseHandle, ParentLockOffset, 1);
  UDB_ASSERT(written, "Unable to complete lock file creation");
}

// Opens the lock file and takes its header lock. The last process signing
// out deletes the file while it holds the header lock, so a file found
// unlinked once the header lock is ours is left and the sign-in starts over.
int TDBUserMonitor::OpenLockFileLocked() {
  for (int round = 0; round < kOpenRounds; ++round) {
    CreateLockFileIfMissing();
    int fd = ::open(FLockFileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      break;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      break;
    }
    if (st.st_size > MaxLockFileSize) {
      ::close(fd);
      UdbRaise(UdbErr::TooManyClients, "TDBUserMonitor.Open", "The lock file has grown too large");
    }
    if (!LockWithRetries(fd, 0, true)) {
      ::close(fd);
      UdbRaise(UdbErr::LockTimeout, "TDBUserMonitor.InternalSetLock", kLockFileMessage);
    }
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_nlink > 0) {
      FOpenedSize = static_cast<std::int64_t>(now.st_size);
      return fd;
    }
    ::close(fd);  // releases the header lock of the deleted file
  }
  UDB_ASSERT(false, "The lock file could not be opened");
  return -1;
}

std::string TDBUserMonitor::ReadAll(int fd, std::int64_t size) const {
  // Called under the header lock, so the size cannot change meanwhile: the
  // whole file in one read (rather than slot by slot up to an empty read).
  if (size < 0) {
    struct stat st {};
    size = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  }
  size = std::min<std::int64_t>(size, MaxLockFileSize + 1);
  std::string content(static_cast<std::size_t>(size), '\0');
  std::int64_t offset = 0;
  while (offset < size) {
    ssize_t n = ::pread(fd, content.data() + offset, static_cast<std::size_t>(size - offset),
                        static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    offset += n;
  }
  content.resize(static_cast<std::size_t>(offset));
  return content;
}

void TDBUserMonitor::WriteSlot(int fd, std::int64_t offset, const std::string& text) {
  std::string slot(SlotSize, '\0');
  slot.replace(0, std::min<std::size_t>(text.size(), SlotSize - 1), text, 0, SlotSize - 1);
  if (!WriteFully(fd, offset, slot.data(), slot.size()))
    UdbRaiseFmt(UdbErr::SystemFileIoError, "TDBUserMonitor.Open", "%s", std::strerror(errno));
}

// Under the header lock: finds or claims this identity's slot and locks one
// byte of its lock range.
void TDBUserMonitor::ClaimSlot() {
  const std::string content = ReadAll(FLockHandle, FOpenedSize);
  const std::int64_t size = static_cast<std::int64_t>(content.size());
  std::string identity = FIdentity.substr(0, SlotSize - 1);

  std::int64_t slot = -1;
  std::int64_t firstFree = -1;
  for (std::int64_t o = SlotSize; o < size; o += SlotSize) {
    std::string text = SlotText(content, o);
    if (text.empty()) {
      if (firstFree < 0) firstFree = o;
    } else if (EqualsIgnoringCase(text, identity)) {
      slot = o;
      break;
    }
  }
  if (slot < 0) {
    // A new slot goes after the last whole slot (never over the header slot,
    // even while its creator is still writing it).
    slot = firstFree >= 0 ? firstFree : std::max(SlotSize, (size + SlotSize - 1) / SlotSize * SlotSize);
    if (slot + SlotSize > MaxLockFileSize + 1)
      UdbRaise(UdbErr::TooManyClients, "TDBUserMonitor.Open", "The lock file has grown too large");
    WriteSlot(FLockHandle, slot, identity);
  }
  // Other processes of the same identity may hold the first bytes.
  for (std::int64_t b = 0; b < SlotSize; ++b) {
    if (UdbLockFileBytes(FLockHandle, SlotLockStart(slot) + b, 1, true)) {
      FSlotOffset = slot;
      FSlotByte = SlotLockStart(slot) + b;
      return;
    }
  }
  UdbRaise(UdbErr::LockTimeout, "TDBUserMonitor.Open", kLockFileMessage);
}

void TDBUserMonitor::Open() { Open(UdbLogonUserName(), UdbComputerName()); }

void TDBUserMonitor::Open(const std::string& userName, const std::string& computerName) {
  Close();
  UDB_ASSERT(FDatabaseHandle >= 0, "File handle is not set");
  FIdentity = IdentityText(computerName, userName);
  FLockHandle = OpenLockFileLocked();
  try {
    ClaimSlot();
  } catch (...) {
    ::close(FLockHandle);  // drops the header lock as well
    FLockHandle = -1;
    FSlotOffset = FSlotByte = -1;
    throw;
  }
  UdbUnlockFileBytes(FLockHandle, 0, 1);
}

void TDBUserMonitor::Close() {
  if (FLockHandle < 0) return;
  const int fd = FLockHandle;
  FLockHandle = -1;
  if (FSlotByte >= 0) UdbUnlockFileBytes(fd, FSlotByte, 1);
  FSlotOffset = FSlotByte = -1;

  if (!LockWithRetries(fd, 0, true)) {
    ::close(fd);  // another sign-out will tidy the slots
    return;
  }
  const std::string content = ReadAll(fd, -1);
  const std::int64_t size = static_cast<std::int64_t>(content.size());
  // Slots found unused are cleared once the count is known: when nobody is
  // left the file is deleted instead, and writing them first would be wasted.
  // Nobody can take a slot meanwhile, since claiming one needs the header lock.
  std::vector<std::int64_t> unusedSlots;
  auto clearIfUnused = [&](std::int64_t o) {
    if (!UdbLockFileBytes(fd, SlotLockStart(o), SlotSize, true)) return false;
    if (!SlotText(content, o).empty()) unusedSlots.push_back(o);
    UdbUnlockFileBytes(fd, SlotLockStart(o), SlotSize);
    return true;
  };

  // This identity's slot, unless another process of the same identity uses it.
  std::string identity = FIdentity.substr(0, SlotSize - 1);
  std::int64_t ownCleared = -1;
  for (std::int64_t o = SlotSize; o < size; o += SlotSize) {
    if (EqualsIgnoringCase(SlotText(content, o), identity)) {
      if (clearIfUnused(o)) ownCleared = o;
      break;
    }
  }
  // Count the users; slots of processes gone without signing out are cleared.
  // The slot just cleared is known to be unused (locking and clearing it a
  // second time would only repeat the same calls).
  int users = 0;
  for (std::int64_t o = SlotSize; o < size; o += SlotSize)
    if (o != ownCleared && !clearIfUnused(o)) ++users;

  bool parentLocked = false;
  bool deleted = false;
  if (users == 0) {
    parentLocked = LockDatabaseWithRetries(ParentLockOffset);
    // Deleted while the header lock is still held: a process that opened the
    // file meanwhile sees it unlinked once it gets the header lock.
    if (parentLocked) deleted = ::unlink(FLockFileName.c_str()) == 0;
  }
  if (!deleted) {
    const std::string emptySlot(SlotSize, '\0');
    for (std::int64_t o : unusedSlots) WriteFully(fd, o, emptySlot.data(), emptySlot.size());
  }
  UdbUnlockFileBytes(fd, 0, 1);
  ::close(fd);
  if (parentLocked) UdbUnlockFileBytes(FDatabaseHandle, ParentLockOffset, 1);
}

}  // namespace udb
