// Event categories: named colours that the event editors offer. An event's
// CategoryIndex indexes the list; choosing a category paints the event in
// its colour.
#pragma once

#include <QString>

#include "calendar/model/qkCollection.h"
#include "calendar/model/qkColor.h"

namespace cal {

class TqkCategory : public TqkCollectionItem {
public:
  using TqkCollectionItem::TqkCollectionItem;
  QString Caption;
  TColor Color = 0;
  // The caption, or the class name when it is empty.
  QString DisplayName() const override;
  QString ClassName() const override { return QStringLiteral("TqkCategory"); }
};

class TqkCategories : public TqkCollection {
public:
  TqkCategory* Add() { return static_cast<TqkCategory*>(AddItem()); }
  TqkCategory* Category(int index) const { return static_cast<TqkCategory*>(Item(index)); }

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// The component the editors and collections link to.
class TqkCategoryList {
public:
  TqkCategories& Categories() { return FCategories; }
  const TqkCategories& Categories() const { return FCategories; }

private:
  TqkCategories FCategories;
};

}  // namespace cal
