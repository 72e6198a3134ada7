// How the `udb` tool reports failures: a sentence in words first, for the
// person at the terminal, then the engine's own account on a second line
// (error code, table message, text, and the internal operation last):
//
//   udb: the master key is wrong: it does not open this file
//     engine error code 0x2103 (Data structure corruption): The MasterKey is incorrect [TDiskMgr.ReadSecurityHeader]
#pragma once

#include <stdexcept>
#include <string>

#include "udb/common/udbCommon.h"

namespace udbcli {

// A problem with the data a command was given (a value too long for its
// field, a bad import row): exit 1 with the message, like an engine error.
class EContentError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The two lines (each ending in a line break) for an engine error.
std::string DescribeEngineError(const udb::EUdbDatabaseError& e);

// Whether `path` starts like a database file of this engine (header kind 1
// and a readable format version); false for other files, empty or short ones.
bool LooksLikeDatabaseFile(const std::string& path);

}  // namespace udbcli
