// The small modal dialogs the event model asks for through its dialogs
// interface: the two-option choice ("Open Recurring Item", "Confirm Delete"),
// the conflict dialog, the shared-event dialog and the appointment template
// picker. Each is built on TfrmBaseDialog (icon, OK, Cancel) and answers one
// result.
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/editors/fBaseDialog.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/views/qkWidgetPrompt.h"

class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace cal {

class TqkApptTemplateList;
class TqkCustomEvent;

// The two-option choice (caption "Confirm Delete" unless given): the
// message and two radio buttons, the first checked.
//   Cancel (any way of closing)   0
//   OK with option 1 checked      1
//   OK with option 2 checked      2
class TfrmRecurDlgBox : public TfrmBaseDialog {
  Q_OBJECT

public:
  explicit TfrmRecurDlgBox(QWidget* parent = nullptr);
  void Setup(const QString& caption, const QString& message, const QString& option1, const QString& option2);
  int Answer() const;
  static int Execute(QWidget* parent, const QString& caption, const QString& message, const QString& option1,
                     const QString& option2);

  QLabel* lblMessage = nullptr;
  QRadioButton* rbOption1 = nullptr;
  QRadioButton* rbOption2 = nullptr;
};

// The prompt of the editors layer: message boxes as TqkWidgetPrompt shows
// them, and a choice between two options in TfrmRecurDlgBox (the model's
// occurrence-or-series and shared-item questions).
class TqkEditorPrompt : public TqkWidgetPrompt {
public:
  explicit TqkEditorPrompt(QWidget* parent = nullptr) : TqkWidgetPrompt(parent), FParent(parent) {}
  void SetParent(QWidget* parent) {
    TqkWidgetPrompt::SetParent(parent);
    FParent = parent;
  }
  int Choose(const QString& caption, const QString& text, const QStringList& options,
             int defaultIndex) override;

private:
  QPointer<QWidget> FParent;
};

// "Conflicting Appointments": what to do about new appointments that
// collide with the ones listed (resource, start date and time, subject).
// Answer(): cfaCancel for Cancel, else the checked option (cfaDoNotCreate
// by default). Double-clicking a row hands its appointment to OnOpenEvent.
class TfrmConflictDlg : public TfrmBaseDialog {
  Q_OBJECT

public:
  TfrmConflictDlg(const std::vector<TqkCustomEvent*>& conflicts, QWidget* parent = nullptr);
  TqkConflictAnswer Answer() const;
  // The start days of the conflicting appointments, each once, in order:
  // the days to leave out when the answer is cfaSkipAffected.
  std::vector<base::TDateTime> ConflictDays() const;

  std::function<void(TqkCustomEvent*)> OnOpenEvent;

  QLabel* lblPrompt = nullptr;
  QRadioButton* rbDoNotCreate = nullptr;
  QRadioButton* rbCreateAnyway = nullptr;
  QRadioButton* rbCancelAffected = nullptr;
  QRadioButton* rbOneByOne = nullptr;
  QTableWidget* grdConflicts = nullptr;

private:
  std::vector<TqkCustomEvent*> FConflicts;
};

// "Shared Events": share with all resources (0) or with selected ones (2);
// the resource-group option (1) is kept hidden. Cancel answers 3.
class TfrmSharedEventDlg : public TfrmBaseDialog {
  Q_OBJECT

public:
  explicit TfrmSharedEventDlg(QWidget* parent = nullptr);
  int Answer() const;

  QRadioButton* rbShareAll = nullptr;
  QRadioButton* rbShareGroups = nullptr;
  QRadioButton* rbShareSelected = nullptr;
};

// "Appointment Templates": the templates' names; the selected one's
// description below, read-only; double-click is OK. Answer(): the selected
// index (-1 for none).
class TfrmApptTemplatePickerDlg : public TfrmBaseDialog {
  Q_OBJECT

public:
  TfrmApptTemplatePickerDlg(TqkApptTemplateList& templates, int index, QWidget* parent = nullptr);
  int Answer() const;

  QListWidget* lbxTemplates = nullptr;
  QPlainTextEdit* memDescription = nullptr;

private:
  TqkApptTemplateList& FTemplates;
};

}  // namespace cal
