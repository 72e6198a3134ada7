/*
 * Tests of how TUdbDataBase connects. They cover how its path splits into folder and name, and
 * connecting to plain and encrypted files. They check where the master key comes from:
 * BeforeLogin, a login prompt or SetMasterKey. They also check which settings are refused while
 * connected, and what Close discards. TScriptedPrompt stands in for the login dialog: it records
 * each mode it is shown with and either answers with a fixed key or refuses. Each test builds its
 * file in a TTempDir with CreateDatabaseWith. Failures are checked by the engine error code that
 * EngineErrorCode reports for the call.
 */
#include "udb/database/udbDatabase.h"

#include <gtest/gtest.h>

#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/storage/udbDisk.h"
#include "udb/lock/udbUserMonitor.h"

#include <sys/stat.h>

namespace udb {
namespace {

using testing::ConnectTo;
using testing::CreateDatabaseWith;
using testing::EngineErrorCode;
using testing::OpenTable;
using testing::PeopleTable;
using testing::TTempDir;

// A login dialog that records what it was asked and answers as told.
class TScriptedPrompt : public TUdbLoginPrompt {
public:
  // Accept decides both the return value of Execute and whether masterKey is filled. Modes
  // collects one entry per call, so tests can count how often the dialog was shown.
  bool Accept = true;
  std::string Key;
  std::vector<int> Modes;
  bool Execute(const std::string&, int mode, std::string& masterKey, std::string&, std::string&) override {
    Modes.push_back(mode);
    if (Accept) masterKey = Key;
    return Accept;
  }
};

// Level 1 with a key gives a file that cannot be connected to until a key is supplied.
TCreateDatabaseOptions Encrypted(const std::string& key) {
  TCreateDatabaseOptions options;
  options.SecurityLevel = 1;
  options.MasterKey = key;
  return options;
}

TEST(UdbDataBase, PathSplitsIntoDirectoryAndNameAndMemoryIsUpperCase) {
  TUdbDataBase db;
  db.SetDataBaseName("/data/journals/mine.qy");
  EXPECT_EQ(db.Directory(), "/data/journals/");
  EXPECT_EQ(db.DataBaseName(), "mine.qy");
  db.SetDataBaseName("other.qy");
  EXPECT_EQ(db.Directory(), "/data/journals/") << "a bare name keeps the folder";
  db.SetDirectory("/tmp");
  EXPECT_EQ(db.Directory(), "/tmp/");
  db.SetDataBaseName("memory");
  // The name "memory", in any case, is stored in upper case and makes the database an in-memory
  // one.
  EXPECT_EQ(db.DataBaseName(), "MEMORY");
  EXPECT_TRUE(db.IsMemoryDatabase());
  db.SetVersion("9.9.9");
  // Version is fixed: SetVersion leaves the reported value unchanged.
  EXPECT_EQ(db.Version(), "1.43.02");
}

TEST(UdbDataBase, ConnectsToAPlainFileWithoutAskingAndListsItsTables) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
  TUdbDataBase db;
  int asked = 0;
  // BeforeLogin only counts its calls; connecting to an unencrypted file must not call it at all.
  db.BeforeLogin = [&](TUdbDataBase&, std::string&, std::string&, std::string&) { ++asked; };
  ConnectTo(db, path);
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(asked, 0);
  EXPECT_NE(db.DiskMgr(), nullptr);
  EXPECT_EQ(db.TableNames(), std::vector<std::string>{"people"});
  EXPECT_EQ(db.TableNames(true).size(), 2u) << "$SYSTBL_OBJECTIDREF and $SYSTBL_INTGENERATOR";
  db.Close();
  EXPECT_FALSE(db.Connected());
  // Close gives up the disk manager, so DiskMgr is null again.
  EXPECT_EQ(db.DiskMgr(), nullptr);
}

TEST(UdbDataBase, ConnectFailures) {
  TTempDir dir;
  const std::string plain = CreateDatabaseWith(dir, {PeopleTable()}, "plain.qyd");
  const std::string secret = CreateDatabaseWith(dir, {}, "secret.qyd", Encrypted("open sesame"));
  const std::string corrupt = CreateDatabaseWith(dir, {}, "corrupt.qyd", Encrypted("open sesame"));
  testing::FlipByte(corrupt, 10);  // inside the database name: the header CRC no longer matches

  // Code is the engine error the connect must raise. MayAsk false means BeforeLogin must never
  // run, as with a missing file or a damaged header, which fail before any login question.
  struct TCase {
    const char* Name;
    std::string Path;
    bool WithBeforeLogin;
    std::string Key;  // given by BeforeLogin
    int Code;
    bool MayAsk;
  } cases[] = {
      {"missing file", dir.File("absent.qyd"), true, "", 0x2704, false},
      {"corrupt header before anything is asked", corrupt, true, "open sesame", 0x2301, false},
      {"wrong master key", secret, true, "guess", 0x2103, true},
      {"encrypted, nobody to ask", secret, false, "", 0x271F, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TUdbDataBase db;
    int asked = 0;
    if (c.WithBeforeLogin)
      db.BeforeLogin = [&](TUdbDataBase&, std::string&, std::string&, std::string& key) {
        ++asked;
        key = c.Key;
      };
    std::string what;
    // The error code raised by the connect is compared with the case's code, and the message text
    // is kept in what for the checks below.
    EXPECT_EQ(EngineErrorCode([&] { ConnectTo(db, c.Path); }, &what), c.Code);
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.DiskMgr(), nullptr);
    if (!c.MayAsk) {
      EXPECT_EQ(asked, 0);
    }
    if (c.Code == 0x2704) {
      // For a missing file the message must contain the full path that was tried.
      EXPECT_NE(what.find(c.Path), std::string::npos) << what;
    }
    if (c.Code == 0x2103) {
      EXPECT_NE(what.find("The MasterKey is incorrect"), std::string::npos) << what;
      // A rejected key is not kept on the database, so the next attempt starts without one.
      EXPECT_EQ(db.MasterKey(), "") << "a wrong key is forgotten";
    }
  }
  (void)plain;
}

// Four ways to reach an encrypted file: BeforeLogin beside a prompt, the prompt alone, a prompt
// that refuses, and a key set beforehand.
TEST(UdbDataBase, EncryptedFileTakesTheKeyFromBeforeLoginOrThePrompt) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()}, "secret.qyd", Encrypted("open sesame"));
  {
    TUdbDataBase db;
    TScriptedPrompt prompt;
    db.SetLoginPrompt(&prompt);
    db.BeforeLogin = [](TUdbDataBase&, std::string&, std::string&, std::string& key) { key = "open sesame"; };
    ConnectTo(db, path);
    EXPECT_TRUE(prompt.Modes.empty()) << "with BeforeLogin the dialog is never shown";
    TUdbTable people;
    OpenTable(people, db, "people");
    // The record added here is read back through the prompt connection below, which shows that
    // both connections used the same key.
    testing::AddPerson(people, 1, "Ann");
    EXPECT_EQ(people.RecordCount(), 1);
  }
  {
    TUdbDataBase db;
    TScriptedPrompt prompt;
    prompt.Key = "open sesame";
    db.SetLoginPrompt(&prompt);
    ConnectTo(db, path);
    EXPECT_EQ(prompt.Modes, std::vector<int>{1}) << "only the database password is asked";
    TUdbTable people;
    OpenTable(people, db, "people");
    EXPECT_EQ(testing::Column(people, "Name"), std::vector<std::string>{"Ann"});
  }
  {
    TUdbDataBase db;
    TScriptedPrompt prompt;
    prompt.Accept = false;
    db.SetLoginPrompt(&prompt);
    // A refused dialog fails with the same code as the case in ConnectFailures where nobody can be
    // asked.
    EXPECT_EQ(EngineErrorCode([&] { ConnectTo(db, path); }), 0x271F);
    EXPECT_FALSE(db.Connected());
  }
  {
    TUdbDataBase db;  // a key given beforehand is not asked for
    TScriptedPrompt prompt;
    db.SetLoginPrompt(&prompt);
    db.SetMasterKey("open sesame");
    ConnectTo(db, path);
    EXPECT_TRUE(prompt.Modes.empty());
    db.Close();
    EXPECT_EQ(db.MasterKey(), "") << "the key is dropped at disconnection";
  }
}

