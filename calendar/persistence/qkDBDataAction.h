// TqkDBDataAction: the data action (qkDataAction.h) that keeps the calendar
// in database tables, through field mappers (qkFieldMapper.h).
//
// Tables. Each kind of calendar object is stored in the dataset of the first
// linked mapper of its class kind: events (jckEvent), their day entries
// (jckEventItems) and recurrence patterns (jckRecurrence). The datasets are
// handed to the mappers (this program: the journal file's "events",
// "event_items" and "recur_defs" table components of the per-user module);
// the data action never finds a table by itself.
//
// Storage model (RecurDataModel rdmEventItems, the default):
//   - every stored event is one record of the events table;
//   - every single event and every stored exception has one day entry for
//     its key date (StartDate of an appointment, DueDate of a task) with the
//     event's EndDate (appointments), IsRecurring false;
//   - a series is its master event (IsMasterRecurEvent true) with one day
//     entry from its start date to the last day of the series (EndDate;
//     for a series ended by a date that date, as an upper bound), IsRecurring
//     true, and one recurrence record (RecurrenceID, EventID = the master's);
//   - a stored exception is its own event (its own EventID, the series'
//     RecurrenceID, ExceptionFields not empty); its date is in the series'
//     exception dates, so the series makes no plain occurrence on it;
//   - plain occurrences are never stored: they are made again from the
//     pattern whenever a range is loaded.
// With rdmRecordPerEvent the events table alone is used (no day entries):
// single events, masters and exceptions are its records.
//
// Which record an event stands for (the lookup of every verb but davCreate):
//   single event, stored exception, series master -> its own EventID;
//   plain occurrence (RecurrenceID set, ExceptionFields empty, EventID not
//   the series' master) -> no record of its own: never the master's or an
//   exception's record.
//
// Verbs for events (success = true unless said otherwise):
//   davRead           read every mapped property; false when not stored
//   davWrite          write every mapped property and rewrite the event's
//                     day entry (a moved event is found in the range of its
//                     new day); a master also writes its recurrence record
//                     (updated, or inserted when missing). A plain
//                     occurrence writes the series' recurrence record only
//                     (its exception dates). False, with nothing changed,
//                     when the record is gone (deleted elsewhere).
//   davCreate         insert the record (or, when the EventID is stored
//                     already, update it), then its day entry; a master
//                     also its recurrence record (updated when one exists,
//                     never a second). False for a plain occurrence.
//   davDelete         the record with its day entries; an exception also
//                     rewrites its series' recurrence record (its date stays
//                     excepted); a master takes its whole series (below).
//   davKillRecur      the whole series of the event: the master and every
//                     stored exception with their day entries, and the
//                     recurrence record. False when the event has no series.
//   davKillRecurItem  one occurrence: its date is kept in the series'
//                     exception dates (the recurrence record is rewritten);
//                     a stored exception's record and day entry go too.
//   davKillEventItem  the event's day entry for its key date; nothing for a
//                     master or plain occurrence (the series keeps its
//                     entry).
//   davRemoveRecur    the series becomes one single event: the event takes
//                     the master's EventID and is written as a single event;
//                     the recurrence record, the exceptions and the series'
//                     day entries go, and one day entry for the event's date
//                     is added.
//   davKillShare      every event of the resource set with the event's
//                     ShareID is deleted.
//   davDeletingShare  notification only.
//   davSelect         whether the event's record (rdmEventItems: its day
//                     entry for its key date) exists.
//   davLoad           davRead, then the recurrence the event names is read
//                     into a new recurrence of its collection when it is not
//                     loaded yet.
//   davRefresh        an event: davRead. A collection, or nullptr: the
//                     linked datasets are refreshed and the loaded range is
//                     loaded again.
// Other objects (resources, time blocks) are not stored here: their verbs
// answer true when no table of their kind is linked (nothing to store).
//
// Representation of event fields:
//   strings    trimmed when read; cut to the field's size (whole UTF-8
//              characters) when written, so an over-long text never reaches
//              the engine
//   booleans   written as ValueTrue / ValueFalse, read as true when equal to
//              ValueTrue
//   dates      day counts; 0 (no date) is written as null, null read as 0
//   FontStyle  letters "B", "U", "I", "S" in that order; reading sets each
//              style whose letter occurs
//   EventKind  0 for an appointment, 1 for a task; null reads as 0
//   ResourceID the resource of the event's collection (DefaultResourceID
//              when it has none); not read back (the loading resource owns
//              the event)
//
// Loading (LoadData / LoadRange) of [start, end] (whole days, inclusive) for
// each resource of the set: its appointments, tasks and recurrences are
// cleared; then, with rdmEventItems, every day entry of the resource is
// examined (rdmRecordPerEvent: every event record):
//   - an entry without a date is loaded whatever the range;
//   - any other entry is taken when [EventDate, EndDate] overlaps the range
//     (EndDate empty: the one day; a series' entry without EndDate: every
//     range from its first day on), so an event that began before the range
//     and lasts into it is loaded, and so is a series whose master lies
//     before the range;
//   - a series' entry notes the series' master;
// each event at most once, as a task when EventKind is not 0, else as an
// appointment. Then each noted master whose pattern has a date in the range
// (a series ended by a count included), and the master of each loaded
// exception, gets its recurrence and the occurrences of the range
// (GenerateSeries, rgsLoading). While objects are made the action is busy, so nothing is
// written back.
//
// Requests and hooks. OnRequestStarted fires before the outermost request
// (DataAction, LoadData) begins, OnRequestFinished after it has ended (also
// when it failed); a table hook that wants to reload the planner waits for
// the second (the objects of the running request are in use until then).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "base/Variant.h"
#include "calendar/model/qkDataAction.h"
#include "calendar/persistence/qkFieldMapper.h"

