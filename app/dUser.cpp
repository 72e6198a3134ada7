/*
 * Holds the journal file's tables and keeps them consistent with one another. The constructor
 * names and hooks the tables, registers with TdmMain as its journal tables and lends tblOptions to
 * TdmOptions. OpenTables upgrades an upgradable layout, opens every table or none, makes sure the
 * planner has a resource and builds the search index; CloseTables undoes this. Table hooks do the
 * rest. New records get ids and dates, posts get Version stamps, and a saved entry marks its day
 * in the year/month/day history tree, adds or removes a hidden placeholder appointment and updates
 * the search index. Appointment events mark and unmark their days.
 */
#include "app/dUser.h"

#include "app/DataSetScopes.h"
#include "app/JournalSearch.h"
#include "app/JournalWorkspace.h"
#include "app/ModuleLifecycle.h"
#include "app/PasswordHash.h"
#include "app/dOptions.h"
#include "app/richtext/RtfReader.h"
#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "base/ScopeGuard.h"
#include "schema/JournalUpgrade.h"

#include <QAction>
#include <QApplication>
#include <QTextDocument>
#include <QWidget>

#include <cstdlib>
#include <vector>

namespace {

// Set by the constructor and cleared by the destructor; dmUser() hands it out.
TdmUser* gDmUser = nullptr;

// Kinds of an event whose day the history tree marks as "has an appointment".
const char* const kAppointmentType = "Appt";
// The hidden appointment that keeps a day with a journal entry visible to the
// planner's event queries.
const char* const kPlaceholderSubject = "Fake Appointment";
const char* const kPlaceholderStartTime = "1:00 AM";
const char* const kPlaceholderEndTime = "1:15 AM";

// Locate key for a date field: the day count as a date-time variant, the same form in which the
// hooks write JournalDate and StartDate.
base::TVariant DateValue(const QDate& date) { return base::TVariant::FromDateTime(ToDayCount(date)); }

QDate FieldDate(const udb::TField& field) {
  // A null field gives an invalid QDate, which callers test with isValid().
  return field.IsNull() ? QDate() : FromDayCount(field.AsDateTime());
}

}  // namespace

TdmUser* dmUser() { return gDmUser; }

TdmUser::TdmUser(TdmMain& main, TdmOptions& options, QObject* parent)
    : QObject(parent), FMain(main), FOptions(options), FCurrentDate(QDate::currentDate()) {
  Q_ASSERT_X(gDmUser == nullptr, "dUser", "only one TdmUser may exist");
  setObjectName(QStringLiteral("dmUser"));
  // The hooks are in place before the module registers with TdmMain, whose OpenJournal opens these
  // tables.
  WireTables();
  FMain.SetJournalTables(this);
  FOptions.SetDefaultTable(&tblOptions);
  gDmUser = this;
  ModuleLifecycle::NoteCreated("TdmUser");
}

TdmUser::~TdmUser() {
  // A workspace still open saves its entry through the main window's Close
  // command while the tables are still open.
  if (FWorkspace) {
    QAction* closeAction = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if ((closeAction = window->findChild<QAction*>(QStringLiteral("actFileClose")))) break;
    if (closeAction && closeAction->isEnabled()) closeAction->trigger();
    // Without a main window (tests) there is no Close command to run; the
    // workspace belongs to its creator.
  }
  try {
    // Closes before unregistering, so TdmMain and TdmOptions never point at this module while its
    // tables are still open.
    CloseTables();
  } catch (...) {
    // Closing releases locks and handles only; nothing is left to report to.
  }
  // Neither module keeps a pointer to these tables once this object is gone.
  FOptions.SetDefaultTable(nullptr);
  FMain.SetJournalTables(nullptr);
  gDmUser = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmUser");
}

