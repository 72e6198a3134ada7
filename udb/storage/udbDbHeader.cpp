/*
 * Converts the database header and the security header between their structs and fixed-layout byte
 * arrays, and reads and writes them at their file offsets. Each encoder writes its CRC last, over
 * the buffer with the CRC field zeroed; each reader checks that CRC before decoding. Strings pass
 * through Utf8ToUtf16 and PutSlot into zero-terminated UTF-16LE slots, and GetSlot turns them back
 * into UTF-8. CreatorOSText and CreatorUserName supply header text at creation.
 * LooksLikeDatabaseFile makes a lighter check that skips the CRC.
 */
#include "udb/storage/udbDbHeader.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbFile.h"

namespace udb {

namespace {

// Byte offsets of the database header fields, as laid out in the header file.
constexpr int kHeaderKind = 0;
constexpr int kDatabaseName = 2;
constexpr int kCreatorOS = 64;
constexpr int kCreationDate = 126;
constexpr int kCreatorUser = 134;
constexpr int kDefaultSortOrder = 200;
constexpr int kFormatVersion = 204;
constexpr int kSecurityLevel = 246;
constexpr int kHeaderCRC = 250;
constexpr int kNameSlot = 62;     // 31 UTF-16 units: 29 characters, terminator, spare
constexpr int kNameMaxChars = 29;
constexpr int kVersionSlot = 42;  // 21 units
constexpr int kVersionMaxChars = 19;

// Byte offsets inside the 40-byte security header: the digest words start at 16 and the CRC at 36.
constexpr int kSecDigest = 16;
constexpr int kSecCRC = 36;

// Decodes UTF-8 by its lead byte (1 to 4 bytes) and emits UTF-16, splitting code points above
// 0xFFFF into a surrogate pair. For example, U+1F600 gives cp 0xF600 after the subtraction, then
// 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00. A bad lead byte or a missing continuation byte
// yields U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { cp = 0xFFFD; extra = 0; }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      // On a bad continuation byte, i is not advanced, so that byte is read again as the next lead
      // byte.
      if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) { cp = 0xFFFD; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      // A value above 0x10FFFF, which a 4-byte sequence can produce, also becomes U+FFFD.
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

// Writes `text` as UTF-16LE into a zeroed slot, at most maxChars units, never
// splitting a surrogate pair.
void PutSlot(std::uint8_t* slot, int slotBytes, int maxChars, const std::string& text) {
  // Zeroing the whole slot first supplies the terminator: a 62-byte slot holds 31 units and at
  // most 29 are written, so at least two zero units follow.
  std::memset(slot, 0, static_cast<std::size_t>(slotBytes));
  std::u16string u = Utf8ToUtf16(text);
  std::size_t n = std::min<std::size_t>(u.size(), static_cast<std::size_t>(maxChars));
  // If the cut falls between a high and a low surrogate, the high one is dropped too. For example,
  // 28 plain characters plus an emoji make 30 units; n is cut to 29, then to 28.
  if (n > 0 && n < u.size() && u[n - 1] >= 0xD800 && u[n - 1] < 0xDC00) --n;
  for (std::size_t i = 0; i < n; ++i) PutLE16(slot + 2 * i, u[i]);
}

// The text of a slot: its UTF-16LE units up to the first zero unit.
std::string GetSlot(const std::uint8_t* slot, int slotBytes) {
  int units = 0;
  while (units < slotBytes / 2 && GetLE16(slot + 2 * units) != 0) ++units;
  return base::Utf16LEToUtf8(slot, 2 * static_cast<std::size_t>(units));
}

}  // namespace

bool ParseFormatVersion(const std::string& text, int& major, int& minor, int& diskFormat) {
  char tail = 0;
  // The %c matches only if text follows the third number, so a result of exactly 3 rejects
  // trailing characters. "1.43.02" gives 1, 43 and 2, while "1.43.02x" and "1.43" both give false.
  return std::sscanf(text.c_str(), "%d.%d.%d%c", &major, &minor, &diskFormat, &tail) == 3;
}

// The CRC is computed over a copy with the CRC field zeroed, so the stored value never feeds into
// itself, and the encoder and the validity check agree.
std::uint32_t ComputeDatabaseHeaderCrc(const std::uint8_t* bytes) {
  std::array<std::uint8_t, UdbDatabaseHeaderSize> copy;
  std::memcpy(copy.data(), bytes, copy.size());
  PutLE32(copy.data() + kHeaderCRC, 0);
  return UdbHeaderCrc(copy.data(), copy.size());
}

bool DatabaseHeaderCrcValid(const std::uint8_t* bytes) {
  return GetLE32(bytes + kHeaderCRC) == ComputeDatabaseHeaderCrc(bytes);
}

std::array<std::uint8_t, UdbDatabaseHeaderSize> EncodeDatabaseHeader(const TDatabaseHeader& h) {
  // Zero-initialised, so the reserved bytes and the slot padding are 0.
  std::array<std::uint8_t, UdbDatabaseHeaderSize> b{};
  PutLE16(b.data() + kHeaderKind, h.HeaderKind);
  PutSlot(b.data() + kDatabaseName, kNameSlot, kNameMaxChars, h.DatabaseName);
  PutSlot(b.data() + kCreatorOS, kNameSlot, kNameMaxChars, h.CreatorOS);
  PutLEDouble(b.data() + kCreationDate, h.CreationDate);
  PutSlot(b.data() + kCreatorUser, kNameSlot, kNameMaxChars, h.CreatorUser);
  // Only byte 200 is written; the other three bytes of that field stay 0.
  b[kDefaultSortOrder] = static_cast<std::uint8_t>(h.DefaultSortOrder);
  PutSlot(b.data() + kFormatVersion, kVersionSlot, kVersionMaxChars, h.FormatVersion);
  PutLE32(b.data() + kSecurityLevel, h.SecurityLevel);
  // The CRC goes in last, after every other field is in place.
  PutLE32(b.data() + kHeaderCRC, ComputeDatabaseHeaderCrc(b.data()));
  return b;
}

TDatabaseHeader DecodeDatabaseHeader(const std::uint8_t* b) {
  TDatabaseHeader h;
  h.HeaderKind = GetLE16(b + kHeaderKind);
  h.DatabaseName = GetSlot(b + kDatabaseName, kNameSlot);
  h.CreatorOS = GetSlot(b + kCreatorOS, kNameSlot);
  h.CreationDate = GetLEDouble(b + kCreationDate);
  h.CreatorUser = GetSlot(b + kCreatorUser, kNameSlot);
  h.DefaultSortOrder = static_cast<TSortOrder>(b[kDefaultSortOrder]);
  h.FormatVersion = GetSlot(b + kFormatVersion, kVersionSlot);
  h.SecurityLevel = GetLE32(b + kSecurityLevel);
  h.HeaderCRC = GetLE32(b + kHeaderCRC);
  return h;
}

// Uses the same zero-the-field scheme as the database header, but with Crc32 instead of
// UdbHeaderCrc.
std::uint32_t ComputeSecurityHeaderCrc(const std::uint8_t* bytes) {
  std::array<std::uint8_t, UdbSecurityHeaderSize> copy;
  std::memcpy(copy.data(), bytes, copy.size());
  PutLE32(copy.data() + kSecCRC, 0);
  return Crc32(copy.data(), copy.size());
}

bool SecurityHeaderCrcValid(const std::uint8_t* bytes) {
  return GetLE32(bytes + kSecCRC) == ComputeSecurityHeaderCrc(bytes);
}

std::array<std::uint8_t, UdbSecurityHeaderSize> EncodeSecurityHeader(const TSecurityHeader& h) {
  std::array<std::uint8_t, UdbSecurityHeaderSize> b{};
  std::memcpy(b.data(), h.Reserved.data(), h.Reserved.size());
  // Stores the five digest words at bytes 16 to 35, each little-endian.
  for (int i = 0; i < 5; ++i) PutLE32(b.data() + kSecDigest + 4 * i, h.MasterKeyDigest[i]);
  PutLE32(b.data() + kSecCRC, ComputeSecurityHeaderCrc(b.data()));
  return b;
}

TSecurityHeader DecodeSecurityHeader(const std::uint8_t* b) {
  TSecurityHeader h;
  std::memcpy(h.Reserved.data(), b, h.Reserved.size());
  for (int i = 0; i < 5; ++i) h.MasterKeyDigest[i] = GetLE32(b + kSecDigest + 4 * i);
  h.SecurityCRC = GetLE32(b + kSecCRC);
  return h;
}

TSha1Words MasterKeyDigest(const std::string& masterKey) {
  // Hashes the key's bytes as given, with no change of encoding.
  return Sha1Words(masterKey.data(), masterKey.size());
}

TDatabaseHeader ReadAndCheckDatabaseHeader(TUdbFile& file, const char* context) {
  // The size check comes first, so a short file is refused before any read. The CRC is checked
  // before decoding, and the kind only once the CRC has shown the bytes are intact.
  if (file.FileSize() < static_cast<std::int64_t>(UdbDatabaseHeaderSize))
    UdbRaise(UdbErr::CorruptHeader, context, "The file is too short to hold a database header");
  std::array<std::uint8_t, UdbDatabaseHeaderSize> b;
  file.InternalRead(0, static_cast<std::uint32_t>(b.size()), b.data());
  if (!DatabaseHeaderCrcValid(b.data()))
    UdbRaise(UdbErr::CorruptHeader, context, "The database header CRC is incorrect");
  TDatabaseHeader h = DecodeDatabaseHeader(b.data());
  if (h.HeaderKind != 1) UdbRaiseFmt(UdbErr::CorruptHeader, context, "Unknown header kind %u", h.HeaderKind);
  return h;
}

void WriteDatabaseHeader(TUdbFile& file, const TDatabaseHeader& header) {
  auto b = EncodeDatabaseHeader(header);
  file.InternalWrite(0, static_cast<std::uint32_t>(b.size()), b.data());
}

// Reads the 40 bytes at offset 768 and refuses them unless the stored CRC matches; no field is
// checked beyond that.
TSecurityHeader ReadAndCheckSecurityHeader(TUdbFile& file, const char* context) {
  std::array<std::uint8_t, UdbSecurityHeaderSize> b;
  file.InternalRead(768, static_cast<std::uint32_t>(b.size()), b.data());
  if (!SecurityHeaderCrcValid(b.data()))
    UdbRaise(UdbErr::DataCorruption, context, "The Security Header CRC is incorrect");
  return DecodeSecurityHeader(b.data());
}

void WriteSecurityHeader(TUdbFile& file, const TSecurityHeader& header) {
  auto b = EncodeSecurityHeader(header);
  file.InternalWrite(768, static_cast<std::uint32_t>(b.size()), b.data());
}

std::string CreatorOSText() {
  // The running system does not change under a process: asked once (every
  // database component fills a fresh header with it).
  static const std::string text = []() -> std::string {
    struct utsname u {};
    if (uname(&u) != 0) return "unknown";
    int major = 0, minor = 0, build = 0;
    if (std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build) < 1) return "unknown";
    // Prefix, " platform.major.minor.build ", a blank, then the system name
    // (where another platform puts its service-pack text).
    std::string text = UdbFormat("XX:  %d.%d.%d.%d  %s", 0, major, minor, build, u.sysname);
    // The text must fit a 29-character slot, so the system name at the end is the part cut first.
    if (text.size() > static_cast<std::size_t>(kNameMaxChars)) text.resize(kNameMaxChars);
    return text;
  }();
  return text;
}

std::string CreatorUserName() {
  // A non-empty USER variable wins; otherwise the account name is asked for.
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  return UdbAccountName();
}

bool LooksLikeDatabaseFile(const std::string& path) {
  // Skips the CRC: it checks only for kind 1 in the first two bytes and a format version that
  // parses. A file shorter than 254 bytes fails the read and gives false.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> header(UdbDatabaseHeaderSize, 0);
  if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()))) return false;
  if (GetLE16(header.data()) != 1) return false;
  const TDatabaseHeader decoded = DecodeDatabaseHeader(header.data());
  int major = 0, minor = 0, disk = 0;
  return ParseFormatVersion(decoded.FormatVersion, major, minor, disk);
}

}  // namespace udb
