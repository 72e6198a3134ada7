/*
 * Keeps a list of reminder events sorted by their reminder moment in whole minutes, and runs a
 * timer that walks that list. Collections add, move and remove entries. Each check cuts the clock
 * to the minute. CheckOverdue raises entries before that minute, then CheckReminders raises those
 * exactly at it. Raise re-reads the event and asks the claims before the event joins FShown, and
 * ShowReminder and Present then open the window, play the alarm and notify the desktop. Snooze and
 * Dismiss edit the event and take it out of FShown.
 */
#include "calendar/model/qkReminder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

void TqkFileName::SetFilename(const QString& value) {
  // An equal value returns early, so the hook fires only on a real change.
  if (value == FFilename) return;
  FFilename = value;
  if (OnFileNameChanged) OnFileNameChanged(*this);
}

bool TqkMemoryReminderClaims::Claim(const QString& eventId, base::TDateTime moment) {
  // The key is the moment rounded to whole minutes, so two moments in the same minute count as
  // one; emplace reports false for a pair already held.
  return FClaimed.emplace(eventId, std::llround(moment * 1440.0)).second;
}

QString ReminderCaption(int count) {
  // Both 0 and 1 take the singular: "0 Reminder", "1 Reminder", "2 Reminders".
  return QString::number(count) + QLatin1Char(' ') +
         (count < 2 ? QStringLiteral("Reminder") : QStringLiteral("Reminders"));
}

base::TDateTime ReminderMoment(const TqkCustomEvent& event) {
  // 0 is the "no moment" value that MomentKey and Raise test for.
  if (event.ReminderDate() <= 0) return 0;
  int minute = 0;
  if (!TryParseTimeText(event.ReminderTime(), minute)) return 0;
  return DayPlusMinutes(event.ReminderDate(), minute);
}

base::TDateTime ReminderDueMoment(const TqkCustomEvent& event) {
  return event.IsAppointment() ? event.StartDateTime() : ReminderMoment(event);
}

const std::vector<TqkSnoozeChoice>& SnoozeChoices() {
  // Built once on first call; the reference stays valid for the whole program, and the minutes
  // ascend.
  static const std::vector<TqkSnoozeChoice> choices = {
      {"5 minutes", 5},   {"10 minutes", 10}, {"15 minutes", 15}, {"30 minutes", 30},
      {"45 minutes", 45}, {"1 hour", 60},     {"2 hours", 120},   {"4 hours", 240},
      {"6 hours", 360},   {"8 hours", 480},   {"1 day", 1440},    {"2 days", 2880},
      {"3 days", 4320},   {"4 days", 5760},   {"5 days", 7200},   {"6 days", 8640},
      {"1 week", 10080}};
  return choices;
}

TqkReminder::TqkReminder(QObject* parent) : QObject(parent) {
  // The first check comes one second after activation; CheckReminders switches to Interval minutes
  // once it has run.
  FTimer.setInterval(1000);
  connect(&FTimer, &QTimer::timeout, this, &TqkReminder::OnTick);
}

TqkReminder::~TqkReminder() {
  FTimer.stop();
  // Detached first, so the window never calls back into a destroyed component.
  if (FWindow) FWindow->Detach();
}

// --- settings ------------------------------------------------------------------------------

void TqkReminder::SetActive(bool value) {
  FActive = value;
  if (!value) {
    FTimer.stop();
    return;
  }
  if (CheckOverDueOnActive) {
    FTimer.setInterval(1000);
    const base::TDateTime now = Now();
    // Cuts now to its minute; the 1e-6 keeps a time stored just below a whole minute, such as
    // 569.9999 for 09:30, from flooring to 569.
    CheckOverdue(DayPlusMinutes(base::DateOf(now), static_cast<int>(std::floor(base::TimeOf(now) * 1440.0 + 1e-6))));
  }
  FTimer.start();
}

void TqkReminder::SetInterval(int minutes) {
  // Zero or negative minutes become 1.
  FInterval = std::max(1, minutes);
  // Before the first check the one-second interval stays; the new value is applied when the first
  // check ends.
  if (!FFirstCheck) FTimer.setInterval(FInterval * 60000);
}

void TqkReminder::OnTick() { CheckReminders(); }

