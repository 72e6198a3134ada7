// "Event Editor": the small editor of the planner grid's multi-day events.
//
// It works on plain values (TqkPlannerEventValues), so the planner grid
// owns its events and only copies values in and out:
//   TqkPlannerEventValues v = ...;            // from the grid's event
//   if (TfrmEventEditor::Execute(parent, captions, types, categories, v))
//     ...                                     // copy v back to the event
// Its captions come from the grid (TqkPlannerEventCaptions, defaults as
// below). "From", "Until" and "Days" are kept in step (TqkDaySpanLink): a
// From after Until beeps, shows "Starting date cannot be after ending
// date!" and restores the changed date.
#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <vector>

#include "base/DateTime.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cal {

class TqkDaySpanLink;
class TqkPrompt;
class TqkSoundSink;
class TqkSpinEdit;

struct TqkPlannerEventCaptions {
  QString EditorCaption = QStringLiteral("Event Editor");
  QString EventType = QStringLiteral("Event type:");
  QString Description = QStringLiteral("Description:");
  QString Notes = QStringLiteral("Notes");
  QString StartDate = QStringLiteral("From");
  QString EndDate = QStringLiteral("Until");
  QString DayCount = QStringLiteral("Days");
  QString Category = QStringLiteral("Category");
  QString Confidential = QStringLiteral("Confidential");
  QString ButtonOK = QStringLiteral("&OK");
  QString ButtonCancel = QStringLiteral("&Cancel");
};

// One entry of the type list.
struct TqkPlannerEventType {
  QString Caption;
  QColor Color;
  QColor FontColor;
};

struct TqkPlannerEventValues {
  QString Description;
  base::TDateTime StartDate = 0;  // whole days, inclusive
  base::TDateTime EndDate = 0;
  QString Notes;
  int EventTypeIndex = -1;  // into the type list; -1 none
  QString EventCategory;    // a category's caption; empty none
  bool Confidential = false;
};

class TfrmEventEditor : public QDialog {
  Q_OBJECT

public:
  // `prompt` and `sound` may be nullptr (message boxes, no beep).
  TfrmEventEditor(const TqkPlannerEventCaptions& captions, const std::vector<TqkPlannerEventType>& types,
                  const QStringList& categories, TqkPrompt* prompt = nullptr, TqkSoundSink* sound = nullptr,
                  QWidget* parent = nullptr);
  void Load(const TqkPlannerEventValues& values);
  TqkPlannerEventValues Values() const;
  // Modal; `values` takes the edited values on OK. True for OK.
  static bool Execute(QWidget* parent, const TqkPlannerEventCaptions& captions,
                      const std::vector<TqkPlannerEventType>& types, const QStringList& categories,
                      TqkPlannerEventValues& values, TqkPrompt* prompt = nullptr, TqkSoundSink* sound = nullptr);

  QComboBox* cbEventTypes = nullptr;
  QLineEdit* edtDescription = nullptr;
  QPlainTextEdit* memNotes = nullptr;
  QDateEdit* deFrom = nullptr;
  QDateEdit* deUntil = nullptr;
  TqkSpinEdit* edtDays = nullptr;
  QComboBox* cbCategories = nullptr;
  QCheckBox* ckbConfidential = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TqkDaySpanLink* FSpan = nullptr;
};

}  // namespace cal
