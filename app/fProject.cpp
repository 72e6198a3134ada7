#include "app/fProject.h"

#include "app/AppIcons.h"
#include "app/AppPaths.h"
#include "app/CalendarPrint.h"
#include "app/CaptionPanel.h"
#include "app/CollectionsPanel.h"
#include "app/DataSetModels.h"
#include "app/DataSetScopes.h"
#include "app/DataViews.h"
#include "app/DayAtAGlance.h"
#include "app/DateSelector.h"
#include "app/ErrorReport.h"
#include "app/FieldValues.h"
#include "app/GoalsPage.h"
#include "app/PlannerResources.h"
#include "app/PlannerSide.h"
#include "app/MessageBoxes.h"
#include "app/TemplatesPanel.h"
#include "app/SearchPanel.h"
#include "app/WorkspaceHost.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/dWPActions.h"
#include "app/richtext/RichEditor.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/TextBookmarks.h"
#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellContextMenu.h"
#include "app/spelling/SpellHighlighter.h"
#include "app/spelling/Thesaurus.h"
#include "base/FormatSettings.h"
#include "calendar/editors/fEventDialogs.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkTaskGrid.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkWidgetPrompt.h"
#include "udb/common/udbCommon.h"
#include "udb/dataset/dbPendingPost.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>
#include <vector>

using AppIcons::TTreeImage;

