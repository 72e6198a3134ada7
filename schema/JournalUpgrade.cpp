/*
 * Checks a journal file's tables against the current layout and rebuilds the ones that differ. The
 * check compares fields by name, type and string size, and indexes by name and key fields, giving
 * lists of missing and outdated tables. UpgradeJournalFile holds the file open exclusively and
 * copies it to a fresh backup path before any write. It then rebuilds each outdated table: it
 * reads every record into memory by upper-cased field name, drops the table, re-adds it with the
 * current definition and writes the records back converted. Missing tables are added empty
 * afterwards.
 */
#include "schema/JournalUpgrade.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "base/StringUtils.h"
#include "schema/JournalSchema.h"
#include "udb/common/udbCommon.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbDatabase.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableSession.h"
#include "udb/tables/udbDataSetEngine.h"

namespace fs = std::filesystem;

namespace schema {
namespace {

using udb::TInternalFieldItem;

// ---------------------------------------------------------------- comparing

bool SameFields(const udb::TInternalFields& a, const udb::TInternalFields& b) {
  // Fields are compared position by position, so the same fields in another order count as
  // different.
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TInternalFieldItem& x = a.Items(i);
    const TInternalFieldItem& y = b.Items(i);
    // Names match case-insensitively; only string fields also compare their size, and other types
    // compare only their type.
    if (!base::SameText(x.FieldName, y.FieldName) || x.DataType() != y.DataType()) return false;
    if (x.DataType() == udb::ftString && x.FieldSize != y.FieldSize) return false;
  }
  return true;
}

// Index names and, per index, its key field names in order.
std::vector<std::pair<std::string, std::vector<std::string>>> IndexShape(const udb::TTableDefProperties& def) {
  // The order of the indexes and of each index's key fields is kept, and names are upper-cased, so
  // == on two shapes is a case-insensitive, order-sensitive comparison.
  std::vector<std::pair<std::string, std::vector<std::string>>> shape;
  for (const udb::TInternalIndexDef& index : def.InternalIndexDefs) {
    std::vector<std::string> keys;
    for (const udb::TKeyFieldItem& key : def.KeyFields)
      if (base::SameText(key.IndexName, index.IndexName)) keys.push_back(base::UpperCase(key.FieldName));
    shape.emplace_back(base::UpperCase(index.IndexName), std::move(keys));
  }
  return shape;
}

// ---------------------------------------------------------------- records

// One field value of a stored record: null, native bytes (dbFields.h forms)
// or, for blob fields, the blob's bytes.
struct TFieldValue {
  // The source field's type, which NativeInteger, NativeDouble and Convert use to decode Data.
  udb::TFieldType Type = udb::ftUnknown;
  std::vector<std::uint8_t> Data;
};
// Field values by upper-cased field name; a null field is absent.
using TRecordValues = std::map<std::string, TFieldValue>;

// A user table opened as one table session on the storage; closed with the
// object.
class TOpenTable {
public:
  // Reads the stored definition (raising NoSuchTable if there is none), then opens the connection
  // before the session. If the session fails to open, the connection is closed here, because the
  // destructor does not run for a constructor that throws.
  TOpenTable(udb::TUdbStorage& storage, const std::string& name) : FMgr(storage.DefsFor(name)) {
    if (!udb::UdbReadTableDef(storage, name, FDef))
      udb::UdbRaise(udb::UdbErr::NoSuchTable, "JournalUpgrade", name);
    FMgr.OpenTableDefConnection(name, FDef);
    try {
      FSession.Open(FDef, &storage.Disk(), false);
    } catch (...) {
      FMgr.CloseConnection(FDef);
      throw;
    }
  }
  // Closes in the reverse order of opening: the session first, then the connection.
  ~TOpenTable() {
    FSession.Close();
    FMgr.CloseConnection(FDef);
  }
  TOpenTable(const TOpenTable&) = delete;
  TOpenTable& operator=(const TOpenTable&) = delete;

