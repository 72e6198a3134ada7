/*
 * Keeps a list of resource groups and the index of the active one. SetActiveIndex runs a switch as
 * a fixed sequence: range checks, the before handler's veto, the host's activate handler while the
 * old index still stands, then the new index and the after handler. ActiveGroup maps the stored
 * index to a group only while it is inside the list.
 */
#include "calendar/model/qkResourceGroups.h"

namespace cal {

bool TqkResourceGroupList::SetActiveIndex(int index) {
  if (index == FActiveIndex) return false;
  // Only -1 is allowed below zero. An out-of-range index is rejected before any handler runs.
  if (index < -1 || index >= static_cast<int>(ResourceGroups.size())) return false;
  bool canChange = true;
  if (OnBeforeResourceGroupChange) OnBeforeResourceGroupChange(*this, canChange);
  if (!canChange) return false;
  TqkResourceGroup* entering = index >= 0 ? &ResourceGroups[static_cast<size_t>(index)] : nullptr;
  // The activate handler runs while ActiveGroup() still returns the leaving group.
  if (OnActivateResourceGroup) OnActivateResourceGroup(*this, ActiveGroup(), entering);
  FActiveIndex = index;
  if (OnAfterResourceGroupChange) OnAfterResourceGroupChange(*this);
  return true;
}

TqkResourceGroup* TqkResourceGroupList::ActiveGroup() {
  if (FActiveIndex < 0 || FActiveIndex >= static_cast<int>(ResourceGroups.size())) return nullptr;
  return &ResourceGroups[static_cast<size_t>(FActiveIndex)];
}

const TqkResourceGroup* TqkResourceGroupList::ActiveGroup() const {
  // The const overload reuses the non-const range check.
  return const_cast<TqkResourceGroupList*>(this)->ActiveGroup();
}

TqkResourceGroup* TqkResourceGroupList::FindGroup(const QString& name) {
  for (TqkResourceGroup& group : ResourceGroups)
    if (group.GroupName.compare(name, Qt::CaseInsensitive) == 0) return &group;
  return nullptr;
}

TqkResourceGroup& TqkResourceGroupList::AddGroup(const QString& name) {
  // push_back may reallocate the vector, which invalidates group pointers taken earlier from
  // ActiveGroup or FindGroup.
  ResourceGroups.push_back(TqkResourceGroup{name, {}});
  return ResourceGroups.back();
}

}  // namespace cal
