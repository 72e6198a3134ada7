/*
 * Tests the filter evaluator end to end. Each case parses a filter text, binds a fresh evaluator
 * to an in-memory provider, loads one record and reads the root's value as true, false or unknown.
 * The fixture holds one record with every field set and one that is mostly null, and most tables
 * check each filter under both null modes. Further tests run CreateResultList over candidate
 * lists, expect exceptions from run-time faults and from the evaluator's constructor, compare
 * UdbLikeMatch with a small recursive model on random strings, and push random token sequences
 * through parsing and evaluation. The parser is a fixture member, so a setting such as
 * SetPartialCompare stays in force for the rest of a test.
 */
#include "udb/filter/udbExprEvaluator.h"

#include <gtest/gtest.h>

#include <random>

#include "base/DateTime.h"
#include "udb/common/udbCommon.h"

namespace udb {
namespace {

using base::TVariant;

// Positions of the fields in the order MakeFields adds them. Each record is a vector indexed by
// these values, so the two lists must stay in the same order.
enum TFieldNo { fName, fLevel, fOther, fJournalDate, fStartTime, fStamp, fAmount, fDone, fNotes };

// Schema shared by every provider in these tests: one field of each type the cases touch. It
// includes a memo (Notes), which the parser does not count as a string type.
TInternalFields MakeFields() {
  TInternalFields fields;
  // The width of 10 is what partial comparison cuts a longer constant to in
  // PartialComparisonCutsConstantToFieldWidth.
  fields.Add("Name", ftString, 11);  // 10 characters
  fields.Add("Level", ftInteger);
  fields.Add("Other", ftInteger);
  fields.Add("JournalDate", ftDate);
  fields.Add("StartTime", ftTime);
  fields.Add("Stamp", ftDateTime);
  fields.Add("Amount", ftFloat);
  fields.Add("Done", ftBoolean);
  fields.Add("Notes", ftMemo);
  return fields;
}

// Records in memory; record addresses are 1-based positions.
class TMemoryProvider : public TUdbExprDataProvider {
public:
  // The comparison function is set from the start because the evaluator's constructor asserts on a
  // provider without one; FieldsAreReadOncePerRecordAndBoundByName clears it to check that
  // failure.
  TMemoryProvider() : FFields(MakeFields()) { CompareFunc = UdbCompareASCII; }

  const TInternalFields& Fields() const override { return FFields; }
  TVariant GetFieldValue(int fieldIndex) override { return FRecords.at(FCurrent).at(fieldIndex); }
  // Appends one reference per record without clearing the list: address i + 1 and the zero-based
  // position i, so record 1 gives {1, 0}.
  void GetCandidateRecords(TUdbRecordRefList& list) override {
    for (std::size_t i = 0; i < FRecords.size(); ++i)
      list.push_back({static_cast<TUdbAddress>(i + 1), static_cast<std::int32_t>(i)});
  }
  // Addresses outside 1..size return false and leave the current record unchanged;
  // CreateResultList relies on this to skip a candidate such as {99, 9}. FLoads counts only
  // successful loads.
  bool LoadRecord(TUdbAddress address) override {
    if (address < 1 || address > static_cast<TUdbAddress>(FRecords.size())) return false;
    FCurrent = static_cast<std::size_t>(address - 1);
    ++FLoads;
    return true;
  }

  // A record with every field null.
  std::vector<TVariant>& AddRecord() {
    // The returned reference points into FRecords and is invalidated by the next AddRecord, so
    // fill the record before adding another.
    FRecords.emplace_back(static_cast<std::size_t>(FFields.Count()));
    return FRecords.back();
  }

