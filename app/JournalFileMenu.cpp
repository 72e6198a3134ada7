/*
 * Adds the journal-file commands to the File menu and runs them: exporting entries, exporting and
 * importing the planner as iCalendar, restoring a backup, and taking a backup each time the
 * journal connection disconnects. The actions start disabled and the main window enables them
 * through SetJournalOpen. Each command asks the THost callbacks for the open journal's path (and,
 * for the planner, its TdmUser) and returns quietly when there is none. Both export dialogs are
 * built on TExportForm. Every failure, including a thrown std::exception, is caught inside its
 * slot and shown in a message box, so none leaves the slot.
 */
#include "app/JournalFileMenu.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <exception>
#include <functional>

#include "app/AppSettings.h"
#include "app/JournalBackups.h"
#include "app/JournalEntries.h"
#include "app/JournalExport.h"
#include "app/JournalIcal.h"
#include "app/MessageBoxes.h"
#include "app/dMain.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkWidgetPrompt.h"
#include "udb/database/udbDatabase.h"

namespace {

// Decodes the exception's what() text as local 8-bit so it can go into a message box.
QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

}  // namespace

// FMain is a QPointer, so the hook and the destructor see null once the TdmMain is gone instead of
// touching a deleted object.
TJournalFileMenu::TJournalFileMenu(THost host, TdmMain& main, QMenu* fileMenu, QAction* before,
                                   const QString& iniFilePath, QObject* parent)
    : QObject(parent), FMain(&main), FHost(std::move(host)), FIniFilePath(iniFilePath),
      FBackupsRoot(JournalBackups::DefaultRoot()) {
  setObjectName(QStringLiteral("JournalFileMenu"));
  FRestore = new QAction(QStringLiteral("Restore from &Backup..."), this);
  FRestore->setObjectName(QStringLiteral("actFileRestoreBackup"));
  FRestore->setStatusTip(QStringLiteral("Replace the journal with one of its backups"));
  FExport = new QAction(QStringLiteral("&Export Journal..."), this);
  FExport->setObjectName(QStringLiteral("actFileExportJournal"));
  FExport->setStatusTip(QStringLiteral("Write the journal's entries to a Markdown, HTML or PDF file"));
  FExportIcal = new QAction(QStringLiteral("Export i&Calendar..."), this);
  FExportIcal->setObjectName(QStringLiteral("actFileExportIcal"));
  FExportIcal->setStatusTip(QStringLiteral("Write the planner's appointments and tasks to an iCalendar (.ics) file"));
  FImportIcal = new QAction(QStringLiteral("&Import iCalendar..."), this);
  FImportIcal->setObjectName(QStringLiteral("actFileImportIcal"));
  FImportIcal->setStatusTip(QStringLiteral("Add the events and to-dos of an iCalendar (.ics) file to the planner"));
  // With no menu the actions exist but are reachable only through the accessors; all four go
  // before `before`, in this order.
  if (fileMenu) {
    fileMenu->insertAction(before, FExport);
    fileMenu->insertAction(before, FExportIcal);
    fileMenu->insertAction(before, FImportIcal);
    fileMenu->insertAction(before, FRestore);
  }
  connect(FExportIcal, &QAction::triggered, this, &TJournalFileMenu::RunExportIcalDialog);
  connect(FImportIcal, &QAction::triggered, this, &TJournalFileMenu::RunImportIcal);
  connect(FRestore, &QAction::triggered, this, &TJournalFileMenu::RunRestoreDialog);
  connect(FExport, &QAction::triggered, this, &TJournalFileMenu::RunExportDialog);
  // Replaces any earlier AfterDisconnect handler; the file name is read from dbMain when the hook
  // fires, so the backup is of the file that was just closed.
  main.dbMain.AfterDisconnect = [this](udb::TCustomConnection&) {
    if (FMain) BackupClosedJournal(QString::fromStdString(FMain->dbMain.FileName()));
  };
  // Nothing is open yet, so all four commands start disabled.
  SetJournalOpen(false);
}

TJournalFileMenu::~TJournalFileMenu() {
  // Removes the handler that captures `this`, so a later disconnect cannot call into a destroyed
  // menu.
  if (FMain) FMain->dbMain.AfterDisconnect = nullptr;
}

void TJournalFileMenu::SetJournalOpen(bool open) {
  FRestore->setEnabled(open);
  FExport->setEnabled(open);
  FExportIcal->setEnabled(open);
  FImportIcal->setEnabled(open);
}

