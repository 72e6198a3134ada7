// Calendar printing through the workspace: File > Print on the Planner page
// opens the calendar's print dialog, whose definitions file is written to
// the user's data folder. With QUILLORY_SCREENSHOT_DIR set (under a real X
// server), pictures of the dialog over the Planner page and of a printed
// report page are saved for the documentation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/CalendarPrint.h"
#include "app/JournalTestSupport.h"
#include "app/WorkspaceHost.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/printing/qkPrintDialog.h"
#include "calendar/printing/qkReportEngine.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

// Each test gets its own XDG_DATA_HOME in a temporary folder, a new journal, the actions, and a
// shown project form.
class CalendarPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The definitions file goes to this test's own data folder (tests run
    // side by side in separate processes).
    ASSERT_TRUE(DataHome.isValid());
    // The old value is kept so TearDown can restore it. An empty old value is treated as unset, so
    // TearDown removes the variable instead.
    FOldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());
    ASSERT_FALSE(Journal.OpenNewJournal().isEmpty());
    Actions = std::make_unique<TdmWPActions>(Journal.User.get(), Journal.Options.get());
    Form = std::make_unique<TfrmProject>(&Host, nullptr);
    Form->resize(1300, 780);
    Form->show();
    // Waiting until the window is exposed means that later dialogs and screen grabs see a painted
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  void TearDown() override {
    // The form and the actions are released in reverse order of creation, before the data folder
    // variable is restored.
    Form.reset();
    Actions.reset();
    if (FOldDataHome.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", FOldDataHome);
  }
  QTemporaryDir DataHome;
  QByteArray FOldDataHome;

  // The print dialog shown now, or null.
  static cal::TfrmPrintDialog* ShownPrintDialog() {
    // Returns the first visible print dialog among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<cal::TfrmPrintDialog*>(w); form && form->isVisible()) return form;
    return nullptr;
  }

  void AddAppointments() {
    Form->pctlMain->setCurrentWidget(Form->tsPlans);
    Form->qkDayViewControl1->SetViewKind(cal::vk1Day);
    cal::TqkAppointments* appointments = Form->qkDayViewControl1->Appointments();
    // Every appointment is placed on the first day of the one-day view. Times are minutes since
    // midnight, divided by 1440 to give a fraction of a day: 8 * 60 + 30 = 510 gives 0.354….
    const double day = Form->qkDayViewControl1->ShownRange().First;
    struct TAppt {
      int From, To;
      const char* Subject;
    } list[] = {{8 * 60 + 30, 9 * 60, "Morning run"},      {9 * 60, 10 * 60, "Dentist"},
                {11 * 60, 12 * 60, "Team meeting"},         {12 * 60 + 30, 13 * 60 + 30, "Lunch with Sam"},
                {15 * 60, 16 * 60, "Piano lesson"},         {18 * 60, 20 * 60, "Book club"}};
    // A failed ASSERT here returns only from this helper; the test itself carries on.
    for (const TAppt& a : list)
      ASSERT_NE(appointments->CreateAppointment(cal::TimeText(a.From / 1440.0), cal::TimeText(a.To / 1440.0), day,
                                                day, QString::fromUtf8(a.Subject), QString(), false, false, false,
                                                -1, false, false),
                nullptr);
    Form->qkDayViewControl1->ScrollToTime(8 * 60);
  }

  void AddGoals() {
    const QDate today = QDate::currentDate();
    const char* goals[] = {"File taxes",          "Renew passport",          "Paint the garden fence",
                           "Plan the summer trip", "Learn 500 Italian words", "Back up the photo archive"};
    // The offsets run -3, 6, 15, 24, 33 and 42 days from today. The start is the earlier of today
    // and the due date, so the first goal starts and ends three days ago, and every later goal
    // starts today.
    int offset = -3;
    for (const char* subject : goals) {
      const QDate due = today.addDays(offset);
      offset += 9;
      ASSERT_NE(Form->qkTaskGridControl1->Tasks()->CreateTask(QString::fromUtf8(subject), QString(),
                                                              cal::QDateToDay(std::min(today, due)),
                                                              cal::QDateToDay(due), false),
                nullptr);
    }
  }

  testsupport::TJournalFixture Journal;
  std::unique_ptr<TdmWPActions> Actions;
  testsupport::TQuietHost Host;
  std::unique_ptr<TfrmProject> Form;
};

