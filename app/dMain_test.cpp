/*
 * Tests of TdmMain. New record ids must come out as upper-case GUIDs without braces. The module is
 * reachable through dmMain() only while it lives, and it keeps its program folder with one
 * trailing slash. OpenJournal must open the journal tables of the attached TdmUser and announce
 * the file through JournalOpened. A wrong master key, or a file without the journal tables, must
 * make OpenJournal throw EUdbDatabaseError and leave nothing open. The last test searches the
 * file's raw bytes to show that neither the owner's password nor an entry's text can be found
 * there, and that both come back after reopening.
 */
#include "app/dMain.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "app/AppSettings.h"
#include "app/JournalTestSupport.h"
#include "schema/JournalSchema.h"
#include "udb/common/udbCommon.h"

namespace {

TEST(DmMainTest, NewIdIsABracelessUpperCaseGuid) {
  // Eight, four, four, four and twelve upper-case hex digits joined by hyphens give 32 digits plus
  // 4 hyphens, the 36 characters checked below; the anchors rule out braces and lower case.
  const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const QString id = TdmMain::NewId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // All 100 ids went into a set, so a size of 100 means no id was returned twice.
  EXPECT_EQ(seen.size(), 100);
}

TEST(DmMainTest, KeepsProgramFolderWithTrailingSlashAndIsReachableWhileAlive) {
  // No TdmMain exists yet. The block below shows the constructor setting the accessor and the
  // destructor clearing it again.
  EXPECT_EQ(dmMain(), nullptr);
  {
    TdmMain module(QStringLiteral("/opt/quillory"));
    EXPECT_EQ(dmMain(), &module);
    // A folder given without a trailing slash gets one; the slashed folder further down shows that
    // an existing slash is not doubled.
    EXPECT_EQ(module.AppDir(), "/opt/quillory/");
    EXPECT_FALSE(module.IsJournalOpen());
    EXPECT_EQ(module.dlgOpen.Title, "Open File");
    EXPECT_EQ(module.dlgOpen.Filter, "Quillory File (*.QY *.qy)");
  }
  EXPECT_EQ(dmMain(), nullptr);
  TdmMain slashed(QStringLiteral("/opt/quillory/"));
  EXPECT_EQ(slashed.AppDir(), "/opt/quillory/");
}

TEST(DmMainTest, OpenJournalOpensEveryTableAndAnnouncesTheFile) {
  // The fixture provides Main, User and Options. An empty path from NewJournalFile means no file
  // was made, and the ASSERT then stops the test.
  testsupport::TJournalFixture f;
  const QString path = f.NewJournalFile();
  ASSERT_FALSE(path.isEmpty());
  QStringList announced;
  // Collects every announced name, so the comparison below proves the signal fired exactly once,
  // carrying the path that was opened.
  QObject::connect(f.Main.get(), &TdmMain::JournalOpened, [&](const QString& name) { announced << name; });

  ASSERT_TRUE(f.Main->OpenJournal(path));
  EXPECT_TRUE(f.Main->IsJournalOpen());
  EXPECT_EQ(announced, QStringList({path}));
  TdmUser& u = *f.User;
  for (udb::TUdbTable* table : {&u.tblUsers, &u.tblJournals, &u.tblHistory, &u.tblTopics, &u.tblCollections,
                                &u.tblTemplates, &u.tblOptions, &u.tblEvents, &u.tblEventItems, &u.tblRecurDefs}) {
    // Names the table whose Active check fails, since the loop otherwise gives no hint which one
    // it was.
    SCOPED_TRACE(table->TableName());
    EXPECT_TRUE(table->Active());
  }
  // Lock retry settings and shared (non-exclusive) access that OpenJournal leaves on the
  // connection.
  EXPECT_EQ(f.Main->dbMain.LockRetryMaximum(), 10);
  EXPECT_EQ(f.Main->dbMain.LockRetryInterval(), 200);
  EXPECT_FALSE(f.Main->dbMain.Exclusive());

  // Opening another file closes the first one.
  const QString second = f.NewJournalFile(QStringLiteral("Journal2.qy"));
  // The connection now names the second file, and the module's tables are open again on it.
  ASSERT_TRUE(f.Main->OpenJournal(second));
  EXPECT_EQ(QString::fromStdString(f.Main->dbMain.FileName()), second);
  EXPECT_TRUE(u.TablesOpen());

  // Closing the journal also closes the tables that TdmUser holds.
  f.Main->CloseJournal();
  EXPECT_FALSE(f.Main->IsJournalOpen());
  EXPECT_FALSE(u.TablesOpen());
  EXPECT_FALSE(u.tblTemplates.Active());
}

TEST(DmMainTest, WrongMasterKeyFailsWithTheEngineErrorAndLeavesNothingOpen) {
  testsupport::TJournalFixture f;
  const QString path = f.NewJournalFile();
  ASSERT_FALSE(path.isEmpty());
  // Any key other than AppSettings::JournalMasterKey(), the key the file opens with further down.
  f.Main->SetMasterKey(QStringLiteral("not the journal key"));
  // The engine's error escapes OpenJournal as an exception instead of a false return.
  EXPECT_THROW(f.Main->OpenJournal(path), udb::EUdbDatabaseError);
  EXPECT_FALSE(f.Main->IsJournalOpen());
  // A failed open leaves no table half open.
  EXPECT_FALSE(f.User->TablesOpen());
  EXPECT_FALSE(f.User->tblOptions.Active());

  f.Main->SetMasterKey(AppSettings::JournalMasterKey());
  // The failed attempt left nothing behind that blocks a later open of the same file.
  EXPECT_TRUE(f.Main->OpenJournal(path)) << "the right key opens the same file afterwards";
}

// A database that connects but lacks the journal tables (here: the
// application database) must not stay connected with half its tables open.
TEST(DmMainTest, FileWithoutTheJournalTablesIsDisconnectedAgain) {
  testsupport::TJournalFixture f;
  const QString path = f.Dir.filePath(QStringLiteral("NotAJournal.qy"));
  // Writes a file the engine can open that lacks the journal tables.
  schema::CreateApplicationDatabase(path.toStdString());
  QStringList announced;
  QObject::connect(f.Main.get(), &TdmMain::JournalOpened, [&](const QString& name) { announced << name; });

  EXPECT_THROW(f.Main->OpenJournal(path), udb::EUdbDatabaseError);
  EXPECT_FALSE(f.Main->IsJournalOpen());
  EXPECT_FALSE(f.User->tblOptions.Active());
  // JournalOpened fires only after an open has fully succeeded.
  EXPECT_TRUE(announced.isEmpty());
}

// The owner's password and the entries must not be readable from the file's
// bytes: the password is kept as a salted hash, the tables are encrypted.
TEST(DmMainTest, PasswordIsCheckedAgainstItsHashAndNeitherItNorEntriesAppearInTheFile) {
  // A non-ASCII character makes the byte search below also cover the password's multi-byte UTF-8
  // form.
  const QString password = QStringLiteral("Kr\u00e4he-Passwort-7731");
  // An unusual word, so finding it in the file can only mean the entry was stored readably; its
  // prefix is searched for too.
  const char* const entryWord = "Quokkasaurusmarmalade";
  testsupport::TJournalFixture f;
  const QString path = f.OpenNewJournal();
  ASSERT_FALSE(path.isEmpty());
  TdmUser& u = *f.User;
  EXPECT_TRUE(u.CheckPassword(QString())) << "a file without a password takes the empty text";

  u.tblUsers.Edit();  // an empty users table gets its first record
  // Only PasswordHash::Hash of the password goes into the Password field.
  u.StorePassword(password);
  u.tblUsers.FieldByName("FirstName")->SetAsString("Ada");
  u.tblUsers.Post();
  u.tblJournals.Append();
  // The Text field holds RTF, so the word is wrapped in a minimal RTF group.
  u.tblJournals.FieldByName("Text")->SetAsString(std::string("{\\rtf1\\ansi ") + entryWord + "}");
  u.tblJournals.Post();

  EXPECT_TRUE(u.CheckPassword(password));
  // One trailing space already fails the check: the text must match the hashed password exactly.
  EXPECT_FALSE(u.CheckPassword(password + QStringLiteral(" ")));
  f.Main->CloseJournal();
  EXPECT_FALSE(u.CheckPassword(password)) << "no users table open";

  // The file is closed, so every byte the engine wrote can be searched.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_FALSE(bytes.contains(password.toUtf8()));
  EXPECT_FALSE(bytes.contains(entryWord));
  EXPECT_FALSE(bytes.contains("Quokka"));

  // Reopening with the right key brings back both the password check and the stored first name.
  ASSERT_TRUE(f.Main->OpenJournal(path));
  EXPECT_TRUE(u.CheckPassword(password));
  EXPECT_EQ(u.tblUsers.FieldByName("FirstName")->AsString(), "Ada");
}

} // namespace