void TJournalFileMenu::BackupClosedJournal(const QString& fileName) {
  // Cleared first so LastBackup stays empty when the backup is skipped or throws.
  FLastBackup.clear();
  // Skips an empty name and a path that is not an existing regular file.
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
  try {
    FLastBackup = JournalBackups::Take(fileName, JournalBackups::FolderFor(fileName, FBackupsRoot),
                                       JournalBackups::KeepSetting(FIniFilePath), QDateTime::currentDateTime());
  } catch (const std::exception& e) {
    // The journal is closed either way; the next close tries again.
    qWarning("Quillory: no backup of %s: %s", qPrintable(fileName), e.what());
  }
}

bool TJournalFileMenu::RestoreBackup(const QString& backupPath) {
  // Without an open journal there is nothing to restore over, and the result is false.
  const QString journal = FHost.CurrentJournal ? FHost.CurrentJournal() : QString();
  if (journal.isEmpty()) return false;
  // The journal is closed before JournalBackups::Restore touches its file.
  if (FHost.CloseJournal) FHost.CloseJournal();
  QString aside;
  try {
    aside = JournalBackups::Restore(journal, backupPath, QDateTime::currentDateTime());
  } catch (const std::exception& e) {
    ShowError(FHost.Window, QStringLiteral("The backup could not be restored: %1").arg(ErrorText(e)));
    // The journal is opened again even though the restore failed, so the user is not left with
    // nothing open.
    if (FHost.OpenJournal) FHost.OpenJournal(journal);
    return false;
  }
  if (FHost.OpenJournal) FHost.OpenJournal(journal);
  return true;
}