  int FLoads = 0;

private:
  TInternalFields FFields;
  std::vector<std::vector<TVariant>> FRecords;
  std::size_t FCurrent = 0;
};

// Three-valued result of a condition: unknown stands for an empty TExprValue and is kept apart
// from boolean false.
enum TOutcome { kFalse, kTrue, kUnknown };

const char* OutcomeName(TOutcome o) { return o == kTrue ? "true" : o == kFalse ? "false" : "unknown"; }

class ExprEvaluatorTest : public ::testing::Test {
protected:
  ExprEvaluatorTest() {
    // Record 1: every field set.
    std::vector<TVariant>& full = FProvider.AddRecord();
    full[fName] = TVariant("abc");
    full[fLevel] = TVariant(5);
    full[fOther] = TVariant(1);
    full[fJournalDate] = TVariant::FromDateTime(base::EncodeDate(2006, 12, 20));
    // A quarter second past 10:20:30, so EXTRACT(SECOND) yields 30.25 rather than an integer.
    full[fStartTime] = TVariant::FromDateTime(base::EncodeTime(10, 20, 30, 250));
    // Stamp is 15:30 on JournalDate's day, so Stamp - JournalDate is 15.5 / 24 ≈ 0.646 days, which
    // an arithmetic case compares with 0.6.
    full[fStamp] = TVariant::FromDateTime(base::EncodeDate(2006, 12, 20) +
                                          base::EncodeTime(15, 30, 0, 0));
    full[fAmount] = TVariant(2.5);
    full[fDone] = TVariant(true);
    full[fNotes] = TVariant("memo text");
    // Record 2: Level and Name null, Other 1, Name of Notes empty.
    std::vector<TVariant>& sparse = FProvider.AddRecord();
    // Record 2 keeps Name, Level and every date null. Notes is an empty string, which IS NULL must
    // not report as null and LIKE '%' still matches.
    sparse[fOther] = TVariant(1);
    sparse[fNotes] = TVariant("");
    // The parser resolves field names against the provider's own field list under the table name
    // Journal, so parsed nodes carry the names the evaluator binds by.
    FParser.SetTables({{"Journal", "", &FProvider.Fields()}});
    // US settings let the parser read month-first literals such as '12/20/2006' and times such as
    // '3:30 PM'.
    FParser.SetFormatSettings(&FSettings);
  }

  // Value of the parsed `text` for record `address`.
  TExprValue Eval(const std::string& text, TUdbAddress address, bool nullMode,
                  bool caseInsensitive = false) {
    // The case flag is set before parsing because the parser copies it into each node it creates.
    FParser.SetCaseInsensitive(caseInsensitive);
    // A parse failure is only recorded, with the parser's message; when no tree is left, the
    // helper returns unknown so the caller's check fails too.
    EXPECT_TRUE(FParser.ParseFilter(text)) << FParser.ErrorText();
    if (!FParser.Root()) return TExprValue::Unknown();
    // A new evaluator per call binds the tree's fields. Evaluate is called on the root instead of
    // EvaluateCondition so that an unknown result stays apart from false.
    TExprEvaluator evaluator(&FProvider, FParser.Root(), nullMode, &FSettings);
    EXPECT_TRUE(FProvider.LoadRecord(address));
    evaluator.ResetRecordState();
    return evaluator.Evaluate(FParser.Root());
  }

  TOutcome Outcome(const std::string& text, TUdbAddress address, bool nullMode,
                   bool caseInsensitive = false) {
    const TExprValue v = Eval(text, address, nullMode, caseInsensitive);
    // An empty value is unknown. Any known value must be boolean, and a boolean that is not true
    // counts as false.
    if (v.Empty) return kUnknown;
    EXPECT_EQ(v.Value.Type(), base::TVarType::Boolean) << v.Value.DebugText();
    return v.IsTrue() ? kTrue : kFalse;
  }

