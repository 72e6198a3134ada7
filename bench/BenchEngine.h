// One database engine as the workloads drive it. Each operation does the
// same logical work on every engine:
//   Create      a new file with the table "bench" (Key, Num, Stamp, Memo;
//               indexes on Key, on Num and on Stamp) and the table "blobs"
//               (Id, Data; index on Id), left open
//   Post        one record, in its own write (one transaction, one bracket)
//   Locate      finds the record by key and reads its Key, Num and Stamp
//   ScanByStamp reads every record in Stamp order through the Stamp index
//   Filter*     the records matching a condition, each read (Key, Num, Stamp)
//   Range*      the same records as FilterEqualNum / FilterStampRange, found
//               through a key range on the index of the field where the
//               engine has one (by default the filter itself)
//   Blob*       writes one record with a blob of a given size / reads it back
//   Open        connects to an existing file and opens the table "bench"
// Counting results lets the runner check that both engines agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"

namespace bench {

class TBenchEngine {
public:
  virtual ~TBenchEngine() = default;

  virtual void Create(const std::string& path) = 0;
  // Connects to `path` and opens the table "bench" (and "blobs").
  virtual void Open(const std::string& path) = 0;
  virtual void Close() = 0;

  virtual void Post(const TBenchRecord& record) = 0;
  // Many records in one write (used to prepare files, not measured).
  virtual void PostMany(const std::vector<TBenchRecord>& records) = 0;
  virtual bool Locate(const std::string& key) = 0;
  // Returns the number of records read; false order makes it -1.
  virtual int ScanByStamp() = 0;
  virtual int FilterEqualNum(std::int32_t num) = 0;
  virtual int FilterStampRange(double low, double high) = 0;
  virtual int FilterMemoLike(const std::string& word) = 0;
  virtual int RangeEqualNum(std::int32_t num) { return FilterEqualNum(num); }
  virtual int RangeStamp(double low, double high) { return FilterStampRange(low, high); }
  virtual void BlobWrite(std::int32_t id, const std::vector<std::uint8_t>& value) = 0;
  // Returns the blob's size (0 when the record is missing).
  virtual std::size_t BlobRead(std::int32_t id) = 0;
};

// The file both udb engines work on: the two tables above, empty.
void CreateUdbBenchFile(const std::string& path);
// udb through the table session.
std::unique_ptr<TBenchEngine> MakeUdbEngine();
// udb through the dataset components (TUdbDataBase / TUdbTable).
std::unique_ptr<TBenchEngine> MakeUdbDataSetEngine();
// journal = false: synchronous=OFF, journal_mode=OFF; true: WAL, synchronous=NORMAL.
std::unique_ptr<TBenchEngine> MakeSqliteEngine(bool journal);

}  // namespace bench
