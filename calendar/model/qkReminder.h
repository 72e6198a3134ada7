// TqkReminder: the reminder list and the clock watch that raises reminders.
//
// The list holds every event whose Reminder is on, each under its reminder
// moment (ReminderDate + the time read from ReminderTime, whole minutes).
// Entries are ordered by that full moment, never by the day alone or by the
// time text, so that the overdue walk and the due check see every earlier
// reminder of a day, also after a late start. Entries of one moment keep the
// reverse of the order they were added in (the entry added last comes first).
//
// An event whose reminder moment cannot be formed (no ReminderDate, or a
// ReminderTime that is not a time such as "None") stays at the end of the
// list and raises nothing; it takes its place once both are set.
//
// Checks (all on the user-interface thread, the clock injected):
//   CheckOverdue(x)   walks from the start while the moment is before x;
//                     raises each passed entry that is not Complete and not
//                     yet shown; answers the index where the walk stopped.
//   CheckReminders()  c = now cut to the minute; CheckOverdue(c); then raises
//                     the entries whose moment is exactly c.
// Raising an entry:
//   1. the event is re-read from its collection's store (davRead) when the
//      store can act: another process may have dismissed or snoozed it;
//      no longer due (Reminder off, Complete, or a later moment) -> skipped;
//   2. the claims (shared by every process on the journal) are asked; the
//      first process to claim an event's moment shows it, the others skip it;
//   3. it joins the shown list and ShowReminder runs.
// ShowReminder opens the window through the injected factory (a window that
// is already open is only refreshed), plays the alarm through the sound sink
// (the event's AlarmFile, else DefaultAlarmFilename, else the system sound
// "MailBeep"), fires the desktop notification hook and, when the event names
// a program or document to run, opens it only after the user confirms
// through the prompt, with the injected opener. A reminder never starts a
// program by itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkReminderLink.h"

namespace cal {

class TqkReminder;

// A file name setting with its dialog's filter and title.
class TqkFileName {
public:
  TqkFileName(QString filter = QStringLiteral("All Files|*.*"),
              QString dialogTitle = QStringLiteral("Open file"))
      : Filter(std::move(filter)), DialogTitle(std::move(dialogTitle)) {}
  const QString& Filename() const { return FFilename; }
  // A different value fires OnFileNameChanged.
  void SetFilename(const QString& value);
  QString Filter;
  QString InitialDir;
  QString DialogTitle;
  std::function<void(TqkFileName&)> OnFileNameChanged;

private:
  QString FFilename;
};

// The reminder window as the model sees it (TfrmReminder in the controls).
class IqkReminderWindow {
public:
  virtual ~IqkReminderWindow() = default;
  // The shown list changed: rebuild the rows; an empty list closes the window.
  virtual void Refresh() = 0;
  virtual void ShowWindow() = 0;
  // The component goes away first: the window must not call back.
  virtual void Detach() = 0;
};

// Who may show an event's reminder for one moment: the first to ask.
class IqkReminderClaims {
public:
  virtual ~IqkReminderClaims() = default;
  // True for the first claim of (eventId, moment), false for every later one.
  virtual bool Claim(const QString& eventId, base::TDateTime moment) = 0;
};

// Claims kept in memory; one instance shared by components that watch one
// journal (tests, or several views in one process).
class TqkMemoryReminderClaims : public IqkReminderClaims {
public:
  bool Claim(const QString& eventId, base::TDateTime moment) override;

private:
  std::set<std::pair<QString, long long>> FClaimed;  // (id, moment in minutes)
};

// Opens a document or program with the desktop's associated program; throws
// std::exception with the reason when that fails.
using TqkFileOpener = std::function<void(const QString& fileName)>;

// The caption of the reminder window: "1 Reminder", "3 Reminders".
QString ReminderCaption(int count);
// What the window's "Due in" column counts down to: the start date-time of
// an appointment, the reminder moment of a task.
base::TDateTime ReminderDueMoment(const TqkCustomEvent& event);
// Reminder moment of `event`; 0 when it has no date or ReminderTime is not a
// time.
base::TDateTime ReminderMoment(const TqkCustomEvent& event);

// Snooze choices of the window: caption and minutes, "5 minutes" first.
struct TqkSnoozeChoice {
  const char* Caption;
  int Minutes;
};
const std::vector<TqkSnoozeChoice>& SnoozeChoices();

// REQUIRES: every collection linked to the component (SetReminderList) is
// unlinked or destroyed before the component.
class TqkReminder : public QObject, public IqkReminderList {
  Q_OBJECT
public:
  using TNotify = std::function<void(TqkReminder&)>;
  using TShowReminderEvent = std::function<void(TqkReminder&, TqkCustomEvent* event, bool& canShow)>;
  using TAddReminderItemEvent = std::function<void(TqkReminder&, TqkCustomEvent* event, bool& allow)>;
  using TWindowFactory = std::function<IqkReminderWindow*(TqkReminder&, TqkCustomEvent* event)>;
  using TDesktopNotify = std::function<void(const QString& title, const QString& text)>;