  base::TFormatSettings FSettings = base::UsEnglishFormatSettings();
  TMemoryProvider FProvider;
  TUdbExprParser FParser;
};

constexpr TUdbAddress kFull = 1;
constexpr TUdbAddress kSparse = 2;

// One filter on one record, with the outcome expected under each null mode.
struct TCase {
  const char* Text;
  TUdbAddress Record;
  TOutcome NullModeOff;
  TOutcome NullModeOn;
};

// Accessor so the helper above can call the protected member.
class ExprEvaluatorCases : public ExprEvaluatorTest {
public:
  TOutcome Run(const std::string& t, TUdbAddress a, bool n, bool ci) { return Outcome(t, a, n, ci); }
  // Runs every case with null mode off and then on. Outcome names are compared so that a failure
  // prints true, false or unknown rather than enum numbers; SCOPED_TRACE names the filter and the
  // record.
  void Check(const TCase* cases, std::size_t count, bool caseInsensitive = false) {
    for (std::size_t i = 0; i < count; ++i) {
      const TCase& c = cases[i];
      SCOPED_TRACE(std::string(c.Text) + " on record " + std::to_string(c.Record));
      EXPECT_STREQ(OutcomeName(Run(c.Text, c.Record, false, caseInsensitive)),
                   OutcomeName(c.NullModeOff))
          << "null mode off";
      EXPECT_STREQ(OutcomeName(Run(c.Text, c.Record, true, caseInsensitive)),
                   OutcomeName(c.NullModeOn))
          << "null mode on";
    }
  }
};

TEST_F(ExprEvaluatorCases, NullsInComparisonsAndLogic) {
  // On the sparse record, 'Level + 1 > 0' is false with null mode off because the sum is unknown
  // and sorts like null below 0, and it is unknown with null mode on. '(Level = 5) OR (Other = 2)'
  // is false in both modes: with null mode on, an unknown left side leaves the false right side to
  // decide. BETWEEN is rewritten by the parser into two comparisons joined by AND, so on the
  // sparse record it gives unknown AND unknown.
  const TCase cases[] = {
      // Null lies below every value with the null mode off; unknown with it on.
      {"Level < 5", kSparse, kTrue, kUnknown},
      {"Level <> 5", kSparse, kTrue, kUnknown},
      {"Level <= 5", kSparse, kTrue, kUnknown},
      {"Level = 5", kSparse, kFalse, kUnknown},
      {"Level > 5", kSparse, kFalse, kUnknown},
      {"Level >= 5", kSparse, kFalse, kUnknown},
      {"5 > Level", kSparse, kTrue, kUnknown},  // mirrored: Level < 5
      {"Level = 5", kFull, kTrue, kTrue},
      {"(Level = 5) OR (Other = 1)", kSparse, kTrue, kTrue},
      {"(Level = 5) OR (Other = 2)", kSparse, kFalse, kFalse},
      {"(Level = 5) AND (Other = 1)", kSparse, kFalse, kUnknown},
      {"NOT (Level = 5)", kSparse, kTrue, kUnknown},
      {"(Level = 5) OR (Level = 6)", kSparse, kFalse, kUnknown},
      {"Level IS NULL", kSparse, kTrue, kTrue},
      {"Level IS NOT NULL", kSparse, kFalse, kFalse},
      {"Notes IS NULL", kSparse, kFalse, kFalse},  // empty is not null
      {"Level + 1 IS NULL", kSparse, kFalse, kFalse},  // unknown is not null
      {"Level + 1 > 0", kSparse, kFalse, kUnknown},
      {"Level IN (5, 6)", kFull, kTrue, kTrue},
      {"Level IN (1, 6)", kFull, kFalse, kFalse},
      {"Level NOT IN (1, 6)", kFull, kTrue, kTrue},
      {"Level IN (1, 6)", kSparse, kFalse, kFalse},
      {"Level BETWEEN 1 AND 5", kFull, kTrue, kTrue},
      {"Level BETWEEN 6 AND 9", kFull, kFalse, kFalse},
      {"Level NOT BETWEEN 6 AND 9", kFull, kTrue, kTrue},
      {"Level BETWEEN 1 AND 5", kSparse, kFalse, kUnknown},
      {"Done", kFull, kTrue, kTrue},
      {"Done = TRUE AND Amount = 2.5", kFull, kTrue, kTrue},
  };
  Check(cases, std::size(cases));
}

TEST_F(ExprEvaluatorCases, StringsLikeAndCase) {
  // 'Name < 'a'' on the sparse record is true with null mode off because null lies below every
  // string. LIKE over a null Name gives false in both modes, and so does NOT LIKE, so negation
  // does not turn that false into true. In the ESCAPE case the C++ text '\\%' gives the pattern
  // a\%, which needs a literal backslash and so does not match abc.
  const TCase cases[] = {
      {"Name = 'abc'", kFull, kTrue, kTrue},
      {"Name = 'ab'", kFull, kFalse, kFalse},
      {"Name > 'abb'", kFull, kTrue, kTrue},
      {"Name = 'ABC'", kFull, kFalse, kFalse},
      {"Name < 'a'", kSparse, kTrue, kUnknown},
      {"Name = ''", kSparse, kFalse, kUnknown},
      {"Name IN ('x', 'abc')", kFull, kTrue, kTrue},
      {"Name LIKE 'a%'", kFull, kTrue, kTrue},
      {"Name LIKE 'A%'", kFull, kFalse, kFalse},
      {"Name LIKE '%c'", kFull, kTrue, kTrue},
      {"Name LIKE '%b%'", kFull, kTrue, kTrue},
      {"Name LIKE 'a_c'", kFull, kTrue, kTrue},
      {"Name LIKE 'a_'", kFull, kFalse, kFalse},
      {"Name LIKE 'abc'", kFull, kTrue, kTrue},
      {"Name LIKE '%'", kSparse, kFalse, kFalse},
      {"Name NOT LIKE '%'", kSparse, kFalse, kFalse},
      {"Name NOT LIKE 'x%'", kFull, kTrue, kTrue},
      {"Notes LIKE '%'", kSparse, kTrue, kTrue},
      {"Notes LIKE 'memo%'", kFull, kTrue, kTrue},
      {"Name LIKE 'a\\%' ESCAPE '\\'", kFull, kFalse, kFalse},  // wildcards stay wildcards
      {"Name || 'd' = 'abcd'", kFull, kTrue, kTrue},
      {"'abc' LIKE 'a%'", kFull, kTrue, kTrue},
  };
  Check(cases, std::size(cases));

  // With the case flag on, field values are upper-cased and compared ignoring case, so 'aBc' and
  // 'A_C' match the stored abc.
  const TCase insensitive[] = {
      {"Name = 'ABC'", kFull, kTrue, kTrue},
      {"Name = 'aBc'", kFull, kTrue, kTrue},
      {"Name LIKE 'a%'", kFull, kTrue, kTrue},
      {"Name LIKE 'A_C'", kFull, kTrue, kTrue},
      {"Name IN ('ABC')", kFull, kTrue, kTrue},
      {"UPPER(Name) = 'ABC'", kFull, kTrue, kTrue},
  };
  Check(insensitive, std::size(insensitive), true);
}

TEST_F(ExprEvaluatorCases, PartialComparisonCutsConstantToFieldWidth) {
  // Name holds at most 10 characters; under partial comparison a longer
  // constant is compared over the field's width only.
  EXPECT_EQ(Run("Name = 'abc'", kFull, false, false), kTrue);
  // Record 3 fills Name to its full width of 10 characters so the cut shows. 'abcdefghijXYZ' cut
  // to 10 bytes equals it, while 'abcdefghi' has only 9 bytes and stays unequal.
  std::vector<TVariant>& rec = FProvider.AddRecord();
  rec[fName] = TVariant("abcdefghij");
  EXPECT_EQ(Run("Name = 'abcdefghijXYZ'", 3, false, false), kTrue);
  EXPECT_EQ(Run("Name = 'abcdefghi'", 3, false, false), kFalse);
  // With partial comparison off, later parses give the constant no field width. The whole
  // 13-character text is then compared and no longer matches.
  FParser.SetPartialCompare(false);
  EXPECT_EQ(Run("Name = 'abcdefghijXYZ'", 3, false, false), kFalse);
  EXPECT_EQ(Run("Name = 'abcdefghij'", 3, false, false), kTrue);
}

TEST_F(ExprEvaluatorCases, ArithmeticFunctionsCastAndExtract) {
  // 'Level / 2' gives 2.5 because the parser types all numeric arithmetic as float. In JournalDate
  // - '12/10/2006' the string is read as a date, so the difference is 10 days, and JournalDate + 1
  // yields a date-time that equals the next day. BLOB(0,1) is parsed as a memo target, and '3:30
  // PM' is read as a time through the US settings.
  const TCase cases[] = {
      {"Level * 2 + 1 = 11", kFull, kTrue, kTrue},
      {"Level / 2 = 2.5", kFull, kTrue, kTrue},
      {"Level - 7 = -2", kFull, kTrue, kTrue},
      {"Level - 7 = 0 - 2", kFull, kTrue, kTrue},
      {"JournalDate + 1 = '12/21/2006'", kFull, kTrue, kTrue},
      {"JournalDate - 1 = '12/19/2006'", kFull, kTrue, kTrue},
      {"JournalDate - '12/10/2006' = 10", kFull, kTrue, kTrue},
      {"Stamp - JournalDate > 0.6", kFull, kTrue, kTrue},
      {"UPPER(Name) = 'ABC'", kFull, kTrue, kTrue},
      {"LOWER('AbC') = 'abc'", kFull, kTrue, kTrue},
      {"SUBSTRING('abcdef' FROM 2 FOR 3) = 'bcd'", kFull, kTrue, kTrue},
      {"SUBSTRING('abcdef', 4) = 'def'", kFull, kTrue, kTrue},
      {"SUBSTRING('abcdef' FROM 0 FOR 2) = 'ab'", kFull, kTrue, kTrue},
      {"SUBSTRING('abcdef' FROM 9) = ''", kFull, kTrue, kTrue},
      {"SUBSTRING(Name FROM 1) IS NULL", kSparse, kTrue, kTrue},
      {"TRIM(LEADING 'x' FROM 'xxabxx') = 'abxx'", kFull, kTrue, kTrue},
      {"TRIM(TRAILING 'x' FROM 'xxabxx') = 'xxab'", kFull, kTrue, kTrue},
      {"TRIM(BOTH 'x' FROM 'xxabxx') = 'ab'", kFull, kTrue, kTrue},
      {"TRIM('  ab  ') = 'ab'", kFull, kTrue, kTrue},
      {"TRIM(Name) = ''", kSparse, kTrue, kTrue},  // a null source gives ''
      {"TRIM('' FROM 'xx') = ''", kFull, kTrue, kTrue},
      {"CAST(Stamp AS DATE) = '12/20/2006'", kFull, kTrue, kTrue},
      {"CAST(Stamp AS TIME) = '3:30 PM'", kFull, kTrue, kTrue},
      {"CAST(Level AS CHAR(10)) = '5'", kFull, kTrue, kTrue},
      {"CAST(Name AS CHAR(2)) = 'ab'", kFull, kTrue, kTrue},
      {"CAST(Amount AS INTEGER) = 2", kFull, kTrue, kTrue},  // 2.5 rounds half to even
      {"CAST('12/24/2006' AS DATE) > JournalDate", kFull, kTrue, kTrue},
      {"CAST(Level AS INTEGER) IS NULL", kSparse, kTrue, kTrue},
      {"CAST(Notes AS BLOB(0,1)) LIKE 'memo%'", kFull, kTrue, kTrue},
      {"EXTRACT(YEAR FROM JournalDate) = 2006", kFull, kTrue, kTrue},
      {"EXTRACT(MONTH FROM Stamp) = 12", kFull, kTrue, kTrue},
      {"EXTRACT(DAY FROM Stamp) = 20", kFull, kTrue, kTrue},
      {"EXTRACT(HOUR FROM Stamp) = 15", kFull, kTrue, kTrue},
      {"EXTRACT(MINUTE FROM StartTime) = 20", kFull, kTrue, kTrue},
      {"EXTRACT(SECOND FROM StartTime) = 30.25", kFull, kTrue, kTrue},
      {"EXTRACT(YEAR FROM '12/20/2006') = 2006", kFull, kTrue, kTrue},
      {"EXTRACT(YEAR FROM JournalDate) IS NULL", kSparse, kTrue, kTrue},
  };
  Check(cases, std::size(cases));
}

// Checks the values themselves, not only outcomes. A cast to DATE drops the time of day, and a
// cast to TIME keeps only the fraction of the day, compared within 1e-9 because it is a float.
// YEAR comes back as an integer.
TEST_F(ExprEvaluatorTest, CastAndExtractValues) {
  const TExprValue date = Eval("CAST(Stamp AS DATE)", kFull, false);
  EXPECT_EQ(date.Value, TVariant::FromDateTime(base::EncodeDate(2006, 12, 20)));
  const TExprValue time = Eval("CAST(Stamp AS TIME)", kFull, false);
  EXPECT_NEAR(time.Value.AsFloat(), base::EncodeTime(15, 30, 0, 0), 1e-9);
  EXPECT_EQ(Eval("EXTRACT(SECOND FROM StartTime)", kFull, false).Value, TVariant(30.25));
  EXPECT_EQ(Eval("EXTRACT(YEAR FROM Stamp)", kFull, false).Value, TVariant(2006));
  // A boolean cast to CHAR gives the text True.
  EXPECT_EQ(Eval("CAST(Done AS CHAR)", kFull, false).Value, TVariant("True"));
}

TEST_F(ExprEvaluatorTest, RunTimeFaultsAreRaised) {
  EXPECT_THROW(Eval("Amount / 0 > 1", kFull, false), EZeroDivide);
  // Level - 5 is 0 on record 1, and division by zero raises whatever the null mode.
  EXPECT_THROW(Eval("Amount / (Level - 5) > 1", kFull, true), EZeroDivide);
  try {
    // AUTOINC is a CAST target that the parser accepts, so the failure comes at evaluation. The
    // error code, context and type name are checked below.
    Eval("CAST(Level AS AUTOINC) = 1", kFull, false);
    FAIL() << "no error raised";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidFieldType);
    EXPECT_EQ(e.Context(), "TExprEvaluator.EvaluateCastExpr");
    EXPECT_EQ(e.CustomText(), "ftAutoInc");
  }
  // Name holds abc, which does not convert to an integer; only the std::runtime_error base class
  // is required here.
  EXPECT_THROW(Eval("CAST(Name AS INTEGER) = 1", kFull, false), std::runtime_error);
}

TEST_F(ExprEvaluatorTest, ResultListTakesMatchingCandidatesInOrder) {
  // Records 3, 4 and 5 get Levels 7, 3 and 5. Record 1 has 5, and record 2 has a null Level.
  for (int level : {7, 3, 5}) FProvider.AddRecord()[fLevel] = TVariant(level);
  TUdbRecordRefList candidates;
  FProvider.GetCandidateRecords(candidates);
  candidates.push_back({99, 9});  // cannot be loaded: skipped
  ASSERT_TRUE(FParser.ParseFilter("Level >= 5"));

  TUdbRecordRefList result;
  // 'Level >= 5' keeps records 1, 3 and 5 in candidate order. CreateResultList appends, so result
  // is cleared before each later run.
  TExprResultListGenerator::CreateResultList(&FProvider, FParser.Root(), false, candidates, result);
  EXPECT_EQ(result, (TUdbRecordRefList{{1, 0}, {3, 2}, {5, 4}}));

  ASSERT_TRUE(FParser.ParseFilter("Level < 5"));
  result.clear();
  TExprResultListGenerator::CreateResultList(&FProvider, FParser.Root(), false, candidates, result);
  EXPECT_EQ(result, (TUdbRecordRefList{{2, 1}, {4, 3}}));  // the null Level counts as lowest
  result.clear();
  // With null mode on, the null Level of record 2 is unknown and so rejected, which leaves only
  // record 4 (Level 3).
  TExprResultListGenerator::CreateResultList(&FProvider, FParser.Root(), true, candidates, result);
  EXPECT_EQ(result, (TUdbRecordRefList{{4, 3}}));

  result.clear();
  // With no condition, every loadable candidate is taken: five of the six.
  TExprResultListGenerator::CreateResultList(&FProvider, nullptr, true, candidates, result);
  EXPECT_EQ(result.size(), 5u);

  // Without a comparison function the generator raises InvalidProcedureName with its own context.
  FProvider.CompareFunc = nullptr;
  try {
    TExprResultListGenerator::CreateResultList(&FProvider, FParser.Root(), true, candidates,
                                               result);
    FAIL() << "no error raised";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidProcedureName);
    EXPECT_EQ(e.Context(), "TExprResultListGenerator.CreateResultList");
  }
}

