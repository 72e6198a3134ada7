#include "udb/common/udbTypes.h"

#include <array>

namespace udb {

namespace {
constexpr std::array<std::string_view, 19> kFieldTypeNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord",    "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD",   "ftDate",     "ftTime",    "ftDateTime", "ftBytes",  "ftVarBytes",
    "ftAutoInc", "ftBlob",   "ftMemo",     "ftGraphic", "ftFmtMemo"};
}

std::string_view FieldTypeName(TFieldType type) {
  int i = static_cast<int>(type);
  if (i < 0 || i >= static_cast<int>(kFieldTypeNames.size())) return "ftUnknown";
  return kFieldTypeNames[i];
}

bool FieldTypeFromName(std::string_view name, TFieldType& type) {
  for (std::size_t i = 0; i < kFieldTypeNames.size(); ++i) {
    if (kFieldTypeNames[i] == name) {
      type = static_cast<TFieldType>(i);
      return true;
    }
  }
  return false;
}

}  // namespace udb
