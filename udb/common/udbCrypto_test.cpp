/*
 * Checks the checksum, digest, Blowfish, page-cipher, XOR and wiping code with GoogleTest, mostly
 * against expected values written out here or computed from a simpler model built on TBlowfish
 * alone. The page cipher is compared with a byte-at-a-time CFB-8 loop that uses only EncryptBytes,
 * so its batched deciphering path is checked against a model that shares none of that code. One
 * test changes the process-wide public Blowfish key and empties it again at its end, so the other
 * tests compute their schedules from scratch.
 */
#include "udb/common/udbCrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "udb/common/udbCommon.h"

namespace udb {
namespace {

// Reads two hex digits per byte, so "0A1B" gives {0x0A, 0x1B}; a trailing odd digit is ignored,
// and stoul throws on a non-hex digit.
std::vector<std::uint8_t> Hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Upper-case digits, so the result compares as a plain string with the upper-case expected values
// in the tables.
std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 0xF];
  }
  return s;
}

// ---------------------------------------------------------------------------
// Blowfish

struct BlowfishVector {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// Published Blowfish test vectors (8-byte keys, then the variable-key-length set
// with plaintext FEDCBA9876543210 and keys that are prefixes of one 24-byte key).
const BlowfishVector kBlowfishVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
     "05044B62FA52D080"},
};

// Each key is set on a fresh TBlowfish, so no schedule is carried from one vector to the next;
// decrypting the cipher text back also checks DecryptBlock's reversed P order.
TEST(BlowfishTest, PublishedVectorsEncryptAndDecrypt) {
  for (const auto& v : kBlowfishVectors) {
    SCOPED_TRACE(testing::Message() << "key " << v.Key << " plain " << v.Plain);
    auto key = Hex(v.Key);
    auto plain = Hex(v.Plain);
    TBlowfish bf;
    ASSERT_TRUE(bf.SetKey(key.data(), key.size()));
    std::uint8_t out[8], back[8];
    bf.EncryptBytes(plain.data(), out);
    EXPECT_EQ(ToHex(out, 8), v.Cipher);
    bf.DecryptBytes(out, back);
    EXPECT_EQ(ToHex(back, 8), v.Plain);
  }
}

// The same key and plain text as the fourth vector, given as two words: the cipher-text bytes read
// big-endian must come out as l and r directly.
TEST(BlowfishTest, BlockFormUsesBigEndianWords) {
  auto key = Hex("0123456789ABCDEF");
  TBlowfish bf;
  ASSERT_TRUE(bf.SetKey(key.data(), key.size()));
  std::uint32_t l = 0x11111111, r = 0x11111111;
  bf.EncryptBlock(l, r);
  EXPECT_EQ(l, 0x61F9C380u);
  EXPECT_EQ(r, 0x2281B096u);
  bf.DecryptBlock(l, r);
  EXPECT_EQ(l, 0x11111111u);
  EXPECT_EQ(r, 0x11111111u);
}

// The zero-byte and 57-byte keys fail before any schedule exists (HasKey stays false); after a
// good 8-byte key, the rejected 57-byte one must leave that schedule in place.
TEST(BlowfishTest, RejectsEmptyAndOverlongKeysKeepingTheSchedule) {
  TBlowfish bf;
  std::uint8_t key[57] = {};
  EXPECT_FALSE(bf.SetKey(key, 0));
  EXPECT_FALSE(bf.SetKey(key, 57));
  EXPECT_FALSE(bf.HasKey());
  EXPECT_TRUE(bf.SetKey(key, 56));
  EXPECT_TRUE(bf.SetKey(key, 8));
  EXPECT_FALSE(bf.SetKey(key, 57));
  ASSERT_TRUE(bf.HasKey());
  std::uint8_t zero[8] = {}, out[8];
  bf.EncryptBytes(zero, out);
  // An all-zero key with an all-zero block, which is the first vector.
  EXPECT_EQ(ToHex(out, 8), "4EF997456198DD78");  // still the 8-zero-byte key
}

