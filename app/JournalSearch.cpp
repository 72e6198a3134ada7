#include "app/JournalSearch.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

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
  // ASCII characters have no decomposition and are no marks, and fold to
  // lower case: the common word skips both normalizations.
  bool ascii = word.size() <= schema::SearchWordSize;
  for (int i = 0; ascii && i < word.size(); ++i) ascii = word.at(i).unicode() < 0x80;
  if (ascii) {
    QString lower = word;
    for (QChar& c : lower)
      if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
  }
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
      static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
      const int space = plainText.indexOf(whiteSpace, start);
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

int BlockOf(int day) {
  const int block = TJournalSearchIndex::BlockDays;
  return day - ((day % block) + block) % block;
}

// The "Words" memo of a block's record (compressed, below): per entry day
// of the block, in day order, a line "<day> <version> <words bytes> <text
// bytes>" and then those bytes: the distinct folded words, one a line, and
// the plain text (UTF-8). The lengths let the text hold any character.
std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += '\n';
    out += w;
  }
  return out;
}

template <class TNumber>
void AppendNumber(std::string& out, TNumber value) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendBlockDay(std::string& memo, int day, double version,
                    const std::vector<std::string>& words, const std::string& text) {
  const std::string joined = JoinWords(words);
  AppendNumber(memo, day);
  memo += ' ';
  AppendNumber(memo, version);  // shortest form that reads back exactly
  memo += ' ';
  AppendNumber(memo, joined.size());
  memo += ' ';
  AppendNumber(memo, text.size());
  memo += '\n';
  memo += joined;
  memo += text;
}

template <class TNumber>
bool ReadNumber(const char*& p, const char* end, TNumber& value, char after) {
  const auto result = std::from_chars(p, end, value);
  if (result.ec != std::errc() || result.ptr == end || *result.ptr != after) return false;
  p = result.ptr + 1;
  return true;
}

// A block's memo is stored compressed (zlib, as qCompress makes it: the
// plain size in four bytes, big-endian, then the stream): the index is read
// whole when a journal is first searched, and reading it is mostly
// decrypting its pages.
std::string Compressed(const std::string& plain) {
  // The fastest level: a rebuild packs every entry, and the higher levels
  // save little on these texts.
  const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(plain.data()),
                                      static_cast<qsizetype>(plain.size()), 1);
  return std::string(packed.constData(), static_cast<std::size_t>(packed.size()));
}

// False for anything qCompress did not make (a damaged record).
bool Uncompressed(const std::string& packed, std::string& plain) {
  plain.clear();
  if (packed.size() < 5) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(packed.data());
  const std::size_t size = std::size_t(bytes[0]) << 24 | std::size_t(bytes[1]) << 16 |
                           std::size_t(bytes[2]) << 8 | bytes[3];
  // zlib packs at most about 1032:1; a larger claim is not a stream of ours.
  if (size == 0 || size / 1032 > packed.size()) return false;
  const QByteArray out = qUncompress(bytes, static_cast<qsizetype>(packed.size()));
  if (static_cast<std::size_t>(out.size()) != size) return false;
  plain.assign(out.constData(), size);
  return true;
}

// The days of a block's memo; false when it is not one (damaged).
bool ParseBlock(const std::string& packed, std::map<int, JournalSearch::TIndexedDay>& days) {
  days.clear();
  std::string memo;
  if (!Uncompressed(packed, memo)) return false;
  const char* p = memo.data();
  const char* end = p + memo.size();
  while (p < end) {
    int day = 0;
    double version = 0;
    std::size_t wordBytes = 0, textBytes = 0;
    if (!ReadNumber(p, end, day, ' ') || !ReadNumber(p, end, version, ' ') ||
        !ReadNumber(p, end, wordBytes, ' ') || !ReadNumber(p, end, textBytes, '\n'))
      return false;
    if (wordBytes > static_cast<std::size_t>(end - p) ||
        textBytes > static_cast<std::size_t>(end - p) - wordBytes)
      return false;
    JournalSearch::TIndexedDay& entry = days[day];
    entry.Version = version;
    const char* wordsEnd = p + wordBytes;
    while (p < wordsEnd) {
      const char* stop = std::find(p, wordsEnd, '\n');
      if (stop > p) entry.Words.emplace_back(p, stop);
      p = stop == wordsEnd ? stop : stop + 1;
    }
    // Written sorted and distinct; anything else is put in order.
    if (std::adjacent_find(entry.Words.begin(), entry.Words.end(), std::greater_equal<>()) !=
        entry.Words.end()) {
      std::sort(entry.Words.begin(), entry.Words.end());
      entry.Words.erase(std::unique(entry.Words.begin(), entry.Words.end()), entry.Words.end());
    }
    entry.Text.assign(p, textBytes);
    p += textBytes;
  }
  return true;
}

