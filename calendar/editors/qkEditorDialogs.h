// The editors layer's dialogs behind the interfaces the model and the views
// are given: the appointment and task editors for IqkEventDialogs::EditEvent and the
// navigation dialogs for IqkViewDialogs. The dialogs of other parts
// (conflicts, sharing, resources, templates, attachments) answer
// as cancelled until they exist.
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
  TqkConflictAnswer ResolveConflicts(TqkCustomEvent&, const std::vector<TqkCustomEvent*>&) override {
    return cfaDoNotCreate;
  }
  TqkShareChoice ChooseShareTarget(TqkCustomEvent*) override { return scCancel; }
  bool PickResources(IqkResourceSet&, std::vector<IqkResource*>&) override { return false; }
  bool PickTemplate(TqkApptTemplateList&, int&) override { return false; }
  // The recurrence editor, modal; true for OK (see fRecurrenceEditor.h for
  // the editor result it leaves in the recurrence).
  bool EditRecurrence(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) override;
  bool EditAttachments(TqkAttachmentList&) override { return false; }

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
