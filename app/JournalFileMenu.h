#pragma once
// The File menu's journal-file commands beside Open and Close: "Export
// Journal...", "Export iCalendar...", "Import iCalendar...", "Restore from
// Backup...", and the automatic backup taken each time a journal is closed.
//
// The main window creates one TJournalFileMenu, hands it the File menu and
// how to close and reopen the journal; the rest lives here:
// - on every close of a journal (TdmMain's connection disconnecting) a backup goes to the
//   user's data folder (JournalBackups), keeping the newest [Backup] Keep of
//   the ini file (default 10); a failed backup never stops the close;
// - Restore lists the open journal's backups by date, newest first; the
//   chosen one replaces the journal after the current file was copied aside,
//   and the journal is opened again (the owner logs in as at any open);
// - Export asks for a range of days, a format and a file, and writes the
//   saved entries of the range (JournalExport).
// - Export iCalendar asks for a range of days and a file and writes the
//   planner's appointments and tasks that touch it; Import iCalendar stores
//   a file's events and to-dos in the planner, says how each series was
//   kept, and has the planner shown again (JournalIcal).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TdmMain;
class TdmUser;

class TJournalFileMenu : public QObject {
  Q_OBJECT
public:
  struct THost {
    QWidget* Window = nullptr;
    // The open journal's path, empty when none.
    std::function<QString()> CurrentJournal;
    // Closes the journal as File > Close does.
    std::function<void()> CloseJournal;
    // Opens `path` as File > Open does (login included); whether it opened.
    std::function<bool(const QString& path)> OpenJournal;
    // The open journal's per-user module (nullptr when none).
    std::function<TdmUser*()> User;
    // The planner changed in the file: the workspace shows it again.
    std::function<void()> PlannerChanged;
  };

  // Adds the two actions to `fileMenu` before `before` (nullptr: at the end)
  // and takes a backup after every disconnect of `main`'s journal
  // connection (its AfterDisconnect event, which this object owns).
  TJournalFileMenu(THost host, TdmMain& main, QMenu* fileMenu, QAction* before, const QString& iniFilePath,
                   QObject* parent = nullptr);
  ~TJournalFileMenu() override;

  QAction* RestoreAction() const { return FRestore; }
  QAction* ExportAction() const { return FExport; }
  QAction* ExportIcalAction() const { return FExportIcal; }
  QAction* ImportIcalAction() const { return FImportIcal; }
  // Enables the actions (they need an open journal).
  void SetJournalOpen(bool open);

  // The backups folder root (default: the user's data folder + "backups/").
  void SetBackupsRoot(const QString& root) { FBackupsRoot = root; }
  const QString& BackupsRoot() const { return FBackupsRoot; }
  // The path of the last automatic backup, empty when it failed or none was taken.
  const QString& LastBackup() const { return FLastBackup; }

  // Restores `backupPath` over the open journal: copy aside, close, copy,
  // reopen. Returns whether the journal was restored.
  bool RestoreBackup(const QString& backupPath);

private:
  void BackupClosedJournal(const QString& fileName);
  void RunRestoreDialog();
  void RunExportDialog();
  void RunExportIcalDialog();
  void RunImportIcal();

public:
  // Imports the iCalendar file `path` into the open journal's planner and
  // reports the result in a message box; whether anything was stored.
  bool ImportIcalFile(const QString& path);

private:

  QPointer<TdmMain> FMain;
  THost FHost;
  QString FIniFilePath;
  QString FBackupsRoot;
  QString FLastBackup;
  QAction* FRestore = nullptr;
  QAction* FExport = nullptr;
  QAction* FExportIcal = nullptr;
  QAction* FImportIcal = nullptr;
};
