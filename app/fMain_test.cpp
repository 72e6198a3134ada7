/*
 * Checks the main window's fixed layout and state rules: the menus and toolbars, the action
 * captions and hints, which commands are usable in the closed and open states, the order in which
 * data modules are created and freed, window placement in the ini file, the tray icon and the
 * recent-file list kept in the application database. Each test builds a fresh TfrmMain over an ini
 * path and a database path inside its own temporary folder. Menus are compared through the object
 * names of their actions, using helpers that list all entries or only the enabled ones. Modal
 * message boxes are answered by a polling timer that closes them and keeps their text.
 */
#include "app/fMain.h"

#include "app/ModuleLifecycle.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/dWPActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// Object names of a menu's entries in order; "-" for a separator.
QStringList EntryNames(const QMenu* menu) {
  QStringList names;
  // Separators become "-" so the expected lists show grouping, e.g. Help gives {"actHelpContents",
  // "-", "actHelpAbout"}; a submenu appears under its menu action's object name, such as
  // "mnuFileReopenItem".
  for (const QAction* action : menu->actions()) names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  return names;
}

// Object names of the usable (enabled) entries of a menu.
QStringList UsableEntryNames(const QMenu* menu) {
  // Separators are skipped and disabled actions left out, so in the closed state File yields just
  // its four usable names.
  QStringList names;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator() && action->isEnabled()) names << action->objectName();
  return names;
}

// Answers the next modal dialog (a message box) by closing it, and keeps its
// text in `*text`.
void DismissNextModal(QString* text) {
  // The timer has no parent so it outlives this call, and it keeps firing inside the nested event
  // loop of a modal box; it must therefore be started before the trigger that opens the box, which
  // blocks until the box closes.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, text] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Only a QMessageBox leaves its text; any other modal widget is closed and `*text` stays
    // unchanged.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) *text = box->text();
    modal->close();
    // The timer removes itself after closing the first modal it finds, so it answers only one
    // dialog.
    poll->deleteLater();
  });
  poll->start(10);
}

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FIniPath = FDir.filePath(QStringLiteral("quillory.ini"));
    FAppDbPath = FDir.filePath(QStringLiteral("database/quillory.qyd"));
    // Drains the module lifecycle log, so the test at the create/destroy order sees only this
    // window's four creations.
    ModuleLifecycle::Take();
    FWindow = std::make_unique<TfrmMain>(FIniPath, FAppDbPath);
  }
  void TearDown() override { FWindow.reset(); }

  QTemporaryDir FDir;
  QString FIniPath;
  QString FAppDbPath;
  std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(MainWindowTest, HasCaptionAndMainMenuInOrder) {
  EXPECT_EQ(FWindow->windowTitle(), "Quillory");
  QStringList captions, names;
  for (const QAction* entry : FWindow->menuBar()->actions()) {
    captions << entry->text();
    names << entry->menu()->objectName();
  }
  EXPECT_EQ(captions, QStringList({"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Help"}));
  EXPECT_EQ(names, QStringList({"mnuFile", "mnuEdit", "mnuView", "mnuInsert", "mnuFormat", "mnuTools", "mnuHelp"}));
}

