#pragma once
// The open journal's planner as iCalendar (RFC 5545): export of the
// appointments and tasks of a range of days, import of a file's events and
// to-dos into the journal's planner resource.
//
// Works through a database data action of its own on the per-user module's
// three field mappers (as the workspace's planner does), so the workspace's
// loaded days are left alone: reload the planner after an import.
#include <QByteArray>
#include <memory>

#include "calendar/ical/qkIcal.h"
#include "calendar/model/qkDateList.h"

class TdmUser;
namespace cal {
class TqkPrompt;
}

class TJournalIcal {
public:
  // `user` is the open journal's module; messages of the model go to `prompt`.
  TJournalIcal(TdmUser& user, cal::TqkPrompt& prompt);
  ~TJournalIcal();
  TJournalIcal(const TJournalIcal&) = delete;
  TJournalIcal& operator=(const TJournalIcal&) = delete;

  // The appointments and tasks that touch [from, to] (whole days).
  cal::TqkIcalExportResult Export(cal::TqkDay from, cal::TqkDay to);
  // Stores the file's events and to-dos in the journal (ImportIcalAndStore).
  cal::TqkIcalImportResult Import(const QByteArray& text);

private:
  struct TPlanner;
  std::unique_ptr<TPlanner> FPlanner;
};
