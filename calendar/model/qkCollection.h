// Base classes of the calendar's object lists.
//
// A TqkCollection owns its items (TqkCollectionItem). Items are made by the
// collection (Add, through the virtual CreateItem) and destroyed by it
// (Delete, Clear, Extract and dropping the result). An item that is deleted
// is first taken out of the collection and only then destroyed, so its
// destructor never sees itself in the list.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "calendar/model/qkDataAction.h"

namespace cal {

class TqkCollection;

class TqkCollectionItem : public TqkPersistent {
public:
  explicit TqkCollectionItem(TqkCollection* collection) : FCollection(collection) {}
  TqkCollectionItem(const TqkCollectionItem&) = delete;
  TqkCollectionItem& operator=(const TqkCollectionItem&) = delete;

  TqkCollection* Collection() const { return FCollection; }
  // Position in the collection; -1 while the item is being taken out of it.
  int Index() const;

  // The name lists show for the item; the class name by default.
  virtual QString DisplayName() const { return ClassName(); }
  virtual QString ClassName() const { return QStringLiteral("TqkCollectionItem"); }

  // Set by the collection's before-edit check; false refuses the edit.
  bool AllowedToEdit() const { return FAllowedToEdit; }
  void SetAllowedToEdit(bool value) { FAllowedToEdit = value; }

  // Item operations:
  // true = begin editing: the collection's BeforeEditItem decides through
  // AllowedToEdit; false = end editing (the collection's AfterEditItem).
  // Answers AllowedToEdit after beginning (true after ending).
  virtual bool SetEditing(bool editing);
  // Opens the item's editor; true when the user saved. Nothing here.
  virtual bool Edit() { return false; }
  // Stores the item's current values (davWrite to the collection's data
  // action). True when stored, or when the collection has no data action
  // (a memory-only list stores nothing); false when the store refused or
  // did not serve the request.
  virtual bool Post();
  // Repaint request; nothing here.
  virtual void Changed() {}

protected:
  friend class TqkCollection;
  TqkCollection* FCollection;
  bool FAllowedToEdit = true;
};

class TqkCollection : public TqkPersistent {
public:
  TqkCollection() = default;
  TqkCollection(const TqkCollection&) = delete;
  TqkCollection& operator=(const TqkCollection&) = delete;
  ~TqkCollection() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  TqkCollectionItem* Item(int index) const;  // nullptr when out of range
  int IndexOf(const TqkCollectionItem* item) const;

  // Appends a new item made by CreateItem.
  TqkCollectionItem* AddItem();
  // Deletes the item at a valid index; an invalid index is ignored.
  virtual void Delete(int index);
  // Takes `item` out of the list and hands it over (nullptr when it is not
  // in this collection).
  std::unique_ptr<TqkCollectionItem> Extract(TqkCollectionItem* item);
  // Deletes every item, last first.
  virtual void Clear();

  TqkDataAction* DataAction() const { return FDataAction; }
  virtual void SetDataAction(TqkDataAction* value) { FDataAction = value; }

  // Nesting counter; the hosting control repaints at the outermost EndUpdate.
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // Keyboard navigation between items (SelectFirst ...); nothing here.
  enum TSelectMode { smFirst, smLast, smRelative };
  void SelectFirst() { MoveSelection(0, smFirst); }
  void SelectLast() { MoveSelection(0, smLast); }
  void SelectNext() { MoveSelection(1, smRelative); }
  void SelectPrior() { MoveSelection(-1, smRelative); }
  virtual void MoveSelection(int delta, TSelectMode mode) {}

  // Before- and after-edit checks used by TqkCollectionItem::SetEditing.
  virtual void BeforeEditItem(TqkCollectionItem* item, bool& allow) {}
  virtual void AfterEditItem(TqkCollectionItem* item) {}

  // Sends `verb` for `item` to the data action: true when the store did
  // it, or when there is no data action (nothing to store); false when the
  // store refused or nobody served the request.
  bool SendToStore(TqkPersistent* item, TqkDataActionVerb verb);

protected:
  virtual std::unique_ptr<TqkCollectionItem> CreateItem() = 0;
  // Called at the outermost EndUpdate.
  virtual void UpdateEnded() {}
  // Appends an item made elsewhere (the collection takes it over).
  TqkCollectionItem* Append(std::unique_ptr<TqkCollectionItem> item);

private:
  std::vector<std::unique_ptr<TqkCollectionItem>> FItems;
  TqkDataAction* FDataAction = nullptr;
  int FUpdateCount = 0;
};

}  // namespace cal
