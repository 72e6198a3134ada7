#pragma once
// TfrmProject: the journal workspace, shown inside the main window while a
// journal file is open. On the left the date selector ("Date Selection": a
// date edit, the navigation calendar qkMultiMonths1 and the history tree); on
// the right the pages Journal (the rich-text editor with the
// collections-and-templates panel and the "Jump to Topic:" box), Planner and
// Goals. All pages follow one date, TdmUser::CurrentDate.
//
// The workspace works on the data modules: TdmUser (tables, current date,
// Loading/Modified), TdmOptions, TdmWPActions and TdmMain. TdmUser, TdmOptions
// and TdmMain must exist while it does, with a journal file open; without
// TdmWPActions no editor commands are attached. The window around it is
// reached through IWorkspaceHost (toolbars, tray mode); without a host those
// calls are skipped.
//
// Lifetime: created after a successful login; registers itself as
// TdmUser's Workspace. Its destruction saves the entry, hides the editing
// toolbars, detaches the editor from the actions, unregisters itself, closes
// the journal file (TdmMain::CloseJournal) and switches the tray mode off.
//
// The Planner page holds the day view (qkDayViewControl1) over the journal's
// planner resource; it loads and stores through the database data action
// (qkDBDataAction1) on TdmUser's three field mappers, and its date and the
// workspace's date follow each other. The Goals page holds the task grid
// (qkTaskGridControl1, GoalsPage.h) on the same data action.
#include <QDate>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>
#include <string>

#include "app/JournalWorkspace.h"
#include "calendar/views/qkMultiMonths.h"

class QAction;
class QComboBox;
class QDateEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class IWorkspaceHost;
class TCalendarPrint;
class TCaptionPanel;
class TCollectionsPanel;
class TDayAtAGlance;
class TDataGridView;
class TDataSetTableModel;
class TDataSetTreeModel;
class TDataTreeView;
class TPlannerResources;
class TPlannerSide;
class TRichEditor;
class TSearchPanel;
class TSpellChecker;
class TSpellHighlighter;
class TTemplatesPanel;
class TThesaurus;
namespace cal {
class TqkDayViewControl;
class TqkDBDataAction;
class TqkEditorDialogs;
class TqkTaskGridControl;
}

class TfrmProject : public QWidget, public IJournalWorkspace {
  Q_OBJECT
public:
  // The workspace of the window `host` stands for (its toolbars and tray
  // mode); the workspace owns `host`.
  explicit TfrmProject(std::unique_ptr<IWorkspaceHost> host, QWidget* parent = nullptr);
  // `host` is not owned and may be null; it must outlive the workspace.
  TfrmProject(IWorkspaceHost* host, QWidget* parent);
  ~TfrmProject() override;

  // ---- IJournalWorkspace ----------------------------------------------------
  void SaveJournal() override;
  bool TrySaveJournal() override;
  // Before the journal closes (File Close, Exit, another file): saves the
  // entry; when that fails, tells the user and asks whether to close anyway,
  // dropping the unsaved text. Returns whether closing may go on.
  bool SaveBeforeClosing();
  void RevertJournal() override;
  void SetJournalCaption(const QString& text) override;
  void ShowJournalText(const std::string* rtf) override;
  QString JournalPlainText() const override;
  void RefreshTopicList() override;
  QStringList TopicNames() const override;
  void RestartLiveSpelling() override;
  void LoadEvents() override;
  void ApplyUnits() override;

  // ---- Commands ---------------------------------------------------------------
  // The page switch of pctlMain; runs on every change of the active page.
  void PageChanged();
  // The calendar's chosen day changed.
  void CalendarDateChanged();
  // Activates the Journal or Planner page from the history Type of the chosen
  // day, when the option AutoSelectTab is set.
  void AutoSelectPage();
  // The side panel's pages, with their commands.
  TCollectionsPanel* Collections() const { return FCollections; }
  TTemplatesPanel* Templates() const { return FTemplates; }
  // Jumps the editor to the bookmark `name` (nothing happens when there is
  // none) and focuses the editor; an empty name does nothing.
  void JumpToTopic(const QString& name);

  TPlannerSide* PlannerSide() const { return FPlannerSide.get(); }
  // Print on the Planner and Goals pages: the calendar's print dialog over
  // the day view, the task grid and the month calendar (CalendarPrint.h).
  // Nothing on the other pages.
  void PrintCalendar();
  TPlannerResources* PlannerResources() const { return FPlannerResources.get(); }
  // The left mouse button is down on the month calendar.
  bool CalendarMouseSelecting() const { return FCalendarMouseSelecting; }

  IWorkspaceHost* Host() const { return FHost; }
  TSpellChecker* SpellChecker() const { return FSpellChecker; }
  TSpellHighlighter* SpellHighlighter() const { return FSpellHighlighter; }
  TThesaurus* Thesaurus() const { return FThesaurus.get(); }

