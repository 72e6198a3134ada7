#include "schema/JournalSchema.h"

#include <filesystem>
#include <string_view>

#include "base/StringUtils.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/common/udbCommon.h"
#include "udb/table/udbTableDef.h"

namespace schema {
namespace {

using udb::TFieldType;

// A string field's size counts stored bytes (UTF-8) plus the terminator.
struct TFieldLayout {
  std::string_view Name;
  TFieldType Type;
  int Size = 0;  // strings: bytes without the terminator
};

struct TIndexLayout {
  std::string_view Name;
  std::string_view Fields;  // key fields separated by ';'
};

struct TTableLayout {
  std::string_view Name;
  std::vector<TFieldLayout> Fields;
  std::vector<TIndexLayout> Indexes;  // the first is the table's default order
};

constexpr int IdSize = 36;
constexpr int NameSize = 120;   // names, towns, topic names: room for non-ASCII text
constexpr int LongSize = 250;   // addresses, questions, e-mail addresses

// The common columns that follow a table's key field.
void AddStamps(std::vector<TFieldLayout>& fields) {
  fields.push_back({"DateEntered", udb::ftDate});
  fields.push_back({"Version", udb::ftDateTime});
}

std::vector<TFieldLayout> IdTable(std::initializer_list<TFieldLayout> rest) {
  std::vector<TFieldLayout> fields{{"Id", udb::ftString, IdSize}};
  AddStamps(fields);
  fields.insert(fields.end(), rest.begin(), rest.end());
  return fields;
}

const std::vector<TTableLayout>& JournalTables() {
  static const std::vector<TTableLayout> tables = {
      {"users",
       IdTable({{"Password", udb::ftString, 128},  // a password hash string, or empty
                {"FirstName", udb::ftString, NameSize},
                {"LastName", udb::ftString, NameSize},
                {"Nickname", udb::ftString, NameSize},
                {"Address1", udb::ftString, LongSize},
                {"Address2", udb::ftString, LongSize},
                {"City", udb::ftString, NameSize},
                {"State", udb::ftString, NameSize},
                {"Zip", udb::ftString, 20},
                {"Phone", udb::ftString, 20},
                {"Email", udb::ftString, LongSize}}),
       {{"Id", "Id"}}},
      {"journals",
       IdTable({{"JournalDate", udb::ftDate}, {"Text", udb::ftMemo}}),
       {{"Id", "Id"}, {"JournalDate", "JournalDate;Id"}}},
      {"history",
       IdTable({{"ParentId", udb::ftString, IdSize},
                {"Level", udb::ftInteger},
                {"Description", udb::ftString, 20},
                {"Year", udb::ftInteger},
                {"Month", udb::ftInteger},
                {"Day", udb::ftInteger},
                {"JournalDate", udb::ftDate},
                {"Type", udb::ftInteger}}),
       {{"Id", "Id"}, {"LevelDate", "Level;JournalDate;Id"}}},
      {"topics",
       IdTable({{"Name", udb::ftString, NameSize}, {"Description", udb::ftString, LongSize}}),
       {{"Id", "Id"}, {"Name", "Name;Id"}}},
      {"collections",
       IdTable({{"ParentId", udb::ftString, IdSize},
                {"Level", udb::ftInteger},
                {"Name", udb::ftString, NameSize},
                {"Bookmark", udb::ftString, NameSize},
                {"JournalDate", udb::ftDate}}),
       {{"Id", "Id"}, {"LevelDate", "Level;JournalDate;Id"}}},
      {"templates",
       IdTable({{"Name", udb::ftString, NameSize}, {"Text", udb::ftMemo}, {"JournalDate", udb::ftDate}}),
       {{"Id", "Id"}, {"Name", "Name;Id"}}},
      // One record and no key of its own: OptionsID only gives the engine
      // the index every table needs.
      {"options",
       {{"OptionsID", udb::ftAutoInc},
        {"AutoSelectTab", udb::ftBoolean},
        {"DatePinned", udb::ftBoolean},
        {"Font", udb::ftString, 64},
        {"FontColor", udb::ftInteger},
        {"FontSize", udb::ftInteger},
        {"HorizontalRuler", udb::ftBoolean},
        {"LiveSpelling", udb::ftBoolean},
        {"MinToTray", udb::ftBoolean},
        {"RequirePassword", udb::ftBoolean},
        {"ShowCollections", udb::ftBoolean},
        {"UnitOfMeasure", udb::ftString, 20},
        {"VerticalRuler", udb::ftBoolean},
        {"ViewType", udb::ftString, 20},
        {"WordWrap", udb::ftBoolean}},
       {{"OptionsID", "OptionsID"}}},
      {"events",
       {{"EventID", udb::ftString, IdSize},      {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},            {"ResourceID", udb::ftString, IdSize},
        {"Subject", udb::ftString, 75},          {"Location", udb::ftString, 75},
        {"StartDate", udb::ftDate},              {"StartTime", udb::ftString, 10},
        {"EndDate", udb::ftDate},                {"EndTime", udb::ftString, 10},
        {"DueDate", udb::ftDate},                {"PrivateEvent", udb::ftBoolean},
        {"EventCreator", udb::ftString, 15},     {"DateCreated", udb::ftDateTime},
        {"EventOwner", udb::ftString, 50},       {"PercentComplete", udb::ftFloat},
        {"Status", udb::ftString, 20},           {"EventTypeName", udb::ftString, 32},
        {"Contact", udb::ftString, 25},          {"Color", udb::ftFloat},
        {"FontColor", udb::ftFloat},             {"FontStyle", udb::ftString, 10},
        {"FontSize", udb::ftSmallint},           {"Priority", udb::ftString, 15},
        {"Notes", udb::ftMemo},                  {"IconIndex", udb::ftFloat},
        {"EventKind", udb::ftFloat},             {"AlarmFile", udb::ftString, 50},
        {"Complete", udb::ftBoolean},            {"Reminder", udb::ftBoolean},
        {"ReminderLeadIndex", udb::ftInteger},   {"ReminderTime", udb::ftString, 10},
        {"ReminderDate", udb::ftDate},           {"ShowTimeAs", udb::ftString, 15},
        {"CategoryIndex", udb::ftInteger},       {"AllDay", udb::ftBoolean},
        {"RecurrenceID", udb::ftString, IdSize}, {"ExceptionFields", udb::ftMemo},
        {"ShareID", udb::ftString, IdSize},      {"Attachments", udb::ftMemo},
        {"EventCode", udb::ftString, 25},        {"IsMasterRecurEvent", udb::ftBoolean},
        {"StartDateTime", udb::ftDateTime},      {"EndDateTime", udb::ftDateTime},
        {"IsHoliday", udb::ftBoolean},           {"ReadOnly", udb::ftBoolean},
        {"Visible", udb::ftBoolean},             {"PlayAlarmFile", udb::ftBoolean},
        {"RunFileName", udb::ftString, 50},      {"NotesBackColor", udb::ftInteger},
        {"DurationMinutes", udb::ftInteger},     {"NoOverlap", udb::ftBoolean},
        {"ContactID", udb::ftString, IdSize}},
       {{"EventID", "EventID"}, {"ResourceID", "ResourceID;EventID"}}},
      {"event_items",
       {{"ItemID", udb::ftString, IdSize},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"EventID", udb::ftString, IdSize},
        {"ResourceID", udb::ftString, IdSize},
        {"EventDate", udb::ftDate},
        {"EndDate", udb::ftDate},
        {"IsRecurring", udb::ftBoolean}},
       {{"ItemID", "ItemID"}, {"EventID", "EventID;ItemID"}, {"ResourceID", "ResourceID;ItemID"}}},
      // StartDate and EndDate carry the occurrences' start and end times;
      // Modifier holds a full day list ("SU MO TU WE TH FR SA ") and
      // Interval the recurrence editor's largest value (99999).
      {"recur_defs",
       {{"RecurrenceID", udb::ftString, IdSize},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"EventID", udb::ftString, IdSize},
        {"Rule", udb::ftSmallint},
        {"RuleType", udb::ftSmallint},
        {"Interval", udb::ftInteger},
        {"Modifier", udb::ftString, 32},
        {"StartDate", udb::ftDateTime},
        {"EndDate", udb::ftDateTime},
        {"Duration", udb::ftInteger},
        {"OccurSpecifier", udb::ftString, 10},
        {"StartOfWeek", udb::ftSmallint},
        {"RecurEndType", udb::ftSmallint},
        {"WeekEndMove", udb::ftSmallint},
        {"ExceptDates", udb::ftMemo},
        {"RecurDates", udb::ftMemo}},
       {{"RecurrenceID", "RecurrenceID"}, {"EventID", "EventID;RecurrenceID"}}},
      // The planner's resources (calendar columns). The journal's own
      // resource is the first record; its ResourceID is written into every
      // event and day entry of the journal's planner, so it must outlive
      // the program run that made it.
      //
      // Name is the column's caption; Color a TColor (0x00BBGGRR or a
      // system colour) used when ColorActive; ConflictingAppt the conflict
      // policy (0 allowed, 1 disallowed, 2 warning); ApptBufferTime minutes
      // added to every appointment's end by the conflict test; Visible and
      // ColumnOrder place the column (the journal's own resource has the
      // lowest order; null reads as 0); TimeBlockLinks the TimeBlockIDs of
      // the blocks that apply to the resource although they are not for all
      // resources, one per line. Every column after Name is null in records
      // written before the columns existed and reads as its default.
      {"resources",
       {{"ResourceID", udb::ftString, IdSize},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"Name", udb::ftString, NameSize},
        {"Color", udb::ftInteger},
        {"ColorActive", udb::ftBoolean},
        {"ImageIndex", udb::ftInteger},
        {"ConflictingAppt", udb::ftSmallint},
        {"ApptBufferTime", udb::ftInteger},
        {"ReadOnly", udb::ftBoolean},
        {"Visible", udb::ftBoolean},
        {"ColumnOrder", udb::ftInteger},
        {"TimeBlockLinks", udb::ftMemo}},
       {{"ResourceID", "ResourceID"}}},
      // The planner's time blocks (named spans of the day). StartTime and
      // EndTime are minutes of the day (EndTime up to 1440); Color a TColor;
      // BrushStyle the fill pattern (0 solid .. 7 diagonal cross); the font
      // as name, points, TColor and style bits; RecurPattern 0 one date,
      // 1 daily, 2 weekdays, 3 weekends, 4 a recurrence pattern, which
      // Recurrence holds as "Field=value" lines (the recur_defs fields)
      // under RecurrenceID; Dates the block's day numbers, one per line (the
      // one date, or the expanded dates of the pattern).
      {"timeblocks",
       {{"TimeBlockID", udb::ftString, IdSize},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"Caption", udb::ftString, NameSize},
        {"StartTime", udb::ftInteger},
        {"EndTime", udb::ftInteger},
        {"Color", udb::ftInteger},
        {"BrushStyle", udb::ftSmallint},
        {"FontName", udb::ftString, 64},
        {"FontSize", udb::ftSmallint},
        {"FontColor", udb::ftInteger},
        {"FontStyle", udb::ftSmallint},
        {"IconIndex", udb::ftInteger},
        {"Lock", udb::ftBoolean},
        {"Active", udb::ftBoolean},
        {"AllResources", udb::ftBoolean},
        {"RecurPattern", udb::ftSmallint},
        {"RecurrenceID", udb::ftString, IdSize},
        {"Recurrence", udb::ftMemo},
        {"Dates", udb::ftMemo}},
       {{"TimeBlockID", "TimeBlockID"}}},
      // The full-text search index of the journal entries (JournalSearch).
      // Index format 2 keeps one "search_entries" record per block of 16
      // days (JournalDate = the block's first day) whose Words memo holds,
      // compressed, each entry day's journal Version, folded words and
      // plain text, so that a changed or deleted entry is rewritten in one
      // record and entries written by a build without the index are found
      // and indexed; "search_words" (format 1: a record per folded word
      // with its day counts) is kept empty.
      {"search_words",
       {{"Word", udb::ftString, SearchWordSize},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"Dates", udb::ftMemo}},
       {{"Word", "Word"}}},
      {"search_entries",
       {{"JournalDate", udb::ftDate},
        {"DateEntered", udb::ftDate},
        {"Version", udb::ftDateTime},
        {"EntryVersion", udb::ftDateTime},
        {"IndexFormat", udb::ftInteger},
        {"Words", udb::ftMemo}},
       {{"JournalDate", "JournalDate"}}},
  };
  return tables;
}