TEST_F(CalendarPrintTest, PrintOnThePlannerPageOpensTheCalendarPrintDialog) {
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  QApplication::processEvents();
  ASSERT_TRUE(Actions->actFilePrint->isEnabled());
  QString title, selected;
  // trigger() blocks while the dialog runs modally, so this zero-delay timer fires inside the
  // dialog's loop. It records the title and the selected report, then closes the dialog.
  QTimer::singleShot(0, [&] {
    if (cal::TfrmPrintDialog* dialog = ShownPrintDialog()) {
      title = dialog->windowTitle();
      selected = dialog->cbxReports->currentText();
      dialog->reject();
    }
  });
  Actions->actFilePrint->trigger();
  EXPECT_EQ(title, QStringLiteral("Print"));
  EXPECT_EQ(selected, QStringLiteral("Planner and goals (without calendar)"));
  // The user's data folder now holds the definitions, ready to adapt.
  EXPECT_TRUE(QFileInfo::exists(TCalendarPrint::DefinitionsPath()));
  // The writable AppDataLocation is derived from the XDG_DATA_HOME set in SetUp, so the file lies
  // in this test's own folder.
  EXPECT_TRUE(TCalendarPrint::DefinitionsPath().startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

TEST_F(CalendarPrintTest, PrintOnTheGoalsPageOpensItToo) {
  Form->pctlMain->setCurrentWidget(Form->tsGoals);
  QApplication::processEvents();
  bool opened = false;
  QTimer::singleShot(0, [&] {
    if (cal::TfrmPrintDialog* dialog = ShownPrintDialog()) {
      opened = true;
      dialog->reject();
    }
  });
  Actions->actFilePrint->trigger();
  EXPECT_TRUE(opened);
}

// A damaged definitions file is reported in words before the dialog opens,
// the defaults are listed, and the file stays as it was.
TEST_F(CalendarPrintTest, ADamagedDefinitionsFileIsReportedAndLeftAsItWas) {
  const QString path = TCalendarPrint::DefinitionsPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Valid JSON up to an opening "[" that is never closed.
  const QByteArray damaged("{\"Format\": \"Quillory report definitions\", \"ReportDefs\": [");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
  }
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  QApplication::processEvents();
  QString message;
  int listed = -1;
  QTimer poll;
  // The message box and the dialog appear one after the other, each with its own modal loop. A 20
  // ms poll catches whichever of them is visible: it accepts the message and records the number of
  // listed reports before closing the dialog.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        message = box->text();
        box->accept();
      } else if (auto* dialog = qobject_cast<cal::TfrmPrintDialog*>(w); dialog && dialog->isVisible()) {
        listed = dialog->cbxReports->count();
        dialog->reject();
      }
    }
  });
  poll.start(20);
  Actions->actFilePrint->trigger();
  poll.stop();
  EXPECT_TRUE(message.startsWith(QStringLiteral("The report definitions in \"ReportDefs.rdf\" could not be read")))
      << message.toStdString();
  EXPECT_EQ(listed, 4) << "the defaults";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is compared byte for byte with what was written.
  EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(CalendarPrintTest, ScreenshotsOfTheDialogAndAReportPage) {
  const QString folder = qEnvironmentVariable("QUILLORY_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "QUILLORY_SCREENSHOT_DIR not set";
  QDir().mkpath(folder);
  AddAppointments();
  AddGoals();
  QApplication::processEvents();
  QTest::qWait(200);

  // The dialog over the Planner page.
  bool saved = false;
  // The timer fires 300 ms after PrintCalendar opens the dialog, and the grab waits a further 200
  // ms. grabWindow(0) takes the whole screen.
  QTimer::singleShot(300, [&] {
    if (cal::TfrmPrintDialog* dialog = ShownPrintDialog()) {
      QTest::qWait(200);
      saved = QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("print-dialog.png")));
      dialog->reject();
    }
  });
  Form->PrintCalendar();
  EXPECT_TRUE(saved);

  // A printed page: "Planner and goals (with calendar)" as PDF, then a
  // picture of it.
  TCalendarPrint print(Form->qkDayViewControl1, Form->qkTaskGridControl1, Form->qkMultiMonths1,
                       TCalendarPrint::DefinitionsPath(), Form.get());
  const QString pdf = QDir(folder).filePath(QStringLiteral("report-page.pdf"));
  print.Engine().OutputFileName = pdf;
  // A separate TCalendarPrint over the same views. OutputFileName sends the engine's output to the
  // PDF, and index 3 is the last of the four default definitions.
  std::unique_ptr<cal::TfrmPrintDialog> dialog = print.Dialog().CreateForm(Form.get());
  dialog->cbxReports->setCurrentIndex(3);
  ASSERT_TRUE(dialog->ExecuteSelected(false));
  // Renders the PDF at 60 dpi into a single "report-page.png". The exit code is not checked; only
  // the file's existence is.
  QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                 QStringLiteral("-singlefile"), pdf,
                                                 QDir(folder).filePath(QStringLiteral("report-page"))});
  EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("report-page.png"))));
}

}  // namespace
