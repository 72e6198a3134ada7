// The tables of a journal file and of the application database, and the
// builder of the two template files the program ships in "database/":
//
//   master.qyd   an empty journal file: the journal tables, security
//                level 1 (encrypted under the journal master key), every
//                table strongly encrypted so that no journal text, name or
//                password hash is readable in the file.
//   quillory.qyd the application database: "recent_files" (plain).
//
// Every index of the engine must hold distinct keys (each post checks every
// index), so an index over fields that can repeat across records carries the
// table's key field as its last key field.
#pragma once

#include <string>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {
class TTableDef;
}

namespace schema {

// The journal tables, in the order they are created: the ten of the
// journal and planner, then "resources" and "timeblocks", then the search
// index's "search_words" and "search_entries".
const std::vector<std::string>& JournalTableNames();

// Stored bytes of a search index word (UTF-8, without the terminator);
// longer words are cut on a whole character.
constexpr int SearchWordSize = 60;

// Every journal table is strongly encrypted (no text readable in the file).
constexpr udb::TEncryptionLevel JournalTableEncryption = udb::encStrong;

// Fills `def` (a fresh definition) with the fields and indexes of journal
// table `name`. Returns false for a name that is not a journal table.
bool BuildJournalTableDef(const std::string& name, udb::TTableDef& def);

// Fills `def` with "recent_files": RecentID (auto-increment, the table's
// order: insertion order) and FileName (a full path).
void BuildRecentFilesDef(udb::TTableDef& def);

// Creates an empty journal file at `path` (which must not exist) encrypted
// under `masterKey`. Engine errors propagate; a half-written file is removed.
void CreateJournalFile(const std::string& path, const std::string& masterKey);

// Creates the application database at `path` (which must not exist).
void CreateApplicationDatabase(const std::string& path);

}  // namespace schema
