// Creating an empty database file: the template that new databases are
// copied from.
//
// Layout written (see udbDisk.h and udbDbHeader.h for the structures):
//   page 0      database header, security header, global header
//   pages 1-2   empty system table-header directory (zeros)
//   pages 3-4   empty user table-header directory (zeros)
//   page 5      the first map page: entries of pages 0-4 owned by code 1
//               (table 0, never handed out), its own entry code 2
// FirstMapPage = 20480, MapPageCount = 1, every free-list head 0.
//
// The file is closed again when CreateEmptyDatabase returns; further steps
// (the catalogue tables) open it with TDiskMgr and add to it.
#pragma once

#include <string>

#include "udb/common/udbTypes.h"

namespace udb {

struct TCreateDatabaseOptions {
  std::string DatabaseName;  // cut to 29 characters
  TSortOrder DefaultSortOrder = soANSI;
  std::uint32_t SecurityLevel = 0;  // 1 or more requires MasterKey
  std::string MasterKey;            // 1..56 bytes when SecurityLevel > 0
};

// Creates `path`; refuses an existing file (0x2B23 "TUdbCreate.CreateEmptyDatabase",
// text = path) and a security level above 0 without a usable master key (0x2185).
// A partly written file is removed on failure.
void CreateEmptyDatabase(const std::string& path, const TCreateDatabaseOptions& options);

}  // namespace udb
