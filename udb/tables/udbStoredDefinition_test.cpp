// Stored definitions that parse but carry wrong values: opening the table is
// refused with 0x2185 from the validation, before any record buffer, key or
// block store is built from the lie. Each named damage is one edit of the
// catalogue's TableDef text of an otherwise sound table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "udb/common/udbErrorCodes.h"
#include "udb/table/udbTableDefText.h"
#include "udb/testsupport/udbCatalogueTestSupport.h"
#include "udb/testsupport/udbDataSetTestSupport.h"

namespace udb {
namespace {

using testing::TTempDir;
using testing::WithProperty;

// Opens "people" through the database and table components, reads every
// record with its memo and adds one.
void UseTable(const std::string& path) {
  // Any step here may throw. The damaged-definition cases expect it to throw before it finishes,
  // so the table is opened, browsed and written in one call.
  TUdbDataBase db;
  testing::ConnectTo(db, path);
  TUdbTable people;
  testing::OpenTable(people, db, "people");
  // Reading Notes for every record goes through the memo store as well as the record buffer. A
  // wrong block size or blob flag is therefore hit even if the open itself succeeds.
  for (people.First(); !people.Eof(); people.Next()) {
    (void)people.FieldByName("Name")->AsString();
    (void)people.FieldByName("Notes")->AsString();
  }
  // Adding a record builds keys and writes a record image from the definition, which covers the
  // write side of the layout.
  testing::AddPerson(people, 99, "Zed");
}

class StoredDefinition : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test starts from a fresh database file holding only the "people" table.
    Path = testing::CreateDatabaseWith(Dir, {testing::PeopleTable()});
    TUdbDataBase db;
    testing::ConnectTo(db, Path);
    TUdbTable people;
    testing::OpenTable(people, db, "people");
    // Each of the three records gets a 700-character note through a separate Edit and Post.
    // UseTable then always has non-empty memos to read.
    for (int id = 1; id <= 3; ++id) {
      testing::AddPerson(people, id, "person " + std::to_string(id));
      people.Edit();
      people.FieldByName("Notes")->SetAsString(std::string(700, 'n'));
      people.Post();
    }
  }
  // Each call opens its own storage on the file, so the text is what is on disk after any earlier
  // Rewrite.
  std::string Text() {
    TUdbStorage storage;
    storage.Open(Path, {});
    return testing::StoredDefinitionText(storage, "people");
  }
  void Rewrite(const std::string& text) {
    TUdbStorage storage;
    storage.Open(Path, {});
    testing::RewriteStoredDefinitionText(storage, "people", text);
  }

  TTempDir Dir;
  std::string Path;
};

TEST_F(StoredDefinition, DefinitionsTheEngineWritesPassAndTheTableWorks) {
  TTableDefProperties def;
  ReadStoredTableDef(Text(), def, "PEOPLE");
  // 14 + 4 + 4 + (2 + 31) + 8 + 8 = 71. The first three terms plus the 2 give 24, the Name data
  // offset checked in the next test.
  EXPECT_EQ(def.RecordSize, 14 + 4 + 4 + (2 + 31) + 8 + 8);  // 71
  UseTable(Path);
}

TEST_F(StoredDefinition, ARecordSizeOfZeroTakesTheFieldsLayout) {
  // With RecordSize set to 0, the reread definition gets the same 71 bytes and the same Name
  // offset (14 + 4 + 4 + 2 = 24) as the sound table.
  Rewrite(WithProperty(Text(), "", "RecordSize", "0"));
  TTableDefProperties def;
  ReadStoredTableDef(Text(), def);
  EXPECT_EQ(def.RecordSize, 71);
  EXPECT_EQ(def.InternalFields.FindField("Name")->DataOffset, 24);
  UseTable(Path);
}

