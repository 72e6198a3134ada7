#pragma once
// Scope guards over the engine's datasets.
#include "udb/dataset/dbDataSet.h"

// Suspends the data-aware controls of a dataset for its lifetime; they are
// brought up to date once at the end.
class TControlsSuspended {
public:
  explicit TControlsSuspended(udb::TDataSet& dataSet) : FDataSet(dataSet) { FDataSet.DisableControls(); }
  ~TControlsSuspended() { FDataSet.EnableControls(); }
  TControlsSuspended(const TControlsSuspended&) = delete;
  TControlsSuspended& operator=(const TControlsSuspended&) = delete;

private:
  udb::TDataSet& FDataSet;
};
