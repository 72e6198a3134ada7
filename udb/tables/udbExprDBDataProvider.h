// Filtering a table component by a filter text.
//
// TUdbExprDBDataProvider is the record source a filter evaluator reads a
// table through: the table's field descriptions, its candidate records (the
// range's records, or every record of the current index, in index order),
// and the field values of one loaded record (memo and formatted memo as
// their text; other blob fields are not offered and read as null).
//
// TUdbDataSetFilter is the filter state of one table component: the
// evaluator for the current text and options, and its result list (record
// addresses in index order, with their logical positions where the
// evaluation had them: an exact index answer leaves them 0). The component
// asks it whether a record is in the result and how many records there are;
// a table changed since the result was computed (its change counter moved)
// is filtered again at the next question.
//
// This header deliberately includes neither the framework's dataset header
// nor the filter evaluator's (both name their option bits the same way); the
// table component talks to the filter through the two classes here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "udb/filter/udbExprDataProvider.h"

namespace udb {

class TBlockReadWindow;
class TIndexManager;
class TUdbBaseFilterEvaluator;
class TUdbEngineTable;

// What a table component offers its filter. Calls come inside the
// component's access bracket.
class TUdbFilterSource {
public:
  virtual ~TUdbFilterSource() = default;
  // The opened table (record reads, blob reads, indexes).
  virtual TUdbEngineTable& FilterTable() = 0;
  // The table's field descriptions.
  virtual const TInternalFields& FilterFields() const = 0;
  // Appends the records the filter may take, in the current index's order:
  // the range's records when a range is active, else every record.
  virtual void FilterCandidates(TUdbRecordRefList& list) = 0;
  // TUdbExprDataProvider::DirectCandidateCount / PositionRecords for the
  // current index (every record when no range is active). Base: -1 / false.
  virtual int FilterDirectCount();
  virtual bool FilterPositions(TUdbRecordRefList& list);
  // TUdbExprDataProvider::OrderRecords for the current index. Base: false.
  virtual bool FilterOrder(TUdbRecordRefList& list);
  // Whether the record image passes the component's filter-record event
  // (true when none is assigned).
  virtual bool FilterRecordEvent(const std::uint8_t* image, TUdbAddress address) = 0;
};

class TUdbExprDBDataProvider : public TUdbExprDataProvider {
public:
  // `source` may be nullptr (then every operation but Fields raises the
  // assertion "ExprDBDataProvider - source table is not assigned").
  explicit TUdbExprDBDataProvider(TUdbFilterSource* source);
  void SetSource(TUdbFilterSource* source) { FSource = source; }

  const TInternalFields& Fields() const override;
  base::TVariant GetFieldValue(int fieldIndex) override;
  bool IsFieldNull(int fieldIndex) override;
  void GetCandidateRecords(TUdbRecordRefList& list) override;
  int DirectCandidateCount() override;
  bool PositionRecords(TUdbRecordRefList& list) override;
  bool OrderRecords(TUdbRecordRefList& list) override;
  void Reset() override;
  void Refresh() override;
  bool LoadRecord(TUdbAddress address) override;
  const TInternalFieldItem* FindField(std::string_view name) const override;
  bool PassesFilterRecordEvent() override;
  // Memo values are read through `window` while it is set (nullptr: through
  // the page cache). The caller keeps it for one access bracket.
  void SetBlobWindow(TBlockReadWindow* window) { FBlobWindow = window; }
  // A window over the source table's blob store (nullptr when it has none).
  std::unique_ptr<TBlockReadWindow> BlobReadWindow(std::uint32_t capacityBytes);

private:
  TUdbFilterSource& Source() const;
  const TInternalFieldItem* FieldAt(int fieldIndex) const;

  TUdbFilterSource* FSource;
  std::vector<std::uint8_t> FImage;  // the loaded record (record size + 12)
  TUdbAddress FAddress = 0;
  bool FLoaded = false;
  TBlockReadWindow* FBlobWindow = nullptr;
};

class TUdbDataSetFilter {
public:
  TUdbDataSetFilter();
  ~TUdbDataSetFilter();
  TUdbDataSetFilter(const TUdbDataSetFilter&) = delete;
  TUdbDataSetFilter& operator=(const TUdbDataSetFilter&) = delete;

  // Compiles `text` with `options` (bit 0 case-insensitive, bit 1 no partial
  // comparison) against the table of `source` and computes the result.
  // False when the text does not compile: ErrorText() says why and the
  // filter is left inactive. Errors while evaluating propagate (the filter
  // is then inactive). REQUIRES: inside an access bracket of the table.
  bool Apply(TUdbFilterSource& source, const std::string& tableName, const std::string& text,
             unsigned options, std::uint32_t changeCounter);
  // Computes the result again (the table changed). REQUIRES: Active().
  void Reevaluate(std::uint32_t changeCounter);
  // Forgets the evaluator and the result.
  void Drop() noexcept;
  // The candidate records changed (a range or the current index): the
  // result must be computed again before it is used.
  void Invalidate() { FStale = true; }
  // Whether the result must be computed again at `changeCounter`.
  bool NeedsReevaluation(std::uint32_t changeCounter) const {
    return Active() && (FStale || changeCounter != FChangeCounter);
  }

  // The change counter of `table` seen at its current (or last) access bracket.
  static std::uint32_t TableChangeCounter(TUdbEngineTable& table);

  bool Active() const { return FEvaluator != nullptr; }
  const std::string& FilterText() const { return FText; }
  unsigned FilterOptions() const { return FOptions; }
  const std::string& ErrorText() const { return FErrorText; }
  // The change counter the result was computed at.
  std::uint32_t ChangeCounter() const { return FChangeCounter; }

  // The result (index order) and membership by record address.
  const TUdbRecordRefList& Result() const { return FResult; }
  bool Contains(TUdbAddress address) const { return FMembers.count(address) != 0; }
  // The place of the record at `address` in Result(), or -1.
  std::ptrdiff_t IndexOf(TUdbAddress address) const {
    const auto it = FMembers.find(address);
    return it == FMembers.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  // The optimizer's account of the last compile and run, one line per node
  // (built when asked for, not at every run).
  std::vector<std::string> ExplainLines() const;

  // The largest read of the window a filter reads memos through.
  static constexpr std::uint32_t BlobWindowBytes = 256u << 10;

private:
  void Run();

  std::unique_ptr<TUdbExprDBDataProvider> FProvider;
  std::unique_ptr<TUdbBaseFilterEvaluator> FEvaluator;
  std::string FText;
  unsigned FOptions = 0;
  std::string FErrorText;
  std::uint32_t FChangeCounter = 0;
  bool FStale = false;
  TUdbRecordRefList FResult;
  std::unordered_map<TUdbAddress, std::size_t> FMembers;  // address -> place in FResult
};

}  // namespace udb
