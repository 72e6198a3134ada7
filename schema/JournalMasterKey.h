// The database master key of journal files: the one key every journal file
// and the template it is copied from are encrypted under.
//
// It is a setting, not a constant of the code: the environment variable
// QUILLORY_MASTER_KEY wins when set and not empty; otherwise the built-in
// default. (The application may in addition read it from its configuration
// file, see AppSettings in app/.) The template builder and the program must
// see the same key, or journal files made from the template do not open.
#pragma once

#include <string>

namespace schema {

// Name of the environment variable holding the master key.
inline constexpr const char* MasterKeyEnvironmentVariable = "QUILLORY_MASTER_KEY";

// The built-in default master key (1..56 bytes, as the page cipher requires).
std::string DefaultJournalMasterKey();

// The environment's key when QUILLORY_MASTER_KEY is set and not empty, else
// the built-in default.
std::string JournalMasterKeyFromEnvironment();

}  // namespace schema
