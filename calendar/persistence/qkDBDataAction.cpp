/*
 * Implements the database data action. It writes date lists as text and reads them back, and it
 * brackets each outermost load or serve request with the started and finished hooks through a
 * depth counter. Each verb goes to the procedures object when a table of the object's kind is
 * linked, and otherwise to the base data action. Mapper lookups walk the link list in order and
 * skip cleared links, so the first live mapper of a kind wins. LoadRange compares against the
 * range held by the procedures object, which LoadedStart and LoadedEnd report.
 */
#include "calendar/persistence/qkDBDataAction.h"

#include <QStringList>
#include <cmath>

#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/persistence/qkDBProcedures.h"
#include "udb/dataset/dbDataSet.h"

namespace cal {

// ---------------------------------------------------------------- date lists

QString DateListText(const TqkDateList& list) {
  QString text;
  // Each day is written as its decimal number followed by CR LF, so the reader below can split on
  // either character.
  for (TqkDay day : list) text += QString::number(day) + QStringLiteral("\r\n");
  return text;
}

TqkDateList DateListFromText(const QString& text) {
  TqkDateList list;
  const QStringView view(text);
  qsizetype start = 0;
  while (start < view.size()) {
    qsizetype end = start;
    while (end < view.size() && view[end] != QLatin1Char('\r') && view[end] != QLatin1Char('\n')) ++end;
    bool ok = false;
    const double value = view.mid(start, end - start).trimmed().toDouble(&ok);
    // Only one separator is skipped here. The empty piece between CR and LF then fails to parse
    // and is skipped as well.
    start = end + 1;
    if (!ok || !std::isfinite(value)) continue;
    // A time fraction is dropped: 45663.75 becomes day 45663.
    const double day = std::trunc(value);
    // Days outside the calendar's range are dropped without any error.
    if (day < FirstCalendarDay || day > LastCalendarDay) continue;
    list.Add(static_cast<TqkDay>(day));
  }
  return list;
}

// ---------------------------------------------------------------- requests

// The outermost request fires OnRequestStarted before and OnRequestFinished
// after it; a failing request still finishes (its own error wins over one
// from the handler).
class TqkRequestScope {
public:
  explicit TqkRequestScope(TqkDBDataAction& action) : FAction(action) {
    // Only the outermost scope (depth 0 before the increment) fires the start hook. If that hook
    // throws, the depth is put back and no finish hook fires.
    if (FAction.FRequestDepth++ == 0 && FAction.OnRequestStarted) {
      try {
        FAction.OnRequestStarted(FAction);
      } catch (...) {
        --FAction.FRequestDepth;
        throw;
      }
    }
  }
  // Ends the request; the finishing handler's errors propagate.
  void Finish() {
    FFinished = true;
    // The depth is lowered before the hook runs, so a request the hook starts counts as outermost
    // again.
    if (--FAction.FRequestDepth == 0 && FAction.OnRequestFinished) FAction.OnRequestFinished(FAction);
  }
  ~TqkRequestScope() {
    // After Finish the depth is already lowered, and lowering it again would unbalance the count.
    if (FFinished) return;
    if (--FAction.FRequestDepth == 0 && FAction.OnRequestFinished) {
      try {
        // The hook's error is swallowed so the request's own error, already unwinding, is the one
        // that escapes.
        FAction.OnRequestFinished(FAction);
      } catch (...) {
      }
    }
  }
  TqkRequestScope(const TqkRequestScope&) = delete;
  TqkRequestScope& operator=(const TqkRequestScope&) = delete;

private:
  TqkDBDataAction& FAction;
  bool FFinished = false;
};

// ---------------------------------------------------------------- component

TqkDBDataAction::TqkDBDataAction() : FProcedures(std::make_unique<TqkDBProcedures>(*this)) {}

TqkDBDataAction::~TqkDBDataAction() = default;

void TqkDBDataAction::SetValueTrue(const base::TVariant& value) {
  // A Null value keeps the previous setting, so ValueTrue never becomes Null.
  if (!value.IsNull()) FValueTrue = value;
}

void TqkDBDataAction::SetValueFalse(const base::TVariant& value) {
  if (!value.IsNull()) FValueFalse = value;
}

void TqkDBDataAction::RemoveMapper(TqkFieldMapper* mapper) {
  // Links are cleared but kept in place, so link positions do not shift; MapperFor skips the
  // cleared ones.
  for (TqkDBDataActionLink& link : FLinks)
    if (link.Mapper == mapper) link.Mapper = nullptr;
}

TqkFieldMapper* TqkDBDataAction::MapperFor(TqkClassKind kind) const {
  for (const TqkDBDataActionLink& link : FLinks)
    if (link.Mapper && link.Mapper->ClassKind() == kind) return link.Mapper;
  return nullptr;
}

udb::TDataSet* TqkDBDataAction::DataSetFor(TqkClassKind kind) const {
  TqkFieldMapper* mapper = MapperFor(kind);
  return mapper ? mapper->DataSet() : nullptr;
}

bool TqkDBDataAction::IsTrueValue(const base::TVariant& value) const {
  if (value.IsNull()) return false;
  // An exact match wins first. Otherwise the values are compared as booleans when ValueTrue is
  // boolean, and as strings in other cases (a string 'Y' matches ValueTrue 'Y'). A failed
  // conversion counts as false.
  if (value == FValueTrue) return true;
  try {
    if (FValueTrue.Type() == base::TVarType::Boolean) return value.AsBoolean() == FValueTrue.AsBoolean();
    return value.AsString() == FValueTrue.AsString();
  } catch (const std::exception&) {
    return false;
  }
}

base::TDateTime TqkDBDataAction::LoadedStart() const { return FProcedures->RangeStart; }
base::TDateTime TqkDBDataAction::LoadedEnd() const { return FProcedures->RangeEnd; }

void TqkDBDataAction::InitData() {
  if (!Active()) return;
  if (OpenTablesOnInit) FProcedures->OpenLinkedTables();
  // Reloads the range the procedures object holds, which is 0..0 before the first load.
  if (AutoLoad) LoadData(nullptr, FProcedures->RangeStart, FProcedures->RangeEnd);
  TqkDataAction::InitData();
}

bool TqkDBDataAction::LoadData(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end) {
  TqkRequestScope request(*this);
  if (!resources) resources = FResources;
  bool success = true;
  {
    TqkDataActionBusyScope busy(this);
    // BeforeLoadData may clear success, which skips the load and AfterLoadData but still finishes
    // the request.
    BeforeLoadData(resources, start, end, success);
    if (success) {
      FProcedures->Load(resources, start, end);
      // The handler may also clear success, and that becomes the return value.
      if (OnLoadData) OnLoadData(*this, start, end, success);
      AfterLoadData(resources);
    }
  }
  // Finish runs after the busy scope has ended, so the finished hook sees an action that is no
  // longer busy.
  request.Finish();
  return success;
}

bool TqkDBDataAction::LoadRange(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end) {
  // Only whole days are compared, so a request that differs just in time of day reuses the current
  // load.
  if (FProcedures->Loaded && base::DateOf(start) == FProcedures->RangeStart &&
      base::DateOf(end) == FProcedures->RangeEnd)
    return true;
  return LoadData(resources, start, end);
}

bool TqkDBDataAction::Serve(TqkPersistent* object, TqkDataActionVerb verb) {
  TqkRequestScope request(*this);
  // The refusal text is cleared at the start of each request, so text from an earlier one never
  // lingers.
  FLastRefusal.clear();
  bool success = true;
  if (auto* event = dynamic_cast<TqkCustomEvent*>(object)) {
    // Events go to the procedures only when an events table is linked; without one, the base
    // action and its handlers serve them.
    if (DataSetFor(jckEvent))
      success = FProcedures->EventVerb(*event, verb);
    else
      success = TqkDataAction::Serve(object, verb);
  } else if (auto* recurrence = dynamic_cast<TqkRecurrence*>(object)) {
    success = DataSetFor(jckRecurrence) ? FProcedures->RecurrenceVerb(*recurrence, verb)
                                         : TqkDataAction::Serve(object, verb);
  } else if (verb == davRefresh && (object == nullptr || dynamic_cast<TqkCollection*>(object))) {
    // A refresh of a collection, or of nothing, reloads for the action's own resources.
    success = FProcedures->Refresh(FResources);
  } else {
    // Resources, time blocks and contacts have no table here: there is
    // nothing to store, unless a handler wants to.
    success = OnDataAction ? TqkDataAction::Serve(object, verb) : true;
  }
  // This line is reached only without an exception; otherwise the destructor ends the request
  // while the error propagates.
  request.Finish();
  return success;
}

}  // namespace cal
