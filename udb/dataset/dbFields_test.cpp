/*
 * Tests the dataset field classes against an in-memory dataset that has one column of each field
 * type. The fixture opens the dataset and appends one record, so each test starts with every field
 * null. Tests write values through the typed setters and read them back four ways: typed getters,
 * raw GetData bytes, variants and display text. Refused values must raise errors with exact
 * messages. One test swaps the global format settings and restores them, and another posts, closes
 * and reopens the dataset to check that values persist.
 */
#include "udb/dataset/dbFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/FormatSettings.h"
#include "udb/dataset/dbMemDataSet_test.h"

namespace udb::test {
namespace {

using base::TVariant;

// Column order sets each field's 1-based FieldNo, so DT, the tenth entry, gets FieldNo 10. Only
// the string (10) and bytes (3) columns carry a size.
std::vector<TMemColumn> AllTypes() {
  return {{"S", ftString, 10}, {"I", ftInteger},  {"SI", ftSmallint}, {"W", ftWord},
          {"B", ftBoolean},    {"F", ftFloat},    {"C", ftCurrency},  {"D", ftDate},
          {"T", ftTime},       {"DT", ftDateTime}, {"Y", ftBytes, 3},  {"A", ftAutoInc},
          {"M", ftMemo},       {"G", ftGraphic}};
}

// One open dataset with one record, in edit state.
class FieldTest : public ::testing::Test {
protected:
  // Fields exist only after Open in SetUp, so tests must not reach them before that.
  TMemDataSet ds{AllTypes()};
  void SetUp() override {
    ds.Open();
    // Append supplies the blank record buffer that the setters write into and the getters read
    // from.
    ds.Append();
  }
public:
  // Dereferences FieldByName directly, so each name passed must be one of the AllTypes columns.
  TField& F(const char* name) { return *ds.FieldByName(name); }
};

// Each field type must produce its matching field subclass. Size comes from the column's size, and
// FieldNo counts columns from 1.
TEST_F(FieldTest, DefaultFieldsHaveTheClassOfTheirType) {
  EXPECT_NE(dynamic_cast<TStringField*>(&F("S")), nullptr);
  EXPECT_NE(dynamic_cast<TSmallintField*>(&F("SI")), nullptr);
  EXPECT_NE(dynamic_cast<TWordField*>(&F("W")), nullptr);
  EXPECT_NE(dynamic_cast<TCurrencyField*>(&F("C")), nullptr);
  EXPECT_NE(dynamic_cast<TDateField*>(&F("D")), nullptr);
  EXPECT_NE(dynamic_cast<TAutoIncField*>(&F("A")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(&F("M")), nullptr);
  EXPECT_NE(dynamic_cast<TGraphicField*>(&F("G")), nullptr);
  EXPECT_EQ(F("S").Size(), 10);
  EXPECT_EQ(F("DT").FieldNo(), 10);
}

// Every field of the fresh record is null, and the typed getters then return zero-like values
// instead of failing.
TEST_F(FieldTest, NullReadsAsEmptyValues) {
  for (int i = 0; i < ds.FieldCount(); ++i) {
    TField& f = *ds.Fields()[i];
    SCOPED_TRACE(f.FieldName());
    EXPECT_TRUE(f.IsNull());
    EXPECT_TRUE(f.AsVariant().IsNull());
    EXPECT_EQ(f.DisplayText(), "");
  }
  EXPECT_EQ(F("S").AsString(), "");
  EXPECT_EQ(F("I").AsInteger(), 0);
  EXPECT_EQ(F("F").AsFloat(), 0.0);
  EXPECT_FALSE(F("B").AsBoolean());
  EXPECT_EQ(F("DT").AsDateTime(), 0.0);
}

// Each typed value is stored in its native width. S holds "héllo" as 6 bytes because é takes two
// bytes in UTF-8.
TEST_F(FieldTest, TypedValuesAndTheirNativeForm) {
  F("S").SetAsString("héllo");
  F("I").SetAsInteger(-123456);
  F("SI").SetAsInteger(-300);
  F("W").SetAsInteger(65535);
  F("B").SetAsBoolean(true);
  F("F").SetAsFloat(2.5);
  F("DT").SetAsDateTime(base::EncodeDate(2024, 2, 29) + 0.75);
  F("Y").SetAsBytes({1, 2, 3});

  struct Case {
    const char* field;
    size_t size;
  };
  for (const Case& c : {Case{"I", 4}, Case{"SI", 2}, Case{"W", 2}, Case{"B", 1}, Case{"F", 8},
                        Case{"DT", 8}, Case{"S", 6}, Case{"Y", 3}}) {
    SCOPED_TRACE(c.field);
    TFieldData data;
    ASSERT_TRUE(F(c.field).GetData(data));
    EXPECT_EQ(data.size(), c.size);
  }
  TFieldData dt;
  F("DT").GetData(dt);
  double day;
  // DT's raw bytes are one double holding a day count, where the fraction 0.75 is 18:00.
  std::memcpy(&day, dt.data(), 8);
  EXPECT_EQ(day, base::EncodeDate(2024, 2, 29) + 0.75) << "dates travel as day counts";

  EXPECT_EQ(F("S").AsVariant(), TVariant("héllo"));
  EXPECT_EQ(F("I").AsVariant(), TVariant(-123456));
  // SI and W are checked through AsInteger rather than through variants.
  EXPECT_EQ(F("SI").AsInteger(), -300);
  EXPECT_EQ(F("W").AsInteger(), 65535);
  EXPECT_EQ(F("B").AsVariant(), TVariant(true));
  EXPECT_EQ(F("F").AsVariant(), TVariant(2.5));
  EXPECT_EQ(F("DT").AsVariant(), TVariant::FromDateTime(base::EncodeDate(2024, 2, 29) + 0.75));
  EXPECT_EQ(F("Y").AsVariant(), TVariant(base::TBytes{1, 2, 3}));
}

// Each case runs its setter lambda, then compares the target field's AsString and AsVariant. All
// cases share one record and run in order.
TEST_F(FieldTest, ConversionsBetweenTypes) {
  struct Case {
    const char* name;
    std::function<void(FieldTest&)> set;
    const char* field;
    std::string asString;
    TVariant asVariant;
  };
  // For example, " 42 " is trimmed to 42 and 2.6 rounds to 3. "f" reads as False. A date field
  // drops the 0.5 day fraction, while a time field keeps only that fraction, shown as 12:00:00 PM.
  const Case cases[] = {
      {"int from string", [](FieldTest& t) { t.F("I").SetAsString(" 42 "); }, "I", "42", TVariant(42)},
      {"int from float rounds", [](FieldTest& t) { t.F("I").SetAsFloat(2.6); }, "I", "3", TVariant(3)},
      {"int from variant string", [](FieldTest& t) { t.F("I").SetAsVariant("7"); }, "I", "7", TVariant(7)},
      {"string from int", [](FieldTest& t) { t.F("S").SetAsInteger(-5); }, "S", "-5", TVariant("-5")},
      {"string from bool", [](FieldTest& t) { t.F("S").SetAsBoolean(true); }, "S", "True", TVariant("True")},
      {"float from string", [](FieldTest& t) { t.F("F").SetAsString("1.25"); }, "F", "1.25", TVariant(1.25)},
      {"float from int", [](FieldTest& t) { t.F("F").SetAsInteger(3); }, "F", "3", TVariant(3.0)},
      {"bool from prefix", [](FieldTest& t) { t.F("B").SetAsString("f"); }, "B", "False", TVariant(false)},
      {"bool from variant int", [](FieldTest& t) { t.F("B").SetAsVariant(1); }, "B", "True", TVariant(true)},
      {"date keeps only the day",
       [](FieldTest& t) { t.F("D").SetAsDateTime(base::EncodeDate(2025, 1, 2) + 0.5); }, "D", "1/2/2025",
       TVariant::FromDateTime(base::EncodeDate(2025, 1, 2))},
      {"time keeps only the time",
       [](FieldTest& t) { t.F("T").SetAsDateTime(base::EncodeDate(2025, 1, 2) + 0.5); }, "T",
       "12:00:00 PM", TVariant::FromDateTime(0.5)},
      {"date from text", [](FieldTest& t) { t.F("D").SetAsString("3/4/2023"); }, "D", "3/4/2023",
       TVariant::FromDateTime(base::EncodeDate(2023, 3, 4))},
      {"null variant clears", [](FieldTest& t) {
         // A value is set first so that the following clear is observable.
         t.F("I").SetAsInteger(1);
         t.F("I").SetAsVariant(TVariant());
       }, "I", "", TVariant()},
      {"empty text clears a number", [](FieldTest& t) {
         t.F("F").SetAsFloat(1);
         t.F("F").SetAsString("");
       }, "F", "", TVariant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*this);
    EXPECT_EQ(F(c.field).AsString(), c.asString);
    EXPECT_EQ(F(c.field).AsVariant(), c.asVariant);
  }
}

// Each setter must throw EDatabaseError with exactly this message. If a setter returns normally,
// the case is recorded as a failure.
TEST_F(FieldTest, InvalidValuesAreRefusedAndNothingIsCut) {
  struct Case {
    const char* name;
    std::function<void(FieldTest&)> set;
    std::string message;
  };
  const Case cases[] = {
      {"smallint overflow", [](FieldTest& t) { t.F("SI").SetAsInteger(40000); },
       "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
      {"negative word", [](FieldTest& t) { t.F("W").SetAsInteger(-1); },
       "-1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
      {"int64 into integer", [](FieldTest& t) { t.F("I").SetAsVariant(int64_t(1) << 40); },
       "1099511627776 is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647"},
      {"text into integer", [](FieldTest& t) { t.F("I").SetAsString("12a"); },
       "'12a' is not a valid integer value for field 'I'"},
      {"text into float", [](FieldTest& t) { t.F("F").SetAsString("x"); },
       "'x' is not a valid floating point value for field 'F'"},
      {"text into boolean", [](FieldTest& t) { t.F("B").SetAsString("maybe"); },
       "'maybe' is not a valid boolean value for field 'B'"},
      {"boolean of an integer field", [](FieldTest& t) { t.F("I").SetAsBoolean(true); },
       "Cannot access field 'I' as type Boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.set(*this);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // SI stays null after the 40000 attempt, so an out-of-range value is refused outright, not
  // clamped into range.
  EXPECT_TRUE(F("SI").IsNull());
  // A malformed date raises a conversion error, and a byte variant written to an integer raises a
  // variant error, not a database error.
  EXPECT_THROW(F("D").SetAsString("31/31/2020"), base::EConvertError);
  EXPECT_THROW(F("I").SetAsVariant(TVariant(base::TBytes{1})), base::EVariantError);
}

// The expected defaults are month/day/year dates with 12-hour times. Currency shows two decimals,
// and 0.1+0.2 displays as 0.3.
TEST_F(FieldTest, DisplayTextFollowsTheFormatSettings) {
  F("D").SetAsDateTime(base::EncodeDate(2025, 12, 24));
  F("DT").SetAsDateTime(base::EncodeDate(2025, 12, 24) + 0.5);
  F("C").SetAsFloat(3.5);
  F("F").SetAsFloat(0.1 + 0.2);
  F("M").SetAsString("memo text");
  F("G").SetAsBytes({9});
  EXPECT_EQ(F("D").DisplayText(), "12/24/2025");
  EXPECT_EQ(F("DT").DisplayText(), "12/24/2025 12:00:00 PM");
  EXPECT_EQ(F("C").DisplayText(), "3.50");
  EXPECT_EQ(F("F").DisplayText(), "0.3");
  EXPECT_EQ(F("M").DisplayText(), "memo text");
  EXPECT_EQ(F("G").DisplayText(), "(GRAPHIC)");

  // The settings are copied so they can be restored after the locale checks, since they are
  // global.
  const base::TFormatSettings saved = base::FormatSettings();
  base::TFormatSettings german = saved;
  german.ShortDateFormat = "dd.mm.yyyy";
  german.DateSeparator = '.';
  german.DecimalSeparator = ',';
  base::SetFormatSettings(german);
  EXPECT_EQ(F("D").DisplayText(), "24.12.2025");
  EXPECT_EQ(F("C").DisplayText(), "3,50");
  // Parsing also follows the current decimal separator, so "2,75" reads as 2.75.
  F("F").SetAsString("2,75");
  EXPECT_EQ(F("F").AsFloat(), 2.75);
  base::SetFormatSettings(saved);

  // DisplayFormat changes only DisplayText; AsString keeps the default date format.
  static_cast<TDateTimeField&>(F("D")).SetDisplayFormat("yyyy-mm-dd");
  EXPECT_EQ(F("D").DisplayText(), "2025-12-24");
  EXPECT_EQ(F("D").AsString(), "12/24/2025") << "AsString ignores DisplayFormat";
  // "Yes;No" gives the true and false texts. Writing "n" afterwards yields false, shown as "No".
  static_cast<TBooleanField&>(F("B")).SetDisplayValues("Yes;No");
  F("B").SetAsString("n");
  EXPECT_EQ(F("B").DisplayText(), "No");
  // The handler decorates the text only when display is true, so DisplayText shows "<v>" while
  // Text keeps "v".
  F("S").OnGetText = [](TField&, std::string& text, bool display) {
    if (display) text = "<" + text + ">";
  };
  F("S").SetAsString("v");
  EXPECT_EQ(F("S").DisplayText(), "<v>");
  EXPECT_EQ(F("S").Text(), "v");
}

// OnValidate reads the incoming value (500) before it is stored. Throwing from it leaves the old
// value 50 in place and skips OnChange.
TEST_F(FieldTest, ValidateSeesTheNewValueAndMayRefuseIt) {
  // This value is set before the handlers are attached, so it is not counted as a change.
  F("I").SetAsInteger(1);
  int changes = 0;
  F("I").OnChange = [&](TField&) { ++changes; };
  F("I").OnValidate = [](TField& f) {
    if (f.AsInteger() > 100) DatabaseError("too big");
  };
  F("I").SetAsInteger(50);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(F("I").SetAsInteger(500), EDatabaseError);
  EXPECT_EQ(F("I").AsInteger(), 50);
  EXPECT_EQ(changes, 1);
}

// Rows outlive Close, so values posted before closing, memo included, read back after reopening.
TEST_F(FieldTest, PostedValuesSurviveAndReadOnlyFieldsAreProtected) {
  F("S").SetAsString("kept");
  F("M").SetAsString("memo");
  ds.Post();
  ds.Close();
  ds.Open();
  EXPECT_EQ(F("S").AsString(), "kept");
  EXPECT_EQ(F("M").AsString(), "memo");
  // Once S is read-only, both Clear and a null SetData are refused.
  ds.Edit();
  F("S").SetReadOnly(true);
  EXPECT_THROW(F("S").Clear(), EDatabaseError);
  EXPECT_THROW(F("S").SetData(nullptr), EDatabaseError);
}

}  // namespace
}  // namespace udb::test