// With no journal open the window offers the two ways to begin.
TEST_F(MainWindowTest, WithoutAJournalTheWindowOffersNewAndOpen) {
  // The idle page buttons are found by object name anywhere under the window.
  auto* open = FWindow->findChild<QPushButton*>(QStringLiteral("btnIdleOpen"));
  auto* create = FWindow->findChild<QPushButton*>(QStringLiteral("btnIdleNew"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(create, nullptr);
  // The commands themselves (dialogs) are taken off: only that they were
  // asked for counts.
  QObject::disconnect(FWindow->actFileOpen, &QAction::triggered, nullptr, nullptr);
  QObject::disconnect(FWindow->actFileNew, &QAction::triggered, nullptr, nullptr);
  // The spies are attached after the disconnect, which would otherwise have removed them too; each
  // count of 1 shows that a button triggered the action itself.
  QSignalSpy openedAgain(FWindow->actFileOpen, &QAction::triggered);
  QSignalSpy createdAgain(FWindow->actFileNew, &QAction::triggered);
  open->click();
  create->click();
  EXPECT_EQ(openedAgain.count(), 1);
  EXPECT_EQ(createdAgain.count(), 1);
}

TEST_F(MainWindowTest, FileToolsAndHelpMenusHoldTheirCommandsInOrder) {
  // Besides the members declared on the window, File also holds actions owned elsewhere (save,
  // export, print, printer setup), all in this exact order.
  EXPECT_EQ(EntryNames(FWindow->mnuFile),
            QStringList({"actFileNew", "actFileOpen", "mnuFileReopenItem", "actFileClose", "-", "actFileSave", "actFileCancel",
                         "-", "actFileExportJournal", "actFileExportIcal", "actFileImportIcal", "actFileRestoreBackup", "actFileChangePassword", "actFilePersonalDetails", "-", "actFilePrint", "actFilePrintPreview", "actWPPrinterSetup",
                         "-", "actFileExit"}));
  EXPECT_EQ(EntryNames(FWindow->mnuTools),
            QStringList({"actToolsLiveSpelling", "actToolsSpellcheck", "actToolsThesaurus", "actToolsSpellingOptions", "-",
                         "actToolsOptions", "-", "actToolsUpdate"}));
  EXPECT_EQ(EntryNames(FWindow->mnuHelp), QStringList({"actHelpContents", "-", "actHelpAbout"}));

  const QAction* reopen = FWindow->mnuFileReopen->menuAction();
  EXPECT_EQ(reopen->text(), "&Reopen");
  EXPECT_EQ(reopen->statusTip(), "Reopen a file");
  // The Reopen submenu starts empty because the application database in the temporary folder is
  // new.
  EXPECT_TRUE(FWindow->mnuFileReopen->actions().isEmpty());
}

TEST_F(MainWindowTest, EditingMenusCarryTheRichTextActions) {
  // Every entry of Edit, View, Insert and Format belongs to the rich-text
  // module (the Zoom submenu included).
  for (QMenu* menu : {FWindow->mnuEdit, FWindow->mnuView, FWindow->mnuViewZoom, FWindow->mnuInsert, FWindow->mnuFormat}) {
    SCOPED_TRACE(menu->objectName().toStdString());
    EXPECT_FALSE(menu->actions().isEmpty());
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || action->menu() == FWindow->mnuViewZoom) continue;
      // The calendar windows at the end of View are the program's own.
      if (action->objectName() == "actViewYearPlanner" || action->objectName() == "actViewCalendarManager") continue;
      // The check is for identity: the menus must hold the very QAction objects the rich-text
      // module hands out, not copies; the Zoom submenu entry and the two calendar actions are
      // skipped as they come from elsewhere.
      EXPECT_EQ(dmWPActions()->Action(action->objectName()), action) << action->objectName().toStdString();
    }
  }
  EXPECT_TRUE(EntryNames(FWindow->mnuViewZoom).contains("actZoomCurrent"));
}

struct TMainActionCase {
  const char* Name;
  const char* Caption;
  const char* Hint;
};

TEST_F(MainWindowTest, MainActionsHaveTheirCaptionsAndHints) {
  const TMainActionCase cases[] = {
      {"actFileNew", "&New", "Create a new document"},
      {"actFileOpen", "&Open", "Open a file"},
      {"actFileClose", "C&lose", "Close the current file"},
      {"actFileChangePassword", "Change &Password", "Change your current password"},
      {"actFilePersonalDetails", "&Personal Details", "Edit personal information"},
      {"actFileExit", "E&xit", "Exit the program"},
      {"actToolsOptions", "&Options", "Options"},
      {"actToolsUpdate", "Check for &Updates", "Check for Updates"},
      {"actHelpContents", "&Contents", "Help Contents"},
      {"actHelpAbout", "&About", "About"},
      {"actPopupRestore", "&Restore", "Restore the program"},
  };
  for (const TMainActionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // findChild searches the whole object tree, so each action needs that object name and the
    // window as an ancestor; the hint must appear as both status tip and tooltip.
    const QAction* action = FWindow->findChild<QAction*>(QLatin1String(c.Name));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.Hint));
    EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.Hint));
  }
}

