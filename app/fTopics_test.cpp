/*
 * Tests the Topics and Topic dialogs against a freshly opened journal's topics table. Messages are
 * captured through the message hook and insertions through a recording inserter whose result each
 * test sets. Nested modal dialogs are driven by DriveNextModal, which must be armed before the
 * call that runs exec, because exec blocks and the polling timer then fires inside the modal's own
 * event loop. The cases cover grid order and captions, Insert with and without success, New, Edit
 * and Delete through the Topic dialog, cancelling a pending edit on close, cutting long UTF-8
 * text, and the Insert Topic command end to end.
 */
#include "app/fTopics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/DataSetModels.h"
#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/dWPActions.h"
#include "app/fTopic.h"
#include "app/richtext/RichEditor.h"

namespace {

// Runs `drive` on the next modal dialog of type D once it is up. A dialog
// still open afterwards is rejected, and polling gives up after two seconds,
// so a failing test cannot hang or reach into a later test.
template <typename D>
void DriveNextModal(std::function<void(D*)> drive, bool* ran) {
  *ran = false;
  // Both objects live on the heap because the lambda outlives this call; the timer removes itself
  // with deleteLater from inside its own slot.
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, drive, ran] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    // Keeps polling every 5 ms until a dialog of type D is the active modal widget, or 2000 ms
    // have passed.
    if (!dialog && clock->elapsed() < 2000) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
    // On timeout `ran` stays false, so the caller's ASSERT_TRUE(ran) reports the failure.
    if (!dialog) return;
    *ran = true;
    drive(dialog);
    // Rejecting a dialog that is still open makes exec return even if `drive` failed before
    // closing it.
    if (dialog->isVisible()) dialog->reject();
  });
  poll->start(5);
}

QPushButton* Button(QWidget* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void;
  // callers get a null pointer on failure.
  EXPECT_NE(button, nullptr) << name;
  return button;
}

// An open journal, a Topics dialog over its topics table inserting through
// a recorder, and recorded messages.
class TopicsDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(FJournal.OpenNewJournal().isEmpty());
    // Every message text is appended to FMessages so tests can compare what would have been shown.
    SetMessageHook([this](TMessageKind, const QString& text) {
      FMessages << text;
      return true;
    });
  }
  void TearDown() override {
    // The dialog is destroyed while the hook, which captures this fixture, is still installed.
    FDialog.reset();
    SetMessageHook(nullptr);
  }

  udb::TUdbTable& Topics() { return FJournal.User->tblTopics; }

  void AddTopic(const QString& name, const QString& question) {
    Topics().Append();
    SetFieldText(*Topics().FieldByName("Name"), name);
    SetFieldText(*Topics().FieldByName("Description"), question);
    Topics().Post();
  }

  // Created lazily so tests can add topics first. The inserter records "name | question" and
  // returns FInsertSucceeds as it is at call time.
  TfrmTopics& Dialog() {
    if (!FDialog) {
      FDialog = std::make_unique<TfrmTopics>(Topics(), FJournal.User->dsTopics,
                                             [this](const QString& name, const QString& question) {
                                               FInserted << name + " | " + question;
                                               return FInsertSucceeds;
                                             });
      // FResults stays empty while the dialog has not closed.
      QObject::connect(FDialog.get(), &QDialog::finished, [this](int result) { FResults << result; });
    }
    return *FDialog;
  }

  // Goes through the grid's current index, so the currentRowChanged to MakeCurrent link is
  // exercised; CurrentName then reads the table to check that it followed.
  void SelectRow(int row) { Dialog().Grid()->setCurrentIndex(Dialog().Model()->index(row, 0)); }
  QString CurrentName() { return FieldText(*Topics().FieldByName("Name")); }

  // The question of topic `name`, read by walking the table ("" when absent).
  QString QuestionOf(const QString& name) {
    // Walking the table moves its current record.
    for (Topics().First(); !Topics().Eof(); Topics().Next())
      if (CurrentName() == name) return FieldText(*Topics().FieldByName("Description"));
    return {};
  }

  QStringList GridNames() {
    QStringList names;
    for (int row = 0; row < Dialog().Model()->rowCount(); ++row)
      names << Dialog().Model()->index(row, 0).data().toString();
    return names;
  }

  testsupport::TJournalFixture FJournal;
  std::unique_ptr<TfrmTopics> FDialog;
  QStringList FMessages;
  QStringList FInserted;
  QList<int> FResults;  // results the dialog closed with
  bool FInsertSucceeds = true;
};