// --- the list ------------------------------------------------------------------------------

namespace {
// The moment in whole minutes; an event without one sorts after every other
// and is never reached by the walks.
long long MomentKey(const TqkCustomEvent& event) {
  const base::TDateTime m = ReminderMoment(event);
  // For example, day 45000 at 14:00 gives 45000*1440 + 840 = 64800840.
  return m == 0 ? std::numeric_limits<long long>::max() : std::llround(m * 1440.0);
}
}  // namespace

void TqkReminder::Sort() {
  std::stable_sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) {
    const long long ma = MomentKey(*a.Event), mb = MomentKey(*b.Event);
    if (ma != mb) return ma < mb;
    // Within one minute, the larger Seq comes first, so the entry added or moved last leads.
    return a.Seq > b.Seq;
  });
}

void TqkReminder::AddReminderItem(TqkCustomEvent* event) {
  // Null and already listed events are ignored, so an event has at most one entry.
  if (!event || Contains(event)) return;
  bool allow = true;
  // The hook may veto by setting allow to false.
  if (OnAddReminderItem) OnAddReminderItem(*this, event, allow);
  if (!allow) return;
  FEntries.push_back({event, FNextSeq++});
  Sort();
}

void TqkReminder::RemoveReminderItem(TqkCustomEvent* event) {
  // Taken off the shown list first, so the refresh below no longer lists it.
  RemoveShown(event);
  std::erase_if(FEntries, [event](const TEntry& e) { return e.Event == event; });
  if (FWindow) FWindow->Refresh();
}

bool TqkReminder::Contains(const TqkCustomEvent* event) const {
  return std::any_of(FEntries.begin(), FEntries.end(), [event](const TEntry& e) { return e.Event == event; });
}

void TqkReminder::MoveReminderItem(TqkCustomEvent* event) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [event](const TEntry& e) { return e.Event == event; });
  if (it == FEntries.end()) return;
  it->Seq = FNextSeq++;  // moved to a new day: it is the latest entry there
  Sort();
}

void TqkReminder::ClearShown() {
  FShown.clear();
  if (FWindow) FWindow->Refresh();
}

std::vector<TqkCustomEvent*> TqkReminder::Events() const {
  std::vector<TqkCustomEvent*> list;
  for (const TEntry& e : FEntries) list.push_back(e.Event);
  return list;
}

TqkReminderAnswer TqkReminder::ComputeReminder(TqkCustomEvents& collection, TqkCustomEvent& event,
                                               const QString& startTime, base::TDateTime startDate,
                                               int leadIndex, bool askWhenPassed) {
  // A 0 date, an empty time or a lead of -1 each falls back to the event's own value.
  const base::TDateTime day = startDate != 0 ? startDate : event.StartDate();
  const QString time = startTime.isEmpty() ? event.StartTime() : startTime;
  const int lead = leadIndex == -1 ? event.ReminderLeadIndex() : leadIndex;
  int minute = 0;
  // The parse result is not checked; minute starts at 0.
  TryParseTimeText(time, minute);
  const int total = minute - DurationMinutes(lead);
  // Whole days and minutes, so that "14:00 minus 12 hours" is exactly 02:00.
  const int dayShift = static_cast<int>(std::floor(total / 1440.0));
  const base::TDateTime momentDay = base::DateOf(day) + dayShift;
  const int momentMinute = total - dayShift * 1440;
  const base::TDateTime moment = DayPlusMinutes(momentDay, momentMinute);
  // While the collection loads, no question is asked and a passed moment is stored anyway.
  if (!collection.Loading() && askWhenPassed && Now() > moment) {
    if (!event.WarnReminderFail()) return raPassed;
    // Whatever the answer, a passed reminder's date and time are left unchanged.
    return Prompt().Confirm(QStringLiteral("The reminder for this activity cannot be set\rbecause its time "
                                           "has passed. Is this OK?"))
               ? raPassed
               : raRefused;
  }
  event.SetReminderDate(momentDay);
  event.SetReminderTime(TimeText(moment));
  event.SetReminderLeadIndex(lead);
  return raSet;
}

// --- checks --------------------------------------------------------------------------------

bool TqkReminder::IsShown(const TqkCustomEvent* event) const {
  return std::find(FShown.begin(), FShown.end(), event) != FShown.end();
}

