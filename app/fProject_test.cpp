// The journal workspace on a real journal file: saving and reloading entries
// across date changes, the history tree, templates, collections, the
// automatic page choice, page switches and the options applied at creation.
#include "app/fProject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include <memory>
#include <vector>

#include "app/CaptionPanel.h"
#include "app/DataViews.h"
#include "app/DayAtAGlance.h"
#include "app/JournalPlanner.h"
#include <QListWidget>
#include "app/DataSetModels.h"
#include "app/DateSelector.h"
#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/WorkspaceHost.h"
#include "app/dWPActions.h"
#include "app/richtext/RichEditor.h"
#include "app/spelling/SpellHighlighter.h"
#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkQtDates.h"

namespace {

const char* const kPlaceCursor = "Please first place the cursor onto the topic you wish to add";
const char* const kSelectDrawer = "Please first select the drawer to put the marker into";
const char* const kSelectCollection = "Please first select the collection to add the drawer to";
const char* const kReplaceTemplate =
    "An existing template is currently highlighted. Would you like to replace it with the new one (Clicking "
    "\"No\" will create a new template)?";
const char* const kApplyTemplate = "This will overwrite any existing information. Are you sure you want to continue?";

// Records what the workspace asks of its window.
class TRecordingHost : public IWorkspaceHost {
public:
  // Only the last requested value is kept, so after any step a test sees the state the window
  // would be left in.
  void ShowEditingToolbars(bool visible) override { ToolbarsVisible = visible; }
  void SetTrayMode(bool on) override { TrayMode = on; }
  // Both start false, so a true value proves the workspace asked for it, and a false one after
  // destruction proves it was asked to undo it.
  bool ToolbarsVisible = false;
  bool TrayMode = false;
};

// Reads the named field of the table's current record as text, so a check reads whichever record
// the table is positioned on at that moment. The field must exist, because the lookup result is
// dereferenced without a test.
QString Field(const udb::TUdbTable& table, const char* name) { return FieldText(*table.FieldByName(name)); }

class ProjectTest : public ::testing::Test {
protected:
  // Each test gets a fresh journal file. The actions object is bound to that file's user and
  // options before any workspace exists, and message boxes are routed to a hook so that they
  // record their text instead of blocking.
  void SetUp() override {
    FilePath = Journal.OpenNewJournal();
    ASSERT_FALSE(FilePath.isEmpty());
    Actions = std::make_unique<TdmWPActions>(Journal.User.get(), Journal.Options.get());
    // The hook reads Answer when each box is raised, not when it is installed, so a test can
    // change Answer between two commands to steer the next question.
    SetMessageHook([this](TMessageKind, const QString& text) {
      Messages << text;
      return Answer;
    });
  }
  // The form is destroyed before the actions because its destruction detaches itself from them,
  // which the destruction test observes. The hook is removed last, so boxes raised while the form
  // dies are still answered.
  void TearDown() override {
    Form.reset();
    Actions.reset();
    SetMessageHook(nullptr);
  }

  // Options are read when the workspace is built, so tests set them before calling this. After a
  // form has been destroyed, the journal must be reopened before building another.
  void Open() { Form = std::make_unique<TfrmProject>(&Host, nullptr); }
  TdmUser& User() { return *Journal.User; }
  TdmOptions& Options() { return *Journal.Options; }
  // Selecting a date through the month calendar takes the same path as a user's click. A real date
  // change saves the current entry and loads the chosen day's entry.
  void Choose(const QDate& date) { Form->qkMultiMonths1->SetDate(date); }
  void Type(const QString& text) { Form->txtJournal->InsertText(text); }
  QString EntryText() const { return Form->txtJournal->PlainText(); }
  // Moves the caret without selecting anything. The bookmark and topic commands act on whatever
  // lies under this position.
  void PlaceCaret(int position) {
    QTextCursor cursor = Form->txtJournal->TextEdit()->textCursor();
    cursor.setPosition(position);
    Form->txtJournal->TextEdit()->setTextCursor(cursor);
  }
  // Both helpers return the tree's data model, whose IndexOfKey finds a node by the record's Id.
  TDataSetTreeModel& Collections() const { return *Form->tlstCollections->DataModel(); }
  TDataSetTreeModel& History() const { return *Form->tlstHistory->DataModel(); }
  // Makes the node current so that the next collection command acts on it. An ASSERT inside a void
  // helper only returns from the helper, so the calling test goes on after a failure here.
  void FocusCollection(const QString& id) {
    const QModelIndex index = Collections().IndexOfKey(id);
    ASSERT_TRUE(index.isValid()) << id.toStdString();
    Form->tlstCollections->setCurrentIndex(index);
  }
  // Clicks the tree node shown at `index`; the form must be shown.
  static void Click(QTreeView* tree, const QModelIndex& index) {
    // Scrolling first keeps the node's visual rectangle inside the viewport; a node scrolled out
    // of view would give a point the click cannot hit.
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
  }
  // A day of today's month other than today: `n` for n in 8..22, shifted when
  // it is today. Days in that range appear once on the month's grid.
  static QDate DayOfThisMonth(int n) {
    // For example, when today is the 10th, DayOfThisMonth(10) gives the 11th. Since n is at most
    // 22, the shifted day is at most 23, which exists in every month.
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), n == today.day() ? n + 1 : n);
  }

  // Members are destroyed in reverse order, so Form goes before Host, which it points to, even if
  // TearDown were skipped.
  testsupport::TJournalFixture Journal;
  QString FilePath;
  std::unique_ptr<TdmWPActions> Actions;
  TRecordingHost Host;
  std::unique_ptr<TfrmProject> Form;
  // Every message box text is collected in order, and each box gets Answer back. Answer defaults
  // to yes.
  QStringList Messages;
  bool Answer = true;
};