TEST_F(ExprEvaluatorTest, FieldsAreReadOncePerRecordAndBoundByName) {
  // A provider that serves the same fields in another order still binds by name.
  struct TCountingProvider : TMemoryProvider {
    // Counts provider reads, so the test can see that three references to Level in one condition
    // cost one read per record.
    TVariant GetFieldValue(int fieldIndex) override {
      ++Reads;
      return TMemoryProvider::GetFieldValue(fieldIndex);
    }
    int Reads = 0;
  } provider;
  provider.AddRecord()[fLevel] = TVariant(3);
  ASSERT_TRUE(FParser.ParseFilter("Level = 1 OR Level = 2 OR Level = 3"));
  TExprEvaluator evaluator(&provider, FParser.Root(), false);
  ASSERT_TRUE(provider.LoadRecord(1));
  // The condition is true through Level = 3, and Reads shows a single read, however often Level is
  // named.
  EXPECT_TRUE(evaluator.EvaluateCondition());
  EXPECT_EQ(provider.Reads, 1);
  EXPECT_TRUE(evaluator.EvaluateCondition());  // state reset: read again
  EXPECT_EQ(provider.Reads, 2);

  // A provider whose only field is Stamp: binding the Level tree to it fails, and so does binding
  // to a null provider.
  TInternalFields otherFields;
  otherFields.Add("Stamp", ftDateTime);
  struct TOtherProvider : TUdbExprDataProvider {
    const TInternalFields* F;
    const TInternalFields& Fields() const override { return *F; }
  } other;
  other.F = &otherFields;
  other.CompareFunc = UdbCompareASCII;
  EXPECT_THROW(TExprEvaluator(&other, FParser.Root(), false), EUdbAssertion);  // no Level
  EXPECT_THROW(TExprEvaluator(nullptr, FParser.Root(), false), EUdbAssertion);
  // 'Stamp IS NULL' binds on this provider, so the remaining assertion comes from the missing
  // comparison function.
  other.CompareFunc = nullptr;
  ASSERT_TRUE(FParser.ParseFilter("Stamp IS NULL"));
  EXPECT_THROW(TExprEvaluator(&other, FParser.Root(), false), EUdbAssertion);
}

