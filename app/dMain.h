#pragma once
// TdmMain: the application data module that owns the connection to the one
// open journal file. The lowest of the data modules: it knows the per-user
// tables only through IJournalTables, which TdmUser registers. A process-wide
// singleton (reachable through dmMain() while it exists, for code not given
// it); TJournalModules creates it first and frees it last.
//
// The engine connection `dbMain` (a TUdbDataBase: not exclusive, not
// read-only, ANSI sort order, 10 lock retries 200 ms apart) gets the journal
// master key in its BeforeLogin handler; user name and password are left as
// they are.
#include <QObject>
#include <QString>

#include "udb/database/udbDatabase.h"

class QWidget;

// Settings of the File Open dialog, kept as data so that every caller shows
// the same dialog.
struct TOpenDialogSettings {
  QString Title;          // window title
  QString Filter;         // name filter in Qt's "Description (*.a *.b)" form
  QString DefaultSuffix;  // appended to a typed name without extension
};

// The tables that open and close with a journal file (TdmUser).
class IJournalTables {
public:
  virtual ~IJournalTables() = default;
  // Opens every table on the connection; all or none. May throw.
  virtual void OpenTables() = 0;
  // Closes every table.
  virtual void CloseTables() = 0;
};

class TdmMain : public QObject {
  Q_OBJECT
public:
  // `appDir` is the program folder; a trailing "/" is added when missing.
  // REQUIRES: no other TdmMain exists.
  explicit TdmMain(const QString& appDir, QObject* parent = nullptr);
  // Closes the journal when one is still open. The main window closes the
  // journal (and with it the per-user tables) before it frees the data
  // modules, so normally there is nothing left to close here.
  ~TdmMain() override;

  // The program folder, ending with "/".
  const QString& AppDir() const { return FAppDir; }

  // Whether a journal file is connected.
  bool IsJournalOpen() const;

  // Connects to the journal file `fileName` (closing an open one first), opens
  // the journal tables (JournalTables()->OpenTables) and announces the file
  // (JournalOpened, which the main window adds to the recent list); returns
  // whether the connection stands. Engine failures propagate as the engine's
  // exception, with nothing left open.
  bool OpenJournal(const QString& fileName);

  // The connection to the open journal file.
  udb::TUdbDataBase dbMain;

  // The master key BeforeLogin hands to the engine. Defaults to
  // AppSettings::JournalMasterKey().
  void SetMasterKey(const QString& key) { FMasterKey = key; }
  const QString& MasterKey() const { return FMasterKey; }

  // The tables opened and closed with the journal file; nullptr: none.
  // TdmUser registers itself for its lifetime.
  IJournalTables* JournalTables() const { return FTables; }
  void SetJournalTables(IJournalTables* tables) { FTables = tables; }

  // If connected: closes the journal tables, then disconnects. No-op
  // otherwise.
  void CloseJournal();

  // A new identifier: a GUID without braces, 36 characters of upper-case
  // hexadecimal digits and hyphens in groups 8-4-4-4-12. Every Id, ItemID and
  // EventID the application writes is made here.
  static QString NewId();

  // The File Open dialog: title "Open File", journal files "*.QY".
  const TOpenDialogSettings dlgOpen;

  // Runs the File Open dialog modally over `parent`, starting in
  // `startFolder` (empty: the dialog's own choice); returns the chosen file
  // (an existing file) or an empty string when cancelled.
  QString RunOpenDialog(QWidget* parent, const QString& startFolder = QString()) const;

signals:
  // A journal file was connected and its tables opened.
  void JournalOpened(const QString& fileName);

private:
  QString FAppDir;
  QString FMasterKey;
  IJournalTables* FTables = nullptr;
};

// The live TdmMain, or nullptr before the main window created it / after it
// freed it.
TdmMain* dmMain();
