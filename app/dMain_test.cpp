#include "app/dMain.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

TEST(DmMainTest, NewIdIsABracelessUpperCaseGuid) {
  const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const QString id = TdmMain::NewId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100);
}

TEST(DmMainTest, KeepsProgramFolderWithTrailingSlashAndIsReachableWhileAlive) {
  EXPECT_EQ(dmMain(), nullptr);
  {
    TdmMain module(QStringLiteral("/opt/quillory"));
    EXPECT_EQ(dmMain(), &module);
    EXPECT_EQ(module.AppDir(), "/opt/quillory/");
    EXPECT_FALSE(module.IsJournalOpen());
    EXPECT_EQ(module.dlgOpen.Title, "Open File");
    EXPECT_EQ(module.dlgOpen.Filter, "Quillory File (*.QY *.qy)");
  }
  EXPECT_EQ(dmMain(), nullptr);
  TdmMain slashed(QStringLiteral("/opt/quillory/"));
  EXPECT_EQ(slashed.AppDir(), "/opt/quillory/");
}

} // namespace