void TdmUser::WireTables() {
  const struct {
    udb::TUdbTable* Table;
    const char* Name;
  } tables[] = {
      {&tblUsers, "users"},         {&tblJournals, "journals"},   {&tblHistory, "history"},
      {&tblTopics, "topics"},       {&tblCollections, "collections"}, {&tblTemplates, "templates"},
      {&tblOptions, "options"},     {&tblEvents, "events"},       {&tblEventItems, "event_items"},
      {&tblRecurDefs, "recur_defs"}, {&tblResources, "resources"}, {&tblTimeBlocks, "timeblocks"},
  };
  for (const auto& t : tables) {
    t.Table->SetTableName(t.Name);
    // The options table gets no new-record or before-post hook, so it needs no Id, DateEntered or
    // Version field.
    if (t.Table == &tblOptions) continue;  // no keys, no stamps
    // Every other table must have DateEntered and Version fields, because these hooks write them
    // on each insert and each post.
    t.Table->OnNewRecord = [this](udb::TDataSet& dataSet) { OnNewRecord(dataSet); };
    t.Table->BeforePost = [this](udb::TDataSet& dataSet) { OnBeforePost(dataSet); };
  }

  // The history tree lists its nodes in "Level;JournalDate" order, so days
  // appear in calendar order under their month.
  tblHistory.SetIndexName("LevelDate");

  // Fills an empty options table with its one record each time the table opens.
  tblOptions.AfterOpen = [this](udb::TDataSet&) { OptionsAfterOpen(); };
  tblJournals.BeforeOpen = [this](udb::TDataSet&) { JournalsBeforeOpen(); };
  // Takes the entry as shown right after opening, so EntryChangedSinceShown starts out false.
  tblJournals.AfterOpen = [this](udb::TDataSet&) { NoteShownEntry(); };
  tblJournals.AfterPost = [this](udb::TDataSet&) { JournalsAfterPost(); };
  tblJournals.AfterScroll = [this](udb::TDataSet&) { JournalsAfterScroll(); };
  tblJournals.BeforeDelete = [this](udb::TDataSet&) {
    // The record is gone by the time AfterDelete runs, so its date is read here.
    FDeletingEntryDate = FieldDate(*tblJournals.FieldByName("JournalDate"));
  };
  tblJournals.AfterDelete = [this](udb::TDataSet&) {
    if (!FSearch) return;
    try {
      // A failed removal from the index marks the index stale instead of undoing the delete.
      FSearch->RemoveEntry(FDeletingEntryDate);
    } catch (const std::exception&) {
      FSearch->MarkStale();
    }
  };
  tblHistory.AfterPost = [this](udb::TDataSet&) { HistoryAfterPost(); };
  tblEvents.BeforeEdit = [this](udb::TDataSet&) { EventsBeforeEdit(); };
  tblEvents.AfterPost = [this](udb::TDataSet&) { EventsAfterPost(); };
  tblEvents.BeforeDelete = [this](udb::TDataSet&) { EventsBeforeDelete(); };
  tblEvents.AfterDelete = [this](udb::TDataSet&) { EventsAfterDelete(); };

  cal::FillJournalEventMapping(fmEvents);
  fmEvents.SetDataSet(&tblEvents);
  cal::FillJournalEventItemMapping(fmEventItems);
  fmEventItems.SetDataSet(&tblEventItems);
  cal::FillJournalRecurrenceMapping(fmRecurrences);
  // Binds the three planner mappings to the events, event items and recurrence tables.
  fmRecurrences.SetDataSet(&tblRecurDefs);

  dsUsers.SetDataSet(&tblUsers);
  dsJournals.SetDataSet(&tblJournals);
  dsHistory.SetDataSet(&tblHistory);
  dsTopics.SetDataSet(&tblTopics);
  dsCollections.SetDataSet(&tblCollections);
  dsTemplates.SetDataSet(&tblTemplates);
  // Emits EntryEditingChanged whenever the journals table changes state.
  dsJournals.OnStateChange = [this](udb::TDataSource&) { JournalsStateChanged(); };
}

void TdmUser::UpgradeOpenJournal() {
  udb::TUdbDataBase& db = FMain.dbMain;
  // A layout that is not upgradable is left as it is; a file without the journal tables then fails
  // when its tables open.
  if (!schema::CheckJournalLayout(db).Upgradable()) return;
  // The upgrade needs the file to itself: this connection goes while it
  // runs and comes back on the upgraded file.
  const std::string path = db.FileName();
  // The path is copied first, so Open below reconnects to the same file once the upgrade has
  // rewritten it.
  db.Close();
  // Opened with the same master key the connection uses.
  schema::UpgradeJournalFile(path, FMain.MasterKey().toStdString());
  db.Open();
}

