// The account dialogs: the property list they share, the new-journal wizard,
// the password prompt, the change-password dialog and the personal-details
// dialog. Input goes in as key presses and clicks; message boxes are
// captured through the message hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/PropertyList.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/fChangePassword.h"
#include "app/fLogin.h"
#include "app/fNewUser.h"
#include "app/fUserDetails.h"
#include "app/testsupport/InputSimulation.h"

namespace {

using testsupport::KeyClick;
using testsupport::KeyClicks;
using testsupport::MouseClick;

// Records the texts of the message boxes shown while it exists.
class TMessageLog {
public:
  TMessageLog() {
    // The hook answers every message box in place of the user: it records the text and returns
    // Answer, so a confirmation reads as Yes while Answer is true.
    SetMessageHook([this](TMessageKind, const QString& text) {
      Texts << text;
      return Answer;
    });
  }
  // Clearing the hook on destruction keeps later tests' message boxes from calling into a log that
  // no longer exists.
  ~TMessageLog() { SetMessageHook(nullptr); }
  QStringList Texts;
  bool Answer = true;  // the answer to confirmations
};

// Types `text` into the property row `key` as a user would: select the row,
// F2, type, Return. The delegate takes the value over on the next event
// loop pass.
void TypeIntoProperty(TPropertyList& list, const QString& key, const QString& text) {
  QTreeWidgetItem* item = list.PropertyItem(key);
  // The ASSERT returns from this helper only; the key is streamed into the failure message to show
  // which row was missing.
  ASSERT_NE(item, nullptr) << key.toStdString();
  list.setCurrentItem(item, 0);
  // F2 opens the row's editor through the keyboard path a user takes, rather than through a direct
  // call.
  KeyClick(&list, Qt::Key_F2);
  QLineEdit* editor = list.ActiveEditor();
  ASSERT_NE(editor, nullptr) << key.toStdString();
  // Select all and Delete empty the editor first, so the typed text replaces any earlier value
  // instead of being added to it.
  editor->selectAll();
  KeyClick(editor, Qt::Key_Delete);
  // Typing then starts at the first position, which a masked editor such as the phone row needs in
  // order to fill its blanks from the left.
  editor->home(false);
  KeyClicks(editor, text);
  KeyClick(editor, Qt::Key_Return);
  // The delegate takes the value over on the next event-loop pass, so events are processed before
  // checking that the editor has closed.
  QCoreApplication::processEvents();
  EXPECT_EQ(list.ActiveEditor(), nullptr);
}

// Runs `drive` on the modal dialog that `run` opens, once it is up.
void WithNextModal(const std::function<void(QWidget*)>& drive) {
  // The timer has no context object, so it fires once the caller's modal dialog has started its
  // own event loop; by then activeModalWidget returns that dialog.
  QTimer::singleShot(0, [drive] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    drive(modal);
  });
}

// Stores `password` into the users record of the open journal.
void StoreOwnerPassword(const QString& password) {
  udb::TUdbTable& users = dmUser()->tblUsers;
  users.Edit();  // an empty table gets its first record
  // StorePassword writes the value in the hashed form the dialogs store.
  dmUser()->StorePassword(password);
  users.Post();
}

// Stores `password` as plain text, the way files of older programs hold it;
// CheckPassword compares such a value directly, without the slow hash run,
// so tests about the dialogs' rules stay fast. The hashed form is covered
// where a dialog stores a password.
void StoreLegacyPlainPassword(const QString& password) {
  udb::TUdbTable& users = dmUser()->tblUsers;
  users.Edit();
  // Writing the field directly, around StorePassword, keeps the value plain.
  SetFieldText(*users.FieldByName("Password"), password);
  users.Post();
}

QString StoredText(const char* field) { return FieldText(*dmUser()->tblUsers.FieldByName(field)); }

// ---------------------------------------------------------------- property list

class PropertyListTest : public ::testing::Test {
protected:
  // Each test starts with the user-detail rows in a list that is bound to no table.
  void SetUp() override { AddUserDetailProperties(FList, QStringLiteral("Name")); }
  TPropertyList FList;
};

TEST_F(PropertyListTest, ShowsBoldCategoriesOverTheirRows) {
  // Three categories with ten rows in all. The last check ties the row count to UserDetailFields,
  // so every field has exactly one row.
  ASSERT_EQ(FList.topLevelItemCount(), 3);
  const struct {
    const char* category;
    QStringList captions;
  } expected[] = {{"Name", {"First Name", "Last Name", "Nickname"}},
                  {"Address", {"Street 1", "Street 2", "City", "State", "Postal Code"}},
                  {"Contact", {"Phone", "Email"}}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].category);
    QTreeWidgetItem* category = FList.topLevelItem(i);
    EXPECT_EQ(category->text(0), QString::fromLatin1(expected[i].category));
    EXPECT_TRUE(category->font(0).bold());
    EXPECT_TRUE(category->isExpanded());
    QStringList captions;
    for (int row = 0; row < category->childCount(); ++row) captions << category->child(row)->text(0);
    EXPECT_EQ(captions, expected[i].captions);
  }
  EXPECT_EQ(FList.PropertyItems().size(), UserDetailFields().size());
}

