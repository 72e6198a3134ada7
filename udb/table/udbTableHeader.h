// Table headers and the table-header directories.
//
// Table header: one 256-byte block of the database's system or user header
// store (block size 256, table 0, usage 1, uncached, untransformed).
// 32-bit little-endian items by byte offset:
//   OFFSET  SIZE  MEANING
//   0       4     table identifier
//   4       4     change counter: +1 every time the header is written
//   8       4     size of this header in bytes (256)
//   12      4     head of the record store's free-block list
//   16      4     last value given to the table's auto-increment field
//   20      4     last record sequence number given
//   24      4     head of the blob store's free-block list
//   28      4     spare counter (kept as stored)
//   32      4     spare counter (kept as stored)
//   36      4     number of index entries that follow
//   40      8     not used
//   48+6i   4     root node address of index i
//   52+6i   2     depth of index i (1 = the root is a leaf)
// At most 34 index entries fit (48 + 6 * 34 = 252). Index i is the i-th index
// of the table definition. Other processes learn of a change to the table
// through the change counter.
//
// Table-header directory: 8192 bytes at a fixed address (system tables at
// 4096, user tables at 12288), read and written whole, never cached or
// encrypted. 1000 slots of two 32-bit words:
//   OFFSET  SIZE  MEANING
//   8s      4     table identifier of slot s (0 = empty: ends the list)
//   8s+4    4     address of that table's header block
// Used slots are packed at the start; bytes 8000..8191 are not used.
// Identifiers: system tables 1024..2023, user tables 1..1000, each directory
// handing them out from its own base.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "udb/storage/udbDisk.h"
#include "udb/storage/udbIOInterface.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TTableHeader {
public:
  static constexpr int DefaultSize = 256;
  static constexpr int MaxIndexEntries = 34;
  static constexpr int MinSize = 48;  // everything up to the first index entry
  // Item offsets.
  static constexpr int hiTableID = 0;
  static constexpr int hiChangeCounter = 4;
  static constexpr int hiHeaderSize = 8;
  static constexpr int hiRecordFirstFree = 12;
  static constexpr int hiLastAutoInc = 16;
  static constexpr int hiLastSequence = 20;
  static constexpr int hiBlobFirstFree = 24;
  static constexpr int hiSpare1 = 28;
  static constexpr int hiSpare2 = 32;
  static constexpr int hiIndexCount = 36;
  static constexpr int hiIndexEntries = 48;
  static constexpr int IndexEntrySize = 6;

  // Size of a header with `indexCount` index entries: always 256. More than
  // 34 entries raises EUdbException "Debug check -  header size <> 256".
  static int HeaderSizeFor(int indexCount);

  // A header at `address` of `store` (not owned; must outlive the header).
  // The contents are zero until ReadHeader or the setters fill them.
  TTableHeader(TBaseIOInterface* store, TUdbAddress address, int size = DefaultSize);

  TUdbAddress Address() const { return FAddress; }
  int Size() const { return static_cast<int>(FData.size()); }
  bool Dirty() const { return FDirty; }
  const std::vector<std::uint8_t>& Bytes() const { return FData; }

  // Reads the header from its block. Returns true when the table may have
  // been changed by someone else since the previous read (the change counter
  // before the read was 0 or differs from the one read): the caller then drops
  // every cached page of the table. Clears the dirty mark.
  bool ReadHeader();
  // Increments the change counter, then writes the header. Clears the dirty mark.
  void WriteHeader();
  // WriteHeader when dirty.
  void WriteIfDirty();

  // Items by byte offset. An offset whose item does not fit in the header
  // raises 0x2185 with "Table header: The offset value is out of range" and
  // context "TTableHeader.InternalGetHdrItemDWord" (…Word, …SetHdrItemDWord,
  // …SetHdrItemWord). Setting a different value marks the header dirty.
  std::uint32_t GetItemDWord(int offset) const;
  std::uint16_t GetItemWord(int offset) const;
  void SetItemDWord(int offset, std::uint32_t value);
  void SetItemWord(int offset, std::uint16_t value);

  TTableId TableID() const { return static_cast<TTableId>(GetItemDWord(hiTableID)); }
  std::uint32_t ChangeCounter() const { return GetItemDWord(hiChangeCounter); }
  int IndexCount() const { return static_cast<int>(GetItemDWord(hiIndexCount)); }
  // Sets item 36. More than 34 raises EUdbException "Debug check -  header size <> 256".
  void SetIndexCount(int count);

  // Index entries. i outside 0 .. IndexCount()-1 raises 0x2185
  // ("TTableHeader.InternalGetIndexOffset", "Table header: The offset value is out of range").
  TUdbAddress IndexRoot(int i) const;
  int IndexDepth(int i) const;
  void SetIndexRoot(int i, TUdbAddress root);
  void SetIndexDepth(int i, int depth);

  // Changes the header's size; keepContents false zeroes every byte first.
  // The size item is set to the new size. REQUIRES: 48 <= newSize <= 256.
  void Resize(int newSize, bool keepContents);