// ---- Entries and the history tree -------------------------------------------

TEST_F(ProjectTest, EntryIsSavedWhenTheDateChangesAndReloadsWithItsBookmarks) {
  // The form is shown so that the later mouse click on the history tree lands on a painted node.
  Open();
  Form->show();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(User().CurrentDate(), today);
  EXPECT_EQ(Form->pnlJournal->Caption(), TdmUser::ShortDateText(today));
  EXPECT_FALSE(User().Modified()) << "creating the workspace is no edit";

  // The bookmark "Mood" spans characters 0 to 10 of the typed text, and it is the only topic name
  // expected after reloading.
  Type(QStringLiteral("Dear diary, a fine day."));
  ASSERT_TRUE(Form->txtJournal->AddBookmark(QStringLiteral("Mood"), 0, 10));
  EXPECT_TRUE(User().Modified());

  // Tomorrow, through the date edit and Enter.
  const QDate tomorrow = today.addDays(1);
  // The new date is committed with Enter, as a user would do it. Both the calendar and the user's
  // current date must then follow it.
  Form->txtDate->setDate(tomorrow);
  QTest::keyClick(Form->txtDate, Qt::Key_Enter);
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), tomorrow);
  EXPECT_EQ(User().CurrentDate(), tomorrow);
  EXPECT_EQ(Form->pnlJournal->Caption(), TdmUser::ShortDateText(tomorrow));
  // Tomorrow has no entry, so the editor is empty, nothing counts as modified, and the topic box
  // holds no names.
  EXPECT_EQ(EntryText(), QString());
  EXPECT_FALSE(User().Modified());
  EXPECT_EQ(Form->txtTopic->count(), 0);

  // The saved day shows as year, month and day nodes of a journal entry.
  const QModelIndex year = History().index(0, 0);
  ASSERT_TRUE(year.isValid());
  EXPECT_EQ(year.data().toString(), QString::number(today.year()));
  const QModelIndex month = History().index(0, 0, year);
  EXPECT_EQ(month.data().toString(), TdmUser::MonthName(today.month()));
  const QModelIndex day = History().index(0, 0, month);
  EXPECT_EQ(day.data().toString(), TdmUser::DayText(today.day()));
  // Type holds kind flags. A day with only a journal entry carries exactly KindJournal.
  EXPECT_EQ(History().ValueAt(day, "Type").toInt(), TdmUser::KindJournal);
  EXPECT_FALSE(day.data(Qt::DecorationRole).value<QIcon>().isNull());

  // Back, by clicking the day node.
  Click(Form->tlstHistory, day);
  // Clicking the day node goes back to that date and loads the entry and its bookmark from the
  // file. The topic box lists the name but leaves its edit text empty.
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), today);
  EXPECT_EQ(Form->txtDate->date(), today);
  EXPECT_EQ(EntryText(), QStringLiteral("Dear diary, a fine day."));
  EXPECT_EQ(Form->TopicNames(), QStringList{QStringLiteral("Mood")});
  ASSERT_EQ(Form->txtTopic->count(), 1);
  EXPECT_EQ(Form->txtTopic->itemText(0), QStringLiteral("Mood"));
  EXPECT_TRUE(Form->txtTopic->currentText().isEmpty());
  EXPECT_FALSE(User().Modified());
  // The tree shows its focus because the current date has a node.
  EXPECT_TRUE(Form->tlstHistory->FocusShown());
}

TEST_F(ProjectTest, DayWithoutHistoryHidesTheTreeFocus) {
  Open();
  Type(QStringLiteral("entry"));
  const QDate today = QDate::currentDate();
  Choose(today.addDays(3));  // saves today's entry: today has a day node now
  Choose(today);
  EXPECT_TRUE(Form->tlstHistory->FocusShown());
  // Five days ahead has no node, so the tree hides its focus instead of leaving the old day
  // highlighted.
  Choose(today.addDays(5));
  EXPECT_FALSE(Form->tlstHistory->FocusShown());
}

TEST_F(ProjectTest, RevertRestoresTheSavedEntry) {
  Open();
  Type(QStringLiteral("kept"));
  // The explicit save sets the point that revert returns to. The text typed afterwards is the
  // unsaved part that must be dropped.
  Form->SaveJournal();
  EXPECT_FALSE(User().Modified());
  Type(QStringLiteral(" and dropped"));
  ASSERT_TRUE(User().Modified());
  Form->RevertJournal();
  EXPECT_EQ(EntryText(), QStringLiteral("kept"));
  EXPECT_FALSE(User().Modified());
}

