// Four processes edit and insert into one table at once. Afterwards every
// change that reported success is in the file, no update was lost, and the
// file passes the integrity check. The only failures allowed are the
// documented lock time-outs and "Record Deleted/Key Modified".
#include <gtest/gtest.h>
#include "udb/common/udbErrorCodes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/database/udbIntegrity.h"

namespace udb {
namespace {

using namespace testing;

constexpr int kProcesses = 4;
constexpr int kSharedRecords = 12;
constexpr int kOperations = 300;

TTableLayout ItemsTable() {
  return {"items",
          {{"Id", ftInteger}, {"Owner", ftInteger}, {"Counter", ftInteger}, {"Name", ftString, 31}},
          {{"ixId", {"Id"}}, {"ixOwner", {"Owner", "Id"}}}};
}

// One child's work; returns its exit code. Writes "I <id>" for each insert
// and "E <id>" for each edit that was posted, "F <code>" for each allowed
// failure, "X <message>" for anything else.
int RunWorker(const std::string& path, int worker, const std::string& log) {
  std::ofstream out(log);
  try {
    TUdbDataBase db;
    db.SetDataBaseName(path);
    db.SetLockRetryMaximum(50);
    db.SetLockRetryInterval(10);
    db.Open();
    TUdbTable items;
    items.SetDataBase(&db);
    items.SetTableName("items");
    items.SetIndexName("ixId");
    items.Open();
    std::mt19937 rng(static_cast<unsigned>(1234 + worker));
    for (int i = 0; i < kOperations; ++i) {
      const bool insert = rng() % 3 == 0;
      try {
        if (insert) {
          const int id = 1000 * (worker + 1) + i;
          items.Append();
          items.FieldByName("Id")->SetAsInteger(id);
          items.FieldByName("Owner")->SetAsInteger(worker);
          items.FieldByName("Counter")->SetAsInteger(0);
          items.FieldByName("Name")->SetAsString("w" + std::to_string(worker));
          items.Post();
          out << "I " << id << "\n";
        } else {
          const int id = 1 + static_cast<int>(rng() % kSharedRecords);
          if (!items.Locate("Id", {base::TVariant(id)}, 0)) {
            out << "X locate " << id << "\n";
            return 3;
          }
          items.Edit();
          items.FieldByName("Counter")->SetAsInteger(items.FieldByName("Counter")->AsInteger() + 1);
          items.Post();
          out << "E " << id << "\n";
        }
      } catch (const EUdbDatabaseError& e) {
        if (items.State() != dsBrowse) items.Cancel();
        if (e.ErrorCode() != UdbErr::LockTimeout && e.ErrorCode() != UdbErr::RecordDeletedOrKeyModified) {
          out << "X " << e.what() << "\n";
          return 4;
        }
        out << "F " << e.ErrorCode() << "\n";
      }
      out.flush();
    }
  } catch (const std::exception& e) {
    out << "X " << e.what() << "\n";
    return 5;
  }
  return 0;
}

TEST(UdbStress, FourProcessesEditAndInsertConcurrently) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {ItemsTable()}, "stress.qyd");
  {
    TUdbDataBase db;
    ConnectTo(db, path);
    TUdbTable items;
    OpenTable(items, db, "items", "ixId");
    for (int id = 1; id <= kSharedRecords; ++id) {
      items.Append();
      items.FieldByName("Id")->SetAsInteger(id);
      items.FieldByName("Owner")->SetAsInteger(-1);
      items.FieldByName("Counter")->SetAsInteger(0);
      items.Post();
    }
  }

  // The workers start together: each waits for a byte on the start pipe.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kProcesses; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char go = 0;
      if (read(start[0], &go, 1) != 1) _exit(6);
      _exit(RunWorker(path, w, dir.File("w" + std::to_string(w) + ".log")));
    }
    children.push_back(pid);
  }
  close(start[0]);
  const std::string go(kProcesses, 'g');
  ASSERT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
  }

  std::vector<int> inserted;
  std::map<int, int> edits;
  int failures = 0;
  for (int w = 0; w < kProcesses; ++w) {
    std::ifstream in(dir.File("w" + std::to_string(w) + ".log"));
    std::string kind, rest;
    while (in >> kind && std::getline(in, rest)) {
      if (kind == "I") inserted.push_back(std::stoi(rest));
      else if (kind == "E") ++edits[std::stoi(rest)];
      else if (kind == "F") ++failures;
      else ADD_FAILURE() << "worker " << w << ": " << kind << rest;
    }
  }

  TUdbDataBase db;
  ConnectTo(db, path);
  TUdbTable items;
  OpenTable(items, db, "items", "ixId");
  EXPECT_EQ(items.RecordCount(), kSharedRecords + static_cast<int>(inserted.size()));
  for (int id : inserted) EXPECT_TRUE(items.Locate("Id", {base::TVariant(id)}, 0)) << id;
  for (int id = 1; id <= kSharedRecords; ++id) {
    ASSERT_TRUE(items.Locate("Id", {base::TVariant(id)}, 0));
    // Every posted edit added one to the value it read: none was lost.
    EXPECT_EQ(items.FieldByName("Counter")->AsInteger(), edits[id]) << "record " << id;
  }
  items.Close();
  db.Close();
  const auto problems = UdbCheckIntegrity(path);
  for (const auto& p : problems) ADD_FAILURE() << FormatIntegrityProblem(p);
  std::printf("allowed failures: %d, inserts: %zu\n", failures, inserted.size());
}

}  // namespace
}  // namespace udb
