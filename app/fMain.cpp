#include "app/fMain.h"

#include "app/AppIcons.h"
#include "app/AppPaths.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/dWPActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>

#ifndef QUILLORY_VERSION
#define QUILLORY_VERSION "0.0.0"
#endif

namespace {

const QString kPlacementGroup = QStringLiteral("frmMain");
const QString kGeometryKey = QStringLiteral("geometry");
const QString kStateKey = QStringLiteral("state");

QAction* NewAction(QObject* owner, const char* name, const char* caption, const char* hint, const QIcon& icon) {
  auto* action = new QAction(icon, QString::fromUtf8(caption), owner);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(QString::fromUtf8(hint));
  action->setToolTip(QString::fromUtf8(hint));
  return action;
}

// Adds the named actions of the rich-text module to `target` (a menu or a
// toolbar); "-" adds a separator.
template <typename Target>
void AddWPActions(Target* target, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (QLatin1String(name) == QLatin1String("-")) {
      target->addSeparator();
      continue;
    }
    QAction* action = dmWPActions()->Action(QLatin1String(name));
    Q_ASSERT_X(action, "fMain", name);
    if (action) target->addAction(action);
  }
}

QToolBar* NewToolBar(QMainWindow* window, const char* name, const char* title) {
  auto* bar = new QToolBar(QString::fromUtf8(title), window);
  bar->setObjectName(QLatin1String(name));
  bar->setIconSize(QSize(22, 22));
  window->addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : TfrmMain(AppPaths::IniFilePath(), parent) {}

TfrmMain::TfrmMain(const QString& iniFilePath, QWidget* parent) : QMainWindow(parent), FIniFilePath(iniFilePath) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quillory"));
  setWindowIcon(AppIcons::ApplicationIcon());
  AppIcons::EnsureIconTheme();
  CreateComponents();

  // 1. Window placement.
  RestorePlacement();
  // 2. Help file.
  FHelpFile = AppPaths::HelpFilePath();
  // 3. The data modules, in this order; the menus and toolbars then show the
  //    rich-text module's actions.
  const QString appDir = AppPaths::ProgramDir();
  FdmMain = std::make_unique<TdmMain>(appDir);
  FdmOptions = std::make_unique<TdmOptions>();
  FdmUser = std::make_unique<TdmUser>();
  FdmWPActions = std::make_unique<TdmWPActions>();
  FdmWPActions->AddEditorBoundAction(actToolsOptions);
  CreateMenus();
  CreateToolBars();
  // 4. The application database with the recent list.
  OpenApplicationDatabase();
  // 5. Closed state; the editing toolbars appear with the Journal page only;
  //    no editor yet.
  SetClosedState();
  tbrStyles->hide();
  tbrTables->hide();
  tbrInsert->hide();
  FdmWPActions->DisableEditorActions();
  // 6. Tray icon picture; recent list.
  ticonMain->setIcon(windowIcon());
  RefreshRecentList();
}

TfrmMain::~TfrmMain() {
  SavePlacement();
  if (actFileClose->isEnabled()) actFileClose->trigger();
  // The menus and toolbars hold the rich-text actions only by reference;
  // freeing the module removes them there.
  FdmWPActions.reset();
  FdmUser.reset();
  FdmOptions.reset();
  FdmMain.reset();
}