TEST_F(ProjectTest, TopicBoxJumpsToTheChosenBookmark) {
  Open();
  // "Morning walk. " takes 14 characters, so the range 14 to 27 covers exactly the 13 characters
  // of "Evening read.".
  Type(QStringLiteral("Morning walk. Evening read."));
  Form->txtJournal->AddBookmark(QStringLiteral("Evening"), 14, 27);
  // The bookmark was added straight to the editor, so the list is refreshed before the topic box
  // can offer it.
  Form->RefreshTopicList();
  PlaceCaret(0);

  // A name that matches no bookmark leaves the caret where it was, with no selection.
  Form->txtTopic->setEditText(QStringLiteral("Nowhere"));
  QTest::keyClick(Form->txtTopic->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(Form->txtJournal->TextEdit()->textCursor().hasSelection());

  // Return on a known name selects that bookmark's range, which is checked against the expected
  // text.
  Form->txtTopic->setEditText(QStringLiteral("Evening"));
  QTest::keyClick(Form->txtTopic->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Form->txtJournal->TextEdit()->textCursor().selectedText(), QStringLiteral("Evening read."));
}

// ---- Templates ---------------------------------------------------------------

TEST_F(ProjectTest, SavedTemplateIsAppliedOnAnotherDateAndSavedThere) {
  Open();
  udb::TUdbTable& templates = User().tblTemplates;
  Type(QStringLiteral("What went well today?"));
  // No template row is highlighted yet, so saving asks nothing. It adds one record named "New
  // Template" and opens an editor on its name.
  Form->actSaveTemplate->trigger();
  EXPECT_TRUE(Messages.isEmpty()) << "no template was highlighted";
  ASSERT_EQ(templates.RecordCount(), 1);
  EXPECT_EQ(Field(templates, "Name"), QStringLiteral("New Template"));
  EXPECT_NE(Form->gridTemplates->indexWidget(Form->gridTemplates->currentIndex()), nullptr)
      << "the new template's name is being edited";

  // Two days back has no entry, which the next assertion checks before the template is applied.
  const QDate other = QDate::currentDate().addDays(-2);
  Choose(other);
  ASSERT_EQ(EntryText(), QString());
  // The entry is empty, so there is nothing to overwrite and no question is raised.
  Form->actApplyTemplate->trigger();
  EXPECT_TRUE(Messages.isEmpty()) << "an empty day has nothing to overwrite";
  EXPECT_EQ(EntryText(), QStringLiteral("What went well today?"));
  EXPECT_TRUE(User().Modified()) << "applying a template is an edit of the entry";

  // Leaving and coming back reloads the day from the file. This shows the applied text was saved
  // by the date change.
  Choose(other.addDays(-1));
  Choose(other);
  EXPECT_EQ(EntryText(), QStringLiteral("What went well today?"));
}

TEST_F(ProjectTest, ApplyTemplateAnsweredNoKeepsTheEntry) {
  Open();
  Type(QStringLiteral("template text"));
  Form->actSaveTemplate->trigger();
  // The editor is cleared so that the entry differs from the template text. The entry is also
  // non-empty, so applying the template has to ask first.
  Form->txtJournal->Clear();
  Type(QStringLiteral("my own words"));
  // Answering no to the overwrite question must leave the user's own words in place.
  Answer = false;
  Form->actApplyTemplate->trigger();
  EXPECT_EQ(EntryText(), QStringLiteral("my own words"));
}

TEST_F(ProjectTest, SaveTemplateWithoutHighlightedTemplateAndEmptyEntryCreatesNothing) {
  Open();
  // The entry is empty and no template is highlighted, so no record is made and no question is
  // asked.
  Form->actSaveTemplate->trigger();
  EXPECT_EQ(User().tblTemplates.RecordCount(), 0);
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(ProjectTest, SaveTemplateOverHighlightedTemplateReplacesOnYesAndAddsOnNo) {
  Open();
  udb::TUdbTable& templates = User().tblTemplates;
  Type(QStringLiteral("first"));
  Form->actSaveTemplate->trigger();
  // After a save, the grid's current cell holds a line edit for the new template's name. The test
  // types the name into it.
  auto* nameEditor = qobject_cast<QLineEdit*>(Form->gridTemplates->indexWidget(Form->gridTemplates->currentIndex()));
  ASSERT_NE(nameEditor, nullptr);
  nameEditor->setText(QStringLiteral("Gratitude"));
  Form->SaveJournal();  // finishes the name edit
  EXPECT_EQ(Field(templates, "Name"), QStringLiteral("Gratitude"));

  Form->txtJournal->Clear();
  Type(QStringLiteral("second"));
  Answer = true;
  // "Gratitude" is now the highlighted row, so saving asks whether to replace it. Yes overwrites
  // its text, and the count stays at 1.
  Form->actSaveTemplate->trigger();
  EXPECT_EQ(Messages, QStringList{kReplaceTemplate});
  ASSERT_EQ(templates.RecordCount(), 1);

  // No makes a separate template, giving 2 records.
  Answer = false;
  Form->txtJournal->Clear();
  Type(QStringLiteral("third"));
  Form->actSaveTemplate->trigger();
  EXPECT_EQ(templates.RecordCount(), 2);

  // "Gratitude" holds "second" now.
  const QAbstractItemModel* rows = Form->gridTemplates->model();
  // Searches column 0 from row 0 for the display text. Exactly one match shows that the third save
  // did not overwrite "Gratitude".
  const QModelIndexList gratitude = rows->match(rows->index(0, 0), Qt::DisplayRole, QStringLiteral("Gratitude"));
  ASSERT_EQ(gratitude.size(), 1);
  Form->gridTemplates->setCurrentIndex(gratitude.first());
  Answer = true;
  // Yes answers any overwrite question. The applied text proves that the replacing save stored
  // "second".
  Form->actApplyTemplate->trigger();
  EXPECT_EQ(EntryText(), QStringLiteral("second"));

  Messages.clear();
  // Answer is still yes, so the delete question is confirmed and one record goes.
  Form->actDeleteTemplate->trigger();
  EXPECT_EQ(Messages, QStringList{"Really delete the selected template?"});
  EXPECT_EQ(templates.RecordCount(), 1);
}

// ---- Collections -------------------------------------------------------------

TEST_F(ProjectTest, CollectionsDrawersAndMarkersFollowTheFocusedNode) {
  Open();
  udb::TUdbTable& collections = User().tblCollections;
  // "Intro line. " is 12 characters, so the range 12 to 30 covers exactly "Grateful for rain." (18
  // characters).
  Type(QStringLiteral("Intro line. Grateful for rain."));
  ASSERT_TRUE(Form->txtJournal->AddBookmark(QStringLiteral("Gratitude"), 12, 30));

  // LastNewId holds the Id of the record created last. A new collection sits at Level 0 with its
  // name editor open.
  Form->actNewCollection->trigger();
  const QString collection = User().LastNewId;
  EXPECT_EQ(Field(collections, "Name"), QStringLiteral("New Collection"));
  EXPECT_EQ(collections.FieldByName("Level")->AsInteger(), 0);
  EXPECT_NE(Form->tlstCollections->indexWidget(Collections().IndexOfKey(collection)), nullptr)
      << "the new collection's name is being edited";

  // A marker needs a drawer.
  Form->actAddTopic->trigger();
  EXPECT_EQ(Messages, QStringList{kSelectDrawer});

  // With the collection focused, the new drawer is made its child.
  Form->actNewShelf->trigger();
  const QString drawer = User().LastNewId;
  EXPECT_EQ(Field(collections, "ParentId"), collection);
  EXPECT_EQ(Field(collections, "Name"), QStringLiteral("New Drawer"));

  // With the drawer focused, the next drawer is its sibling.
  FocusCollection(drawer);
  Form->actNewShelf->trigger();
  EXPECT_EQ(Field(collections, "ParentId"), collection);
  EXPECT_EQ(collections.FieldByName("Level")->AsInteger(), 1);
  EXPECT_EQ(Collections().rowCount(Collections().IndexOfKey(collection)), 2);

  // The caret outside any bookmark adds nothing.
  FocusCollection(drawer);
  Messages.clear();
  PlaceCaret(3);
  Form->actAddTopic->trigger();
  EXPECT_EQ(Messages, QStringList{kPlaceCursor});
  EXPECT_EQ(collections.RecordCount(), 3);

  FocusCollection(drawer);
  // Position 15 lies inside the bookmark at 12 to 30, so a marker is added as the fourth record.
  PlaceCaret(15);
  Form->actAddTopic->trigger();
  const QString marker = User().LastNewId;
  ASSERT_EQ(collections.RecordCount(), 4);
  // Locate moves the table onto the marker's record, so the field reads that follow describe it
  // and not some other current record.
  ASSERT_TRUE(collections.Locate("Id", {base::TVariant(marker.toStdString())}, 0));
  EXPECT_EQ(Field(collections, "ParentId"), drawer);
  EXPECT_EQ(Field(collections, "Bookmark"), QStringLiteral("Gratitude"));
  // A marker's name is the bookmark name, a dash and the short date of the entry's day.
  EXPECT_EQ(Field(collections, "Name"),
            QStringLiteral("Gratitude - ") + TdmUser::ShortDateText(QDate::currentDate()));

  // A drawer cannot go into a marker.
  FocusCollection(marker);
  Messages.clear();
  Form->actNewShelf->trigger();
  EXPECT_EQ(Messages, QStringList{kSelectCollection});
  EXPECT_EQ(collections.RecordCount(), 4);
}

TEST_F(ProjectTest, MarkerClickJumpsToItsDateAndBookmark) {
  Open();
  Form->show();
  // The view command shows the collections panel, which the later click on a tree node needs.
  Actions->actViewCollections->trigger();
  ASSERT_TRUE(Form->pnlCollections->isVisible());
  Type(QStringLiteral("Intro line. Grateful for rain."));
  Form->txtJournal->AddBookmark(QStringLiteral("Gratitude"), 12, 30);
  Form->actNewCollection->trigger();
  Form->actNewShelf->trigger();
  // Position 20 lies inside the bookmark at 12 to 30. The drawer just made is focused, so the
  // marker goes into it.
  PlaceCaret(20);
  Form->actAddTopic->trigger();
  const QString marker = User().LastNewId;

  const QDate today = QDate::currentDate();
  // The test moves to an empty day four days back. Clicking the marker then returns to the
  // marker's date and selects the bookmarked text there.
  Choose(today.addDays(-4));
  ASSERT_EQ(EntryText(), QString());

  Click(Form->tlstCollections, Collections().IndexOfKey(marker));
  EXPECT_EQ(User().CurrentDate(), today);
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), today);
  EXPECT_EQ(Form->txtJournal->TextEdit()->textCursor().selectedText(), QStringLiteral("Grateful for rain."));
}