void TqkReminder::RemoveShown(TqkCustomEvent* event) { std::erase(FShown, event); }

bool TqkReminder::Raise(TqkCustomEvent* event, base::TDateTime atOrBefore) {
  // Checked before the re-read, so a shown or complete event costs no store access.
  if (event->Complete() || IsShown(event)) return false;
  // Another process on the journal may have dismissed, snoozed or completed
  // it since we loaded it: take the stored state first.
  if (TqkCustomEvents* events = event->Events()) {
    if (TqkDataAction* store = events->DataAction(); store && store->CanAct()) {
      store->DataAction(event, davRead);
      if (!Contains(event)) return false;  // the re-read switched the reminder off
      // The re-read may have changed ReminderTime, which does not reorder the list by itself.
      Sort();
    }
  }
  const base::TDateTime moment = ReminderMoment(*event);
  // The comparison is in whole minutes, so a moment inside atOrBefore's minute still counts as
  // reached.
  if (!event->Reminder() || event->Complete() || moment == 0 ||
      std::llround(moment * 1440.0) > std::llround(atOrBefore * 1440.0))
    return false;
  // Without claims every raise succeeds; a claim is per moment, so a snoozed event can be claimed
  // again at its new moment.
  if (FClaims && !FClaims->Claim(event->EventID(), moment)) return false;
  FShown.push_back(event);
  return true;
}

int TqkReminder::CheckOverdue(base::TDateTime x) {
  if (OnBeforeCheckOverdue) OnBeforeCheckOverdue(*this);
  Sort();  // a changed ReminderTime does not move its entry by itself
  const long long limit = std::llround(x * 1440.0);
  // A snapshot: raising re-reads events, which may move or remove entries.
  const std::vector<TqkCustomEvent*> list = Events();
  for (TqkCustomEvent* event : list) {
    if (!Contains(event)) continue;
    // The list ascends, so the first entry at or after the limit ends the walk; entries with no
    // moment carry the largest key.
    if (MomentKey(*event) >= limit) break;
    // Only moments at least a minute before x count as overdue. On the first check each raise
    // builds the window without presenting it, and the window is presented once below.
    if (Raise(event, x - base::OneMinute)) ShowReminder(event, !FFirstCheck);
  }
  if (FWindow || !FShown.empty()) Present();
  if (OnAfterCheckOverdue) OnAfterCheckOverdue(*this);
  // Counted again after the walk, because raising can reorder or remove entries; CheckReminders
  // starts its due scan here.
  int index = 0;
  for (const TEntry& e : FEntries) {
    if (MomentKey(*e.Event) >= limit) break;
    ++index;
  }
  return index;
}

void TqkReminder::CheckReminders() {
  if (FWindow) FWindow->Refresh();
  if (OnBeforeCheckReminder) OnBeforeCheckReminder(*this);
  const base::TDateTime now = Now();
  const base::TDateTime c =
      DayPlusMinutes(base::DateOf(now), static_cast<int>(std::floor(base::TimeOf(now) * 1440.0 + 1e-6)));
  const int d = CheckOverdue(c);
  const long long cMinute = std::llround(c * 1440.0);
  std::vector<TqkCustomEvent*> due;
  // The entries from d up to cMinute are those at exactly minute c. They are collected first,
  // because Raise's re-read can change FEntries.
  for (size_t i = static_cast<size_t>(d); i < FEntries.size(); ++i) {
    if (MomentKey(*FEntries[i].Event) > cMinute) break;
    due.push_back(FEntries[i].Event);
  }
  for (TqkCustomEvent* event : due)
    if (Contains(event) && Raise(event, c)) ShowReminder(event, true);
  if (FFirstCheck || base::DateOf(now) != FLastCheckDay) {
    FLastCheckDay = base::DateOf(now);
    if (FFirstCheck) {
      FFirstCheck = false;
      // Only after the first check does the timer move from one second to Interval minutes.
      FTimer.setInterval(FInterval * 60000);
    }
  }
  if (OnAfterCheckReminder) OnAfterCheckReminder(*this);
}

