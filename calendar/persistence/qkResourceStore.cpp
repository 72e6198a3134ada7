/*
 * Reads and writes planner resources and time blocks in two tables held by reference, and offers
 * static helpers that act on a resource's rows in the event tables. Reads go through helpers that
 * turn a missing or null field into a default. Writes find the record by its id key or append one,
 * set every field, then post, cancelling if the post throws. Time-block recurrence patterns are
 * kept as "Field=value" text made and parsed here. Each loop walks the cursor with First/Next, so
 * a method leaves the cursor wherever its own walk ended.
 */
#include "calendar/persistence/qkResourceStore.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>

#include "base/DateTime.h"
#include "udb/tables/udbDataSet.h"

namespace cal {
namespace {

// Gives a trimmed string, or an empty one when the field is missing or null, so a missing column
// reads the same as a blank value.
QString Text(udb::TDataSet& table, const char* field) {
  const udb::TField* f = table.FindField(field);
  return f && !f->IsNull() ? QString::fromStdString(f->AsString()).trimmed() : QString();
}
// The fallback covers both a column absent from the table and a null value. Bool below works the
// same way.
int Int(udb::TDataSet& table, const char* field, int fallback) {
  const udb::TField* f = table.FindField(field);
  return f && !f->IsNull() ? f->AsInteger() : fallback;
}
bool Bool(udb::TDataSet& table, const char* field, bool fallback) {
  const udb::TField* f = table.FindField(field);
  return f && !f->IsNull() ? f->AsBoolean() : fallback;
}
// Unlike the readers, these writers do not check for a missing field; they go straight through
// FieldByName.
void SetText(udb::TDataSet& table, const char* field, const QString& value) {
  table.FieldByName(field)->SetAsString(value.toStdString());
}
void SetInt(udb::TDataSet& table, const char* field, int value) { table.FieldByName(field)->SetAsInteger(value); }
void SetBool(udb::TDataSet& table, const char* field, bool value) { table.FieldByName(field)->SetAsBoolean(value); }

// Moves to the record whose `keyField` is `id`, or appends one with that
// key; the table is then in edit or insert state.
void EditOrAppend(udb::TUdbTable& table, const char* keyField, const QString& id) {
  // Located records are edited in place. Otherwise a new record is appended with its key set, so
  // the next Locate for this id finds it.
  if (table.Locate(keyField, {base::TVariant(id.toStdString())}, 0)) {
    table.Edit();
  } else {
    table.Append();
    SetText(table, keyField, id);
    // DateEntered is set only on a newly appended record, and only if the append left it null.
    if (udb::TField* f = table.FindField("DateEntered"); f && f->IsNull()) f->SetAsDateTime(base::Date());
  }
  // Version is set to the current time on both paths, so every write stamps it.
  if (udb::TField* f = table.FindField("Version")) f->SetAsDateTime(base::Now());
}

// Posts, or cancels and passes the failure on.
void PostOrCancel(udb::TUdbTable& table) {
  try {
    table.Post();
  } catch (...) {
    // Cancel takes the table out of edit or insert state, so the next EditOrAppend starts clean.
    // The rethrow hands the original failure to the caller.
    table.Cancel();
    throw;
  }
}

// One day number per line; an empty list gives an empty string. For example {46000, 46010} becomes
// "46000\n46010".
QString DatesText(const TqkDateList& dates) {
  QStringList lines;
  for (TqkDay d : dates) lines << QString::number(d);
  return lines.join(QLatin1Char('\n'));
}

TqkDateList ParseDates(const QString& text) {
  TqkDateList dates;
  // Splitting on any run of whitespace reads both the newline-separated form from DatesText and
  // the blank-separated CustomDates value in pattern text.
  for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int day = part.toInt(&ok);
    // Parts that are not integers, or that fall outside FirstCalendarDay..LastCalendarDay, are
    // dropped silently rather than failing the whole list.
    if (ok && day >= FirstCalendarDay && day <= LastCalendarDay) dates.Add(day);
  }
  return dates;
}

}  // namespace