TEST_F(PropertyListTest, TypedValuesStayInTheUnboundList) {
  // Typing through the editor only changes the list's own values; rows nobody typed into read back
  // as an empty QString.
  TypeIntoProperty(FList, QStringLiteral("FirstName"), QStringLiteral("Ada"));
  TypeIntoProperty(FList, QStringLiteral("City"), QStringLiteral("Zürich"));
  EXPECT_EQ(FList.Value(QStringLiteral("FirstName")), QStringLiteral("Ada"));
  EXPECT_EQ(FList.Value(QStringLiteral("City")), QStringLiteral("Zürich"));
  EXPECT_EQ(FList.Value(QStringLiteral("LastName")), QString());
}

TEST_F(PropertyListTest, ThePhoneMaskKeepsItsLiteralsAndRefusesPartialNumbers) {
  const QString phone = QStringLiteral("Phone");
  TypeIntoProperty(FList, phone, QStringLiteral("5551234567"));
  // The mask adds its literal brackets and hyphen around the ten digits, and Value returns them:
  // 5551234567 becomes (555)123-4567.
  EXPECT_EQ(FList.Value(phone), QStringLiteral("(555)123-4567"));

  // A number without the optional area code reads back as it was stored.
  FList.SetValue(phone, QStringLiteral("(   )123-4567"));
  // Column 1 is made current so that EditCurrent opens the editor for that row.
  FList.setCurrentItem(FList.PropertyItem(phone), 1);
  QLineEdit* editor = FList.EditCurrent();
  ASSERT_NE(editor, nullptr);
  // The editor shows the empty area code as mask blanks, underscores, while the value keeps them
  // as spaces when committed unchanged.
  EXPECT_EQ(editor->displayText(), QStringLiteral("(___)123-4567"));
  KeyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(FList.ActiveEditor(), nullptr);
  EXPECT_EQ(FList.Value(phone), QStringLiteral("(   )123-4567"));

  // An incomplete number is refused: Enter keeps the editor open, leaving it
  // keeps the previous value.
  editor = FList.EditCurrent();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  KeyClick(editor, Qt::Key_Delete);
  // Five digits leave the number incomplete, so the mask refuses Return and the same editor stays
  // open.
  KeyClicks(editor, QStringLiteral("55512"));
  KeyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(FList.ActiveEditor(), editor);
  // CommitEditor closes the editor without taking over the refused text, so the earlier value
  // survives.
  FList.CommitEditor();
  EXPECT_EQ(FList.ActiveEditor(), nullptr);
  EXPECT_EQ(FList.Value(phone), QStringLiteral("(   )123-4567"));

  // Nothing typed clears the value.
  TypeIntoProperty(FList, phone, QString());
  EXPECT_EQ(FList.Value(phone), QString());
}

// ---------------------------------------------------------------- wizard, no journal

