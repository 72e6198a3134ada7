// Exceptions raised by the base library.
#pragma once

#include <stdexcept>

namespace base {

// A value could not be converted: an invalid date or time given to an
// Encode* function, a date-time outside the representable range, a text that
// is not a number.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A TVariant was asked for a type it cannot be converted to (a Null read as
// an integer, "abc" read as a float, a Bytes value read as a date ...).
class EVariantError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace base
