/*
 * Tests the data action contract: the verb order and names, the defaults, which requests count as
 * success, and how the busy flag refuses requests during a load and unwinds on an exception. They
 * also check how BeforeLoadData can cancel a load, that InitData checks Active, and which handlers
 * Assign copies.
 */
#include "calendar/model/qkDataAction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace cal {
namespace {

// A bare persistent object used only as the target of requests.
class TObject : public TqkPersistent {};

TEST(DataAction, VerbsKeepTheirOrder) {
  // The values are pinned because the contract keeps this order, and DataActionVerbName reads its
  // names in the same order.
  EXPECT_EQ(davRead, 0);
  EXPECT_EQ(davCreate, 2);
  EXPECT_EQ(davKillShare, 7);
  EXPECT_EQ(davSelect, 9);
  EXPECT_EQ(davKillEventItem, 14);
  EXPECT_STREQ(DataActionVerbName(davKillRecurItem), "davKillRecurItem");
  EXPECT_STREQ(DataActionVerbName(davKillEventItem), "davKillEventItem");
}

TEST(DataAction, DefaultsAreActiveAndTheEventItemsModel) {
  TqkDataAction action;
  EXPECT_TRUE(action.Active());
  EXPECT_EQ(action.RecurDataModel(), rdmEventItems);
  EXPECT_TRUE(action.CanAct());
}

// A request is success only when a handler served it and said so.
TEST(DataAction, UnservedRequestsAreNotSuccess) {
  TObject object;
  struct TCase {
    const char* Name;
    bool Active, HasHandler, HandlerSays;
    bool Expected;
    int Calls;
  };
  // Only the first two rows reach the handler; a missing handler or an inactive action answers
  // false without a call.
  const TCase cases[] = {
      {"served, success", true, true, true, true, 1},
      {"served, refused", true, true, false, false, 1},
      {"no handler", true, false, true, false, 0},
      {"inactive", false, true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TqkDataAction action;
    action.SetActive(c.Active);
    int calls = 0;
    if (c.HasHandler) {
      action.OnDataAction = [&](TqkDataAction&, TqkPersistent* o, TqkDataActionVerb v, bool& ok) {
        ++calls;
        EXPECT_EQ(o, &object);
        EXPECT_EQ(v, davWrite);
        EXPECT_TRUE(ok) << "the handler starts with success";
        ok = c.HandlerSays;
      };
    }
    EXPECT_EQ(action.DataAction(&object, davWrite), c.Expected);
    EXPECT_EQ(calls, c.Calls);
  }
}

TEST(DataAction, RequestsDuringALoadAreIgnored) {
  TObject object;
  TqkDataAction action;
  std::vector<TqkDataActionVerb> served;
  action.OnDataAction = [&](TqkDataAction&, TqkPersistent*, TqkDataActionVerb v, bool&) {
    served.push_back(v);
  };
  bool innerAnswer = true;
  action.OnLoadData = [&](TqkDataAction& a, base::TDateTime, base::TDateTime, bool&) {
    EXPECT_TRUE(a.Busy());
    EXPECT_FALSE(a.CanAct());
    // This request is sent while LoadData's busy scope is open, so CanAct is false and it is
    // refused before reaching OnDataAction.
    innerAnswer = a.DataAction(&object, davCreate);
  };
  // LoadData answers true because the load handler leaves success untouched, even though the inner
  // request failed.
  EXPECT_TRUE(action.LoadData(nullptr, 100, 130));
  EXPECT_FALSE(innerAnswer);
  EXPECT_TRUE(served.empty());
  EXPECT_FALSE(action.Busy());
  EXPECT_TRUE(action.DataAction(&object, davWrite));
  EXPECT_EQ(served.size(), 1u);
}

TEST(DataAction, BeforeLoadCanStopTheLoad) {
  TqkDataAction action;
  int repaints = 0, loads = 0, afters = 0;
  action.OnRepaintHost = [&] { ++repaints; };
  action.OnBeforeLoadData = [&](TqkDataAction&, base::TDateTime s, base::TDateTime e, bool& allow) {
    EXPECT_EQ(s, 100);
    EXPECT_EQ(e, 130);
    allow = false;
  };
  action.OnLoadData = [&](TqkDataAction&, base::TDateTime, base::TDateTime, bool&) { ++loads; };
  action.OnAfterLoadData = [&](TqkDataAction&) { ++afters; };
  // The handler clears allow, so LoadData returns before OnLoadData. Only the repaint, which runs
  // ahead of OnBeforeLoadData, has happened.
  EXPECT_FALSE(action.LoadData(nullptr, 100, 130));
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(afters, 0);
}

TEST(DataAction, LoadReportsTheHandlersAnswerAndRunsAfterLoad) {
  TqkDataAction action;
  int afters = 0;
  action.OnAfterLoadData = [&](TqkDataAction&) { ++afters; };
  EXPECT_FALSE(action.LoadData(nullptr, 1, 2)) << "no load handler: nothing was loaded";
  action.OnLoadData = [&](TqkDataAction&, base::TDateTime, base::TDateTime, bool& ok) { ok = false; };
  // The handler reports failure, yet AfterLoadData runs; the earlier call without a handler
  // returned before it, so the count is 1.
  EXPECT_FALSE(action.LoadData(nullptr, 1, 2));
  EXPECT_EQ(afters, 1);
}

TEST(DataAction, BusyFlagIsRestoredWhenALoadThrows) {
  TqkDataAction action;
  action.OnLoadData = [&](TqkDataAction&, base::TDateTime, base::TDateTime, bool&) {
    throw std::runtime_error("disk full");
  };
  // The exception leaves LoadData through the busy scope's destructor, which decrements the
  // counter.
  EXPECT_THROW(action.LoadData(nullptr, 1, 2), std::runtime_error);
  EXPECT_FALSE(action.Busy());
  // CanAct is true again because the action is still active and the counter is back at 0.
  EXPECT_TRUE(action.CanAct());
}

TEST(DataAction, BusyScopeNests) {
  TqkDataAction action;
  {
    TqkDataActionBusyScope outer(&action);
    {
      // The counter is now 2, and Busy stays true until both scopes have ended.
      TqkDataActionBusyScope inner(&action);
      EXPECT_TRUE(action.Busy());
    }
    EXPECT_TRUE(action.Busy());
  }
  EXPECT_FALSE(action.Busy());
}

TEST(DataAction, InitDataFiresOnlyWhenActive) {
  TqkDataAction action;
  int inits = 0;
  action.OnInitData = [&](TqkDataAction&) { ++inits; };
  action.SetActive(false);
  action.InitData();
  EXPECT_EQ(inits, 0);
  action.SetActive(true);
  action.InitData();
  EXPECT_EQ(inits, 1);
}

TEST(DataAction, AssignCopiesTheThreeHandlers) {
  TqkDataAction source;
  int inits = 0, loads = 0, actions = 0, befores = 0;
  source.OnInitData = [&](TqkDataAction&) { ++inits; };
  source.OnLoadData = [&](TqkDataAction&, base::TDateTime, base::TDateTime, bool&) { ++loads; };
  source.OnDataAction = [&](TqkDataAction&, TqkPersistent*, TqkDataActionVerb, bool&) { ++actions; };
  source.OnBeforeLoadData = [&](TqkDataAction&, base::TDateTime, base::TDateTime, bool&) { ++befores; };
  TqkDataAction copy;
  copy.Assign(source);
  TObject object;
  copy.InitData();
  copy.LoadData(nullptr, 1, 1);
  // OnBeforeLoadData is not copied, so the load runs without it and befores stays 0.
  copy.DataAction(&object, davRead);
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(befores, 0);
}

}  // namespace
}  // namespace cal
