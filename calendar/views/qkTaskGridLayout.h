// The task grid's rules without widgets: the field type of a column's task
// property, the text and look of a cell, column widths from the header and
// the vertical scroll range.
//
// Cell look, for a visible task:
//   completed                                  -> struck out
//   not completed, due date set and before today -> red (clRed)
// Cell text by the column's task field:
//   "EventTypeName", "Complete"  -> no text (pictures are drawn instead)
//   a date-time field            -> the short date, or "None" for 0
//   any other property           -> its value as text
#pragma once

#include <QString>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/views/qkSmallControls.h"

namespace cal {

class TqkCustomEvent;

enum TEventFieldType {
  jftUnknown, jftDateTime, jftString, jftFloat, jftBool, jftInteger,
  jftWord, jftFont, jftColor, jftGraphic, jftObject, jftOther
};

// The type of the task property `field`; jftUnknown for a name that is not
// one.
TEventFieldType TaskFieldType(const QString& field);

// A header column bound to a task property. Setting the field sets the
// caption to the field name when the caption is empty, and the field type.
struct TqkTaskColumn : TqkHeaderColumn {
  QString TaskField;
  TEventFieldType FieldType = jftUnknown;
  void SetTaskField(const QString& field);
};

// The three columns a new grid starts with: the event type and completion
// pictures (18 pixels, fixed) and "TaskPad" bound to Subject.
std::vector<TqkTaskColumn> DefaultTaskColumns();

struct TqkTaskCellLook {
  QString Text;
  bool StruckOut = false;
  bool Overdue = false;  // drawn in clRed
};
TqkTaskCellLook TaskCellLook(const TqkCustomEvent& task, const TqkTaskColumn& column, base::TDateTime today);

// A visible column is its header width + 2, a hidden one 0.
std::vector<int> TaskGridColumnWidths(const std::vector<TqkTaskColumn>& columns);
// (tasks + 3) x row height when the tasks outnumber the visible rows, else 0.
int TaskGridScrollRange(int taskCount, int visibleRows, int rowHeight);

}  // namespace cal