  explicit TqkReminder(QObject* parent = nullptr);
  ~TqkReminder() override;

  // --- injected services (each may stay unset: system clock, silent
  // prompt, counting sound, no window, no opener, no claims) ---
  void SetClock(const TqkClock* clock) { FClock = clock; }
  void SetPrompt(TqkPrompt* prompt) { FPrompt = prompt; }
  void SetSound(TqkSoundSink* sound) { FSound = sound; }
  void SetWindowFactory(TWindowFactory factory) { FWindowFactory = std::move(factory); }
  void SetFileOpener(TqkFileOpener opener) { FOpener = std::move(opener); }
  void SetClaims(IqkReminderClaims* claims) { FClaims = claims; }
  TDesktopNotify OnDesktopNotify;

  // --- settings ---
  bool Active() const { return FActive; }
  // True: with CheckOverDueOnActive the overdue check runs at once for the
  // current minute; the timer runs. False stops the timer.
  void SetActive(bool value);
  int Interval() const { return FInterval; }  // minutes between checks
  void SetInterval(int minutes);
  bool CheckOverDueOnActive = true;
  TColor ColorOverdue = 255;
  TqkFileName DefaultAlarmFilename{QStringLiteral("Sound Files|*.wav"), QStringLiteral("Open sound file")};
  QString ReminderCustomButtonCaption;
  TNotify OnBeforeCheckOverdue, OnAfterCheckOverdue, OnBeforeCheckReminder, OnAfterCheckReminder;
  TShowReminderEvent OnShowReminder;
  TNotify OnReminderCustomButtonClick;  // the window's extra button shows only when set
  TAddReminderItemEvent OnAddReminderItem;
  // Milliseconds of the timer (1000 until the first check has run).
  int TimerInterval() const { return FTimer.interval(); }
  bool TimerRunning() const { return FTimer.isActive(); }

  // --- the list (IqkReminderList) ---
  void AddReminderItem(TqkCustomEvent* event) override;
  void RemoveReminderItem(TqkCustomEvent* event) override;
  bool Contains(const TqkCustomEvent* event) const override;
  void MoveReminderItem(TqkCustomEvent* event) override;
  bool Updating() const override { return FUpdating > 0; }
  void ClearShown() override;
  TqkReminderAnswer ComputeReminder(TqkCustomEvents& collection, TqkCustomEvent& event,
                                    const QString& startTime, base::TDateTime startDate, int leadIndex,
                                    bool askWhenPassed) override;
  // The listed events in list order (moment ascending).
  std::vector<TqkCustomEvent*> Events() const;

  // --- checks ---
  void CheckReminders();
  int CheckOverdue(base::TDateTime moment);
  void ShowReminder(TqkCustomEvent* event, bool show);

  // --- the window's actions ---
  const std::vector<TqkCustomEvent*>& Shown() const { return FShown; }
  IqkReminderWindow* Window() const { return FWindow; }
  // The window was destroyed: forget it and its list.
  void WindowDestroyed();
  // Reminder moment = now + minutes, when the event may be edited; it then
  // leaves the shown list. False when the edit was refused.
  bool Snooze(TqkCustomEvent* event, int minutes);
  // Reminder off, when the event may be edited; it leaves the shown list.
  bool Dismiss(TqkCustomEvent* event);
  // Every shown item, last to first.
  void DismissAll();
  // The event's editor with its collection in occurrence mode; true when saved.
  bool OpenItem(TqkCustomEvent* event);
  base::TDateTime Now() const { return (FClock ? *FClock : TqkSystemClock::Instance()).Now(); }

private:
  struct TEntry {
    TqkCustomEvent* Event;
    long long Seq;  // order of adding; larger = later
  };
  void Sort();
  bool Raise(TqkCustomEvent* event, base::TDateTime atOrBefore);
  bool IsShown(const TqkCustomEvent* event) const;
  void RemoveShown(TqkCustomEvent* event);
  void PlayAlarm(const TqkCustomEvent& event);
  // Shows the window; the first time since it opened, plays the alarm and
  // sends the desktop notification.
  void Present();
  void OfferRunFile(const TqkCustomEvent& event);
  TqkPrompt& Prompt() const { return FPrompt ? *FPrompt : TqkSilentPrompt::Instance(); }
  void OnTick();

  const TqkClock* FClock = nullptr;
  TqkPrompt* FPrompt = nullptr;
  TqkSoundSink* FSound = nullptr;
  TWindowFactory FWindowFactory;
  TqkFileOpener FOpener;
  IqkReminderClaims* FClaims = nullptr;

  QTimer FTimer;
  bool FActive = false;
  int FInterval = 1;
  bool FFirstCheck = true;
  base::TDateTime FLastCheckDay = 0;
  int FUpdating = 0;
  long long FNextSeq = 0;
  std::vector<TEntry> FEntries;
  std::vector<TqkCustomEvent*> FShown;
  IqkReminderWindow* FWindow = nullptr;
  bool FPresented = false;  // the open window was shown (alarm played)
};

}  // namespace cal
