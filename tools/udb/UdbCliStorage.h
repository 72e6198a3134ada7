// Opening a database for a command: the global options become the open
// options (the master key, the user log-on), and engine errors propagate to
// main().
#pragma once

#include <string>

#include "tools/udb/UdbCli.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbSecurity.h"

namespace udbcli {

// A file with users (security level 2 or more) needs --user and --password:
// the user is logged on (and off again) before the command goes on; a failed
// log-on is the engine error "Bad user name or password".
inline void OpenStorage(udb::TUdbStorage& storage, const TGlobalOptions& global, const std::string& path,
                        bool readOnly = false) {
  udb::TUdbStorage::TOpenOptions options;
  options.ReadOnly = readOnly;
  options.MasterKey = global.Key;
  storage.Open(path, options);
  if (storage.Header().SecurityLevel >= 2) {
    if (global.User.empty()) throw EUsageError("this database has users: give --user and --password");
    udb::TStorageSecurityTables source(storage);
    udb::TSecurityManager security;
    security.Open(source);
    security.Logon(global.User, global.Password, path);
  }
}

// Names of field types as the tool writes them ("integer", "string" ...).
const char* CliTypeName(udb::TFieldType type);
bool CliTypeFromName(const std::string& name, udb::TFieldType& type);

}  // namespace udbcli
