#pragma once
// Reading a journal file outside the open workspace: the entries of a range
// of days and the owner's stored password, straight from the file's
// "journals" and "users" tables. Used by the export and by quillory-cli.
//
// The file is opened shared and read-only, so it may stay open in the
// program at the same time; the engine's table locks keep the reads
// consistent with a program that is saving.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

struct TJournalEntry {
  QDate Date;
  QByteArray Rtf;  // the entry as the editor stores it
};

namespace JournalEntries {

// The entries from `from` to `to` (both inclusive; an invalid date leaves
// that side open), oldest first. Entries without text are left out. Engine
// failures (missing file, wrong master key) propagate as the engine's
// exception.
QList<TJournalEntry> Read(const QString& journalPath, const QString& masterKey, const QDate& from = {},
                          const QDate& to = {});

// The owner's stored password (a hash string, or empty for none).
QString OwnerPassword(const QString& journalPath, const QString& masterKey);

// Day counts of the engine's date fields (day 0 = 30 December 1899).
QDate DateOfDayCount(double dayCount);

}  // namespace JournalEntries
