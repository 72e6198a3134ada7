// The engine side of the dataset components: one opened table (a
// TTableSession) and the record-image field conversions, behind an interface
// that includes neither the framework's dataset header nor the engine's record
// view (the two both name a "TRecordBuffer" in this namespace).
//
// Field values cross in the framework's native byte forms (dbFields.h):
// strings as UTF-8 without terminator, integers and doubles in host order,
// dates, times and date-times as double day counts, bytes as they are. Blob
// fields are read through ReadStoredBlob / the pending values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "udb/common/udbCollation.h"
#include "udb/index/udbIndexManager.h"
#include "udb/table/udbTableDef.h"

namespace udb {

class TBlockReadWindow;
class TDiskMgr;
class TTableSession;

class TUdbEngineTable {
public:
  TUdbEngineTable();
  ~TUdbEngineTable();
  TUdbEngineTable(const TUdbEngineTable&) = delete;
  TUdbEngineTable& operator=(const TUdbEngineTable&) = delete;

  // See TTableSession::Open / Close.
  void Open(TTableDef& def, TDiskMgr* disk, bool readOnly);
  void Close() noexcept;
  bool IsOpen() const;
  int RecordSize() const;
  TDiskMgr* Disk() const;
  TIndexManager& Indexes();
  TTableSession& Session() { return *FSession; }

  // Access bracket; Changed() is true when the table was changed by anyone
  // else since the previous outermost bracket.
  class TBracket {
  public:
    TBracket(TUdbEngineTable& table, bool write);
    ~TBracket();
    void End();
    bool Changed() const { return FChanged; }
    TBracket(const TBracket&) = delete;
    TBracket& operator=(const TBracket&) = delete;

  private:
    TUdbEngineTable& FTable;
    bool FChanged = false;
    bool FEnded = false;
  };

  // Records (each in its own bracket, nested in the caller's).
  bool ReadRecord(TUdbAddress address, std::uint8_t* image);
  TUdbAddress InsertRecord(std::uint8_t* image);
  void UpdateRecord(TUdbAddress address, const std::uint8_t* editImage, std::uint8_t* image);
  bool DeleteRecord(TUdbAddress address, const std::uint8_t* image);
  void BuildKey(TIndexItem& item, const std::uint8_t* image, TIndexKey& key);
  void LockRecord(TUdbAddress address);
  void UnlockRecord(TUdbAddress address);

  // Pending blob values of the record being edited (by field address).
  void ResetBlobs();
  // The pending value, or nullptr when the field has none.
  const std::vector<std::uint8_t>* PendingBlob(int fieldIndex);
  void SetPendingBlob(int fieldIndex, std::vector<std::uint8_t> value);
  // The stored value of a blob field of `image` (empty for null). A chain
  // whose length differs from the slot's raises 0x2185.
  // With `window` (from BlobReadWindow), the chain's blocks are read
  // through it.
  std::vector<std::uint8_t> ReadStoredBlob(const TInternalFieldItem& field, const std::uint8_t* image,
                                           TBlockReadWindow* window = nullptr);
  // A read window over the table's blob store (nullptr when the table has
  // none). Good for the current access bracket only.
  std::unique_ptr<TBlockReadWindow> BlobReadWindow(std::uint32_t capacityBytes);

  // ---- record image conversions (recordSize bytes of image)
  // Blob: whether the slot holds a value. Others: false for null (or an open
  // range flag), else `data` in the native form.
  static bool GetNative(const TInternalFieldItem& field, const std::uint8_t* image, int recordSize,
                        std::vector<std::uint8_t>& data);
  // nullptr writes null. A string longer than field size - 1 bytes, or data
  // too short for the type, raises 0x2185 "Field data length is out of range".
  // REQUIRES: not a blob field.
  static void SetNative(const TInternalFieldItem& field, std::uint8_t* image, int recordSize,
                        const std::vector<std::uint8_t>* data);
  // The value as a variant (null for null); REQUIRES: not a blob field.
  static base::TVariant GetVariant(const TInternalFieldItem& field, const std::uint8_t* image, int recordSize);
  static std::uint32_t BlobLength(const TInternalFieldItem& field, const std::uint8_t* image, int recordSize);
  // Whether the field equals `value` (Null matches null). Strings compare
  // exactly, or with `compare` ignoring case when caseInsensitive.
  static bool ValueEquals(const TInternalFieldItem& field, const std::uint8_t* image, int recordSize,
                          const base::TVariant& value, bool caseInsensitive, TUdbCompareFunc compare);

private:
  std::unique_ptr<TTableSession> FSession;
};

}  // namespace udb
