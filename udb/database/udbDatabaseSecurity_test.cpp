// Users and privileges as a dataset meets them: a user who may open a table
// but not insert into it is refused at post with the privilege message.
#include <gtest/gtest.h>
#include "udb/common/udbErrorCodes.h"

#include <functional>

#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/database/udbSecurity.h"
#include "udb/database/udbSecuritySettings.h"

namespace udb {
namespace {

using namespace testing;

// Three logins meet the same table in turn. The reader is refused at post, a wrong password is
// refused while connecting, and the administrator, who has no grant of his own, inserts the same
// record.
TEST(UdbDataBaseSecurity, UserWithoutInsertPrivilegeIsRefusedAtPost) {
  TTempDir dir;
  TCreateDatabaseOptions options;
  options.SecurityLevel = 2;
  options.MasterKey = "master";
  // The master key chosen here must be given again by every later open, to the raw storage below
  // and through BeforeLogin in the datasets.
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()}, "users.qyd", options);
  {
    // The storage and the security manager live in this block, so Close has run and both objects
    // are destroyed before any dataset connects to the file.
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = "master";
    storage.Open(path, open);
    TStorageSecurityTables tables(storage);
    TSecurityManager security;
    security.Open(tables);
    // Users, groups and grants can only be changed after a logon as the built-in administrator
    // with its default password.
    security.Logon("administrator", UdbDefaultAdministratorPassword(), "users.qyd");
    security.AddGroup("readers");
    security.AddUser("reader", "pass123", "readers");
    // Only PrivOpenTable is granted, so OpenTable succeeds for the reader while Post has no insert
    // grant to rely on.
    security.GrantObjectPrivilege("readers", "people", PrivOpenTable);
    security.Close();
  }

  // connectAs installs a BeforeLogin that fills in user, password and master key, then connects.
  // The inner lambda copies user and password, so the handler left in db stays valid after
  // connectAs returns.
  auto connectAs = [&](TUdbDataBase& db, const std::string& user, const std::string& password) {
    db.BeforeLogin = [=](TUdbDataBase&, std::string& u, std::string& p, std::string& key) {
      u = user;
      p = password;
      key = "master";
    };
    ConnectTo(db, path);
  };

  {
    TUdbDataBase db;
    connectAs(db, "reader", "pass123");
    TUdbTable people;
    OpenTable(people, db, "people");
    people.Append();
    people.FieldByName("Id")->SetAsInteger(1);
    people.FieldByName("Name")->SetAsString("ann");
    try {
      // The insert privilege is checked at Post, not at Append or when a field is set; reaching
      // FAIL means the record was stored.
      people.Post();
      FAIL() << "post without the insert privilege succeeded";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::NoPrivilege);
      EXPECT_NE(std::string(e.what()).find("You do not have the privilege/s required to perform this function"),
                std::string::npos);
    }
    // Cancel drops the appended record the refused post did not store, so the count sees only what
    // reached the table.
    people.Cancel();
    EXPECT_EQ(people.RecordCount(), 0);
  }
  {
    TUdbDataBase db;
    // A wrong password fails inside ConnectTo and must leave the database disconnected.
    EXPECT_THROW(connectAs(db, "reader", "wrong"), EUdbDatabaseError);
    EXPECT_FALSE(db.Connected());
  }
  {
    TUdbDataBase db;
    connectAs(db, "administrator", UdbDefaultAdministratorPassword());
    TUdbTable people;
    OpenTable(people, db, "people");
    AddPerson(people, 1, "ann");
    EXPECT_EQ(people.RecordCount(), 1);
  }
}

// Grants that name fields hold for those fields only: "editors" may insert
// Id and Name, and update Name; every other field's value is refused with
// the privilege error naming the field, and nothing is stored.
TEST(UdbDataBaseSecurity, GrantsOnFieldsLimitWhatAPostStores) {
  // The file is set up as in the test above: security level 2, the same master key, and users
  // added through the storage tables.
  TTempDir dir;
  TCreateDatabaseOptions options;
  options.SecurityLevel = 2;
  options.MasterKey = "master";
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()}, "fields.qyd", options);
  {
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = "master";
    storage.Open(path, open);
    TStorageSecurityTables tables(storage);
    TSecurityManager security;
    security.Open(tables);
    security.Logon("administrator", UdbDefaultAdministratorPassword(), "fields.qyd");
    security.AddGroup("editors");
    security.AddUser("editor", "pass123", "editors");
    security.GrantObjectPrivilege("editors", "people", PrivOpenTable);
    // Insert is granted on Id and Name only. The update grant below names "name" in lower case,
    // and the final edit of "Name" succeeds, so field names in grants match without regard to
    // case.
    security.GrantObjectPrivilege("editors", "people", PrivInsert, false, {"Id", "Name"});
    security.GrantObjectPrivilege("editors", "people", PrivUpdate, false, {"name"});
    security.Close();
  }
  TUdbDataBase db;
  db.BeforeLogin = [](TUdbDataBase&, std::string& u, std::string& p, std::string& key) {
    u = "editor";
    p = "pass123";
    key = "master";
  };
  ConnectTo(db, path);
  TUdbTable people;
  OpenTable(people, db, "people");
  AddPerson(people, 1, "ann");  // Id and Name: granted

  // Each case starts in browse state, sets one field outside the grants, and posts. Field is the
  // name that CustomText must carry after "Field ".
  const struct {
    const char* Name;
    std::function<void()> Change;  // from browse state, ends with the post
    const char* Field;             // the field the refusal names
  } refused[] = {
      {"insert with a date", [&] {
         people.Append();
         people.FieldByName("Id")->SetAsInteger(2);
         people.FieldByName("Born")->SetAsFloat(30000);
         people.Post();
       }, "Born"},
      {"insert with a memo", [&] {
         people.Append();
         people.FieldByName("Id")->SetAsInteger(3);
         people.FieldByName("Notes")->SetAsString("note");
         people.Post();
       }, "Notes"},
      {"edit of the key", [&] {
         // Id may be given when inserting but has no update grant, so changing it in an edit is
         // refused.
         people.First();
         people.Edit();
         people.FieldByName("Id")->SetAsInteger(7);
         people.Post();
       }, "Id"},
      {"edit setting a date", [&] {
         people.First();
         people.Edit();
         people.FieldByName("Born")->SetAsFloat(30000);
         people.Post();
       }, "Born"},
      {"edit of a memo", [&] {
         people.First();
         people.Edit();
         people.FieldByName("Notes")->SetAsString("note");
         people.Post();
       }, "Notes"},
  };
  // After each refusal the loop cancels whatever edit is still open. It then checks that the one
  // stored row is unchanged: Id 1, Born and Notes null. A refused post therefore stores none of
  // its fields.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    try {
      c.Change();
      ADD_FAILURE() << "stored";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::NoPrivilege);
      EXPECT_EQ(e.CustomText(), std::string("Field ") + c.Field);
    }
    if (people.State() != dsBrowse) people.Cancel();
    EXPECT_EQ(people.RecordCount(), 1);
    people.First();
    EXPECT_EQ(people.FieldByName("Id")->AsInteger(), 1);
    EXPECT_TRUE(people.FieldByName("Born")->IsNull());
    EXPECT_TRUE(people.FieldByName("Notes")->IsNull());
  }

  // This edit changes only Name, which the update grant covers, so the post succeeds and stores
  // "anna".
  people.First();
  people.Edit();
  people.FieldByName("Name")->SetAsString("anna");  // Name: granted for update
  people.Post();
  EXPECT_EQ(Column(people, "Name"), std::vector<std::string>{"anna"});
}

}  // namespace
}  // namespace udb
