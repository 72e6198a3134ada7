#include "app/fMain.h"

#include "app/CalendarWindows.h"

#include "app/JournalFileMenu.h"

#include "app/AppIcons.h"
#include "app/AppPaths.h"
#include "app/JournalModules.h"
#include "app/WidgetFactory.h"
#include "app/WorkspaceHost.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/dWPActions.h"
#include "app/ErrorReport.h"
#include "app/MessageBoxes.h"
#include "app/fChangePassword.h"
#include "app/fLogin.h"
#include "app/fNewUser.h"
#include "app/fOptions.h"
#include "app/fProject.h"
#include "app/fUserDetails.h"
#include "schema/JournalSchema.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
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
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTabWidget>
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

TfrmMain::TfrmMain(const QString& iniFilePath, QWidget* parent)
    : TfrmMain(iniFilePath, AppPaths::ApplicationDatabasePath(), parent) {}

TfrmMain::TfrmMain(const QString& iniFilePath, const QString& appDatabasePath, QWidget* parent)
    : QMainWindow(parent), FIniFilePath(iniFilePath), FAppDatabasePath(appDatabasePath) {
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
  const QString appDir = AppPaths::DataDir();
  FModules = std::make_unique<TJournalModules>(appDir);
  FModules->WPActions().AddEditorBoundAction(actToolsOptions);
  connect(&FModules->Main(), &TdmMain::JournalOpened, this, &TfrmMain::AddRecentFile);
  // The tray mode follows the option while a workspace exists.
  connect(&FModules->Options(), &TdmOptions::MinToTrayChanged, this, [this](bool on) {
    if (FWorkspace) SetTrayMode(on);
  });
  CreateMenus();
  CreateToolBars();
  // 4. The application database with the recent list.
  OpenApplicationDatabase(FAppDatabasePath);
  // 5. Closed state; the editing toolbars appear with the Journal page only;
  //    no editor yet.
  SetClosedState();
  tbrStyles->hide();
  tbrTables->hide();
  tbrInsert->hide();
  FModules->WPActions().DisableEditorActions();
  // 6. Tray icon picture; recent list.
  ticonMain->setIcon(windowIcon());
  RefreshRecentList();
}

