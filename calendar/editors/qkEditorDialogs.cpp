/*
 * Routes the model's and views' dialog requests to the concrete editor windows. Each method builds
 * its dialog on the stack, runs it modally against FParent (or a caller's parent where one is
 * passed) and turns the dialog's result into the interface's answer. A bool method returns true
 * only when the dialog was accepted. Where a method has an in/out argument, it is written only on
 * success.
 */
#include "calendar/editors/qkEditorDialogs.h"

#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fAttachmentListEditor.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/editors/fEventDialogs.h"
#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/editors/fResourcePicker.h"
#include "calendar/editors/qkTaskEditor.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"

namespace cal {

bool TqkEditorDialogs::EditEvent(TqkCustomEvent& event, TIntervals intervals) {
  // Tasks go to the task editor's own Edit. Appointments go to the modal appointment editor. Any
  // other kind of event returns false without showing a dialog.
  if (auto* task = dynamic_cast<TqkTask*>(&event)) {
    TfrmTaskEditor editor(nullptr, FPrompt, FSound, FParent);
    return editor.Edit(*task);
  }
  auto* appointment = dynamic_cast<TqkAppointment*>(&event);
  if (!appointment) return false;
  TfrmAppointmentEditor editor(*appointment, intervals, FParent);
  return editor.exec() == QDialog::Accepted;
}

TqkConflictAnswer TqkEditorDialogs::ResolveConflicts(TqkCustomEvent&, const std::vector<TqkCustomEvent*>& conflicts) {
  TfrmConflictDlg dialog(conflicts, FParent);
  // The event and its collection are both null-checked, so a double-click on an entry with no
  // owning collection does nothing.
  dialog.OnOpenEvent = [](TqkCustomEvent* event) {
    if (TqkCustomEvents* events = event ? event->Events() : nullptr) events->ShowEditor(event);
  };
  dialog.exec();
  return dialog.Answer();
}

TqkShareChoice TqkEditorDialogs::ChooseShareTarget(TqkCustomEvent*) {
  TfrmSharedEventDlg dialog(FParent);
  dialog.exec();
  // The hidden resource-group option cannot be chosen.
  const int answer = dialog.Answer();
  // Any answer other than the two offered choices becomes scCancel, including the resource-group
  // value.
  return answer == scSelectedResources ? scSelectedResources : answer == scAllResources ? scAllResources : scCancel;
}

bool TqkEditorDialogs::PickResources(IqkResourceSet& resources, std::vector<IqkResource*>& chosen) {
  return TfrmResourcePicker::Execute(FParent, resources, chosen);
}

bool TqkEditorDialogs::PickTemplate(TqkApptTemplateList& templates, int& index) {
  TfrmApptTemplatePickerDlg dialog(templates, index, FParent);
  // On Cancel, or on an accepted dialog with no template chosen (a negative answer), `index` keeps
  // its incoming value and false is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.Answer() < 0) return false;
  index = dialog.Answer();
  return true;
}

bool TqkEditorDialogs::EditAttachments(TqkAttachmentList& attachments) {
  return TfrmAttachmentListEditor::Execute(FParent, attachments, FPrompt);
}

bool TqkEditorDialogs::EditRecurrence(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) {
  TfrmRecurrenceEditor editor(recurrence, request, FParent, FPrompt, FSound);
  return editor.exec() == QDialog::Accepted;
}

bool TqkEditorDialogs::GoToDate(QWidget* parent, base::TDateTime& date, TViewKind& kind) {
  // FParent is a QPointer, so if that widget has been destroyed, data() yields null and the dialog
  // opens without a parent.
  return TfrmDateSelector::Execute(parent ? parent : FParent.data(), date, kind);
}

bool TqkEditorDialogs::DateRange(QWidget* parent, base::TDateTime& start, int& days) {
  return TfrmQkDateRange::Execute(parent ? parent : FParent.data(), start, days, FPrompt, FSound);
}

bool TqkEditorDialogs::QuickJump(QWidget* parent, TqkDateRangeList* ranges, int& days) {
  return TfrmQuickJump::Execute(parent ? parent : FParent.data(), TfrmQuickJump::Jump, ranges, days);
}

}  // namespace cal
