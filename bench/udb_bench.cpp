// udb_bench: the same workloads, on the same seeded data, on the udb engine
// through the table session ("udb") and through the dataset components
// ("udb-dataset": TUdbDataBase / TUdbTable, as the application uses it), and
// on SQLite (default configuration, and without a journal), in one run.
//
//   QUILLORY_BENCH_N=100000 udb_bench [Google Benchmark flags]
//
// Workloads (benchmark names "<workload>/<engine>"):
//   post            N single-record posts (time for all of them)
//   locate          N point locates by key in random order (time for all)
//   scan_stamp      one ordered scan of every record through the Stamp index
//   filter_eq       Num = 42 (indexed field), each matching record read
//   filter_range    Stamp BETWEEN two dates 36 days apart (indexed)
//   filter_like     Memo LIKE '%zephyr%' (not indexed)
//   range_eq        the records of filter_eq through a key range on the Num
//                   index (udb-dataset: SetRange; SQLite: the same query)
//   range_stamp     the records of filter_range through a key range on the
//                   Stamp index (udb-dataset: SetRange; SQLite: the same query)
//   blob_write_*    one record with a 4 KB / 64 KB / 1 MB blob (per write)
//   blob_read_*     that blob read back (per read)
//   open            connect to the N-record file and open its table
// Each engine's results are checked against the others' (record counts);
// a mismatch marks the run as an error and the program exits with 1.
// After posting, each engine's file is closed and opened again, as the
// application opens an existing journal file (udb sizes its page cache by
// the file size at open). The closing table compares CPU times.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchData.h"
#include "bench/BenchEngine.h"
#include "bench/PairReporter.h"

