// Bringing a journal file made by an earlier build to the current table
// layouts (JournalSchema.h), with nothing lost.
//
// A table is outdated when its stored definition differs from the current
// layout in its fields (names, order, types, string sizes) or its indexes
// (names and key fields); a journal table the file does not hold is missing.
//
// UpgradeJournalFile, in order:
//   1. opens the file with exclusive access (another program using the file
//      makes the engine refuse the open: nothing is changed);
//   2. when every table is current, closes it again: nothing else happens;
//   3. copies the file aside (UpgradeBackupPath) while no one else can write
//      to it;
//   4. for each outdated table: reads every record (blobs included), drops
//      the table (catalogue record, then its pages), creates it with the
//      current layout and writes the records back, each field converted to
//      its new type by name (a field the new layout lacks is dropped, a new
//      field starts null);
//   5. adds each missing table, empty;
//   6. closes the file.
// Steps 3-6 run inside the one exclusive access of step 1. When a step
// fails the error propagates and the copy of step 3 holds the file as it
// was; the caller tells the user where it is.
#pragma once

#include <string>
#include <vector>

namespace udb {
class TUdbDataBase;
class TUdbStorage;
struct TTableDefProperties;
}  // namespace udb

namespace schema {

struct TJournalLayoutCheck {
  std::vector<std::string> Missing;   // journal tables the file lacks
  std::vector<std::string> Outdated;  // tables whose stored layout differs
  bool Current() const { return Missing.empty() && Outdated.empty(); }
};

// Whether `stored` (a definition read from a file) has the current layout of
// journal table `name`. False for a name that is not a journal table.
bool JournalTableLayoutCurrent(const std::string& name, const udb::TTableDefProperties& stored);

// The layout check of an open file, through the storage layer or through a
// connected database component (which needs no exclusive access).
TJournalLayoutCheck CheckJournalLayout(udb::TUdbStorage& storage);
TJournalLayoutCheck CheckJournalLayout(udb::TUdbDataBase& dataBase);

// "<folder>/<stem>.before-upgrade<ext>", or "<stem>.before-upgrade-2<ext>",
// "-3" ... when that file exists.
std::string UpgradeBackupPath(const std::string& path);

struct TJournalUpgrade {
  bool Upgraded = false;       // false: the file was current, nothing changed
  std::string BackupPath;      // the copy made before the first change
  std::vector<std::string> Rebuilt, Added;
};

// See the file comment. Engine errors propagate (EUdbDatabaseError); a
// failed copy raises std::filesystem::filesystem_error before anything is
// changed.
TJournalUpgrade UpgradeJournalFile(const std::string& path, const std::string& masterKey);

}  // namespace schema
