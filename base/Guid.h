// Random identifiers in GUID form.
#pragma once

#include <string>

namespace base {

// A new random (version 4) GUID in registry form:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal, 38
// characters. The 122 random bits come from the operating system's random
// source. Throws std::runtime_error if that source fails.
std::string NewGuidString();

// NewGuidString without its braces: 36 characters in groups 8-4-4-4-12, the
// form of every record and calendar-object id.
std::string NewId();

}  // namespace base