// Round 0 computes the schedule and keeps it because the key matches the public one; round 1
// copies the kept schedule. The other key has the same length and differs only in its last byte,
// so it must fail the memcmp and get its own schedule.
TEST(BlowfishTest, TheKeptScheduleOfThePublicKeyEncryptsAsAComputedOne) {
  // Each published vector's key made the public one in turn, set twice (the
  // second time from the kept schedule), and a key of the same length that is
  // not the public one set in between: every cipher text stays the published.
  for (const auto& v : kBlowfishVectors) {
    SCOPED_TRACE(testing::Message() << "key " << v.Key);
    auto key = Hex(v.Key);
    auto plain = Hex(v.Plain);
    UdbSetPublicBlowfishKey(std::string(key.begin(), key.end()));
    for (int round = 0; round < 2; ++round) {
      TBlowfish bf;
      ASSERT_TRUE(bf.SetKey(key.data(), key.size()));
      std::uint8_t out[8];
      bf.EncryptBytes(plain.data(), out);
      EXPECT_EQ(ToHex(out, 8), v.Cipher) << "round " << round;
      auto other = key;
      other.back() ^= 0x5A;
      TBlowfish bf2;
      ASSERT_TRUE(bf2.SetKey(other.data(), other.size()));
      bf2.EncryptBytes(plain.data(), out);
      EXPECT_NE(ToHex(out, 8), v.Cipher) << "another key took the kept schedule";
    }
  }
  // The public key is process-wide state; an empty key turns the reuse off, because SetKey never
  // treats any key as public while the stored key is empty.
  UdbSetPublicBlowfishKey({});
}

// ---------------------------------------------------------------------------
// Blowfish page cipher (CFB-8)

class PageCipherTest : public ::testing::Test {
protected:
  static constexpr std::size_t kPage = 4096;
  void SetUp() override {
    FPage.resize(kPage);
    // The added i / 256 stops the pattern repeating every 256 bytes, because i * 7 alone does:
    // byte 1 is 7 and byte 257 is 1799 mod 256 + 1 = 8.
    for (std::size_t i = 0; i < kPage; ++i) FPage[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    ASSERT_TRUE(FCipher.SetKey("master key", 10));
  }
  std::vector<std::uint8_t> FPage;
  TBlowfishPageCipher FCipher;
};

TEST_F(PageCipherTest, RoundTripRestoresThePageAndEncryptionChangesIt) {
  auto page = FPage;
  FCipher.EncryptPage(page.data(), page.size());
  std::size_t same = 0;
  for (std::size_t i = 0; i < kPage; ++i) same += page[i] == FPage[i];
  // A random cipher text matches the plain text in about 4096 / 256 = 16 bytes, so 64 leaves a
  // wide margin.
  EXPECT_LT(same, 64u) << "cipher text too close to the plain text";
  FCipher.DecryptPage(page.data(), page.size());
  EXPECT_EQ(page, FPage);
}

TEST_F(PageCipherTest, CipherTextDependsOnTheKey) {
  TBlowfishPageCipher other;
  ASSERT_TRUE(other.SetKey("master kez", 10));
  auto a = FPage, b = FPage;
  FCipher.EncryptPage(a.data(), a.size());
  other.EncryptPage(b.data(), b.size());
  EXPECT_NE(a, b);
  // The page cipher has no integrity check, so a wrong key gives wrong bytes without any error.
  other.DecryptPage(a.data(), a.size());  // wrong key: garbage, no error
  EXPECT_NE(a, FPage);
}

TEST_F(PageCipherTest, FeedbackRegisterIsResetForEveryPage) {
  auto a = FPage, b = FPage;
  FCipher.EncryptPage(a.data(), a.size());
  FCipher.EncryptPage(b.data(), b.size());
  // Both calls start from FIV, so equal pages give equal cipher text.
  EXPECT_EQ(a, b);
  // A page can be decrypted on its own, after other pages went through.
  auto c = FPage;
  // Changing c and enciphering it between a's encryption and its decryption shows that the const
  // methods carry no state from one call to the next.
  c[0] ^= 1;
  FCipher.EncryptPage(c.data(), c.size());
  FCipher.DecryptPage(a.data(), a.size());
  EXPECT_EQ(a, FPage);
}

TEST_F(PageCipherTest, MatchesCfb8ReferenceWithAllOnesInitialVector) {
  // Reference built only from the block cipher: IV = E(FF..FF); per byte,
  // c = p ^ E(reg)[0]; reg = reg[1..7] + c.
  TBlowfish bf;
  ASSERT_TRUE(bf.SetKey("master key", 10));
  std::uint8_t reg[8];
  std::uint8_t ones[8];
  std::memset(ones, 0xFF, 8);
  // The IV is the encryption of eight 0xFF bytes, and the feedback register starts from it.
  bf.EncryptBytes(ones, reg);
  std::vector<std::uint8_t> expected(64);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::uint8_t ks[8];
    bf.EncryptBytes(reg, ks);
    expected[i] = FPage[i] ^ ks[0];
    // Shifts the register left by one byte and appends the cipher-text byte; ks[0] is the top byte
    // of the left word, the byte EncryptPage takes as l >> 24.
    std::memmove(reg, reg + 1, 7);
    reg[7] = expected[i];
  }
  std::vector<std::uint8_t> actual(FPage.begin(), FPage.begin() + 64);
  FCipher.EncryptPage(actual.data(), actual.size());
  EXPECT_EQ(actual, expected);
  // A change in one byte propagates to the following bytes (feedback).
  auto page = FPage, changed = FPage;
  changed[10] ^= 0x80;
  FCipher.EncryptPage(page.data(), page.size());
  FCipher.EncryptPage(changed.data(), changed.size());
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + 10, changed.begin()));
  // Bytes 0 to 9 use the same registers in both pages; byte 11's register already holds the
  // changed cipher-text byte 10.
  EXPECT_NE(page[11], changed[11]);
}

