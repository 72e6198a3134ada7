// The journal and planner commands of quillory-cli, each step run as the
// built executable (a fresh process), on a journal made by `quillory-cli
// new`; what is stored is read back with the engine's dataset components.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "base/DateTime.h"
#include "calendar/model/qkDateList.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace {

namespace fs = std::filesystem;

// Exit stays -1 when the shell could not be started or the process did not exit normally.
struct TResult {
  int Exit = -1;
  std::string Out, Err;
};

// Wraps the text in single quotes for the shell, and each embedded quote is closed, escaped and
// reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs the built quillory-cli with `args` under `env` (NAME=VALUE ...); the
// caller's $QUILLORY_PASSWORD is never inherited.
TResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& input = std::string()) {
  // The executable is looked up next to the running test binary through /proc/self/exe, so this
  // needs a Linux process file system.
  const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "quillory-cli").string();
  // Both file names depend only on the process id, so every call in one test process reuses and
  // overwrites the same two files; calls must not overlap.
  const std::string errFile = testing::TempDir() + "quillory_cli_journal_err_" + std::to_string(::getpid()) + ".txt";
  const std::string inFile = testing::TempDir() + "quillory_cli_journal_in_" + std::to_string(::getpid()) + ".txt";
  // Standard input always comes from a file, which is empty when no input is given, so a command
  // that reads a password from standard input meets end of input instead of waiting.
  std::ofstream(inFile) << input;
  // env -u drops QUILLORY_PASSWORD from the inherited environment; the NAME=VALUE pairs placed
  // after it set only what the test asks for.
  std::string command = "env -u QUILLORY_PASSWORD";
  for (const std::string& e : env) command += " " + Quote(e);
  command += " " + Quote(exe);
  for (const std::string& a : args) command += " " + Quote(a);
  // Standard error goes to the file, so the pipe carries standard output alone and the two can be
  // checked apart.
  command += " <" + Quote(inFile) + " 2>" + Quote(errFile);
  TResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.Out.append(buffer, n);
  // pclose gives the wait status; only a normal exit sets Exit, and a signal leaves -1.
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) r.Exit = WEXITSTATUS(status);
  std::ifstream err(errFile);
  r.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return r;
}

// The whole file as raw bytes, compared before and after a refused command to show the journal did
// not change at all.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The records of one table, each field by name (null fields absent).
using TRecord = std::map<std::string, base::TVariant>;
// Opens the journal with the application's master key, handed over in the BeforeLogin hook, and
// reads one table read-only. Null fields are left out of each record, so Text and Number report
// them as missing.
std::vector<TRecord> ReadTable(const std::string& path, const char* table) {
  udb::TUdbDataBase db;
  db.SetDataBaseName(path);
  const std::string key = AppSettings::JournalMasterKey().toStdString();
  db.BeforeLogin = [key](udb::TUdbDataBase&, std::string&, std::string&, std::string& masterKey) { masterKey = key; };
  db.Open();
  udb::TUdbTable t;
  t.SetDataBase(&db);
  t.SetTableName(table);
  t.SetReadOnly(true);
  t.Open();
  std::vector<TRecord> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    TRecord r;
    for (int i = 0; i < t.FieldCount(); ++i) {
      udb::TField* f = t.Fields()[i];
      if (!f->IsNull()) r[f->FieldName()] = f->AsVariant();
    }
    rows.push_back(std::move(r));
  }
  t.Close();
  db.Close();
  return rows;
}

std::vector<TRecord> Visible(const std::vector<TRecord>& events) {
  std::vector<TRecord> out;
  for (const TRecord& e : events) {
    auto it = e.find("Visible");
    // A record with Visible false is dropped; one whose Visible is null has no entry in the map
    // and is kept.
    if (it == e.end() || it->second.AsBoolean()) out.push_back(e);
  }
  return out;
}

std::string Text(const TRecord& r, const char* field) {
  auto it = r.find(field);
  // A missing field gives "" here and -1 in Number, so a check against 0 fails for an absent field
  // instead of passing.
  return it == r.end() ? std::string() : it->second.AsString();
}
double Number(const TRecord& r, const char* field) {
  auto it = r.find(field);
  return it == r.end() ? -1 : it->second.AsFloat();
}

class QuilloryCliJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each fixture test gets its own directory under /tmp and a freshly made journal; a failed
    // `new` stops the test in SetUp.
    char pattern[] = "/tmp/quillory-cli-journal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    Path = (Dir / "Journal.qy").string();
    const TResult made = RunCli({"new", Path, "--name", "Ada Lovelace"});
    ASSERT_EQ(made.Exit, 0) << made.Err;
  }
  void TearDown() override { fs::remove_all(Dir); }

  TResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The journal path goes after the command word, so {"set", id, ...} runs `quillory-cli set
    // <path> id ...`.
    args.insert(args.begin() + 1, Path);
    return RunCli(args, env);
  }
  // An id printed by add / task.
  std::string Add(std::vector<std::string> args) {
    args.insert(args.begin(), "add");
    const TResult r = Cli(args);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // Only the last character, the newline after the id, is cut off. Output of more than one line
    // would keep its inner newlines.
    return r.Out.empty() ? std::string() : r.Out.substr(0, r.Out.size() - 1);
  }
  std::vector<std::string> Agenda(const std::string& from, const std::string& to,
                                  const std::vector<std::string>& env = {}) {
    const TResult r = Cli({"agenda", "--from", from, "--to", to, "--format", "csv"}, env);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    std::vector<std::string> lines = Lines(r.Out);
    // Each remaining row is date, start, end, subject, id and a kind mark, as the tests below
    // expect: "r" for an occurrence, "e" for a stored exception, "t" for a task, and empty for a
    // plain appointment.
    if (!lines.empty()) lines.erase(lines.begin());  // the header row
    return lines;
  }

  fs::path Dir;
  std::string Path;
};

