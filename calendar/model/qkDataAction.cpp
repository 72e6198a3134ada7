/*
 * Serves data requests by first checking CanAct and then calling Serve, which fires OnDataAction
 * with success preset to true. LoadData runs BeforeLoadData, OnLoadData and AfterLoadData inside a
 * busy scope, so requests sent during a load are refused.
 */
#include "calendar/model/qkDataAction.h"

#include <iterator>

namespace cal {

const char* DataActionVerbName(TqkDataActionVerb verb) {
  static const char* const names[] = {
      "davRead",          "davWrite",  "davCreate",  "davDelete",    "davKillRecur",
      "davKillRecurItem", "davRemoveRecur", "davKillShare", "davDeletingShare", "davSelect",
      "davLoad",          "davRefresh", "davSyncList", "davSyncToTable", "davKillEventItem"};
  const int i = static_cast<int>(verb);
  // An out-of-range verb, for example an integer cast past davKillEventItem, gives "dav?" instead
  // of reading past the table.
  return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "dav?";
}

void TqkDataAction::InitData() {
  if (FActive && OnInitData) OnInitData(*this);
}

bool TqkDataAction::DataAction(TqkPersistent* object, TqkDataActionVerb verb) {
  if (!CanAct()) return false;
  return Serve(object, verb);
}

bool TqkDataAction::Serve(TqkPersistent* object, TqkDataActionVerb verb) {
  if (!OnDataAction) return false;
  // Starts true, so a handler that leaves the flag alone counts as success.
  bool success = true;
  OnDataAction(*this, object, verb, success);
  return success;
}

bool TqkDataAction::LoadData(IqkResourceSet* resources, base::TDateTime start,
                             base::TDateTime end) {
  TqkDataActionBusyScope busy(this);
  bool success = true;
  BeforeLoadData(resources, start, end, success);
  if (!success) return false;
  // With no load handler nothing is loaded and AfterLoadData is skipped; the busy scope still
  // unwinds.
  if (!OnLoadData) return false;
  OnLoadData(*this, start, end, success);
  AfterLoadData(resources);
  return success;
}

void TqkDataAction::BeforeLoadData(IqkResourceSet*, base::TDateTime start, base::TDateTime end,
                                   bool& allow) {
  if (OnRepaintHost) OnRepaintHost();
  if (OnBeforeLoadData) OnBeforeLoadData(*this, start, end, allow);
}

void TqkDataAction::AfterLoadData(IqkResourceSet*) {
  if (OnAfterLoadData) OnAfterLoadData(*this);
}

void TqkDataAction::Assign(const TqkDataAction& source) {
  OnInitData = source.OnInitData;
  OnLoadData = source.OnLoadData;
  OnDataAction = source.OnDataAction;
}

}  // namespace cal
