// The year planner's dialogs: "Event Editor" (TfrmPlannerEventEditor) for one
// multi-day event of the grid (TPlannerEvent), and TqkPlannerEditorDialogs, which gives the planner grid
// this editor and the "Planner Key" (fPlannerKey.h).
//
// Event Editor. Captions come from the grid's EventCaptions. The type list
// shows the grid's types (caption on the type's colour), the category list
// its categories. Changing "Days" sets Until = From + days - 1; changing
// From or Until sets days = Until - From + 1; a From after Until beeps,
// shows "Starting date cannot be after ending date!" and restores the date
// that was changed. OK copies Description, the dates, Notes, the type,
// the category (by caption) and Confidential into the event.
#pragma once

#include <QDialog>
#include <functional>

#include "calendar/model/qkPrompt.h"
#include "calendar/views/qkPlannerGrid.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cal {

class TqkDaySpanLink;

class TqkSpinEdit;

class TfrmPlannerEventEditor : public QDialog {
  Q_OBJECT

public:
  // `prompt` and `sound` serve the date refusal (nullptr: message box, beep).
  TfrmPlannerEventEditor(const TqkPlannerGrid& grid, const TPlannerEvent& event, TqkPrompt* prompt = nullptr,
                  TqkSoundSink* sound = nullptr, QWidget* parent = nullptr);
  // The controls' values written into `event`.
  void Save(TPlannerEvent& event) const;
  base::TDateTime From() const;
  base::TDateTime Until() const;

  QComboBox* cbEventTypes = nullptr;
  QLineEdit* edtDescription = nullptr;
  QPlainTextEdit* memNotes = nullptr;
  QDateEdit* deFrom = nullptr;
  QDateEdit* deUntil = nullptr;
  TqkSpinEdit* edtDays = nullptr;
  QComboBox* cbCategories = nullptr;
  QCheckBox* ckbConfidential = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TqkDaySpanLink* FSpan = nullptr;  // From, Until and Days kept in step
};

// The planner's dialogs, modal to the grid's window.
class TqkPlannerEditorDialogs : public IqkPlannerDialogs {
public:
  explicit TqkPlannerEditorDialogs(TqkPrompt* prompt = nullptr, TqkSoundSink* sound = nullptr)
      : FPrompt(prompt), FSound(sound) {}
  bool EditEvent(QWidget* parent, const TqkPlannerGrid& grid, TPlannerEvent& event) override;
  bool EditKey(QWidget* parent, const TqkPlannerGrid& grid, std::vector<TEventType>& types) override;
  // Asks for a colour (the colour dialog by default); false for Cancel.
  std::function<bool(QWidget* parent, QColor& color)> ChooseColor;

private:
  TqkPrompt* FPrompt;
  TqkSoundSink* FSound;
};

}  // namespace cal
