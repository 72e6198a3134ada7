/*
 * Builds random version-4 identifiers: FillRandom fills 16 bytes from getrandom, NewId sets the
 * version and variant bits and writes the bytes as 36 upper-case hexadecimal characters with
 * dashes, and NewGuidString wraps that text in braces.
 */
#include "base/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace base {

namespace {

void FillRandom(uint8_t* buffer, size_t size) {
  size_t done = 0;
  // getrandom may return fewer bytes than asked for, so the loop asks again for the rest; an
  // interrupted call is retried.
  while (done < size) {
    const ssize_t n = getrandom(buffer + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("NewGuidString: the system random source failed");
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string NewId() {
  uint8_t bytes[16];
  FillRandom(bytes, sizeof bytes);
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // A dash before bytes 4, 6, 8 and 10 gives groups of 8-4-4-4-12 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += Hex[bytes[i] >> 4];
    id += Hex[bytes[i] & 0x0F];
  }
  return id;
}

std::string NewGuidString() { return "{" + NewId() + "}"; }

}  // namespace base
