// The workspace's search box on a real journal file: typing lists the
// matching days, choosing one opens it with the match selected, the
// shortcut, Escape and the empty answer.
#include "app/SearchPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

#include "app/DataViews.h"
#include "app/DateSelector.h"
#include "app/JournalSearch.h"
#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/WorkspaceHost.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "app/richtext/RichEditor.h"
#include "app/richtext/RtfWriter.h"

namespace {

class SearchPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Journal.OpenNewJournal().isEmpty());
    Actions = std::make_unique<TdmWPActions>(Journal.User.get(), Journal.Options.get());
    SetMessageHook([](TMessageKind, const QString&) { return true; });
    // Entries saved before the workspace opens, as an earlier session left them.
    Save(D1, QString::fromUtf8("Slow morning. Coffee at the Café Central, then the library."));
    Save(D2, QString::fromUtf8("Rain all day. Read by the window of the cafe on Rue Cler."));
    Save(D3, QStringLiteral("Garden work: planted tomatoes and basil."));
  }
  void TearDown() override {
    Form.reset();
    Actions.reset();
    SetMessageHook(nullptr);
  }

  void Save(const QDate& date, const QString& text) {
    TdmUser& user = *Journal.User;
    user.SetCurrentDate(date);
    QTextDocument document;
    document.setPlainText(text);
    if (user.tblJournals.IsEmpty())
      user.tblJournals.Append();
    else
      user.tblJournals.Edit();
    user.tblJournals.FieldByName("Text")->SetAsString(TRtfWriter::Write(document).toStdString());
    user.tblJournals.Post();
  }

  void Open() {
    Form = std::make_unique<TfrmProject>(&Host, nullptr);
    Form->resize(1000, 700);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_NE(Form->pnlSearch, nullptr);
  }
  TSearchPanel& Panel() { return *Form->pnlSearch; }
  // Types `text` into the box and waits out the debounce.
  void TypeQuery(const QString& text) {
    QTest::keyClicks(Panel().txtSearch, text);
    QTest::qWait(TSearchPanel::DebounceMs + 100);
  }
  QList<QDate> Listed() {
    QList<QDate> dates;
    for (int i = 0; i < Panel().lstSearchResults->count(); ++i)
      dates << Panel().lstSearchResults->item(i)->data(Qt::UserRole).toDate();
    return dates;
  }

  testsupport::TJournalFixture Journal;
  std::unique_ptr<TdmWPActions> Actions;
  testsupport::TQuietHost Host;
  std::unique_ptr<TfrmProject> Form;
  const QDate D1{2025, 4, 3}, D2{2025, 4, 9}, D3{2025, 5, 20};
};

TEST_F(SearchPanelTest, TypingListsTheMatchingDaysAndChoosingOneSelectsTheMatch) {
  Open();
  // Ctrl+Shift+F from the editor focuses the box.
  Form->txtJournal->TextEdit()->setFocus();
  QTest::keyClick(Form->txtJournal->TextEdit(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Panel().txtSearch->hasFocus());

  // No search runs before the typing pauses.
  QTest::keyClicks(Panel().txtSearch, QStringLiteral("caf"));
  EXPECT_EQ(Panel().lstSearchResults->count(), 0);
  QTest::qWait(TSearchPanel::DebounceMs + 100);
  EXPECT_EQ(Listed(), (QList<QDate>{D2, D1}));
  EXPECT_FALSE(Form->tlstHistory->isVisible()) << "the results take the tree's place";
  EXPECT_TRUE(Panel().lstSearchResults->isVisible());

  TypeQuery(QStringLiteral("e cent"));  // "cafe cent"
  ASSERT_EQ(Listed(), QList<QDate>{D1});
  EXPECT_TRUE(Panel().lstSearchResults->item(0)->toolTip().contains(QString::fromUtf8("Café Central")));

  // Choosing the day opens it on the Journal page with "Café" selected.
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  QListWidget* list = Panel().lstSearchResults;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(Journal.User->CurrentDate(), D1);
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), D1);
  EXPECT_EQ(Form->pctlMain->currentWidget(), Form->tsJournal);
  const QTextCursor cursor = Form->txtJournal->TextEdit()->textCursor();
  EXPECT_EQ(cursor.selectedText(), QString::fromUtf8("Café"));
  EXPECT_EQ(cursor.selectionStart(), Form->txtJournal->PlainText().indexOf(QString::fromUtf8("Café")));

  // Escape clears the box and brings the tree back.
  Panel().txtSearch->setFocus();
  QTest::keyClick(Panel().txtSearch, Qt::Key_Escape);
  EXPECT_TRUE(Panel().txtSearch->text().isEmpty());
  EXPECT_FALSE(Panel().lstSearchResults->isVisible());
  EXPECT_TRUE(Form->tlstHistory->isVisible());
}

TEST_F(SearchPanelTest, NoMatchSaysSoAndAnEntrySavedInTheWorkspaceIsFound) {
  Open();
  TypeQuery(QStringLiteral("zebra"));
  EXPECT_EQ(Panel().lstSearchResults->count(), 0);
  EXPECT_TRUE(Panel().lblSearchStatus->isVisible());
  EXPECT_EQ(Panel().lblSearchStatus->text(), QStringLiteral("No entries match"));

  // Today's entry, typed in the editor and saved by moving to another day.
  Form->txtJournal->InsertText(QStringLiteral("Saw a zebra at the zoo"));
  Form->qkMultiMonths1->SetDate(D3);
  Panel().txtSearch->clear();
  TypeQuery(QStringLiteral("zebra"));
  EXPECT_EQ(Listed(), QList<QDate>{QDate::currentDate()});
  EXPECT_EQ(Panel().lblSearchStatus->text(), QStringLiteral("1 entry"));
}

}  // namespace