TEST(UdbDataBase, SettingsChangeOnlyWhileDisconnected) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {});
  TUdbDataBase db;
  ConnectTo(db, path);
  // Each change below must be refused with the same error and message while connected. The checks
  // after the loop confirm that Exclusive and ReadOnly kept their values.
  const std::function<void()> changes[] = {
      [&] { db.SetExclusive(true); },          [&] { db.SetReadOnly(true); },
      [&] { db.SetDataBaseName("other.qyd"); }, [&] { db.SetDirectory("/elsewhere"); },
      [&] { db.SetDefaultSortOrder(soASCII); },
  };
  for (const auto& change : changes) {
    std::string what;
    EXPECT_EQ(EngineErrorCode(change, &what), 0x2788);
    EXPECT_NE(what.find("Cannot perform this operation on a connected database"), std::string::npos);
  }
  EXPECT_FALSE(db.Exclusive());
  EXPECT_FALSE(db.ReadOnly());
  // The lock settings take effect at once.
  db.SetLockRetryMaximum(3);
  db.SetLockRetryInterval(5);
  EXPECT_EQ(db.DiskMgr()->LockRetryMaximum(), 3);
  EXPECT_EQ(db.DiskMgr()->LockRetryInterval(), 5);
}

TEST(UdbDataBase, CheckConnectedAndUnknownTables) {
  TUdbDataBase db;
  // A database that was never opened fails CheckConnected. An in-memory connection passes only
  // when the argument is true, so the argument decides whether memory counts as connected.
  EXPECT_EQ(EngineErrorCode([&] { db.CheckConnected(); }), 0x2781);
  db.SetDataBaseName("MEMORY");
  db.Open();
  EXPECT_NO_THROW(db.CheckConnected(true));
  EXPECT_EQ(EngineErrorCode([&] { db.CheckConnected(false); }), 0x2A80);

  TTempDir dir;
  TUdbDataBase file;
  ConnectTo(file, CreateDatabaseWith(dir, {PeopleTable()}));
  TUdbTable table;
  std::string what;
  // Opening an unknown table raises an error whose message names the table, and the table stays
  // inactive.
  EXPECT_EQ(EngineErrorCode([&] { OpenTable(table, file, "nobody"); }, &what), 0x2728);
  EXPECT_NE(what.find("No such table"), std::string::npos);
  EXPECT_NE(what.find("nobody"), std::string::npos);
  EXPECT_FALSE(table.Active());
  TUdbTable people, PEOPLE;
  OpenTable(people, file, "people");
  // Table names match without regard to case: both datasets open the same table, and a record
  // added through one is seen through the other.
  OpenTable(PEOPLE, file, "PEOPLE");
  testing::AddPerson(people, 7, "Sam");
  EXPECT_EQ(testing::Column(PEOPLE, "Name"), std::vector<std::string>{"Sam"});
  people.Close();
  EXPECT_EQ(PEOPLE.RecordCount(), 1) << "closing one keeps the other working";
}