TfrmMain::~TfrmMain() {
  SavePlacement();
  // No one is left to refuse the close: File Close saves what it can.
  FDestroying = true;
  if (actFileClose->isEnabled()) actFileClose->trigger();
  // A workspace or connection left without the open state (a caller that
  // opened a file directly) still goes before the data modules: the
  // workspace saves its entry through them.
  CloseWorkspace();
  if (dmMain() && dmMain()->IsJournalOpen()) dmMain()->CloseJournal();
  // The menus and toolbars hold the rich-text actions only by reference;
  // freeing the module removes them there.
  FModules.reset();
  if (tblRecent_Files) tblRecent_Files->Close();
  if (dbApplication) dbApplication->Close();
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
  // No journal open: the program's picture and the two ways to begin, so a
  // first start does not face an empty window.
  auto* idle = new QWidget(FClient);
  idle->setObjectName(QStringLiteral("pnlIdle"));
  idle->setBackgroundRole(QPalette::Dark);
  idle->setAutoFillBackground(true);
  auto* idleLayout = new QVBoxLayout(idle);
  idleLayout->addStretch(1);
  auto* logo = new QLabel(idle);
  logo->setAlignment(Qt::AlignCenter);
  logo->setPixmap(AppIcons::ApplicationIcon().pixmap(128, 128, QIcon::Disabled));
  idleLayout->addWidget(logo);
  auto* hint = new QLabel(QStringLiteral("No journal is open."), idle);
  hint->setObjectName(QStringLiteral("lblIdle"));
  hint->setAlignment(Qt::AlignCenter);
  idleLayout->addWidget(hint);
  auto* idleButtons = new QHBoxLayout;
  idleButtons->addStretch(1);
  auto* newJournal = new QPushButton(QStringLiteral("&New Journal..."), idle);
  newJournal->setObjectName(QStringLiteral("btnIdleNew"));
  auto* openJournal = new QPushButton(QStringLiteral("&Open Journal..."), idle);
  openJournal->setObjectName(QStringLiteral("btnIdleOpen"));
  idleButtons->addWidget(newJournal);
  idleButtons->addWidget(openJournal);
  idleButtons->addStretch(1);
  idleLayout->addLayout(idleButtons);
  idleLayout->addStretch(1);
  connect(newJournal, &QPushButton::clicked, this, [this] { actFileNew->trigger(); });
  connect(openJournal, &QPushButton::clicked, this, [this] { actFileOpen->trigger(); });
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
  AddWPActions(mnuFile, {"actFilePrint", "actFilePrintPreview", "actWPPrinterSetup"});
  mnuFile->addSeparator();
  mnuFile->addAction(actFileExit);
  FJournalFileMenu = new TJournalFileMenu(
      {this, [] { return dmMain()->IsJournalOpen() ? QString::fromStdString(dmMain()->dbMain.FileName()) : QString(); },
       [this] { actFileClose->trigger(); },
       [this](const QString& path) { return OpenFile(false, path) ? (SetOpenState(), true) : false; },
       [] { return dmMain()->IsJournalOpen() ? dmUser() : nullptr; },
       [this] {
         if (auto* project = qobject_cast<TfrmProject*>(FWorkspace)) project->LoadEvents();
       }},
      FModules->Main(), mnuFile, actFileChangePassword, AppPaths::IniFilePath(), this);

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
  AddCalendarWindowItems(
      mnuView, this, [this] { return FWorkspace; },
      [] { return dmMain()->IsJournalOpen() ? dmUser() : nullptr; },
      [this] {
        if (auto* project = qobject_cast<TfrmProject*>(FWorkspace)) project->LoadEvents();
      });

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

  // A menu closed with Escape would leave the keyboard with the menu bar,
  // where the next letters open menus and run their commands; the editor
  // takes the focus back instead.
  for (QMenu* menu : {mnuFile, mnuEdit, mnuView, mnuInsert, mnuFormat, mnuTools, mnuHelp, mnuFileReopen, mnuViewZoom})
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &TfrmMain::FocusEditorAfterMenu); });
}

void TfrmMain::FocusEditorAfterMenu() {
  // Another menu opened meanwhile (moving along the menu bar), or a dialog
  // the command showed has the focus: leave it there.
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  auto* project = qobject_cast<TfrmProject*>(FWorkspace);
  if (!project || project->pctlMain->currentWidget() != project->tsJournal) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != menuBar() && focus->window() == this && !menuBar()->isAncestorOf(focus)) return;
  project->txtJournal->setFocus(Qt::OtherFocusReason);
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

// The application database with its table "recent_files". A missing file is
// made afresh (the recent list then starts empty). A file that cannot be
// opened leaves the Reopen list empty rather than stopping the program.
void TfrmMain::OpenApplicationDatabase(const QString& path) {
  dbApplication = std::make_unique<udb::TUdbDataBase>();
  tblRecent_Files = std::make_unique<udb::TUdbTable>();
  try {
    if (!QFileInfo::exists(path)) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      schema::CreateApplicationDatabase(path.toStdString());
    }
    dbApplication->SetDataBaseName(path.toStdString());
    dbApplication->SetLockRetryMaximum(10);
    dbApplication->SetLockRetryInterval(200);
    dbApplication->Open();
    tblRecent_Files->SetDataBase(dbApplication.get());
    tblRecent_Files->SetTableName("recent_files");
    tblRecent_Files->Open();
  } catch (const std::exception& error) {
    tblRecent_Files->Close();
    dbApplication->Close();
    qWarning("The application database %s could not be opened: %s", qPrintable(path), error.what());
  }
}