// Components of the window that exist before its creation steps run: the
// main window's own actions, the menu bar's menus, the (still empty) toolbars,
// the client area, the status bar and the tray icon.
void TfrmMain::CreateComponents() {
  CreateMainActions();

  mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
  mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
  mnuView = menuBar()->addMenu(QStringLiteral("&View"));
  mnuView->setObjectName(QStringLiteral("mnuView"));
  mnuInsert = menuBar()->addMenu(QStringLiteral("&Insert"));
  mnuInsert->setObjectName(QStringLiteral("mnuInsert"));
  mnuFormat = menuBar()->addMenu(QStringLiteral("F&ormat"));
  mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
  mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
  mnuTools->setObjectName(QStringLiteral("mnuTools"));
  mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));

  mnuFileReopen = new QMenu(QStringLiteral("&Reopen"), this);
  mnuFileReopen->setObjectName(QStringLiteral("mnuFileReopen"));
  mnuFileReopen->setIcon(AppIcons::ThemeIcon(QStringLiteral("document-open-recent")));
  mnuFileReopen->menuAction()->setObjectName(QStringLiteral("mnuFileReopenItem"));
  mnuFileReopen->menuAction()->setStatusTip(QStringLiteral("Reopen a file"));
  mnuFileReopen->menuAction()->setToolTip(QStringLiteral("Reopen a file"));

  tbrStandard = NewToolBar(this, "tbrStandard", "Standard");
  tbrStyles = NewToolBar(this, "tbrStyles", "Styles");
  addToolBarBreak(Qt::TopToolBarArea);
  tbrTables = NewToolBar(this, "tbrTables", "Tables");
  tbrInsert = NewToolBar(this, "tbrInsert", "Insert");

  FClient = new QStackedWidget(this);
  FClient->setObjectName(QStringLiteral("pnlClient"));
  auto* idle = new QLabel(FClient);
  idle->setObjectName(QStringLiteral("pnlIdle"));
  idle->setAlignment(Qt::AlignCenter);
  idle->setPixmap(AppIcons::ApplicationIcon().pixmap(128, 128, QIcon::Disabled));
  idle->setBackgroundRole(QPalette::Dark);
  idle->setAutoFillBackground(true);
  FClient->addWidget(idle);
  setCentralWidget(FClient);

  statusBar()->setObjectName(QStringLiteral("sbarMain"));
  CreateTrayIcon();
  resize(1000, 700);
}

void TfrmMain::CreateMainActions() {
  using AppIcons::ThemeIcon;
  actFileNew = NewAction(this, "actFileNew", "&New", "Create a new document", ThemeIcon(QStringLiteral("document-new")));
  actFileOpen = NewAction(this, "actFileOpen", "&Open", "Open a file", ThemeIcon(QStringLiteral("document-open")));
  actFileClose = NewAction(this, "actFileClose", "C&lose", "Close the current file", ThemeIcon(QStringLiteral("window-close")));
  actFileChangePassword =
      NewAction(this, "actFileChangePassword", "Change &Password", "Change your current password", ThemeIcon(QStringLiteral("dialog-password")));
  actFilePersonalDetails =
      NewAction(this, "actFilePersonalDetails", "&Personal Details", "Edit personal information", ThemeIcon(QStringLiteral("avatar-default")));
  actFileExit = NewAction(this, "actFileExit", "E&xit", "Exit the program", ThemeIcon(QStringLiteral("application-exit")));
  actToolsOptions = NewAction(this, "actToolsOptions", "&Options", "Options", ThemeIcon(QStringLiteral("preferences-system")));
  actToolsUpdate = NewAction(this, "actToolsUpdate", "Check for &Updates", "Check for Updates", ThemeIcon(QStringLiteral("system-software-update")));
  actHelpContents = NewAction(this, "actHelpContents", "&Contents", "Help Contents", ThemeIcon(QStringLiteral("help-contents")));
  actHelpAbout = NewAction(this, "actHelpAbout", "&About", "About", ThemeIcon(QStringLiteral("help-about")));
  actPopupRestore = NewAction(this, "actPopupRestore", "&Restore", "Restore the program", ThemeIcon(QStringLiteral("view-restore")));
  actHelpContents->setShortcut(QKeySequence::HelpContents);

  connect(actFileNew, &QAction::triggered, this, &TfrmMain::FileNew);
  connect(actFileOpen, &QAction::triggered, this, &TfrmMain::FileOpen);
  connect(actFileClose, &QAction::triggered, this, &TfrmMain::FileClose);
  connect(actFileChangePassword, &QAction::triggered, this, &TfrmMain::ChangePassword);
  connect(actFilePersonalDetails, &QAction::triggered, this, &TfrmMain::EditPersonalDetails);
  connect(actFileExit, &QAction::triggered, this, &QWidget::close);
  connect(actToolsOptions, &QAction::triggered, this, &TfrmMain::ShowOptions);
  connect(actToolsUpdate, &QAction::triggered, this, &TfrmMain::CheckForUpdates);
  connect(actHelpContents, &QAction::triggered, this, &TfrmMain::ShowHelpContents);
  connect(actHelpAbout, &QAction::triggered, this, &TfrmMain::ShowAbout);
  connect(actPopupRestore, &QAction::triggered, this, &TfrmMain::RestoreFromTray);
}

