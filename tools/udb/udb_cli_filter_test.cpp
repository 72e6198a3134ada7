// Runs the built `udb` with filter texts: dump, count and delete with
// --filter, --ci, --no-partial and --explain.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "udb/testsupport/udbDiskTestUtil.h"

namespace {

using udb::testing::TTempDir;

// Exit code stays -1 unless the shell ran and the program exited normally; Out and Err hold what
// it wrote to standard output and standard error.
struct TRunResult {
  int ExitCode = -1;
  std::string Out, Err;
};

// Reads in binary mode so the CRLF line ends of the CSV output survive; a file that cannot be
// opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliFilterTest : public ::testing::Test {
protected:
  // Every test starts from the same five rows: row 3 has an empty Born (a null), row 2 is the
  // lower-case 'bob' for the case tests, and rows 1 and 4 share 2006-12-20; the table must exist
  // before the import.
  void SetUp() override {
    Ok("create " + Db());
    Ok("create-table " + Db() +
       " t --field Id:integer --field Name:string:20 --field Born:date --index pk:Id --index ixName:Name");
    // The rows end in CRLF, as dump writes them, so the expected dumps below compare byte for
    // byte.
    std::ofstream(Dir.File("in.csv"), std::ios::binary)
        << "Id,Name,Born\r\n1,Ann,2006-12-20\r\n2,bob,2006-12-21\r\n3,Cleo,\r\n4,Dan,2006-12-20\r\n"
           "5,Bea,1999-01-01\r\n";
    Ok("import " + Db() + " t '" + Dir.File("in.csv") + "'");
  }
  TRunResult Run(const std::string& args) {
    // Finds `udb` in the directory of the running test binary through /proc/self/exe.
    const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "udb").string();
    std::string out = Dir.File("out.txt"), err = Dir.File("err.txt");
    // Only the paths are quoted here; args go to the shell as written, so each caller quotes its
    // own filter text.
    std::string cmd = "'" + exe + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    TRunResult r;
    // A failed shell start (-1) or a death by signal leaves ExitCode at -1, which no expectation
    // accepts.
    if (status != -1 && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  // Records a failure without stopping the test and returns standard output for comparison.
  std::string Ok(const std::string& args) {
    TRunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0) << args << "\n" << r.Err;
    return r.Out;
  }
  std::string Db() { return "'" + Dir.File("db.qyd") + "'"; }
  TTempDir Dir;
};

TEST_F(CliFilterTest, DumpAndCountKeepToTheFilter) {
  struct TCase {
    std::string Options;
    std::string Count;
    std::string Dump;
  };
  // Example: 'Id >= 2 AND Id < 5' keeps ids 2, 3 and 4, so count prints 3; 'BOB' matches nothing
  // until --ci; the header line is printed even when no row matches.
  const TCase cases[] = {
      {"--filter 'Id >= 2 AND Id < 5'", "3\n", "Id,Name,Born\r\n2,bob,2006-12-21\r\n3,Cleo,\r\n4,Dan,2006-12-20\r\n"},
      {"--filter \"Born = '2006-12-20'\"", "2\n", "Id,Name,Born\r\n1,Ann,2006-12-20\r\n4,Dan,2006-12-20\r\n"},
      {"--filter 'Born IS NULL'", "1\n", "Id,Name,Born\r\n3,Cleo,\r\n"},
      {"--filter \"Name = 'BOB'\"", "0\n", "Id,Name,Born\r\n"},
      {"--filter \"Name = 'BOB'\" --ci", "1\n", "Id,Name,Born\r\n2,bob,2006-12-21\r\n"},
      {"--filter \"Name = 'Bea'\" --no-partial", "1\n", "Id,Name,Born\r\n5,Bea,1999-01-01\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    EXPECT_EQ(Ok("count " + Db() + " t " + c.Options), c.Count);
    EXPECT_EQ(Ok("dump " + Db() + " t " + c.Options), c.Dump);
  }
  // --date-format is a global option and goes before the command; 20/12/2006 read as dd/mm/yyyy
  // matches Ann and Dan.
  EXPECT_EQ(Ok("--date-format dd/mm/yyyy count " + Db() + " t --filter \"Born = '20/12/2006'\""), "2\n");
}

// The explain text comes before the CSV header, so the output is split at the header.
TEST_F(CliFilterTest, ExplainShowsTheIndexBeforeTheRecords) {
  const std::string out = Ok("dump " + Db() + " t --filter \"Name = 'Dan'\" --no-partial --explain");
  const auto header = out.find("Id,Name,Born\r\n");
  ASSERT_NE(header, std::string::npos) << out;
  const std::string explain = out.substr(0, header);
  EXPECT_TRUE(Contains(explain, "index ixName")) << explain;
  EXPECT_TRUE(Contains(explain, "exact")) << explain;
  EXPECT_EQ(out.substr(header), "Id,Name,Born\r\n4,Dan,2006-12-20\r\n");
  // Born has no index, so the plan for this filter names none.
  EXPECT_TRUE(Contains(Ok("count " + Db() + " t --filter 'Born > 0' --explain"), "no index"));
}

TEST_F(CliFilterTest, ASyntaxErrorPrintsTheParsersMessage) {
  TRunResult r = Run("dump " + Db() + " t --filter 'Id < AND'");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Contains(r.Err, "Character")) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "TUdbDataSet.InternalSetFilter")) << r.Err;
  EXPECT_EQ(r.Out, "");
  // A bad filter on delete also exits 1, and the count of 5 afterwards shows that no row went.
  EXPECT_EQ(Run("delete " + Db() + " t --filter 'Name ='").ExitCode, 1);
  EXPECT_EQ(Ok("count " + Db() + " t"), "5\n") << "nothing deleted";
}

TEST_F(CliFilterTest, DeleteByFilterRemovesExactlyTheMatchingRecords) {
  // A null lies below every value in filter comparisons: Cleo goes too.
  EXPECT_EQ(Ok("delete " + Db() + " t --filter \"Born < '2006-12-21'\""), "deleted 4 records\n");
  // Ann and Dan (2006-12-20), Bea (1999) and Cleo (null) all lie below 2006-12-21, so only bob is
  // left.
  EXPECT_EQ(Ok("dump " + Db() + " t"), "Id,Name,Born\r\n2,bob,2006-12-21\r\n");
}

}  // namespace