std::string BlockMemo(const std::map<int, JournalSearch::TIndexedDay>& days) {
  std::string memo;
  for (const auto& [day, entry] : days)
    AppendBlockDay(memo, day, entry.Version, entry.Words, entry.Text);
  return Compressed(memo);
}

std::vector<std::string> Utf8Words(const QStringList& words) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(words.size()));
  for (const QString& w : words) out.push_back(w.toStdString());
  // Sorted by bytes (the QStringList was sorted by UTF-16 units).
  std::sort(out.begin(), out.end());
  return out;
}

void Stamp(udb::TUdbTable& table, bool isNew) {
  const base::TDateTime now = base::Now();
  if (isNew) table.FieldByName("DateEntered")->SetAsDateTime(std::floor(now));
  table.FieldByName("Version")->SetAsDateTime(now);
}

// `deleted` is called after each record.
void DeleteAll(udb::TUdbTable& table, const std::function<void()>& deleted = {}) {
  table.First();
  while (!table.IsEmpty()) {
    table.Delete();
    if (deleted) deleted();
  }
}

// An access bracket on `table` in which the table's own reads and posts
// nest, so that a run of them takes the lock once and sees one state of the
// table. The dataset learns that another connection changed its table from
// its own outermost bracket only; when this bracket is the one that sees
// such a change, the table is opened again (forgetting what it had read)
// before the bracket is taken again.
std::unique_ptr<udb::TUdbEngineTable::TBracket> HeldBracket(udb::TUdbTable& table, bool write) {
  for (int attempt = 0;; ++attempt) {
    auto bracket = std::make_unique<udb::TUdbEngineTable::TBracket>(table.Engine(), write);
    if (!bracket->Changed()) return bracket;
    bracket->End();
    bracket.reset();
    if (attempt == 20)
      throw std::runtime_error("The search index is being changed by another program");
    table.Close();
    table.Open();
    table.First();  // the table's own bracket takes the current state
  }
}

void AddDay(std::vector<int>& days, int day) {
  if (days.empty() || days.back() < day) {
    days.push_back(day);
    return;
  }
  const auto it = std::lower_bound(days.begin(), days.end(), day);
  if (it == days.end() || *it != day) days.insert(it, day);
}

// Entry days as bits from the first indexed day.
struct TDayBits {
  int First = 0;
  std::vector<std::uint64_t> Bits;
  TDayBits(int first, int last)
      : First(first), Bits(static_cast<std::size_t>((last - first) / 64 + 1), 0) {}
  void Add(const std::vector<int>& days) {
    for (int d : days) {
      const int i = d - First;
      Bits[static_cast<std::size_t>(i >> 6)] |= std::uint64_t(1) << (i & 63);
    }
  }
  // Keeps the days also in `other`; false when none is left.
  bool Keep(const TDayBits& other) {
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < Bits.size(); ++i) any |= (Bits[i] &= other.Bits[i]);
    return any != 0;
  }
};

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

std::uint32_t TJournalSearchIndex::EntriesCounter() {
  return udb::TUdbDataSetFilter::TableChangeCounter(FEntries->Engine());
}

const TJournalSearchIndex::TMemory& TJournalSearchIndex::Memory() {
  OpenTables();
  const auto bracket = HeldBracket(*FEntries, false);
  if (!FMemory.Loaded || FMemory.Counter != EntriesCounter()) ReadMemory();
  return FMemory;
}

// REQUIRES: a bracket on the entries table is held.
void TJournalSearchIndex::ReadMemory() {
  FMemory = TMemory();
  std::unordered_map<std::string, std::vector<int>> postings;
  std::map<int, TDayEntry> block;
  for (FEntries->First(); !FEntries->Eof(); FEntries->Next()) {
    // A record of another format, or a damaged one, asks for a rebuild; its
    // days are missing meanwhile (and so stale).
    if (FEntries->FieldByName("IndexFormat")->AsInteger() != IndexFormat ||
        !ParseBlock(FEntries->FieldByName("Words")->AsString(), block)) {
      FMemory.OtherFormat = true;
      continue;
    }
    for (auto& [day, entry] : block) {
      for (const std::string& w : entry.Words) AddDay(postings[w], day);
      FMemory.Days[day] = std::move(entry);
    }
  }
  for (auto& [word, days] : postings) FMemory.Postings.emplace(word, std::move(days));
  FMemory.Counter = EntriesCounter();
  FMemory.Loaded = true;
}

