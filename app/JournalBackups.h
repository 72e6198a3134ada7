#pragma once
// Backups of journal files: consistent copies taken by the engine under its
// read locks (UdbBackupDatabase), kept per journal in the user's data folder
//
//   <user data folder>/backups/<journal base name>/<journal base name>-yyyyMMdd-HHmmss.qy
//
// the newest `keep` of them (older ones are removed after each new backup),
// and a restore that puts a backup in the journal's place after copying the
// current file aside. Each copy is private to its owner (0600).
#include <QDateTime>
#include <QList>
#include <QString>

namespace JournalBackups {

constexpr int DefaultKeep = 10;

struct TBackup {
  QString Path;
  QDateTime Taken;  // local time, from the file name
};

// The folder of `journalPath`'s backups under `backupsRoot` (ends with "/").
QString FolderFor(const QString& journalPath, const QString& backupsRoot);
// The user's data folder + "backups/".
QString DefaultRoot();

// The backup's file name for a copy taken at `when`.
QString FileNameFor(const QString& journalPath, const QDateTime& when);

// Takes a backup of `journalPath` into `folder` (created 0700 when missing),
// named for `when`; a second backup within the same second gets a "-2", "-3"
// ... suffix rather than replacing the first. Then removes all but the newest
// `keep` backups of the journal in the folder (keep < 1 keeps all). Returns
// the copy's path; throws the engine's exception (or std::runtime_error for
// the folder) on failure, with nothing left behind.
QString Take(const QString& journalPath, const QString& folder, int keep, const QDateTime& when);

// The backups of `journalPath` in `folder`, newest first.
QList<TBackup> List(const QString& journalPath, const QString& folder);

// Removes all but the newest `keep` backups; returns how many were removed.
int Rotate(const QString& journalPath, const QString& folder, int keep);

// Puts `backupPath` in the place of `journalPath`, which must not be open:
// the current file is first copied aside (returned; beside the journal as
// "<name>-before-restore-yyyyMMdd-HHmmss.qy"), then the backup is copied over
// the journal through a temporary file, so a failure leaves the journal as it
// was. Throws on failure.
QString Restore(const QString& journalPath, const QString& backupPath, const QDateTime& when);

// The number of backups to keep: ini [Backup] Keep in `iniFilePath`, else DefaultKeep.
int KeepSetting(const QString& iniFilePath);

}  // namespace JournalBackups
