// udb insert FILE TABLE FIELD=VALUE ...
// udb update FILE TABLE --where FIELD=VALUE[,FIELD=VALUE...] FIELD=VALUE ...
// udb delete FILE TABLE (--where FIELD=VALUE[,FIELD=VALUE...] | --filter TEXT [--ci] [--no-partial])
// udb count FILE TABLE [--filter TEXT [--ci] [--no-partial]]
//
// Every change goes through the table component: Append / Edit / Delete and
// Post, so keys, privileges, locks and blobs are handled as for any program.
#include <iostream>
#include <utility>

#include "base/StringUtils.h"
#include "tools/udb/CliDataBase.h"
#include "tools/udb/ValueText.h"
#include "udb/dataset/dbPendingPost.h"

namespace udbcli {

namespace {

// Field points at one of the table's own fields, so reading or writing it acts on whichever record
// is active when the assignment is used, not on the record that was active when it was parsed.
struct TAssignment {
  udb::TField* Field;
  TNativeValue Value;
};

// FIELD=VALUE against the table's fields; bad names and values are usage errors.
TAssignment ParseAssignment(udb::TDataSet& table, const std::string& text, const TValueFormat& format) {
  const auto eq = text.find('=');
  // Only the first '=' splits, so "Note=a=b" assigns "a=b"; an empty value ("Note=") is the empty
  // text, which ValueText.h reads as null; a leading '=' is rejected because the name would be
  // empty.
  if (eq == std::string::npos || eq == 0) throw EUsageError("expected FIELD=VALUE, got '" + text + "'");
  udb::TField& field = CliFieldByName(table, text.substr(0, eq));
  try {
    // The value is parsed for this field's type and size, so "Count=abc" fails here, before any
    // record is touched.
    return {&field, ParseValue(field.DataType(), field.Size(), std::string_view(text).substr(eq + 1), format)};
  } catch (const EValueError& e) {
    // Only value errors are rewrapped to name the field; an unknown field name fails in
    // CliFieldByName before this try.
    throw EUsageError("field '" + field.FieldName() + "': " + e.what());
  }
}

std::vector<TAssignment> ParseAssignments(udb::TDataSet& table, const std::vector<std::string>& texts,
                                          const TValueFormat& format) {
  std::vector<TAssignment> out;
  for (const std::string& t : texts) out.push_back(ParseAssignment(table, t, format));
  return out;
}

// FIELD=VALUE[,FIELD=VALUE...]
std::vector<TAssignment> ParseWhere(udb::TDataSet& table, const std::string& text, const TValueFormat& format) {
  std::vector<TAssignment> out;
  // Each comma-separated part is parsed as its own FIELD=VALUE, so "Id=3,Name=x" gives two
  // conditions.
  for (const std::string& part : base::Split(text, ',')) out.push_back(ParseAssignment(table, part, format));
  return out;
}

// Writes into the record that is currently in Append or Edit state, in the order the assignments
// were given.
void Assign(const std::vector<TAssignment>& assignments) {
  for (const TAssignment& a : assignments) {
    // The engine numbers auto-increment fields itself.
    if (a.Field->DataType() == udb::ftAutoInc) continue;
    WriteField(*a.Field, a.Value);
  }
}

// All conditions must hold; native bytes are compared, so a null condition matches only null, and
// an empty list matches every record.
bool Matches(const std::vector<TAssignment>& where) {
  for (const TAssignment& w : where)
    if (ReadField(*w.Field) != w.Value) return false;
  return true;
}

// Bookmarks of the records of the (possibly filtered) table that match `where`.
std::vector<udb::TBookmark> MatchingRecords(udb::TUdbTable& table, const std::vector<TAssignment>& where) {
  std::vector<udb::TBookmark> out;
  // The walk starts at First, so it covers every record the table shows, which is only those
  // passing the filter when one is set.
  table.First();
  while (!table.Eof()) {
    if (Matches(where)) out.push_back(table.GetBookmark());
    table.Next();
  }
  return out;
}

std::vector<std::string> AfterPositionals(const TCommandArgs& args, std::size_t skip) {
  const auto& p = args.Positionals();
  // The skip is clamped to the count, so too few positionals give an empty list rather than an
  // iterator past the end; with "F T A=1 B=2" and skip 2 the result is {"A=1", "B=2"}.
  return std::vector<std::string>(p.begin() + static_cast<std::ptrdiff_t>(std::min(skip, p.size())), p.end());
}

const char* Records(std::size_t n) { return n == 1 ? " record" : " records"; }

}  // namespace

int RunInsert(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  TCommandArgs args(rawArgs, {});
  if (args.Positionals().size() < 3) throw EUsageError("missing FILE, TABLE or FIELD=VALUE");
  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], false);
  const TValueFormat format = ValueFormatFor(global.DateFormat);
  // Everything is parsed before Append, so a bad name or value fails without leaving a new record
  // open.
  const std::vector<TAssignment> values = ParseAssignments(t.Table, AfterPositionals(args, 2), format);
  t.Table.Append();
  {
    udb::TPendingPost pending(t.Table);
    Assign(values);
    pending.Post();
  }
  std::cout << "inserted 1 record\n";
  return ExitOk;
}

