// Upgrading a journal file made by the earlier template: recur_defs with
// date-only StartDate/EndDate, a 10-character Modifier and a small-integer
// Interval, and no "resources" table.
#include "schema/JournalUpgrade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "schema/JournalSchema.h"
#include "udb/common/udbCommon.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbDatabase.h"
#include "udb/database/udbIntegrity.h"
#include "udb/tables/udbDataSet.h"

namespace {

namespace fs = std::filesystem;
// The one master key each test journal is created with, passed again wherever a test opens or
// upgrades the file.
const char* const kKey = "upgrade test key";

// The recur_defs layout of the earlier template, as it was built.
void BuildOldRecurDefs(udb::TTableDef& def) {
  def.TableName = "recur_defs";
  struct {
    const char* Name;
    udb::TFieldType Type;
    int Size;
  } fields[] = {
      {"RecurrenceID", udb::ftString, 36}, {"DateEntered", udb::ftDate, 0},  {"Version", udb::ftDateTime, 0},
      {"EventID", udb::ftString, 36},      {"Rule", udb::ftSmallint, 0},     {"RuleType", udb::ftSmallint, 0},
      {"Interval", udb::ftSmallint, 0},    {"Modifier", udb::ftString, 10},  {"StartDate", udb::ftDate, 0},
      {"EndDate", udb::ftDate, 0},         {"Duration", udb::ftInteger, 0},  {"OccurSpecifier", udb::ftString, 10},
      {"StartOfWeek", udb::ftSmallint, 0}, {"RecurEndType", udb::ftSmallint, 0}, {"WeekEndMove", udb::ftSmallint, 0},
      {"ExceptDates", udb::ftMemo, 0},     {"RecurDates", udb::ftMemo, 0},
  };
  // String fields are stored one longer than their character count, so RecurrenceID 36 becomes 37
  // and Modifier 10 becomes 11; every other type passes size 0.
  for (const auto& f : fields) def.InternalFields.Add(f.Name, f.Type, f.Type == udb::ftString ? f.Size + 1 : 0);
  // Each pair is an index name and its key fields joined by ';'.
  const char* indexes[][2] = {{"RecurrenceID", "RecurrenceID"}, {"EventID", "EventID;RecurrenceID"}};
  for (const auto& ix : indexes) {
    udb::TInternalIndexDef index;
    index.IndexName = ix[0];
    // The index's position in the list: 0 for RecurrenceID, 1 for EventID.
    index.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    index.Maintained = true;
    // Only the first index, RecurrenceID, is primary, because the list is still empty when it is
    // built.
    index.Primary = def.InternalIndexDefs.empty();
    def.InternalIndexDefs.push_back(index);
    // One key item per field name, each tagged with its index, so the EventID index gets two keys
    // in order: EventID, then RecurrenceID.
    for (const std::string& field : base::Split(ix[1], ';')) {
      udb::TKeyFieldItem key;
      key.FieldName = field;
      key.IndexName = index.IndexName;
      def.KeyFields.push_back(key);
    }
  }
}

// A new, empty journal database at `path` under the journal key, opened
// exclusively in `storage` for its tables to be added the old way.
void CreateEmptyJournalDatabase(const std::string& path, udb::TUdbStorage& storage) {
  udb::TCreateDatabaseOptions options;
  options.DatabaseName = "Quillory Journal";
  options.SecurityLevel = 1;
  options.MasterKey = kKey;
  // The file starts with no tables; they are added afterwards through the opened storage.
  udb::UdbCreateDatabase(path, options);
  udb::TUdbStorage::TOpenOptions open;
  open.Exclusive = true;
  open.MasterKey = kKey;
  storage.Open(path, open);
}

// A journal file as the earlier template made it: the ten tables, with the
// old recur_defs.
void CreateOldJournal(const std::string& path) {
  udb::TUdbStorage storage;
  CreateEmptyJournalDatabase(path, storage);
  // Every current journal table but resources is added, and only recur_defs takes the old layout,
  // so the check later sees exactly one outdated and one missing table.
  for (const std::string& name : schema::JournalTableNames()) {
    if (name == "resources") continue;
    udb::TTableDef def;
    if (name == "recur_defs")
      BuildOldRecurDefs(def);
    else
      schema::BuildJournalTableDef(name, def);
    // Set after the layout is built, so every table, old or current, is stored at the strong level
    // whatever the builder left in the definition.
    def.EncryptionLevel = udb::encStrong;
    udb::UdbAddTable(storage, def);
  }
  // Ends the exclusive open before any test connects to the file.
  storage.Close();
}

// The whole file as raw bytes; tests compare these strings to show a file or its copy is
// byte-for-byte as before. A file that cannot be opened yields an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class JournalUpgradeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; each test
    // gets its own directory and a fresh old journal.
    char pattern[] = "/tmp/journal-upgrade-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    Path = (Dir / "Journal.qy").string();
    CreateOldJournal(Path);
  }
  // Removes the journal together with any backup copy made beside it.
  void TearDown() override { fs::remove_all(Dir); }

  void Connect(udb::TUdbDataBase& db) {
    db.SetDataBaseName(Path);
    // Only the key argument is filled in; the other two strings are left as passed.
    db.BeforeLogin = [](udb::TUdbDataBase&, std::string&, std::string&, std::string& key) { key = kKey; };
    db.Open();
  }

  // Two series and one event, written through the dataset components.
  void FillOldTables() {
    udb::TUdbDataBase db;
    Connect(db);
    udb::TUdbTable recur;
    recur.SetDataBase(&db);
    recur.SetTableName("recur_defs");
    recur.Open();
    // Two series: R0/E0 with Interval 3 and R1/E1 with Interval 4.
    for (int i = 0; i < 2; ++i) {
      recur.Append();
      recur.FieldByName("RecurrenceID")->SetAsString("R" + std::to_string(i));
      recur.FieldByName("EventID")->SetAsString("E" + std::to_string(i));
      recur.FieldByName("Rule")->SetAsInteger(1);
      recur.FieldByName("Interval")->SetAsInteger(3 + i);
      // Five characters, within the old 10-character limit.
      recur.FieldByName("Modifier")->SetAsString("MO WE");
      // Whole days only, since the old StartDate and EndDate are date-only fields.
      recur.FieldByName("StartDate")->SetAsDateTime(base::EncodeDate(2025, 1, 6));
      recur.FieldByName("EndDate")->SetAsDateTime(base::EncodeDate(2025, 3, 31));
      // A negative value, to show signs survive the rebuild.
      recur.FieldByName("Duration")->SetAsInteger(-1);
      // R0 gets two lines of text; R1 stores an empty string, which after the upgrade is expected
      // to read as null.
      recur.FieldByName("ExceptDates")->SetAsString(i == 0 ? "45672\r\n45679\r\n" : "");
      recur.Post();
    }
    recur.Close();
    udb::TUdbTable events;
    events.SetDataBase(&db);
    events.SetTableName("events");
    events.Open();
    events.Append();
    events.FieldByName("EventID")->SetAsString("E0");
    // A record in a table the upgrade leaves alone, with a memo, to show that tables not rebuilt
    // keep their blobs.
    events.FieldByName("Subject")->SetAsString("Weekly review");
    events.FieldByName("Notes")->SetAsString("a memo that survives");
    events.Post();
    events.Close();
    db.Close();
  }

  fs::path Dir;
  std::string Path;
};

