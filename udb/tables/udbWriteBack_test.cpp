// A write bracket keeps the pages it changes in the page cache and writes
// each once when it ends. What must hold all the same: the file ends up with
// exactly the bytes writing through would have left, another connection or
// process sees a post as soon as Post returns, a process killed right after
// Post leaves the record on disk, and a refused post leaves the file sound
// and unchanged for the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "udb/database/udbIntegrity.h"
#include "udb/storage/udbDisk.h"
#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/testsupport/udbTestChild.h"

namespace udb {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectSound(const std::string& path) {
  for (const auto& p : UdbCheckIntegrity(path)) ADD_FAILURE() << FormatIntegrityProblem(p);
}

std::string Note(std::mt19937& rng, std::size_t length) {
  std::string s(length, ' ');
  for (char& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

void AddPersonWithNote(TDataSet& ds, int id, const std::string& name, const std::string& note) {
  ds.Append();
  ds.FieldByName("Id")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString(name);
  ds.FieldByName("Notes")->SetAsString(note);
  ds.Post();
}

// Two connections to one file, each with "people" open (tables close before
// their connections).
struct TTwoConnections {
  explicit TTwoConnections(const std::string& path) {
    ConnectTo(DbA, path);
    ConnectTo(DbB, path);
    OpenTable(A, DbA, "people");
    OpenTable(B, DbB, "people");
  }
  TUdbDataBase DbA, DbB;
  TUdbTable A, B;
};

// Posts that split both indexes, edits that move keys and grow and shrink
// memos across block and page sizes, deletes, and posts into the freed space.
void MixedWorkload(const std::string& path, bool writeBack) {
  TUdbDataBase db;
  ConnectTo(db, path);
  db.DiskMgr()->SetWriteBack(writeBack);
  TUdbTable people;
  OpenTable(people, db, "people");
  std::mt19937 rng(20261214);
  std::vector<int> live;
  for (int id = 1; id <= 1200; ++id) {
    AddPersonWithNote(people, id, "n" + std::to_string(100000 + (id * 7919) % 100000),
                      Note(rng, rng() % 3 == 0 ? 0 : rng() % 2500));
    live.push_back(id);
  }
  for (int i = 0; i < 300; ++i) {
    const int id = live[rng() % live.size()];
    ASSERT_TRUE(people.Locate("Id", {base::TVariant(id)}, 0)) << id;
    people.Edit();
    if (i % 3 == 0) people.FieldByName("Name")->SetAsString("e" + std::to_string(i) + "-" + std::to_string(id));
    const std::size_t sizes[] = {0, 5, 600, 4100, 20000, 70000};
    people.FieldByName("Notes")->SetAsString(Note(rng, sizes[rng() % std::size(sizes)]));
    people.Post();
  }
  for (int i = 0; i < 250; ++i) {
    const std::size_t at = rng() % live.size();
    ASSERT_TRUE(people.Locate("Id", {base::TVariant(live[at])}, 0));
    people.Delete();
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
  }
  for (int id = 5000; id < 5150; ++id) AddPersonWithNote(people, id, "m" + std::to_string(id), Note(rng, rng() % 9000));
  people.Close();
  db.Close();
}

// Plain and scrambled table pages (a scrambled page is transformed once, when
// it is written).
TEST(UdbWriteBack, MixedWorkloadLeavesTheBytesWritingThroughLeaves) {
  for (const TEncryptionLevel level : {encNone, encWeak}) {
    SCOPED_TRACE(EncryptionLevelName(level));
    TTempDir dir;
    const std::string base = dir.File("base.qyd");
    UdbCreateDatabase(base, {});
    {
      TUdbStorage storage;
      storage.Open(base, {});
      TTableDef def;
      BuildDef(PeopleTable(), def);
      def.EncryptionLevel = level;
      def.Encrypted = level != encNone;
      UdbAddTable(storage, def);
    }
    const std::string through = dir.File("through.qyd"), back = dir.File("back.qyd");
    std::filesystem::copy_file(base, through);
    std::filesystem::copy_file(base, back);
    MixedWorkload(through, false);
    MixedWorkload(back, true);
    ExpectSound(through);
    ExpectSound(back);
    const std::vector<char> a = FileBytes(through), b = FileBytes(back);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the files differ";
    if (level != encNone) {
      // The records' pages really are scrambled: no name is in the file as written.
      const std::string text(b.begin(), b.end());
      EXPECT_EQ(text.find("m5001"), std::string::npos);
    }
  }
}

TEST(UdbWriteBack, AnotherConnectionSeesEachPostAsSoonAsPostReturns) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
  TTwoConnections two(path);
  TUdbTable& a = two.A;
  TUdbTable& b = two.B;
  std::mt19937 rng(7);
  for (int id = 1; id <= 60; ++id) {
    const std::string note = Note(rng, static_cast<std::size_t>(id) * 97);
    AddPersonWithNote(a, id, "p" + std::to_string(id), note);
    ASSERT_TRUE(b.Locate("Id", {base::TVariant(id)}, 0)) << id;
    EXPECT_EQ(b.FieldByName("Notes")->AsString(), note);
    if (id % 10 == 0) {
      // An edit through the other connection comes back the same way.
      b.Edit();
      b.FieldByName("Name")->SetAsString("b" + std::to_string(id));
      b.Post();
      ASSERT_TRUE(a.Locate("Id", {base::TVariant(id)}, 0));
      EXPECT_EQ(a.FieldByName("Name")->AsString(), "b" + std::to_string(id));
    }
  }
  b.Refresh();
  EXPECT_EQ(b.RecordCount(), 60);
  a.Close();
  b.Close();
  two.DbA.Close();
  two.DbB.Close();
  ExpectSound(path);
}

using TChild = TTestChild;

// The child posts and then stops without closing anything: killed from
// outside, or ending at once (no destructors, no clean-up).
TEST(UdbWriteBackProcess, ProcessStoppedRightAfterPostLeavesItsRecordsOnDisk) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "exited");
    TTempDir dir;
    const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
    TUdbDataBase watcher;
    ConnectTo(watcher, path);
    TUdbTable watched;
    OpenTable(watched, watcher, "people");
    TChild child([&](TChild& self) {
      TUdbDataBase db;
      ConnectTo(db, path);
      TUdbTable people;
      OpenTable(people, db, "people");
      for (int id = 1; id <= 40; ++id)
        AddPersonWithNote(people, id, "c" + std::to_string(id), std::string(static_cast<std::size_t>(id) * 150, 'x'));
      if (!kill) ::_exit(0);
      self.Send('d');
      self.Receive(60000);
      return 0;
    });
    ASSERT_TRUE(child.Started());
    if (kill) {
      ASSERT_EQ(child.Receive(20000), 'd');
      child.Kill();
    } else {
      EXPECT_EQ(child.Join(), 0);
    }
    watched.Refresh();
    EXPECT_EQ(watched.RecordCount(), 40);
    ASSERT_TRUE(watched.Locate("Id", {base::TVariant(40)}, 0));
    EXPECT_EQ(watched.FieldByName("Notes")->AsString(), std::string(6000, 'x'));
    watched.Close();
    watcher.Close();
    ExpectSound(path);
  }
}

