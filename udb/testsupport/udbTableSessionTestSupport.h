// Test helper: a user or system table opened on a TUdbStorage as a table
// session, closed with the helper. Tests derive from it to add inserts and
// reads in the shape they need.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "udb/database/udbCatalog.h"
#include "udb/table/udbTableSession.h"

namespace udb::testing {

struct TOpenTableBase {
  TTableDef Def;
  TTableSession Session;
  TDiskTableDefMgr* Mgr = nullptr;

  TOpenTableBase(TUdbStorage& storage, const std::string& name) {
    if (!UdbReadTableDef(storage, name, Def)) throw std::runtime_error("no table " + name);
    Mgr = &storage.DefsFor(name);
    Mgr->OpenTableDefConnection(name, Def);
    Session.Open(Def, &storage.Disk(), false);
  }
  ~TOpenTableBase() {
    Session.Close();
    if (Mgr) Mgr->CloseConnection(Def);
  }
  TOpenTableBase(const TOpenTableBase&) = delete;
  TOpenTableBase& operator=(const TOpenTableBase&) = delete;

  const TInternalFieldItem& F(const char* name) { return *Def.InternalFields.FindField(name); }
  std::vector<std::uint8_t> NewBuffer() {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(Session.BufferSize()), 0);
  }
};

}  // namespace udb::testing
