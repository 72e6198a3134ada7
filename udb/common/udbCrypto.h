// Checksums, digests and page transforms used by the file format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace udb {

// Reflected CRC-32 (polynomial 0xEDB88320, initial 0xFFFFFFFF, final complement),
// the common zlib CRC.
std::uint32_t Crc32(const void* data, std::size_t length);

// CRC of a header block: CRC-32 of the 256 bytes 0,1,...,255 followed by `data`.
// The caller zeroes the CRC field inside `data` first.
std::uint32_t UdbHeaderCrc(const void* data, std::size_t length);

// SHA-1 digest as the five 32-bit words in the order SHA-1 produces them (the
// final state H0..H4: word k is digest bytes 4k..4k+3 read big-endian).
using TSha1Words = std::array<std::uint32_t, 5>;
TSha1Words Sha1Words(const void* data, std::size_t length);
inline TSha1Words Sha1Words(std::string_view bytes) { return Sha1Words(bytes.data(), bytes.size()); }

// Blowfish keys have 1 to 56 bytes (448 bits).
constexpr std::size_t BlowfishMaxKeyBytes = 56;
// The master key of a database is the key of its page cipher.
constexpr std::size_t UdbMaxMasterKeyLength = BlowfishMaxKeyBytes;

// Blowfish with the published initial tables (P-array and S-boxes from the
// digits of pi). Key: 1..56 bytes.
class TBlowfish {
public:
  TBlowfish() = default;
  TBlowfish(const TBlowfish&) = default;
  TBlowfish& operator=(const TBlowfish&) = default;
  // The key schedule is derived from the key: it is wiped, not just dropped.
  ~TBlowfish() { Clear(); }
  // Returns false (and leaves the schedule unchanged) for a key of 0 or more than 56 bytes.
  bool SetKey(const void* key, std::size_t length);
  bool HasKey() const { return FHasKey; }
  // Wipes the key schedule; HasKey() is false afterwards.
  void Clear() noexcept;
  void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  // Four independent blocks at once (what EncryptBlock does to each pair).
  void EncryptBlocks4(std::uint32_t left[4], std::uint32_t right[4]) const;
  // 8 bytes in big-endian word order (the byte order of the published test vectors).
  void EncryptBytes(const std::uint8_t in[8], std::uint8_t out[8]) const;
  void DecryptBytes(const std::uint8_t in[8], std::uint8_t out[8]) const;

private:
  // The key schedule of `key` (SetKey's checks done).
  bool ComputeSchedule(const void* key, std::size_t length);
  std::uint32_t F(std::uint32_t x) const;
  std::array<std::uint32_t, 18> FP{};
  std::array<std::array<std::uint32_t, 256>, 4> FS{};
  bool FHasKey = false;
};

// Names the one key that protects nothing secret: the built-in default key of
// files opened without a master key, which every such connection sets. Its
// schedule is then computed once per process and copied by SetKey (521 block
// encryptions saved per connection). Keys given by users are never kept.
void UdbSetPublicBlowfishKey(std::string_view key);

// Page transform in 8-bit cipher-feedback mode. The initial vector is the
// encryption of eight 0xFF bytes; before each page the feedback register is
// reset to it; for each byte the register is encrypted, the first byte of the
// result is XOR-ed with the byte, and the register shifts left by one byte with
// the cipher-text byte appended.
//
// The register is reset for every call, so each page is enciphered on its own and
// two equal pages give equal cipher text; pages can be read back in any order.
class TBlowfishPageCipher {
public:
  // Returns false (and keeps the previous key) for a key of 0 or more than 56 bytes.
  bool SetKey(const void* key, std::size_t length);
  bool HasKey() const { return FCipher.HasKey(); }
  // Wipes the key schedule and the initial vector.
  void Clear() noexcept;
  // In place. REQUIRES: HasKey() (an assertion failure otherwise).
  void EncryptPage(std::uint8_t* data, std::size_t length) const;
  void DecryptPage(std::uint8_t* data, std::size_t length) const;

private:
  TBlowfish FCipher;
  std::array<std::uint8_t, 8> FIV{};
};

// XOR page transform (its own inverse): byte i ^= key[j]; j starts at 0 for
// every page and advances by ((tableId & 0x64) | 1) after each byte, wrapping by
// subtracting the key length whenever it reaches it (j stays below keyLength even
// when the step, up to 0x65, exceeds the key length).
// REQUIRES: keyLength > 0 (an assertion failure otherwise).
// Overwrites `length` bytes at `data` with zeros in a way the compiler keeps
// (secrets about to be freed).
void UdbWipeBytes(void* data, std::size_t length) noexcept;
// Overwrites the whole buffer of `secret` (a key, a password) and empties it.
void UdbWipe(std::string& secret) noexcept;

void XorTransform(std::uint8_t* data, std::size_t length, const std::uint8_t* key,
                  std::size_t keyLength, std::int32_t tableId);

}  // namespace udb