// '_' takes one whole UTF-8 sequence, so the two-byte é counts as one character, and 'été' matches
// '_t_' but not '__t'. A '%' in the pattern stays a wildcard even when the text holds a literal %.
TEST(UdbLikeMatchTest, Wildcards) {
  struct TCase {
    const char* Text;
    const char* Pattern;
    bool Match;
  } cases[] = {
      {"", "%", true},          {"", "", true},           {"", "_", false},
      {"abc", "%%", true},      {"abc", "a%c", true},     {"abc", "a%b", false},
      {"abcabc", "%abc", true}, {"aaab", "%a_b", true},   {"ab", "a__", false},
      {"a%b", "a%b", true},     {"\xC3\xA9t\xC3\xA9", "_t_", true},
      {"\xC3\xA9t\xC3\xA9", "__t", false},
      {"mississippi", "%iss%ip%", true}, {"mississippi", "m%s_s%pi", true},
      // Only leading and trailing "%": searched as bytes.
      {"abcabc", "%cab%", true}, {"abc", "%abcd%", false}, {"abc", "abc", true},
      {"abc", "ab", false},      {"abc", "%bc", true},     {"abc", "%b", false},
      {"abc", "ab%", true},      {"ab", "abc%", false},    {"x\xC3\xA9y", "%\xC3\xA9%", true},
      // A literal starting inside a character matches only at the text's start.
      {"\xC3\xA9", "%\xA9%", false}, {"\xC3\xA9", "%\xA9", false}, {"\xA9x", "\xA9%", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " LIKE " + c.Pattern);
    EXPECT_EQ(UdbLikeMatch(c.Text, c.Pattern), c.Match);
  }
  // Many "%" against a long text stays fast (no exponential backtracking).
  EXPECT_FALSE(UdbLikeMatch(std::string(5000, 'a'), std::string(50, '%') + "b"));
}

