// The procedures object of TqkDBDataAction (qkDBDataAction.h): the record
// operations behind the verbs and the loader. Internal to the persistence
// layer; the file comment of qkDBDataAction.h is the contract.
#pragma once

#include <QSet>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

#include "base/Variant.h"
#include "calendar/model/qkDataAction.h"
#include "calendar/persistence/qkFieldMapper.h"

namespace udb {
class TDataSet;
class TField;
}  // namespace udb

namespace cal {

class TqkDBDataAction;
class TqkCustomEvent;
class TqkCustomEvents;
class TqkRecurrence;
struct TqkRecurrencePattern;
class IqkResource;
class IqkResourceSet;

// The last day a series' pattern can give (an upper bound for a pattern
// ended by a date); 0 when it gives none.
base::TDateTime SeriesLastDay(const TqkRecurrencePattern& pattern);

class TqkDBProcedures {
public:
  explicit TqkDBProcedures(TqkDBDataAction& owner) : FOwner(owner) {}

  // The loaded range (whole days); both 0 before the first load.
  base::TDateTime RangeStart = 0;
  base::TDateTime RangeEnd = 0;
  bool Loaded = false;

  bool EventVerb(TqkCustomEvent& event, TqkDataActionVerb verb);
  bool RecurrenceVerb(TqkRecurrence& recurrence, TqkDataActionVerb verb);
  void Load(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end);
  // Refreshes the linked datasets and loads the loaded range again.
  bool Refresh(IqkResourceSet* resources);
  void OpenLinkedTables();

  // What an event stands for in the store (qkDBDataAction.h).
  enum class TRole { Single, Master, Exception, Occurrence };
  TRole RoleOf(const TqkCustomEvent& event);

private:
  // Field values to write instead of the event's own.
  using TOverrides = std::map<QString, QVariant>;

  udb::TDataSet* Events() const;
  udb::TDataSet* Items() const;
  udb::TDataSet* Recurrences() const;
  bool EventItemsModel() const;

  // --- record search and deletion (every operation uses these) ---
  bool Search(udb::TDataSet& dataSet, const QString& fieldNames, const std::vector<base::TVariant>& values);
  bool DeleteCurrent(udb::TDataSet& dataSet, TqkDataActionVerb verb, const QString& fieldNames,
                     const std::vector<base::TVariant>& values);
  bool CurrentMatches(udb::TDataSet& dataSet, const QString& fieldNames, const std::vector<base::TVariant>& values);

  // --- events ---
  bool FindEvent(const QString& eventId);
  QString ResourceIdOf(const TqkCustomEvent& event) const;
  base::TDateTime KeyDay(const TqkCustomEvent& event) const;
  // Edits the current record (or the inserted one) and posts it.
  void WriteEventFields(TqkCustomEvent& event, const TOverrides& overrides);
  // One mapped field of the events table as ReadEventFields reads it: the
  // dataset's field, the property and how it is read.
  struct TEventReadStep {
    enum TKind { Value, FontStyle, FontColor, FontSize };
    udb::TField* Field = nullptr;
    QString Prop;
    TKind Kind = Value;
  };
  // The steps of ReadEventFields in its order (the first properties, then
  // the rest), the fields looked up once: a load reads many records of the
  // open events table through one plan.
  std::vector<TEventReadStep> EventReadPlan();
  void ReadEventFields(TqkCustomEvent& event);
  void ReadEventFields(TqkCustomEvent& event, const std::vector<TEventReadStep>& plan);
  void InsertEvent(TqkCustomEvent& event, const TOverrides& overrides);

  // --- day entries ---
  struct TDayEntry {
    QString EventID, ResourceID;
    base::TDateTime Day = 0, EndDay = 0;  // whole days; 0: none
    bool Recurring = false;
  };
  bool FindDayEntry(const QString& eventId, base::TDateTime day);
  void InsertDayEntry(const TDayEntry& entry);
  // A series' entry (its master's) again, spanning the series' days.
  void RewriteSeriesEntry(const TqkRecurrence& recurrence);
  // Adds the entry of `event` for its key day unless one exists: a single
  // event or exception to its EndDate (appointments), a series' master to
  // the last day of the series.
  void AddDayEntry(TqkCustomEvent& event, bool recurring);
  // Removes every entry of `eventId`; false when a deletion failed.
  bool DeleteDayEntries(const QString& eventId);
  // The event's entries become exactly the one of its key day.
  void RewriteDayEntry(TqkCustomEvent& event, bool recurring);

  // --- recurrence records ---
  bool FindRecurrenceRecord(const QString& recurrenceId);
  void WriteRecurrenceRecord(TqkRecurrence& recurrence);
  void ReadRecurrenceRecord(TqkRecurrence& recurrence);
  void ReadRecurrenceFields(QString& recurrenceId, QString& eventId, int& masterType, TqkRecurrencePattern& pattern);
  // The series' recurrence record from its in-memory recurrence; false when
  // the event has none.
  bool WriteSeriesOf(TqkCustomEvent& event);
  // Every stored event of the series with its day entries, and the
  // recurrence record; `keepEventId` (may be empty) is kept.
  bool DeleteSeriesRecords(const QString& recurrenceId, const QString& keepEventId);
  bool DeleteEventRecord(const QString& eventId, TqkDataActionVerb verb);

  // --- verbs ---
  bool Write(TqkCustomEvent& event);
  bool Create(TqkCustomEvent& event);
  bool Delete(TqkCustomEvent& event);
  bool KillRecur(TqkCustomEvent& event);
  bool KillRecurItem(TqkCustomEvent& event);
  bool KillEventItem(TqkCustomEvent& event);
  bool RemoveRecur(TqkCustomEvent& event);
  bool KillShare(TqkCustomEvent& event);
  bool Select(TqkCustomEvent& event);
  bool LoadEvent(TqkCustomEvent& event);

  // --- loading ---
  void LoadResource(IqkResource& resource);
  TqkCustomEvent* CreateLoadedEvent(IqkResource& resource, bool task);
  void LoadSeries(IqkResource& resource, const QString& masterId, const QSet<QString>& exceptionSeries,
                  const std::vector<TEventReadStep>& plan);

  bool Refuse(const QString& why);

  TqkDBDataAction& FOwner;
};

}  // namespace cal
