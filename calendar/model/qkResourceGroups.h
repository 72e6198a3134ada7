// Resource groups: named sets of resources of which one can be made the
// active set (the columns the planner shows).
//
// A group names its resources by id and caption only; the host that shows
// them (the day view control) finds its own resources by those. Switching
// the active group:
//   - to the index already active: nothing happens (no notification);
//   - OnBeforeResourceGroupChange may refuse: the index stays;
//   - otherwise OnActivateResourceGroup lets the host take back the values
//     of the leaving group and show the new one, then ActiveIndex changes
//     and OnAfterResourceGroupChange fires.
// ActiveGroup is nullptr whenever ActiveIndex is outside the groups (no
// group chosen yet, or groups removed since).
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace cal {

// One resource of a group: matched by id first, by caption when the id is
// empty or unknown to the host.
struct TqkResourceRef {
  QString ResourceID;
  QString Caption;
};

class TqkResourceGroup {
public:
  QString GroupName;
  std::vector<TqkResourceRef> Resources;
};

using TqkResourceGroups = std::vector<TqkResourceGroup>;

class TqkResourceGroupList {
public:
  TqkResourceGroups ResourceGroups;

  // -1 until a group has been chosen.
  int ActiveIndex() const { return FActiveIndex; }
  // Chooses group `index` (-1: none). False when the index is already
  // active, out of range (other than -1) or refused by the before handler.
  bool SetActiveIndex(int index);
  TqkResourceGroup* ActiveGroup();
  const TqkResourceGroup* ActiveGroup() const;

  // The group named `name` (case ignored); nullptr when none.
  TqkResourceGroup* FindGroup(const QString& name);
  TqkResourceGroup& AddGroup(const QString& name);

  // Sender, var CanChange (starts true).
  std::function<void(TqkResourceGroupList& sender, bool& canChange)> OnBeforeResourceGroupChange;
  std::function<void(TqkResourceGroupList& sender)> OnAfterResourceGroupChange;
  // The host's part of an allowed switch, while ActiveIndex still names the
  // leaving group: `leaving` and `entering` are nullptr for no group.
  std::function<void(TqkResourceGroupList& sender, TqkResourceGroup* leaving,
                     TqkResourceGroup* entering)>
      OnActivateResourceGroup;

private:
  int FActiveIndex = -1;
};

}  // namespace cal