TEST(UdbWriteBack, RefusedPostLeavesTheFileSoundAndTheTableUnchangedForOthers) {
  TTempDir dir;
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()});
  TTwoConnections two(path);
  TUdbTable& a = two.A;
  TUdbTable& b = two.B;
  for (int id = 1; id <= 5; ++id) AddPersonWithNote(a, id, "p" + std::to_string(id), std::string(3000, 'n'));
  b.Refresh();
  const Names before = Column(b, "Name");
  const std::vector<char> bytesBefore = FileBytes(path);

  struct {
    const char* Name;
    int Id;
    std::string PersonName;
  } cases[] = {{"duplicate Id", 3, "fresh"}, {"duplicate Name (second index)", 9, "P4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EngineErrorCode([&] { AddPersonWithNote(a, c.Id, c.PersonName, std::string(9000, 'z')); }), 0x2601);
    a.Cancel();
    ExpectSound(path);
    b.Refresh();
    EXPECT_EQ(Column(b, "Name"), before);
    EXPECT_TRUE(FileBytes(path) == bytesBefore) << "a refused post writes nothing";
  }
  AddPersonWithNote(a, 6, "p6", "after");
  ASSERT_TRUE(b.Locate("Id", {base::TVariant(6)}, 0));
  EXPECT_EQ(b.FieldByName("Notes")->AsString(), "after");
  a.Close();
  b.Close();
  two.DbA.Close();
  two.DbB.Close();
  ExpectSound(path);
}

}  // namespace
}  // namespace udb