TEST_F(QuilloryCliJournalTest, AnAppointmentIsStoredAsTheProgramStoresIt) {
  const std::string id = Add({"--subject", "Dentist", "--start", "2025-01-06 09:00", "--end", "2025-01-06 10:00"});
  // The id is checked by length here, and its value is compared with the stored EventID below.
  ASSERT_EQ(id.size(), 36u);
  const std::vector<TRecord> events = Visible(ReadTable(Path, "events"));
  ASSERT_EQ(events.size(), 1u);
  const TRecord& e = events[0];
  EXPECT_EQ(Text(e, "EventID"), id);
  EXPECT_EQ(Text(e, "Subject"), "Dentist");
  EXPECT_EQ(Text(e, "EventTypeName"), "Appt");
  // StartDate holds the day alone and StartTime the stored time text, while StartDateTime and
  // EndDateTime combine day and fraction of a day (9/24 for 09:00).
  EXPECT_EQ(Number(e, "StartDate"), base::EncodeDate(2025, 1, 6));
  EXPECT_EQ(Text(e, "StartTime"), cal::TimeText(9.0 / 24).toStdString());
  EXPECT_EQ(Text(e, "EndTime"), cal::TimeText(10.0 / 24).toStdString());
  EXPECT_DOUBLE_EQ(Number(e, "StartDateTime"), base::EncodeDate(2025, 1, 6) + 9.0 / 24);
  EXPECT_DOUBLE_EQ(Number(e, "EndDateTime"), base::EncodeDate(2025, 1, 6) + 10.0 / 24);
  EXPECT_EQ(Number(e, "DurationMinutes"), 60);
  EXPECT_EQ(Number(e, "EventKind"), 0);
  // A new journal has one resource, and both the event and its day item must point at it.
  const std::vector<TRecord> resources = ReadTable(Path, "resources");
  ASSERT_EQ(resources.size(), 1u);
  EXPECT_EQ(Text(e, "ResourceID"), Text(resources[0], "ResourceID"));

  std::vector<TRecord> items;
  // A plain appointment gets exactly one day item, for its single day, not marked recurring.
  for (const TRecord& i : ReadTable(Path, "event_items"))
    if (Text(i, "EventID") == id) items.push_back(i);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Number(items[0], "EventDate"), base::EncodeDate(2025, 1, 6));
  EXPECT_EQ(Number(items[0], "EndDate"), base::EncodeDate(2025, 1, 6));
  EXPECT_FALSE(items[0].at("IsRecurring").AsBoolean());
  EXPECT_EQ(Text(items[0], "ResourceID"), Text(resources[0], "ResourceID"));

  // The history tree marks the day as having an appointment.
  bool marked = false;
  // The history table may hold many nodes; one matching Level 2 node of Type 1 on the day is
  // enough.
  for (const TRecord& h : ReadTable(Path, "history"))
    marked = marked || (Number(h, "Level") == 2 && Number(h, "JournalDate") == base::EncodeDate(2025, 1, 6) &&
                        Number(h, "Type") == 1);
  EXPECT_TRUE(marked);
}

TEST_F(QuilloryCliJournalTest, AMovedAppointmentShowsOnItsNewDayAlone) {
  const std::string id = Add({"--subject", "Dentist", "--start", "2025-01-06 09:00", "--end", "2025-01-06 10:00"});
  const TResult moved = Cli({"set", id, "start=2025-01-09 09:00"});
  ASSERT_EQ(moved.Exit, 0) << moved.Err;
  // After the move the event exists only on its new day, and the old day's agenda is empty.
  EXPECT_EQ(Agenda("2025-01-09", "2025-01-09"),
            std::vector<std::string>{"2025-01-09,09:00,10:00,Dentist," + id + ","});
  EXPECT_TRUE(Agenda("2025-01-06", "2025-01-06").empty());
}

TEST_F(QuilloryCliJournalTest, AThreeDayEventShowsOnItsMiddleDay) {
  // On a day inside its span the event is listed with its real start date, and its end is given as
  // date and time because it falls on another day.
  const std::string id = Add({"--subject", "Conference", "--start", "2025-03-10 09:00", "--end", "2025-03-12 17:00"});
  EXPECT_EQ(Agenda("2025-03-11", "2025-03-11"),
            std::vector<std::string>{"2025-03-10,09:00,2025-03-12 17:00,Conference," + id + ","});
}

