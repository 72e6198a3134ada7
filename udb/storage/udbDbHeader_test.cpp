/*
 * Checks the encoding of the database and security headers, the CRC checks on them, the creator OS
 * text, and database creation read back through TDiskMgr. The header tests encode a
 * TDatabaseHeader or TSecurityHeader, change single bytes, and check the decoded fields or the CRC
 * result. The creation tests make a real file in a temporary directory with NewDatabase and open
 * it with TDiskMgr. They then check the stored values and the engine errors for a second create, a
 * missing or wrong master key, and flipped header bytes.
 */
#include "udb/storage/udbDbHeader.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include "udb/storage/udbCreate.h"
#include "udb/storage/udbDisk.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::FlipByte;
using testing::NewDatabase;
using testing::ReadBytes;
using testing::TTempDir;

// The name is longer than the 29-character slot, so the round trip keeps only its first 29
// characters. The encoder puts a zero UTF-16 unit right after them, at byte 2 + 2 * 29 = 60.
TEST(DatabaseHeader, EncodeDecodeRoundTripWithCutStrings) {
  TDatabaseHeader h;
  h.DatabaseName = "A name that is much longer than twenty-nine characters";
  h.CreatorOS = "XX:  0.6.8.0  Linux";
  h.CreationDate = 45000.5;
  h.CreatorUser = "jürgen";
  h.DefaultSortOrder = soASCII;
  h.SecurityLevel = 2;
  auto bytes = EncodeDatabaseHeader(h);
  // The leading little-endian word and byte 200 both hold 1 after encoding, although no field of h
  // was set to 1 for them.
  EXPECT_EQ(GetLE16(bytes.data()), 1);
  EXPECT_EQ(bytes[200], 1);
  EXPECT_EQ(GetLE16(bytes.data() + 2 + 2 * 29), 0) << "zero-terminated after 29 characters";
  EXPECT_TRUE(DatabaseHeaderCrcValid(bytes.data()));

  TDatabaseHeader back = DecodeDatabaseHeader(bytes.data());
  EXPECT_EQ(back.DatabaseName, h.DatabaseName.substr(0, 29));
  // A non-ASCII user name comes back as the same UTF-8 text, so the encode and decode steps
  // convert it both ways without loss.
  EXPECT_EQ(back.CreatorUser, "jürgen");
  // FormatVersion was never set on h, yet the decoded header carries this fixed text.
  EXPECT_EQ(back.FormatVersion, "1.43.02");
  EXPECT_EQ(back.CreationDate, 45000.5);
  EXPECT_EQ(back.DefaultSortOrder, soASCII);
  EXPECT_EQ(back.SecurityLevel, 2u);
}

// The name slot starts at byte 2 and spans 62 bytes, which is 31 UTF-16 units. Decoding stops at
// the first zero unit or at the end of the slot. A broken surrogate becomes U+FFFD, and a valid
// pair becomes one four-byte UTF-8 character.
TEST(DatabaseHeader, NameSlotReadsUtf16UpToTheFirstZeroUnit) {
  struct TCase {
    const char* Name;
    std::vector<std::uint16_t> Units;
    std::string Expected;
  };
  const std::string fffd = "\xEF\xBF\xBD";  // U+FFFD
  const TCase cases[] = {
      {"surrogate pair", {'a', 0xD83D, 0xDE00, 0, 'z'}, "a\xF0\x9F\x98\x80"},
      {"high surrogate before the terminator", {'a', 0xD800, 0}, "a" + fffd},
      {"lone low surrogate", {0xDC00, 'b'}, fffd + "b"},
      {"units after the terminator", {'x', 0, 'y'}, "x"},
      {"a full slot without terminator", std::vector<std::uint16_t>(31, 'q'), std::string(31, 'q')},
  };
  // 62 bytes hold 31 units, so the last case fills the slot with no terminator and decodes to 31
  // characters, two more than the encoder ever writes.
  constexpr int kNameAt = 2, kNameSlotBytes = 62;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto bytes = EncodeDatabaseHeader(TDatabaseHeader{});
    // The whole slot is cleared first, so every unit a case does not write reads as a terminator.
    std::fill(bytes.begin() + kNameAt, bytes.begin() + kNameAt + kNameSlotBytes, 0);
    for (std::size_t i = 0; i < c.Units.size(); ++i)
      PutLE16(bytes.data() + kNameAt + 2 * i, c.Units[i]);
    EXPECT_EQ(DecodeDatabaseHeader(bytes.data()).DatabaseName, c.Expected);
  }
}

// The stored CRC at byte 250 is Crc32 over 510 bytes: the bytes 0 to 255, then the encoded header
// with its CRC field zeroed. So the CRC depends on this fixed prefix as well as on the header
// itself.
TEST(DatabaseHeader, CrcCoversTheNumberPrefixAndEveryByte) {
  auto bytes = EncodeDatabaseHeader(TDatabaseHeader{});
  std::vector<std::uint8_t> buffer(510);
  for (int i = 0; i < 256; ++i) buffer[i] = static_cast<std::uint8_t>(i);
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + 256);
  PutLE32(buffer.data() + 256 + 250, 0);
  EXPECT_EQ(GetLE32(bytes.data() + 250), Crc32(buffer.data(), buffer.size()));

  // Offsets 0, 100 and 249 lie before the CRC field at 250..253, and 252 lies inside it. A single
  // flipped bit anywhere, even in the CRC itself, must fail the check.
  for (int offset : {0, 100, 249, 252}) {
    SCOPED_TRACE(offset);
    auto damaged = bytes;
    damaged[offset] ^= 0x01;
    EXPECT_FALSE(DatabaseHeaderCrcValid(damaged.data()));
  }
}