namespace {

// Level of a day node of the history tree.
constexpr int kHistoryDayLevel = 2;
// Type bits of a history day node.
constexpr int kTypeAppointment = 1;
constexpr int kTypeJournal = 2;

const char* const kCaptionJournal = "Personal Journal";
const char* const kCaptionPlanner = "Personal Planner";
const char* const kCaptionGoals = "Personal Goals";

// The planner's questions and messages in the program's message boxes (so
// they look, and are hooked in tests, like every other box of the program).
class TWorkspacePrompt : public cal::TqkPrompt {
public:
  void Error(const QString& text, const QString&) override { ShowError(nullptr, cal::MessageText(text)); }
  void Warning(const QString& text, const QString&) override { ShowWarning(nullptr, cal::MessageText(text)); }
  void Information(const QString& text, const QString&) override {
    ShowInformation(nullptr, cal::MessageText(text));
  }
  bool Confirm(const QString& text, const QString&, cal::TqkPromptKind) override {
    return ::Confirm(nullptr, cal::MessageText(text));
  }
  int Choose(const QString& caption, const QString& text, const QStringList& options, int defaultIndex) override {
    // Two options (occurrence or series, this copy or every shared one)
    // in the editors' choice dialog.
    return cal::TqkEditorPrompt().Choose(caption, text, options, defaultIndex);
  }
};

TWorkspacePrompt& WorkspacePrompt() {
  static TWorkspacePrompt prompt;
  return prompt;
}

const char* const kMsgSaveConflict =
    "The entry of %1 was changed in another Quillory window after it was shown here.\n\n"
    "Keep your text, take the text of the other window, or keep both (the other window's text goes "
    "below yours, after a separator line)?";
const char* const kConflictSeparator = "\u2500\u2500\u2500\u2500\u2500\u2500 Saved in another Quillory window "
                                       "\u2500\u2500\u2500\u2500\u2500\u2500";
const char* const kMsgEntryLocked =
    "The entry of %1 could not be saved: another Quillory window is changing it right now. "
    "Your text is still in the editor; save it again in a moment.";
const char* const kMsgEntryNotSaved = "The entry of %1 could not be saved. Your text is still in the editor.";
const char* const kMsgCloseUnsaved =
    "The entry of %1 is not saved. Close anyway? Your changes to it will be lost.";
// Answers of the save-conflict question, in button order.
[[maybe_unused]] constexpr int kKeepMine = 0;
constexpr int kTakeTheirs = 1;
constexpr int kKeepBoth = 2;
// "Record Deleted/Key Modified": the stored record changed after it was read.
constexpr int kRecordChangedCode = 0x2204;

QString Text(const char* text) { return QString::fromUtf8(text); }

// Sets TdmUser's Loading for its lifetime, so that the editor's change
// notifications caused by the program are not taken for user edits.
class TLoadingScope {
public:
  explicit TLoadingScope(TdmUser& user) : FUser(user), FWas(user.Loading()) { FUser.SetLoading(true); }
  ~TLoadingScope() { FUser.SetLoading(FWas); }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
  TdmUser& FUser;
  bool FWas;
};

bool IsEditing(const udb::TDataSet& dataSet) {
  return dataSet.State() == udb::dsEdit || dataSet.State() == udb::dsInsert;
}

// Font colours are stored as 0x00BBGGRR.
QColor ColorFromOption(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
int OptionFromColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

// A short note in the middle of an empty page.
QLabel* NewPageNote(QWidget* parent, const char* name, const char* text) {
  auto* note = new QLabel(Text(text), parent);
  note->setObjectName(QLatin1String(name));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setEnabled(false);  // drawn in the palette's quieter text colour
  return note;
}

} // namespace

// ---- Creation and destruction ------------------------------------------------

TfrmProject::TfrmProject(std::unique_ptr<IWorkspaceHost> host, QWidget* parent)
    : QWidget(parent), FOwnedHost(std::move(host)), FHost(FOwnedHost.get()) {
  CreateWorkspace();
}

TfrmProject::TfrmProject(IWorkspaceHost* host, QWidget* parent) : QWidget(parent), FHost(host) {
  CreateWorkspace();
}

TfrmProject::~TfrmProject() {
  // A failing save must not escape a destructor; the user learns the entry
  // was not stored.
  TrySaveJournal();
  if (FHost) FHost->ShowEditingToolbars(false);
  DestroyWorkspace();
  if (TdmMain* main = dmMain()) {
    try {
      main->CloseJournal();
    } catch (const std::exception& error) {
      ErrorReport::Show(this, QStringLiteral("The journal file could not be closed cleanly."), error);
    }
  }
  if (FHost) FHost->SetTrayMode(false);
}

// Undoes the registrations of CreateWorkspace: the editor leaves the actions,
// the spelling tools are taken back and TdmUser forgets the workspace.
void TfrmProject::DestroyWorkspace() {
  for (const QMetaObject::Connection& connection : std::as_const(FActionConnections)) disconnect(connection);
  FActionConnections.clear();
  disconnect(FEditorChangeHook);
  if (TdmWPActions* actions = dmWPActions()) {
    actions->DisableEditorActions();
    if (actions->Editor() == txtJournal) actions->AttachEditor(nullptr);
    actions->SetThesaurus(nullptr);
    actions->SetSpellChecker(nullptr);
  }
  if (TdmUser* user = dmUser(); user && user->Workspace() == this) user->SetWorkspace(nullptr);
  // The day view goes before the journal closes: its appointments let go of
  // the data action first.
  FPlannerSide.reset();
  FPlannerResources.reset();
  if (qkTaskGridControl1) {
    delete qkTaskGridControl1;
    qkTaskGridControl1 = nullptr;
  }
  if (qkDayViewControl1) {
    qkDayViewControl1->SetDataAction(nullptr);
    delete qkDayViewControl1;
    qkDayViewControl1 = nullptr;
  }
  if (FPlannerAction) FPlannerAction->SetResources(nullptr);
  // So does the day at a glance, with its own planner.
  delete FDayAtAGlance;
  FDayAtAGlance = nullptr;
}

void TfrmProject::CreateWorkspace() {
  setObjectName(QStringLiteral("frmProject"));
  Q_ASSERT_X(dmUser() && dmOptions(), "fProject", "the workspace needs TdmUser and TdmOptions");
  TdmUser& user = *dmUser();

  BuildDateSelector();
  BuildPages();
  pnlSearch->SetJournal(pctlMain, tsJournal, txtJournal);
  LinkPlannerSide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(pnlDateSelector);
  layout->addWidget(pnlWorkspace, 1);

  try {
    // 1. The Journal page shows first.
    pctlMain->setCurrentWidget(tsJournal);

    // 3. Today in the calendar, the date edit and the journal.
    const QDate today = QDate::currentDate();
    qkMultiMonths1->SetStartMonth(today.year(), today.month());
    qkMultiMonths1->SetDate(today);
    txtDate->setDate(today);
    user.SetCurrentDate(today);
    SetJournalCaption(TdmUser::ShortDateText(today));

    // 4. The day view on today, one hour before now at the top.
    qkDayViewControl1->GoToDate(cal::QDateToDay(today));
    qkDayViewControl1->ScrollToTime(cal::MinuteOfDay(base::Now()) - 60);

    // 5. The history tree stands on today's day node, if any.
    LocateHistoryDay(today);

    // 6. Planner events; the data modules now reach the workspace.
    LoadEvents();
    user.SetWorkspace(this);
    ConnectControls();

    // 7. The Journal page's switch (the page was made current before its
    // handler was connected).
    PageChanged();

    // 8. Today's entry.
    if (user.tblJournals.Active() && !user.tblJournals.IsEmpty()) {
      TLoadingScope loading(user);
      const std::string rtf = MemoBytes(user.tblJournals, "Text");
      ShowJournalText(&rtf);
    }

    // 9.
    RefreshTopicList();
    SetUpSpelling();
    ResetViewActions();
    ApplyOptions();
  } catch (...) {
    DestroyWorkspace();
    throw;
  }

  // 10.
  for (QWidget* panel : {static_cast<QWidget*>(pnlDateSelector), static_cast<QWidget*>(pnlWorkspace),
                         pnlCollections, static_cast<QWidget*>(pnlJournal)}) {
    panel->setBackgroundRole(QPalette::Button);
    panel->setAutoFillBackground(true);
  }
  tlstCollections->ExpandAllNodes();
  txtJournal->setFocus();
}

void TfrmProject::BuildDateSelector() {
  pnlDateSelector = new TCaptionPanel(QStringLiteral("Date Selection"), this);
  pnlDateSelector->setObjectName(QStringLiteral("pnlDateSelector"));
  pnlDateSelector->SetPinnable(true);
  QWidget* body = pnlDateSelector->Body();

  txtDate = new QDateEdit(body);
  txtDate->setObjectName(QStringLiteral("txtDate"));
  // Day and month always in two digits: a date typed in full ("07/04/2026")
  // then fits the box key for key; with one-digit sections the leading
  // zeros would be refused and the date typed would not arrive.
  QString dateFormat = QtDateFormat(base::FormatSettings());
  dateFormat.replace(QRegularExpression(QStringLiteral("(?<![dM])([dM])(?![dM])")), QStringLiteral("\\1\\1"));
  txtDate->setDisplayFormat(dateFormat);
  txtDate->installEventFilter(this);
  txtDate->setCalendarPopup(true);

  qkMultiMonths1 = new cal::TqkMultiMonths(nullptr, body);
  qkMultiMonths1->setObjectName(QStringLiteral("qkMultiMonths1"));
  // One month across with the year in its title; as many as the panel's
  // width holds, one row.
  qkMultiMonths1->SetCalendarSize(216, 150);
  qkMultiMonths1->SetMonths(1, 1);
  qkMultiMonths1->SetMaxDown(1);
  qkMultiMonths1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  tlstHistory = new TDataTreeView(body);
  tlstHistory->setObjectName(QStringLiteral("tlstHistory"));
  tlstHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FHistoryModel = new TDataSetTreeModel(dmUser()->dsHistory, "Id", "ParentId",
                                        {{QStringLiteral("History"), "Description", false, false},
                                         {QStringLiteral("Type"), "Type", false, true},
                                         {QStringLiteral("Level"), "Level", false, true}},
                                        false, this);
  // Values: Description, Type, Level.
  FHistoryModel->SetIconProvider([](const std::vector<QVariant>& values, bool expanded) {
    if (values.size() < 3) return QIcon();
    if (values[2].toInt() != kHistoryDayLevel)
      return AppIcons::TreeIcon(expanded ? TTreeImage::FolderOpen : TTreeImage::FolderClosed);
    switch (values[1].toInt()) {
      case kTypeAppointment: return AppIcons::TreeIcon(TTreeImage::DayAppointment);
      case kTypeJournal: return AppIcons::TreeIcon(TTreeImage::DayJournal);
      case kTypeAppointment | kTypeJournal: return AppIcons::TreeIcon(TTreeImage::DayBoth);
      default: return QIcon();
    }
  });
  tlstHistory->SetDataModel(FHistoryModel);

  QVBoxLayout* layout = pnlDateSelector->BodyLayout();
  layout->addWidget(txtDate);
  layout->addWidget(qkMultiMonths1);
  pnlSearch = new TSearchPanel(this, tlstHistory, qkMultiMonths1, body);
  layout->addWidget(pnlSearch);
  layout->addWidget(tlstHistory, 1);
}

void TfrmProject::BuildPages() {
  pnlWorkspace = new TCaptionPanel(Text(kCaptionJournal), this);
  pnlWorkspace->setObjectName(QStringLiteral("pnlWorkspace"));
  pctlMain = new QTabWidget(pnlWorkspace->Body());
  pctlMain->setObjectName(QStringLiteral("pctlMain"));
  pnlWorkspace->BodyLayout()->addWidget(pctlMain);

  tsJournal = new QWidget;
  tsJournal->setObjectName(QStringLiteral("tsJournal"));
  pnlJournal = new TCaptionPanel(QString(), tsJournal);
  pnlJournal->setObjectName(QStringLiteral("pnlJournal"));
  splCollections = new QSplitter(Qt::Horizontal, pnlJournal->Body());
  splCollections->setObjectName(QStringLiteral("splCollections"));
  splCollections->setChildrenCollapsible(false);
  // The side panel's commands work on the editor: it is made first.
  QWidget* editorPanel = BuildEditorPanel();
  pnlCollections = BuildCollectionsPanel();
  splCollections->addWidget(pnlCollections);
  // The entry and, beside it, the day at a glance share the room the
  // collections panel leaves.
  auto* splGlance = new QSplitter(Qt::Horizontal);
  splGlance->setObjectName(QStringLiteral("splGlance"));
  splGlance->addWidget(editorPanel);
  FDayAtAGlance = new TDayAtAGlance(*dmUser());
  splGlance->addWidget(FDayAtAGlance);
  splGlance->setStretchFactor(0, 1);
  splGlance->setStretchFactor(1, 0);
  connect(FDayAtAGlance, &TDayAtAGlance::PlannerChanged, this, [this] { LoadEvents(); });
  splCollections->addWidget(splGlance);
  splCollections->setStretchFactor(0, 0);
  splCollections->setStretchFactor(1, 1);
  pnlCollections->hide();
  pnlJournal->BodyLayout()->addWidget(splCollections);
  auto* journalLayout = new QVBoxLayout(tsJournal);
  journalLayout->setContentsMargins(0, 0, 0, 0);
  journalLayout->addWidget(pnlJournal);
  pctlMain->addTab(tsJournal, QStringLiteral("&Journal"));

  tsPlans = new QWidget;
  tsPlans->setObjectName(QStringLiteral("tsPlans"));
  BuildPlanner();
  pctlMain->addTab(tsPlans, QStringLiteral("&Planner"));

  tsGoals = new QWidget;
  tsGoals->setObjectName(QStringLiteral("tsGoals"));
  pnlTaskList = new QWidget(tsGoals);
  pnlTaskList->setObjectName(QStringLiteral("pnlTaskList"));
  auto* goalsLayout = new QVBoxLayout(tsGoals);
  goalsLayout->setContentsMargins(0, 0, 0, 0);
  goalsLayout->addWidget(pnlTaskList);
  qkTaskGridControl1 = CreateGoalsGrid(pnlTaskList, FPlannerAction.get(), qkDayViewControl1->Services(),
                                       dmUser()->UserResourceId);
  // An appointment dragged onto a task list (where one stands beside the
  // day view) becomes a goal.
  qkDayViewControl1->OnDropOutside = [](cal::TqkAppointment* a, const QPoint& p) {
    cal::TqkTaskGridControl::DropAppointmentAt(a, p);
  };
  pctlMain->addTab(tsGoals, QStringLiteral("&Goals"));
}

QWidget* TfrmProject::BuildCollectionsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlCollections"));
  pctlCollections = new QTabWidget(panel);
  pctlCollections->setObjectName(QStringLiteral("pctlCollections"));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(pctlCollections);