TEST_F(ProjectTest, DeleteRemovesTheFocusedNodeWithEverythingBelowItWhenConfirmed) {
  Open();
  Form->actNewCollection->trigger();
  const QString kept = User().LastNewId;
  Form->actNewCollection->trigger();
  const QString doomed = User().LastNewId;
  // The second collection is focused after being made, so both drawers land under it, making 4
  // records.
  Form->actNewShelf->trigger();
  Form->actNewShelf->trigger();
  ASSERT_EQ(User().tblCollections.RecordCount(), 4);

  FocusCollection(doomed);
  // Answering no leaves every record in place, while the question text is still recorded.
  Answer = false;
  Form->actDeleteCollectionItem->trigger();
  EXPECT_EQ(Messages, QStringList{"Really delete the selected item?"});
  EXPECT_EQ(User().tblCollections.RecordCount(), 4);

  FocusCollection(doomed);
  Answer = true;
  // Yes removes the collection together with its two drawers, so 4 records become 1. Only the kept
  // collection stays at the top level.
  Form->actDeleteCollectionItem->trigger();
  EXPECT_EQ(User().tblCollections.RecordCount(), 1);
  EXPECT_TRUE(Collections().IndexOfKey(kept).isValid());
  EXPECT_EQ(Collections().rowCount(), 1);
}