QStringList TfrmMain::RecentFiles() const {
  QStringList files;
  if (!tblRecent_Files || !tblRecent_Files->Active()) return files;
  tblRecent_Files->DisableControls();
  const udb::TBookmark saved = tblRecent_Files->GetBookmark();
  tblRecent_Files->First();
  while (!tblRecent_Files->Eof()) {
    files << FieldText(*tblRecent_Files->FieldByName("FileName"));
    tblRecent_Files->Next();
  }
  if (!saved.empty()) tblRecent_Files->GotoBookmark(saved);
  tblRecent_Files->EnableControls();
  return files;
}

bool TfrmMain::RequirePassword() const { return dmOptions() && dmOptions()->RequirePassword(); }

bool TfrmMain::AskPassword() { return TfrmLogin::Execute(this); }


void TfrmMain::ChangePassword() { TfrmChangePassword::Execute(this); }
void TfrmMain::EditPersonalDetails() { TfrmUserDetails::Execute(this); }
void TfrmMain::ShowOptions() { TfrmOptions::Execute(this); }

// The workspace fills the client area, without a border; creating it loads
// today's entry and applies the journal's options (tray mode included).
void TfrmMain::ShowWorkspace() {
  if (FWorkspace) return;
  // The workspace reaches the window through its host: the editing
  // toolbars and the tray mode, nothing once the window is gone.
  const QPointer<TfrmMain> window(this);
  auto* project = new TfrmProject(WorkspaceHost(
                                      [window](bool visible) {
                                        if (!window) return;
                                        for (QToolBar* bar : {window->tbrInsert, window->tbrStyles, window->tbrTables})
                                          if (bar) bar->setVisible(visible);
                                      },
                                      [window](bool on) {
                                        if (window) window->SetTrayMode(on);
                                      }),
                                  FClient);
  FClient->addWidget(project);
  FClient->setCurrentWidget(project);
  FWorkspace = project;
  project->show();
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
    chosen = dmMain()->RunOpenDialog(this, LastJournalFolder());
    if (chosen.isEmpty()) return false;
  }
  // Engine failures (not a journal, damaged, locked) are told in words here;
  // nothing stays open after one.
  try {
    if (!dmMain()->OpenJournal(chosen)) return false;
  } catch (const std::exception& error) {
    ErrorReport::Show(this, ErrorReport::OpenFailureText(chosen, error), error);
    return false;
  }
  const bool loggedIn = AskPassword();
  if (!loggedIn) {
    CloseJournalNow();
    return false;
  }
  try {
    ShowWorkspace();
  } catch (const std::exception& error) {
    CloseJournalNow();
    ErrorReport::Show(this, ErrorReport::OpenFailureText(chosen, error), error);
    return false;
  }
  return true;
}

bool TfrmMain::CloseJournalAsked() {
  if (auto* project = qobject_cast<TfrmProject*>(FWorkspace); project && !project->SaveBeforeClosing()) return false;
  CloseJournalNow();
  return true;
}

void TfrmMain::CloseJournalNow() {
  CloseWorkspace();
  // The workspace closes the journal as it goes; a journal connected without
  // a workspace (login still pending) is closed here.
  try {
    if (dmMain()->IsJournalOpen()) dmMain()->CloseJournal();
  } catch (const std::exception& error) {
    qWarning("Closing the journal: %s", error.what());
  }
  SetClosedState();
}

void TfrmMain::FileNew() {
  // The journal open now is closed first but must never be replaced by the
  // new one.
  const QString openJournal =
      dmMain()->IsJournalOpen() ? QString::fromStdString(dmMain()->dbMain.FileName()) : QString();
  if (dmMain()->IsJournalOpen() && !CloseJournalAsked()) return;
  bool created = false;
  ErrorReport::Guarded(this, QStringLiteral("The new journal could not be created."),
                       [&] { created = TfrmNewUser::Execute(this, openJournal); });
  if (!created) {
    if (dmMain()->IsJournalOpen()) CloseJournalNow();
    return;
  }
  if (!ErrorReport::Guarded(this, QStringLiteral("The new journal could not be shown."), [this] { ShowWorkspace(); })) {
    CloseJournalNow();
    return;
  }
  SetOpenState();
}

