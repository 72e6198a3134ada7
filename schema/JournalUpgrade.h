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
//   2. when every table is current, or the file is no journal of an earlier
//      build (Upgradable), closes it again: nothing else happens;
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
// fails, EJournalUpgradeError says so and names the copy of step 3, which
// holds the file as it was.
#pragma once

#include <stdexcept>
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
  // A journal file of an earlier build: it lacks no table but those later
  // builds added. Any other file (another program's database, the
  // application database) is not a journal and is never changed.
  bool Upgradable() const;
};

// The journal tables later builds added, which files of earlier builds lack.
const std::vector<std::string>& TablesAddedSinceFirstTemplate();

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

// A failed upgrade, in words for the user: what failed, the engine's or the
// file system's message, and where the copy of the file as it was lies (or
// that nothing was changed).
class EJournalUpgradeError : public std::runtime_error {
public:
  EJournalUpgradeError(const std::string& message, std::string backupPath)
      : std::runtime_error(message), FBackupPath(std::move(backupPath)) {}
  // Empty when the file was not changed.
  const std::string& BackupPath() const { return FBackupPath; }

private:
  std::string FBackupPath;
};

// See the file comment. Every failure raises EJournalUpgradeError.
TJournalUpgrade UpgradeJournalFile(const std::string& path, const std::string& masterKey);

}  // namespace schema
