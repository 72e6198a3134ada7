/*
 * Keeps users, groups and their privileges in four security tables, plus a table that registers
 * object names, and answers access questions from them. TSecTable opens one table through a
 * TSecurityTableSource and does key lookups and ordered scans inside read brackets.
 * TSecurityManager holds five such tables, opened by Open and released by Close. Logon checks the
 * name and the SHA-1 words of the password, keeps the user's group, and loads that group's rows
 * through ReadGroupPrivileges into a TPrivileges. TPrivileges turns those rows into table and
 * field bits for MayOpen and ApplyToDefinition. Every public manager call needs Open first; adding
 * groups, users and grants also needs a logged-on user with the right privilege or administrator
 * rights.
 */
#include "udb/database/udbSecurity.h"

#include <algorithm>
#include <array>

#include "base/StringUtils.h"
#include "udb/database/udbCatalog.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/database/udbSecuritySettings.h"
#include "udb/table/udbTableSession.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

namespace {

// Sizes are in bytes: up to SecNameMaxLength characters at four UTF-8 bytes each, plus one. A
// 30-character maximum gives 30*4+1 = 121 bytes. FindString rejects any value whose size reaches
// FieldSize, so that last byte is never used by a name.
constexpr int kNameFieldSize = SecNameMaxLength * 4 + 1;  // 30 characters of UTF-8
// GrantObjectPrivilege stores a joined field list here only when it is shorter than this size.
// Longer lists go to the FieldsLong memo, and ReadGroupPrivileges reads the memo whenever
// FieldsShort is empty.
constexpr int kFieldsShortSize = 256;                     // 255 bytes of field list
// These are the field names for the five 32-bit words of a password's SHA-1 digest, in digest
// order. Logon, InsertUser, SetPassword and CheckPassword pair kPwdFields[i] with words[i].
constexpr const char* kPwdFields[5] = {"Pwd0", "Pwd1", "Pwd2", "Pwd3", "Pwd4"};

// Joins with bare commas and no spaces, so {"A","B"} gives "A,B". An empty vector gives an empty
// string, which GrantObjectPrivilege stores together with ALL set.
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    if (!out.empty()) out += ',';
    out += f;
  }
  return out;
}

// Inverse of JoinFields, but more lenient: each piece is trimmed and empty pieces are dropped, so
// " A, ,B," gives {"A","B"} and "" gives {}. The loop runs while start <= size so the text after
// the last comma is still taken. When no comma is left, comma becomes size and start moves past
// the end.
std::vector<std::string> SplitFields(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string name = base::Trim(std::string(list.substr(start, comma - start)));
    if (!name.empty()) out.push_back(std::move(name));
    start = comma + 1;
  }
  return out;
}

// Each call adds one unique, maintained index whose sequence is the count of indexes before it.
// The first index of a definition is therefore 0 and the second is 1, which is what FindString(0,
// ...) and FindString(1, "GroupName", ...) rely on. One key item per field is added, in the given
// order.
void AddIndex(TTableDef& def, const char* indexName, std::initializer_list<const char*> fields,
              bool caseInsensitive) {
  TInternalIndexDef ix;
  ix.IndexName = indexName;
  ix.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
  ix.Unique = true;
  ix.Maintained = true;
  def.InternalIndexDefs.push_back(ix);
  for (const char* field : fields) {
    TKeyFieldItem key;
    key.FieldName = field;
    key.IndexName = indexName;
    key.CaseInsensitive = caseInsensitive;
    def.KeyFields.push_back(key);
  }
}

// One security (or object-reference) table opened through a source for the
// life of this object.
class TSecTable {
public:
  // The definition is opened first and the session second. If restoring the layout or opening the
  // session throws, the definition is released before rethrowing, so a failed construction leaves
  // no open definition connection behind.
  TSecTable(TSecurityTableSource& source, std::string_view name) : FSource(source) {
    source.OpenTableDef(std::string(name), FDef);
    try {
      RestoreAutoIncField();
      FSession.Open(FDef, source.DiskMgr(), source.ReadOnly());
    } catch (...) {
      source.ReleaseTableDef(FDef);
      throw;
    }
  }
  // Close errors are swallowed because a destructor must not throw. The definition is released
  // only after its session is closed.
  ~TSecTable() {
    try {
      FSession.Close();
    } catch (...) {
    }
    FSource.ReleaseTableDef(FDef);
  }
  TSecTable(const TSecTable&) = delete;
  TSecTable& operator=(const TSecTable&) = delete;

