#include "app/JournalSearch.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/richtext/RtfReader.h"
#include "base/DateTime.h"
#include "schema/JournalSchema.h"
#include "udb/tables/udbDataSet.h"

namespace JournalSearch {
namespace {

bool IsWordCodePoint(char32_t c) {
  return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The code point at `i` and its length in UTF-16 units.
char32_t CodePointAt(const QString& text, int i, int& units) {
  const QChar c = text.at(i);
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    units = 2;
    return QChar::surrogateToUcs4(c, text.at(i + 1));
  }
  units = 1;
  return c.unicode();
}

// The longest prefix of `word` whose UTF-8 form fits the index's word field.
QString CutToWordSize(const QString& word) {
  if (word.toUtf8().size() <= schema::SearchWordSize) return word;
  QString out;
  int bytes = 0;
  for (int i = 0; i < word.size();) {
    int units = 0;
    CodePointAt(word, i, units);
    const QString piece = word.mid(i, units);
    const int size = static_cast<int>(piece.toUtf8().size());
    if (bytes + size > schema::SearchWordSize) break;
    out += piece;
    bytes += size;
    i += units;
  }
  return out;
}

}  // namespace

QString Fold(const QString& word) {
  const QString decomposed = word.normalized(QString::NormalizationForm_KD);
  QString bare;
  bare.reserve(decomposed.size());
  for (int i = 0; i < decomposed.size();) {
    int units = 0;
    const char32_t c = CodePointAt(decomposed, i, units);
    if (QChar::category(c) != QChar::Mark_NonSpacing && QChar::category(c) != QChar::Mark_Enclosing)
      bare += decomposed.mid(i, units);
    i += units;
  }
  return CutToWordSize(bare.toCaseFolded().normalized(QString::NormalizationForm_C));
}

QList<TWordSpan> WordSpans(const QString& text) {
  QList<TWordSpan> spans;
  int i = 0;
  while (i < text.size()) {
    int units = 0;
    if (!IsWordCodePoint(CodePointAt(text, i, units))) {
      i += units;
      continue;
    }
    const int start = i;
    while (i < text.size() && IsWordCodePoint(CodePointAt(text, i, units))) i += units;
    TWordSpan span;
    span.Start = start;
    span.Length = i - start;
    span.Folded = Fold(text.mid(start, span.Length));
    // A run of combining marks alone folds to nothing.
    if (!span.Folded.isEmpty()) spans.append(span);
  }
  return spans;
}

QStringList DistinctWords(const QString& text) {
  QStringList words;
  for (const TWordSpan& span : WordSpans(text)) words.append(span.Folded);
  words.sort();
  words.removeDuplicates();
  return words;
}

bool TQuery::Matches(const QString& folded) const {
  for (int i = 0; i < Words.size(); ++i) {
    const bool prefix = LastIsPrefix && i == Words.size() - 1;
    if (prefix ? folded.startsWith(Words[i]) : folded == Words[i]) return true;
  }
  return false;
}

TQuery ParseQuery(const QString& text) {
  TQuery query;
  const QList<TWordSpan> spans = WordSpans(text);
  for (const TWordSpan& span : spans)
    if (!query.Words.contains(span.Folded)) query.Words.append(span.Folded);
  // The last word is still being typed when nothing follows it. Moving it
  // to the end keeps "prefix" meaning the last word after de-duplication.
  if (!spans.isEmpty() && spans.last().Start + spans.last().Length == text.size()) {
    query.Words.removeAll(spans.last().Folded);
    query.Words.append(spans.last().Folded);
    query.LastIsPrefix = true;
  }
  return query;
}

TContext ContextOf(const QString& plainText, const TQuery& query, int width) {
  TContext context;
  QList<TWordSpan> matched;
  for (const TWordSpan& span : WordSpans(plainText))
    if (query.Matches(span.Folded)) matched.append(span);
  int start = 0;
  if (!matched.isEmpty()) {
    context.MatchStart = matched.first().Start;
    context.MatchLength = matched.first().Length;
    // A third of the line before the first match, started on a word.
    start = std::max(0, context.MatchStart - width / 3);
    if (start > 0) {
      const int space = plainText.indexOf(QRegularExpression(QStringLiteral("\\s")), start);
      if (space >= 0 && space < context.MatchStart) start = space + 1;
    }
  } else {
    while (start < plainText.size() && plainText.at(start).isSpace()) ++start;
  }
  const int end = std::min<int>(plainText.size(), start + width);
  QString line = plainText.mid(start, end - start);
  for (QChar& c : line)
    if (c.isSpace()) c = QLatin1Char(' ');
  const int shift = start > 0 ? 1 : 0;
  context.Line = (start > 0 ? QStringLiteral("\u2026") : QString()) + line +
                 (end < plainText.size() ? QStringLiteral("\u2026") : QString());
  for (const TWordSpan& span : matched)
    if (span.Start >= start && span.Start + span.Length <= end)
      context.Highlights.append({span.Start - start + shift, span.Length});
  return context;
}

QString PlainTextOfRtf(const std::string& rtf) {
  if (rtf.empty()) return QString();
  QTextDocument document;
  TRtfReader::Read(QByteArray::fromStdString(rtf), &document);
  return document.toPlainText();
}

}  // namespace JournalSearch

