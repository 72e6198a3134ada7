/*
 * Adapts a table component (a TUdbFilterSource) to the filter evaluator's record-source interface
 * and keeps the filter result of one component. TUdbExprDBDataProvider holds one loaded record
 * image and answers field values and null tests from it, reading memo text through an optional
 * block window. It forwards candidate, position, order and event questions to the source.
 * TUdbDataSetFilter owns a provider and an evaluator built over it: Apply creates both, compiles
 * the text and calls Run; Reevaluate refreshes the provider and runs again. Run rebuilds the
 * result list and an address-to-place map used for membership and IndexOf.
 */
#include "udb/tables/udbExprDBDataProvider.h"

#include "udb/common/udbCommon.h"
#include "udb/tables/udbDataSetEngine.h"
#include "udb/filter/udbFilterEvaluator.h"
#include "udb/table/udbTableSession.h"
#include "udb/storage/udbBlobInterface.h"
#include "base/ScopeGuard.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

// The base offers no direct count (-1) and no positions or order (false); a source overrides these
// when it can answer them.
int TUdbFilterSource::FilterDirectCount() { return -1; }

bool TUdbFilterSource::FilterPositions(TUdbRecordRefList&) { return false; }
bool TUdbFilterSource::FilterOrder(TUdbRecordRefList&) { return false; }

// ------------------------------------------------------ TUdbExprDBDataProvider

TUdbExprDBDataProvider::TUdbExprDBDataProvider(TUdbFilterSource* source) : FSource(source) {}

// Every forwarding method goes through here, so a null source fails this assertion before anything
// is dereferenced.
TUdbFilterSource& TUdbExprDBDataProvider::Source() const {
  UDB_ASSERT(FSource != nullptr, "ExprDBDataProvider - source table is not assigned");
  return *FSource;
}

const TInternalFields& TUdbExprDBDataProvider::Fields() const { return Source().FilterFields(); }

// Fast path when the field stored at place fieldIndex carries that FieldIndex; otherwise a linear
// scan by FieldIndex. For example, if place 3 holds FieldIndex 4, asking for 4 scans. An unknown
// index gives nullptr.
const TInternalFieldItem* TUdbExprDBDataProvider::FieldAt(int fieldIndex) const {
  const TInternalFields& fields = Source().FilterFields();
  if (fieldIndex >= 0 && fieldIndex < fields.Count() && fields.Items(fieldIndex).FieldIndex == fieldIndex)
    return &fields.Items(fieldIndex);
  for (int i = 0; i < fields.Count(); ++i)
    if (fields.Items(i).FieldIndex == fieldIndex) return &fields.Items(i);
  return nullptr;
}

// Unknown field or no loaded record gives a null variant. Non-blob fields are decoded from the
// image. Among blob fields only memo and formatted memo yield text, and a zero-length one is null.
base::TVariant TUdbExprDBDataProvider::GetFieldValue(int fieldIndex) {
  const TInternalFieldItem* field = FieldAt(fieldIndex);
  if (!field || !FLoaded) return {};
  TUdbEngineTable& table = Source().FilterTable();
  if (!field->IsBlob()) return TUdbEngineTable::GetVariant(*field, FImage.data(), table.RecordSize());
  if (field->DataType() != ftMemo && field->DataType() != ftFmtMemo) return {};
  if (TUdbEngineTable::BlobLength(*field, FImage.data(), table.RecordSize()) == 0) return {};
  const std::vector<std::uint8_t> text = table.ReadStoredBlob(*field, FImage.data(), FBlobWindow);
  return base::TVariant(std::string(text.begin(), text.end()));
}

bool TUdbExprDBDataProvider::IsFieldNull(int fieldIndex) {
  const TInternalFieldItem* field = FieldAt(fieldIndex);
  if (!field || !FLoaded) return true;
  if (field->IsBlob()) return GetFieldValue(fieldIndex).IsNull();
  // A non-blob field counts as set only when its null-flag byte equals RecFlagValue.
  return FImage[static_cast<std::size_t>(field->NullFlagOffset)] != RecFlagValue;
}

void TUdbExprDBDataProvider::GetCandidateRecords(TUdbRecordRefList& list) {
  Source().FilterCandidates(list);
}

int TUdbExprDBDataProvider::DirectCandidateCount() { return Source().FilterDirectCount(); }

bool TUdbExprDBDataProvider::PositionRecords(TUdbRecordRefList& list) {
  return Source().FilterPositions(list);
}

bool TUdbExprDBDataProvider::OrderRecords(TUdbRecordRefList& list) { return Source().FilterOrder(list); }

void TUdbExprDBDataProvider::Reset() {
  // Called only for its assertion; afterwards every value reads null until the next LoadRecord.
  Source();
  FLoaded = false;
  FAddress = 0;
}

void TUdbExprDBDataProvider::Refresh() {
  // The table's settings (sort order, fields) are read at each call.
  Source();
  // Taken again from the current index manager at each call, so a changed sort order is compared
  // by its own function.
  CompareFunc = Source().FilterTable().Indexes().CompareFunc();
}

