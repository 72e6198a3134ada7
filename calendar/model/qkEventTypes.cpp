/*
 * Fills and searches the standard event types, the show-time-as items and the date ranges. Each
 * AddStandard method clears its collection and rebuilds it from a fixed table. The lookups scan
 * items in index order and return the first match. Among show-time-as items, SetDefault keeps the
 * default flag on one item at a time. The CreateItem overrides give each collection its own item
 * type, built with a pointer back to the collection.
 */
#include "calendar/model/qkEventTypes.h"

namespace cal {

void TqkEventTypes::AddStandardTypes() {
  Clear();
  const struct {
    const char* Name;
    const char* Icon;
    const char* Subject;
  } standard[] = {{"Appt", "QKAPPT", "New Appointment"},
                  {"Call", "QKPHONE", "New Phone Call"},
                  {"ToDo", "QKTODO", "New ToDo"}};
  for (const auto& s : standard) {
    TqkEventType* t = Add();
    t->TypeName = QString::fromLatin1(s.Name);
    t->IconResource = QString::fromLatin1(s.Icon);
    t->Subject = QString::fromLatin1(s.Subject);
    t->Color = clWhite;
  }
  DefaultApptTypeIndex = 0;
  DefaultTaskTypeIndex = 2;
}

// Matches the type name or the caption, ignoring case; the first match in index order wins, and
// nullptr means no match.
TqkEventType* TqkEventTypes::FindByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TqkEventType* t = Type(i);
    if (t->TypeName.compare(name, Qt::CaseInsensitive) == 0 ||
        t->Caption().compare(name, Qt::CaseInsensitive) == 0)
      return t;
  }
  return nullptr;
}

// When Type gives null for the stored index, an empty string is returned.
QString TqkEventTypes::DefaultApptTypeName() const {
  const TqkEventType* t = Type(DefaultApptTypeIndex);
  return t ? t->TypeName : QString();
}

QString TqkEventTypes::DefaultTaskTypeName() const {
  const TqkEventType* t = Type(DefaultTaskTypeIndex);
  return t ? t->TypeName : QString();
}

std::unique_ptr<TqkCollectionItem> TqkEventTypes::CreateItem() {
  return std::make_unique<TqkEventType>(this);
}

// Setting true clears every other item's flag by writing FDefault directly, which avoids calling
// back into SetDefault. Setting false clears only this item.
void TqkShowTimeAsItem::SetDefault(bool value) {
  if (value && Collection()) {
    for (int i = 0; i < Collection()->Count(); ++i) {
      auto* other = static_cast<TqkShowTimeAsItem*>(Collection()->Item(i));
      if (other != this) other->FDefault = false;
    }
  }
  FDefault = value;
}

// "Busy" is the only standard item marked default, so it ends as the sole default.
void TqkShowTimeAsItems::AddStandardItems() {
  Clear();
  const struct {
    const char* Caption;
    TColor Color;
    bool Default;
  } standard[] = {{"Free", clGreen, false},
                  {"Tentative", clYellow, false},
                  {"Busy", clBlue, true},
                  {"Out of Office", clRed, false}};
  for (const auto& s : standard) {
    TqkShowTimeAsItem* item = Add();
    item->ShowTimeAs = QString::fromLatin1(s.Caption);
    item->Color = s.Color;
    item->SetDefault(s.Default);
  }
}

// Exact, case-sensitive comparison, unlike FindByName.
TqkShowTimeAsItem* TqkShowTimeAsItems::Find(const QString& caption) const {
  for (int i = 0; i < Count(); ++i) {
    if (ItemAt(i)->ShowTimeAs == caption) return ItemAt(i);
  }
  return nullptr;
}

// Returns the first default item, else the first item, else an empty string for an empty
// collection.
QString TqkShowTimeAsItems::DefaultCaption() const {
  for (int i = 0; i < Count(); ++i) {
    if (ItemAt(i)->Default()) return ItemAt(i)->ShowTimeAs;
  }
  return Count() > 0 ? ItemAt(0)->ShowTimeAs : QString();
}

std::unique_ptr<TqkCollectionItem> TqkShowTimeAsItems::CreateItem() {
  return std::make_unique<TqkShowTimeAsItem>(this);
}

// OnCalcDelta can change the value on each call while the stored FDelta stays as it is.
int TqkDateRange::Delta() const {
  int delta = FDelta;
  if (OnCalcDelta) OnCalcDelta(delta);
  return delta;
}

std::unique_ptr<TqkCollectionItem> TqkDateRanges::CreateItem() {
  return std::make_unique<TqkDateRange>(this);
}

}  // namespace cal
