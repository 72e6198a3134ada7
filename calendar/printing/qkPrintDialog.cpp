/*
 * TqkPrintDialog builds a modal TfrmPrintDialog and copies a list of report definitions into the
 * form's own TqkReportManager, together with the engine, prompt and sound; the form lists the
 * definitions' display names in a combo box. Print and Preview run the selected index through that
 * manager. When a run asks for data, the form passes the definition back to its owner, whose
 * FillReportData adds headings and pictures from the registered views. The form holds its owner by
 * reference, so the owner must outlive every form it creates. A registered task grid gets an
 * OnPrint callback that opens the dialog; the destructor and re-registration remove it again.
 */
#include "calendar/printing/qkPrintDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "calendar/printing/qkReportEngine.h"
#include "calendar/printing/qkReportPictures.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkTaskGrid.h"

namespace cal {

namespace {

// The entry selected when the form opens: the third ("Planner and goals
// (without calendar)" of the defaults).
constexpr int kDefaultReportIndex = 2;

}  // namespace

// --- the form ----------------------------------------------------------------------------

TfrmPrintDialog::TfrmPrintDialog(TqkPrintDialog& owner, QWidget* parent) : QDialog(parent), FOwner(owner) {
  setObjectName(QStringLiteral("frmPrintDialog"));
  setWindowTitle(QStringLiteral("Print"));

  lblReports = new QLabel(QStringLiteral("&Reports"), this);
  lblReports->setObjectName(QStringLiteral("lblReports"));
  cbxReports = new QComboBox(this);
  cbxReports->setObjectName(QStringLiteral("cbxReports"));
  cbxReports->setMinimumWidth(260);
  lblReports->setBuddy(cbxReports);
  lblNoReports = new QLabel(QStringLiteral("There are no report definitions to print."), this);
  lblNoReports->setObjectName(QStringLiteral("lblNoReports"));
  // Stays hidden until SelectDefault finds an empty list.
  lblNoReports->hide();

  btnPrint = new QPushButton(QStringLiteral("&Print"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  // Makes Enter in the form trigger Print.
  btnPrint->setDefault(true);
  btnPreview = new QPushButton(QStringLiteral("Pre&view..."), this);
  btnPreview->setObjectName(QStringLiteral("btnPreview"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnPrint);
  buttons->addWidget(btnPreview);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblReports);
  layout->addWidget(cbxReports);
  layout->addWidget(lblNoReports);
  layout->addSpacing(8);
  layout->addLayout(buttons);

  connect(btnPrint, &QPushButton::clicked, this, [this] {
    // Only a run the manager reports as done closes the form as accepted; a failed print leaves
    // the form open so the user can choose again.
    if (ExecuteSelected(false)) accept();
  });
  // Preview never closes the form, and its result is ignored.
  connect(btnPreview, &QPushButton::clicked, this, [this] { ExecuteSelected(true); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Installed before any run, so every ExecuteReport call that asks for data reaches NeedData and
  // from there the owner's views.
  FManager.OnNeedData = [this](TqkReportManager&, TqkReportDef& def) { NeedData(def); };
}

void TfrmPrintDialog::ListReports() {
  // Clearing first makes a second call replace the entries instead of appending to them.
  cbxReports->clear();
  cbxReports->addItems(FManager.ReportDefs().DisplayNames());
  SelectDefault();
}

void TfrmPrintDialog::SelectDefault() {
  const int count = cbxReports->count();
  // Fewer definitions than the default entry: the last one; none: nothing
  // to choose, said in words, and the commands are off.
  cbxReports->setCurrentIndex(count > 0 ? std::min(kDefaultReportIndex, count - 1) : -1);
  // With no entries, the combo box and both run buttons are disabled, so neither run command can
  // be clicked.
  cbxReports->setEnabled(count > 0);
  btnPrint->setEnabled(count > 0);
  btnPreview->setEnabled(count > 0);
  lblNoReports->setVisible(count == 0);
}

void TfrmPrintDialog::showEvent(QShowEvent* event) {
  // Re-applied on every show, so a selection made before the form is shown is reset to the
  // default.
  SelectDefault();
  QDialog::showEvent(event);
}

bool TfrmPrintDialog::ExecuteSelected(bool preview) {
  const int index = cbxReports->currentIndex();
  // The index is -1 when the list is empty, and the manager is then not called.
  if (index < 0) return false;
  return FManager.ExecuteReport(index, preview, this);
}

void TfrmPrintDialog::NeedData(TqkReportDef& def) { FOwner.FillReportData(def); }

// --- the component -----------------------------------------------------------------------

TqkPrintDialog::~TqkPrintDialog() {
  // The callback is cleared only if this object installed it and the grid still exists; the
  // QPointer is null once the grid is destroyed.
  if (FGridPrintHooked && FTaskGrid) FTaskGrid->OnPrint = nullptr;
}

void TqkPrintDialog::SetTaskGridControl(TqkTaskGridControl* grid) {
  // The old grid is unhooked only when a different grid replaces it; registering the same grid
  // again just reinstalls the callback, and a null grid leaves nothing hooked.
  if (FGridPrintHooked && FTaskGrid && FTaskGrid != grid) FTaskGrid->OnPrint = nullptr;
  FGridPrintHooked = false;
  FTaskGrid = grid;
  if (grid) {
    QPointer<TqkTaskGridControl> guard(grid);
    // If the grid is destroyed while the callback is still held, the guard turns null and the
    // dialog opens without a parent.
    grid->OnPrint = [this, guard] { Execute(guard ? guard->window() : nullptr); };
    FGridPrintHooked = true;
  }
}

std::unique_ptr<TfrmPrintDialog> TqkPrintDialog::CreateForm(QWidget* parent) {
  auto form = std::make_unique<TfrmPrintDialog>(*this, parent);
  TqkReportManager& manager = form->Manager();
  if (ReportManager && !ReportManager->ReportDefs().IsEmpty())
    manager.ReportDefs().Assign(ReportManager->ReportDefs());
  else if (!DefaultReportDefs.IsEmpty())
    manager.ReportDefs().Assign(DefaultReportDefs);
  else
    manager.ReportDefs().Assign(cal::DefaultReportDefs());
  manager.SetReportEngine(ReportManager && ReportManager->ReportEngine() ? ReportManager->ReportEngine()
                                                                          : ReportEngine);
  manager.SetPrompt(Prompt);
  manager.SetSound(Sound);
  // Must follow the copy of the definitions, because the combo box shows whatever the form's
  // manager holds at this point.
  form->ListReports();
  return form;
}

bool TqkPrintDialog::Execute(QWidget* parent) {
  try {
    std::unique_ptr<TfrmPrintDialog> form = CreateForm(parent);
    // The form is destroyed when exec returns, whether it ends in OK or Cancel.
    return form->exec() == QDialog::Accepted;
  } catch (const std::exception&) {
    return false;
  }
}

void TqkPrintDialog::FillReportData(TqkReportDef& def) const {
  if (FDayView) {
    const base::TFormatSettings& settings = FormatSettings ? *FormatSettings : base::FormatSettings();
    // A day view date below 1 leaves Heading2 empty; a heading already set is never overwritten.
    if (def.Heading2.isEmpty() && FDayView->DayViewDate() >= 1)
      def.Heading2 = QString::fromStdString(base::FormatDateTime("dddddd", FDayView->DayViewDate(), settings));
    if (def.Heading3.isEmpty()) def.Heading3 = FDayView->DateRangeText();
    // Each view is optional, and a picture is built only when the definition's position for it
    // applies.
    if (def.DayViewPos.Applies()) def.DayViewPicture = DayViewPicture(FDayView);
  }
  if (FTaskGrid && def.TaskGridPos.Applies()) def.TaskGridPicture = TaskGridPicture(FTaskGrid);
  if (FMonths && def.MonthPos.Applies()) def.MonthPicture = MultiMonthsPicture(FMonths);
  // The planner picture is not built from a view: it is the component's PlannerGrid as given, used
  // when it tests true.
  if (PlannerGrid && def.PlannerPos.Applies()) def.PlannerPicture = PlannerGrid;
}

}  // namespace cal
