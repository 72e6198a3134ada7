// udb create FILE [--level 0|1|2] [--sort ansi|ascii] [--name NAME]
// Level 2 also creates the administrator account (see below).
#include <iostream>

#include "tools/udb/UdbCli.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbSecurity.h"
#include "udb/database/udbSecuritySettings.h"

namespace udbcli {

int RunCreate(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {"--level", "--sort", "--name"});
  a.ExpectPositionals(1, "FILE");

  udb::TCreateDatabaseOptions options;
  std::string level = a.Value("--level", "0");
  if (level == "0") options.SecurityLevel = 0;
  else if (level == "1") options.SecurityLevel = 1;
  else if (level == "2") options.SecurityLevel = 2;
  else throw EUsageError("--level must be 0, 1 or 2");

  std::string sort = a.Value("--sort", "ansi");
  if (sort == "ansi") options.DefaultSortOrder = udb::soANSI;
  else if (sort == "ascii") options.DefaultSortOrder = udb::soASCII;
  else throw EUsageError("--sort must be ansi or ascii");

  if (options.SecurityLevel > 0) {
    if (!global.HasKey || global.Key.empty())
      throw EUsageError("level " + level + " needs a master key (--key-file FILE, or UDB_KEY)");
    if (global.Key.size() > udb::UdbMaxMasterKeyLength)
      throw EUsageError("the master key must have at most 56 bytes");
    options.MasterKey = global.Key;
  }
  options.DatabaseName = a.Value("--name");

  const std::string& path = a.Positionals()[0];
  udb::UdbCreateDatabase(path, options);
  if (options.SecurityLevel >= 2) {
    // The first "administrator" log-on makes the group "administrators" and
    // the account (default password); doing it here lets read-only commands
    // log on as administrator from the start.
    udb::TUdbStorage storage;
    udb::TUdbStorage::TOpenOptions open;
    open.MasterKey = options.MasterKey;
    storage.Open(path, open);
    udb::TStorageSecurityTables source(storage);
    udb::TSecurityManager security;
    security.Open(source);
    security.Logon(std::string(udb::AdministratorUserName), udb::UdbDefaultAdministratorPassword(), path);
  }
  return ExitOk;
}

}  // namespace udbcli
