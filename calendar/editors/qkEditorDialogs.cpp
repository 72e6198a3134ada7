#include "calendar/editors/qkEditorDialogs.h"

#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/model/qkEvents.h"

namespace cal {

bool TqkEditorDialogs::EditEvent(TqkCustomEvent& event, TIntervals intervals) {
  auto* appointment = dynamic_cast<TqkAppointment*>(&event);
  if (!appointment) return false;  // the task editor is not part of this layer yet
  TfrmAppointmentEditor editor(*appointment, intervals, FParent);
  return editor.exec() == QDialog::Accepted;
}

bool TqkEditorDialogs::GoToDate(QWidget* parent, base::TDateTime& date, TViewKind& kind) {
  return TfrmDateSelector::Execute(parent ? parent : FParent.data(), date, kind);
}

bool TqkEditorDialogs::DateRange(QWidget* parent, base::TDateTime& start, int& days) {
  return TfrmQkDateRange::Execute(parent ? parent : FParent.data(), start, days, FPrompt, FSound);
}

bool TqkEditorDialogs::QuickJump(QWidget* parent, TqkDateRangeList* ranges, int& days) {
  return TfrmQuickJump::Execute(parent ? parent : FParent.data(), TfrmQuickJump::Jump, ranges, days);
}

}  // namespace cal