const TTableLayout& RecentFilesTable() {
  static const TTableLayout table = {
      "recent_files",
      {{"RecentID", udb::ftAutoInc}, {"FileName", udb::ftString, 1024}},
      {{"RecentID", "RecentID"}}};
  return table;
}

void FillDef(const TTableLayout& layout, udb::TTableDef& def) {
  def.TableName = std::string(layout.Name);
  for (const TFieldLayout& f : layout.Fields)
    def.InternalFields.Add(f.Name, f.Type, f.Type == udb::ftString ? f.Size + 1 : 0);
  for (const TIndexLayout& ix : layout.Indexes) {
    udb::TInternalIndexDef index;
    index.IndexName = std::string(ix.Name);
    index.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    index.Maintained = true;
    index.Primary = def.InternalIndexDefs.empty();
    def.InternalIndexDefs.push_back(index);
    for (const std::string& fieldName : base::Split(std::string(ix.Fields), ';')) {
      udb::TKeyFieldItem key;
      key.FieldName = fieldName;
      key.IndexName = index.IndexName;
      def.KeyFields.push_back(key);
    }
  }
}

// Creates the database, then adds `tables`; a failure removes the new file so
// that a later build does not find a half-made template.
void CreateWithTables(const std::string& path, const udb::TCreateDatabaseOptions& options,
                      const std::vector<const TTableLayout*>& tables, udb::TEncryptionLevel encryption) {
  udb::UdbCreateDatabase(path, options);
  try {
    udb::TUdbStorage storage;
    udb::TUdbStorage::TOpenOptions open;
    open.Exclusive = true;
    open.MasterKey = options.MasterKey;
    storage.Open(path, open);
    for (const TTableLayout* layout : tables) {
      udb::TTableDef def;
      FillDef(*layout, def);
      def.EncryptionLevel = encryption;
      def.SortOrder = options.DefaultSortOrder;
      udb::UdbAddTable(storage, def);
    }
    storage.Close();
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
}

}  // namespace

const std::vector<std::string>& JournalTableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const TTableLayout& t : JournalTables()) out.emplace_back(t.Name);
    return out;
  }();
  return names;
}

bool BuildJournalTableDef(const std::string& name, udb::TTableDef& def) {
  for (const TTableLayout& t : JournalTables())
    if (t.Name == name) {
      FillDef(t, def);
      return true;
    }
  return false;
}

void BuildRecentFilesDef(udb::TTableDef& def) { FillDef(RecentFilesTable(), def); }

void CreateJournalFile(const std::string& path, const std::string& masterKey) {
  udb::TCreateDatabaseOptions options;
  options.DatabaseName = "Quillory Journal";
  options.SecurityLevel = 1;
  options.MasterKey = masterKey;
  std::vector<const TTableLayout*> tables;
  for (const TTableLayout& t : JournalTables()) tables.push_back(&t);
  CreateWithTables(path, options, tables, JournalTableEncryption);
}

void CreateApplicationDatabase(const std::string& path) {
  udb::TCreateDatabaseOptions options;
  options.DatabaseName = "Quillory";
  CreateWithTables(path, options, {&RecentFilesTable()}, udb::encNone);
}

}  // namespace schema
