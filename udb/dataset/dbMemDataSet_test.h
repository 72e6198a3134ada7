// A small in-memory dataset for the framework's tests: a vector of rows,
// bookmarks are row ids (4 bytes), key = the first field, a master-detail
// range on one detail field. Each record buffer is a TMemRecord.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbDataSource.h"

namespace udb::test {

// Each record buffer points to one of these. Values holds one optional per column, where nullopt
// means null, and Id is what a bookmark carries.
struct TMemRecord {
  int32_t Id = 0;
  TBookmarkFlag Flag = bfCurrent;
  std::vector<std::optional<TFieldData>> Values;
};

struct TMemColumn {
  std::string Name;
  TFieldType Type;
  int Size = 0;
  bool Required = false;
};

class TMemDataSet : public TDataSet {
public:
  // Columns are only turned into field definitions on each open.
  explicit TMemDataSet(std::vector<TMemColumn> columns) : FColumns(std::move(columns)) {}
  // Closing here runs while this class's overrides are still the ones dispatched.
  ~TMemDataSet() override { CloseForDestroy(); }

  std::vector<TMemRecord> Rows;  // the table; kept while closed
  int LiveBuffers = 0;           // allocated record buffers
  int PostFailures = 0;          // InternalPost throws this many times
  std::string RefusedFilter;     // FilterChanged throws for this Filter text
  std::string DetailField;       // detail field matched against the master's first field
  // Counts MasterChanged calls.
  int MasterChanges = 0;
  // When set, CanModify reports false.
  bool ReadOnlyDataSet = false;

  bool CanModify() const override { return !ReadOnlyDataSet; }

  // Counts the rows inside the master range that the filter accepts. Each row is copied into
  // scratch because FilterAccepts takes a record buffer.
  int RecordCount() override {
    CheckActive();
    int n = 0;
    TMemRecord scratch;
    for (const TMemRecord& row : Rows) {
      if (!InRange(row)) continue;
      scratch = row;
      if (FilterAccepts(reinterpret_cast<TRecordBuffer>(&scratch))) ++n;
    }
    return n;
  }

  // A bookmark of the wrong size decodes to id 0, which no row has because ids start at 1.
  bool BookmarkValid(const TBookmark& bookmark) override { return IndexOfId(IdOf(bookmark)) >= 0; }

  int CursorIndex() const { return FCursor; }

protected:
  static TMemRecord* Rec(TRecordBuffer buffer) { return reinterpret_cast<TMemRecord*>(buffer); }
  // Any bookmark whose size is not 4 bytes yields 0.
  static int32_t IdOf(const TBookmark& b) {
    int32_t id = 0;
    if (b.size() == sizeof id) std::memcpy(&id, b.data(), sizeof id);
    return id;
  }
  int IndexOfId(int32_t id) const {
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == id) return static_cast<int>(i);
    return -1;
  }
  TMemRecord Blank() const {
    TMemRecord r;
    r.Values.resize(FColumns.size());
    return r;
  }
  // The outer optional tells whether a range is active. An inner nullopt means the master field
  // was null, and it then matches only null detail values.
  bool InRange(const TMemRecord& row) const {
    if (!FRange) return true;
    const TField* f = FindField(DetailField);
    return row.Values[f->FieldNo() - 1] == *FRange;
  }

