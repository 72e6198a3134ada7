// Little-endian integer access for on-disk structures.
//
// Every number in a database file is little-endian. Structures are never
// memcpy'd as C++ structs: fields are read and written one by one through
// these helpers, at the offsets documented beside each layout.
#pragma once

#include <cstdint>
#include <cstring>

namespace udb {

inline std::uint16_t GetLE16(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t GetLE32(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
         (std::uint32_t(b[3]) << 24);
}

inline std::uint64_t GetLE64(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::uint64_t(GetLE32(b)) | (std::uint64_t(GetLE32(b + 4)) << 32);
}

inline void PutLE16(void* p, std::uint16_t v) {
  auto* b = static_cast<std::uint8_t*>(p);
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLE32(void* p, std::uint32_t v) {
  auto* b = static_cast<std::uint8_t*>(p);
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
  b[2] = static_cast<std::uint8_t>(v >> 16);
  b[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutLE64(void* p, std::uint64_t v) {
  auto* b = static_cast<std::uint8_t*>(p);
  PutLE32(b, static_cast<std::uint32_t>(v));
  PutLE32(b + 4, static_cast<std::uint32_t>(v >> 32));
}

// IEEE-754 double stored as its 64-bit pattern, little-endian.
inline double GetLEDouble(const void* p) {
  std::uint64_t bits = GetLE64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void PutLEDouble(void* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutLE64(p, bits);
}

}  // namespace udb