TEST_F(ProjectTest, PanelCommandsCarryTheirCaptionsAndHints) {
  Open();
  struct TCase {
    // A pointer to member lets one loop read each action from the form.
    QAction* TfrmProject::*Action;
    const char* Caption;
    const char* Hint;
  };
  const TCase cases[] = {
      {&TfrmProject::actNewCollection, "New Collection", "Create a new collection"},
      {&TfrmProject::actNewShelf, "New Shelf", "Add a new drawer"},
      {&TfrmProject::actAddTopic, "Add selected topic", "Add the selected topic to the current drawer"},
      {&TfrmProject::actDeleteCollectionItem, "Delete", "Delete the selected collection item"},
      {&TfrmProject::actSaveTemplate, "Save Template", "Save the current journal as a template"},
      {&TfrmProject::actApplyTemplate, "Apply Template", "Apply the selected template"},
      {&TfrmProject::actDeleteTemplate, "Delete Template", "Delete the selected template"},
  };
  for (const TCase& c : cases) {
    // Each failure is labelled with the caption of the case that produced it.
    SCOPED_TRACE(c.Caption);
    QAction* action = Form.get()->*c.Action;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.Hint));
  }
  // The toolbar button for an action shows that action's hint as its tooltip.
  EXPECT_EQ(Form->tbrCollections->widgetForAction(Form->actNewShelf)->toolTip(), QStringLiteral("Add a new drawer"));
  EXPECT_EQ(Form->pctlCollections->tabText(0), QStringLiteral("Collections"));
  EXPECT_EQ(Form->pctlCollections->tabText(1), QStringLiteral("Templates"));
  EXPECT_EQ(Form->tlstCollections->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Collection"));
  EXPECT_EQ(Form->gridTemplates->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Template"));
  EXPECT_EQ(Form->tlstHistory->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("History"));
  EXPECT_EQ(Form->pnlDateSelector->Caption(), QStringLiteral("Date Selection"));
}

// ---- Automatic page choice ---------------------------------------------------

TEST_F(ProjectTest, AutoSelectTabChoosesThePageByTheDaysHistoryType) {
  const QDate today = QDate::currentDate();
  const QDate appointment = today.addDays(1), entry = today.addDays(2), both = today.addDays(3),
              nothing = today.addDays(4);
  // Days are marked in the history before the form opens. The "both" day gets both flags through
  // two calls.
  User().MarkDay(TdmUser::KindAppointment, appointment);
  User().MarkDay(TdmUser::KindJournal, entry);
  User().MarkDay(TdmUser::KindAppointment, both);
  User().MarkDay(TdmUser::KindJournal, both);
  Options().SetAutoSelectTab(true);
  Open();

  struct TCase {
    const char* Name;
    QDate Date;
    QWidget* TfrmProject::*Start;
    QWidget* TfrmProject::*Expected;
  };
  const TCase cases[] = {
      {"appointment day shows the planner", appointment, &TfrmProject::tsJournal, &TfrmProject::tsPlans},
      {"entry day shows the journal", entry, &TfrmProject::tsPlans, &TfrmProject::tsJournal},
      {"entry day from the goals", entry, &TfrmProject::tsGoals, &TfrmProject::tsJournal},
      {"both keep the planner", both, &TfrmProject::tsPlans, &TfrmProject::tsPlans},
      {"both keep the journal", both, &TfrmProject::tsJournal, &TfrmProject::tsJournal},
      {"no history keeps the page", nothing, &TfrmProject::tsPlans, &TfrmProject::tsPlans},
  };
  // Appointment-only days switch to the planner and journal-only days switch to the journal. Days
  // with both kinds or no history keep whatever page was showing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The test returns to today first, so choosing the case's date is always a real change, even
    // when two cases in a row use the same date.
    Choose(today);
    Form->pctlMain->setCurrentWidget(Form.get()->*c.Start);
    Choose(c.Date);
    EXPECT_EQ(Form->pctlMain->currentWidget(), Form.get()->*c.Expected);
  }

  // The option is turned off after the form exists and still takes effect, so it is read at each
  // date change, not only at creation.
  Options().SetAutoSelectTab(false);
  Choose(today);
  Form->pctlMain->setCurrentWidget(Form->tsJournal);
  Choose(appointment);
  EXPECT_EQ(Form->pctlMain->currentWidget(), Form->tsJournal) << "option off";
}

TEST_F(ProjectTest, DraggingOverDaysSwitchesThePageOnlyOnRelease) {
  // Days 10 and 16 lie in the 8 to 22 range, so each has a single cell on the month grid to press
  // or release on.
  const QDate first = DayOfThisMonth(10), last = DayOfThisMonth(16);
  User().MarkDay(TdmUser::KindAppointment, first);
  User().MarkDay(TdmUser::KindAppointment, last);
  Options().SetAutoSelectTab(true);
  Open();
  // The window is sized and shown, and the test waits until it is exposed, so the grid has laid
  // out its day cells.
  Form->resize(1000, 700);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));

  QWidget* grid = Form->qkMultiMonths1->DayGrid();
  const auto cellOf = [this](const QDate& date) {
    // A day that is not drawn gives an empty rectangle. It is turned into (-1,-1) so the
    // assertions below fail instead of pressing at the grid's corner.
    const QRect cell = Form->qkMultiMonths1->DayRect(cal::QDateToDay(date));
    return cell.isEmpty() ? QPoint(-1, -1) : cell.center();
  };
  const QPoint from = cellOf(first), to = cellOf(last);
  ASSERT_NE(from, QPoint(-1, -1));
  ASSERT_NE(to, QPoint(-1, -1));

  QTest::mousePress(grid, Qt::LeftButton, {}, from);
  EXPECT_TRUE(Form->CalendarMouseSelecting());
  // The move event is built by hand so that it carries the left button as held, as a drag does.
  QMouseEvent drag(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid, &drag);
  // The current date follows the drag to the last day, yet the page only changes on release. The
  // last day has an appointment, so release switches to the planner.
  EXPECT_EQ(User().CurrentDate(), last);
  EXPECT_EQ(Form->pctlMain->currentWidget(), Form->tsJournal) << "no switch while the button is down";

  QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
  EXPECT_FALSE(Form->CalendarMouseSelecting());
  EXPECT_EQ(Form->pctlMain->currentWidget(), Form->tsPlans);
}