  // Each page owns its commands; both work on the journal editor.
  FCollections = new TCollectionsPanel(*dmUser(), *txtJournal);
  tbrCollections = FCollections->tbrCollections;
  tlstCollections = FCollections->tlstCollections;
  actNewCollection = FCollections->actNewCollection;
  actNewShelf = FCollections->actNewShelf;
  actAddTopic = FCollections->actAddTopic;
  actDeleteCollectionItem = FCollections->actDeleteCollectionItem;
  pctlCollections->addTab(FCollections, QStringLiteral("Collections"));

  FTemplates = new TTemplatesPanel(*dmUser(), *txtJournal);
  tbrTemplates = FTemplates->tbrTemplates;
  gridTemplates = FTemplates->gridTemplates;
  actSaveTemplate = FTemplates->actSaveTemplate;
  actApplyTemplate = FTemplates->actApplyTemplate;
  actDeleteTemplate = FTemplates->actDeleteTemplate;
  pctlCollections->addTab(FTemplates, QStringLiteral("Templates"));
  return panel;
}

QWidget* TfrmProject::BuildEditorPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlEditor"));

  auto* strip = new QWidget(panel);
  strip->setObjectName(QStringLiteral("pnlTopic"));
  auto* label = new QLabel(QStringLiteral("Jump to Topic:"), strip);
  txtTopic = new QComboBox(strip);
  txtTopic->setObjectName(QStringLiteral("txtTopic"));
  txtTopic->setEditable(true);
  txtTopic->setInsertPolicy(QComboBox::NoInsert);
  txtTopic->setMinimumContentsLength(24);
  label->setBuddy(txtTopic);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(2, 2, 2, 2);
  stripLayout->addWidget(label);
  stripLayout->addWidget(txtTopic);
  stripLayout->addStretch(1);

  txtJournal = new TRichEditor(panel);
  txtJournal->SetDefaultFont(QFont(QStringLiteral("Arial"), 11));
  txtJournal->SetViewLayout(TViewLayout::Normal);
  txtJournal->SetZoom(100);

  // The two panels show the caret's column and row.
  sbarJournal = new QStatusBar(panel);
  sbarJournal->setObjectName(QStringLiteral("sbarJournal"));
  sbarJournal->setSizeGripEnabled(false);
  auto* column = new QLabel(QStringLiteral("Column:  1"), sbarJournal);
  column->setObjectName(QStringLiteral("sbpColumn"));
  column->setFixedWidth(100);
  auto* row = new QLabel(QStringLiteral("Row:  1"), sbarJournal);
  row->setObjectName(QStringLiteral("sbpRow"));
  row->setFixedWidth(100);
  sbarJournal->addWidget(column);
  sbarJournal->addWidget(row);
  // The caret's line (paragraph) and column, counted from 1.
  connect(txtJournal, &TRichEditor::CursorPositionChanged, this, [this, column, row] {
    const QTextCursor cursor = txtJournal->TextEdit()->textCursor();
    column->setText(QStringLiteral("Column:  %1").arg(cursor.positionInBlock() + 1));
    row->setText(QStringLiteral("Row:  %1").arg(cursor.blockNumber() + 1));
  });

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(strip);
  layout->addWidget(txtJournal, 1);
  layout->addWidget(sbarJournal);
  return panel;
}