// Both directions against the byte-at-a-time reference for lengths around the
// page cipher's batches (four bytes per step, 512-byte chunks) and several keys:
// deciphering computes the registers ahead instead of feeding bytes back.
TEST(PageCipherReferenceTest, WholePagesAndOddLengthsMatchTheByteAtATimeReference) {
  // Keys of 10 bytes, 1 byte and the 56-byte maximum.
  const std::string keys[] = {"master key", "k", std::string(56, '\xA5')};
  // Lengths 0 to 9 cover no batch at all, a tail alone, exactly one four-byte batch and a batch
  // plus a tail; 511 to 1024 and 4095/4096 cover the 512-byte chunk edges, where the window's last
  // eight bytes are carried forward.
  const std::size_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 63, 511, 512, 513, 1023, 1024, 4095, 4096};
  std::uint32_t seed = 12345;
  for (const auto& key : keys) {
    TBlowfish bf;
    ASSERT_TRUE(bf.SetKey(key.data(), key.size()));
    TBlowfishPageCipher cipher;
    ASSERT_TRUE(cipher.SetKey(key.data(), key.size()));
    for (std::size_t length : lengths) {
      std::vector<std::uint8_t> plain(length);
      // A linear congruential step whose top byte is kept; the seed runs on across lengths and
      // keys, so every case gets different data.
      for (auto& b : plain) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
      std::uint8_t ones[8], iv[8];
      std::memset(ones, 0xFF, 8);
      bf.EncryptBytes(ones, iv);
      std::vector<std::uint8_t> expected(length);
      std::uint8_t reg[8];
      std::memcpy(reg, iv, 8);
      for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t ks[8];
        bf.EncryptBytes(reg, ks);
        expected[i] = plain[i] ^ ks[0];
        std::memmove(reg, reg + 1, 7);
        reg[7] = expected[i];
      }
      auto enciphered = plain;
      cipher.EncryptPage(enciphered.data(), enciphered.size());
      EXPECT_EQ(enciphered, expected) << "key " << key.size() << " bytes, length " << length;
      // Decipher the reference's cipher text byte by byte as well.
      std::vector<std::uint8_t> deciphered = expected;
      // Deciphers the reference's cipher text rather than EncryptPage's, so a fault shared by both
      // page methods cannot hide.
      cipher.DecryptPage(deciphered.data(), deciphered.size());
      EXPECT_EQ(deciphered, plain) << "key " << key.size() << " bytes, length " << length;
    }
  }
}