TEST(UdbDataBase, DisconnectClosesTheTablesAndMemoryTablesVanish) {
  TUdbDataBase db;
  db.SetDataBaseName("Memory");
  db.Open();
  TTableDef def;
  testing::BuildDef(PeopleTable(), def);
  // A memory table must be created from a definition on the connection, and the dataset must be
  // marked SetMemory before it can open it.
  db.CreateMemoryTable(def);
  TUdbTable table;
  table.SetMemory(true);
  OpenTable(table, db, "people");
  testing::AddPerson(table, 1, "Ann");
  testing::AddPerson(table, 2, "Bob");
  EXPECT_EQ(testing::Column(table, "Name"), (std::vector<std::string>{"Ann", "Bob"}));
  db.Close();
  EXPECT_FALSE(table.Active());
  db.Open();
  EXPECT_EQ(EngineErrorCode([&] { table.Open(); }), 0x2183) << "in-memory tables end with the connection";
}

}  // namespace
}  // namespace udb

namespace udb {
namespace {

// A journal is personal: the database file and its lock file are readable
// and writable by their owner only, whatever the process's umask allows.
TEST(UdbDataBase, NewDatabaseAndLockFilesAreOwnerOnly) {
  // A umask of 0 lets the test see the mode the engine chooses itself. TRestoreUmask restores the
  // previous mask on every exit from the test, failed ASSERTs included.
  const mode_t previous = ::umask(0);
  struct TRestoreUmask {
    mode_t Mask;
    ~TRestoreUmask() { ::umask(Mask); }
  } restore{previous};
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TUdbDataBase db;
  ConnectTo(db, path);
  // The lock file appears when the database connects; TDBUserMonitor derives its name from the
  // database path.
  const std::string lockFile = TDBUserMonitor::LockFileNameFor(path);
  ASSERT_EQ(::stat(lockFile.c_str(), &st), 0) << lockFile;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The credentials go with the connection: after Close neither the master
// key nor the password is kept, and the next connection needs them again.
TEST(UdbDataBase, DisconnectingForgetsTheKeyAndThePassword) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()}, "key.qyd", Encrypted("sesame"));
  TUdbDataBase db;
  db.SetMasterKey("sesame");
  db.SetPassword("secret");
  ConnectTo(db, path);
  db.Close();
  EXPECT_TRUE(db.MasterKey().empty());
  EXPECT_TRUE(db.Password().empty());
  // The refusing prompt makes the reopen fail. Modes must hold exactly one call, which proves the
  // key was asked for once and not taken from memory.
  TScriptedPrompt prompt;
  prompt.Accept = false;
  db.SetLoginPrompt(&prompt);
  EXPECT_NE(EngineErrorCode([&] { db.Open(); }), 0) << "the key is asked for again";
  EXPECT_EQ(prompt.Modes.size(), 1u);
}

}  // namespace
}  // namespace udb
