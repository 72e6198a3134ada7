// Test-only helpers shared by the index tests: a heap block store that
// counts its live blocks, a fixed record layout for key fields, and an
// independent ordered model of an index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "udb/index/udbBTree.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbIOInterface.h"

namespace udb::testing_support {

// Heap blocks at made-up, increasing addresses; released blocks are forgotten.
class TTestBlockStore : public TBaseIOInterface {
public:
  TTestBlockStore() : TBaseIOInterface(ikMemory) {}
  void Open() override {}
  void Close() override {}
  void Empty(bool) override { FBlocks.clear(); }
  TUdbAddress AllocateNewAddress(std::uint32_t size, const void* data) override {
    const TUdbAddress a = FNext;
    FNext += 8192;
    std::vector<std::uint8_t>& b = FBlocks[a];
    b.assign(std::max<std::uint32_t>(size, 4096), 0);
    if (data) std::memcpy(b.data(), data, size);
    return a;
  }
  void ReleaseBlock(TUdbAddress address, std::uint32_t) override {
    if (FBlocks.erase(address) != 1) throw std::logic_error("release of unknown block");
  }
  void WriteBlock(TUdbAddress address, std::uint32_t length, const void* data) override {
    auto it = FBlocks.find(address);
    if (it == FBlocks.end()) throw std::logic_error("write to unknown block");
    std::memcpy(it->second.data(), data, length);
  }
  void ReadBlock(TUdbAddress address, std::uint32_t length, void* buffer) override {
    auto it = FBlocks.find(address);
    if (it == FBlocks.end()) throw std::logic_error("read of unknown block");
    std::memcpy(buffer, it->second.data(), length);
  }
  std::size_t LiveBlocks() const { return FBlocks.size(); }
  const std::uint8_t* Block(TUdbAddress a) const { return FBlocks.at(a).data(); }

private:
  std::map<TUdbAddress, std::vector<std::uint8_t>> FBlocks;
  TUdbAddress FNext = 8192;
};

// A key field value of the model: null, an integer, a double or a string.
using TTestValue = std::optional<std::variant<std::int32_t, double, std::string>>;
using TTestKey = std::vector<TTestValue>;

struct TTestKeyFieldDef {
  TFieldType Type = ftInteger;
  int FieldSize = 4;  // strings: maximum bytes + 1
  bool CaseInsensitive = false;
  bool Descending = false;
  bool Hidden = false;
};

// Lays the key fields out as a record would be: null flags from byte 14,
// slots after them (strings: size marker then data).
class TTestRecordLayout {
public:
  explicit TTestRecordLayout(const std::vector<TTestKeyFieldDef>& defs) {
    const int n = static_cast<int>(defs.size());
    int pos = 14 + n;
    for (int i = 0; i < n; ++i) {
      TKeyFieldItem f;
      f.FieldName = "F" + std::to_string(i);
      f.DataType = defs[i].Type;
      f.FieldSize = defs[i].Type == ftString ? defs[i].FieldSize
                    : defs[i].Type == ftInteger ? 4
                                                 : 8;
      f.CaseInsensitive = defs[i].CaseInsensitive;
      f.Descending = defs[i].Descending;
      f.Hidden = defs[i].Hidden;
      f.NullFlagOffset = 14 + i;
      f.PhysicalFieldNo = i;
      f.KeyIndex = i;
      if (f.DataType == ftString) {
        f.IsVariable = true;
        f.SizeMarkerOffset = pos;
        pos += 2;
      }
      f.RecBufOffset = pos;
      pos += f.FieldSize;
      FFields.push_back(f);
    }
    FRecordSize = pos;
  }
  const TKeyFields& Fields() const { return FFields; }
  int RecordSize() const { return FRecordSize; }

  // Null-flag values other than 0/1 (range marks) can be given per field.
  std::vector<std::uint8_t> Record(const TTestKey& key,
                                   const std::vector<std::uint8_t>& flags = {}) const {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(FRecordSize), 0);
    for (std::size_t i = 0; i < FFields.size(); ++i) {
      const TKeyFieldItem& f = FFields[i];
      if (i < flags.size() && flags[i] != RecFlagValue) {
        rec[f.NullFlagOffset] = flags[i];
        continue;
      }
      if (i >= key.size() || !key[i]) continue;
      rec[f.NullFlagOffset] = 1;
      std::uint8_t* slot = rec.data() + f.RecBufOffset;
      if (auto* s = std::get_if<std::string>(&*key[i])) {
        PutLE16(rec.data() + f.SizeMarkerOffset, static_cast<std::uint16_t>(s->size()));
        std::memcpy(slot, s->data(), s->size());
      } else if (auto* v = std::get_if<std::int32_t>(&*key[i])) {
        PutLE32(slot, static_cast<std::uint32_t>(*v));
      } else {
        PutLEDouble(slot, std::get<double>(*key[i]));
      }
    }
    return rec;
  }

private:
  TKeyFields FFields;
  int FRecordSize = 0;
};

// Independent ordering of model keys: nulls first, per-field direction,
// strings through the table's string comparison.
inline int ModelCompare(const std::vector<TTestKeyFieldDef>& defs, TUdbCompareFunc cmp,
                        const TTestKey& a, const TTestKey& b, int fieldCount = 0) {
  const int n = fieldCount <= 0 ? static_cast<int>(defs.size()) : fieldCount;
  for (int i = 0; i < n; ++i) {
    int r;
    if (!a[i] || !b[i]) {
      r = (a[i] ? 1 : 0) - (b[i] ? 1 : 0);
    } else if (auto* s = std::get_if<std::string>(&*a[i])) {
      r = cmp(*s, std::get<std::string>(*b[i]), defs[i].CaseInsensitive);
    } else if (auto* v = std::get_if<std::int32_t>(&*a[i])) {
      const std::int32_t w = std::get<std::int32_t>(*b[i]);
      r = *v < w ? -1 : (*v > w ? 1 : 0);
    } else {
      const double x = std::get<double>(*a[i]), y = std::get<double>(*b[i]);
      r = x < y ? -1 : (x > y ? 1 : 0);
    }
    if (defs[i].Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

struct TModelEntry {
  TTestKey Key;
  TUdbAddress Address;
};

}  // namespace udb::testing_support
