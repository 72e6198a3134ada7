// The engine's dataset components: TUdbDataSet (records of one opened table
// through its current index), TUdbBaseTable (bound to a TUdbDataBase, with
// index selection and locate / lookup) and TUdbTable (the published table
// component with master-detail linking).
//
// Record buffer given to the framework (BufferSize() bytes, zero-filled):
//   OFFSET        SIZE  MEANING
//   0             R     the record image (R = record size, udbFields.h)
//   R             4     record address in the file (0: none)
//   R + 4         4     logical position in the current index (1-based)
//   R + 8         4     word used by key buffers
//   R + 12        1     spare
//   R + 13        16    tail: byte 4 update status (0 unchanged, 1 modified,
//                       2 inserted, 3 deleted), byte 5 bookmark flag; the
//                       rest is reserved
// Calculated fields are kept by the framework beside the buffers.
//
// Bookmark (8 bytes): the record address, then its sequence number (record
// bytes 6-9), both little-endian. A bookmark is valid when the record at its
// address is live, belongs to the table and has that sequence number.
//
// Key buffers (set-key state, ranges) are record buffers whose null-flag
// bytes may also hold 2 (lowest: an open range start) or 4 (highest: an open
// range end); a new range's start buffer has every flag at 2, its end buffer
// every flag at 4.
//
// Every engine operation runs in an access bracket of the table session
// (udbTableSession.h); a bracket that finds the table changed by anyone else
// empties the read-ahead buffer, forgets the range-end positions and marks
// the filter for re-evaluation.
//
// Concurrency: Edit takes the record lock and keeps the record image the
// dataset showed; Post rewrites the record only when the stored record still
// has that status, owner, sequence and version ("Record Deleted/Key
// Modified", 0x2204, otherwise), so a change made by anyone since the record
// was read is never overwritten unseen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbDataSource.h"
#include "udb/tables/udbReadAhead.h"
#include "udb/table/udbTableDef.h"
#include "udb/tables/udbDataSetEngine.h"
#include "udb/tables/udbExprDBDataProvider.h"

namespace udb {

class TUdbDataBase;
class TUdbDataSet;

// One index as offered to the framework.
struct TUdbIndexDef {
  std::string Name;
  std::string Fields;           // ';'-separated key fields that are record fields
  std::string CaseInsFields;    // the case-insensitive ones
  std::string DescFields;       // the descending ones
  bool Primary = false;
  bool Unique = false;
  bool Descending = false;      // any key field descending
  bool CaseInsensitive = false; // any key field case-insensitive
};
using TUdbIndexDefs = std::vector<TUdbIndexDef>;

// A memory stream over one blob field of the dataset's active record. Its
// written content becomes the field's pending value when it is committed or
// freed (empty content = null); the value reaches the file at post.
class TBlobStream : public TMemoryStream {
public:
  // Raises "Field '%s' cannot be modified" / "Dataset not in edit or insert
  // mode" for writing modes; bmWrite starts empty (and so empties the field).
  TBlobStream(TUdbDataSet& dataSet, TField& field, TBlobStreamMode mode);
};

class TUdbDataSet : public TDataSet, protected TUdbFilterSource {
public:
  TUdbDataSet();
  ~TUdbDataSet() override;

  // ---- framework overrides (public part)
  bool BookmarkValid(const TBookmark& bookmark) override;
  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int recNo) override;
  bool IsSequenced() override { return !Filtered(); }
  bool CanModify() const override { return Active() && !FReadOnlyTable; }
  std::unique_ptr<TMemoryStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;

  // ---- engine state (valid while open)
  TUdbEngineTable& Engine() { return FSession; }
  const TTableDef& TableDef() const { return FDef; }
  // Name of the current index; "" for none.
  std::string CurrentIndexName() const;
  // The index definitions offered to the framework (rebuilt on open).
  const TUdbIndexDefs& IndexDefs() const { return FIndexDefs; }
  // Record buffer size and layout (see above).
  int BufferSize() const { return FRecordSize + 12 + 1 + 16; }
  // The clock of the read-ahead buffer (tests move it).
  void SetReadAheadClock(TUdbMillisecondClock clock) { FReadAhead.SetClock(std::move(clock)); }
  const TReadAheadBuffer& ReadAhead() const { return FReadAhead; }
  // What the filter optimizer did for the active filter text at its last
  // evaluation, one line per expression node (which index answered it,
  // exactly or as candidates) and a summary; empty without a filter text.
  std::vector<std::string> FilterExplainLines() const { return FFilter.ExplainLines(); }

  // Engine byte offsets inside a record buffer.
  int AddressOffset() const { return FRecordSize; }
  int PositionOffset() const { return FRecordSize + 4; }
  int TailOffset() const { return FRecordSize + 13; }

protected:
  friend class TBlobStream;

