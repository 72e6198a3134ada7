// TfrmReminder: the stay-on-top window that lists the due reminders of a
// TqkReminder and lets the user dismiss, snooze or open them. It frees
// itself when closed (Escape closes it) and tells the component so.
#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>

#include "calendar/model/qkReminder.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace cal {

// The "Due in" text of a row, lower case: "25 mins overdue", "2 days".
QString ReminderDueInText(const TqkCustomEvent& event, base::TDateTime now);
// "Start time:  <long date>  <time>" for an appointment, "Due:  <long date>
// <reminder time>" for a task.
QString ReminderDescription(const TqkCustomEvent& event);

class TfrmReminder : public QDialog, public IqkReminderWindow {
  Q_OBJECT
public:
  // The icon of an event's row (its image-list image or its own icon).
  using TIconOf = std::function<QIcon(const TqkCustomEvent&)>;
  TfrmReminder(TqkReminder& reminder, TIconOf iconOf = {});
  ~TfrmReminder() override;

  // IqkReminderWindow
  void Refresh() override;
  void ShowWindow() override;
  void Detach() override { FReminder = nullptr; }

  TqkCustomEvent* Current() const { return FCurrent; }
  void SetCurrent(TqkCustomEvent* event);
  // Minutes of the chosen snooze entry.
  int SnoozeMinutes() const;

  void Snooze();
  void Dismiss();
  void DismissAll();
  void OpenItem();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ShowCurrent();
  TqkReminder* FReminder;
  TIconOf FIconOf;
  TqkCustomEvent* FCurrent = nullptr;
  QLabel* FImage;
  QLabel* FSubject;
  QLabel* FDescription;
  QTreeWidget* FGrid;
  QPushButton* FCustom;
  QComboBox* FSnoozeLead;
  bool FFilling = false;
};

// Opens a file with the desktop's associated program (QDesktopServices);
// throws std::runtime_error when the desktop cannot open it. The reminder
// calls it only after the user confirmed.
TqkFileOpener DesktopFileOpener();

// The factory a TqkReminder is given to open its window.
TqkReminder::TWindowFactory ReminderWindowFactory(TfrmReminder::TIconOf iconOf = {});

}  // namespace cal
