// libFuzzer target: filter texts made by a grammar, deep and long ones
// included, on a real table with indexes.
//
// Byte-level mutation of filter texts rarely builds the shapes that matter
// for the stack and the optimizer: chains of thousands of operators, deep
// nestings of parentheses and functions, BETWEEN over a long operand, IN
// lists of thousands of items, literals of every type (dates in the date
// format, times with seconds, numbers, quoted strings). Here the input's
// bytes choose the productions of the filter grammar, so every input is a
// text of the language (or one near it), and a choice of "long" or "deep"
// makes chains of up to 30 000 operators and nestings beyond the parser's
// limit.
//
// Each text is applied as the filter of a table with records of several
// types (nulls and repeats among them) and an index on each of Id, Name
// (case-insensitive), Born and At (the last three followed by Id),
// with the filter options the input chooses: the parser, the optimizer's
// index searches, the evaluator and the explain account all run over it.
// The text is also parsed on its own and its tree cloned and measured (the
// walks that need no table). Refusals by the engine are
// expected (FuzzSupport.h); crashes (a stack exhausted by a deep tree
// among them), undefined behaviour, leaks and hangs are the faults.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "fuzz/FuzzSupport.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbDatabase.h"
#include "udb/filter/udbExprParser.h"
#include "udb/tables/udbDataSet.h"

namespace {

using namespace udb;

// ---------------------------------------------------------------------------
// The grammar

class TGenerator {
public:
  explicit TGenerator(FuzzedDataProvider& in) : FIn(in) {}

  std::string Condition(int depth) {
    if (depth > kMaxDepth || FIn.remaining_bytes() == 0) return Comparison(depth);
    switch (FIn.ConsumeIntegralInRange(0, 9)) {
      case 0: return Chain(depth, FIn.ConsumeBool() ? " AND " : " OR ", [&] { return Comparison(depth + 1); });
      case 1: return "NOT " + Predicate(depth + 1);
      case 2: return "(" + Condition(depth + 1) + ")";
      case 3: return Condition(depth + 1) + (FIn.ConsumeBool() ? " AND " : " OR ") + Condition(depth + 1);
      case 4: return Nested(depth);
      default: return Predicate(depth + 1);
    }
  }

private:
  static constexpr int kMaxDepth = 24;  // of the generator's own recursion

  // A text of `count` items joined by `op`: long ones without recursion.
  // Chains nest, so each stops once the whole text would pass kMaxText.
  template <typename Item>
  std::string Chain(int depth, const char* op, Item item) {
    const int count = Length();
    std::string text = item();
    const std::string repeated = FIn.ConsumeBool() ? item() : std::string();
    for (int i = 1; i < count && FUsed + text.size() < kMaxText; ++i) {
      text += op;
      text += repeated.empty() ? item() : repeated;
    }
    FUsed += text.size();
    (void)depth;
    return text;
  }
  static constexpr std::size_t kMaxText = 1u << 18;  // a quarter of a megabyte of filter text
  std::size_t FUsed = 0;  // text made by finished chains

  // Most chains are short; some long, a few beyond any sane filter.
  int Length() {
    switch (FIn.ConsumeIntegralInRange(0, 9)) {
      case 0: return FIn.ConsumeIntegralInRange(200, 3000);
      case 1: return FIn.ConsumeIntegralInRange(3000, 30000);
      default: return FIn.ConsumeIntegralInRange(1, 12);
    }
  }

