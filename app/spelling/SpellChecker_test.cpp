/*
 * Tests TSpellChecker against the installed en_US Hunspell dictionary and against a two-word ISO
 * 8859-1 dictionary written on the fly, and tests SpellingPaths' folder search and user-dictionary
 * placement. Tests that need the system dictionary use SystemSpellCheckerTest, which skips them
 * when none is found and puts the user dictionary in a fresh temporary folder, so no test sees
 * another's learned words. TChangeCounter counts Changed signals to show that only real changes
 * emit. ReadAll and WriteFile read and seed files byte for byte, so the exact file format can be
 * compared.
 */
#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellingPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file shows up as a mismatch in
// the caller's comparison instead of an error here.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the Changed signals of a checker.
struct TChangeCounter {
  // The lambda is tied to Context, not to the counter, which is no QObject. Destroying the counter
  // therefore drops the connection, and a later signal never touches a dead Count.
  explicit TChangeCounter(TSpellChecker& checker) {
    QObject::connect(&checker, &TSpellChecker::Changed, &Context, [this] { ++Count; });
  }
  int count() const { return Count; }
  int Count = 0;
  QObject Context;  // disconnects when the counter goes
};

// ASSERT_TRUE in a void helper returns only from this helper. The calling test goes on, so a
// failed open is reported here and then shows again as mismatches later.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A checker over the system's en_US dictionary with its user dictionary in a
// temporary folder.
class SystemSpellCheckerTest : public ::testing::Test {
protected:
  // The temporary folder must be valid first because UserDictionary() points into it. A machine
  // without an en_US dictionary skips the test instead of failing it.
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    FSystem = SpellingPaths::FindHunspellDictionary(SpellingPaths::DefaultDictionaryFolders());
    if (!FSystem.IsFound()) GTEST_SKIP() << "no en_US Hunspell dictionary installed";
  }
  // Brace initialisation in field order: affix, dictionary, user dictionary. The user dictionary
  // lies in a "user" subfolder that does not exist yet, so learning must create the folder too.
  TSpellCheckerConfig Config() const { return {FSystem.First, FSystem.Second, UserDictionary()}; }
  QString UserDictionary() const { return FTemp.filePath("user/tester_sp.dic"); }

  QTemporaryDir FTemp;
  SpellingPaths::TFilePair FSystem;
};

