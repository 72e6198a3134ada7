/*
 * Draws and drives a scrolling list of tasks, one per row, below a column header and a fixed
 * new-task row, and acts as the event host of its task collection. All layout helpers measure
 * against ClientSize, so one paint path serves both the screen and Paint's print target;
 * FPrintSize is set only for the length of that call. Selection lives in FSelected. Mouse, keys
 * and the context menu go through SelectTask, NewTask, OpenSelected, DeleteSelected and
 * ToggleComplete, which call into the collection. The collection calls back through AfterCreate,
 * AfterEdit, BeforeDelete and EventRemoved, and those hand each change to the data action through
 * Store. Configure must run again whenever the collection, services, data action or reminder list
 * change, because it re-links all of them to the collection.
 */
#include "calendar/views/qkTaskGrid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "calendar/model/qkColor.h"
#include "calendar/model/qkDataAction.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {

// The widest date the store knows (31 December 9999): loading up to it
// takes every task whatever its due date.
constexpr base::TDateTime kLastLoadableDay = 2958465;
const char* const kNewTaskText = "Click here to add a new Task";

// The completion mark of a task's column: a box, ticked when complete.
void DrawCompleteMark(QPainter& painter, const QRect& cell, bool complete) {
  // A 12×12 box centred in the cell; in a default 20 px column (width 18 + 2) it starts (20 - 12)
  // / 2 = 4 px in.
  const QRect box(cell.left() + (cell.width() - 12) / 2, cell.top() + (cell.height() - 12) / 2, 12, 12);
  // save/restore keeps this pen and brush from leaking into the caller's later text drawing.
  painter.save();
  painter.setPen(QColor(Qt::darkGray));
  painter.setBrush(Qt::white);
  painter.drawRect(box);
  if (complete) {
    QPen pen(QColor(0, 128, 0));
    pen.setWidth(2);
    painter.setPen(pen);
    // The tick is two strokes: from the box's left middle down to near its bottom, then up to near
    // its top-right corner.
    painter.drawLine(box.left() + 2, box.center().y(), box.left() + 5, box.bottom() - 2);
    painter.drawLine(box.left() + 5, box.bottom() - 2, box.right() - 2, box.top() + 2);
  }
  painter.restore();
}

// The event-type picture: a small sheet of paper.
void DrawTaskSheet(QPainter& painter, const QRect& cell) {
  // A 10×12 sheet centred in the cell, the same way as the completion box.
  const QRect sheet(cell.left() + (cell.width() - 10) / 2, cell.top() + (cell.height() - 12) / 2, 10, 12);
  painter.save();
  painter.setPen(QColor(Qt::darkGray));
  painter.setBrush(QColor(255, 255, 224));
  painter.drawRect(sheet);
  // Two short rules, 4 and 7 px below the top edge, stand for lines of text.
  painter.drawLine(sheet.left() + 2, sheet.top() + 4, sheet.right() - 2, sheet.top() + 4);
  painter.drawLine(sheet.left() + 2, sheet.top() + 7, sheet.right() - 2, sheet.top() + 7);
  painter.restore();
}

}  // namespace

