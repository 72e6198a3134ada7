// udb tables FILE
// udb create-table FILE TABLE --field NAME:TYPE[:SIZE] ... [--index ...] [--encrypt ...] [--blob-size N]
// udb schema FILE TABLE
#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/StringUtils.h"
#include "tools/udb/UdbCliStorage.h"
#include "udb/common/udbCommon.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/table/udbTableHeader.h"

namespace udbcli {

namespace {

// Pairs a lowercase command-line name with an engine field type; kTypeNames is searched linearly
// in both directions.
struct TTypeName {
  const char* Name;
  udb::TFieldType Type;
};
// All names are lowercase and CliTypeFromName compares exactly, so callers lowercase first, as
// AddField does; CliTypeName returns "unknown" for any type not listed here.
constexpr TTypeName kTypeNames[] = {
    {"string", udb::ftString},     {"smallint", udb::ftSmallint}, {"integer", udb::ftInteger},
    {"word", udb::ftWord},         {"boolean", udb::ftBoolean},   {"float", udb::ftFloat},
    {"currency", udb::ftCurrency}, {"date", udb::ftDate},         {"time", udb::ftTime},
    {"datetime", udb::ftDateTime}, {"bytes", udb::ftBytes},       {"autoinc", udb::ftAutoInc},
    {"blob", udb::ftBlob},         {"memo", udb::ftMemo},         {"graphic", udb::ftGraphic},
    {"fmtmemo", udb::ftFmtMemo},
};

// Text that base::TryStrToInt cannot parse is refused, and so are zero and negative values such as
// '0' or '-5'; the message begins with what.
int ParsePositive(const std::string& text, const std::string& what) {
  int value = 0;
  if (!base::TryStrToInt(text, value) || value <= 0) throw EUsageError(what + " must be a positive number");
  return value;
}

// NAME:TYPE[:SIZE]
void AddField(udb::TTableDef& def, const std::string& text) {
  // Two parts are NAME:TYPE and three add SIZE; the name part may not be empty.
  std::vector<std::string> parts = base::Split(text, ':');
  if (parts.size() < 2 || parts.size() > 3 || parts[0].empty())
    throw EUsageError("--field expects NAME:TYPE[:SIZE], got '" + text + "'");
  udb::TFieldType type;
  if (!CliTypeFromName(base::LowerCase(parts[1]), type)) throw EUsageError("unknown field type '" + parts[1] + "'");
  int size = 0;
  // Only string and bytes fields take a SIZE, and both require one; every other type keeps size 0
  // and refuses a third part.
  if (type == udb::ftString) {
    if (parts.size() != 3) throw EUsageError("string field '" + parts[0] + "' needs a SIZE");
    // For example, S:string:40 is stored with FieldSize 41.
    size = ParsePositive(parts[2], "string size") + 1;  // field size = characters + terminator
  } else if (type == udb::ftBytes) {
    if (parts.size() != 3) throw EUsageError("bytes field '" + parts[0] + "' needs a SIZE");
    size = ParsePositive(parts[2], "bytes size");
  } else if (parts.size() == 3) {
    throw EUsageError("field '" + parts[0] + "' of type " + parts[1] + " takes no SIZE");
  }
  // A repeated name is refused before Add, so InternalFields holds each name once, as FindField
  // sees names.
  if (def.InternalFields.FindField(parts[0])) throw EUsageError("field '" + parts[0] + "' given twice");
  def.InternalFields.Add(parts[0], type, size);
}

// NAME:FIELD[/ci][/desc][,FIELD...]
void AddIndex(udb::TTableDef& def, const std::string& text) {
  // The colon must split a non-empty index name from a non-empty key list, so ':Id' and 'pk:' are
  // both refused.
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw EUsageError("--index expects NAME:FIELD[/ci][/desc][,FIELD...], got '" + text + "'");
  udb::TInternalIndexDef index;
  index.IndexName = text.substr(0, colon);
  // IndexSequence is the index's position among those already added, 0 for the first; RunSchema
  // reads root and depth by that same position.
  index.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
  index.Maintained = true;
  for (const auto& d : def.InternalIndexDefs)
    if (base::SameText(d.IndexName, index.IndexName)) throw EUsageError("index '" + index.IndexName + "' given twice");
  // The index is pushed before its keys are parsed. A bad key then throws a usage error that ends
  // the command before any file is opened.
  def.InternalIndexDefs.push_back(index);
  for (const std::string& keyText : base::Split(text.substr(colon + 1), ',')) {
    // 'Name/ci/desc' splits into the field name and two flags. Key items are linked to their index
    // by IndexName and kept in the order listed, so 'ixN:N,Id' keys on N and then Id.
    std::vector<std::string> parts = base::Split(keyText, '/');
    if (parts.empty() || parts[0].empty()) throw EUsageError("empty key field in --index '" + text + "'");
    // Key fields are looked up in the def, so their fields must already be added; RunCreateTable
    // adds every --field first, whatever their order on the command line.
    const udb::TInternalFieldItem* field = def.InternalFields.FindField(parts[0]);
    if (!field) throw EUsageError("index '" + index.IndexName + "' names unknown field '" + parts[0] + "'");
    if (field->IsBlob()) throw EUsageError("blob field '" + parts[0] + "' cannot be indexed");
    udb::TKeyFieldItem key;
    // The field name is taken from the field item found, not from the text typed in the index
    // option.
    key.FieldName = field->FieldName;
    key.IndexName = index.IndexName;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string flag = base::LowerCase(parts[i]);
      if (flag == "ci") key.CaseInsensitive = true;
      else if (flag == "desc") key.Descending = true;
      else throw EUsageError("unknown key flag '/" + parts[i] + "' (use /ci or /desc)");
    }
    def.KeyFields.push_back(key);
  }
}

}  // namespace