void TfrmProject::ConnectControls() {
  connect(qkMultiMonths1, &cal::TqkMultiMonths::DateChanged, this, &TfrmProject::CalendarDateChanged);
  connect(qkMultiMonths1, &cal::TqkMultiMonths::MouseDown, this, [this] { FCalendarMouseSelecting = true; });
  connect(qkMultiMonths1, &cal::TqkMultiMonths::MouseUp, this, [this] {
    FCalendarMouseSelecting = false;
    AutoSelectPage();
  });
  connect(txtDate, &QDateEdit::editingFinished, this, &TfrmProject::DateEditFinished);
  connect(tlstHistory, &QTreeView::clicked, this, &TfrmProject::HistoryClicked);
  connect(pctlMain, &QTabWidget::currentChanged, this, &TfrmProject::PageChanged);

  // A marker chosen: moving the calendar loads that day's entry.
  connect(FCollections, &TCollectionsPanel::MarkerChosen, this, [this](const QDate& date, const QString& bookmark) {
    qkMultiMonths1->SetDate(date);
    txtJournal->GotoBookmark(bookmark);
    txtJournal->setFocus();
  });
  // A template brings its own bookmarks.
  connect(FTemplates, &TTemplatesPanel::TemplateApplied, this, &TfrmProject::RefreshTopicList);

  connect(txtTopic, &QComboBox::activated, this, [this](int index) { JumpToTopic(txtTopic->itemText(index)); });
  connect(txtTopic->lineEdit(), &QLineEdit::returnPressed, this, [this] { JumpToTopic(txtTopic->currentText()); });

  connect(dmOptions(), &TdmOptions::UnitOfMeasureChanged, this, &TfrmProject::ApplyUnits);

  if (TdmWPActions* actions = dmWPActions()) {
    FActionConnections << connect(actions, &TdmWPActions::CollectionsPanelToggled, this,
                                  &TfrmProject::ShowCollectionsPanel);
    FActionConnections << connect(actions, &TdmWPActions::CalendarPrintRequested, this, &TfrmProject::PrintCalendar);
  }
}

void TfrmProject::PrintCalendar() {
  QWidget* page = pctlMain->currentWidget();
  if (page != tsPlans && page != tsGoals) return;
  if (!FCalendarPrint)
    FCalendarPrint = std::make_unique<TCalendarPrint>(qkDayViewControl1, qkTaskGridControl1, qkMultiMonths1,
                                                      TCalendarPrint::DefinitionsPath(), this);
  FCalendarPrint->Execute(this);
}

