/*
 * Tests the security manager and the security settings end to end on real database files in a
 * temporary directory. Each SecurityTest creates a level-2 database with a master key, opens its
 * storage, and binds a TSecurityManager to it through TStorageSecurityTables. TRawTable opens a
 * system or user table straight on the storage, bypassing the manager, so tests can read stored
 * rows, delete an account, or list registrations. The cases cover table creation and registration,
 * log-on (including the first administrator log-on and password expiry), name rules, system and
 * object privileges with their bits, and that no plain text reaches the file. The settings test
 * changes the process environment with setenv and unsetenv and leaves both variables unset at its
 * end.
 */
#include "udb/database/udbSecurity.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/common/udbCrypto.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/database/udbSecuritySettings.h"
#include "udb/table/udbTableSession.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::TTempDir;

// The master key every encrypted test database is created with; OpenAll and the level-1 case must
// open with this same key.
constexpr const char* kKey = "level two key";

// A table opened straight on the storage, for looking at and damaging rows.
struct TRawTable {
  TTableDef Def;
  TTableSession Session;
  TDiskTableDefMgr* Mgr = nullptr;
  // Reads the stored definition, binds it to its definition manager's connection, then opens a
  // session on it; the destructor undoes these steps in reverse.
  TRawTable(TUdbStorage& storage, std::string_view name) {
    // A plain runtime_error, not an engine error, so a missing table fails the test instead of
    // matching an expected error code.
    if (!UdbReadTableDef(storage, name, Def)) throw std::runtime_error("no table " + std::string(name));
    Mgr = &storage.DefsFor(name);
    Mgr->OpenTableDefConnection(name, Def);
    Session.Open(Def, &storage.Disk(), false);
  }
  // The session is closed before the definition's connection it runs on is released.
  ~TRawTable() {
    Session.Close();
    Mgr->CloseConnection(Def);
  }
  const TInternalFieldItem& F(const char* name) { return *Def.InternalFields.FindField(name); }
  // Every record image, in the order of the first index, with its address.
  std::vector<std::pair<TUdbAddress, std::vector<std::uint8_t>>> Rows() {
    std::vector<std::pair<TUdbAddress, std::vector<std::uint8_t>>> rows;
    TTableSession::TBracket bracket(Session, false);
    // Index 0 is the first index of the definition, so the order of the rows returned follows that
    // index's keys.
    TBTree& tree = Session.Indexes().Item(0).Tree();
    for (bool ok = tree.First(); ok; ok = tree.Next()) {
      // A fresh zeroed buffer of BufferSize bytes per row, so each returned image owns its own
      // bytes; rows that ReadRecord refuses are left out.
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(Session.BufferSize()), 0);
      if (Session.Records().ReadRecord(tree.CurrentRecordAddress(), buf.data(), false))
        rows.emplace_back(tree.CurrentRecordAddress(), std::move(buf));
    }
    // The bracket is ended explicitly before the rows are returned.
    bracket.End();
    return rows;
  }
  // Returns nullopt for a null field, so callers either dereference or compare against a string.
  std::optional<std::string> String(std::vector<std::uint8_t>& row, const char* field) {
    return TRecordBuffer(row.data(), Session.RecordSize()).GetString(F(field));
  }
};

// A user table with a memo, for privileges on fields.
void DefineNotes(TTableDef& def, TEncryptionLevel level = encNone) {
  def.Clear();
  def.TableName = "notes";
  def.EncryptionLevel = level;
  def.InternalFields.Add("Id", ftInteger);
  def.InternalFields.Add("Title", ftString, 41);
  def.InternalFields.Add("Body", ftMemo);
  TInternalIndexDef ix;
  ix.IndexName = "ixId";
  def.InternalIndexDefs.push_back(ix);
  TKeyFieldItem key;
  key.FieldName = "Id";
  key.IndexName = "ixId";
  def.KeyFields.push_back(key);
}

