/*
 * Generates the benchmark's input deterministically. One mt19937_64 seeded with kSeed produces
 * every record field and then shuffles the locate order, so each run and each engine sees
 * identical data. BenchData builds it once through a static initializer, and BlobValue caches one
 * byte vector per size. BenchDir and RemoveBenchDir share the folder path held in DirSlot, where
 * an empty string means no folder exists.
 */
#include "bench/BenchData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "base/DateTime.h"

namespace bench {

namespace {

constexpr std::uint64_t kSeed = 20240611;
constexpr int kMemoSize = 200;

const char* const kWords[] = {"alpha", "bravo", "coffee", "delta",  "echo",   "field", "garden",
                              "hotel", "india", "juliet", "kilo",   "lima",   "mike",  "nova",
                              "oscar", "paper", "quiet",  "river",  "sierra", "tango", "umber",
                              "violet", "whisky", "xray", "yankee", "meeting", "lunch", "call"};

std::string MakeMemo(std::mt19937_64& rng, bool withRareWord) {
  std::string memo;
  // Word index 0..19. Every word is at most 7 letters, so index 19 starts by offset 152 and the
  // inserted zephyr always survives the cut to 200 bytes. No entry of kWords is zephyr, so only
  // memos asked for it contain it.
  const int rarePos = withRareWord ? static_cast<int>(rng() % 20) : -1;
  for (int w = 0; static_cast<int>(memo.size()) < kMemoSize; ++w) {
    if (!memo.empty()) memo += ' ';
    memo += w == rarePos ? "zephyr" : kWords[rng() % std::size(kWords)];
  }
  // The last word usually overruns 200 bytes and is cut mid-word.
  memo.resize(kMemoSize);
  if (memo.back() == ' ') memo.back() = '.';
  return memo;
}

}  // namespace

int BenchRecordCount() {
  const char* text = std::getenv("QUILLORY_BENCH_N");
  // atoi yields 0 for non-numeric text, so a bad or negative value ends up as the minimum 10.
  int n = text ? std::atoi(text) : 100000;
  return std::max(n, 10);
}

const TBenchData& BenchData() {
  static const TBenchData data = [] {
    TBenchData d;
    d.N = BenchRecordCount();
    std::mt19937_64 rng(kSeed);
    const double firstDay = base::EncodeDate(2020, 1, 1);
    d.Records.reserve(static_cast<std::size_t>(d.N));
    for (int i = 0; i < d.N; ++i) {
      TBenchRecord r;
      // Multiplying by an odd constant is a bijection modulo 2^32: distinct
      // keys in an order unrelated to posting order.
      char key[16];
      std::snprintf(key, sizeof key, "K%08X", static_cast<unsigned>(static_cast<std::uint32_t>(i) * 2654435761u));
      r.Key = key;
      r.Num = static_cast<std::int32_t>(rng() % 1000);
      // Day offset 0..3649 from 2020-01-01 plus a whole number of minutes, 0..1439 out of 1440.
      r.Stamp = firstDay + static_cast<double>(rng() % 3650) + static_cast<double>(rng() % 1440) / 1440.0;
      // Drawn before MakeMemo runs: on average one record in a hundred gets the rare word.
      r.Memo = MakeMemo(rng, rng() % 100 == 0);
      d.Records.push_back(std::move(r));
    }
    d.LocateOrder.resize(static_cast<std::size_t>(d.N));
    for (int i = 0; i < d.N; ++i) d.LocateOrder[static_cast<std::size_t>(i)] = i;
    // Uses the same generator after the records, so the shuffled order is reproducible too.
    std::shuffle(d.LocateOrder.begin(), d.LocateOrder.end(), rng);
    // A 36-day window: about 1 % of the records.
    d.RangeLow = base::EncodeDate(2024, 3, 1);
    d.RangeHigh = d.RangeLow + 36;
    return d;
  }();
  return data;
}

const std::vector<std::uint8_t>& BlobValue(int size) {
  static std::map<int, std::vector<std::uint8_t>> values;
  auto it = values.find(size);
  if (it == values.end()) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(size));
    // Seeded with the size, so a given size always yields the same bytes. Map entries never move,
    // so returned references stay valid.
    std::mt19937 rng(static_cast<unsigned>(size));
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    it = values.emplace(size, std::move(v)).first;
  }
  return it->second;
}

namespace {
std::string& DirSlot() {
  static std::string dir;
  return dir;
}
}  // namespace

const std::string& BenchDir() {
  std::string& dir = DirSlot();
  if (dir.empty()) {
    std::random_device rd;
    // Two random_device draws make the folder name unlikely to collide with another run's.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillory_bench_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
    dir = path.string();
  }
  return dir;
}

void RemoveBenchDir() {
  std::string& dir = DirSlot();
  if (dir.empty()) return;
  std::error_code ec;
  // Errors are ignored through ec; clearing the slot lets a later BenchDir create a fresh folder.
  std::filesystem::remove_all(dir, ec);
  dir.clear();
}

}  // namespace bench
