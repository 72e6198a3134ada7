/*
 * Gives categories a display name based on their caption and makes the category collection create
 * TqkCategory items.
 */
#include "calendar/model/qkCategories.h"

namespace cal {

QString TqkCategory::DisplayName() const {
  return Caption.isEmpty() ? TqkCollectionItem::DisplayName() : Caption;
}

std::unique_ptr<TqkCollectionItem> TqkCategories::CreateItem() {
  return std::make_unique<TqkCategory>(this);
}

}  // namespace cal
