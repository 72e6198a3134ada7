// Users, groups and privileges of a database with users (SecurityLevel 2 or
// more), kept in four system tables created with the database:
//
//   $SYSTBL_SECGROUPS   GroupID (auto-increment), GroupName
//                       indexes ixGroupID (GroupID), ixGroupName (GroupName, ci)
//   $SYSTBL_SECUSERS    UserName, GroupID, Pwd0..Pwd4 (the five 32-bit words of
//                       the SHA-1 digest of the password's UTF-8 bytes, in digest
//                       order, stored as signed integers), DateCreated,
//                       DateLastModified, DateLastPWordChange
//                       index ixUserName (UserName, ci)
//   $SYSTBL_SECOBJPRIV  one row per group, object and privilege: GroupID,
//                       ObjectType (1 = table), ObjectID ($SYSTBL_OBJECTIDREF),
//                       PrivilegeID (1..8), GrantOption, ALL (all fields),
//                       FieldsShort / FieldsLong (comma-separated field names
//                       when not ALL; FieldsLong, a memo, when the list does not
//                       fit FieldsShort's 255 bytes)
//                       index ixGroupObjPriv (GroupID, ObjectType, ObjectID, PrivilegeID)
//   $SYSTBL_SECSYSPRIV  one row per group and system privilege: GroupID,
//                       PrivilegeID (1..4), GrantOption
//                       index ixGroupSysPriv (GroupID, PrivilegeID)
// Group and user names are 2 to 30 characters (UTF-8, up to 120 bytes) and
// compared without regard to case. Every index keeps its keys distinct, so a
// second group or user of the same name is refused by the table too.
//
// User tables of a database with users are registered in
// $SYSTBL_OBJECTIDREF when they are added (UdbRegisterDataObject); the name
// "ALL" is registered with the security tables and stands for every object.
//
// Privilege numbers and bits:
//   object privilege 1 2 3 4  5   6    7    8     (tables: 3 open, 5 insert,
//   bit              2 4 8 16 256 1024 2048 4096   6 delete, 8 update)
//   system privilege 1 2 3 4                      (2 add users, 4 add groups)
//   bit              1 2 8 16
// The group "administrators" holds every privilege without rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "udb/table/udbTableDef.h"

namespace udb {

class TDiskMgr;
class TUdbStorage;

constexpr std::string_view SecGroupsTableName = "$SYSTBL_SECGROUPS";
constexpr std::string_view SecUsersTableName = "$SYSTBL_SECUSERS";
constexpr std::string_view SecObjPrivTableName = "$SYSTBL_SECOBJPRIV";
constexpr std::string_view SecSysPrivTableName = "$SYSTBL_SECSYSPRIV";
constexpr std::string_view SecAllObjectsName = "ALL";
constexpr std::string_view AdministratorUserName = "administrator";
constexpr std::string_view AdministratorsGroupName = "administrators";

constexpr int SecNameMinLength = 2;
constexpr int SecNameMaxLength = 30;

constexpr int SecObjectTypeTable = 1;

// Object privilege numbers (tables).
constexpr int PrivOpenTable = 3;
constexpr int PrivInsert = 5;
constexpr int PrivDelete = 6;
constexpr int PrivUpdate = 8;
// System privilege numbers.
constexpr int SysPrivAddUser = 2;   // bit 2
constexpr int SysPrivAddGroup = 4;  // bit 16

// The bit of object privilege `number` (1..8), 0 outside that range.
TTablePrivileges ObjectPrivilegeBit(int number);
// The bit of system privilege `number` (1..4), 0 outside that range.
TTablePrivileges SystemPrivilegeBit(int number);

// A missing bit: `granted` lacks a bit of `required` raises 0x2980 with
// context "TUdbDataSet.CheckPrivilegePresent".
void UdbCheckPrivilegePresent(TTablePrivileges granted, TTablePrivileges required);

// ---------------------------------------------------------------------------
// Privileges

// One row of $SYSTBL_SECOBJPRIV, with its object's name resolved.
struct TObjectPrivilege {
  int ObjectType = SecObjectTypeTable;
  int ObjectID = 0;
  std::string ObjectName;  // from $SYSTBL_OBJECTIDREF; "ALL" for every object
  int PrivilegeID = 0;     // 1..8
  bool GrantOption = false;
  bool AllFields = true;
  std::vector<std::string> Fields;  // when not AllFields
};

// One row of $SYSTBL_SECSYSPRIV.
struct TSystemPrivilege {
  int PrivilegeID = 0;  // 1..4
  bool GrantOption = false;
};

// The rows of one group.
struct TInternalPrivileges {
  std::vector<TObjectPrivilege> Objects;
  std::vector<TSystemPrivilege> System;
};

// What the bits of one definition are: the table's bits and each field's,
// indexed by the field's FieldIndex.
struct TDefinitionPrivileges {
  TTablePrivileges Table = 0;
  std::vector<TTablePrivileges> Fields;
};

// The privileges of the logged-on user's group.
class TPrivileges {
public:
  // The group "administrators": everything, without rows.
  void SetAdministrator();
  void Assign(TInternalPrivileges rows);
  void Clear();

