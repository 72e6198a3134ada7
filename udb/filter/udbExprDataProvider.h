// The record source a filter is evaluated against.
//
// The expression evaluator (udbExprEvaluator.h) reads field values only
// through this interface; the table component implements it over its
// current index (or range), tests implement it over records in memory.
// Operations, in the order the evaluator and the filter machinery use them:
//   Fields / FindField      the fields served (names, types, sizes)
//   GetCandidateRecords     every record the filter may take, in the
//                           source's order
//   DirectCandidateCount /  (optional) the positions of given records in
//   PositionRecords /       that order, or (OrderRecords) just that order,
//   OrderRecords            without listing every candidate
//   Reset / Refresh         prepare a new run / re-read the owner's settings
//   LoadRecord              make one record current
//   GetFieldValue/IsFieldNull  read the current record
//   PassesFilterRecordEvent whether the current record passes the owner's
//                           filter-record event
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Variant.h"
#include "udb/common/udbCollation.h"
#include "udb/table/udbFields.h"
#include "udb/common/udbTypes.h"

namespace udb {

// A record of a candidate or result list: its address in the file and its
// logical position in the index it was found through.
struct TUdbRecordRef {
  TUdbAddress Address = 0;
  std::int32_t Position = 0;
  bool operator==(const TUdbRecordRef&) const = default;
};
using TUdbRecordRefList = std::vector<TUdbRecordRef>;

class TUdbExprDataProvider {
public:
  virtual ~TUdbExprDataProvider() = default;

  // The fields served; field references are bound by FieldIndex.
  virtual const TInternalFields& Fields() const = 0;
  // Value of the field with `fieldIndex` in the current record: Null when the
  // field is null; memo and formatted-memo fields as their text; other blob
  // fields are not offered (Null). Dates, times and date-times as DateTime
  // variants. Base: Null.
  virtual base::TVariant GetFieldValue(int fieldIndex);
  // Base: GetFieldValue(fieldIndex).IsNull().
  virtual bool IsFieldNull(int fieldIndex);
  // Appends every candidate record to `list`. Base: nothing.
  virtual void GetCandidateRecords(TUdbRecordRefList& list);
  // Direct positioning, for a filter an index answers exactly. When the
  // candidate records are every record of the table (no range) and the
  // provider can find a record's place in its order directly: the number of
  // candidates; else -1 (the caller reads every candidate). Base: -1.
  virtual int DirectCandidateCount();
  // Sets the Position of each record of `list` (sorted by address, no
  // repeats) to its logical position among the candidates and returns true;
  // returns false, with `list` untouched, when a record of `list` is not
  // among them (the caller then reads every candidate).
  // REQUIRES: DirectCandidateCount() >= 0. Base: false.
  virtual bool PositionRecords(TUdbRecordRefList& list);
  // Puts the records of `list` (sorted by address, no repeats) in the
  // candidates' order, each with Position 0 (not computed), and returns true;
  // false, with `list` untouched, when it cannot (the caller then positions
  // them). Cheaper than PositionRecords where a record's place in the order
  // costs a search. REQUIRES: DirectCandidateCount() >= 0. Base: false.
  virtual bool OrderRecords(TUdbRecordRefList& list);
  // Prepares for a new evaluation run. Base: nothing.
  virtual void Reset();
  // Re-reads the owner's settings. Base: nothing.
  virtual void Refresh();
  // Makes the record at `address` current; false when it cannot be read
  // (the record is then skipped). Base: false.
  virtual bool LoadRecord(TUdbAddress address);
  // The field named `name`, ignoring case; nullptr when absent.
  // Base: Fields().FindField(name).
  virtual const TInternalFieldItem* FindField(std::string_view name) const;
  // Whether the current record passes the owner's filter-record event.
  // Base: true (no event).
  virtual bool PassesFilterRecordEvent();

  // The table's string comparison (its sort order); must be assigned before
  // the provider is evaluated against.
  TUdbCompareFunc CompareFunc = nullptr;
  // The owner's filter options, for implementations that need them.
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
};

}  // namespace udb
