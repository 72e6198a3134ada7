// The filter of a table: compiles the filter text, lets the optimizer
// (udbFilterOptimizer.h) answer what the table's indexes can, evaluates the
// rest record by record (udbExprEvaluator.h), and delivers the result list.
//
// Run, step by step:
//   1. the data provider prepares (Reset); the text is compiled (a compile
//      failure fails the run, ErrorText() says why);
//   2. the provider's candidate records are read (its own order: the
//      current index, or the range);
//   3. root with an exact index use: the root's record list is the result.
//      Direct positioning skips step 2: when the list needs no complement
//      against every record, the provider can place records in its order
//      directly (DirectCandidateCount: no range) and the list holds at most
//      1 / DirectPositioningRatio() of the candidates, the provider puts
//      the listed records in its order (OrderRecords, positions left 0) or
//      gives each its position (PositionRecords) and no candidate is read;
//      candidates: the root's list is evaluated record by record, in address
//      order; no index use: every candidate record is evaluated, also in
//      address order (records and blob blocks are then read page by page);
//   4. the result holds only records of the provider's candidate list, each
//      with the logical position the provider gave it (0 when ordered
//      without positions), ordered by record
//      address (froRecordNumber) or in the provider's order (froSourceOrder).
// The result is the same set of records, whatever indexes exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/FormatSettings.h"
#include "udb/filter/udbExprDataProvider.h"
#include "udb/filter/udbExprParser.h"
#include "udb/filter/udbFilterOptimizer.h"
#include "udb/index/udbIndexManager.h"

namespace udb {

// Filter option bits.
enum TUdbFilterOption : unsigned {
  foCaseInsensitive = 1u << 0,   // strings compare without regard to case
  foNoPartialCompare = 1u << 1,  // string constants are compared whole
};

enum TFilterResultOrder : std::uint8_t {
  froRecordNumber,  // sorted by record address
  froSourceOrder,   // in the order of the provider's candidate records
};

class TUdbBaseFilterEvaluator {
public:
  // `provider`: the table's record source (required by Compile and Run:
  // assertion "The Data provider is not assigned"). `indexes`: the table's
  // open indexes, or nullptr to evaluate every record. Both must outlive the
  // evaluator. `tableName` is the name filter texts may qualify fields with.
  TUdbBaseFilterEvaluator(TUdbExprDataProvider* provider, TIndexManager* indexes,
                          std::string tableName = {});
  TUdbBaseFilterEvaluator(const TUdbBaseFilterEvaluator&) = delete;
  TUdbBaseFilterEvaluator& operator=(const TUdbBaseFilterEvaluator&) = delete;

  void SetFilter(std::string text, unsigned options);
  const std::string& FilterText() const { return FFilterText; }
  unsigned FilterOptions() const { return FFilterOptions; }
  // Null mode of the evaluator (off by default: null lies below every value).
  void SetNullMode(bool value) { FNullMode = value; }
  bool NullMode() const { return FNullMode; }
  void SetResultOrder(TFilterResultOrder order) { FResultOrder = order; }
  TFilterResultOrder ResultOrder() const { return FResultOrder; }
  // Direct positioning (step 3) places each record with a record read and
  // an index search, which costs about as much as stepping over a hundred
  // index entries of the full candidate walk (measured on 100 000 records);
  // it is used when the index's answer holds at most 1/ratio of the
  // candidates. 0: whenever possible.
  static constexpr int DefaultDirectPositioningRatio = 64;
  void SetDirectPositioningRatio(int ratio) { FDirectRatio = ratio; }
  int DirectPositioningRatio() const { return FDirectRatio; }
  // Settings for date texts (base::FormatSettings() when nullptr); must
  // outlive the evaluator.
  void SetFormatSettings(const base::TFormatSettings* settings);

  // Parses the filter text and builds the optimizer tree. False on a parse
  // error, with ErrorText() set. A date literal that cannot be read raises
  // the parser's engine error (0x274A, 0x274B).
  bool Compile();
  const std::string& ErrorText() const { return FErrorText; }

  // Computes the result list (see above). False when the text does not
  // compile. Errors of evaluation (division by zero, failed conversions)
  // propagate.
  bool Run();
  const TUdbRecordRefList& Result() const { return FResult; }

  // What the last Compile / Run did (nodes analysed by Compile, lists and
  // counts filled by Run). The node account is built when asked for.
  const TFilterExplain& Explain() const;
  std::vector<std::string> ExplainLines() const { return Explain().Lines(); }

  // Valid after a successful Compile until the next one.
  const TUdbExprNode* Root() const { return FParser.Root(); }
  const TFilterOptimizer& Optimizer() const { return FOptimizer; }

private:
  void Clear();
  bool RunDirect();

  TUdbExprDataProvider* FProvider;
  std::string FTableName;
  std::string FFilterText;
  unsigned FFilterOptions = 0;
  bool FNullMode = false;
  TFilterResultOrder FResultOrder = froRecordNumber;
  int FDirectRatio = DefaultDirectPositioningRatio;
  const base::TFormatSettings* FSettings = nullptr;

  TUdbExprParser FParser;
  TIndexQueryMgr FQueryMgr;
  TFilterOptimizer FOptimizer;
  std::string FErrorText;
  bool FCompiled = false;

  TUdbRecordRefList FResult;
  // Counts are kept as the run goes; Nodes is filled from the optimizer by
  // Explain() when FExplainNodesDue.
  mutable TFilterExplain FExplain;
  mutable bool FExplainNodesDue = false;
};

}  // namespace udb