TqkTaskGridControl::TqkTaskGridControl(QWidget* parent)
    : QWidget(parent), FOwnTasks(std::make_unique<TqkTasks>()), FOwnPrompt(this), FOwnSound() {
  setObjectName(QStringLiteral("qkTaskGridControl"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAutoFillBackground(false);
  resize(400, 300);
  FTasks = FOwnTasks.get();
  // The resource hands this list back through Tasks(), so it must follow FTasks whenever FTasks
  // changes.
  FResource.FTasks = FTasks;
  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setObjectName(QStringLiteral("sbVertical"));
  // The bar stays hidden until Relayout finds more tasks than visible rows.
  FScrollBar->hide();
  // The row offset is read from the bar's value at paint time, so a repaint is all that scrolling
  // needs.
  connect(FScrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
  Configure();
  BuildMenu();
}

TqkTaskGridControl::~TqkTaskGridControl() {
  if (FTasks) {
    // A shared list may already have another host, so the host is cleared only if it still names
    // this control.
    if (FTasks->Host() == this) FTasks->SetHost(nullptr);
    FTasks->SetDataAction(nullptr);
  }
  FSelected = nullptr;
}

void TqkTaskGridControl::SetTasks(TqkTasks* tasks) {
  // nullptr switches back to the control's own list.
  if (!tasks) tasks = FOwnTasks.get();
  if (tasks == FTasks) return;
  if (FTasks && FTasks->Host() == this) FTasks->SetHost(nullptr);
  // The selection points into the old list, so it is dropped; no SelectedTaskChanged is emitted
  // here.
  FSelected = nullptr;
  FTasks = tasks;
  FResource.FTasks = FTasks;
  // The new list is linked first, then the scroll range is recomputed for its count.
  Configure();
  Relayout();
}

void TqkTaskGridControl::SetServices(const TqkServices& services) {
  FServices = services;
  Configure();
}

void TqkTaskGridControl::SetDataAction(TqkDataAction* action) {
  FDataAction = action;
  Configure();
}

void TqkTaskGridControl::SetReminderList(IqkReminderList* reminder) {
  FReminderList = reminder;
  Configure();
}

void TqkTaskGridControl::SetResourceID(const QString& id) { FResource.FID = id; }

void TqkTaskGridControl::Configure() {
  // Works on a copy, so FServices keeps its empty slots and a later SetServices still falls back
  // to the control's own prompt and sound.
  TqkServices services = FServices;
  if (!services.Prompt) services.Prompt = &FOwnPrompt;
  if (!services.Sound) services.Sound = &FOwnSound;
  FTasks->SetHost(this);
  FTasks->SetServices(services);
  FTasks->SetDataAction(FDataAction);
  FTasks->SetResource(&FResource);
  FTasks->SetReminderList(FReminderList);
}

bool TqkTaskGridControl::LoadTasks() {
  // Without a data action nothing is cleared and false is returned.
  if (!FDataAction) return false;
  FLoading = true;
  // The guard resets FLoading even if LoadData throws. While FLoading is true, Store answers true
  // without calling the data action, and EventRemoved skips Relayout.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FLoading};
  // If OnBeforeSelect refuses the clearing, the old selection stays.
  SelectTask(nullptr);
  // The range from day 1 up to kLastLoadableDay takes in every due date.
  const bool loaded = FDataAction->LoadData(&FResource, 1, kLastLoadableDay);
  // Reset here as well, so the Relayout below already sees loading finished.
  FLoading = false;
  Relayout();
  return loaded;
}

base::TDateTime TqkTaskGridControl::Today() const { return FServices.GetClock().Today(); }

// The grid has no day of its own, so the day it reports to the collection is always today.
base::TDateTime TqkTaskGridControl::CurrentDay() const { return Today(); }

// --- selection and commands ----------------------------------------------------------

TqkCustomEvent* TqkTaskGridControl::SelectedEvent() const { return FSelected; }

// Events that are not tasks cast to nullptr, which clears the selection.
void TqkTaskGridControl::SelectEvent(TqkCustomEvent* event) { SelectTask(dynamic_cast<TqkTask*>(event)); }

bool TqkTaskGridControl::SelectTask(TqkTask* task) {
  // Re-selecting the same task succeeds without asking OnBeforeSelect or emitting the signal.
  if (task == FSelected) return true;
  bool allow = true;
  if (OnBeforeSelect) OnBeforeSelect(task, allow);
  if (!allow) return false;
  FSelected = task;
  // Keep the selected row in sight.
  if (task && !FScrollBar->isHidden()) {
    // Example: 10 visible rows, offset 5, index 17. Since 17 >= 15, the value becomes 17 - 10 + 1
    // = 8, which shows tasks 8 to 17 with the selection on the last row.
    const int index = FTasks->IndexOf(task);
    const int rows = VisibleRowCount();
    const int first = FirstVisibleRow();
    if (index < first) FScrollBar->setValue(index);
    else if (rows > 0 && index >= first + rows) FScrollBar->setValue(index - rows + 1);
  }
  update();
  emit SelectedTaskChanged();
  return true;
}

TqkTask* TqkTaskGridControl::NewTask(const QString& typeName) {
  const base::TDateTime today = Today();
  // The task runs from today to a day later; an empty typeName falls back to FDefaultEventType,
  // which may itself be empty.
  TqkTask* task = FTasks->CreateTask(QString(), typeName.isEmpty() ? FDefaultEventType : typeName, today,
                                     today + 1, true);
  // Relayout comes first, so the scroll range includes the new row before SelectTask scrolls to
  // it.
  Relayout();
  if (task) SelectTask(task);
  return task;
}

bool TqkTaskGridControl::OpenSelected() {
  if (!FSelected) return false;
  const bool saved = FTasks->ShowEditor(FSelected);
  update();
  return saved;
}

bool TqkTaskGridControl::DeleteSelected() {
  if (!FSelected) return false;
  // Relayout runs whether or not the item was deleted.
  const bool deleted = FTasks->DeleteItem(FSelected, ConfirmDelete, false);
  Relayout();
  return deleted;
}

bool TqkTaskGridControl::ToggleComplete() {
  TqkTask* task = FSelected;
  if (!task) return false;
  bool allow = true;
  // The same before-edit veto the editor path uses.
  FTasks->DoBeforeEdit(task, allow);
  if (!allow) return false;
  const bool complete = !task->Complete();
  task->SetComplete(complete);
  // The editor reads completion from the status: keep both in step.
  if (complete) {
    task->SetStatus(QStringLiteral("Completed"));
    task->SetPercentComplete(100);
  } else if (task->Status() == QLatin1String("Completed") || task->PercentComplete() >= 100) {
    task->SetStatus(QStringLiteral("Not Started"));
    task->SetPercentComplete(0);
  }
  update();
  // When the data action refuses, the failure is reported and false is returned.
  if (!FTasks->DoAfterEdit(task)) {
    FTasks->ReportStoreFailure();
    return false;
  }
  return true;
}

// --- host -------------------------------------------------------------------------------

bool TqkTaskGridControl::Store(TqkCustomEvent* event, TqkDataActionVerb verb) {
  // Without a data action, every change counts as stored.
  if (!FDataAction) return true;
  // Objects made while the store loads do not call back into it.
  if (FDataAction->Busy() || FLoading) return true;
  return FDataAction->DataAction(event, verb);
}

bool TqkTaskGridControl::AfterEdit(TqkCustomEvent* event) {
  // An edit does not change the row count, so a repaint is enough.
  const bool stored = Store(event, davWrite);
  update();
  return stored;
}

bool TqkTaskGridControl::AfterCreate(TqkCustomEvent* event) {
  const bool stored = Store(event, davCreate);
  // A creation adds a row, so the scroll range must be recomputed.
  Relayout();
  return stored;
}

// Only events with an empty RecurrenceID ask the data action. For occurrences, allow keeps the
// value the caller passed in.
void TqkTaskGridControl::BeforeDelete(TqkCustomEvent* event, bool& allow) {
  // Occurrences of a series are deleted through their series' requests.
  if (event->RecurrenceID().isEmpty()) allow = Store(event, davDelete);
}

// Removal clears the selection and announces it. While loading, Relayout is skipped because
// LoadTasks lays out once at the end.
void TqkTaskGridControl::EventRemoved(TqkCustomEvent* event) {
  if (event == FSelected) {
    FSelected = nullptr;
    emit SelectedTaskChanged();
  }
  if (!FLoading) Relayout();
}

// --- layout -----------------------------------------------------------------------------

QRect TqkTaskGridControl::NewTaskRowRect() const {
  // The scroll bar's width is taken off only on screen. Example: 400 px wide with a 16 px bar
  // gives 384; printing uses the full target width.
  const int right = ClientSize().width() - (FPrintSize.isEmpty() && !FScrollBar->isHidden() ? FScrollBar->width() : 0);
  // The new-task row is 2 px taller than a task row: 20 px at the default row height.
  return QRect(0, HeaderHeight, right, DefaultRowHeight + 2);
}

int TqkTaskGridControl::FirstVisibleRow() const {
  // Printing always starts at the first task, whatever the screen's offset.
  return FPrintSize.isEmpty() && !FScrollBar->isHidden() ? FScrollBar->value() : 0;
}

int TqkTaskGridControl::VisibleRowCount() const {
  const int top = NewTaskRowRect().bottom() + 1;
  // Example: height 300, header 20, new-task row 20, so task rows start at y 40, and (300 - 40) /
  // 18 = 14 whole rows. max(1, …) guards against a zero row height.
  return std::max(0, (ClientSize().height() - top) / std::max(1, DefaultRowHeight));
}

int TqkTaskGridControl::ScrollRange() const {
  return TaskGridScrollRange(FTasks->Count(), VisibleRowCount(), DefaultRowHeight);
}

QRect TqkTaskGridControl::RowRect(int row) const {
  const QRect newRow = NewTaskRowRect();
  // Row 0 sits right under the new-task row: y = 40 + row × 18 at the defaults.
  return QRect(0, newRow.bottom() + 1 + row * DefaultRowHeight, newRow.width(), DefaultRowHeight);
}

TqkTask* TqkTaskGridControl::TaskAt(const QPoint& point) const {
  const int top = NewTaskRowRect().bottom() + 1;
  // Points above the task rows or over the scroll bar hit no task.
  if (point.y() < top || point.x() >= NewTaskRowRect().width()) return nullptr;
  // Example: y 75 gives (75 - 40) / 18 = row 1, so the task looked up is 1 plus the scroll offset.
  const int row = (point.y() - top) / std::max(1, DefaultRowHeight);
  return FTasks->Task(row + FirstVisibleRow());
}

std::vector<int> TqkTaskGridControl::ColumnWidths() const {
  // Each width is Width + 2 for a visible column and 0 for a hidden one.
  std::vector<int> widths = TaskGridColumnWidths(Columns);
  // An auto-resizing column takes what the fixed ones leave.
  const int total = NewTaskRowRect().width();
  int fixed = 0;
  int autoColumn = -1;
  for (size_t i = 0; i < Columns.size(); ++i) {
    // Only the first visible resizable column stretches. Every other column counts as fixed,
    // including later resizable ones and hidden ones at 0. With the defaults: 384 - (20 + 20) =
    // 344 for Subject, never below 20.
    if (Columns[i].Visible && Columns[i].Resizable && autoColumn < 0) autoColumn = static_cast<int>(i);
    else fixed += widths[i];
  }
  if (autoColumn >= 0) widths[static_cast<size_t>(autoColumn)] = std::max(20, total - fixed);
  return widths;
}

void TqkTaskGridControl::Relayout() {
  const int range = ScrollRange();
  // The bar shows only when there are more tasks than visible rows.
  const bool scroll = range > 0;
  FScrollBar->setVisible(scroll);
  if (scroll) {
    const int w = FScrollBar->sizeHint().width();
    // The bar runs from under the header to the bottom, so NewTaskRowRect and the task rows are
    // narrowed by its width.
    FScrollBar->setGeometry(width() - w, HeaderHeight, w, height() - HeaderHeight);
    // The +3 lets the last task scroll up past the bottom. Example: 20 tasks and 14 rows give a
    // range of 0..9; at 9, tasks 9 to 19 show, followed by three blank rows.
    FScrollBar->setRange(0, std::max(0, FTasks->Count() + 3 - VisibleRowCount()));
    FScrollBar->setPageStep(std::max(1, VisibleRowCount()));
  } else {
    // When everything fits, the offset is reset so no task is left scrolled out of sight.
    FScrollBar->setValue(0);
  }
  update();
}

void TqkTaskGridControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Back to the top before Relayout sets the new range.
  FScrollBar->setValue(0);
  Relayout();
}

// --- painting -----------------------------------------------------------------------------

void TqkTaskGridControl::PaintHeader(QPainter& painter) {
  // The same widths as the body, so header cells line up with task cells.
  const std::vector<int> widths = ColumnWidths();
  int x = 0;
  painter.fillRect(QRect(0, 0, ClientSize().width(), HeaderHeight), ColorToQColor(clBtnFace));
  for (size_t i = 0; i < Columns.size(); ++i) {
    const QRect cell(x, 0, widths[i], HeaderHeight);
    x += widths[i];
    // Hidden columns have width 0 and add nothing to x.
    if (cell.width() <= 0) continue;
    painter.setPen(ColorToQColor(clBtnShadow));
    painter.drawLine(cell.topRight(), cell.bottomRight());
    const QString& field = Columns[i].TaskField;
    // The two picture columns show their picture instead of a caption; the completion header box
    // is always ticked.
    if (field == QLatin1String("EventTypeName")) DrawTaskSheet(painter, cell);
    else if (field == QLatin1String("Complete")) DrawCompleteMark(painter, cell, true);
    else {
      painter.setPen(palette().color(QPalette::ButtonText));
      painter.drawText(cell.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, Columns[i].Caption);
    }
  }
  painter.setPen(ColorToQColor(clBtnShadow));
  // The rule under the whole header.
  painter.drawLine(0, HeaderHeight - 1, ClientSize().width(), HeaderHeight - 1);
}

void TqkTaskGridControl::PaintCell(QPainter& painter, TqkTask* task, int column, const QRect& rect,
                                   bool selected) {
  const TqkTaskColumn& c = Columns[static_cast<size_t>(column)];
  const TqkTaskCellLook look = TaskCellLook(*task, c, Today());
  QColor back = selected ? palette().color(QPalette::Highlight) : QColor(Qt::white);
  // The task's own colour fills the cell only when it is not selected and not the default window
  // or white.
  if (!selected && task->Color() != clWindow && task->Color() != clWhite)
    back = ColorToQColor(task->Color());
  painter.fillRect(rect, back);
  QFont font = task->Font().ToQFont();
  font.setStrikeOut(look.StruckOut);
  painter.setFont(font);
  QColor textColor = selected ? palette().color(QPalette::HighlightedText) : QColor(Qt::black);
  // Overdue red wins even over the highlighted text colour.
  if (look.Overdue) textColor = ColorToQColor(clRed);
  QString text = look.Text;
  bool handled = false;
  // The hook gets the cell inset by 1 px at the top-left. It may rewrite the text, or set handled
  // to skip the default drawing; grid lines are drawn either way.
  if (OnDrawTask) OnDrawTask(task, column, handled, text, rect.adjusted(1, 1, 0, 0), painter);
  if (!handled) {
    if (c.TaskField == QLatin1String("EventTypeName")) DrawTaskSheet(painter, rect);
    else if (c.TaskField == QLatin1String("Complete")) DrawCompleteMark(painter, rect, task->Complete());
    else {
      painter.setPen(textColor);
      painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
  }
  // Only the bottom and right edges; neighbouring cells and the new-task frame supply the rest.
  if (ShowGridLines) {
    painter.setPen(ColorToQColor(clBtnShadow));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
  }
}

void TqkTaskGridControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBody(painter);
}

void TqkTaskGridControl::Paint(QPainter& painter, const QRect& target) {
  // Laid out for the target: the columns share its width and the rows from
  // the first task fill its height (no scroll bar on paper).
  FPrintSize = target.size().expandedTo(QSize(1, 1));
  // The guard empties FPrintSize on return, which puts every layout helper back on the widget's
  // own size.
  struct TEnd {
    QSize& Size;
    ~TEnd() { Size = QSize(); }
  } end{FPrintSize};
  painter.save();
  // Translating lets the body draw from (0, 0) as it does on screen.
  painter.translate(target.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), FPrintSize));
  painter.setFont(font());
  PaintBody(painter);
  painter.restore();
}