TEST_F(MainWindowTest, ClosedStateLeavesOnlyNewOpenReopenAndExitUsable) {
  // No state call comes first: a new window already starts in the closed state.
  EXPECT_EQ(UsableEntryNames(FWindow->mnuFile),
            QStringList({"actFileNew", "actFileOpen", "mnuFileReopenItem", "actFileExit"}));
  // Every Tools command needs an open journal, except the update check.
  EXPECT_EQ(UsableEntryNames(FWindow->mnuTools), QStringList({"actToolsUpdate"}));
  EXPECT_EQ(UsableEntryNames(FWindow->mnuHelp), QStringList({"actHelpContents", "actHelpAbout"}));
  // The editing menus hold nothing usable (the Zoom submenu opens, on
  // disabled entries).
  for (QMenu* menu : {FWindow->mnuEdit, FWindow->mnuView, FWindow->mnuViewZoom, FWindow->mnuInsert, FWindow->mnuFormat}) {
    SCOPED_TRACE(menu->objectName().toStdString());
    QStringList usable = UsableEntryNames(menu);
    // The Zoom submenu's own entry stays enabled so the submenu can open, and is removed from the
    // list before the emptiness check.
    usable.removeAll("mnuViewZoomItem");
    // The year planner keeps its own file: it opens without a journal.
    usable.removeAll("actViewYearPlanner");
    EXPECT_TRUE(usable.isEmpty()) << usable.join(' ').toStdString();
  }
  EXPECT_TRUE(EntryNames(FWindow->mnuView).contains("actViewYearPlanner"));
  // The calendar manager shows a journal's planner: not without one.
  EXPECT_FALSE(FWindow->findChild<QAction*>("actViewCalendarManager")->isEnabled());
}

TEST_F(MainWindowTest, OpenAndClosedStatesSwapTheJournalCommands) {
  FWindow->SetOpenState();
  EXPECT_FALSE(FWindow->actFileOpen->isEnabled());
  // The null guard reports a missing action by name instead of dereferencing it.
  for (QAction* action : {FWindow->actFileClose, FWindow->actFileChangePassword, FWindow->actFilePersonalDetails,
                          FWindow->actFileNew, FWindow->mnuFileReopen->menuAction(), FWindow->actFileExit,
                          FWindow->findChild<QAction*>("actFileExportJournal"),
                          FWindow->findChild<QAction*>("actFileRestoreBackup")})
    EXPECT_TRUE(action && action->isEnabled()) << (action ? action->objectName().toStdString() : "missing action");

  // File Close runs here with no real journal behind the open state and still brings back the
  // closed-state File menu.
  FWindow->actFileClose->trigger();
  EXPECT_EQ(UsableEntryNames(FWindow->mnuFile),
            QStringList({"actFileNew", "actFileOpen", "mnuFileReopenItem", "actFileExit"}));
}

TEST_F(MainWindowTest, OnlyTheStandardToolbarShowsAtStart) {
  struct {
    QToolBar* Bar;
    const char* Title;
    bool Shown;
  } bars[] = {{FWindow->tbrStandard, "Standard", true},
              {FWindow->tbrStyles, "Styles", false},
              {FWindow->tbrTables, "Tables", false},
              {FWindow->tbrInsert, "Insert", false}};
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.Title);
    EXPECT_EQ(bar.Bar->windowTitle(), QString::fromUtf8(bar.Title));
    // isVisibleTo gives the intended visibility before the window has been shown; after show() the
    // real visibility agrees.
    EXPECT_EQ(bar.Bar->isVisibleTo(FWindow.get()), bar.Shown);
  }
  FWindow->show();
  EXPECT_TRUE(FWindow->tbrStandard->isVisible());
  EXPECT_FALSE(FWindow->tbrStyles->isVisible());
}