TEST_F(QuilloryCliJournalTest, AWeeklySeriesIsOneMasterAndOneRecurrenceRecord) {
  const std::string id = Add({"--subject", "Gym", "--start", "2025-01-06 18:00", "--duration", "60", "--repeat",
                              "weekly", "--days", "mo,we", "--until", "2026-12-31"});
  const std::vector<TRecord> events = Visible(ReadTable(Path, "events"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Text(events[0], "EventID"), id);
  // The whole series is a single visible record, and its occurrences come from its one recur_defs
  // row, whose Modifier holds the chosen days.
  EXPECT_TRUE(events[0].at("IsMasterRecurEvent").AsBoolean());
  const std::vector<TRecord> recurs = ReadTable(Path, "recur_defs");
  ASSERT_EQ(recurs.size(), 1u);
  EXPECT_EQ(Text(recurs[0], "EventID"), id);
  EXPECT_EQ(Text(recurs[0], "Modifier"), "MO WE");
  EXPECT_DOUBLE_EQ(Number(recurs[0], "StartDate"), base::EncodeDate(2025, 1, 6) + 18.0 / 24);
  // One week early and one week late in the series, each listing only its Monday and Wednesday,
  // both marked "r".
  for (const auto& [from, to, a, b] : {std::tuple{"2025-06-02", "2025-06-08", "2025-06-02", "2025-06-04"},
                                       std::tuple{"2026-11-23", "2026-11-29", "2026-11-23", "2026-11-25"}}) {
    EXPECT_EQ(Agenda(from, to), (std::vector<std::string>{std::string(a) + ",18:00,19:00,Gym," + id + ",r",
                                                          std::string(b) + ",18:00,19:00,Gym," + id + ",r"}));
  }
  // 2027-01-04 is after the --until date of 2026-12-31.
  EXPECT_TRUE(Agenda("2027-01-04", "2027-01-10").empty()) << "after the series' end";
}

TEST_F(QuilloryCliJournalTest, ExportIcsWritesTheSeriesWithItsChangedOccurrence) {
  const std::string id = Add({"--subject", "Gym", "--start", "2025-06-02 18:00", "--duration", "60", "--repeat",
                              "weekly", "--days", "mo,we", "--until", "2025-12-31"});
  Add({"--subject", "Dentist", "--start", "2025-06-10 09:30", "--duration", "45"});
  // Changing one occurrence must appear in the export both as an EXDATE on the series and as a
  // separate event with a RECURRENCE-ID on the same date and time.
  ASSERT_EQ(Cli({"set", id, "subject=Swim", "--occurrence", "2025-06-04"}).Exit, 0);
  const std::string out = (Dir / "out.ics").string();
  const TResult r = Cli({"export-ics", out, "--from", "2025-01-01", "--to", "2026-12-31"});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  // The series and its changed occurrence count as one appointment, and the Dentist appointment is
  // the second.
  EXPECT_EQ(r.Out, "wrote 2 appointments and 0 tasks to " + out + "\n");
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Most lines are matched with their CRLF ending; the RRULE line is matched without one, so more
  // rule parts may follow it. DTEND 10:15 is the 09:30 start plus the 45-minute duration.
  for (const char* line : {"SUMMARY:Gym\r\n", "DTSTART:20250602T180000\r\n",
                           "RRULE:FREQ=WEEKLY;UNTIL=20251231T235959;BYDAY=MO,WE", "EXDATE:20250604T180000\r\n",
                           "RECURRENCE-ID:20250604T180000\r\n", "SUMMARY:Swim\r\n", "SUMMARY:Dentist\r\n",
                           "DTSTART:20250610T093000\r\n", "DTEND:20250610T101500\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(QuilloryCliJournalTest, OneOccurrenceChangedBecomesAStoredExceptionAndDeletionsLeaveNothing) {
  const std::string id = Add({"--subject", "Gym", "--start", "2025-01-06 18:00", "--duration", "60", "--repeat",
                              "weekly", "--days", "mo,we", "--until", "2025-12-31"});
  const TResult changed = Cli({"set", id, "subject=Swim", "location=Pool", "--occurrence", "2025-06-04"});
  ASSERT_EQ(changed.Exit, 0) << changed.Err;
  // set prints the new exception's id on its first line, and it differs from the series' id.
  const std::string exceptionId = Lines(changed.Out).at(0);
  EXPECT_NE(exceptionId, id);
  TRecord exception;
  for (const TRecord& e : ReadTable(Path, "events"))
    if (Text(e, "EventID") == exceptionId) exception = e;
  EXPECT_EQ(Text(exception, "Subject"), "Swim");
  const std::string fields = Text(exception, "ExceptionFields");
  // ExceptionFields lists the changed field names, each found with a leading space.
  EXPECT_NE(fields.find(" Subject"), std::string::npos) << fields;
  EXPECT_NE(fields.find(" Location"), std::string::npos) << fields;
  // The exception points at the series' recurrence record, and its date is added to that record's
  // excepted dates.
  EXPECT_EQ(Text(exception, "RecurrenceID"), Text(ReadTable(Path, "recur_defs").at(0), "RecurrenceID"));
  const cal::TqkDateList excepted =
      cal::DateListFromText(QString::fromStdString(Text(ReadTable(Path, "recur_defs").at(0), "ExceptDates")));
  EXPECT_TRUE(excepted.Contains(static_cast<cal::TqkDay>(base::EncodeDate(2025, 6, 4))));
  EXPECT_EQ(Agenda("2025-06-02", "2025-06-04"),
            (std::vector<std::string>{"2025-06-02,18:00,19:00,Gym," + id + ",r",
                                      "2025-06-04,18:00,19:00,Swim," + exceptionId + ",e"}));

  // Deleting a plain occurrence by series id and date leaves the stored exception two days later
  // in place.
  const TResult one = Cli({"delete", id, "--occurrence", "2025-06-02"});
  ASSERT_EQ(one.Exit, 0) << one.Err;
  EXPECT_EQ(Agenda("2025-06-02", "2025-06-04"),
            (std::vector<std::string>{"2025-06-04,18:00,19:00,Swim," + exceptionId + ",e"}));

  // Deleting by the series id removes the master, its exceptions, its recurrence record and every
  // day item, so nothing stays listed in the year.
  const TResult all = Cli({"delete", id});
  ASSERT_EQ(all.Exit, 0) << all.Err;
  EXPECT_TRUE(Visible(ReadTable(Path, "events")).empty());
  EXPECT_TRUE(ReadTable(Path, "recur_defs").empty());
  for (const TRecord& i : ReadTable(Path, "event_items"))
    EXPECT_NE(Text(i, "EventID"), id) << "no day entry of the series is left";
  EXPECT_TRUE(Agenda("2025-01-01", "2025-12-31").empty());
}

// The planner keeps days and minutes, never local clock times: the same
// journal lists the same agenda in every time zone, also on the days the
// clocks change (2:30 does not exist on 2025-03-09 in New York nor on
// 2025-03-30 in Berlin, and happens twice on 2025-11-02 / 2025-10-26).
TEST_F(QuilloryCliJournalTest, TheAgendaIsTheSameInEveryTimeZone) {
  // Each date is added under the zone where its time is missing or doubled, or under the other
  // zone, and the agenda is then compared in UTC, New York and Berlin.
  const std::vector<std::string> newYork{"TZ=America/New_York"}, berlin{"TZ=Europe/Berlin"};
  ASSERT_EQ(Cli({"add", "--subject", "US spring", "--start", "2025-03-09 02:30", "--duration", "60"}, newYork).Exit, 0);
  ASSERT_EQ(Cli({"add", "--subject", "EU spring", "--start", "2025-03-30 02:30", "--duration", "60"}, berlin).Exit, 0);
  ASSERT_EQ(Cli({"add", "--subject", "US autumn", "--start", "2025-11-02 01:30", "--duration", "60"}, berlin).Exit, 0);
  ASSERT_EQ(Cli({"add", "--subject", "EU autumn", "--start", "2025-10-26 02:30", "--duration", "60"}, newYork).Exit, 0);
  // --conflict allow is needed because Night on 2025-03-30 02:15-02:45 overlaps EU spring, which
  // starts at 02:30 that day.
  ASSERT_EQ(Cli({"add", "--subject", "Night", "--start", "2025-03-28 02:15", "--duration", "30", "--repeat", "daily",
                 "--count", "5", "--conflict", "allow"},
                newYork)
                .Exit,
            0);
  for (const auto& [from, to] : {std::pair{"2025-03-01", "2025-04-05"}, std::pair{"2025-10-20", "2025-11-05"}}) {
    const std::vector<std::string> utc = Agenda(from, to, {"TZ=UTC"});
    EXPECT_EQ(Agenda(from, to, newYork), utc);
    EXPECT_EQ(Agenda(from, to, berlin), utc);
    ASSERT_FALSE(utc.empty());
  }
  std::vector<std::string> march;
  // The first 28 characters hold date, start, end and the start of the subject. The times stay as
  // typed even on the clock-change days named above.
  for (const std::string& line : Agenda("2025-03-01", "2025-04-05", berlin)) march.push_back(line.substr(0, 28));
  EXPECT_EQ(march, (std::vector<std::string>{"2025-03-09,02:30,03:30,US sp", "2025-03-28,02:15,02:45,Night",
                                             "2025-03-29,02:15,02:45,Night", "2025-03-30,02:15,02:45,Night",
                                             "2025-03-30,02:30,03:30,EU sp", "2025-03-31,02:15,02:45,Night",
                                             "2025-04-01,02:15,02:45,Night"}));
}

TEST_F(QuilloryCliJournalTest, AConflictingAddIsRefusedAndTheFileStaysAsItWas) {
  const std::string id = Add({"--subject", "Dentist", "--start", "2025-01-06 09:00", "--end", "2025-01-06 10:00"});
  const std::string before = Bytes(Path);
  // 09:30-10:00 overlaps Dentist 09:00-10:00. The refusal prints nothing on standard output and
  // leaves the file's bytes unchanged.
  const TResult clash = Cli({"add", "--subject", "Clash", "--start", "2025-01-06 09:30", "--duration", "30"});
  EXPECT_EQ(clash.Exit, 3);
  EXPECT_EQ(clash.Out, "");
  EXPECT_NE(clash.Err.find("conflicts with \"Dentist\" on 2025-01-06 09:00-10:00 (" + id + ")"), std::string::npos)
      << clash.Err;
  EXPECT_EQ(Bytes(Path), before);

  // Ten daily occurrences from 2025-01-02 reach 2025-01-06, the fifth, where 09:15-09:30 overlaps
  // Dentist. That one clash refuses the whole series.
  const TResult series = Cli({"add", "--subject", "Standup", "--start", "2025-01-02 09:15", "--duration", "15",
                              "--repeat", "daily", "--count", "10"});
  EXPECT_EQ(series.Exit, 3) << series.Err;
  EXPECT_NE(series.Err.find("\"Dentist\""), std::string::npos) << series.Err;
  EXPECT_EQ(Bytes(Path), before);

  // With --conflict allow the same clash is stored, and the day then lists both appointments.
  const TResult allowed = Cli({"add", "--subject", "Clash", "--start", "2025-01-06 09:30", "--duration", "30",
                               "--conflict", "allow"});
  EXPECT_EQ(allowed.Exit, 0) << allowed.Err;
  EXPECT_EQ(Agenda("2025-01-06", "2025-01-06").size(), 2u);
}

TEST_F(QuilloryCliJournalTest, RefusalsAndUsageErrorsChangeNothing) {
  const std::string id = Add({"--subject", "Dentist", "--start", "2025-01-06 09:00", "--end", "2025-01-06 10:00"});
  const std::string before = Bytes(Path);
  // Each case gives the arguments, the expected exit code (3 for a refusal, 2 for a usage error)
  // and a text the error must contain. After every case the file must still match the bytes taken
  // before.
  struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  } cases[] = {
      {{"set", "00000000-0000-0000-0000-000000000000", "subject=x"}, 3, "unknown id"},
      {{"delete", "00000000-0000-0000-0000-000000000000"}, 3, "unknown id"},
      {{"delete", id, "--occurrence", "2025-01-06"}, 2, "--occurrence needs the id of a series"},
      {{"add", "--subject", std::string(76, 'x'), "--start", "2025-01-07 09:00", "--duration", "30"}, 2,
       "--subject is too long: at most 75 bytes"},
      {{"set", id, "location=" + std::string(80, 'y')}, 2, "location is too long"},
      {{"add", "--subject", "x", "--start", "2025-01-07 09:00"}, 2, "exactly one of --end, --duration and --all-day"},
      {{"add", "--subject", "x", "--start", "2025-01-07 09:00", "--duration", "30", "--reminder", "7"}, 2,
       "--reminder: one of"},
      {{"set", id, "colour=red"}, 2, "unknown field 'colour'"},
  };
  for (const auto& c : cases) {
    const TResult r = Cli(c.Args);
    EXPECT_EQ(r.Exit, c.Exit) << c.Message << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(Bytes(Path), before) << c.Message;
  }
}

TEST_F(QuilloryCliJournalTest, ReadOnlyItemsAreRefused) {
  const std::string id = Add({"--subject", "Fixed", "--start", "2025-01-06 09:00", "--duration", "30"});
  {
    // Sets ReadOnly directly through the engine. The enclosing block ends the table and database
    // before the command line opens the file.
    udb::TUdbDataBase db;
    db.SetDataBaseName(Path);
    const std::string key = AppSettings::JournalMasterKey().toStdString();
    db.BeforeLogin = [key](udb::TUdbDataBase&, std::string&, std::string&, std::string& k) { k = key; };
    db.Open();
    udb::TUdbTable t;
    t.SetDataBase(&db);
    t.SetTableName("events");
    t.Open();
    ASSERT_TRUE(t.Locate("EventID", {id}, 0));
    t.Edit();
    t.FieldByName("ReadOnly")->SetAsBoolean(true);
    t.Post();
  }
  const std::string before = Bytes(Path);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", id, "subject=Moved"}, std::vector<std::string>{"delete", id}}) {
    const TResult r = Cli(args);
    EXPECT_EQ(r.Exit, 3) << r.Err;
    EXPECT_NE(r.Err.find("read-only"), std::string::npos) << r.Err;
  }
  EXPECT_EQ(Bytes(Path), before);
}

// Not a fixture test: it makes its own journal whose password is read from the first line of a
// file.
TEST(QuilloryCliPasswordTest, TheOwnersPasswordComesFromAFileTheEnvironmentOrStandardInput) {
  char pattern[] = "/tmp/quillory-cli-password-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "Secret.qy").string();
  const std::string passwordFile = (dir / "password").string();
  std::ofstream(passwordFile) << "correct horse\nsecond line is ignored\n";
  ASSERT_EQ(RunCli({"new", path, "--name", "Ada", "--password-file", passwordFile}).Exit, 0);

  // A wrong password from the environment gives exit 1 and names the path. The right one works
  // through the environment, a file, or "-" for standard input.
  const TResult wrong = RunCli({"agenda", path, "--from", "2025-01-01"}, {"QUILLORY_PASSWORD=battery staple"});
  EXPECT_EQ(wrong.Exit, 1);
  EXPECT_NE(wrong.Err.find(path + ": wrong password"), std::string::npos) << wrong.Err;
  EXPECT_EQ(RunCli({"agenda", path, "--from", "2025-01-01"}, {"QUILLORY_PASSWORD=correct horse"}).Exit, 0);
  EXPECT_EQ(RunCli({"agenda", path, "--password-file", passwordFile, "--from", "2025-01-01"}).Exit, 0);
  EXPECT_EQ(RunCli({"agenda", path, "--password-file", "-", "--from", "2025-01-01"}, {}, "correct horse\n").Exit, 0);
  // With no variable and empty standard input the command stops with exit 1 and says a password is
  // needed.
  const TResult none = RunCli({"agenda", path, "--from", "2025-01-01"}, {}, "");
  EXPECT_EQ(none.Exit, 1);
  EXPECT_NE(none.Err.find("the journal has a password"), std::string::npos) << none.Err;

  // The password file itself, given as the journal path, is reported as not a journal file, and
  // `new` on an existing path is refused.
  const TResult foreign = RunCli({"agenda", passwordFile});
  EXPECT_EQ(foreign.Exit, 1);
  EXPECT_NE(foreign.Err.find("not a journal file"), std::string::npos) << foreign.Err;
  const TResult exists = RunCli({"new", path, "--name", "Eve"});
  EXPECT_EQ(exists.Exit, 1);
  EXPECT_NE(exists.Err.find("the file exists"), std::string::npos) << exists.Err;
  fs::remove_all(dir);
}

TEST_F(QuilloryCliJournalTest, EntriesAreSavedAsTheProgramSavesThem) {
  // `entry DATE --set TEXT` writes the day's text; `entry DATE` prints it followed by a newline,
  // and a day without an entry exits with 1.
  ASSERT_EQ(Cli({"entry", "2025-02-03", "--set", "Snow all day.\nWe built a snowman."}).Exit, 0);
  const TResult read = Cli({"entry", "2025-02-03"});
  EXPECT_EQ(read.Exit, 0) << read.Err;
  EXPECT_EQ(read.Out, "Snow all day.\nWe built a snowman.\n");
  const TResult missing = Cli({"entry", "2025-02-04"});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_NE(missing.Err.find("no entry for 2025-02-04"), std::string::npos);

  // The day node (Type 2) and the day's hidden placeholder appointment.
  int dayNodes = 0;
  // Only Level 2 nodes of Type 2 are counted, and exactly one must exist after one entry.
  for (const TRecord& h : ReadTable(Path, "history"))
    if (Number(h, "Level") == 2 && Number(h, "Type") == 2) ++dayNodes;
  EXPECT_EQ(dayNodes, 1);
  // The entry adds exactly one events record, the placeholder, dated on the entry's day and bound
  // to the journal's one resource.
  const std::vector<TRecord> events = ReadTable(Path, "events");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Text(events[0], "Subject"), "Fake Appointment");
  EXPECT_EQ(Number(events[0], "StartDate"), base::EncodeDate(2025, 2, 3));
  EXPECT_EQ(Text(events[0], "ResourceID"), Text(ReadTable(Path, "resources").at(0), "ResourceID"));

  ASSERT_EQ(Cli({"entry", "2025-01-15", "--set", "Quiet day."}).Exit, 0);
  const TResult list = Cli({"entries", "--format", "csv"});
  // Lists are in date order and show the first line of each entry; the plain format separates date
  // and text with two spaces.
  EXPECT_EQ(list.Out, "date,text,topics\n2025-01-15,Quiet day.,\n2025-02-03,Snow all day.,\n");
  EXPECT_EQ(Cli({"entries", "--from", "2025-02-01"}).Out, "2025-02-03  Snow all day.\n");

  // An empty text removes the entry, its day node and its placeholder.
  ASSERT_EQ(Cli({"entry", "2025-02-03", "--set", ""}).Exit, 0);
  // Every Level 2 node on the removed day is counted now, whatever its type, and none may be left.
  EXPECT_EQ(Cli({"entry", "2025-02-03"}).Exit, 1);
  dayNodes = 0;
  for (const TRecord& h : ReadTable(Path, "history"))
    if (Number(h, "Level") == 2 && Number(h, "JournalDate") == base::EncodeDate(2025, 2, 3)) ++dayNodes;
  EXPECT_EQ(dayNodes, 0);
  for (const TRecord& e : ReadTable(Path, "events")) EXPECT_NE(Number(e, "StartDate"), base::EncodeDate(2025, 2, 3));
}