TEST(NewJournalWizard, ProposesTheFirstJournalNumberWithoutAFile) {
  // Each case creates empty files with the given names in a new folder. The wizard proposes the
  // lowest JournalN.qy not taken, so a gap at 3 is filled and a lone Journal2 gives Journal1.
  const struct {
    QStringList existing;
    const char* proposed;
  } cases[] = {{{}, "Journal1.qy"},
               {{"Journal1.qy", "Journal2.qy"}, "Journal3.qy"},
               {{"Journal1.qy", "Journal2.qy", "Journal4.qy"}, "Journal3.qy"},
               {{"Journal2.qy"}, "Journal1.qy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existing.join(QLatin1Char(',')).toStdString());
    QTemporaryDir documents;
    for (const QString& name : c.existing) {
      QFile file(documents.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The second constructor argument is the folder that is searched; the proposal is the full
    // path inside it.
    TfrmNewUser wizard(nullptr, documents.path());
    EXPECT_EQ(wizard.txtFileName->text(), documents.filePath(QString::fromLatin1(c.proposed)));
  }
}

TEST(NewJournalWizard, NextIsEnabledExactlyWhileBothPasswordsMatch) {
  QTemporaryDir documents;
  TfrmNewUser wizard(nullptr, documents.path());
  EXPECT_TRUE(wizard.btnNext->isEnabled()) << "two empty boxes match";
  const struct {
    QLineEdit* box;
    int key;
    const char* text;
    bool enabled;
  } steps[] = {{wizard.txtPassword, 's', "s", false},  {wizard.txtPassword, 'e', "e", false},
               {wizard.txtVerify, 's', "s", false},    {wizard.txtVerify, 'e', "e", true},
               {wizard.txtVerify, 'x', "x", false},    {wizard.txtVerify, Qt::Key_Backspace, "", true},
               {wizard.txtPassword, 'E', "E", false}};
  // Each step types one key into one box and checks Next. Traced: s against empty off, se against
  // empty off, se/s off, se/se on, se/sex off, Backspace back to se/se on, then seE/se off.
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(++n);
    // KeyClick gets both the key code and the text it produces, so letters and Backspace go
    // through the same input path.
    KeyClick(step.box, step.key, QString::fromLatin1(step.text));
    EXPECT_EQ(wizard.btnNext->isEnabled(), step.enabled);
  }
  EXPECT_EQ(wizard.txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(wizard.txtVerify->echoMode(), QLineEdit::Password);
}

TEST(NewJournalWizard, PagesSwitchCaptionsButtonsAndFocus) {
  QTemporaryDir documents;
  TfrmNewUser wizard(nullptr, documents.path());
  wizard.show();
  EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Quillory - New Journal"));
  EXPECT_EQ(wizard.lblWelcome->text(), QStringLiteral("Welcome to Quillory!"));
  EXPECT_TRUE(wizard.lblWelcome->font().bold());
  EXPECT_EQ(wizard.lblCongratulations->text(), QStringLiteral("Congratulations!"));
  EXPECT_TRUE(wizard.lblCongratulations->font().bold());
  for (const char* text : {"If you want a password, please type it here:",
                           "Please retype your password to make sure they match:", "Journal File Location and Name:"}) {
    bool found = false;
    for (const QLabel* label : wizard.findChildren<QLabel*>()) found = found || label->text() == QLatin1String(text);
    EXPECT_TRUE(found) << text;
  }
  EXPECT_EQ(wizard.btnCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(wizard.btnNext->isDefault());

  const struct {
    QPushButton* click;
    int page;
    bool previousEnabled;
    const char* nextText;
  } steps[] = {{nullptr, 0, false, "&Next  >>"},
               {wizard.btnNext, 1, true, "&Finish"},
               {wizard.btnPrevious, 0, false, "&Next  >>"},
               {wizard.btnNext, 1, true, "&Finish"}};
  // The first step clicks nothing and checks page 0, then come Next, Previous and Next again.
  // Previous is enabled only on page 1, where Next reads Finish.
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(++n);
    if (step.click) MouseClick(step.click);
    EXPECT_EQ(wizard.CurrentPage(), step.page);
    EXPECT_EQ(wizard.stkPages->currentIndex(), step.page);
    EXPECT_EQ(wizard.btnPrevious->isEnabled(), step.previousEnabled);
    EXPECT_EQ(wizard.btnPrevious->text(), QStringLiteral("<<  &Previous"));
    EXPECT_EQ(wizard.btnNext->text(), QString::fromLatin1(step.nextText));
  }
  // After the last step the wizard is on the details page: the focus is in the details list, and
  // its first row is current and selected.
  EXPECT_EQ(wizard.focusWidget(), wizard.lstDetails);
  ASSERT_NE(wizard.lstDetails->currentItem(), nullptr);
  EXPECT_EQ(wizard.lstDetails->currentItem()->text(0), QStringLiteral("First Name"));
  EXPECT_TRUE(wizard.lstDetails->currentItem()->isSelected());
  // Reaching the details page with Next does not finish the wizard, so it is still shown.
  EXPECT_TRUE(wizard.isVisible());
}

TEST(NewJournalWizard, BrowseRunsASaveDialogForJournalFiles) {
  QTemporaryDir documents;
  TfrmNewUser wizard(nullptr, documents.path());
  wizard.show();
  const QString chosen = documents.filePath(QStringLiteral("Diary"));
  QString filter, suffix;
  bool confirmsOverwrite = false, saves = false;
  // The callback is queued before the click because MouseClick does not return until the file
  // dialog's modal loop ends. The callback records the dialog's settings and then accepts a name
  // with no extension.
  WithNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filter = dialog->nameFilters().join(QLatin1Char('|'));
    suffix = dialog->defaultSuffix();
    saves = dialog->acceptMode() == QFileDialog::AcceptSave;
    confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(chosen);
    // Accepting ends the file dialog's modal loop, which lets the Browse click below return.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  MouseClick(wizard.btnBrowse);
  EXPECT_EQ(filter, QStringLiteral("Quillory File (*.qy)"));
  EXPECT_EQ(suffix, QStringLiteral("qy"));
  EXPECT_TRUE(saves);
  EXPECT_TRUE(confirmsOverwrite);
  // The default suffix is added to the name chosen without an extension, so Diary comes back as
  // Diary.qy.
  EXPECT_EQ(wizard.txtFileName->text(), chosen + QStringLiteral(".qy"));
}

// ---------------------------------------------------------------- wizard, making journals

// The data modules over a program folder of the test's own, holding a copy
// of the template, and a documents folder beside it.
class NewJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FProgram.isValid());
    // The program folder gets a database subfolder holding a copy of the test template and an
    // empty Documents folder, so every test works on its own copies.
    ASSERT_TRUE(QDir(FProgram.path()).mkpath(QStringLiteral("database")));
    ASSERT_TRUE(QDir(FProgram.path()).mkpath(QStringLiteral("Documents")));
    FTemplate = FProgram.filePath(QStringLiteral("database/master.qyd"));
    ASSERT_TRUE(QFile::copy(testsupport::TemplateJournalPath(), FTemplate));
    FDocuments = FProgram.filePath(QStringLiteral("Documents"));
    FMain = std::make_unique<TdmMain>(FProgram.path());
    FOptions = std::make_unique<TdmOptions>();
    // TdmUser takes references to the main and options modules, so both must outlive it; TearDown
    // releases them in the reverse order.
    FUser = std::make_unique<TdmUser>(*FMain, *FOptions);
    FWizard = std::make_unique<TfrmNewUser>(nullptr, FDocuments);
    FWizard->show();
  }
  void TearDown() override {
    // The wizard goes first, and a journal left open is closed before the modules that hold it are
    // destroyed.
    FWizard.reset();
    if (FMain->IsJournalOpen()) FMain->CloseJournal();
    FUser.reset();
    FOptions.reset();
    FMain.reset();
  }

  // Types the password twice and goes to the details page.
  void EnterPassword(const QString& password) {
    // Typing the same text into both boxes must enable Next. The ASSERTs return from this helper
    // only, so a calling test keeps running after one fails.
    KeyClicks(FWizard->txtPassword, password);
    KeyClicks(FWizard->txtVerify, password);
    ASSERT_TRUE(FWizard->btnNext->isEnabled());
    MouseClick(FWizard->btnNext);
    ASSERT_EQ(FWizard->CurrentPage(), 1);
  }

  QTemporaryDir FProgram;
  QString FTemplate, FDocuments;
  std::unique_ptr<TdmMain> FMain;
  std::unique_ptr<TdmOptions> FOptions;
  std::unique_ptr<TdmUser> FUser;
  std::unique_ptr<TfrmNewUser> FWizard;
  // Declared last, so this member is destroyed first and removes the hook after TearDown has
  // released the modules.
  TMessageLog FMessages;
};

