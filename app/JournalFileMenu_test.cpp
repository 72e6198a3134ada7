// The File menu's backup side with the real data modules: a backup on every
// close of a journal, and a restore that closes, replaces and reopens it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>

#include "app/JournalBackups.h"
#include "app/JournalEntries.h"
#include "app/JournalFileMenu.h"
#include "app/JournalTestSupport.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace {

QString EntryOf(const QString& path, const QString& key) {
  const QList<TJournalEntry> entries = JournalEntries::Read(path, key);
  return entries.isEmpty() ? QStringLiteral("<none>") : QString::fromUtf8(entries.first().Rtf);
}

void SaveEntry(udb::TUdbTable& journals, const QString& text) {
  journals.First();
  if (journals.Eof()) {
    journals.Append();
    journals.FieldByName("JournalDate")->SetAsDateTime(45000);
  } else {
    journals.Edit();
  }
  journals.FieldByName("Text")->SetAsString(text.toStdString());
  journals.Post();
}

TEST(JournalFileMenuTest, BackupOnCloseAndRestoreReopensTheJournal) {
  testsupport::TJournalFixture f;
  const QString journal = f.OpenNewJournal(QStringLiteral("Daybook.qy"));
  ASSERT_FALSE(journal.isEmpty());
  const QString key = f.Main->MasterKey();

  int opens = 0;
  QMenu menu;
  TJournalFileMenu::THost host;
  host.CurrentJournal = [&] {
    return f.Main->IsJournalOpen() ? QString::fromStdString(f.Main->dbMain.FileName()) : QString();
  };
  host.CloseJournal = [&] { f.Main->CloseJournal(); };
  host.OpenJournal = [&](const QString& path) {
    ++opens;
    return f.Main->OpenJournal(path);
  };
  TJournalFileMenu files(host, *f.Main, &menu, nullptr, QString());
  files.SetBackupsRoot(f.Dir.filePath(QStringLiteral("backups")));
  EXPECT_EQ(menu.actions().size(), 2);

  SaveEntry(f.User->tblJournals, QStringLiteral("kept in the backup"));
  f.Main->CloseJournal();
  const QString backup = files.LastBackup();
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_TRUE(backup.startsWith(f.Dir.filePath(QStringLiteral("backups/Daybook/Daybook-"))));
  EXPECT_EQ(EntryOf(backup, key), QStringLiteral("kept in the backup"));

  ASSERT_TRUE(f.Main->OpenJournal(journal));
  SaveEntry(f.User->tblJournals, QStringLiteral("changed afterwards"));
  ASSERT_TRUE(files.RestoreBackup(backup));
  EXPECT_EQ(opens, 1);
  ASSERT_TRUE(f.Main->IsJournalOpen());
  f.User->tblJournals.First();
  EXPECT_EQ(QString::fromStdString(f.User->tblJournals.FieldByName("Text")->AsString()),
            QStringLiteral("kept in the backup"));
  // The close before the restore made a backup of the changed journal too.
  EXPECT_EQ(EntryOf(files.LastBackup(), key), QStringLiteral("changed afterwards"));
  EXPECT_EQ(JournalBackups::List(journal, JournalBackups::FolderFor(journal, files.BackupsRoot())).size(), 2);
}

}  // namespace
