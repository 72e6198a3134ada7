/*
 * Implements TVariant's conversions. Each As* accessor switches on Type() and reads the matching
 * std::variant alternative. It then returns a converted value or falls through to ConversionError,
 * which throws EVariantError naming both types. Float, numeric String and DateTime values all
 * reach an integer through RoundToInt64, so they round alike. DebugText builds on AsString but
 * also gives Null, quoted strings, ISO dates and hex bytes a readable form.
 */
#include "base/Variant.h"

#include <cmath>
#include <ostream>

#include "base/FormatSettings.h"
#include "base/StringUtils.h"

namespace base {

namespace {

// Float to int64 rounded to nearest, halves to even; nullopt-like false when
// not representable.
bool RoundToInt64(double value, int64_t& result) {
  // NaN and infinities have no integer value; rejecting them first keeps them away from nearbyint
  // and the range test.
  if (!std::isfinite(value)) return false;
  // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2, 3.5 gives 4,
  // -2.5 gives -2.
  const double rounded = std::nearbyint(value);
  // 2^63 is exactly representable; every double below it converts safely.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
  // Only reached inside that range, so the cast is defined; 1e20 or 1e300 were rejected above
  // while -2^63 itself converts.
  result = static_cast<int64_t>(rounded);
  return true;
}

}  // namespace

const char* VarTypeName(TVarType type) {
  switch (type) {
    case TVarType::Null: return "Null";
    case TVarType::Boolean: return "Boolean";
    case TVarType::Integer: return "Integer";
    case TVarType::Float: return "Float";
    case TVarType::String: return "String";
    case TVarType::DateTime: return "DateTime";
    case TVarType::Bytes: return "Bytes";
  }
  // Reached only for a value outside the enumerators, such as one cast from an out-of-range
  // integer.
  return "Unknown";
}

TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant v;
  // Wrapping the double in TDateTimeValue selects the DateTime alternative; assigning the bare
  // double would make a Float.
  v.FValue = TDateTimeValue{value};
  return v;
}

void TVariant::ConversionError(const char* target) const {
  // The message names the source type through VarTypeName and the requested target type.
  std::string text = "Could not convert variant of type (" + std::string(VarTypeName(Type())) +
                     ") into type (" + target + ")";
  // For a String source the quoted text is appended, e.g. Could not convert variant of type
  // (String) into type (Float): 'abc'.
  if (Type() == TVarType::String) text += ": " + QuotedStr(std::get<std::string>(FValue));
  throw EVariantError(text);
}

std::string TVariant::AsString() const {
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(FValue) ? "True" : "False";
    case TVarType::Integer: return IntToStr(std::get<int64_t>(FValue));
    case TVarType::Float: return FloatToStr(std::get<double>(FValue));
    case TVarType::String: return std::get<std::string>(FValue);
    case TVarType::DateTime:
      try {
        return DateTimeToStr(std::get<TDateTimeValue>(FValue).Value);
      } catch (const EConvertError&) {
        // A day count that DateTimeToStr cannot format leaves the switch and surfaces as
        // EVariantError rather than EConvertError.
        break;
      }
    // Null and Bytes have no string form here.
    default: break;
  }
  // ConversionError is declared [[noreturn]], so each As* method can end with it instead of a
  // return statement.
  ConversionError("String");
}

int64_t TVariant::AsInteger() const {
  int64_t result = 0;
  double parsed;
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(FValue) ? 1 : 0;
    case TVarType::Integer: return std::get<int64_t>(FValue);
    case TVarType::Float:
      if (RoundToInt64(std::get<double>(FValue), result)) return result;
      break;
    case TVarType::String: {
      const std::string& s = std::get<std::string>(FValue);
      // Integer text is tried first so large integers keep full precision; float text such as 1.75
      // then rounds to 2. A 20-digit number fails both paths, overflowing int64 either way.
      if (TryStrToInt(s, result)) return result;
      if (TryStrToFloat(s, parsed) && RoundToInt64(parsed, result)) return result;
      break;
    }
    case TVarType::DateTime:
      // The day count rounds like a Float: 10:30 is 0.4375 of a day, so that time rounds down to
      // the bare day number.
      if (RoundToInt64(std::get<TDateTimeValue>(FValue).Value, result)) return result;
      break;
    default: break;
  }
  ConversionError("Integer");
}

