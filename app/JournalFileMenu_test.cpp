// The File menu's backup side with the real data modules: a backup on every
// close of a journal, and a restore that closes, replaces and reopens it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>

#include "app/JournalBackups.h"
#include "app/JournalEntries.h"
#include "app/JournalFileMenu.h"
#include "app/JournalIcal.h"
#include "app/MessageBoxes.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/views/qkWidgetPrompt.h"
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include "app/JournalTestSupport.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace {

QString EntryOf(const QString& path, const QString& key) {
  const QList<TJournalEntry> entries = JournalEntries::Read(path, key);
  return entries.isEmpty() ? QStringLiteral("<none>") : QString::fromUtf8(entries.first().Rtf);
}

// Keeps the journal at one entry: on an empty table it appends a row with a fixed JournalDate,
// otherwise it edits the first row, so a second call overwrites the text the first one wrote.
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

  // Counts only the reopenings that go through the host, so the restore's single OpenJournal can
  // be told apart from the test's own direct reopen below.
  int opens = 0;
  QMenu menu;
  TJournalFileMenu::THost host;
  // Empty while no journal is open, the main database's file name otherwise.
  host.CurrentJournal = [&] {
    return f.Main->IsJournalOpen() ? QString::fromStdString(f.Main->dbMain.FileName()) : QString();
  };
  host.CloseJournal = [&] { f.Main->CloseJournal(); };
  host.OpenJournal = [&](const QString& path) {
    ++opens;
    return f.Main->OpenJournal(path);
  };
  TJournalFileMenu files(host, *f.Main, &menu, nullptr, QString());
  // Backups go under the fixture's temporary folder, so the paths checked below are known in
  // advance.
  files.SetBackupsRoot(f.Dir.filePath(QStringLiteral("backups")));
  EXPECT_EQ(menu.actions().size(), 4);

  SaveEntry(f.User->tblJournals, QStringLiteral("kept in the backup"));
  // The journal is closed on the main module directly, not through the host, and a backup is still
  // expected from this close.
  f.Main->CloseJournal();
  const QString backup = files.LastBackup();
  ASSERT_FALSE(backup.isEmpty());
  // The backup sits in a folder named after the journal and its file name starts with the
  // journal's name and a dash.
  EXPECT_TRUE(backup.startsWith(f.Dir.filePath(QStringLiteral("backups/Daybook/Daybook-"))));
  EXPECT_EQ(EntryOf(backup, key), QStringLiteral("kept in the backup"));

  ASSERT_TRUE(f.Main->OpenJournal(journal));
  // The entry is changed after the backup so the restore has something to undo.
  SaveEntry(f.User->tblJournals, QStringLiteral("changed afterwards"));
  // The restore goes through the host's CloseJournal and OpenJournal; `opens` is 1 because the
  // earlier reopen called the main module directly.
  ASSERT_TRUE(files.RestoreBackup(backup));
  EXPECT_EQ(opens, 1);
  ASSERT_TRUE(f.Main->IsJournalOpen());
  f.User->tblJournals.First();
  EXPECT_EQ(QString::fromStdString(f.User->tblJournals.FieldByName("Text")->AsString()),
            QStringLiteral("kept in the backup"));
  // The close before the restore made a backup of the changed journal too.
  EXPECT_EQ(EntryOf(files.LastBackup(), key), QStringLiteral("changed afterwards"));
  // Two backups in the journal's folder: one from the first close and one from the close inside
  // the restore.
  EXPECT_EQ(JournalBackups::List(journal, JournalBackups::FolderFor(journal, files.BackupsRoot())).size(), 2);
}