  TTableSession& Session() { return FSession; }
  // Raises InternalError for an unknown name, so every field name used in this file must exist in
  // the stored definition of its table.
  const TInternalFieldItem& F(std::string_view name) const {
    const TInternalFieldItem* field = FDef.InternalFields.FindField(name);
    if (field == nullptr)
      UdbRaise(UdbErr::InternalError, "TSecurityManager.Open",
               UdbFormat("%s has no field %.*s", FDef.TableName.c_str(), static_cast<int>(name.size()),
                         name.data()));
    return *field;
  }
  // The buffer is zero-filled, so key fields that are not set take part in a search as zeros.
  std::vector<std::uint8_t> NewBuffer() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(FSession.BufferSize()), 0);
  }
  // The view points into the vector's storage. Reassigning or resizing the vector, as FindString
  // does with `record = NewBuffer()`, invalidates any view taken before.
  TRecordBuffer View(std::vector<std::uint8_t>& buffer) const {
    return TRecordBuffer(buffer.data(), FSession.RecordSize());
  }

  // Calls visit(record, address) for every record in the order of index 0,
  // inside a read bracket, until it returns false.
  void Scan(const std::function<bool(std::vector<std::uint8_t>&, TUdbAddress)>& visit) {
    // Opens a read bracket (the false argument) that spans the whole walk over the index tree.
    TTableSession::TBracket bracket(FSession, false);
    TBTree& tree = FSession.Indexes().Item(0).Tree();
    std::vector<std::uint8_t> buffer = NewBuffer();
    for (bool ok = tree.First(); ok; ok = tree.Next()) {
      const TUdbAddress address = tree.CurrentRecordAddress();
      // A record whose read fails is skipped, and the scan goes on with the next key.
      if (!FSession.Records().ReadRecord(address, buffer.data(), false)) continue;
      if (!visit(buffer, address)) break;
    }
    bracket.End();
  }

  // Looks up the record whose key in index `index` equals that of `probe`
  // (a buffer with the key fields set); on success `probe` holds the record.
  TUdbAddress Find(int index, std::vector<std::uint8_t>& probe) {
    // Builds the search key from `probe` using the key fields of the chosen index. Only an exact
    // match counts.
    TTableSession::TBracket bracket(FSession, false);
    TIndexItem& item = FSession.Indexes().Item(index);
    TIndexKey key;
    FSession.BuildKey(item, probe.data(), key);
    // A result of 0 means "no record" here, and every caller in this file tests for 0. It is also
    // 0 when the key is found but the record cannot be read.
    TUdbAddress found = 0;
    if (item.Tree().Search(key, stEqual) == SearchFound) {
      const TUdbAddress address = item.Tree().CurrentRecordAddress();
      if (FSession.Records().ReadRecord(address, probe.data(), false)) found = address;
    }
    bracket.End();
    return found;
  }

  TUdbAddress FindString(int index, std::string_view field, std::string_view value,
                         std::vector<std::uint8_t>& record) {
    record = NewBuffer();
    const TInternalFieldItem& item = F(field);
    // A value that fills the whole field cannot have been stored, so the search is skipped. With
    // FieldSize 121, a 121-byte value returns 0 at once.
    if (value.size() >= static_cast<std::size_t>(item.FieldSize)) return 0;  // cannot be stored
    View(record).SetString(item, value);
    return Find(index, record);
  }

  TUdbAddress FindInt(int index, std::string_view field, std::int32_t value,
                      std::vector<std::uint8_t>& record) {
    record = NewBuffer();
    View(record).SetInt32(F(field), value);
    return Find(index, record);
  }

private:
  // A definition read back from its catalogue text carries the field
  // offsets but not which field is the auto-increment one (that is derived
  // when the layout is computed), and without it GroupID / ObjectID would
  // not be assigned. The security tables were laid out by ComputeLayout, so
  // computing the layout again gives the stored offsets; the record size
  // confirms it.
  void RestoreAutoIncField() {
    if (FDef.InternalFields.AutoIncFieldIndex() >= 0) return;
    const bool hasAutoInc = std::any_of(FDef.InternalFields.begin(), FDef.InternalFields.end(),
                                        [](const TInternalFieldItem& f) { return f.DataType() == ftAutoInc; });
    if (!hasAutoInc) return;
    FDef.InternalFields.SetDefaultOffsets();
    UDB_ASSERT(FDef.InternalFields.RecordSize() == FDef.RecordSize,
               "Security table layout differs from its definition");
  }

  // The source is held by reference, so it must outlive this table. FDef is declared before
  // FSession, so the session is destroyed before the definition it was opened on.
  TSecurityTableSource& FSource;
  TTableDef FDef;
  TTableSession FSession;
};

// $SYSTBL_OBJECTIDREF: index 0 is ixObjectName.
TUdbAddress FindObject(TSecTable& objects, std::string_view name, std::vector<std::uint8_t>& record) {
  // Leaves `record` holding the object's row when the name is found.
  return objects.FindString(0, "ObjectName", name, record);
}

