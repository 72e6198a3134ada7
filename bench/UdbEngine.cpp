// The workloads on the udb engine, through the table session (the layer the
// dataset components post through): one access bracket per post and per
// locate, as the table component takes one per operation; filters through
// the filter evaluator (compile, index-assisted record list, evaluation of
// the rest) over a data provider reading the session's records.
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/DateTime.h"
#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/filter/udbExprDataProvider.h"
#include "udb/filter/udbFilterEvaluator.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableSession.h"

namespace bench {

namespace {

using namespace udb;

// One table opened as a client: its definition bound to the shared stores
// and a session on it.
struct TOpenTable {
  TTableDef Def;
  TTableSession Session;
  TDiskTableDefMgr* Mgr = nullptr;
  std::vector<std::uint8_t> Buffer;

  // Order matters: the definition is read, registered with its table's manager, and only then is
  // the session opened on it; the destructor undoes the last two in reverse.
  TOpenTable(TUdbStorage& storage, const std::string& name) {
    if (!UdbReadTableDef(storage, name, Def)) throw std::runtime_error("udb: no table " + name);
    Mgr = &storage.DefsFor(name);
    Mgr->OpenTableDefConnection(name, Def);
    Session.Open(Def, &storage.Disk(), false);
    // Buffer is the single record image the engine writes into and reads into, sized by the
    // session.
    Buffer.assign(static_cast<std::size_t>(Session.BufferSize()), 0);
  }
  ~TOpenTable() {
    Session.Close();
    if (Mgr) Mgr->CloseConnection(Def);
  }
  const TInternalFieldItem& Field(const char* name) const { return *Def.InternalFields.FindField(name); }
  // Post and Locate set fields through this and then hand Buffer's bytes to the session, so the
  // setters must land in Buffer.
  TRecordBuffer Record() { return TRecordBuffer(Buffer.data(), Session.RecordSize()); }
};

void AddIndex(TTableDef& def, const char* name, std::initializer_list<const char*> fields, bool primary) {
  TInternalIndexDef d;
  d.IndexName = name;
  // The sequence is the index's place in the list, so the calls in CreateUdbBenchFile give ixKey
  // 0, ixNum 1 and ixStamp 2; the engine reaches ixKey as Item(0) and ixStamp as Item(2).
  d.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
  d.Primary = primary;
  // Only the primary index is unique; duplicate Num or Stamp values are told apart by the hidden
  // Key field after them.
  d.Unique = primary;
  def.InternalIndexDefs.push_back(d);
  bool first = true;
  for (const char* f : fields) {
    TKeyFieldItem k;
    k.FieldName = f;
    k.IndexName = name;
    // Fields after the first only make keys distinct.
    k.Hidden = !first;
    first = false;
    def.KeyFields.push_back(k);
  }
}

// Field values of the current record for the filter evaluator.
class TSessionProvider : public TUdbExprDataProvider {
public:
  // FImage is the provider's own record image, so evaluating a filter never touches the table's
  // Buffer.
  explicit TSessionProvider(TOpenTable& table) : FTable(table), FImage(table.Buffer.size(), 0) {
    CompareFunc = table.Session.Indexes().CompareFunc();
  }
  const TInternalFields& Fields() const override { return FTable.Def.InternalFields; }

  base::TVariant GetFieldValue(int fieldIndex) override {
    const TInternalFieldItem& f = Fields().GetField(fieldIndex);
    TRecordBuffer rec(FImage.data(), FTable.Session.RecordSize());
    // A null field, or any type other than string, integer, date-time and memo, comes back as an
    // empty variant; memo text is fetched from the blob store for the loaded record.
    if (rec.IsNull(f)) return {};
    switch (f.DataType()) {
      case ftString:
        return base::TVariant(*rec.GetString(f));
      case ftInteger:
        return base::TVariant(*rec.GetInt32(f));
      case ftDateTime:
        return base::TVariant::FromDateTime(*rec.GetDouble(f));
      case ftMemo: {
        const std::vector<std::uint8_t> text = FTable.Session.Blobs().ReadBlob(f, rec);
        return base::TVariant(std::string(text.begin(), text.end()));
      }
      default:
        return {};
    }
  }

  // Every record, in key order.
  void GetCandidateRecords(TUdbRecordRefList& list) override {
    TBTree& tree = FTable.Session.Indexes().Item(0).Tree();
    std::int32_t position = 0;
    // Positions are numbered from 1, since position is incremented before it is stored.
    for (bool ok = tree.First(); ok; ok = tree.Next()) list.push_back({tree.CurrentRecordAddress(), ++position});
  }

  // Positions in key order found through each record's key, as the table
  // component does without a range.
  int DirectCandidateCount() override { return FTable.Session.Indexes().Item(0).Tree().RecordCount(); }
  bool PositionRecords(TUdbRecordRefList& list) override {
    TIndexItem& index = FTable.Session.Indexes().Item(0);
    // Works on a copy, so list is left unchanged when any record cannot be read or found in the
    // index; only full success replaces it.
    TUdbRecordRefList placed = list;
    for (TUdbRecordRef& r : placed) {
      if (!FTable.Session.Records().ReadRecord(r.Address, FImage.data(), false)) return false;
      FTable.Session.BuildKey(index, FImage.data(), FKey);
      // The key rebuilt from the record, together with its address, locates the exact entry, and
      // LogicalPosition then gives its place in key order.
      if (!index.Tree().FindEntry(FKey, r.Address)) return false;
      r.Position = index.Tree().LogicalPosition();
    }
    list = std::move(placed);
    return true;
  }

