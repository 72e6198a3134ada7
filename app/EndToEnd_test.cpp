// The journal from the user's side, through the main window: create a
// journal with the wizard, write an entry with a topic, move between days,
// use the history tree, templates and collections, exit and come back.
//
// With QUILLORY_SCREENSHOT_DIR set (scripts/screenshots.sh runs this test
// under a real X server) the main window is saved as PNG files at the
// interesting moments.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/DataSetModels.h"
#include "app/DataViews.h"
#include "app/DateSelector.h"
#include "app/MessageBoxes.h"
#include "app/ModuleLifecycle.h"
#include "app/dMain.h"
#include "app/dUser.h"
#include "app/dWPActions.h"
#include "app/CollectionsPanel.h"
#include "app/TemplatesPanel.h"
#include "app/fMain.h"
#include "app/fNewUser.h"
#include "app/fProject.h"
#include "app/richtext/RichEditor.h"

namespace {

void SaveScreenshot(QWidget* window, const QString& name) {
  const QByteArray dir = qgetenv("QUILLORY_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  QApplication::processEvents();
  window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Finishes the new-journal wizard once it shows: no password, `path`.
class TWizardDriver {
public:
  explicit TWizardDriver(const QString& path) {
    QObject::connect(&FTimer, &QTimer::timeout, [this, path] {
      auto* wizard = qobject_cast<TfrmNewUser*>(QApplication::activeModalWidget());
      if (!wizard || Done) return;
      Done = true;
      wizard->txtFileName->setText(path);
      QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
      QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
    });
    FTimer.start(20);
  }
  bool Done = false;

private:
  QTimer FTimer;
};

QStringList ChildTexts(const QAbstractItemModel& model, const QModelIndex& parent) {
  QStringList out;
  for (int r = 0; r < model.rowCount(parent); ++r) out << model.index(r, 0, parent).data().toString();
  return out;
}

void ClickIndex(QAbstractItemView* view, const QModelIndex& index) {
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

class EndToEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    ModuleLifecycle::Take();
    SetMessageHook([this](TMessageKind, const QString& text) {
      Messages << text;
      return true;  // every confirmation answered Yes
    });
    NewWindow();
  }
  void TearDown() override {
    Window.reset();
    SetMessageHook(nullptr);
  }
  void NewWindow() {
    Window = std::make_unique<TfrmMain>(Dir.filePath("quillory.ini"), Dir.filePath("database/quillory.qyd"));
    Window->resize(1200, 800);
    Window->show();
  }
  TfrmProject* Project() const { return qobject_cast<TfrmProject*>(Window->Workspace()); }
  TRichEditor* Editor() const { return Project()->txtJournal; }
  void GoTo(const QDate& date) { Project()->qkMultiMonths1->SetDate(date); }

  QTemporaryDir Dir;
  QStringList Messages;
  std::unique_ptr<TfrmMain> Window;
};

TEST_F(EndToEndTest, AJournalFromCreationToReopening) {
  const QString path = Dir.filePath("Journal1.qy");
  {
    TWizardDriver wizard(path);
    Window->actFileNew->trigger();
    ASSERT_TRUE(wizard.Done);
  }
  ASSERT_NE(Project(), nullptr);
  const QDate today = dmUser()->CurrentDate();
  const QDate yesterday = today.addDays(-1);
  EXPECT_EQ(Project()->pctlMain->currentWidget(), Project()->tsJournal);

  // A topic to write about, inserted as a bold heading with a bookmark.
  dmUser()->tblTopics.Append();
  SetFieldText(*dmUser()->tblTopics.FieldByName("Name"), "Gratitude");
  SetFieldText(*dmUser()->tblTopics.FieldByName("Description"), "What made today good?");
  dmUser()->tblTopics.Post();
  ASSERT_TRUE(dmWPActions()->InsertTopic("Gratitude", "What made today good?"));
  QTextEdit* text = Editor()->TextEdit();
  QTest::keyClicks(text, "A walk by the river.");
  EXPECT_TRUE(dmUser()->Modified());
  EXPECT_TRUE(Editor()->BookmarkNames().contains("Gratitude"));
  dmWPActions()->actViewCollections->trigger();
  SaveScreenshot(Window.get(), "journal-entry");

  // Another day and back: the entry was saved and comes back with its topic.
  GoTo(yesterday);
  EXPECT_TRUE(Editor()->PlainText().trimmed().isEmpty());
  GoTo(today);
  EXPECT_TRUE(Editor()->PlainText().contains("A walk by the river."));
  EXPECT_TRUE(Editor()->BookmarkNames().contains("Gratitude"));
  EXPECT_TRUE(Editor()->GotoBookmark("Gratitude"));
  EXPECT_EQ(Editor()->BookmarkAtCaret(), "Gratitude");

  // The history tree shows year, month and day of the entry.
  const TDataSetTreeModel* history = Project()->tlstHistory->DataModel();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(ChildTexts(*history, {}), QStringList{QString::number(today.year())});
  const QModelIndex year = history->index(0, 0);
  ASSERT_EQ(ChildTexts(*history, year), QStringList{TdmUser::MonthName(today.month())});
  EXPECT_EQ(ChildTexts(*history, history->index(0, 0, year)), QStringList{TdmUser::DayText(today.day())});
  Project()->tlstHistory->ExpandAllNodes();

  // The entry becomes a template, applied on another day.
  Project()->Templates()->SaveTemplate();
  ASSERT_EQ(dmUser()->tblTemplates.RecordCount(), 1);
  // Another day of the same month (so both sit under one month node).
  const QDate later = today.day() <= 25 ? today.addDays(3) : today.addDays(-3);
  GoTo(later);
  EXPECT_TRUE(Editor()->PlainText().trimmed().isEmpty());
  Project()->gridTemplates->setFocus();
  Project()->gridTemplates->selectRow(0);
  Project()->Templates()->ApplyTemplate();
  EXPECT_TRUE(Editor()->PlainText().contains("A walk by the river."));
  // Days are listed in calendar order under their month.
  GoTo(today);
  const QModelIndex month = history->index(0, 0, history->index(0, 0));
  QStringList days{TdmUser::DayText(today.day()), TdmUser::DayText(later.day())};
  if (later < today) days.swapItemsAt(0, 1);
  EXPECT_EQ(ChildTexts(*history, month), days);
  // The day was empty: nothing to overwrite, nothing to confirm.
  EXPECT_FALSE(Messages.contains("This will overwrite any existing information. Are you sure you want to continue?"));

  // A collection with a drawer and a marker on today's topic; clicking the
  // marker from another day jumps back to the entry and the topic.
  GoTo(today);
  Project()->Collections()->NewCollection();
  Project()->tlstCollections->FinishEdit();
  TDataTreeView* tree = Project()->tlstCollections;
  const TDataSetTreeModel* collections = tree->DataModel();
  ASSERT_EQ(collections->rowCount(), 1);
  tree->setCurrentIndex(collections->index(0, 0));
  Project()->Collections()->NewShelf();
  tree->FinishEdit();
  const QModelIndex drawer = collections->index(0, 0, collections->index(0, 0));
  ASSERT_TRUE(drawer.isValid());
  tree->setCurrentIndex(drawer);
  Editor()->GotoBookmark("Gratitude");
  Project()->Collections()->AddSelectedTopic();
  tree->FinishEdit();
  tree->ExpandAllNodes();
  const QModelIndex marker = collections->index(0, 0, collections->index(0, 0, collections->index(0, 0)));
  ASSERT_TRUE(marker.isValid());
  EXPECT_TRUE(marker.data().toString().startsWith("Gratitude - "));
  SaveScreenshot(Window.get(), "journal-collections");

  GoTo(yesterday);
  ClickIndex(tree, collections->IndexOfKey(collections->KeyAt(marker)));
  EXPECT_EQ(dmUser()->CurrentDate(), today);
  EXPECT_EQ(Editor()->BookmarkAtCaret(), "Gratitude");

  // Exit with the journal open saves the entry; opening the file again shows it.
  QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(text, " Home again.");
  Window.reset();
  EXPECT_FALSE(ModuleLifecycle::Take().isEmpty());
  NewWindow();
  ASSERT_EQ(Window->RecentFiles(), QStringList{path});
  QTimer::singleShot(50, [] {
    if (QWidget* prompt = QApplication::activeModalWidget())
      if (auto* ok = prompt->findChild<QPushButton*>("btnOK")) QTest::mouseClick(ok, Qt::LeftButton);
  });
  ASSERT_TRUE(Window->OpenFile(false, path));
  ASSERT_NE(Project(), nullptr);
  EXPECT_TRUE(Editor()->PlainText().contains("Home again."));
  SaveScreenshot(Window.get(), "journal-reopened");
}

}  // namespace