// Registers `name` unless present; returns its ObjectID.
int RegisterObject(TSecTable& objects, std::string_view name) {
  // A single write bracket covers both the lookup and the insert.
  TTableSession::TBracket bracket(objects.Session(), true);
  std::vector<std::uint8_t> record;
  // When the name is found, `record` already holds its row and the ID is read from it. Otherwise a
  // fresh buffer is filled and inserted, and the insert writes the new ObjectID back into it.
  if (FindObject(objects, name, record) == 0) {
    record = objects.NewBuffer();
    objects.View(record).SetString(objects.F("ObjectName"), name);
    objects.Session().InsertRecord(record.data());  // assigns ObjectID in `record`
  }
  // Gives 0 when the ID field holds no value, the same value FindObjectId uses for "not
  // registered".
  const int id = objects.View(record).GetInt32(objects.F("ObjectID")).value_or(0);
  bracket.End();
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bits

TTablePrivileges ObjectPrivilegeBit(int number) {
  // Maps privilege numbers 1 to 8 onto this table: 1 gives 2 and 5 gives 256. Any other number,
  // such as 0 or 9, gives 0, and GrantObjectPrivilege uses that 0 to reject an ID.
  static constexpr std::array<TTablePrivileges, 8> kBits = {2, 4, 8, 16, 256, 1024, 2048, 4096};
  return number >= 1 && number <= 8 ? kBits[static_cast<std::size_t>(number - 1)] : 0;
}

// Same scheme for system privileges 1 to 4; for example 3 gives 8 and 5 gives 0.
TTablePrivileges SystemPrivilegeBit(int number) {
  static constexpr std::array<TTablePrivileges, 4> kBits = {1, 2, 8, 16};
  return number >= 1 && number <= 4 ? kBits[static_cast<std::size_t>(number - 1)] : 0;
}

// Every required bit must be granted. With granted 6, a required 4 passes but a required 12
// raises, since 6&12 is 4. A required value of 0 always passes.
void UdbCheckPrivilegePresent(TTablePrivileges granted, TTablePrivileges required) {
  if ((granted & required) != required) UdbRaise(UdbErr::NoPrivilege, "TUdbDataSet.CheckPrivilegePresent");
}

void UdbCheckSecurityName(const std::string& name, const char* context) {
  // Counts UTF-8 characters rather than bytes, so a name of multi-byte characters is measured the
  // same as an ASCII one. kNameFieldSize leaves room for four bytes per character.
  const int length = static_cast<int>(base::Utf8Length(name));
  if (length < SecNameMinLength || length > SecNameMaxLength)
    UdbRaiseFmt(UdbErr::NameOutOfRange, context, "%s is not a valid value (min. length %d, max. length %d)",
                name.c_str(), SecNameMinLength, SecNameMaxLength);
}

// SHA-1's 160 bits make five 32-bit words. They are cast to signed because the password fields are
// ftInteger, so any word above 2147483647 is stored as a negative number. Callers index words[0]
// to words[4].
std::vector<std::int32_t> UdbPasswordWords(const std::string& password) {
  const TSha1Words words = Sha1Words(password);
  std::vector<std::int32_t> out;
  for (std::uint32_t w : words) out.push_back(static_cast<std::int32_t>(w));
  return out;
}

// ---------------------------------------------------------------------------
// TPrivileges

void TPrivileges::SetAdministrator() {
  // With the flag set, SystemBits, DatabaseBits, ForDefinition and MayOpen grant everything
  // without looking at rows, so no rows are kept.
  FRows = {};
  FAdministrator = true;
}

// Loaded rows always replace administrator rights; the two are never combined.
void TPrivileges::Assign(TInternalPrivileges rows) {
  FRows = std::move(rows);
  FAdministrator = false;
}

void TPrivileges::Clear() {
  FRows = {};
  FAdministrator = false;
}

// Numbers outside 1 to 4 in stored rows add no bit.
TTablePrivileges TPrivileges::SystemBits() const {
  if (FAdministrator) return AllTablePrivileges;
  TTablePrivileges bits = 0;
  for (const TSystemPrivilege& p : FRows.System) bits |= SystemPrivilegeBit(p.PrivilegeID);
  return bits;
}

// Only rows of table type with the requested number are considered. A row naming this table
// (case-insensitive) wins even if a SecAllObjectsName row comes earlier in the list, and of
// several all-object rows the first is kept. The returned pointer is into FRows and is valid only
// until Assign, Clear or SetAdministrator.
const TObjectPrivilege* TPrivileges::ObjectPrivilege(std::string_view objectName, int number) const {
  const TObjectPrivilege* onAll = nullptr;
  for (const TObjectPrivilege& p : FRows.Objects) {
    if (p.PrivilegeID != number || p.ObjectType != SecObjectTypeTable) continue;
    if (base::SameText(p.ObjectName, objectName)) return &p;
    if (onAll == nullptr && base::SameText(p.ObjectName, SecAllObjectsName)) onAll = &p;
  }
  return onAll;
}

bool TPrivileges::MayOpen(std::string_view tableName) const {
  return FAdministrator || ObjectPrivilege(tableName, PrivOpenTable) != nullptr;
}

// Fields is indexed by each field's FieldIndex and sized to the field count; a field whose index
// falls outside that size is skipped. For example, a grant of number 5 limited to {"Name"} adds
// 256 to Table and 256 only to Name's entry, while an AllFields grant adds 256 to every field.
TDefinitionPrivileges TPrivileges::ForDefinition(const TTableDef& def) const {
  TDefinitionPrivileges out;
  out.Fields.assign(static_cast<std::size_t>(def.InternalFields.Count()), 0);
  if (FAdministrator) {
    out.Table = AllTablePrivileges;
    std::fill(out.Fields.begin(), out.Fields.end(), AllTablePrivileges);
    return out;
  }
  for (int number = 1; number <= 8; ++number) {
    const TObjectPrivilege* p = ObjectPrivilege(def.TableName, number);
    if (p == nullptr) continue;
    const TTablePrivileges bit = ObjectPrivilegeBit(number);
    out.Table |= bit;
    for (const TInternalFieldItem& field : def.InternalFields) {
      const auto index = static_cast<std::size_t>(field.FieldIndex);
      if (index >= out.Fields.size()) continue;
      const bool named = p->AllFields || std::any_of(p->Fields.begin(), p->Fields.end(),
                                                     [&](const std::string& f) {
                                                       return base::SameText(f, field.FieldName);
                                                     });
      if (named) out.Fields[index] |= bit;
    }
  }
  return out;
}

// Only rows on SecAllObjectsName count here. Grants on single tables add nothing.
TTablePrivileges TPrivileges::DatabaseBits() const {
  if (FAdministrator) return AllTablePrivileges;
  TTablePrivileges bits = 0;
  for (const TObjectPrivilege& p : FRows.Objects)
    if (p.ObjectType == SecObjectTypeTable && base::SameText(p.ObjectName, SecAllObjectsName))
      bits |= ObjectPrivilegeBit(p.PrivilegeID);
  return bits;
}

// ---------------------------------------------------------------------------
// TStorageSecurityTables

void TStorageSecurityTables::OpenTableDef(const std::string& name, TTableDef& def) {
  // Raises ObjectNotFound when the catalogue has no definition under this name. Otherwise it
  // connects the definition to its manager, and ReleaseTableDef closes that connection again.
  if (!UdbReadTableDef(FStorage, name, def)) UdbRaise(UdbErr::ObjectNotFound, "TSecurityManager.Open", name);
  FStorage.DefsFor(name).OpenTableDefConnection(name, def);
}

// A definition with no manager needs nothing released. Errors from closing are swallowed to keep
// the noexcept promise.
void TStorageSecurityTables::ReleaseTableDef(TTableDef& def) noexcept {
  if (TBaseTableDefMgr* mgr = def.Manager()) {
    try {
      mgr->CloseConnection(def);
    } catch (...) {
    }
  }
}

TDiskMgr* TStorageSecurityTables::DiskMgr() { return &FStorage.Disk(); }

bool TStorageSecurityTables::ReadOnly() const { return FStorage.Disk().ReadOnly(); }

// ---------------------------------------------------------------------------
// TSecurityManager

struct TSecurityManager::TTable : TSecTable {
  using TSecTable::TSecTable;
};

TSecurityManager::TSecurityManager() = default;

// Close also logs off, so no user state outlives the tables.
TSecurityManager::~TSecurityManager() { Close(); }

// Calls Close first, so reopening drops the previous tables and any logged-on user. The order of
// the list is the order in which FTables holds the tables.
void TSecurityManager::Open(TSecurityTableSource& source) {
  Close();
  try {
    for (std::string_view name : {SecGroupsTableName, SecUsersTableName, SecObjPrivTableName,
                                  SecSysPrivTableName, ObjectIdRefTableName})
      FTables.push_back(std::make_unique<TTable>(source, name));
  } catch (...) {
    // Destroys the tables opened before the failure, each releasing its definition. FSource is set
    // only after all five have opened.
    FTables.clear();
    throw;
  }
  FSource = &source;
}

void TSecurityManager::Close() noexcept {
  // Logs off before the tables go, so no privileges remain from a closed database.
  Logoff();
  while (!FTables.empty()) FTables.pop_back();  // reverse order of opening
  // FTables is now empty; the loop above emptied it in reverse order of opening.
  FSource = nullptr;
}

void TSecurityManager::CheckIsOpen() const {
  if (!IsOpen()) UdbRaise(UdbErr::InternalError, "TSecurityManager.CheckIsOpen", "The security manager is not active");
}

// Resets every piece of logon state; GroupID 0 is the "no group" value that Logon also refuses.
void TSecurityManager::Logoff() noexcept {
  FUserName.clear();
  FGroupName.clear();
  FDatabaseName.clear();
  FGroupID = 0;
  FPrivileges.Clear();
}

// Administrator rights come from membership of the administrators group, compared
// case-insensitively, and not from the user name.
bool TSecurityManager::IsAdministrator() const {
  return LoggedOn() && base::SameText(FGroupName, AdministratorsGroupName);
}

// Log on:
//   1. forget the previous user; look the name up in $SYSTBL_SECUSERS;
//   2. not found: only "administrator" goes on, and only while no group
//      "administrators" exists: the given password must be the default
//      administrator password; the group and the account are created;
//   3. found: the SHA-1 words of the password must equal Pwd0..Pwd4;
//   4. with a lifetime set, a password older than it has expired (not for
//      "administrator");
//   5. keep user, group and database names and load the group's privileges.
// Every refusal is 0x2734 "TSecurityManager.Logon".
void TSecurityManager::Logon(const std::string& userName, const std::string& password,
                             const std::string& databaseName) {
  static const char* kContext = "TSecurityManager.Logon";
  CheckIsOpen();
  // Logs off before any check, so a refused log-on leaves nobody logged on, not the previous user.
  Logoff();
  const bool isAdministrator = base::SameText(userName, AdministratorUserName);

  std::vector<std::uint8_t> user;
  // Index 0 of the users table is ixUserName, which is case-insensitive.
  if (Users().FindString(0, "UserName", userName, user) == 0) {
    if (!isAdministrator) UdbRaise(UdbErr::BadUserNameOrPassword, kContext);
    if (FindGroupByName(std::string(AdministratorsGroupName)) != 0) UdbRaise(UdbErr::BadUserNameOrPassword, kContext);
    // The account is made with the default password; a different one would
    // let this log-on succeed with a password the next one refuses.
    if (password != UdbDefaultAdministratorPassword()) UdbRaise(UdbErr::BadUserNameOrPassword, kContext);
    // Inserted directly rather than through AddGroup and AddUser, because those require a
    // logged-on user with privileges and nobody is logged on yet.
    const int groupId = InsertGroup(std::string(AdministratorsGroupName), kContext);
    InsertUser(std::string(AdministratorUserName), UdbDefaultAdministratorPassword(), groupId,
               kContext);
    // Reads the new account back into `user`, so the password and group checks below run on the
    // stored record just as for an existing user.
    if (Users().FindString(0, "UserName", AdministratorUserName, user) == 0)
      UdbRaise(UdbErr::BadUserNameOrPassword, kContext);
  }

  TRecordBuffer rec = Users().View(user);
  // Compares all five stored words with the digest of the given password; any difference refuses
  // the log-on.
  const std::vector<std::int32_t> words = UdbPasswordWords(password);
  for (int i = 0; i < 5; ++i)
    if (rec.GetInt32(Users().F(kPwdFields[i])).value_or(0) != words[static_cast<std::size_t>(i)])
      UdbRaise(UdbErr::BadUserNameOrPassword, kContext);

  if (FPasswordLifetimeDays > 0 && !isAdministrator) {
    // A missing date reads as 0, so the password then counts as expired. The lifetime is added
    // straight to the date: changed at 45000.5 with 30 days, it expires once now passes 45030.5.
    const base::TDateTime changed = rec.GetDouble(Users().F("DateLastPWordChange")).value_or(0);
    // FNow, when set, replaces the system clock here and in InsertUser and SetPassword.
    const base::TDateTime now = FNow ? FNow() : base::Now();
    if (now > changed + FPasswordLifetimeDays) UdbRaise(UdbErr::BadUserNameOrPassword, kContext, "The password has expired");
  }

  const int groupId = rec.GetInt32(Users().F("GroupID")).value_or(0);
  std::vector<std::uint8_t> group;
  // A GroupID of 0 or one with no group row refuses the log-on, even though the password matched.
  if (groupId == 0 || Groups().FindInt(0, "GroupID", groupId, group) == 0)
    UdbRaise(UdbErr::BadUserNameOrPassword, kContext);
  // Keeps the name as stored, so the spelling the user typed in another case is not kept.
  FUserName = rec.GetString(Users().F("UserName")).value_or(userName);
  FGroupName = Groups().View(group).GetString(Groups().F("GroupName")).value_or(std::string());
  FDatabaseName = databaseName;
  FGroupID = groupId;
  // If loading privileges fails, the log-on is rolled back so no user stays logged on without
  // privileges.
  try {
    LoadPrivileges();
  } catch (...) {
    Logoff();
    throw;
  }
}

// Administrators pass without any system grant. Anyone not logged on is refused whatever the
// number.
void TSecurityManager::RequireSystemBit(int number, const char* context) const {
  if (IsAdministrator()) return;
  if (!LoggedOn() || (FPrivileges.SystemBits() & SystemPrivilegeBit(number)) == 0)
    UdbRaise(UdbErr::NoPrivilege, context);
}

int TSecurityManager::FindGroupByName(const std::string& name) {
  std::vector<std::uint8_t> group;
  // Index 1 of the groups table is ixGroupName, which is case-insensitive. A result of 0 means
  // there is no such group.
  if (Groups().FindString(1, "GroupName", name, group) == 0) return 0;
  return Groups().View(group).GetInt32(Groups().F("GroupID")).value_or(0);
}

int TSecurityManager::InsertGroup(const std::string& name, const char* context) {
  // The write bracket covers both the duplicate check and the insert. The new GroupID is read back
  // from the buffer that InsertRecord filled in.
  TTableSession::TBracket bracket(Groups().Session(), true);
  if (FindGroupByName(name) != 0) UdbRaise(UdbErr::ObjectExists, context, name);
  std::vector<std::uint8_t> record = Groups().NewBuffer();
  Groups().View(record).SetString(Groups().F("GroupName"), name);
  Groups().Session().InsertRecord(record.data());
  const int id = Groups().View(record).GetInt32(Groups().F("GroupID")).value_or(0);
  bracket.End();
  return id;
}

void TSecurityManager::InsertUser(const std::string& name, const std::string& password, int groupId,
                                  const char* context) {
  // Raises ObjectExists for a name already present in any case, since the name index is
  // case-insensitive.
  TTableSession::TBracket bracket(Users().Session(), true);
  std::vector<std::uint8_t> record;
  if (Users().FindString(0, "UserName", name, record) != 0) UdbRaise(UdbErr::ObjectExists, context, name);
  record = Users().NewBuffer();
  TRecordBuffer rec = Users().View(record);
  rec.SetString(Users().F("UserName"), name);
  rec.SetInt32(Users().F("GroupID"), groupId);
  const std::vector<std::int32_t> words = UdbPasswordWords(password);
  for (int i = 0; i < 5; ++i) rec.SetInt32(Users().F(kPwdFields[i]), words[static_cast<std::size_t>(i)]);
  const base::TDateTime now = FNow ? FNow() : base::Now();
  // All three dates get the same instant, so a new password's lifetime starts when the account is
  // created.
  for (const char* date : {"DateCreated", "DateLastModified", "DateLastPWordChange"})
    rec.SetDouble(Users().F(date), now);
  Users().Session().InsertRecord(record.data());
  bracket.End();
}

int TSecurityManager::AddGroup(const std::string& name) {
  static const char* kContext = "TSecurityManager.AddGroup";
  CheckIsOpen();
  // Checks the privilege before the name, so a user without the privilege gets NoPrivilege even
  // for an invalid name.
  RequireSystemBit(SysPrivAddGroup, kContext);
  UdbCheckSecurityName(name, kContext);
  return InsertGroup(name, kContext);
}

void TSecurityManager::AddUser(const std::string& name, const std::string& password,
                               const std::string& groupName) {
  static const char* kContext = "TSecurityManager.AddUser";
  CheckIsOpen();
  RequireSystemBit(SysPrivAddUser, kContext);
  UdbCheckSecurityName(name, kContext);
  // The group must already exist. The password itself has no length check here.
  const int groupId = FindGroupByName(groupName);
  if (groupId == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, groupName);
  InsertUser(name, password, groupId, kContext);
}

void TSecurityManager::SetPassword(const std::string& userName, const std::string& password) {
  static const char* kContext = "TSecurityManager.SetPassword";
  CheckIsOpen();
  // Users may change only their own password; administrators may change anyone's.
  if (!LoggedOn() || (!IsAdministrator() && !base::SameText(userName, FUserName)))
    UdbRaise(UdbErr::NoPrivilege, kContext);
  TTableSession::TBracket bracket(Users().Session(), true);
  std::vector<std::uint8_t> image;
  const TUdbAddress address = Users().FindString(0, "UserName", userName, image);
  if (address == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, userName);
  // `image` keeps the old record and `record` gets the new values; UpdateRecord receives both.
  std::vector<std::uint8_t> record = image;
  TRecordBuffer rec = Users().View(record);
  const std::vector<std::int32_t> words = UdbPasswordWords(password);
  for (int i = 0; i < 5; ++i) rec.SetInt32(Users().F(kPwdFields[i]), words[static_cast<std::size_t>(i)]);
  const base::TDateTime now = FNow ? FNow() : base::Now();
  rec.SetDouble(Users().F("DateLastModified"), now);
  rec.SetDouble(Users().F("DateLastPWordChange"), now);
  Users().Session().UpdateRecord(address, image.data(), record.data());
  bracket.End();
}

// Needs no log-on. An unknown user gives false rather than an error, so callers cannot tell an
// unknown name from a wrong password.
bool TSecurityManager::CheckPassword(const std::string& userName, const std::string& password) {
  CheckIsOpen();
  std::vector<std::uint8_t> user;
  if (Users().FindString(0, "UserName", userName, user) == 0) return false;
  TRecordBuffer rec = Users().View(user);
  const std::vector<std::int32_t> words = UdbPasswordWords(password);
  for (int i = 0; i < 5; ++i)
    if (rec.GetInt32(Users().F(kPwdFields[i])).value_or(0) != words[static_cast<std::size_t>(i)])
      return false;
  return true;
}

std::string TSecurityManager::GroupNameFromID(int groupId) {
  CheckIsOpen();
  std::vector<std::uint8_t> group;
  if (Groups().FindInt(0, "GroupID", groupId, group) == 0)
    UdbRaiseFmt(UdbErr::ObjectNotFound, "TSecurityManager.GetGroupNameFromID", "GroupID %d", groupId);
  return Groups().View(group).GetString(Groups().F("GroupName")).value_or(std::string());
}

int TSecurityManager::GroupIDFromName(const std::string& groupName) {
  CheckIsOpen();
  const int id = FindGroupByName(groupName);
  if (id == 0) UdbRaise(UdbErr::ObjectNotFound, "TSecurityManager.GetGroupIDFromName", groupName);
  return id;
}

int TSecurityManager::FindObjectId(std::string_view name) {
  std::vector<std::uint8_t> record;
  if (FindObject(ObjectIds(), name, record) == 0) return 0;
  return ObjectIds().View(record).GetInt32(ObjectIds().F("ObjectID")).value_or(0);
}

// A grant is identified by group, object type, object ID and privilege number, the key of index 0.
// Granting the same combination again replaces the earlier row, with its option and field list.
void TSecurityManager::GrantObjectPrivilege(const std::string& groupName, const std::string& objectName,
                                            int privilegeId, bool grantOption,
                                            const std::vector<std::string>& fields) {
  static const char* kContext = "TSecurityManager.GrantObjectPrivilege";
  CheckIsOpen();
  // Only administrators may grant; the grant option of rows is not checked here.
  if (!IsAdministrator()) UdbRaise(UdbErr::NoPrivilege, kContext);
  if (ObjectPrivilegeBit(privilegeId) == 0)
    UdbRaiseFmt(UdbErr::NameOutOfRange, kContext, "PrivilegeID %d is not a valid value (1 to 8)", privilegeId);
  const int groupId = FindGroupByName(groupName);
  if (groupId == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, groupName);
  const int objectId = FindObjectId(objectName);
  // The object must be registered, by UdbRegisterDataObject or, for SecAllObjectsName, by
  // UdbRegisterAllObjects.
  if (objectId == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, objectName);

  TSecTable& table = ObjPriv();
  TTableSession::TBracket bracket(table.Session(), true);
  std::vector<std::uint8_t> record = table.NewBuffer();
  TRecordBuffer rec = table.View(record);
  rec.SetInt32(table.F("GroupID"), groupId);
  rec.SetInt32(table.F("ObjectType"), SecObjectTypeTable);
  rec.SetInt32(table.F("ObjectID"), objectId);
  rec.SetInt32(table.F("PrivilegeID"), privilegeId);
  // The search runs on a copy because Find overwrites its probe with the stored row, and `record`
  // must keep the new key values.
  std::vector<std::uint8_t> existing = record;
  if (const TUdbAddress address = table.Find(0, existing))
    table.Session().DeleteRecord(address, existing.data());  // a grant replaces the previous one
  rec.SetBool(table.F("GrantOption"), grantOption);
  // An empty field list means the grant covers all fields.
  rec.SetBool(table.F("ALL"), fields.empty());
  const std::string list = JoinFields(fields);
  // Lists that would fill FieldsShort go to the FieldsLong memo as a pending value written by the
  // insert below, and FieldsShort stays empty.
  if (list.size() < static_cast<std::size_t>(kFieldsShortSize))
    rec.SetString(table.F("FieldsShort"), list);
  else
    table.Session().Blobs().SetPendingValue(table.F("FieldsLong").FieldIndex,
                                            std::vector<std::uint8_t>(list.begin(), list.end()));
  table.Session().InsertRecord(record.data());
  bracket.End();
}

// Same replace-then-insert scheme as object grants, keyed by group and privilege number.
void TSecurityManager::GrantSystemPrivilege(const std::string& groupName, int privilegeId,
                                            bool grantOption) {
  static const char* kContext = "TSecurityManager.GrantSystemPrivilege";
  CheckIsOpen();
  if (!IsAdministrator()) UdbRaise(UdbErr::NoPrivilege, kContext);
  if (SystemPrivilegeBit(privilegeId) == 0)
    UdbRaiseFmt(UdbErr::NameOutOfRange, kContext, "PrivilegeID %d is not a valid value (1 to 4)", privilegeId);
  const int groupId = FindGroupByName(groupName);
  if (groupId == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, groupName);

  TSecTable& table = SysPriv();
  TTableSession::TBracket bracket(table.Session(), true);
  std::vector<std::uint8_t> record = table.NewBuffer();
  TRecordBuffer rec = table.View(record);
  rec.SetInt32(table.F("GroupID"), groupId);
  rec.SetInt32(table.F("PrivilegeID"), privilegeId);
  std::vector<std::uint8_t> existing = record;
  if (const TUdbAddress address = table.Find(0, existing))
    table.Session().DeleteRecord(address, existing.data());
  rec.SetBool(table.F("GrantOption"), grantOption);
  table.Session().InsertRecord(record.data());
  bracket.End();
}

// Scans each table completely and keeps the rows of the given group; rows of other groups are
// passed over.
TInternalPrivileges TSecurityManager::ReadGroupPrivileges(int groupId) {
  CheckIsOpen();
  TInternalPrivileges rows;
  TSecTable& objects = ObjPriv();
  objects.Scan([&](std::vector<std::uint8_t>& buffer, TUdbAddress) {
    TRecordBuffer rec = objects.View(buffer);
    if (rec.GetInt32(objects.F("GroupID")).value_or(0) != groupId) return true;
    TObjectPrivilege p;
    p.ObjectType = rec.GetInt32(objects.F("ObjectType")).value_or(0);
    p.ObjectID = rec.GetInt32(objects.F("ObjectID")).value_or(0);
    p.PrivilegeID = rec.GetInt32(objects.F("PrivilegeID")).value_or(0);
    p.GrantOption = rec.GetBool(objects.F("GrantOption")).value_or(false);
    p.AllFields = rec.GetBool(objects.F("ALL")).value_or(false);
    if (!p.AllFields) {
      std::string list = rec.GetString(objects.F("FieldsShort")).value_or(std::string());
      // An empty FieldsShort means the list, if any, is in the FieldsLong memo.
      if (list.empty()) {
        std::vector<std::uint8_t> blob = objects.Session().Blobs().ReadBlob(objects.F("FieldsLong"), rec);
        list.assign(blob.begin(), blob.end());
      }
      p.Fields = SplitFields(list);
    }
    rows.Objects.push_back(std::move(p));
    return true;
  });
  // Names of the objects; rows of objects no longer registered are dropped.
  std::vector<std::pair<int, std::string>> names;
  ObjectIds().Scan([&](std::vector<std::uint8_t>& buffer, TUdbAddress) {
    TRecordBuffer rec = ObjectIds().View(buffer);
    names.emplace_back(rec.GetInt32(ObjectIds().F("ObjectID")).value_or(0),
                       rec.GetString(ObjectIds().F("ObjectName")).value_or(std::string()));
    return true;
  });
  // Each row looks up its object with a linear search over the names. Any row whose object ID has
  // no registered name is removed; every other row gets that name.
  std::erase_if(rows.Objects, [&](TObjectPrivilege& p) {
    auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == p.ObjectID; });
    if (it == names.end()) return true;
    p.ObjectName = it->second;
    return false;
  });

  TSecTable& system = SysPriv();
  system.Scan([&](std::vector<std::uint8_t>& buffer, TUdbAddress) {
    TRecordBuffer rec = system.View(buffer);
    if (rec.GetInt32(system.F("GroupID")).value_or(0) != groupId) return true;
    TSystemPrivilege p;
    p.PrivilegeID = rec.GetInt32(system.F("PrivilegeID")).value_or(0);
    p.GrantOption = rec.GetBool(system.F("GrantOption")).value_or(false);
    rows.System.push_back(p);
    return true;
  });
  return rows;
}