  // ---- framework hooks
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  TBookmark GetBookmarkData(TRecordBuffer buffer) override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  bool GetFieldData(TField& field, TFieldData& data) override;
  void SetFieldData(TField& field, const TFieldData* data) override;
  void InternalPost() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalInsert() override;
  void InternalRefresh() override;
  TRecordBuffer KeyBuffer(TKeyIndex index) override;
  void InitKeyBuffer(TKeyIndex index) override;
  void CopyKeyBuffer(TKeyIndex from, TKeyIndex to) override;
  std::vector<TField*> GetKeyFields() override;
  bool InternalGotoKey(bool nearest) override;
  bool InternalApplyRange() override;
  bool InternalCancelRange() override;
  void FilterChanged(TFilterChange change) override;

  // ---- for descendants
  // Opens the dataset structures on a definition already bound to its stores
  // (0x272F when open). `disk` is nullptr for in-memory tables.
  void InternalOpenDataSet(TDiskMgr* disk, bool readOnly);
  void InternalCloseDataSet() noexcept;
  // Called by InternalOpen once the definition is bound: descendants choose
  // the current index here. The default takes the first index not hidden.
  virtual void ChooseIndex();
  // The definition of the table (filled by a descendant before
  // InternalOpenDataSet; released by it after InternalCloseDataSet).
  TTableDef FDef;
  // Makes `index` (by position) current: cursor to the start, range dropped.
  void SetCurrentIndexItem(int index);
  TIndexItem* CurrentIndexItem();
  TIndexItem& CheckIndexesPresent();
  // Restricts the dataset to keys between `start` and `end` (marks allowed);
  // an inactive range when `active` is false. Returns true when it changed.
  bool SetKeyRange(bool active, const TIndexKey& start, const TIndexKey& end);
  bool RangeActive() const { return FRange.Active; }
  // 0x2980 ("TUdbDataSet.CheckPrivilegePresent") unless the definition holds
  // every bit of `bits`; internal tables are never checked.
  void CheckPrivilegePresent(TTablePrivileges bits) const;
  // The same for the bits granted on one field (grants may name fields);
  // the text names the field.
  void CheckFieldPrivilegePresent(const TInternalFieldItem& field, TTablePrivileges bits) const;
  // Every field a post stores needs its own bit: on insert (`editImage`
  // null) each field given a value other than the auto-increment one needs
  // the insert bit; on an edit each field whose stored bytes change needs
  // the update bit. Blob values are checked when they are stored (CommitBlob).
  void CheckFieldPrivilegesForPost(const std::uint8_t* record, const std::uint8_t* editImage) const;
  // The record field behind a framework field; 0x2185 for an unbound one.
  const TInternalFieldItem& InternalField(const TField& field) const;
  const TInternalFieldItem* InternalFieldByName(const std::string& name) const;
  // The framework field of a record field, or nullptr.
  TField* FieldOfInternal(const TInternalFieldItem& item) const;
  // Value of a record field in a record image (blobs: the stored chain,
  // memo as text); null for a null field.
  base::TVariant ImageValue(const TInternalFieldItem& item, const std::uint8_t* image);
  // Searches the records for `values` of `fields` (one per field); on
  // success `image` holds the record and `address` its address. Uses the
  // index whose leading key fields cover most search fields.
  // With `currentKey` and `position`, also the record's entry of the current
  // index and its logical position there (0 when the entry is missing).
  bool LocateRecord(const std::vector<TField*>& fields, const std::vector<base::TVariant>& values,
                    TLocateOptions options, std::vector<std::uint8_t>& image, TUdbAddress& address,
                    TIndexKey* currentKey = nullptr, int* position = nullptr);
  // Puts the cursor on the record at `address` whose image is `image`.
  void SetCursorToRecord(TUdbAddress address, const std::uint8_t* image);
  // Puts the cursor on a record LocateRecord found (with its entry `key` of
  // the current index at logical `position`): the framework's following read
  // of the current record takes that image instead of searching again.
  // ForgetLocated drops it when no such read followed.
  void SetCursorToLocated(TUdbAddress address, const std::vector<std::uint8_t>& image, TIndexKey key, int position);
  void ForgetLocated() { FLocated.Valid = false; }
  // The same for the record a post just stored (from the active buffer).
  void NotePostedRecord(const std::uint8_t* buffer);
  // Filter texts: applied when Filter, FilterOptions or Filtered change
  // (and on open). A text is compiled by a filter evaluator whose result
  // list (records in index order) the navigation then keeps to; a text that
  // does not compile raises 0x2743 ("TUdbDataSet.InternalSetFilter") with
  // the parser's message. The result is computed again at the first access
  // after the table changed (its change counter moved).
  virtual void InternalSetFilter();
  virtual bool RecordPassesFilterText(const std::uint8_t* image, TUdbAddress address);
  // TUdbFilterSource
  TUdbEngineTable& FilterTable() override { return FSession; }
  const TInternalFields& FilterFields() const override { return FDef.InternalFields; }
  void FilterCandidates(TUdbRecordRefList& list) override;
  int FilterDirectCount() override;
  bool FilterPositions(TUdbRecordRefList& list) override;
  bool FilterOrder(TUdbRecordRefList& list) override;
  bool FilterRecordEvent(const std::uint8_t* image, TUdbAddress address) override;
  // Accepted by the filter text and the filter-record event.
  bool RecordAccepted(TRecordBuffer buffer);

private:
  enum TCursorState { csBOF, csOn, csEOF };
  static constexpr int FirstReadAheadBatch = 8;
  static constexpr int MaxReadAheadBatch = 256;
  // The cursor's record and its entry of the current index. A cursor set
  // from a filter's result list keeps the record image instead of the key
  // and builds the key only when it is asked for (CursorKey).
  struct TCursor {
    TCursorState State = csBOF;
    TUdbAddress Address = 0;
    TIndexKey Key;
    bool KeyPending = false;
    std::vector<std::uint8_t> Image;  // while KeyPending
  };
  struct TRangeState {
    bool Active = false;
    TIndexKey Start, End;
    int StartPos = 0, EndPos = 0;  // logical positions of the range's ends
    bool PositionsKnown = false;
  };
  // An access bracket; a table changed by anyone else since this dataset's
  // previous bracket drops the cached positions (TableChanged).
  class TAccess {
  public:
    TAccess(TUdbDataSet& dataSet, bool write) : FBracket(dataSet.FSession, write) {
      if (FBracket.Changed()) dataSet.TableChanged();
    }
    void End() { FBracket.End(); }