  // ---- Components (owned by the form) ----------------------------------------
  TCaptionPanel* pnlDateSelector = nullptr;  // "Date Selection", pinnable
  QDateEdit* txtDate = nullptr;
  cal::TqkMultiMonths* qkMultiMonths1 = nullptr;  // the navigation calendar
  TDataTreeView* tlstHistory = nullptr;      // over dsHistory: "History"
  TSearchPanel* pnlSearch = nullptr;         // full-text search; replaces the tree while in use
  TCaptionPanel* pnlWorkspace = nullptr;     // caption: the active page
  QTabWidget* pctlMain = nullptr;
  QWidget* tsJournal = nullptr;              // "&Journal"
  QWidget* tsPlans = nullptr;                // "&Planner"
  cal::TqkDayViewControl* qkDayViewControl1 = nullptr;  // on tsPlans
  QWidget* tsGoals = nullptr;                // "&Goals"
  QWidget* pnlTaskList = nullptr;            // on tsGoals
  cal::TqkTaskGridControl* qkTaskGridControl1 = nullptr;  // fills pnlTaskList
  TCaptionPanel* pnlJournal = nullptr;       // caption: the current date
  QSplitter* splCollections = nullptr;       // collections panel | editor panel
  QWidget* pnlCollections = nullptr;
  QTabWidget* pctlCollections = nullptr;     // "Collections", "Templates"
  TDataTreeView* tlstCollections = nullptr;  // over dsCollections: "Collection"
  TDataGridView* gridTemplates = nullptr;    // over dsTemplates: "Template"
  QToolBar* tbrCollections = nullptr;
  QToolBar* tbrTemplates = nullptr;
  QAction* actNewCollection = nullptr;
  QAction* actNewShelf = nullptr;
  QAction* actAddTopic = nullptr;
  QAction* actDeleteCollectionItem = nullptr;
  QAction* actSaveTemplate = nullptr;
  QAction* actApplyTemplate = nullptr;
  QAction* actDeleteTemplate = nullptr;
  QComboBox* txtTopic = nullptr;             // "Jump to Topic:"
  TRichEditor* txtJournal = nullptr;
  QStatusBar* sbarJournal = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildDateSelector();
  // The day view on tsPlans with the options this page gives it; its data
  // action on TdmUser's mappers.
  void BuildPlanner();
  // The day view moved to another day (a click, a drop, a selected
  // appointment): the calendar, and with it the journal, follows.
  void PlannerDateChanged(double day);
  // The calendar's bold days and the reminders; the calendar's paging and
  // week numbers drive the day view.
  void LinkPlannerSide();
  void BuildPages();
  QWidget* BuildCollectionsPanel();
  QWidget* BuildEditorPanel();
  void CreateWorkspace();
  void ConnectControls();
  void SetUpSpelling();
  void ResetViewActions();
  void ApplyOptions();
  void HistoryClicked(const QModelIndex& index);
  void DateEditFinished();
  void ShowCollectionsPanel(bool visible);
  void ActivatePage(QWidget* page);
  bool LocateHistoryDay(const QDate& date);
  bool HistoryCurrentIsDay(const QDate& date) const;
  void DestroyWorkspace();
  void SaveEntry();
  void ReportSaveFailure(const std::exception& error);
  // Puts the calendar and the date box back on CurrentDate.
  void ShowCurrentDateInControls();
  bool ResolveSaveConflict();

  std::unique_ptr<IWorkspaceHost> FOwnedHost;
  IWorkspaceHost* FHost = nullptr;
  TDataSetTreeModel* FHistoryModel = nullptr;
  TCollectionsPanel* FCollections = nullptr;  // "Collections" page of pctlCollections
  TTemplatesPanel* FTemplates = nullptr;      // "Templates" page of pctlCollections
  TSpellChecker* FSpellChecker = nullptr;          // child of the form
  TSpellHighlighter* FSpellHighlighter = nullptr;  // child of the editor's document
  std::unique_ptr<TThesaurus> FThesaurus;
  std::unique_ptr<cal::TqkDBDataAction> FPlannerAction;    // qkDBDataAction1
  std::unique_ptr<cal::TqkEditorDialogs> FPlannerDialogs;  // editor and date dialogs
  std::unique_ptr<TPlannerSide> FPlannerSide;  // bold days, reminders (PlannerSide.h)
  std::unique_ptr<TCalendarPrint> FCalendarPrint;  // made at the first calendar print
  std::unique_ptr<TPlannerResources> FPlannerResources;  // columns and time blocks (PlannerResources.h)
  QList<QMetaObject::Connection> FActionConnections;  // to TdmWPActions
  QMetaObject::Connection FEditorChangeHook;
  bool FCalendarMouseSelecting = false;
  bool FRestoringDate = false;  // ShowCurrentDateInControls is moving the calendar
  bool FPlannerMovesCalendar = false;  // the day view set the date: no page switch
  TDayAtAGlance* FDayAtAGlance = nullptr;  // beside the journal entry
};