  udb::TTableSession& Session() { return FSession; }
  const udb::TTableDef& Def() const { return FDef; }

private:
  // A reference into the storage, so the storage must outlive this object.
  udb::TDiskTableDefMgr& FMgr;
  udb::TTableDef FDef;
  udb::TTableSession FSession;
};

// Walks index 0 (the first index, the table's default order) in key order. Records that ReadRecord
// rejects are skipped, and null native fields and empty blobs are left out of the map, so they are
// written back as null.
std::vector<TRecordValues> ReadAllRecords(udb::TUdbStorage& storage, const std::string& name) {
  TOpenTable table(storage, name);
  udb::TTableSession& session = table.Session();
  std::vector<TRecordValues> records;
  udb::TTableSession::TBracket bracket(session, false);
  udb::TBTree& tree = session.Indexes().Item(0).Tree();
  // One buffer of BufferSize bytes is reused for every record.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(session.BufferSize()), 0);
  for (bool ok = tree.First(); ok; ok = tree.Next()) {
    if (!session.ReadRecord(tree.CurrentRecordAddress(), image.data())) continue;
    udb::TRecordBuffer rec(image.data(), session.RecordSize());
    TRecordValues values;
    for (const TInternalFieldItem& f : session.Fields()) {
      TFieldValue value;
      value.Type = f.DataType();
      if (f.IsBlob()) {
        value.Data = session.Blobs().ReadBlob(f, rec);
        // An empty blob is treated as null and stays null after the rebuild.
        if (value.Data.empty()) continue;
      } else if (!udb::TUdbEngineTable::GetNative(f, image.data(), session.RecordSize(), value.Data)) {
        continue;
      }
      values.emplace(base::UpperCase(f.FieldName), std::move(value));
    }
    records.push_back(std::move(values));
  }
  bracket.End();
  return records;
}

// Reads the first eight bytes as a double; shorter data gives 0.
double NativeDouble(const std::vector<std::uint8_t>& data) {
  double v = 0;
  if (data.size() >= sizeof v) std::memcpy(&v, data.data(), sizeof v);
  return v;
}

// Widens the stored integer of each type to 64 bits, copying at most the type's width. Booleans
// give 0 or 1, and any other type is read as a double and rounded to the nearest integer, with
// halves rounded away from zero (2.5 gives 3).
std::int64_t NativeInteger(const TFieldValue& value) {
  switch (value.Type) {
    case udb::ftSmallint: {
      std::int16_t v = 0;
      std::memcpy(&v, value.Data.data(), std::min<std::size_t>(2, value.Data.size()));
      return v;
    }
    case udb::ftWord: {
      std::uint16_t v = 0;
      std::memcpy(&v, value.Data.data(), std::min<std::size_t>(2, value.Data.size()));
      return v;
    }
    case udb::ftInteger:
    case udb::ftAutoInc: {
      std::int32_t v = 0;
      std::memcpy(&v, value.Data.data(), std::min<std::size_t>(4, value.Data.size()));
      return v;
    }
    case udb::ftBoolean: return value.Data.empty() ? 0 : (value.Data[0] != 0);
    default: return static_cast<std::int64_t>(std::llround(NativeDouble(value.Data)));
  }
}

// The types this file reads and writes as a double, dates and times included.
bool IsFloatLike(udb::TFieldType type) {
  return type == udb::ftFloat || type == udb::ftCurrency || type == udb::ftBCD || type == udb::ftDate ||
         type == udb::ftTime || type == udb::ftDateTime;
}

template <typename T>
std::vector<std::uint8_t> Bytes(T v) {
  std::vector<std::uint8_t> out(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a whole
// UTF-8 character.
std::string CutUtf8Text(const std::string& text, std::size_t bytes) {
  // Steps back over UTF-8 continuation bytes. Example: "aé" is 3 bytes (61 C3 A9), and a cut to 2
  // bytes finds text[2] = A9, a continuation byte, so end becomes 1 and the result is "a".
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// `value` in the native form of `target`. Only conversions between the
// journal's own field types are needed: wider strings, wider integers, dates
// that become date-times.
std::vector<std::uint8_t> Convert(const TFieldValue& value, const TInternalFieldItem& target) {
  // Cases are tried in this order: blobs and byte fields pass through unchanged, then string
  // targets from any type, then same-type values, then float-like targets, then integer targets.
  // Anything else raises.
  const udb::TFieldType to = target.DataType();
  if (target.IsBlob() || to == udb::ftBytes || to == udb::ftVarBytes) return value.Data;
  if (to == udb::ftString) {
    std::string text(value.Data.begin(), value.Data.end());
    if (value.Type != udb::ftString) {
      // A non-string source becomes text: float-like values through the variant's string form,
      // integers through to_string.
      text = IsFloatLike(value.Type) ? base::TVariant(NativeDouble(value.Data)).AsString()
                                     : std::to_string(NativeInteger(value));
    }
    // FieldSize counts the terminator, so one is subtracted. For example, NameSize 120 is stored
    // as FieldSize 121, and the text is cut to 120 bytes.
    text = CutUtf8Text(text, static_cast<std::size_t>(target.FieldSize - 1));
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }
  if (to == value.Type) return value.Data;
  if (IsFloatLike(to)) {
    double v = IsFloatLike(value.Type) ? NativeDouble(value.Data) : static_cast<double>(NativeInteger(value));
    // A date keeps only the whole-day part: 45000.75 becomes 45000.0.
    if (to == udb::ftDate) v = std::trunc(v);
    return Bytes(v);
  }
  const std::int64_t v = NativeInteger(value);
  switch (to) {
    case udb::ftSmallint: return Bytes(static_cast<std::int16_t>(v));
    case udb::ftWord: return Bytes(static_cast<std::uint16_t>(v));
    case udb::ftInteger:
    case udb::ftAutoInc: return Bytes(static_cast<std::int32_t>(v));
    case udb::ftBoolean: return Bytes(static_cast<std::uint8_t>(v != 0));
    default: break;
  }
  // Reached for any target type the switch does not handle; the error names the field.
  udb::UdbRaise(udb::UdbErr::InternalError, "JournalUpgrade",
                "Field " + target.FieldName + " cannot take a value of the old layout");
}

// Values are matched by upper-cased field name. Fields of the old layout with no match are
// dropped, and new fields, like null ones, stay null.
void WriteAllRecords(udb::TUdbStorage& storage, const std::string& name, const std::vector<TRecordValues>& records) {
  TOpenTable table(storage, name);
  udb::TTableSession& session = table.Session();
  udb::TTableSession::TBracket bracket(session, true);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(session.BufferSize()), 0);
  for (const TRecordValues& values : records) {
    // Clears the image and the pending blobs so that nothing from the previous record carries
    // over.
    std::fill(image.begin(), image.end(), 0);
    session.Blobs().Reset();
    for (const TInternalFieldItem& f : session.Fields()) {
      auto it = values.find(base::UpperCase(f.FieldName));
      if (it == values.end()) continue;
      std::vector<std::uint8_t> data = Convert(it->second, f);
      if (f.IsBlob())
        session.Blobs().SetPendingValue(f.FieldIndex, std::move(data));
      else
        udb::TUdbEngineTable::SetNative(f, image.data(), session.RecordSize(), &data);
    }
    session.InsertRecord(image.data());
  }
  bracket.End();
}

// Removes the table's catalogue record, then the table itself (its pages).
void DropTable(udb::TUdbStorage& storage, const std::string& name) {
  udb::TTableDefProperties stored;
  // A table with no stored definition is left alone.
  if (!udb::UdbReadTableDef(storage, name, stored)) return;
  {
    udb::TCatalogueAccess catalogue(storage, false);
    udb::TTableSession& session = catalogue.Session();
    udb::TTableSession::TBracket bracket(session, true);
    std::vector<std::uint8_t> record;
    // A zero address means the catalogue has no record, and then only the table's pages are
    // deleted.
    const udb::TUdbAddress address = catalogue.Find(name, record);
    if (address != 0 && !session.DeleteRecord(address, record.data()))
      udb::UdbRaise(udb::UdbErr::InternalError, "JournalUpgrade", "The catalogue record of " + name + " changed");
    bracket.End();
  }
  // The stored properties, read before the catalogue record was removed, identify the pages to
  // delete.
  udb::TTableDef doomed;
  doomed.AssignProperties(stored);
  storage.DefsFor(name).DeleteTableDef(doomed);
}

void AddJournalTable(udb::TUdbStorage& storage, const std::string& name) {
  udb::TTableDef def;
  BuildJournalTableDef(name, def);
  // Encryption follows the file: strong when its security level is above 0, otherwise none.
  def.EncryptionLevel = storage.Header().SecurityLevel > 0 ? JournalTableEncryption : udb::encNone;
  def.SortOrder = storage.Header().DefaultSortOrder;
  udb::UdbAddTable(storage, def);
}

// Goes through the journal tables in creation order, matching names case-insensitively. A table
// absent from `present` is missing; one whose definition cannot be read or differs is outdated.
// Tables the file holds beyond the journal list are ignored.
TJournalLayoutCheck Check(const std::vector<std::string>& present,
                          const std::function<bool(const std::string&, udb::TTableDefProperties&)>& read) {
  TJournalLayoutCheck check;
  for (const std::string& name : JournalTableNames()) {
    bool found = false;
    for (const std::string& p : present) found = found || base::SameText(p, name);
    if (!found) {
      check.Missing.push_back(name);
      continue;
    }
    udb::TTableDefProperties stored;
    if (!read(name, stored) || !JournalTableLayoutCurrent(name, stored)) check.Outdated.push_back(name);
  }
  return check;
}

}  // namespace

const std::vector<std::string>& TablesAddedSinceFirstTemplate() {
  static const std::vector<std::string> names = {"resources", "timeblocks", "search_words", "search_entries"};
  return names;
}

// A file whose missing tables are all later additions can be upgraded, as can one that only has
// outdated tables. For example, missing {"resources"} gives true, while missing {"users"} gives
// false.
bool TJournalLayoutCheck::Upgradable() const {
  if (Current()) return false;
  for (const std::string& name : Missing) {
    bool added = false;
    for (const std::string& later : TablesAddedSinceFirstTemplate()) added = added || base::SameText(name, later);
    if (!added) return false;
  }
  return true;
}

// Gives false for a name that is not a journal table.
bool JournalTableLayoutCurrent(const std::string& name, const udb::TTableDefProperties& stored) {
  udb::TTableDef current;
  if (!BuildJournalTableDef(name, current)) return false;
  return SameFields(current.InternalFields, stored.InternalFields) && IndexShape(current) == IndexShape(stored);
}

TJournalLayoutCheck CheckJournalLayout(udb::TUdbStorage& storage) {
  return Check(udb::UdbTableNames(storage), [&](const std::string& name, udb::TTableDefProperties& out) {
    return udb::UdbReadTableDef(storage, name, out);
  });
}

// Reads each definition through the database and releases it again; reading is always reported as
// successful.
TJournalLayoutCheck CheckJournalLayout(udb::TUdbDataBase& dataBase) {
  return Check(dataBase.TableNames(), [&](const std::string& name, udb::TTableDefProperties& out) {
    udb::TTableDef def;
    dataBase.InternalGetTableDef(name, def, false);
    out = static_cast<const udb::TTableDefProperties&>(def);
    dataBase.ReleaseTableDef(def);
    return true;
  });
}

// Tries numbered names until one does not exist. For example, diary.qyd gives
// diary.before-upgrade.qyd, then diary.before-upgrade-2.qyd, and so on.
std::string UpgradeBackupPath(const std::string& path) {
  const fs::path original(path);
  const std::string stem = original.stem().string();
  const std::string ext = original.extension().string();
  for (int n = 1;; ++n) {
    const std::string suffix = n == 1 ? ".before-upgrade" : ".before-upgrade-" + std::to_string(n);
    fs::path candidate = original.parent_path() / (stem + suffix + ext);
    if (!fs::exists(candidate)) return candidate.string();
  }
}

TJournalUpgrade UpgradeJournalFile(const std::string& path, const std::string& masterKey) {
  TJournalUpgrade result;
  udb::TUdbStorage storage;
  udb::TUdbStorage::TOpenOptions options;
  options.Exclusive = true;
  options.MasterKey = masterKey;
  try {
    storage.Open(path, options);
  } catch (const std::exception& e) {
    // The error carries no backup path, since nothing was copied.
    throw EJournalUpgradeError(
        "The journal file " + path + " was made by an earlier version of Quillory and must be upgraded, "
        "which needs it to be used by no other program. It could not be opened for the upgrade (" + e.what() +
            "). Nothing was changed.",
        std::string());
  }
  try {
    const TJournalLayoutCheck check = CheckJournalLayout(storage);
    // A current file, or one missing a table of the first template, is closed untouched; the
    // result then reports no upgrade and has no backup.
    if (!check.Upgradable()) {
      storage.Close();
      return result;
    }
    // Nothing has been written yet and no one else can write: the copy is
    // the file exactly as it was.
    const std::string backup = UpgradeBackupPath(path);
    try {
      // With copy_options::none the copy fails if the target exists; UpgradeBackupPath chose a
      // name that did not.
      fs::copy_file(path, backup, fs::copy_options::none);
    } catch (const std::exception& e) {
      throw EJournalUpgradeError("The journal file " + path + " could not be copied to " + backup +
                                     " before its upgrade (" + e.what() + "). Nothing was changed.",
                                 std::string());
    }
    result.BackupPath = backup;
    try {
      // Records are read before the drop, because the drop deletes the table's pages. A failure
      // partway leaves the file partly rebuilt, and the error then names the backup.
      for (const std::string& name : check.Outdated) {
        const std::vector<TRecordValues> records = ReadAllRecords(storage, name);
        DropTable(storage, name);
        AddJournalTable(storage, name);
        WriteAllRecords(storage, name, records);
        result.Rebuilt.push_back(name);
      }
      for (const std::string& name : check.Missing) {
        AddJournalTable(storage, name);
        result.Added.push_back(name);
      }
    } catch (const std::exception& e) {
      throw EJournalUpgradeError("The upgrade of the journal file " + path + " failed (" + e.what() +
                                     "). The file as it was before the upgrade is in " + backup + ".",
                                 backup);
    }
    result.Upgraded = true;
  } catch (...) {
    storage.Close();
    throw;
  }
  storage.Close();
  return result;
}

}  // namespace schema
