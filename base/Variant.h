// TVariant: the engine's value type.
//
// One of Null, Boolean, Integer (int64), Float (double), String (UTF-8),
// DateTime (a TDateTime day count, kept apart from Float) or Bytes. The As*
// accessors convert where the conversion is meaningful and throw
// EVariantError otherwise:
//
//   to ->      String      Integer       Float        Boolean         DateTime
//   Null       error       error         error        error           error
//   Boolean    True/False  1/0           1/0          itself          error
//   Integer    decimal     itself        converted    != 0            day count
//   Float      FloatToStr  rounded (1)   itself       != 0            day count
//   String     itself      parsed (2)    parsed (3)   true/false or   parsed (4)
//                                                     a number != 0
//   DateTime   (5)         rounded (1)   day count    error           itself
//   Bytes      error       error         error        error           error
//
//   (1) to nearest, halves to even; error when not finite or out of range
//   (2) TryStrToInt, else a float text rounded as in (1)
//   (3) TryStrToFloat (point decimal)
//   (4) TryStrToDateTime with the current FormatSettings, else the ISO forms
//   (5) DateTimeToStr with the current FormatSettings
// AsBytes accepts Bytes and String (the string's bytes).
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/DateTime.h"
#include "base/Errors.h"

namespace base {

using TBytes = std::vector<uint8_t>;

enum class TVarType { Null, Boolean, Integer, Float, String, DateTime, Bytes };

// "Null", "Boolean", "Integer", "Float", "String", "DateTime", "Bytes".
const char* VarTypeName(TVarType type);

class TVariant {
public:
  TVariant() = default;  // Null
  TVariant(bool value) : FValue(value) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  TVariant(T value) : FValue(static_cast<int64_t>(value)) {}
  TVariant(double value) : FValue(value) {}
  TVariant(std::string value) : FValue(std::move(value)) {}
  TVariant(std::string_view value) : FValue(std::string(value)) {}
  TVariant(const char* value) : FValue(std::string(value)) {}
  TVariant(TBytes value) : FValue(std::move(value)) {}
  // TDateTime is a double: a DateTime variant is made explicitly.
  static TVariant FromDateTime(TDateTime value);

  TVarType Type() const { return static_cast<TVarType>(FValue.index()); }
  bool IsNull() const { return Type() == TVarType::Null; }

  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  TBytes AsBytes() const;

  // Same type and same value; Null equals Null. Integer 1 and Float 1.0
  // differ, as do Float 2.0 and DateTime 2.0.
  friend bool operator==(const TVariant& a, const TVariant& b) { return a.FValue == b.FValue; }

  // A one-line form for logs and test output: Null, True, 42, 1.5,
  // 'text' (quoted), 2025-01-02 10:30:00 (ISO date-time, or date alone at
  // midnight), 0x0AFF.
  std::string DebugText() const;

private:
  struct TDateTimeValue {
    TDateTime Value;
    bool operator==(const TDateTimeValue&) const = default;
  };
  // Alternative order = TVarType order.
  using TValue = std::variant<std::monostate, bool, int64_t, double, std::string, TDateTimeValue,
                              TBytes>;

  [[noreturn]] void ConversionError(const char* target) const;

  TValue FValue;
};

std::ostream& operator<<(std::ostream& os, const TVariant& v);

}  // namespace base