// ---- Pages -------------------------------------------------------------------

TEST_F(ProjectTest, PageSwitchSetsCaptionToolbarsAndEditorCommands) {
  Open();
  struct TCase {
    QWidget* TfrmProject::*Page;
    const char* Caption;
    bool Journal;
  };
  const TCase cases[] = {
      {&TfrmProject::tsPlans, "Personal Planner", false},
      {&TfrmProject::tsJournal, "Personal Journal", true},
      {&TfrmProject::tsGoals, "Personal Goals", false},
  };
  // The journal page shows first, and its caption and the editing toolbars are set at creation.
  EXPECT_EQ(Form->pnlWorkspace->Caption(), QStringLiteral("Personal Journal"));
  EXPECT_TRUE(Host.ToolbarsVisible);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    Form->pctlMain->setCurrentWidget(Form.get()->*c.Page);
    EXPECT_EQ(Form->pnlWorkspace->Caption(), QString::fromUtf8(c.Caption));
    // The editing toolbars stay (their commands disabled) so the pages do
    // not jump up and down when the user switches between them.
    EXPECT_TRUE(Host.ToolbarsVisible);
    // The journal editor is attached to the actions only on the journal page. Printing stays
    // enabled on every page.
    EXPECT_EQ(Actions->Editor() == Form->txtJournal, c.Journal);
    EXPECT_EQ(Actions->EditorActionsEnabled(), c.Journal);
    EXPECT_EQ(Actions->actFormatFont->isEnabled(), c.Journal);
    EXPECT_TRUE(Actions->actFilePrint->isEnabled());
  }
  // Tab order is journal, planner, goals. The ampersand marks each tab's mnemonic letter.
  EXPECT_EQ(Form->pctlMain->tabText(0), QStringLiteral("&Journal"));
  EXPECT_EQ(Form->pctlMain->tabText(1), QStringLiteral("&Planner"));
  EXPECT_EQ(Form->pctlMain->tabText(2), QStringLiteral("&Goals"));
}

TEST_F(ProjectTest, DestructionSavesTheEntryAndLeavesNothingBehind) {
  // With the tray option on, the workspace asks the host for tray mode at creation and asks it off
  // when destroyed.
  Options().SetMinToTray(true);
  Open();
  // The workspace registers itself with the user and hands its spell checker and thesaurus to the
  // actions, and the highlighter hangs off the journal document.
  EXPECT_EQ(User().Workspace(), Form.get());
  EXPECT_TRUE(Host.TrayMode);
  EXPECT_EQ(Actions->SpellChecker(), Form->SpellChecker());
  EXPECT_EQ(Actions->Thesaurus(), Form->Thesaurus());
  EXPECT_EQ(Form->txtJournal->Document()->findChild<TSpellHighlighter*>(), Form->SpellHighlighter());
  Type(QStringLiteral("last words"));

  // Destroying the form saves the entry and closes the journal. It also hides the toolbars, leaves
  // tray mode, and clears the editor, spell checker and thesaurus from the actions.
  Form.reset();
  EXPECT_EQ(User().Workspace(), nullptr);
  EXPECT_FALSE(Journal.Main->IsJournalOpen());
  EXPECT_FALSE(Host.ToolbarsVisible);
  EXPECT_FALSE(Host.TrayMode);
  EXPECT_EQ(Actions->Editor(), nullptr);
  EXPECT_EQ(Actions->SpellChecker(), nullptr);
  EXPECT_EQ(Actions->Thesaurus(), nullptr);
  EXPECT_FALSE(Actions->EditorActionsEnabled());

  // The entry reached the file.
  ASSERT_TRUE(Journal.Main->OpenJournal(FilePath));
  Open();
  EXPECT_EQ(EntryText(), QStringLiteral("last words"));
}

// ---- Planner -----------------------------------------------------------------