// Runs in order: nobody logged on gives no privileges, administrators get everything, and anyone
// else gets their group's rows.
void TSecurityManager::LoadPrivileges() {
  CheckIsOpen();
  if (!LoggedOn()) {
    FPrivileges.Clear();
    return;
  }
  if (IsAdministrator()) {
    FPrivileges.SetAdministrator();
    return;
  }
  FPrivileges.Assign(ReadGroupPrivileges(FGroupID));
}

void TSecurityManager::CheckCanOpenTable(const std::string& tableName) {
  static const char* kContext = "TUdbDataBase.InternalCheckCanOpenDataObject";
  CheckIsOpen();
  // An unregistered table gives ObjectNotFound before privileges are checked, and an unknown table
  // is never reported as NoPrivilege.
  if (FindObjectId(tableName) == 0) UdbRaise(UdbErr::ObjectNotFound, kContext, tableName);
  if (!LoggedOn() || !FPrivileges.MayOpen(tableName)) UdbRaise(UdbErr::NoPrivilege, kContext, tableName);
}

TDefinitionPrivileges TSecurityManager::ApplyToDefinition(TTableDef& def) const {
  CheckIsOpen();
  TDefinitionPrivileges bits;
  // When nobody is logged on, the table and every field get 0 bits, sized to the field count.
  if (LoggedOn()) bits = FPrivileges.ForDefinition(def);
  else bits.Fields.assign(static_cast<std::size_t>(def.InternalFields.Count()), 0);
  def.SetPrivileges(bits.Table, bits.Fields);
  return bits;
}

