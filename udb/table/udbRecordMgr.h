// Moving records between a record buffer and the table's record store.
//
// A record is one block of the record store (block size = record size; the
// layout is in udbFields.h). Its address is the block's address. A record read
// by address counts only when its status is 1 and its owner check is the
// table's (identifier * 16 + 9); anything else is "not found".
//
// The manager keeps one record image at a time: the copy of the record last
// read (with keepCopy), added or written, used as the "before" image when
// indexes are maintained.
#pragma once

#include <cstdint>
#include <vector>

#include "udb/table/udbBlobMgr.h"
#include "udb/table/udbFields.h"
#include "udb/storage/udbIOInterface.h"
#include "udb/table/udbTableHeader.h"

namespace udb {

class TRecordMgr {
public:
  // Refused with the assertion "Setting record size when buffers set" once open.
  void SetRecordSize(int size);
  int RecordSize() const { return FRecordSize; }
  // The table's fields (auto-increment field); not owned.
  void SetFields(const TInternalFields* fields) { FFields = fields; }
  // Sets the owner check stored in and expected from records.
  void SetTableId(TTableId id) { FOwnerCheck = RecordOwnerCheck(id); }
  std::uint32_t OwnerCheck() const { return FOwnerCheck; }
  // Source of the auto-increment and sequence counters (items 16 and 20); not owned.
  void SetTableHeader(TTableHeader* header) { FHeader = header; }
  // Writes changed blobs on add and write; optional, not owned.
  void SetBlobMgr(TBlobMgr* blobs) { FBlobs = blobs; }

  // Opens over `recordStore` (not owned). A record size of 0 or no store
  // raises 0x2180 ("TRecordMgr.Open").
  void Open(TBaseIOInterface* recordStore);
  void Close();
  bool IsOpen() const { return FStore != nullptr; }

  // REQUIRES: open, a table header, `buffer` of at least RecordSize() bytes.
  // Fills the auto-increment field (header item 16 + 1, whatever the buffer
  // held), the sequence (item 20 + 1), owner check, status 1 and version 0,
  // writes changed blobs, stores the record in a new block and advances the
  // header counters. Returns the record's address.
  TUdbAddress AddRecord(std::uint8_t* buffer);
  // Reads the record at `address` into `buffer` (RecordSize() bytes) and
  // returns true when it is a live record of this table; otherwise returns
  // false and leaves `buffer` unchanged. keepCopy makes it the before image.
  bool ReadRecord(TUdbAddress address, std::uint8_t* buffer, bool keepCopy);
  // Writes changed blobs into `buffer`, then the record in place.
  void WriteRecord(TUdbAddress address, std::uint8_t* buffer);
  // Releases the record's block (its status then reads 0) and forgets the
  // pending blob values. The caller releases the record's blob chains from
  // its image (BeforeImage() or its own buffer).
  void DeleteRecord(TUdbAddress address);

  const std::vector<std::uint8_t>& BeforeImage() const { return FBeforeImage; }

private:
  void CheckOpen(const char* context) const;
  // Releases the chains `after` has where `before` had none.
  void ReleaseNewChains(const TRecordBuffer& before, const TRecordBuffer& after) noexcept;

  int FRecordSize = 0;
  std::uint32_t FOwnerCheck = 0;
  const TInternalFields* FFields = nullptr;
  TTableHeader* FHeader = nullptr;
  TBlobMgr* FBlobs = nullptr;
  TBaseIOInterface* FStore = nullptr;
  std::vector<std::uint8_t> FBeforeImage;
  std::vector<std::uint8_t> FReadImage;
};

}  // namespace udb