double TVariant::AsFloat() const {
  double result;
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(FValue) ? 1.0 : 0.0;
    case TVarType::Integer: return static_cast<double>(std::get<int64_t>(FValue));
    case TVarType::Float: return std::get<double>(FValue);
    case TVarType::String:
      // Only text TryStrToFloat accepts converts; 1.5x or abc fall through to the error.
      if (TryStrToFloat(std::get<std::string>(FValue), result)) return result;
      break;
    // The raw day count, fraction included.
    case TVarType::DateTime: return std::get<TDateTimeValue>(FValue).Value;
    default: break;
  }
  ConversionError("Float");
}

bool TVariant::AsBoolean() const {
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(FValue);
    case TVarType::Integer: return std::get<int64_t>(FValue) != 0;
    case TVarType::Float: return std::get<double>(FValue) != 0.0;
    case TVarType::String: {
      const std::string& s = std::get<std::string>(FValue);
      // Surrounding blanks are ignored and the words compare case-insensitively, so FALSE is
      // false. Other text must be a number, nonzero meaning true, so yes is an error.
      const std::string trimmed = Trim(s);
      if (SameText(trimmed, "true")) return true;
      if (SameText(trimmed, "false")) return false;
      double number;
      if (TryStrToFloat(trimmed, number)) return number != 0.0;
      break;
    }
    default: break;
  }
  ConversionError("Boolean");
}

TDateTime TVariant::AsDateTime() const {
  TDateTime result;
  switch (Type()) {
    // Integer and Float are taken as day counts; Boolean is not convertible.
    case TVarType::Integer: return static_cast<double>(std::get<int64_t>(FValue));
    case TVarType::Float: return std::get<double>(FValue);
    case TVarType::DateTime: return std::get<TDateTimeValue>(FValue).Value;
    case TVarType::String: {
      const std::string s = Trim(std::get<std::string>(FValue));
      // Parsers are tried in order and the first success wins: the current FormatSettings form,
      // then ISO date-time, date alone, time alone. An impossible date like 2/30/2025 fails all
      // four.
      if (TryStrToDateTime(s, result) || TryParseIsoDateTime(s, result) ||
          TryParseIsoDate(s, result) || TryParseIsoTime(s, result))
        return result;
      break;
    }
    default: break;
  }
  ConversionError("DateTime");
}

TBytes TVariant::AsBytes() const {
  switch (Type()) {
    case TVarType::Bytes: return std::get<TBytes>(FValue);
    case TVarType::String: {
      const std::string& s = std::get<std::string>(FValue);
      // The string's bytes are copied unchanged, with no encoding step.
      return TBytes(s.begin(), s.end());
    }
    default: break;
  }
  ConversionError("Bytes");
}

std::string TVariant::DebugText() const {
  switch (Type()) {
    // Handled here because AsString throws for Null.
    case TVarType::Null: return "Null";
    case TVarType::String: return QuotedStr(std::get<std::string>(FValue));
    case TVarType::DateTime: {
      const TDateTime dt = std::get<TDateTimeValue>(FValue).Value;
      try {
        // A day count with no time part prints as the date alone; values the formatters reject
        // fall back to the raw number inside DateTime(...).
        return TimeOf(dt) == 0 ? FormatIsoDate(dt) : FormatIsoDateTime(dt);
      } catch (const EConvertError&) {
        return "DateTime(" + FloatToStr(dt) + ")";
      }
    }
    case TVarType::Bytes: {
      static constexpr char Hex[] = "0123456789ABCDEF";
      std::string out = "0x";
      // Two upper-case hex digits per byte, high nibble first: {0x0A, 0xFF} gives 0x0AFF, and an
      // empty value gives just 0x.
      for (uint8_t b : std::get<TBytes>(FValue)) {
        out += Hex[b >> 4];
        out += Hex[b & 0x0F];
      }
      return out;
    }
    // Boolean, Integer and Float print as AsString does.
    default: return AsString();
  }
}

std::ostream& operator<<(std::ostream& os, const TVariant& v) { return os << v.DebugText(); }

}  // namespace base
