// The new-journal wizard as a new user meets it, through File New and the
// wizard's own widgets: the proposed path in a documents folder that does
// not exist yet, typed names, and files that must not be replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTextEdit>
#include <QTest>

#include "app/MainWindowTestSupport.h"
#include "app/PropertyList.h"
#include "app/dWPActions.h"

namespace {

using testsupport::TModalDriver;
using testsupport::TOtherConnection;

class NewJournalWizardTest : public testsupport::TMainWindowTest {
protected:
  // Runs File New; `drive` works the wizard once it shows.
  void FileNew(const std::function<void(TfrmNewUser&)>& drive) {
    TModalDriver driver([&drive](QWidget* modal) {
      if (auto* wizard = qobject_cast<TfrmNewUser*>(modal)) drive(*wizard);
    });
    Window->actFileNew->trigger();
    EXPECT_TRUE(driver.Done);
  }
  static void TypeFileName(TfrmNewUser& wizard, const QString& name) {
    wizard.txtFileName->selectAll();
    QTest::keyClicks(wizard.txtFileName, name);
  }
};

TEST_F(NewJournalWizardTest, TheJournalThatWasOpenIsNeverReplaced) {
  const QString path = CreateJournal();
  QTest::keyClicks(Editor()->TextEdit(), "Words worth keeping.");
  dmWPActions()->actFileSave->trigger();
  ASSERT_FALSE(dmUser()->Modified());

  Messages.clear();
  int pageAfterNext = -1;
  FileNew([&](TfrmNewUser& wizard) {
    TypeFileName(wizard, path);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    pageAfterNext = wizard.CurrentPage();
    QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(pageAfterNext, 0);
  ASSERT_EQ(Messages.size(), 1) << Messages.join("|").toStdString();
  EXPECT_TRUE(Messages[0].startsWith("Unable to create " + path)) << Messages[0].toStdString();
  EXPECT_TRUE(Messages[0].contains("the journal that was open")) << Messages[0].toStdString();
  TOtherConnection file(path);
  EXPECT_EQ(file.Text(dmUser()->CurrentDate()).trimmed(), "Words worth keeping.");
}

TEST_F(NewJournalWizardTest, ATypedNameGetsTheExtensionAndAnExistingFileIsAskedAbout) {
  const QString existing = Dir.filePath("Diary.qy");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("someone's notes");
  }
  // Typed without extension: ".qy" is added, and the file of that name is
  // there already, so the user is asked; No keeps it.
  Answer = [](TMessageKind kind, const QString&) { return kind != TMessageKind::Confirmation; };
  QString shown;
  FileNew([&](TfrmNewUser& wizard) {
    TypeFileName(wizard, Dir.filePath("Diary"));
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    shown = wizard.txtFileName->text();
    EXPECT_EQ(wizard.CurrentPage(), 0);
    QTest::mouseClick(wizard.btnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(QDir::fromNativeSeparators(shown), existing);
  EXPECT_EQ(Messages, QStringList{existing + " already exists.\nDo you want to replace it?"});
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("someone's notes"));

  // A new name without extension becomes a journal file with one.
  Answer = nullptr;
  FileNew([&](TfrmNewUser& wizard) {
    TypeFileName(wizard, Dir.filePath("Travel"));
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
  });
  ASSERT_NE(Project(), nullptr);
  EXPECT_TRUE(QFileInfo::exists(Dir.filePath("Travel.qy")));
  EXPECT_EQ(Window->RecentFiles().value(0), Dir.filePath("Travel.qy"));
}

// A fresh home folder has no documents folder yet: the proposed path works,
// the folder being made on the first page's Next; "..." starts there.
TEST_F(NewJournalWizardTest, TheProposedPathWorksWithoutADocumentsFolder) {
  const QString documents = Dir.filePath("home/Documents");
  ASSERT_FALSE(QFileInfo::exists(documents));
  TfrmNewUser wizard(Window.get(), documents);
  wizard.show();
  EXPECT_EQ(QDir::fromNativeSeparators(wizard.txtFileName->text()), documents + "/Journal1.qy");

  QString dialogFolder;
  {
    TModalDriver browse([&dialogFolder](QWidget* modal) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialogFolder = dialog->directory().absolutePath();
        dialog->reject();
      }
    });
    QTest::mouseClick(wizard.btnBrowse, Qt::LeftButton);
  }
  // Neither "home" nor its "Documents" exist yet: the dialog opens in the
  // nearest existing folder of the path shown.
  EXPECT_EQ(dialogFolder, QDir(Dir.path()).absolutePath());

  QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  EXPECT_EQ(wizard.CurrentPage(), 1);
  EXPECT_TRUE(QFileInfo(documents).isDir());
  QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_TRUE(QFileInfo::exists(documents + "/Journal1.qy"));
  EXPECT_TRUE(dmMain()->IsJournalOpen());
}

TEST_F(NewJournalWizardTest, MismatchedPasswordsAreSaidBesideTheBoxes) {
  TfrmNewUser wizard(Window.get(), Dir.path());
  wizard.show();
  EXPECT_FALSE(wizard.lblMismatch->isVisible());
  QTest::keyClicks(wizard.txtPassword, "secret");
  QTest::keyClicks(wizard.txtVerify, "secre");
  EXPECT_TRUE(wizard.lblMismatch->isVisible());
  EXPECT_FALSE(wizard.btnNext->isEnabled());
  QTest::keyClicks(wizard.txtVerify, "t");
  EXPECT_FALSE(wizard.lblMismatch->isVisible());
  EXPECT_TRUE(wizard.btnNext->isEnabled());
}

// The details page: every row shows a value cell, and one click on a row or
// typing starts editing it.
TEST_F(NewJournalWizardTest, DetailsAreEditedWithOneClick) {
  TfrmNewUser wizard(Window.get(), Dir.path());
  wizard.show();
  QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
  TPropertyList* details = wizard.lstDetails;
  EXPECT_FALSE(details->isHeaderHidden());
  EXPECT_GT(details->columnWidth(1), 50);
  EXPECT_EQ(details->topLevelItem(0)->text(0), "Name");

  QTreeWidgetItem* city = details->PropertyItem("City");
  ASSERT_NE(city, nullptr);
  const QRect cell = details->visualItemRect(city);
  QTest::mouseClick(details->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QLineEdit* editor = details->ActiveEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "Lisbon");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(details->Value("City"), "Lisbon");
}

}  // namespace
