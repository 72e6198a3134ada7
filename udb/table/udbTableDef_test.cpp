/*
 * Tests the catalogue text form of table definitions and several TTableDef helpers.
 * FillFullDefinition builds a definition that sets every property. The round-trip test writes it
 * with TableDefToText, reads it back with TableDefFromText and compares it property by property
 * through the ExpectSame helpers. Other tests pin down the exact written form, the skipping of
 * unknown properties and the read error raised for malformed or truncated text. The rest cover
 * master table setup, the key size limit, fitting key fields to indexes, the alternate name check
 * and Clear.
 */
#include "udb/table/udbTableDef.h"

#include <gtest/gtest.h>

#include "udb/common/udbCommon.h"
#include "udb/table/udbTableDefText.h"

namespace udb {
namespace {

// A definition using every property, with awkward names and values.
void FillFullDefinition(TTableDefProperties& def) {
  // OwnerFlag is the table identifier times 16, the same relation MasterTableDefinitions checks
  // for the master tables.
  def.TableID = 17;
  def.OwnerFlag = 17 * 16;
  // Inner single quotes must come back from their doubled form. The accented letters are valid
  // UTF-8, so the string as a whole is valid UTF-8.
  def.TableName = "O'Hara's \"notes\" \xC3\xA9t\xC3\xA9";  // quotes and UTF-8
  // The explicit length of 8 covers every byte. 0xFF and 0x80 make the string invalid UTF-8, so
  // each byte from 0x80 is written as #n. The literal quotes and the text "#9" are ordinary
  // characters and must not come back as a code.
  def.AltName = std::string("\x01\x7F\xFF\x80''#9", 8);   // control and non-UTF-8 bytes
  def.Version = "1.43.02";
  // Holds tokens of the text grammar (=, <, [, {, +, end), which must stay inert inside a quoted
  // string.
  def.OS = "Linux 6.1 = <x> [y] {z} + end";
  // EXPECT_EQ compares doubles exactly, so the writer must emit enough digits for this value and
  // the negative one below to come back bit for bit.
  def.CreationDate = 45123.123456789012;
  def.LastModDate = -1.25;
  // An empty string must round-trip as an empty quoted value.
  def.CreatedBy = "";
  def.Password = "p'w";
  def.Encrypted = true;
  def.SecurityLevel = 2;
  def.Memory = true;
  def.DefaultBlobSize = 2048;
  def.UsesBlobs = true;
  def.SortOrder = soASCII;
  def.InternalTable = true;
  def.EncryptionLevel = encWeak;
  def.BlobCompression = true;

  TInternalFieldItem& id = def.InternalFields.Add("ID", ftAutoInc);
  id.Required = true;
  TInternalFieldItem& name = def.InternalFields.Add("Name 'x'", ftString, 41);
  name.Hidden = true;
  name.CompressionMode = dcZLib;
  name.NumDecimalPlaces = 3;
  def.InternalFields.Add("Body", ftFmtMemo);
  def.InternalFields.Add("Price", ftCurrency);
  // Offsets are laid out first and RecordSize is then taken from the fields, so the fields carry a
  // real layout to round-trip.
  def.InternalFields.SetDefaultOffsets();
  def.RecordSize = def.InternalFields.RecordSize();

  TInternalIndexDef primary;
  primary.IndexName = "";
  primary.Primary = true;
  primary.Unique = true;
  primary.Maintained = true;
  // TableDefFromText does not validate, so hand-set values such as this key size come back exactly
  // as written.
  primary.MaximumKeySize = 15;
  primary.KeyDataOffset = 1;
  TInternalIndexDef byName;
  byName.IndexSequence = 1;
  byName.IndexName = "by'name";
  byName.Hidden = true;
  byName.Memory = true;
  // A non-default enumeration value checks that enum names are written and read back by name.
  byName.IndexKeyType = ikMinStringLen;
  def.InternalIndexDefs = {primary, byName};

  // Key field layouts are set by hand rather than derived, so each one only has to survive the
  // text form.
  TKeyFieldItem k1;
  k1.FieldName = "ID";
  k1.DataType = ftAutoInc;
  k1.FieldSize = 4;
  k1.IndexName = "";
  TKeyFieldItem k2;
  k2.FieldName = "Name 'x'";
  k2.DataType = ftString;
  k2.FieldSize = 41;
  k2.CaseInsensitive = true;
  k2.Descending = true;
  k2.IsVariable = true;
  k2.RecBufOffset = 24;
  k2.NullFlagOffset = 15;
  k2.SizeMarkerOffset = 22;
  k2.PhysicalFieldNo = 1;
  k2.IndexName = "by'name";
  k2.Hidden = true;
  k2.KeyIndex = 1;
  def.KeyFields = {k1, k2};
}

void ExpectSameKeyField(const TKeyFieldItem& a, const TKeyFieldItem& b) {
  EXPECT_EQ(a.FieldName, b.FieldName);
  EXPECT_EQ(a.DataType, b.DataType);
  EXPECT_EQ(a.FieldSize, b.FieldSize);
  EXPECT_EQ(a.CaseInsensitive, b.CaseInsensitive);
  EXPECT_EQ(a.Descending, b.Descending);
  EXPECT_EQ(a.IsVariable, b.IsVariable);
  EXPECT_EQ(a.RecBufOffset, b.RecBufOffset);
  EXPECT_EQ(a.NullFlagOffset, b.NullFlagOffset);
  EXPECT_EQ(a.SizeMarkerOffset, b.SizeMarkerOffset);
  EXPECT_EQ(a.PhysicalFieldNo, b.PhysicalFieldNo);
  EXPECT_EQ(a.IndexName, b.IndexName);
  EXPECT_EQ(a.Hidden, b.Hidden);
  EXPECT_EQ(a.KeyIndex, b.KeyIndex);
}

// DataType is compared through its accessor because the type is set through TInternalFieldItem's
// own methods.
void ExpectSameField(const TInternalFieldItem& a, const TInternalFieldItem& b) {
  EXPECT_EQ(a.FieldName, b.FieldName);
  EXPECT_EQ(a.FieldNo, b.FieldNo);
  EXPECT_EQ(a.FieldIndex, b.FieldIndex);
  EXPECT_EQ(a.DataType(), b.DataType());
  EXPECT_EQ(a.FieldSize, b.FieldSize);
  EXPECT_EQ(a.NumDecimalPlaces, b.NumDecimalPlaces);
  EXPECT_EQ(a.Required, b.Required);
  EXPECT_EQ(a.SizeMarkerOffset, b.SizeMarkerOffset);
  EXPECT_EQ(a.DataOffset, b.DataOffset);
  EXPECT_EQ(a.NullFlagOffset, b.NullFlagOffset);
  EXPECT_EQ(a.IsVariable, b.IsVariable);
  EXPECT_EQ(a.FieldGeneratorID, b.FieldGeneratorID);
  EXPECT_EQ(a.Hidden, b.Hidden);
  EXPECT_EQ(a.CompressionMode, b.CompressionMode);
}

void ExpectSameIndexDef(const TInternalIndexDef& a, const TInternalIndexDef& b) {
  EXPECT_EQ(a.IndexSequence, b.IndexSequence);
  EXPECT_EQ(a.IndexName, b.IndexName);
  EXPECT_EQ(a.Unique, b.Unique);
  EXPECT_EQ(a.Primary, b.Primary);
  EXPECT_EQ(a.Hidden, b.Hidden);
  EXPECT_EQ(a.Maintained, b.Maintained);
  EXPECT_EQ(a.Memory, b.Memory);
  EXPECT_EQ(a.MaximumKeySize, b.MaximumKeySize);
  EXPECT_EQ(a.KeyDataOffset, b.KeyDataOffset);
  EXPECT_EQ(a.IndexPageSize, b.IndexPageSize);
  EXPECT_EQ(a.IndexKeyType, b.IndexKeyType);
}

// Sizes are compared with ASSERT_EQ before each loop, so the loops never index past the shorter
// collection. A failing ASSERT returns only from this helper.
void ExpectSameDefinition(const TTableDefProperties& a, const TTableDefProperties& b) {
  EXPECT_EQ(a.TableID, b.TableID);
  EXPECT_EQ(a.OwnerFlag, b.OwnerFlag);
  EXPECT_EQ(a.TableName, b.TableName);
  EXPECT_EQ(a.AltName, b.AltName);
  EXPECT_EQ(a.Version, b.Version);
  EXPECT_EQ(a.OS, b.OS);
  EXPECT_EQ(a.CreationDate, b.CreationDate);
  EXPECT_EQ(a.LastModDate, b.LastModDate);
  EXPECT_EQ(a.CreatedBy, b.CreatedBy);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.Encrypted, b.Encrypted);
  EXPECT_EQ(a.SecurityLevel, b.SecurityLevel);
  EXPECT_EQ(a.Memory, b.Memory);
  EXPECT_EQ(a.RecordSize, b.RecordSize);
  EXPECT_EQ(a.DefaultBlobSize, b.DefaultBlobSize);
  EXPECT_EQ(a.UsesBlobs, b.UsesBlobs);
  EXPECT_EQ(a.SortOrder, b.SortOrder);
  EXPECT_EQ(a.InternalTable, b.InternalTable);
  EXPECT_EQ(a.EncryptionLevel, b.EncryptionLevel);
  EXPECT_EQ(a.BlobCompression, b.BlobCompression);
  ASSERT_EQ(a.KeyFields.size(), b.KeyFields.size());
  for (std::size_t i = 0; i < a.KeyFields.size(); ++i) ExpectSameKeyField(a.KeyFields[i], b.KeyFields[i]);
  ASSERT_EQ(a.InternalFields.Count(), b.InternalFields.Count());
  for (int i = 0; i < a.InternalFields.Count(); ++i)
    ExpectSameField(a.InternalFields.Items(i), b.InternalFields.Items(i));
  ASSERT_EQ(a.InternalIndexDefs.size(), b.InternalIndexDefs.size());
  for (std::size_t i = 0; i < a.InternalIndexDefs.size(); ++i)
    ExpectSameIndexDef(a.InternalIndexDefs[i], b.InternalIndexDefs[i]);
}

// Writing the read-back definition must reproduce the same text, so the writer is deterministic
// and the reader drops nothing it wrote.
TEST(TableDefText, FullDefinitionRoundTrips) {
  TTableDefProperties def;
  FillFullDefinition(def);
  std::string text = TableDefToText(def);
  TTableDefProperties back;
  TableDefFromText(text, back);
  ExpectSameDefinition(def, back);
  EXPECT_EQ(TableDefToText(back), text);
}

// Pins the exact layout: two spaces of indent per nesting level, doubled quotes, a tab as #9, a
// "." decimal date, and defaults written as False or enumeration names.
TEST(TableDefText, WrittenForm) {
  TTableDefProperties def;
  def.TableName = "O'Hara";
  def.AltName = "a\tb";
  def.CreationDate = 45000.5;
  TKeyFieldItem key;
  key.FieldName = "Name";
  def.KeyFields.push_back(key);
  std::string text = TableDefToText(def);
  // rfind with position 0 returns 0 only when the text starts with the given prefix.
  EXPECT_EQ(text.rfind("object TTableDef\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n  TableName = 'O''Hara'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  AltName = 'a'#9'b'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  CreationDate = 45000.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Encrypted = False\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  SortOrder = soANSI\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  EncryptionLevel = encNone\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  KeyFields = <\n    item\n      FieldName = 'Name'\n"), std::string::npos)
      << text;
  // KeyIndex is the last property of a key field item, since the item's "end>" follows it
  // directly.
  EXPECT_NE(text.find("      KeyIndex = 0\n    end>\n"), std::string::npos) << text;
  // An empty collection is written as "<>" on one line.
  EXPECT_NE(text.find("\n  InternalFields = <>\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "end\n");
}

TEST(TableDefText, AbsentPropertiesKeepDefaultsAndUnknownOnesAreSkipped) {
  // Uses CRLF line ends and a named object header. TableName continues across "+" and ends with a
  // #$41 code, giving "users_2A". Unknown properties use each value form, including a dotted name,
  // and lowercase "true" is read as a boolean.
  const char* text =
      "object Def1: TTableDef\r\n"
      "  TableName = 'users' +\r\n"
      "    '_2'#$41\r\n"
      "  Unknown1 = 12\r\n"
      "  Unknown2 = [fsBold, fsItalic]\r\n"
      "  Unknown3 = (1 'two' three)\r\n"
      "  Unknown4 = {0A1B 2c}\r\n"
      "  Unknown5 = <\r\n"
      "    item\r\n"
      "      Deep = <>\r\n"
      "    end>\r\n"
      "  Unknown.Dotted = 1.5e3\r\n"
      "  Encrypted = true\r\n"
      "  object Child: TSomething\r\n"
      "    Prop = 1\r\n"
      "  end\r\n"
      "  LastModDate = 45000\r\n"
      "end\r\n";
  TTableDefProperties def;
  // A value set before reading must be replaced by the default, which shows the reader starts from
  // a fresh definition.
  def.RecordSize = 99;  // reading starts from a new definition
  TableDefFromText(text, def);
  EXPECT_EQ(def.TableName, "users_2A");
  EXPECT_TRUE(def.Encrypted);
  EXPECT_EQ(def.LastModDate, 45000.0);
  EXPECT_EQ(def.RecordSize, 0);
  EXPECT_EQ(def.DefaultBlobSize, 512);
  EXPECT_EQ(def.EncryptionLevel, encNone);
  EXPECT_EQ(def.SortOrder, soANSI);
}

TEST(TableDefText, MalformedTextRaisesReadError) {
  // Cases include empty text, a missing "end", "=" or value, type mismatches, integer overflow, an
  // unterminated string, unknown enum names, unclosed collections and items outside item blocks.
  // They also cover bad binary, set and list syntax, a dangling "+", a bare "#", trailing text and
  // a wrong class or keyword.
  const char* cases[] = {
      "",
      "   \n",
      "object",
      "object TTableDef",
      "object TTableDef\n  TableID = 1\n",
      "object TTableDef\n  TableID 1\nend",
      "object TTableDef\n  TableID =\nend",
      "object TTableDef\n  TableID = 'x'\nend",
      "object TTableDef\n  TableID = 99999999999\nend",
      "object TTableDef\n  TableName = 'abc\nend",
      "object TTableDef\n  TableName = 5\nend",
      "object TTableDef\n  Encrypted = Maybe\nend",
      "object TTableDef\n  SortOrder = soUnknown\nend",
      "object TTableDef\n  KeyFields = <\n    item\n      FieldName = 'x'\nend",
      "object TTableDef\n  KeyFields = <\n    item\n    end\nend",
      "object TTableDef\n  KeyFields = <\n    FieldName = 'x'\n  >\nend",
      "object TTableDef\n  KeyFields = 3\nend",
      "object TTableDef\n  InternalFields = <\n    item\n      DataType = ftNothing\n    end>\nend",
      // Field indexes must number the fields 0 .. count - 1, each once.
      "object TTableDef\n  InternalFields = <\n    item\n      FieldIndex = 1\n    end>\nend",
      "object TTableDef\n  InternalFields = <\n    item\n      FieldIndex = -1\n    end>\nend",
      "object TTableDef\n  InternalFields = <\n    item\n    end\n    item\n      FieldIndex = 0\n    end>\nend",
      "object TTableDef\n  X = {12 zz}\nend",
      "object TTableDef\n  X = {12\nend",
      "object TTableDef\n  X = [a, ]\nend",
      "object TTableDef\n  X = (1 2\nend",
      "object TTableDef\n  X = 'a' +\nend",
      "object TTableDef\n  X = #\nend",
      "object TTableDef\n  X = 12abc\nend",
      "object TTableDef\n  X = @\nend",
      "object TTableDef\nend\nextra",
      "object TOther\nend",
      "thing TTableDef\nend",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    TTableDefProperties def;
    try {
      TableDefFromText(text, def);
      ADD_FAILURE() << "no error";
    } catch (const EUdbDatabaseError& e) {
      // Only the prefix of the custom text is checked, because the reader appends where and why
      // the text failed.
      EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
      EXPECT_EQ(e.Context(), "TTableDef.ReadFromText");
      EXPECT_EQ(e.CustomText().rfind(std::string(TableDefReadErrorText), 0), 0u) << e.CustomText();
    }
  }
}

// One hundred thousand open brackets would exhaust the stack of an unbounded recursive reader. The
// test requires a read error instead.
TEST(TableDefText, DeepNestingIsRefusedNotRecursed) {
  std::string text = "object TTableDef\n  X = ";
  for (int i = 0; i < 100000; ++i) text += '(';
  text += "\nend";
  TTableDefProperties def;
  EXPECT_THROW(TableDefFromText(text, def), EUdbDatabaseError);
}

TEST(TableDefText, EveryPrefixOfAValidTextFailsCleanly) {
  TTableDefProperties def;
  FillFullDefinition(def);
  std::string text = TableDefToText(def);
  // Every tested prefix ends before the final "end", so each one is incomplete and must raise. n =
  // 0 covers empty text.
  std::size_t lastEnd = text.rfind("end");
  // A stride of 7 keeps the loop short while still cutting the text inside names, strings, numbers
  // and collections.
  for (std::size_t n = 0; n < lastEnd; n += 7) {
    TTableDefProperties back;
    EXPECT_THROW(TableDefFromText(std::string_view(text).substr(0, n), back), EUdbDatabaseError)
        << n;
  }
}

// ftBCD is a known type name that a record cannot hold. TInternalFieldItem::SetDataType's
// InvalidFieldType error therefore passes through with the type name as its text, whereas
// ftNothing in MalformedTextRaisesReadError gives the read error.
TEST(TableDefText, UnstorableFieldTypeRaises2710) {
  TTableDefProperties def;
  try {
    TableDefFromText(
        "object TTableDef\n  InternalFields = <\n    item\n      DataType = ftBCD\n    end>\nend",
        def);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidFieldType);
    EXPECT_EQ(e.CustomText(), "ftBCD");
  }
}

TEST(TableDef, MasterTableDefinitions) {
  struct Case {
    std::string_view Name;
    TTableId Id;
    int SecurityLevel;
  };
  // Both master tables are set up, the user table with identifier 1024 and security level 0 and
  // the system table with 1025 and level 1.
  for (const Case& c : {Case{MasterTableUserName, 1024, 0}, Case{MasterTableSystemName, 1025, 1}}) {
    SCOPED_TRACE(std::string(c.Name));
    TTableDef def;
    SetMasterTableDef(def, c.Name, c.SecurityLevel);
    EXPECT_EQ(def.TableName, c.Name);
    EXPECT_EQ(def.TableID, c.Id);
    EXPECT_EQ(def.OwnerFlag, static_cast<std::uint32_t>(c.Id) * 16);
    EXPECT_TRUE(def.InternalTable);
    EXPECT_FALSE(def.Memory);
    EXPECT_TRUE(def.UsesBlobs);
    EXPECT_EQ(def.DefaultBlobSize, 1024);
    ASSERT_EQ(def.InternalFields.Count(), 3);
    EXPECT_EQ(def.InternalFields.Items(0).FieldName, "AutoID");
    EXPECT_EQ(def.InternalFields.Items(0).DataType(), ftAutoInc);
    EXPECT_EQ(def.InternalFields.Items(1).FieldName, "Name");
    EXPECT_EQ(def.InternalFields.Items(1).FieldSize, 40);
    EXPECT_TRUE(def.InternalFields.Items(1).IsVariable);
    EXPECT_EQ(def.InternalFields.Items(2).DataType(), ftBlob);
    EXPECT_EQ(def.RecordSize, 71);  // 14 + 3 flags + 4 + (2 + 40) + 8

    ASSERT_EQ(def.InternalIndexDefs.size(), 1u);
    const TInternalIndexDef& index = def.InternalIndexDefs[0];
    EXPECT_EQ(index.IndexName, "");
    EXPECT_TRUE(index.Primary);
    EXPECT_TRUE(index.Unique);
    EXPECT_TRUE(index.Maintained);
    EXPECT_EQ(index.IndexPageSize, 4096);
    EXPECT_EQ(index.KeyDataOffset, 1);
    // An entry: 10 bytes of header, the null bitmap, a 2-byte length and the 40 name bytes.
    EXPECT_EQ(index.MaximumKeySize, 10 + 1 + 2 + 40);

    ASSERT_EQ(def.KeyFields.size(), 1u);
    const TKeyFieldItem& key = def.KeyFields[0];
    EXPECT_EQ(key.FieldName, "Name");
    EXPECT_TRUE(key.CaseInsensitive);
    EXPECT_FALSE(key.Descending);
    // Following the layout at 416: null flags start at 14, so Name's flag is at 15. AutoID's 4
    // bytes end at 14 + 3 + 4 = 21, which holds Name's 2-byte size marker, and the name data
    // starts at 23.
    EXPECT_EQ(key.RecBufOffset, 23);
    EXPECT_EQ(key.SizeMarkerOffset, 21);
    EXPECT_EQ(key.NullFlagOffset, 15);
    EXPECT_EQ(key.PhysicalFieldNo, 1);

    // Encryption follows the security level: level 0 gives encNone, and any higher level gives
    // encStrong and sets Encrypted.
    EXPECT_EQ(def.EncryptionLevel, c.SecurityLevel > 0 ? encStrong : encNone);
    EXPECT_EQ(def.Encrypted, c.SecurityLevel > 0);
    EXPECT_NO_THROW(def.CheckAltName());
  }
  TTableDef other;
  // A name other than the two master table names is refused.
  EXPECT_THROW(SetMasterTableDef(other, "$OTHER", 0), EUdbDatabaseError);
}

// An entry for a 600-byte string key needs 10 + 1 + 2 + 600 = 613 bytes under the formula at 427.
// ComputeIndexKeySizes rejects this with KeyTooLarge and names the index.
TEST(TableDef, OversizedKeyRaises2582) {
  TTableDef def;
  def.InternalFields.Add("Long", ftString, 600);
  TInternalIndexDef index;
  index.IndexName = "ByLong";
  def.InternalIndexDefs.push_back(index);
  TKeyFieldItem key;
  key.FieldName = "Long";
  key.IndexName = "ByLong";
  def.KeyFields.push_back(key);
  // The layout is computed first so the key sizes have field sizes and offsets to work from.
  def.ComputeLayout();
  try {
    def.ComputeIndexKeySizes("TUdbDataBase.SetMasterTableDef");
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::KeyTooLarge);
    EXPECT_EQ(e.CustomText(), "ByLong has not been set or is out of range");
  }
}

// Key fields naming no existing index move to the first index that has none. A has onA and B has
// onb, so orphan1 takes C and orphan2 finds no free index and keeps its empty name.
TEST(TableDef, KeyFieldsWithoutIndexGoToFirstIndexWithoutKeyFields) {
  TTableDef def;
  TInternalIndexDef a, b, c;
  a.IndexName = "A";
  b.IndexName = "B";
  c.IndexName = "C";
  def.InternalIndexDefs = {a, b, c};
  TKeyFieldItem onA, orphan1, orphan2, onb;
  onA.IndexName = "A";
  orphan1.IndexName = "gone";
  orphan2.IndexName = "";
  onb.IndexName = "b";  // index names match ignoring case
  def.KeyFields = {onA, orphan1, orphan2, onb};
  def.FitKeyFieldsToIndexes();
  EXPECT_EQ(def.KeyFields[0].IndexName, "A");
  EXPECT_EQ(def.KeyFields[1].IndexName, "C");
  EXPECT_EQ(def.KeyFields[2].IndexName, "") << "no index left without key fields";
  EXPECT_EQ(def.KeyFields[3].IndexName, "b");
  // KeyFieldsOf finds onb under "B", so lookup by index name also ignores case.
  EXPECT_EQ(def.KeyFieldsOf("B").size(), 1u);
}

// Applying ScrambleTableName twice gives back the original name. CheckAltName raises CorruptHeader
// when an encrypted table's AltName does not unscramble to TableName.
TEST(TableDef, AltNameCheck) {
  TTableDef def;
  def.TableName = "journals";
  def.Encrypted = true;
  def.AltName = ScrambleTableName("journals");
  EXPECT_NE(def.AltName, "journals");
  EXPECT_EQ(ScrambleTableName(def.AltName), "journals");
  EXPECT_NO_THROW(def.CheckAltName());

  def.AltName = ScrambleTableName("journal");
  try {
    def.CheckAltName();
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::CorruptHeader);
    EXPECT_EQ(e.Context(), "TUdbDataSet.DataSetOpen");
    EXPECT_EQ(e.CustomText(), "The encrpytion key is not valid or corrupted");
  }

  // A scrambled name survives the catalogue's text form.
  TTableDefProperties back;
  TableDefFromText(TableDefToText(def), back);
  EXPECT_EQ(back.AltName, def.AltName);

  // With Encrypted false the mismatched AltName left by the previous step passes, so only
  // encrypted tables are checked.
  def.Encrypted = false;
  EXPECT_NO_THROW(def.CheckAltName());
}

// Clear must make every compared property equal to a newly constructed definition, including the
// default DefaultBlobSize of 512.
TEST(TableDef, ClearResetsToNewDefinition) {
  TTableDef def;
  FillFullDefinition(def);
  def.Clear();
  ExpectSameDefinition(def, TTableDefProperties{});
  EXPECT_EQ(def.DefaultBlobSize, 512);
}

}  // namespace
}  // namespace udb
