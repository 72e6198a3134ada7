#pragma once
// TfrmMain: the program's main window. It owns the four process-wide data
// modules (a TJournalModules: TdmMain, TdmOptions, TdmUser, TdmWPActions,
// created in that order, freed in the reverse order) and runs the open
// sequence of a journal file over them, the main menu and the toolbars, the recent-file
// list of the Reopen submenu, the tray icon, and the journal workspace while
// a journal file is open.
//
// At most one TfrmMain exists at a time (its data modules are singletons).
// Window placement (geometry and toolbar state, group "frmMain") is read from
// and written to the ini file given to the constructor.
//
// The recent list lives in the application database (`dbApplication`, table
// "recent_files" with one field "FileName", at most kMaxRecentFiles records in
// insertion order).
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QToolBar;
class TJournalFileMenu;
class TJournalModules;
namespace udb {
class TUdbDataBase;
class TUdbTable;
}

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  // Most journal files the Reopen submenu remembers.
  static constexpr int kMaxRecentFiles = 8;

  // Window placement in AppPaths::IniFilePath().
  // REQUIRES: a QApplication exists; no other TfrmMain exists.
  explicit TfrmMain(QWidget* parent = nullptr);
  // Window placement in `iniFilePath` (a file that need not exist yet); the
  // application database is AppPaths::ApplicationDatabasePath().
  explicit TfrmMain(const QString& iniFilePath, QWidget* parent = nullptr);
  // As above with the application database at `appDatabasePath`; a missing
  // file is created empty (with its "recent_files" table).
  TfrmMain(const QString& iniFilePath, const QString& appDatabasePath, QWidget* parent = nullptr);
  // Saves the window placement; closes the journal (runs File Close) when
  // one is open; then frees TdmWPActions, TdmUser, TdmOptions, TdmMain.
  ~TfrmMain() override;

  // Opens a journal file: with `useDialog`, the one chosen in the File Open
  // dialog (cancelling returns false), otherwise `fileName`. After a
  // successful connect asks for the password; on OK shows the workspace, on
  // Cancel closes the journal again. Returns whether the user logged in.
  bool OpenFile(bool useDialog, const QString& fileName = QString());
  // Shows the password dialog modally; true exactly when it closed with OK.
  bool AskPassword();
  // Creates the workspace inside the main window unless one exists.
  void ShowWorkspace();
  // Frees the workspace, if any (its destruction closes the journal).
  void CloseWorkspace();
  // The workspace, or nullptr while no journal is shown.
  QWidget* Workspace() const { return FWorkspace; }

  // Adds `fileName` to the end of the recent list unless exactly that name
  // (case-sensitive) is already there; beyond kMaxRecentFiles entries the
  // oldest is dropped. Then rebuilds the Reopen submenu.
  void AddRecentFile(const QString& fileName);
  // Rebuilds the Reopen submenu from the recent list, oldest first.
  void RefreshRecentList();
  // The "FileName" values of "recent_files" in table order.
  QStringList RecentFiles() const;

  // File commands usable while no journal is open: Open on; Close, Change
  // Password and Personal Details off. New, Reopen and Exit stay usable in
  // both states.
  void SetClosedState();
  // File commands usable while a journal is open: the reverse of the above.
  void SetOpenState();

  // Tray mode on: the tray icon is shown and minimising hides the window to
  // the tray (when the desktop has a system tray; otherwise the window stays
  // an ordinary minimised window, as there would be no way back). Off: no
  // tray icon; minimising is ordinary.
  void SetTrayMode(bool on);
  bool TrayMode() const { return FTrayMode; }
  // Brings the window back from the tray (tray double click, "&Restore"):
  // when the user's options ask for it, only after the right password.
  void RestoreFromTray();

  const QString& IniFilePath() const { return FIniFilePath; }
  // Program folder + "help/index.html".
  const QString& HelpFile() const { return FHelpFile; }

  // Actions of the main window (object names as the members).
  QAction* actFileNew = nullptr;
  QAction* actFileOpen = nullptr;
  QAction* actFileClose = nullptr;
  QAction* actFileChangePassword = nullptr;
  QAction* actFilePersonalDetails = nullptr;
  QAction* actFileExit = nullptr;
  QAction* actToolsOptions = nullptr;
  QAction* actToolsUpdate = nullptr;
  QAction* actHelpContents = nullptr;
  QAction* actHelpAbout = nullptr;
  QAction* actPopupRestore = nullptr;

  // Menus, toolbars and the tray icon.
  QMenu* mnuFile = nullptr;
  QMenu* mnuFileReopen = nullptr;
  QMenu* mnuEdit = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuViewZoom = nullptr;
  QMenu* mnuInsert = nullptr;
  QMenu* mnuFormat = nullptr;
  QMenu* mnuTools = nullptr;
  QMenu* mnuHelp = nullptr;
  QToolBar* tbrStandard = nullptr;
  QToolBar* tbrStyles = nullptr;
  QToolBar* tbrTables = nullptr;
  QToolBar* tbrInsert = nullptr;
  QWidget* pnlFont = nullptr;  // font tool panel on "Styles"
  QFontComboBox* cbxFontName = nullptr;
  QComboBox* cbxFontSize = nullptr;
  QMenu* pmnuTray = nullptr;
  QSystemTrayIcon* ticonMain = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void CreateComponents();
  void CreateMainActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateTrayIcon();
  void RestorePlacement();
  void SavePlacement();
  void OpenApplicationDatabase(const QString& path);
  void ReopenFile(const QString& fileName);
  bool RequirePassword() const;

  // Closes the open journal after saving its entry; when the entry cannot be
  // saved and the user keeps it, nothing closes and false is returned.
  bool CloseJournalAsked();
  // Closes the workspace and the journal without asking.
  void CloseJournalNow();
  // The folder of the most recent journal that still exists, else the
  // user's documents folder.
  QString LastJournalFolder() const;

  // After a menu closed: the journal editor gets the keyboard back unless
  // something else took it.
  void FocusEditorAfterMenu();

  void FileNew();
  void FileOpen();
  void FileClose();
  void ChangePassword();
  void EditPersonalDetails();
  void ShowOptions();
  void CheckForUpdates();
  void ShowHelpContents();
  void ShowAbout();

  QString FIniFilePath;
  QString FHelpFile;
  QString FAppDatabasePath;
  std::unique_ptr<udb::TUdbDataBase> dbApplication;
  std::unique_ptr<udb::TUdbTable> tblRecent_Files;
  bool FTrayMode = false;
  bool FDestroying = false;  // the destructor runs: closing can no longer be refused
  QStackedWidget* FClient = nullptr;  // idle page, then the workspace
  QWidget* FWorkspace = nullptr;
  TJournalFileMenu* FJournalFileMenu = nullptr;  // Restore from Backup, Export Journal, backups on close

  std::unique_ptr<TJournalModules> FModules;
};
