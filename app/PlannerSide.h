#pragma once
// What the workspace adds around the planner: the days the navigation
// calendar draws bold, and the reminders.
//
// Bold days. The calendar's visible range is loaded on its own through the
// planner's data action into a collection no view shows; every day covered
// by a visible appointment of any column of the day view is bold (the
// journal's hidden placeholder appointments are not). It is loaded again when the calendar pages and
// after each change the planner stores.
//
// Reminders. One TqkReminder (qkReminder1) on the real clock watches the
// day view's appointments and the goals. Alarms play through
// TQtSoundSink (a sound file through QSoundEffect, the system beep for the
// default sound); a desktop notification goes through the tray icon when the
// desktop has one; the reminder window is TfrmReminder; a document or
// program named by a reminder is opened only after the user said yes. Each
// reminder moment is claimed in a folder beside the journal file, so that
// two programs on one journal do not both raise it.
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "calendar/model/qkDateList.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkReminder.h"

class QSoundEffect;
class QSystemTrayIcon;
namespace cal {
class TqkAppointments;
class TqkDataAction;
class TqkDayViewControl;
class TqkMultiMonths;
class TqkTaskGridControl;
}

// Alarms: a file through QSoundEffect, the system beep otherwise.
class TQtSoundSink : public cal::TqkSoundSink {
public:
  TQtSoundSink();
  ~TQtSoundSink() override;
  void Beep() override;
  void PlayFile(const QString& fileName) override;
  void PlaySystemSound(const QString& alias) override;
  // What was asked last (for tests): "beep" or the file name.
  QString LastPlayed;

private:
  std::unique_ptr<QSoundEffect> FEffect;
};

// Claims shared by every process on one journal: a claim is a marker file
// made with exclusive creation in `folder`; the first process to make it
// owns the reminder. Marker names are hashes of the event id and moment, so
// no stored text becomes part of a path. Markers older than two days are
// removed when the claims are made.
class TFileReminderClaims : public cal::IqkReminderClaims {
public:
  explicit TFileReminderClaims(const QString& folder);
  bool Claim(const QString& eventId, base::TDateTime moment) override;
  const QString& Folder() const { return FFolder; }
  // The folder beside `journalFile` ("<file>.reminders").
  static QString FolderFor(const QString& journalFile);

private:
  QString FFolder;
};

class TPlannerSide : public QObject {
  Q_OBJECT
public:
  // The bold days of `calendar` from `action`'s appointments of
  // `resourceId`; reminders over the day view's and the grid's events.
  TPlannerSide(cal::TqkMultiMonths* calendar, cal::TqkDayViewControl* dayView, cal::TqkTaskGridControl* tasks,
               cal::TqkDataAction* action, const QString& resourceId, const QString& journalFile,
               cal::TqkPrompt* prompt, QObject* parent = nullptr);
  ~TPlannerSide() override;

  // Loads the calendar's visible range again and sets the bold days.
  void RefreshActiveDates();
  // A refresh after the current request, once (the data action's requests
  // call this when they end).
  void ScheduleRefresh();
  const cal::TqkDateList& ActiveDates() const { return FActiveDates; }

  cal::TqkReminder* Reminder() const { return FReminder.get(); }
  TQtSoundSink& Sound() { return FSound; }
  TFileReminderClaims* Claims() const { return FClaims.get(); }
  // Gives every column of the day view the reminder, and counts the
  // columns' appointments for the bold days (after columns changed).
  void AttachResources();
  // Detaches every collection from the reminder (before the views go).
  void Detach();

private:
  class TSideResource;
  cal::TqkMultiMonths* FCalendar;
  cal::TqkDayViewControl* FDayView;
  cal::TqkTaskGridControl* FTasks;
  cal::TqkDataAction* FAction;
  std::unique_ptr<TSideResource> FResource;
  cal::TqkDateList FActiveDates;
  bool FLoading = false;
  bool FRefreshScheduled = false;
  TQtSoundSink FSound;
  std::unique_ptr<TFileReminderClaims> FClaims;
  std::unique_ptr<cal::TqkReminder> FReminder;
  QSystemTrayIcon* FTray = nullptr;
};
