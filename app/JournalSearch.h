#pragma once
// Full-text search over the journal entries, answered from an index kept in
// the journal file itself (table "search_entries", encrypted like every
// journal table; "search_words" held the first index format's per-word
// records and stays empty).
//
// Words: runs of letters, digits and combining marks. A word is compared in
// its folded form: compatibility decomposition, combining marks removed,
// case folded, recomposed ("Café" and "CAFE" both become "cafe", "ÉTÉ"
// becomes "ete"). A query matches an entry that holds every query word;
// the last query word also matches as the start of a longer word unless the
// query ends with a space (so results come while it is being typed).
//
// The index keeps one record per block of BlockDays consecutive days,
// holding for each entry day of the block the journal record's Version it
// was made from, the entry's distinct folded words and its plain text (for
// the lines of context). Queries are answered from those records held in
// memory (per word the sorted entry days), read once and read again only
// when another connection changed the index table; saving an entry
// rewrites its block's record alone, and a rebuild posts a record per
// block, not per day or word. Entries saved through TdmUser keep the
// index current (IndexEntry / RemoveEntry from the journals hooks); entries
// written by a build without the index, or by a tool that went around it,
// are found by StaleCount and indexed again by Refresh (all entries at
// once, with progress, when many are stale or the index was made by
// another index format).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace udb {
class TUdbDataBase;
class TUdbTable;
}  // namespace udb

namespace JournalSearch {

// The folded form of `word` (see the file comment), cut to the index's word
// size on a whole character.
QString Fold(const QString& word);

// A word of a text: where it starts, how long it is (in UTF-16 units of the
// text), and its folded form.
struct TWordSpan {
  int Start = 0;
  int Length = 0;
  QString Folded;
};
QList<TWordSpan> WordSpans(const QString& text);
// The distinct folded words of `text`, sorted.
QStringList DistinctWords(const QString& text);

struct TQuery {
  QStringList Words;         // folded, in typed order, distinct
  bool LastIsPrefix = false;  // the last word was still being typed
  bool Empty() const { return Words.isEmpty(); }
  // Whether `folded` is one of the query's words (or starts with the last
  // one when that is a prefix).
  bool Matches(const QString& folded) const;
};
TQuery ParseQuery(const QString& text);

// A line of context around the first matched word of `plainText`, with the
// matched words' places in that line, and the first match's place in the
// text (Start -1 when no word of the text matches).
struct TContext {
  QString Line;
  QList<QPair<int, int>> Highlights;  // (start, length) in Line
  int MatchStart = -1;
  int MatchLength = 0;
};
TContext ContextOf(const QString& plainText, const TQuery& query, int width = 90);

// An entry's rich text (as the editor stores it) as plain text.
QString PlainTextOfRtf(const std::string& rtf);

// An entry day as the index holds it: the journal record's Version it was
// indexed from, its distinct folded words (UTF-8, sorted by bytes) and its
// plain text (UTF-8).
struct TIndexedDay {
  double Version = 0;
  std::vector<std::string> Words;
  std::string Text;
  bool operator==(const TIndexedDay&) const = default;
};

}  // namespace JournalSearch

struct TJournalSearchHit {
  QDate Date;
  JournalSearch::TContext Context;
};

class TJournalSearchIndex {
public:
  // The index format; an entry indexed under another format is stale.
  // 1: a record per word with its days and a record per day with its words
  // (a save posted a record per changed word); 2: a record per block of
  // days with each day's words and plain text.
  static constexpr int IndexFormat = 2;
  // Days per record of the index (the record's JournalDate is the first
  // day of its block; blocks start at day counts divisible by BlockDays).
  static constexpr int BlockDays = 16;
  // Beyond this many stale entries Refresh rebuilds the whole index.
  static constexpr int RebuildThreshold = 24;

  // REQUIRES: `dataBase` is connected to a journal file holding the index
  // tables (the current template, or an upgraded file).
  explicit TJournalSearchIndex(udb::TUdbDataBase& dataBase);
  ~TJournalSearchIndex();
  TJournalSearchIndex(const TJournalSearchIndex&) = delete;
  TJournalSearchIndex& operator=(const TJournalSearchIndex&) = delete;

  // --- maintenance
  // The entry of `date` now holds `plainText`, stored with journal record
  // Version `version`: its words replace the ones indexed for the date. An
  // empty text removes the date from the index.
  void IndexEntry(const QDate& date, const QString& plainText, double version);
  // The entry of `date` is gone.
  void RemoveEntry(const QDate& date);
  // Notes that an update of the index failed (the entry itself was saved):
  // the next EnsureCurrent brings the index up to date again.
  void MarkStale() { FMarkedStale = true; }
  bool MarkedStale() const { return FMarkedStale; }
  // Refresh once per index object, and again after MarkStale.
  void EnsureCurrent(const std::function<void(int, int)>& progress = {});

  // Entry days whose index is missing, out of date, of another format, or
  // left over from a deleted entry.
  int StaleCount();
  // Brings the index up to date (see the file comment). `progress` (done,
  // total) is called now and then while a whole rebuild runs.
  void Refresh(const std::function<void(int, int)>& progress = {});
  // Empties the index and makes it again from every entry.
  void Rebuild(const std::function<void(int, int)>& progress = {});

  // --- queries
  // The days whose entries match `query`, newest first.
  QList<QDate> FindDates(const QString& query);
  QList<QDate> FindDates(const JournalSearch::TQuery& query);
  // FindDates with a line of context for each of the first `limit` days
  // (read from those entries only).
  QList<TJournalSearchHit> Search(const QString& query, int limit = 200);
  // The plain text of the entry of `date` ("" without one).
  QString EntryText(const QDate& date);

private:
  // The index in memory: per folded word (UTF-8) its entry days, ascending;
  // per indexed day the journal Version it was indexed from, its words and
  // plain text; the index table's change counter they were read at; whether
  // a record of another index format (or a damaged one) was met.
  using TDayEntry = JournalSearch::TIndexedDay;
  struct TMemory {
    bool Loaded = false;
    bool OtherFormat = false;
    std::uint32_t Counter = 0;
    std::map<std::string, std::vector<int>> Postings;
    std::map<int, TDayEntry> Days;
  };

  void OpenTables();
  // Per entry day the newest journal record's Version; the days whose index
  // is missing, out of date or of another format; the indexed days without
  // an entry. True when the index holds records of another format.
  bool StaleDays(std::map<int, double>& journal, std::set<int>& changed, std::set<int>& gone);
  // The index in memory, read again when another connection changed it.
  const TMemory& Memory();
  void ReadMemory();
  std::uint32_t EntriesCounter();
  void SetDay(int day, TDayEntry entry);
  void DropDay(int day);
  // Writes (or with nullptr removes) the day in its block's record.
  // REQUIRES: a write bracket on the entries table is held.
  void WriteDay(int day, const TDayEntry* entry);

  udb::TUdbDataBase& FDataBase;
  std::unique_ptr<udb::TUdbTable> FWords, FEntries, FJournals;
  TMemory FMemory;
  bool FMarkedStale = false;
  bool FRefreshed = false;
};