void TdmUser::OpenTables() {
  UpgradeOpenJournal();
  udb::TUdbTable* const order[] = {&tblOptions,  &tblUsers,   &tblEvents, &tblEventItems,  &tblRecurDefs,
                                   &tblJournals, &tblHistory, &tblTopics, &tblCollections, &tblTemplates,
                                   &tblResources, &tblTimeBlocks};
  // Records each table as it opens, so a failure closes exactly those tables, newest first.
  std::vector<udb::TUdbTable*> opened;
  try {
    for (udb::TUdbTable* table : order) {
      table->SetDataBase(&FMain.dbMain);
      table->Open();
      opened.push_back(table);
    }
    // Runs only after all tables are open, because it reads users and writes resources, events and
    // event items.
    UserResourceId = EnsureJournalResource();
    FSearch = std::make_unique<TJournalSearchIndex>(dmMain()->dbMain);
  } catch (...) {
    // All tables or none: a half-opened set would let hooks run against
    // closed partners.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      try {
        (*it)->Close();
      } catch (...) {
      }
    }
    // Rethrown unchanged, so the caller sees the engine's own error, such as EUdbDatabaseError for
    // a wrong key.
    throw;
  }
}

void TdmUser::CloseTables() {
  // The search index is dropped before any table closes.
  FSearch.reset();
  udb::TUdbTable* const order[] = {&tblTimeBlocks, &tblResources, &tblTopics, &tblHistory, &tblJournals,
                                   &tblRecurDefs, &tblEventItems, &tblEvents, &tblUsers,
                                   &tblOptions,   &tblCollections, &tblTemplates};
  for (udb::TUdbTable* table : order) table->Close();
}

bool TdmUser::CheckPassword(const QString& text) {
  // Without an open users table there is nothing the text could match.
  if (!tblUsers.Active()) return false;
  // Compared against the stored hash. A file without a password answers true for the empty text.
  return PasswordHash::Verify(FieldText(*tblUsers.FieldByName("Password")), text);
}

QString TdmUser::StoredPassword() const {
  // Returns the stored hash text, not the password itself.
  return tblUsers.Active() ? FieldText(*tblUsers.FieldByName("Password")) : QString();
}

void TdmUser::StorePassword(const QString& password) {
  // Writes into the current users record; the caller puts the table into edit or insert first and
  // posts afterwards.
  SetFieldText(*tblUsers.FieldByName("Password"), PasswordHash::Hash(password));
}

// ---- current date and the journals filter

QString TdmUser::ShortDateText(const QDate& date) {
  return QString::fromStdString(base::DateToStr(ToDayCount(date)));
}

void TdmUser::SetJournalFilterTo(const QDate& date) {
  // The filter compares JournalDate with the date text that base::DateToStr gives for the day
  // count.
  tblJournals.SetFilter("JournalDate = '" + ShortDateText(date).toStdString() + "'");
}

void TdmUser::JournalsBeforeOpen() {
  // Every open starts on today's entry. CurrentDate follows, so the date the
  // before-post hook writes into JournalDate is always the date the table is
  // filtered to (a module that outlived an earlier file on another date
  // would otherwise re-date today's entry on its next save).
  FCurrentDate = QDate::currentDate();
  // Filtered on the just-reset current date before the table's first read.
  tblJournals.SetFilter("JournalDate = \"" + ShortDateText(FCurrentDate).toStdString() + "\"");
  tblJournals.SetFiltered(true);
}

void TdmUser::SetCurrentDate(const QDate& date) {
  // Asking for the date already shown does nothing, not even a save.
  if (date == FCurrentDate) return;
  // A failed save (a lock held by another process, say) leaves everything on
  // the date still shown, with the unsaved text in the editor.
  if (FWorkspace) FWorkspace->SaveJournal();

  const QDate previous = FCurrentDate;
  // Set before ReReadJournal, which filters to FCurrentDate.
  FCurrentDate = date;
  try {
    ReReadJournal();
    NoteShownEntry();
  } catch (...) {
    // The date the table is filtered to and the date shown stay together.
    FCurrentDate = previous;
    try {
      ReReadJournal();
    } catch (...) {
    }
    throw;
  }

  if (!FWorkspace) return;
  FWorkspace->SetJournalCaption(ShortDateText(date));
  // While FLoading is true, OnEditorChange ignores the editor changes caused by loading;
  // TScopeExit clears it again even if showing the text throws.
  FLoading = true;
  base::TScopeExit loaded([this] { FLoading = false; });
  if (!tblJournals.Active() || tblJournals.IsEmpty()) {
    // A nullptr tells the workspace that this day has no entry.
    FWorkspace->ShowJournalText(nullptr);
  } else {
    const std::string rtf = tblJournals.FieldByName("Text")->AsString();
    FWorkspace->ShowJournalText(&rtf);
  }
  FWorkspace->RefreshTopicList();
  FWorkspace->RestartLiveSpelling();
}