void TJournalSearchIndex::DropDay(int day) {
  const auto it = FMemory.Days.find(day);
  if (it == FMemory.Days.end()) return;
  for (const std::string& w : it->second.Words) {
    const auto p = FMemory.Postings.find(w);
    if (p == FMemory.Postings.end()) continue;
    std::vector<int>& days = p->second;
    const auto d = std::lower_bound(days.begin(), days.end(), day);
    if (d != days.end() && *d == day) days.erase(d);
    if (days.empty()) FMemory.Postings.erase(p);
  }
  FMemory.Days.erase(it);
}

void TJournalSearchIndex::SetDay(int day, TDayEntry entry) {
  DropDay(day);
  for (const std::string& w : entry.Words) AddDay(FMemory.Postings[w], day);
  FMemory.Days[day] = std::move(entry);
}

void TJournalSearchIndex::WriteDay(int day, const TDayEntry* entry) {
  const int block = BlockOf(day);
  const bool exists = FEntries->FindKey({DayValue(block)});
  std::map<int, TDayEntry> days;
  // A record of another format in the block's place is replaced (its days
  // are stale until the rebuild that format asks for); a damaged one stops
  // the save of the index, which the caller marks stale.
  if (exists && FEntries->FieldByName("IndexFormat")->AsInteger() == IndexFormat &&
      !ParseBlock(FEntries->FieldByName("Words")->AsString(), days))
    throw std::runtime_error("The search index record of a block of days is damaged");
  if (entry) days[day] = *entry;
  else if (days.erase(day) == 0 && exists) return;
  if (days.empty()) {
    if (exists) FEntries->Delete();
    return;
  }
  double newest = 0;
  for (const auto& d : days) newest = std::max(newest, d.second.Version);
  if (exists)
    FEntries->Edit();
  else
    FEntries->Append();
  FEntries->FieldByName("JournalDate")->SetAsDateTime(block);
  FEntries->FieldByName("EntryVersion")->SetAsDateTime(newest);
  FEntries->FieldByName("IndexFormat")->SetAsInteger(IndexFormat);
  FEntries->FieldByName("Words")->SetAsString(BlockMemo(days));
  Stamp(*FEntries, !exists);
  FEntries->Post();
}

void TJournalSearchIndex::IndexEntry(const QDate& date, const QString& plainText, double version) {
  if (!date.isValid()) return;
  OpenTables();
  const int day = DayOf(date);
  TDayEntry entry;
  entry.Version = version;
  entry.Words = Utf8Words(JournalSearch::DistinctWords(plainText));
  entry.Text = plainText.toStdString();
  auto bracket = HeldBracket(*FEntries, true);
  // The memory follows this save only when it held every change before it.
  const bool current = FMemory.Loaded && FMemory.Counter == EntriesCounter();
  FMemory.Loaded = false;
  // An emptied entry stays (with no words): the journal keeps its record
  // too, and the index must not take it for a stale entry.
  WriteDay(day, &entry);
  bracket->End();
  if (!current) return;
  SetDay(day, std::move(entry));
  FMemory.Counter = EntriesCounter();
  FMemory.Loaded = true;
}

void TJournalSearchIndex::RemoveEntry(const QDate& date) {
  if (!date.isValid()) return;
  OpenTables();
  const int day = DayOf(date);
  auto bracket = HeldBracket(*FEntries, true);
  const bool current = FMemory.Loaded && FMemory.Counter == EntriesCounter();
  FMemory.Loaded = false;
  WriteDay(day, nullptr);
  bracket->End();
  if (!current) return;
  DropDay(day);
  FMemory.Counter = EntriesCounter();
  FMemory.Loaded = true;
}

