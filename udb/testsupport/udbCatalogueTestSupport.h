// Test helper: the stored definition text of a table, read from and written
// back into its catalogue record as it is, without any check, so that tests
// and fuzz targets can hand the engine definitions that parse but lie.
// (Defined in udbCatalogueTestSupport.cpp: the record-buffer class it needs
// clashes with the dataset framework's name, which the tests also include.)
#pragma once

#include <string>

#include "udb/database/udbCatalog.h"

namespace udb::testing {

// The TableDef text of `name`'s catalogue record.
std::string StoredDefinitionText(TUdbStorage& storage, const std::string& name);
// Replaces the TableDef text of `name`'s catalogue record with `text`.
void RewriteStoredDefinitionText(TUdbStorage& storage, const std::string& name, const std::string& text);
// `text` with the first "<property> = <value>" line after `after` (a text
// that must occur before it, "" for the start) given `value` instead.
std::string WithProperty(const std::string& text, const std::string& after, const std::string& property,
                         const std::string& value);

}  // namespace udb::testing
