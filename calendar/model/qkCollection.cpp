/*
 * Implements the owning item list, where items live in a vector of unique_ptrs. Items come in
 * through AddItem or Append, which set the item's back pointer. They leave through Delete, Extract
 * or Clear. Editing and posting an item go through its collection's hooks and data action.
 * BeginUpdate and EndUpdate nest, and UpdateEnded runs only when the counter returns to zero.
 */
#include "calendar/model/qkCollection.h"

#include <algorithm>

namespace cal {

int TqkCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

bool TqkCollectionItem::SetEditing(bool editing) {
  // Without a collection, beginning an edit just reports the current AllowedToEdit value, and
  // ending an edit always succeeds.
  if (!FCollection) return editing ? FAllowedToEdit : true;
  if (editing) {
    bool allow = true;
    FCollection->BeforeEditItem(this, allow);
    FAllowedToEdit = allow;
    return allow;
  }
  FCollection->AfterEditItem(this);
  return true;
}

bool TqkCollectionItem::Post() {
  return FCollection ? FCollection->SendToStore(this, davWrite) : false;
}

TqkCollection::~TqkCollection() {
  // Items are destroyed one by one, each after it left the list; a
  // descendant that needs its own order clears in its destructor.
  while (!FItems.empty()) {
    // The item is moved out before pop_back, so it is destroyed at the end of this iteration,
    // after it has left the vector.
    std::unique_ptr<TqkCollectionItem> item = std::move(FItems.back());
    FItems.pop_back();
  }
}

TqkCollectionItem* TqkCollection::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

int TqkCollection::IndexOf(const TqkCollectionItem* item) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

TqkCollectionItem* TqkCollection::AddItem() { return Append(CreateItem()); }

TqkCollectionItem* TqkCollection::Append(std::unique_ptr<TqkCollectionItem> item) {
  item->FCollection = this;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

void TqkCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The item is erased from the vector before it is reset, so during its destruction IndexOf no
  // longer finds it and Index answers -1.
  std::unique_ptr<TqkCollectionItem> item = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  item.reset();
}

std::unique_ptr<TqkCollectionItem> TqkCollection::Extract(TqkCollectionItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  std::unique_ptr<TqkCollectionItem> result = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  return result;
}

void TqkCollection::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

void TqkCollection::EndUpdate() {
  // An unmatched EndUpdate is ignored, so the counter never goes below zero.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) UpdateEnded();
}

bool TqkCollection::SendToStore(TqkPersistent* item, TqkDataActionVerb verb) {
  if (!FDataAction) return true;
  return FDataAction->DataAction(item, verb);
}

}  // namespace cal
