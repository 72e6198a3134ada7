// TCustomConnection: the base of connection components (a database file, a
// server link). It owns the Connected switch and its events, and keeps the
// list of datasets that use it.
//
// A descendant overrides DoConnect and DoDisconnect and, when it tracks the
// connected state itself (e.g. marks itself connected halfway through
// DoConnect), GetConnected.
//
// REQUIRES: a descendant's destructor calls Close() itself; the base
// destructor can no longer reach DoDisconnect.
#pragma once

#include <functional>
#include <vector>

namespace udb {

class TDataSet;
class TCustomConnection;

using TConnectionNotifyEvent = std::function<void(TCustomConnection& sender)>;

class TCustomConnection {
public:
  TCustomConnection() = default;
  virtual ~TCustomConnection();
  TCustomConnection(const TCustomConnection&) = delete;
  TCustomConnection& operator=(const TCustomConnection&) = delete;

  bool Connected() const { return GetConnected(); }
  // Connecting: BeforeConnect, DoConnect, AfterConnect. Disconnecting:
  // BeforeDisconnect, every registered dataset closed (errors ignored),
  // DoDisconnect, AfterDisconnect. No-op when already in the wanted state.
  // A failing DoConnect propagates; AfterConnect is then not called.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Datasets register while they use the connection; the connection does not
  // own them. REQUIRES: a dataset unregisters before it is destroyed.
  void RegisterClient(TDataSet* dataSet);
  void UnRegisterClient(TDataSet* dataSet);
  int DataSetCount() const { return static_cast<int>(FDataSets.size()); }
  TDataSet* DataSets(int index) const { return FDataSets.at(index); }

  TConnectionNotifyEvent BeforeConnect;
  TConnectionNotifyEvent AfterConnect;
  TConnectionNotifyEvent BeforeDisconnect;
  TConnectionNotifyEvent AfterDisconnect;

protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  // Default: true between a successful DoConnect and the next DoDisconnect.
  virtual bool GetConnected() const { return FConnected; }
  // Closes every registered dataset, ignoring errors.
  void CloseDataSets();

private:
  std::vector<TDataSet*> FDataSets;
  bool FConnected = false;
};

}  // namespace udb