TEST_F(NewJournalTest, FinishCreatesAndOpensTheJournalWithTheDetailsAndAHashedPassword) {
  const QString fileName = FWizard->txtFileName->text();
  // With the Documents folder empty, the proposal is Journal1.qy inside it.
  EXPECT_EQ(fileName, QDir(FDocuments).filePath(QStringLiteral("Journal1.qy")));
  // The blanks around the password are typed on purpose; the checks below show that they are
  // trimmed before the password is stored.
  EnterPassword(QStringLiteral(" Kiwi-42 "));
  TypeIntoProperty(*FWizard->lstDetails, QStringLiteral("FirstName"), QStringLiteral("Ada"));
  TypeIntoProperty(*FWizard->lstDetails, QStringLiteral("Phone"), QStringLiteral("5551234567"));
  TypeIntoProperty(*FWizard->lstDetails, QStringLiteral("Email"), QStringLiteral("ada@example.org"));
  // On the details page Next is Finish: it creates the journal from the template, opens it and
  // stores the details.
  MouseClick(FWizard->btnNext);

  // No message box may appear; any that do are joined into the failure output.
  EXPECT_TRUE(FMessages.Texts.isEmpty()) << FMessages.Texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(FWizard->result(), QDialog::Accepted);
  EXPECT_FALSE(FWizard->isVisible());
  ASSERT_TRUE(FMain->IsJournalOpen());
  // The open database's directory joined with its name must give back the chosen path.
  EXPECT_EQ(FMain->dbMain.Directory() + FMain->dbMain.DataBaseName(), fileName.toStdString());

  udb::TUdbTable& users = FUser->tblUsers;
  EXPECT_EQ(users.State(), udb::dsBrowse);
  EXPECT_EQ(users.RecordCount(), 1);
  EXPECT_EQ(StoredText("FirstName"), QStringLiteral("Ada"));
  EXPECT_EQ(StoredText("Phone"), QStringLiteral("(555)123-4567"));
  EXPECT_EQ(StoredText("Email"), QStringLiteral("ada@example.org"));
  // Rows not typed into are stored as null, not as empty text.
  for (const char* untouched : {"LastName", "Nickname", "Address1", "Address2", "City", "State", "Zip"})
    EXPECT_TRUE(users.FieldByName(untouched)->IsNull()) << untouched;

  // The prompt trims what it checks, so the stored password is trimmed too.
  EXPECT_TRUE(FUser->CheckPassword(QStringLiteral("Kiwi-42")));
  EXPECT_FALSE(FUser->CheckPassword(QStringLiteral("kiwi-42")));
  // The stored value starts with the prefix of an encoded argon2 hash, not the password itself.
  EXPECT_TRUE(StoredText("Password").startsWith(QLatin1String("$argon2"))) << StoredText("Password").toStdString();
  // The journal is closed before the file is read, so the file is checked as the database left it;
  // the plain password must not appear in its bytes.
  FMain->CloseJournal();
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("Kiwi-42"));
}