TEST_F(MainWindowTest, DataModulesAreCreatedInOrderAndFreedInReverse) {
  // Take returns and clears the log, so the second call sees only the destruction records, in
  // reverse creation order; afterwards each accessor returns nullptr.
  EXPECT_EQ(ModuleLifecycle::Take(),
            QStringList({"create TdmMain", "create TdmOptions", "create TdmUser", "create TdmWPActions"}));
  EXPECT_NE(dmMain(), nullptr);
  EXPECT_NE(dmOptions(), nullptr);
  EXPECT_NE(dmUser(), nullptr);
  EXPECT_NE(dmWPActions(), nullptr);

  FWindow.reset();
  EXPECT_EQ(ModuleLifecycle::Take(),
            QStringList({"destroy TdmWPActions", "destroy TdmUser", "destroy TdmOptions", "destroy TdmMain"}));
  EXPECT_EQ(dmMain(), nullptr);
  EXPECT_EQ(dmOptions(), nullptr);
  EXPECT_EQ(dmUser(), nullptr);
  EXPECT_EQ(dmWPActions(), nullptr);
}

TEST_F(MainWindowTest, DestructionRunsFileCloseBeforeFreeingTheDataModules) {
  FWindow->SetOpenState();
  bool closedWithModulesAlive = false;
  // This lambda is connected after the window's own handler, so it runs after File Close has been
  // handled and still finds all four data modules alive.
  QObject::connect(FWindow->actFileClose, &QAction::triggered, [&] {
    closedWithModulesAlive = dmMain() && dmOptions() && dmUser() && dmWPActions();
  });
  FWindow.reset();
  EXPECT_TRUE(closedWithModulesAlive);
}

TEST_F(MainWindowTest, DestructionInClosedStateDoesNotRunFileClose) {
  bool closed = false;
  // In the closed state the destructor must not trigger File Close at all.
  QObject::connect(FWindow->actFileClose, &QAction::triggered, [&] { closed = true; });
  FWindow.reset();
  EXPECT_FALSE(closed);
}

TEST_F(MainWindowTest, WindowPlacementIsWrittenAndRestored) {
  // Only the size is checked after the restart, not the position; hiding Standard checks that
  // toolbar state is saved too.
  FWindow->setGeometry(60, 70, 640, 480);
  FWindow->tbrStandard->hide();
  FWindow.reset();

  {
    QSettings ini(FIniPath, QSettings::IniFormat);
    EXPECT_TRUE(ini.contains("frmMain/geometry"));
    EXPECT_TRUE(ini.contains("frmMain/state"));
  }

  FWindow = std::make_unique<TfrmMain>(FIniPath, FAppDbPath);
  EXPECT_EQ(FWindow->size(), QSize(640, 480));
  EXPECT_FALSE(FWindow->tbrStandard->isVisibleTo(FWindow.get()));
  // The editing toolbars start hidden whatever the saved state says.
  EXPECT_FALSE(FWindow->tbrStyles->isVisibleTo(FWindow.get()));
}

TEST_F(MainWindowTest, MissingIniFileLeavesTheDefaultPlacement) {
  // Construction alone writes no ini file, so the defaults apply: Standard shown and a non-zero
  // width.
  EXPECT_FALSE(QFile::exists(FIniPath));
  EXPECT_TRUE(FWindow->tbrStandard->isVisibleTo(FWindow.get()));
  EXPECT_GT(FWindow->width(), 0);
}

