#pragma once
// The workspace's calendar printing: File > Print (and its toolbar button)
// on the Planner and Goals pages opens the calendar's print dialog over the
// pages' day view, task grid and month calendar. The Journal page keeps
// printing its entry (JournalPrint.h).
//
// The report definitions live in "ReportDefs.rdf" in the user's writable
// data folder (AppPaths::UserDataDir): the program folder is usually not
// writable. When the file does not exist the four default definitions are
// written there, so that the user has a file to adapt; a damaged file is
// reported and left as it is, and the defaults are used.
#include <QString>

#include <memory>

class QWidget;
namespace cal {
class TqkDayViewControl;
class TqkMultiMonths;
class TqkPainterReportEngine;
class TqkPrintDialog;
class TqkReportManager;
class TqkTaskGridControl;
class TqkWidgetPrompt;
class TqkWidgetSound;
}

class TCalendarPrint {
public:
  // The views are the workspace's (not owned; they outlive this object).
  // The definitions are read from `definitionsFile` here.
  TCalendarPrint(cal::TqkDayViewControl* dayView, cal::TqkTaskGridControl* tasks, cal::TqkMultiMonths* months,
                 const QString& definitionsFile, QWidget* dialogParent);
  ~TCalendarPrint();

  // The user's data folder + "ReportDefs.rdf".
  static QString DefinitionsPath();

  // Shows the print dialog over `parent`; answers whether it printed.
  bool Execute(QWidget* parent);

  cal::TqkReportManager& Manager() { return *FManager; }
  cal::TqkPainterReportEngine& Engine() { return *FEngine; }
  cal::TqkPrintDialog& Dialog() { return *FDialog; }

private:
  std::unique_ptr<cal::TqkWidgetPrompt> FPrompt;
  std::unique_ptr<cal::TqkWidgetSound> FSound;
  std::unique_ptr<cal::TqkPainterReportEngine> FEngine;
  std::unique_ptr<cal::TqkReportManager> FManager;
  std::unique_ptr<cal::TqkPrintDialog> FDialog;
};
