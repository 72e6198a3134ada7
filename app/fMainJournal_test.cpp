// Opening, creating and closing journal files through the main window, with
// the modal dialogs driven by key presses and clicks as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/ModuleLifecycle.h"
#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/fLogin.h"
#include "app/fMain.h"
#include "app/fNewUser.h"

namespace {

// Answers modal dialogs as they appear: each shown dialog is handed to
// `handler` once (from the event loop), which must close it.
class TModalDriver {
public:
  // Polls every 20 ms; the timer keeps firing inside the nested event loop of a modal dialog, so
  // the handler runs while the code under test is still blocked in that dialog.
  explicit TModalDriver(std::function<void(QWidget*)> handler) : FHandler(std::move(handler)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // A dialog already handed over is skipped on later ticks, so a prompt that stays open after
      // a wrong password is not handled twice; the handler must finish its whole exchange with a
      // dialog in one call.
      if (!modal || modal == FLast) return;
      FLast = modal;
      ++Count;
      FHandler(modal);
    });
    FTimer.start(20);
  }
  // Number of distinct modal widgets handed to the handler; tests expect 1 to show that no second
  // dialog appeared.
  int Count = 0;

private:
  std::function<void(QWidget*)> FHandler;
  QTimer FTimer;
  QWidget* FLast = nullptr;
};

class MainWindowJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    // Drains the module lifecycle log so that records from earlier tests do not carry over.
    ModuleLifecycle::Take();
    // Collects the text of each message passed to the hook, so a test can expect, for example,
    // exactly one "Invalid password".
    SetMessageHook([this](TMessageKind, const QString& text) {
      Messages << text;
      return true;
    });
    // Both the ini file and the application database live in the temporary folder, so each test
    // starts with default placement and an empty recent list.
    Window = std::make_unique<TfrmMain>(Dir.filePath("quillory.ini"), Dir.filePath("database/quillory.qyd"));
  }
  void TearDown() override {
    // The window is freed while the hook is still set, since its destructor can run File Close.
    Window.reset();
    SetMessageHook(nullptr);
  }

  // A journal file copied from the template, with its owner's password set.
  QString MakeJournal(const QString& name, const QString& password) {
    // The journal is prepared through the data modules directly, not through the window, so the
    // window stays closed and shows no dialog; the copy is made writable for its owner before it
    // is opened.
    const QString path = Dir.filePath(name);
    EXPECT_TRUE(QFile::copy(testsupport::TemplateJournalPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(dmMain()->OpenJournal(path));
    // One user record holding the password is appended and posted, giving the later prompt
    // something to check against.
    dmUser()->tblUsers.Append();
    dmUser()->StorePassword(password);
    dmUser()->tblUsers.Post();
    dmMain()->CloseJournal();
    return path;
  }

  QTemporaryDir Dir;
  QStringList Messages;
  std::unique_ptr<TfrmMain> Window;
};

TEST_F(MainWindowJournalTest, NewJournalThroughTheWizardOpensWithoutPasswordPrompt) {
  const QString path = Dir.filePath("Diary.qy");
  bool promptSeen = false;
  TModalDriver driver([&](QWidget* modal) {
    // A login prompt is closed and noted instead of failing, so an unexpected prompt cannot block
    // the test and shows up in promptSeen and Count.
    if (qobject_cast<TfrmLogin*>(modal)) {
      promptSeen = true;
      modal->close();
      return;
    }
    auto* wizard = qobject_cast<TfrmNewUser*>(modal);
    ASSERT_NE(wizard, nullptr);
    QTest::keyClicks(wizard->txtPassword, "s3cret");
    QTest::keyClicks(wizard->txtVerify, "s3cret");
    wizard->txtFileName->setText(path);
    // The first Next turns the button into Finish, and the second click completes the wizard.
    QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
    EXPECT_EQ(wizard->btnNext->text(), "&Finish");
    QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
  });
  Window->actFileNew->trigger();

  // Count 1 means only the wizard was shown: a newly created journal logs its owner in without the
  // password dialog.
  EXPECT_EQ(driver.Count, 1);
  EXPECT_FALSE(promptSeen);
  ASSERT_TRUE(dmMain()->IsJournalOpen());
  EXPECT_NE(Window->Workspace(), nullptr);
  EXPECT_TRUE(Window->actFileClose->isEnabled());
  EXPECT_FALSE(Window->actFileOpen->isEnabled());
  EXPECT_TRUE(dmUser()->CheckPassword("s3cret"));
  EXPECT_EQ(Window->RecentFiles(), QStringList{path});
  // A new file has its options record.
  EXPECT_EQ(dmOptions()->FontSize(), 10);

  Window->actFileClose->trigger();
  EXPECT_FALSE(dmMain()->IsJournalOpen());
  EXPECT_EQ(Window->Workspace(), nullptr);
  EXPECT_TRUE(Window->actFileOpen->isEnabled());
}

TEST_F(MainWindowJournalTest, CancelledPasswordPromptLeavesNoJournalOpen) {
  const QString path = MakeJournal("Locked.qy", "right");
  TModalDriver driver([](QWidget* modal) {
    auto* prompt = qobject_cast<TfrmLogin*>(modal);
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt->btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(Window->OpenFile(false, path));
  EXPECT_EQ(driver.Count, 1);
  EXPECT_FALSE(dmMain()->IsJournalOpen());
  EXPECT_EQ(Window->Workspace(), nullptr);
  EXPECT_TRUE(Window->actFileOpen->isEnabled());
  EXPECT_FALSE(Window->actFileClose->isEnabled());
}

TEST_F(MainWindowJournalTest, WrongPasswordStaysThenRightOneOpensTheWorkspace) {
  const QString path = MakeJournal("Mine.qy", "right");
  TModalDriver driver([&](QWidget* modal) {
    auto* prompt = qobject_cast<TfrmLogin*>(modal);
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->txtPassword, "wrong");
    QTest::keyClick(prompt->txtPassword, Qt::Key_Return);
    EXPECT_TRUE(prompt->isVisible());
    prompt->txtPassword->clear();
    // The padded "  right " is accepted, so the entered password is expected to be compared
    // without its surrounding spaces.
    QTest::keyClicks(prompt->txtPassword, "  right ");
    QTest::keyClick(prompt->txtPassword, Qt::Key_Return);
  });
  ASSERT_TRUE(Window->OpenFile(false, path));
  EXPECT_EQ(Messages, QStringList{"Invalid password"});
  EXPECT_TRUE(dmMain()->IsJournalOpen());
  EXPECT_NE(Window->Workspace(), nullptr);
  EXPECT_EQ(Window->RecentFiles(), QStringList{path});
}

TEST_F(MainWindowJournalTest, TrayRestoreWithRequiredPasswordStaysHiddenOnCancel) {
  const QString path = MakeJournal("Tray.qy", "pw");
  // The journal is opened through TdmMain rather than the window, so the window stays in its
  // closed state and the test must close the journal itself.
  ASSERT_TRUE(dmMain()->OpenJournal(path));
  dmOptions()->SetRequirePassword(true);
  Window->SetTrayMode(true);
  Window->hide();
  TModalDriver driver([](QWidget* modal) {
    auto* prompt = qobject_cast<TfrmLogin*>(modal);
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->txtPassword, "nope");
    // OK with a wrong password records the message and leaves the prompt open, so Cancel is still
    // needed to end it.
    QTest::mouseClick(prompt->btnOK, Qt::LeftButton);
    QTest::mouseClick(prompt->btnCancel, Qt::LeftButton);
  });
  Window->actPopupRestore->trigger();
  EXPECT_EQ(driver.Count, 1);
  EXPECT_EQ(Messages, QStringList{"Invalid password"});
  EXPECT_FALSE(Window->isVisible());
  dmMain()->CloseJournal();
}

}  // namespace
