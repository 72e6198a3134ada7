/*
 * Connects the tool's global options to the engine's database and table components.
 * TCliDataBase::Connect copies the master key, user and password onto the component, installs a
 * log-on check and opens the file. TCliTable opens one table over its own connection and closes
 * the table and then the database. The filter helpers turn --filter, --ci and --no-partial into
 * table settings, with date literals read in the --date-format.
 */
#include "tools/udb/CliDataBase.h"

#include "base/FormatSettings.h"

namespace udbcli {

TCliDataBase::TCliDataBase() = default;

TCliDataBase::~TCliDataBase() {
  // Close can throw, and an exception leaving a destructor during unwinding would end the program,
  // so any error here is dropped.
  try {
    Close();
  } catch (...) {
  }
}

void TCliDataBase::Connect(const TGlobalOptions& global, const std::string& path, bool readOnly) {
  SetDataBaseName(path);
  SetReadOnly(readOnly);
  if (global.HasKey) SetMasterKey(global.Key);
  SetUserName(global.User);
  SetPassword(global.Password);
  // Asked only when the file needs it: an encrypted file without a key, or
  // a file with users.
  BeforeLogin = [&global](udb::TUdbDataBase& db, std::string&, std::string&, std::string&) {
    if (db.HasUsers() && global.User.empty())
      throw EUsageError("this database has users: give --user and --password");
    if (!db.HasUsers() && !global.HasKey) throw EUsageError("this database is encrypted: give its master key (--key-file FILE, or UDB_KEY)");
  };
  Open();
}

TCliTable::TCliTable(const TGlobalOptions& global, const std::string& path, const std::string& tableName,
                     bool readOnly, const std::string& indexName) {
  DataBase.Connect(global, path, readOnly);
  // The table is bound to the connected component before its name, read-only flag and index are
  // set and before it is opened.
  Table.SetDataBase(&DataBase);
  Table.SetTableName(tableName);
  Table.SetReadOnly(readOnly);
  if (!indexName.empty()) Table.SetIndexName(indexName);
  Table.Open();
}

TCliTable::~TCliTable() {
  // The table is closed before its database. Each close has its own try, so a failing table close
  // still lets the database close.
  try {
    Table.Close();
  } catch (...) {
  }
  try {
    DataBase.Close();
  } catch (...) {
  }
}

udb::TField& CliFieldByName(udb::TDataSet& table, const std::string& name) {
  udb::TField* field = table.FindField(name);
  if (!field) throw EUsageError("table has no field '" + name + "'");
  return *field;
}

void ApplyDateFormat(const TGlobalOptions& global) {
  base::TFormatSettings settings = base::FormatSettings();
  settings.ShortDateFormat = global.DateFormat;
  // The date separator is the first character that is not y, m or d in either case: "dd.mm.yyyy"
  // gives '.', and "yyyy-mm-dd" gives '-'. A format made only of those letters leaves the current
  // separator.
  for (char c : global.DateFormat) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower != 'y' && lower != 'm' && lower != 'd') {
      settings.DateSeparator = c;
      break;
    }
  }
  base::SetFormatSettings(settings);
}

bool ApplyCliFilter(udb::TUdbTable& table, const TCommandArgs& args, const TGlobalOptions& global) {
  if (!args.Has("--filter")) {
    for (const char* option : {"--ci", "--no-partial", "--explain"})
      if (args.Has(option)) throw EUsageError(std::string(option) + " needs --filter");
    return false;
  }
  // The date format is set before the filter text, so date literals in the text are read with
  // --date-format.
  ApplyDateFormat(global);
  // Zero means neither case-insensitive nor no-partial comparison, and each flag given adds its
  // bit.
  udb::TFilterOptions options = 0;
  if (args.Has("--ci")) options |= udb::foCaseInsensitive;
  if (args.Has("--no-partial")) options |= udb::foNoPartialCompare;
  table.SetFilterOptions(options);
  table.SetFilter(args.Value("--filter"));
  table.SetFiltered(true);
  return true;
}

std::vector<std::string> FilterExplainLines(udb::TUdbTable& table) { return table.FilterExplainLines(); }

}  // namespace udbcli
