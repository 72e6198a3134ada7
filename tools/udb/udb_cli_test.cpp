// Runs the built `udb` (next to this test executable) on fresh and damaged files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "udb/testsupport/udbDiskTestUtil.h"

namespace {

using udb::testing::FlipByte;
using udb::testing::TTempDir;

struct TRunResult {
  int ExitCode = -1;  // -1: did not exit normally (crash)
  std::string Out, Err;
};

std::string UdbPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "udb").string();
}

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
protected:
  // Standard output and standard error go to files in the temporary directory that each run
  // overwrites, so they are read at once.
  TRunResult Run(const std::string& args) {
    std::string out = Dir.File("out.txt"), err = Dir.File("err.txt");
    std::string cmd = "'" + UdbPath() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    TRunResult r;
    if (status != -1 && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  // Quotes a path inside the temporary directory; the file need not exist, as missing.qyd below
  // shows.
  std::string Q(const std::string& name) { return "'" + Dir.File(name) + "'"; }
  TTempDir Dir;
};

// Each expected line is looked for anywhere in the output, so their order is not checked.
TEST_F(CliTest, CreateThenInfoShowsTheHeaderAndMap) {
  ASSERT_EQ(Run("create " + Q("a.qyd") + " --name Journal --sort ascii").ExitCode, 0);
  TRunResult r = Run("info " + Q("a.qyd"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const char* line : {"Database name: Journal\n", "Format version: 1.43.02\n",
                           "Default sort order: ascii (1)\n", "Security level: 0 (plain)\n",
                           "MapPageCount: 1\n", "Map pages: 1 (at 20480)\n",
                           "table 0, table headers: 6\n", "table 0, map pages: 1\n",
                           "Free pages: 0\n"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
}

TEST_F(CliTest, EncryptedCreateNeedsAKey) {
  // Level 1 without a key is a usage error (2); level 2 with a key is created and info then
  // reports the key correct.
  EXPECT_EQ(Run("create " + Q("e.qyd") + " --level 1").ExitCode, 2);
  ASSERT_EQ(Run("--key sesame create " + Q("e.qyd") + " --level 2").ExitCode, 0);
  TRunResult r = Run("--key sesame info " + Q("e.qyd"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("Security level: 2"), std::string::npos);
  EXPECT_NE(r.Out.find("Master key: correct"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitTwo) {
  // In order: no command, an unknown command, create without a file, an extra argument, a level
  // out of range, an unknown option and --key without its value.
  for (const char* args : {"", "bogus", "create", "create x y", "create x --level 7",
                           "info x --unknown", "--key"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args).ExitCode, 2);
  }
  // --help after a command exits 0 and prints that command's usage on standard output.
  TRunResult r = Run("create --help");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("create FILE"), std::string::npos);
}

TEST_F(CliTest, DamagedFilesAreEngineErrorsNotCrashes) {
  ASSERT_EQ(Run("create " + Q("good.qyd")).ExitCode, 0);
  std::string good = Slurp(Dir.File("good.qyd"));
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(Dir.File(name), std::ios::binary) << bytes;
  };
  write("crc.qyd", good);
  FlipByte(Dir.File("crc.qyd"), 40);
  // info places the first map page at 20480, so a file cut to 10000 bytes has no map page where
  // the header says.
  write("short.qyd", good.substr(0, 10000));
  write("tiny.qyd", good.substr(0, 100));
  write("empty.qyd", "");
  // A fixed seed makes the random file the same on each run.
  std::mt19937 rng(7);
  std::string random(30000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  write("random.qyd", random);
  // A valid header over a map chain that loops back to itself.
  std::string loop = good;
  loop[1024 + 24] = 5;  // MapPageCount 5 in a 6-page file
  write("loop.qyd", loop);

  struct {
    const char* File;
    const char* Message;
  } cases[] = {
      {"crc.qyd", "Corrupt Header"},      {"short.qyd", "Map Page address invalid"},
      {"tiny.qyd", "error code"},         {"empty.qyd", "error code"},
      {"random.qyd", "error code"},       {"loop.qyd", "Map page count"},
      {"missing.qyd", "No such file"},
  };
  // Every case must exit 1 with its message on standard error and print nothing on standard
  // output, so no half-printed report passes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TRunResult r = Run("info " + Q(c.File));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty()) << r.Out;
  }
}

}  // namespace

namespace {

TEST_F(CliTest, CreateTableListsAndShowsTheRecordLayout) {
  ASSERT_EQ(Run("create " + Q("s.qyd")).ExitCode, 0);
  TRunResult r = Run("create-table " + Q("s.qyd") +
                     " people --field Id:integer --field Name:string:40 --field Born:datetime"
                     " --index ixId:Id --index ixName:Name/ci,Id");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_EQ(Run("create-table " + Q("s.qyd") + " notes --field Body:memo --field N:autoinc --index ixN:N").ExitCode, 0);
  r = Run("tables " + Q("s.qyd"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // notes is listed before people although created after it, so the listing is in name order.
  EXPECT_EQ(r.Out, "notes\npeople\n");

  // PEOPLE in capitals finds the table people; likewise T below collides with t.
  r = Run("schema " + Q("s.qyd") + " PEOPLE");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Null flags 14/15/16, the integer at 17, the string's size marker at 21
  // and data at 23 (41 bytes), the date at 64, record size 72.
  for (const char* line : {"  Id                  integer        4    14       -    17\n",
                           "  Name                string        41    15      21    23\n",
                           "  Born                datetime       8    16       -    64\n", "record size 72\n",
                           "  ixName (Name/ci,Id): key size 58, root ", "depth 1\n"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
}

TEST_F(CliTest, CreateTableRejectsBadDefinitions) {
  ASSERT_EQ(Run("create " + Q("s.qyd")).ExitCode, 0);
  const struct {
    const char* args;
    int exit;
  } cases[] = {
      {" t --field A:integer", 2},                        // no index
      {" t --index i:A", 2},                              // no field
      {" t --field A:nonsense --index i:A", 2},           // unknown type
      {" t --field A:string --index i:A", 2},             // string without size
      {" t --field A:integer --index i:B", 2},            // unknown key field
      {" t --field A:memo --index i:A", 2},               // blob key
      {" t --field A:integer --index i:A/up", 2},         // unknown key flag
      {" $t --field A:integer --index i:A", 2},           // reserved name
      {" t --field A:integer --index i:A --encrypt strong", 1},  // needs an encrypted database
  };
  // Definition errors are usage errors (2); --encrypt strong parses but the plain database refuses
  // it (1).
  for (const auto& c : cases) {
    TRunResult r = Run("create-table " + Q("s.qyd") + c.args);
    EXPECT_EQ(r.ExitCode, c.exit) << c.args << "\n" << r.Err;
  }
  ASSERT_EQ(Run("create-table " + Q("s.qyd") + " t --field A:integer --index i:A").ExitCode, 0);
  TRunResult again = Run("create-table " + Q("s.qyd") + " T --field A:integer --index i:A");
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_NE(again.Err.find("Table already exists"), std::string::npos) << again.Err;
  TRunResult missing = Run("schema " + Q("s.qyd") + " nope");
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("No such table"), std::string::npos) << missing.Err;
}

}  // namespace

namespace {

TEST_F(CliTest, CheckSaysOkForSoundFilesAndListsDamage) {
  ASSERT_EQ(Run("create " + Q("c.qyd")).ExitCode, 0);
  ASSERT_EQ(Run("create-table " + Q("c.qyd") + " notes --field N:autoinc --field Body:memo --index ixN:N").ExitCode, 0);
  TRunResult r = Run("check " + Q("c.qyd"));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "ok\n");

  // Database header CRC broken, and the file's last page unmarked in the map.
  std::string bytes = Slurp(Dir.File("c.qyd"));
  // Pages are 4096 bytes, so a 24576-byte file would give 5 as the last page.
  const std::size_t lastPage = bytes.size() / 4096 - 1;
  bytes[40] = static_cast<char>(bytes[40] ^ 0x5A);
  // Zeroes the two bytes for this page at offset 20 + 2 × page in the map page at 20480, which
  // check then reports as map entry 0.
  bytes[20480 + 20 + 2 * lastPage] = 0;
  bytes[20480 + 20 + 2 * lastPage + 1] = 0;
  std::ofstream(Dir.File("bad.qyd"), std::ios::binary) << bytes;
  r = Run("check " + Q("bad.qyd"));
  EXPECT_EQ(r.ExitCode, 1);
  // rfind at position 0 tests that the report begins with the header CRC line.
  EXPECT_EQ(r.Out.rfind("file at 250: database header CRC is ", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("\nfile at " + std::to_string(lastPage * 4096) + ": page " + std::to_string(lastPage) +
                       " is owned by nothing (map entry 0)\n"),
            std::string::npos)
      << r.Out;

  ASSERT_EQ(Run("--key sesame create " + Q("k.qyd") + " --level 1").ExitCode, 0);
  EXPECT_EQ(Run("--key sesame check " + Q("k.qyd")).Out, "ok\n");
  // The level-1 file checks ok with its key; without it check exits 1 asking for the key, and
  // check without a file exits 2.
  r = Run("check " + Q("k.qyd"));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("master key is required"), std::string::npos) << r.Err;
  EXPECT_EQ(Run("check").ExitCode, 2);
}

}  // namespace
