// The database and table components as the `udb` data commands use them.
//
// TCliDataBase is a TUdbDataBase whose credentials come from the global
// options (--key, --user, --password) instead of a dialog; the component
// logs the user of a file with users on and applies the group's privileges
// to every table, so the data commands are refused what the user may not do.
#pragma once

#include <string>

#include "tools/udb/UdbCli.h"
#include "udb/tables/udbDataSet.h"
#include "udb/database/udbDatabase.h"

namespace udbcli {

class TCliDataBase : public udb::TUdbDataBase {
public:
  TCliDataBase();
  ~TCliDataBase() override;

  // Connects to `path` with the global options' credentials. A file with
  // users without --user is a usage error.
  void Connect(const TGlobalOptions& global, const std::string& path, bool readOnly);
};

// A connected database with one table open on it (`indexName` empty: the
// table's default index).
struct TCliTable {
  TCliDataBase DataBase;
  udb::TUdbTable Table;

  TCliTable(const TGlobalOptions& global, const std::string& path, const std::string& tableName,
            bool readOnly, const std::string& indexName = {});
  ~TCliTable();
};

// The table's field named `name` (case-insensitive), or a usage error.
udb::TField& CliFieldByName(udb::TDataSet& table, const std::string& name);

// Filter options of dump, count and delete.
inline const std::vector<std::string> kFilterValueOptions = {"--filter"};
inline const std::vector<std::string> kFilterFlagOptions = {"--ci", "--no-partial", "--explain"};

// Makes the short date format of filter texts the --date-format.
void ApplyDateFormat(const TGlobalOptions& global);

// Filters `table` by --filter TEXT with --ci and --no-partial (nothing
// without --filter; --ci or --no-partial alone are usage errors). A text
// that does not compile is the engine's error with the parser's message.
// Returns whether a filter was set.
bool ApplyCliFilter(udb::TUdbTable& table, const TCommandArgs& args, const TGlobalOptions& global);

// What the filter optimizer did for the table's active filter, one line per
// analysed node (which index answered it, exactly or as candidates).
std::vector<std::string> FilterExplainLines(udb::TUdbTable& table);

}  // namespace udbcli
