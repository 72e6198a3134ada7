// The workloads on the udb engine through the dataset components, as the
// journal and the planner use it: one TUdbDataBase connection, TUdbTable
// components opened on it, records written with Append / field setters /
// Post, found with Locate, read through the fields (AsString, AsInteger,
// AsDateTime, AsBytes). Filters are filter texts on the table (Filter,
// Filtered); the Range workloads are key ranges (SetRange) on a table
// opened on the index of the field. Each operation takes the access
// brackets the components take; nothing here reaches below them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/DateTime.h"
#include "bench/BenchEngine.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace bench {

namespace {

using namespace udb;

// A table component of the connection, opened on `indexName`, with the
// fields the workloads read looked up once.
struct TBenchTable {
  TUdbTable Table;
  TField* Key = nullptr;
  TField* Num = nullptr;
  TField* Stamp = nullptr;
  TField* Memo = nullptr;

  TBenchTable(TUdbDataBase& db, const std::string& indexName) {
    Table.SetDataBase(&db);
    Table.SetTableName("bench");
    Table.SetIndexName(indexName);
    Table.Open();
    Key = Table.FieldByName("Key");
    Num = Table.FieldByName("Num");
    Stamp = Table.FieldByName("Stamp");
    Memo = Table.FieldByName("Memo");
    if (!Key || !Num || !Stamp || !Memo) throw std::runtime_error("udb dataset: fields of bench missing");
  }
};

class TUdbDataSetEngine : public TBenchEngine {
public:
  ~TUdbDataSetEngine() override { Close(); }

  void Create(const std::string& path) override {
    Close();
    CreateUdbBenchFile(path);
    Open(path);
  }

  void Open(const std::string& path) override {
    Close();
    FDb = std::make_unique<TUdbDataBase>();
    FDb->SetDataBaseName(path);
    FDb->Open();
    FBench = std::make_unique<TBenchTable>(*FDb, "ixKey");
    FBlobs = std::make_unique<TUdbTable>();
    FBlobs->SetDataBase(FDb.get());
    FBlobs->SetTableName("blobs");
    FBlobs->SetIndexName("ixId");
    FBlobs->Open();
    FBlobId = FBlobs->FieldByName("Id");
    FBlobData = FBlobs->FieldByName("Data");
    if (!FBlobId || !FBlobData) throw std::runtime_error("udb dataset: fields of blobs missing");
  }

  void Close() override {
    FByStamp.reset();
    FByNum.reset();
    FBlobs.reset();
    FBench.reset();
    if (FDb) FDb->Close();
    FDb.reset();
  }

  void Post(const TBenchRecord& r) override {
    TBenchTable& t = *FBench;
    t.Table.Append();
    t.Key->SetAsString(r.Key);
    t.Num->SetAsInteger(r.Num);
    t.Stamp->SetAsDateTime(r.Stamp);
    t.Memo->SetAsString(r.Memo);
    t.Table.Post();
  }

  void PostMany(const std::vector<TBenchRecord>& records) override {
    for (const TBenchRecord& r : records) Post(r);
  }

  bool Locate(const std::string& key) override {
    TBenchTable& t = *FBench;
    if (!t.Table.Locate("Key", {base::TVariant(key)}, 0)) return false;
    ReadFields(t);
    return true;
  }

  int ScanByStamp() override {
    TBenchTable& t = ByStamp();
    int rows = 0;
    double last = -1e300;
    bool ordered = true;
    for (t.Table.First(); !t.Table.Eof(); t.Table.Next()) {
      const double stamp = t.Stamp->AsDateTime();
      ReadFields(t);
      ordered = ordered && stamp >= last;
      last = stamp;
      ++rows;
    }
    return ordered ? rows : -1;
  }

  int FilterEqualNum(std::int32_t num) override { return RunFilter("Num = " + std::to_string(num)); }

  int FilterStampRange(double low, double high) override {
    return RunFilter("Stamp BETWEEN '" + DateText(low) + "' AND '" + DateText(high) + "'");
  }

  int FilterMemoLike(const std::string& word) override { return RunFilter("Memo LIKE '%" + word + "%'"); }

  int RangeEqualNum(std::int32_t num) override {
    if (!FByNum) FByNum = std::make_unique<TBenchTable>(*FDb, "ixNum");
    return RunRange(*FByNum, base::TVariant(num), base::TVariant(num));
  }

  int RangeStamp(double low, double high) override {
    return RunRange(ByStamp(), base::TVariant::FromDateTime(low), base::TVariant::FromDateTime(high));
  }

  void BlobWrite(std::int32_t id, const std::vector<std::uint8_t>& value) override {
    FBlobs->Append();
    FBlobId->SetAsInteger(id);
    FBlobData->SetAsBytes(value);
    FBlobs->Post();
  }

  std::size_t BlobRead(std::int32_t id) override {
    if (!FBlobs->Locate("Id", {base::TVariant(id)}, 0)) return 0;
    return FBlobData->AsBytes().size();
  }

private:
  TBenchTable& ByStamp() {
    if (!FByStamp) FByStamp = std::make_unique<TBenchTable>(*FDb, "ixStamp");
    return *FByStamp;
  }

  static std::string DateText(double day) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(day, y, m, d);
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  }

  // Reads Key, Num and Stamp of the current record through the fields.
  void ReadFields(TBenchTable& t) {
    const std::string key = t.Key->AsString();
    FSink += key.size() + static_cast<unsigned char>(key.empty() ? 0 : key[0]) +
             static_cast<std::uint64_t>(t.Num->AsInteger()) + static_cast<std::uint64_t>(t.Stamp->AsDateTime());
    benchmark::DoNotOptimize(FSink);
  }

  // Counts the records of the table through the filter text, read in index
  // order; the table is unfiltered again afterwards (the next run evaluates
  // the text afresh).
  int RunFilter(const std::string& text) {
    TUdbTable& table = FBench->Table;
    table.SetFilter(text);
    table.SetFiltered(true);
    int rows = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      ReadFields(*FBench);
      ++rows;
    }
    table.SetFiltered(false);
    return rows;
  }

  int RunRange(TBenchTable& t, const base::TVariant& low, const base::TVariant& high) {
    t.Table.SetRange({low}, {high});
    int rows = 0;
    for (t.Table.First(); !t.Table.Eof(); t.Table.Next()) {
      ReadFields(t);
      ++rows;
    }
    t.Table.CancelRange();
    return rows;
  }

  std::unique_ptr<TUdbDataBase> FDb;
  std::unique_ptr<TBenchTable> FBench, FByStamp, FByNum;
  std::unique_ptr<TUdbTable> FBlobs;
  TField *FBlobId = nullptr, *FBlobData = nullptr;
  std::uint64_t FSink = 0;  // keeps the reads from being optimised away
};

}  // namespace

std::unique_ptr<TBenchEngine> MakeUdbDataSetEngine() { return std::make_unique<TUdbDataSetEngine>(); }

}  // namespace bench