// The digest is stored as little-endian 32-bit words from byte 16. Byte 20 lies in the second
// word, so flipping it shows that the security header CRC covers the digest.
TEST(SecurityHeader, DigestIsLittleEndianShaWordsAndCrcChecksIt) {
  TSecurityHeader h;
  h.MasterKeyDigest = MasterKeyDigest("abc");
  auto bytes = EncodeSecurityHeader(h);
  EXPECT_EQ(GetLE32(bytes.data() + 16), 0xA9993E36u);  // SHA-1("abc"), first word
  EXPECT_TRUE(SecurityHeaderCrcValid(bytes.data()));
  bytes[20] ^= 0x80;
  EXPECT_FALSE(SecurityHeaderCrcValid(bytes.data()));
}

TEST(CreatorOS, HasThePlatformPrefixAndFitsTheSlot) {
  std::string text = CreatorOSText();
  // The text must fit the same 29-character slot that the encoder cuts names to.
  EXPECT_LE(text.size(), 29u);
  EXPECT_TRUE(text == "unknown" || text.rfind("XX:  0.", 0) == 0) << text;
}

// The 16384 bytes from offset 4096 must be all zero in a new file. After closing, a second
// CreateEmptyDatabase on the same path must refuse with FileExists rather than overwrite it.
TEST(CreateDatabase, WritesConsistentHeadersAndRefusesToOverwrite) {
  TTempDir dir;
  TCreateDatabaseOptions options;
  options.DatabaseName = "journal";
  options.DefaultSortOrder = soASCII;
  std::string path = NewDatabase(dir, "a.qyd", options);

  TDiskMgr disk;
  disk.Open(path);
  TDatabaseHeader h = disk.ReadDatabaseHeader();
  EXPECT_EQ(h.DatabaseName, "journal");
  EXPECT_EQ(h.DefaultSortOrder, soASCII);
  EXPECT_EQ(h.SecurityLevel, 0u);
  EXPECT_GT(h.CreationDate, 40000);
  EXPECT_EQ(disk.ReadSecurityHeader().MasterKeyDigest, TSha1Words{});
  EXPECT_EQ(ReadBytes(path, 4096, 16384), std::vector<std::uint8_t>(16384, 0)) << "directories";
  disk.Close();

  auto e = CatchEngineError([&] { CreateEmptyDatabase(path, options); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::FileExists);
}

TEST(CreateDatabase, EncryptedDatabaseStoresTheMasterKeyDigest) {
  TTempDir dir;
  TCreateDatabaseOptions options;
  options.SecurityLevel = 1;
  // Security level 1 without a master key is refused with InternalError before any file is used.
  auto e = CatchEngineError([&] { CreateEmptyDatabase(dir.File("nokey.qyd"), options); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);

  options.MasterKey = "open sesame";
  std::string path = NewDatabase(dir, "enc.qyd", options);
  TDiskMgr disk;
  disk.SetMasterKey("open sesame");
  disk.Open(path);
  EXPECT_EQ(disk.ReadDatabaseHeader().SecurityLevel, 1u);
  EXPECT_NO_THROW(disk.CheckMasterKey());
  disk.Close();

  // SetMasterKey refuses while the file is open, hence the Close just above.
  disk.SetMasterKey("wrong");
  disk.Open(path);
  e = CatchEngineError([&] { disk.CheckMasterKey(); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::DataCorruption);
  EXPECT_EQ(e.CustomText(), "The MasterKey is incorrect");
  // CheckMasterKey wipes the stored key on a mismatch, so the wrong key is not kept for later
  // opens.
  EXPECT_EQ(disk.MasterKey(), "") << "a wrong key is forgotten";
}

// Offsets 10 and 251 fall in the database header body and in its CRC field. Offset 768 + 20 falls
// in the security header's digest. The lambda reads the database header first, so for the security
// case that read passes and the second one raises.
TEST(CreateDatabase, FlippedHeaderBytesAreDetected) {
  struct {
    const char* Name;
    std::int64_t Offset;
    int Code;
    const char* Text;
  } cases[] = {
      {"database header", 10, 0x2301, "The database header CRC is incorrect"},
      {"database header CRC", 251, 0x2301, "The database header CRC is incorrect"},
      {"security header", 768 + 20, 0x2103, "The Security Header CRC is incorrect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    std::string path = NewDatabase(dir);
    FlipByte(path, c.Offset);
    TDiskMgr disk;
    disk.Open(path);
    auto e = CatchEngineError([&] {
      disk.ReadDatabaseHeader();
      disk.ReadSecurityHeader();
    });
    EXPECT_EQ(e.ErrorCode(), c.Code);
    EXPECT_EQ(e.CustomText(), c.Text);
  }
}

}  // namespace
}  // namespace udb
