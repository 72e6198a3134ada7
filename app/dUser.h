#pragma once
// TdmUser: the tables of the open journal file and the rules that keep them
// consistent. Works on the TdmMain and TdmOptions given to it: registers
// itself as TdmMain's journal tables and lends TdmOptions its options table.
// What the modules above follow is signalled (ModifiedChanged,
// EntryEditingChanged, JournalScrolled). A process-wide singleton (reachable
// through dmUser() while it exists, for code not given it); created third by
// TJournalModules, freed second.
//
// Tables (all on the TdmMain's dbMain, opened by OpenTables while a journal
// file is connected): "users", "journals", "history", "topics", "collections",
// "templates", "options", "events", "event_items", "recur_defs",
// "resources". A journal file made by an earlier build is upgraded to the
// current table layouts before its tables open (schema/JournalUpgrade.h).
//
// The planner's data action is linked to the three field mappers fmEvents,
// fmEventItems and fmRecurrences (events, event_items, recur_defs). Its
// requests are bracketed by BeginPlannerWork / EndPlannerWork, so that a
// planner reload asked for by a table hook in the middle of a request waits
// until the request is over (the objects it works on stay alive).
//
// Rules wired to the tables' events:
// - new record (all but options): Id (or ItemID) = NewId, remembered as
//   LastNewId; DateEntered = today; collections: ParentId from
//   PendingCollectionParentId, JournalDate = CurrentDate; history: ParentId
//   from PendingHistoryParentId;
// - before post: Version = now; journals, collections and templates also
//   JournalDate = CurrentDate;
// - options opened empty: the one record with the new-file defaults;
// - journals are filtered to one date ("JournalDate = '<short date>'");
// - history/journals/events after post and events delete keep the history
//   tree (year, month, day nodes with Type bits 1 = appointment, 2 = entry)
//   and the hidden placeholder appointment of a day with an entry: a
//   history post adds a placeholder only on a current date that has an
//   entry, and a day keeps its appointment mark while an "Appt" event still
//   starts on it (an "Appt" event moved to another day takes its mark
//   along).
//
// The workspace (IJournalWorkspace) is optional: without one the editor's
// plain text is taken from the journal record's rich text.
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "app/FieldValues.h"
#include "app/dMain.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkFieldMapper.h"
#include "udb/dataset/dbDataSource.h"
#include "udb/tables/udbDataSet.h"

class IJournalWorkspace;
class TdmOptions;
class TJournalSearchIndex;

class TdmUser : public QObject, public IJournalTables {
  Q_OBJECT
public:
  // Kinds of a history day node's Type bits.
  static constexpr int KindAppointment = 1;
  static constexpr int KindJournal = 2;

  // REQUIRES: no other TdmUser exists; `main` and `options` outlive it. The
  // tables are bound to main's database when they are opened.
  TdmUser(TdmMain& main, TdmOptions& options, QObject* parent = nullptr);
  // Closes the tables; when a workspace still exists, runs the main window's
  // Close command first.
  ~TdmUser() override;

  // The tables (component names as in the forms: tbl + table name).
  udb::TUdbTable tblUsers, tblJournals, tblHistory, tblTopics, tblCollections, tblTemplates, tblOptions,
      tblEvents, tblEventItems, tblRecurDefs, tblResources, tblTimeBlocks;
  // The planner's field mappers (events, day entries, recurrences).
  cal::TqkFieldMapper fmEvents, fmEventItems, fmRecurrences;
  // Data sources for the forms' controls.
  udb::TDataSource dsUsers, dsJournals, dsHistory, dsTopics, dsCollections, dsTemplates;

  // Upgrades an outdated journal file first (reconnecting dbMain), then
  // opens, in this order: options, users, events, event_items, recur_defs,
  // journals, history, topics, collections, templates, resources,
  // timeblocks; then
  // UserResourceId = EnsureJournalResource().
  // REQUIRES: the TdmMain's dbMain is connected.
  void OpenTables() override;
  // Closes, in this order: timeblocks, resources, topics, history, journals, recur_defs,
  // event_items, events, users, options, collections, templates.
  void CloseTables() override;
  bool TablesOpen() const { return tblUsers.Active(); }

  // Whether `text` is the owner's password. The users record stores a salted
  // password hash (PasswordHash.h); an empty stored value means no password,
  // which only the empty text matches.
  bool CheckPassword(const QString& text);
  // The stored password value (a hash, or "" for none), for a check made
  // off the user-interface thread with PasswordHash::Verify.
  QString StoredPassword() const;
  // Stores the hash of `password` (empty: no password) into the current users
  // record. REQUIRES: tblUsers in edit or insert state.
  void StorePassword(const QString& password);

  // The date the workspace shows; today when the module is created.
  QDate CurrentDate() const { return FCurrentDate; }
  // Saves the workspace's entry, moves the journals filter to `date` and
  // reloads the workspace's editor. Nothing happens when `date` is the
  // current date.
  void SetCurrentDate(const QDate& date);

  bool Loading() const { return FLoading; }
  void SetLoading(bool value) { FLoading = value; }
  bool Modified() const { return FModified; }
  // Stores the flag; emits EntryEditingChanged (the journal Save and Cancel
  // commands follow it), then ModifiedChanged.
  void SetModified(bool value);
  // The journal editor's change notification: a change while neither
  // loading nor already modified marks the entry modified.
  void OnEditorChange();