// ---------------------------------------------------------------- the index

namespace {

using JournalSearch::TQuery;

// Day counts of the engine's date fields (day 0 = 30 December 1899).
int DayOf(const QDate& date) {
  base::TDateTime day = 0;
  if (!date.isValid() || !base::TryEncodeDate(date.year(), date.month(), date.day(), day)) return 0;
  return static_cast<int>(std::lround(day));
}

QDate DateOfDay(int day) {
  try {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(day, y, m, d);
    return QDate(y, m, d);
  } catch (const std::exception&) {
    return QDate();
  }
}

base::TVariant DayValue(int day) { return base::TVariant::FromDateTime(static_cast<double>(day)); }

// A posting list is stored as text: the first day count, then the
// differences to the next ones ("45123 1 1 3 ..."), so that a word found
// on most days costs about two bytes a day.
std::set<int> ParseDays(const std::string& text) {
  std::set<int> days;
  const char* p = text.c_str();
  long day = 0;
  bool first = true;
  while (*p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    day = first ? v : day + v;
    first = false;
    days.insert(static_cast<int>(day));
    p = end;
  }
  return days;
}

std::string DaysText(const std::set<int>& days) {
  std::string out;
  int previous = 0;
  for (int d : days) {
    if (out.empty())
      out = std::to_string(d);
    else
      out += ' ' + std::to_string(d - previous);
    previous = d;
  }
  return out;
}

QStringList ParseWords(const std::string& text) {
  return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void Stamp(udb::TUdbTable& table, bool isNew) {
  const base::TDateTime now = base::Now();
  if (isNew) table.FieldByName("DateEntered")->SetAsDateTime(std::floor(now));
  table.FieldByName("Version")->SetAsDateTime(now);
}

void DeleteAll(udb::TUdbTable& table) {
  table.First();
  while (!table.IsEmpty()) table.Delete();
}

}  // namespace

TJournalSearchIndex::TJournalSearchIndex(udb::TUdbDataBase& dataBase) : FDataBase(dataBase) {}

TJournalSearchIndex::~TJournalSearchIndex() {
  for (auto* table : {FWords.get(), FEntries.get(), FJournals.get()})
    if (table) {
      try {
        table->Close();
      } catch (...) {
        // Closing releases handles only.
      }
    }
}

void TJournalSearchIndex::OpenTables() {
  if (FWords) return;
  auto open = [&](const char* name, const char* index) {
    auto table = std::make_unique<udb::TUdbTable>();
    table->SetDataBase(&FDataBase);
    table->SetTableName(name);
    table->SetIndexName(index);
    table->Open();
    return table;
  };
  FJournals = open("journals", "JournalDate");
  FEntries = open("search_entries", "JournalDate");
  FWords = open("search_words", "Word");
}

std::set<int> TJournalSearchIndex::DatesOfWord(const QString& word) {
  if (!FWords->FindKey({base::TVariant(word.toStdString())})) return {};
  return ParseDays(FWords->FieldByName("Dates")->AsString());
}

std::set<int> TJournalSearchIndex::DatesOfPrefix(const QString& prefix) {
  std::set<int> days;
  const std::string key = prefix.toStdString();
  FWords->FindNearest({base::TVariant(key)});
  for (; !FWords->Eof(); FWords->Next()) {
    const std::string word = FWords->FieldByName("Word")->AsString();
    if (word.compare(0, key.size(), key) != 0) break;
    const std::set<int> more = ParseDays(FWords->FieldByName("Dates")->AsString());
    days.insert(more.begin(), more.end());
  }
  return days;
}

void TJournalSearchIndex::AddDate(const QString& word, int day) {
  if (FWords->FindKey({base::TVariant(word.toStdString())})) {
    std::set<int> days = ParseDays(FWords->FieldByName("Dates")->AsString());
    if (!days.insert(day).second) return;
    FWords->Edit();
    FWords->FieldByName("Dates")->SetAsString(DaysText(days));
    Stamp(*FWords, false);
    FWords->Post();
    return;
  }
  FWords->Append();
  FWords->FieldByName("Word")->SetAsString(word.toStdString());
  FWords->FieldByName("Dates")->SetAsString(std::to_string(day));
  Stamp(*FWords, true);
  FWords->Post();
}

void TJournalSearchIndex::RemoveDate(const QString& word, int day) {
  if (!FWords->FindKey({base::TVariant(word.toStdString())})) return;
  std::set<int> days = ParseDays(FWords->FieldByName("Dates")->AsString());
  if (days.erase(day) == 0) return;
  if (days.empty()) {
    FWords->Delete();
    return;
  }
  FWords->Edit();
  FWords->FieldByName("Dates")->SetAsString(DaysText(days));
  Stamp(*FWords, false);
  FWords->Post();
}

void TJournalSearchIndex::WriteEntryRecord(int day, double version, const QStringList& words) {
  const bool exists = FEntries->FindKey({DayValue(day)});
  if (exists)
    FEntries->Edit();
  else
    FEntries->Append();
  FEntries->FieldByName("JournalDate")->SetAsDateTime(day);
  FEntries->FieldByName("EntryVersion")->SetAsDateTime(version);
  FEntries->FieldByName("IndexFormat")->SetAsInteger(IndexFormat);
  FEntries->FieldByName("Words")->SetAsString(words.join(QLatin1Char('\n')).toStdString());
  Stamp(*FEntries, !exists);
  FEntries->Post();
}

void TJournalSearchIndex::IndexEntry(const QDate& date, const QString& plainText, double version) {
  if (!date.isValid()) return;
  OpenTables();
  const int day = DayOf(date);
  const QStringList words = JournalSearch::DistinctWords(plainText);
  QStringList old;
  if (FEntries->FindKey({DayValue(day)})) old = ParseWords(FEntries->FieldByName("Words")->AsString());
  for (const QString& w : old)
    if (!std::binary_search(words.begin(), words.end(), w)) RemoveDate(w, day);
  for (const QString& w : words)
    if (!old.contains(w)) AddDate(w, day);
  // An emptied entry keeps its record (with no words): the journal keeps
  // its record too, and the index must not take it for a stale entry.
  WriteEntryRecord(day, version, words);
}

void TJournalSearchIndex::RemoveEntry(const QDate& date) {
  if (!date.isValid()) return;
  OpenTables();
  const int day = DayOf(date);
  if (!FEntries->FindKey({DayValue(day)})) return;
  const QStringList old = ParseWords(FEntries->FieldByName("Words")->AsString());
  FEntries->Delete();
  for (const QString& w : old) RemoveDate(w, day);
}

void TJournalSearchIndex::StaleDays(std::map<int, double>& journal, std::set<int>& changed,
                                    std::set<int>& gone) {
  OpenTables();
  // Per entry day, the newest journal record's Version.
  for (FJournals->First(); !FJournals->Eof(); FJournals->Next()) {
    const int day = static_cast<int>(std::lround(FJournals->FieldByName("JournalDate")->AsDateTime()));
    double& version = journal[day];
    version = std::max(version, FJournals->FieldByName("Version")->AsDateTime());
  }
  std::set<int> indexed;
  for (FEntries->First(); !FEntries->Eof(); FEntries->Next()) {
    const int day = static_cast<int>(std::lround(FEntries->FieldByName("JournalDate")->AsDateTime()));
    indexed.insert(day);
    auto it = journal.find(day);
    if (it == journal.end())
      gone.insert(day);
    else if (it->second != FEntries->FieldByName("EntryVersion")->AsDateTime() ||
             FEntries->FieldByName("IndexFormat")->AsInteger() != IndexFormat)
      changed.insert(day);
  }
  for (const auto& entry : journal)
    if (!indexed.count(entry.first)) changed.insert(entry.first);
}

int TJournalSearchIndex::StaleCount() {
  std::map<int, double> journal;
  std::set<int> changed, gone;
  StaleDays(journal, changed, gone);
  return static_cast<int>(changed.size() + gone.size());
}

void TJournalSearchIndex::Refresh(const std::function<void(int, int)>& progress) {
  std::map<int, double> journal;
  std::set<int> changed, gone;
  StaleDays(journal, changed, gone);
  if (changed.size() + gone.size() > static_cast<std::size_t>(RebuildThreshold)) {
    Rebuild(progress);
    return;
  }
  for (int day : gone) RemoveEntry(DateOfDay(day));
  for (int day : changed) IndexEntry(DateOfDay(day), EntryText(DateOfDay(day)), journal[day]);
  FRefreshed = true;
  FMarkedStale = false;
}

void TJournalSearchIndex::EnsureCurrent(const std::function<void(int, int)>& progress) {
  if (FRefreshed && !FMarkedStale) return;
  Refresh(progress);
}

void TJournalSearchIndex::Rebuild(const std::function<void(int, int)>& progress) {
  OpenTables();
  struct TDay {
    double Version = 0;
    QString Text;
  };
  std::map<int, TDay> days;
  const int records = std::max(1, FJournals->RecordCount());
  const int total = records * 2;
  int done = 0;
  for (FJournals->First(); !FJournals->Eof(); FJournals->Next()) {
    const int day = static_cast<int>(std::lround(FJournals->FieldByName("JournalDate")->AsDateTime()));
    TDay& d = days[day];
    d.Version = std::max(d.Version, FJournals->FieldByName("Version")->AsDateTime());
    const QString text = JournalSearch::PlainTextOfRtf(FJournals->FieldByName("Text")->AsString());
    d.Text = d.Text.isEmpty() ? text : d.Text + QLatin1Char('\n') + text;
    if (progress && ++done % 16 == 0) progress(std::min(done, records), total);
  }
  std::map<QString, std::set<int>> postings;
  std::map<int, QStringList> dayWords;
  for (const auto& [day, d] : days) {
    QStringList words = JournalSearch::DistinctWords(d.Text);
    for (const QString& w : words) postings[w].insert(day);
    dayWords[day] = std::move(words);
  }
  DeleteAll(*FWords);
  DeleteAll(*FEntries);
  const std::size_t steps = postings.size() + days.size();
  std::size_t step = 0;
  auto report = [&] {
    if (progress && ++step % 256 == 0)
      progress(records + static_cast<int>(static_cast<double>(step) / steps * records), total);
  };
  for (const auto& [word, list] : postings) {
    FWords->Append();
    FWords->FieldByName("Word")->SetAsString(word.toStdString());
    FWords->FieldByName("Dates")->SetAsString(DaysText(list));
    Stamp(*FWords, true);
    FWords->Post();
    report();
  }
  for (const auto& [day, d] : days) {
    FEntries->Append();
    FEntries->FieldByName("JournalDate")->SetAsDateTime(day);
    FEntries->FieldByName("EntryVersion")->SetAsDateTime(d.Version);
    FEntries->FieldByName("IndexFormat")->SetAsInteger(IndexFormat);
    FEntries->FieldByName("Words")->SetAsString(dayWords[day].join(QLatin1Char('\n')).toStdString());
    Stamp(*FEntries, true);
    FEntries->Post();
    report();
  }
  if (progress) progress(total, total);
  FRefreshed = true;
  FMarkedStale = false;
}

QList<QDate> TJournalSearchIndex::FindDates(const QString& query) {
  return FindDates(JournalSearch::ParseQuery(query));
}

QList<QDate> TJournalSearchIndex::FindDates(const TQuery& query) {
  if (query.Empty()) return {};
  OpenTables();
  std::set<int> result;
  for (int i = 0; i < query.Words.size(); ++i) {
    const bool prefix = query.LastIsPrefix && i == query.Words.size() - 1;
    std::set<int> days = prefix ? DatesOfPrefix(query.Words[i]) : DatesOfWord(query.Words[i]);
    if (i == 0) {
      result = std::move(days);
    } else {
      std::set<int> both;
      std::set_intersection(result.begin(), result.end(), days.begin(), days.end(),
                            std::inserter(both, both.begin()));
      result = std::move(both);
    }
    if (result.empty()) return {};
  }
  QList<QDate> dates;
  for (auto it = result.rbegin(); it != result.rend(); ++it) dates.append(DateOfDay(*it));
  return dates;
}

QString TJournalSearchIndex::EntryText(const QDate& date) {
  OpenTables();
  const int day = DayOf(date);
  QString text;
  FJournals->FindNearest({DayValue(day)});
  for (; !FJournals->Eof(); FJournals->Next()) {
    if (std::lround(FJournals->FieldByName("JournalDate")->AsDateTime()) != day) break;
    const QString part = JournalSearch::PlainTextOfRtf(FJournals->FieldByName("Text")->AsString());
    text = text.isEmpty() ? part : text + QLatin1Char('\n') + part;
  }
  return text;
}

QList<TJournalSearchHit> TJournalSearchIndex::Search(const QString& query, int limit) {
  const TQuery parsed = JournalSearch::ParseQuery(query);
  QList<TJournalSearchHit> hits;
  for (const QDate& date : FindDates(parsed)) {
    if (hits.size() >= limit) break;
    TJournalSearchHit hit;
    hit.Date = date;
    hit.Context = JournalSearch::ContextOf(EntryText(date), parsed);
    hits.append(hit);
  }
  return hits;
}
