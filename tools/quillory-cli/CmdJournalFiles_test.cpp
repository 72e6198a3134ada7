// backup and export through the built executable, on copies of the journal
// template with entries written through the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QDate>
#include <QString>
#include <QUuid>

#include "app/AppSettings.h"
#include "app/PasswordHash.h"
#include "tools/quillory-cli/CliOptions.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace qcli {
namespace {

namespace fs = std::filesystem;

// The executable under test is looked for next to the test binary, found through /proc/self/exe
// (Linux only).
fs::path ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

struct TRun {
  // Exit stays -1 when popen fails or the child did not exit normally.
  int Exit = -1;
  std::string Out, Err;
};

// The executable with `env` before it (e.g. "XDG_DATA_HOME=/tmp/x").
TRun RunCli(const std::string& env, const std::string& args) {
  // The stderr file is named after the test's pid, so parallel test processes do not overwrite
  // each other's output.
  const std::string errFile = ::testing::TempDir() + "quillory_cli_journal_err_" + std::to_string(::getpid()) + ".txt";
  const std::string command =
      env + " '" + (ProgramDir() / "quillory-cli").string() + "' " + args + " 2>'" + errFile + "' </dev/null";
  TRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.Out.append(buffer, n);
  const int status = pclose(pipe);
  // WEXITSTATUS is only used when the child exited normally; a signal leaves Exit at -1.
  if (status != -1 && WIFEXITED(status)) r.Exit = WEXITSTATUS(status);
  std::ifstream err(errFile);
  std::stringstream s;
  s << err.rdbuf();
  r.Err = s.str();
  return r;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

class QuilloryCliJournalFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own directory under a fresh UUID, so runs never share journals or
    // outputs.
    Dir = fs::path(::testing::TempDir()) / ("qcli_journal_" + QUuid::createUuid().toString(QUuid::Id128).toStdString());
    fs::create_directories(Dir);
    Journal = Dir / "Diary.qy";
    fs::copy_file(ProgramDir() / "database" / "master.qyd", Journal);
    // The copy is set to owner read and write, so the test can write entries into it whatever the
    // template's mode.
    fs::permissions(Journal, fs::perms::owner_read | fs::perms::owner_write);
    Db.SetDataBaseName(Journal.string());
    // The master key is looked up the same way the CLI looks it up, so both open the file alike.
    Db.SetMasterKey(AppSettings::JournalMasterKey(QString()).toStdString());
    Db.Open();
  }
  void TearDown() override {
    Db.Close();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  void Entry(const QDate& date, const std::string& rtf) {
    udb::TUdbTable t;
    t.SetDataBase(&Db);
    t.SetTableName("journals");
    t.Open();
    t.Append();
    // The Id is an uppercase UUID without braces, written as the record's Id.
    t.FieldByName("Id")->SetAsString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    // JournalDate is the day count from 1899-12-30, the same count DateOf in the CLI turns back
    // into a QDate.
    t.FieldByName("JournalDate")->SetAsDateTime(static_cast<double>(QDate(1899, 12, 30).daysTo(date)));
    t.FieldByName("Text")->SetAsString(rtf);
    t.Post();
    t.Close();
  }
  void OwnerPassword(const QString& password) {
    udb::TUdbTable t;
    t.SetDataBase(&Db);
    t.SetTableName("users");
    t.Open();
    t.First();
    // The first user row is edited; only a template with no user gets one appended.
    if (t.Eof()) {
      t.Append();
      t.FieldByName("Id")->SetAsString(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    } else {
      t.Edit();
    }
    // Only a hash of the password is stored, the form CheckJournalPassword verifies against.
    t.FieldByName("Password")->SetAsString(PasswordHash::Hash(password).toStdString());
    t.Post();
    t.Close();
  }
  fs::path Dir, Journal;
  udb::TUdbDataBase Db;  // stays open: the commands share the file with it
};

// The RTF has a bookmark around the bold line, so the entry has one topic, Gratitude, in the
// outputs.
const char* const Topic =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\*\\bkmkstart Gratitude}\\b (Gratitude) What went well?\\b0"
    "{\\*\\bkmkend Gratitude}\\par The rain stopped.\\par}";

TEST_F(QuilloryCliJournalFiles, BackupPrintsTheCopysPathIntoDirOrTheBackupsFolder) {
  Entry(QDate(2025, 2, 1), Topic);
  const TRun r = RunCli("", "backup " + Q(Journal) + " " + Q(Dir / "copies"));
  ASSERT_EQ(r.Exit, 0) << r.Err;
  ASSERT_FALSE(r.Out.empty());
  // The last character, the newline that RunBackup prints, is dropped to leave the copy's path.
  const fs::path copy = r.Out.substr(0, r.Out.size() - 1);
  EXPECT_EQ(copy.parent_path(), Dir / "copies");
  EXPECT_EQ(copy.filename().string().rfind("Diary-", 0), 0u) << copy;
  EXPECT_EQ(copy.extension(), ".qy");
  // The copy must be byte-identical to the journal.
  EXPECT_EQ(Slurp(copy), Slurp(Journal));
  // Only the permission bits are compared: the copy must be owner read and write only.
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Without DIR: the program's backups folder in the user's data folder.
  const TRun own = RunCli("XDG_DATA_HOME=" + Q(Dir / "data"), "backup " + Q(Journal));
  ASSERT_EQ(own.Exit, 0) << own.Err;
  EXPECT_EQ(fs::path(own.Out.substr(0, own.Out.size() - 1)).parent_path(),
            Dir / "data" / "Quillory" / "backups" / "Diary");

  const TRun missing = RunCli("", "backup " + Q(Dir / "nothing.qy"));
  // A missing journal file exits with ExitError, not a usage error.
  EXPECT_EQ(missing.Exit, ExitError);
  EXPECT_NE(missing.Err.find("no such journal file"), std::string::npos) << missing.Err;
}

TEST_F(QuilloryCliJournalFiles, ExportWritesEachFormatForTheRange) {
  Entry(QDate(2025, 2, 1), Topic);
  Entry(QDate(2025, 2, 3), "{\\rtf1\\ansi Later day.\\par}");
  Entry(QDate(2025, 3, 9), "{\\rtf1\\ansi Out of range.\\par}");

  // The range covers February only, so the March entry is left out and two entries are written.
  const TRun md = RunCli("", "export " + Q(Journal) + " --md " + Q(Dir / "out.md") + " --from 2025-02-01 --to 2025-02-28");
  ASSERT_EQ(md.Exit, 0) << md.Err;
  EXPECT_EQ(md.Out, "2 entries written to " + (Dir / "out.md").string() + "\n");
  // Each date is a level-2 heading and a bookmarked line is a level-3 heading above the rest of
  // the text.
  EXPECT_EQ(Slurp(Dir / "out.md"),
            "## Saturday, 1 February 2025\n\n### (Gratitude) What went well?\n\nThe rain stopped.\n\n"
            "## Monday, 3 February 2025\n\nLater day.\n");

  // With only --to set on the first day, the page holds that day and not the later entry.
  const TRun html = RunCli("", "export " + Q(Journal) + " --html " + Q(Dir / "out.html") + " --to 2025-02-01");
  ASSERT_EQ(html.Exit, 0) << html.Err;
  const std::string page = Slurp(Dir / "out.html");
  EXPECT_NE(page.find("<h3>(Gratitude) What went well?</h3>"), std::string::npos);
  EXPECT_EQ(page.find("Later day."), std::string::npos);

  const TRun pdf = RunCli("", "export " + Q(Journal) + " --pdf " + Q(Dir / "out.pdf"));
  ASSERT_EQ(pdf.Exit, 0) << pdf.Err;
  // Only the file's opening "%PDF" marker is checked, not its content.
  EXPECT_EQ(Slurp(Dir / "out.pdf").rfind("%PDF", 0), 0u);

  // Two format flags, no format flag, or an impossible date are each usage errors.
  EXPECT_EQ(RunCli("", "export " + Q(Journal) + " --md --pdf " + Q(Dir / "x")).Exit, ExitUsage);
  EXPECT_EQ(RunCli("", "export " + Q(Journal) + " " + Q(Dir / "x")).Exit, ExitUsage);
  EXPECT_EQ(RunCli("", "export " + Q(Journal) + " --md " + Q(Dir / "x") + " --from 2025-02-30").Exit, ExitUsage);
}

TEST_F(QuilloryCliJournalFiles, ExportNeedsTheOwnersPassword) {
  Entry(QDate(2025, 2, 1), Topic);
  // Once the owner has a password, every export below needs it.
  OwnerPassword(QStringLiteral("open sesame"));
  { std::ofstream(Dir / "right.txt") << "open sesame\n"; }
  { std::ofstream(Dir / "wrong.txt") << "open says me\n"; }

  // With no password file and no variable, stdin from /dev/null gives an empty password, which is
  // refused before writing.
  const TRun none = RunCli("", "export " + Q(Journal) + " --md " + Q(Dir / "a.md"));
  EXPECT_EQ(none.Exit, ExitError);
  EXPECT_NE(none.Err.find("wrong password"), std::string::npos) << none.Err;
  EXPECT_FALSE(fs::exists(Dir / "a.md"));
  EXPECT_EQ(RunCli("", "--password-file " + Q(Dir / "wrong.txt") + " export " + Q(Journal) + " --md " + Q(Dir / "a.md")).Exit,
            ExitError);
  EXPECT_FALSE(fs::exists(Dir / "a.md"));

  // The right password from a file and from the environment must produce the same Markdown.
  const TRun file = RunCli("", "--password-file " + Q(Dir / "right.txt") + " export " + Q(Journal) + " --md " + Q(Dir / "a.md"));
  EXPECT_EQ(file.Exit, 0) << file.Err;
  const TRun env = RunCli("QUILLORY_PASSWORD='open sesame'", "export " + Q(Journal) + " --md " + Q(Dir / "b.md"));
  EXPECT_EQ(env.Exit, 0) << env.Err;
  EXPECT_EQ(Slurp(Dir / "a.md"), Slurp(Dir / "b.md"));
}

}  // namespace
}  // namespace qcli