// Fills the menus; needs the rich-text module.
void TfrmMain::CreateMenus() {
  mnuFile->addAction(actFileNew);
  mnuFile->addAction(actFileOpen);
  mnuFile->addMenu(mnuFileReopen);
  mnuFile->addAction(actFileClose);
  mnuFile->addSeparator();
  AddWPActions(mnuFile, {"actFileSave", "actFileCancel"});
  mnuFile->addSeparator();
  mnuFile->addAction(actFileChangePassword);
  mnuFile->addAction(actFilePersonalDetails);
  mnuFile->addSeparator();
  AddWPActions(mnuFile, {"actFilePrint", "actWPPrinterSetup"});
  mnuFile->addSeparator();
  mnuFile->addAction(actFileExit);

  AddWPActions(mnuEdit, {"actWPUndo", "actWPRedo", "-", "actWPCut", "actWPCopy", "actWPPaste", "actWPDeleteText", "-",
                         "actWPSelectAll", "actWPHideSelection", "-", "actWPFind", "actWPReplace"});

  AddWPActions(mnuView, {"actViewNormal", "actViewPrintLayout", "-", "actViewWordwrap", "actViewRuler", "actViewVertRuler",
                         "-", "actViewCollections", "-"});
  mnuViewZoom = mnuView->addMenu(AppIcons::ThemeIcon(QStringLiteral("zoom-in")), QStringLiteral("&Zoom"));
  mnuViewZoom->setObjectName(QStringLiteral("mnuViewZoom"));
  mnuViewZoom->menuAction()->setObjectName(QStringLiteral("mnuViewZoomItem"));
  AddWPActions(mnuViewZoom, {"actZoomCurrent", "-", "actZoom200", "actZoom150", "actZoom100", "actZoom90", "actZoom80", "-",
                             "actWPZoomIn", "actWPZoomOut", "actWPFitPageHeight", "actWPFitPageWidth"});
  AddWPActions(mnuView, {"-", "actWPPriorPage", "actWPNextPage"});

  AddWPActions(mnuInsert, {"actInsertTopic", "-", "actInsertTables", "actInsertSymbol", "actInsertImage", "-", "actWPEditHyperlink"});

  AddWPActions(mnuFormat, {"actFormatFont", "actFormatParagraph", "actFormatBullets", "actFormatBorders", "actFormatTabs",
                           "actFormatPage", "-", "actWPBold", "actWPItalic", "actWPUnderlined", "actWPStrikeOut",
                           "actWPSuperscript", "actWPSubscript", "-", "actWPAlignLeft", "actWPAlignCenter",
                           "actWPAlignRight", "actWPJustified"});

  AddWPActions(mnuTools, {"actToolsLiveSpelling", "actToolsSpellcheck", "actToolsThesaurus", "actToolsSpellingOptions"});
  mnuTools->addSeparator();
  mnuTools->addAction(actToolsOptions);
  mnuTools->addSeparator();
  mnuTools->addAction(actToolsUpdate);

  mnuHelp->addAction(actHelpContents);
  mnuHelp->addSeparator();
  mnuHelp->addAction(actHelpAbout);
}