void TdmUser::ReReadJournal() {
  if (!tblJournals.Active()) return;
  // A pending edit would be posted by the refresh; it is the caller's to
  // post or cancel first.
  if (tblJournals.State() != udb::dsBrowse) tblJournals.Cancel();
  SetJournalFilterTo(FCurrentDate);
  tblJournals.Refresh();
}

bool TdmUser::JournalRecordExists() const { return tblJournals.Active() && !tblJournals.IsEmpty(); }

std::string TdmUser::JournalRecordText() const {
  if (!JournalRecordExists()) return std::string();
  return tblJournals.FieldByName("Text")->AsString();
}

void TdmUser::NoteShownEntry() {
  // The snapshot that EntryChangedSinceShown compares against, taken when the table opens, when
  // the date changes and after each post.
  FShownExists = JournalRecordExists();
  FShownText = JournalRecordText();
}

bool TdmUser::EntryChangedSinceShown() const {
  // Changed when the record appeared or disappeared, or when its stored text differs from the
  // snapshot.
  return JournalRecordExists() != FShownExists || JournalRecordText() != FShownText;
}

void TdmUser::SetModified(bool value) {
  FModified = value;
  // Both signals carry the new flag on every call, including a call that sets the same value
  // again.
  emit EntryEditingChanged(value);
  emit ModifiedChanged(value);
}

void TdmUser::OnEditorChange() {
  // Only the first change after loading or saving sets the flag; later changes find it already
  // set.
  if (!FLoading && !FModified) SetModified(true);
}

QString TdmUser::JournalPlainText() {
  // An open workspace's text is used; otherwise the stored RTF is parsed into a document to get
  // its plain text.
  if (FWorkspace) return FWorkspace->JournalPlainText();
  if (!tblJournals.Active() || tblJournals.IsEmpty()) return QString();
  const std::string rtf = tblJournals.FieldByName("Text")->AsString();
  if (rtf.empty()) return QString();
  QTextDocument document;
  TRtfReader::Read(QByteArray::fromStdString(rtf), &document);
  return document.toPlainText();
}

// ---- keys and stamps

void TdmUser::OnNewRecord(udb::TDataSet& dataSet) {
  // These six tables are keyed by a fresh GUID in Id; event items and resources use their own key
  // field instead.
  const bool keyedById = &dataSet == &tblUsers || &dataSet == &tblHistory || &dataSet == &tblJournals ||
                         &dataSet == &tblTopics || &dataSet == &tblCollections || &dataSet == &tblTemplates;
  if (keyedById) {
    // Kept so that EnsureYearNode and EnsureMonthNode can read back the id of the node they just
    // appended.
    LastNewId = TdmMain::NewId();
    SetFieldText(*dataSet.FieldByName("Id"), LastNewId);
  } else if (&dataSet == &tblEventItems) {
    SetFieldText(*dataSet.FieldByName("ItemID"), TdmMain::NewId());
  } else if (&dataSet == &tblResources) {
    SetFieldText(*dataSet.FieldByName("ResourceID"), TdmMain::NewId());
  }
  // Every hooked table gets today's date, whatever date is currently shown.
  dataSet.FieldByName("DateEntered")->SetAsDateTime(ToDayCount(QDate::currentDate()));

  if (&dataSet == &tblCollections) {
    // ParentId is set only when a caller has staged a parent beforehand; otherwise it stays as it
    // is.
    if (!PendingCollectionParentId.isEmpty())
      SetFieldText(*dataSet.FieldByName("ParentId"), PendingCollectionParentId);
    // A new collection belongs to the date being shown, not to today.
    dataSet.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(FCurrentDate));
  } else if (&dataSet == &tblHistory) {
    // The Ensure and Mark methods stage PendingHistoryParentId before Append; it stays staged for
    // later appends until the next one changes it.
    if (!PendingHistoryParentId.isEmpty()) SetFieldText(*dataSet.FieldByName("ParentId"), PendingHistoryParentId);
  }
}

