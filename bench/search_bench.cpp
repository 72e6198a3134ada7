// search_bench: full-text search over ten years of journal entries, each
// keystroke of a typed query answered from the journal file's search index
// (app/JournalSearch.h), against SQLite FTS5 over the same texts in the same
// run.
//
//   QUILLORY_BENCH_SEARCH_ENTRIES=3650 search_bench [Google Benchmark flags]
//
// The journal (seeded, built once before timing): one entry a day from
// 2016-01-01, 60-180 words each drawn from a 4 000-word vocabulary with a
// Zipf-like spread (some words accented and capitalised), stored as rich
// text as the editor stores it; the index is built by Rebuild. FTS5 gets
// the same plain texts (tokenizer unicode61 with remove_diacritics 2, in
// memory, rowid = day). Timed once each and printed under the table: the
// index build, one new entry's save (IndexEntry on the full index; FTS5:
// one insert) and the first search of a journal just opened (a new index
// object reads the index into memory).
//
// Workloads, per engine ("<workload>/<quillory|fts5>"): one iteration types
// the queries below one character at a time and answers each keystroke —
// "dates": the matching days, newest first (last word as a prefix);
// "context": the same plus a line of context for the first 20 days (FTS5:
// snippet()). Before timing, every keystroke's answer is checked to be the
// same set of days on both engines. After the runs a table shows CPU time
// per keystroke and the ratio quillory / fts5.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/JournalSearch.h"
#include "app/dUser.h"
#include "app/richtext/RtfWriter.h"
#include "base/DateTime.h"
#include "bench/RatioReporter.h"
#include "schema/JournalMasterKey.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace {

const char* const Queries[] = {"morning walk along the river", "cafe tomato", "ete garden friends",
                               "long rain evening"};

int EntryCount() {
  const char* text = std::getenv("QUILLORY_BENCH_SEARCH_ENTRIES");
  const int n = text ? std::atoi(text) : 3650;
  return n > 0 ? n : 3650;
}

// Every keystroke of every query: "m", "mo", ... "morning walk along the river".
std::vector<QString> Keystrokes() {
  std::vector<QString> out;
  for (const char* q : Queries) {
    const QString query = QString::fromUtf8(q);
    for (int i = 1; i <= query.size(); ++i) out.push_back(query.left(i));
  }
  return out;
}

std::vector<QString> Vocabulary() {
  std::vector<QString> words = {"morning", "walk", "along", "the", "river", QString::fromUtf8("café"), "cafe",
                                "tomato", "tomatoes", QString::fromUtf8("été"), "garden", "friends", "long",
                                "rain", "evening", QString::fromUtf8("crème"), QString::fromUtf8("Zürich"),
                                QString::fromUtf8("naïve"), "Anna", "Paris", "work", "read", "book", "sleep"};
  std::mt19937 random(7);
  const char* syllables[] = {"ka", "lo", "mi", "ren", "sta", "vu", "tor", "ne", "pi", "qua", "sel", "dor", "fin", "gra"};
  while (words.size() < 4000) {
    QString w;
    const int parts = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < parts; ++i) w += QString::fromLatin1(syllables[random() % std::size(syllables)]);
    words.push_back(w);
  }
  return words;
}

struct TCorpus {
  QTemporaryDir Dir;
  QString Path;
  std::vector<std::pair<int, QString>> Texts;  // day, plain text
  double IndexBuildMs = 0, FtsBuildMs = 0, SaveMs = 0, FtsSaveMs = 0, FirstSearchMs = 0;
  double IndexBuildCpuMs = 0, SaveCpuMs = 0, FirstSearchCpuMs = 0;
  int SaveWords = 0;
  std::unique_ptr<udb::TUdbDataBase> Db;
  std::unique_ptr<TJournalSearchIndex> Index;
  sqlite3* Fts = nullptr;
};

// CPU time of the process (ms): on the shared machine the wall times of the
// one-off steps move with the other users' load.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

