/*
 * Keeps timestamped copies of a journal in a folder for that journal, and restores them. Take
 * copies the journal through the engine's backup under a stamped name, then calls Rotate. Rotate
 * relies on List, which only recognises names matching that pattern and sorts them newest first.
 * Restore copies the current journal aside before copying the backup over it.
 */
#include "app/JournalBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

#include "udb/database/udbBackup.h"

namespace JournalBackups {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString BaseName(const QString& journalPath) { return QFileInfo(journalPath).completeBaseName(); }

QString Suffix(const QString& journalPath) {
  const QString s = QFileInfo(journalPath).suffix();
  return s.isEmpty() ? QStringLiteral("qy") : s;
}

// "<base>-yyyyMMdd-HHmmss[-N].<suffix>"
QRegularExpression NamePattern(const QString& journalPath) {
  // The base name and suffix are escaped, so a name like "a.b" matches only literally. Capture 1
  // is the stamp and capture 2 is the optional sequence number.
  return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.%2$")
                                .arg(QRegularExpression::escape(BaseName(journalPath)),
                                     QRegularExpression::escape(Suffix(journalPath))));
}

void MakePrivateFolder(const QString& folder) {
  QDir dir;
  if (!dir.mkpath(folder)) throw std::runtime_error("cannot create the folder " + folder.toStdString());
  // Once the folder exists, it is restricted to reading, writing and searching by its owner.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

QString FolderFor(const QString& journalPath, const QString& backupsRoot) {
  QString root = backupsRoot;
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  return root + BaseName(journalPath) + QLatin1Char('/');
}

QString DefaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups/");
}

QString FileNameFor(const QString& journalPath, const QDateTime& when) {
  return BaseName(journalPath) + QLatin1Char('-') + when.toString(kStampFormat) + QLatin1Char('.') +
         Suffix(journalPath);
}

QString Take(const QString& journalPath, const QString& folder, int keep, const QDateTime& when) {
  MakePrivateFolder(folder);
  QString target = QDir(folder).filePath(FileNameFor(journalPath, when));
  // A second copy taken in the same second gets -2 before the extension, a third gets -3, and so
  // on until the name is free.
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = QDir(folder).filePath(BaseName(journalPath) + QLatin1Char('-') + when.toString(kStampFormat) +
                                   QStringLiteral("-%1.").arg(n) + Suffix(journalPath));
  udb::UdbBackupDatabase(journalPath.toStdString(), target.toStdString());
  // Rotation runs only after the new copy exists, so the copy just taken counts toward keep.
  Rotate(journalPath, folder, keep);
  return target;
}

QList<TBackup> List(const QString& journalPath, const QString& folder) {
  const QRegularExpression pattern = NamePattern(journalPath);
  struct TFound {
    TBackup Backup;
    int Sequence;
  };
  QList<TFound> found;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
    const QRegularExpressionMatch m = pattern.match(info.fileName());
    if (!m.hasMatch()) continue;
    const QDateTime taken = QDateTime::fromString(m.captured(1), kStampFormat);
    if (!taken.isValid()) continue;
    // A name without a sequence counts as 1, so it sorts after its -2 and -3 siblings from the
    // same second.
    found.append({{info.filePath(), taken}, m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
  }
  std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
    if (a.Backup.Taken != b.Backup.Taken) return a.Backup.Taken > b.Backup.Taken;
    return a.Sequence > b.Sequence;
  });
  QList<TBackup> out;
  for (const TFound& f : found) out.append(f.Backup);
  return out;
}

int Rotate(const QString& journalPath, const QString& folder, int keep) {
  if (keep < 1) return 0;
  const QList<TBackup> backups = List(journalPath, folder);
  int removed = 0;
  // With keep 3 and five backups, indexes 3 and 4 (the oldest) are deleted. A removal that fails
  // is not counted.
  for (qsizetype i = keep; i < backups.size(); ++i)
    if (QFile::remove(backups[i].Path)) ++removed;
  return removed;
}

QString Restore(const QString& journalPath, const QString& backupPath, const QDateTime& when) {
  const QFileInfo journal(journalPath);
  const QString aside = journal.dir().filePath(BaseName(journalPath) + QStringLiteral("-before-restore-") +
                                               when.toString(kStampFormat) + QLatin1Char('.') + Suffix(journalPath));
  // When the journal does not exist, nothing is set aside and an empty string is returned.
  const bool existed = journal.exists();
  if (existed) udb::UdbBackupDatabase(journalPath.toStdString(), aside.toStdString());
  // The engine copies through a temporary file and renames it over the
  // journal: the journal is either the old file or the whole backup.
  udb::UdbBackupDatabase(backupPath.toStdString(), journalPath.toStdString());
  return existed ? aside : QString();
}

int KeepSetting(const QString& iniFilePath) {
  if (iniFilePath.isEmpty()) return DefaultKeep;
  QSettings ini(iniFilePath, QSettings::IniFormat);
  bool ok = false;
  const int keep = ini.value(QStringLiteral("Backup/Keep"), DefaultKeep).toInt(&ok);
  // A missing or non-numeric Backup/Keep value, or one below 1, falls back to DefaultKeep.
  return ok && keep >= 1 ? keep : DefaultKeep;
}

}  // namespace JournalBackups
