/*
 * Owns the calendar print dialog and the report manager, engine, prompt and sound it uses, and
 * wires them together once in the constructor. Members are destroyed in reverse order of
 * declaration, so the dialog and the manager go before the objects they were given pointers to.
 */
#include "app/CalendarPrint.h"

#include "app/AppPaths.h"
#include "calendar/printing/qkPrintDialog.h"
#include "calendar/printing/qkReportEngine.h"
#include "calendar/printing/qkReportManager.h"
#include "calendar/views/qkWidgetPrompt.h"

#include <QDir>
#include <QFileInfo>

TCalendarPrint::TCalendarPrint(cal::TqkDayViewControl* dayView, cal::TqkTaskGridControl* tasks,
                               cal::TqkMultiMonths* months, const QString& definitionsFile, QWidget* dialogParent)
    : FPrompt(std::make_unique<cal::TqkWidgetPrompt>(dialogParent)),
      FSound(std::make_unique<cal::TqkWidgetSound>()),
      FEngine(std::make_unique<cal::TqkPainterReportEngine>()),
      FManager(std::make_unique<cal::TqkReportManager>()),
      FDialog(std::make_unique<cal::TqkPrintDialog>()) {
  FManager->SetPrompt(FPrompt.get());
  FManager->SetSound(FSound.get());
  FManager->SetReportEngine(FEngine.get());
  FManager->ReportDefs().Assign(cal::DefaultReportDefs());
  // Existence is checked before SetFileName is called. The defaults are written only when no file
  // was there, a path was given and its folder could be made, so an existing file, damaged or not,
  // is never overwritten here.
  const bool existed = QFileInfo::exists(definitionsFile);
  FManager->SetFileName(definitionsFile);
  if (!existed && !definitionsFile.isEmpty() && QDir().mkpath(QFileInfo(definitionsFile).absolutePath()))
    FManager->Save();

  FDialog->ReportManager = FManager.get();
  FDialog->Prompt = FPrompt.get();
  FDialog->Sound = FSound.get();
  FDialog->SetDayViewControl(dayView);
  FDialog->SetTaskGridControl(tasks);
  FDialog->SetMultiMonths(months);
}

TCalendarPrint::~TCalendarPrint() = default;

QString TCalendarPrint::DefinitionsPath() { return AppPaths::UserDataDir() + QStringLiteral("ReportDefs.rdf"); }

bool TCalendarPrint::Execute(QWidget* parent) { return FDialog->Execute(parent); }