TEST_F(JournalUpgradeTest, OldFileIsSeenAsOutdatedAndMissingResources) {
  udb::TUdbDataBase db;
  Connect(db);
  // Checked through a connected component, which needs no exclusive access.
  const schema::TJournalLayoutCheck check = schema::CheckJournalLayout(db);
  EXPECT_EQ(check.Outdated, std::vector<std::string>{"recur_defs"});
  EXPECT_EQ(check.Missing, std::vector<std::string>{"resources"});
}

TEST_F(JournalUpgradeTest, RebuildsOutdatedTablesKeepingEveryRecordAndCopiesTheFileFirst) {
  FillOldTables();
  // Taken before the upgrade, to be compared with the backup copy.
  const std::string before = FileBytes(Path);

  const schema::TJournalUpgrade upgrade = schema::UpgradeJournalFile(Path, kKey);
  ASSERT_TRUE(upgrade.Upgraded);
  EXPECT_EQ(upgrade.Rebuilt, std::vector<std::string>{"recur_defs"});
  EXPECT_EQ(upgrade.Added, std::vector<std::string>{"resources"});
  // The backup name is built from the stem "Journal", then ".before-upgrade", then the original
  // extension ".qy".
  EXPECT_EQ(upgrade.BackupPath, (Dir / "Journal.before-upgrade.qy").string());
  EXPECT_EQ(FileBytes(upgrade.BackupPath), before) << "the copy is the file as it was";

  // An empty list from the integrity check is taken as a file without faults.
  EXPECT_TRUE(udb::UdbCheckIntegrity(Path, {kKey}).empty());

  udb::TUdbDataBase db;
  Connect(db);
  EXPECT_TRUE(schema::CheckJournalLayout(db).Current());
  udb::TUdbTable recur;
  recur.SetDataBase(&db);
  recur.SetTableName("recur_defs");
  recur.Open();
  ASSERT_EQ(recur.RecordCount(), 2);
  // The checks below expect R0 to be the first record.
  recur.First();
  EXPECT_EQ(recur.FieldByName("RecurrenceID")->AsString(), "R0");
  EXPECT_EQ(recur.FieldByName("EventID")->AsString(), "E0");
  EXPECT_EQ(recur.FieldByName("Interval")->AsInteger(), 3);
  EXPECT_EQ(recur.FieldByName("Modifier")->AsString(), "MO WE");
  EXPECT_EQ(recur.FieldByName("StartDate")->AsDateTime(), base::EncodeDate(2025, 1, 6));
  EXPECT_EQ(recur.FieldByName("EndDate")->AsDateTime(), base::EncodeDate(2025, 3, 31));
  EXPECT_EQ(recur.FieldByName("Duration")->AsInteger(), -1);
  EXPECT_EQ(recur.FieldByName("ExceptDates")->AsString(), "45672\r\n45679\r\n");
  // OccurSpecifier was never set, so it was null in the old file and must not come back as an
  // empty string.
  EXPECT_TRUE(recur.FieldByName("OccurSpecifier")->IsNull()) << "a null field stays null";
  recur.Next();
  EXPECT_EQ(recur.FieldByName("Interval")->AsInteger(), 4);
  EXPECT_TRUE(recur.FieldByName("ExceptDates")->IsNull());

  // The new layout takes what the old one could not.
  recur.Edit();
  // 21 characters, more than the old Modifier held; 99999 is above 32767, the largest small
  // integer; and 9/24 of a day is 09:00, a time the date-only StartDate could not store.
  recur.FieldByName("Modifier")->SetAsString("SU MO TU WE TH FR SA ");
  recur.FieldByName("Interval")->SetAsInteger(99999);
  recur.FieldByName("StartDate")->SetAsDateTime(base::EncodeDate(2025, 1, 6) + 9.0 / 24);
  recur.Post();
  // Rereads the record so the checks see stored values, not the edit buffer.
  recur.Refresh();
  EXPECT_EQ(recur.FieldByName("Interval")->AsInteger(), 99999);
  // EXPECT_DOUBLE_EQ because the date plus 9/24 is a fraction that need not compare exactly.
  EXPECT_DOUBLE_EQ(recur.FieldByName("StartDate")->AsDateTime(), base::EncodeDate(2025, 1, 6) + 9.0 / 24);
  recur.Close();

  udb::TUdbTable events;
  events.SetDataBase(&db);
  events.SetTableName("events");
  events.Open();
  ASSERT_EQ(events.RecordCount(), 1);
  EXPECT_EQ(events.FieldByName("Notes")->AsString(), "a memo that survives");
  events.Close();

  udb::TUdbTable resources;
  resources.SetDataBase(&db);
  resources.SetTableName("resources");
  resources.Open();
  // resources was missing before, so it is added with no records.
  EXPECT_TRUE(resources.IsEmpty());
}