TEST(BlowfishTest, FourBlocksAtOnceEqualFourSingleBlocks) {
  TBlowfish bf;
  ASSERT_TRUE(bf.SetKey("four lanes", 10));
  // Lanes with all-zero, all-ones and mixed words, each compared with the single-block result.
  std::uint32_t l[4] = {0, 0xFFFFFFFFu, 0x01234567u, 0xDEADBEEFu};
  std::uint32_t r[4] = {0, 0xFFFFFFFFu, 0x89ABCDEFu, 0x00C0FFEEu};
  std::uint32_t el[4], er[4];
  for (int k = 0; k < 4; ++k) {
    el[k] = l[k];
    er[k] = r[k];
    bf.EncryptBlock(el[k], er[k]);
  }
  bf.EncryptBlocks4(l, r);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(l[k], el[k]) << k;
    EXPECT_EQ(r[k], er[k]) << k;
  }
}

TEST(PageCipherPreconditionTest, UseWithoutKeyIsAnAssertionNotSilentPlainText) {
  TBlowfishPageCipher cipher;
  std::uint8_t page[16] = {};
  // An empty key is rejected by its length of 0, so the cipher stays without a key.
  EXPECT_FALSE(cipher.SetKey("", 0));
  EXPECT_FALSE(cipher.HasKey());
  // UDB_ASSERT throws, so an unkeyed cipher cannot silently pass pages through unchanged.
  EXPECT_THROW(cipher.EncryptPage(page, sizeof page), EUdbAssertion);
  EXPECT_THROW(cipher.DecryptPage(page, sizeof page), EUdbAssertion);
}

// ---------------------------------------------------------------------------
// XOR transform

// Straightforward model of the key walk: step ((tableId AND 0x64) OR 1), j kept
// below the key length.
std::vector<std::uint8_t> XorReference(std::vector<std::uint8_t> data,
                                       const std::vector<std::uint8_t>& key, int tableId) {
  // Wraps with % where XorTransform subtracts in a loop; both give the same j because j is below
  // the key length before each step is added.
  const std::size_t step = static_cast<std::size_t>((tableId & 0x64) | 1);
  std::size_t j = 0;
  for (auto& b : data) {
    b ^= key[j];
    j = (j + step) % key.size();
  }
  return data;
}

TEST(XorTransformTest, StepsByTableIdAndIsItsOwnInverse) {
  std::vector<std::uint8_t> key(71);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(33 + i);
  std::vector<std::uint8_t> page(4096);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 13);

  struct Case {
    int TableId;
    std::size_t Step;
  };
  // Step is (tableId & 0x64) | 1: 1 stays 1 because bit 0 lies outside the mask, 1028 = 0x404
  // gives 5, and 999 = 0x3E7 keeps all of 0x64 and gives 0x65. With the 71-byte key, step 0x65 =
  // 101 makes byte 1 use key[30].
  const Case cases[] = {{0, 1}, {1, 1}, {4, 5}, {0x64, 0x65}, {1024, 1}, {1028, 5}, {999, 0x65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TableId);
    auto data = page;
    XorTransform(data.data(), data.size(), key.data(), key.size(), c.TableId);
    EXPECT_EQ(data, XorReference(page, key, c.TableId));
    // Byte 1 uses key[step mod 71].
    EXPECT_EQ(data[1] ^ page[1], key[c.Step % key.size()]);
    XorTransform(data.data(), data.size(), key.data(), key.size(), c.TableId);
    EXPECT_EQ(data, page);
  }
}

