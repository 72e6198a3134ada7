/*
 * Checks the pending-post guard against an in-memory dataset that starts with one record (Id 1,
 * "one"). A posted append is kept. A throw before Post, a failing Post, or leaving the scope
 * without Post each return the dataset to browse state with the edit undone.
 */
#include "udb/dataset/dbPendingPost.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "udb/dataset/dbMemDataSet_test.h"

namespace udb::test {
namespace {

class PendingPost : public ::testing::Test {
protected:
  TMemDataSet ds{{{"Id", ftInteger}, {"Name", ftString, 20}}};
  void SetUp() override {
    ds.Open();
    ds.AppendRecord({1, "one"});
    ds.First();
  }
  std::string Name() { return ds.FieldByName("Name")->AsString(); }
};

TEST_F(PendingPost, PostedEditIsKept) {
  ds.Append();
  {
    TPendingPost pending(ds);
    ds.FieldByName("Id")->SetAsInteger(2);
    pending.Post();
  }
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.Rows.size(), 2u);
}

TEST_F(PendingPost, ExceptionBeforePostCancelsTheEdit) {
  ds.Edit();
  auto work = [&] {
    TPendingPost pending(ds);
    ds.FieldByName("Name")->SetAsString("changed");
    throw std::runtime_error("value refused");
  };
  EXPECT_THROW(work(), std::runtime_error);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Name(), "one");
}

TEST_F(PendingPost, FailedPostCancelsAndReportsThePostError) {
  ds.Append();
  // Arms one Post failure. The test expects EDatabaseError from pending.Post() and the row count
  // to stay at one, so the guard's cancel must discard the appended row.
  ds.PostFailures = 1;
  auto work = [&] {
    TPendingPost pending(ds);
    ds.FieldByName("Id")->SetAsInteger(2);
    pending.Post();
  };
  EXPECT_THROW(work(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.Rows.size(), 1u);
}

TEST_F(PendingPost, ScopeLeftWithoutPostCancels) {
  ds.Edit();
  { TPendingPost pending(ds); }
  EXPECT_EQ(ds.State(), dsBrowse);
}

}  // namespace
}  // namespace udb::test