void TdmUser::OnBeforePost(udb::TDataSet& dataSet) {
  // Every post of a hooked table stamps Version with the current date-time, which the search index
  // also receives for journal entries.
  dataSet.FieldByName("Version")->SetAsDateTime(base::Now());
  if (&dataSet == &tblJournals || &dataSet == &tblCollections || &dataSet == &tblTemplates)
    dataSet.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(FCurrentDate));
}

void TdmUser::OptionsAfterOpen() {
  // An existing record is kept as it is; fields are written only into a new record.
  if (!tblOptions.IsEmpty()) return;
  // RequirePassword and ShowCollections stay null (read as False).
  tblOptions.Append();
  // These values form the new-record column; FontSize 10, LiveSpelling true and WordWrap true
  // differ from the empty-table values.
  tblOptions.FieldByName("LiveSpelling")->SetAsBoolean(true);
  tblOptions.FieldByName("UnitOfMeasure")->SetAsString("Inches");
  tblOptions.FieldByName("AutoSelectTab")->SetAsBoolean(false);
  tblOptions.FieldByName("ViewType")->SetAsString("Normal");
  tblOptions.FieldByName("WordWrap")->SetAsBoolean(true);
  tblOptions.FieldByName("HorizontalRuler")->SetAsBoolean(false);
  tblOptions.FieldByName("VerticalRuler")->SetAsBoolean(false);
  tblOptions.FieldByName("Font")->SetAsString("Arial");
  tblOptions.FieldByName("FontSize")->SetAsInteger(10);
  tblOptions.FieldByName("FontColor")->SetAsInteger(0);
  tblOptions.FieldByName("MinToTray")->SetAsBoolean(false);
  tblOptions.FieldByName("DatePinned")->SetAsBoolean(true);
  tblOptions.Post();
}

// ---- history tree

QString TdmUser::DayText(int day) {
  // The suffix follows the absolute value: 1 gives "1st", 22 "22nd", 11 to 13 "th", 113 "113th",
  // and -1 "-1st" (the sign is kept in the text).
  const int n = std::abs(day);
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    switch (n % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return QString::number(day) + QLatin1String(suffix);
}

QString TdmUser::MonthName(int month) {
  static const char* const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  // Any month outside 1 to 12 gives empty text.
  if (month < 1 || month > 12) return QString();
  return QLatin1String(names[month - 1]);
}

QString TdmUser::EnsureYearNode(const QDate& date) {
  const QString yearText = QString::number(date.year());
  // Year nodes are found by their Description alone, for example "2024".
  if (tblHistory.Locate("Description", {yearText.toStdString()}, 0)) return FieldText(*tblHistory.FieldByName("Id"));
  // Cleared so the new year node gets no ParentId and sits at the top of the tree.
  PendingHistoryParentId.clear();
  tblHistory.Append();
  // OnNewRecord stored the new node's Id in LastNewId during Append.
  const QString id = LastNewId;
  SetFieldText(*tblHistory.FieldByName("Description"), yearText);
  tblHistory.FieldByName("Level")->SetAsInteger(0);
  tblHistory.FieldByName("Year")->SetAsInteger(date.year());
  tblHistory.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(date));
  tblHistory.Post();
  return id;
}

QString TdmUser::EnsureMonthNode(const QDate& date) {
  const QString yearId = EnsureYearNode(date);
  const QString monthText = MonthName(date.month());
  // A month is found by its name under its year's id, so each year has its own "March".
  if (tblHistory.Locate("ParentId;Description", {yearId.toStdString(), monthText.toStdString()}, 0))
    return FieldText(*tblHistory.FieldByName("Id"));
  // Staged so that OnNewRecord files the new month under its year.
  PendingHistoryParentId = yearId;
  tblHistory.Append();
  const QString id = LastNewId;
  SetFieldText(*tblHistory.FieldByName("Description"), monthText);
  tblHistory.FieldByName("Level")->SetAsInteger(1);
  tblHistory.FieldByName("Month")->SetAsInteger(date.month());
  tblHistory.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(date));
  tblHistory.Post();
  return id;
}

bool TdmUser::LocateDayNode(const QDate& date) {
  // Day nodes are level 2 and are found by date alone, without their month or year.
  return tblHistory.Locate("Level;JournalDate", {2, DateValue(date)}, 0);
}

