/*
 * Builds and persists the property-to-field list of a TqkFieldMapper. AddField and AddFields
 * append items in call order, and MappingList and FieldFor read them. SaveToFile writes the
 * mapping list as text lines, and LoadFromFile rebuilds the items from such lines. A save followed
 * by a load therefore drops items without a field and resets every field type to ftUnknown. The
 * three Fill functions clear a mapper and refill it for one journal class kind.
 */
#include "calendar/persistence/qkFieldMapper.h"

#include <QFile>
#include <QTextStream>

namespace cal {

void TqkFieldMapper::AddField(const QString& propName, const QString& fieldName, udb::TFieldType type) {
  FMappedFields.push_back(TqkMappedField{fieldName, propName, type});
}

void TqkFieldMapper::AddFields(const QStringList& propNames) {
  // Each name serves as both property and field, with type ftUnknown.
  for (const QString& name : propNames) AddField(name, name);
}

QStringList TqkFieldMapper::MappingList() const {
  QStringList list;
  // Items with an empty field are left out, so the recurrence's "MasterType" gives no line.
  for (const TqkMappedField& item : FMappedFields)
    if (!item.FieldName.isEmpty()) list << item.PropName + QLatin1Char('=') + item.FieldName;
  return list;
}

QString TqkFieldMapper::FieldFor(const QString& propName) const {
  for (const TqkMappedField& item : FMappedFields)
    if (item.PropName.compare(propName, Qt::CaseInsensitive) == 0) return item.FieldName;
  return QString();
}

bool TqkFieldMapper::SaveToFile(const QString& path) const {
  QFile file(path.isEmpty() ? MapperFile : path);
  // When both the path and MapperFile are empty, this returns false without opening anything.
  // Truncate discards whatever the file held before.
  if (file.fileName().isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    return false;
  QTextStream out(&file);
  for (const QString& line : MappingList()) out << line << '\n';
  return out.status() == QTextStream::Ok;
}

bool TqkFieldMapper::LoadFromFile(const QString& path) {
  QFile file(path.isEmpty() ? MapperFile : path);
  if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  std::vector<TqkMappedField> items;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const int eq = line.indexOf(QLatin1Char('='));
    // Skips lines with no '=' and lines starting with '=', such as "=Subject". A line like
    // "Subject=" is kept, with an empty field.
    if (eq <= 0) continue;
    // The line is split at its first '=', so "A=B=C" gives property "A" and field "B=C".
    items.push_back(TqkMappedField{line.mid(eq + 1).trimmed(), line.left(eq).trimmed(), udb::ftUnknown});
  }
  // The old items are replaced only after the whole file has been read. If the file cannot be
  // opened, they stay as they were.
  FMappedFields = std::move(items);
  return true;
}

void FillJournalEventMapping(TqkFieldMapper& mapper) {
  mapper.SetClassKind(jckEvent);
  // Clearing first means that refilling the same mapper does not append duplicates.
  mapper.ClearFields();
  mapper.AddFields({"AlarmFile",       "AllDay",          "Attachments",       "CategoryIndex",
                    "Color",           "Complete",        "Contact",           "ContactID",
                    "DateCreated",     "DueDate",         "DurationMinutes",   "EndDate",
                    "EndDateTime",     "EndTime",         "EventCode",         "EventCreator",
                    "EventID",         "EventOwner",      "EventTypeName",     "ExceptionFields",
                    "IconIndex",       "IsHoliday",       "IsMasterRecurEvent", "Location",
                    "NoOverlap",       "Notes",           "NotesBackColor",    "PercentComplete",
                    "PlayAlarmFile",   "Priority",        "PrivateEvent"});
  // The property "Readonly" is stored in the field spelled "ReadOnly".
  mapper.AddField("Readonly", "ReadOnly");
  mapper.AddFields({"RecurrenceID", "Reminder",   "ReminderDate", "ReminderLeadIndex", "ReminderTime",
                    "RunFileName",  "ShareID",    "ShowTimeAs",   "StartDate",         "StartDateTime",
                    "StartTime",    "Status",     "Subject",      "Visible",           "ResourceID",
                    "FontStyle",    "FontColor",  "FontSize",     "EventKind"});
}

void FillJournalEventItemMapping(TqkFieldMapper& mapper) {
  mapper.SetClassKind(jckEventItems);
  mapper.ClearFields();
  mapper.AddFields({"EndDate", "EventDate", "EventID", "IsRecurring", "ItemID", "ResourceID"});
}

void FillJournalRecurrenceMapping(TqkFieldMapper& mapper) {
  mapper.SetClassKind(jckRecurrence);
  mapper.ClearFields();
  mapper.AddFields({"Duration", "EndDate", "EventID", "ExceptDates", "Interval", "Modifier", "OccurSpecifier",
                    "RecurDates", "RecurEndType", "RecurrenceID", "Rule", "RuleType", "StartDate",
                    "StartOfWeek", "WeekEndMove"});
  // Listed without a field, so this property is absent from MappingList and Maps returns false for
  // it.
  mapper.AddField("MasterType", QString());
  mapper.AddField("Description", QString());
}

}  // namespace cal