void TfrmProject::SetUpSpelling() {
  // The system's Hunspell dictionary and MyThes thesaurus; the words the user
  // teaches the checker go to "<user>_sp.dic" (SpellingPaths.h).
  FSpellChecker = new TSpellChecker(TSpellCheckerConfig::System(), this);
  FSpellChecker->setObjectName(QStringLiteral("SpellChecker"));
  // The user's spelling preferences live in the program's settings, where the
  // Spelling Options dialog stores them.
  QSettings settings(AppPaths::IniFilePath(), QSettings::IniFormat);
  FSpellChecker->SetOptions(TSpellingOptions::Load(settings));
  FSpellHighlighter = new TSpellHighlighter(txtJournal->Document(), FSpellChecker);
  // Right-click on an underlined word offers the checker's suggestions.
  new TSpellContextMenu(txtJournal->TextEdit(), FSpellChecker, FSpellHighlighter);
  FThesaurus = TThesaurus::System();
  if (TdmWPActions* actions = dmWPActions()) {
    actions->SetSpellChecker(FSpellChecker);
    actions->SetThesaurus(FThesaurus.get());
  }
}

void TfrmProject::ResetViewActions() {
  // Check marks only: no handler runs, so the options keep their values
  // until ApplyOptions executes the actions that differ from them.
  if (TdmWPActions* actions = dmWPActions()) actions->ResetViewActions();
  // What the unchecked Collection and Templates and the checked
  // Spell-As-You-Go stand for.
  ShowCollectionsPanel(false);
  if (FSpellHighlighter) FSpellHighlighter->SetLiveChecking(true);
}

void TfrmProject::ApplyOptions() {
  TdmOptions& options = *dmOptions();
  TdmWPActions* actions = dmWPActions();

  // 1.
  ApplyUnits();

  // 2. Live spelling.
  const bool liveSpelling = options.LiveSpelling();
  if (liveSpelling && FSpellChecker && !FSpellChecker->Options().LiveChecking) {
    TSpellingOptions spelling = FSpellChecker->Options();
    spelling.LiveChecking = true;
    FSpellChecker->SetOptions(spelling);
  }
  if (actions && liveSpelling != actions->actToolsLiveSpelling->isChecked()) actions->actToolsLiveSpelling->trigger();

  if (actions) {
    // 3. View type.
    const QString viewType = options.ViewType().trimmed();
    if (viewType == QLatin1String("Print Layout") && !actions->actViewPrintLayout->isChecked())
      actions->actViewPrintLayout->trigger();
    else if (viewType == QLatin1String("Normal") && !actions->actViewNormal->isChecked())
      actions->actViewNormal->trigger();

    // 4. Word wrap and rulers, in this order (each action toggles).
    const std::pair<bool, QAction*> toggles[] = {
        {options.WordWrap(), actions->actViewWordwrap},
        {options.HorizontalRuler(), actions->actViewRuler},
        {options.VerticalRuler(), actions->actViewVertRuler},
    };
    for (const auto& [wanted, action] : toggles)
      if (wanted != action->isChecked()) action->trigger();
  }

  // 5. Default font.
  {
    TLoadingScope loading(*dmUser());
    QString family = options.Font();
    if (family.trimmed().isEmpty()) family = QStringLiteral("Arial");
    QFont font(family);
    if (options.FontSize() > 0) font.setPointSize(options.FontSize());
    txtJournal->BeginUpdate();
    txtJournal->SetDefaultFont(font, ColorFromOption(options.FontColor()));
    txtJournal->EndUpdate();
  }

  // 6.
  if (FHost) FHost->SetTrayMode(options.MinToTray());
  pnlDateSelector->SetPinned(options.DatePinned());

  // 7.
  if (actions && options.ShowCollections() != actions->actViewCollections->isChecked())
    actions->actViewCollections->trigger();
}

// The date box edits one section at a time; a digit typed over the whole
// selected text (the usual way to type a date anew) would be refused. It
// starts in the first section instead, which it then replaces, and a
// separator typed after a section that already moved on is skipped, so a
// whole date ("07/04/2026") can be typed straight through.
bool TfrmProject::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtDate && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QLineEdit* line = txtDate->findChild<QLineEdit*>();
    if (line && !key->text().isEmpty()) {
      const QChar typed = key->text().front();
      if (typed.isDigit() && line->hasSelectedText() && line->selectedText() == line->text())
        txtDate->setSelectedSection(txtDate->sectionAt(0));
      // A completed section moves on by itself; the separator typed after it
      // must not skip the next section as well.
      const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      if (!typed.isLetterOrNumber() && at > 0 && line->text().at(at - 1) == typed) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmProject::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (pctlMain->currentWidget() == tsJournal) txtJournal->setFocus();
}

// ---- IJournalWorkspace -------------------------------------------------------

void TfrmProject::SaveJournal() {
  if (TdmOptions* options = dmOptions()) {
    // The font at the caret, falling back to the editor's default font for
    // what the caret's format leaves open.
    const QTextCharFormat format = txtJournal->CurrentCharFormat();
    const QFont defaultFont = txtJournal->DefaultFont();
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty() ? defaultFont.family() : families.first();
    const qreal points = format.fontPointSize() > 0 ? format.fontPointSize() : defaultFont.pointSizeF();
    const int size = qRound(points);
    // Text in no colour of its own is written in the default colour.
    const QColor caretColor = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                               : txtJournal->DefaultColor();
    const int color = caretColor.isValid() ? OptionFromColor(caretColor) : options->FontColor();
    // Each setter posts the options record: write only what changed.
    if (options->Font() != family) options->SetFont(family);
    if (size > 0 && options->FontSize() != size) options->SetFontSize(size);
    if (options->FontColor() != color) options->SetFontColor(color);
    if (options->DatePinned() != pnlDateSelector->Pinned()) options->SetDatePinned(pnlDateSelector->Pinned());
  }

  TdmUser* user = dmUser();
  if (!user || !user->TablesOpen()) return;
  tlstCollections->FinishEdit();
  if (IsEditing(user->tblCollections)) user->tblCollections.Post();
  gridTemplates->FinishEdit();
  if (IsEditing(user->tblTemplates)) user->tblTemplates.Post();
  if (user->Modified()) SaveEntry();
}