  bool LoadRecord(TUdbAddress address) override {
    return FTable.Session.Records().ReadRecord(address, FImage.data(), false);
  }

private:
  TOpenTable& FTable;
  std::vector<std::uint8_t> FImage;
  TIndexKey FKey;
};

class TUdbEngine : public TBenchEngine {
public:
  ~TUdbEngine() override { Close(); }

  // CreateUdbBenchFile opens and releases its own storage; a new TUdbStorage then opens the
  // finished file.
  void Create(const std::string& path) override {
    Close();
    CreateUdbBenchFile(path);
    FStorage = std::make_unique<TUdbStorage>();
    FStorage->Open(path, {});
    OpenTables();
  }

  void Open(const std::string& path) override {
    Close();
    FStorage = std::make_unique<TUdbStorage>();
    FStorage->Open(path, {});
    OpenTables();
  }

  // Tables go before the storage, since each table's destructor closes its session and its
  // manager's connection, and that manager came from this storage.
  void Close() override {
    FBlobs.reset();
    FBench.reset();
    FStorage.reset();
  }

  void Post(const TBenchRecord& r) override {
    TOpenTable& t = *FBench;
    // Zeroing clears what the previous record left in the shared Buffer, so unset fields start at
    // zero.
    std::fill(t.Buffer.begin(), t.Buffer.end(), 0);
    TRecordBuffer rec = t.Record();
    rec.SetString(*FKey, r.Key);
    rec.SetInt32(*FNum, r.Num);
    rec.SetDouble(*FStamp, r.Stamp);
    // The memo is not written into the record image: it is handed to the blob store as a pending
    // value for its field index before the insert.
    t.Session.Blobs().SetPendingValue(FMemo->FieldIndex, std::vector<std::uint8_t>(r.Memo.begin(), r.Memo.end()));
    t.Session.InsertRecord(t.Buffer.data());
  }

  void PostMany(const std::vector<TBenchRecord>& records) override {
    // Post takes no bracket itself; the batch runs inside one bracket opened with true, while the
    // reading methods open theirs with false.
    TTableSession::TBracket bracket(FBench->Session, true);
    for (const TBenchRecord& r : records) Post(r);
    bracket.End();
  }

  bool Locate(const std::string& key) override {
    TOpenTable& t = *FBench;
    TTableSession::TBracket bracket(t.Session, false);
    TIndexItem& index = t.Session.Indexes().Item(0);
    std::fill(t.Buffer.begin(), t.Buffer.end(), 0);
    t.Record().SetString(*FKey, key);
    // With only Key set in the zeroed image, BuildKey yields the search key for ixKey.
    t.Session.BuildKey(index, t.Buffer.data(), FSearchKey);
    // ReadRecord runs only after an exact match, and it loads the found record into Buffer for
    // ReadFields.
    bool found = index.Tree().Search(FSearchKey, stEqual) == SearchFound &&
                 t.Session.Records().ReadRecord(index.Tree().CurrentRecordAddress(), t.Buffer.data(), false);
    if (found) ReadFields(t.Record());
    bracket.End();
    return found;
  }

  int ScanByStamp() override {
    TOpenTable& t = *FBench;
    TTableSession::TBracket bracket(t.Session, false);
    // Walking ixStamp yields records in Stamp then Key order; each one is loaded by address into
    // Buffer.
    TBTree& tree = t.Session.Indexes().Item(2).Tree();
    int rows = 0;
    double last = -1e300;
    bool ordered = true;
    for (bool ok = tree.First(); ok; ok = tree.Next()) {
      if (!t.Session.Records().ReadRecord(tree.CurrentRecordAddress(), t.Buffer.data(), false)) return -1;
      const double stamp = *t.Record().GetDouble(*FStamp);
      ReadFields(t.Record());
      ordered = ordered && stamp >= last;
      last = stamp;
      ++rows;
    }
    bracket.End();
    return ordered ? rows : -1;
  }

  int FilterEqualNum(std::int32_t num) override { return RunFilter("Num = " + std::to_string(num)); }

  int FilterStampRange(double low, double high) override {
    // DateText writes month, day and year joined by slashes without zero padding, the form these
    // filter texts use.
    return RunFilter("Stamp BETWEEN '" + DateText(low) + "' AND '" + DateText(high) + "'");
  }

  int FilterMemoLike(const std::string& word) override { return RunFilter("Memo LIKE '%" + word + "%'"); }

