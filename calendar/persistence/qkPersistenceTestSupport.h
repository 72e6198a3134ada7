// Test support: journal files copied from the program folder's template
// ("database/master.qyd", built with the program) and a session on one: the
// engine connection, the three planner tables, their mappers, a database
// data action and one journal resource whose collections store through it.
// Closing a session and opening another on the same file is a restart.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkFieldMapper.h"
#include "calendar/persistence/qkJournalResource.h"
#include "base/FormatSettings.h"
#include "schema/JournalMasterKey.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

// gtest shows QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cal::test {

inline const char* const kResourceId = "5F0D3A57-0000-4000-8000-00000000CAFE";

inline base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }
inline QString Hm(int h, int m = 0) { return TimeText((h * 60 + m) / 1440.0); }
inline base::TDateTime At(base::TDateTime day, int h, int m = 0) { return DayPlusMinutes(day, h * 60 + m); }

// A copy of the template journal in a temporary folder.
class TJournalFile {
public:
  TJournalFile() {
    Path = Dir.filePath(QStringLiteral("Journal.qy"));
    QFile::remove(Path);
    if (!QFile::copy(QStringLiteral(QUILLORY_TEMPLATE_JOURNAL), Path)) throw std::runtime_error("no template journal");
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
  }
  QTemporaryDir Dir;
  QString Path;
};

class TJournalSession {
public:
  // `resourceId`: the journal resource's id (a journal made by the program
  // has its own).
  explicit TJournalSession(const QString& path, TqkRecurDataModel model = rdmEventItems,
                           const QString& resourceId = QString::fromLatin1(kResourceId))
      : Resource(resourceId, QStringLiteral("Journal")) {
    Db.SetDataBaseName(path.toStdString());
    const std::string key = schema::JournalMasterKeyFromEnvironment();
    Db.BeforeLogin = [key](udb::TUdbDataBase&, std::string&, std::string&, std::string& masterKey) {
      masterKey = key;
    };
    Db.Open();
    struct {
      udb::TUdbTable* Table;
      const char* Name;
    } tables[] = {{&Events, "events"}, {&Items, "event_items"}, {&Recurs, "recur_defs"}};
    for (auto& t : tables) {
      t.Table->SetDataBase(&Db);
      t.Table->SetTableName(t.Name);
      t.Table->Open();
    }
    FillJournalEventMapping(EventMap);
    EventMap.SetDataSet(&Events);
    FillJournalEventItemMapping(ItemMap);
    ItemMap.SetDataSet(&Items);
    FillJournalRecurrenceMapping(RecurMap);
    RecurMap.SetDataSet(&Recurs);
    Action.AddLink(&EventMap);
    Action.AddLink(&ItemMap);
    Action.AddLink(&RecurMap);
    Action.SetRecurDataModel(model);
    Services.Prompt = &Prompt;
    Resource.SetServices(Services);
    Resource.SetDataAction(&Action);
    Resources.Items.push_back(&Resource);
    Action.SetResources(&Resources);
  }
  ~TJournalSession() {
    Resource.SetDataAction(nullptr);
    Resource.Appointments()->Clear();
    Resource.Tasks()->Clear();
    for (udb::TUdbTable* t : {&Recurs, &Items, &Events}) t->Close();
    Db.Close();
  }

  TqkAppointments& Appts() { return *Resource.Appointments(); }
  TqkTasks& Tasks() { return *Resource.Tasks(); }

  bool Load(base::TDateTime from, base::TDateTime to) { return Action.LoadData(nullptr, from, to); }

  // A stored single appointment made through the collection (davCreate).
  TqkAppointment* AddAppt(base::TDateTime day, int h1, int m1, int h2, int m2, const QString& subject,
                          base::TDateTime endDay = 0) {
    TqkAppointment* a = Appts().NewAppointment();
    {
      TqkTrackingPause pause(a);
      a->SetStartDate(day);
      a->SetStartTime(Hm(h1, m1));
      a->SetEndDate(endDay ? endDay : day);
      a->SetEndTime(Hm(h2, m2));
      a->SetSubject(subject);
    }
    if (!Appts().DoAfterCreate(a)) return nullptr;
    return a;
  }

  // A weekly series on `weekDays` (WeekDayBit set) from `first`, h1:00 to
  // h2:00, ended by `count` dates (0: by `until`), generated and stored for
  // [from, to].
  TqkRecurrence* AddWeekly(base::TDateTime first, std::uint8_t weekDays, int h1, int h2, const QString& subject,
                           int count, base::TDateTime until, base::TDateTime from, base::TDateTime to) {
    TqkAppointment* master = Appts().NewAppointment();
    {
      TqkTrackingPause pause(master);
      master->SetStartDate(first);
      master->SetStartTime(Hm(h1));
      master->SetEndDate(first);
      master->SetEndTime(Hm(h2));
      master->SetSubject(subject);
    }
    TqkRecurrence* rec = Appts().Recurrences()->AddRecurrence(master, rrWeekly);
    TqkPatternTerms terms;
    terms.Kind = pkWeekly;
    terms.Every = 1;
    terms.WeekDays = weekDays;
    rec->Pattern.StartOfWeek = swMon;
    rec->Pattern.SetTerms(terms);
    rec->Pattern.StartDate = master->StartDateTime();
    rec->Pattern.EndDate = until ? At(until, h2) : master->EndDateTime();
    if (count > 0)
      rec->Pattern.SetEndByCount(count);
    else
      rec->Pattern.SetEndByDate(At(until, h2));
    if (!Appts().Recurrences()->GenerateSeries(rec, master, rgsNew, from, to)) return nullptr;
    return rec;
  }

  // The loaded appointments that are visible and overlap the loaded range,
  // as "yyyy-mm-dd hh:mm subject". A series' master that is not one of its
  // occurrences (its day is excepted or lies outside the range) is left
  // out.
  QStringList Agenda() {
    QStringList out;
    const base::TDateTime from = Action.LoadedStart(), to = Action.LoadedEnd() + 1;
    for (int i = 0; i < Appts().Count(); ++i) {
      TqkCustomEvent* e = Appts().Event(i);
      if (!e->Visible()) continue;
      if (e->StartDateTime() >= to || (e->EndDateTime() <= from && e->StartDateTime() < from)) continue;
      if (TqkRecurrence* rec = e->Recurrence(); rec && rec->EventID == e->EventID() &&
                                                 rec->ExceptDates().Contains(DayOf(e->StartDate())))
        continue;
      out << QString::fromStdString(base::FormatIsoDate(e->StartDate())) + " " +
                 QString::fromStdString(base::FormatIsoTime(e->StartDateTime())).left(5) + " " + e->Subject();
    }
    out.sort();
    return out;
  }

  int Count(udb::TUdbTable& table) {
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) ++n;
    return n;
  }

  udb::TUdbDataBase Db;
  udb::TUdbTable Events, Items, Recurs;
  TqkFieldMapper EventMap, ItemMap, RecurMap;
  TqkDBDataAction Action;
  TqkScriptedPrompt Prompt;
  TqkServices Services;
  TqkJournalResource Resource;
  TqkResourceList Resources;
};

}  // namespace cal::test