TEST_F(TopicsDialogTest, ShowsTopicsByNameUnderTopicAndQuestion) {
  AddTopic(QStringLiteral("Work"), QStringLiteral("What did I get done?"));
  AddTopic(QStringLiteral("Dreams"), QStringLiteral("What did I dream?"));
  TfrmTopics& dialog = Dialog();
  EXPECT_EQ(dialog.windowTitle(), "Topics");
  // Work is added before Dreams, yet the grid shows Dreams first, which shows the Name index
  // order.
  EXPECT_EQ(GridNames(), QStringList({"Dreams", "Work"}));
  EXPECT_EQ(dialog.Model()->headerData(0, Qt::Horizontal).toString(), "Topic");
  EXPECT_EQ(dialog.Model()->headerData(1, Qt::Horizontal).toString(), "Question");
  EXPECT_EQ(dialog.Model()->index(0, 1).data().toString(), "What did I dream?");

  const struct {
    const char* Name;
    const char* Caption;
  } buttons[] = {{"btnInsert", "&Insert"}, {"btnCancel", "&Cancel"}, {"btnNew", "&New"},
                 {"btnDelete", "&Delete"}, {"btnEdit", "&Edit"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.Name);
    ASSERT_NE(Button(&dialog, b.Name), nullptr);
    EXPECT_EQ(Button(&dialog, b.Name)->text(), b.Caption);
  }
  EXPECT_TRUE(Button(&dialog, "btnInsert")->isDefault());
  EXPECT_EQ(Button(&dialog, "btnNew")->toolTip(), "Create a new category");
}

TEST_F(TopicsDialogTest, InsertOnAnEmptyListSaysNoItemSelected) {
  Button(&Dialog(), "btnInsert")->click();
  // The table has no topics, so Insert only reports the message.
  EXPECT_EQ(FMessages, QStringList({"No item selected!"}));
  EXPECT_TRUE(FInserted.isEmpty());
  EXPECT_TRUE(FResults.isEmpty());
}

TEST_F(TopicsDialogTest, InsertHandsOverTheCurrentTopicAndClosesWhenInserted) {
  AddTopic(QStringLiteral("Alpha"), QStringLiteral("First?"));
  AddTopic(QStringLiteral("Beta"), QStringLiteral("Second?"));
  SelectRow(1);
  EXPECT_EQ(CurrentName(), "Beta");

  FInsertSucceeds = false;  // e.g. already in the entry: the dialog stays
  Button(&Dialog(), "btnInsert")->click();
  EXPECT_EQ(FInserted, QStringList({"Beta | Second?"}));
  EXPECT_TRUE(FResults.isEmpty());

  FInsertSucceeds = true;
  // Column 1 of row 0: only the row decides which topic is inserted, here Alpha.
  emit Dialog().Grid()->doubleClicked(Dialog().Model()->index(0, 1));
  EXPECT_EQ(FInserted, QStringList({"Beta | Second?", "Alpha | First?"}));
  EXPECT_EQ(FResults, QList<int>({QDialog::Accepted}));
}

TEST_F(TopicsDialogTest, NewOpensTheTopicDialogAndOkPosts) {
  bool ran = false;
  // Armed before the click, because the click only returns after the Topic dialog closes.
  DriveNextModal<TfrmTopic>(
      [](TfrmTopic* topic) {
        EXPECT_EQ(topic->windowTitle(), "Topic");
        EXPECT_TRUE(topic->TopicEdit()->text().isEmpty());
        topic->TopicEdit()->setText(QStringLiteral("Health"));
        topic->QuestionEdit()->setText(QStringLiteral("How is my body?"));
        Button(topic, "btnOK")->click();
      },
      &ran);
  Button(&Dialog(), "btnNew")->click();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Topics().State(), udb::dsBrowse);
  EXPECT_EQ(Topics().RecordCount(), 1);
  EXPECT_EQ(CurrentName(), "Health");
  EXPECT_EQ(FieldText(*Topics().FieldByName("Description")), "How is my body?");
  EXPECT_EQ(GridNames(), QStringList({"Health"}));
  // RunTopicDialog put the grid back on the posted record.
  EXPECT_EQ(Dialog().Grid()->currentIndex().row(), 0);
  EXPECT_TRUE(FMessages.isEmpty());
}

TEST_F(TopicsDialogTest, NewCancelledLeavesNoTopic) {
  bool ran = false;
  DriveNextModal<TfrmTopic>(
      [](TfrmTopic* topic) {
        topic->TopicEdit()->setText(QStringLiteral("Unwanted"));
        Button(topic, "btnCancel")->click();
      },
      &ran);
  // Called directly rather than through btnNew; it takes the same path.
  Dialog().NewTopic();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Topics().State(), udb::dsBrowse);
  // The cancelled Topic dialog removed the appended record.
  EXPECT_EQ(Topics().RecordCount(), 0);
  EXPECT_TRUE(GridNames().isEmpty());
}