void TqkTaskGridControl::PaintBody(QPainter& painter) {
  painter.fillRect(QRect(QPoint(0, 0), ClientSize()), Qt::white);
  PaintHeader(painter);

  // The new-task row, framed, with its hint in the shadow colour.
  const QRect newRow = NewTaskRowRect();
  painter.fillRect(newRow, Qt::white);
  painter.setPen(ColorToQColor(clBtnShadow));
  painter.drawRect(newRow.adjusted(0, 0, -1, -1));
  painter.setFont(font());
  // The hint is indented 50 px, leaving the picture columns clear.
  painter.drawText(newRow.adjusted(50, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(kNewTaskText));

  const std::vector<int> widths = ColumnWidths();
  const int first = FirstVisibleRow();
  // The <= draws one extra row, which the widget edge or the print clip cuts partly off.
  for (int row = 0; row <= VisibleRowCount(); ++row) {
    TqkTask* task = FTasks->Task(row + first);
    // Task returning nullptr ends the list.
    if (!task) break;
    // An invisible task leaves its row blank and still takes up the row.
    if (!task->Visible()) continue;
    const QRect line = RowRect(row);
    int x = 0;
    for (size_t c = 0; c < Columns.size(); ++c) {
      const QRect cell(x, line.top(), widths[c], line.height());
      x += widths[c];
      if (cell.width() > 0) PaintCell(painter, task, static_cast<int>(c), cell, task == FSelected);
    }
  }
}

// --- input ----------------------------------------------------------------------------------

void TqkTaskGridControl::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  // A left press on the new-task row makes a task. Other buttons fall through and hit no task
  // there, because TaskAt starts below this row.
  if (event->button() == Qt::LeftButton && NewTaskRowRect().contains(p)) {
    NewTask();
    return;
  }
  if (p.y() < HeaderHeight) return;
  if (TqkTask* task = TaskAt(p)) {
    SelectTask(task);
    if (event->button() == Qt::LeftButton) {
      // Only a left press can start a drag.
      FPressTask = task;
      FPressPos = p;
    }
  }
}