bool TJournalSearchIndex::StaleDays(std::map<int, double>& journal, std::set<int>& changed,
                                    std::set<int>& gone) {
  OpenTables();
  // Per entry day, the newest journal record's Version.
  for (FJournals->First(); !FJournals->Eof(); FJournals->Next()) {
    const int day = static_cast<int>(std::lround(FJournals->FieldByName("JournalDate")->AsDateTime()));
    double& version = journal[day];
    version = std::max(version, FJournals->FieldByName("Version")->AsDateTime());
  }
  const TMemory& memory = Memory();
  for (const auto& [day, entry] : memory.Days) {
    const auto it = journal.find(day);
    if (it == journal.end())
      gone.insert(day);
    else if (memory.OtherFormat || it->second != entry.Version) changed.insert(day);
  }
  for (const auto& entry : journal)
    if (!memory.Days.count(entry.first)) changed.insert(entry.first);
  return memory.OtherFormat;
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
  const bool otherFormat = StaleDays(journal, changed, gone);
  // Records of another format (or the first format's word table) are
  // cleared by a rebuild.
  if (otherFormat || !FWords->IsEmpty() ||
      changed.size() + gone.size() > static_cast<std::size_t>(RebuildThreshold)) {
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
  TMemory memory;
  for (const auto& [day, d] : days) {
    TDayEntry entry;
    entry.Version = d.Version;
    entry.Words = Utf8Words(JournalSearch::DistinctWords(d.Text));
    entry.Text = d.Text.toStdString();
    for (const std::string& w : entry.Words) memory.Postings[w].push_back(day);
    memory.Days[day] = std::move(entry);
  }
  // The second half of the progress: the old records deleted (a journal
  // indexed by the first format holds a record per word and per day), then
  // the blocks written.
  std::size_t blocks = 0;
  for (auto it = memory.Days.begin(); it != memory.Days.end(); ++it)
    if (it == memory.Days.begin() || BlockOf(it->first) != BlockOf(std::prev(it)->first)) ++blocks;
  const std::size_t steps =
      std::max<std::size_t>(1, static_cast<std::size_t>(FWords->RecordCount()) +
                                   static_cast<std::size_t>(FEntries->RecordCount()) + blocks);
  std::size_t step = 0;
  auto report = [&] {
    if (progress && ++step % 16 == 0)
      progress(
          records + static_cast<int>(static_cast<double>(std::min(step, steps)) / steps * records),
          total);
  };
  {
    const auto bracket = HeldBracket(*FWords, true);
    DeleteAll(*FWords, report);
    bracket->End();
  }
  // One bracket for the table, so that readers see the old index or the
  // new one, never a part.
  FMemory.Loaded = false;
  auto bracket = HeldBracket(*FEntries, true);
  DeleteAll(*FEntries, report);
  for (auto it = memory.Days.begin(); it != memory.Days.end();) {
    const int block = BlockOf(it->first);
    std::string memo;
    double newest = 0;
    for (; it != memory.Days.end() && BlockOf(it->first) == block; ++it) {
      AppendBlockDay(memo, it->first, it->second.Version, it->second.Words, it->second.Text);
      newest = std::max(newest, it->second.Version);
    }
    FEntries->Append();
    FEntries->FieldByName("JournalDate")->SetAsDateTime(block);
    FEntries->FieldByName("EntryVersion")->SetAsDateTime(newest);
    FEntries->FieldByName("IndexFormat")->SetAsInteger(IndexFormat);
    FEntries->FieldByName("Words")->SetAsString(Compressed(memo));
    Stamp(*FEntries, true);
    FEntries->Post();
    report();
  }
  bracket->End();
  memory.Counter = EntriesCounter();
  memory.Loaded = true;
  FMemory = std::move(memory);
  if (progress) progress(total, total);
  FRefreshed = true;
  FMarkedStale = false;
}

QList<QDate> TJournalSearchIndex::FindDates(const QString& query) {
  return FindDates(JournalSearch::ParseQuery(query));
}

QList<QDate> TJournalSearchIndex::FindDates(const TQuery& query) {
  if (query.Empty()) return {};
  const TMemory& memory = Memory();
  if (memory.Days.empty()) return {};
  const int first = memory.Days.begin()->first, last = memory.Days.rbegin()->first;
  std::unique_ptr<TDayBits> result;
  for (int i = 0; i < query.Words.size(); ++i) {
    const bool prefix = query.LastIsPrefix && i == query.Words.size() - 1;
    const std::string word = query.Words[i].toStdString();
    auto bits = std::make_unique<TDayBits>(first, last);
    if (prefix) {
      for (auto it = memory.Postings.lower_bound(word);
           it != memory.Postings.end() && it->first.compare(0, word.size(), word) == 0; ++it)
        bits->Add(it->second);
    } else if (const auto it = memory.Postings.find(word); it != memory.Postings.end()) {
      bits->Add(it->second);
    } else {
      return {};
    }
    if (!result) result = std::move(bits);
    else if (!result->Keep(*bits)) return {};
  }
  QList<QDate> dates;
  for (std::size_t i = result->Bits.size(); i-- > 0;)
    for (std::uint64_t b = result->Bits[i]; b != 0;) {
      const int bit = 63 - std::countl_zero(b);
      b &= ~(std::uint64_t(1) << bit);
      dates.append(DateOfDay(first + static_cast<int>(i) * 64 + bit));
    }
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
    // The text the entry was indexed from; a record of the first format
    // holds none, and the entry's own text is read.
    const auto it = FMemory.Days.find(DayOf(date));
    const QString text = it != FMemory.Days.end() && !it->second.Text.empty()
                             ? QString::fromStdString(it->second.Text)
                             : EntryText(date);
    hit.Context = JournalSearch::ContextOf(text, parsed);
    hits.append(hit);
  }
  return hits;
}
