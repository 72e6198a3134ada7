// TqkPrintDialog: the calendar's print dialog. The user picks one of the
// report definitions and prints or previews it; the dialog supplies the
// pictures of the views it was given (day view, task grid, month calendar,
// planner grid).
//
// Which definitions are listed: those of ReportManager when it has any,
// else DefaultReportDefs when not empty, else the four built-in ones
// (DefaultReportDefs() of qkReportDefs.h). They are copied into the form's
// own manager, so a run never changes the caller's lists.
// Which engine runs them: ReportManager's engine when it has one, else
// ReportEngine; with neither, Print and Preview beep and show
// "Report engine missing or invalid!".
//
// When a definition runs, an empty Heading2 takes the day view's date in
// the long date format and an empty Heading3 the day view's range of shown
// days; a heading the definition gives (e.g. "LONGDATE") is kept.
//
// The form (TfrmPrintDialog), by object name: lblReports "&Reports",
// cbxReports (the display names; the third, or the last when there are
// fewer, is selected when shown), btnPrint "&Print" (prints; the form closes
// with OK once printed), btnPreview "Pre&view...", btnCancel "Cancel", and
// lblNoReports (shown when there is nothing to choose).
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "base/FormatSettings.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/printing/qkReportManager.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkTaskGrid.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace cal {

class TqkCustomReportEngine;
class TqkPrintDialog;

class TfrmPrintDialog : public QDialog {
  Q_OBJECT
public:
  TfrmPrintDialog(TqkPrintDialog& owner, QWidget* parent = nullptr);

  // The manager whose definitions are listed.
  TqkReportManager& Manager() { return FManager; }
  // Fills the list from the manager's definitions.
  void ListReports();
  // Runs the selected definition; answers whether it was shown or printed.
  bool ExecuteSelected(bool preview);

  QLabel* lblReports = nullptr;
  QComboBox* cbxReports = nullptr;
  QLabel* lblNoReports = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnPreview = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void SelectDefault();
  void NeedData(TqkReportDef& def);

  TqkPrintDialog& FOwner;
  TqkReportManager FManager;
};

class TqkPrintDialog {
public:
  TqkPrintDialog() = default;
  ~TqkPrintDialog();
  TqkPrintDialog(const TqkPrintDialog&) = delete;
  TqkPrintDialog& operator=(const TqkPrintDialog&) = delete;

  TqkReportDefs DefaultReportDefs;
  TqkReportManager* ReportManager = nullptr;
  TqkCustomReportEngine* ReportEngine = nullptr;

  TqkDayViewControl* DayViewControl() const { return FDayView; }
  void SetDayViewControl(TqkDayViewControl* control) { FDayView = control; }
  TqkTaskGridControl* TaskGridControl() const { return FTaskGrid; }
  // Registers the grid: its own Print command (context menu) opens this
  // dialog over it, until another grid is registered or the dialog goes.
  void SetTaskGridControl(TqkTaskGridControl* grid);
  TqkMultiMonths* MultiMonths() const { return FMonths; }
  void SetMultiMonths(TqkMultiMonths* months) { FMonths = months; }
  // The planner grid's picture (the planner grid paints itself through
  // it); empty when there is none.
  TqkReportPicture PlannerGrid;

  // Messages and the beep (null: silent, no sound); the date format of
  // the headings (null: the process-wide settings).
  TqkPrompt* Prompt = nullptr;
  TqkSoundSink* Sound = nullptr;
  const base::TFormatSettings* FormatSettings = nullptr;

  // The form, bound as described above, not shown yet.
  std::unique_ptr<TfrmPrintDialog> CreateForm(QWidget* parent = nullptr);
  // Shows the form modally; answers whether it closed with OK (printed).
  // Any failure while the form is set up or shown answers false.
  bool Execute(QWidget* parent = nullptr);

  // Fills a definition's empty headings and its pictures from the views
  // (what the form does for every run).
  void FillReportData(TqkReportDef& def) const;

private:
  QPointer<TqkDayViewControl> FDayView;
  QPointer<TqkTaskGridControl> FTaskGrid;
  QPointer<TqkMultiMonths> FMonths;
  bool FGridPrintHooked = false;
};

}  // namespace cal
