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

}  // namespace udb
