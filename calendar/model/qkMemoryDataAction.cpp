/*
 * Acts as an event store held in memory. Serve logs each request, applies the RefuseIf predicate
 * and then lets ServeEvent act on three tables: EventRecords holds property snapshots by event ID,
 * SeriesRecords holds a pattern and a master event ID by recurrence ID, and DayEntries holds pairs
 * of event ID and key day. LoadInto rebuilds an event collection from these tables. It loads each
 * single event whose day falls in the range and regenerates each series from its master's
 * snapshot. Verbs reads back the logged requests in order.
 */
#include "calendar/model/qkMemoryDataAction.h"

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"

namespace cal {

namespace {

// Appointments are keyed by their start date and other events by their due date, cast to an int
// day.
int KeyDay(const TqkCustomEvent& event) {
  return static_cast<int>(event.IsAppointment() ? event.StartDate() : event.DueDate());
}

}  // namespace

std::vector<TqkDataActionVerb> TqkMemoryDataAction::Verbs() const {
  std::vector<TqkDataActionVerb> verbs;
  for (const auto& r : FRequests) verbs.push_back(r.Verb);
  return verbs;
}

void TqkMemoryDataAction::RefuseVerb(TqkDataActionVerb verb) {
  // Each call wraps the earlier predicate, so refusing davWrite and then davDelete refuses both.
  auto previous = RefuseIf;
  RefuseIf = [previous, verb](const TqkDataRequest& r) {
    return r.Verb == verb || (previous && previous(r));
  };
}

bool TqkMemoryDataAction::Serve(TqkPersistent* object, TqkDataActionVerb verb) {
  TqkDataRequest request;
  request.Verb = verb;
  auto* event = dynamic_cast<TqkCustomEvent*>(object);
  if (event) {
    request.IsEvent = true;
    request.EventID = event->EventID();
    request.RecurrenceID = event->RecurrenceID();
    request.ExceptionFields = event->ExceptionFields();
    request.Subject = event->Subject();
    request.KeyDate = KeyDay(*event);
  }
  // A refused request is still logged with Success false, and the tables stay untouched.
  if (RefuseIf && RefuseIf(request)) {
    request.Success = false;
    FRequests.push_back(request);
    return false;
  }
  // An object that is not an event succeeds without touching any table.
  request.Success = event ? ServeEvent(*event, verb) : true;
  FRequests.push_back(request);
  return request.Success;
}

QVariantMap TqkMemoryDataAction::Snapshot(const TqkCustomEvent& event) {
  QVariantMap values;
  for (const QString& name : TqkCustomEvent::StoredPropertyNames()) values[name] = event.PropValue(name);
  values[QStringLiteral("EventKind")] = event.IsAppointment() ? 0 : 1;
  return values;
}

void TqkMemoryDataAction::StoreSeries(const TqkCustomEvent& event) {
  const TqkRecurrence* rec = event.Recurrence();
  if (!rec) return;
  // operator[] creates the record on first use. The master ID is set only then, so later calls
  // from exceptions update just the pattern.
  TSeriesRecord& s = SeriesRecords[rec->RecurrenceID];
  s.RecurrenceID = rec->RecurrenceID;
  if (s.EventID.isEmpty()) s.EventID = rec->EventID.isEmpty() ? event.EventID() : rec->EventID;
  s.Pattern = rec->Pattern;
}

void TqkMemoryDataAction::EraseEvent(const QString& id) {
  EventRecords.erase(id);
  std::erase_if(DayEntries, [&](const auto& e) { return e.first == id; });
}

bool TqkMemoryDataAction::ServeEvent(TqkCustomEvent& event, TqkDataActionVerb verb) {
  const QString id = event.EventID();
  const QString rid = event.RecurrenceID();
  const bool hasRecord = EventRecords.count(id) > 0;
  const bool hasSeries = !rid.isEmpty() && SeriesRecords.count(rid) > 0;
  // Non-blank ExceptionFields marks an exception of a series rather than its master.
  const bool isException = !event.ExceptionFields().trimmed().isEmpty();
  switch (verb) {
    case davCreate:
      EventRecords[id] = Snapshot(event);
      if (event.Recurrence() && !isException) {
        // A stored single event that becomes a series' master keeps one
        // record; its day entry goes (the series makes its days).
        std::erase_if(DayEntries, [&](const auto& e) { return e.first == id; });
        StoreSeries(event);
      } else {
        DayEntries.insert({id, KeyDay(event)});
      }
      return true;
    case davWrite:
      if (hasRecord) {
        EventRecords[id] = Snapshot(event);
        if (event.Recurrence() && !isException) StoreSeries(event);
        // Writing an exception refreshes its series' stored pattern.
        if (isException && hasSeries) StoreSeries(event);
        return true;
      }
      if (hasSeries) {
        StoreSeries(event);
        return true;
      }
      // Writing an event with no record and no series fails.
      return false;
    case davDelete:
      if (!hasRecord) return false;
      if (hasSeries && isException) StoreSeries(event);
      EraseEvent(id);
      return true;
    case davKillRecur: {
      if (!hasSeries) return false;
      // Killing a series erases its master's record and day entries, then the series itself.
      const QString master = SeriesRecords[rid].EventID;
      EraseEvent(master);
      SeriesRecords.erase(rid);
      return true;
    }
    case davKillRecurItem:
    case davKillEventItem:
      if (hasRecord) {
        // Only this day's entry goes; the record stays, so other days still load.
        DayEntries.erase({id, KeyDay(event)});
        return true;
      }
      if (hasSeries) {
        // An occurrence without its own record removes the master's entry for the occurrence's
        // day.
        DayEntries.erase({SeriesRecords[rid].EventID, KeyDay(event)});
        return true;
      }
      return false;
    case davRemoveRecur: {
      if (!hasSeries) return false;
      SeriesRecords.erase(rid);
      QVariantMap values = Snapshot(event);
      // Clearing these fields stores the event as a plain single event.
      values[QStringLiteral("RecurrenceID")] = QString();
      values[QStringLiteral("ExceptionFields")] = QString();
      EventRecords[id] = values;
      DayEntries.insert({id, KeyDay(event)});
      return true;
    }
    case davKillShare: {
      const QString share = event.ShareID();
      if (share.isEmpty()) return false;
      std::vector<QString> ids;
      // IDs are collected first, because EraseEvent removes entries from the map being walked.
      for (const auto& [key, values] : EventRecords) {
        if (values.value(QStringLiteral("ShareID")).toString() == share) ids.push_back(key);
      }
      for (const QString& k : ids) EraseEvent(k);
      return true;
    }
    case davSelect:
      return hasRecord;
    case davRead:
    case davLoad: {
      if (!hasRecord) return false;
      TqkTrackingPause pause(&event);
      const QVariantMap values = EventRecords[id];
      for (auto it = values.begin(); it != values.end(); ++it) event.SetPropValue(it.key(), it.value());
      return true;
    }
    default:
      // Any other verb succeeds and changes nothing.
      return true;
  }
}

void TqkMemoryDataAction::LoadInto(TqkCustomEvents& events, base::TDateTime from,
                                   base::TDateTime to) {
  TqkDataActionBusyScope busy(this);
  events.Clear();
  // DateOf drops the time, so an event anywhere on the last day is still in range.
  const int first = static_cast<int>(base::DateOf(from));
  const int last = static_cast<int>(base::DateOf(to));
  auto fill = [](TqkCustomEvent& event, const QVariantMap& values) {
    TqkTrackingPause pause(&event);
    // Dates first, so that the setters that look at them see the event's own.
    for (const char* name : {"StartDate", "StartTime", "EndDate", "EndTime", "DueDate"})
      event.SetPropValue(QString::fromLatin1(name), values.value(QString::fromLatin1(name)));
    for (auto it = values.begin(); it != values.end(); ++it) {
      // RecurrenceID is skipped here. Single events get it set afterwards; templates take theirs
      // from the recurrence.
      if (it.key() == QLatin1String("RecurrenceID")) continue;
      event.SetPropValue(it.key(), it.value());
    }
  };
  std::set<QString> masters;
  // Masters appear only through their series, never as single events.
  for (const auto& s : SeriesRecords) masters.insert(s.second.EventID);
  std::set<QString> loaded;
  for (const auto& [id, day] : DayEntries) {
    // The loaded set stops an event with several day entries from being added twice. Entries
    // without a record are skipped.
    if (masters.count(id) || loaded.count(id) || !EventRecords.count(id)) continue;
    // An entry with day 0 is loaded for any range.
    if (day != 0 && (day < first || day > last)) continue;
    loaded.insert(id);
    const QVariantMap& values = EventRecords[id];
    TqkCustomEvent* event = events.Add();
    fill(*event, values);
    event->SetRecurrenceID(values.value(QStringLiteral("RecurrenceID")).toString());
  }
  TqkRecurrences* recs = events.Recurrences();
  // Without a recurrence collection, only single events are loaded.
  if (!recs) return;
  for (const auto& [rid, series] : SeriesRecords) {
    // A series whose master record has been erased is skipped.
    if (!EventRecords.count(series.EventID)) continue;
    TqkRecurrence* rec = recs->AddRecurrence(nullptr, series.Pattern.Rule);
    rec->RecurrenceID = rid;
    rec->EventID = series.EventID;
    rec->Pattern = series.Pattern;
    rec->Stored = true;
    TqkCustomEvent* tmpl = rec->TemplateEvent();
    fill(*tmpl, EventRecords[series.EventID]);
    tmpl->SetEventID(series.EventID);
    rec->IsAppointment = tmpl->IsAppointment();
    // The series generates occurrences only within from to to.
    recs->GenerateSeries(rec, nullptr, rgsLoading, from, to);
  }
}

}  // namespace cal
