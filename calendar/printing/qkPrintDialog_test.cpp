// The print dialog and the report engine on real views over a memory store:
// the preselected definition and its clamping, the missing engine, an
// unknown report form, headings, and each default definition written as PDF
// and read back with poppler's pdftotext and pdfinfo.
#include "calendar/printing/qkPrintDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/printing/qkReportEngine.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkTaskGrid.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

using test::Day;
using test::Hm;

// The views of the Planner and Goals pages with a few events, a print
// dialog bound to them and an engine writing PDF files.
class PrintTest : public ::testing::Test {
protected:
  const base::TDateTime ShownDay = Day(2025, 6, 11);  // the day view's day
  const base::TDateTime Today = Day(2026, 12, 13);    // the clock's

  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Us = base::UsEnglishFormatSettings();
    Clock.Set(Today + 0.75);
    TqkServices services;
    services.Prompt = &Prompt;
    services.Clock = &Clock;
    services.Sound = &Sound;

    DayView = std::make_unique<TqkDayViewControl>();
    DayView->SetServices(services);
    Store.OnLoadData = [this](TqkDataAction&, base::TDateTime from, base::TDateTime to, bool&) {
      for (int i = 0; i < DayView->ResourceCount(); ++i)
        Store.LoadInto(*DayView->Resource(i)->Appointments(), from, to);
    };
    DayView->SetDataAction(&Store);
    DayView->resize(500, 700);
    DayView->show();
    DayView->GoToDate(ShownDay);
    DayView->ScrollToTime(8 * 60);
    MakeAppointment(QStringLiteral("Dentist"), 9, 10);
    MakeAppointment(QStringLiteral("Team meeting"), 11, 12);

    Tasks = std::make_unique<TqkTaskGridControl>();
    Tasks->SetServices(services);
    Tasks->SetDataAction(&Store);
    Tasks->SetResourceID(QStringLiteral("R1"));
    Tasks->resize(450, 600);
    Tasks->show();
    ASSERT_NE(Tasks->Tasks()->CreateTask(QStringLiteral("File taxes"), QString(), Today, Today + 30, false), nullptr);

    Months = std::make_unique<TqkMultiMonths>(&Clock);
    Months->resize(Months->sizeHint());
    Months->SetCalendarDate(ShownDay);
    Months->show();
    QApplication::processEvents();

    Engine = std::make_unique<TqkPainterReportEngine>(&Clock, &Us);
    Dialog.ReportEngine = Engine.get();
    Dialog.Prompt = &Prompt;
    Dialog.Sound = &Sound;
    Dialog.FormatSettings = &Us;
    Dialog.SetDayViewControl(DayView.get());
    Dialog.SetTaskGridControl(Tasks.get());
    Dialog.SetMultiMonths(Months.get());
  }

  void TearDown() override {
    Months.reset();
    Tasks.reset();
    DayView.reset();
  }

  void MakeAppointment(const QString& subject, int from, int to) {
    ASSERT_NE(DayView->Appointments()->CreateAppointment(Hm(from), Hm(to), ShownDay, ShownDay, subject, QString(),
                                                         false, false, false, -1, false, false),
              nullptr);
    DayView->RelayoutAll();
  }

  static bool HavePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
  }

  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  // The text of `pdf`, with runs of blanks as one blank.
  static QString PdfText(const QString& pdf) {
    QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
  }

  // Width and height of the first page in points.
  static QSizeF PdfPageSize(const QString& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
  }

  // Prints definition `index` of the form to a PDF file; its path.
  QString PrintToPdf(TfrmPrintDialog& form, int index) {
    const QString pdf = Dir.filePath(QStringLiteral("report%1.pdf").arg(index));
    Engine->OutputFileName = pdf;
    form.cbxReports->setCurrentIndex(index);
    EXPECT_TRUE(form.ExecuteSelected(false));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    return pdf;
  }

  QString LongDate(base::TDateTime day) const {
    return QString::fromStdString(base::FormatDateTime("dddddd", day, Us));
  }

  QTemporaryDir Dir;
  base::TFormatSettings Us;
  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkMemoryDataAction Store;
  std::unique_ptr<TqkDayViewControl> DayView;
  std::unique_ptr<TqkTaskGridControl> Tasks;
  std::unique_ptr<TqkMultiMonths> Months;
  std::unique_ptr<TqkPainterReportEngine> Engine;
  TqkPrintDialog Dialog;
};

TEST_F(PrintTest, TheFormListsTheDefaultsAndPreselectsTheThird) {
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  form->show();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Print"));
  EXPECT_EQ(form->lblReports->text(), QStringLiteral("&Reports"));
  ASSERT_EQ(form->cbxReports->count(), 4);
  EXPECT_EQ(form->cbxReports->currentText(), QStringLiteral("Planner and goals (without calendar)"));
  EXPECT_FALSE(form->lblNoReports->isVisible());
  // No two commands share a mnemonic.
  QStringList keys;
  for (QWidget* w : {static_cast<QWidget*>(form->lblReports), static_cast<QWidget*>(form->btnPrint),
                     static_cast<QWidget*>(form->btnPreview), static_cast<QWidget*>(form->btnCancel)}) {
    const QString text = w->property("text").toString();
    const int amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0) keys << text.mid(amp + 1, 1).toLower();
  }
  keys.removeDuplicates();
  EXPECT_EQ(keys.size(), 3) << "&Reports, &Print, Pre&view...";
  EXPECT_EQ(form->btnPreview->text(), QStringLiteral("Pre&view..."));
}