// --- patterns as text -------------------------------------------------------------------

QString EncodeRecurrencePattern(const TqkRecurrencePattern& p) {
  QStringList lines;
  // Enums are written as their integer values. Dates use 17 significant digits so the double reads
  // back exactly. CustomDates has its newlines turned into blanks, because newlines separate the
  // fields.
  lines << QStringLiteral("Rule=%1").arg(static_cast<int>(p.Rule))
        << QStringLiteral("RuleType=%1").arg(static_cast<int>(p.RuleType))
        << QStringLiteral("Interval=%1").arg(p.Interval)
        << QStringLiteral("Modifier=%1").arg(QString::fromStdString(p.Modifier))
        << QStringLiteral("OccurSpecifier=%1").arg(QString::fromStdString(p.OccurSpecifier))
        << QStringLiteral("StartDate=%1").arg(p.StartDate, 0, 'g', 17)
        << QStringLiteral("EndDate=%1").arg(p.EndDate, 0, 'g', 17)
        << QStringLiteral("Duration=%1").arg(p.Duration)
        << QStringLiteral("RecurEndType=%1").arg(static_cast<int>(p.RecurEndType))
        << QStringLiteral("StartOfWeek=%1").arg(static_cast<int>(p.StartOfWeek))
        << QStringLiteral("WeekEndMove=%1").arg(static_cast<int>(p.WeekEndMove))
        << QStringLiteral("CustomDates=%1").arg(DatesText(p.CustomDates).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  return lines.join(QLatin1Char('\n'));
}

TqkRecurrencePattern DecodeRecurrencePattern(const QString& text) {
  TqkRecurrencePattern p;
  // A line with no '=' or with '=' first is skipped, as is any unknown name. A name that appears
  // twice is overwritten by its later line.
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    bool ok = true;
    if (name == QLatin1String("Rule")) {
      const int v = value.toInt(&ok);
      // A value that fails to parse or lies outside the enum's range keeps the default. Interval,
      // Duration and the dates take any parsed number, with no range check.
      if (ok && v >= rrDaily && v <= rrNone) p.Rule = static_cast<TqkRecurrenceRule>(v);
    } else if (name == QLatin1String("RuleType")) {
      const int v = value.toInt(&ok);
      if (ok && v >= rtByNone && v <= rtByMonth) p.RuleType = static_cast<TqkRuleType>(v);
    } else if (name == QLatin1String("Interval")) {
      const int v = value.toInt(&ok);
      if (ok) p.Interval = v;
    } else if (name == QLatin1String("Modifier")) {
      p.Modifier = value.toStdString();
    } else if (name == QLatin1String("OccurSpecifier")) {
      p.OccurSpecifier = value.toStdString();
    } else if (name == QLatin1String("StartDate")) {
      const double v = value.toDouble(&ok);
      if (ok) p.StartDate = v;
    } else if (name == QLatin1String("EndDate")) {
      const double v = value.toDouble(&ok);
      if (ok) p.EndDate = v;
    } else if (name == QLatin1String("Duration")) {
      const int v = value.toInt(&ok);
      if (ok) p.Duration = v;
    } else if (name == QLatin1String("RecurEndType")) {
      const int v = value.toInt(&ok);
      if (ok && v >= retEndDate && v <= retPeriod) p.RecurEndType = static_cast<TqkRecurrenceEndType>(v);
    } else if (name == QLatin1String("StartOfWeek")) {
      const int v = value.toInt(&ok);
      if (ok && v >= swSun && v <= swSat) p.StartOfWeek = static_cast<TStartOfWeek>(v);
    } else if (name == QLatin1String("WeekEndMove")) {
      const int v = value.toInt(&ok);
      if (ok && v >= wemNothing && v <= wemWeekDay) p.WeekEndMove = static_cast<TqkWeekEndMove>(v);
    } else if (name == QLatin1String("CustomDates")) {
      p.CustomDates = ParseDates(value);
    }
  }
  return p;
}

