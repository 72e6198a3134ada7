#pragma once
// Test support for tests that drive the main window: a window on a temporary
// folder (its ini file and application database there), a journal created
// through the new-journal wizard, message boxes answered by a hook, and a
// second connection to the same journal file standing in for another
// Quillory process. Header-only; used only by the app's tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QDate>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/AppSettings.h"
#include "app/CaptionPanel.h"
#include "app/DateSelector.h"
#include "app/MessageBoxes.h"
#include "app/ModuleLifecycle.h"
#include "app/dMain.h"
#include "app/dUser.h"
#include "app/fMain.h"
#include "app/fNewUser.h"
#include "app/fProject.h"
#include "app/richtext/RichEditor.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfWriter.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace testsupport {

// Runs `action` on the first modal dialog that shows while it lives (polled
// every 20 ms).
class TModalDriver {
public:
  explicit TModalDriver(std::function<void(QWidget*)> action) : FAction(std::move(action)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || Done) return;
      Done = true;
      FAction(modal);
    });
    FTimer.start(20);
  }
  bool Done = false;

private:
  std::function<void(QWidget*)> FAction;
  QTimer FTimer;
};

// A second connection to a journal file, as another Quillory process would
// hold it: its own TUdbDataBase and "journals" table.
class TOtherConnection {
public:
  explicit TOtherConnection(const QString& path) {
    Db.SetDataBaseName(path.toStdString());
    Db.SetLockRetryMaximum(2);
    Db.SetLockRetryInterval(10);
    Db.BeforeLogin = [](udb::TUdbDataBase&, std::string&, std::string&, std::string& key) {
      key = AppSettings::JournalMasterKey().toStdString();
    };
    Db.Open();
    Journals.SetDataBase(&Db);
    Journals.SetTableName("journals");
    Journals.Open();
  }
  ~TOtherConnection() {
    for (auto& [name, table] : FTables) {
      if (table->State() != udb::dsBrowse) table->Cancel();
      table->Close();
    }
    if (Journals.State() != udb::dsBrowse) Journals.Cancel();
    Journals.Close();
    Db.Close();
  }

  // Another table of the journal file, opened on first use.
  udb::TUdbTable& Table(const std::string& name) {
    auto& table = FTables[name];
    if (!table) {
      table = std::make_unique<udb::TUdbTable>();
      table->SetDataBase(&Db);
      table->SetTableName(name);
      table->Open();
    }
    table->Refresh();
    return *table;
  }

  // Narrows the journals table to `date` (re-read from the file).
  void Show(const QDate& date) {
    Journals.SetFilter("JournalDate = '" + TdmUser::ShortDateText(date).toStdString() + "'");
    Journals.SetFiltered(true);
    Journals.Refresh();
  }
  int RecordCount(const QDate& date) {
    Show(date);
    return Journals.RecordCount();
  }
  // The plain text stored for `date` ("" without an entry).
  QString Text(const QDate& date) {
    Show(date);
    if (Journals.IsEmpty()) return QString();
    QTextDocument document;
    TRtfReader::Read(QByteArray::fromStdString(Journals.FieldByName("Text")->AsString()), &document);
    return document.toPlainText();
  }
  // Stores `text` as the entry of `date` (a new record when it has none).
  void Write(const QDate& date, const QString& text) {
    Show(date);
    QTextDocument document;
    document.setPlainText(text);
    const QByteArray rtf = TRtfWriter::Write(document);
    Journals.Edit();
    if (Journals.State() == udb::dsInsert) Journals.FieldByName("Id")->SetAsString(TdmMain::NewId().toStdString());
    Journals.FieldByName("Text")->SetAsString(rtf.toStdString());
    Journals.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(date));
    Journals.Post();
  }
  // Starts editing the entry of `date` and keeps its record lock until
  // Release.
  void Lock(const QDate& date) {
    Show(date);
    Journals.Edit();
  }
  void Release() { Journals.Cancel(); }

  udb::TUdbDataBase Db;
  udb::TUdbTable Journals;

private:
  std::map<std::string, std::unique_ptr<udb::TUdbTable>> FTables;
};

// A main window on a temporary folder with every message box answered by
// Answer (recorded in Messages) and a journal made with the wizard.
class TMainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    ModuleLifecycle::Take();
    SetMessageHook([this](TMessageKind kind, const QString& text) {
      Messages << text;
      return Answer ? Answer(kind, text) : true;
    });
    NewWindow();
  }
  void TearDown() override {
    Answer = nullptr;
    Window.reset();
    SetMessageHook(nullptr);
    SetChoiceHook(nullptr);
  }
  void NewWindow() {
    Window = std::make_unique<TfrmMain>(Dir.filePath("quillory.ini"), Dir.filePath("database/quillory.qyd"));
    Window->resize(1200, 800);
    Window->show();
  }
  // Creates and opens a journal without a password through File New.
  QString CreateJournal(const QString& name = QStringLiteral("Journal1.qy")) {
    const QString path = Dir.filePath(name);
    TModalDriver wizard([path](QWidget* modal) {
      auto* dialog = qobject_cast<TfrmNewUser*>(modal);
      if (!dialog) return;
      dialog->txtFileName->setText(path);
      QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
      QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
    });
    Window->actFileNew->trigger();
    EXPECT_TRUE(wizard.Done);
    return path;
  }
  TfrmProject* Project() const { return qobject_cast<TfrmProject*>(Window->Workspace()); }
  TRichEditor* Editor() const { return Project()->txtJournal; }
  void GoTo(const QDate& date) { Project()->qkMultiMonths1->SetDate(date); }
  // Date, header, date box and calendar of the workspace all show `date`.
  void ExpectWorkspaceOn(const QDate& date) {
    EXPECT_EQ(dmUser()->CurrentDate(), date);
    EXPECT_EQ(Project()->qkMultiMonths1->FirstSelectedDate(), date);
    EXPECT_EQ(Project()->txtDate->date(), date);
    EXPECT_EQ(Project()->pnlJournal->Caption(), TdmUser::ShortDateText(date));
  }
  bool MessageContains(const QString& part) const {
    for (const QString& message : Messages)
      if (message.contains(part)) return true;
    return false;
  }

  QTemporaryDir Dir;
  QStringList Messages;
  std::function<bool(TMessageKind, const QString&)> Answer;
  std::unique_ptr<TfrmMain> Window;
};

}  // namespace testsupport