TEST_F(SystemSpellCheckerTest, ChecksKnownWordsAndSuggestsCorrections) {
  TSpellChecker checker(Config());
  ASSERT_TRUE(checker.IsAvailable()) << checker.ErrorText().toStdString();
  EXPECT_TRUE(checker.ErrorText().isEmpty());
  for (const char* word : {"color", "Color", "don't", "don\u2019t", "running"}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(checker.IsCorrect(QString::fromUtf8(word)));
  }
  for (const char* word : {"colr", "teh", "recieve"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(checker.IsCorrect(word));
  }
  EXPECT_TRUE(checker.Suggestions("colr").contains("color"));
  EXPECT_TRUE(checker.Suggestions("recieve").contains("receive"));
  // A limit of 2 cuts the list to exactly two, which also requires the dictionary to offer at
  // least two suggestions for "colr".
  EXPECT_EQ(checker.Suggestions("colr", 2).size(), 2);
  // The closest edit comes first.
  EXPECT_EQ(checker.Suggestions("leter").value(0), "letter");
  EXPECT_EQ(checker.Suggestions("leter", 1), QStringList{"letter"});
  // A count of zero gives nothing, unlike a negative count, which means all.
  EXPECT_TRUE(checker.Suggestions("colr", 0).isEmpty());
}

// The inner scope destroys the first checker before the file is read and a second checker is
// built, so what the second one knows can have come only through the file.
TEST_F(SystemSpellCheckerTest, LearnedWordsPersistAcrossInstancesThroughTheFile) {
  {
    TSpellChecker checker(Config());
    ASSERT_FALSE(checker.IsCorrect("Quillory"));
    TChangeCounter changed(checker);
    EXPECT_TRUE(checker.Learn("Quillory"));
    EXPECT_TRUE(checker.Learn("zorblax"));
    EXPECT_TRUE(checker.Learn("Quillory"));  // known already: not written twice
    // Three Learn calls give two emissions: the repeated word returns true but is neither written
    // again nor announced.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(checker.IsCorrect("Quillory"));
  }
  // Each word is appended with a trailing "\n", in learning order.
  EXPECT_EQ(ReadAll(UserDictionary()), "Quillory\nzorblax\n");

  TSpellChecker again(Config());
  EXPECT_EQ(again.LearnedWords(), QStringList({"Quillory", "zorblax"}));
  EXPECT_TRUE(again.IsCorrect("Quillory"));
  EXPECT_TRUE(again.IsCorrect("QUILLORY"));  // Hunspell accepts the capitalised forms
  EXPECT_TRUE(again.IsCorrect("zorblax"));
}

// Seeds a hand-edited file. The loader must trim the blanks, accept CRLF, skip the empty line and
// take the last word even though no line break follows it.
TEST_F(SystemSpellCheckerTest, UserDictionaryEditedByHandIsReadAndExtendedCleanly) {
  // WriteFile does not create folders, so the folder is made first.
  QDir().mkpath(QFileInfo(UserDictionary()).absolutePath());
  WriteFile(UserDictionary(), "  frobnitz \r\n\r\nquuxly");  // blanks, CRLF, no final line break
  TSpellChecker checker(Config());
  EXPECT_EQ(checker.LearnedWords(), QStringList({"frobnitz", "quuxly"}));
  EXPECT_TRUE(checker.IsCorrect("quuxly"));
  EXPECT_TRUE(checker.Learn("blorpish"));
  // The existing bytes stay as they were. Because the file did not end with a line break, one is
  // written before the new word, so "quuxly" and "blorpish" stay on separate lines.
  EXPECT_EQ(ReadAll(UserDictionary()), "  frobnitz \r\n\r\nquuxly\nblorpish\n");
}

// Ignored words live only in this checker. The second IgnoreAll is a duplicate and emits nothing,
// no user dictionary file is created, and a fresh checker on the same config rejects the word
// again.
TEST_F(SystemSpellCheckerTest, IgnoreAllLastsForTheCheckerOnly) {
  TSpellChecker checker(Config());
  TChangeCounter changed(checker);
  checker.IgnoreAll("colr");
  checker.IgnoreAll("colr");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(checker.IsIgnored("colr"));
  EXPECT_TRUE(checker.IsCorrect("colr"));
  EXPECT_FALSE(checker.IsCorrect("Colr"));  // exact spelling only
  EXPECT_FALSE(QFile::exists(UserDictionary()));

  TSpellChecker other(Config());
  EXPECT_FALSE(other.IsCorrect("colr"));
}

// Each case sets both rules and then checks one word. "Xyzzyq" shows that only words in capitals
// are skipped; "colr" shows that neither rule excuses a plain misspelling.
TEST_F(SystemSpellCheckerTest, OptionsDecideWhetherCapitalsAndDigitsAreChecked) {
  TSpellChecker checker(Config());
  struct TCase {
    const char* Word;
    bool IgnoreUppercase;
    bool IgnoreWithNumbers;
    bool Correct;
  };
  const TCase cases[] = {
      {"XYZZYQ", true, false, true},   {"XYZZYQ", false, false, false},
      {"Xyzzyq", true, false, false},  {"zzq9", false, true, true},
      {"zzq9", false, false, false},   {"colr", true, true, false},
  };
  TChangeCounter changed(checker);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Word);
    TSpellingOptions options;
    options.IgnoreUppercase = c.IgnoreUppercase;
    options.IgnoreWithNumbers = c.IgnoreWithNumbers;
    checker.SetOptions(options);
    EXPECT_EQ(checker.IsCorrect(c.Word), c.Correct);
  }
  // Whether the first case changes the rules depends on the default options, so only a lower bound
  // is checked.
  EXPECT_GE(changed.count(), 1);
  const int before = changed.count();
  // Flipping LiveChecking alone leaves the ignore rules as they were, so SetOptions must not emit.
  TSpellingOptions sameRules = checker.Options();
  sameRules.LiveChecking = !sameRules.LiveChecking;
  checker.SetOptions(sameRules);
  EXPECT_EQ(changed.count(), before);  // live checking is not a rule of the checker
}