// Beside the entry, the day's appointments and the goals due; a double-click
// opens the editor, and what is saved there reaches the planner too.
TEST_F(ProjectTest, DayAtAGlanceListsTheDayAndOpensTheEditors) {
  const QDate today = QDate::currentDate();
  Open();
  Form->resize(1100, 900);
  Form->show();
  QApplication::processEvents();
  cal::TqkDayViewControl* view = Form->qkDayViewControl1;
  const base::TDateTime day = cal::QDateToDay(today);
  // Times are fractions of a day, so 14/24.0 is 14:00. This appointment is made before the 9:00
  // one, so the later order check shows sorting by time, not by creation.
  ASSERT_NE(view->Appointments()->CreateAppointment(cal::TimeText(14 / 24.0), cal::TimeText(15 / 24.0), day, day,
                                                    QStringLiteral("Design review"), QString(), false, false, false,
                                                    -1, false, false),
            nullptr);
  ASSERT_NE(view->Appointments()->CreateAppointment(cal::TimeText(9 / 24.0), cal::TimeText(10 / 24.0), day, day,
                                                    QStringLiteral("Dentist"), QString(), false, false, false, -1,
                                                    false, false),
            nullptr);
  {
    // A separate planner on the same user adds one goal three days overdue and one 30 days ahead.
    // The block ends its lifetime before the list is read.
    TJournalPlanner goals(User(), cal::TqkServices{});
    ASSERT_NE(goals.Tasks().CreateTask(QStringLiteral("File taxes"), QString(), 0, day - 3, false), nullptr);
    ASSERT_NE(goals.Tasks().CreateTask(QStringLiteral("Someday"), QString(), 0, day + 30, false), nullptr);
  }

  auto* glance = Form->findChild<TDayAtAGlance*>();
  ASSERT_NE(glance, nullptr);
  // Switching to the planner first makes the return to the journal page a real page change.
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  Form->pctlMain->setCurrentWidget(Form->tsJournal);  // the page shows the planner as it is now
  QStringList rows;
  for (int i = 0; i < glance->List()->count(); ++i) rows << glance->List()->item(i)->text();
  // Five rows: two headings, two appointments and one goal. "Someday" is 30 days away, so it is
  // not due today.
  ASSERT_EQ(rows.size(), 5) << rows.join('|').toStdString();
  EXPECT_EQ(rows[0], QStringLiteral("Appointments"));
  EXPECT_TRUE(rows[1].endsWith(QStringLiteral("  Dentist"))) << rows[1].toStdString();  // in time order
  EXPECT_TRUE(rows[2].endsWith(QStringLiteral("  Design review"))) << rows[2].toStdString();
  EXPECT_EQ(rows[3], QStringLiteral("Goals due"));
  EXPECT_TRUE(rows[4].startsWith(QStringLiteral("File taxes (due "))) << rows[4].toStdString();
  EXPECT_EQ(glance->List()->item(4)->foreground().color(), QColor(Qt::red)) << "overdue";

  // The driver runs its step on the next modal dialog. Here the step rewrites the subject and
  // presses OK, and Pending() of 0 shows that the step ran.
  cal::test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->edtSubject->selectAll();
    QTest::keyClicks(editor->edtSubject, QStringLiteral("Dentist, Dr. Kim"));
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  });
  // Row 1 is the 9:00 appointment. After the editor closes, both the list and the planner's
  // appointments carry the new subject.
  EXPECT_TRUE(glance->OpenRow(1));
  ASSERT_EQ(driver.Pending(), 0);
  EXPECT_TRUE(glance->List()->item(1)->text().endsWith(QStringLiteral("  Dentist, Dr. Kim")));
  bool shown = false;
  for (int i = 0; i < view->Appointments()->Count(); ++i)
    shown = shown || view->Appointments()->Appointment(i)->Subject() == QStringLiteral("Dentist, Dr. Kim");
  EXPECT_TRUE(shown) << "the planner was loaded again";

  // Another day: nothing there, said so.
  Form->qkMultiMonths1->SetDate(today.addDays(1));
  QApplication::processEvents();
  rows.clear();
  for (int i = 0; i < glance->List()->count(); ++i) rows << glance->List()->item(i)->text();
  EXPECT_EQ(rows, (QStringList{"Appointments", "No appointments", "Goals due", "No goals due"}));
  EXPECT_FALSE(glance->OpenRow(1));

  // A later day with a goal due: that goal only (the overdue one belongs to
  // today's list).
  Form->qkMultiMonths1->SetDate(today.addDays(30));
  QApplication::processEvents();
  rows.clear();
  for (int i = 0; i < glance->List()->count(); ++i) rows << glance->List()->item(i)->text();
  ASSERT_EQ(rows.size(), 4) << rows.join('|').toStdString();
  EXPECT_EQ(rows[2], QStringLiteral("Goals due"));
  EXPECT_EQ(rows[3], QStringLiteral("Someday"));
}

TEST_F(ProjectTest, PlannerAppointmentIsStoredMarkedAndDrawnAfterReopening) {
  const QDate today = QDate::currentDate();
  Open();
  Form->resize(1100, 1400);
  Form->show();
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  QApplication::processEvents();
  cal::TqkDayViewControl* view = Form->qkDayViewControl1;
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->ShowResourceName());
  EXPECT_EQ(view->ShownRange().First, cal::QDateToDay(today));
  // The planner is scrolled so that 8:00, which is 8*60 minutes, is near the top and the 9:00 row
  // lies on screen.
  view->ScrollToTime(8 * 60);
  cal::TqkDayViewGrid* grid = view->DrivingGrid();
  const QRect column = grid->DayRect(0);
  // Row 36 is the 9:00 row: the appointment created there starts at 9/24 of a day, which is 36
  // rows of 15 minutes. The 4 pixels keep the point inside the row, not on its border.
  const QPoint nine(column.center().x(), grid->RowTop(36) + 4);

  cal::test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->edtSubject->selectAll();
    QTest::keyClicks(editor->edtSubject, QStringLiteral("Dentist"));
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  });
  // Double-clicking an empty slot opens the appointment editor, and the driver's step names the
  // appointment and confirms it.
  QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, nine);
  ASSERT_EQ(driver.Pending(), 0);
  ASSERT_EQ(view->Appointments()->Count(), 1);
  EXPECT_EQ(view->Appointments()->Appointment(0)->Subject(), QStringLiteral("Dentist"));

  // The record is in "events", and the day is marked as a day with an
  // appointment in the history.
  udb::TUdbTable& events = User().tblEvents;
  bool found = false;
  // Every event record is scanned for the subject. Its stored start time must be the text for
  // 9:00.
  for (events.First(); !events.Eof(); events.Next()) {
    if (Field(events, "Subject") == QStringLiteral("Dentist")) {
      found = true;
      EXPECT_EQ(Field(events, "StartTime"), cal::TimeText(9 / 24.0));
    }
  }
  EXPECT_TRUE(found);
  udb::TUdbTable& history = User().tblHistory;
  int type = 0;
  // Day nodes sit at Level 2 of the history, below year and month. Type is a set of flags, so the
  // check masks out the appointment bit whatever else is set.
  for (history.First(); !history.Eof(); history.Next()) {
    if (history.FieldByName("Level")->AsInteger() == 2 &&
        cal::DayToQDate(history.FieldByName("JournalDate")->AsDateTime()) == today)
      type = history.FieldByName("Type")->AsInteger();
  }
  EXPECT_TRUE(type & TdmUser::KindAppointment) << "history Type " << type;

  // Closed and opened again: still drawn at 9:00.
  Form.reset();
  ASSERT_TRUE(Journal.Main->OpenJournal(FilePath));
  Open();
  Form->resize(1100, 1400);
  Form->show();
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  QApplication::processEvents();
  view = Form->qkDayViewControl1;
  view->ScrollToTime(8 * 60);
  grid = view->DrivingGrid();
  ASSERT_EQ(view->Appointments()->Count(), 1);
  cal::TqkAppointment* dentist = view->Appointments()->Appointment(0);
  EXPECT_EQ(dentist->Subject(), QStringLiteral("Dentist"));
  const auto items = grid->ItemsOf(dentist);
  ASSERT_EQ(items.size(), 1u);
  // The appointment's drawn item starts 2 pixels below the top of the 9:00 row.
  EXPECT_EQ(grid->ScreenRect(*items.front()).top(), grid->RowTop(36) + 2);
}

