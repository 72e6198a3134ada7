#pragma once
// Test support: real journal files made from the program folder's template
// ("database/master.qyd" next to the test executable, built with the
// program) in a temporary folder, and the data modules a test needs.
// Header-only; used only by the app's tests.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/WorkspaceHost.h"
#include "app/dUser.h"

namespace testsupport {

// A workspace host that ignores the toolbar and tray requests (a workspace
// form in a test has no main window around it).
class TQuietHost : public IWorkspaceHost {
public:
  void ShowEditingToolbars(bool) override {}
  void SetTrayMode(bool) override {}
};

inline QString TemplateJournalPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/database/master.qyd");
}

// A temporary folder with the data modules TdmMain, TdmOptions and TdmUser
// (no main window, no workspace). Journal files copied from the template
// live in the folder and are removed with it.
class TJournalFixture {
public:
  TJournalFixture() {
    Main = std::make_unique<TdmMain>(QCoreApplication::applicationDirPath());
    Options = std::make_unique<TdmOptions>();
    User = std::make_unique<TdmUser>(*Main, *Options);
  }
  ~TJournalFixture() {
    if (Main->IsJournalOpen()) Main->CloseJournal();
    User.reset();
    Options.reset();
    Main.reset();
  }

  // A fresh copy of the template named `name` in the folder; empty on failure.
  QString NewJournalFile(const QString& name = QStringLiteral("Journal1.qy")) {
    const QString path = Dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(TemplateJournalPath(), path)) return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }

  // A new journal file, opened (tables open, no workspace).
  QString OpenNewJournal(const QString& name = QStringLiteral("Journal1.qy")) {
    const QString path = NewJournalFile(name);
    if (path.isEmpty() || !Main->OpenJournal(path)) return QString();
    return path;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TdmMain> Main;
  std::unique_ptr<TdmOptions> Options;
  std::unique_ptr<TdmUser> User;
};

}  // namespace testsupport
