// Loading a date range into the resources' collections (the file comment of
// qkDBDataAction.h gives the rules).
#include <QSet>

#include <optional>

#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkDBProcedures.h"
#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbDataSource.h"

namespace cal {
namespace {

QString TextOf(const udb::TField* field) {
  return field ? QString::fromStdString(field->AsString()).trimmed() : QString();
}

base::TDateTime DateOfField(const udb::TField* field) {
  return field && !field->IsNull() ? base::DateOf(field->AsDateTime()) : 0;
}

// Whether [first, last] (whole days; last 0: the one day) meets [start, end].
// Reads a dataset through a data link that asks for `count` record
// buffers, as a grid does, for the life of the scope: the table component
// then reads records ahead in one access bracket instead of one bracket
// (lock, header read, unlock) per record.
class TBufferedScan {
public:
  TBufferedScan(udb::TDataSet& dataSet, int count) {
    FSource.SetDataSet(&dataSet);
    FLink.SetBufferCount(count);
    FLink.SetDataSource(&FSource);
  }
  ~TBufferedScan() {
    FLink.SetDataSource(nullptr);
    FSource.SetDataSet(nullptr);
  }
  TBufferedScan(const TBufferedScan&) = delete;
  TBufferedScan& operator=(const TBufferedScan&) = delete;

private:
  udb::TDataSource FSource;
  udb::TDataLink FLink;
};

bool Overlaps(base::TDateTime first, base::TDateTime last, base::TDateTime start, base::TDateTime end) {
  if (last < first) last = first;
  return first <= end && last >= start;
}

}  // namespace

void TqkDBProcedures::Load(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end) {
  RangeStart = base::DateOf(start);
  RangeEnd = base::DateOf(end);
  Loaded = true;
  if (!resources || !Events()) return;
  TqkDataActionBusyScope busy(&FOwner);
  for (int i = 0; i < resources->ResourceCount(); ++i)
    if (IqkResource* resource = resources->Resource(i)) LoadResource(*resource);
}

bool TqkDBProcedures::Refresh(IqkResourceSet* resources) {
  for (TqkClassKind kind : {jckEvent, jckEventItems, jckResource, jckRecurrence, jckTimeBlock}) {
    udb::TDataSet* dataSet = FOwner.DataSetFor(kind);
    if (!dataSet) continue;
    const bool wasOpen = dataSet->Active();
    if (!wasOpen) dataSet->Open();
    bool handled = false;
    if (FOwner.OnRefreshData) FOwner.OnRefreshData(FOwner, *dataSet, handled);
    if (!handled) {
      dataSet->DisableControls();
      try {
        if (FOwner.RefreshMethod == jrmCloseOpen) {
          dataSet->Close();
          dataSet->Open();
        } else {
          dataSet->Refresh();
        }
      } catch (...) {
        dataSet->EnableControls();
        throw;
      }
      dataSet->EnableControls();
    }
    if (!wasOpen) dataSet->Close();
  }
  if (Loaded) Load(resources, RangeStart, RangeEnd);
  return true;
}

TqkCustomEvent* TqkDBProcedures::CreateLoadedEvent(IqkResource& resource, bool task) {
  if (task) {
    TqkTasks* tasks = resource.Tasks();
    return tasks ? tasks->Add() : nullptr;
  }
  TqkAppointments* appts = resource.Appointments();
  return appts ? appts->Add() : nullptr;
}

void TqkDBProcedures::LoadResource(IqkResource& resource) {
  udb::TDataSet& events = *Events();
  if (!events.Active()) events.Open();
  const QString resourceId = resource.ResourceID().trimmed();
  TqkAppointments* appts = resource.Appointments();
  TqkTasks* tasks = resource.Tasks();
  if (appts) appts->BeginUpdate();
  if (tasks) tasks->BeginUpdate();
  struct TEndUpdates {
    TqkCollection* A;
    TqkCollection* B;
    ~TEndUpdates() {
      if (A) A->EndUpdate();
      if (B) B->EndUpdate();
    }
  } endUpdates{appts, tasks};
  if (appts) appts->Clear();
  if (tasks) tasks->Clear();

  // The events' fields resolved once for every event this load reads (at
  // the first: a load that reads none does not resolve them).
  std::optional<std::vector<TEventReadStep>> readPlan;
  auto plan = [&]() -> const std::vector<TEventReadStep>& {
    if (!readPlan) readPlan = EventReadPlan();
    return *readPlan;
  };
  QSet<QString> loaded;           // events made (each once)
  QStringList masters;            // series masters, in the order found
  QSet<QString> exceptionSeries;  // series with a loaded stored exception

  // Makes the object of the current events record.
  auto makeEvent = [&](const QString& eventId) {
    if (loaded.contains(eventId)) return;
    udb::TField* kindField = events.FindField("EventKind");
    const bool task = kindField && !kindField->IsNull() && kindField->AsFloat() != 0;
    TqkCustomEvent* event = CreateLoadedEvent(resource, task);
    if (!event) return;
    loaded.insert(eventId);
    ReadEventFields(*event, plan());
    bool abort = false;
    if (FOwner.OnCreatingObject) FOwner.OnCreatingObject(FOwner, event, abort);
    if (abort) {
      event->Events()->RemoveEvent(event);
      return;
    }
    if (!event->RecurrenceID().isEmpty()) exceptionSeries.insert(event->RecurrenceID());
  };
  auto isMasterRecord = [&] {
    udb::TField* f = events.FindField("IsMasterRecurEvent");
    return f && FOwner.IsTrueValue(f->AsVariant()) && !TextOf(events.FindField("RecurrenceID")).isEmpty();
  };

  if (FOwner.RecurDataModel() == rdmEventItems && Items()) {
    udb::TDataSet& items = *Items();
    if (!items.Active()) items.Open();
    // Candidates first: moving the events table while walking the items
    // would not disturb the walk, but reading them apart keeps the walk a
    // plain scan.
    struct TCandidate {
      QString EventId;
      bool Recurring;
    };
    std::vector<TCandidate> candidates;
    TBufferedScan buffered(items, 128);
    udb::TField* fEvent = items.FindField("EventID");
    udb::TField* fResource = items.FindField("ResourceID");
    udb::TField* fDate = items.FindField("EventDate");
    udb::TField* fEnd = items.FindField("EndDate");
    udb::TField* fRecurring = items.FindField("IsRecurring");
    // The stored id compared as stored first: the trimmed text decides only
    // when the bytes differ (padding).
    const std::string resourceBytes = resourceId.toStdString();
    for (items.First(); !items.Eof(); items.Next()) {
      if ((!fResource || fResource->AsString() != resourceBytes) && TextOf(fResource) != resourceId) continue;
      const bool recurring = fRecurring && FOwner.IsTrueValue(fRecurring->AsVariant());
      if (fDate && !fDate->IsNull()) {
        // A series' entry spans its days; one without an end (written
        // before entries spanned their series) may reach any range.
        const bool open = recurring && (!fEnd || fEnd->IsNull());
        if (!open && (!Loaded || !Overlaps(DateOfField(fDate), DateOfField(fEnd), RangeStart, RangeEnd))) continue;
      }
      candidates.push_back({TextOf(fEvent), recurring});
    }
    for (const TCandidate& c : candidates) {
      if (c.EventId.isEmpty() || !FindEvent(c.EventId)) continue;
      if (isMasterRecord()) {
        if (!masters.contains(c.EventId)) masters << c.EventId;
        continue;
      }
      if (c.Recurring) {
        // A series entry whose event is no longer a master: load it by its dates.
        const base::TDateTime first = DateOfField(events.FindField("StartDate"));
        if (first != 0 && !Overlaps(first, DateOfField(events.FindField("EndDate")), RangeStart, RangeEnd))
          continue;
      }
      makeEvent(c.EventId);
    }
  } else {
    // One record per event: the whole events table.
    std::vector<QString> candidates;
    TBufferedScan buffered(events, 128);
    for (events.First(); !events.Eof(); events.Next()) {
      if (TextOf(events.FindField("ResourceID")) != resourceId) continue;
      const QString id = TextOf(events.FindField("EventID"));
      if (isMasterRecord()) {
        if (!masters.contains(id)) masters << id;
        continue;
      }
      udb::TField* kindField = events.FindField("EventKind");
      const bool task = kindField && !kindField->IsNull() && kindField->AsFloat() != 0;
      const base::TDateTime first = DateOfField(events.FindField(task ? "DueDate" : "StartDate"));
      const base::TDateTime last = task ? first : DateOfField(events.FindField("EndDate"));
      if (first != 0 && (!Loaded || !Overlaps(first, last, RangeStart, RangeEnd))) continue;
      candidates.push_back(id);
    }
    for (const QString& id : candidates)
      if (FindEvent(id)) makeEvent(id);
  }

  // The series of the loaded exceptions, also when the series' own entry
  // lies outside the range (an exception moved beyond the series' days).
  for (const QString& recurrenceId : exceptionSeries) {
    if (!FindRecurrenceRecord(recurrenceId)) continue;
    const QString masterId = TextOf(Recurrences()->FindField("EventID"));
    if (!masterId.isEmpty() && !masters.contains(masterId)) masters << masterId;
  }
  for (const QString& masterId : masters) LoadSeries(resource, masterId, exceptionSeries, plan());
}

void TqkDBProcedures::LoadSeries(IqkResource& resource, const QString& masterId,
                                 const QSet<QString>& exceptionSeries, const std::vector<TEventReadStep>& plan) {
  udb::TDataSet* recurs = Recurrences();
  if (!recurs || !FindEvent(masterId)) return;
  udb::TDataSet& events = *Events();
  const QString recurrenceId = TextOf(events.FindField("RecurrenceID"));
  if (!FindRecurrenceRecord(recurrenceId)) return;
  if (TextOf(recurs->FindField("EventID")) != masterId) return;

  // The pattern decides whether the series shows in the range: a series
  // ended by a count has no usable end date, so its dates are asked for.
  TqkRecurrencePattern pattern;
  {
    QString rid, eid;
    int masterType = -1;
    ReadRecurrenceFields(rid, eid, masterType, pattern);
  }
  const bool inRange = !pattern.ExpandRange(DayOf(RangeStart), DayOf(RangeEnd)).IsEmpty();
  if (!inRange && !exceptionSeries.contains(recurrenceId)) return;

  udb::TField* kindField = events.FindField("EventKind");
  const bool task = kindField && !kindField->IsNull() && kindField->AsFloat() != 0;
  TqkCustomEvent* master = CreateLoadedEvent(resource, task);
  if (!master) return;
  TqkCustomEvents* collection = master->Events();
  ReadEventFields(*master, plan);
  bool abort = false;
  if (FOwner.OnCreatingObject) FOwner.OnCreatingObject(FOwner, master, abort);
  if (abort || !collection->Recurrences()) {
    collection->RemoveEvent(master);
    return;
  }
  TqkRecurrence* rec = collection->Recurrences()->AddRecurrence(master, pattern.Rule);
  FindRecurrenceRecord(recurrenceId);
  ReadRecurrenceRecord(*rec);
  rec->Stored = true;
  collection->Recurrences()->GenerateSeries(rec, master, rgsLoading, RangeStart, RangeEnd);
}

}  // namespace cal