// Fills the toolbars; needs the rich-text module.
void TfrmMain::CreateToolBars() {
  tbrStandard->addAction(actFileNew);
  tbrStandard->addAction(actFileOpen);
  AddWPActions(tbrStandard, {"actFileSave", "actFileCancel", "-", "actFilePrint", "-", "actWPCut", "actWPCopy", "actWPPaste",
                             "-", "actWPUndo", "actWPRedo", "-", "actWPFind", "-", "actToolsSpellcheck", "-",
                             "actViewNormal", "actViewPrintLayout"});
  tbrStandard->addSeparator();
  tbrStandard->addAction(actHelpContents);

  // The font tool panel: font name and size at the caret of the editor.
  pnlFont = new QWidget(tbrStyles);
  pnlFont->setObjectName(QStringLiteral("pnlFont"));
  auto* fontLayout = new QHBoxLayout(pnlFont);
  fontLayout->setContentsMargins(2, 0, 2, 0);
  cbxFontName = new QFontComboBox(pnlFont);
  cbxFontName->setObjectName(QStringLiteral("cbxFontName"));
  cbxFontName->setCurrentFont(QFont(QStringLiteral("Arial")));
  cbxFontName->setMinimumContentsLength(14);
  cbxFontSize = new QComboBox(pnlFont);
  cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
  cbxFontSize->setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) cbxFontSize->addItem(QString::number(size));
  cbxFontSize->setCurrentText(QStringLiteral("11"));
  fontLayout->addWidget(cbxFontName);
  fontLayout->addWidget(cbxFontSize);
  tbrStyles->addWidget(pnlFont);
  tbrStyles->addSeparator();
  AddWPActions(tbrStyles, {"actWPBold", "actWPItalic", "actWPUnderlined", "-", "actWPAlignLeft", "actWPAlignCenter",
                           "actWPAlignRight", "actWPJustified", "-", "actWPBullets", "actWPNumbers", "-", "actWPPriorLevel",
                           "actWPNextLevel"});
  pnlFont->setEnabled(dmWPActions()->Editor() != nullptr);
  connect(dmWPActions(), &TdmWPActions::EditorChanged, pnlFont, [this](QWidget* editor) { pnlFont->setEnabled(editor != nullptr); });

  AddWPActions(tbrTables, {"actWPCreateTable", "-", "actWPInsertRow", "actWPInsertColumn", "actWPDeleteRow",
                           "actWPDeleteColumn", "-", "actWPSelectRow", "actWPSelectColumn", "-", "actWPCombineCells",
                           "actWPSplitCell", "-", "actWPOuterBorders", "actWPInnerBorders", "actWPTopBorders",
                           "actWPBottomBorders", "actWPLeftBorders", "actWPRightBorders", "actWPBordersOn",
                           "actWPBordersOff"});

  AddWPActions(tbrInsert, {"actInsertTopic", "-", "actInsertTables", "actInsertSymbol", "actInsertImage", "-",
                           "actWPEditHyperlink"});
}

void TfrmMain::CreateTrayIcon() {
  pmnuTray = new QMenu(this);
  pmnuTray->setObjectName(QStringLiteral("pmnuTray"));
  pmnuTray->addAction(actPopupRestore);
  pmnuTray->addSeparator();
  pmnuTray->addAction(actFileExit);

  ticonMain = new QSystemTrayIcon(this);
  ticonMain->setObjectName(QStringLiteral("ticonMain"));
  ticonMain->setToolTip(QStringLiteral("Quillory"));
  ticonMain->setContextMenu(pmnuTray);
  connect(ticonMain, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
  });
}

// ---- Window placement ----------------------------------------------------

void TfrmMain::RestorePlacement() {
  QSettings ini(FIniFilePath, QSettings::IniFormat);
  ini.beginGroup(kPlacementGroup);
  const QByteArray geometry = ini.value(kGeometryKey).toByteArray();
  const QByteArray state = ini.value(kStateKey).toByteArray();
  ini.endGroup();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  if (!state.isEmpty()) restoreState(state);
}

void TfrmMain::SavePlacement() {
  QSettings ini(FIniFilePath, QSettings::IniFormat);
  ini.beginGroup(kPlacementGroup);
  ini.setValue(kGeometryKey, saveGeometry());
  ini.setValue(kStateKey, saveState());
  ini.endGroup();
  ini.sync();
}

// ---- Seams ---------------------------------------------------------------

// The application database (AppPaths::ApplicationDatabasePath()) with its
// table "recent_files" is opened here once the engine's components exist;
// until then the recent list lives in memory only.
void TfrmMain::OpenApplicationDatabase() {}

// The option lives in the open journal file; it is read through TdmOptions
// once the options table is available. Until then restoring never asks.
bool TfrmMain::RequirePassword() const { return false; }

// The password dialog arrives with the user accounts; without it no login
// can succeed.
bool TfrmMain::AskPassword() { return false; }

// The new-journal wizard arrives with the user accounts.
bool TfrmMain::RunNewJournalWizard() { return false; }

// The change-password, personal-details and options dialogs arrive with the
// user accounts and the options.
void TfrmMain::ChangePassword() {}
void TfrmMain::EditPersonalDetails() {}
void TfrmMain::ShowOptions() {}

// The workspace TfrmProject is created here (child of the client area,
// filling it, no border) once it exists.
void TfrmMain::ShowWorkspace() {
  if (FWorkspace) return;
}

void TfrmMain::CloseWorkspace() {
  if (!FWorkspace) return;
  QWidget* workspace = FWorkspace;
  FWorkspace = nullptr;
  FClient->removeWidget(workspace);
  delete workspace;
}

// ---- Journal files -------------------------------------------------------