// A fresh database with users, opened, with a bound security manager.
class SecurityTest : public ::testing::Test {
protected:
  // The file is created once per test; its name "users.qyd" is the database name the administrator
  // log-on passes.
  void SetUp() override {
    Path = Dir.File("users.qyd");
    TCreateDatabaseOptions options;
    options.SecurityLevel = 2;
    options.MasterKey = kKey;
    UdbCreateDatabase(Path, options);
    OpenAll();
  }
  // Binds in this order and CloseAll releases in reverse, because the source holds a reference to
  // Storage and the manager holds the source.
  void OpenAll() {
    TUdbStorage::TOpenOptions open;
    open.MasterKey = kKey;
    Storage.Open(Path, open);
    Source = std::make_unique<TStorageSecurityTables>(Storage);
    Security.Open(*Source);
  }
  void CloseAll() {
    Security.Close();
    Source.reset();
    Storage.Close();
  }
  // The password comes from UdbDefaultAdministratorPassword, so these tests follow any override
  // set in the environment.
  void LogonAdministrator() { Security.Logon("administrator", UdbDefaultAdministratorPassword(), "users.qyd"); }
  // As administrator: group "staff" with user "alice" (password "alice-pw").
  void AddStaff() {
    LogonAdministrator();
    Security.AddGroup("staff");
    Security.AddUser("alice", "alice-pw", "staff");
  }
  void AddNotesTable() {
    TTableDef def;
    DefineNotes(def);
    UdbAddTable(Storage, def);
  }
  // Read only after CloseAll in the tests below, so the manager, source and storage are all closed
  // when the bytes are read.
  std::string FileBytes() {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  TTempDir Dir;
  std::string Path;
  TUdbStorage Storage;
  std::unique_ptr<TStorageSecurityTables> Source;
  TSecurityManager Security;
};

// ---------------------------------------------------------------- creation

TEST_F(SecurityTest, LevelTwoFileHasTheSecurityTablesAndRegistersUserTables) {
  // Passing true lists the system tables, where the four security tables must appear.
  const std::vector<std::string> system = UdbTableNames(Storage, true);
  for (std::string_view name :
       {SecGroupsTableName, SecUsersTableName, SecObjPrivTableName, SecSysPrivTableName})
    EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;

  // Adding a user table to a level-2 database registers it next to the "ALL" row written when the
  // database was created.
  AddNotesTable();
  std::vector<std::string> registered;
  {
    TRawTable objects(Storage, ObjectIdRefTableName);
    for (auto& [address, row] : objects.Rows()) registered.push_back(*objects.String(row, "ObjectName"));
  }
  EXPECT_EQ(registered, (std::vector<std::string>{"ALL", "notes"}));

  // "all" differs from the reserved "ALL" only in case, yet it is refused, and afterwards only
  // "notes" exists.
  TTableDef all;
  DefineNotes(all);
  all.TableName = "all";
  EXPECT_EQ(CatchEngineError([&] { UdbAddTable(Storage, all); }).ErrorCode(), UdbErr::NameOutOfRange);
  EXPECT_EQ(UdbTableNames(Storage), std::vector<std::string>{"notes"});
}

TEST(SecurityTables, LowerLevelsHaveNoSecurityTablesAndRegisterNothing) {
  TTempDir dir;
  for (std::uint32_t level : {0u, 1u}) {
    SCOPED_TRACE(level);
    const std::string path = dir.File("l" + std::to_string(level) + ".qyd");
    TCreateDatabaseOptions options;
    options.SecurityLevel = level;
    // Level 0 is created without a master key and level 1 with one.
    options.MasterKey = level ? kKey : "";
    UdbCreateDatabase(path, options);
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = options.MasterKey;
    storage.Open(path, open);
    TTableDef def;
    DefineNotes(def);
    UdbAddTable(storage, def);
    const std::vector<std::string> system = UdbTableNames(storage, true);
    EXPECT_EQ(std::find(system.begin(), system.end(), SecUsersTableName), system.end());
    TRawTable objects(storage, ObjectIdRefTableName);
    EXPECT_TRUE(objects.Rows().empty());
    TStorageSecurityTables source(storage);
    TSecurityManager security;
    // With no security tables in the file, Open fails with ObjectNotFound and the manager stays
    // unbound.
    EXPECT_EQ(CatchEngineError([&] { security.Open(source); }).ErrorCode(), UdbErr::ObjectNotFound);
    EXPECT_FALSE(security.IsOpen());
  }
}

TEST(SecurityTables, AnUnboundManagerIsNotActive) {
  TSecurityManager security;
  // Each operation raises the CheckIsOpen error before it reaches any table.
  for (auto op : std::vector<std::function<void()>>{
           [&] { security.Logon("administrator", "x", "db"); },
           [&] { security.AddGroup("staff"); },
           [&] { security.LoadPrivileges(); },
           [&] { security.CheckCanOpenTable("notes"); }}) {
    auto e = CatchEngineError(op);
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TSecurityManager.CheckIsOpen");
    EXPECT_EQ(e.CustomText(), "The security manager is not active");
  }
}

// ------------------------------------------------------------------ log on

TEST_F(SecurityTest, FirstAdministratorLogonCreatesTheGroupAndAccount) {
  LogonAdministrator();
  EXPECT_TRUE(Security.LoggedOn());
  EXPECT_TRUE(Security.IsAdministrator());
  EXPECT_EQ(Security.UserName(), "administrator");
  EXPECT_EQ(Security.GroupName(), "administrators");
  EXPECT_EQ(Security.DatabaseName(), "users.qyd");
  EXPECT_EQ(Security.GroupNameFromID(Security.GroupID()), "administrators");
  // Administrators hold every bit database-wide without any privilege rows.
  EXPECT_EQ(Security.DatabasePrivileges(), AllTablePrivileges);

  // The account persists: a new connection logs on with the same password.
  CloseAll();
  OpenAll();
  LogonAdministrator();
  EXPECT_TRUE(Security.IsAdministrator());
  // Only the password is wrong here; the database name passed plays no part in the match.
  EXPECT_EQ(CatchEngineError([&] { Security.Logon("administrator", "wrong", "db"); }).ErrorCode(), UdbErr::BadUserNameOrPassword);
  // The administrator was logged on before this call, and the failed log-on drops that user as
  // well.
  EXPECT_FALSE(Security.LoggedOn());  // a failed log-on forgets the previous user
}

// A first administrator log-on with any password but the default one raises and leaves
// $SYSTBL_SECGROUPS without a single row.
TEST_F(SecurityTest, FirstAdministratorLogonNeedsTheDefaultPasswordAndCreatesNothingOtherwise) {
  auto e = CatchEngineError([&] { Security.Logon("administrator", "my own choice", "db"); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::BadUserNameOrPassword);
  EXPECT_EQ(e.Context(), "TSecurityManager.Logon");
  TRawTable groups(Storage, SecGroupsTableName);
  EXPECT_TRUE(groups.Rows().empty());
}

// "boss" joins "administrators", then the administrator row is deleted straight from the table;
// since the group still exists, no account is recreated, so the administrator log-on fails while
// boss stays an administrator through the group.
TEST_F(SecurityTest, AdministratorIsNotRecreatedWhenTheGroupExists) {
  AddStaff();
  Security.AddUser("boss", "boss-pw", "administrators");
  {
    // The administrator account goes away; its group stays.
    TRawTable users(Storage, SecUsersTableName);
    for (auto& [address, row] : users.Rows())
      if (users.String(row, "UserName") == "administrator") {
        ASSERT_TRUE(users.Session.DeleteRecord(address, row.data()));
      }
  }
  auto e = CatchEngineError([&] { LogonAdministrator(); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::BadUserNameOrPassword);
  EXPECT_EQ(e.Context(), "TSecurityManager.Logon");
  Security.Logon("boss", "boss-pw", "db");
  EXPECT_TRUE(Security.IsAdministrator());
}

TEST_F(SecurityTest, LogonRefusesUnknownUsersAndWrongPasswords) {
  AddStaff();
  // A wrong password, an empty password, an unknown user, an empty name and a name over 120 bytes
  // all raise the same code and message, so a caller cannot tell which part was wrong.
  const struct {
    const char* user;
    const char* password;
  } refused[] = {{"alice", "wrong"}, {"alice", ""}, {"bob", "alice-pw"}, {"", ""},
                 {"a-name-far-too-long-to-be-stored-in-the-users-table-of-this-database-at-all-"
                  "because-it-is-longer-than-one-hundred-and-twenty-bytes-in-total", "x"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.user);
    auto e = CatchEngineError([&] { Security.Logon(c.user, c.password, "db"); });
    EXPECT_EQ(e.ErrorCode(), UdbErr::BadUserNameOrPassword);
    EXPECT_EQ(e.ErrorMessage(), "Bad user name or password");
  }
  // The stored spelling "alice" is reported, not the one typed.
  Security.Logon("ALICE", "alice-pw", "db");  // names compare without regard to case
  EXPECT_EQ(Security.UserName(), "alice");
  EXPECT_EQ(Security.GroupName(), "staff");
  EXPECT_FALSE(Security.IsAdministrator());
}

TEST_F(SecurityTest, PasswordsAreStoredAsTheFiveDigestWordsAndCanBeChanged) {
  AddStaff();
  // The SHA-1 digest of "abc"; its words with the high bit set, such as 0xA9993E36, are stored as
  // negative 32-bit integers, hence the cast below.
  const TSha1Words abc = Sha1Words("abc");
  EXPECT_EQ(abc, (TSha1Words{0xA9993E36u, 0x4706816Au, 0xBA3E2571u, 0x7850C26Cu, 0x9CD0D89Du}));
  Security.AddUser("carol", "abc", "staff");
  {
    TRawTable users(Storage, SecUsersTableName);
    bool found = false;
    for (auto& [address, row] : users.Rows()) {
      if (users.String(row, "UserName") != "carol") continue;
      found = true;
      TRecordBuffer rec(row.data(), users.Session.RecordSize());
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rec.GetInt32(users.F(("Pwd" + std::to_string(i)).c_str())),
                  static_cast<std::int32_t>(abc[static_cast<std::size_t>(i)]));
      // Checks that DateCreated holds a real date rather than being left at zero.
      EXPECT_GT(rec.GetDouble(users.F("DateCreated")).value_or(0), 40000);
    }
    EXPECT_TRUE(found);
  }
  EXPECT_TRUE(Security.CheckPassword("carol", "abc"));
  EXPECT_FALSE(Security.CheckPassword("carol", "abd"));
  EXPECT_FALSE(Security.CheckPassword("nobody", "abc"));

  // alice may change her own password but not carol's, and after the change only the new password
  // logs on.
  Security.Logon("alice", "alice-pw", "db");
  Security.SetPassword("alice", "new-pw");
  EXPECT_EQ(CatchEngineError([&] { Security.SetPassword("carol", "x"); }).ErrorCode(), UdbErr::NoPrivilege);
  EXPECT_EQ(CatchEngineError([&] { Security.Logon("alice", "alice-pw", "db"); }).ErrorCode(), UdbErr::BadUserNameOrPassword);
  Security.Logon("alice", "new-pw", "db");
}

// With a 30-day lifetime and the clock moved 31 days past the password change, 31 > 30, so alice's
// password has expired; the administrator still logs on, and a lifetime of 0 lets alice in again
// under the same clock.
TEST_F(SecurityTest, AnExpiredPasswordIsRefusedExceptTheAdministrators) {
  AddStaff();
  Security.SetPasswordLifetimeDays(30);
  const base::TDateTime later = base::Now() + 31;
  Security.SetClock([later] { return later; });
  auto e = CatchEngineError([&] { Security.Logon("alice", "alice-pw", "db"); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::BadUserNameOrPassword);
  EXPECT_EQ(e.CustomText(), "The password has expired");
  LogonAdministrator();
  Security.SetPasswordLifetimeDays(0);
  Security.Logon("alice", "alice-pw", "db");
}

// ------------------------------------------------------- groups and users

TEST_F(SecurityTest, NamesMustHaveTwoToThirtyCharacters) {
  // The cases are 1 and 31 characters (just outside the range), 2 and 30 (its edges), 30 two-byte
  // UTF-8 characters (60 bytes, valid because characters are counted) and the empty name.
  LogonAdministrator();
  const struct {
    std::string name;
    bool valid;
  } cases[] = {{"a", false},
               {"ab", true},
               {std::string(30, 'g'), true},
               {std::string(31, 'g'), false},
               {[] { std::string s; for (int i = 0; i < 30; ++i) s += "\xC3\xA9"; return s; }(), true},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.valid) {
      EXPECT_NO_THROW(Security.AddGroup(c.name));
      // Each valid user is put in the group of the same name added just before; a user and a group
      // may share a name.
      EXPECT_NO_THROW(Security.AddUser(c.name, "pw", c.name));
    } else {
      // AddUser is given the existing group "administrators", so only the bad name can be what
      // raises.
      for (auto op : std::vector<std::function<void()>>{[&] { Security.AddGroup(c.name); },
                                                       [&] { Security.AddUser(c.name, "pw", "administrators"); }}) {
        auto e = CatchEngineError(op);
        EXPECT_EQ(e.ErrorCode(), UdbErr::NameOutOfRange);
        EXPECT_EQ(e.CustomText(), c.name + " is not a valid value (min. length 2, max. length 30)");
      }
    }
  }
}

TEST_F(SecurityTest, DuplicatesAndUnknownGroupsAreRefused) {
  AddStaff();
  // Duplicates are found without regard to case: "STAFF" and "Alice" clash with "staff" and
  // "alice".
  EXPECT_EQ(CatchEngineError([&] { Security.AddGroup("STAFF"); }).ErrorCode(), UdbErr::ObjectExists);
  EXPECT_EQ(CatchEngineError([&] { Security.AddUser("Alice", "pw", "staff"); }).ErrorCode(), UdbErr::ObjectExists);
  auto e = CatchEngineError([&] { Security.AddUser("dave", "pw", "nobody"); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(e.CustomText(), "nobody");
  EXPECT_EQ(CatchEngineError([&] { Security.GroupIDFromName("nobody"); }).ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(CatchEngineError([&] { Security.GroupNameFromID(999); }).ErrorCode(), UdbErr::ObjectNotFound);
}

TEST_F(SecurityTest, AddingGroupsAndUsersNeedsTheSystemPrivileges) {
  AddStaff();
  Security.Logon("alice", "alice-pw", "db");
  // Without system privileges alice is refused all three operations, each with its own context;
  // granting a system privilege needs the group "administrators" itself.
  for (auto [op, context] : std::vector<std::pair<std::function<void()>, const char*>>{
           {[&] { Security.AddGroup("clerks"); }, "TSecurityManager.AddGroup"},
           {[&] { Security.AddUser("dave", "pw", "staff"); }, "TSecurityManager.AddUser"},
           {[&] { Security.GrantSystemPrivilege("staff", SysPrivAddUser); }, "TSecurityManager.GrantSystemPrivilege"}}) {
    auto e = CatchEngineError(op);
    EXPECT_EQ(e.ErrorCode(), UdbErr::NoPrivilege);
    EXPECT_EQ(e.Context(), context);
    EXPECT_EQ(e.ErrorMessage(), "You do not have the privilege/s required to perform this function");
  }

  LogonAdministrator();
  Security.GrantSystemPrivilege("staff", SysPrivAddGroup);
  Security.Logon("alice", "alice-pw", "db");
  // System privilege 4 is bit 16; privileges are loaded at log-on, so alice logs on again after
  // each grant before the new bit shows.
  EXPECT_EQ(Security.Privileges().SystemBits(), 16u);
  Security.AddGroup("clerks");
  EXPECT_EQ(CatchEngineError([&] { Security.AddUser("dave", "pw", "staff"); }).ErrorCode(), UdbErr::NoPrivilege);

  LogonAdministrator();
  Security.GrantSystemPrivilege("staff", SysPrivAddUser);
  Security.Logon("alice", "alice-pw", "db");
  EXPECT_EQ(Security.Privileges().SystemBits(), 16u | 2u);
  // Bit 2 alone lets alice add a user to a group other than her own.
  Security.AddUser("dave", "pw", "clerks");
  Security.Logon("dave", "pw", "db");
  EXPECT_EQ(Security.GroupName(), "clerks");
}

// -------------------------------------------------------------- privileges

TEST(PrivilegeBits, NumbersMapToTheirBits) {
  // Indexed by privilege number: index 0 and the index one past the last valid number map to 0.
  const TTablePrivileges object[] = {0, 2, 4, 8, 16, 256, 1024, 2048, 4096, 0};
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(ObjectPrivilegeBit(n), object[n]) << n;
  const TTablePrivileges system[] = {0, 1, 2, 8, 16, 0};
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(SystemPrivilegeBit(n), system[n]) << n;

  // 256|8 contains 256, while 8|4096 lacks it and raises.
  EXPECT_NO_THROW(UdbCheckPrivilegePresent(256 | 8, 256));
  auto e = CatchEngineError([] { UdbCheckPrivilegePresent(8 | 4096, 256); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::NoPrivilege);
  EXPECT_EQ(e.Context(), "TUdbDataSet.CheckPrivilegePresent");
  EXPECT_NE(std::string(e.what()).find("You do not have the privilege/s required to perform this function"),
            std::string::npos);
}

// Trace: table bits are 3→8 and 5→256 from notes, 6→1024 from the notes row (preferred over ALL's)
// and 8→4096 from ALL. Id gets 8, 1024 (named by notes' privilege 6) and 4096; Title gets 8, 256
// and 4096; Body gets only 8 and 4096, since notes' own privilege 6 replaces ALL's and names only
// Id.
TEST_F(SecurityTest, PrivilegesAreAppliedToTheTableAndItsFields) {
  AddNotesTable();
  AddStaff();
  Security.GrantObjectPrivilege("staff", "notes", PrivOpenTable);
  Security.GrantObjectPrivilege("staff", "notes", PrivInsert, false, {"Title"});
  Security.GrantObjectPrivilege("staff", "ALL", PrivUpdate);
  Security.GrantObjectPrivilege("staff", "ALL", PrivDelete);                 // every table ...
  Security.GrantObjectPrivilege("staff", "notes", PrivDelete, true, {"Id"});  // ... but this one names Id
  EXPECT_EQ(CatchEngineError([&] { Security.GrantObjectPrivilege("staff", "nosuch", 3); }).ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(CatchEngineError([&] { Security.GrantObjectPrivilege("staff", "notes", 9); }).ErrorCode(), UdbErr::NameOutOfRange);

  Security.Logon("alice", "alice-pw", "db");
  TTableDef def;
  ASSERT_TRUE(UdbReadTableDef(Storage, "notes", def));
  const TDefinitionPrivileges bits = Security.ApplyToDefinition(def);
  EXPECT_EQ(def.Privileges(), 8u | 256u | 1024u | 4096u);
  EXPECT_EQ(bits.Table, def.Privileges());
  const int id = def.InternalFields.FindField("Id")->FieldIndex;
  const int title = def.InternalFields.FindField("Title")->FieldIndex;
  const int body = def.InternalFields.FindField("Body")->FieldIndex;
  ASSERT_EQ(bits.Fields.size(), 3u);
  EXPECT_EQ(bits.Fields[id], 8u | 1024u | 4096u);
  EXPECT_EQ(bits.Fields[title], 8u | 256u | 4096u);
  EXPECT_EQ(bits.Fields[body], 8u | 4096u);
  // Only the rows on "ALL" count database-wide: 6→1024 and 8→4096.
  EXPECT_EQ(Security.DatabasePrivileges(), 1024u | 4096u);
  EXPECT_NO_THROW(UdbCheckPrivilegePresent(def.Privileges(), 256));
  EXPECT_EQ(CatchEngineError([&] { UdbCheckPrivilegePresent(bits.Fields[body], 256); }).ErrorCode(), UdbErr::NoPrivilege);

  // A second grant of the same privilege replaces the first (all fields now).
  LogonAdministrator();
  // Regranting privilege 5 without fields replaces the Title-only row, so Body gains 256.
  Security.GrantObjectPrivilege("staff", "notes", PrivInsert);
  Security.Logon("alice", "alice-pw", "db");
  EXPECT_EQ(Security.ApplyToDefinition(def).Fields[body], 8u | 256u | 4096u);

  LogonAdministrator();
  const TDefinitionPrivileges all = Security.ApplyToDefinition(def);
  EXPECT_EQ(all.Table, AllTablePrivileges);
  EXPECT_EQ(all.Fields, std::vector<TTablePrivileges>(3, AllTablePrivileges));
}

// Forty names of about 25 bytes each far exceed FieldsShort's 255 bytes, so the list goes to the
// FieldsLong memo and must come back whole and in order.
TEST_F(SecurityTest, ALongFieldListSurvivesTheMemo) {
  AddNotesTable();
  AddStaff();
  std::vector<std::string> fields;
  for (int i = 0; i < 40; ++i) fields.push_back("SomeRatherLongFieldName" + std::to_string(i));
  fields.push_back("Body");
  Security.GrantObjectPrivilege("staff", "notes", PrivInsert, false, fields);
  const TInternalPrivileges rows = Security.ReadGroupPrivileges(Security.GroupIDFromName("staff"));
  ASSERT_EQ(rows.Objects.size(), 1u);
  EXPECT_EQ(rows.Objects[0].ObjectName, "notes");
  EXPECT_FALSE(rows.Objects[0].AllFields);
  EXPECT_EQ(rows.Objects[0].Fields, fields);
}

TEST_F(SecurityTest, OpeningATableNeedsItsRegistrationAndPrivilegeThree) {
  AddNotesTable();
  AddStaff();
  Security.Logon("alice", "alice-pw", "db");
  // An unregistered name raises ObjectNotFound before any privilege is checked, and the custom
  // text is the name given.
  auto unknown = CatchEngineError([&] { Security.CheckCanOpenTable("nosuch"); });
  EXPECT_EQ(unknown.ErrorCode(), UdbErr::ObjectNotFound);
  EXPECT_EQ(unknown.Context(), "TUdbDataBase.InternalCheckCanOpenDataObject");
  EXPECT_EQ(unknown.CustomText(), "nosuch");
  auto refused = CatchEngineError([&] { Security.CheckCanOpenTable("notes"); });
  EXPECT_EQ(refused.ErrorCode(), UdbErr::NoPrivilege);
  EXPECT_EQ(refused.Context(), "TUdbDataBase.InternalCheckCanOpenDataObject");

  LogonAdministrator();
  Security.CheckCanOpenTable("notes");
  Security.GrantObjectPrivilege("staff", "ALL", PrivOpenTable);
  Security.Logon("alice", "alice-pw", "db");
  // The table name matches without regard to case, and the grant on ALL does not make the
  // unregistered "nosuch" openable.
  Security.CheckCanOpenTable("NOTES");
  EXPECT_EQ(CatchEngineError([&] { Security.CheckCanOpenTable("nosuch"); }).ErrorCode(), UdbErr::ObjectNotFound);
}

// ------------------------------------------------------ keys and settings

TEST_F(SecurityTest, NoPlainTextOfSecurityRowsOrEncryptedTablesReachesTheFile) {
  // The notes table is strongly encrypted, and a row with a memo is written straight through a raw
  // session.
  AddStaff();
  Security.AddUser("ZebraUserName", "pw", "staff");
  TTableDef def;
  DefineNotes(def, encStrong);
  UdbAddTable(Storage, def);
  {
    TRawTable notes(Storage, "notes");
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(notes.Session.BufferSize()), 0);
    TRecordBuffer rec(buf.data(), notes.Session.RecordSize());
    rec.SetInt32(notes.F("Id"), 1);
    rec.SetString(notes.F("Title"), "TitleSecretText");
    const std::string memo = "MemoSecretText";
    notes.Session.Blobs().SetPendingValue(notes.F("Body").FieldIndex,
                                            std::vector<std::uint8_t>(memo.begin(), memo.end()));
    notes.Session.InsertRecord(buf.data());
  }
  // Everything is closed before the file is read back.
  CloseAll();
  const std::string bytes = FileBytes();
  // User and group names, table data, a system table name and the user table's name must all be
  // missing from the raw bytes.
  for (const char* secret : {"ZebraUserName", "staff", "administrators", "TitleSecretText",
                             "MemoSecretText", "SECUSERS", "notes"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

TEST(SecuritySettings, BuiltInValuesAndTheirOverrides) {
  unsetenv("QUILLORY_UDB_DEFAULT_KEY");
  unsetenv("QUILLORY_UDB_ADMIN_PASSWORD");
  const std::string key = UdbDefaultBlowfishKey();
  const std::string password = UdbDefaultAdministratorPassword();
  // Only the shape of the built-in values is checked: 14 key bytes and six lower-case letters.
  EXPECT_EQ(key.size(), 14u);
  ASSERT_EQ(password.size(), 6u);
  for (char c : password) EXPECT_TRUE(c >= 'a' && c <= 'z') << password;

  setenv("QUILLORY_UDB_DEFAULT_KEY", "another key", 1);
  setenv("QUILLORY_UDB_ADMIN_PASSWORD", "letmein", 1);
  EXPECT_EQ(UdbDefaultBlowfishKey(), "another key");
  EXPECT_EQ(UdbDefaultAdministratorPassword(), "letmein");
  // 57 bytes is one over the 56-byte limit, so UdbDefaultBlowfishKey raises instead of returning
  // the key.
  setenv("QUILLORY_UDB_DEFAULT_KEY", std::string(57, 'k').c_str(), 1);
  auto e = CatchEngineError([] { UdbDefaultBlowfishKey(); });
  EXPECT_NE(e.CustomText().find("longer than 56"), std::string::npos);
  unsetenv("QUILLORY_UDB_DEFAULT_KEY");
  unsetenv("QUILLORY_UDB_ADMIN_PASSWORD");
  // With the variables unset again the built-in key comes back, equal to the one read first.
  EXPECT_EQ(UdbDefaultBlowfishKey(), key);

  // Exactly 56 bytes passes; the error carries the context given by the caller.
  EXPECT_NO_THROW(UdbCheckMasterKeyLength(std::string(56, 'k'), "ctx"));
  auto longKey = CatchEngineError([] { UdbCheckMasterKeyLength(std::string(57, 'k'), "TUdbDataBase.DoConnect"); });
  EXPECT_EQ(longKey.Context(), "TUdbDataBase.DoConnect");
  EXPECT_EQ(longKey.CustomText(), "The master key is longer than 56 characters");
}

}  // namespace
}  // namespace udb
