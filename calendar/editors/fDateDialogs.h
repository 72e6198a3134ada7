// The small dialogs of the day view: "Go to Date" (a date and the view to
// show it in), "Date Range" (the custom view's days), and "Quick Jump" /
// "Quick Reschedule" (a number of days, offered from named date ranges).
// Each Execute answers true for OK and fills its results only then.
#pragma once

#include <QDialog>

#include "base/DateTime.h"
#include "calendar/views/qkViewKinds.h"

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;

namespace cal {

class TqkDateRangeList;
class TqkPrompt;
class TqkSoundSink;
class TqkSpinEdit;

// "Go to Date": "Date:" and "Show in:" ("Day Calendar", "Work Week
// Calendar", "Custom View", "Week Calendar", "Month Calendar", in the order
// of TViewKind).
class TfrmDateSelector : public QDialog {
  Q_OBJECT

public:
  TfrmDateSelector(base::TDateTime date, TViewKind kind, QWidget* parent = nullptr);
  base::TDateTime Date() const;
  TViewKind Kind() const;
  static bool Execute(QWidget* parent, base::TDateTime& date, TViewKind& kind);

  QDateEdit* dtDate = nullptr;
  QComboBox* cboShowIn = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

// A date edit with the short date format and a calendar drop-down.
QDateEdit* NewDateEdit(const char* name, base::TDateTime day);

// Keeps a "From" and a "To" date edit and a "Days" spin edit (1-9999) in
// step: changing the days sets To = From + days - 1; changing From or To
// sets days = To - From + 1; a From after To beeps, shows "Starting date
// cannot be after ending date!" and restores the date that was changed.
class TqkDaySpanLink : public QObject {
  Q_OBJECT

public:
  // `prompt` and `sound` may be nullptr (message boxes, no beep).
  TqkDaySpanLink(QDateEdit* from, QDateEdit* to, TqkSpinEdit* days, TqkPrompt* prompt, TqkSoundSink* sound,
                 QObject* parent);
  // Shows [from, to] (whole days; a `to` before `from` is `from`).
  void SetSpan(base::TDateTime from, base::TDateTime to);
  base::TDateTime From() const { return FFrom; }
  base::TDateTime To() const { return FTo; }
  int Days() const;

private:
  void DaysChanged();
  void DateChanged(QDateEdit* changed);
  QDateEdit* FFromEdit;
  QDateEdit* FToEdit;
  TqkSpinEdit* FDaysEdit;
  TqkPrompt* FPrompt;
  TqkSoundSink* FSound;
  base::TDateTime FFrom = 0;
  base::TDateTime FTo = 0;
  bool FUpdating = false;
};

// "Date Range": "From", "To" and "Days", kept in step by TqkDaySpanLink.
class TfrmQkDateRange : public QDialog {
  Q_OBJECT

public:
  TfrmQkDateRange(base::TDateTime start, int days, TqkPrompt* prompt, TqkSoundSink* sound,
                  QWidget* parent = nullptr);
  base::TDateTime From() const;
  base::TDateTime To() const;
  int Days() const;
  static bool Execute(QWidget* parent, base::TDateTime& start, int& days, TqkPrompt* prompt = nullptr,
                      TqkSoundSink* sound = nullptr);

  QDateEdit* dtFrom = nullptr;
  QDateEdit* dtTo = nullptr;
  TqkSpinEdit* edtDays = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TqkDaySpanLink* FSpan = nullptr;
};

// "Quick Jump" ("Jump to...") and "Quick Reschedule" ("Move to"): the named
// date ranges and a number of days. Opening selects the first range and
// shows its Delta; choosing a range shows its Delta; Enter in the list
// presses OK. OK answers the days, Cancel 0.
class TfrmQuickJump : public QDialog {
  Q_OBJECT

public:
  enum TMode { Jump, Reschedule };
  TfrmQuickJump(TMode mode, TqkDateRangeList* ranges, QWidget* parent = nullptr);
  int DaysValue() const;
  static bool Execute(QWidget* parent, TMode mode, TqkDateRangeList* ranges, int& days);

  QListWidget* lbxRanges = nullptr;
  TqkSpinEdit* edtDays = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TqkDateRangeList* FRanges;
};

}  // namespace cal