  // Parentheses or function calls nested `n` deep around a predicate.
  std::string Nested(int depth) {
    const int n = FIn.ConsumeBool() ? FIn.ConsumeIntegralInRange(1, 40) : FIn.ConsumeIntegralInRange(150, 5000);
    if (FIn.ConsumeBool()) return std::string(static_cast<std::size_t>(n), '(') + Predicate(depth + 1) + std::string(static_cast<std::size_t>(n), ')');
    static const char* kWrap[] = {"UPPER(", "LOWER(", "TRIM(", "SUBSTRING("};
    const char* wrap = kWrap[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kWrap) - 1)];
    std::string text;
    for (int i = 0; i < n; ++i) text += wrap;
    text += "Name";
    for (int i = 0; i < n; ++i) text += std::string(wrap).rfind("SUBSTRING", 0) == 0 ? " FROM 1)" : ")";
    return text + " = 'A'";
  }

  std::string Predicate(int depth) {
    const std::string value = Value(depth);
    switch (FIn.ConsumeIntegralInRange(0, 9)) {
      case 0: return value + (FIn.ConsumeBool() ? " IS NULL" : " IS NOT NULL");
      case 1: return value + (FIn.ConsumeBool() ? " LIKE " : " NOT LIKE ") + StringLiteral();
      case 2: return value + (FIn.ConsumeBool() ? " BETWEEN " : " NOT BETWEEN ") + Value(depth + 1) + " AND " + Value(depth + 1);
      case 3: {
        std::string list = value + (FIn.ConsumeBool() ? " IN (" : " NOT IN (");
        const int count = Length();
        const std::string item = Literal();
        for (int i = 0; i < count; ++i) list += (i ? ", " : "") + (FIn.ConsumeBool() ? item : Literal());
        return list + ")";
      }
      default: return Comparison(depth);
    }
  }

  std::string Comparison(int depth) {
    static const char* kOps[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
    return Value(depth) + kOps[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kOps) - 1)] + Value(depth + 1);
  }

  std::string Value(int depth) {
    if (depth > kMaxDepth || FIn.remaining_bytes() == 0) return Primary(depth);
    switch (FIn.ConsumeIntegralInRange(0, 7)) {
      case 0: {
        static const char* kOps[] = {" + ", " - ", " * ", " / ", " || "};
        const char* op = kOps[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kOps) - 1)];
        return Chain(depth, op, [&] { return Primary(depth + 1); });
      }
      case 1: return Value(depth + 1) + " + " + Value(depth + 1);
      default: return Primary(depth);
    }
  }

  std::string Primary(int depth) {
    static const char* kFields[] = {"Id", "Name", "Born", "At", "Stamp", "Amount", "Done", "Notes", "people.Id", "Nobody"};
    switch (FIn.ConsumeIntegralInRange(0, 11)) {
      case 0: case 1: case 2: case 3:
        return kFields[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kFields) - 1)];
      case 4: return "UPPER(" + Value(depth + 1) + ")";
      case 5: return "SUBSTRING(" + Value(depth + 1) + " FROM " + Number() + (FIn.ConsumeBool() ? " FOR " + Number() : "") + ")";
      case 6: return "TRIM(" + std::string(FIn.ConsumeBool() ? "LEADING " : "") + "'x' FROM " + Value(depth + 1) + ")";
      case 7: {
        static const char* kTypes[] = {"CHAR(5)", "INTEGER", "DATE", "TIME", "TIMESTAMP", "FLOAT", "BOOLEAN", "MONEY", "SMALLINT"};
        return "CAST(" + Value(depth + 1) + " AS " + kTypes[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1)] + ")";
      }
      case 8: {
        static const char* kParts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
        return "EXTRACT(" + std::string(kParts[FIn.ConsumeIntegralInRange<std::size_t>(0, 5)]) + " FROM " + Value(depth + 1) + ")";
      }
      case 9: return "(" + Value(depth + 1) + ")";
      default: return Literal();
    }
  }

  std::string Number() {
    static const char* kNumbers[] = {"0", "1", "-1", "2", "3.5", "1e308", "-2147483648", "2147483647", "65536", "0.001"};
    if (FIn.ConsumeBool()) return kNumbers[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kNumbers) - 1)];
    return std::to_string(FIn.ConsumeIntegral<std::int32_t>());
  }

  std::string StringLiteral() {
    static const char* kTexts[] = {"'A%'", "'%'", "'_'", "''", "'a''b'", "'person 1%'", "'%x%y%'", "'ANN'", "'\xC3\xA9t\xC3\xA9'"};
    if (FIn.ConsumeBool()) return kTexts[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kTexts) - 1)];
    std::string s = FIn.ConsumeRandomLengthString(12);
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }

  std::string Literal() {
    static const char* kLiterals[] = {
        "NULL", "TRUE", "FALSE", "'2006-12-20'", "'1899-12-30'", "'9999-12-31'", "'2006-02-30'", "'12:05:07'",
        "'12:05'", "'23:59:59.999'", "'3:04 PM'", "'25:61:00'", "'2006-12-20 15:30:00'", "'12/20/2006'",
        "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "'abc'", "'0'"};
    switch (FIn.ConsumeIntegralInRange(0, 2)) {
      case 0: return Number();
      case 1: return StringLiteral();
      default: return kLiterals[FIn.ConsumeIntegralInRange<std::size_t>(0, std::size(kLiterals) - 1)];
    }
  }

  FuzzedDataProvider& FIn;
};

// ---------------------------------------------------------------------------
// The table

std::string ScratchPath() {
  std::error_code ec;
  std::filesystem::path dir = "/dev/shm";
  if (!std::filesystem::is_directory(dir, ec) || access(dir.c_str(), W_OK) != 0)
    dir = std::filesystem::temp_directory_path();
  return (dir / ("quillory_filtergrammar_" + std::to_string(getpid()) + ".qyd")).string();
}

// An index on `field` then Id: keys are distinct in every index, and Id
// makes them so whatever `field` holds (nulls and repeats included).
void AddIndex(TTableDef& def, const char* name, const char* field, bool caseInsensitive) {
  TInternalIndexDef index;
  index.IndexName = name;
  def.InternalIndexDefs.push_back(index);
  std::vector<const char*> fields{field};
  if (std::string(field) != "Id") fields.push_back("Id");
  for (const char* keyField : fields) {
    TKeyFieldItem key;
    key.FieldName = keyField;
    key.IndexName = name;
    key.CaseInsensitive = caseInsensitive;
    def.KeyFields.push_back(key);
  }
}

