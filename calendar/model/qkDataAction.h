// TqkDataAction: the contract between the calendar objects and a store.
//
// The calendar objects never touch storage. Every read, write, creation and
// deletion, and every load of a date range, is a request to a data action,
// which forwards it to its handlers (OnDataAction, OnLoadData ...) or, in a
// descendant, serves it itself (TqkMemoryDataAction for tests, the
// journal-file form of the persistence layer).
//
// Answers. DataAction answers true only when the request was served and the
// store reports success. A request that nobody served -- the action is not
// active, it is busy loading, or there is no handler -- answers false like a
// refusal, so that no caller mistakes an unstored change for a stored one.
// Callers that create objects while a load runs check Busy() (or CanAct())
// first and send nothing.
//
// Busy. The flag is set while LoadData runs and while the loader fills the
// collections (TqkDataActionBusyScope), so that objects made during loading
// are not written back. It is restored when a load fails with an exception.
//
// Dates of a range are whole days; the end is inclusive.
#pragma once

#include <functional>

#include "base/DateTime.h"
#include "calendar/model/qkPersistent.h"

namespace cal {

// Requests, in this order (the values are stored by nobody but keep the
// order of the contract).
enum TqkDataActionVerb {
  davRead,           // fill the object from its stored record
  davWrite,          // store the object's current values
  davCreate,         // store a new object
  davDelete,         // delete the object (an event: the event and its day entries)
  davKillRecur,      // delete the stored recurrence pattern of an event
  davKillRecurItem,  // delete one occurrence (one day entry) of a recurring event
  davRemoveRecur,    // turn a recurring event back into a single event
  davKillShare,      // delete the copies of a shared event
  davDeletingShare,  // notification: a shared copy is being deleted
  davSelect,         // find the object's stored record (answer: found or not)
  davLoad,           // load the object and its recurrence
  davRefresh,        // reload the object (or all objects of a resource set)
  davSyncList,       // re-read a whole list (time blocks)
  davSyncToTable,    // write a whole list (resources)
  davKillEventItem,  // delete the day entry of an event for one date
};

// "davRead" ... for logs and test output.
const char* DataActionVerbName(TqkDataActionVerb verb);

// How recurring events are stored:
// rdmRecordPerEvent: every event, each occurrence too, is one record of the
//   events table (the older form);
// rdmEventItems (default): each event once, its days in the event-items table,
//   a series as one master event plus one recurrence record.
enum TqkRecurDataModel { rdmRecordPerEvent, rdmEventItems };

class IqkResourceSet;

class TqkDataAction : public TqkPersistent {
public:
  using TNotifyEvent = std::function<void(TqkDataAction& sender)>;
  using TLoadDataEvent = std::function<void(TqkDataAction& sender, base::TDateTime start,
                                            base::TDateTime end, bool& success)>;
  using TDataActionEvent = std::function<void(TqkDataAction& sender, TqkPersistent* object,
                                              TqkDataActionVerb verb, bool& success)>;
  using TBeforeLoadDataEvent = std::function<void(TqkDataAction& sender, base::TDateTime start,
                                                  base::TDateTime end, bool& allow)>;

  TqkDataAction() = default;
  TqkDataAction(const TqkDataAction&) = delete;
  TqkDataAction& operator=(const TqkDataAction&) = delete;

  TqkRecurDataModel RecurDataModel() const { return FRecurDataModel; }
  void SetRecurDataModel(TqkRecurDataModel value) { FRecurDataModel = value; }
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

  TNotifyEvent OnInitData;
  TLoadDataEvent OnLoadData;
  TDataActionEvent OnDataAction;
  TBeforeLoadDataEvent OnBeforeLoadData;
  TNotifyEvent OnAfterLoadData;
  // Repaints the control the action serves (the day view's host) before a
  // load; set by that control.
  std::function<void()> OnRepaintHost;

  // Operations, in the order of the contract:
  // Fires OnInitData when active. Called once after the action is set up.
  virtual void InitData();
  // Performs `verb` for `object`; see Answers above.
  virtual bool DataAction(TqkPersistent* object, TqkDataActionVerb verb);
  // Loads [start, end] for `resources` (may be nullptr): sets Busy, runs
  // BeforeLoadData, then (when allowed) OnLoadData and AfterLoadData.
  // Answers false when BeforeLoadData refused, when the handler reported a
  // failure or when there is no OnLoadData handler.
  virtual bool LoadData(IqkResourceSet* resources, base::TDateTime start, base::TDateTime end);
  // Repaints the host, then OnBeforeLoadData.
  virtual void BeforeLoadData(IqkResourceSet* resources, base::TDateTime start,
                              base::TDateTime end, bool& allow);
  virtual void AfterLoadData(IqkResourceSet* resources);
  bool Refresh(TqkPersistent* object) { return DataAction(object, davRefresh); }
  bool SyncList(TqkPersistent* object) { return DataAction(object, davSyncList); }
  bool SyncToTable(TqkPersistent* object) { return DataAction(object, davSyncToTable); }
  // Active and not busy.
  virtual bool CanAct() const { return FActive && FBusy == 0; }

  bool Busy() const { return FBusy > 0; }

  // Copies the handlers OnInitData, OnLoadData and OnDataAction.
  void Assign(const TqkDataAction& source);

protected:
  friend class TqkDataActionBusyScope;
  // Serves a request that may be served (CanAct). The base fires
  // OnDataAction; with no handler the request is not served (false).
  virtual bool Serve(TqkPersistent* object, TqkDataActionVerb verb);

private:
  TqkRecurDataModel FRecurDataModel = rdmEventItems;
  bool FActive = true;
  int FBusy = 0;
};

// Marks the data action busy for the life of the scope (the loader fills the
// collections inside one); nesting is allowed. A null action is ignored.
class TqkDataActionBusyScope {
public:
  explicit TqkDataActionBusyScope(TqkDataAction* action) : FAction(action) {
    if (FAction) ++FAction->FBusy;
  }
  ~TqkDataActionBusyScope() {
    if (FAction) --FAction->FBusy;
  }
  TqkDataActionBusyScope(const TqkDataActionBusyScope&) = delete;
  TqkDataActionBusyScope& operator=(const TqkDataActionBusyScope&) = delete;

private:
  TqkDataAction* FAction;
};

}  // namespace cal
