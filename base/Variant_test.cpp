/*
 * Checks TVariant through its public interface: which type each constructor produces and that
 * equality needs both type and value. It walks the conversion table case by case, then the errors
 * and message text of impossible conversions, and finally DebugText output. Conversions runs a
 * table of values, each paired with a checking lambda.
 */
#include "base/Variant.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/FormatSettings.h"

namespace base {
namespace {

TEST(Variant, TypesOfConstructedValues) {
  EXPECT_EQ(TVariant().Type(), TVarType::Null);
  EXPECT_TRUE(TVariant().IsNull());
  EXPECT_EQ(TVariant(true).Type(), TVarType::Boolean);
  EXPECT_EQ(TVariant(42).Type(), TVarType::Integer);
  EXPECT_EQ(TVariant(int64_t{1} << 40).Type(), TVarType::Integer);
  // Any integral type other than bool and char goes through the template constructor and becomes
  // Integer.
  EXPECT_EQ(TVariant(uint16_t{7}).Type(), TVarType::Integer);
  EXPECT_EQ(TVariant(1.5).Type(), TVarType::Float);
  // A string literal picks the const char* constructor rather than the pointer-to-bool conversion.
  EXPECT_EQ(TVariant("text").Type(), TVarType::String);  // not Boolean
  EXPECT_EQ(TVariant(std::string("x")).Type(), TVarType::String);
  // A double given to FromDateTime becomes DateTime, where TVariant(46369.5) would be Float.
  EXPECT_EQ(TVariant::FromDateTime(46369.5).Type(), TVarType::DateTime);
  EXPECT_EQ(TVariant(TBytes{1, 2}).Type(), TVarType::Bytes);
}

TEST(Variant, EqualityNeedsSameTypeAndValue) {
  EXPECT_EQ(TVariant(), TVariant());
  EXPECT_EQ(TVariant(3), TVariant(int64_t{3}));
  EXPECT_EQ(TVariant("a"), TVariant(std::string("a")));
  // Equal numbers of different types compare unequal, as do Null and 0 or Null and the empty
  // string below.
  EXPECT_NE(TVariant(1), TVariant(1.0));
  EXPECT_NE(TVariant(2.0), TVariant::FromDateTime(2.0));
  EXPECT_NE(TVariant(), TVariant(0));
  EXPECT_NE(TVariant(""), TVariant());
}

struct TGoodCase {
  const char* Name;
  TVariant Value;
  // Runs the expectations for Value; a lambda can capture test data such as the expected
  // date-time.
  std::function<void(const TVariant&)> Check;
};

TEST(Variant, Conversions) {
  // The locale-dependent cases, parsing 12/13/2026 10:30 AM and the AsString of a DateTime, rely
  // on US English settings being current.
  SetFormatSettings(UsEnglishFormatSettings());
  const TDateTime when = ComposeDateTime(EncodeDate(2026, 12, 13), EncodeTime(10, 30, 0, 0));
  const TGoodCase cases[] = {
      {"bool to string/int/float", TVariant(true),
       [](const TVariant& v) {
         EXPECT_EQ(v.AsString(), "True");
         EXPECT_EQ(v.AsInteger(), 1);
         EXPECT_EQ(v.AsFloat(), 1.0);
       }},
      {"int to others", TVariant(-12),
       [](const TVariant& v) {
         EXPECT_EQ(v.AsString(), "-12");
         EXPECT_EQ(v.AsFloat(), -12.0);
         EXPECT_TRUE(v.AsBoolean());
         EXPECT_EQ(v.AsDateTime(), -12.0);
       }},
      {"float rounds half to even", TVariant(2.5),
       [](const TVariant& v) {
         // Half to even: 2.5 rounds down to 2, while 3.5 below rounds up to 4.
         EXPECT_EQ(v.AsInteger(), 2);
         EXPECT_EQ(v.AsString(), "2.5");
       }},
      {"float 3.5", TVariant(3.5), [](const TVariant& v) { EXPECT_EQ(v.AsInteger(), 4); }},
      {"float zero is false", TVariant(0.0), [](const TVariant& v) { EXPECT_FALSE(v.AsBoolean()); }},
      {"string integer", TVariant(" 42 "),
       [](const TVariant& v) {
         // The blanks around 42 do not stop integer parsing.
         EXPECT_EQ(v.AsInteger(), 42);
         EXPECT_EQ(v.AsFloat(), 42.0);
         EXPECT_TRUE(v.AsBoolean());
       }},
      {"string float", TVariant("1.75"), [](const TVariant& v) { EXPECT_EQ(v.AsInteger(), 2); }},
      {"string booleans", TVariant("FALSE"), [](const TVariant& v) { EXPECT_FALSE(v.AsBoolean()); }},
      {"string date (locale)", TVariant("12/13/2026 10:30 AM"),
       [when](const TVariant& v) { EXPECT_EQ(v.AsDateTime(), when); }},
      {"string date (ISO)", TVariant("2026-12-13 10:30:00"),
       [when](const TVariant& v) { EXPECT_EQ(v.AsDateTime(), when); }},
      {"string bytes", TVariant("ab"),
       [](const TVariant& v) { EXPECT_EQ(v.AsBytes(), (TBytes{'a', 'b'})); }},
      {"date-time", TVariant::FromDateTime(when),
       [when](const TVariant& v) {
         EXPECT_EQ(v.AsDateTime(), when);
         EXPECT_EQ(v.AsFloat(), when);
         // when carries 10:30, which is 0.4375 of a day, so rounding gives the bare day number.
         EXPECT_EQ(v.AsInteger(), 46369);
         EXPECT_EQ(v.AsString(), "12/13/2026 10:30:00 AM");
       }},
      {"bytes", TVariant(TBytes{0x0A, 0xFF}),
       [](const TVariant& v) { EXPECT_EQ(v.AsBytes(), (TBytes{0x0A, 0xFF})); }},
  };
  for (const auto& c : cases) {
    // Labels any failure with the case's Name, since all cases share one test.
    SCOPED_TRACE(c.Name);
    c.Check(c.Value);
  }
}

TEST(Variant, ImpossibleConversionsThrow) {
  const TVariant null;
  EXPECT_THROW(null.AsString(), EVariantError);
  EXPECT_THROW(null.AsInteger(), EVariantError);
  EXPECT_THROW(null.AsFloat(), EVariantError);
  EXPECT_THROW(null.AsBoolean(), EVariantError);
  EXPECT_THROW(null.AsDateTime(), EVariantError);
  EXPECT_THROW(TVariant("abc").AsInteger(), EVariantError);
  EXPECT_THROW(TVariant("1.5x").AsFloat(), EVariantError);
  EXPECT_THROW(TVariant("yes").AsBoolean(), EVariantError);
  EXPECT_THROW(TVariant("2/30/2025").AsDateTime(), EVariantError);
  // 1e300 is outside the int64 range; the 20-digit text below overflows both the integer path and
  // the rounded float path.
  EXPECT_THROW(TVariant(1e300).AsInteger(), EVariantError);
  EXPECT_THROW(TVariant("99999999999999999999").AsInteger(), EVariantError);
  EXPECT_THROW(TVariant(TBytes{1}).AsString(), EVariantError);
  EXPECT_THROW(TVariant(true).AsDateTime(), EVariantError);
  EXPECT_THROW(TVariant(5).AsBytes(), EVariantError);
  try {
    TVariant("abc").AsFloat();
    FAIL();
  } catch (const EVariantError& e) {
    // A String source adds its quoted value after the target type.
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Float): 'abc'");
  }
}

TEST(Variant, DebugText) {
  EXPECT_EQ(TVariant().DebugText(), "Null");
  EXPECT_EQ(TVariant(false).DebugText(), "False");
  EXPECT_EQ(TVariant(7).DebugText(), "7");
  EXPECT_EQ(TVariant(0.1).DebugText(), "0.1");
  // QuotedStr doubles an embedded quote.
  EXPECT_EQ(TVariant("O'Hara").DebugText(), "'O''Hara'");
  EXPECT_EQ(TVariant::FromDateTime(EncodeDate(2026, 12, 13)).DebugText(), "2026-12-13");
  // Adding 0.5 to the day count gives noon, so the time part is printed.
  EXPECT_EQ(TVariant::FromDateTime(EncodeDate(2026, 12, 13) + 0.5).DebugText(),
            "2026-12-13 12:00:00");
  EXPECT_EQ(TVariant(TBytes{0x0A, 0xFF}).DebugText(), "0x0AFF");
}

}  // namespace
}  // namespace base