TEST_F(NewJournalTest, WithoutPasswordTheJournalAcceptsTheEmptyText) {
  EnterPassword(QString());
  MouseClick(FWizard->btnNext);
  ASSERT_EQ(FWizard->result(), QDialog::Accepted);
  // An empty password still gives a users record: CheckPassword accepts the empty text, and the
  // stored field is empty rather than a hash.
  EXPECT_TRUE(FUser->CheckPassword(QString()));
  EXPECT_EQ(StoredText("Password"), QString());
}

TEST_F(NewJournalTest, AnExistingFileIsReplacedOnlyAfterTheUserAgreed) {
  const QString fileName = FWizard->txtFileName->text();
  {
    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a journal");
  }
  // The exact question the wizard must ask: the full path, a line break, then the request to
  // confirm.
  const QString question = fileName + QStringLiteral(" already exists.\nDo you want to replace it?");
  // No: the wizard stays on the first page and the file is untouched.
  FMessages.Answer = false;
  // With Answer false, the confirmation reads as No.
  MouseClick(FWizard->btnNext);
  EXPECT_EQ(FMessages.Texts, QStringList{question});
  EXPECT_EQ(FWizard->CurrentPage(), 0);
  {
    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("not a journal"));
  }
  // Yes: asked once, then replaced by Finish.
  FMessages.Texts.clear();
  FMessages.Answer = true;
  // Next asks once when leaving page 0, and Finish then replaces the file without asking again, so
  // exactly one question is logged.
  MouseClick(FWizard->btnNext);
  ASSERT_EQ(FWizard->CurrentPage(), 1);
  MouseClick(FWizard->btnNext);
  EXPECT_EQ(FMessages.Texts, QStringList{question});
  EXPECT_EQ(FWizard->result(), QDialog::Accepted);
  EXPECT_TRUE(FMain->IsJournalOpen());
}

