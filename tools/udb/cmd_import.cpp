// udb import FILE TABLE CSVFILE
//
// The CSV's header row names the fields (in any order, any letter case;
// fields it does not name stay null). Each row is appended through the table
// component in one pass; progress goes to standard error every
// kProgressEvery rows, and a final line gives the total. A bad row stops the
// import with its line number; the rows before it stay imported.
#include <fstream>
#include <iostream>

#include "tools/udb/CliDataBase.h"
#include "tools/udb/CsvIo.h"
#include "tools/udb/ValueText.h"
#include "udb/common/udbCommon.h"
#include "udb/dataset/dbPendingPost.h"

namespace udbcli {

namespace {

constexpr std::int64_t kProgressEvery = 10000;

// A problem with the CSV's content: engine-style failure (exit 1) with the
// file and line in its message.
class EImportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace

int RunImport(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  TCommandArgs args(rawArgs, {});
  args.ExpectPositionals(3, "FILE, TABLE or CSVFILE");
  const std::string& csvPath = args.Positionals()[2];
  std::ifstream in(csvPath, std::ios::binary);
  if (!in) throw EUsageError("cannot open '" + csvPath + "'");

  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], false);
  const TValueFormat format = ValueFormatFor(global.DateFormat);
  TCsvReader reader(in);
  std::vector<std::string> row;
  std::int64_t imported = 0;
  auto where = [&](const std::string& what) { return csvPath + ":" + std::to_string(reader.RecordLine()) + ": " + what; };
  try {
    if (!reader.ReadRecord(row)) throw EImportError(csvPath + ": no header row");
    std::vector<udb::TField*> columns;
    for (const std::string& name : row) {
      udb::TField* field = t.Table.FindField(name);
      if (!field) throw EImportError(where("the table has no field '" + name + "'"));
      for (udb::TField* other : columns)
        if (other == field) throw EImportError(where("field '" + name + "' named twice"));
      if (field->DataType() == udb::ftAutoInc)
        std::cerr << "udb: note: '" << field->FieldName()
                  << "' is numbered by the engine; its CSV values are not used\n";
      columns.push_back(field);
    }
    std::vector<TNativeValue> values(columns.size());
    while (reader.ReadRecord(row)) {
      if (row.size() != columns.size())
        throw EImportError(where(std::to_string(row.size()) + " fields, the header has " +
                                 std::to_string(columns.size())));
      for (std::size_t i = 0; i < columns.size(); ++i) {
        try {
          values[i] = ParseValue(columns[i]->DataType(), columns[i]->Size(), row[i], format);
        } catch (const EValueError& e) {
          throw EImportError(where("field '" + columns[i]->FieldName() + "': " + e.what()));
        }
      }
      t.Table.Append();
      try {
        udb::TPendingPost pending(t.Table);
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (columns[i]->DataType() != udb::ftAutoInc) WriteField(*columns[i], values[i]);
        pending.Post();
      } catch (const udb::EUdbDatabaseError&) {
        // The edit is cancelled; keep the engine's error (code, context) and
        // say where it happened.
        std::cerr << "udb: " << where("row not imported") << "\n";
        throw;
      }
      ++imported;
      if (imported % kProgressEvery == 0) std::cerr << "\rimported " << imported << " rows" << std::flush;
    }
  } catch (const ECsvError& e) {
    if (imported >= kProgressEvery) std::cerr << "\n";
    std::cerr << "udb: " << csvPath << ": " << e.what() << "\n";
    std::cerr << "imported " << imported << " rows\n";
    return ExitEngineError;
  } catch (const EImportError& e) {
    if (imported >= kProgressEvery) std::cerr << "\n";
    std::cerr << "udb: " << e.what() << "\n";
    std::cerr << "imported " << imported << " rows\n";
    return ExitEngineError;
  } catch (...) {
    if (imported >= kProgressEvery) std::cerr << "\n";
    std::cerr << "imported " << imported << " rows\n";
    throw;
  }
  std::cerr << "\rimported " << imported << " rows\n";
  return ExitOk;
}

}  // namespace udbcli
