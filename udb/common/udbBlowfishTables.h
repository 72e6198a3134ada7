// Blowfish's published initial tables (internal to the cipher in udbCrypto.cpp).
#pragma once

#include <cstdint>

namespace udb {

// P-array and S-boxes before any key is mixed in: consecutive 32-bit words of the
// hexadecimal expansion of pi's fractional part.
extern const std::uint32_t kBlowfishInitP[18];
extern const std::uint32_t kBlowfishInitS[4][256];

}  // namespace udb
