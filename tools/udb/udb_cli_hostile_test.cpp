// The `udb` tool on hostile files and inputs, as a user meets them: each
// case was once a crash, a silent overwrite or a half-done change. Every one
// must end in a clean error (exit 1, a message on standard error) or a
// correct result, and leave the file as `udb check` finds it sound where the
// operation was refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "udb/common/udbEndian.h"
#include "udb/database/udbCatalog.h"
#include "udb/testsupport/udbCatalogueTestSupport.h"
#include "udb/testsupport/udbDiskTestUtil.h"

namespace {

using udb::testing::TTempDir;

struct TRunResult {
  int ExitCode = -1;  // -1: did not exit normally
  std::string Out, Err;
};

std::string UdbPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "udb").string();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Repeat(const std::string& first, const std::string& each, int count) {
  std::string text = first;
  for (int i = 1; i < count; ++i) text += each;
  return text;
}

class CliHostileTest : public ::testing::Test {
protected:
  // `environment`: "NAME=value " assignments put before the command;
  // `input`: standard input.
  TRunResult Run(const std::string& args, const std::string& input = {}, const std::string& environment = {}) {
    const std::string out = Dir.File("out.txt"), err = Dir.File("err.txt"), in = Dir.File("in.txt");
    std::ofstream(in, std::ios::binary) << input;
    const std::string cmd = environment + "'" + UdbPath() + "' " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    TRunResult r;
    if (status != -1 && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  std::string Ok(const std::string& args, const std::string& input = {}, const std::string& environment = {}) {
    TRunResult r = Run(args, input, environment);
    EXPECT_EQ(r.ExitCode, 0) << args << "\n" << r.Err;
    return r.Out;
  }
  // Exit 1 with a message, never a signal or a silent success.
  TRunResult Refused(const std::string& args, const std::string& input = {}, const std::string& environment = {}) {
    TRunResult r = Run(args, input, environment);
    EXPECT_EQ(r.ExitCode, 1) << args << "\n" << r.Out << r.Err;
    EXPECT_TRUE(Contains(r.Err, "udb: ")) << r.Err;
    return r;
  }
  void ExpectCheckOk(const std::string& file) { EXPECT_EQ(Ok("check " + Q(file)), "ok\n"); }
  std::string Q(const std::string& name) { return "'" + Dir.File(name) + "'"; }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(Dir.File(name), std::ios::binary) << content;
  }
  // people: Id (index ixId), Name string of 8, At time, Price currency, Notes memo.
  void CreatePeople(const std::string& file = "db.qyd") {
    Ok("create " + Q(file));
    Ok("create-table " + Q(file) +
       " people --field Id:integer --field Name:string:8 --field At:time --field Price:currency"
       " --field Notes:memo --index ixId:Id");
    Ok("insert " + Q(file) + " people Id=1 Name=ann At=12:05:07 Price=19.9 Notes=hello");
    Ok("insert " + Q(file) + " people Id=2 Name=bob At=00:00:00 Price=3");
  }
  udb::TUdbAddress TableHeaderAddress(const std::string& file) {
    const std::string bytes = Slurp(Dir.File(file));
    return static_cast<udb::TUdbAddress>(
        udb::GetLE32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 12288 + 4));
  }
  void Put32(const std::string& file, std::int64_t offset, std::uint32_t value) {
    std::fstream f(Dir.File(file), std::ios::binary | std::ios::in | std::ios::out);
    std::uint8_t b[4];
    udb::PutLE32(b, value);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(b), 4);
  }

  TTempDir Dir;
};

// A definition that still parses but lies about where a field lies.
TEST_F(CliHostileTest, AStoredDefinitionWithAFieldOutsideTheRecordIsRefused) {
  CreatePeople();
  {
    udb::TUdbStorage storage;
    storage.Open(Dir.File("db.qyd"), {});
    const std::string text = udb::testing::StoredDefinitionText(storage, "people");
    udb::testing::RewriteStoredDefinitionText(
        storage, "people", udb::testing::WithProperty(text, "FieldName = 'Name'\n      FieldNo", "DataOffset", "2147483600"));
  }
  for (const char* command : {"dump", "count", "schema"}) {
    SCOPED_TRACE(command);
    TRunResult r = Refused(std::string(command) + " " + Q("db.qyd") + " people");
    EXPECT_TRUE(Contains(r.Err, "stored definition is damaged")) << r.Err;
  }
  Refused("insert " + Q("db.qyd") + " people Id=3");
  TRunResult check = Run("check " + Q("db.qyd"));
  EXPECT_EQ(check.ExitCode, 1);
  EXPECT_TRUE(Contains(check.Out, "people")) << check.Out;
}

