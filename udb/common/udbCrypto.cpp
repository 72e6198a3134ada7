#include "udb/common/udbCrypto.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string.h>  // explicit_bzero

#include "udb/common/udbBlowfishTables.h"
#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbCrypto"

namespace udb {

// ---------------------------------------------------------------------------
// CRC-32 and SHA-1

std::uint32_t Crc32(const void* data, std::size_t length) {
  uLong crc = crc32_z(0L, Z_NULL, 0);
  if (length > 0) crc = crc32_z(crc, static_cast<const Bytef*>(data), length);
  return static_cast<std::uint32_t>(crc);
}

std::uint32_t UdbHeaderCrc(const void* data, std::size_t length) {
  // The header CRC is seeded by running it over the 256 byte values 0..255 first.
  static const auto kPrefix = [] {
    std::array<Bytef, 256> bytes{};
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<Bytef>(i);
    return bytes;
  }();
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, kPrefix.data(), kPrefix.size());
  if (length > 0) crc = crc32_z(crc, static_cast<const Bytef*>(data), length);
  return static_cast<std::uint32_t>(crc);
}

TSha1Words Sha1Words(const void* data, std::size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  static const unsigned char kEmpty = 0;
  const void* input = length > 0 ? data : &kEmpty;
  if (EVP_Digest(input, length, digest, &digestLength, EVP_sha1(), nullptr) != 1 ||
      digestLength != 20)
    UdbAssertFailed("SHA-1 digest could not be computed", UDB_UNIT, __LINE__);
  TSha1Words words{};
  for (int k = 0; k < 5; ++k)
    words[k] = (std::uint32_t{digest[4 * k]} << 24) | (std::uint32_t{digest[4 * k + 1]} << 16) |
               (std::uint32_t{digest[4 * k + 2]} << 8) | std::uint32_t{digest[4 * k + 3]};
  return words;
}

// ---------------------------------------------------------------------------
// Blowfish

namespace {
constexpr int kRounds = 16;

std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
}  // namespace

std::uint32_t TBlowfish::F(std::uint32_t x) const {
  return ((FS[0][x >> 24] + FS[1][(x >> 16) & 0xFF]) ^ FS[2][(x >> 8) & 0xFF]) + FS[3][x & 0xFF];
}

void TBlowfish::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < kRounds; i += 2) {
    l ^= FP[i];
    r ^= F(l);
    r ^= FP[i + 1];
    l ^= F(r);
  }
  l ^= FP[16];
  r ^= FP[17];
  // The halves leave swapped.
  left = r;
  right = l;
}

void TBlowfish::EncryptBlocks4(std::uint32_t left[4], std::uint32_t right[4]) const {
  std::uint32_t l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
  std::uint32_t r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
  for (int i = 0; i < kRounds; i += 2) {
    const std::uint32_t p0 = FP[i], p1 = FP[i + 1];
    l0 ^= p0; l1 ^= p0; l2 ^= p0; l3 ^= p0;
    r0 ^= F(l0) ^ p1; r1 ^= F(l1) ^ p1; r2 ^= F(l2) ^ p1; r3 ^= F(l3) ^ p1;
    l0 ^= F(r0); l1 ^= F(r1); l2 ^= F(r2); l3 ^= F(r3);
  }
  const std::uint32_t p16 = FP[16], p17 = FP[17];
  // The halves leave swapped, as in EncryptBlock.
  left[0] = r0 ^ p17; left[1] = r1 ^ p17; left[2] = r2 ^ p17; left[3] = r3 ^ p17;
  right[0] = l0 ^ p16; right[1] = l1 ^ p16; right[2] = l2 ^ p16; right[3] = l3 ^ p16;
}

void TBlowfish::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (int i = kRounds + 1; i > 1; i -= 2) {
    l ^= FP[i];
    r ^= F(l);
    r ^= FP[i - 1];
    l ^= F(r);
  }
  l ^= FP[1];
  r ^= FP[0];
  left = r;
  right = l;
}

