/*
 * Picks the journal master key from a non-empty environment variable, else from a non-empty ini
 * value, else from the built-in default. An empty variable or ini value counts as unset, and an
 * empty ini path skips the file.
 */
#include "app/AppSettings.h"

#include <QSettings>

#include "app/AppPaths.h"
#include "schema/JournalMasterKey.h"

namespace AppSettings {

QString JournalMasterKey(const QString& iniFilePath) {
  const QByteArray env = qgetenv(schema::MasterKeyEnvironmentVariable);
  if (!env.isEmpty()) return QString::fromUtf8(env);
  if (!iniFilePath.isEmpty()) {
    QSettings ini(iniFilePath, QSettings::IniFormat);
    const QString fromIni = ini.value(QStringLiteral("Database/MasterKey")).toString();
    if (!fromIni.isEmpty()) return fromIni;
  }
  return QString::fromStdString(schema::DefaultJournalMasterKey());
}

QString JournalMasterKey() { return JournalMasterKey(AppPaths::IniFilePath()); }

}  // namespace AppSettings