// A free-list head read from the file that points into the fixed area: the
// insert is refused and the global header stays as it was.
TEST_F(CliHostileTest, AFreeListHeadIntoTheFixedAreaIsNeverWrittenTo) {
  CreatePeople();
  const udb::TUdbAddress header = TableHeaderAddress("db.qyd");
  for (const auto& [item, name] : {std::pair{12, "records"}, std::pair{24, "blobs"}}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(Dir.File("db.qyd"), Dir.File("damaged.qyd"),
                               std::filesystem::copy_options::overwrite_existing);
    Put32("damaged.qyd", header + item, 1024);
    const std::string fixedArea = Slurp(Dir.File("damaged.qyd")).substr(0, 20480);
    TRunResult r = Refused("insert " + Q("damaged.qyd") + " people Id=9 Notes=" + std::string(600, 'x'));
    EXPECT_TRUE(Contains(r.Err, "lies outside the pages of table")) << r.Err;
    EXPECT_EQ(Slurp(Dir.File("damaged.qyd")).substr(0, 20480), fixedArea);
    EXPECT_EQ(Ok("count " + Q("damaged.qyd") + " people"), "2\n");
  }
}

// Three fields whose sizes wrap a 32-bit record size around to 21 bytes.
TEST_F(CliHostileTest, ALayoutBeyondTheRecordLimitIsNotStored) {
  Ok("create " + Q("db.qyd"));
  TRunResult r = Refused("create-table " + Q("db.qyd") +
                         " t --field a:bytes:1431655765 --field b:bytes:1431655765 --field c:bytes:1431655765"
                         " --index ix:a");
  EXPECT_TRUE(Contains(r.Err, "too big")) << r.Err;
  EXPECT_EQ(Ok("tables " + Q("db.qyd")), "");
  ExpectCheckOk("db.qyd");
}

// Operator chains far beyond any real filter: refused, not a stack overflow.
TEST_F(CliHostileTest, LongOperatorChainsAreRefusedAsFilters) {
  CreatePeople();
  const std::string chains[] = {Repeat("Id", "+Id", 25000) + " > 0", Repeat("Id=1", " OR Id=1", 12000),
                                Repeat("Id>0", " AND Id>0", 12000)};
  for (const std::string& filter : chains) {
    SCOPED_TRACE(filter.substr(0, 20));
    Write("filter.txt", filter);
    TRunResult r = Refused("count " + Q("db.qyd") + " people --filter \"$(cat " + Q("filter.txt") + ")\"");
    EXPECT_TRUE(Contains(r.Err, "the filter is not valid: Expression is nested too deeply")) << r.Err;
  }
  // Within the limit the same shapes work.
  EXPECT_EQ(Ok("count " + Q("db.qyd") + " people --filter '" + Repeat("Id=1", " OR Id=1", 300) + "'"), "1\n");
}

TEST_F(CliHostileTest, ATimeLiteralWithSecondsIsATime) {
  CreatePeople();
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " people --filter \"At = '12:05:07'\""),
            "Id,Name,At,Price,Notes\r\n1,ann,12:05:07,19.90,hello\r\n");
  EXPECT_EQ(Ok("count " + Q("db.qyd") + " people --filter \"At < '12:05:07'\""), "1\n");
}

