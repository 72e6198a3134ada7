/*
 * Reads and writes the journal file's options, each one a field of the single record in the
 * options table. That table is the one TdmUser lends through SetDefaultTable, or one chosen with
 * SetTable. Each public getter passes its field name and empty-table value to ReadBool, ReadInt or
 * ReadString; these answer that value when there is no active table or the table has no record.
 * Each setter goes through WriteBool, WriteInt or WriteString, which edit and post that record or
 * else do nothing. The instance registers itself in a file-level pointer for dmOptions() and
 * clears it when destroyed.
 */
#include "app/dOptions.h"

#include "app/FieldValues.h"
#include "app/ModuleLifecycle.h"

#include "udb/tables/udbDataSet.h"

namespace {
// Set by the constructor and cleared by the destructor; dmOptions() hands it out.
TdmOptions* gDmOptions = nullptr;
} // namespace

TdmOptions* dmOptions() { return gDmOptions; }

TdmOptions::TdmOptions(QObject* parent) : QObject(parent) {
  // Q_ASSERT_X checks this only in debug builds.
  Q_ASSERT_X(gDmOptions == nullptr, "dOptions", "only one TdmOptions may exist");
  setObjectName(QStringLiteral("dmOptions"));
  gDmOptions = this;
  ModuleLifecycle::NoteCreated("TdmOptions");
}

TdmOptions::~TdmOptions() {
  gDmOptions = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmOptions");
}

udb::TUdbTable* TdmOptions::Table() const {
  // Once SetTable has been called, FTable wins even when it is nullptr, so SetTable(nullptr) hides
  // the default table; FTableSet is never set back to false.
  return FTableSet ? FTable : FDefaultTable;
}

bool TdmOptions::HasRecord() const {
  udb::TUdbTable* table = Table();
  // A closed table or an empty one both count as having no record: the reads then fall back and
  // the writes do nothing.
  return table && table->Active() && !table->IsEmpty();
}

bool TdmOptions::ReadBool(const char* field, bool emptyTableValue) const {
  if (!HasRecord()) return emptyTableValue;
  const udb::TField& f = *Table()->FieldByName(field);
  // A null field reads false, not the empty-table value: a new record's null RequirePassword reads
  // False.
  return !f.IsNull() && f.AsBoolean();
}

int TdmOptions::ReadInt(const char* field, int emptyTableValue) const {
  if (!HasRecord()) return emptyTableValue;
  const udb::TField& f = *Table()->FieldByName(field);
  // A null field reads 0 whatever the empty-table value is; FontSize's 11 comes back only when
  // there is no record.
  return f.IsNull() ? 0 : f.AsInteger();
}

QString TdmOptions::ReadString(const char* field, const QString& emptyTableValue) const {
  if (!HasRecord()) return emptyTableValue;
  // How a null or empty field turns into text is left to FieldText.
  return FieldText(*Table()->FieldByName(field));
}

// The writers change the one existing record. Without an open table, or
// while the table holds no record, they do nothing: a record made here would
// hold only this field, and every other option would then read null instead
// of its empty-table value.
void TdmOptions::WriteBool(const char* field, bool value) {
  if (!HasRecord()) return;
  udb::TUdbTable& table = *Table();
  // Edit is called only from browse state; a record already in edit or insert stays there, and the
  // Post below writes it together with its other pending changes.
  if (table.State() == udb::dsBrowse) table.Edit();
  table.FieldByName(field)->SetAsBoolean(value);
  // Each setter posts at once, so every change reaches the file on its own.
  table.Post();
}

void TdmOptions::WriteInt(const char* field, int value) {
  if (!HasRecord()) return;
  udb::TUdbTable& table = *Table();
  if (table.State() == udb::dsBrowse) table.Edit();
  table.FieldByName(field)->SetAsInteger(value);
  table.Post();
}

void TdmOptions::WriteString(const char* field, const QString& value) {
  if (!HasRecord()) return;
  udb::TUdbTable& table = *Table();
  if (table.State() == udb::dsBrowse) table.Edit();
  SetFieldText(*table.FieldByName(field), value);
  table.Post();
}

bool TdmOptions::AutoSelectTab() const { return ReadBool("AutoSelectTab", false); }
void TdmOptions::SetAutoSelectTab(bool value) { WriteBool("AutoSelectTab", value); }

bool TdmOptions::DatePinned() const { return ReadBool("DatePinned", true); }
void TdmOptions::SetDatePinned(bool value) { WriteBool("DatePinned", value); }

QString TdmOptions::Font() const { return ReadString("Font", QStringLiteral("Arial")); }
void TdmOptions::SetFont(const QString& value) { WriteString("Font", value); }

int TdmOptions::FontColor() const { return ReadInt("FontColor", 0); }
void TdmOptions::SetFontColor(int value) { WriteInt("FontColor", value); }

int TdmOptions::FontSize() const { return ReadInt("FontSize", 11); }
void TdmOptions::SetFontSize(int value) { WriteInt("FontSize", value); }

bool TdmOptions::HorizontalRuler() const { return ReadBool("HorizontalRuler", false); }
void TdmOptions::SetHorizontalRuler(bool value) { WriteBool("HorizontalRuler", value); }

bool TdmOptions::LiveSpelling() const { return ReadBool("LiveSpelling", false); }
void TdmOptions::SetLiveSpelling(bool value) { WriteBool("LiveSpelling", value); }

bool TdmOptions::MinToTray() const { return ReadBool("MinToTray", false); }
void TdmOptions::SetMinToTray(bool value) {
  WriteBool("MinToTray", value);
  // Emitted even when no record exists and nothing was written.
  emit MinToTrayChanged(value);
}

bool TdmOptions::RequirePassword() const { return ReadBool("RequirePassword", false); }
void TdmOptions::SetRequirePassword(bool value) { WriteBool("RequirePassword", value); }

bool TdmOptions::ShowCollections() const { return ReadBool("ShowCollections", false); }
void TdmOptions::SetShowCollections(bool value) { WriteBool("ShowCollections", value); }

QString TdmOptions::UnitOfMeasure() const {
  const QString value = ReadString("UnitOfMeasure", QStringLiteral("Inches"));
  // A stored empty text also reads as Inches; ReadString's fallback alone covers only the case
  // without a record.
  return value.isEmpty() ? QStringLiteral("Inches") : value;
}
void TdmOptions::SetUnitOfMeasure(const QString& value) {
  WriteString("UnitOfMeasure", value);
  // Emitted whether or not the write happened.
  emit UnitOfMeasureChanged();
}

bool TdmOptions::VerticalRuler() const { return ReadBool("VerticalRuler", false); }
void TdmOptions::SetVerticalRuler(bool value) { WriteBool("VerticalRuler", value); }

QString TdmOptions::ViewType() const {
  const QString value = ReadString("ViewType", QStringLiteral("Normal"));
  // As with UnitOfMeasure, an empty stored text reads as Normal.
  return value.isEmpty() ? QStringLiteral("Normal") : value;
}
void TdmOptions::SetViewType(const QString& value) { WriteString("ViewType", value); }

bool TdmOptions::WordWrap() const { return ReadBool("WordWrap", false); }
void TdmOptions::SetWordWrap(bool value) { WriteBool("WordWrap", value); }