  void BlobWrite(std::int32_t id, const std::vector<std::uint8_t>& value) override {
    TOpenTable& t = *FBlobs;
    // As in Post, the image is zeroed, Id goes into the record and Data goes to the blob store as
    // a pending value.
    std::fill(t.Buffer.begin(), t.Buffer.end(), 0);
    t.Record().SetInt32(*FBlobId, id);
    t.Session.Blobs().SetPendingValue(FBlobData->FieldIndex, value);
    t.Session.InsertRecord(t.Buffer.data());
  }

  std::size_t BlobRead(std::int32_t id) override {
    TOpenTable& t = *FBlobs;
    TTableSession::TBracket bracket(t.Session, false);
    TIndexItem& index = t.Session.Indexes().Item(0);
    std::fill(t.Buffer.begin(), t.Buffer.end(), 0);
    t.Record().SetInt32(*FBlobId, id);
    t.Session.BuildKey(index, t.Buffer.data(), FSearchKey);
    std::size_t size = 0;
    // A missing id, or a record that cannot be read, reports size 0.
    if (index.Tree().Search(FSearchKey, stEqual) == SearchFound &&
        t.Session.Records().ReadRecord(index.Tree().CurrentRecordAddress(), t.Buffer.data(), false))
      size = t.Session.Blobs().ReadBlob(*FBlobData, t.Record()).size();
    bracket.End();
    return size;
  }

private:
  void OpenTables() {
    FBench = std::make_unique<TOpenTable>(*FStorage, "bench");
    FBlobs = std::make_unique<TOpenTable>(*FStorage, "blobs");
    FKey = &FBench->Field("Key");
    FNum = &FBench->Field("Num");
    FStamp = &FBench->Field("Stamp");
    FMemo = &FBench->Field("Memo");
    FBlobId = &FBlobs->Field("Id");
    FBlobData = &FBlobs->Field("Data");
  }

  static std::string DateText(double day) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(day, y, m, d);
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  }

  // Reads Key, Num and Stamp out of the record image.
  void ReadFields(const TRecordBuffer& rec) {
    char key[32];
    int length = 0;
    rec.GetFieldData(*FKey, key, &length);
    FSink += static_cast<std::uint64_t>(length) + static_cast<unsigned char>(key[0]) +
             static_cast<std::uint64_t>(*rec.GetInt32(*FNum)) + static_cast<std::uint64_t>(*rec.GetDouble(*FStamp));
    benchmark::DoNotOptimize(FSink);
  }

  int RunFilter(const std::string& text) {
    TOpenTable& t = *FBench;
    TTableSession::TBracket bracket(t.Session, false);
    TSessionProvider provider(t);
    // The evaluator gets the provider for field values and candidate records, plus the session's
    // indexes to narrow the candidates.
    TUdbBaseFilterEvaluator filter(&provider, &t.Session.Indexes(), "bench");
    filter.SetFilter(text, 0);
    // A filter text that fails to compile or run throws with the evaluator's message.
    if (!filter.Run()) throw std::runtime_error("udb filter: " + filter.ErrorText());
    int rows = 0;
    // Result holds record addresses; each record is read again into Buffer so it can be counted
    // and its fields read.
    for (const TUdbRecordRef& r : filter.Result()) {
      if (!t.Session.Records().ReadRecord(r.Address, t.Buffer.data(), false)) return -1;
      ReadFields(t.Record());
      ++rows;
    }
    bracket.End();
    return rows;
  }

  std::unique_ptr<TUdbStorage> FStorage;
  std::unique_ptr<TOpenTable> FBench, FBlobs;
  const TInternalFieldItem *FKey = nullptr, *FNum = nullptr, *FStamp = nullptr, *FMemo = nullptr;
  const TInternalFieldItem *FBlobId = nullptr, *FBlobData = nullptr;
  TIndexKey FSearchKey;
  std::uint64_t FSink = 0;  // keeps the reads from being optimised away
};

}  // namespace

// storage is local to this function and is gone before an engine opens the file with its own.
void CreateUdbBenchFile(const std::string& path) {
  using namespace udb;
  UdbCreateDatabase(path, {});
  TUdbStorage storage;
  storage.Open(path, {});
  TTableDef def;
  def.TableName = "bench";
  def.InternalFields.Add("Key", ftString, 16);
  def.InternalFields.Add("Num", ftInteger);
  def.InternalFields.Add("Stamp", ftDateTime);
  def.InternalFields.Add("Memo", ftMemo);
  AddIndex(def, "ixKey", {"Key"}, true);
  // The Num and Stamp indexes append Key as a hidden field, so every entry is distinct.
  AddIndex(def, "ixNum", {"Num", "Key"}, false);
  AddIndex(def, "ixStamp", {"Stamp", "Key"}, false);
  UdbAddTable(storage, def);
  TTableDef blobs;
  blobs.TableName = "blobs";
  blobs.InternalFields.Add("Id", ftInteger);
  blobs.InternalFields.Add("Data", ftBlob);
  AddIndex(blobs, "ixId", {"Id"}, true);
  UdbAddTable(storage, blobs);
}

// Returns an engine with no storage; Create or Open must come first.
std::unique_ptr<TBenchEngine> MakeUdbEngine() { return std::make_unique<TUdbEngine>(); }

}  // namespace bench