// Writes the editor's text as the entry of CurrentDate. The stored entry is
// read again first: when another process changed it since it was shown here,
// the user decides (ResolveSaveConflict) and neither text is dropped unasked.
// A record lock held elsewhere is retried by the engine and then raised; the
// journals table is left browsing and the entry stays modified.
void TfrmProject::SaveEntry() {
  TdmUser& user = *dmUser();
  udb::TUdbTable& journals = user.tblJournals;
  // A post can still meet a change made between the re-read and the lock;
  // that is a new conflict to resolve, a few times at most.
  for (int attempt = 1;; ++attempt) {
    user.ReReadJournal();
    if (user.EntryChangedSinceShown() && !ResolveSaveConflict()) return;
    try {
      // Cancels whatever edit a failure leaves (also one of a failed Edit).
      udb::TPendingPost pending(journals);
      journals.Edit();  // an empty (filtered) table starts a new record
      SetMemoBytes(journals, "Text", txtJournal->Rtf());
      pending.Post();
      return;
    } catch (const udb::EUdbDatabaseError& error) {
      if (error.ErrorCode() != kRecordChangedCode || attempt >= 3) throw;
    }
  }
}

// The stored entry differs from the one shown: keep mine, take theirs, or
// keep both (theirs below mine after a separator line). Returns whether the
// editor's text is still to be written.
bool TfrmProject::ResolveSaveConflict() {
  TdmUser& user = *dmUser();
  const std::string theirs = user.JournalRecordText();
  const QByteArray mine = txtJournal->Rtf();
  if (user.JournalRecordExists() && QByteArray::fromStdString(theirs) == mine) {
    user.NoteShownEntry();
    return true;
  }
  const QString text =
      Text(kMsgSaveConflict).arg(TdmUser::ShortDateText(user.CurrentDate()));
  const int choice = AskChoice(this, text, {QStringLiteral("Keep &Mine"), QStringLiteral("Take &Theirs"),
                                            QStringLiteral("Keep &Both")},
                               kKeepBoth, kKeepBoth);
  if (choice == kTakeTheirs) {
    {
      TLoadingScope loading(user);
      if (user.JournalRecordExists())
        ShowJournalText(&theirs);
      else
        ShowJournalText(nullptr);
    }
    user.NoteShownEntry();
    user.SetModified(false);
    RefreshTopicList();
    return false;
  }
  if (choice == kKeepBoth && !theirs.empty()) {
    QTextDocument other;
    TRtfReader::Read(QByteArray::fromStdString(theirs), &other);
    if (!other.toPlainText().trimmed().isEmpty()) {
      txtJournal->BeginUpdate();
      QTextCursor cursor(txtJournal->Document());
      cursor.movePosition(QTextCursor::End);
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      cursor.insertText(Text(kConflictSeparator));
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      QTextCursor all(&other);
      all.select(QTextCursor::Document);
      cursor.insertFragment(all.selection());
      txtJournal->EndUpdate();
      RefreshTopicList();
    }
  }
  user.NoteShownEntry();
  return true;
}

bool TfrmProject::TrySaveJournal() {
  try {
    SaveJournal();
    return true;
  } catch (const std::exception& error) {
    ReportSaveFailure(error);
  }
  return false;
}

void TfrmProject::ReportSaveFailure(const std::exception& error) {
  const QString date = TdmUser::ShortDateText(dmUser()->CurrentDate());
  if (ErrorReport::IsLockConflict(error)) {
    ShowError(this, Text(kMsgEntryLocked).arg(date));
    return;
  }
  ErrorReport::Show(this, Text(kMsgEntryNotSaved).arg(date), error);
}

bool TfrmProject::SaveBeforeClosing() {
  if (TrySaveJournal()) return true;
  TdmUser* user = dmUser();
  if (!Confirm(this, Text(kMsgCloseUnsaved).arg(TdmUser::ShortDateText(user->CurrentDate())))) return false;
  // The user chose to drop the text: nothing is left to save on the way out.
  user->SetModified(false);
  return true;
}

void TfrmProject::RevertJournal() {
  TdmUser* user = dmUser();
  if (!user || !user->Modified()) return;
  {
    TLoadingScope loading(*user);
    udb::TUdbTable& journals = user->tblJournals;
    if (journals.Active() && !journals.IsEmpty()) {
      const std::string rtf = MemoBytes(journals, "Text");
      ShowJournalText(&rtf);
    } else {
      ShowJournalText(nullptr);
    }
  }
  user->SetModified(false);
  // The reloaded text has its own bookmarks.
  RefreshTopicList();
}

void TfrmProject::SetJournalCaption(const QString& text) { pnlJournal->SetCaption(text); }

void TfrmProject::ShowJournalText(const std::string* rtf) {
  txtJournal->BeginUpdate();
  if (rtf)
    txtJournal->SetRtf(QByteArray(rtf->data(), static_cast<qsizetype>(rtf->size())));
  else
    txtJournal->Clear();
  txtJournal->EndUpdate();
}

QString TfrmProject::JournalPlainText() const { return txtJournal->PlainText(); }

void TfrmProject::RefreshTopicList() {
  const QSignalBlocker block(txtTopic);
  txtTopic->clear();
  txtTopic->addItems(TopicNames());
  txtTopic->setCurrentIndex(-1);
  txtTopic->clearEditText();
}

// A bookmark whose text was deleted (or whose insertion was undone) survives
// as an empty range; it is no topic of the entry any more.
QStringList TfrmProject::TopicNames() const {
  QStringList names;
  for (const TBookmark& bookmark : txtJournal->Bookmarks()->List())
    if (bookmark.End > bookmark.Start) names << bookmark.Name;
  return names;
}