  IJournalWorkspace* Workspace() const { return FWorkspace; }
  void SetWorkspace(IJournalWorkspace* workspace) { FWorkspace = workspace; }

  // The journal's planner resource (EnsureJournalResource); written into
  // placeholder appointments.
  QString UserResourceId;
  QString PendingCollectionParentId;
  QString PendingHistoryParentId;
  QString LastNewId;

  // History tree: the Id of the year / month node of `date`, created when
  // missing.
  QString EnsureYearNode(const QDate& date);
  QString EnsureMonthNode(const QDate& date);
  // Adds (MarkDay) or removes (UnmarkDay) `kind`'s bit of the day node of
  // `date`; a day node without bits left is deleted.
  void MarkDay(int kind, const QDate& date);
  void UnmarkDay(int kind, const QDate& date);
  // The ResourceID of the journal's planner resource: the record of
  // "resources" with the lowest ColumnOrder (null counts as 0; the first in
  // id order among equals), made with a new id (and the owner's first name) when there
  // is none. Events and day entries without a resource id (placeholders of
  // earlier builds) are given it.
  QString EnsureJournalResource();

  // Planner requests (nested); RequestPlannerReload between them waits for
  // the outermost EndPlannerWork.
  void BeginPlannerWork() { ++FPlannerWork; }
  void EndPlannerWork();
  // Binds `action` to this journal's planner tables the way every planner
  // of the program uses them (the workspace, the calendar manager, the day
  // at a glance, the command line): the three field mappers, Booleans
  // stored as true/false, tables opened by this module, nothing loaded
  // until asked, the journal's resource for events without one, and each
  // request bracketed by BeginPlannerWork / EndPlannerWork. REQUIRES: the
  // user's tables are open; this module outlives the action's requests.
  void LinkPlannerAction(cal::TqkDBDataAction& action);
  // Lets the workspace reload the planner's events now, or after the
  // running planner work.
  void RequestPlannerReload();

  // Whether an event starts on CurrentDate.
  bool HasEventOnCurrentDate();
  // The hidden "Fake Appointment" on CurrentDate with its event item, and
  // its removal.
  void AddPlaceholderAppointment();
  void RemovePlaceholderAppointment();

  // "1st", "2nd", "3rd", "4th", "11th", "21st" ...
  static QString DayText(int day);
  // "January" ... "December" (fixed English names).
  static QString MonthName(int month);
  // `date` in the process's short date format.
  static QString ShortDateText(const QDate& date);

  // The journal entry's plain text: the workspace editor's when a workspace
  // exists, else the current journal record's rich text converted to text.
  QString JournalPlainText();

  // ---- Entries shared with other processes
  // Several processes may have one journal file open. The entry of
  // CurrentDate as it was last read from the file or written to it is
  // remembered, so that a save can tell whether another process changed it
  // meanwhile.
  //
  // Re-reads the journals table (filtered to CurrentDate) from the file.
  void ReReadJournal();
  // The stored entry of CurrentDate as the journals table holds it now:
  // whether a record exists, and its rich text ("" without one).
  bool JournalRecordExists() const;
  std::string JournalRecordText() const;
  // Remembers the journals table's current entry as the one the workspace
  // shows.
  void NoteShownEntry();
  // Whether the journals table (after ReReadJournal) holds another entry
  // than the one remembered by NoteShownEntry.
  bool EntryChangedSinceShown() const;

  // The full-text index of the entries (JournalSearch.h) while the tables
  // are open; kept current by every save and deletion of an entry.
  TJournalSearchIndex* SearchIndex() const { return FSearch.get(); }

signals:
  void ModifiedChanged(bool modified);
  // The entry became editable (modified, or its journals record put into
  // edit) or stopped being so; the journal Save and Cancel commands follow.
  void EntryEditingChanged(bool editing);
  // The journals table moved to another record (the topic list follows).
  void JournalScrolled();

private:
  void WireTables();
  void OnNewRecord(udb::TDataSet& dataSet);
  void OnBeforePost(udb::TDataSet& dataSet);
  void OptionsAfterOpen();
  void JournalsBeforeOpen();
  void HistoryAfterPost();
  void JournalsAfterPost();
  void JournalsAfterScroll();
  void JournalsStateChanged();
  void EventsBeforeEdit();
  void EventsAfterPost();
  void EventsBeforeDelete();
  void EventsAfterDelete();
  void SetJournalFilterTo(const QDate& date);
  bool LocateDayNode(const QDate& date);

  TdmMain& FMain;
  TdmOptions& FOptions;
  QDate FCurrentDate;
  bool FShownExists = false;
  std::string FShownText;
  bool FLoading = false;
  bool FModified = false;
  IJournalWorkspace* FWorkspace = nullptr;
  QString FDeletedEventTypeName;
  QDate FDeletedEventStartDate;
  // Type name and start of the events record being edited (its day loses
  // its mark when the appointment moves away).
  QString FEditedEventTypeName;
  QDate FEditedEventStartDate;
  void UnmarkAppointmentDay(const QDate& date);
  int FPlannerWork = 0;
  bool FPlannerReloadPending = false;
  void UpgradeOpenJournal();
  bool CurrentDateHasEntry();
  std::unique_ptr<TJournalSearchIndex> FSearch;
  QDate FDeletingEntryDate;
};

// The live TdmUser, or nullptr outside the main window's lifetime.
TdmUser* dmUser();