// --- TqkResourceStore -------------------------------------------------------------------

TqkResourceStore::TqkResourceStore(udb::TUdbTable& resources, udb::TUdbTable& timeBlocks)
    : FResources(resources), FTimeBlocks(timeBlocks) {}

// Records with an empty or null ResourceID are skipped. Every other field falls back to a default
// when null.
std::vector<std::unique_ptr<TqkStoredResource>> TqkResourceStore::LoadResources() {
  std::vector<std::unique_ptr<TqkStoredResource>> out;
  for (FResources.First(); !FResources.Eof(); FResources.Next()) {
    const QString id = Text(FResources, "ResourceID");
    if (id.isEmpty()) continue;
    auto r = std::make_unique<TqkStoredResource>(id, Text(FResources, "Name"));
    // Color falls back to whatever the TqkCustomResource constructor set.
    r->Color = Int(FResources, "Color", r->Color);
    r->ColorActive = Bool(FResources, "ColorActive", false);
    r->ImageIndex = Int(FResources, "ImageIndex", -1);
    const int policy = Int(FResources, "ConflictingAppt", caAllowed);
    // A stored policy outside caAllowed..caWarning is read as caAllowed.
    r->SetConflictingAppt(policy >= caAllowed && policy <= caWarning ? static_cast<TConflictingAppt>(policy)
                                                                     : caAllowed);
    r->SetApptBufferTime(Int(FResources, "ApptBufferTime", 0));
    r->SetReadonly(Bool(FResources, "ReadOnly", false));
    r->Visible = Bool(FResources, "Visible", true);
    r->ColumnOrder = Int(FResources, "ColumnOrder", 0);
    r->TimeBlockLinks.SetText(Text(FResources, "TimeBlockLinks"));
    out.push_back(std::move(r));
  }
  // stable_sort orders by ColumnOrder only. Records with equal orders stay in the order the table
  // walk returned them.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a->ColumnOrder < b->ColumnOrder;
  });
  return out;
}

// All fields are set in one edit and posted once. If the post fails, the whole record edit is
// cancelled.
void TqkResourceStore::WriteResource(const TqkCustomResource& r) {
  EditOrAppend(FResources, "ResourceID", r.ResourceID());
  SetText(FResources, "Name", r.Caption());
  SetInt(FResources, "Color", r.Color);
  SetBool(FResources, "ColorActive", r.ColorActive);
  SetInt(FResources, "ImageIndex", r.ImageIndex);
  SetInt(FResources, "ConflictingAppt", r.ConflictingAppt());
  SetInt(FResources, "ApptBufferTime", r.ApptBufferTime());
  SetBool(FResources, "ReadOnly", r.Readonly());
  SetBool(FResources, "Visible", r.Visible);
  SetInt(FResources, "ColumnOrder", r.ColumnOrder);
  SetText(FResources, "TimeBlockLinks", r.TimeBlockLinks.Text());
  PostOrCancel(FResources);
}

bool TqkResourceStore::DeleteResource(const QString& resourceId) {
  // An empty id is refused before Locate. Only the resource record is deleted; its events stay
  // until MoveEvents or DeleteEvents is called.
  if (resourceId.isEmpty() || !FResources.Locate("ResourceID", {base::TVariant(resourceId.toStdString())}, 0))
    return false;
  FResources.Delete();
  return true;
}

int TqkResourceStore::NextColumnOrder() {
  // Starting at -1 gives 0 for an empty table; null orders count as 0. Stored orders 0, 1 and 2
  // give 3.
  int highest = -1;
  for (FResources.First(); !FResources.Eof(); FResources.Next())
    highest = std::max(highest, Int(FResources, "ColumnOrder", 0));
  return highest + 1;
}