// The model: "%" takes whole characters (a byte and the continuation bytes
// after it), "_" one character, any other byte itself.
bool ModelLikeMatch(std::string_view text, std::string_view pattern) {
  // A character is a byte plus the continuation bytes (top bits 10) that follow it. A stray
  // continuation byte at pos still counts as one character.
  auto charLength = [](std::string_view s, std::size_t pos) {
    std::size_t end = pos + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end - pos;
  };
  // An empty pattern matches only an empty text.
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    // '%' tries every character boundary, the end of the text included, because the recursion runs
    // before the end test. For 'abc' against '%c' it tries 'abc', then 'bc', then 'c', which
    // matches.
    for (std::size_t t = 0;; t += charLength(text, t)) {
      if (ModelLikeMatch(text.substr(t), pattern.substr(1))) return true;
      if (t >= text.size()) return false;
    }
  }
  if (text.empty()) return false;
  // '_' consumes one character from the text and one from the pattern, both measured by
  // charLength, so continuation bytes right after '_' in the pattern are consumed with it.
  if (pattern[0] == '_')
    return ModelLikeMatch(text.substr(charLength(text, 0)), pattern.substr(charLength(pattern, 0)));
  // Any other pattern byte must equal the text's byte. Because '%' moves only by whole characters,
  // a literal continuation byte can be reached only at the text's start, as the last wildcard
  // cases expect.
  return pattern[0] == text[0] && ModelLikeMatch(text.substr(1), pattern.substr(1));
}