TEST_F(ProjectTest, PlannerDateFollowsTheCalendarAndBack) {
  Open();
  // Day 12 is shifted off today, so choosing it is a real date change, and the day view starts at
  // that day.
  const QDate day = DayOfThisMonth(12);
  Choose(day);
  EXPECT_EQ(Form->qkDayViewControl1->ShownRange().First, cal::QDateToDay(day));
  // A click on a day in the planner's week view moves the journal there.
  Form->qkDayViewControl1->SetViewKind(cal::vk7Days);
  // Qt numbers Monday as 1. On a Monday the next day is used, otherwise the day before, so other
  // is always a neighbour different from day.
  const QDate other = day.addDays(day.dayOfWeek() == 1 ? 1 : -1);
  // Setting the planner's date moves the calendar and the user's current date to it.
  Form->qkDayViewControl1->SetControlDate(cal::QDateToDay(other));
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), other);
  EXPECT_EQ(User().CurrentDate(), other);
}

// ---- Options -----------------------------------------------------------------

TEST_F(ProjectTest, OptionsAreAppliedAtCreationAndFollowedAfterwards) {
  // Every option is set before Open because they are applied when the workspace is built.
  Options().SetShowCollections(true);
  Options().SetDatePinned(false);
  Options().SetWordWrap(false);
  Options().SetHorizontalRuler(true);
  Options().SetUnitOfMeasure(QStringLiteral("Centimeters"));
  Options().SetFont(QStringLiteral("Courier New"));
  Options().SetFontSize(14);
  Options().SetFontColor(0x0000FF);  // red, as 0x00BBGGRR
  Open();

  EXPECT_TRUE(Actions->actViewCollections->isChecked());
  EXPECT_FALSE(Form->pnlCollections->isHidden());
  EXPECT_FALSE(Form->pnlDateSelector->Pinned());
  EXPECT_FALSE(Actions->actViewWordwrap->isChecked());
  EXPECT_TRUE(Actions->actViewRuler->isChecked());
  EXPECT_TRUE(Form->txtJournal->HorizontalRulerVisible());
  // The view type was not set, so the normal layout is checked, and live spelling is checked.
  EXPECT_TRUE(Actions->actViewNormal->isChecked());
  EXPECT_TRUE(Actions->actToolsLiveSpelling->isChecked());
  EXPECT_EQ(Form->txtJournal->Unit(), TMeasureUnit::Centimetres);
  EXPECT_EQ(Form->txtJournal->DefaultFont().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(Form->txtJournal->DefaultFont().pointSize(), 14);
  EXPECT_EQ(Form->txtJournal->CurrentCharFormat().foreground().color(), QColor(Qt::red));
  // Applying options at creation is not an edit of the entry.
  EXPECT_FALSE(User().Modified());

  // Changing the unit option after creation updates the editor at once.
  Options().SetUnitOfMeasure(QStringLiteral("Inches"));
  EXPECT_EQ(Form->txtJournal->Unit(), TMeasureUnit::Inches);

  // Saving stores the font at the caret and the pin.
  Form->txtJournal->SetFontSize(20);
  Form->pnlDateSelector->SetPinned(true);
  Form->SaveJournal();
  EXPECT_EQ(Options().FontSize(), 20);
  EXPECT_EQ(Options().FontColor(), 0x0000FF);
  EXPECT_EQ(Options().Font(), QStringLiteral("Courier New"));
  EXPECT_TRUE(Options().DatePinned());
}

TEST_F(ProjectTest, PrintLayoutOptionSwitchesTheEditorLayout) {
  // The "Print Layout" view type checks the print layout action instead of the normal one and puts
  // the editor in page layout.
  Options().SetViewType(QStringLiteral("Print Layout"));
  Open();
  EXPECT_TRUE(Actions->actViewPrintLayout->isChecked());
  EXPECT_FALSE(Actions->actViewNormal->isChecked());
  EXPECT_EQ(Form->txtJournal->ViewLayout(), TViewLayout::Page);
}

} // namespace
