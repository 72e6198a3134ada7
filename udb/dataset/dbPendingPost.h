// Pending-post guard: the edit of a record (after Edit, Insert or Append)
// is cancelled unless it was posted.
//
//   table.Append();
//   TPendingPost pending(table);
//   table.FieldByName("Name")->SetAsString(name);  // may throw
//   pending.Post();                                 // may throw
//
// An exception before or inside Post leaves the dataset browsing with the
// edit cancelled, and propagates. The cancel runs while that exception
// unwinds the stack, so a failing Cancel is dropped: the error reported is
// the first one.
#pragma once

#include "udb/dataset/dbDataSet.h"

namespace udb {

class TPendingPost {
public:
  // REQUIRES: `dataSet` is in edit or insert state and outlives the guard.
  explicit TPendingPost(TDataSet& dataSet) : FDataSet(dataSet) {}
  ~TPendingPost() {
    if (FPosted) return;
    try {
      FDataSet.Cancel();
    } catch (...) {
    }
  }
  TPendingPost(const TPendingPost&) = delete;
  TPendingPost& operator=(const TPendingPost&) = delete;

  // Posts the edit; once it succeeded the guard does nothing more.
  void Post() {
    FDataSet.Post();
    FPosted = true;
  }

private:
  TDataSet& FDataSet;
  bool FPosted = false;
};

}  // namespace udb
