/*
 * Runs a connection's open and close sequence around the descendant's DoConnect and DoDisconnect
 * hooks, and keeps a non-owning, duplicate-free list of datasets that are closed before each
 * disconnect.
 */
#include "udb/dataset/dbConnection.h"

#include <algorithm>

#include "base/ScopeGuard.h"
#include "udb/dataset/dbDataSet.h"

namespace udb {

TCustomConnection::~TCustomConnection() = default;

void TCustomConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(*this);
    DoConnect();
    FConnected = true;
    if (AfterConnect) AfterConnect(*this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(*this);
    CloseDataSets();
    {
      // The guard clears FConnected even when DoDisconnect throws, so the connection reads as
      // closed and AfterDisconnect is skipped while the error propagates.
      base::TScopeExit disconnected([this] { FConnected = false; });
      DoDisconnect();
    }
    if (AfterDisconnect) AfterDisconnect(*this);
  }
}

void TCustomConnection::RegisterClient(TDataSet* dataSet) {
  if (dataSet && std::find(FDataSets.begin(), FDataSets.end(), dataSet) == FDataSets.end())
    FDataSets.push_back(dataSet);
}

void TCustomConnection::UnRegisterClient(TDataSet* dataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), dataSet), FDataSets.end());
}

void TCustomConnection::CloseDataSets() {
  // A dataset may unregister itself while closing: walk a copy.
  std::vector<TDataSet*> dataSets = FDataSets;
  for (TDataSet* ds : dataSets) {
    try {
      ds->Close();
    } catch (...) {
    }
  }
}

}  // namespace udb
