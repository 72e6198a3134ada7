/*
 * Tests the thesaurus and its dialog. One suite runs against the installed system thesaurus and
 * skips each test when none is available. Other tests parse a tiny index and data pair written to
 * a temporary directory, check the state left by missing files, and check TargetRange on a fixed
 * sentence. The system thesaurus is loaded once per suite and shared by its tests.
 */
#include "app/spelling/Thesaurus.h"
#include "app/spelling/SpellingPaths.h"
#include "app/spelling/ThesaurusDialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// Truncate makes a rewrite of the same path replace the old bytes instead of leaving trailing
// data.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Both text and relation must match; a plain synonym has an empty relation.
bool HasSynonym(const TThesaurusMeaning& meaning, const QString& text, const QString& relation) {
  return meaning.Synonyms.contains(TThesaurusSynonym{text, relation});
}

// One thesaurus for all tests of the fixture: reading its index is the
// slowest step.
class SystemThesaurusTest : public ::testing::Test {
protected:
  // release() hands the thesaurus to the raw static pointer, which TearDownTestSuite deletes after
  // the last test of the suite.
  static void SetUpTestSuite() { FThesaurus = TThesaurus::System().release(); }
  static void TearDownTestSuite() {
    delete FThesaurus;
    FThesaurus = nullptr;
  }
  void SetUp() override {
    if (!FThesaurus->IsAvailable()) GTEST_SKIP() << "no en_US MyThes thesaurus installed";
  }
  static TThesaurus* FThesaurus;
};
TThesaurus* SystemThesaurusTest::FThesaurus = nullptr;

TEST_F(SystemThesaurusTest, FindsSynonymsForHappy) {
  // Changing letter case and adding surrounding spaces must give the same meanings as the bare
  // word.
  for (const char* word : {"happy", "Happy", " happy "}) {
    SCOPED_TRACE(word);
    const QList<TThesaurusMeaning> meanings = FThesaurus->Lookup(word);
    ASSERT_FALSE(meanings.isEmpty());
    const TThesaurusMeaning& first = meanings.first();
    EXPECT_EQ(first.PartOfSpeech, "adj");
    EXPECT_TRUE(HasSynonym(first, "glad", "related term"));
    EXPECT_TRUE(HasSynonym(first, "unhappy", "antonym"));
    bool gladAnywhere = false;
    // "glad" must also appear as the head word (Definition) of some meaning, besides being a
    // synonym of the first meaning.
    for (const TThesaurusMeaning& meaning : meanings) gladAnywhere |= meaning.Definition == "glad";
    EXPECT_TRUE(gladAnywhere);
  }
  EXPECT_TRUE(FThesaurus->Lookup("xyzzyplugh").isEmpty());
  EXPECT_TRUE(FThesaurus->Lookup("").isEmpty());
}

TEST_F(SystemThesaurusTest, DialogListsMeaningsAndOffersTheChosenSynonym) {
  // The constructor already looked the word up and selected the first meaning, so synonyms are
  // listed without further calls.
  TfrmThesaurus dialog(FThesaurus, "happy");
  EXPECT_EQ(dialog.LookedUpWord(), "happy");
  ASSERT_FALSE(dialog.Meanings().isEmpty());
  EXPECT_TRUE(dialog.SynonymTexts().contains("glad"));  // first meaning selected
  // Choosing a synonym puts its bare text, without the relation, into the replacement box.
  dialog.SelectSynonym(dialog.SynonymTexts().indexOf("glad"));
  EXPECT_EQ(dialog.ReplacementText(), "glad");

  // After a failed look-up both lists are empty and the word itself is offered.
  dialog.LookUp("xyzzyplugh");
  EXPECT_TRUE(dialog.Meanings().isEmpty());
  EXPECT_TRUE(dialog.SynonymTexts().isEmpty());
  EXPECT_EQ(dialog.ReplacementText(), "xyzzyplugh");
}