int RunUpdate(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  TCommandArgs args(rawArgs, {"--where"});
  if (args.Positionals().size() < 2) throw EUsageError("missing FILE or TABLE");
  // The --where check comes before the FIELD=VALUE check, so a call missing both reports --where.
  if (!args.Has("--where")) throw EUsageError("update needs --where FIELD=VALUE[,FIELD=VALUE...]");
  if (args.Positionals().size() < 3) throw EUsageError("missing FIELD=VALUE");
  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], false);
  const TValueFormat format = ValueFormatFor(global.DateFormat);
  const std::vector<TAssignment> where = ParseWhere(t.Table, args.Value("--where"), format);
  const std::vector<TAssignment> values = ParseAssignments(t.Table, AfterPositionals(args, 2), format);
  // Collect first: an update may move the record within the index.
  const std::vector<udb::TBookmark> records = MatchingRecords(t.Table, where);
  // Each bookmark is revisited, edited and posted on its own; a failure leaves the records already
  // posted changed.
  for (const udb::TBookmark& b : records) {
    t.Table.GotoBookmark(b);
    t.Table.Edit();
    udb::TPendingPost pending(t.Table);
    Assign(values);
    pending.Post();
  }
  // The count is the number of records matched, including those whose values were already equal
  // ("updated 1 record").
  std::cout << "updated " << records.size() << Records(records.size()) << "\n";
  return ExitOk;
}

int RunDelete(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  std::vector<std::string> valueOptions = kFilterValueOptions;
  valueOptions.push_back("--where");
  TCommandArgs args(rawArgs, valueOptions, kFilterFlagOptions);
  args.ExpectPositionals(2, "FILE or TABLE");
  // Both options or neither are rejected alike.
  if (args.Has("--where") == args.Has("--filter"))
    throw EUsageError("delete needs either --where FIELD=VALUE[,...] or --filter TEXT");
  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], false);
  std::vector<TAssignment> where;
  // With --filter only, where stays empty and Matches accepts every record the filter lets
  // through.
  if (args.Has("--where")) where = ParseWhere(t.Table, args.Value("--where"), ValueFormatFor(global.DateFormat));
  const bool filtered = ApplyCliFilter(t.Table, args, global);
  if (filtered && args.Has("--explain"))
    for (const std::string& line : FilterExplainLines(t.Table)) std::cout << line << "\n";
  // Bookmarks are taken while the filter is still on, so turning it off below does not widen the
  // set.
  const std::vector<udb::TBookmark> records = MatchingRecords(t.Table, where);
  // Deleting unfiltered keeps the filter from being re-run after every delete.
  if (filtered) t.Table.SetFiltered(false);
  for (const udb::TBookmark& b : records) {
    t.Table.GotoBookmark(b);
    t.Table.Delete();
  }
  std::cout << "deleted " << records.size() << Records(records.size()) << "\n";
  return ExitOk;
}

int RunCount(const TGlobalOptions& global, const std::vector<std::string>& rawArgs) {
  TCommandArgs args(rawArgs, kFilterValueOptions, kFilterFlagOptions);
  args.ExpectPositionals(2, "FILE or TABLE");
  TCliTable t(global, args.Positionals()[0], args.Positionals()[1], true);
  const bool filtered = ApplyCliFilter(t.Table, args, global);
  if (filtered && args.Has("--explain"))
    for (const std::string& line : FilterExplainLines(t.Table)) std::cout << line << "\n";
  // Printed after ApplyCliFilter, so with --filter this is the count of the records the table
  // shows with its filter applied.
  std::cout << t.Table.RecordCount() << "\n";
  return ExitOk;
}

}  // namespace udbcli
