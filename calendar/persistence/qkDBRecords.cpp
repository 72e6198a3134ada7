// The record operations of TqkDBDataAction (the procedures object of
// qkDBProcedures.h): events, day entries and recurrence records. The loader
// is in qkDBLoader.cpp.
#include "calendar/persistence/qkDBProcedures.h"

#include <cmath>

#include "base/Guid.h"
#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "udb/dataset/dbDataSet.h"

namespace cal {
namespace {

using base::TVariant;

// Key values for Search and Locate: the text goes as UTF-8, and a day drops its time part, so a
// key made from a start moment still matches an EventDate stored as a whole day.
TVariant Text(const QString& s) { return TVariant(s.toStdString()); }
TVariant Day(base::TDateTime d) { return TVariant::FromDateTime(base::DateOf(d)); }

// The longest prefix of `text` that fits `bytes` bytes of UTF-8 without
// cutting a character.
std::string CutToBytes(const QString& text, int bytes) {
  // Example: "aé" is the bytes 61 C3 A9; with bytes 2, end starts at the continuation byte A9,
  // steps back to the lead byte C3 and cuts there, giving "a". A bytes value of 0 or less, or a
  // text that already fits, returns the whole text.
  std::string utf8 = text.toStdString();
  if (bytes <= 0 || static_cast<int>(utf8.size()) <= bytes) return utf8;
  std::size_t end = static_cast<std::size_t>(bytes);
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  utf8.resize(end);
  return utf8;
}

// These type groups choose the branch in WriteEventFields, ReadEventFields and the recurrence
// reader; ftBoolean is tested on its own, and any type in none of them falls to the float branch.
bool IsStringType(udb::TFieldType t) { return t == udb::ftString; }
bool IsMemoType(udb::TFieldType t) { return t == udb::ftMemo || t == udb::ftFmtMemo || t == udb::ftBlob; }
bool IsDateType(udb::TFieldType t) { return t == udb::ftDate || t == udb::ftDateTime || t == udb::ftTime; }
bool IsIntegerType(udb::TFieldType t) {
  return t == udb::ftSmallint || t == udb::ftInteger || t == udb::ftWord || t == udb::ftAutoInc;
}

// Turns off a dataset's filter for the life of the scope, so that lookups
// see every record.
class TUnfiltered {
public:
  // Only a dataset that was filtered is held, so the destructor turns the filter back on only
  // where this scope turned it off; a null or unfiltered dataset is left alone.
  explicit TUnfiltered(udb::TDataSet* dataSet) : FDataSet(dataSet && dataSet->Filtered() ? dataSet : nullptr) {
    if (FDataSet) FDataSet->SetFiltered(false);
  }
  ~TUnfiltered() {
    if (!FDataSet) return;
    // The destructor also runs while an exception unwinds, so a failure to restore the filter is
    // swallowed rather than thrown from it.
    try {
      FDataSet->SetFiltered(true);
    } catch (...) {
    }
  }
  TUnfiltered(const TUnfiltered&) = delete;
  TUnfiltered& operator=(const TUnfiltered&) = delete;

private:
  udb::TDataSet* FDataSet;
};

// Cancels a pending insert or edit of the dataset unless committed (the
// post went through).
class TPendingPost {
public:
  // Construct it before Append or Edit and call Commit right after Post: an exception in between
  // leaves the record unposted, and the destructor then cancels it so the dataset is back in
  // browse state.
  explicit TPendingPost(udb::TDataSet& dataSet) : FDataSet(dataSet) {}
  void Commit() { FCommitted = true; }
  ~TPendingPost() {
    if (FCommitted) return;
    try {
      if (FDataSet.State() == udb::dsEdit || FDataSet.State() == udb::dsInsert) FDataSet.Cancel();
    } catch (...) {
    }
  }
  TPendingPost(const TPendingPost&) = delete;
  TPendingPost& operator=(const TPendingPost&) = delete;

private:
  udb::TDataSet& FDataSet;
  bool FCommitted = false;
};

void OpenIfClosed(udb::TDataSet* dataSet) {
  if (dataSet && !dataSet->Active()) dataSet->Open();
}

// "B", "U", "I", "S" for the styles that are set, in that order.
QString FontStyleLetters(TFontStyles style) {
  // Example: bold and italic give "BI"; FontStyleFromLetters reads that back.
  QString s;
  if (style & fsBold) s += QLatin1Char('B');
  if (style & fsUnderline) s += QLatin1Char('U');
  if (style & fsItalic) s += QLatin1Char('I');
  if (style & fsStrikeOut) s += QLatin1Char('S');
  return s;
}

TFontStyles FontStyleFromLetters(const QString& letters) {
  // The letters are read without regard to case or order and unknown letters are ignored, so "ib"
  // and "BI" both give bold plus italic.
  const QString s = letters.toUpper();
  TFontStyles style = 0;
  if (s.contains(QLatin1Char('B'))) style |= fsBold;
  if (s.contains(QLatin1Char('U'))) style |= fsUnderline;
  if (s.contains(QLatin1Char('I'))) style |= fsItalic;
  if (s.contains(QLatin1Char('S'))) style |= fsStrikeOut;
  return style;
}

// Event properties that follow from others or that the store handles
// itself; never read back through SetPropValue.
bool IsDerivedOnRead(const QString& prop) {
  // The font names are listed here, but EventReadPlan tests them before this check and gives them
  // their own step kinds, so only the other names are skipped on read.
  static const QStringList names = {"StartDateTime", "EndDateTime", "DurationMinutes", "IsMasterRecurEvent",
                                    "EventKind",     "ResourceID",  "FontStyle",       "FontColor",
                                    "FontSize"};
  return names.contains(prop, Qt::CaseInsensitive);
}

// Properties read first, in this order: the type (which applies its
// defaults), the span, and the reminder (whose moment is computed when it
// is switched on and then replaced by the stored one).
const QStringList& ReadFirst() {
  // EventReadPlan puts these first in this list's order, whatever order the mapper gives them in.
  static const QStringList names = {"EventTypeName", "StartDate", "StartTime", "EndDate", "EndTime",
                                    "DueDate",       "AllDay",    "ReminderLeadIndex", "Reminder",
                                    "ReminderDate",  "ReminderTime"};
  return names;
}

}  // namespace

bool TqkDBProcedures::Refuse(const QString& why) {
  // The reason is kept on the owner and false is returned, so a verb can refuse and report in one
  // return statement.
  FOwner.FLastRefusal = why;
  return false;
}

// Each accessor can return null when the owner has no dataset for that kind; callers test for it
// or require it.
udb::TDataSet* TqkDBProcedures::Events() const { return FOwner.DataSetFor(jckEvent); }
udb::TDataSet* TqkDBProcedures::Items() const { return FOwner.DataSetFor(jckEventItems); }
udb::TDataSet* TqkDBProcedures::Recurrences() const { return FOwner.DataSetFor(jckRecurrence); }
bool TqkDBProcedures::EventItemsModel() const {
  // True only when the event-items model is chosen and its dataset exists.
  return FOwner.RecurDataModel() == rdmEventItems && Items() != nullptr;
}

void TqkDBProcedures::OpenLinkedTables() {
  // Datasets that are missing or already open are left as they are.
  for (TqkClassKind kind : {jckResource, jckEvent, jckRecurrence, jckEventItems}) OpenIfClosed(FOwner.DataSetFor(kind));
}

// ---------------------------------------------------------------- search

bool TqkDBProcedures::CurrentMatches(udb::TDataSet& dataSet, const QString& fieldNames,
                                     const std::vector<TVariant>& values) {
  // Only a browsed record counts: an edit or insert in progress is not yet the stored record.
  // fieldNames is a semicolon list such as "EventID;EventDate" and must have exactly as many names
  // as there are values.
  if (dataSet.IsEmpty() || dataSet.State() != udb::dsBrowse) return false;
  const QStringList names = fieldNames.split(QLatin1Char(';'));
  if (names.size() != static_cast<int>(values.size())) return false;
  for (int i = 0; i < names.size(); ++i) {
    udb::TField* field = dataSet.FindField(names[i].toStdString());
    if (!field) return false;
    const TVariant current = field->AsVariant();
    const TVariant& wanted = values[static_cast<std::size_t>(i)];
    // A null matches only a null; two non-null dates are compared as numbers and every other type
    // by its text.
    if (current.IsNull() || wanted.IsNull()) {
      if (current.IsNull() != wanted.IsNull()) return false;
      continue;
    }
    if (IsDateType(field->DataType())) {
      if (current.AsFloat() != wanted.AsFloat()) return false;
    } else if (current.AsString() != wanted.AsString()) {
      return false;
    }
  }
  return true;
}

bool TqkDBProcedures::Search(udb::TDataSet& dataSet, const QString& fieldNames,
                             const std::vector<TVariant>& values) {
  OpenIfClosed(&dataSet);
  // The current record is taken only while it is still the stored record:
  // another program may have deleted it since it was read.
  if (CurrentMatches(dataSet, fieldNames, values) && dataSet.BookmarkValid(dataSet.GetBookmark())) {
    // Refresh rereads the record from the store, so the second check sees what is stored now
    // rather than what was read earlier.
    dataSet.Refresh();
    if (CurrentMatches(dataSet, fieldNames, values)) return true;
  }
  // The owner's hook may search itself; when it reports handled, its found result is final and no
  // Locate follows.
  if (FOwner.OnSearchDataSet) {
    bool found = false, handled = false;
    FOwner.OnSearchDataSet(FOwner, dataSet, fieldNames, fieldNames, values, found, handled);
    if (handled) return found;
  }
  if (dataSet.IsEmpty()) return false;
  // A successful Locate leaves the dataset on the found record, which the callers then read, edit
  // or delete.
  return dataSet.Locate(fieldNames.toStdString(), values, 0);
}

bool TqkDBProcedures::DeleteCurrent(udb::TDataSet& dataSet, TqkDataActionVerb verb, const QString& fieldNames,
                                    const std::vector<TVariant>& values) {
  // The caller must already be on the record to delete. A hook that handles the deletion counts as
  // success without any Delete here.
  if (FOwner.OnDeleteRecordSet) {
    bool handled = false;
    FOwner.OnDeleteRecordSet(FOwner, dataSet, verb, fieldNames, fieldNames, values, handled);
    if (handled) return true;
  }
  if (dataSet.IsEmpty()) return false;
  // Only a std::exception becomes a refusal with a reason; any other exception passes to the
  // caller.
  try {
    dataSet.Delete();
  } catch (const std::exception&) {
    return Refuse(QStringLiteral("The record could not be deleted."));
  }
  return true;
}

// ---------------------------------------------------------------- events

bool TqkDBProcedures::FindEvent(const QString& eventId) {
  udb::TDataSet* events = Events();
  // An empty id is never searched. With the filter off, an event hidden by the filter is found as
  // well; on true the events dataset rests on the event's record.
  if (!events || eventId.isEmpty()) return false;
  TUnfiltered all(events);
  return Search(*events, QStringLiteral("EventID"), {Text(eventId)});
}

TqkDBProcedures::TRole TqkDBProcedures::RoleOf(const TqkCustomEvent& event) {
  // The tests run in this order: no series id makes a single event, non-blank exception fields an
  // exception, and an in-memory recurrence with a master id tells master from occurrence.
  if (event.RecurrenceID().isEmpty()) return TRole::Single;
  if (!event.ExceptionFields().trimmed().isEmpty()) return TRole::Exception;
  if (TqkRecurrence* rec = event.Recurrence(); rec && !rec->EventID.isEmpty())
    return rec->EventID == event.EventID() ? TRole::Master : TRole::Occurrence;
  // No series in memory: the stored record decides.
  udb::TDataSet* events = Events();
  // Here the stored record decides: found with IsMasterRecurEvent true, or with no such field, is
  // a master; anything else, including an event not stored, is an occurrence. This lookup moves
  // the events cursor.
  if (events && FindEvent(event.EventID())) {
    udb::TField* master = events->FindField("IsMasterRecurEvent");
    if (!master || FOwner.IsTrueValue(master->AsVariant())) return TRole::Master;
  }
  return TRole::Occurrence;
}

QString TqkDBProcedures::ResourceIdOf(const TqkCustomEvent& event) const {
  if (TqkCustomEvents* events = event.Events())
    if (IqkResource* resource = events->Resource()) return resource->ResourceID();
  // An event not held by a resource's collection gets the owner's default resource id.
  return FOwner.DefaultResourceID;
}

base::TDateTime TqkDBProcedures::KeyDay(const TqkCustomEvent& event) const {
  // Appointments are keyed by their start day and tasks by their due day, time dropped.
  return base::DateOf(event.IsAppointment() ? event.StartDate() : event.DueDate());
}

void TqkDBProcedures::WriteEventFields(TqkCustomEvent& event, const TOverrides& overrides) {
  // Precondition: the events dataset rests on the event's record (after FindEvent) or holds a new
  // record in insert state.
  udb::TDataSet& events = *Events();
  TqkFieldMapper* mapper = FOwner.MapperFor(jckEvent);
  TPendingPost pending(events);
  if (events.State() != udb::dsInsert) events.Edit();
  if (FOwner.OnBeforeSaveObject) FOwner.OnBeforeSaveObject(FOwner, events);
  const bool master = RoleOf(event) == TRole::Master;
  for (const TqkMappedField& item : mapper->MappedFields()) {
    if (item.FieldName.isEmpty()) continue;
    udb::TField* field = events.FindField(item.FieldName.toStdString());
    if (!field) continue;
    const QString& prop = item.PropName;
    QVariant value;
    // A value is chosen in this order: an override for the property, then the values computed
    // here, then the event's own property value; RemoveRecur uses overrides to clear the series
    // fields.
    if (auto it = overrides.find(prop); it != overrides.end())
      value = it->second;
    else if (prop.compare(QLatin1String("EventKind"), Qt::CaseInsensitive) == 0)
      value = event.IsAppointment() ? 0 : 1;
    else if (prop.compare(QLatin1String("ResourceID"), Qt::CaseInsensitive) == 0)
      value = ResourceIdOf(event);
    else if (prop.compare(QLatin1String("FontStyle"), Qt::CaseInsensitive) == 0)
      value = FontStyleLetters(event.Font().Style());
    else if (prop.compare(QLatin1String("FontColor"), Qt::CaseInsensitive) == 0)
      value = static_cast<double>(event.Font().Color());
    else if (prop.compare(QLatin1String("FontSize"), Qt::CaseInsensitive) == 0)
      value = event.Font().Size();
    else if (prop.compare(QLatin1String("IsMasterRecurEvent"), Qt::CaseInsensitive) == 0)
      value = master;
    else if (prop.compare(QLatin1String("DurationMinutes"), Qt::CaseInsensitive) == 0)
      value = event.IsAppointment() ? event.DurationMinutes() : 0;
    else
      value = event.PropValue(prop);

    const udb::TFieldType type = field->DataType();
    if (type == udb::ftBoolean) {
      // Booleans are stored as the owner's true and false values rather than as a plain bool.
      field->SetAsVariant(value.toBool() ? FOwner.ValueTrue() : FOwner.ValueFalse());
    } else if (IsStringType(type)) {
      // An empty text clears the field to null; a longer text is cut at a character boundary to
      // the field's size in bytes.
      const QString text = value.toString();
      if (text.isEmpty())
        field->Clear();
      else
        field->SetAsString(CutToBytes(text, field->Size()));
    } else if (IsMemoType(type)) {
      const QString text = value.toString();
      if (text.isEmpty())
        field->Clear();
      else
        field->SetAsString(text.toStdString());
    } else if (IsDateType(type)) {
      // 0, which the model uses for no date, and non-finite values clear the field; a date-only
      // field gets the day part.
      const double d = value.toDouble();
      if (d == 0 || !std::isfinite(d))
        field->Clear();
      else
        field->SetAsDateTime(type == udb::ftDate ? base::DateOf(d) : d);
    } else if (IsIntegerType(type)) {
      // Integer fields get the rounded value: 2.5 becomes 3 and -2.5 becomes -3.
      field->SetAsInteger(static_cast<int>(std::llround(value.toDouble())));
    } else {
      field->SetAsFloat(value.toDouble());
    }
  }
  // OnAfterSaveObject runs only after a successful Post; if Post throws, the pending guard cancels
  // the record instead.
  events.Post();
  pending.Commit();
  if (FOwner.OnAfterSaveObject) FOwner.OnAfterSaveObject(FOwner, events);
}

std::vector<TqkDBProcedures::TEventReadStep> TqkDBProcedures::EventReadPlan() {
  // An empty plan is returned when the events table has no mapper; fields that the dataset does
  // not have get no step.
  std::vector<TEventReadStep> plan;
  udb::TDataSet& events = *Events();
  TqkFieldMapper* mapper = FOwner.MapperFor(jckEvent);
  if (!mapper) return plan;
  auto add = [&](const TqkMappedField& item) {
    udb::TField* field = events.FindField(item.FieldName.toStdString());
    if (!field) return;
    const QString& prop = item.PropName;
    TEventReadStep step;
    step.Field = field;
    step.Prop = prop;
    if (prop.compare(QLatin1String("FontStyle"), Qt::CaseInsensitive) == 0)
      step.Kind = TEventReadStep::FontStyle;
    else if (prop.compare(QLatin1String("FontColor"), Qt::CaseInsensitive) == 0)
      step.Kind = TEventReadStep::FontColor;
    else if (prop.compare(QLatin1String("FontSize"), Qt::CaseInsensitive) == 0)
      step.Kind = TEventReadStep::FontSize;
    else if (IsDerivedOnRead(prop))
      return;
    plan.push_back(std::move(step));
  };
  const std::vector<TqkMappedField>& items = mapper->MappedFields();
  // The outer loop runs over ReadFirst, so these steps follow its order; a property mapped to two
  // fields gets a step for each.
  for (const QString& first : ReadFirst())
    for (const TqkMappedField& item : items)
      if (!item.FieldName.isEmpty() && item.PropName.compare(first, Qt::CaseInsensitive) == 0) add(item);
  // Every other mapped field follows in the mapper's order.
  for (const TqkMappedField& item : items) {
    if (item.FieldName.isEmpty() || ReadFirst().contains(item.PropName, Qt::CaseInsensitive)) continue;
    add(item);
  }
  return plan;
}

// Builds a fresh plan for each call, for the single reads of the verbs; the loader builds one plan
// and reuses it.
void TqkDBProcedures::ReadEventFields(TqkCustomEvent& event) { ReadEventFields(event, EventReadPlan()); }

void TqkDBProcedures::ReadEventFields(TqkCustomEvent& event, const std::vector<TEventReadStep>& plan) {
  // Reads the events dataset's current record; the plan's field pointers must come from this same
  // open dataset.
  udb::TDataSet& events = *Events();
  if (FOwner.OnBeforeLoadObject) FOwner.OnBeforeLoadObject(FOwner, events);
  // A TqkTrackingPause is held on the event for the whole read, up to the OnAfterLoadObject hook.
  TqkTrackingPause pause(&event);
  for (const TEventReadStep& step : plan) {
    const udb::TField* field = step.Field;
    const udb::TFieldType type = field->DataType();
    const bool null = field->IsNull();
    switch (step.Kind) {
      case TEventReadStep::FontStyle:
        // A null font field leaves the event's font as it is.
        if (!null) event.Font().SetStyle(FontStyleFromLetters(QString::fromStdString(field->AsString())));
        continue;
      case TEventReadStep::FontColor:
        if (!null) event.Font().SetColor(static_cast<TColor>(std::llround(field->AsFloat())));
        continue;
      case TEventReadStep::FontSize:
        if (!null) event.Font().SetSize(field->AsInteger());
        continue;
      case TEventReadStep::Value: break;
    }
    QVariant value;
    if (IsStringType(type) || IsMemoType(type)) {
      QString text = null ? QString() : QString::fromStdString(field->AsString());
      // Fixed-size string fields are trimmed of their padding; memo text is kept as stored.
      value = IsStringType(type) ? text.trimmed() : text;
    } else if (IsDateType(type)) {
      // A null date becomes 0, so the event's date is cleared rather than kept.
      value = null ? 0.0 : field->AsDateTime();
    } else if (null) {
      continue;  // booleans and numbers the record never set keep the event's defaults
    } else if (type == udb::ftBoolean) {
      value = FOwner.IsTrueValue(field->AsVariant());
    } else if (IsIntegerType(type)) {
      value = field->AsInteger();
    } else {
      // Other numeric types are rounded to an integer: a stored 3.6 becomes 4.
      value = static_cast<int>(std::llround(field->AsFloat()));
    }
    event.SetPropValue(step.Prop, value);
  }
  if (FOwner.OnAfterLoadObject) FOwner.OnAfterLoadObject(FOwner, events);
}

void TqkDBProcedures::InsertEvent(TqkCustomEvent& event, const TOverrides& overrides) {
  // The events dataset is opened if needed before the Append.
  udb::TDataSet& events = *Events();
  OpenIfClosed(&events);
  TPendingPost pending(events);
  // WriteEventFields sees the insert state and so does not call Edit; this guard cancels the new
  // record if the write throws before its Post.
  events.Append();
  WriteEventFields(event, overrides);
  pending.Commit();
}

// ---------------------------------------------------------------- day entries

bool TqkDBProcedures::FindDayEntry(const QString& eventId, base::TDateTime day) {
  udb::TDataSet* items = Items();
  // Without an items dataset there is no day entry to find.
  if (!items) return false;
  // Day 0 matches any entry of the event, the first that the search finds.
  if (day == 0) return Search(*items, QStringLiteral("EventID"), {Text(eventId)});
  return Search(*items, QStringLiteral("EventID;EventDate"), {Text(eventId), Day(day)});
}

base::TDateTime SeriesLastDay(const TqkRecurrencePattern& p) {
  // A custom pattern ends at its last listed date; an empty list gives 0.
  if (p.Rule == rrCustom) return p.CustomDates.IsEmpty() ? 0 : p.CustomDates.DateAt(p.CustomDates.Count() - 1);
  // Ended by a date: no date lies after it but for a weekend move, which
  // goes at most two days on.
  if (p.Duration < 0 && p.EndDate != 0) return std::min<base::TDateTime>(base::DateOf(p.EndDate) + 2, LastCalendarDay);
  // Any other pattern is expanded in full and its last date taken; no dates give 0, which is
  // stored as an open end.
  const TqkDateList all = p.Expand();
  return all.IsEmpty() ? 0 : all.DateAt(all.Count() - 1);
}

void TqkDBProcedures::AddDayEntry(TqkCustomEvent& event, bool recurring) {
  TDayEntry entry;
  entry.EventID = event.EventID();
  entry.ResourceID = ResourceIdOf(event);
  entry.Day = KeyDay(event);
  entry.Recurring = recurring;
  if (recurring) {
    // A series entry spans the series; without an in-memory recurrence its end stays 0.
    if (const TqkRecurrence* rec = event.Recurrence()) entry.EndDay = SeriesLastDay(rec->Pattern);
  } else if (event.IsAppointment()) {
    // A non-recurring appointment spans its start day to its end day; a task's end stays 0.
    entry.EndDay = base::DateOf(event.EndDate());
  }
  InsertDayEntry(entry);
}

void TqkDBProcedures::InsertDayEntry(const TDayEntry& entry) {
  udb::TDataSet* items = Items();
  if (!items) return;
  // The filter is off so that an entry hidden by it still stops a duplicate.
  TUnfiltered all(items);
  // With a Day of 0 any entry of the event already counts as present.
  if (FindDayEntry(entry.EventID, entry.Day)) return;
  TPendingPost pending(*items);
  items->Append();
  // The table's new-record hook may have given the key already.
  if (udb::TField* key = items->FindField("ItemID"); key && key->IsNull())
    key->SetAsString(base::NewId());
  // EventID is required: FieldByName is used where the other fields are optional.
  items->FieldByName("EventID")->SetAsString(entry.EventID.toStdString());
  if (udb::TField* f = items->FindField("ResourceID")) {
    if (entry.ResourceID.isEmpty())
      f->Clear();
    else
      f->SetAsString(entry.ResourceID.toStdString());
  }
  if (udb::TField* f = items->FindField("EventDate")) {
    // A zero day or end is stored as null, which the loader reads back as no date.
    if (entry.Day == 0)
      f->Clear();
    else
      f->SetAsDateTime(entry.Day);
  }
  if (udb::TField* f = items->FindField("EndDate")) {
    if (entry.EndDay == 0)
      f->Clear();
    else
      f->SetAsDateTime(entry.EndDay);
  }
  if (udb::TField* f = items->FindField("IsRecurring"))
    f->SetAsVariant(entry.Recurring ? FOwner.ValueTrue() : FOwner.ValueFalse());
  if (FOwner.OnBeforeSaveObject) FOwner.OnBeforeSaveObject(FOwner, *items);
  items->Post();
  pending.Commit();
  if (FOwner.OnAfterSaveObject) FOwner.OnAfterSaveObject(FOwner, *items);
}

void TqkDBProcedures::RewriteSeriesEntry(const TqkRecurrence& rec) {
  // Only in the event-items model, and only for a stored master; FindEvent leaves the events
  // dataset on its record for the reads below.
  if (!Items() || FOwner.RecurDataModel() != rdmEventItems || !FindEvent(rec.EventID)) return;
  udb::TDataSet& events = *Events();
  udb::TField* master = events.FindField("IsMasterRecurEvent");
  // A record marked as no longer the master gets no series entry; a table without the marker field
  // is treated as a master.
  if (master && !FOwner.IsTrueValue(master->AsVariant())) return;
  TDayEntry entry;
  entry.EventID = rec.EventID;
  if (udb::TField* f = events.FindField("ResourceID")) entry.ResourceID = QString::fromStdString(f->AsString()).trimmed();
  // The start day comes from the stored record, not from the in-memory event.
  if (udb::TField* f = events.FindField("StartDate"); f && !f->IsNull()) entry.Day = base::DateOf(f->AsDateTime());
  entry.EndDay = SeriesLastDay(rec.Pattern);
  entry.Recurring = true;
  // Deleting first makes the series' entries exactly this one, whatever days the old ones had.
  DeleteDayEntries(rec.EventID);
  InsertDayEntry(entry);
}

bool TqkDBProcedures::DeleteDayEntries(const QString& eventId) {
  udb::TDataSet* items = Items();
  // No items dataset, or an empty id, counts as nothing to delete.
  if (!items || eventId.isEmpty()) return true;
  TUnfiltered all(items);
  OpenIfClosed(items);
  const std::vector<TVariant> key{Text(eventId)};
  // The entry is located again on every pass, as each deletion moves the cursor; the loop ends
  // when none is left or a deletion is refused.
  while (!items->IsEmpty() && items->Locate("EventID", key, 0))
    if (!DeleteCurrent(*items, davDelete, QStringLiteral("EventID"), key)) return false;
  return true;
}

void TqkDBProcedures::RewriteDayEntry(TqkCustomEvent& event, bool recurring) {
  if (!Items()) return;
  // The result of the deletion is not checked here; the add that follows still skips a day that
  // already has an entry.
  DeleteDayEntries(event.EventID());
  AddDayEntry(event, recurring);
}

// ---------------------------------------------------------------- recurrence records

bool TqkDBProcedures::FindRecurrenceRecord(const QString& recurrenceId) {
  udb::TDataSet* recurs = Recurrences();
  // An empty id is never searched; on true the recurrence dataset rests on the record.
  if (!recurs || recurrenceId.isEmpty()) return false;
  TUnfiltered all(recurs);
  return Search(*recurs, QStringLiteral("RecurrenceID"), {Text(recurrenceId)});
}

void TqkDBProcedures::WriteRecurrenceRecord(TqkRecurrence& rec) {
  udb::TDataSet* recurs = Recurrences();
  if (!recurs) return;
  // A dataset that was closed on entry is closed again after the post.
  const bool wasOpen = recurs->Active();
  OpenIfClosed(recurs);
  // The in-memory recurrence gets MasterType 1 before the write, so a mapped mastertype field
  // stores 1.
  rec.MasterType = 1;
  TPendingPost pending(*recurs);
  // An existing record with this id is edited; otherwise a new one is appended.
  if (!FindRecurrenceRecord(rec.RecurrenceID))
    recurs->Append();
  else
    recurs->Edit();
  const TqkRecurrencePattern& p = rec.Pattern;
  TqkFieldMapper* mapper = FOwner.MapperFor(jckRecurrence);
  for (const TqkMappedField& item : mapper->MappedFields()) {
    if (item.FieldName.isEmpty()) continue;
    udb::TField* field = recurs->FindField(item.FieldName.toStdString());
    if (!field) continue;
    // Property names are lowered, so the mapper's names match without regard to case.
    const QString prop = item.PropName.toLower();
    // Empty text clears the field; string fields are cut to their byte size, memo fields take the
    // whole text.
    auto setText = [&](const QString& text) {
      if (text.isEmpty())
        field->Clear();
      else if (IsStringType(field->DataType()))
        field->SetAsString(CutToBytes(text, field->Size()));
      else
        field->SetAsString(text.toStdString());
    };
    // A zero date clears the field; a date-only field keeps the day part.
    auto setDate = [&](base::TDateTime d) {
      if (d == 0)
        field->Clear();
      else
        field->SetAsDateTime(field->DataType() == udb::ftDate ? base::DateOf(d) : d);
    };
    if (prop == "recurrenceid") setText(rec.RecurrenceID);
    else if (prop == "eventid") setText(rec.EventID);
    else if (prop == "mastertype") field->SetAsInteger(rec.MasterType);
    else if (prop == "rule") field->SetAsInteger(p.Rule);
    else if (prop == "ruletype") field->SetAsInteger(p.RuleType);
    else if (prop == "interval") field->SetAsInteger(p.Interval);
    else if (prop == "modifier") setText(QString::fromStdString(p.Modifier));
    else if (prop == "startdate") setDate(p.StartDate);
    else if (prop == "enddate") setDate(p.EndDate);
    else if (prop == "duration") field->SetAsInteger(p.Duration);
    else if (prop == "occurspecifier") setText(QString::fromStdString(p.OccurSpecifier));
    else if (prop == "startofweek") field->SetAsInteger(p.StartOfWeek);
    else if (prop == "recurendtype") field->SetAsInteger(p.RecurEndType);
    else if (prop == "weekendmove") field->SetAsInteger(p.WeekEndMove);
    else if (prop == "exceptdates") setText(DateListText(p.ExceptDates));
    // Only a custom pattern's dates are its own; the others follow from the
    // fields (a daily series without end would fill megabytes).
    else if (prop == "recurdates") setText(p.Rule == rrCustom ? DateListText(p.CustomDates) : QString());
  }
  // The hooks run around the post as they do for the events table.
  if (FOwner.OnBeforeSaveObject) FOwner.OnBeforeSaveObject(FOwner, *recurs);
  recurs->Post();
  pending.Commit();
  if (FOwner.OnAfterSaveObject) FOwner.OnAfterSaveObject(FOwner, *recurs);
  if (!wasOpen) recurs->Close();
}

void TqkDBProcedures::ReadRecurrenceRecord(TqkRecurrence& rec) {
  // Reads the current recurrence record into the recurrence's own fields.
  ReadRecurrenceFields(rec.RecurrenceID, rec.EventID, rec.MasterType, rec.Pattern);
}

void TqkDBProcedures::ReadRecurrenceFields(QString& recurrenceId, QString& eventId, int& masterType,
                                           TqkRecurrencePattern& p) {
  // Precondition: the recurrence dataset rests on the record to read, as after
  // FindRecurrenceRecord. Fields the mapper does not name keep their values.
  udb::TDataSet& recurs = *Recurrences();
  if (FOwner.OnBeforeLoadObject) FOwner.OnBeforeLoadObject(FOwner, recurs);
  TqkFieldMapper* mapper = FOwner.MapperFor(jckRecurrence);
  for (const TqkMappedField& item : mapper->MappedFields()) {
    if (item.FieldName.isEmpty()) continue;
    udb::TField* field = recurs.FindField(item.FieldName.toStdString());
    if (!field) continue;
    const QString prop = item.PropName.toLower();
    const QString text = QString::fromStdString(field->AsString()).trimmed();
    const bool dateField = IsDateType(field->DataType());
    // The number is 0 for null, date and text fields, so only a numeric field gives a rule,
    // interval or count.
    const int number = field->IsNull() || dateField || IsMemoType(field->DataType()) || IsStringType(field->DataType())
                           ? 0
                           : field->AsInteger();
    const base::TDateTime date = field->IsNull() || !dateField ? 0 : field->AsDateTime();
    if (prop == "recurrenceid") recurrenceId = text;
    else if (prop == "eventid") eventId = text;
    else if (prop == "mastertype") masterType = field->IsNull() ? -1 : number;
    else if (prop == "rule") p.Rule = number >= rrDaily && number <= rrNone ? static_cast<TqkRecurrenceRule>(number) : rrNone;
    else if (prop == "ruletype") p.RuleType = static_cast<TqkRuleType>(number);
    else if (prop == "interval") p.Interval = number;
    else if (prop == "modifier") p.Modifier = text.toStdString();
    else if (prop == "startdate") p.StartDate = date;
    else if (prop == "enddate") p.EndDate = date;
    else if (prop == "duration") p.Duration = field->IsNull() ? -1 : number;
    else if (prop == "occurspecifier") p.OccurSpecifier = text.toStdString();
    else if (prop == "startofweek") p.StartOfWeek = static_cast<TStartOfWeek>(number);
    else if (prop == "recurendtype") p.RecurEndType = static_cast<TqkRecurrenceEndType>(number);
    else if (prop == "weekendmove") p.WeekEndMove = static_cast<TqkWeekEndMove>(number);
    else if (prop == "exceptdates") p.ExceptDates = DateListFromText(text);
    else if (prop == "recurdates") p.CustomDates = DateListFromText(text);
  }
  if (FOwner.OnAfterLoadObject) FOwner.OnAfterLoadObject(FOwner, recurs);
}

bool TqkDBProcedures::WriteSeriesOf(TqkCustomEvent& event) {
  // An event without an in-memory recurrence writes nothing and returns false.
  TqkRecurrence* rec = event.Recurrence();
  if (!rec) return false;
  WriteRecurrenceRecord(*rec);
  return true;
}

bool TqkDBProcedures::DeleteEventRecord(const QString& eventId, TqkDataActionVerb verb) {
  // An event that is not stored counts as deleted.
  if (!FindEvent(eventId)) return true;
  // Its day entries go first; if one cannot be deleted the event record stays and false is
  // returned.
  if (!DeleteDayEntries(eventId)) return false;
  // The event is looked up again so that the deletion acts on its record; if it is gone by then,
  // that counts as done.
  if (!FindEvent(eventId)) return true;
  return DeleteCurrent(*Events(), verb, QStringLiteral("EventID"), {Text(eventId)});
}

bool TqkDBProcedures::DeleteSeriesRecords(const QString& recurrenceId, const QString& keepEventId) {
  udb::TDataSet* events = Events();
  // An empty series id matches nothing and returns false.
  if (recurrenceId.isEmpty()) return false;
  bool ok = true;
  // Every stored event of the series: the master and the exceptions.
  QStringList ids;
  {
    // The scan runs with the filter off so every record of the series is found; ids are compared
    // trimmed.
    TUnfiltered all(events);
    OpenIfClosed(events);
    for (events->First(); !events->Eof(); events->Next()) {
      udb::TField* rid = events->FindField("RecurrenceID");
      if (rid && QString::fromStdString(rid->AsString()).trimmed() == recurrenceId)
        ids << QString::fromStdString(events->FieldByName("EventID")->AsString()).trimmed();
    }
  }
  // The master named by the recurrence record (also when its own record no
  // longer names the series).
  if (FindRecurrenceRecord(recurrenceId)) {
    if (udb::TField* eid = Recurrences()->FindField("EventID")) {
      const QString master = QString::fromStdString(eid->AsString()).trimmed();
      if (!master.isEmpty() && !ids.contains(master)) ids << master;
    }
  }
  for (const QString& id : ids) {
    // The kept event's record and its day entries stay, as RemoveRecur needs.
    if (id == keepEventId) continue;
    // The call comes before the && so every record is tried even after a failure; ok stays false
    // once any failed.
    ok = DeleteEventRecord(id, davKillRecur) && ok;
  }
  if (udb::TDataSet* recurs = Recurrences()) {
    TUnfiltered all(recurs);
    const std::vector<TVariant> key{Text(recurrenceId)};
    // Every recurrence record with this id is removed; the first refused deletion returns false at
    // once.
    while (FindRecurrenceRecord(recurrenceId))
      if (!DeleteCurrent(*recurs, davKillRecur, QStringLiteral("RecurrenceID"), key)) return false;
  }
  return ok;
}

// ---------------------------------------------------------------- verbs

bool TqkDBProcedures::EventVerb(TqkCustomEvent& event, TqkDataActionVerb verb) {
  switch (verb) {
    case davRead:
    case davRefresh:
      // An occurrence has no record of its own, so reading it is refused.
      if (RoleOf(event) == TRole::Occurrence || !FindEvent(event.EventID()))
        return Refuse(QStringLiteral("The event is not stored."));
      ReadEventFields(event);
      return true;
    case davWrite: return Write(event);
    case davCreate: return Create(event);
    case davDelete: return Delete(event);
    case davKillRecur: return KillRecur(event);
    case davKillRecurItem: return KillRecurItem(event);
    case davKillEventItem: return KillEventItem(event);
    case davRemoveRecur: return RemoveRecur(event);
    case davKillShare: return KillShare(event);
    // These verbs succeed without touching the store.
    case davDeletingShare: return true;
    case davSelect: return Select(event);
    case davLoad: return LoadEvent(event);
    case davSyncList:
    case davSyncToTable: return true;
  }
  // Reached only for a verb value not listed in the switch.
  return false;
}

bool TqkDBProcedures::Write(TqkCustomEvent& event) {
  const TRole role = RoleOf(event);
  // The role is decided once, before any write changes what the store says.
  if (role == TRole::Occurrence) {
    // A plain occurrence has no record: what it can change in the store is
    // its series' exception dates.
    if (!WriteSeriesOf(event)) return Refuse(QStringLiteral("The occurrence has no series."));
    return true;
  }
  // An event that was stored but is now gone is refused rather than inserted again.
  if (!FindEvent(event.EventID()))
    return Refuse(QStringLiteral("The event is no longer stored (deleted elsewhere?)."));
  WriteEventFields(event, {});
  // In the event-items model the event's entries become exactly the one of its key day, spanning
  // the series for a master.
  if (FOwner.RecurDataModel() == rdmEventItems) RewriteDayEntry(event, role == TRole::Master);
  // A master or an exception also writes its series' record from its in-memory recurrence, when it
  // has one.
  if (role == TRole::Master || role == TRole::Exception) WriteSeriesOf(event);
  return true;
}

bool TqkDBProcedures::Create(TqkCustomEvent& event) {
  const TRole role = RoleOf(event);
  if (role == TRole::Occurrence) return Refuse(QStringLiteral("A plain occurrence is not stored on its own."));
  // A stored event is overwritten; an unknown one is appended, so repeating Create does not
  // duplicate the record.
  if (FindEvent(event.EventID()))
    WriteEventFields(event, {});
  else
    InsertEvent(event, {});
  if (FOwner.RecurDataModel() == rdmEventItems) {
    // A master's entries are replaced by its series entry; any other event gets an entry only if
    // its key day has none.
    if (role == TRole::Master)
      RewriteDayEntry(event, true);
    else
      AddDayEntry(event, false);
  }
  if (role == TRole::Master) WriteSeriesOf(event);
  return true;
}

bool TqkDBProcedures::Delete(TqkCustomEvent& event) {
  const TRole role = RoleOf(event);
  if (role == TRole::Occurrence) return Refuse(QStringLiteral("A plain occurrence is not stored on its own."));
  // Deleting a master removes the whole series.
  if (role == TRole::Master) return KillRecur(event);
  if (!FindEvent(event.EventID())) return Refuse(QStringLiteral("The event is not stored."));
  // An exception's series record is written first, then its own record and day entries are
  // deleted.
  if (role == TRole::Exception) WriteSeriesOf(event);
  return DeleteEventRecord(event.EventID(), davDelete);
}

bool TqkDBProcedures::KillRecur(TqkCustomEvent& event) {
  // Without an in-memory series id the stored record's RecurrenceID is used.
  QString recurrenceId = event.RecurrenceID();
  if (recurrenceId.isEmpty() && FindEvent(event.EventID()))
    if (udb::TField* rid = Events()->FindField("RecurrenceID"))
      recurrenceId = QString::fromStdString(rid->AsString()).trimmed();
  if (recurrenceId.isEmpty()) return Refuse(QStringLiteral("The event has no series."));
  return DeleteSeriesRecords(recurrenceId, QString());
}

bool TqkDBProcedures::KillRecurItem(TqkCustomEvent& event) {
  const TRole role = RoleOf(event);
  // A single event loses only its day entry.
  if (role == TRole::Single) return KillEventItem(event);
  // The occurrence's date stays in the exception dates (the model has put
  // it there), so the series makes no plain occurrence on it again.
  WriteSeriesOf(event);
  // An exception's own record goes as well; a plain occurrence has only the series record to
  // write.
  if (role == TRole::Exception) return DeleteEventRecord(event.EventID(), davKillRecurItem);
  return true;
}

bool TqkDBProcedures::KillEventItem(TqkCustomEvent& event) {
  const TRole role = RoleOf(event);
  // Masters and occurrences keep their entries; true is returned without any change.
  if (role == TRole::Master || role == TRole::Occurrence) return true;
  if (!Items()) return true;
  TUnfiltered all(Items());
  const base::TDateTime day = KeyDay(event);
  // No entry on the key day counts as done.
  if (!FindDayEntry(event.EventID(), day)) return true;
  return DeleteCurrent(*Items(), davKillEventItem, QStringLiteral("EventID;EventDate"),
                       {Text(event.EventID()), Day(day)});
}

bool TqkDBProcedures::RemoveRecur(TqkCustomEvent& event) {
  QString recurrenceId = event.RecurrenceID();
  if (recurrenceId.isEmpty()) return Refuse(QStringLiteral("The event has no series."));
  QString masterId;
  // The master is found from the in-memory recurrence, then from the stored recurrence record, and
  // last is the event itself.
  if (TqkRecurrence* rec = event.Recurrence()) masterId = rec->EventID;
  if (masterId.isEmpty() && FindRecurrenceRecord(recurrenceId))
    if (udb::TField* eid = Recurrences()->FindField("EventID"))
      masterId = QString::fromStdString(eid->AsString()).trimmed();
  if (masterId.isEmpty()) masterId = event.EventID();
  // The series' other records go; the master's record becomes the event.
  if (!DeleteSeriesRecords(recurrenceId, masterId)) return false;
  // The master's old series entries go; the event gets a single-day entry below.
  DeleteDayEntries(masterId);
  // The event takes the master's id, so the record kept above is the one rewritten.
  event.SetEventID(masterId);
  const TOverrides single{{QStringLiteral("RecurrenceID"), QString()},
                          {QStringLiteral("ExceptionFields"), QString()},
                          {QStringLiteral("IsMasterRecurEvent"), false}};
  if (FindEvent(masterId))
    WriteEventFields(event, single);
  else
    InsertEvent(event, single);
  // The new entry is non-recurring, so it spans the event's own days.
  if (FOwner.RecurDataModel() == rdmEventItems) AddDayEntry(event, false);
  return true;
}

bool TqkDBProcedures::KillShare(TqkCustomEvent& event) {
  const QString share = event.ShareID();
  // An event without a share id has nothing shared to delete.
  if (share.isEmpty()) return true;
  bool ok = true;
  IqkResourceSet* resources = FOwner.Resources();
  std::vector<QString> ids;
  // Every resource's appointments are searched for the share id; tasks are not searched. With no
  // resource set only this event is deleted.
  if (resources) {
    for (int i = 0; i < resources->ResourceCount(); ++i) {
      IqkResource* r = resources->Resource(i);
      TqkAppointments* appts = r ? r->Appointments() : nullptr;
      if (!appts) continue;
      for (int j = 0; j < appts->Count(); ++j)
        if (appts->Event(j)->ShareID() == share) ids.push_back(appts->Event(j)->EventID());
    }
  } else {
    ids.push_back(event.EventID());
  }
  // Each record is tried even after a failure; the result is false if any deletion failed.
  for (const QString& id : ids) ok = DeleteEventRecord(id, davKillShare) && ok;
  return ok;
}

bool TqkDBProcedures::Select(TqkCustomEvent& event) {
  // An occurrence has no record to select; false is returned without a refusal reason.
  if (RoleOf(event) == TRole::Occurrence) return false;
  // Positions the cursor: on the key-day entry in the event-items model, otherwise on the events
  // record.
  if (EventItemsModel()) {
    TUnfiltered all(Items());
    return FindDayEntry(event.EventID(), KeyDay(event));
  }
  return FindEvent(event.EventID());
}

bool TqkDBProcedures::LoadEvent(TqkCustomEvent& event) {
  if (!FindEvent(event.EventID())) return Refuse(QStringLiteral("The event is not stored."));
  ReadEventFields(event);
  const QString recurrenceId = event.RecurrenceID();
  TqkCustomEvents* events = event.Events();
  // A series is attached only when the event names one, its collection keeps recurrences and it
  // has none yet.
  if (recurrenceId.isEmpty() || !events || !events->Recurrences() || event.Recurrence()) return true;
  if (!FindRecurrenceRecord(recurrenceId)) return true;
  // The recurrence is made with rrNone and then filled from the stored record, which sets the rule
  // when the rule field is mapped.
  TqkRecurrence* rec = events->Recurrences()->AddRecurrence(&event, rrNone);
  ReadRecurrenceRecord(*rec);
  rec->Stored = true;
  return true;
}

bool TqkDBProcedures::RecurrenceVerb(TqkRecurrence& rec, TqkDataActionVerb verb) {
  switch (verb) {
    case davWrite:
    case davCreate:
      // The series entry is rewritten after the record so that it spans the days of the pattern
      // just written.
      WriteRecurrenceRecord(rec);
      RewriteSeriesEntry(rec);
      rec.Stored = true;
      return true;
    case davRead:
    case davLoad:
    case davRefresh:
      // Reading an unstored series is refused with a reason.
      if (!FindRecurrenceRecord(rec.RecurrenceID)) return Refuse(QStringLiteral("The series is not stored."));
      ReadRecurrenceRecord(rec);
      return true;
    case davDelete:
    case davKillRecur:
      // Deleting a recurrence removes its whole series: every event record, its day entries and
      // the recurrence record.
      return DeleteSeriesRecords(rec.RecurrenceID, QString());
    case davSelect:
      // Leaves the recurrence dataset on the record when found.
      return FindRecurrenceRecord(rec.RecurrenceID);
    default:
      // Other verbs need nothing stored for a recurrence and succeed.
      return true;
  }
}

}  // namespace cal