// Fewer definitions than the preselected entry: the last one is selected;
// none: nothing to choose, said in words, the commands off.
TEST_F(PrintTest, ThePreselectionIsClampedToTheDefinitionsThatExist) {
  struct TCase {
    int Count;
    int Selected;
  };
  for (const TCase c : {TCase{1, 0}, TCase{2, 1}, TCase{3, 2}, TCase{0, -1}}) {
    SCOPED_TRACE(c.Count);
    TqkReportManager manager;
    const TqkReportDefs defaults = DefaultReportDefs();
    for (int i = 0; i < c.Count; ++i) manager.ReportDefs().Add().Assign(defaults.Item(i));
    TqkPrintDialog dialog;
    dialog.ReportEngine = Engine.get();
    dialog.ReportManager = &manager;
    // An empty list of the manager falls back to the dialog's defaults:
    // give it an empty list of its own by way of a form filled by hand.
    std::unique_ptr<TfrmPrintDialog> form = dialog.CreateForm();
    if (c.Count == 0) {
      form->Manager().ReportDefs().Clear();
      form->ListReports();
    }
    form->show();
    EXPECT_EQ(form->cbxReports->count(), c.Count);
    EXPECT_EQ(form->cbxReports->currentIndex(), c.Selected);
    EXPECT_EQ(form->btnPrint->isEnabled(), c.Count > 0);
    EXPECT_EQ(form->btnPreview->isEnabled(), c.Count > 0);
    EXPECT_EQ(form->lblNoReports->isVisible(), c.Count == 0);
    if (c.Count == 0) EXPECT_FALSE(form->ExecuteSelected(false));
  }
}

TEST_F(PrintTest, WithoutAnEngineTheUserHearsAndReadsWhy) {
  Dialog.ReportEngine = nullptr;
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  EXPECT_FALSE(form->ExecuteSelected(true));
  EXPECT_FALSE(form->ExecuteSelected(false));
  EXPECT_EQ(Sound.Beeps, 2);
  ASSERT_EQ(Prompt.Records().size(), 2u);
  EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkError);
  EXPECT_EQ(Prompt.Records()[0].Text, QStringLiteral("Report engine missing or invalid!"));
}

TEST_F(PrintTest, AnUnknownReportFormIsReportedInWordsAndNothingIsPrinted) {
  TqkReportManager manager;
  manager.ReportDefs().Assign(DefaultReportDefs());
  manager.ReportDefs().Item(2).ReportClassName = QStringLiteral("TfrmRptGone");
  Dialog.ReportManager = &manager;
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  Engine->OutputFileName = Dir.filePath(QStringLiteral("gone.pdf"));
  EXPECT_FALSE(form->ExecuteSelected(false));
  ASSERT_EQ(Prompt.Records().size(), 1u);
  EXPECT_EQ(Prompt.Records()[0].Text, QStringLiteral("Unknown report layout \"TfrmRptGone\"."));
  EXPECT_FALSE(QFileInfo::exists(Engine->OutputFileName));
  EXPECT_EQ(Engine->Report(), nullptr) << "the report is freed";
}

// Only an empty Heading2 / Heading3 takes the day view's date and range;
// a run fills a copy, never the listed definition.
TEST_F(PrintTest, AnEmptyHeadingTakesTheDayViewsDateAndAGivenOneIsKept) {
  const TqkReportDefs defaults = DefaultReportDefs();
  TqkReportDef without, with;
  without.Assign(defaults.Item(2));
  with.Assign(defaults.Item(3));
  Dialog.FillReportData(without);
  Dialog.FillReportData(with);
  EXPECT_EQ(without.Heading2, LongDate(ShownDay));
  EXPECT_EQ(without.Heading3, DayView->DateRangeText());
  EXPECT_EQ(with.Heading2, QStringLiteral("LONGDATE"));
  EXPECT_TRUE(without.DayViewPicture && without.TaskGridPicture);
  EXPECT_FALSE(without.MonthPicture) << "its month position is not visible";
  EXPECT_TRUE(with.MonthPicture);

  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  Engine->OutputFileName = Dir.filePath(QStringLiteral("copy.pdf"));
  form->cbxReports->setCurrentIndex(2);
  ASSERT_TRUE(form->ExecuteSelected(false));
  EXPECT_TRUE(form->Manager().ReportDefs().Item(2).Heading2.isEmpty());
}