void TJournalFileMenu::RunRestoreDialog() {
  const QString journal = FHost.CurrentJournal ? FHost.CurrentJournal() : QString();
  if (journal.isEmpty()) return;
  // An empty list ends here with a notice instead of showing an empty dialog.
  const QList<JournalBackups::TBackup> backups =
      JournalBackups::List(journal, JournalBackups::FolderFor(journal, FBackupsRoot));
  if (backups.isEmpty()) {
    ShowInformation(FHost.Window, QStringLiteral("There are no backups of this journal yet"));
    return;
  }
  QDialog dialog(FHost.Window);
  dialog.setWindowTitle(QStringLiteral("Restore from Backup"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Backups of %1:").arg(QFileInfo(journal).fileName()), &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("lstBackups"));
  for (const JournalBackups::TBackup& b : backups) {
    // Each row shows the backup's time in the user's long locale format and keeps the backup's
    // path under Qt::UserRole.
    auto* item = new QListWidgetItem(QLocale().toString(b.Taken, QLocale::LongFormat), list);
    item->setData(Qt::UserRole, b.Path);
  }
  // The first listed backup is preselected, so Restore works without a click.
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Restore"));
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double-click accepts the dialog, just as Restore does.
  connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  // Cancel, or accepting with no row selected, changes nothing.
  if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return;
  const QString chosen = list->currentItem()->data(Qt::UserRole).toString();
  if (!Confirm(FHost.Window, QStringLiteral("Replace the journal with the backup of %1? The journal as it is now "
                                            "is kept beside it.")
                                 .arg(list->currentItem()->text())))
    return;
  RestoreBackup(chosen);
}

namespace {

// What both export dialogs ask: a range of days, a file (with Browse...), and
// Export / Cancel; Export is taken only with the range in order and a file
// chosen. The caller adds its own rows between the range and the file.
class TExportForm {
public:
  // The widgets are made here but not yet laid out; the caller adds rows in display order:
  // AddRange, its own rows, then Finish.
  TExportForm(QWidget* parent, const QString& title, const QDate& from, const QDate& to) : Dialog(parent) {
    Dialog.setWindowTitle(title);
    Form = new QFormLayout(&Dialog);
    From = DateEdit("dtFrom", from);
    To = DateEdit("dtTo", to);
    File = new QLineEdit(&Dialog);
    File->setObjectName(QStringLiteral("txtFile"));
  }
  void AddRange() {
    Form->addRow(QStringLiteral("&From:"), From);
    Form->addRow(QStringLiteral("&To:"), To);
  }
  // The file row and the buttons; Browse asks under `filter()`.
  void Finish(std::function<QString()> filter) {
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), &Dialog);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(File);
    fileRow->addWidget(browse);
    Form->addRow(QStringLiteral("F&ile:"), fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Export"));
    Form->addRow(buttons);
    // filter() is called on every Browse click, so the export dialog offers the format chosen at
    // that moment; a cancelled file dialog keeps the old path.
    QObject::connect(browse, &QPushButton::clicked, &Dialog, [this, filter = std::move(filter)] {
      const QString chosen = QFileDialog::getSaveFileName(&Dialog, Dialog.windowTitle(), File->text(), filter());
      if (!chosen.isEmpty()) File->setText(chosen);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    // Connected to a lambda rather than to accept(), so a bad range or an empty file keeps the
    // dialog open; for example From on the 10th and To on the 5th shows an error and stays.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, [this] {
      if (To->date() < From->date()) {
        ShowError(&Dialog, QStringLiteral("The end of the range lies before its start"));
        return;
      }
      if (Path().isEmpty()) {
        ShowError(&Dialog, QStringLiteral("Please choose the file to export to"));
        return;
      }
      Dialog.accept();
    });
  }
  bool Run() { return Dialog.exec() == QDialog::Accepted; }
  // Trimmed, so a path made only of spaces counts as empty.
  QString Path() const { return File->text().trimmed(); }

  QDialog Dialog;
  QFormLayout* Form = nullptr;
  QDateEdit* From = nullptr;
  QDateEdit* To = nullptr;
  QLineEdit* File = nullptr;

private:
  QDateEdit* DateEdit(const char* name, const QDate& date) {
    auto* edit = new QDateEdit(date, &Dialog);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    return edit;
  }
};

}  // namespace

void TJournalFileMenu::RunExportDialog() {
  const QString journal = FHost.CurrentJournal ? FHost.CurrentJournal() : QString();
  if (journal.isEmpty()) return;
  const QDate today = QDate::currentDate();
  // The range defaults to January 1st of the current year through today.
  TExportForm dialog(FHost.Window, QStringLiteral("Export Journal"), QDate(today.year(), 1, 1), today);
  auto* format = new QComboBox(&dialog.Dialog);
  format->setObjectName(QStringLiteral("cboFormat"));
  format->addItem(QStringLiteral("Markdown (*.md)"), static_cast<int>(JournalExport::TFormat::Markdown));
  format->addItem(QStringLiteral("HTML page (*.html)"), static_cast<int>(JournalExport::TFormat::Html));
  format->addItem(QStringLiteral("PDF document (*.pdf)"), static_cast<int>(JournalExport::TFormat::Pdf));
  dialog.AddRange();
  dialog.Form->addRow(QStringLiteral("F&ormat:"), format);
  // The combo text, such as "Markdown (*.md)", doubles as the file dialog's filter.
  dialog.Finish([format] { return format->currentText(); });
  QLineEdit* file = dialog.File;

  const auto currentFormat = [format] { return static_cast<JournalExport::TFormat>(format->currentData().toInt()); };
  // Keeps the folder and base name and replaces the suffix with the chosen format's; with an empty
  // field it starts from the journal's path, so "/x/diary.qy" becomes "/x/diary." followed by the
  // format's suffix.
  const auto suggest = [&] {
    const QFileInfo j(journal);
    const QString base = file->text().isEmpty() ? j.dir().filePath(j.completeBaseName()) : QFileInfo(file->text()).dir().filePath(QFileInfo(file->text()).completeBaseName());
    file->setText(base + QLatin1Char('.') + JournalExport::Suffix(currentFormat()));
  };
  suggest();
  // The lambda captures locals by reference; the dialog is the connection's context, so the
  // connection ends with the dialog, before those locals go away.
  QObject::connect(format, &QComboBox::currentIndexChanged, &dialog.Dialog, [&] { suggest(); });
  if (!dialog.Run()) return;
  QDateEdit* from = dialog.From;
  QDateEdit* to = dialog.To;

  QString error;
  try {
    // Entries are read with the master key for the chosen days; a throw lands in the catch below.
    const QList<TJournalEntry> entries =
        JournalEntries::Read(journal, AppSettings::JournalMasterKey(), from->date(), to->date());
    // Write reports failure through its return value and `error` instead of throwing.
    if (!JournalExport::Write(entries, currentFormat(), file->text().trimmed(), QFileInfo(journal).completeBaseName(),
                              &error)) {
      ShowError(FHost.Window, QStringLiteral("The journal could not be exported: %1").arg(error));
      return;
    }
    ShowInformation(FHost.Window, QStringLiteral("%1 entries exported to %2").arg(entries.size()).arg(file->text().trimmed()));
  } catch (const std::exception& e) {
    ShowError(FHost.Window, QStringLiteral("The journal could not be exported: %1").arg(ErrorText(e)));
  }
}

namespace {

// A long import summary is cut for the message box.
constexpr int kSummaryLines = 25;

// For example, 30 lines give the first 25 followed by "... and 5 more.".
QString Summary(const QStringList& lines) {
  if (lines.size() <= kSummaryLines) return lines.join(QLatin1Char('\n'));
  return QStringList(lines.mid(0, kSummaryLines)).join(QLatin1Char('\n')) +
         QStringLiteral("\n... and %1 more.").arg(lines.size() - kSummaryLines);
}

// The wait cursor while the planner is read or written.
struct TWaitCursor {
  // Restored in the destructor, so an exception cannot leave the wait cursor showing.
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

void TJournalFileMenu::RunExportIcalDialog() {
  const QString journal = FHost.CurrentJournal ? FHost.CurrentJournal() : QString();
  TdmUser* user = FHost.User ? FHost.User() : nullptr;
  // Planner export needs the user module as well as the path.
  if (journal.isEmpty() || !user) return;
  const QDate today = QDate::currentDate();
  // The range defaults to ten years on either side of today.
  TExportForm dialog(FHost.Window, QStringLiteral("Export iCalendar"), today.addYears(-10), today.addYears(10));
  const QFileInfo j(journal);
  dialog.File->setText(j.dir().filePath(j.completeBaseName() + QStringLiteral(".ics")));
  // This explanatory row is placed above the range rows.
  dialog.Form->addRow(new QLabel(QStringLiteral("Appointments and tasks that touch these days:"), &dialog.Dialog));
  dialog.AddRange();
  dialog.Finish([] { return QStringLiteral("iCalendar files (*.ics)"); });
  if (!dialog.Run()) return;
  QDateEdit* from = dialog.From;
  QDateEdit* to = dialog.To;

  const QString path = dialog.Path();
  try {
    cal::TqkIcalExportResult result;
    {
      TWaitCursor wait;
      cal::TqkWidgetPrompt prompt;
      TJournalIcal ical(*user, prompt);
      result = ical.Export(static_cast<cal::TqkDay>(cal::QDateToDay(from->date())),
                           static_cast<cal::TqkDay>(cal::QDateToDay(to->date())));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(result.Text) != result.Text.size() || !out.commit()) {
      ShowError(FHost.Window, QStringLiteral("The planner could not be exported: %1").arg(out.errorString()));
      return;
    }
    QString text = QStringLiteral("%1 appointments and %2 tasks exported to %3")
                       .arg(result.Appointments).arg(result.Tasks).arg(path);
    // Notes from the export follow the counts, cut to 25 lines by Summary.
    if (!result.Notes.isEmpty()) text += QStringLiteral("\n\n") + Summary(result.Notes);
    ShowInformation(FHost.Window, text);
  } catch (const std::exception& e) {
    ShowError(FHost.Window, QStringLiteral("The planner could not be exported: %1").arg(ErrorText(e)));
  }
}

void TJournalFileMenu::RunImportIcal() {
  const QString journal = FHost.CurrentJournal ? FHost.CurrentJournal() : QString();
  if (journal.isEmpty()) return;
  const QString path = QFileDialog::getOpenFileName(FHost.Window, QStringLiteral("Import iCalendar"),
                                                    QFileInfo(journal).absolutePath(),
                                                    QStringLiteral("iCalendar files (*.ics *.ical);;All files (*)"));
  // An empty path means the file dialog was cancelled.
  if (!path.isEmpty()) ImportIcalFile(path);
}

// Also callable directly with a path; the result tells whether anything was stored, even when the
// import stopped with an error.
bool TJournalFileMenu::ImportIcalFile(const QString& path) {
  TdmUser* user = FHost.User ? FHost.User() : nullptr;
  if (!user) return false;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    ShowError(FHost.Window, QStringLiteral("The file %1 could not be read: %2").arg(path, in.errorString()));
    return false;
  }
  cal::TqkIcalImportResult result;
  // An exception becomes a failed result, so it is reported along the same path as an error the
  // importer returns.
  try {
    TWaitCursor wait;
    cal::TqkWidgetPrompt prompt;
    TJournalIcal ical(*user, prompt);
    result = ical.Import(in.readAll());
  } catch (const std::exception& e) {
    result.Ok = false;
    result.Error = ErrorText(e);
  }
  // The planner is refreshed whenever something was stored, including by an import that failed
  // partway, so the stored items show.
  if (result.Stored > 0 && FHost.PlannerChanged) FHost.PlannerChanged();
  if (!result.Ok) {
    QString text = QStringLiteral("The calendar could not be imported: %1").arg(result.Error);
    if (result.Stored > 0) text += QStringLiteral("\n\n%1 items were stored before the import stopped.").arg(result.Stored);
    ShowError(FHost.Window, text);
    // Returns true here when items were stored before the failure.
    return result.Stored > 0;
  }
  ShowInformation(FHost.Window, Summary(result.Summary));
  return result.Stored > 0;
}
