// The workloads on SQLite: one table with a rowid, a unique index on the key
// and one index each on Num and Stamp; memos are TEXT columns, blobs BLOB
// columns. Every statement is prepared once per connection.
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"

namespace bench {

namespace {

class TSqliteEngine : public TBenchEngine {
public:
  explicit TSqliteEngine(bool journal) : FJournal(journal) {}
  ~TSqliteEngine() override { Close(); }

  // The schema must exist before Prepare, since preparing a statement on a missing table fails and
  // throws through Fail.
  void Create(const std::string& path) override {
    Connect(path);
    Exec("CREATE TABLE bench(Key TEXT NOT NULL UNIQUE, Num INTEGER, Stamp REAL, Memo TEXT)");
    Exec("CREATE INDEX ixNum ON bench(Num)");
    Exec("CREATE INDEX ixStamp ON bench(Stamp)");
    Exec("CREATE TABLE blobs(Id INTEGER PRIMARY KEY, Data BLOB)");
    Prepare();
  }

  // Expects a file Create made; on any other file Prepare throws.
  void Open(const std::string& path) override {
    Connect(path);
    Prepare();
  }

  void Close() override {
    // sqlite3_finalize accepts null and the pointers are reset, so Close can run again from
    // Connect or the destructor.
    for (sqlite3_stmt** s : {&FInsert, &FLocate, &FScan, &FEqual, &FRange, &FLike, &FBlobInsert, &FBlobRead}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (FDb) sqlite3_close(FDb);
    FDb = nullptr;
  }

  void Post(const TBenchRecord& r) override {
    // SQLITE_STATIC lets SQLite read r's buffers in place; that holds because Done steps and
    // resets the statement before Post returns.
    sqlite3_bind_text(FInsert, 1, r.Key.data(), static_cast<int>(r.Key.size()), SQLITE_STATIC);
    sqlite3_bind_int(FInsert, 2, r.Num);
    sqlite3_bind_double(FInsert, 3, r.Stamp);
    sqlite3_bind_text(FInsert, 4, r.Memo.data(), static_cast<int>(r.Memo.size()), SQLITE_STATIC);
    Done(FInsert);
  }

  void PostMany(const std::vector<TBenchRecord>& records) override {
    // One transaction covers the whole batch, rather than one per insert as with Post alone.
    Exec("BEGIN");
    for (const TBenchRecord& r : records) Post(r);
    Exec("COMMIT");
  }

  bool Locate(const std::string& key) override {
    sqlite3_bind_text(FLocate, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rows = ReadRows(FLocate);
    // Key is UNIQUE, so a match yields one row and a miss none.
    return rows == 1;
  }

  int ScanByStamp() override {
    int rows = 0;
    // Starts below any stamp, so the first row always counts as ordered.
    double last = -1e300;
    bool ordered = true;
    while (Step(FScan)) {
      ReadColumns(FScan);
      const double stamp = sqlite3_column_double(FScan, 2);
      ordered = ordered && stamp >= last;
      last = stamp;
      ++rows;
    }
    sqlite3_reset(FScan);
    // -1 marks rows that came back out of Stamp order, so a wrong order cannot pass as a row
    // count.
    return ordered ? rows : -1;
  }

  int FilterEqualNum(std::int32_t num) override {
    sqlite3_bind_int(FEqual, 1, num);
    return ReadRows(FEqual);
  }

  int FilterStampRange(double low, double high) override {
    sqlite3_bind_double(FRange, 1, low);
    sqlite3_bind_double(FRange, 2, high);
    return ReadRows(FRange);
  }

  int FilterMemoLike(const std::string& word) override {
    const std::string pattern = "%" + word + "%";
    // The pattern wraps the word in %, e.g. "red" becomes "%red%"; SQLITE_TRANSIENT makes SQLite
    // take its own copy of the local string.
    sqlite3_bind_text(FLike, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    return ReadRows(FLike);
  }

  void BlobWrite(std::int32_t id, const std::vector<std::uint8_t>& value) override {
    sqlite3_bind_int(FBlobInsert, 1, id);
    sqlite3_bind_blob(FBlobInsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    Done(FBlobInsert);
  }

  std::size_t BlobRead(std::int32_t id) override {
    sqlite3_bind_int(FBlobRead, 1, id);
    std::size_t size = 0;
    // A missing id reports 0, the same as an empty blob.
    if (Step(FBlobRead)) {
      const void* data = sqlite3_column_blob(FBlobRead, 0);
      const int bytes = sqlite3_column_bytes(FBlobRead, 0);
      // The other engine hands out the value in a buffer of its own: copy.
      std::vector<std::uint8_t> copy(static_cast<std::size_t>(bytes));
      if (bytes > 0) std::memcpy(copy.data(), data, static_cast<std::size_t>(bytes));
      size = copy.size();
    }
    sqlite3_reset(FBlobRead);
    return size;
  }

private:
  void Connect(const std::string& path) {
    // Drops any earlier connection and its statements before opening another.
    Close();
    if (sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      Fail("open");
    if (FJournal) {
      // With journaling the connection uses WAL and NORMAL sync; without it, there is no rollback
      // journal and no sync at all.
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
    } else {
      Exec("PRAGMA journal_mode=OFF");
      Exec("PRAGMA synchronous=OFF");
    }
  }

  void Prepare() {
    FInsert = Statement("INSERT INTO bench(Key, Num, Stamp, Memo) VALUES (?, ?, ?, ?)");
    FLocate = Statement("SELECT Key, Num, Stamp FROM bench WHERE Key = ?");
    FScan = Statement("SELECT Key, Num, Stamp FROM bench ORDER BY Stamp");
    FEqual = Statement("SELECT Key, Num, Stamp FROM bench WHERE Num = ?");
    FRange = Statement("SELECT Key, Num, Stamp FROM bench WHERE Stamp BETWEEN ? AND ?");
    FLike = Statement("SELECT Key, Num, Stamp FROM bench WHERE Memo LIKE ?");
    FBlobInsert = Statement("INSERT INTO blobs(Id, Data) VALUES (?, ?)");
    FBlobRead = Statement("SELECT Data FROM blobs WHERE Id = ?");
  }

  sqlite3_stmt* Statement(const char* sql) {
    sqlite3_stmt* s = nullptr;
    // A length of -1 has SQLite read the text up to its terminating NUL.
    if (sqlite3_prepare_v2(FDb, sql, -1, &s, nullptr) != SQLITE_OK) Fail(sql);
    return s;
  }

  void Exec(const char* sql) {
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }

  bool Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail("step");
    return false;
  }

  // Runs a statement that returns no rows to its end, then resets it for the next binding.
  void Done(sqlite3_stmt* s) {
    while (Step(s)) {
    }
    sqlite3_reset(s);
  }

  // Reads Key, Num and Stamp of the current row, as the other engine reads
  // them out of its record image.
  void ReadColumns(sqlite3_stmt* s) {
    const unsigned char* key = sqlite3_column_text(s, 0);
    // sqlite3_column_text gives null for a NULL Key, hence the guard before key[0].
    FSink += static_cast<std::uint64_t>(sqlite3_column_bytes(s, 0)) + (key ? key[0] : 0u) +
             static_cast<std::uint64_t>(sqlite3_column_int(s, 1)) +
             static_cast<std::uint64_t>(sqlite3_column_double(s, 2));
    benchmark::DoNotOptimize(FSink);
  }

  int ReadRows(sqlite3_stmt* s) {
    int rows = 0;
    while (Step(s)) {
      ReadColumns(s);
      ++rows;
    }
    // reset rewinds the statement but keeps its bindings; every caller binds again before the next
    // run.
    sqlite3_reset(s);
    return rows;
  }

  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("sqlite: ") + what + ": " + (FDb ? sqlite3_errmsg(FDb) : "no connection"));
  }

  bool FJournal;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FInsert = nullptr;
  sqlite3_stmt* FLocate = nullptr;
  sqlite3_stmt* FScan = nullptr;
  sqlite3_stmt* FEqual = nullptr;
  sqlite3_stmt* FRange = nullptr;
  sqlite3_stmt* FLike = nullptr;
  sqlite3_stmt* FBlobInsert = nullptr;
  sqlite3_stmt* FBlobRead = nullptr;
  std::uint64_t FSink = 0;  // keeps the reads from being optimised away
};

}  // namespace

// Each call returns a new engine with no connection; Create or Open must come first.
std::unique_ptr<TBenchEngine> MakeSqliteEngine(bool journal) { return std::make_unique<TSqliteEngine>(journal); }

}  // namespace bench