TEST_F(CliHostileTest, NewFilesAreForTheirOwnerOnly) {
  const mode_t previous = ::umask(0);
  CreatePeople();
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat(Dir.File("db.qyd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The key and the password from a file, standard input or the environment;
// on the command line they still work, with a warning.
TEST_F(CliHostileTest, SecretsComeFromFilesStandardInputOrTheEnvironment) {
  Write("key.txt", "sesame\n");
  Ok("--key-file " + Q("key.txt") + " create " + Q("e.qyd") + " --level 1");
  struct {
    const char* Name;
    std::string Args, Input, Environment;
  } ways[] = {
      {"file", "--key-file " + Q("key.txt") + " ", "", ""},
      {"standard input", "--key-file - ", "sesame\r\n", ""},
      {"environment", "", "", "UDB_KEY=sesame "},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.Name);
    TRunResult r = Run(w.Args + "info " + Q("e.qyd"), w.Input, w.Environment);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Master key: correct")) << r.Out;
    EXPECT_FALSE(Contains(r.Err, "warning")) << r.Err;
  }
  TRunResult onCommandLine = Run("--key sesame info " + Q("e.qyd"));
  EXPECT_EQ(onCommandLine.ExitCode, 0);
  EXPECT_TRUE(Contains(onCommandLine.Err, "udb: warning: --key shows the master key")) << onCommandLine.Err;

  TRunResult wrong = Refused("--key-file - tables " + Q("e.qyd"), "open sesame\n");
  EXPECT_TRUE(Contains(wrong.Err, "udb: the master key is wrong")) << wrong.Err;
  EXPECT_FALSE(Contains(wrong.Err.substr(0, wrong.Err.find('\n')), "corruption")) << wrong.Err;
}

// An import is all or nothing: a bad row leaves the table as it was, so the
// same import can simply be run again once the row is fixed.
TEST_F(CliHostileTest, AnImportWithABadRowImportsNothing) {
  CreatePeople();
  const std::string before = Ok("dump " + Q("db.qyd") + " people");
  const struct {
    const char* Name;
    std::string Csv;
    std::string Line;  // named on standard error
  } bad[] = {
      {"a value that is no number", "Id,Name\r\n10,a\r\n11,b\r\nx12,c\r\n13,d\r\n", ":4: field 'Id'"},
      {"a name longer than its field", "Id,Name\r\n10,a\r\n11,bartholomew\r\n", ":3: field 'Name' holds at most 8 bytes, the value has 11"},
      {"a key already in the table", "Id,Name\r\n10,a\r\n11,b\r\n2,c\r\n13,d\r\n", ":4: row not imported"},
      {"a key twice in the file", "Id,Name\r\n10,a\r\n11,b\r\n10,c\r\n", ":4: row not imported"},
      {"a quote left open", "Id,Name\r\n10,a\r\n11,\"b\r\n", "not closed"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.Name);
    Write("in.csv", c.Csv);
    TRunResult r = Refused("import " + Q("db.qyd") + " people " + Q("in.csv"));
    EXPECT_TRUE(Contains(r.Err, c.Line)) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "nothing imported")) << r.Err;
    EXPECT_EQ(Ok("dump " + Q("db.qyd") + " people"), before);
    ExpectCheckOk("db.qyd");
  }
  // --skip-bad imports the others and lists what it left out.
  Write("in.csv", "Id,Name\r\n10,a\r\nx11,b\r\n2,c\r\n13,d\r\n");
  TRunResult r = Run("import " + Q("db.qyd") + " people " + Q("in.csv") + " --skip-bad");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "udb: skipped ")) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "in.csv:3: field 'Id'")) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "in.csv:4: a record with the same key is there already")) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "imported 2 rows\nskipped 2 rows\n")) << r.Err;
  EXPECT_EQ(Ok("count " + Q("db.qyd") + " people"), "4\n");
  ExpectCheckOk("db.qyd");
}

// Messages say what is wrong in words first; the engine's account, with its
// internal operation last, follows.
TEST_F(CliHostileTest, MessagesSayWhatIsWrongBeforeTheEngineDetails) {
  CreatePeople();
  TRunResult tooLong = Refused("insert " + Q("db.qyd") + " people Id=5 Name=bartholomew");
  EXPECT_EQ(tooLong.Err, "udb: field 'Name' holds at most 8 bytes, the value has 11\n");

  TRunResult filter = Refused("count " + Q("db.qyd") + " people --filter 'Id < AND'");
  const std::string first = filter.Err.substr(0, filter.Err.find('\n'));
  EXPECT_EQ(first.rfind("udb: the filter is not valid: ", 0), 0u) << filter.Err;
  EXPECT_FALSE(Contains(first, "TUdbDataSet")) << filter.Err;
  EXPECT_TRUE(Contains(filter.Err, "[TUdbDataSet.InternalSetFilter]\n")) << filter.Err;

  std::mt19937 rng(11);
  std::string random(40000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  Write("random.qyd", random);
  TRunResult check = Refused("check " + Q("random.qyd"));
  EXPECT_TRUE(Contains(check.Err, "is not a database file")) << check.Err;
}

TEST_F(CliHostileTest, HelpShowsTheFilterLanguageAndTheIndexRule) {
  const std::string help = Ok("--help");
  for (const char* part : {"A table needs at least one index", "LIKE 'An%'", "IN (1, 3, 5)", "BETWEEN",
                           "Born = '2024-02-29'", "--date-format", "--ci", "--no-partial", "--key-file",
                           "UDB_KEY"})
    EXPECT_TRUE(Contains(help, part)) << part;
}

TEST_F(CliHostileTest, CurrencyHasTwoDecimalsAndTheCreatorIsReadable) {
  CreatePeople();
  EXPECT_EQ(Ok("dump " + Q("db.qyd") + " people --format csv"),
            "Id,Name,At,Price,Notes\r\n1,ann,12:05:07,19.90,hello\r\n2,bob,00:00:00,3.00,\r\n");
  Ok("insert " + Q("db.qyd") + " people Id=3 Price=0.125");
  EXPECT_TRUE(Contains(Ok("dump " + Q("db.qyd") + " people"), "\r\n3,,,0.125,\r\n")) << "more decimals when it has them";
  const std::string info = Ok("info " + Q("db.qyd"));
  const std::size_t at = info.find("Creator OS: ");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_NE(info.substr(at + 12, 3), "XX:") << info.substr(at, 60);
}

}  // namespace