private:
  friend class TTableHeaderMgr;
  int InternalGetIndexOffset(int i) const;
  void CheckItem(int offset, int width, const char* context) const;

  TBaseIOInterface* FStore;
  TUdbAddress FAddress;
  std::vector<std::uint8_t> FData;
  bool FDirty = false;
  int FUseCount = 0;        // opens through TTableHeaderMgr
  TTableId FDirectoryId = 0;  // identifier the header was opened under (TTableHeaderMgr)
};

// Raw access to fixed-position areas of the file (the directories), without
// cache or page transform. The disk manager's block read and write with
// transfer flags 0 provide this.
class TRawBlockIO {
public:
  virtual ~TRawBlockIO() = default;
  virtual void ReadRaw(TUdbAddress address, std::uint32_t length, void* buffer) = 0;
  virtual void WriteRaw(TUdbAddress address, std::uint32_t length, const void* data) = 0;
};

class TDiskMgr;

// TRawBlockIO over the disk manager: block reads and writes with transfer
// flags 0 for table 0 (straight to the file, untransformed).
class TDiskRawBlockIO : public TRawBlockIO {
public:
  explicit TDiskRawBlockIO(TDiskMgr& disk) : FDisk(disk) {}
  void ReadRaw(TUdbAddress address, std::uint32_t length, void* buffer) override;
  void WriteRaw(TUdbAddress address, std::uint32_t length, const void* data) override;

private:
  TDiskMgr& FDisk;
};

// One table-header directory and the headers opened through it.
class TTableHeaderMgr {
public:
  static constexpr int DirectorySize = static_cast<int>(UdbDirectorySize);
  static constexpr int SlotCount = 1000;
  static constexpr TUdbAddress SystemDirectoryAddress = UdbSystemDirectoryOffset;
  static constexpr TUdbAddress UserDirectoryAddress = UdbUserDirectoryOffset;
  static constexpr TTableId SystemIdentifierBase = 1024;
  static constexpr TTableId UserIdentifierBase = 1;

  TTableHeaderMgr() = default;
  ~TTableHeaderMgr();
  TTableHeaderMgr(const TTableHeaderMgr&) = delete;
  TTableHeaderMgr& operator=(const TTableHeaderMgr&) = delete;

  // --- configuration (before Open); raw I/O and header store are not owned ---
  void SetDirectoryAddress(TUdbAddress address) { FDirectoryAddress = address; }
  TUdbAddress DirectoryAddress() const { return FDirectoryAddress; }
  void SetIdentifierBase(TTableId base) { FIdentifierBase = base; }
  TTableId IdentifierBase() const { return FIdentifierBase; }
  void SetRawIO(TRawBlockIO* io) { FRawIO = io; }

  // Binds the header store and reads the directory. A directory address of 0
  // raises 0x2185 ("TTableHeaderMgr.Open", "Base address of table header
  // mapper has not been set").
  void Open(TBaseIOInterface* headerStore);
  bool IsOpen() const { return FHeaderStore != nullptr; }
  TBaseIOInterface* HeaderStore() const { return FHeaderStore; }

  // Adds a table with `indexCount` index entries and returns its identifier:
  // the smallest unused one counting up from the base. A full directory raises
  // 0x2581 "The database table limit has been reached" ("TTableHeaderMgr.AddTable").
  // More than 34 index entries raises EUdbException "Debug check -  header size <> 256".
  TTableId AddTable(int indexCount);
  // Removes the table and releases its header block; later slots move down.
  // Missing: 0x2183 ("TTableHeaderMgr.DeleteTable", "Delete table"); a header
  // still open raises 0x2182 there.
  void DeleteTable(TTableId id);

  // The shared header of table `id` (use count +1). Missing: 0x2185
  // ("TTableHeaderMgr.OpenTable", "The TableID could not be found: <id>").
  TTableHeader* OpenTable(TTableId id);
  // Use count -1; at zero the header is written when dirty and dropped.
  void CloseTable(TTableHeader* header);
  // Writes every changed header and drops them all.
  void CloseAll();
  int OpenHeaderCount() const { return static_cast<int>(FOpenHeaders.size()); }

  // Directory contents (re-read from the file): identifiers in slot order.
  std::vector<TTableId> TableIds();
  // Header address of table `id`, 0 when absent (re-reads the directory).
  TUdbAddress HeaderAddressOf(TTableId id);

private:
  void CheckOpen(const char* context) const;
  void ReadDirectory();
  void WriteDirectory();
  TTableId SlotId(int slot) const;
  TUdbAddress SlotAddress(int slot) const;
  void SetSlot(int slot, TTableId id, TUdbAddress address);
  int FindSlot(TTableId id) const;  // -1 when absent

  TUdbAddress FDirectoryAddress = 0;
  TTableId FIdentifierBase = UserIdentifierBase;
  TRawBlockIO* FRawIO = nullptr;
  TBaseIOInterface* FHeaderStore = nullptr;
  std::vector<std::uint8_t> FDirectory = std::vector<std::uint8_t>(DirectorySize);
  std::vector<std::unique_ptr<TTableHeader>> FOpenHeaders;
};

}  // namespace udb