void TdmUser::MarkDay(int kind, const QDate& date) {
  {
    TControlsSuspended suspended(tblHistory);
    const QString monthId = EnsureMonthNode(date);
    const QString dayText = DayText(date.day());
    // The day node is found by its text under its month, for example "3rd".
    if (tblHistory.Locate("ParentId;Description", {monthId.toStdString(), dayText.toStdString()}, 0)) {
      udb::TField& type = *tblHistory.FieldByName("Type");
      const int current = type.IsNull() ? 0 : type.AsInteger();
      // A day marked with another kind gets the sum of both kinds; a Type of 3 or more, or the
      // same kind again, is left alone.
      if (current < 3 && current != kind) {
        tblHistory.Edit();
        type.SetAsInteger(current == 0 ? kind : current + kind);
        tblHistory.Post();
      }
    } else {
      PendingHistoryParentId = monthId;
      tblHistory.Append();
      SetFieldText(*tblHistory.FieldByName("Description"), dayText);
      tblHistory.FieldByName("Level")->SetAsInteger(2);
      tblHistory.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(date));
      tblHistory.FieldByName("Day")->SetAsInteger(date.day());
      tblHistory.FieldByName("Type")->SetAsInteger(kind);
      tblHistory.Post();
    }
  }
  // Reopening lets the tree bound to history rebuild from scratch.
  tblHistory.Close();
  tblHistory.Open();
  // Moves back to the shown date's day node, if it has one.
  LocateDayNode(FCurrentDate);
}

void TdmUser::UnmarkDay(int kind, const QDate& date) {
  if (!LocateDayNode(date)) return;
  udb::TField& type = *tblHistory.FieldByName("Type");
  const int current = type.IsNull() ? 0 : type.AsInteger();
  // A day not carrying this kind is left alone.
  if ((current & kind) == 0) return;
  if (current == kind) {
    // The day's only kind is removed, so the node goes; its month and year nodes stay.
    tblHistory.Delete();
  } else {
    tblHistory.Edit();
    // Subtracting the kind keeps the other kind's mark on the day.
    type.SetAsInteger(current - kind);
    tblHistory.Post();
  }
}

// ---- the placeholder appointment

bool TdmUser::HasEventOnCurrentDate() {
  if (!tblEvents.Active()) return false;
  const double today = ToDayCount(FCurrentDate);
  if (!tblEvents.IsEmpty()) {
    const udb::TField& start = *tblEvents.FieldByName("StartDate");
    // The current record is checked first, which spares a Locate when the table already sits on an
    // event of this day.
    if (!start.IsNull() && start.AsDateTime() == today) return true;
  }
  return tblEvents.Locate("StartDate", {base::TVariant::FromDateTime(today)}, 0);
}

void TdmUser::AddPlaceholderAppointment() {
  const QString eventId = TdmMain::NewId();
  const double day = ToDayCount(FCurrentDate);
  // The same instants as the short date text followed by " 1:00 AM" /
  // " 1:15 AM" read back as date-times, without a round trip through text.
  const double start = base::ComposeDateTime(day, base::EncodeTime(1, 0, 0, 0));
  const double end = base::ComposeDateTime(day, base::EncodeTime(1, 15, 0, 0));

  tblEvents.Append();
  SetFieldText(*tblEvents.FieldByName("EventID"), eventId);
  SetFieldText(*tblEvents.FieldByName("ResourceID"), UserResourceId);
  tblEvents.FieldByName("Subject")->SetAsString(kPlaceholderSubject);
  tblEvents.FieldByName("DateCreated")->SetAsDateTime(base::Now());
  tblEvents.FieldByName("StartDate")->SetAsDateTime(day);
  tblEvents.FieldByName("StartTime")->SetAsString(kPlaceholderStartTime);
  tblEvents.FieldByName("EndDate")->SetAsDateTime(day);
  tblEvents.FieldByName("EndTime")->SetAsString(kPlaceholderEndTime);
  tblEvents.FieldByName("StartDateTime")->SetAsDateTime(start);
  tblEvents.FieldByName("EndDateTime")->SetAsDateTime(end);
  // The placeholder is hidden; RemovePlaceholderAppointment finds it again by its day together
  // with Visible = false.
  tblEvents.FieldByName("Visible")->SetAsBoolean(false);
  tblEvents.Post();

  // Each placeholder event gets one non-recurring item for its day, under the same EventID.
  tblEventItems.Append();
  SetFieldText(*tblEventItems.FieldByName("EventID"), eventId);
  SetFieldText(*tblEventItems.FieldByName("ResourceID"), UserResourceId);
  tblEventItems.FieldByName("EventDate")->SetAsDateTime(day);
  tblEventItems.FieldByName("EndDate")->SetAsDateTime(day);
  tblEventItems.FieldByName("IsRecurring")->SetAsBoolean(false);
  tblEventItems.Post();

  RequestPlannerReload();
}

