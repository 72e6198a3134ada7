/*
 * Keeps table headers (byte images of header blocks read from and written to a header store) and
 * the table-header directory (a slot array mapping table identifiers to header block addresses,
 * read and written whole through raw I/O). TTableHeader reads and sets little-endian items by byte
 * offset, marks itself dirty on real changes, and bumps its change counter on each write.
 * TTableHeaderMgr must get a directory address and raw I/O, then Open, before adding, deleting or
 * listing tables. It re-reads the directory before each lookup or change. Opened headers are
 * shared by use count and written when dirty on their last close or on CloseAll.
 */
#include "udb/table/udbTableHeader.h"

#include <algorithm>
#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbDisk.h"
#include "udb/common/udbEndian.h"

#define UDB_UNIT "udbTableMgrUnit"

namespace udb {

namespace {
// Shared by CheckItem, InternalGetIndexOffset and OpenTable, so each reports a bad offset or size
// with the same text.
constexpr const char* kOffsetText = "Table header: The offset value is out of range";
}  // namespace

// --- TTableHeader ----------------------------------------------------------

int TTableHeader::HeaderSizeFor(int indexCount) {
  // Index entries start at byte 48 and take 6 bytes each: 34 entries end at 252 and pass, 35 would
  // end at 258 and throw.
  if (indexCount < 0 || hiIndexEntries + IndexEntrySize * indexCount > DefaultSize)
    throw EUdbException("Debug check -  header size <> 256");
  return DefaultSize;
}

// FData starts zero-filled, so the change counter reads 0 until the first ReadHeader.
TTableHeader::TTableHeader(TBaseIOInterface* store, TUdbAddress address, int size)
    : FStore(store), FAddress(address), FData(static_cast<std::size_t>(size), 0) {
  UDB_ASSERT(size >= MinSize && size <= DefaultSize, "Table header size out of range");
}

bool TTableHeader::ReadHeader() {
  UDB_ASSERT(FStore != nullptr, "Table header without header store");
  // The counter before the read is 0 on a freshly built header, so the first read always reports a
  // change.
  std::uint32_t before = GetLE32(FData.data() + hiChangeCounter);
  FStore->ReadBlock(FAddress, static_cast<std::uint32_t>(FData.size()), FData.data());
  FDirty = false;
  std::uint32_t now = GetLE32(FData.data() + hiChangeCounter);
  return before == 0 || before != now;
}

void TTableHeader::WriteHeader() {
  UDB_ASSERT(FStore != nullptr, "Table header without header store");
  // Raising the counter before the write lets other readers' ReadHeader see a different value. The
  // uint32 arithmetic wraps to 0 after 4294967295.
  PutLE32(FData.data() + hiChangeCounter, GetLE32(FData.data() + hiChangeCounter) + 1);
  FStore->WriteBlock(FAddress, static_cast<std::uint32_t>(FData.size()), FData.data());
  FDirty = false;
}

void TTableHeader::WriteIfDirty() {
  if (FDirty) WriteHeader();
}

void TTableHeader::CheckItem(int offset, int width, const char* context) const {
  // Covers the whole item: offset 254 with width 4 ends at 258 and fails in a 256-byte header.
  if (offset < 0 || offset + width > Size()) UdbRaise(UdbErr::InternalError, context, kOffsetText);
}

std::uint32_t TTableHeader::GetItemDWord(int offset) const {
  CheckItem(offset, 4, "TTableHeader.InternalGetHdrItemDWord");
  return GetLE32(FData.data() + offset);
}

std::uint16_t TTableHeader::GetItemWord(int offset) const {
  CheckItem(offset, 2, "TTableHeader.InternalGetHdrItemWord");
  return GetLE16(FData.data() + offset);
}

void TTableHeader::SetItemDWord(int offset, std::uint32_t value) {
  CheckItem(offset, 4, "TTableHeader.InternalSetHdrItemDWord");
  // An unchanged value leaves the dirty mark alone, so WriteIfDirty skips a write that would only
  // raise the counter.
  if (GetLE32(FData.data() + offset) == value) return;
  PutLE32(FData.data() + offset, value);
  FDirty = true;
}

void TTableHeader::SetItemWord(int offset, std::uint16_t value) {
  CheckItem(offset, 2, "TTableHeader.InternalSetHdrItemWord");
  if (GetLE16(FData.data() + offset) == value) return;
  PutLE16(FData.data() + offset, value);
  FDirty = true;
}

void TTableHeader::SetIndexCount(int count) {
  // Called only for its range check, which throws before item 36 changes.
  HeaderSizeFor(count);
  SetItemDWord(hiIndexCount, static_cast<std::uint32_t>(count));
}

int TTableHeader::InternalGetIndexOffset(int i) const {
  // Example: i = 2 gives 48 + 12 = 60, so the root is at 60..63 and the depth is at 64..65. The
  // bound comes from the stored index count, not from 34.
  int offset = hiIndexEntries + IndexEntrySize * i;
  if (i < 0 || i >= IndexCount() || offset + IndexEntrySize > Size())
    UdbRaise(UdbErr::InternalError, "TTableHeader.InternalGetIndexOffset", kOffsetText);
  return offset;
}

TUdbAddress TTableHeader::IndexRoot(int i) const {
  return static_cast<TUdbAddress>(GetItemDWord(InternalGetIndexOffset(i)));
}

int TTableHeader::IndexDepth(int i) const {
  return GetItemWord(InternalGetIndexOffset(i) + 4);
}

void TTableHeader::SetIndexRoot(int i, TUdbAddress root) {
  SetItemDWord(InternalGetIndexOffset(i), static_cast<std::uint32_t>(root));
}

void TTableHeader::SetIndexDepth(int i, int depth) {
  SetItemWord(InternalGetIndexOffset(i) + 4, static_cast<std::uint16_t>(depth));
}

void TTableHeader::Resize(int newSize, bool keepContents) {
  UDB_ASSERT(newSize >= MinSize && newSize <= DefaultSize, "Table header size out of range");
  // resize keeps the leading bytes, zero-fills any growth and cuts any shrink; assign zeroes all
  // of them.
  if (keepContents)
    FData.resize(static_cast<std::size_t>(newSize), 0);
  else
    FData.assign(static_cast<std::size_t>(newSize), 0);
  // Written after the resize, so the size item always matches FData's length, even when the
  // contents were zeroed.
  PutLE32(FData.data() + hiHeaderSize, static_cast<std::uint32_t>(newSize));
  FDirty = true;
}

// --- TDiskRawBlockIO -------------------------------------------------------

void TDiskRawBlockIO::ReadRaw(TUdbAddress address, std::uint32_t length, void* buffer) {
  FDisk.ReadBlock(address, length, 0, 0, buffer);
}

void TDiskRawBlockIO::WriteRaw(TUdbAddress address, std::uint32_t length, const void* data) {
  FDisk.WriteBlock(address, length, 0, 0, data);
}

// --- TTableHeaderMgr -------------------------------------------------------

TTableHeaderMgr::~TTableHeaderMgr() = default;

void TTableHeaderMgr::CheckOpen(const char* context) const {
  // Both are required: FRawIO for the directory and FHeaderStore for header blocks.
  if (FHeaderStore == nullptr || FRawIO == nullptr) UdbRaise(UdbErr::NotInitialized, context);
}

void TTableHeaderMgr::Open(TBaseIOInterface* headerStore) {
  if (FDirectoryAddress == 0)
    UdbRaise(UdbErr::InternalError, "TTableHeaderMgr.Open", "Base address of table header mapper has not been set");
  if (headerStore == nullptr || FRawIO == nullptr) UdbRaise(UdbErr::NotInitialized, "TTableHeaderMgr.Open");
  // Assigned only after both checks pass, so a failed Open leaves IsOpen false.
  FHeaderStore = headerStore;
  ReadDirectory();
}

void TTableHeaderMgr::ReadDirectory() {
  FRawIO->ReadRaw(FDirectoryAddress, DirectorySize, FDirectory.data());
}

void TTableHeaderMgr::WriteDirectory() {
  FRawIO->WriteRaw(FDirectoryAddress, DirectorySize, FDirectory.data());
}

TTableId TTableHeaderMgr::SlotId(int slot) const {
  // Slot s takes bytes 8s..8s+7. Example: slot 3 has its identifier at 24..27 and its address at
  // 28..31.
  return static_cast<TTableId>(GetLE32(FDirectory.data() + 8 * slot));
}

TUdbAddress TTableHeaderMgr::SlotAddress(int slot) const {
  return static_cast<TUdbAddress>(GetLE32(FDirectory.data() + 8 * slot + 4));
}

void TTableHeaderMgr::SetSlot(int slot, TTableId id, TUdbAddress address) {
  PutLE32(FDirectory.data() + 8 * slot, static_cast<std::uint32_t>(id));
  PutLE32(FDirectory.data() + 8 * slot + 4, static_cast<std::uint32_t>(address));
}

int TTableHeaderMgr::FindSlot(TTableId id) const {
  // Identifier 0 marks an empty slot, so it can never be found.
  if (id == 0) return -1;
  for (int s = 0; s < SlotCount; ++s) {
    TTableId slotId = SlotId(s);
    // Used slots are packed at the start, so the first empty slot ends the search.
    if (slotId == 0) return -1;
    if (slotId == id) return s;
  }
  return -1;
}

TTableId TTableHeaderMgr::AddTable(int indexCount) {
  CheckOpen("TTableHeaderMgr.AddTable");
  const int headerSize = TTableHeader::HeaderSizeFor(indexCount);
  // Re-read so the choice reflects any change written to the file since the last read.
  ReadDirectory();
  // The last slot being used means every slot is used, because used slots are packed.
  if (SlotId(SlotCount - 1) != 0) UdbRaise(UdbErr::TableLimit, "TTableHeaderMgr.AddTable");

  // Choose the identifier before taking the block, so that a damaged
  // directory cannot leak a header block.
  std::vector<bool> used(SlotCount, false);
  int firstEmpty = -1;
  for (int s = 0; s < SlotCount; ++s) {
    TTableId slotId = SlotId(s);
    if (slotId == 0) {
      firstEmpty = s;
      break;
    }
    UDB_ASSERT(slotId >= FIdentifierBase && slotId - FIdentifierBase < SlotCount,
               "TableID out of range");
    // used[k] records that identifier base + k is taken. Example: base 1 with identifiers 1, 2 and
    // 4 marks k = 0, 1 and 3; the first false is k = 2, giving identifier 3.
    used[static_cast<std::size_t>(slotId - FIdentifierBase)] = true;
  }
  if (firstEmpty < 0) UdbRaise(UdbErr::TableLimit, "TTableHeaderMgr.AddTableHeaderToMap");
  auto freeId = std::find(used.begin(), used.end(), false);
  UDB_ASSERT(freeId != used.end(), "TableID out of range");
  const TTableId id = FIdentifierBase + static_cast<TTableId>(freeId - used.begin());

  std::vector<std::uint8_t> zero(static_cast<std::size_t>(headerSize), 0);
  TUdbAddress address =
      FHeaderStore->AllocateNewAddress(static_cast<std::uint32_t>(headerSize), zero.data());
  UDB_ASSERT(address != 0, "HeaderMgr. AddTable allocate = 0");

  // The new slot goes into the first empty one, which keeps the used slots packed.
  SetSlot(firstEmpty, id, address);
  WriteDirectory();

  TTableHeader header(FHeaderStore, address, headerSize);
  header.SetItemDWord(TTableHeader::hiTableID, static_cast<std::uint32_t>(id));
  header.SetItemDWord(TTableHeader::hiHeaderSize, static_cast<std::uint32_t>(headerSize));
  header.SetIndexCount(indexCount);
  // The counter goes from 0 to 1 here, so a later ReadHeader of this block does not see it as 0.
  header.WriteHeader();  // change counter becomes 1
  return id;
}

void TTableHeaderMgr::DeleteTable(TTableId id) {
  CheckOpen("TTableHeaderMgr.DeleteTable");
  ReadDirectory();
  int slot = FindSlot(id);
  if (slot < 0) UdbRaise(UdbErr::ObjectNotFound, "TTableHeaderMgr.DeleteTable", "Delete table");
  for (const auto& open : FOpenHeaders)
    if (open->FDirectoryId == id) UdbRaise(UdbErr::ObjectInUse, "TTableHeaderMgr.DeleteTable", "Delete table");

  TUdbAddress address = SlotAddress(slot);
  // Every block of the header store is DefaultSize bytes, so one read of a
  // whole block gives the size and the header together.
  std::uint8_t probe[TTableHeader::DefaultSize];
  FHeaderStore->ReadBlock(address, sizeof probe, probe);
  std::uint32_t size = GetLE32(probe + TTableHeader::hiHeaderSize);
  if (size < static_cast<std::uint32_t>(TTableHeader::MinSize) ||
      size > static_cast<std::uint32_t>(TTableHeader::DefaultSize))
    size = TTableHeader::DefaultSize;  // a damaged size item: release the whole block
  // Releases the size read from the block, so a header shrunk by Resize gives back only its own
  // bytes.
  FHeaderStore->ReleaseBlock(address, size);

  // Moves every later slot down one place: deleting slot 1 of A, B, C leaves A, C, empty.
  for (int s = slot; s < SlotCount - 1; ++s) SetSlot(s, SlotId(s + 1), SlotAddress(s + 1));
  SetSlot(SlotCount - 1, 0, 0);
  WriteDirectory();
}

TTableHeader* TTableHeaderMgr::OpenTable(TTableId id) {
  for (const auto& open : FOpenHeaders) {
    // Already open headers are matched by the identifier they were opened under, not by their
    // identifier item, and are returned without checking that the manager is open.
    if (open->FDirectoryId == id) {
      ++open->FUseCount;
      return open.get();
    }
  }
  CheckOpen("TTableHeaderMgr.OpenTable");
  ReadDirectory();
  int slot = FindSlot(id);
  if (slot < 0)
    UdbRaise(UdbErr::InternalError, "TTableHeaderMgr.OpenTable",
             "The TableID could not be found: " + std::to_string(id));
  TUdbAddress address = SlotAddress(slot);

  // Every block of the header store is DefaultSize bytes, so one read of a
  // whole block gives the size and the header together.
  std::uint8_t probe[TTableHeader::DefaultSize];
  FHeaderStore->ReadBlock(address, sizeof probe, probe);
  std::uint32_t size = GetLE32(probe + TTableHeader::hiHeaderSize);
  if (size < static_cast<std::uint32_t>(TTableHeader::MinSize) ||
      size > static_cast<std::uint32_t>(TTableHeader::DefaultSize))
    UdbRaise(UdbErr::InternalError, "TTableHeaderMgr.OpenTable", kOffsetText);

  auto header = std::make_unique<TTableHeader>(FHeaderStore, address, static_cast<int>(size));
  // Copies only the first size bytes, which all lie inside the 256-byte probe because size was
  // checked above.
  std::memcpy(header->FData.data(), probe, size);
  // Nothing has changed since the read, so the copy must not count as a change to write back.
  header->FDirty = false;
  header->FUseCount = 1;
  header->FDirectoryId = id;
  FOpenHeaders.push_back(std::move(header));
  return FOpenHeaders.back().get();
}

void TTableHeaderMgr::CloseTable(TTableHeader* header) {
  auto it = std::find_if(FOpenHeaders.begin(), FOpenHeaders.end(),
                         [header](const auto& h) { return h.get() == header; });
  // Only pointers returned by OpenTable and not yet fully closed are found.
  if (it == FOpenHeaders.end()) UdbRaise(UdbErr::ObjectNotFound, "TTableHeaderMgr.CloseTable");
  if (--(*it)->FUseCount > 0) return;
  std::unique_ptr<TTableHeader> closing = std::move(*it);
  // The header leaves the list before it is written, so it is dropped whether or not the write
  // completes.
  FOpenHeaders.erase(it);
  closing->WriteIfDirty();
}

void TTableHeaderMgr::CloseAll() {
  std::vector<std::unique_ptr<TTableHeader>> closing = std::move(FOpenHeaders);
  // Clearing puts the moved-from vector in a known empty state, so OpenHeaderCount is 0 even while
  // the writes run.
  FOpenHeaders.clear();
  for (auto& header : closing) header->WriteIfDirty();
}

std::vector<TTableId> TTableHeaderMgr::TableIds() {
  CheckOpen("TTableHeaderMgr.TableIds");
  ReadDirectory();
  std::vector<TTableId> ids;
  // Stops at the first empty slot, giving the packed identifiers in slot order.
  for (int s = 0; s < SlotCount && SlotId(s) != 0; ++s) ids.push_back(SlotId(s));
  return ids;
}

TUdbAddress TTableHeaderMgr::HeaderAddressOf(TTableId id) {
  CheckOpen("TTableHeaderMgr.HeaderAddressOf");
  ReadDirectory();
  int slot = FindSlot(id);
  // 0 also covers identifier 0, which FindSlot never finds.
  return slot < 0 ? 0 : SlotAddress(slot);
}

}  // namespace udb