// A tiny ISO 8859-1 thesaurus: parsing and the character-set conversion.
TEST(ThesaurusTest, ParsesMeaningsFromItsOwnCharacterSet) {
  QTemporaryDir temp;
  // The data file starts with its character set, then a "word|count" line followed by that many
  // meaning lines. Each meaning line is "(part of speech)|synonym|...", and a synonym may end with
  // "(relation)". The index's offset 10 is the byte length of "ISO8859-1\n", where the entry line
  // begins.
  const QByteArray data = QByteArray("ISO8859-1\n") +
                          "caf\xe9|2\n"
                          "(noun)|coffee shop (generic term)|bistro|caf\xe9 society (related term)\n"
                          "(noun)|coffeehouse|coffee bar\n";
  const QByteArray index = "ISO8859-1\n1\ncaf\xe9|10\n";
  WriteFile(temp.filePath("th_xx.idx"), index);
  WriteFile(temp.filePath("th_xx.dat"), data);
  TThesaurus thesaurus(temp.filePath("th_xx.idx"), temp.filePath("th_xx.dat"));
  ASSERT_TRUE(thesaurus.IsAvailable());

  // The look-up is given a capitalised UTF-16 word and must still match the lower-case Latin-1
  // entry.
  const QList<TThesaurusMeaning> meanings = thesaurus.Lookup(QString::fromUtf8("Café"));
  ASSERT_EQ(meanings.size(), 2);
  EXPECT_EQ(meanings[0].PartOfSpeech, "noun");
  // The Definition is the first synonym's text with its relation removed.
  EXPECT_EQ(meanings[0].Definition, "coffee shop");
  EXPECT_EQ(meanings[0].DisplayText(), "(noun) coffee shop");
  EXPECT_EQ(meanings[0].Synonyms,
            (QList<TThesaurusSynonym>{{"coffee shop", "generic term"},
                                      {"bistro", ""},
                                      {QString::fromUtf8("café society"), "related term"}}));
  EXPECT_EQ(meanings[0].Synonyms[0].DisplayText(), "coffee shop (generic term)");
  EXPECT_EQ(meanings[1].Definition, "coffeehouse");
  // The euro sign cannot be encoded in ISO 8859-1, and the look-up simply returns no meanings.
  EXPECT_TRUE(thesaurus.Lookup(QString::fromUtf8("caf€")).isEmpty());  // not in the set
}

TEST(ThesaurusTest, MissingFilesLeaveItUnavailableWithAReason) {
  QTemporaryDir temp;
  // Covers empty paths and paths to files that were never created; both must give the same
  // unavailable state.
  for (const auto& [index, data] : {std::pair<QString, QString>{QString(), QString()},
                                    {temp.filePath("th.idx"), temp.filePath("th.dat")}}) {
    TThesaurus thesaurus(index, data);
    EXPECT_FALSE(thesaurus.IsAvailable());
    EXPECT_TRUE(thesaurus.ErrorText().startsWith("The thesaurus is not available"));
    EXPECT_TRUE(thesaurus.Lookup("happy").isEmpty());
  }
}

TEST(ThesaurusTest, TargetIsTheSelectionOrTheWordAtTheCaret) {
  QTextEdit edit;
  edit.setPlainText("a happy dog, ok");
  struct TCase {
    int Anchor;
    int Position;
    QString Expected;  // empty: no target
  };
  // The cases cover a caret inside a word, a caret just after one, a selection kept as it stands
  // with its comma, a caret before a comma, and a caret between a comma and a space, which has no
  // word.
  const TCase cases[] = {{4, 4, "happy"}, {7, 7, "happy"}, {2, 12, "happy dog,"}, {11, 11, "dog"}, {12, 12, ""}};
  for (const TCase& c : cases) {
    // Encodes the case as anchor*100+position, so {2, 12} shows as 212.
    SCOPED_TRACE(c.Anchor * 100 + c.Position);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(c.Anchor);
    cursor.setPosition(c.Position, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    const QTextCursor target = TfrmThesaurus::TargetRange(&edit);
    EXPECT_EQ(target.isNull() ? QString() : target.selectedText(), c.Expected);
  }
}

} // namespace