bool TUdbExprDBDataProvider::LoadRecord(TUdbAddress address) {
  TUdbEngineTable& table = Source().FilterTable();
  // Resized at every load, so a changed record size is followed.
  FImage.resize(static_cast<std::size_t>(table.RecordSize() + 12));
  // Address 0 or a failed read leaves no record loaded and FAddress 0.
  FLoaded = address > 0 && table.ReadRecord(address, FImage.data());
  FAddress = FLoaded ? address : 0;
  return FLoaded;
}

const TInternalFieldItem* TUdbExprDBDataProvider::FindField(std::string_view name) const {
  return Source().FilterFields().FindField(name);
}

std::unique_ptr<TBlockReadWindow> TUdbExprDBDataProvider::BlobReadWindow(std::uint32_t capacityBytes) {
  return Source().FilterTable().BlobReadWindow(capacityBytes);
}

bool TUdbExprDBDataProvider::PassesFilterRecordEvent() {
  if (!FLoaded) return false;
  return Source().FilterRecordEvent(FImage.data(), FAddress);
}

// ---------------------------------------------------------- TUdbDataSetFilter

TUdbDataSetFilter::TUdbDataSetFilter() = default;

// Reads the session's last change counter; Apply and Reevaluate store such a value for
// NeedsReevaluation to compare.
std::uint32_t TUdbDataSetFilter::TableChangeCounter(TUdbEngineTable& table) {
  return table.Session().LastChangeCounter();
}
TUdbDataSetFilter::~TUdbDataSetFilter() = default;

void TUdbDataSetFilter::Drop() noexcept {
  // The evaluator is released before the provider because it was given the provider's raw pointer.
  FEvaluator.reset();
  FProvider.reset();
  FResult.clear();
  FMembers.clear();
}

bool TUdbDataSetFilter::Apply(TUdbFilterSource& source, const std::string& tableName, const std::string& text,
                              unsigned options, std::uint32_t changeCounter) {
  // Nothing of an earlier filter survives. FText and FOptions are kept even when compiling fails;
  // the error text is set after this Drop and the second Drop leaves it.
  Drop();
  FText = text;
  FOptions = options;
  FErrorText.clear();
  FProvider = std::make_unique<TUdbExprDBDataProvider>(&source);
  FProvider->CaseInsensitive = (options & foCaseInsensitive) != 0;
  FProvider->NoPartialCompare = (options & foNoPartialCompare) != 0;
  FProvider->Refresh();
  FEvaluator = std::make_unique<TUdbBaseFilterEvaluator>(FProvider.get(), &source.FilterTable().Indexes(), tableName);
  FEvaluator->SetResultOrder(froSourceOrder);
  FEvaluator->SetFilter(text, options);
  try {
    if (!FEvaluator->Compile()) {
      FErrorText = FEvaluator->ErrorText();
      Drop();
      return false;
    }
    // Stored before Run so NeedsReevaluation compares later counters against the one this result
    // was computed at.
    FChangeCounter = changeCounter;
    Run();
  } catch (...) {
    Drop();
    throw;
  }
  return true;
}

void TUdbDataSetFilter::Reevaluate(std::uint32_t changeCounter) {
  UDB_ASSERT(Active(), "Filter is not active");
  FProvider->Refresh();
  FChangeCounter = changeCounter;
  Run();
}

void TUdbDataSetFilter::Run() {
  // When the evaluator's run fails, the result and map stay empty while the evaluator remains, so
  // the filter is still Active with no members and ErrorText set.
  FStale = false;
  FResult.clear();
  FMembers.clear();
  // The evaluation reads the candidates in address order within this one
  // bracket; their memos are read through a window of larger reads that
  // passes by the page cache (a scan of every memo would otherwise read the
  // blob pages one by one and push everything else out of the cache).
  const std::unique_ptr<TBlockReadWindow> window = FProvider->BlobReadWindow(BlobWindowBytes);
  FProvider->SetBlobWindow(window.get());
  // Declared after the window, so it is destroyed first: the provider drops the pointer before the
  // window is freed, also when Run throws.
  const base::TScopeExit unset([this] { FProvider->SetBlobWindow(nullptr); });
  if (!FEvaluator->Run()) {
    // The text compiled before; a failure now is the parser's (a date text
    // read under other settings): keep no result.
    FErrorText = FEvaluator->ErrorText();
    return;
  }
  FResult = FEvaluator->Result();
  FMembers.reserve(FResult.size());
  // Maps each address to its place in FResult. emplace does not overwrite, so a repeated address
  // keeps its first place.
  for (std::size_t i = 0; i < FResult.size(); ++i) FMembers.emplace(FResult[i].Address, i);
}

std::vector<std::string> TUdbDataSetFilter::ExplainLines() const {
  return FEvaluator ? FEvaluator->ExplainLines() : std::vector<std::string>{};
}

}  // namespace udb