// File > Import iCalendar stores a file's events in the open journal, says
// how each series was kept, and has the planner shown again; File > Export
// iCalendar writes them back out.
TEST(JournalFileMenuTest, ImportIcalStoresTheEventsAndExportWritesThemBack) {
  testsupport::TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal(QStringLiteral("Planner.qy")).isEmpty());
  QStringList messages;
  // The hook collects every message text instead of showing a box; it is set back to null at the
  // end of the test.
  SetMessageHook([&](TMessageKind, const QString& text) {
    messages << text;
    return true;
  });
  int reloads = 0;
  QMenu menu;
  TJournalFileMenu::THost host;
  // The host needs no open or close callbacks here: User gives the menu the module to import into,
  // and PlannerChanged counts the reloads it asks for.
  host.CurrentJournal = [&] { return QString::fromStdString(f.Main->dbMain.FileName()); };
  host.User = [&] { return f.User.get(); };
  host.PlannerChanged = [&] { ++reloads; };
  TJournalFileMenu files(host, *f.Main, &menu, nullptr, QString());
  files.SetBackupsRoot(f.Dir.filePath(QStringLiteral("backups")));

  // The file holds two events, one a weekly series with a count and one excluded occurrence and
  // one single event, plus one to-do, which makes up the expected 2 appointments and 1 task.
  const QString ics = f.Dir.filePath(QStringLiteral("team.ics"));
  {
    QFile out(ics);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
              "BEGIN:VEVENT\r\nUID:standup@example.com\r\nSUMMARY:Standup\r\n"
              "DTSTART:20260105T091500\r\nDTEND:20260105T093000\r\n"
              "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=12\r\nEXDATE:20260107T091500\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:lunch@example.com\r\nSUMMARY:Lunch with Anna\r\nLOCATION:Corner Café\r\n"
              "DTSTART:20260106T123000\r\nDTEND:20260106T133000\r\nEND:VEVENT\r\n"
              "BEGIN:VTODO\r\nUID:taxes@example.com\r\nSUMMARY:File taxes\r\nDUE;VALUE=DATE:20260415\r\nEND:VTODO\r\n"
              "END:VCALENDAR\r\n");
  }
  ASSERT_TRUE(files.ImportIcalFile(ics));
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Imported 2 appointments and 1 task."))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("\"Standup\": kept as a weekly pattern"))) << messages[0].toStdString();

  // A separate TJournalIcal with its own planner reads back what the import stored, independent of
  // the menu.
  cal::TqkWidgetPrompt prompt;
  TJournalIcal ical(*f.User, prompt);
  const cal::TqkIcalExportResult back =
      ical.Export(static_cast<cal::TqkDay>(base::EncodeDate(2026, 1, 1)), static_cast<cal::TqkDay>(base::EncodeDate(2026, 12, 31)));
  EXPECT_EQ(back.Appointments, 2);
  EXPECT_EQ(back.Tasks, 1);
  const QString text = QString::fromUtf8(back.Text);
  // The series must come back as its rule with the excluded date, not as separate occurrences, and
  // text with non-ASCII characters must survive the round trip.
  for (const char* line : {"SUMMARY:Standup", "RRULE:FREQ=WEEKLY", "EXDATE:20260107T091500", "SUMMARY:Lunch with Anna",
                           "LOCATION:Corner Café", "SUMMARY:File taxes"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

  // A file that is not a calendar: said in words, nothing stored, no reload.
  messages.clear();
  const QString bad = f.Dir.filePath(QStringLiteral("notes.txt"));
  {
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("shopping list\n");
  }
  // A file that is not a calendar makes the import return false with one message, and the reload
  // count stays at 1.
  EXPECT_FALSE(files.ImportIcalFile(bad));
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("not an iCalendar file"))) << messages[0].toStdString();
  SetMessageHook(nullptr);
}

// File > Export iCalendar... through its dialog: a range in the wrong order
// is refused in words and the dialog stays; Export writes the file.
TEST(JournalFileMenuTest, ExportIcalDialogChecksTheRangeAndWritesTheFile) {
  testsupport::TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal(QStringLiteral("Dialog.qy")).isEmpty());
  QStringList messages;
  SetMessageHook([&](TMessageKind, const QString& text) {
    messages << text;
    return true;
  });
  QMenu menu;
  TJournalFileMenu::THost host;
  host.CurrentJournal = [&] { return QString::fromStdString(f.Main->dbMain.FileName()); };
  host.User = [&] { return f.User.get(); };
  TJournalFileMenu files(host, *f.Main, &menu, nullptr, QString());
  files.SetBackupsRoot(f.Dir.filePath(QStringLiteral("backups")));
  // The menu is told a journal is open before its export action is triggered.
  files.SetJournalOpen(true);
  const QString out = f.Dir.filePath(QStringLiteral("planner.ics"));

  // The driver runs the queued callback on the next modal window, so the dialog can be driven
  // while its modal loop blocks the trigger call; Pending() being 0 afterwards shows the callback
  // ran.
  cal::test::TModalDriver driver;
  driver.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export iCalendar"));
    auto* from = dialog->findChild<QDateEdit*>(QStringLiteral("dtFrom"));
    auto* to = dialog->findChild<QDateEdit*>(QStringLiteral("dtTo"));
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("txtFile"));
    ASSERT_TRUE(from && to && file);
    // The proposed file name comes from the journal's name with an .ics suffix.
    EXPECT_TRUE(file->text().endsWith(QStringLiteral("Dialog.ics")));
    QPushButton* exportButton = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // An end one day before the start is refused: one message, and the dialog stays visible.
    to->setDate(from->date().addDays(-1));
    exportButton->click();
    EXPECT_TRUE(dialog->isVisible()) << "a range in the wrong order keeps the dialog";
    // An end twenty years after the start is a valid range, and the second click writes to the
    // temporary path.
    to->setDate(from->date().addYears(20));
    file->setText(out);
    exportButton->click();
  });
  files.ExportIcalAction()->trigger();
  EXPECT_EQ(driver.Pending(), 0);
  // Exactly two messages: the refusal first, then the one naming the written file.
  ASSERT_EQ(messages.size(), 2) << messages.join('|').toStdString();
  EXPECT_EQ(messages[0], QStringLiteral("The end of the range lies before its start"));
  EXPECT_TRUE(messages[1].endsWith(QStringLiteral("exported to ") + out)) << messages[1].toStdString();
  QFile written(out);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().startsWith("BEGIN:VCALENDAR"));
  SetMessageHook(nullptr);
}

}  // namespace
