/*
 * Builds and caches the journal file the planner benchmarks run against. FillTenYears opens a
 * TJournalSession on the file and writes one journal row per day through AddEntry. Each row is
 * paired with a hidden event and item that share its number. It then adds single appointments and
 * weekly series through the session's AddAppt and AddWeekly, with every random choice drawn in a
 * fixed order from one generator seeded once per fill. PlannerScale reads the size factor from the
 * environment, and CopyKept and Keep copy a filled file from and to a folder named by another
 * variable, under a name KeptPath builds.
 */
#include "bench/PlannerSeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "calendar/persistence/qkPersistenceTestSupport.h"

namespace benchseed {
namespace {

using cal::test::Hm;
using cal::test::TJournalSession;

// An entry of `day` and its placeholder, as the per-user module writes them.
void AddEntry(TJournalSession& s, udb::TUdbTable& journals, const std::string& resourceId, base::TDateTime day,
              int n) {
  journals.Append();
  journals.FieldByName("Id")->SetAsString("J" + std::to_string(n));
  journals.FieldByName("JournalDate")->SetAsDateTime(day);
  journals.FieldByName("Text")->SetAsString("{\\rtf1\\ansi\\deff0 Entry " + std::to_string(n) + "}");
  journals.Post();
  // The event takes id P<n> and the item points back to it through EventID, so entry n, its event
  // and its item all carry the same n.
  const std::string id = "P" + std::to_string(n);
  s.Events.Append();
  s.Events.FieldByName("EventID")->SetAsString(id);
  s.Events.FieldByName("ResourceID")->SetAsString(resourceId);
  s.Events.FieldByName("Subject")->SetAsString("Fake Appointment");
  s.Events.FieldByName("StartDate")->SetAsDateTime(day);
  s.Events.FieldByName("StartTime")->SetAsString(Hm(1).toStdString());
  s.Events.FieldByName("EndDate")->SetAsDateTime(day);
  s.Events.FieldByName("EndTime")->SetAsString(Hm(1, 15).toStdString());
  // Day values count in days, so 1.0/24 is 01:00 and 75.0/1440 is 01:15, matching the Hm(1) and
  // Hm(1, 15) times above.
  s.Events.FieldByName("StartDateTime")->SetAsDateTime(day + 1.0 / 24);
  s.Events.FieldByName("EndDateTime")->SetAsDateTime(day + 75.0 / 1440);
  s.Events.FieldByName("Visible")->SetAsBoolean(false);
  s.Events.Post();
  s.Items.Append();
  s.Items.FieldByName("ItemID")->SetAsString("I" + std::to_string(n));
  s.Items.FieldByName("EventID")->SetAsString(id);
  s.Items.FieldByName("ResourceID")->SetAsString(resourceId);
  s.Items.FieldByName("EventDate")->SetAsDateTime(day);
  s.Items.FieldByName("EndDate")->SetAsDateTime(day);
  s.Items.FieldByName("IsRecurring")->SetAsBoolean(false);
  s.Items.Post();
}

}  // namespace

double PlannerScale() {
  const char* text = std::getenv("QUILLORY_BENCH_PLANNER_SCALE");
  // atof yields 0 for text that is not a number, and any result of 0 or below falls back to 1, so
  // an unset or unusable variable means full scale.
  const double scale = text ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

TSeedCounts FillTenYears(const QString& path, const QString& resourceId, base::TDateTime first, double scale) {
  TSeedCounts counts;
  // Counts truncate: scale 0.1 gives 365 entries, 500 appointments, 166 series and so 334 single
  // appointments.
  counts.Entries = static_cast<int>(3650 * scale);
  counts.Appointments = static_cast<int>(5000 * scale);
  counts.Series = counts.Appointments / 3;
  // The journal depends on the order of pick calls, so adding, removing or reordering a call
  // changes every later choice.
  std::mt19937 random(20250106);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  TJournalSession s(path, cal::rdmEventItems, resourceId);
  s.Appts().Modes.NoConflictTest = true;
  udb::TUdbTable journals;
  journals.SetDataBase(&s.Db);
  journals.SetTableName("journals");
  journals.Open();
  const std::string resource = resourceId.toStdString();
  for (int i = 0; i < counts.Entries; ++i) AddEntry(s, journals, resource, first + i, i);
  journals.Close();

  const int span = 3650;
  for (int i = 0; i < counts.Appointments - counts.Series; ++i) {
    const base::TDateTime day = first + pick(0, span - 1);
    // pick(28, 76) quarter hours is 420 to 1140 minutes, 07:00 to 19:00; a draw of 30 gives 450,
    // so h1 is 7 and m1 is 30.
    const int startMinute = pick(7 * 4, 19 * 4) * 15;
    const int minutes = pick(1, 12) * 15;
    const int h1 = startMinute / 60, m1 = startMinute % 60;
    // Starts reach at most 1140 and lengths 180, so the sum tops out at 1320 (22:00) and the 23:45
    // cap only matters if those ranges grow.
    const int end = std::min(startMinute + minutes, 23 * 60 + 45);
    // One draw in fifty makes the appointment end one to three days after it starts.
    const base::TDateTime endDay = pick(0, 49) == 0 ? day + pick(1, 3) : day;
    if (!s.AddAppt(day, h1, m1, end / 60, end % 60, QStringLiteral("Appointment %1").arg(i), endDay))
      throw std::runtime_error("an appointment was not stored");
  }
  for (int i = 0; i < counts.Series; ++i) {
    const base::TDateTime start = first + pick(0, span - 1);
    std::uint8_t days = cal::WeekDayBit(base::DayOfWeek(start));
    if (pick(0, 1)) days |= cal::WeekDayBit(pick(2, 6));
    const int hour = pick(7, 19);
    // A series ends either by a count of 5 to 40 with no end date, or by an end date 30 to 365
    // days out with a count of 0.
    const bool byCount = pick(0, 1) == 0;
    if (!s.AddWeekly(start, days, hour, hour + 1, QStringLiteral("Series %1").arg(i), byCount ? pick(5, 40) : 0,
                     byCount ? 0 : start + pick(30, 365), start, start))
      throw std::runtime_error("a series was not stored");
  }
  return counts;
}

namespace {

QString KeptPath(const QString& name, double scale) {
  const QString dir = QString::fromLocal8Bit(qgetenv("QUILLORY_BENCH_KEEP_DIR"));
  // The file name is "<name>-<scale>.qy"; a scale of 1 formats as "1". No folder set gives an
  // empty path, which both callers treat as keeping disabled.
  return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("%1-%2.qy").arg(name).arg(scale));
}

}  // namespace

bool CopyKept(const QString& name, double scale, const QString& path) {
  const QString kept = KeptPath(name, scale);
  if (kept.isEmpty() || !QFile::exists(kept)) return false;
  // QFile::copy does not overwrite an existing file, so the target is removed first.
  QFile::remove(path);
  if (!QFile::copy(kept, path)) throw std::runtime_error("the kept journal could not be copied");
  // Makes the copy readable and writable by its owner, whatever permissions the kept file had.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return true;
}

void Keep(const QString& name, double scale, const QString& path) {
  const QString kept = KeptPath(name, scale);
  if (kept.isEmpty()) return;
  QDir().mkpath(QFileInfo(kept).absolutePath());
  // Removing the older kept file lets the copy replace it, since the copy would not overwrite it.
  QFile::remove(kept);
  QFile::copy(path, kept);
}

}  // namespace benchseed
