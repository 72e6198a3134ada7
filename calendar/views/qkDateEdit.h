// TqkDateEdit: a line edit for one date with a drop-down month calendar.
//
// Value. CurDate is a whole day (0 = none); the text is CurDate in
// DisplayFormat, or "None". While the edit has the focus the text is the
// date in EditFormat (empty for none).
//
// Reading a typed text (ParseDateText):
//   "None" or empty                 -> 0
//   month names (first three        -> replaced by their numbers first
//   letters, any case)
//   two or three numbers            -> in the order of the short date format
//                                      (d/m/y, m/d/y or y/m/d); two numbers
//                                      take the current year
//   a year typed with one or two    -> 1950..2049 (00-49 -> 20xx, 50-99 ->
//   digits                             19xx); a year typed with three or four
//                                      digits is kept as it is, so 1931 stays
//                                      1931
// Only a typed short year gains a century: a real date before 1950 given to
// SetCurDate, or typed in full, is never moved.
//
// Drop-down. Alt+Down or Alt+Up or the button drops the calendar (not when
// read-only or without CalendarButton); the same action while it is down
// closes it and takes its date. While down, Enter closes and takes the
// date, Escape closes only; "Today" and "None" take today or no date.
#pragma once

#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <functional>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkPrompt.h"

class QCalendarWidget;
class QToolButton;

namespace cal {

enum TCalAlign { caLeft, caRight };

// Reads a typed date as the file comment says; false when it is not a date.
// `today` gives the year of a text with two numbers.
bool ParseDateText(const QString& text, base::TDateTime today, const base::TFormatSettings& fs,
                   base::TDateTime& result);

class TqkDateEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TqkDateEdit(QWidget* parent = nullptr);

  // Injected: the locale's formats (default base::FormatSettings()), the
  // clock for "today", and the prompt that reports a text that is not a date.
  void SetFormatSettings(const base::TFormatSettings* fs);
  void SetClock(const TqkClock* clock) { FClock = clock; }
  void SetPrompt(TqkPrompt* prompt) { FPrompt = prompt; }

  base::TDateTime CurDate() const { return FCurDate; }
  // Keeps the whole day; a change rewrites the text and emits DateChanged.
  void SetCurDate(base::TDateTime value);

  QString DisplayFormat;  // default "ddd, " + the short date format
  QString EditFormat;     // default the short date format
  bool UseRegistryFormat() const { return FUseRegistryFormat; }
  // True: DisplayFormat becomes the long date format, EditFormat the short
  // one; false clears both (the short date is then shown).
  void SetUseRegistryFormat(bool value);
  bool CalendarButton = true;
  bool CldrMatchWidth = true;
  int CldrTopOffset = 1;
  int CldrHeight = 161;
  TCalAlign CldrAlign = caLeft;
  Qt::DayOfWeek CldrWeekStarts = Qt::Sunday;
  int ButtonWidth() const { return FButtonWidth; }

  // The text shown when the edit has no focus.
  QString DisplayText() const;
  // Takes the typed text (Enter, leaving the edit, dropping the calendar);
  // false when it was not a date (the text is then selected and the edit
  // keeps the focus).
  bool CommitText();

  bool DroppedDown() const;
  void DropDown();
  // Closes the calendar; with `accept` CurDate takes its date (`none`: 0).
  void CloseUp(bool accept, bool none = false);
  QCalendarWidget* Calendar() const { return FCalendar; }

  std::function<void(TqkDateEdit&)> OnBeforeDropDown, OnAfterDropDown, OnBeforeCloseUp, OnAfterCloseUp;

signals:
  void DateChanged(double oldDate, double newDate);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  const base::TFormatSettings& Fs() const { return FFs ? *FFs : base::FormatSettings(); }
  base::TDateTime Today() const;
  QString FormatIn(const QString& format) const;
  void ShowEditText();

  const base::TFormatSettings* FFs = nullptr;
  const TqkClock* FClock = nullptr;
  TqkPrompt* FPrompt = nullptr;
  base::TDateTime FCurDate = 0;
  bool FUseRegistryFormat = true;
  int FButtonWidth = 16;
  bool FEditing = false;  // the text is in EditFormat
  QToolButton* FButton;
  QFrame* FPopup;
  QCalendarWidget* FCalendar;
};

}  // namespace cal