// A regular file stands where the user dictionary's folder should be, so neither the folder nor
// the file can be created.
TEST_F(SystemSpellCheckerTest, UnwritableUserDictionaryReportsButStillAcceptsTheWord) {
  const QString blocker = FTemp.filePath("blocker");
  WriteFile(blocker, "not a folder");
  TSpellCheckerConfig config = Config();
  config.UserDictionaryPath = blocker + "/tester_sp.dic";  // its folder is a file
  TSpellChecker checker(config);
  EXPECT_FALSE(checker.Learn("zorblax"));
  // The error text must name the word that was not saved, and the word stays accepted by this
  // checker anyway.
  EXPECT_TRUE(checker.ErrorText().contains("zorblax"));
  EXPECT_TRUE(checker.IsCorrect("zorblax"));
}

// Covers both empty paths and paths to files that do not exist. Either way the checker is
// unavailable, accepts every word, suggests nothing, refuses to learn and creates no user
// dictionary file.
TEST(SpellCheckerTest, MissingDictionaryLeavesTheCheckerHarmlessAndSaysWhy) {
  QTemporaryDir temp;
  const QString userDictionary = temp.filePath("tester_sp.dic");
  const TSpellCheckerConfig configs[] = {
      {QString(), QString(), userDictionary},
      {temp.filePath("none.aff"), temp.filePath("none.dic"), userDictionary},
  };
  for (const TSpellCheckerConfig& config : configs) {
    SCOPED_TRACE(config.AffixPath.toStdString());
    TSpellChecker checker(config);
    EXPECT_FALSE(checker.IsAvailable());
    EXPECT_TRUE(checker.ErrorText().startsWith("Spell checking is not available"));
    EXPECT_TRUE(checker.IsCorrect("colr"));
    EXPECT_TRUE(checker.Suggestions("colr").isEmpty());
    EXPECT_FALSE(checker.Learn("colr"));
    EXPECT_FALSE(QFile::exists(userDictionary));
  }
}

// A two-word dictionary in ISO 8859-1: words reach Hunspell in its own set.
TEST(SpellCheckerTest, ConvertsWordsToTheDictionarysCharacterSet) {
  QTemporaryDir temp;
  const QString aff = temp.filePath("xx_XX.aff");
  const QString dic = temp.filePath("xx_XX.dic");
  // The SET line tells Hunspell to read the .dic bytes in ISO 8859-1. The .dic gives its word
  // count, 2, on the first line.
  WriteFile(aff, "SET ISO8859-1\nTRY esianrtolcdugmfphbyvkw\n");
  WriteFile(dic, QByteArray("2\ncaf\xe9\nna\xefve\n"));
  TSpellChecker checker({aff, dic, temp.filePath("tester_sp.dic")});
  ASSERT_TRUE(checker.IsAvailable());
  EXPECT_TRUE(checker.IsCorrect(QString::fromUtf8("café")));
  EXPECT_TRUE(checker.IsCorrect(QString::fromUtf8("naïve")));
  // The unaccented form is rejected, yet its suggestion comes back as "café", converted from the
  // dictionary's set to QString.
  EXPECT_FALSE(checker.IsCorrect("cafe"));
  EXPECT_FALSE(checker.IsCorrect(QString::fromUtf8("caf€")));  // not expressible in Latin-1
  EXPECT_TRUE(checker.Suggestions("cafe").contains(QString::fromUtf8("café")));
  // The learned word is accepted through the dictionary's set, while the file stores it as UTF-8,
  // as the last comparison checks byte for byte.
  EXPECT_TRUE(checker.Learn(QString::fromUtf8("crème")));
  EXPECT_TRUE(checker.IsCorrect(QString::fromUtf8("crème")));
  EXPECT_EQ(ReadAll(temp.filePath("tester_sp.dic")), QString::fromUtf8("crème\n").toUtf8());  // file is UTF-8
}