  bool IsAdministrator() const { return FAdministrator; }
  const TInternalPrivileges& Rows() const { return FRows; }

  // The union of the system privilege bits (all for administrators).
  TTablePrivileges SystemBits() const;
  // The group's privilege `number` on table `objectName`, or on "ALL" when
  // none is given for the table; nullptr when neither (and for administrators).
  const TObjectPrivilege* ObjectPrivilege(std::string_view objectName, int number) const;
  // Privilege 3 on the table or on "ALL" (always for administrators).
  bool MayOpen(std::string_view tableName) const;
  // For privilege numbers 1..8: the privilege on the table (else on "ALL")
  // adds its bit to the table and to the fields it names (every field when
  // it has ALL). Administrators get every bit on the table and every field.
  TDefinitionPrivileges ForDefinition(const TTableDef& def) const;
  // The database-wide bits: the object privilege bits granted on "ALL"
  // (every bit for administrators).
  TTablePrivileges DatabaseBits() const;

private:
  bool FAdministrator = false;
  TInternalPrivileges FRows;
};

// ---------------------------------------------------------------------------
// Where the security manager gets its tables: the database component, or a
// TUdbStorage (tools and tests).
class TSecurityTableSource {
public:
  virtual ~TSecurityTableSource() = default;
  // Fills `def` with the stored definition of system table `name` and binds
  // it to its shared stores; an unknown table raises.
  virtual void OpenTableDef(const std::string& name, TTableDef& def) = 0;
  // Unbinds a definition from OpenTableDef. Never throws.
  virtual void ReleaseTableDef(TTableDef& def) noexcept = 0;
  // The file's manager (never nullptr for a bound source).
  virtual TDiskMgr* DiskMgr() = 0;
  virtual bool ReadOnly() const = 0;
};

// The source over an open TUdbStorage (which must outlive it). An unknown
// table raises 0x2183 (context "TSecurityManager.Open", the table's name).
class TStorageSecurityTables : public TSecurityTableSource {
public:
  explicit TStorageSecurityTables(TUdbStorage& storage) : FStorage(storage) {}
  void OpenTableDef(const std::string& name, TTableDef& def) override;
  void ReleaseTableDef(TTableDef& def) noexcept override;
  TDiskMgr* DiskMgr() override;
  bool ReadOnly() const override;

private:
  TUdbStorage& FStorage;
};

// ---------------------------------------------------------------------------
// The logged-on user of one connection.
//
// Every operation but Open, Close and IsOpen needs a bound manager, else
// 0x2185 ("TSecurityManager.CheckIsOpen", "The security manager is not active").
class TSecurityManager {
public:
  TSecurityManager();
  ~TSecurityManager();
  TSecurityManager(const TSecurityManager&) = delete;
  TSecurityManager& operator=(const TSecurityManager&) = delete;

  // Binds to the security tables and $SYSTBL_OBJECTIDREF of `source` (which
  // must outlive the binding). Any failure leaves the manager unbound.
  void Open(TSecurityTableSource& source);
  // Drops the user and privileges and releases the tables. Never throws.
  void Close() noexcept;
  bool IsOpen() const { return FSource != nullptr; }

