// TqkTaskGridControl: the list of tasks (goals), one per row, under a header
// of columns bound to task properties (qkTaskGridLayout.h holds the rules
// without widgets), with the "Click here to add a new Task" row just below
// the header, selection, keys, mouse, a context menu and the store.
//
// Rows. Row r shows task r + the scroll offset. Completed tasks are struck
// out; a task not complete whose due date lies before today is red.
//
// Input:
//   press      the new-task row -> a new task (its editor opens); a task
//              row -> selected; right button -> the context menu
//   double     the selected task's editor, or a new task when none
//   drag       a task pressed on and moved: dropped on a day view's grid
//              it becomes an appointment there (the task stays)
//   Enter      the same; Insert a new task; Delete the selected task
//              (asking first with ConfirmDelete); Up/Down the previous /
//              next task (nothing beyond the ends)
//
// The control hosts its task collection (IqkEventHost): creations, edits
// and deletions reach the data action as davCreate, davWrite and davDelete.
// Completing from the menu keeps the task's status in step (Completed /
// 100 %, or Not Started / 0 % when taken back), so that opening and saving
// it in its editor keeps what the grid shows.
//
// Loading. LoadTasks reads every task of the resource, whatever its due
// date: the goals are not a view of the planner's days.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "calendar/model/qkDataAction.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/model/qkServices.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkTaskGridLayout.h"
#include "calendar/views/qkWidgetPrompt.h"

class QMenu;
class QAction;
class QScrollBar;

namespace cal {

class TqkDataAction;
class IqkReminderList;

class TqkTaskGridControl : public QWidget, public IqkEventHost {
  Q_OBJECT
public:
  explicit TqkTaskGridControl(QWidget* parent = nullptr);
  ~TqkTaskGridControl() override;

  // --- what the control is given ---
  TqkTasks* Tasks() const { return FTasks; }
  // Another list (not owned; the host keeps it alive); nullptr goes back to
  // the control's own list.
  void SetTasks(TqkTasks* tasks);
  void SetServices(const TqkServices& services);
  TqkDataAction* DataAction() const { return FDataAction; }
  void SetDataAction(TqkDataAction* action);
  void SetReminderList(IqkReminderList* reminder);
  // The resource whose tasks the grid shows and stores (its id goes with
  // each stored task).
  void SetResourceID(const QString& id);
  QString ResourceID() const { return FResource.FID; }
  // Reads every task of the resource through the data action.
  bool LoadTasks();

  std::vector<TqkTaskColumn> Columns = DefaultTaskColumns();
  // The event type of new tasks (may be empty).
  void SetDefaultEventType(const QString& name) { FDefaultEventType = name; }
  int DefaultRowHeight = 18;
  int HeaderHeight = 20;
  bool ShowGridLines = true;
  bool ConfirmDelete = true;
  TqkVisibleMenuItems VisibleMenuItems = AllVisibleMenuItems;
  // Prints (the print dialog of the host); the item is hidden when unset.
  std::function<void()> OnPrint;
  std::function<void(TqkTask* task, int column, bool& handled, QString& text, const QRect& rect, QPainter& painter)>
      OnDrawTask;
  std::function<void(TqkTask* task, bool& allow)> OnBeforeSelect;

  // --- selection and commands ---
  TqkTask* SelectedTask() const { return FSelected; }
  // False when the before-select check refused.
  bool SelectTask(TqkTask* task);
  // A task of the default event type (or `typeName`) through its editor;
  // nullptr when cancelled or not stored.
  TqkTask* NewTask(const QString& typeName = QString());
  bool OpenSelected();
  bool DeleteSelected();
  // A task dropped on a day view's grid: an appointment of the task's
  // values on the day and slot under `point` (of `grid`), one hour long,
  // made in the day view's collection (and stored there). The task stays.
  // nullptr when the point holds no day or the day view refused.
  static TqkAppointment* DropTaskOn(TqkTask* task, TqkDayViewGrid* grid, const QPoint& point);
  // An appointment released over a task grid at `globalPoint`: a task of
  // its values, due on its start day, through the task editor (kept only
  // when saved). The appointment stays. nullptr when no task grid is there,
  // or the task was not made.
  static TqkTask* DropAppointmentAt(TqkAppointment* appointment, const QPoint& globalPoint);
  // Flips the selected task's completion (status and percentage with it)
  // and stores it; false when refused or nothing is selected.
  bool ToggleComplete();