TEST(UdbLikeMatchTest, AgreesWithTheModelOnRandomTextsAndPatterns) {
  // A fixed seed keeps failures reproducible. Texts of up to 6 bytes and patterns of up to 4 mix
  // ASCII with a lead byte and a continuation byte, so broken sequences appear too, and the
  // exponential model stays cheap at these sizes.
  std::mt19937 rng(77);
  const char textBytes[] = {'a', 'b', '\xC3', '\xA9'};
  const char patternBytes[] = {'a', 'b', '\xC3', '\xA9', '%', '_'};
  for (int i = 0; i < 20000; ++i) {
    std::string text, pattern;
    for (int n = static_cast<int>(rng() % 7); n > 0; --n) text += textBytes[rng() % 4];
    for (int n = static_cast<int>(rng() % 5); n > 0; --n) pattern += patternBytes[rng() % 6];
    SCOPED_TRACE(::testing::PrintToString(text) + " LIKE " + ::testing::PrintToString(pattern));
    // ASSERT stops at the first disagreement, and its trace shows both strings escaped.
    ASSERT_EQ(UdbLikeMatch(text, pattern), ModelLikeMatch(text, pattern));
  }
}

TEST_F(ExprEvaluatorTest, RandomFiltersNeverCrash) {
  const char* vocabulary[] = {
      "Level", "Name", "Other", "JournalDate", "Stamp", "StartTime", "Amount", "Done", "Notes",
      "(", ")", ",", "=", "<>", "<", ">=", "+", "-", "*", "/", "||", "AND", "OR", "NOT",
      "LIKE", "BETWEEN", "IN", "IS NULL", "NOT IN", "NULL", "'a%'", "'12/20/2006'", "''", "1",
      "0", "2.5", "UPPER(", "SUBSTRING(", "FROM", "FOR", "TRIM(", "CAST(", "AS", "CHAR",
      "INTEGER", "DATE", "TIME", "EXTRACT(", "YEAR", "SECOND", "TRUE", "CURRENT_DATE"};
  // The fixed seed draws 4000 filters of 1 to 12 words from the vocabulary; most do not parse and
  // are skipped.
  std::mt19937 random(1220);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
  std::uniform_int_distribution<int> length(1, 12);
  int parsed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += std::string(vocabulary[pick(random)]) + " ";
    SCOPED_TRACE(text);
    try {
      if (!FParser.ParseFilter(text)) continue;
    } catch (const EUdbDatabaseError&) {
      continue;  // a date literal that cannot be read
    }
    ++parsed;
    // Each parsed filter runs over both records in both null modes.
    for (bool nullMode : {false, true}) {
      TUdbRecordRefList candidates, result;
      FProvider.GetCandidateRecords(candidates);
      try {
        // Exceptions from evaluation are tolerated. The result is still checked afterwards,
        // because entries appended before the throw stay in it.
        TExprResultListGenerator::CreateResultList(&FProvider, FParser.Root(), nullMode,
                                                   candidates, result, &FSettings);
      } catch (const std::runtime_error&) {
        // Run-time faults (division by zero, values that do not convert) are
        // reported as exceptions, never as crashes.
      }
      EXPECT_LE(result.size(), candidates.size());
    }
  }
  // At least 100 of the texts must parse, so that evaluation is actually exercised and not only
  // the parser's refusals.
  EXPECT_GT(parsed, 100);
}

}  // namespace
}  // namespace udb