void TdmUser::RemovePlaceholderAppointment() {
  QString eventId;
  // Removes the first hidden event on the shown date, then its item looked up by EventID.
  if (tblEvents.Locate("StartDate;Visible", {DateValue(FCurrentDate), false}, 0)) {
    eventId = FieldText(*tblEvents.FieldByName("EventID"));
    tblEvents.Delete();
  }
  // Without a placeholder to remove, the planner is not reloaded.
  if (eventId.isEmpty()) return;
  if (tblEventItems.Locate("EventID", {eventId.toStdString()}, 0)) tblEventItems.Delete();
  RequestPlannerReload();
}

// ---- hooks

bool TdmUser::CurrentDateHasEntry() {
  // A record whose text has no plain-text content does not count as an entry.
  return tblJournals.Active() && !tblJournals.IsEmpty() && !JournalPlainText().isEmpty();
}

void TdmUser::HistoryAfterPost() {
  // Year, month and appointment marks of other days post history records
  // too; only a current date with an entry has a placeholder.
  if (CurrentDateHasEntry() && !HasEventOnCurrentDate()) AddPlaceholderAppointment();
}

void TdmUser::JournalsAfterPost() {
  // What was just written is what the workspace shows.
  NoteShownEntry();
  if (FModified) SetModified(false);
  // Read from the posted record, which OnBeforePost has just dated with the current date.
  const QDate entryDate = FieldDate(*tblJournals.FieldByName("JournalDate"));
  const QString plainText = JournalPlainText();
  if (!plainText.isEmpty()) {
    // An entry with text marks its day as a journal day and gets a placeholder if the day has no
    // event.
    MarkDay(KindJournal, entryDate);
    if (!HasEventOnCurrentDate()) AddPlaceholderAppointment();
  } else {
    // An emptied entry loses its day mark and its placeholder.
    UnmarkDay(KindJournal, entryDate);
    RemovePlaceholderAppointment();
  }
  if (FWorkspace) FWorkspace->RefreshTopicList();
  if (FSearch) {
    // The entry is saved whatever becomes of its index update; a failed
    // update leaves the day stale, and the next search indexes it again.
    try {
      // The index receives the entry's Version stamp along with its text.
      FSearch->IndexEntry(entryDate, plainText, tblJournals.FieldByName("Version")->AsDateTime());
    } catch (const std::exception&) {
      FSearch->MarkStale();
    }
  }
}

void TdmUser::JournalsAfterScroll() {
  emit JournalScrolled();
}

void TdmUser::JournalsStateChanged() {
  const udb::TDataSetState state = tblJournals.State();
  // True while the journals table is in edit or insert state.
  emit EntryEditingChanged(state == udb::dsEdit || state == udb::dsInsert);
}

void TdmUser::EventsBeforeEdit() {
  FEditedEventTypeName = FieldText(*tblEvents.FieldByName("EventTypeName"));
  // Remembers the values from before the edit, so that EventsAfterPost can tell when an
  // appointment moves or changes type.
  FEditedEventStartDate = FieldDate(*tblEvents.FieldByName("StartDate"));
}

void TdmUser::EventsAfterPost() {
  const QString oldType = FEditedEventTypeName;
  const QDate oldStart = FEditedEventStartDate;
  FEditedEventTypeName.clear();
  // Cleared so that a later insert, which runs no before-edit hook, does not inherit these values.
  FEditedEventStartDate = QDate();
  const bool appointment = FieldText(*tblEvents.FieldByName("EventTypeName")) == QLatin1String(kAppointmentType);
  const QDate start = FieldDate(*tblEvents.FieldByName("StartDate"));
  // Marks the appointment's start day, even when it already carried the mark.
  if (appointment && start.isValid()) MarkDay(KindAppointment, start);
  // An appointment that left its day (or stopped being one) takes the mark
  // along, unless another appointment starts there.
  if (oldType == QLatin1String(kAppointmentType) && oldStart.isValid() && (!appointment || oldStart != start))
    UnmarkAppointmentDay(oldStart);
}