namespace udb {
class TDataSet;
}

namespace cal {

class TqkCustomEvent;
class TqkDBProcedures;

enum TqkRefreshMethod { jrmCloseOpen, jrmDataSetRefresh };
enum TqkFetchKind { jfkAll, jfkSingle, jfkPartial, jfkOnDemand };

class TqkDBDataAction : public TqkDataAction {
public:
  using TSearchDataSetEvent =
      std::function<void(TqkDBDataAction& sender, udb::TDataSet& dataSet, const QString& fieldName,
                         const QString& indexFieldNames, const std::vector<base::TVariant>& value,
                         bool& found, bool& handled)>;
  using TDeleteRecordSetEvent =
      std::function<void(TqkDBDataAction& sender, udb::TDataSet& dataSet, TqkDataActionVerb action,
                         const QString& fieldName, const QString& indexFieldNames,
                         const std::vector<base::TVariant>& value, bool& handled)>;
  using TDataSetEvent = std::function<void(TqkDBDataAction& sender, udb::TDataSet& dataSet)>;
  using TRefreshDataEvent = std::function<void(TqkDBDataAction& sender, udb::TDataSet& dataSet, bool& handled)>;
  using TCreatingObjectEvent = std::function<void(TqkDBDataAction& sender, TqkPersistent* object, bool& abort)>;
  using TRequestEvent = std::function<void(TqkDBDataAction& sender)>;

  TqkDBDataAction();
  ~TqkDBDataAction() override;

  // --- published settings, in order ---
  const base::TVariant& ValueTrue() const { return FValueTrue; }
  void SetValueTrue(const base::TVariant& value);    // an empty (Null) value is ignored
  const base::TVariant& ValueFalse() const { return FValueFalse; }
  void SetValueFalse(const base::TVariant& value);   // an empty (Null) value is ignored
  bool OpenTablesOnInit = true;
  TqkRefreshMethod RefreshMethod = jrmCloseOpen;
  std::vector<TqkDBDataActionLink>& DBDataActionLinks() { return FLinks; }
  const std::vector<TqkDBDataActionLink>& DBDataActionLinks() const { return FLinks; }
  void AddLink(TqkFieldMapper* mapper) { FLinks.push_back(TqkDBDataActionLink{mapper}); }
  // A mapper that goes away clears its links.
  void RemoveMapper(TqkFieldMapper* mapper);
  bool AutoLoad = true;
  TqkFetchKind FetchKind = jfkAll;
  int FetchPacket = 0;

  TSearchDataSetEvent OnSearchDataSet;
  TDeleteRecordSetEvent OnDeleteRecordSet;
  TDataSetEvent OnBeforeLoadObject, OnAfterLoadObject, OnBeforeSaveObject, OnAfterSaveObject;
  TRefreshDataEvent OnRefreshData;
  TCreatingObjectEvent OnCreatingObject;

  // Not published: see the file comment.
  TRequestEvent OnRequestStarted, OnRequestFinished;

  // The extra enabling flag of the database form (true by default).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  bool CanAct() const override { return TqkDataAction::CanAct() && FEnabled; }

  // The resource id written for events whose collection has no resource.
  QString DefaultResourceID;

  // The resources LoadData serves when it is given none (the resources of
  // the day view); may be nullptr.
  void SetResources(IqkResourceSet* resources) { FResources = resources; }
  IqkResourceSet* Resources() const { return FResources; }

  // The dataset of the first linked mapper of `kind`; nullptr when none.
  udb::TDataSet* DataSetFor(TqkClassKind kind) const;
  TqkFieldMapper* MapperFor(TqkClassKind kind) const;

  // With OpenTablesOnInit the linked tables are opened; with AutoLoad the
  // loaded range is loaded; then OnInitData.
  void InitData() override;
  // See the file comment. `resources` nullptr: those of SetResources.
  bool LoadData(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end) override;
  // Makes [start, end] available: nothing when it is the loaded range.
  bool LoadRange(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end);
  // The range of the last load (0, 0 before the first).
  base::TDateTime LoadedStart() const;
  base::TDateTime LoadedEnd() const;

  // Whether a boolean field's value counts as true.
  bool IsTrueValue(const base::TVariant& value) const;

  // A short text saying why the last request was refused ("" after a
  // success), for messages.
  const QString& LastRefusal() const { return FLastRefusal; }

protected:
  bool Serve(TqkPersistent* object, TqkDataActionVerb verb) override;

private:
  friend class TqkDBProcedures;
  friend class TqkRequestScope;
  base::TVariant FValueTrue = base::TVariant(true);
  base::TVariant FValueFalse = base::TVariant(false);
  std::vector<TqkDBDataActionLink> FLinks;
  bool FEnabled = true;
  IqkResourceSet* FResources = nullptr;
  int FRequestDepth = 0;
  QString FLastRefusal;
  std::unique_ptr<TqkDBProcedures> FProcedures;
};

// The date list text form: each whole day number in decimal followed by CR
// LF ("45663\r\n45670\r\n"); reading skips blanks and empty lines and ignores
// a time fraction.
class TqkDateList;
QString DateListText(const TqkDateList& list);
TqkDateList DateListFromText(const QString& text);

}  // namespace cal
