// libFuzzer target: the filter language end to end.
//
// The input is a filter text. It is parsed against a fixed table of fields of
// the common types, once case-sensitive with partial comparison and once
// case-insensitive without it, and every parsed expression is evaluated
// against a few records held in memory, with the null mode off and on, both
// node by node (Evaluate) and as a result list (CreateResultList).
// Refusals by the engine are expected (FuzzSupport.h); crashes, undefined
// behaviour, leaks and hangs are the faults looked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "base/Variant.h"
#include "fuzz/FuzzSupport.h"
#include "udb/common/udbCollation.h"
#include "udb/filter/udbExprDataProvider.h"
#include "udb/filter/udbExprEvaluator.h"
#include "udb/filter/udbExprParser.h"

namespace {

using base::TVariant;

enum TFieldNo {
  fName, fLevel, fSmall, fCount, fAmount, fPrice, fJournalDate, fStartTime, fStamp, fDone,
  fNotes, fID, fFieldCount
};

udb::TInternalFields MakeFields() {
  udb::TInternalFields fields;
  fields.Add("Name", udb::ftString, 11);
  fields.Add("Level", udb::ftInteger);
  fields.Add("Small", udb::ftSmallint);
  fields.Add("Count", udb::ftWord);
  fields.Add("Amount", udb::ftFloat);
  fields.Add("Price", udb::ftCurrency);
  fields.Add("JournalDate", udb::ftDate);
  fields.Add("StartTime", udb::ftTime);
  fields.Add("Stamp", udb::ftDateTime);
  fields.Add("Done", udb::ftBoolean);
  fields.Add("Notes", udb::ftMemo);
  fields.Add("ID", udb::ftAutoInc);
  return fields;
}

// Records in memory; addresses are 1-based positions.
class TFuzzProvider : public udb::TUdbExprDataProvider {
public:
  TFuzzProvider() : FFields(MakeFields()) {
    CompareFunc = udb::UdbCompareASCII;
    // 1: every field set to an ordinary value.
    std::vector<TVariant>& a = Add();
    a[fName] = TVariant("abc");
    a[fLevel] = TVariant(5);
    a[fSmall] = TVariant(-3);
    a[fCount] = TVariant(7);
    a[fAmount] = TVariant(2.5);
    a[fPrice] = TVariant(19.99);
    a[fJournalDate] = TVariant::FromDateTime(base::EncodeDate(2006, 12, 20));
    a[fStartTime] = TVariant::FromDateTime(base::EncodeTime(10, 20, 30, 250));
    a[fStamp] = TVariant::FromDateTime(base::EncodeDate(2006, 12, 20) +
                                       base::EncodeTime(15, 30, 0, 0));
    a[fDone] = TVariant(true);
    a[fNotes] = TVariant("memo text");
    a[fID] = TVariant(1);
    // 2: every field null.
    Add();
    // 3: edge values: empty and non-ASCII text, zero, extremes, day 0.
    std::vector<TVariant>& c = Add();
    c[fName] = TVariant("\xC3\xA9t\xC3\xA9 %_");
    c[fLevel] = TVariant(-2147483647 - 1);
    c[fSmall] = TVariant(0);
    c[fCount] = TVariant(65535);
    c[fAmount] = TVariant(-1e300);
    c[fPrice] = TVariant(0.0);
    c[fJournalDate] = TVariant::FromDateTime(0.0);
    c[fStartTime] = TVariant::FromDateTime(0.999988);
    c[fStamp] = TVariant::FromDateTime(-693593.0);
    c[fDone] = TVariant(false);
    c[fNotes] = TVariant("");
    c[fID] = TVariant(2147483647);
  }

  const udb::TInternalFields& Fields() const override { return FFields; }
  TVariant GetFieldValue(int fieldIndex) override {
    return FRecords.at(FCurrent).at(static_cast<std::size_t>(fieldIndex));
  }
  void GetCandidateRecords(udb::TUdbRecordRefList& list) override {
    for (std::size_t i = 0; i < FRecords.size(); ++i)
      list.push_back({static_cast<udb::TUdbAddress>(i + 1), static_cast<std::int32_t>(i)});
  }
  bool LoadRecord(udb::TUdbAddress address) override {
    if (address < 1 || address > static_cast<udb::TUdbAddress>(FRecords.size())) return false;
    FCurrent = static_cast<std::size_t>(address - 1);
    return true;
  }
  int RecordCount() const { return static_cast<int>(FRecords.size()); }

private:
  std::vector<TVariant>& Add() {
    FRecords.emplace_back(static_cast<std::size_t>(fFieldCount));
    return FRecords.back();
  }

  udb::TInternalFields FFields;
  std::vector<std::vector<TVariant>> FRecords;
  std::size_t FCurrent = 0;
};

void EvaluateEverywhere(TFuzzProvider& provider, const udb::TUdbExprNode* root,
                        const base::TFormatSettings& settings) {
  for (bool nullMode : {false, true}) {
    quillory_fuzz::RunGuarded([&] {
      udb::TExprEvaluator evaluator(&provider, root, nullMode, &settings);
      for (int r = 1; r <= provider.RecordCount(); ++r) {
        provider.LoadRecord(r);
        quillory_fuzz::RunGuarded([&] {
          evaluator.ResetRecordState();
          (void)evaluator.Evaluate(root);
        });
        quillory_fuzz::RunGuarded([&] { (void)evaluator.EvaluateCondition(); });
      }
    });
    quillory_fuzz::RunGuarded([&] {
      udb::TUdbRecordRefList candidates, result;
      provider.GetCandidateRecords(candidates);
      candidates.push_back({99, 99});  // a candidate that cannot be loaded
      udb::TExprResultListGenerator::CreateResultList(&provider, root, nullMode, candidates,
                                                      result, &settings);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzProvider provider;
  static const base::TFormatSettings settings = base::UsEnglishFormatSettings();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (bool caseInsensitive : {false, true}) {
    udb::TUdbExprParser parser;
    parser.SetTables({{"Journal", "J", &provider.Fields()}});
    parser.SetFormatSettings(&settings);
    parser.SetCaseInsensitive(caseInsensitive);
    parser.SetPartialCompare(!caseInsensitive);
    provider.CaseInsensitive = caseInsensitive;
    provider.NoPartialCompare = caseInsensitive;
    bool parsed = false;
    quillory_fuzz::RunGuarded([&] { parsed = parser.ParseFilter(text); });
    if (!parsed || parser.Root() == nullptr) continue;
    EvaluateEverywhere(provider, parser.Root(), settings);
    // A copy of the tree must evaluate the same way as the original.
    udb::TUdbExpr copy;
    copy.SetRoot(copy.CloneTree(parser.Root()));
    EvaluateEverywhere(provider, copy.Root(), settings);
  }

  // The same text as a whole statement: its sections, and the WHERE and
  // HAVING sections parsed with parameters and strict EXTRACT allowed.
  quillory_fuzz::RunGuarded([&] {
    udb::TUdbPreParser pre;
    pre.PreParse(text, false);
    for (udb::TSqlSection section : {udb::secWhere, udb::secHaving}) {
      if (!pre.HasSection(section)) continue;
      udb::TUdbExprParser parser;
      parser.SetTables({{"Journal", "", &provider.Fields()}});
      parser.SetFormatSettings(&settings);
      quillory_fuzz::RunGuarded([&] {
        (void)parser.Parse(udb::poAllowArithmetic | udb::poAllowParameters | udb::poStrictExtract,
                           pre.GetSection(section));
      });
    }
  });
  return 0;
}