namespace {
// The one key whose schedule may be kept for the process (see
// UdbSetPublicBlowfishKey), and that schedule once computed.
struct TPublicSchedule {
  std::mutex Guard;
  std::string Key;
  std::unique_ptr<TBlowfish> Schedule;
};
TPublicSchedule& PublicSchedule() {
  static TPublicSchedule known;
  return known;
}
}  // namespace

void UdbSetPublicBlowfishKey(std::string_view key) {
  TPublicSchedule& known = PublicSchedule();
  std::lock_guard<std::mutex> lock(known.Guard);
  if (known.Key == key) return;
  known.Key.assign(key);
  known.Schedule.reset();
}

bool TBlowfish::SetKey(const void* key, std::size_t length) {
  if (key == nullptr || length == 0 || length > BlowfishMaxKeyBytes) return false;
  TPublicSchedule& known = PublicSchedule();
  std::lock_guard<std::mutex> lock(known.Guard);
  const bool isPublic = !known.Key.empty() && known.Key.size() == length &&
                        std::memcmp(known.Key.data(), key, length) == 0;
  if (isPublic && known.Schedule) {
    *this = *known.Schedule;
    return true;
  }
  if (!ComputeSchedule(key, length)) return false;
  if (isPublic) known.Schedule = std::make_unique<TBlowfish>(*this);
  return true;
}

bool TBlowfish::ComputeSchedule(const void* key, std::size_t length) {
  const auto* k = static_cast<const std::uint8_t*>(key);

  // Build the schedule in a scratch copy so that a rejected key changes nothing.
  TBlowfish next;
  std::memcpy(next.FS.data(), kBlowfishInitS, sizeof kBlowfishInitS);
  static_assert(sizeof kBlowfishInitS == sizeof next.FS, "S-box layout");
  // The key, repeated cyclically, is XOR-ed into the P-array 32 bits at a time.
  std::size_t pos = 0;
  for (int i = 0; i < kRounds + 2; ++i) {
    std::uint32_t word = 0;
    for (int b = 0; b < 4; ++b) {
      word = (word << 8) | k[pos];
      pos = (pos + 1) % length;
    }
    next.FP[i] = kBlowfishInitP[i] ^ word;
  }
  // Then the all-zero block is enciphered repeatedly, each result replacing the
  // next two words of P and then of the S-boxes.
  std::uint32_t l = 0, r = 0;
  for (int i = 0; i < kRounds + 2; i += 2) {
    next.EncryptBlock(l, r);
    next.FP[i] = l;
    next.FP[i + 1] = r;
  }
  for (auto& box : next.FS)
    for (std::size_t j = 0; j < box.size(); j += 2) {
      next.EncryptBlock(l, r);
      box[j] = l;
      box[j + 1] = r;
    }
  next.FHasKey = true;
  *this = next;
  return true;
}

void TBlowfish::EncryptBytes(const std::uint8_t in[8], std::uint8_t out[8]) const {
  std::uint32_t l = LoadBE32(in), r = LoadBE32(in + 4);
  EncryptBlock(l, r);
  StoreBE32(out, l);
  StoreBE32(out + 4, r);
}

void TBlowfish::DecryptBytes(const std::uint8_t in[8], std::uint8_t out[8]) const {
  std::uint32_t l = LoadBE32(in), r = LoadBE32(in + 4);
  DecryptBlock(l, r);
  StoreBE32(out, l);
  StoreBE32(out + 4, r);
}

// ---------------------------------------------------------------------------
// Page transforms

void UdbWipeBytes(void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) return;
  explicit_bzero(data, length);
}

void UdbWipe(std::string& secret) noexcept {
  // The whole capacity: a shorter value may have replaced a longer one.
  secret.resize(secret.capacity());
  UdbWipeBytes(secret.data(), secret.size());
  secret.clear();
}

