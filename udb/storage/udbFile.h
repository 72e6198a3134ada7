// The database file at the operating-system level: positioned reads and
// writes, access and share modes, the page transforms and the page cache.
//
// Share modes on Linux. Exclusive and shared opens are emulated with an
// open-file-description lock (fcntl F_OFD_SETLK) on one byte at
// ShareLockOffset, far beyond every byte the engine reads, writes or locks
// (the highest lock region ends below 0x82000000; the open-file marker of
// TDiskMgr lies just after this byte): an exclusive open takes a
// write lock on it, a shared open a read lock. So an exclusive open fails
// while any other open exists and a shared open fails while an exclusive one
// exists, in this process or any other. A read-only exclusive open can only
// take a read lock (the descriptor is not writable) and so keeps out
// exclusive opens but not shared ones.
//
// Page transforms (table pages of encrypted tables only; the fixed area,
// table-header directories, header blocks and map pages never pass through them):
//   flags bit 1 (tfXor):      XorTransform with the engine's fixed 71-byte key
//   flags bit 2 (tfBlowfish): 8-bit CFB Blowfish under the master key
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "udb/storage/udbCache.h"
#include "udb/common/udbCrypto.h"
#include "udb/common/udbTypes.h"

namespace udb {

// The fixed XOR key: QUILLORY_UDB_XOR_KEY from the environment when set,
// else the 71 printable characters built into the engine. Every build that
// shares databases must use the same value.
std::string UdbDefaultXorKey();

// Cache size for a file: round(size / pageSize / 4), at least 50, at most 1000.
int CachePageCountForFileSize(std::int64_t fileSize, std::uint32_t pageSize = UdbPageSize);

class TUdbFile {
public:
  // Offset of the share-mode lock byte (see above).
  static constexpr std::int64_t ShareLockOffset = 0x100000000LL;
  // Addresses are signed 32 bits: the file may not reach 2 GiB.
  static constexpr std::int64_t MaxFileSize = 0x80000000LL;

  TUdbFile();
  ~TUdbFile();
  TUdbFile(const TUdbFile&) = delete;
  TUdbFile& operator=(const TUdbFile&) = delete;

  // --- configuration (before Open) ---
  void SetPageSize(std::uint32_t size) { FPageSize = size; }
  std::uint32_t PageSize() const { return FPageSize; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetExclusive(bool exclusive) { FExclusive = exclusive; }
  bool Exclusive() const { return FExclusive; }
  // Raise 0x2185 on an opened file ("Cannot set Crypt key on an opened file",
  // contexts "TUdbFile.SetXORKeyBuf" / "TUdbFile.SetBlowKeyBuf"); a Blowfish
  // key must be 1..56 bytes.
  void SetXorKey(const void* key, std::size_t length);
  void SetBlowfishKey(const void* key, std::size_t length);
  bool HasBlowfishKey() const { return FBlowfish.HasKey(); }

  // REQUIRES: page size and XOR key set. Opens with the access and share
  // mode configured, then opens the cache sized from the file size.
  // Failure: 0x2101 "TUdbFile.OpenUdbFile".
  void Open(const std::string& fileName);
  // Never fails; drops the cache and every lock of this descriptor.
  void Close();
  bool IsOpen() const { return FHandle >= 0; }
  int Handle() const { return FHandle; }
  const std::string& FileName() const { return FFileName; }

  // Exactly `length` bytes at `address`, untransformed (0x2102 / 0x2401 on failure).
  void InternalRead(TUdbAddress address, std::uint32_t length, void* buffer);
  void InternalWrite(TUdbAddress address, std::uint32_t length, const void* data);
  // One page at `address`, decrypted after reading / encrypted before writing
  // as `flags` say, for table `table` (the XOR step depends on it).
  void InternalReadPage(void* buffer, TTableId table, TUdbAddress address, std::uint32_t flags);
  void InternalWritePage(const void* buffer, TTableId table, TUdbAddress address,
                         std::uint32_t flags);
  // Up to `count` consecutive pages from `address` in one positioned read,
  // each decrypted as InternalReadPage does. Returns the number of whole
  // pages read: fewer than `count` where the file ends.
  int InternalReadPages(void* buffer, TTableId table, TUdbAddress address, int count, std::uint32_t flags);
  // `count` adjacent pages from `address` in one transfer (each encrypted
  // like InternalWritePage).
  void InternalWritePages(const std::uint8_t* const* pages, int count, TTableId table,
                          TUdbAddress address, std::uint32_t flags);
  // Applies the page transform in place (length bytes of one page).
  void EncryptPage(std::uint8_t* data, std::size_t length, TTableId table,
                   std::uint32_t flags) const;
  void DecryptPage(std::uint8_t* data, std::size_t length, TTableId table,
                   std::uint32_t flags) const;

  // Writes `length` bytes at the end of the file and returns their address
  // (the previous file size). 0x2580 "TUdbFile.SeekAndAppendUdbFile" when
  // the file would reach 2 GiB.
  TUdbAddress SeekAndAppend(const void* content, std::uint32_t length);
  // The address SeekAndAppend writes at next: the file size, rounded up to
  // a whole page.
  TUdbAddress AppendAddress() const;
  std::int64_t FileSize() const;
  // While held (under the header write lock, so that no other connection
  // can append), the size is asked of the system once and then followed
  // through this file's own writes.
  void HoldSize(bool on) {
    FSizeHeld = on;
    FHeldSize = -1;
  }
  // Whether the file holds every byte before `end`. Database files only
  // grow, so a size seen once stays a lower bound: the file is asked again
  // (fstat) only when `end` lies beyond it. For the address checks made on
  // every block written.
  bool Reaches(std::int64_t end) const;

  // Exclusive (write) or shared (read) byte-range lock owned by this open file
  // description; fails at once when another description holds a conflicting
  // lock. Ranges beyond the end of the file are allowed.
  bool LockBytes(std::int64_t offset, std::int64_t count, bool exclusive = true);
  bool UnlockBytes(std::int64_t offset, std::int64_t count);

  TCacheMgr& Cache() { return FCache; }
  const TCacheMgr& Cache() const { return FCache; }

private:
  void CheckRange(TUdbAddress address, std::uint32_t length, bool write, const char* context);
  void NoteWritten(std::int64_t end) {
    if (FSizeHeld && FHeldSize >= 0 && end > FHeldSize) FHeldSize = end;
    if (end > FKnownSize) FKnownSize = end;
  }

  int FHandle = -1;
  mutable std::int64_t FKnownSize = 0;  // a lower bound of the file size (Reaches)
  bool FSizeHeld = false;
  mutable std::int64_t FHeldSize = -1;  // the size while held, once asked
  std::string FFileName;
  std::uint32_t FPageSize = UdbPageSize;
  bool FReadOnly = false;
  bool FExclusive = false;
  std::vector<std::uint8_t> FXorKey;
  TBlowfishPageCipher FBlowfish;
  std::vector<std::uint8_t> FScratch;  // one page (or a run of pages), for transforms on write
  TCacheMgr FCache;
};

}  // namespace udb