void TqkResourceStore::LoadTimeBlocks(TqkTimeBlocks& blocks) {
  // BeginUpdate/EndUpdate wrap the rebuild. The data action is put back before EndUpdate, and
  // NotifyChanged runs last, once the list is complete.
  blocks.BeginUpdate();
  blocks.Clear();
  TqkDataAction* action = blocks.DataAction();
  blocks.SetDataAction(nullptr);  // what is read is not sent back
  for (FTimeBlocks.First(); !FTimeBlocks.Eof(); FTimeBlocks.Next()) {
    const QString id = Text(FTimeBlocks, "TimeBlockID");
    if (id.isEmpty()) continue;
    TqkTimeBlock* b = blocks.Add();
    b->TimeBlockID = id;
    b->SetCaption(Text(FTimeBlocks, "Caption"));
    b->SetStartTime(Int(FTimeBlocks, "StartTime", 0));
    b->SetEndTime(Int(FTimeBlocks, "EndTime", 0));
    b->SetColor(Int(FTimeBlocks, "Color", 0));
    const int brush = Int(FTimeBlocks, "BrushStyle", bsSolid);
    // A brush style outside bsSolid..bsDiagCross is read as bsSolid.
    b->SetBrushStyle(brush >= bsSolid && brush <= bsDiagCross ? static_cast<TqkBrushStyle>(brush) : bsSolid);
    const QString fontName = Text(FTimeBlocks, "FontName");
    // The font name is set only when one is stored. Size and colour fall back to the block's
    // current font values.
    if (!fontName.isEmpty()) b->Font.SetName(fontName);
    b->Font.SetSize(Int(FTimeBlocks, "FontSize", b->Font.Size()));
    b->Font.SetColor(Int(FTimeBlocks, "FontColor", b->Font.Color()));
    b->Font.SetStyle(static_cast<TFontStyles>(Int(FTimeBlocks, "FontStyle", 0)));
    b->IconIndex = Int(FTimeBlocks, "IconIndex", -1);
    // Lock, Active and AllResources default to true when null.
    b->Lock = Bool(FTimeBlocks, "Lock", true);
    b->Active = Bool(FTimeBlocks, "Active", true);
    b->AllResources = Bool(FTimeBlocks, "AllResources", true);
    const int pattern = Int(FTimeBlocks, "RecurPattern", jrpNone);
    const QString recurrence = Text(FTimeBlocks, "Recurrence");
    // Stored pattern text is used only with jrpDialog and non-empty text. Every other case,
    // including jrpDialog with empty text, goes through SetRecurPattern, where out-of-range values
    // become jrpNone.
    if (pattern == jrpDialog && !recurrence.isEmpty()) {
      b->RecurrenceID = Text(FTimeBlocks, "RecurrenceID");
      b->SetRecurrence(DecodeRecurrencePattern(recurrence));
    } else {
      b->SetRecurPattern(pattern >= jrpNone && pattern <= jrpWeekEnds ? static_cast<TqkTBRecurPattern>(pattern)
                                                                      : jrpNone);
    }
    // Dates are assigned last, so the stored list replaces whatever the setters above left in
    // Dates.
    b->Dates = ParseDates(Text(FTimeBlocks, "Dates"));
  }
  blocks.SetDataAction(action);
  blocks.EndUpdate();
  blocks.NotifyChanged();
}

void TqkResourceStore::WriteTimeBlock(const TqkTimeBlock& b) {
  EditOrAppend(FTimeBlocks, "TimeBlockID", b.TimeBlockID);
  SetText(FTimeBlocks, "Caption", b.Caption());
  SetInt(FTimeBlocks, "StartTime", b.StartTime());
  SetInt(FTimeBlocks, "EndTime", b.EndTime());
  SetInt(FTimeBlocks, "Color", b.Color());
  SetInt(FTimeBlocks, "BrushStyle", b.BrushStyle());
  SetText(FTimeBlocks, "FontName", b.Font.Name());
  SetInt(FTimeBlocks, "FontSize", b.Font.Size());
  SetInt(FTimeBlocks, "FontColor", b.Font.Color());
  SetInt(FTimeBlocks, "FontStyle", static_cast<int>(b.Font.Style()));
  SetInt(FTimeBlocks, "IconIndex", b.IconIndex);
  SetBool(FTimeBlocks, "Lock", b.Lock);
  SetBool(FTimeBlocks, "Active", b.Active);
  SetBool(FTimeBlocks, "AllResources", b.AllResources);
  SetInt(FTimeBlocks, "RecurPattern", b.RecurPattern());
  SetText(FTimeBlocks, "RecurrenceID", b.RecurrenceID);
  // A block without a recurrence stores empty text. RecurrenceID is written either way.
  SetText(FTimeBlocks, "Recurrence", b.Recurrence() ? EncodeRecurrencePattern(*b.Recurrence()) : QString());
  SetText(FTimeBlocks, "Dates", DatesText(b.Dates));
  PostOrCancel(FTimeBlocks);
}

