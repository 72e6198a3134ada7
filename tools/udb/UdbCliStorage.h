// Opening a database for a command: the global options become the open
// options (the master key), and engine errors propagate to main().
#pragma once

#include <string>

#include "tools/udb/UdbCli.h"
#include "udb/udbCatalog.h"

namespace udbcli {

inline void OpenStorage(udb::TUdbStorage& storage, const TGlobalOptions& global, const std::string& path,
                        bool readOnly = false) {
  udb::TUdbStorage::TOpenOptions options;
  options.ReadOnly = readOnly;
  options.MasterKey = global.Key;
  storage.Open(path, options);
}

// Names of field types as the tool writes them ("integer", "string" ...).
const char* CliTypeName(udb::TFieldType type);
bool CliTypeFromName(const std::string& name, udb::TFieldType& type);

}  // namespace udbcli
