// Component text form of a table definition, as stored in the catalogue's
// TableDef blob:
//
//   object TTableDef                    (optionally "object Name: TTableDef")
//     TableID = 5                       integers in decimal
//     TableName = 'O''Hara'             strings in single quotes, inner quotes doubled
//     CreationDate = 45123.5            date-times as day counts, "." decimal
//     Encrypted = False                 booleans True / False
//     SortOrder = soANSI                enumerations by name
//     KeyFields = <                     collections: "<", item ... end blocks, ">"
//       item
//         FieldName = 'Name'
//       end>
//     InternalIndexDefs = <>            an empty collection
//   end
//
// Strings: printable characters are written between quotes; control
// characters (and, in a string that is not valid UTF-8, every byte from 0x80)
// are written as #n between the quoted runs, e.g. 'a'#9'b'. Reading, #n up to
// 255 gives that byte and a larger n the UTF-8 form of code point n; quoted
// runs and #n codes are joined, also across a "+" at the end of a line.
//
// Reading starts from a new definition (absent properties keep their
// defaults), skips properties it does not know (of any value form: numbers,
// strings, identifiers, collections, sets [..], lists (..), binary {..}) and
// nested child objects. Malformed text raises 0x2185
// ("TTableDef.ReadFromText", "Internal error - the table definition could not
// be read" followed by where and why); a field type a record cannot hold
// raises 0x2710 as TInternalFieldItem::SetDataType does.
#pragma once

#include <string>
#include <string_view>

#include "udb/table/udbTableDef.h"

namespace udb {

inline constexpr std::string_view TableDefReadErrorText =
    "Internal error - the table definition could not be read";

// The text form of `def`'s stored properties; every property is written.
std::string TableDefToText(const TTableDefProperties& def);
// Resets `def`'s stored properties and reads them from `text`.
void TableDefFromText(std::string_view text, TTableDefProperties& def);

// Checks a definition read from a catalogue before anything relies on it:
// the engine trusts a definition's layout everywhere (record buffers, key
// building, block stores), so a text that parses but carries wrong values
// must stop here. Raises 0x2185 ("TTableDef.Validate", TableDefReadErrorText
// followed by the reason in parentheses) unless:
//  - the name matches `catalogueName` (when given, ignoring case), a name
//    beginning with "$" goes with InternalTable and a system identifier
//    (1024..2023), any other name with a user identifier (1..1000), and the
//    table is not an in-memory one;
//  - there are 1..255 fields, each of a type a record can hold, with the
//    field size of its type (strings 1..65535, bytes at least 1), and
//    variable exactly when it is a string;
//  - the record size equals the layout the fields give (a size of 0 takes
//    that layout), which is at most MaxRecordSize, and every null flag, size
//    marker and data slot lies inside the record;
//  - there are 1..34 indexes of node size 4096, every key field names a
//    field of an indexable type, an index has at most 32 key fields and its
//    entries at most MaxKeySizeLimit bytes;
//  - with blob fields, UsesBlobs is set and DefaultBlobSize lies in
//    MinBlockSize..MaxBlockSize.
// Completes what derives from the fields: field numbers, the key fields'
// layout and the indexes' key sizes.
void ValidateStoredTableDef(TTableDefProperties& def, std::string_view catalogueName = {});

// TableDefFromText followed by ValidateStoredTableDef: how every reader of a
// catalogue record gets its definition. A text read and checked before (by any
// connection of the process, against the same name) is not read again: the
// definition it gave is copied from a small per-process cache keyed by the
// whole text. Texts that fail are never kept.
void ReadStoredTableDef(std::string_view text, TTableDefProperties& def, std::string_view catalogueName = {});

// For tests: forgets every kept definition (and the hit count), and how many
// reads the kept definitions have answered since.
void UdbClearStoredTableDefCache();
std::size_t UdbStoredTableDefCacheHits();

}  // namespace udb
