// Storing what an iCalendar import added to collections bound to a store.
#include <vector>

#include "calendar/ical/qkIcal.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"

namespace cal {
namespace {

// Where a collection stood before the import.
struct TMark {
  int Events = 0;
  int Recurrences = 0;
};

TMark MarkOf(const TqkCustomEvents* events) {
  if (!events) return {};
  return {events->Count(), events->Recurrences() ? events->Recurrences()->Count() : 0};
}

// Stores what came after `mark`. Series first: a stored exception is
// written beside its series' record, which must exist by then.
bool StoreAdded(TqkCustomEvents& events, TMark mark, TqkIcalImportResult& result) {
  std::vector<TqkCustomEvent*> added;
  for (int i = mark.Events; i < events.Count(); ++i) added.push_back(events.Event(i));

  auto refused = [&](const TqkCustomEvent& e) {
    result.Ok = false;
    result.Error = QStringLiteral("The calendar could not store \"%1\"; the import stopped there.").arg(e.Subject());
    return false;
  };
  if (TqkRecurrences* recs = events.Recurrences()) {
    for (int i = mark.Recurrences; i < recs->Count(); ++i) {
      TqkRecurrence* rec = recs->Recurrence(i);
      const TqkCustomEvent* tmpl = rec->TemplateEvent();
      if (!tmpl) continue;
      // The series' master: the template's values under the series' own id.
      TqkCustomEvent* master = events.Add();
      {
        TqkTrackingPause pause(master);
        master->Assign(*tmpl);
        master->SetEventID(rec->EventID);
        master->SetRecurrenceID(rec->RecurrenceID);
      }
      if (!events.SendToStore(master, davCreate)) return refused(*master);
      rec->Stored = true;
      ++result.Stored;
    }
  }
  for (TqkCustomEvent* e : added) {
    if (!events.SendToStore(e, davCreate)) return refused(*e);
    ++result.Stored;
  }
  return true;
}

}  // namespace

TqkIcalImportResult ImportIcalAndStore(const QByteArray& text, TqkCustomEvents* appointments,
                                       TqkCustomEvents* tasks, const TqkIcalImportOptions& options) {
  const TMark appts = MarkOf(appointments), todo = MarkOf(tasks);
  TqkIcalImportResult result = ImportIcal(text, appointments, tasks, options);
  if (!result.Ok) return result;
  if (appointments && !StoreAdded(*appointments, appts, result)) return result;
  if (tasks) StoreAdded(*tasks, todo, result);
  return result;
}

}  // namespace cal