void TfrmProject::RestartLiveSpelling() {
  if (!FSpellHighlighter) return;
  const TdmWPActions* actions = dmWPActions();
  FSpellHighlighter->SetLiveChecking(false);
  FSpellHighlighter->SetLiveChecking(actions ? actions->actToolsLiveSpelling->isChecked() : true);
}

// ---- Planner -------------------------------------------------------------------

void TfrmProject::BuildPlanner() {
  TdmUser& user = *dmUser();
  qkDayViewControl1 = new cal::TqkDayViewControl(tsPlans);
  qkDayViewControl1->setObjectName(QStringLiteral("qkDayViewControl1"));
  auto* layout = new QVBoxLayout(tsPlans);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(qkDayViewControl1);

  // The journal's planner resource is the view's one column.
  cal::TqkDayViewResource* resource = qkDayViewControl1->DayViewResource(0);
  resource->SetResourceID(user.UserResourceId);
  resource->SetCaption(QStringLiteral("Journal"));

  // qkDBDataAction1 on the per-user module's three field mappers.
  FPlannerAction = std::make_unique<cal::TqkDBDataAction>();
  user.LinkPlannerAction(*FPlannerAction);
  FPlannerAction->RefreshMethod = cal::jrmDataSetRefresh;
  FPlannerAction->FetchKind = cal::jfkOnDemand;
  FPlannerAction->FetchPacket = 0;
  FPlannerAction->SetResources(qkDayViewControl1);

  FPlannerDialogs = std::make_unique<cal::TqkEditorDialogs>(qkDayViewControl1);
  cal::TqkServices services = qkDayViewControl1->Services();
  services.Prompt = &WorkspacePrompt();
  services.Dialogs = FPlannerDialogs.get();
  qkDayViewControl1->SetServices(services);
  qkDayViewControl1->SetViewDialogs(FPlannerDialogs.get());

  // The day-view options of this page: appointment shadow, a new
  // appointment on Enter, an appointment from a cell selection, drop clues,
  // sorted resources, resource editing from its caption; no resource names;
  // the days' colours; off hours shown.
  qkDayViewControl1->SetDayViewOptions(cal::dvoApptShadow | cal::dvoNewApptOnEnterKey |
                                       cal::dvoCreateApptOnCellsSelection | cal::dvoDropClueArrow |
                                       cal::dvoSortResources | cal::dvoEditResourceOnDblClickCaption |
                                       cal::dvoTimeBlockShowTime);
  qkDayViewControl1->SetShowResourceName(false);
  qkDayViewControl1->SetUseDayColor(true);
  qkDayViewControl1->SetHideOffHrs(false);
  qkDayViewControl1->SetDataAction(FPlannerAction.get());
  connect(qkDayViewControl1, &cal::TqkDayViewControl::ControlDateChanged, this, &TfrmProject::PlannerDateChanged);

  // Every stored resource is a column (the journal's own first), the time
  // blocks shade the day; "Resources..." and "Time Blocks..." reach them.
  FPlannerResources = std::make_unique<TPlannerResources>(user, qkDayViewControl1, services, this);
  FPlannerResources->Load();
  FPlannerResources->AddMenuEntries();
  qkDayViewControl1->SetShowResourceName(qkDayViewControl1->ResourceCount() > 1);
  FPlannerResources->OnColumnsChanged = [this] {
    qkDayViewControl1->SetShowResourceName(qkDayViewControl1->ResourceCount() > 1);
    if (FPlannerSide) FPlannerSide->AttachResources();
    qkDayViewControl1->LoadEvents();
  };
}

void TfrmProject::LinkPlannerSide() {
  FPlannerSide = std::make_unique<TPlannerSide>(qkMultiMonths1, qkDayViewControl1, qkTaskGridControl1,
                                                FPlannerAction.get(), dmUser()->UserResourceId,
                                                QString::fromStdString(dmMain()->dbMain.FileName()),
                                                &WorkspacePrompt());
  FPlannerSide->AttachResources();
  // Every change the planner stores may add or take a bold day.
  auto finished = FPlannerAction->OnRequestFinished;
  FPlannerAction->OnRequestFinished = [this, finished](cal::TqkDBDataAction& action) {
    if (finished) finished(action);
    if (FPlannerSide) FPlannerSide->ScheduleRefresh();
  };
  // Paged away from the day view's date: the date moves by as many months.
  connect(qkMultiMonths1, &cal::TqkMultiMonths::MonthsStepped, this, [this](int delta) {
    const base::TDateTime day = qkDayViewControl1->ControlDate();
    if (day == 0 || (day >= qkMultiMonths1->FirstVisibleDate() && day <= qkMultiMonths1->LastVisibleDate())) return;
    qkMultiMonths1->SetDate(cal::DayToQDate(day).addMonths(delta));
  });
  connect(qkMultiMonths1, &cal::TqkMultiMonths::WeekNumberClicked, this, [this](double rowFirstDay) {
    qkDayViewControl1->SetViewKind(cal::vk7Days);
    qkMultiMonths1->SetDate(cal::DayToQDate(rowFirstDay));
  });
}

void TfrmProject::PlannerDateChanged(double day) {
  const QDate date = cal::DayToQDate(day);
  if (!date.isValid() || date == qkMultiMonths1->FirstSelectedDate()) return;
  FPlannerMovesCalendar = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FPlannerMovesCalendar};
  qkMultiMonths1->SetDate(date);
}

void TfrmProject::LoadEvents() {
  // The goals first: the day view's range is then the data action's last.
  if (qkTaskGridControl1) qkTaskGridControl1->LoadTasks();
  if (qkDayViewControl1) qkDayViewControl1->LoadEvents();
  if (FDayAtAGlance) FDayAtAGlance->ShowDay(dmUser()->CurrentDate());
}