void TqkReminder::ShowReminder(TqkCustomEvent* event, bool show) {
  // An open window is only refreshed; the event is already in FShown, and no run-file offer is
  // made.
  if (FWindow) {
    FWindow->Refresh();
    return;
  }
  bool canShow = true;
  if (OnShowReminder) OnShowReminder(*this, event, canShow);
  if (!canShow) return;
  // With no factory, FWindow stays null, yet Present below still plays the alarm.
  if (FWindowFactory) FWindow = FWindowFactory(*this, event);
  if (show) Present();
  OfferRunFile(*event);
}

void TqkReminder::Present() {
  if (FWindow) FWindow->ShowWindow();
  // FPresented limits the alarm and notification to once per opened window; WindowDestroyed clears
  // it.
  if (FPresented || FShown.empty()) return;
  // The window opens: its current (first) item's alarm, and the desktop's
  // notification for a user who is looking elsewhere.
  FPresented = true;
  PlayAlarm(*FShown.front());
  if (OnDesktopNotify)
    OnDesktopNotify(ReminderCaption(static_cast<int>(FShown.size())), FShown.front()->Subject());
}

void TqkReminder::PlayAlarm(const TqkCustomEvent& event) {
  // Used when no sink is injected.
  static TqkCountingSound nowhere;
  TqkSoundSink& sink = FSound ? *FSound : nowhere;
  if (!event.AlarmFile().isEmpty())
    sink.PlayFile(event.AlarmFile());
  else if (!DefaultAlarmFilename.Filename().isEmpty())
    sink.PlayFile(DefaultAlarmFilename.Filename());
  else
    sink.PlaySystemSound(QStringLiteral("MailBeep"));
}

void TqkReminder::OfferRunFile(const TqkCustomEvent& event) {
  const QString file = event.RunFileName();
  if (file.isEmpty() || !FOpener) return;
  if (!Prompt().Confirm(QStringLiteral("This reminder is set to open \"%1\".\rOpen it now?").arg(file)))
    return;
  // A failed open is reported through the prompt instead of leaving the timer slot by an
  // exception.
  try {
    FOpener(file);
  } catch (const std::exception& e) {
    Prompt().Error(QString::fromUtf8(e.what()));
  }
}

// --- the window's actions ------------------------------------------------------------------

void TqkReminder::WindowDestroyed() {
  FWindow = nullptr;
  FPresented = false;
  // Cleared so that the next raise builds a new window and plays the alarm again.
  FShown.clear();
}

bool TqkReminder::Snooze(TqkCustomEvent* event, int minutes) {
  // A refused edit changes nothing.
  if (!event->SetEditing(true)) return false;
  const base::TDateTime now = Now();
  // The minutes are added to the current minute: 23:50 (1430) plus 30 gives 1460, which is the
  // next day at minute 20 (00:20).
  const int nowMinute = static_cast<int>(std::floor(base::TimeOf(now) * 1440.0 + 1e-6)) + minutes;
  const base::TDateTime day = base::DateOf(now) + nowMinute / 1440;
  const base::TDateTime moment = DayPlusMinutes(day, nowMinute % 1440);
  {
    TqkTrackingPause pause(event);
    event->SetReminderDate(day);
    event->SetReminderTime(TimeText(moment));
  }
  // The new moment does not move the entry by itself.
  Sort();
  event->SetEditing(false);
  RemoveShown(event);
  if (FWindow) FWindow->Refresh();
  return true;
}

bool TqkReminder::Dismiss(TqkCustomEvent* event) {
  if (!event->SetEditing(true)) return false;
  event->SetReminder(false);
  event->SetEditing(false);
  RemoveReminderItem(event);
  return true;
}

void TqkReminder::DismissAll() {
  // A copy, because each Dismiss takes its item out of FShown.
  const std::vector<TqkCustomEvent*> shown = FShown;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) Dismiss(*it);
}

bool TqkReminder::OpenItem(TqkCustomEvent* event) {
  TqkCustomEvents* events = event->Events();
  if (!events) return false;
  const bool old = events->Modes.OccurrenceMode;
  events->Modes.OccurrenceMode = true;
  const bool saved = events->ShowEditor(event);
  // The collection's previous OccurrenceMode is put back after the editor closes.
  events->Modes.OccurrenceMode = old;
  if (FWindow) FWindow->Refresh();
  return saved;
}

}  // namespace cal
