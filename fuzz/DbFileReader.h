// Reads a whole database file through the engine, the way opening a database
// and every one of its tables would: the fixed headers, the map chain, both
// table-header directories and every table header, the catalogue tables and
// every table they define, each record reached through every index of its
// table, with all its fields and blobs.
//
// Used by the database-file fuzz target (on mutated files) and by the seed
// generator (to check that the seeds it writes read back cleanly). Each step
// runs on its own: an engine refusal in one table does not stop the others.
// The file is opened read-only, without locks.
#pragma once

#include <string>

namespace quillory_fuzz {

struct TReadReport {
  int Tables = 0;        // table headers read from both directories
  int OpenedTables = 0;  // tables whose stores and indexes were opened
  int Records = 0;       // live records read
  int Blobs = 0;         // non-empty blob values read
  int Refusals = 0;      // steps the engine refused (expected on damaged files)
};

// The master key offered for encrypted files; the seed generator encrypts
// with it.
inline constexpr const char* FuzzMasterKey = "fuzz master key";

// Upper bounds that keep one read short on any input.
inline constexpr int MaxRecordsPerIndex = 2000;
inline constexpr int MaxCatalogueTables = 16;
inline constexpr int MaxHeadersPerDirectory = 24;

// `offerMasterKey`: open with FuzzMasterKey as the master key.
TReadReport ReadWholeDatabase(const std::string& path, bool offerMasterKey = true);

}  // namespace quillory_fuzz