  // Log on (see the .cpp for the steps). Failures raise 0x2734
  // ("TSecurityManager.Logon") and leave nobody logged on. The first log-on
  // as "administrator" to a database without the group "administrators"
  // creates that group and the account, whose password is the default
  // administrator password; the password given must be that one.
  void Logon(const std::string& userName, const std::string& password,
             const std::string& databaseName);
  void Logoff() noexcept;
  bool LoggedOn() const { return FGroupID != 0; }
  const std::string& UserName() const { return FUserName; }
  int GroupID() const { return FGroupID; }
  const std::string& GroupName() const { return FGroupName; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  bool IsAdministrator() const;

  // Needs the group "administrators" or system privilege 4 (bit 16), else
  // 0x2980 ("TSecurityManager.AddGroup"); a name outside 2..30 characters
  // raises 0x2585, an existing one 0x2184. Returns the new GroupID.
  int AddGroup(const std::string& name);
  // Needs "administrators" or system privilege 2 (bit 2), else 0x2980
  // ("TSecurityManager.AddUser"); names as for groups; an existing user
  // 0x2184, an unknown group 0x2183.
  void AddUser(const std::string& name, const std::string& password, const std::string& groupName);
  // A user may change its own password; "administrators" anyone's (else
  // 0x2980, "TSecurityManager.SetPassword"). Unknown user 0x2183.
  void SetPassword(const std::string& userName, const std::string& password);
  // Whether `password` is `userName`'s password (false for an unknown user).
  bool CheckPassword(const std::string& userName, const std::string& password);
  // 0x2183 for an unknown group.
  std::string GroupNameFromID(int groupId);
  int GroupIDFromName(const std::string& groupName);

  // Grants (or replaces) privilege `privilegeId` (1..8) on `objectName` (a
  // registered table or "ALL") to a group; `fields` empty = all fields.
  // Needs "administrators" (0x2980, "TSecurityManager.GrantObjectPrivilege");
  // unknown group or object 0x2183; a number outside 1..8 0x2585.
  void GrantObjectPrivilege(const std::string& groupName, const std::string& objectName,
                            int privilegeId, bool grantOption = false,
                            const std::vector<std::string>& fields = {});
  // Grants system privilege `privilegeId` (1..4); as above.
  void GrantSystemPrivilege(const std::string& groupName, int privilegeId, bool grantOption = false);

  // The rows of a group.
  TInternalPrivileges ReadGroupPrivileges(int groupId);
  // Loads the logged-on group's privileges (administrators need none).
  void LoadPrivileges();
  const TPrivileges& Privileges() const { return FPrivileges; }
  TTablePrivileges DatabasePrivileges() const { return FPrivileges.DatabaseBits(); }

  // User table `tableName` must be registered in $SYSTBL_OBJECTIDREF (else
  // 0x2183) and the group must hold privilege 3 on it or on "ALL" (else
  // 0x2980); context "TUdbDataBase.InternalCheckCanOpenDataObject", text the name.
  void CheckCanOpenTable(const std::string& tableName);
  // Sets def's table and field bits from the group's privileges and returns
  // them.
  TDefinitionPrivileges ApplyToDefinition(TTableDef& def) const;

  // Password lifetime in days; 0 (the default) means passwords never expire.
  // The administrator's password never expires.
  void SetPasswordLifetimeDays(int days) { FPasswordLifetimeDays = days; }
  int PasswordLifetimeDays() const { return FPasswordLifetimeDays; }
  // The clock for dates and expiry (base::Now by default).
  void SetClock(std::function<base::TDateTime()> now) { FNow = std::move(now); }

private:
  struct TTable;
  void CheckIsOpen() const;
  TTable& Groups() const { return *FTables[0]; }
  TTable& Users() const { return *FTables[1]; }
  TTable& ObjPriv() const { return *FTables[2]; }
  TTable& SysPriv() const { return *FTables[3]; }
  TTable& ObjectIds() const { return *FTables[4]; }
  void RequireSystemBit(int number, const char* context) const;
  int InsertGroup(const std::string& name, const char* context);
  void InsertUser(const std::string& name, const std::string& password, int groupId,
                  const char* context);
  int FindGroupByName(const std::string& name);  // 0 when absent
  int FindObjectId(std::string_view name);       // 0 when absent

  TSecurityTableSource* FSource = nullptr;
  std::vector<std::unique_ptr<TTable>> FTables;
  std::string FUserName, FGroupName, FDatabaseName;
  int FGroupID = 0;
  TPrivileges FPrivileges;
  int FPasswordLifetimeDays = 0;
  std::function<base::TDateTime()> FNow;
};

// ---------------------------------------------------------------------------
// Creating and registering

// The fixed definition of one of the four security tables (another name
// raises 0x2728).
void UdbDefineSecurityTable(std::string_view name, TTableDef& def);

// Registers "ALL" (every table) in $SYSTBL_OBJECTIDREF of a new database
// with users, once its security tables exist.
void UdbRegisterAllObjects(TUdbStorage& storage);

// Called by UdbAddTable before a user table is created: in a database with
// users, registers `tableName` in $SYSTBL_OBJECTIDREF (kept when already
// there) and refuses the reserved name "ALL" (0x2585). Nothing for other
// databases.
void UdbRegisterDataObject(TUdbStorage& storage, std::string_view tableName);

// Validates a group or user name: 2..30 characters, else 0x2585 with
// `context` and "<name> is not a valid value (min. length 2, max. length 30)".
void UdbCheckSecurityName(const std::string& name, const char* context);

// The password digest as stored (Pwd0..Pwd4).
std::vector<std::int32_t> UdbPasswordWords(const std::string& password);

}  // namespace udb