void TfrmProject::ApplyUnits() {
  const TdmOptions* options = dmOptions();
  const bool inches = !options || options->UnitIsInches();
  txtJournal->SetUnit(inches ? TMeasureUnit::Inches : TMeasureUnit::Centimetres);
}

// ---- Pages -------------------------------------------------------------------

void TfrmProject::PageChanged() {
  TdmWPActions* actions = dmWPActions();
  QWidget* page = pctlMain->currentWidget();
  if (page == tsJournal) {
    pnlWorkspace->SetCaption(Text(kCaptionJournal));
    // The planner may have changed on the other pages.
    if (FDayAtAGlance && isVisible()) FDayAtAGlance->Reload();
    if (actions) actions->AttachEditor(txtJournal);
    if (FHost) FHost->ShowEditingToolbars(true);
    if (!FEditorChangeHook)
      FEditorChangeHook = connect(txtJournal, &TRichEditor::Changed, this, [] {
        if (TdmUser* user = dmUser()) user->OnEditorChange();
      });
    if (isVisible()) txtJournal->setFocus();
    if (actions) actions->EnableEditorActions();
    return;
  }
  pnlWorkspace->SetCaption(Text(page == tsPlans ? kCaptionPlanner : kCaptionGoals));
  // The editing toolbars stay in place, their commands disabled: hiding
  // them would move every page up and down as the user switches.
  if (FHost) FHost->ShowEditingToolbars(true);
  if (actions) {
    actions->AttachEditor(nullptr);
    actions->DisableEditorActions();
    // Printing stays: the planner prints its calendars.
    actions->actFilePrint->setEnabled(true);
  }
}

void TfrmProject::ActivatePage(QWidget* page) { pctlMain->setCurrentWidget(page); }

// ---- Date selection ------------------------------------------------------------

void TfrmProject::CalendarDateChanged() {
  const QDate date = qkMultiMonths1->FirstSelectedDate();
  if (!date.isValid() || FRestoringDate) return;
  try {
    dmUser()->SetCurrentDate(date);
  } catch (const std::exception& error) {
    // The entry shown could not be saved (or the new day not read): the
    // workspace stays on the day it shows, with its text in the editor.
    ReportSaveFailure(error);
    ShowCurrentDateInControls();
    return;
  }
  if (qkDayViewControl1) qkDayViewControl1->GoToDate(cal::QDateToDay(date));
  if (FDayAtAGlance) FDayAtAGlance->ShowDay(date);
  if (txtDate->date() != date) txtDate->setDate(date);
  if (HistoryCurrentIsDay(date) || LocateHistoryDay(date))
    tlstHistory->SetFocusShown(true);
  else
    tlstHistory->SetFocusShown(false);
  if (!FCalendarMouseSelecting && !FPlannerMovesCalendar) AutoSelectPage();
}

void TfrmProject::ShowCurrentDateInControls() {
  const QDate current = dmUser()->CurrentDate();
  FRestoringDate = true;
  qkMultiMonths1->SetDate(current);
  FRestoringDate = false;
  if (txtDate->date() != current) {
    const QSignalBlocker block(txtDate);
    txtDate->setDate(current);
  }
}

void TfrmProject::AutoSelectPage() {
  if (!dmOptions()->AutoSelectTab()) return;
  const udb::TUdbTable& history = dmUser()->tblHistory;
  if (!history.Active() || history.IsEmpty()) return;
  if (DateField(history, "JournalDate") != qkMultiMonths1->FirstSelectedDate()) return;
  switch (IntField(history, "Type")) {
    case kTypeAppointment: ActivatePage(tsPlans); break;
    case kTypeJournal: ActivatePage(tsJournal); break;
    default: break;  // both, or not a day: the page stays
  }
}

void TfrmProject::DateEditFinished() {
  const QDate date = txtDate->date();
  if (date != qkMultiMonths1->FirstSelectedDate()) qkMultiMonths1->SetDate(date);
}

void TfrmProject::HistoryClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  FHistoryModel->MakeCurrent(index.siblingAtColumn(0));
  const udb::TUdbTable& history = dmUser()->tblHistory;
  if (history.IsEmpty() || IntField(history, "Level") != kHistoryDayLevel) return;
  qkMultiMonths1->SetDate(DateField(history, "JournalDate"));
}

bool TfrmProject::HistoryCurrentIsDay(const QDate& date) const {
  const udb::TUdbTable& history = dmUser()->tblHistory;
  return history.Active() && !history.IsEmpty() && IntField(history, "Level") == kHistoryDayLevel &&
         DateField(history, "JournalDate") == date;
}

bool TfrmProject::LocateHistoryDay(const QDate& date) {
  udb::TUdbTable& history = dmUser()->tblHistory;
  if (!history.Active()) return false;
  return history.Locate("Level;JournalDate",
                        {base::TVariant(kHistoryDayLevel), base::TVariant::FromDateTime(ToDayCount(date))}, 0);
}

// ---- Collections ---------------------------------------------------------------

void TfrmProject::ShowCollectionsPanel(bool visible) {
  pnlCollections->setVisible(visible);
  if (!visible) return;
  // Hidden when the splitter was first laid out, the panel has no width yet.
  QList<int> sizes = splCollections->sizes();
  if (sizes.size() == 2 && sizes[0] == 0) {
    const int width = qMax(pnlCollections->sizeHint().width(), 200);
    sizes = {width, qMax(sizes[1] - width, 0)};
    splCollections->setSizes(sizes);
  }
}

// ---- Topic jump box ------------------------------------------------------------

void TfrmProject::JumpToTopic(const QString& name) {
  if (name.isEmpty()) return;
  if (txtJournal->GotoBookmark(name)) txtJournal->setFocus();
}
