#pragma once
// The Goals page of the workspace: the task grid (qkTaskGridControl1) filling
// pnlTaskList, on the planner's data action and the journal's planner
// resource. Its tasks are loaded on their own, every task of the journal
// whatever its due date: the day view's paging never narrows the goals.
#include <QString>

class QWidget;
namespace cal {
class TqkDataAction;
class TqkTaskGridControl;
struct TqkServices;
class IqkReminderList;
}

// Creates the grid inside `pnlTaskList` (filling it, no border), with the
// services of the planner (prompt, editor dialogs) and the data action.
cal::TqkTaskGridControl* CreateGoalsGrid(QWidget* pnlTaskList, cal::TqkDataAction* dataAction,
                                         const cal::TqkServices& services, const QString& resourceId);