TEST_F(QuilloryCliJournalTest, TasksAreListedOpenOrAll) {
  // The new task's id is on the first line of task's output.
  const TResult taxes = Cli({"task", "--subject", "File taxes", "--due", "2025-04-15", "--priority", "high"});
  ASSERT_EQ(taxes.Exit, 0) << taxes.Err;
  const std::string taxesId = Lines(taxes.Out).at(0);
  ASSERT_EQ(Cli({"task", "--subject", "Old chore", "--due", "2025-01-10", "--status", "completed"}).Exit, 0);
  std::vector<TRecord> tasks;
  // Tasks are told apart from appointments by EventKind 1.
  for (const TRecord& e : ReadTable(Path, "events"))
    if (Number(e, "EventKind") == 1) tasks.push_back(e);
  EXPECT_EQ(tasks.size(), 2u);

  // --today fixes the current day for the listing. Without --all the completed task is left out,
  // and the CSV header gives the column order.
  const TResult open = Cli({"tasks", "--format", "csv", "--today", "2025-01-01"});
  EXPECT_EQ(open.Out, "due,priority,percent,status,subject,id\n2025-04-15,High,0,Not Started,File taxes," + taxesId + "\n");
  const TResult all = Cli({"tasks", "--all", "--today", "2025-01-01"});
  EXPECT_EQ(Lines(all.Out).size(), 2u);
  // A task appears in the agenda on its due day with empty start and end and the mark "t".
  EXPECT_EQ(Agenda("2025-04-14", "2025-04-16"), std::vector<std::string>{"2025-04-15,,,File taxes," + taxesId + ",t"});

  // Setting the percentage to 100 alone completes the task, so the open list becomes empty.
  ASSERT_EQ(Cli({"set", taxesId, "percent=100"}).Exit, 0);
  EXPECT_EQ(Cli({"tasks", "--today", "2025-01-01"}).Out, "");
}

