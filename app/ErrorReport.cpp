#include "app/ErrorReport.h"

#include "app/MessageBoxes.h"
#include "udb/common/udbCommon.h"

#include <QFileInfo>

#include <stdexcept>

namespace ErrorReport {

namespace {

int EngineCode(const std::exception& error) {
  const auto* engine = dynamic_cast<const udb::EUdbDatabaseError*>(&error);
  return engine ? engine->ErrorCode() : 0;
}

}  // namespace

bool IsLockConflict(const std::exception& error) {
  switch (EngineCode(error)) {
    case 0x2809:  // the requested lock could not be obtained (timed out)
    case 0x2B32:  // share violation
    case 0x2B33:  // lock violation
    case 0x2C04:  // not able to lock net file
      return true;
    default:
      return false;
  }
}

bool IsDamagedFile(const std::exception& error) {
  if (dynamic_cast<const udb::EUdbAssertion*>(&error)) return true;
  const int code = EngineCode(error);
  const int group = code >> 8;
  // 0x21 the file (not a database, a wrong master key), 0x23 corruption,
  // 0x24 input and output (short reads of a truncated file).
  if (group == 0x21 || group == 0x23 || group == 0x24) return true;
  switch (code) {
    case 0x2B64:  // not exact read/write
      return true;
    default:
      return false;
  }
}

QString Detail(const std::exception& error) { return QString::fromUtf8(error.what()); }

void Show(QWidget* parent, const QString& text, const std::exception& error) {
  ShowErrorDetail(parent, text, Detail(error));
}

QString OpenFailureText(const QString& fileName, const std::exception& error) {
  const QString name = QFileInfo(fileName).fileName();
  if (IsLockConflict(error))
    return QStringLiteral("\"%1\" could not be opened: another program is using it right now. "
                          "Try again in a moment.")
        .arg(name);
  if (IsDamagedFile(error))
    // A later version offers the backups kept beside the journal here.
    return QStringLiteral("\"%1\" could not be opened: it is not a Quillory journal, or it is damaged.").arg(name);
  return QStringLiteral("\"%1\" could not be opened.").arg(name);
}

}  // namespace ErrorReport