TEST_F(PrintTest, TheEngineReplacesDateWordsAndPrintsTheFooter) {
  ASSERT_TRUE(Engine->CreateReport(QStringLiteral("TfrmRptBase"), nullptr));
  TqkFont font;
  Engine->SetHeading(2, QStringLiteral("longdate"), font);
  Engine->SetHeading(3, QStringLiteral("Day SHORTDATE"), font);
  Engine->SetFooter(1, QStringLiteral("Printed LONGDATE"), font);
  EXPECT_EQ(Engine->PrintedHeading(2), LongDate(Today));
  EXPECT_EQ(Engine->PrintedHeading(3), QStringLiteral("Day 12/13/2026"));
  EXPECT_EQ(Engine->PrintedFooter(1), QStringLiteral("Printed ") + LongDate(Today));
  EXPECT_EQ(Engine->PrintedDateTime(), QStringLiteral("12/13/2026 6:00 PM"));
}

// Every default definition as a PDF: the title, the footer, the subjects of
// the pictures it places, the date words, and the page's orientation.
TEST_F(PrintTest, EachDefaultDefinitionPrintsItsPicturesAsTextInAPdf) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
  struct TCase {
    int Index;
    const char* Title;
    bool Landscape;
    bool DayView;
    bool Tasks;
    bool LongDateToday;  // Heading2 "LONGDATE": today, not the day view's day
    bool Month;
  };
  const TCase cases[] = {
      {0, "Planner", false, true, false, false, true},
      {1, "Goals", false, false, true, false, false},
      {2, "Planner and Goals", true, true, true, false, false},
      {3, "Planner and Goals", true, true, true, true, true},
  };
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    const QString pdf = PrintToPdf(*form, c.Index);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.Title))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Created with Quillory"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_EQ(text.contains(QStringLiteral("Dentist")), c.DayView) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("Team meeting")), c.DayView);
    EXPECT_EQ(text.contains(QStringLiteral("File taxes")), c.Tasks) << text.toStdString();
    EXPECT_EQ(text.contains(LongDate(Today)), c.LongDateToday) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("June 2025")), c.Month) << "the month calendar's title";
    if (!c.LongDateToday) EXPECT_TRUE(text.contains(LongDate(ShownDay))) << "Heading2 from the day view";
    const QSizeF page = PdfPageSize(pdf);
    ASSERT_TRUE(page.isValid());
    EXPECT_EQ(page.width() > page.height(), c.Landscape) << page.width() << " x " << page.height();
  }
}

TEST_F(PrintTest, AHiddenDayViewPositionPrintsNoDayViewAndLowercaseLongdateIsToday) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
  TqkReportManager manager;
  manager.ReportDefs().Assign(DefaultReportDefs());
  TqkReportDef& def = manager.ReportDefs().Item(2);
  def.DayViewPos.Visible = false;
  def.Heading3 = QStringLiteral("as of longdate");
  // A task grid never laid out on screen (a page not shown yet) still
  // prints its tasks: it is laid out for the picture's rectangle.
  Tasks->resize(60, 30);
  Dialog.ReportManager = &manager;
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  const QString text = PdfText(PrintToPdf(*form, 2));
  EXPECT_FALSE(text.contains(QStringLiteral("Dentist"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("File taxes")));
  EXPECT_TRUE(text.contains(QStringLiteral("as of ") + LongDate(Today))) << text.toStdString();
}

// Preview... shows the page in a preview window (closed here at once).
TEST_F(PrintTest, PreviewShowsThePageInAPreviewWindow) {
  std::unique_ptr<TfrmPrintDialog> form = Dialog.CreateForm();
  form->cbxReports->setCurrentIndex(3);
  QString title;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("dlgReportPreview") && w->isVisible()) {
        title = w->windowTitle();
        w->close();
      }
  });
  EXPECT_TRUE(form->ExecuteSelected(true));
  EXPECT_EQ(title, QStringLiteral("Print Preview"));
  EXPECT_TRUE(Prompt.Records().empty());
  EXPECT_EQ(Engine->Report(), nullptr) << "the report is freed after the preview";
}

// Execute shows the form modally and answers whether it closed with OK.
TEST_F(PrintTest, ExecuteShowsTheModalFormAndCancelAnswersFalse) {
  QString seenTitle, seenSelection;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TfrmPrintDialog*>(w);
      if (!form || !form->isVisible()) continue;
      seenTitle = form->windowTitle();
      seenSelection = form->cbxReports->currentText();
      form->btnCancel->click();
    }
  });
  EXPECT_FALSE(Dialog.Execute());
  EXPECT_EQ(seenTitle, QStringLiteral("Print"));
  EXPECT_EQ(seenSelection, QStringLiteral("Planner and goals (without calendar)"));
}

// The task grid's own Print command reaches the dialog it is registered with.
TEST_F(PrintTest, TheRegisteredTaskGridsPrintCommandOpensTheDialog) {
  ASSERT_TRUE(Tasks->OnPrint);
  bool opened = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TfrmPrintDialog*>(w); form && form->isVisible()) {
        opened = true;
        form->reject();
      }
  });
  Tasks->OnPrint();
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace cal
