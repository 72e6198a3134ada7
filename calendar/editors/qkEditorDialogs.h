// The editors layer's dialogs behind the interfaces the model and the views
// are given: the appointment and task editors for IqkEventDialogs::EditEvent,
// the recurrence editor, the conflict and shared-event dialogs, the template
// picker and the attachment list, and the navigation dialogs for
// IqkViewDialogs. The resource picker answers as cancelled until it exists.
#pragma once

#include <QPointer>
#include <QWidget>

#include "calendar/model/qkEventHost.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {

class TqkEditorDialogs : public IqkEventDialogs, public IqkViewDialogs {
public:
  // Dialogs are modal to `parent`'s window; `prompt` and `sound` serve the
  // date-range dialog's refusal (nullptr: real message boxes).
  explicit TqkEditorDialogs(QWidget* parent = nullptr, TqkPrompt* prompt = nullptr, TqkSoundSink* sound = nullptr)
      : FParent(parent), FPrompt(prompt), FSound(sound) {}
  void SetParent(QWidget* parent) { FParent = parent; }

  // IqkEventDialogs
  bool EditEvent(TqkCustomEvent& event, TIntervals intervals) override;
  // The conflict dialog; double-clicking a conflicting appointment opens it
  // in its own collection's editor.
  TqkConflictAnswer ResolveConflicts(TqkCustomEvent& event, const std::vector<TqkCustomEvent*>& conflicts) override;
  TqkShareChoice ChooseShareTarget(TqkCustomEvent* event) override;
  // The resource picker: false for Cancel or when none was checked.
  bool PickResources(IqkResourceSet& resources, std::vector<IqkResource*>& chosen) override;
  bool PickTemplate(TqkApptTemplateList& templates, int& index) override;
  // The recurrence editor, modal; true for OK (see fRecurrenceEditor.h for
  // the editor result it leaves in the recurrence).
  bool EditRecurrence(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) override;
  bool EditAttachments(TqkAttachmentList& attachments) override;

  // IqkViewDialogs
  bool GoToDate(QWidget* parent, base::TDateTime& date, TViewKind& kind) override;
  bool DateRange(QWidget* parent, base::TDateTime& start, int& days) override;
  bool QuickJump(QWidget* parent, TqkDateRangeList* ranges, int& days) override;

private:
  QPointer<QWidget> FParent;
  TqkPrompt* FPrompt;
  TqkSoundSink* FSound;
};

}  // namespace cal
