// TDataSource and TDataLink: how data-aware controls (and detail datasets)
// follow a dataset.
//
// A dataset notifies each attached TDataSource of every change (TDataEvent);
// the source passes them to its TDataLinks, whose virtual methods a control
// overrides:
//
//   dataset operation                link callbacks
//   open / close                     ActiveChanged (Active() tells which)
//   any state change                 EditingChanged when Editing() flips
//   First, Last, Post, Cancel,
//   Delete, Refresh, open buffers    DataSetChanged
//   Next, Prior, MoveBy              DataSetScrolled(distance)
//   Edit                             RecordChanged(nullptr)
//   a field's value set              RecordChanged(field)
//   Post (before storing)            UpdateData (write pending edits)
//   leaving the record               CheckBrowseMode
//
// Defaults: DataSetScrolled calls DataSetChanged, DataSetChanged and
// LayoutChanged call RecordChanged(nullptr).
//
// A link sees a window of BufferCount() records of the dataset's buffers;
// ActiveRecord() is the active record's index in that window and
// RecordCount() the number of records in it. SetActiveRecord temporarily
// makes another record of the window active (to read its fields), with no
// notification; restore it afterwards.
//
// Neither side owns the other: a source, link or dataset being destroyed
// detaches itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "udb/dataset/dbDataSet.h"

namespace udb {

class TDataLink;

using TDataSourceNotifyEvent = std::function<void(TDataSource& sender)>;
// field is set for a single field's change, nullptr for a record or scroll change.
using TDataChangeEvent = std::function<void(TDataSource& sender, TField* field)>;

class TDataSource {
public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  // A dataset that is this source's own master chain (its master source is
  // this source, directly or through other details) raises "Circular
  // datalinks are not allowed".
  void SetDataSet(TDataSet* dataSet);
  // Disabled: the links see an inactive dataset.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Edit() puts the dataset into edit state only when AutoEdit (default true).
  bool AutoEdit = true;
  // The dataset's state as the links see it (dsInactive when disabled).
  TDataSetState State() const { return FState; }
  // Calls DataSet()->Edit() when AutoEdit and the dataset is browsing.
  void Edit();
  // True when `dataSet` uses this source as its master, directly or
  // through a chain of details.
  bool IsLinkedTo(const TDataSet* dataSet) const;

  TDataChangeEvent OnDataChange;
  TDataSourceNotifyEvent OnStateChange;
  TDataSourceNotifyEvent OnUpdateData;

private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TField* field, int distance);
  void UpdateState();
  void SetState(TDataSetState value);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

class TDataLink {
public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  // The source's dataset is open (and the source enabled).
  bool Active() const { return FActive; }
  // Active, in edit, insert or set-key state, and not ReadOnly.
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);

  int BufferCount() const { return FBufferCount; }
  // At least 1; the dataset buffers the largest count of its links.
  void SetBufferCount(int value);
  int ActiveRecord() const;
  void SetActiveRecord(int value);  // 0 .. RecordCount()-1, else std::out_of_range
  int RecordCount() const;

  // Asks the source to start editing (TDataSource::Edit); returns Editing().
  bool Edit();
  // Runs UpdateData, suppressing this link's own RecordChanged meanwhile.
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  friend class TDataSet;
  void DataEvent(TDataEvent event, TField* field, int distance);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* FDataSource = nullptr;
  int FBufferCount = 1;
  int FFirstRecord = 0;  // dataset buffer index of the window's first record
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

// The link from a detail dataset to its master's data source. FieldNames
// (';'-separated) name the master's fields; they are resolved when the link
// becomes active. OnMasterChange fires when the master moves or one of those
// fields changes while the detail is open; OnMasterDisable when the link
// becomes inactive or has no fields. A pending edit of the detail is posted
// before the master leaves its record.
class TMasterDataLink : public TDataLink {
public:
  explicit TMasterDataLink(TDataSet& detail) : FDetail(detail) {}
  const std::string& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::string& names);
  const std::vector<TField*>& Fields() const { return FFields; }
  TDataSet& Detail() const { return FDetail; }

  std::function<void(TMasterDataLink& link)> OnMasterChange;
  std::function<void(TMasterDataLink& link)> OnMasterDisable;

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

private:
  TDataSet& FDetail;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace udb
