// Integrity check of a database file, in the manner of an "integrity check"
// pragma: reads every structure of the file and reports each inconsistency it
// finds, without changing anything.
//
// What is checked:
//   fixed area   database-header CRC and kind, format version, security-header
//                CRC, the file size (whole pages);
//   map          the chain (addresses, sequence numbers, MapPageCount), each
//                map page's free list (entries, ascending order, every free
//                entry linked, only free entries linked), the entries of the
//                fixed area and of the map pages, entries beyond the end of the
//                file, FreeMapHint, free pages zero-filled, every page of the
//                file owned by a known owner with a known usage;
//   directories  packed slots, identifiers in range and distinct, header
//                addresses on header-store blocks and not shared;
//   header store every 256-byte block of the header pages is a table header
//                or on one of the two header free lists (items 28, 32);
//   catalogue    every table of a directory has a catalogue record (the two
//                catalogue tables excepted) whose definition reads back, and
//                every catalogue record names a table of the directory;
//   each table   header (identifier, size, index count, roots, depths); every
//                block of its record pages is a live record (status 1, owner
//                check, distinct sequence numbers not above the header's
//                counter, auto-increment value not above the header's, null
//                flags, size markers, blob slots) or on the record free list;
//                blob chains (blocks of the blob store, full blocks, length,
//                no block in two chains or on the free list); every block of
//                its blob pages is in a chain or free; every index: node
//                layout, leaf flags by level, entry lengths, key order with no
//                duplicate, interior counts and first keys, the leaf chain,
//                every live record's key present exactly once and no entry
//                without a live record; every index page is a node or free;
//   index nodes  the shared index free list (item 36).
//
// Every walk is bounded by the file's page count and tracks the pages and
// blocks it has visited, so a damaged file gives problems, never a crash or a
// loop. Reads of table pages go through the cache with the table's transfer
// flags (encrypted tables are decrypted with the master key).
#pragma once

#include <string>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {

struct TIntegrityProblem {
  TTableId TableId = 0;    // 0: the file's own structures (headers, map, directories)
  std::string TableName;   // "" for table 0 or a table whose name is unknown
  TUdbAddress Address = 0; // byte offset in the file where the problem lies
  std::string Message;
};

struct TIntegrityOptions {
  std::string MasterKey;  // required for encrypted files (security level above 0)
};

// Checks the file at `path`, opened read-only and shared; every table's read
// lock and the header read lock are taken (through the disk manager's lock
// hooks) for the duration of the check. Returns the problems in the
// order found; empty for a sound file.
// Raises the engine error for what is not a problem of the file's structure:
// a missing file (0x2704), an encrypted file without a master key (0x271F),
// a wrong master key (0x2103), a lock that cannot be had.
std::vector<TIntegrityProblem> UdbCheckIntegrity(const std::string& path,
                                                 const TIntegrityOptions& options = {});

// One line for a problem:
//   table "people" (1) at 28672: <message>
//   table 7 at 28672: <message>          (a table whose name is unknown)
//   file at 1024: <message>              (table 0)
std::string FormatIntegrityProblem(const TIntegrityProblem& problem);

}  // namespace udb