void TBlowfish::Clear() noexcept {
  UdbWipeBytes(FP.data(), sizeof(FP));
  UdbWipeBytes(FS.data(), sizeof(FS));
  FHasKey = false;
}

void TBlowfishPageCipher::Clear() noexcept {
  FCipher.Clear();
  UdbWipeBytes(FIV.data(), FIV.size());
}

bool TBlowfishPageCipher::SetKey(const void* key, std::size_t length) {
  TBlowfish next;
  if (!next.SetKey(key, length)) return false;
  std::array<std::uint8_t, 8> allOnes;
  allOnes.fill(0xFF);
  next.EncryptBytes(allOnes.data(), FIV.data());
  FCipher = next;
  return true;
}

void TBlowfishPageCipher::EncryptPage(std::uint8_t* data, std::size_t length) const {
  UDB_ASSERT(FCipher.HasKey(), "Blowfish page cipher used without a key");
  // The register as two big-endian words; each step shifts the cipher-text
  // byte in from the right. Sequential: every byte feeds the next step.
  std::uint32_t regL = LoadBE32(FIV.data()), regR = LoadBE32(FIV.data() + 4);
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t l = regL, r = regR;
    FCipher.EncryptBlock(l, r);
    const std::uint8_t c = static_cast<std::uint8_t>(data[i] ^ (l >> 24));
    regL = (regL << 8) | (regR >> 24);
    regR = (regR << 8) | c;
    data[i] = c;
  }
}

void TBlowfishPageCipher::DecryptPage(std::uint8_t* data, std::size_t length) const {
  UDB_ASSERT(FCipher.HasKey(), "Blowfish page cipher used without a key");
  // When deciphering, every register is known in advance: the register for
  // byte i is the eight bytes before it in the sequence IV + cipher text. The
  // block encryptions are therefore independent and run four at a time, which
  // keeps the processor's S-box look-ups overlapped. Only the first byte of
  // each encryption is used.
  constexpr std::size_t kLanes = 4;
  constexpr std::size_t kChunk = 512;
  std::array<std::uint8_t, kChunk + 8> window;
  std::memcpy(window.data(), FIV.data(), 8);
  for (std::size_t start = 0; start < length; start += kChunk) {
    const std::size_t n = std::min(kChunk, length - start);
    std::uint8_t* out = data + start;
    std::memcpy(window.data() + 8, out, n);  // cipher text of this chunk
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
      std::uint32_t l[kLanes], r[kLanes];
      for (std::size_t k = 0; k < kLanes; ++k) {
        l[k] = LoadBE32(window.data() + i + k);
        r[k] = LoadBE32(window.data() + i + k + 4);
      }
      FCipher.EncryptBlocks4(l, r);
      for (std::size_t k = 0; k < kLanes; ++k)
        out[i + k] = static_cast<std::uint8_t>(window[i + k + 8] ^ (l[k] >> 24));
    }
    for (; i < n; ++i) {
      std::uint32_t l = LoadBE32(window.data() + i), r = LoadBE32(window.data() + i + 4);
      FCipher.EncryptBlock(l, r);
      out[i] = static_cast<std::uint8_t>(window[i + 8] ^ (l >> 24));
    }
    // The last eight cipher-text bytes of this chunk start the next register.
    std::memmove(window.data(), window.data() + n, 8);
  }
}

void XorTransform(std::uint8_t* data, std::size_t length, const std::uint8_t* key,
                  std::size_t keyLength, std::int32_t tableId) {
  UDB_ASSERT(key != nullptr && keyLength > 0, "XOR page transform used without a key");
  const std::size_t step = static_cast<std::size_t>((tableId & 0x64) | 1);
  std::size_t j = 0;
  for (std::size_t i = 0; i < length; ++i) {
    data[i] ^= key[j];
    j += step;
    while (j >= keyLength) j -= keyLength;
  }
}

}  // namespace udb