TEST_F(StoredDefinition, WrongValuesAreRefusedWhenTheDefinitionIsRead) {
  // Properties of one field: the internal field item starts with FieldName and FieldNo.
  const std::string id = "FieldName = 'Id'\n      FieldNo";
  const std::string name = "FieldName = 'Name'\n      FieldNo";
  const std::string key = "KeyFields = <";
  // Each case has a name, used in the failure trace, and a function that applies one damage to the
  // sound text.
  const struct {
    const char* Name;
    std::function<std::string(const std::string&)> Damage;
  } cases[] = {
      {"data offset near the top of int", [&](const std::string& t) { return WithProperty(t, id, "DataOffset", "2147483600"); }},
      {"data slot running past the record", [&](const std::string& t) { return WithProperty(t, name, "DataOffset", "60"); }},
      {"data slot over the null flags", [&](const std::string& t) { return WithProperty(t, id, "DataOffset", "16"); }},
      {"null flag in the record header", [&](const std::string& t) { return WithProperty(t, id, "NullFlagOffset", "2"); }},
      {"size marker inside the data", [&](const std::string& t) { return WithProperty(t, name, "SizeMarkerOffset", "30"); }},
      {"size marker at the top of int", [&](const std::string& t) { return WithProperty(t, name, "SizeMarkerOffset", "2147483647"); }},
      {"record size above the layout", [&](const std::string& t) { return WithProperty(t, "", "RecordSize", "79"); }},
      {"negative record size", [&](const std::string& t) { return WithProperty(t, "", "RecordSize", "-5"); }},
      {"integer with a field size of 8000", [&](const std::string& t) { return WithProperty(t, id, "FieldSize", "8000"); }},
      {"string longer than a size marker counts", [&](const std::string& t) { return WithProperty(t, name, "FieldSize", "70000"); }},
      {"integer marked variable", [&](const std::string& t) { return WithProperty(t, id, "IsVariable", "True"); }},
      {"string not marked variable", [&](const std::string& t) { return WithProperty(t, name, "IsVariable", "False"); }},
      {"key field naming no field", [&](const std::string& t) { return WithProperty(t, key, "FieldName", "'Nobody'"); }},
      {"key field on a memo", [&](const std::string& t) { return WithProperty(t, key, "FieldName", "'Notes'"); }},
      {"index node size of 64 KiB", [&](const std::string& t) { return WithProperty(t, "", "IndexPageSize", "65536"); }},
      {"index node size of 0", [&](const std::string& t) { return WithProperty(t, "", "IndexPageSize", "0"); }},
      {"blob block size 0", [&](const std::string& t) { return WithProperty(t, "", "DefaultBlobSize", "0"); }},
      {"blob block size below a free-run header", [&](const std::string& t) { return WithProperty(t, "", "DefaultBlobSize", "9"); }},
      {"blob block size near the top of int", [&](const std::string& t) { return WithProperty(t, "", "DefaultBlobSize", "2147483647"); }},
      {"blob fields without UsesBlobs", [&](const std::string& t) { return WithProperty(t, "", "UsesBlobs", "False"); }},
      {"the catalogue's table identifier", [&](const std::string& t) { return WithProperty(t, "", "TableID", "1024"); }},
      {"table identifier 0", [&](const std::string& t) { return WithProperty(t, "", "TableID", "0"); }},
      {"an in-memory table", [&](const std::string& t) { return WithProperty(t, "", "Memory", "True"); }},
      {"a user table marked internal", [&](const std::string& t) { return WithProperty(t, "", "InternalTable", "True"); }},
      {"the definition of another table", [&](const std::string& t) { return WithProperty(t, "", "TableName", "'other'"); }},
      {"no fields",
       [](const std::string& t) {
         // This relies on InternalIndexDefs following InternalFields in the stored text.
         // Everything between them is replaced by an empty collection.
         const std::size_t from = t.find("  InternalFields = <");
         const std::size_t to = t.find("  InternalIndexDefs");
         return t.substr(0, from) + "  InternalFields = <>\n" + t.substr(to);
       }},
      {"no indexes",
       [](const std::string& t) {
         // Likewise, this relies on BlobCompression following InternalIndexDefs.
         const std::size_t from = t.find("  InternalIndexDefs = <");
         const std::size_t to = t.find("  BlobCompression");
         return t.substr(0, from) + "  InternalIndexDefs = <>\n" + t.substr(to);
       }},
  };
  // Every damage is applied to this one sound text, so each case carries exactly one edit.
  const std::string clean = Text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string damaged = c.Damage(clean);
    // A damage whose anchor or property was not found would leave the text unchanged. This makes
    // such a case fail as such, not as a missing error.
    ASSERT_NE(damaged, clean);
    // The next iteration overwrites this with its own damage of the sound text, so damages never
    // accumulate.
    Rewrite(damaged);
    try {
      UseTable(Path);
      // Reached only when the damaged table opened and was used without an error.
      ADD_FAILURE() << "no error";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError) << e.what();
      EXPECT_EQ(e.Context(), "TTableDef.Validate") << e.what();
      // An rfind from position 0 that returns 0 is a starts-with test: the custom text must begin
      // with TableDefReadErrorText.
      EXPECT_EQ(e.CustomText().rfind(std::string(TableDefReadErrorText), 0), 0u) << e.CustomText();
    }
  }
  // Restoring the sound text and using the table again shows the refused opens left the file
  // usable.
  Rewrite(clean);
  UseTable(Path);
}

}  // namespace
}  // namespace udb
