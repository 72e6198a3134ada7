// `udb` on databases with users: log-on through --user / --password and the
// addgroup / adduser / grant commands.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/database/udbSecuritySettings.h"

namespace {

using udb::testing::TTempDir;

struct TRunResult {
  int ExitCode = -1;
  std::string Out, Err;
};

class CliSecurityTest : public ::testing::Test {
protected:
  // Captures both streams in files in the temporary directory, which each call overwrites;
  // standard input is not redirected.
  TRunResult Run(const std::string& args) {
    const std::string udb = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "udb").string();
    const std::string out = Dir.File("out.txt"), err = Dir.File("err.txt");
    const std::string cmd = "'" + udb + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    TRunResult r;
    if (status != -1 && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A level-2 file; `As(user, pw)` gives the global options of a log-on.
  std::string File() { return "'" + Dir.File("users.qyd") + "'"; }
  // --key k2 must match the key SetUp created the file with; the password is single-quoted for the
  // shell, the user name is not.
  std::string As(const std::string& user, const std::string& password) {
    return "--key k2 --user " + user + " --password '" + password + "' ";
  }
  // Logs on as administrator with the password that udb::UdbDefaultAdministratorPassword returns.
  std::string Admin() { return As("administrator", udb::UdbDefaultAdministratorPassword()); }
  void SetUp() override {
    // Removing the variable here keeps it out of the environment that every `udb` child inherits.
    unsetenv("QUILLORY_UDB_ADMIN_PASSWORD");
    // ASSERT stops the test if the level-2 file cannot be made, since every later command needs
    // it.
    ASSERT_EQ(Run("--key k2 create " + File() + " --level 2").ExitCode, 0);
  }
  TTempDir Dir;
};

// A wrong password exits 1 and a wrong master key exits 1, each with its own message, while a
// level-2 file opened with no user at all is a usage error (exit 2).
TEST_F(CliSecurityTest, CommandsLogOnAsTheGivenUser) {
  TRunResult ok = Run(Admin() + "tables " + File());
  EXPECT_EQ(ok.ExitCode, 0) << ok.Err;

  TRunResult wrong = Run(As("administrator", "wrong") + "tables " + File());
  EXPECT_EQ(wrong.ExitCode, 1);
  EXPECT_NE(wrong.Err.find("Bad user name or password"), std::string::npos) << wrong.Err;

  TRunResult noUser = Run("--key k2 tables " + File());
  EXPECT_EQ(noUser.ExitCode, 2);

  TRunResult wrongKey = Run("--key nope --user administrator --password x tables " + File());
  EXPECT_EQ(wrongKey.ExitCode, 1);
  EXPECT_NE(wrongKey.Err.find("The MasterKey is incorrect"), std::string::npos) << wrongKey.Err;
}

// alice logs on as soon as she is in staff, but may add a group only after staff is granted
// --system 4; the grant changes the outcome of the same command.
TEST_F(CliSecurityTest, GroupsUsersAndGrantsFollowThePrivileges) {
  ASSERT_EQ(Run(Admin() + "addgroup " + File() + " staff").ExitCode, 0);
  ASSERT_EQ(Run(Admin() + "adduser " + File() + " alice pw-a --group staff").ExitCode, 0);
  EXPECT_EQ(Run(As("alice", "pw-a") + "tables " + File()).ExitCode, 0);

  TRunResult refused = Run(As("alice", "pw-a") + "addgroup " + File() + " clerks");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("You do not have the privilege/s required to perform this function"),
            std::string::npos) << refused.Err;

  ASSERT_EQ(Run(Admin() + "grant " + File() + " staff --system 4").ExitCode, 0);
  EXPECT_EQ(Run(As("alice", "pw-a") + "addgroup " + File() + " clerks").ExitCode, 0);

  ASSERT_EQ(Run(Admin() + "create-table " + File() + " notes --field Id:integer --index ixId:Id").ExitCode, 0);
  // Table rights 3,5 limited to the field Id are accepted; the right 9 is refused as a usage error
  // (2), an unknown table by the engine (1).
  TRunResult grant = Run(Admin() + "grant " + File() + " staff notes 3,5 --fields Id");
  EXPECT_EQ(grant.ExitCode, 0) << grant.Err;
  EXPECT_EQ(Run(Admin() + "grant " + File() + " staff notes 9").ExitCode, 2);
  EXPECT_EQ(Run(Admin() + "grant " + File() + " staff nosuch 3").ExitCode, 1);
  EXPECT_EQ(Run(Admin() + "adduser " + File() + " x pw --group staff").ExitCode, 1);  // name too short
}

}  // namespace