  private:
    TUdbEngineTable::TBracket FBracket;
  };

  void TableChanged();
  bool UseReadAhead() const;
  std::uint8_t* Tail(TRecordBuffer buffer) const { return buffer + FRecordSize + 13; }
  void SetBufferInfo(TRecordBuffer buffer, TUdbAddress address, int position);
  TUdbAddress BufferAddress(const std::uint8_t* buffer) const;
  // Reads the record at `address` into `buffer`; false when not live.
  bool ReadImage(TUdbAddress address, std::uint8_t* buffer);
  bool ReadBookmarkedImage(TUdbAddress address, const TBookmark& bookmark);
  TGetResult ReadFromIndex(TRecordBuffer buffer, TGetMode mode);
  // Next / prior through the active filter text's result list; false when
  // the cursor's record is not in the list (the index walk decides then).
  bool ReadFromFilter(TRecordBuffer buffer, bool next, TGetResult& result);
  // Puts the cursor on a record with its entry of the current index, or
  // (CursorOnImage) on a record whose entry is built from the image later.
  void CursorOn(TUdbAddress address, TIndexKey key);
  void CursorOnImage(TUdbAddress address, const std::uint8_t* image);
  const TIndexKey& CursorKey();
  // Reads the records after (before) the cursor's record into the
  // read-ahead buffer; the tree is on the cursor's record whose image is
  // `image`. The filtered form takes the result list's entries from `from`.
  void FillReadAhead(bool next, const std::uint8_t* image);
  void FillFilterReadAhead(bool next, std::ptrdiff_t from, const std::uint8_t* image);
  // How many records one read-ahead fill takes: the framework's buffer
  // count when it asks for several, else a batch that grows fourfold while
  // a caller keeps walking (up to 256): 32 from First or Last, 8 from a
  // record found otherwise, none for the record an open fetches (a cold
  // cache would read a page per record).
  int ReadAheadCount() const;
  void NoteReadAheadStart(bool continuing);
  // Whether the read-ahead buffer may still be served: nothing changed the
  // table through this connection since it was filled.
  bool ReadAheadCurrent();
  std::uint32_t ConnectionTableCounter() const;
  bool PositionTreeAtCursor(TBTree& tree);
  bool SeekFirst(TBTree& tree);
  bool SeekLast(TBTree& tree);
  bool KeyInRange(TBTree& tree, const TIndexKey& entry) const;
  bool AboveRangeEnd(TBTree& tree, const TIndexKey& entry) const;
  bool BelowRangeStart(TBTree& tree, const TIndexKey& entry) const;
  void ComputeRangePositions(TBTree& tree);
  TIndexKey KeyFromBuffer(TKeyIndex index);
  bool EditingActive(const std::uint8_t* buffer);
  std::vector<std::uint8_t> ReadBlobValue(const TInternalFieldItem& item, const std::uint8_t* buffer);
  void CommitBlob(TField& field, const std::vector<std::uint8_t>& value);
  bool ValueMatches(const TInternalFieldItem& item, const std::uint8_t* image,
                    const base::TVariant& value, TLocateOptions options);
  void BuildFieldDefs();
  void BuildIndexDefs();
  void ReleaseRecordLock() noexcept;
  // Re-evaluates an active filter text when the table changed since its
  // result was computed. REQUIRES: inside an access bracket.
  void CheckFilterCurrent();
  bool FilterTextActive() const { return Filtered() && FFilter.Active(); }