// search: entries written by `entry --set` are found by every word, case
// and accents ignored, newest first, in every output format; a changed or
// removed entry leaves the results; the index tables hold no readable word.
TEST_F(QuilloryCliJournalTest, SearchFindsEntriesByEveryWord) {
  ASSERT_EQ(Cli({"entry", "2025-03-01", "--set", "Coffee at the Caf\xc3\xa9 Central.\nLong walk home."}).Exit, 0);
  ASSERT_EQ(Cli({"entry", "2025-03-05", "--set", "L'\xc3\x89T\xc3\x89 arrive: a walk by the cafe."}).Exit, 0);
  ASSERT_EQ(Cli({"entry", "2025-03-09", "--set", "Rain. Stayed in and walked nowhere."}).Exit, 0);

  // Every word must occur in an entry. The third entry has neither the cafe word nor "walk" as a
  // whole word, so two results are listed, newest first.
  const TResult both = Cli({"search", "CAFE", "walk"});
  ASSERT_EQ(both.Exit, 0) << both.Err;
  const std::vector<std::string> lines = Lines(both.Out);
  ASSERT_EQ(lines.size(), 2u) << both.Out;
  EXPECT_EQ(lines[0].rfind("2025-03-05", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("2025-03-01", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("Caf\xc3\xa9 Central"), std::string::npos) << lines[1];

  EXPECT_EQ(Lines(Cli({"search", "\xc3\xa9t\xc3\xa9"}).Out).size(), 1u);
  // "walked" in the third entry matches "walk" only with --prefix.
  EXPECT_EQ(Lines(Cli({"search", "walk"}).Out).size(), 2u);                 // whole words only
  EXPECT_EQ(Lines(Cli({"search", "walk", "--prefix"}).Out).size(), 3u);     // ... unless asked
  const TResult none = Cli({"search", "snow"});
  EXPECT_EQ(none.Exit, 0);
  EXPECT_TRUE(none.Out.empty());

  const TResult csv = Cli({"search", "rain", "--format", "csv"});
  // The CSV rows hold the date and the entry text as context.
  EXPECT_EQ(Lines(csv.Out), (std::vector<std::string>{"date,context", "2025-03-09,Rain. Stayed in and walked nowhere."}));
  const TResult json = Cli({"search", "rain", "--format", "json"});
  EXPECT_NE(json.Out.find("\"date\": \"2025-03-09\""), std::string::npos) << json.Out;

  // Removing one entry and replacing another's text drops both from the results: "rain" then finds
  // nothing and "cafe" only the 2025-03-05 entry.
  ASSERT_EQ(Cli({"entry", "2025-03-09", "--set", ""}).Exit, 0);
  ASSERT_EQ(Cli({"entry", "2025-03-01", "--set", "Tea instead."}).Exit, 0);
  EXPECT_TRUE(Cli({"search", "rain"}).Out.empty());
  EXPECT_EQ(Lines(Cli({"search", "cafe"}).Out).size(), 1u);

  // search without any word is a usage error, exit 2.
  const TResult usage = Cli({"search"});
  EXPECT_EQ(usage.Exit, 2) << usage.Err;
  // The index is encrypted like the entries: no word is readable in the file.
  EXPECT_EQ(Bytes(Path).find("nowhere"), std::string::npos);
  // The search is lower-cased, so its index words are checked in lower case too.
  EXPECT_EQ(Bytes(Path).find("central"), std::string::npos);
  // (It is there: per block of days the entries' words and texts.)
  EXPECT_FALSE(ReadTable(Path, "search_entries").empty());
}

}  // namespace

namespace {

// Agenda lines without their id column: ids differ between two journals.
std::vector<std::string> WithoutIds(const std::vector<std::string>& lines) {
  // Splits on every comma, without quoting rules.
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      cells.push_back(line.substr(from, comma - from));
    cells.push_back(line.substr(from));
    // Cell 4, the id, is removed from lines of at least six cells: date,start,end,subject,id,mark
    // becomes date,start,end,subject,mark.
    if (cells.size() >= 6) cells.erase(cells.begin() + 4);
    std::string joined;
    for (const std::string& c : cells) joined += (joined.empty() ? "" : ",") + c;
    out.push_back(joined);
  }
  return out;
}

}  // namespace