TEST_F(TopicsDialogTest, EditChangesTheCurrentTopic) {
  AddTopic(QStringLiteral("Alpha"), QStringLiteral("First?"));
  AddTopic(QStringLiteral("Beta"), QStringLiteral("Second?"));
  SelectRow(0);
  bool ran = false;
  DriveNextModal<TfrmTopic>(
      [](TfrmTopic* topic) {
        EXPECT_EQ(topic->TopicEdit()->text(), "Alpha");
        EXPECT_EQ(topic->QuestionEdit()->text(), "First?");
        topic->QuestionEdit()->setText(QStringLiteral("Really first?"));
        Button(topic, "btnOK")->click();
      },
      &ran);
  Button(&Dialog(), "btnEdit")->click();
  ASSERT_TRUE(ran);
  EXPECT_EQ(QuestionOf(QStringLiteral("Alpha")), "Really first?");
  EXPECT_EQ(QuestionOf(QStringLiteral("Beta")), "Second?");
  EXPECT_EQ(Topics().RecordCount(), 2);
}

TEST_F(TopicsDialogTest, DeleteRemovesTheCurrentTopicOnly) {
  AddTopic(QStringLiteral("Alpha"), QStringLiteral("First?"));
  AddTopic(QStringLiteral("Beta"), QStringLiteral("Second?"));
  SelectRow(1);
  Button(&Dialog(), "btnDelete")->click();
  EXPECT_EQ(GridNames(), QStringList({"Alpha"}));
  Button(&Dialog(), "btnDelete")->click();
  Button(&Dialog(), "btnDelete")->click();  // nothing left: nothing happens
  EXPECT_EQ(Topics().RecordCount(), 0);
  EXPECT_TRUE(FMessages.isEmpty());
}

TEST_F(TopicsDialogTest, ClosingCancelsAPendingEdit) {
  AddTopic(QStringLiteral("Alpha"), QStringLiteral("First?"));
  TfrmTopics& dialog = Dialog();
  // The edit is made on the table directly, so it is still pending when the dialog closes.
  Topics().Edit();
  SetFieldText(*Topics().FieldByName("Name"), QStringLiteral("Changed"));
  // reject reaches done with Rejected, which cancels the edit and restores "Alpha".
  dialog.reject();
  EXPECT_EQ(Topics().State(), udb::dsBrowse);
  EXPECT_EQ(CurrentName(), "Alpha");
  EXPECT_EQ(FResults, QList<int>({QDialog::Rejected}));
}

TEST_F(TopicsDialogTest, TopicDialogNeedsANameAndCutsLongTextsToTheField) {
  // Left in insert, which TfrmTopic writes into without calling Edit.
  Topics().Append();
  {
    // Never shown: clicking OK calls accept directly, and result() is read afterwards.
    TfrmTopic topic(Topics());
    QPushButton* ok = Button(&topic, "btnOK");
    EXPECT_FALSE(ok->isEnabled());
    topic.TopicEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    // Two UTF-8 bytes per character: more bytes than the field holds.
    topic.TopicEdit()->setText(QString(100, QChar(0xE9)));
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(topic.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Topics().State(), udb::dsBrowse);
  const int size = Topics().FieldByName("Name")->Size();
  ASSERT_GT(size, 0);
  // Each character takes two bytes, so FitUtf8 keeps size / 2 of them. For size 51, bytes[51] is
  // the second byte of character 25, so the cut falls back to 50 bytes, which is 25 characters,
  // the same as 51 / 2.
  EXPECT_EQ(CurrentName(), QString(size / 2, QChar(0xE9)));
}

// Ctrl+T end to end: Insert Topic opens the Topics dialog over the journal's
// topics, and Insert writes the chosen topic into the attached editor.
TEST_F(TopicsDialogTest, InsertTopicCommandInsertsTheChosenTopicIntoTheEditor) {
  AddTopic(QStringLiteral("Alpha"), QStringLiteral("First?"));
  AddTopic(QStringLiteral("Beta"), QStringLiteral("Second?"));
  // The actions use the fixture's user data and options, so the command sees the topics added
  // above.
  TdmWPActions actions(FJournal.User.get(), FJournal.Options.get());
  TRichEditor editor;
  actions.EnableEditorActions();
  actions.AttachEditor(&editor);

  bool ran = false;
  DriveNextModal<TfrmTopics>(
      [](TfrmTopics* topics) {
        // Row 1 is Beta in Name order.
        topics->Grid()->setCurrentIndex(topics->Model()->index(1, 0));
        Button(topics, "btnInsert")->click();
      },
      &ran);
  actions.actInsertTopic->trigger();
  ASSERT_TRUE(ran);
  // The expected editor text and bookmark come from the command's own inserter, which receives
  // "Beta" and "Second?".
  EXPECT_EQ(editor.PlainText(), "(Beta) Second?\n\n");
  EXPECT_EQ(editor.BookmarkNames(), QStringList({"Beta"}));
}

} // namespace