  TUdbEngineTable FSession;
  bool FOpen = false;
  bool FReadOnlyTable = false;
  int FRecordSize = 0;
  std::vector<int> FFieldMap;  // framework FieldNo - 1 -> field position in the definition
  TUdbIndexDefs FIndexDefs;
  TCursor FCursor;
  TRangeState FRange;
  struct TLocated {
    bool Valid = false;
    TUdbAddress Address = 0;
    int Position = 0;
    std::uint32_t Counter = 0;
    std::vector<std::uint8_t> Image;
  } FLocated;
  bool FTreeStale = true;
  TReadAheadBuffer FReadAhead;
  int FReadAheadBatch = FirstReadAheadBatch;
  bool FOpenFetch = false;  // the next fetch is the one that opening makes
  std::uint32_t FReadAheadCounter = 0;  // ConnectionTableCounter() at the fill
  std::vector<std::vector<std::uint8_t>> FKeyBuffers;  // kiLookup .. kiSave
  std::vector<std::uint8_t> FEditImage;                // record image when the edit began
  TUdbAddress FLockedRecord = 0;
  bool FStoringFieldData = false;  // inside SetFieldData of a blob field
  std::vector<std::uint8_t> FScratch;
  TUdbDataSetFilter FFilter;
};

class TUdbBaseTable : public TUdbDataSet {
public:
  TUdbBaseTable() = default;
  ~TUdbBaseTable() override;

  TUdbDataBase* DataBase() const { return FDataBase; }
  void SetDataBase(TUdbDataBase* dataBase);
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& name);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // In-memory table (defined with TUdbDataBase::CreateMemoryTable).
  bool Memory() const { return FMemory; }
  void SetMemory(bool value);
  // The engine version the definition was written by; writing has no effect.
  std::string Version() const { return FDef.Version; }
  void SetVersion(const std::string&) {}
  std::function<void(int percentDone, bool& cancel)> OnUpdateProgress;

  // Locate (the found record becomes current) and Lookup (the result
  // fields' values without moving), searching through the best index.
  // A blob search field raises 0x2710 with its name.
  bool Locate(const std::string& keyFields, const std::vector<base::TVariant>& values,
              TLocateOptions options) override;
  std::vector<base::TVariant> Lookup(const std::string& keyFields,
                                     const std::vector<base::TVariant>& values,
                                     const std::string& resultFields) override;

protected:
  void InternalOpen() override;
  void InternalClose() override;
  void ChooseIndex() override;

  // Index selection while open or pending while closed.
  std::string FIndexName;
  std::string FIndexFieldNames;
  // The index whose key fields are exactly the ';'-separated fields; 0x270D
  // ("TUdbDataSet.FindIndexForFields") when none.
  int FindIndexForFields(const std::string& fieldNames);

private:
  std::vector<TField*> SearchFields(const std::string& keyFields, std::size_t valueCount);

  TUdbDataBase* FDataBase = nullptr;
  std::string FTableName;
  bool FReadOnly = false;
  bool FMemory = false;
  bool FDefBound = false;
};

class TUdbTable : public TUdbBaseTable {
public:
  static constexpr const char* LogicalRecNoIndex = "_LogicalRecNo";

  TUdbTable() = default;
  ~TUdbTable() override;

  // The current index's name ("" while it is "_LogicalRecNo"); setting it on
  // an open table selects the index (0x270D "Index %s", context
  // "TUdbTable.SetIndexName"), moves to the first record and re-applies the
  // master-detail range.
  std::string IndexName() const;
  void SetIndexName(const std::string& name);
  // ';'-separated key fields; selects the index with exactly those fields.
  const std::string& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& names);

protected:
  void InternalOpen() override;
  void ChooseIndex() override;
  void MasterChanged(TMasterDataLink& link) override;
  void MasterDisabled(TMasterDataLink& link) override;
  void DoOnNewRecord() override;

private:
  void ApplyMasterRange(TMasterDataLink& link);
  void IndexChanged();
};

}  // namespace udb
