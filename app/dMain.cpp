#include "app/dMain.h"

#include "app/ModuleLifecycle.h"

#include <QFileDialog>
#include <QUuid>

namespace {

TdmMain* gDmMain = nullptr;

TOpenDialogSettings MakeOpenDialogSettings() {
  return TOpenDialogSettings{
      QStringLiteral("Open File"),
      QStringLiteral("Quillory File (*.QY *.qy)"),
      QStringLiteral("QY"),
  };
}

} // namespace

TdmMain* dmMain() { return gDmMain; }

TdmMain::TdmMain(const QString& appDir, QObject* parent)
    : QObject(parent), dlgOpen(MakeOpenDialogSettings()), FAppDir(appDir) {
  Q_ASSERT_X(gDmMain == nullptr, "dMain", "only one TdmMain may exist");
  if (!FAppDir.endsWith(QLatin1Char('/'))) FAppDir += QLatin1Char('/');
  setObjectName(QStringLiteral("dmMain"));
  gDmMain = this;
  ModuleLifecycle::NoteCreated("TdmMain");
}

TdmMain::~TdmMain() {
  if (IsJournalOpen()) CloseJournal();
  gDmMain = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmMain");
}

bool TdmMain::IsJournalOpen() const { return false; }

bool TdmMain::OpenJournal(const QString& fileName) {
  if (IsJournalOpen()) CloseJournal();
  Q_UNUSED(fileName);
  return IsJournalOpen();
}

void TdmMain::CloseJournal() {
  if (!IsJournalOpen()) return;
}

QString TdmMain::NewId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString TdmMain::RunOpenDialog(QWidget* parent) const {
  QFileDialog dialog(parent, dlgOpen.Title);
  dialog.setNameFilter(dlgOpen.Filter);
  dialog.setDefaultSuffix(dlgOpen.DefaultSuffix);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}
