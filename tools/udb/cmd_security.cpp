// Users, groups and privileges of a database with users (level 2):
//   udb addgroup FILE GROUP
//   udb adduser FILE USER PASSWORD --group GROUP
//   udb grant FILE GROUP TABLE|ALL PRIV[,PRIV...] [--fields F1,F2,...] [--grant-option]
//   udb grant FILE GROUP --system PRIV[,PRIV...] [--grant-option]
// Each runs as the user of --user / --password, with that user's rights.
#include <memory>
#include <sstream>

#include "tools/udb/UdbCli.h"
#include "tools/udb/UdbCliStorage.h"
#include "udb/common/udbCommon.h"
#include "udb/database/udbSecurity.h"

namespace udbcli {

namespace {

// The storage with the global options' user logged on, for one command.
struct TSecuredStorage {
  // Members are destroyed in reverse order of declaration, so Storage, declared first, outlives
  // Source and Security, which are built from it.
  udb::TUdbStorage Storage;
  std::unique_ptr<udb::TStorageSecurityTables> Source;
  udb::TSecurityManager Security;

  TSecuredStorage(const TGlobalOptions& global, const std::string& path) {
    udb::TUdbStorage::TOpenOptions options;
    options.MasterKey = global.Key;
    Storage.Open(path, options);
    // The security level is checked before the user name, so a database without users reports that
    // even when --user is missing.
    if (Storage.Header().SecurityLevel < 2)
      udb::UdbRaise(udb::UdbErr::InternalError, "udb.security", "The database has no users (security level below 2)");
    if (global.User.empty()) throw EUsageError("this database has users: give --user and --password");
    Source = std::make_unique<udb::TStorageSecurityTables>(Storage);
    Security.Open(*Source);
    Security.Logon(global.User, global.Password, path);
  }
  ~TSecuredStorage() { Security.Close(); }
};

// Splits on commas and keeps only whole decimal numbers from 1 to maximum, in the given order and
// with duplicates kept. An item with trailing text such as '3x' leaves used short of its size and
// becomes 0. An empty item such as the middle of '1,,2' makes stoi throw and also becomes 0. Both
// end in the usage error.
std::vector<int> ParsePrivileges(const std::string& list, int maximum) {
  std::vector<int> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    int n = 0;
    try {
      std::size_t used = 0;
      n = std::stoi(item, &used);
      if (used != item.size()) n = 0;
    } catch (...) {
      n = 0;
    }
    if (n < 1 || n > maximum)
      throw EUsageError("privilege numbers are 1 to " + std::to_string(maximum) + ", not '" + item + "'");
    out.push_back(n);
  }
  if (out.empty()) throw EUsageError("no privilege numbers given");
  return out;
}

// Empty items are dropped, so 'A,,B' gives {A, B} and an empty text gives an empty list.
std::vector<std::string> ParseList(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

int RunAddGroup(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(2, "FILE GROUP");
  TSecuredStorage db(global, a.Positionals()[0]);
  db.Security.AddGroup(a.Positionals()[1]);
  return ExitOk;
}

int RunAddUser(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {"--group"});
  a.ExpectPositionals(3, "FILE USER PASSWORD");
  if (!a.Has("--group")) throw EUsageError("adduser needs --group");
  TSecuredStorage db(global, a.Positionals()[0]);
  db.Security.AddUser(a.Positionals()[1], a.Positionals()[2], a.Value("--group"));
  return ExitOk;
}

int RunGrant(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {"--fields", "--system"}, {"--grant-option"});
  const bool grantOption = a.Has("--grant-option");
  if (a.Has("--system")) {
    a.ExpectPositionals(2, "FILE GROUP");
    // Privileges are parsed before the storage is opened, so a bad list is a usage error that
    // never touches the file; system privileges run from 1 to 4.
    const std::vector<int> numbers = ParsePrivileges(a.Value("--system"), 4);
    TSecuredStorage db(global, a.Positionals()[0]);
    // Each number is granted by its own call, in the order given on the command line.
    for (int n : numbers) db.Security.GrantSystemPrivilege(a.Positionals()[1], n, grantOption);
    return ExitOk;
  }
  a.ExpectPositionals(4, "FILE GROUP TABLE PRIV[,PRIV...]");
  // Table privileges run from 1 to 8. The third positional goes through unchanged as the table
  // name, ALL included.
  const std::vector<int> numbers = ParsePrivileges(a.Positionals()[3], 8);
  const std::vector<std::string> fields = ParseList(a.Value("--fields"));
  TSecuredStorage db(global, a.Positionals()[0]);
  for (int n : numbers)
    db.Security.GrantObjectPrivilege(a.Positionals()[1], a.Positionals()[2], n, grantOption, fields);
  return ExitOk;
}

}  // namespace udbcli