void TqkTaskGridControl::mouseMoveEvent(QMouseEvent* event) {
  if (!FPressTask || !(event->buttons() & Qt::LeftButton) || FDragging) return;
  // A drag starts only after the pointer moves the platform's drag distance, measured as a
  // Manhattan length.
  if ((event->position().toPoint() - FPressPos).manhattanLength() < QApplication::startDragDistance()) return;
  // Only the cursor changes here; the drop target is looked for on release.
  FDragging = true;
  setCursor(Qt::DragMoveCursor);
}

void TqkTaskGridControl::mouseReleaseEvent(QMouseEvent* event) {
  // The press state is cleared before any early return, so the next press starts fresh.
  TqkTask* task = FPressTask;
  const bool dragged = FDragging;
  FPressTask = nullptr;
  FDragging = false;
  if (!dragged || !task || event->button() != Qt::LeftButton) return;
  unsetCursor();
  const QPoint global = event->globalPosition().toPoint();
  // widgetAt may return a child of the grid, so the search walks up the parents.
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    if (auto* grid = qobject_cast<TqkDayViewGrid*>(w)) {
      DropTaskOn(task, grid, grid->mapFromGlobal(global));
      return;
    }
  }
}

TqkAppointment* TqkTaskGridControl::DropTaskOn(TqkTask* task, TqkDayViewGrid* grid, const QPoint& point) {
  if (!task || !grid) return nullptr;
  TqkDayViewControl* control = nullptr;
  // The grid's own collection is reached through the day view control that encloses it.
  for (QWidget* w = grid->parentWidget(); w && !control; w = w->parentWidget())
    control = qobject_cast<TqkDayViewControl*>(w);
  if (!control) return nullptr;
  const base::TDateTime day = grid->DateAt(point);
  // DateAt gives 0 where no day lies under the point.
  if (day == 0) return nullptr;
  const int row = grid->RowAt(point);
  // Outside the slots (all-day panel, the week and month cells): the
  // start of the working day.
  const int start = row >= 0 ? grid->Slots().RowMinute(row) : 8 * 60;
  // One hour, capped at 1439 so the end stays on the same day. Example: a start at 23:30 (1410)
  // ends at 1439.
  const int end = std::min(start + 60, 24 * 60 - 1);
  TqkAppointments* appointments = control->Appointments();
  for (int i = 0; i < control->ResourceCount(); ++i)
    if (control->GridOf(control->Resource(i)) == grid) appointments = control->Resource(i)->Appointments();
  // Minutes become fractions of a day: 9:00 is 540 / 1440 = 0.375.
  return appointments->CreateFromEvent(task, TimeText(start / 1440.0), base::DateOf(day), TimeText(end / 1440.0),
                                       false);
}