namespace bench {
namespace {

struct TEngineSlot {
  std::string Name;
  std::function<std::unique_ptr<TBenchEngine>()> Make;
  std::unique_ptr<TBenchEngine> Engine;
  std::string Path;        // the N-record file, once posted
  bool Populated = false;
  int Files = 0;
  std::int32_t NextBlobId = 1;
};

std::vector<TEngineSlot>& Slots() {
  static std::vector<TEngineSlot> slots = [] {
    std::vector<TEngineSlot> s(4);
    s[0].Name = "udb";
    s[0].Make = [] { return MakeUdbEngine(); };
    s[1].Name = "udb-dataset";
    s[1].Make = [] { return MakeUdbDataSetEngine(); };
    s[2].Name = "sqlite-default";
    s[2].Make = [] { return MakeSqliteEngine(true); };
    s[3].Name = "sqlite-nojournal";
    s[3].Make = [] { return MakeSqliteEngine(false); };
    return s;
  }();
  return slots;
}

std::string NewFile(TEngineSlot& slot) {
  return BenchDir() + "/" + slot.Name + "-" + std::to_string(++slot.Files) + (slot.Name.rfind("udb", 0) == 0 ? ".qyd" : ".db");
}

// Opens the posted file again, as the application opens an existing file:
// engines that size their caches by the file size at open do so now.
void Reopen(TEngineSlot& slot) {
  slot.Engine->Close();
  slot.Engine->Open(slot.Path);
}

// The N-record file of the engine, open (posted in one write when the post
// workload did not run).
TBenchEngine& Populated(TEngineSlot& slot) {
  if (!slot.Populated) {
    slot.Engine = slot.Make();
    slot.Path = NewFile(slot);
    slot.Engine->Create(slot.Path);
    slot.Engine->PostMany(BenchData().Records);
    Reopen(slot);
    slot.Populated = true;
  }
  return *slot.Engine;
}

// Results every engine must agree on, by workload.
bool CheckAgreement(benchmark::State& state, const std::string& workload, long long value) {
  static std::map<std::string, long long> expected;
  const auto [it, inserted] = expected.emplace(workload, value);
  if (!inserted && it->second != value) {
    state.SkipWithError(("results differ from another engine's: " + std::to_string(value) + " vs " +
                         std::to_string(it->second)).c_str());
    return false;
  }
  state.counters["rows"] = static_cast<double>(value);
  return true;
}

void Post(benchmark::State& state, TEngineSlot& slot) {
  const TBenchData& data = BenchData();
  slot.Engine = slot.Make();
  slot.Path = NewFile(slot);
  slot.Engine->Create(slot.Path);
  slot.Populated = false;
  for (auto _ : state)
    for (const TBenchRecord& r : data.Records) slot.Engine->Post(r);
  Reopen(slot);
  slot.Populated = true;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * data.N);
}

void Locate(benchmark::State& state, TEngineSlot& slot) {
  const TBenchData& data = BenchData();
  TBenchEngine& engine = Populated(slot);
  long long found = 0;
  for (auto _ : state) {
    found = 0;
    for (int i : data.LocateOrder) found += engine.Locate(data.Records[static_cast<std::size_t>(i)].Key);
  }
  if (found != data.N) state.SkipWithError("a posted key was not found");
  CheckAgreement(state, "locate", found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * data.N);
}

void ScanStamp(benchmark::State& state, TEngineSlot& slot) {
  TBenchEngine& engine = Populated(slot);
  int rows = 0;
  for (auto _ : state) rows = engine.ScanByStamp();
  if (rows != BenchData().N) state.SkipWithError("scan did not return every record in order");
  CheckAgreement(state, "scan_stamp", rows);
}

void Filter(benchmark::State& state, TEngineSlot& slot, const std::string& workload,
            int (*run)(TBenchEngine&, const TBenchData&)) {
  TBenchEngine& engine = Populated(slot);
  int rows = 0;
  for (auto _ : state) rows = run(engine, BenchData());
  if (rows <= 0) state.SkipWithError("the filter found nothing");
  CheckAgreement(state, workload, rows);
}

void BlobWrite(benchmark::State& state, TEngineSlot& slot, int size) {
  TBenchEngine& engine = Populated(slot);
  const auto& value = BlobValue(size);
  for (auto _ : state) engine.BlobWrite(slot.NextBlobId++, value);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BlobRead(benchmark::State& state, TEngineSlot& slot, int size) {
  TBenchEngine& engine = Populated(slot);
  const std::int32_t id = slot.NextBlobId++;
  engine.BlobWrite(id, BlobValue(size));
  std::size_t read = 0;
  for (auto _ : state) read = engine.BlobRead(id);
  if (read != static_cast<std::size_t>(size)) state.SkipWithError("blob read back with another size");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void Open(benchmark::State& state, TEngineSlot& slot) {
  Populated(slot);
  slot.Engine->Close();
  for (auto _ : state) {
    std::unique_ptr<TBenchEngine> engine = slot.Make();
    engine->Open(slot.Path);
    engine->Close();
  }
  slot.Engine->Open(slot.Path);
}

// Registers the workload on every engine but `skip`.
template <class F>
void Register(const std::string& workload, F body, int iterations, benchmark::TimeUnit unit,
              const std::string& skip = {}) {
  for (TEngineSlot& slot : Slots()) {
    if (slot.Name == skip) continue;
    TEngineSlot* s = &slot;
    auto* b = benchmark::RegisterBenchmark((workload + "/" + slot.Name).c_str(),
                                           [s, body](benchmark::State& state) {
                                             try {
                                               body(state, *s);
                                             } catch (const std::exception& e) {
                                               state.SkipWithError(e.what());
                                             }
                                           });
    b->Unit(unit);
    if (iterations > 0) b->Iterations(iterations);
  }
}

int FilterEq(TBenchEngine& e, const TBenchData& d) { return e.FilterEqualNum(d.EqualNum); }
int FilterRange(TBenchEngine& e, const TBenchData& d) { return e.FilterStampRange(d.RangeLow, d.RangeHigh); }
int FilterLike(TBenchEngine& e, const TBenchData& d) { return e.FilterMemoLike(d.LikeWord); }
int RangeEq(TBenchEngine& e, const TBenchData& d) { return e.RangeEqualNum(d.EqualNum); }
int RangeStamp(TBenchEngine& e, const TBenchData& d) { return e.RangeStamp(d.RangeLow, d.RangeHigh); }

void RegisterAll() {
  using benchmark::kMicrosecond;
  using benchmark::kMillisecond;
  const int n = BenchRecordCount();
  Register("post", Post, 1, kMillisecond);
  Register("locate", Locate, 1, kMillisecond);
  Register("scan_stamp", ScanStamp, 0, kMillisecond);
  Register("filter_eq", [](benchmark::State& s, TEngineSlot& e) { Filter(s, e, "filter_eq", FilterEq); }, 0,
           kMicrosecond);
  Register("filter_range", [](benchmark::State& s, TEngineSlot& e) { Filter(s, e, "filter_range", FilterRange); },
           0, kMicrosecond);
  Register("filter_like", [](benchmark::State& s, TEngineSlot& e) { Filter(s, e, "filter_like", FilterLike); },
           0, kMillisecond);
  // The session has no key-range path of its own beyond its filter rows.
  Register("range_eq", [](benchmark::State& s, TEngineSlot& e) { Filter(s, e, "filter_eq", RangeEq); }, 0,
           kMicrosecond, "udb");
  Register("range_stamp", [](benchmark::State& s, TEngineSlot& e) { Filter(s, e, "filter_range", RangeStamp); },
           0, kMicrosecond, "udb");
  const struct {
    const char* name;
    int size;
  } blobs[] = {{"4K", 4096}, {"64K", 65536}, {"1M", 1048576}};
  for (const auto& b : blobs) {
    const int size = b.size;
    // Writes grow the file: a fixed count in proportion to N.
    const int writes = std::max(5, n / 50 / (size / 4096) );
    Register(std::string("blob_write_") + b.name,
             [size](benchmark::State& s, TEngineSlot& e) { BlobWrite(s, e, size); }, writes, kMicrosecond);
    Register(std::string("blob_read_") + b.name,
             [size](benchmark::State& s, TEngineSlot& e) { BlobRead(s, e, size); }, 0, kMicrosecond);
  }
  Register("open", Open, 0, kMicrosecond);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  // Keep large blocks on the heap and the heap untrimmed: otherwise glibc
  // hands every 1 MB blob buffer back to the system when it is freed, and
  // whichever engine's buffer happens to sit at the heap top pays fresh page
  // faults on every read.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterAll();
  bench::TPairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (bench::TEngineSlot& slot : bench::Slots()) slot.Engine.reset();
  reporter.PrintTable(std::cout, bench::BenchRecordCount());
  bench::RemoveBenchDir();
  benchmark::Shutdown();
  return reporter.AnyError() ? 1 : 0;
}