TEST_F(QuilloryCliJournalTest, ExportedAndImportedIntoAnEmptyJournalGivesTheSameAgendaEveryMonth) {
  // The journal covers a weekly series with a reminder, and a monthly series on day 31 across
  // shorter months. It also has a last-Friday series, an appointment with a location, multi-day
  // and all-day events, one changed and two deleted occurrences, and a task.
  const std::string gym = Add({"--subject", "Gym", "--start", "2025-01-06 18:00", "--duration", "60", "--repeat",
                               "weekly", "--days", "mo,we", "--until", "2025-12-31", "--reminder", "15"});
  const std::string rent = Add({"--subject", "Rent", "--start", "2025-01-31 08:00", "--duration", "15", "--repeat",
                                "monthly", "--day", "31", "--count", "14"});
  Add({"--subject", "Review", "--start", "2025-02-07 10:00", "--duration", "30", "--repeat", "monthly", "--pos",
       "last", "--of", "fr", "--until", "2026-06-30"});
  Add({"--subject", "Dentist", "--start", "2025-03-10 09:30", "--duration", "45", "--location", "Main St. 4"});
  // Conference spans Monday 2025-05-12 to Wednesday 05-14, and Holiday falls on Monday 2025-08-04;
  // both meet Gym evenings, hence --conflict allow.
  Add({"--subject", "Conference", "--start", "2025-05-12 00:00", "--end", "2025-05-14 23:59", "--conflict", "allow"});
  Add({"--subject", "Holiday", "--start", "2025-08-04", "--all-day", "--conflict", "allow"});
  ASSERT_EQ(Cli({"set", gym, "subject=Swim", "--occurrence", "2025-06-04"}).Exit, 0);
  ASSERT_EQ(Cli({"delete", gym, "--occurrence", "2025-06-09"}).Exit, 0);
  ASSERT_EQ(Cli({"delete", rent, "--occurrence", "2025-04-30"}).Exit, 0);
  ASSERT_EQ(Cli({"task", "--subject", "File taxes", "--due", "2025-04-15"}).Exit, 0);

  const std::string ics = (Dir / "planner.ics").string();
  const TResult exported = Cli({"export-ics", ics, "--from", "2024-01-01", "--to", "2027-12-31"});
  ASSERT_EQ(exported.Exit, 0) << exported.Err;

  const std::string other = (Dir / "Other.qy").string();
  ASSERT_EQ(RunCli({"new", other, "--name", "Grace Hopper"}).Exit, 0);
  // The second journal is fresh, so everything in it comes from the exported file.
  const TResult imported = RunCli({"import-ics", other, ics});
  ASSERT_EQ(imported.Exit, 0) << imported.Err;
  // The six appointments are Gym, Rent, Review, Dentist, Conference and Holiday; the changed
  // occurrence is counted apart.
  EXPECT_EQ(Lines(imported.Out).at(0), "Imported 6 appointments and 1 task (1 changed occurrence).") << imported.Out;
  EXPECT_NE(imported.Out.find("\"Gym\": kept as a weekly pattern"), std::string::npos) << imported.Out;

  // Every month of the range, as the first journal shows it.
  for (int month = 0; month < 24; ++month) {
    // Months 0-23 are January 2025 through December 2026; the last day of each month comes from
    // DaysInMonth.
    const int y = 2025 + month / 12, m = 1 + month % 12;
    char from[16], to[16];
    std::snprintf(from, sizeof from, "%04d-%02d-01", y, m);
    std::snprintf(to, sizeof to, "%04d-%02d-%02d", y, m, base::DaysInMonth(y, m));
    const std::vector<std::string> mine = WithoutIds(Agenda(from, to));
    const TResult theirs = RunCli({"agenda", other, "--from", from, "--to", to, "--format", "csv"});
    ASSERT_EQ(theirs.Exit, 0) << theirs.Err;
    std::vector<std::string> lines = Lines(theirs.Out);
    if (!lines.empty()) lines.erase(lines.begin());
    // The ids differ between the two journals, so lines are compared without them.
    EXPECT_EQ(WithoutIds(lines), mine) << "month " << from;
  }
  // Stored as a series with its record, not as loose appointments.
  EXPECT_EQ(ReadTable(other, "recur_defs").size(), 3u);
}