TqkTask* TqkTaskGridControl::DropAppointmentAt(TqkAppointment* appointment, const QPoint& globalPoint) {
  if (!appointment) return nullptr;
  TqkTaskGridControl* target = nullptr;
  for (QWidget* w = QApplication::widgetAt(globalPoint); w && !target; w = w->parentWidget())
    target = qobject_cast<TqkTaskGridControl*>(w);
  if (!target || !target->Tasks()) return nullptr;
  TqkTask* task = target->Tasks()->CreateTaskFromEvent(appointment);
  if (task) {
    // Set directly, so OnBeforeSelect is not asked and SelectedTaskChanged is not emitted.
    target->FSelected = task;
    target->update();
  }
  return task;
}

void TqkTaskGridControl::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Presses above the last pixel row of the new-task row are ignored; that row's single press has
  // already made a task.
  if (event->button() != Qt::LeftButton || p.y() < NewTaskRowRect().bottom()) return;
  if (FSelected) OpenSelected();
  else NewTask();
}

void TqkTaskGridControl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FSelected) OpenSelected();
      else NewTask();
      return;
    case Qt::Key_Insert: NewTask(); return;
    case Qt::Key_Delete: DeleteSelected(); return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Up or Down with nothing selected picks the first task. At either end nothing changes,
      // since Up at index 0 gives -1.
      const int index = FSelected ? FTasks->IndexOf(FSelected) : -1;
      const int next = event->key() == Qt::Key_Up ? index - 1 : index + 1;
      if (index < 0 && FTasks->Count() > 0) SelectTask(FTasks->Task(0));
      else if (next >= 0 && next < FTasks->Count()) SelectTask(FTasks->Task(next));
      return;
    }
    // Other keys get QWidget's default handling.
    default: QWidget::keyPressEvent(event);
  }
}

