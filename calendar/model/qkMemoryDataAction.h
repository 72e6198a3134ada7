// TqkMemoryDataAction: a data action that keeps the calendar in memory, for
// tests and for views without a journal file.
//
// It stores what the journal-file store stores, in the form of the event-items
// model: one record per event (the values of TqkCustomEvent::
// StoredPropertyNames, by EventID), one series record per recurring master
// (the pattern, by RecurrenceID) and day entries (event id, day). It logs
// every request it serves, and can be told to refuse requests, so tests can
// check the requests an operation makes and what happens when the store
// says no.
//
// How each verb is served for an event (a plain occurrence is an event with
// a RecurrenceID, no ExceptionFields and no record of its own):
//   davCreate        the event's record; a recurring master's series record
//                    (its day entries go: a stored single event may have
//                    become the master), or else a day entry for its key day
//   davWrite         the event's record when it has one (else false), and
//                    its series record; a plain occurrence writes the series
//                    record only (false when there is none)
//   davDelete        the record and its day entries (false when none)
//   davKillRecur     the series record and its master's record and entries
//   davKillRecurItem,
//   davKillEventItem the day entry of the event's key day (false when the
//                    event has neither a record nor a series)
//   davRemoveRecur   the series record; the event's record becomes single
//   davKillShare     every record with the event's ShareID
//   davSelect        whether the event has a record
//   davRead, davLoad the event's values from its record
//   others           success
// Objects that are not events (resources, time blocks, lists) are accepted.
#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "calendar/model/qkDataAction.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

class TqkCustomEvent;
class TqkCustomEvents;

// One served request, as the object was when it was sent.
struct TqkDataRequest {
  TqkDataActionVerb Verb;
  bool IsEvent = false;
  QString EventID;
  QString RecurrenceID;
  QString ExceptionFields;
  QString Subject;
  base::TDateTime KeyDate = 0;  // StartDate of an appointment, DueDate of a task
  bool Success = true;
};

class TqkMemoryDataAction : public TqkDataAction {
public:
  struct TSeriesRecord {
    QString RecurrenceID;
    QString EventID;  // the master's
    TqkRecurrencePattern Pattern;
  };

  // Stored records.
  std::map<QString, QVariantMap> EventRecords;  // by EventID
  std::map<QString, TSeriesRecord> SeriesRecords;  // by RecurrenceID
  std::set<std::pair<QString, int>> DayEntries;  // (EventID, whole day)

  // The requests served so far, in order.
  const std::vector<TqkDataRequest>& Requests() const { return FRequests; }
  std::vector<TqkDataActionVerb> Verbs() const;
  void ClearRequests() { FRequests.clear(); }

  // A request for which this answers true is refused (answered false,
  // nothing stored).
  std::function<bool(const TqkDataRequest&)> RefuseIf;
  // Refuses every request with `verb` from now on.
  void RefuseVerb(TqkDataActionVerb verb);

  // Fills `events` (cleared first) with the events whose day entry lies in
  // [from, to] (whole days) or that have an undated entry, and with the
  // series whose master is stored, generated for the range (template event
  // as master, state rgsLoading). The action is busy meanwhile.
  void LoadInto(TqkCustomEvents& events, base::TDateTime from, base::TDateTime to);

protected:
  bool Serve(TqkPersistent* object, TqkDataActionVerb verb) override;

private:
  bool ServeEvent(TqkCustomEvent& event, TqkDataActionVerb verb);
  static QVariantMap Snapshot(const TqkCustomEvent& event);
  void StoreSeries(const TqkCustomEvent& event);
  void EraseEvent(const QString& id);
  std::vector<TqkDataRequest> FRequests;
};

}  // namespace cal