  // LiveBuffers counts buffers so tests can see that every allocation is freed.
  TRecordBuffer AllocRecordBuffer() override {
    ++LiveBuffers;
    return reinterpret_cast<TRecordBuffer>(new TMemRecord(Blank()));
  }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    --LiveBuffers;
    delete Rec(buffer);
    buffer = nullptr;
  }

  // FCursor runs from -1 (before the first row) to n (after the last). gmNext and gmPrior step
  // past rows outside the range or rejected by the filter. gmCurrent never steps, returning grEOF
  // if the current row is rejected. For example, with n=3 and FCursor=-1, gmNext tries row 0
  // first. The cursor moves only on success or at either end.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
    const int n = static_cast<int>(Rows.size());
    int pos = FCursor;
    for (;;) {
      if (mode == gmNext) {
        if (pos < n) ++pos;
        if (pos >= n) {
          FCursor = n;
          return grEOF;
        }
      } else if (mode == gmPrior) {
        if (pos >= 0) --pos;
        if (pos < 0) {
          FCursor = -1;
          return grBOF;
        }
      } else {
        if (pos < 0) return grBOF;
        if (pos >= n) return grEOF;
      }
      bool ok = InRange(Rows[pos]);
      if (ok) {
        *Rec(buffer) = Rows[pos];
        // The copied buffer is marked as a current record, not a BOF or EOF placeholder.
        Rec(buffer)->Flag = bfCurrent;
        ok = FilterAccepts(buffer);
      }
      if (ok) {
        FCursor = pos;
        return grOK;
      }
      if (mode == gmCurrent) return grEOF;
    }
  }

  // Field definitions are rebuilt from the columns on each open, and the cursor is placed before
  // the first row.
  void InternalOpen() override {
    FieldDefs().Clear();
    for (const TMemColumn& c : FColumns) FieldDefs().Add(c.Name, c.Type, c.Size, c.Required);
    FCursor = -1;
  }
  void InternalClose() override {}
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = static_cast<int>(Rows.size()); }
  void InternalInitRecord(TRecordBuffer buffer) override { *Rec(buffer) = Blank(); }

  // Each new row gets a fresh id. Appending puts it at the end; otherwise it is inserted at the
  // cursor clamped to 0..n, so a cursor of -1 inserts at 0. The cursor is left on the new row.
  void InternalAddRecord(TRecordBuffer buffer, bool append) override {
    TMemRecord row = *Rec(buffer);
    row.Id = FNextId++;
    row.Flag = bfCurrent;
    const int n = static_cast<int>(Rows.size());
    const int pos = append ? n : std::clamp(FCursor, 0, n);
    Rows.insert(Rows.begin() + pos, row);
    FCursor = pos;
  }

  // An injected failure throws before Rows is touched, so a failed post leaves the table
  // unchanged. An insert whose buffer is flagged bfEOF is appended, any other insert goes in at
  // the cursor, and an edit overwrites the cursor row's values.
  void InternalPost() override {
    TDataSet::InternalPost();
    if (PostFailures > 0) {
      --PostFailures;
      DatabaseError("post failed");
    }
    if (State() == dsInsert)
      InternalAddRecord(ActiveBuffer(), GetBookmarkFlag(ActiveBuffer()) == bfEOF);
    else
      Rows.at(FCursor).Values = Rec(ActiveBuffer())->Values;
  }

  // The following row moves into the erased position, so the cursor now points at it.
  void InternalDelete() override { Rows.erase(Rows.begin() + FCursor); }

  void InternalSetToRecord(TRecordBuffer buffer) override {
    InternalGotoBookmark(GetBookmarkData(buffer));
  }
  // Throws when no row carries the bookmark's id.
  void InternalGotoBookmark(const TBookmark& bookmark) override {
    const int i = IndexOfId(IdOf(bookmark));
    if (i < 0) DatabaseError("Bookmark not found");
    FCursor = i;
  }
  TBookmark GetBookmarkData(TRecordBuffer buffer) override {
    TBookmark b(sizeof(int32_t));
    std::memcpy(b.data(), &Rec(buffer)->Id, sizeof(int32_t));
    return b;
  }
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override {
    Rec(buffer)->Id = IdOf(bookmark);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override { return Rec(buffer)->Flag; }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override { Rec(buffer)->Flag = flag; }

  // Reads from the current record buffer. Returns false when there is no buffer or the value is
  // null, and uses FieldNo minus one as the index.
  bool GetFieldData(TField& field, TFieldData& data) override {
    TRecordBuffer buffer = CurrentRecordBuffer();
    if (!buffer) return false;
    const auto& v = Rec(buffer)->Values.at(field.FieldNo() - 1);
    if (!v) return false;
    data = *v;
    return true;
  }
  void SetFieldData(TField& field, const TFieldData* data) override {
    TRecordBuffer buffer = CurrentRecordBuffer();
    auto& v = Rec(buffer)->Values.at(field.FieldNo() - 1);
    if (data)
      v = *data;
    else
      v.reset();
  }

  // Keys: on the first field, exact byte match or (nearest) the first
  // record whose int32 key is not below the searched one.
  TRecordBuffer KeyBuffer(TKeyIndex index) override {
    // Key buffers are blanked on first use, so Values is never empty after this.
    if (FKeys[index].Values.empty()) FKeys[index] = Blank();
    return reinterpret_cast<TRecordBuffer>(&FKeys[index]);
  }
  void InitKeyBuffer(TKeyIndex index) override { FKeys[index] = Blank(); }
  void CopyKeyBuffer(TKeyIndex from, TKeyIndex to) override {
    // Called first so the source buffer is initialized before it is copied.
    KeyBuffer(from);
    FKeys[to] = FKeys[from];
  }
  std::vector<TField*> GetKeyFields() override { return {Fields()[0]}; }
  // The lookup key is the first field read as int32, and a null key searches for 0. Rows outside
  // the range or with a null key are skipped. When nothing matches, the cursor is placed after the
  // last row.
  bool InternalGotoKey(bool nearest) override {
    const auto& key = FKeys[kiLookup].Values[0];
    int32_t wanted = 0;
    if (key) std::memcpy(&wanted, key->data(), sizeof wanted);
    for (size_t i = 0; i < Rows.size(); ++i) {
      if (!InRange(Rows[i]) || !Rows[i].Values[0]) continue;
      int32_t v;
      std::memcpy(&v, Rows[i].Values[0]->data(), sizeof v);
      if (nearest ? v >= wanted : v == wanted) {
        FCursor = static_cast<int>(i);
        return true;
      }
    }
    FCursor = static_cast<int>(Rows.size());
    return false;
  }

  // Only a filter-text change to exactly RefusedFilter is refused.
  void FilterChanged(TFilterChange change) override {
    if (change == fcFilterText && !RefusedFilter.empty() && Filter() == RefusedFilter)
      DatabaseError("bad filter");
  }

  // The range becomes the bytes of the master's first field, or an inner nullopt when that field
  // is null. The detail dataset then rereads from the first matching row.
  void MasterChanged(TMasterDataLink& link) override {
    ++MasterChanges;
    CheckBrowseMode();
    TFieldData data;
    FRange = link.Fields()[0]->GetData(data) ? std::optional<TFieldData>(data) : std::nullopt;
    First();
  }
  // Dropping the range makes every row visible again.
  void MasterDisabled(TMasterDataLink&) override {
    FRange.reset();
    First();
  }

private:
  std::vector<TMemColumn> FColumns;
  int FCursor = -1;
  // Ids only grow, so an erased row's id is never reused.
  int32_t FNextId = 1;
  // One key buffer per key index, up to and including kiSave.
  TMemRecord FKeys[kiSave + 1];
  // Master-detail: rows whose DetailField holds exactly these bytes.
  std::optional<std::optional<TFieldData>> FRange;
};

// Records the callbacks of a data link as short strings.
class TRecordingLink : public TDataLink {
public:
  std::vector<std::string> Log;
  // Joins the log entries with single spaces.
  std::string Joined() const {
    std::string s;
    for (const auto& e : Log) s += (s.empty() ? "" : " ") + e;
    return s;
  }

protected:
  void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { Log.push_back(Editing() ? "editing" : "browsing"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  // The scroll distance is logged alongside the event.
  void DataSetScrolled(int distance) override { Log.push_back("scrolled:" + std::to_string(distance)); }
  void RecordChanged(TField* field) override {
    // A null field, meaning the whole record changed, is logged as "*".
    Log.push_back("record:" + (field ? field->FieldName() : std::string("*")));
  }
  void UpdateData() override { Log.push_back("update"); }
  void CheckBrowseMode() override { Log.push_back("check"); }
};

}  // namespace udb::test
