#include "udb/filter/udbFilterEvaluator.h"

#include <algorithm>

#include "udb/common/udbCommon.h"
#include "udb/filter/udbExprEvaluator.h"

#define UDB_UNIT "udbFilterEvaluator"

namespace udb {

TUdbBaseFilterEvaluator::TUdbBaseFilterEvaluator(TUdbExprDataProvider* provider,
                                                 TIndexManager* indexes, std::string tableName)
    : FProvider(provider),
      FTableName(std::move(tableName)),
      FQueryMgr(indexes),
      FOptimizer(provider, &FQueryMgr) {}

void TUdbBaseFilterEvaluator::SetFilter(std::string text, unsigned options) {
  FFilterText = std::move(text);
  FFilterOptions = options;
  FCompiled = false;
}

void TUdbBaseFilterEvaluator::SetFormatSettings(const base::TFormatSettings* settings) {
  FSettings = settings;
  FParser.SetFormatSettings(settings);
}

void TUdbBaseFilterEvaluator::Clear() {
  FResult.clear();
  FErrorText.clear();
  FExplain = TFilterExplain{};
  FExplainNodesDue = false;
  FOptimizer.Clear();
  FCompiled = false;
}

const TFilterExplain& TUdbBaseFilterEvaluator::Explain() const {
  if (FExplainNodesDue) {
    FExplain.Nodes = FOptimizer.ExplainNodes();
    FExplainNodesDue = false;
  }
  return FExplain;
}

bool TUdbBaseFilterEvaluator::Compile() {
  UDB_ASSERT(FProvider != nullptr, "The Data provider is not assigned");
  Clear();
  const bool caseInsensitive = (FFilterOptions & foCaseInsensitive) != 0;
  FParser.SetCaseInsensitive(caseInsensitive);
  FParser.SetPartialCompare((FFilterOptions & foNoPartialCompare) == 0);
  FParser.SetTables({{FTableName, "", &FProvider->Fields()}});
  if (!FParser.ParseFilter(FFilterText) || !FParser.Root()) {
    FErrorText = FParser.ErrorText();
    return false;
  }
  FOptimizer.Build(FParser.Root(), caseInsensitive, FNullMode);
  FExplainNodesDue = true;
  FExplain.RootUse = FOptimizer.RootUse();
  FCompiled = true;
  return true;
}

bool TUdbBaseFilterEvaluator::Run() {
  UDB_ASSERT(FProvider != nullptr, "The Data provider is not assigned");
  Clear();
  FProvider->Reset();
  if (!Compile()) return false;

  if (FOptimizer.RootUse() == iuExact && RunDirect()) return true;

  TCompoundList source;  // provider order
  FProvider->GetCandidateRecords(source);
  TCompoundList all = source;
  TExprOptimizerMgr::Normalize(all);

  const TIndexUse use = FOptimizer.RootUse();
  TCompoundList matches;  // sorted by address, positions from the provider
  if (use == iuNone) {
    // In address order: records (and their blob blocks) are then read page
    // after page, whatever the provider's order.
    TExprResultListGenerator::CreateResultList(FProvider, FParser.Root(), FNullMode, all,
                                               matches, FSettings);
    FExplain.Evaluated = static_cast<int>(all.size());
  } else {
    FOptimizer.Fill(all);
    // Keep the provider's records only (a range hides the others), with the
    // provider's positions.
    const TCompoundList found =
        TExprOptimizerMgr::InternalCombineRecordLists(opAnd, all, FOptimizer.Root()->List);
    if (use == iuExact) {
      matches = found;
    } else {
      TExprResultListGenerator::CreateResultList(FProvider, FParser.Root(), FNullMode, found,
                                                 matches, FSettings);
      FExplain.Evaluated = static_cast<int>(found.size());
    }
  }

  if (FResultOrder == froRecordNumber) {
    FResult = std::move(matches);
  } else {
    FResult.reserve(matches.size());
    for (const TUdbRecordRef& r : source) {
      const auto it = std::lower_bound(
          matches.begin(), matches.end(), r.Address,
          [](const TUdbRecordRef& m, TUdbAddress a) { return m.Address < a; });
      if (it != matches.end() && it->Address == r.Address) FResult.push_back(r);
    }
  }

  FExplainNodesDue = true;
  FExplain.RootUse = use;
  FExplain.AllRecords = static_cast<int>(all.size());
  FExplain.ResultRecords = static_cast<int>(FResult.size());
  return true;
}

// The root's list is the answer: the provider places its records directly,
// no candidate is listed. False when that is not possible or not worth it
// (nothing is changed but the optimizer's lists, which the full run reuses).
bool TUdbBaseFilterEvaluator::RunDirect() {
  if (FOptimizer.FillNeedsAllRecords()) return false;
  const int candidateCount = FProvider->DirectCandidateCount();
  if (candidateCount < 0) return false;
  FOptimizer.Fill(TCompoundList{});
  TCompoundList matches = FOptimizer.Root()->List;  // sorted by address
  if (FDirectRatio > 0 &&
      static_cast<std::int64_t>(matches.size()) * FDirectRatio > candidateCount)
    return false;
  // In the provider's order the positions themselves are not needed.
  const bool ordered = FResultOrder == froSourceOrder && FProvider->OrderRecords(matches);
  if (!ordered) {
    if (!FProvider->PositionRecords(matches)) return false;
    if (FResultOrder == froSourceOrder)
      std::sort(matches.begin(), matches.end(),
                [](const TUdbRecordRef& a, const TUdbRecordRef& b) { return a.Position < b.Position; });
  }
  FResult = std::move(matches);
  FExplainNodesDue = true;
  FExplain.RootUse = iuExact;
  FExplain.AllRecords = candidateCount;
  FExplain.ResultRecords = static_cast<int>(FResult.size());
  FExplain.PlacedDirectly = true;
  return true;
}

}  // namespace udb
