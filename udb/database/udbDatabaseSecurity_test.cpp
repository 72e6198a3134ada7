// Users and privileges as a dataset meets them: a user who may open a table
// but not insert into it is refused at post with the privilege message.
#include <gtest/gtest.h>
#include "udb/common/udbErrorCodes.h"

#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"
#include "udb/database/udbSecurity.h"
#include "udb/database/udbSecuritySettings.h"

namespace udb {
namespace {

using namespace testing;

TEST(UdbDataBaseSecurity, UserWithoutInsertPrivilegeIsRefusedAtPost) {
  TTempDir dir;
  TCreateDatabaseOptions options;
  options.SecurityLevel = 2;
  options.MasterKey = "master";
  const std::string path = CreateDatabaseWith(dir, {PeopleTable()}, "users.qyd", options);
  {
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = "master";
    storage.Open(path, open);
    TStorageSecurityTables tables(storage);
    TSecurityManager security;
    security.Open(tables);
    security.Logon("administrator", UdbDefaultAdministratorPassword(), "users.qyd");
    security.AddGroup("readers");
    security.AddUser("reader", "pass123", "readers");
    security.GrantObjectPrivilege("readers", "people", PrivOpenTable);
    security.Close();
  }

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
      people.Post();
      FAIL() << "post without the insert privilege succeeded";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::NoPrivilege);
      EXPECT_NE(std::string(e.what()).find("You do not have the privilege/s required to perform this function"),
                std::string::npos);
    }
    people.Cancel();
    EXPECT_EQ(people.RecordCount(), 0);
  }
  {
    TUdbDataBase db;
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

}  // namespace
}  // namespace udb
