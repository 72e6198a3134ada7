/*
 * Maps field-type codes to and from their names through one name table indexed by the code. It
 * maps page usages to a one-page wording and a count wording through a small table searched
 * linearly. FixedValueSize gives the stored width of the fixed-width types.
 */
#include "udb/common/udbTypes.h"

#include <array>

namespace udb {

namespace {
// The position in this array is the TFieldType code: entry i names code i. FieldTypeFromName casts
// the index back to a code, so the order must match the enum exactly.
constexpr std::array<std::string_view, 19> kFieldTypeNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord",    "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD",   "ftDate",     "ftTime",    "ftDateTime", "ftBytes",  "ftVarBytes",
    "ftAutoInc", "ftBlob",   "ftMemo",     "ftGraphic", "ftFmtMemo"};

struct TPageUsageText {
  TPageUsage Usage;
  const char* Name;
  const char* Contents;
};
// Only these five usages have text; any other usage value makes both PageUsageName and
// PageUsageContents return nullptr.
constexpr TPageUsageText kPageUsageTexts[] = {
    {puTableHeader, "table-header", "table headers"},
    {puMapPage, "map", "map pages"},
    {puIndex, "index", "index nodes"},
    {puRecord, "record", "records"},
    {puBlob, "blob", "blob blocks"},
};

const TPageUsageText* FindPageUsageText(TPageUsage usage) {
  for (const TPageUsageText& t : kPageUsageTexts)
    if (t.Usage == usage) return &t;
  return nullptr;
}
}  // namespace

std::string_view FieldTypeName(TFieldType type) {
  int i = static_cast<int>(type);
  // A negative code, or one of 19 and above, falls back to "ftUnknown" instead of indexing past
  // the array.
  if (i < 0 || i >= static_cast<int>(kFieldTypeNames.size())) return "ftUnknown";
  return kFieldTypeNames[i];
}

bool FieldTypeFromName(std::string_view name, TFieldType& type) {
  // The comparison is exact and case-sensitive. When nothing matches, `type` is left as the caller
  // passed it.
  for (std::size_t i = 0; i < kFieldTypeNames.size(); ++i) {
    if (kFieldTypeNames[i] == name) {
      type = static_cast<TFieldType>(i);
      return true;
    }
  }
  return false;
}

const char* PageUsageName(TPageUsage usage) {
  const TPageUsageText* t = FindPageUsageText(usage);
  return t ? t->Name : nullptr;
}

const char* PageUsageContents(TPageUsage usage) {
  const TPageUsageText* t = FindPageUsageText(usage);
  return t ? t->Contents : nullptr;
}

int FixedValueSize(TFieldType type) {
  switch (type) {
    case ftBoolean: return 1;
    case ftSmallint:
    case ftWord: return 2;
    case ftInteger:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime: return 8;
    // Strings, BCD, byte arrays, ftUnknown and every blob type have no fixed width here, so they
    // get 0.
    default: return 0;
  }
}

}  // namespace udb
