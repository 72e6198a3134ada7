/*
 * By-reference block access in the base store raises error 0x2751, with the method name as
 * context.
 */
#include "udb/udbIOInterface.h"

#include "udb/udbCommon.h"

namespace udb {

std::uint8_t* TBaseIOInterface::ReadBlockByRef(TUdbAddress, std::uint32_t) {
  UdbRaise(0x2751, "TBaseIOInterface.ReadBlockByRef");
}

void TBaseIOInterface::WriteBlockByRef(TUdbAddress, std::uint32_t) {
  UdbRaise(0x2751, "TBaseIOInterface.WriteBlockByRef");
}

}  // namespace udb