TEST_F(NewJournalTest, AFailedCopyReportsAndStaysInTheWizard) {
  // The template's bytes are kept so the end of the test can prove that no failing case wrote over
  // it.
  const QByteArray templateBytes = [this] {
    QFile file(FTemplate);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  {
    // A plain file named a file makes the first case's path impossible, because the folder it
    // would need cannot be created.
    QFile blocker(QDir(FDocuments).filePath(QStringLiteral("a file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const struct {
    const char* name;
    QString fileName;
    const char* reason;
  } cases[] = {
      {"folder that cannot be made", QDir(FDocuments).filePath(QStringLiteral("a file/Journal1.qy")),
       "is a file, not a folder"},
      {"a folder", FDocuments, "That is a folder"},
      {"the template itself", FTemplate, "the program's own template"},
  };
  EnterPassword(QStringLiteral("pw"));
  // All cases run on page 1 after a single EnterPassword; each one sets a file name and presses
  // Finish.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FMessages.Texts.clear();
    FWizard->txtFileName->setText(c.fileName);
    MouseClick(FWizard->btnNext);
    // What failed, and why.
    ASSERT_EQ(FMessages.Texts.size(), 1);
    // The message starts with the failed path and a blank line, followed by a reason that must
    // contain the case's phrase.
    EXPECT_TRUE(FMessages.Texts[0].startsWith(QStringLiteral("Unable to create ") + c.fileName + "\n\n"))
        << FMessages.Texts[0].toStdString();
    EXPECT_TRUE(FMessages.Texts[0].contains(QLatin1String(c.reason))) << FMessages.Texts[0].toStdString();
    EXPECT_TRUE(FWizard->isVisible());
    EXPECT_NE(FWizard->result(), QDialog::Accepted);
    // A failure keeps the wizard on page 1 with no journal open, ready for the next case.
    EXPECT_EQ(FWizard->CurrentPage(), 1);
    EXPECT_FALSE(FMain->IsJournalOpen());
  }
  QFile file(FTemplate);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), templateBytes) << "the template is never overwritten";
}

// ---------------------------------------------------------------- password prompt

class PasswordPromptTest : public ::testing::Test {
protected:
  // The fixture opens a new journal for each test, and the test stops here if OpenNewJournal
  // returns an empty result.
  void SetUp() override { ASSERT_FALSE(FJournal.OpenNewJournal().isEmpty()); }
  testsupport::TJournalFixture FJournal;
  TMessageLog FMessages;
};

TEST_F(PasswordPromptTest, AcceptsExactlyTheOwnersPasswordTrimmedOfBlanks) {
  const struct {
    const char* stored;
    std::vector<std::pair<const char*, bool>> typed;  // text, accepted
  } cases[] = {
      {"Kiwi-42", {{"Kiwi-42", true}, {"  Kiwi-42 ", true}, {"kiwi-42", false}, {"", false}, {"Kiwi-4", false}}},
      {"", {{"", true}, {"   ", true}, {"x", false}}},
  };
  for (const auto& c : cases) {
    StoreLegacyPlainPassword(QString::fromUtf8(c.stored));
    for (const auto& [typed, accepted] : c.typed) {
      SCOPED_TRACE(std::string(c.stored) + " / '" + typed + "'");
      FMessages.Texts.clear();
      // A new prompt for each typed text, so a refused attempt leaves nothing behind for the next
      // one.
      TfrmLogin prompt;
      prompt.show();
      // Blanks before and after are trimmed before the comparison, so '  Kiwi-42 ' passes while
      // case and length must match. With an empty stored value, blanks alone pass and any other
      // text fails.
      KeyClicks(prompt.txtPassword, QString::fromUtf8(typed));
      MouseClick(prompt.btnOK);
      if (accepted) {
        EXPECT_TRUE(FMessages.Texts.isEmpty());
        EXPECT_EQ(prompt.result(), QDialog::Accepted);
        EXPECT_FALSE(prompt.isVisible());
      } else {
        EXPECT_EQ(FMessages.Texts, QStringList{QStringLiteral("Invalid password")});
        EXPECT_TRUE(prompt.isVisible());
        // A refused password shows Invalid password and keeps the prompt open, with the focus back
        // in the box.
        EXPECT_EQ(prompt.focusWidget(), prompt.txtPassword);
      }
    }
  }
}

TEST_F(PasswordPromptTest, ShowsItsCaptionLabelAndMaskedBox) {
  TfrmLogin prompt;
  EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Quillory - Password"));
  EXPECT_EQ(prompt.lblPassword->text(), QStringLiteral("Enter your password:"));
  EXPECT_EQ(prompt.txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(prompt.btnOK->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(prompt.btnOK->isDefault());
  EXPECT_EQ(prompt.btnCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(PasswordPromptTest, ExecuteTellsOkFromCancel) {
  StoreOwnerPassword(QStringLiteral("pw"));  // hashed
  // Queued before Execute, because Execute runs the prompt modally and returns only when the
  // prompt closes.
  WithNextModal([](QWidget* modal) {
    auto* prompt = qobject_cast<TfrmLogin*>(modal);
    ASSERT_NE(prompt, nullptr);
    // The leading blank is trimmed, so ' pw' matches the hashed pw.
    KeyClicks(prompt->txtPassword, QStringLiteral(" pw"));
    KeyClick(prompt->txtPassword, Qt::Key_Return);  // the default button
  });
  EXPECT_TRUE(TfrmLogin::Execute(nullptr));

  WithNextModal([](QWidget* modal) {
    auto* prompt = qobject_cast<TfrmLogin*>(modal);
    ASSERT_NE(prompt, nullptr);
    KeyClicks(prompt->txtPassword, QStringLiteral("pw"));
    MouseClick(prompt->btnCancel);
  });
  // Cancel makes Execute return false even though the typed text was right, and no message box
  // appears.
  EXPECT_FALSE(TfrmLogin::Execute(nullptr));
  EXPECT_TRUE(FMessages.Texts.isEmpty());
}

// ---------------------------------------------------------------- change password

class ChangePasswordTest : public PasswordPromptTest {};

TEST_F(ChangePasswordTest, WithoutPasswordItStartsUnlocked) {
  // A new journal has no password, so the old-password box is disabled and the dialog starts
  // unlocked, with the focus in the new password.
  TfrmChangePassword dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Password"));
  EXPECT_FALSE(dialog.txtOldPassword->isEnabled());
  EXPECT_TRUE(dialog.txtNewPassword->isEnabled());
  EXPECT_TRUE(dialog.txtVerify->isEnabled());
  EXPECT_TRUE(dialog.btnOK->isEnabled()) << "two empty new boxes match";
  EXPECT_TRUE(dialog.btnOK->isDefault());
  EXPECT_EQ(dialog.focusWidget(), dialog.txtNewPassword);
}

TEST_F(ChangePasswordTest, TheOldPasswordUnlocksAndMatchingNewBoxesEnableOk) {
  StoreLegacyPlainPassword(QStringLiteral("old"));
  TfrmChangePassword dialog;
  dialog.show();
  EXPECT_TRUE(dialog.txtOldPassword->isEnabled());
  EXPECT_FALSE(dialog.txtNewPassword->isEnabled());
  EXPECT_FALSE(dialog.txtVerify->isEnabled());
  EXPECT_FALSE(dialog.btnOK->isEnabled());

  // Typing checks nothing; Enter checks once, off the user-interface thread.
  KeyClicks(dialog.txtOldPassword, QStringLiteral("olD"));
  // ChecksMade counts the checks started; typing alone starts none.
  EXPECT_EQ(dialog.ChecksMade(), 0);
  EXPECT_TRUE(dialog.btnOK->isEnabled()) << "OK checks the old password";
  KeyClick(dialog.txtOldPassword, Qt::Key_Return);
  EXPECT_EQ(dialog.ChecksMade(), 1);
  // The result of a check arrives later, so the test waits, for at most ten seconds, until
  // Checking is false before reading Unlocked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking(); }, 10000));
  // olD differs from old only in case, so the dialog stays locked and shows the wrong-password
  // label.
  EXPECT_FALSE(dialog.Unlocked());
  EXPECT_TRUE(dialog.lblWrongPassword->isVisible());
  EXPECT_FALSE(dialog.txtNewPassword->isEnabled());
  // The wrong text is selected, so typing replaces it.
  EXPECT_EQ(dialog.txtOldPassword->selectedText(), QStringLiteral("olD"));
  KeyClicks(dialog.txtOldPassword, QStringLiteral("old"));
  // Typing hides the label again without starting another check.
  EXPECT_FALSE(dialog.lblWrongPassword->isVisible());
  EXPECT_EQ(dialog.ChecksMade(), 1);
  // OK on a locked dialog checks the old password instead of closing; that raises the count to two
  // and unlocks the dialog.
  MouseClick(dialog.btnOK);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking(); }, 10000));
  EXPECT_EQ(dialog.ChecksMade(), 2);
  EXPECT_TRUE(dialog.Unlocked());
  // Once the dialog is unlocked, the old box is disabled and the focus moves to the new password.
  EXPECT_FALSE(dialog.txtOldPassword->isEnabled());
  EXPECT_TRUE(dialog.txtNewPassword->isEnabled());
  EXPECT_TRUE(dialog.txtVerify->isEnabled());
  EXPECT_EQ(dialog.focusWidget(), dialog.txtNewPassword);

  const struct {
    QLineEdit* box;
    const char* typed;
    bool ok;
  } steps[] = {{dialog.txtNewPassword, "ne", false}, {dialog.txtVerify, "ne", true},
               {dialog.txtNewPassword, "w", false},  {dialog.txtVerify, "w", true}};
  // Traced: ne against empty off, ne/ne on, new/ne off, new/new on.
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(++n);
    KeyClicks(step.box, QString::fromLatin1(step.typed));
    EXPECT_EQ(dialog.btnOK->isEnabled(), step.ok);
  }
  FMessages.Texts.clear();
  // OK stores the new password in hashed form, even though the old one was plain, and confirms the
  // change with a message.
  MouseClick(dialog.btnOK);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(FMessages.Texts, QStringList{"Your password has been changed."});
  EXPECT_EQ(FJournal.User->tblUsers.State(), udb::dsBrowse);
  EXPECT_TRUE(StoredText("Password").startsWith(QLatin1String("$argon2")));
  EXPECT_TRUE(FJournal.User->CheckPassword(QStringLiteral("new")));
  EXPECT_FALSE(FJournal.User->CheckPassword(QStringLiteral("old")));
}

TEST_F(ChangePasswordTest, EmptyNewBoxesRemoveThePasswordAndCancelKeepsIt) {
  // Cancel runs first, then OK; each starts from a newly stored plain k.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    StoreLegacyPlainPassword(QStringLiteral("k"));
    TfrmChangePassword dialog;
    dialog.show();
    KeyClicks(dialog.txtOldPassword, QStringLiteral("k"));
    KeyClick(dialog.txtOldPassword, Qt::Key_Return);
    // The test waits on Unlocked directly, because Return only starts the check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Unlocked(); }, 10000));
    ASSERT_TRUE(dialog.btnOK->isEnabled());
    // The two empty new boxes match, so OK is enabled. OK then stores an empty password, while
    // Cancel keeps k.
    MouseClick(ok ? dialog.btnOK : dialog.btnCancel);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, ok);
    EXPECT_EQ(FJournal.User->tblUsers.State(), udb::dsBrowse);
    EXPECT_EQ(FJournal.User->CheckPassword(QString()), ok);
    EXPECT_EQ(FJournal.User->CheckPassword(QStringLiteral("k")), !ok);
  }
}