struct TTable {
  TUdbDataBase Db;
  TUdbTable People;

  TTable() {
    const std::string path = ScratchPath();
    std::filesystem::remove(path);
    UdbCreateDatabase(path, {});
    {
      TUdbStorage storage;
      storage.Open(path, {});
      TTableDef def;
      def.TableName = "people";
      def.InternalFields.Add("Id", ftInteger);
      def.InternalFields.Add("Name", ftString, 21);
      def.InternalFields.Add("Born", ftDate);
      def.InternalFields.Add("At", ftTime);
      def.InternalFields.Add("Stamp", ftDateTime);
      def.InternalFields.Add("Amount", ftCurrency);
      def.InternalFields.Add("Done", ftBoolean);
      def.InternalFields.Add("Notes", ftMemo);
      AddIndex(def, "ixId", "Id", false);
      AddIndex(def, "ixName", "Name", true);
      AddIndex(def, "ixBorn", "Born", false);
      AddIndex(def, "ixAt", "At", false);
      UdbAddTable(storage, def);
    }
    Db.SetDataBaseName(path);
    Db.Open();
    People.SetDataBase(&Db);
    People.SetTableName("people");
    People.Open();
    const char* names[] = {"Ann", "bob", "Cleo", "", "\xC3\xA9t\xC3\xA9", "A%_", "person 12", "ANN"};
    for (int i = 0; i < 24; ++i) {
      People.Append();
      People.FieldByName("Id")->SetAsInteger(i * 7 - 20);
      if (i % 7 != 6) People.FieldByName("Name")->SetAsString(std::string(names[i % 8]) + (i > 7 ? std::to_string(i) : ""));
      if (i % 4 != 3) People.FieldByName("Born")->SetAsFloat(base::EncodeDate(2006, 12, 1 + i % 28));
      if (i % 3 != 2) People.FieldByName("At")->SetAsFloat(base::EncodeTime(i % 24, 5, 7, 0));
      People.FieldByName("Stamp")->SetAsFloat(base::EncodeDate(2006, 12, 20) + i / 24.0);
      People.FieldByName("Amount")->SetAsFloat(i * 19.99);
      People.FieldByName("Done")->SetAsBoolean(i % 2 == 0);
      if (i % 2) People.FieldByName("Notes")->SetAsString(std::string(static_cast<std::size_t>(i * 10), 'n'));
      People.Post();
    }
  }
};

TTable& Table() {
  static TTable* table = new TTable;
  return *table;
}

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove(ScratchPath(), ec);
}

// The text parsed on its own against the table's fields, its tree cloned
// and measured.
void ParseAndClone(const std::string& text, bool caseInsensitive) {
  static const base::TFormatSettings settings = [] {
    base::TFormatSettings s = base::UsEnglishFormatSettings();
    s.ShortDateFormat = "yyyy-mm-dd";
    s.DateSeparator = '-';
    return s;
  }();
  TUdbExprParser parser;
  const TInternalFields fields = [] {
    TInternalFields f;
    f.Add("Id", ftInteger);
    f.Add("Name", ftString, 21);
    f.Add("Born", ftDate);
    f.Add("At", ftTime);
    return f;
  }();
  parser.SetTables({{"people", "", &fields}});
  parser.SetFormatSettings(&settings);
  parser.SetCaseInsensitive(caseInsensitive);
  bool parsed = false;
  quillory_fuzz::RunGuarded([&] { parsed = parser.ParseFilter(text); });
  if (!parsed || parser.Root() == nullptr) return;
  TUdbExpr copy;
  copy.SetRoot(copy.CloneTree(parser.Root()));
  (void)UdbExprTreeHeight(copy.Root());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(RemoveScratch);
  base::TFormatSettings settings = base::FormatSettings();
  settings.ShortDateFormat = "yyyy-mm-dd";
  settings.DateSeparator = '-';
  base::SetFormatSettings(settings);
  (void)Table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  TDBLogger::Instance().Clear();
  const unsigned options = in.ConsumeIntegralInRange(0u, 3u);
  const std::string text = TGenerator(in).Condition(0);
  // To see what an input stands for: FILTERGRAMMAR_PRINT=1 filtergrammar_fuzzer INPUT
  static const bool print = std::getenv("FILTERGRAMMAR_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "filter text (%zu bytes): %.2000s\n", text.size(), text.c_str());

  ParseAndClone(text, (options & foCaseInsensitive) != 0);

  TUdbTable& people = Table().People;
  quillory_fuzz::RunGuarded([&] {
    people.SetFilterOptions(options);
    people.SetFilter(text);
    people.SetFiltered(true);
    int n = 0;
    for (people.First(); !people.Eof() && n < 30; people.Next(), ++n) (void)people.FieldByName("Id")->AsString();
    (void)people.RecordCount();
    (void)people.FilterExplainLines();
  });
  quillory_fuzz::RunGuarded([&] { people.SetFiltered(false); });
  quillory_fuzz::RunGuarded([&] { people.SetFilter(""); });
  return 0;
}
