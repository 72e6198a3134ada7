// The data every benchmark workload runs on, generated once per run from a
// fixed seed so that both engines see exactly the same records, keys and
// filter constants.
//
// Record layout (the same logical table in both engines):
//   Key   string, 9 bytes "K" + 8 upper-case hex digits, distinct; posting
//         order is unrelated to key order
//   Num   integer 0..999 (about N / 1000 records share a value)
//   Stamp date-time within 2020-01-01 .. 2029-12-28, minute resolution
//   Memo  200 bytes of lower-case words; about 1 % contain the word "zephyr"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct TBenchRecord {
  std::string Key;
  std::int32_t Num = 0;
  double Stamp = 0;
  std::string Memo;
};

struct TBenchData {
  int N = 0;
  std::vector<TBenchRecord> Records;  // in posting order
  std::vector<int> LocateOrder;       // record indexes, shuffled, N of them
  // Filter constants.
  std::int32_t EqualNum = 42;
  double RangeLow = 0, RangeHigh = 0;  // whole days, inclusive (BETWEEN)
  std::string LikeWord = "zephyr";
};

// Record count: environment variable QUILLORY_BENCH_N (default 100000, at
// least 10).
int BenchRecordCount();

// Built on first call.
const TBenchData& BenchData();

// A blob value of `size` bytes (deterministic content).
const std::vector<std::uint8_t>& BlobValue(int size);

// A folder of its own under the system temp folder, created on first call
// and removed by RemoveBenchDir (called once at exit).
const std::string& BenchDir();
void RemoveBenchDir();

}  // namespace bench
