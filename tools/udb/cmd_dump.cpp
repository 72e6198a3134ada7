// udb dump FILE TABLE [--index NAME] [--filter TEXT] [--ci] [--no-partial] [--format csv|json] [--explain]
//
// The records in the order of the index (the table's default index unless
// --index names one), through the table component.
//   csv:  a header row of field names, then one row per record (CsvIo.h's
//         canonical form, values as in ValueText.h), so `import` reads it back
//         into the same records.
//   json: an array with one object per record and line; numbers and booleans
//         as JSON numbers and booleans, null as null, every other value as a
//         string in its text form.
// --explain prints the filter optimizer's lines before the records.
#include <iostream>

#include "tools/udb/CliDataBase.h"
#include "tools/udb/CsvIo.h"
#include "tools/udb/ValueText.h"

namespace udbcli {

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

int RunDump(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  std::vector<std::string> valueOptions = kFilterValueOptions;
  valueOptions.push_back("--index");
  valueOptions.push_back("--format");
  TCommandArgs args(rawArgs, valueOptions, kFilterFlagOptions);
  args.ExpectPositionals(2, "FILE or TABLE");
  const std::string formatName = args.Value("--format", "csv");
  if (formatName != "csv" && formatName != "json") throw EUsageError("--format must be csv or json");
  const bool json = formatName == "json";

  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], true, args.Value("--index"));
  const bool filtered = ApplyCliFilter(t.Table, args, global);
  std::ios::sync_with_stdio(false);
  if (filtered && args.Has("--explain"))
    for (const std::string& line : FilterExplainLines(t.Table)) std::cout << line << "\n";

  const TValueFormat format = ValueFormatFor(global.DateFormat);
  std::vector<udb::TField*> fields;
  for (int i = 0; i < t.Table.FieldCount(); ++i) fields.push_back(t.Table.Fields()[i]);

  TCsvWriter csv(std::cout);
  std::vector<std::string> row(fields.size());
  if (json) {
    std::cout << "[\n";
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) row[i] = fields[i]->FieldName();
    csv.WriteRecord(row);
  }
  std::string line;
  bool first = true;
  t.Table.First();
  while (!t.Table.Eof()) {
    if (json) {
      line = first ? "{" : ",\n{";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const TNativeValue value = ReadField(*fields[i]);
        if (i != 0) line += ',';
        AppendJsonString(line, fields[i]->FieldName());
        line += ':';
        const udb::TFieldType type = fields[i]->DataType();
        if (!value)
          line += "null";
        else if (IsJsonNumber(type) || IsJsonBoolean(type))
          line += FormatValue(type, value, format);
        else
          AppendJsonString(line, FormatValue(type, value, format));
      }
      line += '}';
      std::cout << line;
    } else {
      for (std::size_t i = 0; i < fields.size(); ++i)
        row[i] = FormatValue(fields[i]->DataType(), ReadField(*fields[i]), format);
      csv.WriteRecord(row);
    }
    first = false;
    t.Table.Next();
  }
  if (json) std::cout << (first ? "]\n" : "\n]\n");
  std::cout.flush();
  return std::cout ? ExitOk : ExitEngineError;
}

}  // namespace udbcli
