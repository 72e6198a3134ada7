/*
 * Holds the widget-free rules of the task grid: a task property's value type, the default columns,
 * how one cell reads (its text, strike-out and overdue state), the column widths and the scroll
 * range in pixels. SetTaskField binds a column to a property and derives its FieldType through
 * TaskFieldType, and TaskCellLook later uses that type to format dates.
 */
#include "calendar/views/qkTaskGridLayout.h"

#include <QHash>

#include "calendar/model/qkEvents.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

TEventFieldType TaskFieldType(const QString& field) {
  // The table is built once. A name not listed is treated as a string if it is a stored property
  // name, and as unknown otherwise.
  static const QHash<QString, TEventFieldType> types = {
      {"StartDate", jftDateTime},      {"EndDate", jftDateTime},        {"DueDate", jftDateTime},
      {"ReminderDate", jftDateTime},   {"DateCreated", jftDateTime},    {"StartDateTime", jftDateTime},
      {"EndDateTime", jftDateTime},    {"Readonly", jftBool},           {"AllDay", jftBool},
      {"Visible", jftBool},            {"Reminder", jftBool},           {"PlayAlarmFile", jftBool},
      {"PrivateEvent", jftBool},       {"Complete", jftBool},           {"NoOverlap", jftBool},
      {"IsMasterRecurEvent", jftBool}, {"IsHoliday", jftBool},          {"DurationMinutes", jftInteger},
      {"IconIndex", jftInteger},       {"ReminderLeadIndex", jftInteger}, {"PercentComplete", jftInteger},
      {"CategoryIndex", jftInteger},   {"Color", jftColor},             {"NotesBackColor", jftColor},
      {"ShowTimeAsColor", jftColor},   {"Font", jftFont},               {"IconImage", jftGraphic},
      {"Attachments", jftObject}};
  if (auto it = types.find(field); it != types.end()) return *it;
  return TqkCustomEvent::StoredPropertyNames().contains(field) ? jftString : jftUnknown;
}

void TqkTaskColumn::SetTaskField(const QString& field) {
  TaskField = field;
  // The caption defaults to the field name only when none is set, which is why the Subject column
  // gets "TaskPad" first.
  if (Caption.isEmpty()) Caption = field;
  FieldType = TaskFieldType(field);
}

std::vector<TqkTaskColumn> DefaultTaskColumns() {
  std::vector<TqkTaskColumn> columns(3);
  for (int i : {0, 1}) {
    columns[static_cast<size_t>(i)].Width = 18;
    columns[static_cast<size_t>(i)].Resizable = false;
  }
  columns[0].SetTaskField(QStringLiteral("EventTypeName"));
  columns[1].SetTaskField(QStringLiteral("Complete"));
  columns[2].Caption = QStringLiteral("TaskPad");
  columns[2].SetTaskField(QStringLiteral("Subject"));
  return columns;
}

TqkTaskCellLook TaskCellLook(const TqkCustomEvent& task, const TqkTaskColumn& column, base::TDateTime today) {
  TqkTaskCellLook look;
  look.StruckOut = task.Complete();
  // A due date of 0 means none. A task not complete and due before today's date is overdue; a
  // completed one is only struck out.
  look.Overdue = !task.Complete() && task.DueDate() != 0 && task.DueDate() < base::DateOf(today);
  // The picture columns get no text, only the flags.
  if (column.TaskField == QLatin1String("EventTypeName") || column.TaskField == QLatin1String("Complete"))
    return look;
  const QVariant value = task.PropValue(column.TaskField);
  if (column.FieldType == jftDateTime) {
    const double d = value.toDouble();
    // A date of 0 reads "None".
    look.Text = d == 0 ? QStringLiteral("None") : ShortDateText(d);
  } else {
    look.Text = value.toString();
  }
  return look;
}

std::vector<int> TaskGridColumnWidths(const std::vector<TqkTaskColumn>& columns) {
  std::vector<int> widths;
  // The 2 extra px hold the cell's grid lines.
  for (const TqkTaskColumn& c : columns) widths.push_back(c.Visible ? c.Width + 2 : 0);
  return widths;
}

int TaskGridScrollRange(int taskCount, int visibleRows, int rowHeight) {
  // Example: 20 tasks, 14 rows, 18 px gives (20 + 3) × 18 = 414. Any count up to the visible rows
  // gives 0, and the control shows its bar only when the result is above 0.
  return taskCount > visibleRows ? (taskCount + 3) * rowHeight : 0;
}

}  // namespace cal