TCorpus& Corpus() {
  static TCorpus* corpus = [] {
    auto* c = new TCorpus;
    c->Path = c->Dir.filePath(QStringLiteral("Journal.qy"));
    if (!QFile::copy(QStringLiteral(QUILLORY_TEMPLATE_JOURNAL), c->Path)) throw std::runtime_error("no template");
    QFile::setPermissions(c->Path, QFile::ReadOwner | QFile::WriteOwner);
    c->Db = std::make_unique<udb::TUdbDataBase>();
    c->Db->SetDataBaseName(c->Path.toStdString());
    const std::string key = schema::JournalMasterKeyFromEnvironment();
    c->Db->BeforeLogin = [key](udb::TUdbDataBase&, std::string&, std::string&, std::string& k) { k = key; };
    c->Db->Open();

    const std::vector<QString> words = Vocabulary();
    std::mt19937 random(42);
    // Zipf-like: word i drawn with weight 1 / (i + 1).
    std::vector<double> weights;
    for (std::size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    std::shuffle(weights.begin() + 24, weights.end(), random);  // the named words stay common
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    udb::TUdbTable journals;
    journals.SetDataBase(c->Db.get());
    journals.SetTableName("journals");
    journals.Open();
    const int first = static_cast<int>(base::EncodeDate(2016, 1, 1));
    for (int n = 0; n < EntryCount(); ++n) {
      QString text;
      const int count = 60 + static_cast<int>(random() % 121);
      for (int k = 0; k < count; ++k) {
        QString w = words[pick(random)];
        if (random() % 12 == 0) w[0] = w[0].toUpper();
        text += w + (random() % 14 == 0 ? QStringLiteral(". ") : QStringLiteral(" "));
      }
      QTextDocument document;
      document.setPlainText(text);
      journals.Append();
      journals.FieldByName("Id")->SetAsString("J" + std::to_string(n));
      journals.FieldByName("JournalDate")->SetAsDateTime(first + n);
      journals.FieldByName("Version")->SetAsDateTime(first + n + 0.75);
      journals.FieldByName("Text")->SetAsString(TRtfWriter::Write(document).toStdString());
      journals.Post();
      c->Texts.emplace_back(first + n, document.toPlainText());
    }
    journals.Close();

    auto start = std::chrono::steady_clock::now();
    double cpu = CpuMs();
    c->Index = std::make_unique<TJournalSearchIndex>(*c->Db);
    c->Index->Rebuild();
    c->IndexBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c->IndexBuildCpuMs = CpuMs() - cpu;

    // One save of a new entry (as the journals hook indexes it), and its
    // removal, on the full index.
    QString fresh;
    for (int k = 0; k < 120; ++k) fresh += words[pick(random)] + QLatin1Char(' ');
    const QDate freshDay = FromDayCount(first + EntryCount() + 10);
    start = std::chrono::steady_clock::now();
    cpu = CpuMs();
    c->Index->IndexEntry(freshDay, fresh, first + EntryCount() + 10.5);
    c->SaveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c->SaveCpuMs = CpuMs() - cpu;
    c->SaveWords = static_cast<int>(JournalSearch::DistinctWords(fresh).size());
    c->Index->RemoveEntry(freshDay);

    // The first search of a journal just opened reads the index into memory.
    start = std::chrono::steady_clock::now();
    cpu = CpuMs();
    {
      TJournalSearchIndex opened(*c->Db);
      benchmark::DoNotOptimize(opened.FindDates(QStringLiteral("a")).size());
    }
    c->FirstSearchMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c->FirstSearchCpuMs = CpuMs() - cpu;

    start = std::chrono::steady_clock::now();
    if (sqlite3_open(":memory:", &c->Fts) != SQLITE_OK ||
        sqlite3_exec(c->Fts, "CREATE VIRTUAL TABLE entries USING fts5(body, tokenize = 'unicode61 remove_diacritics 2')",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("FTS5 is not available: ") + sqlite3_errmsg(c->Fts));
    sqlite3_exec(c->Fts, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(c->Fts, "INSERT INTO entries(rowid, body) VALUES (?, ?)", -1, &insert, nullptr);
    for (const auto& [day, text] : c->Texts) {
      const QByteArray utf8 = text.toUtf8();
      sqlite3_bind_int(insert, 1, day);
      sqlite3_bind_text(insert, 2, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(c->Fts, "COMMIT", nullptr, nullptr, nullptr);
    c->FtsBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // The same new entry's insert into FTS5 (in memory: nothing reaches a disk).
    const QByteArray freshUtf8 = fresh.toUtf8();
    start = std::chrono::steady_clock::now();
    sqlite3_prepare_v2(c->Fts, "INSERT INTO entries(rowid, body) VALUES (?, ?)", -1, &insert,
                       nullptr);
    sqlite3_bind_int(insert, 1, first + EntryCount() + 10);
    sqlite3_bind_text(insert, 2, freshUtf8.constData(), static_cast<int>(freshUtf8.size()),
                      SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    c->FtsSaveMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sqlite3_exec(
        c->Fts,
        ("DELETE FROM entries WHERE rowid = " + std::to_string(first + EntryCount() + 10)).c_str(),
        nullptr, nullptr, nullptr);
    return c;
  }();
  return *corpus;
}

// The FTS5 form of a typed query: every word quoted, the last one with "*"
// while it is being typed.
std::string FtsQuery(const QString& typed) {
  const JournalSearch::TQuery q = JournalSearch::ParseQuery(typed);
  std::string out;
  for (int i = 0; i < q.Words.size(); ++i) {
    if (i) out += ' ';
    out += '"' + q.Words[i].toStdString() + '"';
    if (q.LastIsPrefix && i == q.Words.size() - 1) out += '*';
  }
  return out;
}

std::vector<int> FtsDays(const QString& typed, bool context) {
  TCorpus& c = Corpus();
  const std::string query = FtsQuery(typed);
  std::vector<int> days;
  if (query.empty()) return days;
  static sqlite3_stmt* plain = nullptr;
  static sqlite3_stmt* snippets = nullptr;
  if (!plain) {
    sqlite3_prepare_v2(c.Fts, "SELECT rowid FROM entries WHERE entries MATCH ? ORDER BY rowid DESC", -1, &plain,
                       nullptr);
    sqlite3_prepare_v2(c.Fts,
                       "SELECT rowid, snippet(entries, 0, '[', ']', '...', 14) FROM entries WHERE entries MATCH ? "
                       "ORDER BY rowid DESC LIMIT 20",
                       -1, &snippets, nullptr);
  }
  // As the index answers: every matching day, and a line of context for
  // the first 20 only (a second query with LIMIT, so snippet() runs 20 times).
  sqlite3_bind_text(plain, 1, query.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(plain) == SQLITE_ROW) days.push_back(sqlite3_column_int(plain, 0));
  sqlite3_reset(plain);
  if (context) {
    std::size_t bytes = 0;
    sqlite3_bind_text(snippets, 1, query.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(snippets) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(snippets, 1));
    sqlite3_reset(snippets);
    benchmark::DoNotOptimize(bytes);
  }
  return days;
}

std::vector<int> QuilloryDays(const QString& typed, bool context) {
  TCorpus& c = Corpus();
  std::vector<int> days;
  if (context) {
    const QList<TJournalSearchHit> hits = c.Index->Search(typed, 20);
    benchmark::DoNotOptimize(hits.size());
  }
  for (const QDate& d : c.Index->FindDates(typed)) days.push_back(static_cast<int>(ToDayCount(d)));
  return days;
}

bool CheckAgreement() {
  bool same = true;
  for (const QString& k : Keystrokes()) {
    const std::vector<int> a = QuilloryDays(k, false), b = FtsDays(k, false);
    if (a != b) {
      std::cerr << "answers differ for \"" << k.toStdString() << "\": " << a.size() << " vs " << b.size() << "\n";
      same = false;
    }
  }
  return same;
}

void TypeQueries(benchmark::State& state, bool quillory, bool context) {
  const std::vector<QString> keys = Keystrokes();
  std::size_t found = 0;
  for (auto _ : state)
    for (const QString& k : keys) found += (quillory ? QuilloryDays(k, context) : FtsDays(k, context)).size();
  benchmark::DoNotOptimize(found);
  state.counters["keystrokes"] = static_cast<double>(keys.size());
}

// The per-keystroke table (times over the keystrokes of one iteration) and
// the one-off steps measured while the corpus was made.
void PrintTable(const bench::TRatioReporter& reporter, std::ostream& out) {
  const double keys = static_cast<double>(Keystrokes().size());
  char text[400];
  std::snprintf(
      text, sizeof text,
      "\n%d entries; %d keystrokes per iteration\n"
      "CPU time per keystroke (us); ratio = quillory / fts5; then wall times (ms) of building "
      "the\n"
      "index, of one new entry's save (%d words; FTS5 in memory) and of the first search of a\n"
      "journal just opened (the index read into memory)\n\n"
      "| workload | quillory | fts5 | ratio |\n|---|---:|---:|---:|\n",
      EntryCount(), static_cast<int>(keys), Corpus().SaveWords);
  out << text;
  for (const std::string& workload : reporter.Workloads()) {
    const double q = reporter.Time(workload, "quillory"), f = reporter.Time(workload, "fts5");
    std::snprintf(text, sizeof text, "| %s | %.1f | %.1f | %.2f |\n", workload.c_str(), q * 1000 / keys,
                  f * 1000 / keys, f > 0 ? q / f : 0.0);
    out << text;
  }
  const TCorpus& c = Corpus();
  std::snprintf(text, sizeof text,
                "| index build (ms) | %.0f (CPU %.0f) | %.0f | %.1f |\n"
                "| one entry's save (ms) | %.1f (CPU %.1f) | %.2f | %.1f |\n"
                "| first search after opening (ms) | %.0f (CPU %.0f) | | |\n",
                c.IndexBuildMs, c.IndexBuildCpuMs, c.FtsBuildMs, c.IndexBuildMs / c.FtsBuildMs,
                c.SaveMs, c.SaveCpuMs, c.FtsSaveMs, c.SaveMs / c.FtsSaveMs, c.FirstSearchMs,
                c.FirstSearchCpuMs);
  out << text;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Corpus();
  if (!CheckAgreement()) return 1;
  for (const bool context : {false, true}) {
    const std::string workload = context ? "context" : "dates";
    for (const bool quillory : {true, false})
      benchmark::RegisterBenchmark((workload + (quillory ? "/quillory" : "/fts5")).c_str(),
                                   [=](benchmark::State& state) { TypeQueries(state, quillory, context); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
  }
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, std::cout);
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
