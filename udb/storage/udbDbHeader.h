// The database header and the security header at the start of the file.
//
// Database header (254 bytes at offset 0). Strings are UTF-16LE,
// zero-terminated, in fixed slots; a longer value is cut to fit.
//   OFFSET SIZE NAME              MEANING
//   0      2    HeaderKind        always 1
//   2      62   DatabaseName      at most 29 characters
//   64     62   CreatorOS         creating machine's OS text, at most 29 characters
//   126    8    CreationDate      day count (double)
//   134    62   CreatorUser       log-on name of the creator, at most 29 characters
//   196    4    reserved          0
//   200    4    DefaultSortOrder  byte 200: 0 soANSI, 1 soASCII; bytes 201-203 are 0
//   204    42   FormatVersion     at most 19 characters, "1.43.02"
//   246    4    SecurityLevel     0 plain, 1 encrypted, 2+ encrypted with users
//   250    4    HeaderCRC         CRC-32 of bytes 0..255 followed by the 254 header
//                                 bytes with this field zero (UdbHeaderCrc)
//
// Security header (40 bytes at offset 768):
//   OFFSET SIZE NAME              MEANING
//   0      16   reserved
//   16     20   MasterKeyDigest   SHA-1 of the master key's bytes: five 32-bit words
//                                 in SHA-1 order, each little-endian
//   36     4    SecurityCRC       CRC-32 of these 40 bytes with this field zero
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "udb/common/udbCrypto.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TUdbFile;

constexpr std::uint32_t UdbDatabaseHeaderSize = 254;
constexpr std::uint32_t UdbSecurityHeaderSize = 40;
constexpr const char* UdbFormatVersion = "1.43.02";

struct TDatabaseHeader {
  std::uint16_t HeaderKind = 1;
  std::string DatabaseName;  // UTF-8 in memory
  std::string CreatorOS;
  double CreationDate = 0;
  std::string CreatorUser;
  TSortOrder DefaultSortOrder = soANSI;
  std::string FormatVersion = UdbFormatVersion;
  std::uint32_t SecurityLevel = 0;
  std::uint32_t HeaderCRC = 0;  // as read; Encode computes it
};

struct TSecurityHeader {
  std::array<std::uint8_t, 16> Reserved{};
  TSha1Words MasterKeyDigest{};
  std::uint32_t SecurityCRC = 0;
};

// Format version "major.minor.disk" split into numbers; false when malformed.
bool ParseFormatVersion(const std::string& text, int& major, int& minor, int& diskFormat);

// Encodes the header and stores its CRC (also into header.HeaderCRC when non-const use is needed).
std::array<std::uint8_t, UdbDatabaseHeaderSize> EncodeDatabaseHeader(const TDatabaseHeader& header);
TDatabaseHeader DecodeDatabaseHeader(const std::uint8_t* bytes);
std::uint32_t ComputeDatabaseHeaderCrc(const std::uint8_t* bytes);
bool DatabaseHeaderCrcValid(const std::uint8_t* bytes);
// Whether the file at `path` begins with a database header (kind 1 and a
// readable format version): tells a damaged database from a file of
// something else. False when it cannot be read.
bool LooksLikeDatabaseFile(const std::string& path);

std::array<std::uint8_t, UdbSecurityHeaderSize> EncodeSecurityHeader(const TSecurityHeader& header);
TSecurityHeader DecodeSecurityHeader(const std::uint8_t* bytes);
std::uint32_t ComputeSecurityHeaderCrc(const std::uint8_t* bytes);
bool SecurityHeaderCrcValid(const std::uint8_t* bytes);

// SHA-1 words of the master key's bytes (UTF-8).
TSha1Words MasterKeyDigest(const std::string& masterKey);

// Reads the database header at offset 0 of an open file and checks its CRC and
// kind: a file too short or a mismatch raises 0x2301 ("Corrupt Header") under `context`.
TDatabaseHeader ReadAndCheckDatabaseHeader(TUdbFile& file, const char* context);
void WriteDatabaseHeader(TUdbFile& file, const TDatabaseHeader& header);
// Reads the security header; a CRC mismatch raises 0x2103 under `context`
// ("The Security Header CRC is incorrect").
TSecurityHeader ReadAndCheckSecurityHeader(TUdbFile& file, const char* context);
void WriteSecurityHeader(TUdbFile& file, const TSecurityHeader& header);

// "XX:  0.6.8.0  Linux" style text of this machine (cut to 29 characters),
// "unknown" when the version cannot be read.
std::string CreatorOSText();
// Log-on name of the current user, "" when unknown.
std::string CreatorUserName();

}  // namespace udb