TEST_F(JournalUpgradeTest, ACurrentFileIsLeftAloneWithoutACopy) {
  // The first call upgrades the file; removing its copy lets the test show that the second call
  // makes none.
  schema::UpgradeJournalFile(Path, kKey);
  fs::remove(Dir / "Journal.before-upgrade.qy");
  const std::string before = FileBytes(Path);
  const schema::TJournalUpgrade again = schema::UpgradeJournalFile(Path, kKey);
  EXPECT_FALSE(again.Upgraded);
  EXPECT_TRUE(again.BackupPath.empty());
  EXPECT_FALSE(fs::exists(Dir / "Journal.before-upgrade.qy"));
  EXPECT_EQ(FileBytes(Path), before);
}

TEST_F(JournalUpgradeTest, AFileInUseElsewhereIsRefusedAndLeftAsItWas) {
  udb::TUdbDataBase other;
  // This second connection keeps the file in use, so the upgrade's exclusive open is refused
  // before anything is touched.
  Connect(other);
  const std::string before = FileBytes(Path);
  try {
    schema::UpgradeJournalFile(Path, kKey);
    // Reached only when no exception is thrown.
    ADD_FAILURE() << "the upgrade needs exclusive access";
  } catch (const schema::EJournalUpgradeError& e) {
    EXPECT_TRUE(e.BackupPath().empty());
    EXPECT_NE(std::string(e.what()).find("Nothing was changed"), std::string::npos) << e.what();
  }
  other.Close();
  EXPECT_EQ(FileBytes(Path), before);
  EXPECT_FALSE(fs::exists(Dir / "Journal.before-upgrade.qy"));
}