  // --- layout (for painting and tests) ---
  int FirstVisibleRow() const;
  int VisibleRowCount() const;
  int ScrollRange() const;
  QRect NewTaskRowRect() const;
  QRect RowRect(int row) const;  // row of the grid, 0 = first task row shown
  // The task under `point`, or nullptr.
  TqkTask* TaskAt(const QPoint& point) const;
  std::vector<int> ColumnWidths() const;
  // The grid laid out for `target` on any painter, from the first task
  // (the printed picture); the screen's layout is left as it was.
  void Paint(QPainter& painter, const QRect& target);

  // --- menu ---
  QMenu* PopupMenu() const { return FMenu; }
  // Sets the items' visibility, enabling and check for the selection.
  void PrepareMenu();

  // --- IqkEventHost ---
  base::TDateTime CurrentDay() const override;
  QString DefaultEventType() const override { return FDefaultEventType; }
  IqkResource* CurrentResource() const override { return const_cast<TTaskResource*>(&FResource); }
  TqkCustomEvent* SelectedEvent() const override;
  void SelectEvent(TqkCustomEvent* event) override;
  void InvalidateEvent(TqkCustomEvent*) override { update(); }
  void Repaint() override { Relayout(); }
  void Refresh() override { Relayout(); }
  bool Loading() const override { return FLoading; }
  bool AfterEdit(TqkCustomEvent* event) override;
  bool AfterCreate(TqkCustomEvent* event) override;
  void BeforeDelete(TqkCustomEvent* event, bool& allow) override;
  void AfterDelete(TqkCustomEvent*) override { Relayout(); }
  void EventRemoved(TqkCustomEvent* event) override;

signals:
  void SelectedTaskChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // The resource of the grid's tasks, for loading and storing.
  class TTaskResource : public IqkResource, public IqkResourceSet {
  public:
    QString ResourceID() const override { return FID; }
    QString Caption() const override { return FID; }
    bool Readonly() const override { return false; }
    TConflictingAppt ConflictingAppt() const override { return caAllowed; }
    int ApptBufferTime() const override { return 0; }
    bool LinksTimeBlock(const QString&) const override { return false; }
    TqkAppointments* Appointments() const override { return nullptr; }
    TqkTasks* Tasks() const override { return FTasks; }
    int ResourceCount() const override { return 1; }
    IqkResource* Resource(int) const override { return const_cast<TTaskResource*>(this); }
    QString FID;
    TqkTasks* FTasks = nullptr;
  };

  void Configure();
  void Relayout();
  bool Store(TqkCustomEvent* event, TqkDataActionVerb verb);
  void BuildMenu();
  void PaintBody(QPainter& painter);
  // The size the layout is for: the widget's, or the target's while Paint
  // runs.
  QSize ClientSize() const { return FPrintSize.isEmpty() ? size() : FPrintSize; }
  void PaintCell(QPainter& painter, TqkTask* task, int column, const QRect& rect, bool selected);
  void PaintHeader(QPainter& painter);
  base::TDateTime Today() const;

  std::unique_ptr<TqkTasks> FOwnTasks;
  TqkTasks* FTasks = nullptr;
  TTaskResource FResource;
  QString FDefaultEventType;
  TqkServices FServices;
  TqkWidgetPrompt FOwnPrompt;
  TqkWidgetSound FOwnSound;
  TqkDataAction* FDataAction = nullptr;
  IqkReminderList* FReminderList = nullptr;
  TqkTask* FSelected = nullptr;
  QScrollBar* FScrollBar = nullptr;
  QMenu* FMenu = nullptr;
  bool FLoading = false;
  QSize FPrintSize;  // empty except while Paint runs
  // Mouse: the task pressed on, and whether it is being dragged.
  TqkTask* FPressTask = nullptr;
  QPoint FPressPos;
  bool FDragging = false;
};

}  // namespace cal