bool TqkResourceStore::DeleteTimeBlock(const QString& timeBlockId) {
  if (timeBlockId.isEmpty() || !FTimeBlocks.Locate("TimeBlockID", {base::TVariant(timeBlockId.toStdString())}, 0))
    return false;
  FTimeBlocks.Delete();
  return true;
}

void TqkResourceStore::SyncTimeBlocks(const TqkTimeBlocks& blocks) {
  QStringList gone;
  // Ids are gathered in one pass and deleted afterwards, so the First/Next walk does not run over
  // rows it is removing. A record with an empty id is not deleted, because DeleteTimeBlock refuses
  // an empty id.
  for (FTimeBlocks.First(); !FTimeBlocks.Eof(); FTimeBlocks.Next()) {
    const QString id = Text(FTimeBlocks, "TimeBlockID");
    if (!blocks.FindBlock(id)) gone << id;
  }
  for (const QString& id : gone) DeleteTimeBlock(id);
  // Every block is then written, editing its record if one exists or appending it.
  for (int i = 0; i < blocks.Count(); ++i) WriteTimeBlock(*blocks.Block(i));
}

// --- events of a resource ---------------------------------------------------------------

int TqkResourceStore::CountEvents(udb::TUdbTable& events, const QString& resourceId) {
  int n = 0;
  for (events.First(); !events.Eof(); events.Next())
    if (Text(events, "ResourceID") == resourceId) ++n;
  return n;
}

int TqkResourceStore::MoveEvents(udb::TUdbTable& events, udb::TUdbTable& items, const QString& fromId,
                                 const QString& toId) {
  int moved = 0;
  const std::vector<base::TVariant> key{base::TVariant(fromId.toStdString())};
  // Each pass finds the first event still carrying fromId and rewrites it, so the next Locate
  // finds the next one. The loop ends when none are left.
  while (events.Locate("ResourceID", key, 0)) {
    events.Edit();
    SetText(events, "ResourceID", toId);
    PostOrCancel(events);
    ++moved;
  }
  // Day entries are moved the same way but are not added to the returned count.
  while (items.Locate("ResourceID", key, 0)) {
    items.Edit();
    SetText(items, "ResourceID", toId);
    PostOrCancel(items);
  }
  return moved;
}

int TqkResourceStore::DeleteEvents(udb::TUdbTable& events, udb::TUdbTable& items, udb::TUdbTable& recurs,
                                   const QString& resourceId) {
  int deleted = 0;
  const std::vector<base::TVariant> key{base::TVariant(resourceId.toStdString())};
  while (events.Locate("ResourceID", key, 0)) {
    // EventID and RecurrenceID are read before Delete removes the record.
    const QString eventId = Text(events, "EventID");
    const QString recurrenceId = Text(events, "RecurrenceID");
    events.Delete();
    ++deleted;
    // A series definition is deleted only when its EventID is the deleted event's own.
    if (!recurrenceId.isEmpty() &&
        recurs.Locate("RecurrenceID", {base::TVariant(recurrenceId.toStdString())}, 0) &&
        Text(recurs, "EventID") == eventId)
      recurs.Delete();
  }
  while (items.Locate("ResourceID", key, 0)) items.Delete();
  // Day entries are removed after the events, and the count covers events only.
  return deleted;
}

}  // namespace cal