// ---------------------------------------------------------------- user details

class UserDetailsTest : public PasswordPromptTest {};

TEST_F(UserDetailsTest, ShowsTheOwnersRecordUnderItsCategories) {
  udb::TUdbTable& users = FJournal.User->tblUsers;
  // The last name is posted before the dialog is built, so the list must load it from the record.
  users.Edit();
  SetFieldText(*users.FieldByName("LastName"), QStringLiteral("Lovelace"));
  users.Post();
  TfrmUserDetails dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User Details"));
  ASSERT_EQ(dialog.lstDetails->topLevelItemCount(), 3);
  // The same group caption as in the new-journal wizard.
  EXPECT_EQ(dialog.lstDetails->topLevelItem(0)->text(0), QStringLiteral("Name"));
  EXPECT_EQ(dialog.lstDetails->topLevelItem(1)->text(0), QStringLiteral("Address"));
  EXPECT_EQ(dialog.lstDetails->topLevelItem(2)->text(0), QStringLiteral("Contact"));
  EXPECT_EQ(dialog.lstDetails->Value(QStringLiteral("LastName")), QStringLiteral("Lovelace"));
  EXPECT_TRUE(dialog.btnOK->isDefault());
  EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(UserDetailsTest, OkPostsTheEditAndEveryOtherCloseCancelsIt) {
  const struct {
    const char* name;
    std::function<void(TfrmUserDetails&)> close;
    bool stored;
  } cases[] = {
      {"OK", [](TfrmUserDetails& d) { MouseClick(d.btnOK); }, true},
      {"Enter", [](TfrmUserDetails& d) { KeyClick(d.lstDetails, Qt::Key_Return); }, true},
      {"Cancel", [](TfrmUserDetails& d) { MouseClick(d.btnCancel); }, false},
      {"Escape", [](TfrmUserDetails& d) { KeyClick(d.lstDetails, Qt::Key_Escape); }, false},
      {"close box", [](TfrmUserDetails& d) { d.close(); }, false},
  };
  // Each case first posts known City and Phone values, so every case starts from the same stored
  // record.
  udb::TUdbTable& users = FJournal.User->tblUsers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    users.Edit();
    SetFieldText(*users.FieldByName("City"), QStringLiteral("Paris"));
    SetFieldText(*users.FieldByName("Phone"), QStringLiteral("(555)123-4567"));
    users.Post();

    TfrmUserDetails dialog;
    dialog.show();
    TypeIntoProperty(*dialog.lstDetails, QStringLiteral("City"), QStringLiteral("Zürich"));
    // Typing the empty text clears Phone; a row edit in this dialog puts the users table into edit
    // state at once.
    TypeIntoProperty(*dialog.lstDetails, QStringLiteral("Phone"), QString());
    EXPECT_EQ(users.State(), udb::dsEdit) << "editing a row edits the record";
    // OK and Enter post the edit; Cancel, Escape and the close box cancel it. Every case must
    // leave the dialog hidden and the table in browse state.
    c.close(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(users.State(), udb::dsBrowse);
    // Refresh rereads the record before its fields are checked.
    users.Refresh();
    EXPECT_EQ(StoredText("City"), c.stored ? QStringLiteral("Zürich") : QStringLiteral("Paris"));
    EXPECT_EQ(StoredText("Phone"), c.stored ? QString() : QStringLiteral("(555)123-4567"));
  }
  EXPECT_TRUE(FMessages.Texts.isEmpty());
}

TEST_F(UserDetailsTest, OkTakesOverAValueStillInItsEditor) {
  TfrmUserDetails dialog;
  dialog.show();
  TPropertyList& list = *dialog.lstDetails;
  list.setCurrentItem(list.PropertyItem(QStringLiteral("Nickname")), 1);
  QLineEdit* editor = list.EditCurrent();
  ASSERT_NE(editor, nullptr);
  // The typed text is still in the open editor, because Return was never pressed; OK has to take
  // it over before posting.
  KeyClicks(editor, QStringLiteral("Ada"));
  MouseClick(dialog.btnOK);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(FJournal.User->tblUsers.State(), udb::dsBrowse);
  EXPECT_EQ(StoredText("Nickname"), QStringLiteral("Ada"));
}

TEST_F(UserDetailsTest, CancelDropsAValueStillInItsEditor) {
  TfrmUserDetails dialog;
  dialog.show();
  dialog.activateWindow();
  TPropertyList& list = *dialog.lstDetails;
  list.setCurrentItem(list.PropertyItem(QStringLiteral("Nickname")), 1);
  QLineEdit* editor = list.EditCurrent();
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  QCoreApplication::processEvents();  // the window becomes active, the editor gets the focus
  ASSERT_TRUE(editor->hasFocus());
  KeyClicks(editor, QStringLiteral("Ada"));
  // Hiding the dialog takes the focus from the editor, which must not write
  // its text into the record after the edit was cancelled.
  dialog.reject();
  // Processing events runs the focus change that follows hiding, which is the moment the editor
  // would otherwise write its text.
  QCoreApplication::processEvents();
  EXPECT_EQ(FJournal.User->tblUsers.State(), udb::dsBrowse);
  // The Nickname field is still empty, and the table has returned to browse state.
  EXPECT_EQ(StoredText("Nickname"), QString());
}

}  // namespace
