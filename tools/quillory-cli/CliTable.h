// The output of listing commands: one table, printed as aligned text
// columns (no header), CSV with a header row, or a JSON array of objects
// whose keys are the column names.
#pragma once

#include <string>
#include <vector>

#include "tools/quillory-cli/CliOptions.h"

namespace qcli {

struct TCliTable {
  std::vector<std::string> Columns;             // stable field names
  std::vector<std::vector<std::string>> Rows;   // one value per column
};

void PrintTable(const TCliContext& context, const TCliTable& table);

// `text` as a JSON string literal.
std::string JsonText(const std::string& text);

}  // namespace qcli