TEST_F(MainWindowTest, TrayIconHasHintAndPopupMenu) {
  QSystemTrayIcon* tray = FWindow->findChild<QSystemTrayIcon*>("ticonMain");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), "Quillory");
  EXPECT_FALSE(tray->icon().isNull());
  ASSERT_NE(tray->contextMenu(), nullptr);
  QStringList entries;
  for (const QAction* action : tray->contextMenu()->actions()) entries << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(entries, QStringList({"&Restore", "-", "E&xit"}));

  EXPECT_FALSE(FWindow->TrayMode());
  EXPECT_FALSE(tray->isVisible());
  // Whether the icon shows in tray mode depends on the desktop having a system tray, so only the
  // mode flag is checked here; switching off must hide the icon in any case.
  FWindow->SetTrayMode(true);
  EXPECT_TRUE(FWindow->TrayMode());
  FWindow->SetTrayMode(false);
  EXPECT_FALSE(FWindow->TrayMode());
  EXPECT_FALSE(tray->isVisible());
}

TEST_F(MainWindowTest, RestoreFromTrayShowsTheWindowAgain) {
  FWindow->SetTrayMode(true);
  FWindow->hide();
  // With no journal open, no password prompt appears here, so Restore is expected to show the
  // window at once and not minimised.
  FWindow->actPopupRestore->trigger();
  EXPECT_TRUE(FWindow->isVisible());
  EXPECT_FALSE(FWindow->isMinimized());
}

TEST_F(MainWindowTest, RecentListKeepsEightDistinctFilesOldestFirst) {
  // Nine additions exceed kMaxRecentFiles (8), so j1 is dropped; adding j5 again changes nothing,
  // which leaves j2 to j9 in order.
  for (int i = 1; i <= 9; ++i) FWindow->AddRecentFile(QStringLiteral("/journals/j%1.qy").arg(i));
  FWindow->AddRecentFile("/journals/j5.qy");  // already listed: no duplicate, no reordering
  QStringList expected;
  for (int i = 2; i <= 9; ++i) expected << QStringLiteral("/journals/j%1.qy").arg(i);
  EXPECT_EQ(FWindow->RecentFiles(), expected);

  QStringList menuFiles;
  // Each Reopen item carries its file name in data(), in the same oldest-first order.
  for (const QAction* item : FWindow->mnuFileReopen->actions()) menuFiles << item->data().toString();
  EXPECT_EQ(menuFiles, expected);

  // "J5" differs from "j5" only by case, so it is appended and the oldest, j2, is dropped, giving
  // j3 to j9 and then J5.
  FWindow->AddRecentFile("/journals/J5.qy");  // names compare case-sensitively
  EXPECT_EQ(FWindow->RecentFiles().last(), "/journals/J5.qy");

  // The list lives in the application database: a restart shows it again.
  expected.removeFirst();
  expected << "/journals/J5.qy";
  FWindow.reset();
  // Rebuilding the window over the same database must reload those eight names and build one
  // Reopen item per name.
  FWindow = std::make_unique<TfrmMain>(FIniPath, FAppDbPath);
  EXPECT_EQ(FWindow->RecentFiles(), expected);
  EXPECT_EQ(FWindow->mnuFileReopen->actions().size(), 8);
}

TEST_F(MainWindowTest, ReopeningAMissingFileReportsAndRemovesTheEntry) {
  const QString missing = FDir.filePath("gone.qy");
  FWindow->AddRecentFile(missing);
  QString message;
  // Set before the trigger, since reopening a missing file shows a modal box and the trigger does
  // not return until it closes.
  DismissNextModal(&message);
  FWindow->mnuFileReopen->actions().first()->trigger();
  EXPECT_EQ(message, "That file no longer exists");
  // The missing entry is removed from the database and from the rebuilt submenu.
  EXPECT_TRUE(FWindow->RecentFiles().isEmpty());
  EXPECT_TRUE(FWindow->mnuFileReopen->actions().isEmpty());
}

} // namespace