void TfrmMain::FileOpen() {
  if (OpenFile(true)) SetOpenState();
}

void TfrmMain::FileClose() {
  if (FDestroying)
    CloseJournalNow();
  else
    CloseJournalAsked();
}

void TfrmMain::ReopenFile(const QString& fileName) {
  if (dmMain()->IsJournalOpen() && !CloseJournalAsked()) return;
  if (QFileInfo::exists(fileName)) {
    if (OpenFile(false, fileName)) SetOpenState();
    return;
  }
  ShowError(this, QStringLiteral("That file no longer exists"));
  if (tblRecent_Files && tblRecent_Files->Active() &&
      tblRecent_Files->Locate("FileName", {base::TVariant(fileName.toUtf8().toStdString())}, 0))
    tblRecent_Files->Delete();
  RefreshRecentList();
}

QString TfrmMain::LastJournalFolder() const {
  const QStringList recent = RecentFiles();
  for (auto file = recent.crbegin(); file != recent.crend(); ++file) {
    const QFileInfo info(*file);
    if (info.absoluteDir().exists()) return info.absolutePath();
  }
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void TfrmMain::AddRecentFile(const QString& fileName) {
  if (!tblRecent_Files || !tblRecent_Files->Active()) return;
  const std::string name = fileName.toUtf8().toStdString();
  if (tblRecent_Files->Locate("FileName", {base::TVariant(name)}, 0)) return;
  tblRecent_Files->Append();
  tblRecent_Files->FieldByName("FileName")->SetAsString(name);
  tblRecent_Files->Post();
  // More than kMaxRecentFiles: the oldest (first in table order) goes.
  if (RecentFiles().size() > kMaxRecentFiles) {
    tblRecent_Files->First();
    tblRecent_Files->Delete();
  }
  RefreshRecentList();
}

void TfrmMain::RefreshRecentList() {
  // Entries go later, not at once: the list is rebuilt from inside an
  // entry's own click when its file turned out to be missing.
  for (QAction* item : mnuFileReopen->actions()) {
    mnuFileReopen->removeAction(item);
    item->deleteLater();
  }
  for (const QString& fileName : RecentFiles()) {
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
  if (FJournalFileMenu) FJournalFileMenu->SetJournalOpen(false);
}

void TfrmMain::SetOpenState() {
  actFileOpen->setEnabled(false);
  actFileClose->setEnabled(true);
  actFileChangePassword->setEnabled(true);
  actFilePersonalDetails->setEnabled(true);
  if (FJournalFileMenu) FJournalFileMenu->SetJournalOpen(true);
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
  // An entry that cannot be saved keeps the window open unless the user
  // chooses to drop it.
  if (auto* project = qobject_cast<TfrmProject*>(FWorkspace); project && !project->SaveBeforeClosing()) {
    event->ignore();
    return;
  }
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

// The help pages open in the user's browser, only when the user asks.
void TfrmMain::ShowHelpContents() {
  if (!QFileInfo::exists(FHelpFile)) {
    ShowInformation(this, QStringLiteral("The help pages were not found. They belong in\n%1")
                              .arg(QDir::toNativeSeparators(FHelpFile)));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FHelpFile)))
    ShowInformation(this, QStringLiteral("No web browser could be started to show the help. Open this file in "
                                         "your browser:\n%1")
                              .arg(QDir::toNativeSeparators(FHelpFile)));
}

void TfrmMain::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("About"),
                     QStringLiteral("<h3>Quillory</h3>"
                                    "<p>Version %1</p>"
                                    "<p>A personal journal, planner and list of goals.</p>")
                         .arg(QStringLiteral(QUILLORY_VERSION)));
}
