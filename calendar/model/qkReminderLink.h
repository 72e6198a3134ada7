// What an event needs of the reminder list (the reminder component's list of
// events with a reminder, sorted by ReminderDate) to register itself and to
// compute its reminder moment. The reminder component implements it.
#pragma once

#include <QString>

#include "base/DateTime.h"

namespace cal {

class TqkCustomEvent;
class TqkCustomEvents;

// Answers of ComputeReminder.
enum TqkReminderAnswer {
  raSet,      // ReminderDate, ReminderTime and ReminderLeadIndex were set
  raPassed,   // the moment has passed; the reminder is not set
  raRefused,  // the user refused (a question about a passed moment)
};

class IqkReminderList {
public:
  virtual ~IqkReminderList() = default;
  // Adds `event` under its ReminderDate when the list's own check allows it.
  virtual void AddReminderItem(TqkCustomEvent* event) = 0;
  // Removes `event` from the list and from the shown reminders.
  virtual void RemoveReminderItem(TqkCustomEvent* event) = 0;
  virtual bool Contains(const TqkCustomEvent* event) const = 0;
  // The event's ReminderDate changed: its entry moves to the new day.
  virtual void MoveReminderItem(TqkCustomEvent* event) = 0;
  // True while the list is being filled or rebuilt.
  virtual bool Updating() const = 0;
  // Empties the reminder window's list of shown items.
  virtual void ClearShown() = 0;
  // Sets the event's reminder moment to (startDate + startTime) minus the
  // lead time of `leadIndex` (the duration list, qkTimeScale.h). An empty
  // startTime / zero startDate / leadIndex -1 take the event's own
  // StartTime / StartDate / ReminderLeadIndex. With `askWhenPassed` a
  // passed moment is put to the user (when the event's WarnReminderFail is
  // set); without, it answers raPassed silently.
  virtual TqkReminderAnswer ComputeReminder(TqkCustomEvents& collection, TqkCustomEvent& event,
                                            const QString& startTime, base::TDateTime startDate,
                                            int leadIndex, bool askWhenPassed) = 0;
};

}  // namespace cal