bool TfrmMain::OpenFile(bool useDialog, const QString& fileName) {
  QString chosen = fileName;
  if (useDialog) {
    chosen = dmMain()->RunOpenDialog(this);
    if (chosen.isEmpty()) return false;
  }
  if (!dmMain()->OpenJournal(chosen)) return false;
  const bool loggedIn = AskPassword();
  if (loggedIn)
    ShowWorkspace();
  else
    dmMain()->CloseJournal();
  return loggedIn;
}

void TfrmMain::FileNew() {
  if (dmMain()->IsJournalOpen()) actFileClose->trigger();
  if (!RunNewJournalWizard()) return;
  ShowWorkspace();
  SetOpenState();
}

void TfrmMain::FileOpen() {
  if (OpenFile(true)) SetOpenState();
}

void TfrmMain::FileClose() {
  CloseWorkspace();
  // The workspace closes the journal as it goes; a journal connected without
  // a workspace (login still pending) is closed here.
  if (dmMain()->IsJournalOpen()) dmMain()->CloseJournal();
  SetClosedState();
}

void TfrmMain::ReopenFile(const QString& fileName) {
  if (dmMain()->IsJournalOpen()) actFileClose->trigger();
  if (QFileInfo::exists(fileName)) {
    if (OpenFile(false, fileName)) SetOpenState();
    return;
  }
  QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("That file no longer exists"));
  FRecentFiles.removeAll(fileName);
  RefreshRecentList();
}

void TfrmMain::AddRecentFile(const QString& fileName) {
  if (FRecentFiles.contains(fileName, Qt::CaseSensitive)) return;
  FRecentFiles.append(fileName);
  if (FRecentFiles.size() > kMaxRecentFiles) FRecentFiles.removeFirst();
  RefreshRecentList();
}

void TfrmMain::RefreshRecentList() {
  // Entries go later, not at once: the list is rebuilt from inside an
  // entry's own click when its file turned out to be missing.
  for (QAction* item : mnuFileReopen->actions()) {
    mnuFileReopen->removeAction(item);
    item->deleteLater();
  }
  for (const QString& fileName : FRecentFiles) {
    QString caption = fileName;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = mnuFileReopen->addAction(caption);
    item->setData(fileName);
    item->setStatusTip(fileName);
    connect(item, &QAction::triggered, this, [this, fileName] { ReopenFile(fileName); });
  }
}

void TfrmMain::SetClosedState() {
  actFileOpen->setEnabled(true);
  actFileClose->setEnabled(false);
  actFileChangePassword->setEnabled(false);
  actFilePersonalDetails->setEnabled(false);
}

void TfrmMain::SetOpenState() {
  actFileOpen->setEnabled(false);
  actFileClose->setEnabled(true);
  actFileChangePassword->setEnabled(true);
  actFilePersonalDetails->setEnabled(true);
}

// ---- Tray ----------------------------------------------------------------

void TfrmMain::SetTrayMode(bool on) {
  FTrayMode = on;
  ticonMain->setVisible(on);
}

void TfrmMain::RestoreFromTray() {
  if (RequirePassword() && !AskPassword()) return;
  showNormal();
  raise();
  activateWindow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Closing the main window ends the program, also when it is hidden in the
  // tray (a hidden window's close does not count as the last one closing).
  if (event->isAccepted()) QCoreApplication::quit();
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !FTrayMode) return;
  // Without a system tray there would be no icon to bring the window back
  // from; it then stays an ordinary minimised window.
  if (isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
    // Hiding from inside the state change confuses some window managers;
    // leave it to the event loop.
    QTimer::singleShot(0, this, [this] {
      if (FTrayMode && isMinimized()) hide();
    });
  }
}

// ---- Tools and Help ------------------------------------------------------

void TfrmMain::CheckForUpdates() {
  QMessageBox::information(this, QStringLiteral("Quillory Update"),
                           QStringLiteral("Online update is not available in this build."));
}

void TfrmMain::ShowHelpContents() {
  if (QFileInfo::exists(FHelpFile) && QDesktopServices::openUrl(QUrl::fromLocalFile(FHelpFile))) return;
  QMessageBox::information(this, QStringLiteral("Quillory"),
                           QStringLiteral("The help file could not be opened:\n%1").arg(FHelpFile));
}

void TfrmMain::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("About"),
                     QStringLiteral("<h3>Quillory</h3>"
                                    "<p>Version %1</p>"
                                    "<p>A personal journal, planner and list of goals.</p>")
                         .arg(QStringLiteral(QUILLORY_VERSION)));
}
