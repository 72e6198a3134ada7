// Test helpers for the database and table components: databases made on
// disk with their tables, and small readers of a table's contents.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/tables/udbDataSet.h"
#include "udb/database/udbDatabase.h"
#include "udb/testsupport/udbDiskTestUtil.h"

namespace udb::testing {

struct TTableLayout {
  struct TField {
    std::string Name;
    TFieldType Type;
    int Size = 0;
  };
  struct TIndex {
    std::string Name;
    std::vector<std::string> Fields;
    bool CaseInsensitive = false;  // for its string fields
  };
  std::string Name;
  std::vector<TField> Fields;
  std::vector<TIndex> Indexes;
};

inline void BuildDef(const TTableLayout& table, TTableDef& def) {
  def.Clear();
  def.TableName = table.Name;
  for (const auto& f : table.Fields) def.InternalFields.Add(f.Name, f.Type, f.Size);
  for (const auto& ix : table.Indexes) {
    TInternalIndexDef d;
    d.IndexName = ix.Name;
    d.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    d.Primary = def.InternalIndexDefs.empty();
    d.Unique = true;
    d.Maintained = true;
    def.InternalIndexDefs.push_back(d);
    for (const auto& name : ix.Fields) {
      TKeyFieldItem k;
      k.FieldName = name;
      k.IndexName = ix.Name;
      k.CaseInsensitive = ix.CaseInsensitive;
      def.KeyFields.push_back(k);
    }
  }
}

// "people": Id (integer, primary index), Name (string, unique
// case-insensitive index "ixName"), Born (date), Notes (memo).
inline TTableLayout PeopleTable() {
  return {"people",
          {{"Id", ftInteger}, {"Name", ftString, 31}, {"Born", ftDate}, {"Notes", ftMemo}},
          {{"", {"Id"}}, {"ixName", {"Name"}, true}}};
}

// "orders" (Id, Customer) and "lines" (OrderId, Line, Text) keyed on (OrderId, Line).
inline TTableLayout OrdersTable() {
  return {"orders", {{"Id", ftInteger}, {"Customer", ftString, 21}}, {{"", {"Id"}}}};
}
inline TTableLayout LinesTable() {
  return {"lines",
          {{"OrderId", ftInteger}, {"Line", ftInteger}, {"Text", ftString, 21}},
          {{"ixOrderLine", {"OrderId", "Line"}}}};
}

inline std::string CreateDatabaseWith(const TTempDir& dir, const std::vector<TTableLayout>& tables,
                                      const std::string& name = "test.qyd",
                                      const TCreateDatabaseOptions& options = {}) {
  const std::string path = dir.File(name);
  UdbCreateDatabase(path, options);
  TUdbStorage storage;
  TUdbStorage::TOpenOptions open;
  open.MasterKey = options.MasterKey;
  storage.Open(path, open);
  for (const auto& table : tables) {
    TTableDef def;
    BuildDef(table, def);
    UdbAddTable(storage, def);
  }
  return path;
}

// A database component connected to `path`, with short lock retries.
inline void ConnectTo(TUdbDataBase& db, const std::string& path) {
  db.SetDataBaseName(path);
  db.SetLockRetryMaximum(2);
  db.SetLockRetryInterval(10);
  db.Open();
}

inline void OpenTable(TUdbTable& table, TUdbDataBase& db, const std::string& name,
                      const std::string& indexName = {}) {
  table.SetDataBase(&db);
  table.SetTableName(name);
  table.SetIndexName(indexName);
  table.Open();
}

// The values of `field` of every record, in the dataset's order.
inline std::vector<std::string> Column(TDataSet& ds, const std::string& field) {
  std::vector<std::string> out;
  ds.First();
  while (!ds.Eof()) {
    out.push_back(ds.FieldByName(field)->AsString());
    ds.Next();
  }
  return out;
}

inline void AddPerson(TDataSet& ds, int id, const std::string& name) {
  ds.Append();
  ds.FieldByName("Id")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString(name);
  ds.Post();
}

// A data link asking its source's dataset for `bufferCount` records at a time.
class TScopedLink : public TDataLink {
public:
  TScopedLink(TDataSource& source, int bufferCount) {
    SetBufferCount(bufferCount);
    SetDataSource(&source);
  }
  ~TScopedLink() override { SetDataSource(nullptr); }
};

// Runs `action` and returns the engine error code it raised (0 when none).
inline int EngineErrorCode(const std::function<void()>& action, std::string* what = nullptr) {
  try {
    action();
  } catch (const EUdbDatabaseError& e) {
    if (what) *what = e.what();
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace udb::testing