const char* CliTypeName(udb::TFieldType type) {
  for (const TTypeName& t : kTypeNames)
    if (t.Type == type) return t.Name;
  return "unknown";
}

// type is written only when a name matches; on false it is left as it was.
bool CliTypeFromName(const std::string& name, udb::TFieldType& type) {
  for (const TTypeName& t : kTypeNames)
    if (name == t.Name) {
      type = t.Type;
      return true;
    }
  return false;
}

int RunTables(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(1, "FILE");
  udb::TUdbStorage storage;
  OpenStorage(storage, global, a.Positionals()[0], true);
  for (const std::string& name : udb::UdbTableNames(storage)) std::cout << name << '\n';
  return ExitOk;
}

int RunCreateTable(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {"--field", "--index", "--encrypt", "--blob-size"});
  a.ExpectPositionals(2, "FILE TABLE");
  udb::TTableDef def;
  def.TableName = a.Positionals()[1];
  // Only a leading '$' is refused here.
  if (!def.TableName.empty() && def.TableName.front() == '$')
    throw EUsageError("table names beginning with '$' are reserved for the engine");
  // Every option is checked and the def built before the file is opened, so a usage error leaves
  // the database untouched.
  const std::vector<std::string> fields = a.Values("--field");
  if (fields.empty()) throw EUsageError("a table needs at least one --field");
  for (const std::string& f : fields) AddField(def, f);
  const std::vector<std::string> indexes = a.Values("--index");
  if (indexes.empty()) throw EUsageError("a table needs at least one --index");
  for (const std::string& i : indexes) AddIndex(def, i);
  const std::string encrypt = a.Value("--encrypt", "none");
  if (encrypt == "none") def.EncryptionLevel = udb::encNone;
  else if (encrypt == "weak") def.EncryptionLevel = udb::encWeak;
  else if (encrypt == "strong") def.EncryptionLevel = udb::encStrong;
  else throw EUsageError("--encrypt must be none, weak or strong");
  if (a.Has("--blob-size")) {
    // ParsePositive first refuses 0 and negatives, then the range check limits the value to 16 to
    // 65536, so 8 is refused.
    def.DefaultBlobSize = ParsePositive(a.Value("--blob-size"), "--blob-size");
    if (def.DefaultBlobSize < 16 || def.DefaultBlobSize > 65536)
      throw EUsageError("--blob-size must be between 16 and 65536");
  }

  udb::TUdbStorage storage;
  OpenStorage(storage, global, a.Positionals()[0]);
  // The sort order comes from the database header; there is no option for it.
  def.SortOrder = storage.Header().DefaultSortOrder;
  udb::UdbAddTable(storage, def);
  return ExitOk;
}

