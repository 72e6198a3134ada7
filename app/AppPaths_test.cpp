/*
 * Checks the path rules against a temporary folder. Each IniFolderTest gets fresh "program" and
 * "user" folder paths, and neither folder exists until a test creates it. Several tests build up a
 * file layout step by step and check the chosen folder after each step. One test reads the real
 * build folder and expects the database and help files the build places beside the executable.
 */
#include "app/AppPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class IniFolderTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString Program() const { return FDir.path() + "/program/"; }
  QString User() const { return FDir.path() + "/user/"; }
  QTemporaryDir FDir;
};

TEST_F(IniFolderTest, WritableProgramFolderHoldsTheIniFile) {
  ASSERT_TRUE(QDir().mkpath(Program()));
  EXPECT_EQ(AppPaths::IniFolderFor(Program(), User()), Program());
}

TEST_F(IniFolderTest, MissingProgramFolderFallsBackToUserFolder) {
  // Nothing has been created, so the program folder is not a directory and the user folder wins.
  EXPECT_EQ(AppPaths::IniFolderFor(Program(), User()), User());
}

TEST_F(IniFolderTest, ResultEndsWithSlashEvenWhenArgumentsDoNot) {
  ASSERT_TRUE(QDir().mkpath(Program()));
  QString program = Program();
  program.chop(1);
  QString user = User();
  user.chop(1);
  EXPECT_EQ(AppPaths::IniFolderFor(program, user), Program());
  // A folder that does not exist falls back to the user folder here, even though neither argument
  // ends with "/".
  EXPECT_EQ(AppPaths::IniFolderFor(FDir.path() + "/absent", user), User());
}

TEST_F(IniFolderTest, ApplicationDatabaseMovesToUserFolderWhenProgramCopyIsReadOnly) {
  const QString db = "database/quillory.qyd";
  // No database folder in the program folder: the user's folder.
  EXPECT_EQ(AppPaths::ApplicationDatabaseFor(Program(), User()), User() + db);
  ASSERT_TRUE(QDir().mkpath(Program() + "database"));
  EXPECT_EQ(AppPaths::ApplicationDatabaseFor(Program(), User()), Program() + db);
  QFile file(Program() + db);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(AppPaths::ApplicationDatabaseFor(Program(), User()), Program() + db);
  // The file is now read-only for its owner. Under an account that can write regardless of file
  // modes, the last step cannot be observed, so the test is skipped.
  ASSERT_TRUE(QFile::setPermissions(Program() + db, QFile::ReadOwner));
  if (QFileInfo(Program() + db).isWritable()) GTEST_SKIP() << "running with rights that ignore file modes";
  EXPECT_EQ(AppPaths::ApplicationDatabaseFor(Program(), User()), User() + db);
}

TEST(AppPathsTest, ProgramFilesLieUnderTheProgramFolder) {
  const QString dir = AppPaths::ProgramDir();
  EXPECT_TRUE(dir.endsWith('/'));
  EXPECT_EQ(AppPaths::HelpFilePath(), dir + "help/index.html");
  // The build puts the help pages there.
  EXPECT_TRUE(QFileInfo::exists(AppPaths::HelpFilePath()));
  // This equality holds only when the build folder holds database/master.qyd, so that DataDir is
  // the program folder, and when its database folder is writable.
  EXPECT_EQ(AppPaths::ApplicationDatabasePath(), dir + "database/quillory.qyd");
  EXPECT_EQ(AppPaths::MasterDatabasePath(), dir + "database/master.qyd");
  EXPECT_TRUE(AppPaths::IniFilePath().endsWith("/quillory.ini"));
}

// Data lookup: the program folder first (a build or portable copy), then the
// installed layout's ../share/quillory, else the program folder.
TEST_F(IniFolderTest, DataFolderIsTheProgramFolderThenShareQuillory) {
  const QString root = FDir.path();
  const auto makeTemplate = [](const QString& folder) {
    QDir().mkpath(folder + "database");
    QFile f(folder + "database/master.qyd");
    return f.open(QIODevice::WriteOnly);
  };
  const QString bin = root + "/usr/bin/";
  QDir().mkpath(bin);
  // The empty bin folder holds no template and no share folder exists yet, so the program folder
  // is the fallback.
  EXPECT_EQ(AppPaths::DataDirFor(bin), bin);
  ASSERT_TRUE(makeTemplate(root + "/usr/share/quillory/"));
  EXPECT_EQ(AppPaths::DataDirFor(bin), root + "/usr/share/quillory/");
  // The argument without a trailing "/" gives the same answer.
  EXPECT_EQ(AppPaths::DataDirFor(root + "/usr/bin"), root + "/usr/share/quillory/");
  ASSERT_TRUE(makeTemplate(bin));
  // A template in bin itself now takes precedence over share/quillory.
  EXPECT_EQ(AppPaths::DataDirFor(bin), bin);
}

} // namespace
