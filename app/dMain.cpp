#include "app/dMain.h"

#include "app/AppSettings.h"
#include "app/ModuleLifecycle.h"

#include <QFileDialog>
#include <QFileInfo>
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
    : QObject(parent), dlgOpen(MakeOpenDialogSettings()), FAppDir(appDir),
      FMasterKey(AppSettings::JournalMasterKey()) {
  Q_ASSERT_X(gDmMain == nullptr, "dMain", "only one TdmMain may exist");
  if (!FAppDir.endsWith(QLatin1Char('/'))) FAppDir += QLatin1Char('/');
  setObjectName(QStringLiteral("dmMain"));

  // Several programs may share one journal file: the engine arbitrates with
  // its byte-range locks, retrying a refused lock 10 times 200 ms apart.
  dbMain.SetExclusive(false);
  dbMain.SetReadOnly(false);
  dbMain.SetDefaultSortOrder(udb::soANSI);
  dbMain.SetLockRetryMaximum(10);
  dbMain.SetLockRetryInterval(200);
  // Journal files are encrypted under the program's master key; they have no
  // engine users, so user name and password stay as they are.
  dbMain.BeforeLogin = [this](udb::TUdbDataBase&, std::string&, std::string&, std::string& masterKey) {
    masterKey = FMasterKey.toStdString();
  };

  gDmMain = this;
  ModuleLifecycle::NoteCreated("TdmMain");
}

TdmMain::~TdmMain() {
  try {
    if (IsJournalOpen()) CloseJournal();
  } catch (...) {
    // Closing only releases locks and handles; nothing is left to report to.
  }
  dbMain.BeforeLogin = nullptr;
  gDmMain = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmMain");
}

bool TdmMain::IsJournalOpen() const { return dbMain.Connected(); }

bool TdmMain::OpenJournal(const QString& fileName) {
  if (IsJournalOpen()) CloseJournal();
  // With a folder part the engine replaces both DataBaseName and Directory;
  // a bare name would keep the previous file's folder.
  dbMain.SetDataBaseName(QFileInfo(fileName).absoluteFilePath().toStdString());
  dbMain.Open();
  if (!dbMain.Connected()) return false;
  try {
    if (FTables) FTables->OpenTables();
  } catch (...) {
    // A journal is either fully open (connected with every table) or closed.
    dbMain.Close();
    throw;
  }
  emit JournalOpened(fileName);
  return true;
}

void TdmMain::CloseJournal() {
  if (!IsJournalOpen()) return;
  if (FTables) FTables->CloseTables();
  dbMain.Close();
}

QString TdmMain::NewId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString TdmMain::RunOpenDialog(QWidget* parent, const QString& startFolder) const {
  QFileDialog dialog(parent, dlgOpen.Title, startFolder);
  dialog.setNameFilter(dlgOpen.Filter);
  dialog.setDefaultSuffix(dlgOpen.DefaultSuffix);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}
