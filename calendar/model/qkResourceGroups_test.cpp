// Resource groups: which switches of the active group happen and which
// notifications they send.
#include <gtest/gtest.h>

#include <QStringList>

#include "calendar/model/qkResourceGroups.h"

namespace cal {
namespace {

// Sets up two groups, Rooms at index 0 and People at index 1. Each handler logs ActiveIndex at the
// moment it runs, so the log shows both the order of the calls and when the index changes. Allow
// is the before handler's answer.
class ResourceGroupsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Groups.AddGroup(QStringLiteral("Rooms")).Resources = {
        {QStringLiteral("r1"), QStringLiteral("Room 1")}};
    Groups.AddGroup(QStringLiteral("People")).Resources = {
        {QStringLiteral("p1"), QStringLiteral("Ann")}};
    Groups.OnBeforeResourceGroupChange = [this](TqkResourceGroupList& sender, bool& canChange) {
      EXPECT_EQ(&sender, &Groups);
      Log << QStringLiteral("before %1").arg(sender.ActiveIndex());
      canChange = Allow;
    };
    Groups.OnActivateResourceGroup = [this](TqkResourceGroupList& sender, TqkResourceGroup* leaving,
                                            TqkResourceGroup* entering) {
      Log << QStringLiteral("activate %1: %2 -> %3")
                 .arg(sender.ActiveIndex())
                 .arg(leaving ? leaving->GroupName : QStringLiteral("none"),
                      entering ? entering->GroupName : QStringLiteral("none"));
    };
    Groups.OnAfterResourceGroupChange = [this](TqkResourceGroupList& sender) {
      Log << QStringLiteral("after %1").arg(sender.ActiveIndex());
    };
  }
  TqkResourceGroupList Groups;
  QStringList Log;
  bool Allow = true;
};

// For 1, the log is "before -1", then "activate -1: none -> People", then "after 1". The index
// changes only after the activate handler.
TEST_F(ResourceGroupsTest, FirstSwitchAsksThenChangesThenNotifies) {
  EXPECT_EQ(Groups.ActiveIndex(), -1);
  EXPECT_EQ(Groups.ActiveGroup(), nullptr);
  EXPECT_TRUE(Groups.SetActiveIndex(1));
  EXPECT_EQ(Log,
            (QStringList{QStringLiteral("before -1"), QStringLiteral("activate -1: none -> People"),
                         QStringLiteral("after 1")}));
  ASSERT_NE(Groups.ActiveGroup(), nullptr);
  EXPECT_EQ(Groups.ActiveGroup()->GroupName, QStringLiteral("People"));
  Log.clear();
  EXPECT_TRUE(Groups.SetActiveIndex(0));
  EXPECT_EQ(Log,
            (QStringList{QStringLiteral("before 1"), QStringLiteral("activate 1: People -> Rooms"),
                         QStringLiteral("after 0")}));
}

// Choosing the active index again returns false before any handler is asked.
TEST_F(ResourceGroupsTest, SwitchingToTheSameIndexDoesNothing) {
  ASSERT_TRUE(Groups.SetActiveIndex(0));
  Log.clear();
  EXPECT_FALSE(Groups.SetActiveIndex(0));
  EXPECT_TRUE(Log.isEmpty()) << "no question, no notification";
  EXPECT_EQ(Groups.ActiveIndex(), 0);
}

TEST_F(ResourceGroupsTest, RefusedChangeKeepsTheIndex) {
  ASSERT_TRUE(Groups.SetActiveIndex(0));
  Allow = false;
  Log.clear();
  EXPECT_FALSE(Groups.SetActiveIndex(1));
  // A refusal stops the switch after the before handler, with no activate or after call.
  EXPECT_EQ(Log, QStringList{QStringLiteral("before 0")}) << "asked, but no after-change";
  EXPECT_EQ(Groups.ActiveIndex(), 0);
  EXPECT_EQ(Groups.ActiveGroup()->GroupName, QStringLiteral("Rooms"));
}

TEST_F(ResourceGroupsTest, ActiveGroupIsNullOutOfRange) {
  // Both 2 and -2 are out of range, so they are rejected without handlers.
  EXPECT_FALSE(Groups.SetActiveIndex(2)) << "past the end";
  EXPECT_FALSE(Groups.SetActiveIndex(-2));
  EXPECT_EQ(Groups.ActiveIndex(), -1);
  EXPECT_TRUE(Log.isEmpty());
  ASSERT_TRUE(Groups.SetActiveIndex(1));
  // Removing the active group leaves ActiveIndex at 1, and ActiveGroup becomes nullptr.
  Groups.ResourceGroups.pop_back();  // the active group removed
  EXPECT_EQ(Groups.ActiveIndex(), 1);
  EXPECT_EQ(Groups.ActiveGroup(), nullptr);
  // -1 differs from the stored 1, so the switch to no group still runs.
  EXPECT_TRUE(Groups.SetActiveIndex(-1)) << "back to no group";
  EXPECT_EQ(Groups.ActiveGroup(), nullptr);
}

TEST_F(ResourceGroupsTest, FindGroupIgnoresCase) {
  // "people" finds "People" at index 1, and an unknown name gives nullptr.
  EXPECT_EQ(Groups.FindGroup(QStringLiteral("people")), &Groups.ResourceGroups[1]);
  EXPECT_EQ(Groups.FindGroup(QStringLiteral("Cars")), nullptr);
}

}  // namespace
}  // namespace cal