TEST(XorTransformTest, KeyWalkRestartsForEveryPage) {
  const std::vector<std::uint8_t> key = {1, 2, 3};
  std::vector<std::uint8_t> a(5, 0), b(5, 0);
  XorTransform(a.data(), a.size(), key.data(), key.size(), 0);
  XorTransform(b.data(), b.size(), key.data(), key.size(), 0);
  // With zero data the output shows the key bytes directly: step 1 over three key bytes gives 1,
  // 2, 3, then it wraps to 1, 2.
  EXPECT_EQ(a, (std::vector<std::uint8_t>{1, 2, 3, 1, 2}));
  EXPECT_EQ(a, b);
}

TEST(XorTransformTest, StepLongerThanTheKeyStaysInsideTheKey) {
  // Step 0x65 over a 3-byte key: j = 0, 101 mod 3 = 2, 202 mod 3 = 1, 0 ...
  const std::vector<std::uint8_t> key = {0x10, 0x20, 0x30};
  std::vector<std::uint8_t> data(4, 0);
  XorTransform(data.data(), data.size(), key.data(), key.size(), 0x64);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x10, 0x30, 0x20, 0x10}));
}

// ---------------------------------------------------------------------------
// CRC-32 and SHA-1

TEST(ChecksumTest, Crc32CheckValue) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // For empty input the initial value and the final complement cancel, giving 0.
  EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(ChecksumTest, HeaderCrcRunsOverTheByteValuesFirst) {
  std::vector<std::uint8_t> header(254);
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i * 3 + 1);
  std::vector<std::uint8_t> buffer(256);
  for (int i = 0; i < 256; ++i) buffer[i] = static_cast<std::uint8_t>(i);
  buffer.insert(buffer.end(), header.begin(), header.end());
  // 256 prefix bytes plus the 254 header bytes.
  ASSERT_EQ(buffer.size(), 510u);
  EXPECT_EQ(UdbHeaderCrc(header.data(), header.size()), Crc32(buffer.data(), buffer.size()));
  // With length 0 the data pointer is never read, leaving the CRC of the prefix alone.
  EXPECT_EQ(UdbHeaderCrc(nullptr, 0), Crc32(buffer.data(), 256));
  header[100] ^= 1;
  EXPECT_NE(UdbHeaderCrc(header.data(), header.size()), Crc32(buffer.data(), buffer.size()));
}

TEST(ChecksumTest, Sha1WordsAreTheDigestReadBigEndian) {
  struct Case {
    std::string Input;
    TSha1Words Words;
  };
  const Case cases[] = {
      {"abc", {0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}},
      {"", {0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x84983E44, 0x1C3BD26E, 0xBAAE4AA1, 0xF95129E5, 0xE54670F1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(Sha1Words(c.Input.data(), c.Input.size()), c.Words);
    EXPECT_EQ(Sha1Words(std::string_view(c.Input)), c.Words);
  }
}

// Secrets are overwritten before their memory is given up: the whole
// buffer, also where a longer earlier value lay behind a shorter one.
TEST(WipeTest, TheWholeBufferOfASecretIsOverwritten) {
  std::string secret = "a master key long enough to live on the heap, not inside the string";
  secret = "short now";  // the longer text still lies behind it
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  UdbWipe(secret);
  EXPECT_TRUE(secret.empty());
  ASSERT_EQ(secret.data(), buffer) << "wiped in place, not reallocated";
  // Checks every byte up to the capacity, including where the longer text lay behind the shorter
  // one.
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0') << i;

  TBlowfishPageCipher cipher;
  ASSERT_TRUE(cipher.SetKey("sesame", 6));
  // Clear wipes the schedule and the IV, and HasKey must report false afterwards.
  cipher.Clear();
  EXPECT_FALSE(cipher.HasKey());
}

}  // namespace
}  // namespace udb