void TqkTaskGridControl::wheelEvent(QWheelEvent* event) {
  // A standard wheel notch is 120 units, so 120 / 40 = 3 rows. Turning forward lowers the value,
  // and QScrollBar clamps it to its range.
  if (!FScrollBar->isHidden()) FScrollBar->setValue(FScrollBar->value() - event->angleDelta().y() / 40);
}

void TqkTaskGridControl::contextMenuEvent(QContextMenuEvent* event) {
  // A right click on a task selects it first, so the menu reflects that task; a click on an empty
  // area keeps the current selection.
  if (TqkTask* task = TaskAt(event->pos())) SelectTask(task);
  PrepareMenu();
  FMenu->popup(event->globalPos());
}

// --- menu -----------------------------------------------------------------------------------

void TqkTaskGridControl::BuildMenu() {
  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("mnuTasks"));
  // Each action gets an object name so PrepareMenu can find it again.
  auto add = [this](const char* name, const QString& caption, std::function<void()> handler) {
    QAction* action = FMenu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, std::move(handler));
    return action;
  };
  QMenu* newMenu = FMenu->addMenu(QStringLiteral("&New"));
  newMenu->setObjectName(QStringLiteral("mnuNew"));
  QAction* newAction = newMenu->menuAction();
  newAction->setObjectName(QStringLiteral("mnuNew"));
  // The New entry's own action makes a task of the default type; its sub-items, filled by
  // PrepareMenu, each pick an event type.
  connect(newAction, &QAction::triggered, this, [this] { NewTask(); });
  add("mnuOpen", QStringLiteral("&Open"), [this] { OpenSelected(); });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
  add("mnuDelete", QStringLiteral("&Delete"), [this] { DeleteSelected(); });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
  add("mnuComplete", QStringLiteral("C&omplete"), [this] { ToggleComplete(); })->setCheckable(true);
  add("mnuAttachments", QStringLiteral("&Attachments..."), [this] {
    if (!FSelected) return;
    // The dialog edits a copy. The copy is applied only after the dialog accepts and DoBeforeEdit
    // allows, and it is stored only when SetAttachments returns true.
    TqkAttachmentList copy = FSelected->Attachments();
    if (!FServices.GetDialogs().EditAttachments(copy)) return;
    bool allow = true;
    FTasks->DoBeforeEdit(FSelected, allow);
    if (allow && FSelected->SetAttachments(copy) && !FTasks->DoAfterEdit(FSelected)) FTasks->ReportStoreFailure();
  });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep3"));
  add("mnuPrint", QStringLiteral("&Print..."), [this] {
    if (OnPrint) OnPrint();
  });
}

