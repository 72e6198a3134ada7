// Backups of real journal files (copies of the template): the copy opens
// with the master key and the owner's password, passes the integrity check,
// rotation keeps the newest N, and a restore brings an entry back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "app/AppSettings.h"
#include "app/JournalBackups.h"
#include "app/JournalEntries.h"
#include "app/JournalTestSupport.h"
#include "app/PasswordHash.h"
#include "udb/database/udbDatabase.h"
#include "udb/database/udbIntegrity.h"
#include "udb/tables/udbDataSet.h"

namespace {

// The master key every helper here opens journals with, so the backup copies are read back with
// the same key as the original.
QString MasterKey() { return AppSettings::JournalMasterKey(QString()); }

// Writes `text` as the entry of `date` (replacing an entry of that day) and,
// when `password` is given, the owner's password, straight through the engine.
void WriteEntry(const QString& path, const QDate& date, const QByteArray& text) {
  udb::TUdbDataBase db;
  db.SetDataBaseName(path.toStdString());
  db.SetMasterKey(MasterKey().toStdString());
  db.Open();
  udb::TUdbTable t;
  t.SetDataBase(&db);
  t.SetTableName("journals");
  t.Open();
  // The engine stores dates as day counts from 30 December 1899, the inverse of
  // JournalEntries::DateOfDayCount. The match below is an exact comparison with this whole number,
  // so it finds only entries stored at the start of the day.
  const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
  bool found = false;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("JournalDate")->AsDateTime() == day) {
      found = true;
      break;
    }
  // An existing row for the day is edited, so a second write replaces that day's text instead of
  // adding a second entry that Read would also return.
  if (found) {
    t.Edit();
  } else {
    t.Append();
    // New rows get an upper-case UUID without braces as their Id.
    t.FieldByName("Id")->SetAsString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    t.FieldByName("JournalDate")->SetAsDateTime(day);
  }
  t.FieldByName("Text")->SetAsString(text.toStdString());
  t.Post();
  // The table is closed before its database.
  t.Close();
  db.Close();
}

// Edits the first "users" row, or appends one when the table is empty, storing the hash that
// JournalEntries::OwnerPassword reads back from that same first row.
void SetOwnerPassword(const QString& path, const QString& password) {
  udb::TUdbDataBase db;
  db.SetDataBaseName(path.toStdString());
  db.SetMasterKey(MasterKey().toStdString());
  db.Open();
  udb::TUdbTable t;
  t.SetDataBase(&db);
  t.SetTableName("users");
  t.Open();
  t.First();
  if (t.Eof()) {
    t.Append();
    t.FieldByName("Id")->SetAsString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
  } else {
    t.Edit();
  }
  t.FieldByName("Password")->SetAsString(PasswordHash::Hash(password).toStdString());
  t.Post();
  t.Close();
  db.Close();
}

QString EntryText(const QString& path, const QDate& date) {
  for (const TJournalEntry& e : JournalEntries::Read(path, MasterKey(), date, date)) return QString::fromUtf8(e.Rtf);
  return QStringLiteral("<none>");
}

// Each test works on a fresh copy of the template journal inside its own temporary directory,
// which goes away with the fixture.
class JournalBackupsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Journal = Dir.filePath(QStringLiteral("My Journal.qy"));
    ASSERT_TRUE(QFile::copy(testsupport::TemplateJournalPath(), Journal));
    QFile::setPermissions(Journal, QFile::ReadOwner | QFile::WriteOwner);
    // The folder is "<dir>/backups/My Journal/" and ends with "/", so the tests append file names
    // to it directly.
    Folder = JournalBackups::FolderFor(Journal, Dir.filePath(QStringLiteral("backups")));
  }
  QTemporaryDir Dir;
  QString Journal;
  QString Folder;
  const QDate Day{2025, 3, 14};
};

TEST_F(JournalBackupsTest, CopyOpensWithTheSamePasswordAndPassesTheCheck) {
  WriteEntry(Journal, Day, "first entry");
  SetOwnerPassword(Journal, QStringLiteral("s3cret words"));
  const QDateTime when(QDate(2025, 3, 14), QTime(21, 5, 9));

  // Keep 10 with one backup: nothing is rotated away.
  const QString copy = JournalBackups::Take(Journal, Folder, 10, when);
  // The name comes from `when`: 14 March 2025 21:05:09 gives "-20250314-210509".
  EXPECT_EQ(copy, Folder + QStringLiteral("My Journal-20250314-210509.qy"));
  EXPECT_TRUE(QFileInfo(Folder).isDir());
  // Masking out the group and other bits must leave no permissions at all, so the copy is
  // owner-only.
  EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());

  // Reading the copy with the master key and checking the owner's hash show that the copy opens
  // like the journal itself.
  const QString stored = JournalEntries::OwnerPassword(copy, MasterKey());
  EXPECT_TRUE(PasswordHash::Verify(stored, QStringLiteral("s3cret words")));
  EXPECT_FALSE(PasswordHash::Verify(stored, QStringLiteral("wrong")));
  EXPECT_EQ(EntryText(copy, Day), QStringLiteral("first entry"));

  udb::TIntegrityOptions check;
  check.MasterKey = MasterKey().toStdString();
  std::string problems;
  // Each problem is formatted onto its own line, so an empty string means none were found, and a
  // failure prints all of them.
  for (const auto& p : udb::UdbCheckIntegrity(copy.toStdString(), check)) problems += udb::FormatIntegrityProblem(p) + "\n";
  EXPECT_EQ(problems, "");
}

