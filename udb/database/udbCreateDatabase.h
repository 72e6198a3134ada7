// Creating databases and tables: the new file with its catalogue tables (and,
// in a database with users, the security tables), and a new table with its
// directory slot, header, index roots and catalogue record. Sits above both
// the catalogue and the security manager, which it drives.
#pragma once

#include <string>

#include "udb/database/udbCatalog.h"
#include "udb/storage/udbCreate.h"
#include "udb/table/udbTableDef.h"

namespace udb {

// Creates a new database file with its catalogue tables (and, in files whose
// format minor number is above 1, $MSTRTBLSYSTEM and the $SYSTBL_* tables).
void UdbCreateDatabase(const std::string& path, const TCreateDatabaseOptions& options);

// Adds a table: its directory slot, header, index roots and catalogue record
// (user tables in $MSTRTBLUSER, "$" tables in $MSTRTBLSYSTEM). Fills in
// TableID, OwnerFlag, RecordSize, key sizes, creation stamps and, for an
// encrypted table, AltName. 0x3304 "Table already exists" for a name in use;
// 0x2585 for an empty name or one longer than 39 bytes.
void UdbAddTable(TUdbStorage& storage, TTableDef& def);

// Adds the four security tables to a new database and registers "ALL" in
// $SYSTBL_OBJECTIDREF. REQUIRES: the system catalogue exists.
void UdbCreateSecurityTables(TUdbStorage& storage);

}  // namespace udb