// ---------------------------------------------------------------------------
// Definitions, creation, registration

void UdbDefineSecurityTable(std::string_view name, TTableDef& def) {
  // The object-reference table is not defined here; that name and any other unknown name raise
  // NoSuchTable.
  def.Clear();
  def.TableName = std::string(name);
  TInternalFields& f = def.InternalFields;
  if (name == SecGroupsTableName) {
    f.Add("GroupID", ftAutoInc);
    f.Add("GroupName", ftString, kNameFieldSize);
    // ixGroupID is index 0 and ixGroupName index 1, matching the indexes used by FindInt(0,
    // "GroupID") and FindGroupByName.
    AddIndex(def, "ixGroupID", {"GroupID"}, false);
    AddIndex(def, "ixGroupName", {"GroupName"}, true);
  } else if (name == SecUsersTableName) {
    f.Add("UserName", ftString, kNameFieldSize);
    f.Add("GroupID", ftInteger);
    for (const char* pwd : kPwdFields) f.Add(pwd, ftInteger);
    f.Add("DateCreated", ftDateTime);
    f.Add("DateLastModified", ftDateTime);
    f.Add("DateLastPWordChange", ftDateTime);
    AddIndex(def, "ixUserName", {"UserName"}, true);
  } else if (name == SecObjPrivTableName) {
    f.Add("GroupID", ftInteger);
    f.Add("ObjectType", ftInteger);
    f.Add("ObjectID", ftInteger);
    f.Add("PrivilegeID", ftInteger);
    f.Add("GrantOption", ftBoolean);
    f.Add("ALL", ftBoolean);
    f.Add("FieldsShort", ftString, kFieldsShortSize);
    f.Add("FieldsLong", ftMemo);
    // The only index covers the four fields that GrantObjectPrivilege sets before its lookup, in
    // that order.
    AddIndex(def, "ixGroupObjPriv", {"GroupID", "ObjectType", "ObjectID", "PrivilegeID"}, false);
  } else if (name == SecSysPrivTableName) {
    f.Add("GroupID", ftInteger);
    f.Add("PrivilegeID", ftInteger);
    f.Add("GrantOption", ftBoolean);
    AddIndex(def, "ixGroupSysPriv", {"GroupID", "PrivilegeID"}, false);
  } else {
    UdbRaise(UdbErr::NoSuchTable, "UdbDefineSecurityTable", std::string(name));
  }
}

// Registers SecAllObjectsName, so that grants on all tables can pass the FindObjectId check in
// GrantObjectPrivilege.
void UdbRegisterAllObjects(TUdbStorage& storage) {
  TStorageSecurityTables source(storage);
  TSecTable objects(source, ObjectIdRefTableName);
  RegisterObject(objects, SecAllObjectsName);
}

void UdbRegisterDataObject(TUdbStorage& storage, std::string_view tableName) {
  // Does nothing below security level 2 or without a system catalogue. In a database with users,
  // the all-objects name is reserved and cannot be used as a table name.
  if (storage.Header().SecurityLevel < 2 || !storage.HasSystemCatalogue()) return;
  if (base::SameText(tableName, SecAllObjectsName))
    UdbRaise(UdbErr::NameOutOfRange, "TUdbDataBase.CreateTable",
             "ALL is not a valid table name in a database with users (it stands for every table)");
  TStorageSecurityTables source(storage);
  TSecTable objects(source, ObjectIdRefTableName);
  RegisterObject(objects, tableName);
}

}  // namespace udb
