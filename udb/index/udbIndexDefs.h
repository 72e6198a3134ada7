// Index definitions and key-field descriptions as stored with a table
// definition and used by the B-tree.
#pragma once

#include <string>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {

// Node size of an index: one page.
constexpr int DefaultIndexPageSize = UdbPageSize;

enum TIndexKeyType : int { ikFixed = 0, ikMinStringLen = 1 };

// One key field of one index. A table's KeyFields collection holds the key
// fields of all its indexes; each index takes those naming it, in order.
struct TKeyFieldItem {
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int FieldSize = 0;
  bool CaseInsensitive = false;
  bool Descending = false;
  bool IsVariable = false;
  int RecBufOffset = 0;      // data position of the field in the record
  int NullFlagOffset = 0;
  int SizeMarkerOffset = 0;  // 0 for fixed-size fields
  int PhysicalFieldNo = 0;
  std::string IndexName;     // the index this key field belongs to
  bool Hidden = false;
  int KeyIndex = 0;
};

struct TInternalIndexDef {
  int IndexSequence = 0;
  std::string IndexName;
  bool Unique = false;
  bool Primary = false;
  bool Hidden = false;
  bool Maintained = false;
  bool Memory = false;
  int MaximumKeySize = 0;   // bytes of one entry
  int KeyDataOffset = 0;    // bytes of the entry's null bitmap: key field count div 8 + 1
  int IndexPageSize = DefaultIndexPageSize;  // node size
  TIndexKeyType IndexKeyType = ikFixed;
};

using TKeyFields = std::vector<TKeyFieldItem>;
using TInternalIndexDefs = std::vector<TInternalIndexDef>;

}  // namespace udb