void TdmUser::EventsBeforeDelete() {
  FDeletedEventTypeName = FieldText(*tblEvents.FieldByName("EventTypeName"));
  // Saved before the delete, because AfterDelete no longer has the record.
  FDeletedEventStartDate = FieldDate(*tblEvents.FieldByName("StartDate"));
}

void TdmUser::EventsAfterDelete() {
  const QString typeName = FDeletedEventTypeName;
  const QDate start = FDeletedEventStartDate;
  FDeletedEventTypeName.clear();
  FDeletedEventStartDate = QDate();
  if (typeName == QLatin1String(kAppointmentType) && start.isValid()) UnmarkAppointmentDay(start);
}

void TdmUser::UnmarkAppointmentDay(const QDate& date) {
  // The day keeps its mark while another "Appt" event starts on it.
  if (tblEvents.Locate("StartDate;EventTypeName", {DateValue(date), std::string(kAppointmentType)}, 0)) return;
  UnmarkDay(KindAppointment, date);
}

// ---- the planner's resource and reloads

QString TdmUser::EnsureJournalResource() {
  QString id;
  // The journal's own column comes first: other resources have higher
  // orders, whatever their ids.
  int lowest = 0;
  // Picks the resource with the lowest ColumnOrder, a null order counting as 0, and skips blank
  // ids. The first found wins a tie: orders 5, 2 and 2 select the first resource with order 2.
  for (tblResources.First(); !tblResources.Eof(); tblResources.Next()) {
    const udb::TField* orderField = tblResources.FieldByName("ColumnOrder");
    const int order = orderField->IsNull() ? 0 : orderField->AsInteger();
    const QString candidate = FieldText(*tblResources.FieldByName("ResourceID")).trimmed();
    if (candidate.isEmpty()) continue;
    if (id.isEmpty() || order < lowest) {
      id = candidate;
      lowest = order;
    }
  }
  if (id.isEmpty()) {
    tblResources.Append();
    // OnNewRecord filled ResourceID with a new GUID during Append.
    id = FieldText(*tblResources.FieldByName("ResourceID"));
    // Named after the user's first name, or "Journal" when the users table is empty or the name is
    // blank.
    QString name = tblUsers.IsEmpty() ? QString() : FieldText(*tblUsers.FieldByName("FirstName")).trimmed();
    SetFieldText(*tblResources.FieldByName("Name"), name.isEmpty() ? QStringLiteral("Journal") : name);
    tblResources.Post();
  }
  // Events and day entries written before the journal had a resource.
  for (udb::TUdbTable* table : {&tblEvents, &tblEventItems}) {
    // Both a null and an empty ResourceID count as having no resource; each match is edited until
    // Locate finds none.
    for (const base::TVariant& none : {base::TVariant(), base::TVariant(std::string())}) {
      while (table->Locate("ResourceID", {none}, 0)) {
        table->Edit();
        SetFieldText(*table->FieldByName("ResourceID"), id);
        table->Post();
      }
    }
  }
  return id;
}

void TdmUser::LinkPlannerAction(cal::TqkDBDataAction& action) {
  action.SetValueTrue(base::TVariant(true));
  action.SetValueFalse(base::TVariant(false));
  action.AddLink(&fmEvents);
  action.AddLink(&fmEventItems);
  action.AddLink(&fmRecurrences);
  // The action neither opens the tables nor loads events on its own: OpenTables opens the tables,
  // and RequestPlannerReload loads the events.
  action.OpenTablesOnInit = false;
  action.AutoLoad = false;
  // New events default to the journal's own resource found at open.
  action.DefaultResourceID = UserResourceId;
  action.OnRequestStarted = [this](cal::TqkDBDataAction&) { BeginPlannerWork(); };
  action.OnRequestFinished = [this](cal::TqkDBDataAction&) { EndPlannerWork(); };
}

void TdmUser::EndPlannerWork() {
  // Never drops below zero, even when more requests finish than started.
  if (FPlannerWork > 0) --FPlannerWork;
  // A reload asked for during the work runs once, after the last request finishes.
  if (FPlannerWork == 0 && FPlannerReloadPending) RequestPlannerReload();
}

void TdmUser::RequestPlannerReload() {
  if (FPlannerWork > 0) {
    // Only remembered while a request is under way; EndPlannerWork carries it out later.
    FPlannerReloadPending = true;
    return;
  }
  FPlannerReloadPending = false;
  // The pending flag is cleared even without a workspace, when nothing gets loaded.
  if (FWorkspace) FWorkspace->LoadEvents();
}