// "missing" does not exist and "a" lacks a .dic, so the first complete dictionary pair is in "b".
// For the thesaurus, the _v2 pair in "c" is chosen over the plain pair in "a", although "a" comes
// first.
TEST(SpellingPathsTest, FindsTheFirstFolderHoldingBothFiles) {
  QTemporaryDir temp;
  for (const char* folder : {"a", "b", "c"}) QDir(temp.path()).mkpath(folder);
  WriteFile(temp.filePath("a/en_US.aff"), "");  // no .dic beside it
  WriteFile(temp.filePath("b/en_US.aff"), "");
  WriteFile(temp.filePath("b/en_US.dic"), "");
  WriteFile(temp.filePath("c/en_US.aff"), "");
  WriteFile(temp.filePath("c/en_US.dic"), "");
  WriteFile(temp.filePath("a/th_en_US.idx"), "");
  WriteFile(temp.filePath("a/th_en_US.dat"), "");
  WriteFile(temp.filePath("c/th_en_US_v2.idx"), "");
  WriteFile(temp.filePath("c/th_en_US_v2.dat"), "");
  const QStringList folders{temp.filePath("missing"), temp.filePath("a"), temp.filePath("b"), temp.filePath("c")};

  const SpellingPaths::TFilePair dictionary = SpellingPaths::FindHunspellDictionary(folders);
  EXPECT_EQ(dictionary.First, temp.filePath("b/en_US.aff"));
  EXPECT_EQ(dictionary.Second, temp.filePath("b/en_US.dic"));
  const SpellingPaths::TFilePair thesaurus = SpellingPaths::FindThesaurus(folders);  // v2 wins
  EXPECT_EQ(thesaurus.First, temp.filePath("c/th_en_US_v2.idx"));
  EXPECT_EQ(thesaurus.Second, temp.filePath("c/th_en_US_v2.dat"));
  // Asking for another language finds nothing in these folders.
  EXPECT_FALSE(SpellingPaths::FindHunspellDictionary(folders, "de_DE").IsFound());
}

// The user dictionary goes to the program's "Dictionaries" subfolder only when that folder exists
// and is writable, and otherwise to the data folder. Results end in "/", and a program path that
// already ends in "/" gives the same folder.
TEST(SpellingPathsTest, UserDictionaryGoesNextToTheProgramOnlyWhenThatFolderIsWritable) {
  QTemporaryDir temp;
  const QString program = temp.filePath("program");
  const QString data = temp.filePath("data");
  QDir().mkpath(program);
  EXPECT_EQ(SpellingPaths::UserDictionaryFolderFor(program, data), data + "/");
  QDir().mkpath(program + "/Dictionaries");
  EXPECT_EQ(SpellingPaths::UserDictionaryFolderFor(program + "/", data), program + "/Dictionaries/");
  // Making the folder read-only must send the dictionary back to the data folder. The check runs
  // only if the permission really took effect, and write access is restored afterwards.
  QFile::setPermissions(program + "/Dictionaries", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (!QFileInfo(program + "/Dictionaries").isWritable()) {  // root writes anywhere
    EXPECT_EQ(SpellingPaths::UserDictionaryFolderFor(program, data), data + "/");
  }
  QFile::setPermissions(program + "/Dictionaries", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The default file name is the user's file name followed by "_sp.dic", and that name must hold
  // no '/', so it cannot add a folder level to the path.
  EXPECT_TRUE(SpellingPaths::DefaultUserDictionaryPath().endsWith(SpellingPaths::UserNameForFiles() + "_sp.dic"));
  EXPECT_FALSE(SpellingPaths::UserNameForFiles().contains('/'));
}

} // namespace
