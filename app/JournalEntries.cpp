/*
 * Reads a journal file through the engine without the open workspace. TReadOnlyTable opens the
 * database read-only with the master key, then one table, optionally set to an index, and closes
 * both when it goes out of scope. Read walks the "journals" table, turns each stored day count
 * into a date, keeps rows inside the range that have text, and sorts them by date. OwnerPassword
 * reads the first row of "users".
 */
#include "app/JournalEntries.h"

#include <algorithm>
#include <cmath>

#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace JournalEntries {

namespace {

// A read-only connection with one table open; closes both on the way out.
struct TReadOnlyTable {
  udb::TUdbDataBase DataBase;
  udb::TUdbTable Table;

  TReadOnlyTable(const QString& path, const QString& masterKey, const char* tableName,
                 const char* indexName = nullptr) {
    DataBase.SetDataBaseName(path.toStdString());
    DataBase.SetReadOnly(true);
    DataBase.SetMasterKey(masterKey.toStdString());
    DataBase.Open();
    Table.SetDataBase(&DataBase);
    Table.SetTableName(tableName);
    Table.SetReadOnly(true);
    if (indexName) Table.SetIndexName(indexName);
    Table.Open();
  }
  // Close errors are swallowed: if a read has already thrown, a second exception leaving this
  // destructor during unwinding would end the program.
  ~TReadOnlyTable() {
    try {
      // The table is closed before the database it was opened on.
      Table.Close();
    } catch (...) {
    }
    try {
      DataBase.Close();
    } catch (...) {
    }
  }
};

}  // namespace

QDate DateOfDayCount(double dayCount) {
  // floor drops any time of day, so a fraction stays on its own date: 2.5 gives 30 December 1899 +
  // 2 days = 1 January 1900.
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dayCount)));
}

QList<TJournalEntry> Read(const QString& journalPath, const QString& masterKey, const QDate& from,
                          const QDate& to) {
  TReadOnlyTable t(journalPath, masterKey, "journals", "JournalDate");
  udb::TField* date = t.Table.FieldByName("JournalDate");
  udb::TField* text = t.Table.FieldByName("Text");
  QList<TJournalEntry> entries;
  for (t.Table.First(); !t.Table.Eof(); t.Table.Next()) {
    // Rows without a date are skipped, since no date could be given to them.
    if (date->IsNull()) continue;
    TJournalEntry entry;
    entry.Date = DateOfDayCount(date->AsDateTime());
    // The range is checked after the conversion; an invalid bound leaves that side open.
    if (from.isValid() && entry.Date < from) continue;
    if (to.isValid() && entry.Date > to) continue;
    const base::TBytes bytes = text->AsBytes();
    // Rows with empty text are dropped before any copy is made.
    if (bytes.empty()) continue;
    entry.Rtf = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    entries.append(entry);
  }
  // stable_sort keeps rows that share a date in the order the table returned them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TJournalEntry& a, const TJournalEntry& b) { return a.Date < b.Date; });
  return entries;
}

QString OwnerPassword(const QString& journalPath, const QString& masterKey) {
  TReadOnlyTable t(journalPath, masterKey, "users");
  t.Table.First();
  // With no user row the result is empty, which callers read as "no password".
  if (t.Table.Eof()) return {};
  return QString::fromStdString(t.Table.FieldByName("Password")->AsString());
}

}  // namespace JournalEntries
