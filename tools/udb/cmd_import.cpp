// udb import FILE TABLE CSVFILE [--skip-bad]
//
// The CSV's header row names the fields (in any order, any letter case;
// fields it does not name stay null). An import is all or nothing, so that
// running it again after a fix never doubles rows:
//   1. every row is read and its values checked first (field count, value
//      forms, string lengths), without writing anything; a bad row stops the
//      import there, naming its line;
//   2. the rows are then appended through the table component in one pass
//      (progress on standard error every kProgressEvery rows); a row the
//      engine refuses (a key already there, a privilege missing) takes back
//      the rows appended before it and names its line.
// With --skip-bad, rows refused for their own content (a bad value, a key
// already there) are left out instead, each listed on standard error, and the
// others are imported. A CSV that cannot be read on (a quote left open) is
// never imported.
#include <fstream>
#include <iostream>
#include <map>

#include "tools/udb/CliDataBase.h"
#include "tools/udb/CliErrors.h"
#include "tools/udb/CsvIo.h"
#include "tools/udb/ValueText.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbErrorCodes.h"

namespace udbcli {

namespace {

constexpr std::int64_t kProgressEvery = 10000;

// A row or header that cannot be imported; what() names the file and line.
class EImportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TImport {
  const std::string& CsvPath;
  udb::TUdbTable& Table;
  TValueFormat Format;
  std::vector<udb::TField*> Columns;

  std::string Where(std::int64_t line, const std::string& what) const {
    return CsvPath + ":" + std::to_string(line) + ": " + what;
  }

  // The header row: the fields, each once.
  void ReadHeader(TCsvReader& reader) {
    std::vector<std::string> row;
    if (!reader.ReadRecord(row)) throw EImportError(CsvPath + ": no header row");
    for (const std::string& name : row) {
      udb::TField* field = Table.FindField(name);
      if (!field) throw EImportError(Where(reader.RecordLine(), "the table has no field '" + name + "'"));
      for (udb::TField* other : Columns)
        if (other == field) throw EImportError(Where(reader.RecordLine(), "field '" + name + "' named twice"));
      Columns.push_back(field);
    }
  }

  // The values of one row, or why it has none (empty string: fine).
  std::string ParseRow(const std::vector<std::string>& row, std::vector<TNativeValue>& values) const {
    if (row.size() != Columns.size())
      return std::to_string(row.size()) + " fields, the header has " + std::to_string(Columns.size());
    values.resize(Columns.size());
    for (std::size_t i = 0; i < Columns.size(); ++i) {
      try {
        values[i] = ParseValue(Columns[i]->DataType(), Columns[i]->Size(), row[i], Format);
        CheckFits(*Columns[i], values[i]);
      } catch (const EValueError& e) {
        return "field '" + Columns[i]->FieldName() + "': " + e.what();
      } catch (const EContentError& e) {
        return e.what();
      }
    }
    return {};
  }
};

// The first line of an engine error's description, without "udb: ".
std::string Sentence(const udb::EUdbDatabaseError& e) {
  std::string text = DescribeEngineError(e);
  text = text.substr(0, text.find('\n'));
  return text.rfind("udb: ", 0) == 0 ? text.substr(5) : text;
}

}  // namespace

int RunImport(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  TCommandArgs args(rawArgs, {}, {"--skip-bad"});
  args.ExpectPositionals(3, "FILE, TABLE or CSVFILE");
  const std::string& csvPath = args.Positionals()[2];
  const bool skipBad = args.Has("--skip-bad");
  {
    std::ifstream probe(csvPath, std::ios::binary);
    if (!probe) throw EUsageError("cannot open '" + csvPath + "'");
  }

  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], false);
  TImport import{csvPath, t.Table, ValueFormatFor(global.DateFormat), {}};
  std::vector<std::string> row;
  std::vector<TNativeValue> values;
  std::map<std::int64_t, std::string> skipped;  // lines left out (--skip-bad), with the reason
  auto skip = [&](std::int64_t line, const std::string& why) { skipped[line] = why; };
  auto rows = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
  auto nothing = [&](const std::string& why) {
    std::cerr << "udb: " << why << "\n" << "nothing imported\n";
    return ExitEngineError;
  };

  // 1. Read and check every row; nothing is written yet.
  try {
    std::ifstream in(csvPath, std::ios::binary);
    TCsvReader reader(in);
    import.ReadHeader(reader);
    for (udb::TField* field : import.Columns)
      if (field->DataType() == udb::ftAutoInc)
        std::cerr << "udb: note: '" << field->FieldName() << "' is numbered by the engine; its CSV values are not used\n";
    while (reader.ReadRecord(row)) {
      const std::string why = import.ParseRow(row, values);
      if (why.empty()) continue;
      if (!skipBad) return nothing(import.Where(reader.RecordLine(), why));
      skip(reader.RecordLine(), why);
    }
  } catch (const ECsvError& e) {
    return nothing(csvPath + ": " + e.what());
  } catch (const EImportError& e) {
    return nothing(e.what());
  }

  // 2. Append; a refused row takes back the rows before it (or, with
  //    --skip-bad, is left out when its own content is the reason).
  std::vector<udb::TBookmark> appended;
  auto takeBack = [&]() -> std::size_t {
    std::size_t left = 0;
    for (auto it = appended.rbegin(); it != appended.rend(); ++it) {
      try {
        t.Table.GotoBookmark(*it);
        t.Table.Delete();
      } catch (const std::exception&) {
        ++left;
      }
    }
    return left;
  };
  auto endProgress = [&] {
    if (static_cast<std::int64_t>(appended.size()) >= kProgressEvery) std::cerr << "\n";
  };
  std::ifstream in(csvPath, std::ios::binary);
  TCsvReader reader(in);
  reader.ReadRecord(row);  // the header, read in step 1
  while (reader.ReadRecord(row)) {
    const std::int64_t line = reader.RecordLine();
    if (skipped.count(line) != 0) continue;
    (void)import.ParseRow(row, values);
    t.Table.Append();
    try {
      for (std::size_t i = 0; i < import.Columns.size(); ++i)
        if (import.Columns[i]->DataType() != udb::ftAutoInc) WriteField(*import.Columns[i], values[i]);
      t.Table.Post();
    } catch (const udb::EUdbDatabaseError& e) {
      t.Table.Cancel();
      if (skipBad && e.ErrorCode() == udb::UdbErr::KeyViolation) {
        skip(line, Sentence(e));
        continue;
      }
      endProgress();
      const std::size_t left = takeBack();
      std::cerr << "udb: " << import.Where(line, "row not imported") << "\n" << DescribeEngineError(e);
      if (left == 0) {
        std::cerr << "nothing imported\n";
      } else {
        std::cerr << "udb: " << left << " of the " << appended.size()
                  << " rows imported before it could not be taken back\n";
      }
      return ExitEngineError;
    } catch (...) {
      t.Table.Cancel();
      endProgress();
      takeBack();
      std::cerr << "nothing imported\n";
      throw;
    }
    appended.push_back(t.Table.GetBookmark());
    if (static_cast<std::int64_t>(appended.size()) % kProgressEvery == 0)
      std::cerr << "\rimported " << appended.size() << " rows" << std::flush;
  }
  if (!skipped.empty()) endProgress();
  for (const auto& [line, why] : skipped) std::cerr << "udb: skipped " << import.Where(line, why) << "\n";
  std::cerr << "\rimported " << rows(appended.size()) << "\n";
  if (!skipped.empty()) std::cerr << "skipped " << rows(skipped.size()) << "\n";
  return ExitOk;
}

}  // namespace udbcli