TEST_F(QuilloryCliJournalTest, ImportIcsTakesAnotherProgramsFileWithTheRfcDates) {
  // The directory of the test data is given to the build as a macro.
  const std::string rfc = std::string(QUILLORY_ICAL_TESTDATA_DIR) + "/rfc5545.ics";
  const std::vector<std::string> ny = {"TZ=America/New_York"};
  // Both the import and the agenda run under the New York zone.
  const TResult r = Cli({"import-ics", rfc}, ny);
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_NE(r.Out.find("kept as a daily pattern"), std::string::npos) << r.Out;
  std::vector<std::string> daily;
  // The expected days leave out 1997-09-05 and move 1997-09-09 to 14:00, so the file's exceptions
  // to its daily series must be applied. The first 16 characters hold date and start.
  for (const std::string& line : Agenda("1997-09-01", "1997-09-12", ny))
    if (line.find("Daily for 10") != std::string::npos) daily.push_back(line.substr(0, 16));
  EXPECT_EQ(daily, (std::vector<std::string>{"1997-09-02,09:00", "1997-09-03,09:00", "1997-09-04,09:00",
                                             "1997-09-06,09:00", "1997-09-07,09:00", "1997-09-08,09:00",
                                             "1997-09-09,14:00", "1997-09-10,09:00", "1997-09-11,09:00"}));
  std::vector<std::string> fridays;
  // The last Friday of each month from September 1997 through February 1998.
  for (const std::string& line : Agenda("1997-09-01", "1998-02-28", ny))
    if (line.find("last Friday") != std::string::npos) fridays.push_back(line.substr(0, 10));
  EXPECT_EQ(fridays, (std::vector<std::string>{"1997-09-26", "1997-10-31", "1997-11-28", "1997-12-26",
                                               "1998-01-30", "1998-02-27"}));
}

