/*
 * Builds one TIndexItem per index definition, gives each its key fields, and ties each item's
 * B-tree to a block store and to the root address and depth kept for it in a TIndexRootStore.
 * CreateItems runs first. A comparison function must be set before Open, which initializes every
 * item (computing its key sizes) and then opens it. While open, RefreshRoots loads roots and
 * depths from the root store into the trees and StoreRoots writes changed ones back. Close clears
 * the root store pointer, so both assert until the next Open.
 */
#include "udb/index/udbIndexManager.h"

#include <algorithm>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbIOInterface.h"

#define UDB_UNIT "udbIndexUnit"

namespace udb {

namespace {

constexpr int kInternalError = 0x2185;
constexpr int kIndexDoesNotExist = 0x270D;

// Only ASCII A–Z are folded to lower case; all other bytes must match exactly. A length mismatch
// returns false at once.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIndexItem

TIndexItem::TIndexItem(const TInternalIndexDef& def, int headerIndex)
    : FDef(def), FHeaderIndex(headerIndex) {}

// The key fields and node size go to the tree before KeyDataOffset and MaximumKeySize are read
// back. Those computed values overwrite the ones from the definition. Open refuses to run until
// FInitialized is set here.
void TIndexItem::Initialize(TUdbCompareFunc compare) {
  FTree.SetKeyFields(FKeyFields);
  // A definition with a zero or negative page size falls back to one page.
  FTree.SetNodeSize(FDef.IndexPageSize > 0 ? FDef.IndexPageSize : DefaultIndexPageSize);
  FTree.SetCompareFunc(compare);
  FDef.KeyDataOffset = FTree.KeyDataOffset();
  FDef.MaximumKeySize = FTree.MaximumKeySize();
  FInitialized = true;
}

void TIndexItem::Open(TBaseIOInterface* store, const TIndexRootStore& roots) {
  if (store == nullptr) UdbRaise(kInternalError, "TIndexItem.Open", "IO Interface is unassigned");
  if (!FInitialized) UdbRaise(kInternalError, "TIndexItem.Open", "Not initialized");
  FTree.Open(store);
  // FHeaderIndex is the item's position in the definitions given to CreateItems, so root store
  // entry i must belong to definition i.
  FTree.SetRoot(roots.IndexRoot(FHeaderIndex), roots.IndexDepth(FHeaderIndex));
}

void TIndexItem::Close() { FTree.Close(); }

// ---------------------------------------------------------------------------
// TIndexManager

void TIndexManager::CreateItems(const TInternalIndexDefs& defs, const TKeyFields& keyFields) {
  // Old items are destroyed here, so FCurrent is cleared to keep it from pointing at one.
  FItems.clear();
  FCurrent = nullptr;
  for (std::size_t i = 0; i < defs.size(); ++i)
    FItems.push_back(std::make_unique<TIndexItem>(defs[i], static_cast<int>(i)));

  // Key fields naming an index go to it; the others, grouped by the name
  // they carry, each go to the first index still without key fields.
  std::vector<std::pair<std::string, TIndexItem*>> orphanTargets;
  std::vector<const TKeyFieldItem*> orphans;
  for (const TKeyFieldItem& kf : keyFields) {
    // The match is case-insensitive, and the first definition with that name takes the field.
    if (TIndexItem* item = FindIndex(kf.IndexName))
      item->AddKeyField(kf);
    else
      orphans.push_back(&kf);
  }
  for (const TKeyFieldItem* kf : orphans) {
    TIndexItem* target = nullptr;
    // For example, X naming "Missing" goes to the first empty index and is recorded here. A later
    // Y naming "Missing" finds that record and follows X there, even though the index is no longer
    // empty.
    for (auto& [name, item] : orphanTargets)
      if (SameNameIgnoringCase(name, kf->IndexName)) target = item;
    if (!target) {
      // Emptiness is checked after all named fields are placed, so an index that got fields by
      // name is never picked.
      for (auto& item : FItems)
        if (item->KeyFields().empty()) {
          target = item.get();
          break;
        }
      // With no empty index left, the field is dropped and nothing is recorded. Each later field
      // of the same name searches again and is also dropped.
      if (!target) continue;  // no index left to take it
      orphanTargets.emplace_back(kf->IndexName, target);
    }
    target->AddKeyField(*kf);
  }
  // The limit is checked only after all fields are assigned. On a raise, FItems keeps the new
  // items.
  for (auto& item : FItems)
    if (item->KeyFields().size() > MaxIndexKeyFields)
      UdbRaise(kInternalError, "TIndexManager.AssignKeyFields", "KeyBuffers invalid");
}

void TIndexManager::Open(TBaseIOInterface* store, TIndexRootStore* roots) {
  if (FCompare == nullptr) UdbRaise(kInternalError, "TIndexManager.Open", "Sort function not assinged");
  UDB_ASSERT(roots != nullptr, "IndexManager table header = nil");
  FRoots = roots;
  for (auto& item : FItems) {
    item->Initialize(FCompare);
    item->Open(store, *roots);
  }
}

void TIndexManager::Close() {
  for (auto& item : FItems) item->Close();
  FRoots = nullptr;
}

TIndexItem* TIndexManager::FindIndex(std::string_view name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].get();
}

int TIndexManager::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (SameNameIgnoringCase(FItems[i]->IndexName(), name)) return static_cast<int>(i);
  return -1;
}

void TIndexManager::SetCurrentIndex(std::string_view name) {
  TIndexItem* item = FindIndex(name);
  if (!item)
    UdbRaiseFmt(kIndexDoesNotExist, "TIndexManager.SetCurrentIndex", "Index %.*s",
                static_cast<int>(name.size()), name.data());
  FCurrent = item;
}

void TIndexManager::RefreshRoots() {
  UDB_ASSERT(FRoots != nullptr, "IndexManager table header = nil");
  for (auto& item : FItems) {
    const TUdbAddress root = FRoots->IndexRoot(item->HeaderIndex());
    const int depth = FRoots->IndexDepth(item->HeaderIndex());
    // A held root of 0 is not logged, nor is a root that matches. Only a nonzero held root that
    // differs from the stored one is reported.
    if (root != item->Root() && item->Root() != 0)
      TDBLogger::Instance().Log(
          "ROOTADDRNOTVALID",
          UdbFormat("Index %s root %d, table header root %d", item->IndexName().c_str(),
                    item->Root(), root));
    // SetRoot runs only on a change, so an index whose root and depth match keeps its position.
    if (root != item->Root() || depth != item->Depth()) item->Tree().SetRoot(root, depth);
  }
}

void TIndexManager::StoreRoots() {
  UDB_ASSERT(FRoots != nullptr, "IndexManager table header = nil");
  for (auto& item : FItems) {
    const int i = item->HeaderIndex();
    // Only values that differ are written, so a second StoreRoots with no tree changes writes
    // nothing.
    if (FRoots->IndexRoot(i) != item->Root()) FRoots->SetIndexRoot(i, item->Root());
    if (FRoots->IndexDepth(i) != item->Depth()) FRoots->SetIndexDepth(i, item->Depth());
  }
}

}  // namespace udb
