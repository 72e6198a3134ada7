#pragma once
// The year planner and the calendar manager as windows of their own,
// reached from View > "Year Planner..." and View > "Calendar Manager...".
//
// Year planner: its events and key live in "qkPlanner.ini" in the user's
// data folder (AppPaths::UserDataDir), written at every change.
// Calendar manager: the open journal's planner (appointments and goals of
// the journal's resource) through a data action of its own on the per-user
// module's field mappers; it closes with the workspace, and the workspace
// reloads its planner when the window closes.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class TdmUser;
class TPlannerResources;
namespace cal {
class TqkCalendarManager;
class TqkDBDataAction;
class TqkEditorDialogs;
class TqkPlannerEditorDialogs;
class TqkPlannerGrid;
}  // namespace cal

class TYearPlannerWindow : public QWidget {
  Q_OBJECT
public:
  // `iniFile`: the planner's file (read now, written at every change).
  TYearPlannerWindow(const QString& iniFile, QWidget* parent = nullptr);
  ~TYearPlannerWindow() override;
  cal::TqkPlannerGrid* Grid() const { return FGrid; }

private:
  std::unique_ptr<cal::TqkPlannerEditorDialogs> FDialogs;
  cal::TqkPlannerGrid* FGrid = nullptr;
};

class TCalendarManagerWindow : public QWidget {
  Q_OBJECT
public:
  TCalendarManagerWindow(TdmUser& user, QWidget* parent = nullptr);
  ~TCalendarManagerWindow() override;
  cal::TqkCalendarManager* Manager() const { return FManager; }

private:
  TdmUser& FUser;
  std::unique_ptr<cal::TqkDBDataAction> FAction;
  std::unique_ptr<cal::TqkEditorDialogs> FDialogs;
  cal::TqkCalendarManager* FManager = nullptr;
  std::unique_ptr<TPlannerResources> FResources;  // the journal's columns and time blocks
};

// "qkPlanner.ini" in the user's data folder (created when missing).
QString YearPlannerIniPath();

// Adds "Year Planner..." and "Calendar Manager..." to `view`. `workspace`
// answers the open journal's workspace (nullptr when none) and `user` its
// per-user module; `reload` reloads the workspace's planner after the
// manager closed. Windows are owned by `owner` and shown once each.
void AddCalendarWindowItems(QMenu* view, QWidget* owner, std::function<QWidget*()> workspace,
                            std::function<TdmUser*()> user, std::function<void()> reload);