TEST_F(QuilloryCliJournalTest, ImportIcsOfABrokenFileAddsNothing) {
  const std::string bad = (Dir / "bad.ics").string();
  // The file stops inside an event, without any END line.
  std::ofstream(bad) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Cut\r\nDTSTART:20250101T090000\r\n";
  const std::string before = Bytes(Path);
  // The import fails with exit 1, and no visible event is added.
  const TResult r = Cli({"import-ics", bad});
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Err.find("cut short or damaged"), std::string::npos) << r.Err;
  EXPECT_TRUE(Visible(ReadTable(Path, "events")).empty());
  // A file that does not exist also fails with exit 1.
  EXPECT_EQ(Cli({"import-ics", (Dir / "missing.ics").string()}).Exit, 1);
}

TEST_F(QuilloryCliJournalTest, CheckSaysOkOrNamesTheDamageOrTheForeignFile) {
  Add({"--subject", "Dentist", "--start", "2025-03-10 09:30", "--duration", "45"});
  const TResult sound = Cli({"check"});
  EXPECT_EQ(sound.Exit, 0) << sound.Err;
  EXPECT_EQ(sound.Out, "ok\n");

  // Bytes overwritten inside the last pages: each problem on a line.
  const std::string damaged = (Dir / "Damaged.qy").string();
  fs::copy_file(Path, damaged);
  {
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // 200 bytes of 0xFF are written 3000 bytes before the end of the copy, which the test takes to
    // lie inside the last pages.
    f.seekp(static_cast<std::streamoff>(fs::file_size(damaged)) - 3000);
    const std::string junk(200, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  // A damaged file gives exit 1 and problem lines on standard output, never "ok".
  const TResult bad = RunCli({"check", damaged});
  EXPECT_EQ(bad.Exit, 1);
  EXPECT_FALSE(bad.Out.empty());
  EXPECT_EQ(bad.Out.find("ok\n"), std::string::npos);

  const std::string foreign = (Dir / "notes.qy").string();
  // 9000 bytes of plain text: the error goes to standard error, and standard output stays empty.
  std::ofstream(foreign) << std::string(9000, 'x');
  const TResult other = RunCli({"check", foreign});
  EXPECT_EQ(other.Exit, 1);
  EXPECT_NE(other.Err.find("not a journal file"), std::string::npos) << other.Err;
  EXPECT_TRUE(other.Out.empty());
}