TEST_F(JournalBackupsTest, RotationKeepsTheNewestAndSameSecondBackupsDoNotReplaceEachOther) {
  const QDateTime start(QDate(2025, 1, 1), QTime(8, 0, 0));
  QStringList taken;
  // Five backups one minute apart, from 08:00 to 08:04, with keep 3.
  for (int i = 0; i < 5; ++i) taken << JournalBackups::Take(Journal, Folder, 3, start.addSecs(60 * i));
  // A second backup within the same second.
  taken << JournalBackups::Take(Journal, Folder, 3, start.addSecs(60 * 4));
  EXPECT_TRUE(taken.last().endsWith(QStringLiteral("-20250101-080400-2.qy"))) << taken.last().toStdString();

  const QList<JournalBackups::TBackup> left = JournalBackups::List(Journal, Folder);
  ASSERT_EQ(left.size(), 3);
  // Newest first: the "-2" copy is listed ahead of the plain one taken in the same second.
  EXPECT_EQ(left[0].Path, taken[5]);
  EXPECT_EQ(left[1].Path, taken[4]);
  EXPECT_EQ(left[2].Path, taken[3]);
  // taken[3] was taken at 08:03, which is start + 180 seconds; Taken is parsed back from the file
  // name.
  EXPECT_EQ(left[2].Taken, start.addSecs(180));
  // The 08:00 to 08:02 backups were removed by rotation.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(QFileInfo::exists(taken[i]));

  // Files of other journals and strangers in the folder are never touched.
  QFile other(Folder + QStringLiteral("My Journal 2-20240101-000000.qy"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  QFile notes(Folder + QStringLiteral("notes.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  // Keep 1 out of the three left removes 2; the two other files are neither counted nor removed.
  EXPECT_EQ(JournalBackups::Rotate(Journal, Folder, 1), 2);
  EXPECT_TRUE(other.exists());
  EXPECT_TRUE(notes.exists());
  EXPECT_EQ(JournalBackups::List(Journal, Folder).size(), 1);
}

TEST_F(JournalBackupsTest, RestoreBringsTheEntryBackAndKeepsTheCurrentFileAside) {
  WriteEntry(Journal, Day, "the words I want back");
  const QString copy = JournalBackups::Take(Journal, Folder, 10, QDateTime(Day, QTime(9, 0)));
  WriteEntry(Journal, Day, "overwritten by mistake");
  ASSERT_EQ(EntryText(Journal, Day), QStringLiteral("overwritten by mistake"));

  // Restore at 10:00 puts the current file aside beside the journal in Dir, not in the backups
  // folder, named "-before-restore-20250314-100000".
  const QString aside = JournalBackups::Restore(Journal, copy, QDateTime(Day, QTime(10, 0)));
  EXPECT_EQ(EntryText(Journal, Day), QStringLiteral("the words I want back"));
  EXPECT_EQ(aside, Dir.filePath(QStringLiteral("My Journal-before-restore-20250314-100000.qy")));
  EXPECT_EQ(EntryText(aside, Day), QStringLiteral("overwritten by mistake"));
  // The restored journal is an ordinary, writable journal again.
  WriteEntry(Journal, Day, "written after the restore");
  EXPECT_EQ(EntryText(Journal, Day), QStringLiteral("written after the restore"));
}

TEST_F(JournalBackupsTest, RestoreOfAMissingBackupLeavesTheJournalAsItWas) {
  WriteEntry(Journal, Day, "still here");
  // The backup path does not exist: Restore must throw, and the entry must survive.
  EXPECT_ANY_THROW(JournalBackups::Restore(Journal, Dir.filePath(QStringLiteral("gone.qy")), QDateTime::currentDateTime()));
  EXPECT_EQ(EntryText(Journal, Day), QStringLiteral("still here"));
}

TEST(JournalBackupsSettings, KeepComesFromTheIniFileWithTenByDefault) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("quillory.ini"));
  // The ini file does not exist yet, and an empty path is given next: both fall back to
  // DefaultKeep.
  EXPECT_EQ(JournalBackups::KeepSetting(ini), 10);
  EXPECT_EQ(JournalBackups::KeepSetting(QString()), 10);
  // "4" is taken as is; zero, a non-number and a negative number all fall back to 10. So the
  // setting cannot ask for the keep-all behaviour that Take gives for keep < 1.
  for (const auto& [text, keep] : std::vector<std::pair<QString, int>>{{"4", 4}, {"0", 10}, {"many", 10}, {"-3", 10}}) {
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("Backup/Keep"), text);
    // sync writes the value to disk before KeepSetting reads the file.
    s.sync();
    EXPECT_EQ(JournalBackups::KeepSetting(ini), keep) << text.toStdString();
  }
}

}  // namespace
