/*
 * Base behaviour of the record source: each method does nothing or gives the no-data answer. That
 * means Null values, no candidates, -1 for direct positioning, false for positioning, ordering and
 * loading, and true for the filter-record event. A subclass overrides only what it serves.
 */
#include "udb/filter/udbExprDataProvider.h"

namespace udb {

base::TVariant TUdbExprDataProvider::GetFieldValue(int) { return {}; }

bool TUdbExprDataProvider::IsFieldNull(int fieldIndex) { return GetFieldValue(fieldIndex).IsNull(); }

void TUdbExprDataProvider::GetCandidateRecords(TUdbRecordRefList&) {}

int TUdbExprDataProvider::DirectCandidateCount() { return -1; }

bool TUdbExprDataProvider::PositionRecords(TUdbRecordRefList&) { return false; }
bool TUdbExprDataProvider::OrderRecords(TUdbRecordRefList&) { return false; }

void TUdbExprDataProvider::Reset() {}

void TUdbExprDataProvider::Refresh() {}

bool TUdbExprDataProvider::LoadRecord(TUdbAddress) { return false; }

const TInternalFieldItem* TUdbExprDataProvider::FindField(std::string_view name) const {
  return Fields().FindField(name);
}

bool TUdbExprDataProvider::PassesFilterRecordEvent() { return true; }

}  // namespace udb