int RunSchema(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(2, "FILE TABLE");
  const std::string& tableName = a.Positionals()[1];
  udb::TUdbStorage storage;
  OpenStorage(storage, global, a.Positionals()[0], true);
  udb::TTableDef def;
  // A missing table raises NoSuchTable with the table name as its text.
  if (!udb::UdbReadTableDef(storage, tableName, def)) udb::UdbRaise(udb::UdbErr::NoSuchTable, "udb.schema", tableName);
  udb::TDiskTableDefMgr& mgr = storage.DefsFor(def.TableName);
  mgr.OpenTableDefConnection(def.TableName, def);
  // TCloser closes the connection on every exit from here on, including an exception thrown while
  // printing. It is declared after the open, so it never closes a connection that was not opened.
  struct TCloser {
    udb::TDiskTableDefMgr& Mgr;
    udb::TTableDef& Def;
    ~TCloser() { Mgr.CloseConnection(Def); }
  } closer{mgr, def};
  // These run before anything is printed, since the key sizes and layout printed below are read
  // from def.
  def.FitKeyFieldsToIndexes();
  def.UpdateKeyFieldLayout();

  std::ostream& out = std::cout;
  out << "table " << def.TableName << "\n"
      << "  id " << def.TableID << ", encryption " << udb::EncryptionLevelName(def.EncryptionLevel)
      << ", sort order " << udb::SortOrderName(def.SortOrder) << ", blob block size " << def.DefaultBlobSize
      << "\n";
  out << "fields\n";
  // setw pads but never truncates, so a name longer than 20 characters pushes the rest of its row
  // to the right.
  out << "  " << std::left << std::setw(20) << "name" << std::setw(10) << "type" << std::right << std::setw(6)
      << "size" << std::setw(6) << "null" << std::setw(8) << "marker" << std::setw(6) << "data" << "\n";
  for (const udb::TInternalFieldItem& f : def.InternalFields) {
    out << "  " << std::left << std::setw(20) << f.FieldName << std::setw(10) << CliTypeName(f.DataType())
        << std::right << std::setw(6) << f.FieldSize << std::setw(6) << f.NullFlagOffset << std::setw(8)
        << (f.IsVariable ? std::to_string(f.SizeMarkerOffset) : std::string("-")) << std::setw(6) << f.DataOffset
        << "\n";
  }
  out << "record size " << def.RecordSize << "\n";
  out << "indexes\n";
  // Index root and depth are read from the table header by the index's position i in
  // InternalIndexDefs.
  udb::TTableHeader* header = def.TableHeader();
  for (std::size_t i = 0; i < def.InternalIndexDefs.size(); ++i) {
    const udb::TInternalIndexDef& ix = def.InternalIndexDefs[i];
    std::ostringstream keys;
    bool first = true;
    // Keys are printed in the same FIELD/ci/desc form that create-table accepts, such as 'N,Id' or
    // 'Name/ci'.
    for (const udb::TKeyFieldItem& k : def.KeyFieldsOf(ix.IndexName)) {
      keys << (first ? "" : ",") << k.FieldName << (k.CaseInsensitive ? "/ci" : "") << (k.Descending ? "/desc" : "");
      first = false;
    }
    out << "  " << (ix.IndexName.empty() ? std::string("(unnamed)") : ix.IndexName) << " (" << keys.str()
        << "): key size " << ix.MaximumKeySize << ", root " << header->IndexRoot(static_cast<int>(i)) << ", depth "
        << header->IndexDepth(static_cast<int>(i)) << "\n";
  }
  return ExitOk;
}

}  // namespace udbcli
