// Event types (pre-fill new events), show-time-as values and named date
// ranges.
//
// Every event collection starts with three event types (TypeName, icon
// resource, Subject; Caption empty so that it reads the name; colour
// 16777215):
//   0 "Appt" "QKAPPT"  "New Appointment"
//   1 "Call" "QKPHONE" "New Phone Call"
//   2 "ToDo" "QKTODO"  "New ToDo"
// with DefaultApptTypeIndex 0 and DefaultTaskTypeIndex 2.
//
// Every appointment collection starts with the show-time-as items
//   "Free" 32768, "Tentative" 65535, "Busy" 16711680 (default),
//   "Out of Office" 255.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "calendar/model/qkCollection.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkFont.h"

namespace cal {

class TqkEventType : public TqkCollectionItem {
public:
  using TqkCollectionItem::TqkCollectionItem;
  QString ClassName() const override { return QStringLiteral("TqkEventType"); }
  QString DisplayName() const override { return Caption(); }

  QString TypeName;  // the key
  // Reads TypeName when empty.
  QString Caption() const { return FCaption.isEmpty() ? TypeName : FCaption; }
  void SetCaption(const QString& value) { FCaption = value; }
  TColor Color = clWhite;
  TqkFont Font;
  int IconIndex = -1;
  QImage IconImage;
  // Name of the bitmap resource the icon comes from (the views load it).
  QString IconResource;
  QString Notes;
  QString ContactName;
  bool Confidential = false;
  QString ShowTimeAs;
  QString Code;
  QString Location;
  QString Subject;
  int CategoryIndex = 0;

private:
  QString FCaption;
};

class TqkEventTypes : public TqkCollection {
public:
  TqkEventType* Add() { return static_cast<TqkEventType*>(AddItem()); }
  TqkEventType* Type(int index) const { return static_cast<TqkEventType*>(Item(index)); }
  // The three standard types above (the list is cleared first).
  void AddStandardTypes();
  // By TypeName or by Caption, ASCII case ignored; nullptr when none.
  TqkEventType* FindByName(const QString& name) const;
  int DefaultApptTypeIndex = 0;
  int DefaultTaskTypeIndex = 2;
  // The TypeName at the default index; empty when the index is out of range.
  QString DefaultApptTypeName() const;
  QString DefaultTaskTypeName() const;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// A shared set of event types that collections can use instead of their own.
class TqkEventTypeList {
public:
  TqkEventTypeList() { FEventTypes.AddStandardTypes(); }
  TqkEventTypes& EventTypes() { return FEventTypes; }

private:
  TqkEventTypes FEventTypes;
};

class TqkShowTimeAsItem : public TqkCollectionItem {
public:
  using TqkCollectionItem::TqkCollectionItem;
  QString ClassName() const override { return QStringLiteral("TqkShowTimeAsItem"); }
  QString ShowTimeAs;  // the caption
  TColor Color = clBlue;
  bool Default() const { return FDefault; }
  // Setting true clears Default on every other item.
  void SetDefault(bool value);

private:
  bool FDefault = false;
};

class TqkShowTimeAsItems : public TqkCollection {
public:
  TqkShowTimeAsItem* Add() { return static_cast<TqkShowTimeAsItem*>(AddItem()); }
  TqkShowTimeAsItem* ItemAt(int index) const { return static_cast<TqkShowTimeAsItem*>(Item(index)); }
  // The four standard items above (the list is cleared first).
  void AddStandardItems();
  // The item with that caption (exact); nullptr when none.
  TqkShowTimeAsItem* Find(const QString& caption) const;
  // The caption of the first item marked Default, else of the first item;
  // empty for an empty list.
  QString DefaultCaption() const;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// A named day offset for jump commands.
class TqkDateRange : public TqkCollectionItem {
public:
  using TqkCollectionItem::TqkCollectionItem;
  QString ClassName() const override { return QStringLiteral("TqkDateRange"); }
  QString Caption;
  // The delta in days; OnCalcDelta may change it each time it is read.
  int Delta() const;
  void SetDelta(int value) { FDelta = value; }
  std::function<void(int& delta)> OnCalcDelta;

private:
  int FDelta = 0;
};

class TqkDateRanges : public TqkCollection {
public:
  TqkDateRange* Add() { return static_cast<TqkDateRange*>(AddItem()); }
  TqkDateRange* Range(int index) const { return static_cast<TqkDateRange*>(Item(index)); }

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

class TqkDateRangeList {
public:
  TqkDateRanges& DateRanges() { return FDateRanges; }
  base::TDateTime SeedDate = 0;

private:
  TqkDateRanges FDateRanges;
};

}  // namespace cal