void TqkTaskGridControl::PrepareMenu() {
  auto find = [this](const char* name) { return FMenu->findChild<QAction*>(QString::fromLatin1(name)); };
  QAction* newAction = nullptr;
  // The New entry is the only action that carries a submenu.
  for (QAction* a : FMenu->actions())
    if (a->menu()) newAction = a;
  // One sub-item per event type, when there are any.
  if (newAction) {
    QMenu* sub = newAction->menu();
    // The submenu is rebuilt on each popup, so it always lists the collection's current event
    // types.
    sub->clear();
    TqkEventTypes& types = FTasks->EventTypes();
    for (int i = 0; i < types.Count(); ++i) {
      const QString name = types.Type(i)->TypeName;
      QAction* item = sub->addAction(name);
      connect(item, &QAction::triggered, this, [this, name] { NewTask(name); });
    }
    newAction->setVisible((VisibleMenuItems & vmiNew) != 0);
  }
  // Delete and Complete are blocked when either the task or the collection's resource is
  // read-only.
  const bool readonly = FSelected && (FSelected->Readonly() || (FTasks->Resource() && FTasks->Resource()->Readonly()));
  struct TItem {
    const char* Name;
    TqkVisibleMenuItem Flag;
    bool Enabled;
  };
  const TItem items[] = {
      {"mnuOpen", vmiOpen, FSelected != nullptr},
      {"mnuDelete", vmiDelete, FSelected && !readonly},
      {"mnuComplete", vmiComplete, FSelected && !readonly},
      {"mnuAttachments", vmiAttachment, FSelected && FSelected->Attachments().Count() > 0},
      {"mnuPrint", vmiPrint, true},
  };
  for (const TItem& item : items) {
    QAction* action = find(item.Name);
    if (!action) continue;
    // Print shows only when its flag is set and OnPrint is assigned.
    action->setVisible((VisibleMenuItems & item.Flag) != 0 && (item.Flag != vmiPrint || OnPrint));
    action->setEnabled(item.Enabled);
  }
  // The check mark mirrors the selected task's completion; with nothing selected it is cleared.
  find("mnuComplete")->setChecked(FSelected && FSelected->Complete());
}

}  // namespace cal
