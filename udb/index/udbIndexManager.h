// The indexes of an open dataset: one TIndexItem per index definition, in
// definition order (which is also the order of the index entries in the
// table header), and the current index.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "udb/index/udbBTree.h"
#include "udb/common/udbCollation.h"
#include "udb/index/udbIndexDefs.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TBaseIOInterface;

// Where the root address and depth of each index live (the table header).
// Index i is the i-th index definition of the table.
class TIndexRootStore {
public:
  virtual ~TIndexRootStore() = default;
  virtual TUdbAddress IndexRoot(int i) const = 0;
  virtual int IndexDepth(int i) const = 0;
  virtual void SetIndexRoot(int i, TUdbAddress root) = 0;
  virtual void SetIndexDepth(int i, int depth) = 0;
};

// Adapts any header type with the same four methods (TTableHeader) without
// making it derive from TIndexRootStore. `header` must outlive the adapter.
template <class THeader>
class TIndexRootStoreOf : public TIndexRootStore {
public:
  explicit TIndexRootStoreOf(THeader& header) : FHeader(header) {}
  TUdbAddress IndexRoot(int i) const override { return FHeader.IndexRoot(i); }
  int IndexDepth(int i) const override { return FHeader.IndexDepth(i); }
  void SetIndexRoot(int i, TUdbAddress root) override { FHeader.SetIndexRoot(i, root); }
  void SetIndexDepth(int i, int depth) override { FHeader.SetIndexDepth(i, depth); }

private:
  THeader& FHeader;
};

// One index of an open dataset: its definition, key fields and tree.
class TIndexItem {
public:
  // `headerIndex`: the position of this index's entry in the table header.
  TIndexItem(const TInternalIndexDef& def, int headerIndex);

  // The definition; MaximumKeySize and KeyDataOffset are the values computed
  // from the key fields once Initialize has run.
  const TInternalIndexDef& Def() const { return FDef; }
  const std::string& IndexName() const { return FDef.IndexName; }
  bool Hidden() const { return FDef.Hidden; }
  int HeaderIndex() const { return FHeaderIndex; }
  const TKeyFields& KeyFields() const { return FKeyFields; }
  void AddKeyField(const TKeyFieldItem& field) { FKeyFields.push_back(field); }

  // Computes the key sizes from the key fields and prepares the tree.
  // Raises EUdbException for a key field type without a core size.
  void Initialize(TUdbCompareFunc compare);
  bool Initialized() const { return FInitialized; }
  // Raises 0x2185 ("TIndexItem.Open"): "IO Interface is unassigned" without a
  // store, "Not initialized" before Initialize. Reads root and depth from `roots`.
  void Open(TBaseIOInterface* store, const TIndexRootStore& roots);
  void Close();

  TBTree& Tree() { return FTree; }
  const TBTree& Tree() const { return FTree; }
  TUdbAddress Root() const { return FTree.Root(); }
  int Depth() const { return FTree.Depth(); }

private:
  TInternalIndexDef FDef;
  int FHeaderIndex;
  TKeyFields FKeyFields;
  TBTree FTree;
  bool FInitialized = false;
};

class TIndexManager {
public:
  TIndexManager() = default;
  TIndexManager(const TIndexManager&) = delete;
  TIndexManager& operator=(const TIndexManager&) = delete;

  // Creates one item per definition and gives each the key fields naming it,
  // in collection order. Key fields whose index name matches no definition
  // go, one name at a time, to the first index that has no key field yet.
  // Raises 0x2185 ("TIndexManager.AssignKeyFields", "KeyBuffers invalid") when
  // an index would get more than 32 key fields.
  void CreateItems(const TInternalIndexDefs& defs, const TKeyFields& keyFields);

  void SetCompareFunc(TUdbCompareFunc compare) { FCompare = compare; }
  void SetSortOrder(TSortOrder order) { FCompare = UdbCompareFuncFor(order); }
  TUdbCompareFunc CompareFunc() const { return FCompare; }

  // Opens every index on the store with roots from `roots`.
  // Raises 0x2185 ("TIndexManager.Open", "Sort function not assinged") without
  // a comparison function; a missing root store is an assertion
  // ("IndexManager table header = nil"). `roots` must outlive the manager's use.
  void Open(TBaseIOInterface* store, TIndexRootStore* roots);
  void Close();

  int Count() const { return static_cast<int>(FItems.size()); }
  TIndexItem& Item(int i) { return *FItems.at(static_cast<std::size_t>(i)); }
  // Case-insensitive lookup; nullptr / -1 when absent.
  TIndexItem* FindIndex(std::string_view name);
  int IndexOf(std::string_view name) const;

  // Raises 0x270D ("TIndexManager.SetCurrentIndex", "Index <name>") when absent.
  void SetCurrentIndex(std::string_view name);
  TIndexItem* CurrentIndex() { return FCurrent; }

  // Re-reads every root and depth from the root store; an index whose root
  // or depth changed drops its cursor. A root address that differs from the
  // one held is logged as "ROOTADDRNOTVALID".
  void RefreshRoots();
  // Writes changed roots and depths back to the root store.
  void StoreRoots();

private:
  std::vector<std::unique_ptr<TIndexItem>> FItems;
  TIndexItem* FCurrent = nullptr;
  TUdbCompareFunc FCompare = nullptr;
  TIndexRootStore* FRoots = nullptr;
};

}  // namespace udb
