// Small value types shared across the engine: field types, sort orders,
// encryption levels, table identifiers, usage numbers and transfer flags.
#pragma once

#include <cstdint>
#include <string_view>

namespace udb {

// Field-type codes of the data-access framework; the numbers are stored in
// table definitions (by name) and are part of the record layout rules.
enum TFieldType : int {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
};

// "ftString" for ftString; "ftUnknown" for codes without a name.
std::string_view FieldTypeName(TFieldType type);
// Inverse of FieldTypeName; false when the name is not a field type.
bool FieldTypeFromName(std::string_view name, TFieldType& type);
inline bool IsBlobType(TFieldType t) { return t >= ftBlob && t <= ftFmtMemo; }
// Bytes of a fixed-width value as records and keys store it: 1 ftBoolean;
// 2 ftSmallint, ftWord; 4 ftInteger, ftAutoInc; 8 ftFloat, ftCurrency,
// ftDate, ftTime, ftDateTime. 0 for every other type.
int FixedValueSize(TFieldType type);

enum TSortOrder : int { soANSI = 0, soASCII = 1 };
enum TEncryptionLevel : int { encNone = 0, encWeak = 1, encStrong = 2 };

using TTableId = std::int32_t;    // 0 = global header and map; 1..1000 user; 1024..2023 system
using TUdbAddress = std::int32_t; // byte offset in the file; 0 = none

constexpr int UdbPageSize = 4096;
constexpr int UdbPageShift = 12;

// Usage numbers of pages in the map (owner code = table << 4 | usage).
enum TPageUsage : std::uint16_t {
  puTableHeader = 1,  // table 0: table-header blocks of both header stores
  puMapPage = 2,      // table 0: map pages
  puIndex = 8,
  puRecord = 9,
  puBlob = 10,
};
// What a page of `usage` holds, as one page ("table-header", "map", "index",
// "record", "blob": "a record page") and as a count of contents ("table
// headers", "map pages", "index nodes", "records", "blob blocks"); nullptr
// for a usage without a name.
const char* PageUsageName(TPageUsage usage);
const char* PageUsageContents(TPageUsage usage);

// Transfer flags of block reads and writes.
enum TTransferFlags : std::uint32_t {
  tfCached = 1,    // through the page cache
  tfXor = 2,       // XOR-scrambled pages
  tfBlowfish = 4,  // Blowfish-encrypted pages
};

}  // namespace udb