TEST(JournalUpgradeForeignTest, AFileThatIsNoJournalIsLeftAlone) {
  char pattern[] = "/tmp/journal-foreign-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "recent.qyd").string();
  // An application database is not a journal, so Upgradable is false and the file is closed again
  // without a copy.
  schema::CreateApplicationDatabase(path);
  const std::string before = FileBytes(path);
  const schema::TJournalUpgrade upgrade = schema::UpgradeJournalFile(path, kKey);
  EXPECT_FALSE(upgrade.Upgraded);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_FALSE(fs::exists(dir / "recent.before-upgrade.qyd"));
  fs::remove_all(dir);
}

TEST_F(JournalUpgradeTest, BackupNamesAreNumberedWhenTaken) {
  // With the plain backup name taken, the next free name carries "-2".
  std::ofstream(Dir / "Journal.before-upgrade.qy") << "x";
  EXPECT_EQ(schema::UpgradeBackupPath(Path), (Dir / "Journal.before-upgrade-2.qy").string());
}

TEST(JournalSchemaTest, TheTemplateLayoutIsCurrent) {
  char pattern[] = "/tmp/journal-schema-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "new.qy").string();
  schema::CreateJournalFile(path, kKey);
  udb::TUdbStorage storage;
  udb::TUdbStorage::TOpenOptions open;
  open.MasterKey = kKey;
  // Opened without Exclusive: the check only reads the definitions.
  storage.Open(path, open);
  EXPECT_TRUE(schema::CheckJournalLayout(storage).Current());
  storage.Close();
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A journal of the build before time blocks: "resources" with only its id,
// stamps and Name, and no "timeblocks".
void CreateJournalWithoutTimeBlocks(const std::string& path) {
  udb::TUdbStorage storage;
  CreateEmptyJournalDatabase(path, storage);
  for (const std::string& name : schema::JournalTableNames()) {
    // timeblocks is left out so it shows up as missing; every other table but resources takes its
    // current layout.
    if (name == "timeblocks") continue;
    udb::TTableDef def;
    if (name == "resources") {
      def.TableName = "resources";
      // 37 and 121 already include the extra character, like the sizes built in BuildOldRecurDefs.
      def.InternalFields.Add("ResourceID", udb::ftString, 37);
      def.InternalFields.Add("DateEntered", udb::ftDate, 0);
      def.InternalFields.Add("Version", udb::ftDateTime, 0);
      def.InternalFields.Add("Name", udb::ftString, 121);
      udb::TInternalIndexDef index;
      index.IndexName = "ResourceID";
      index.Maintained = true;
      index.Primary = true;
      def.InternalIndexDefs.push_back(index);
      udb::TKeyFieldItem key;
      key.FieldName = "ResourceID";
      key.IndexName = "ResourceID";
      def.KeyFields.push_back(key);
    } else {
      schema::BuildJournalTableDef(name, def);
    }
    def.EncryptionLevel = udb::encStrong;
    udb::UdbAddTable(storage, def);
  }
  storage.Close();
}

TEST(JournalUpgradeTimeBlocksTest, ResourcesGainTheirColumnsKeepingTheirRecordsAndTimeBlocksAreAdded) {
  char pattern[] = "/tmp/journal-upgrade-tb-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "Journal.qy").string();
  CreateJournalWithoutTimeBlocks(path);
  {
    udb::TUdbDataBase db;
    db.SetDataBaseName(path);
    db.BeforeLogin = [](udb::TUdbDataBase&, std::string&, std::string&, std::string& key) { key = kKey; };
    db.Open();
    udb::TUdbTable resources;
    resources.SetDataBase(&db);
    resources.SetTableName("resources");
    resources.Open();
    resources.Append();
    // A 36-character id, which fits the 37 stored.
    resources.FieldByName("ResourceID")->SetAsString("00000000-0000-0000-0000-00000000000A");
    resources.FieldByName("Name")->SetAsString("Anna");
    resources.Post();
    resources.Close();
    const schema::TJournalLayoutCheck check = schema::CheckJournalLayout(db);
    EXPECT_EQ(check.Outdated, std::vector<std::string>{"resources"});
    EXPECT_EQ(check.Missing, std::vector<std::string>{"timeblocks"});
    // Upgradable because the only table missing is one later builds added.
    EXPECT_TRUE(check.Upgradable());
    db.Close();
  }

  const schema::TJournalUpgrade upgrade = schema::UpgradeJournalFile(path, kKey);
  ASSERT_TRUE(upgrade.Upgraded);
  EXPECT_EQ(upgrade.Rebuilt, std::vector<std::string>{"resources"});
  EXPECT_EQ(upgrade.Added, std::vector<std::string>{"timeblocks"});
  EXPECT_TRUE(udb::UdbCheckIntegrity(path, {kKey}).empty());

  udb::TUdbDataBase db;
  db.SetDataBaseName(path);
  db.BeforeLogin = [](udb::TUdbDataBase&, std::string&, std::string&, std::string& key) { key = kKey; };
  db.Open();
  EXPECT_TRUE(schema::CheckJournalLayout(db).Current());
  udb::TUdbTable resources;
  resources.SetDataBase(&db);
  resources.SetTableName("resources");
  resources.Open();
  ASSERT_EQ(resources.RecordCount(), 1);
  EXPECT_EQ(resources.FieldByName("ResourceID")->AsString(), "00000000-0000-0000-0000-00000000000A");
  EXPECT_EQ(resources.FieldByName("Name")->AsString(), "Anna");
  // Columns the old resources lacked exist after the rebuild and read as null for the carried-over
  // record.
  EXPECT_TRUE(resources.FieldByName("ApptBufferTime")->IsNull()) << "new columns start null";
  EXPECT_TRUE(resources.FieldByName("Visible")->IsNull());
  resources.Close();
  udb::TUdbTable blocks;
  blocks.SetDataBase(&db);
  blocks.SetTableName("timeblocks");
  blocks.Open();
  EXPECT_TRUE(blocks.IsEmpty());
  blocks.Close();
  db.Close();
  fs::remove_all(dir);
}

}  // namespace
