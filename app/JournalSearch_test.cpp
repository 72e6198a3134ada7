// The journal's full-text index: folding, queries, maintenance through the
// entry saves of TdmUser, rebuilding, and a journal of an earlier build.
#include "app/JournalSearch.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTextDocument>

#include <set>

#include "app/JournalTestSupport.h"
#include "app/dUser.h"
#include "app/richtext/RtfWriter.h"
#include "schema/JournalSchema.h"
#include "udb/database/udbCatalog.h"
#include "udb/database/udbCreateDatabase.h"
#include "udb/database/udbDatabase.h"
#include "udb/table/udbTableDef.h"
#include "udb/tables/udbDataSet.h"

namespace {

using testsupport::TJournalFixture;

std::string Rtf(const QString& text) {
  QTextDocument document;
  document.setPlainText(text);
  return TRtfWriter::Write(document).toStdString();
}

TEST(JournalSearchFoldTest, CaseAccentsAndCompatibilityFormsFold) {
  const struct {
    const char* Word;
    const char* Folded;
  } cases[] = {
      {"Café", "cafe"},  {"CAFÉ", "cafe"},     {"ÉTÉ", "ete"},       {"été", "ete"},
      {"Ñandú", "nandu"}, {"ﬁne", "fine"},     {"Ｆｕｌｌ", "full"}, {"Zürich", "zurich"},
      {"ΚΑΛΗΜΈΡΑ", "καλημερα"}, {"2024", "2024"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JournalSearch::Fold(QString::fromUtf8(c.Word)), QString::fromUtf8(c.Folded)) << c.Word;
}

TEST(JournalSearchFoldTest, WordsAreLettersDigitsAndMarksWithTheirPlaces) {
  const QString text = QString::fromUtf8("Met Anna at the café, 10am; re-read \"Les Misérables\".");
  QStringList words;
  for (const auto& span : JournalSearch::WordSpans(text)) {
    words << span.Folded;
    EXPECT_EQ(JournalSearch::Fold(text.mid(span.Start, span.Length)), span.Folded);
  }
  EXPECT_EQ(words, (QStringList{"met", "anna", "at", "the", "cafe", "10am", "re", "read", "les", "miserables"}));
}

TEST(JournalSearchFoldTest, OverlongWordsAreCutOnAWholeCharacter) {
  const QString word = QString(40, QChar(0x00E9)) + QString(40, QLatin1Char('x'));  // é folds to e
  EXPECT_LE(JournalSearch::Fold(word).toUtf8().size(), schema::SearchWordSize);
  const QString greek = QString(50, QChar(0x03B1));  // two bytes each
  const QString folded = JournalSearch::Fold(greek);
  EXPECT_EQ(folded, QString(30, QChar(0x03B1)));
}

// Plain ASCII words take a shorter path than the normalizations; both must
// give the same folded form.
TEST(JournalSearchFoldTest, AsciiWordsFoldAsTheGeneralPathFoldsThem) {
  const QString sixty(60, QLatin1Char('Q'));
  const struct {
    QString Word;
    QString Folded;
  } cases[] = {
      {"HeLLo", "hello"},
      {"walk", "walk"},
      {"2024AD", "2024ad"},
      {"re-READ", "re-read"},
      {"Z", "z"},
      {"@[`{", "@[`{"},  // neighbours of A-Z, a-z
      {sixty, sixty.toLower()},
      {sixty + "QQQ", sixty.toLower()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JournalSearch::Fold(c.Word), c.Folded) << c.Word.toStdString();
    // The same word with one accented letter goes through the general path.
    EXPECT_EQ(JournalSearch::Fold(c.Word + QString::fromUtf8("É")),
              JournalSearch::Fold(c.Word + "E").left(60))
        << c.Word.toStdString();
  }
}

TEST(JournalSearchQueryTest, TheLastWordIsAPrefixWhileItIsTyped) {
  const struct {
    const char* Text;
    QStringList Words;
    bool Prefix;
  } cases[] = {
      {"caf", {"caf"}, true},
      {"cafe ", {"cafe"}, false},
      {"Paris CAF", {"paris", "caf"}, true},
      {"  ", {}, false},
      {"rain rain", {"rain"}, true},
      {"rain, walk.", {"rain", "walk"}, false},
  };
  for (const auto& c : cases) {
    const JournalSearch::TQuery q = JournalSearch::ParseQuery(QString::fromUtf8(c.Text));
    EXPECT_EQ(q.Words, c.Words) << c.Text;
    EXPECT_EQ(q.LastIsPrefix, c.Prefix) << c.Text;
  }
}

TEST(JournalSearchQueryTest, ContextCentresOnTheFirstMatchAndMarksEveryMatch) {
  QString text;
  for (int i = 0; i < 30; ++i) text += QStringLiteral("filler%1 ").arg(i);
  text += QString::fromUtf8("we drank Café au lait\nat the cafeteria");
  const auto q = JournalSearch::ParseQuery(QStringLiteral("cafe"));
  const JournalSearch::TContext c = JournalSearch::ContextOf(text, q, 70);
  EXPECT_EQ(text.mid(c.MatchStart, c.MatchLength), QString::fromUtf8("Café"));
  ASSERT_EQ(c.Highlights.size(), 2);  // "Café" and "cafeteria"
  EXPECT_EQ(c.Line.mid(c.Highlights[0].first, c.Highlights[0].second), QString::fromUtf8("Café"));
  EXPECT_EQ(c.Line.mid(c.Highlights[1].first, c.Highlights[1].second), QStringLiteral("cafeteria"));
  EXPECT_TRUE(c.Line.startsWith(QChar(0x2026)));
  EXPECT_FALSE(c.Line.contains(QLatin1Char('\n')));
}

// A journal open without a workspace; entries saved as the program saves
// them (through the journals table of TdmUser and its hooks).
class JournalSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(F.OpenNewJournal().isEmpty());
    User().UserResourceId = QStringLiteral("RES-1");
    ASSERT_NE(User().SearchIndex(), nullptr);
  }

  TdmUser& User() { return *F.User; }
  TJournalSearchIndex& Index() { return *User().SearchIndex(); }

  void Save(const QDate& date, const QString& text) {
    User().SetCurrentDate(date);
    udb::TUdbTable& journals = User().tblJournals;
    if (journals.IsEmpty())
      journals.Append();
    else
      journals.Edit();
    journals.FieldByName("Text")->SetAsString(Rtf(text));
    journals.Post();
  }

  QList<QDate> Find(const char* query) { return Index().FindDates(QString::fromUtf8(query)); }

  // Empties both index tables through a table of their own, as a file whose
  // index was lost would be.
  void DropIndexRecords() {
    for (const char* name : {"search_words", "search_entries"}) {
      udb::TUdbTable table;
      table.SetDataBase(&F.Main->dbMain);
      table.SetTableName(name);
      table.Open();
      table.First();
      while (!table.IsEmpty()) table.Delete();
      table.Close();
    }
  }

  TJournalFixture F;
  const QDate D1{2024, 7, 1}, D2{2024, 7, 2}, D3{2024, 8, 15};
};

TEST_F(JournalSearchTest, SavedEntriesAreFoundIgnoringCaseAndAccents) {
  Save(D1, QString::fromUtf8("Coffee at the Café de Flore with Marie."));
  Save(D2, QString::fromUtf8("L'ÉTÉ arrive. Long walk by the river."));
  Save(D3, QString::fromUtf8("Rain all day; read by the cafe window, then a walk."));

  const struct {
    const char* Query;
    QList<QDate> Dates;
  } cases[] = {
      {"cafe", {D3, D1}},          // newest first; "Café" and "cafe"
      {"CAFÉ ", {D3, D1}},
      {"été", {D2}},
      {"ete ", {D2}},
      {"walk river", {D2}},        // every word must match
      {"walk cafe", {D3}},
      {"walk marie", {}},
      {"wal", {D3, D2}},           // the last word as a prefix
      {"wal ", {}},                // ... not once a space follows it
      {"caf walk", {}},            // only the last word is a prefix
      {"walk caf", {D3}},
      {"  ", {}},
      {"zebra", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.Query), c.Dates) << c.Query;
  EXPECT_EQ(Index().StaleCount(), 0);
}

TEST_F(JournalSearchTest, ChangedEmptiedAndDeletedEntriesLeaveTheResults) {
  Save(D1, QStringLiteral("Breakfast with Tom, planning the garden."));
  Save(D2, QStringLiteral("Garden centre: tomatoes and basil."));
  EXPECT_EQ(Find("garden"), (QList<QDate>{D2, D1}));

  Save(D1, QStringLiteral("Breakfast with Tom, planning the trip."));
  EXPECT_EQ(Find("garden"), (QList<QDate>{D2}));
  EXPECT_EQ(Find("trip"), (QList<QDate>{D1}));
  EXPECT_EQ(Find("breakfast"), (QList<QDate>{D1}));

  // An emptied entry (the program keeps its record) matches nothing.
  Save(D2, QString());
  EXPECT_EQ(Find("garden"), QList<QDate>{});
  EXPECT_EQ(Find("basil"), QList<QDate>{});

  // A deleted entry (as quillory-cli removes one) goes too.
  User().SetCurrentDate(D1);
  User().tblJournals.Delete();
  EXPECT_EQ(Find("trip"), QList<QDate>{});
  EXPECT_EQ(Index().StaleCount(), 0);
}

TEST_F(JournalSearchTest, ALostIndexIsRebuiltWithTheSameAnswers) {
  QStringList texts = {QString::fromUtf8("Dîner chez Hélène, crème brûlée"), QStringLiteral("Helene called about dinner"),
                       QStringLiteral("Long run, 12 km, knees fine"), QStringLiteral("Dinner alone; crème fraîche")};
  for (int i = 0; i < texts.size(); ++i) Save(D1.addDays(i), texts[i]);
  const char* queries[] = {"helene", "creme", "dinner", "din", "creme bru", "12", "kne", "fraiche dinner"};
  std::vector<QList<QDate>> before;
  for (const char* q : queries) before.push_back(Find(q));

  DropIndexRecords();
  EXPECT_EQ(Index().StaleCount(), texts.size());
  EXPECT_EQ(Find("helene"), QList<QDate>{});
  Index().Refresh();
  EXPECT_EQ(Index().StaleCount(), 0);
  for (std::size_t i = 0; i < std::size(queries); ++i) EXPECT_EQ(Find(queries[i]), before[i]) << queries[i];

  // A full rebuild of a current index changes no answer either.
  int reports = 0, last = -1;
  Index().Rebuild([&](int done, int total) {
    ++reports;
    EXPECT_LE(done, total);
    EXPECT_GE(done, last);
    last = done;
  });
  for (std::size_t i = 0; i < std::size(queries); ++i) EXPECT_EQ(Find(queries[i]), before[i]) << queries[i];
  EXPECT_GE(reports, 1);
}

TEST_F(JournalSearchTest, EntriesWrittenAroundTheIndexAreFoundStaleAndIndexed) {
  Save(D1, QStringLiteral("Original words here"));
  // Another build (without the index) rewrites the entry and adds one.
  {
    udb::TUdbTable journals;
    journals.SetDataBase(&F.Main->dbMain);
    journals.SetTableName("journals");
    journals.Open();
    journals.First();
    journals.Edit();
    journals.FieldByName("Text")->SetAsString(Rtf(QStringLiteral("Replaced sentence entirely")));
    journals.FieldByName("Version")->SetAsDateTime(journals.FieldByName("Version")->AsDateTime() + 1.0 / 86400);
    journals.Post();
    journals.Append();
    journals.FieldByName("Id")->SetAsString("OTHER-BUILD-ENTRY");
    journals.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(D3));
    journals.FieldByName("Version")->SetAsDateTime(45000.5);
    journals.FieldByName("Text")->SetAsString(Rtf(QStringLiteral("Written elsewhere")));
    journals.Post();
    journals.Close();
  }
  EXPECT_EQ(Index().StaleCount(), 2);
  Index().Refresh();
  EXPECT_EQ(Index().StaleCount(), 0);
  EXPECT_EQ(Find("original"), QList<QDate>{});
  EXPECT_EQ(Find("replaced"), QList<QDate>{D1});
  EXPECT_EQ(Find("elsewhere"), QList<QDate>{D3});
}

TEST_F(JournalSearchTest, EnsureCurrentRefreshesOnceAndAgainAfterAFailedUpdate) {
  Save(D1, QStringLiteral("alpha"));
  Index().EnsureCurrent();
  // Rewritten behind the index's back, as when an index update failed.
  {
    udb::TUdbTable journals;
    journals.SetDataBase(&F.Main->dbMain);
    journals.SetTableName("journals");
    journals.Open();
    journals.First();
    journals.Edit();
    journals.FieldByName("Text")->SetAsString(Rtf(QStringLiteral("beta")));
    journals.FieldByName("Version")->SetAsDateTime(journals.FieldByName("Version")->AsDateTime() + 1.0 / 86400);
    journals.Post();
    journals.Close();
  }
  Index().EnsureCurrent();  // once is enough while nothing failed
  EXPECT_EQ(Find("beta"), QList<QDate>{});
  Index().MarkStale();
  Index().EnsureCurrent();
  EXPECT_EQ(Find("beta"), QList<QDate>{D1});
  EXPECT_EQ(Find("alpha"), QList<QDate>{});
  EXPECT_FALSE(Index().MarkedStale());
}

// The index against a scan of every text, over random entries and queries.
TEST_F(JournalSearchTest, AnswersAgreeWithAScanOfEveryEntry) {
  const QStringList vocabulary = {QString::fromUtf8("café"), "cafeteria", "Rain", "rainbow", QString::fromUtf8("ÉTÉ"),
                                  "ete", "walk", "walked", "river", "Rive", "garden", "gardener", "tea", "team"};
  QRandomGenerator random(1234);
  std::map<QDate, QString> texts;
  for (int i = 0; i < 40; ++i) {
    QStringList words;
    const int n = 1 + random.bounded(6);
    for (int k = 0; k < n; ++k) words << vocabulary[random.bounded(vocabulary.size())];
    const QDate date = D1.addDays(random.bounded(20));
    Save(date, words.join(QLatin1Char(' ')));
    texts[date] = words.join(QLatin1Char(' '));
  }
  for (int i = 0; i < 60; ++i) {
    QString query;
    const int n = 1 + random.bounded(3);
    for (int k = 0; k < n; ++k) {
      QString w = vocabulary[random.bounded(vocabulary.size())];
      if (k == n - 1 && random.bounded(2)) w = w.left(1 + random.bounded(w.size()));
      query += (k ? QStringLiteral(" ") : QString()) + w;
    }
    if (random.bounded(3) == 0) query += QLatin1Char(' ');
    const JournalSearch::TQuery parsed = JournalSearch::ParseQuery(query);
    QList<QDate> expected;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      const QStringList words = JournalSearch::DistinctWords(it->second);
      bool all = true;
      for (int k = 0; k < parsed.Words.size() && all; ++k) {
        JournalSearch::TQuery one;
        one.Words = {parsed.Words[k]};
        one.LastIsPrefix = parsed.LastIsPrefix && k == parsed.Words.size() - 1;
        all = std::any_of(words.begin(), words.end(), [&](const QString& w) { return one.Matches(w); });
      }
      if (all) expected << it->first;
    }
    EXPECT_EQ(Index().FindDates(query), expected) << query.toStdString();
  }
}

TEST_F(JournalSearchTest, HitsCarryALineOfContextFromTheEntry) {
  Save(D1, QString::fromUtf8("Morning.\nWe met at the Café Central and talked for hours."));
  const QList<TJournalSearchHit> hits = Index().Search(QStringLiteral("cafe cent"));
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].Date, D1);
  const auto& c = hits[0].Context;
  ASSERT_EQ(c.Highlights.size(), 2);
  EXPECT_EQ(c.Line.mid(c.Highlights[0].first, c.Highlights[0].second), QString::fromUtf8("Café"));
  EXPECT_EQ(c.Line.mid(c.Highlights[1].first, c.Highlights[1].second), QStringLiteral("Central"));
}

// A second connection to the journal file, as another running copy of the
// program has.
class TOtherConnection {
public:
  TOtherConnection(const QString& path, const QString& key) {
    Db.SetDataBaseName(path.toStdString());
    const std::string k = key.toStdString();
    Db.BeforeLogin = [k](udb::TUdbDataBase&, std::string&, std::string&, std::string& out) {
      out = k;
    };
    Db.Open();
    Index = std::make_unique<TJournalSearchIndex>(Db);
  }
  ~TOtherConnection() {
    Index.reset();
    Db.Close();
  }
  udb::TUdbDataBase Db;
  std::unique_ptr<TJournalSearchIndex> Index;
};

// Saves and removals through two connections and through index objects
// made again (a journal opened again), against a model of the texts: every
// answer, and the context of every hit, is the one a scan of the texts
// gives. Days span several blocks of the index, texts hold line breaks,
// digits and the characters the index's records use between their parts.
TEST_F(JournalSearchTest, TwoConnectionsSavingAndRemovingAgreeWithAModel) {
  TOtherConnection other(QString::fromStdString(F.Main->dbMain.FileName()), F.Main->MasterKey());
  std::unique_ptr<TJournalSearchIndex> mine = std::make_unique<TJournalSearchIndex>(F.Main->dbMain);
  const QStringList vocabulary = {QString::fromUtf8("café"),
                                  "Cafeteria",
                                  "rain",
                                  "RAINBOW",
                                  QString::fromUtf8("été"),
                                  "walk",
                                  "walked",
                                  "12",
                                  "3",
                                  "river",
                                  QString::fromUtf8("naïve"),
                                  "tea",
                                  "\n",
                                  "\n1 2 3 4\n",
                                  QString(QChar(0x1e)),
                                  "\t"};
  QRandomGenerator random(99);
  std::map<int, QString> model;  // day count -> text
  const int firstDay = static_cast<int>(ToDayCount(D1)) - 5;
  auto check = [&](TJournalSearchIndex& index, const char* step, int round) {
    for (int i = 0; i < 6; ++i) {
      QString query = vocabulary[random.bounded(6)];
      if (random.bounded(2)) query = query.left(1 + random.bounded(query.size()));
      if (random.bounded(3) == 0) query = QStringLiteral("walk ") + query;
      const JournalSearch::TQuery parsed = JournalSearch::ParseQuery(query);
      QList<QDate> expected;
      QStringList contexts;
      for (auto it = model.rbegin(); it != model.rend(); ++it) {
        const QStringList words = JournalSearch::DistinctWords(it->second);
        bool all = !parsed.Empty();
        for (int k = 0; k < parsed.Words.size() && all; ++k) {
          JournalSearch::TQuery one;
          one.Words = {parsed.Words[k]};
          one.LastIsPrefix = parsed.LastIsPrefix && k == parsed.Words.size() - 1;
          all = std::any_of(words.begin(), words.end(),
                            [&](const QString& w) { return one.Matches(w); });
        }
        if (!all) continue;
        expected << FromDayCount(it->first);
        contexts << JournalSearch::ContextOf(it->second, parsed).Line;
      }
      ASSERT_EQ(index.FindDates(query), expected)
          << step << " round " << round << " query " << query.toStdString();
      const QList<TJournalSearchHit> hits = index.Search(query);
      ASSERT_EQ(hits.size(), contexts.size()) << step << " round " << round;
      for (int k = 0; k < hits.size(); ++k)
        EXPECT_EQ(hits[k].Context.Line, contexts[k]) << step << " round " << round;
    }
  };
  for (int round = 0; round < 200; ++round) {
    TJournalSearchIndex& writer = random.bounded(2) ? *other.Index : *mine;
    const int day = firstDay + random.bounded(40);
    const int action = random.bounded(10);
    if (action < 6) {
      QString text;
      const int n = random.bounded(7);  // 0: an emptied entry
      for (int k = 0; k < n; ++k)
        text += vocabulary[random.bounded(vocabulary.size())] + QLatin1Char(' ');
      writer.IndexEntry(FromDayCount(day), text, 45000 + round);
      model[day] = text;
    } else if (action < 9) {
      writer.RemoveEntry(FromDayCount(day));
      model.erase(day);
    } else {
      mine = std::make_unique<TJournalSearchIndex>(F.Main->dbMain);  // the journal opened again
    }
    // Not after every step: a connection must also follow changes it did
    // not read before its own next save.
    if (random.bounded(3) == 0) check(*mine, "mine", round);
    if (random.bounded(3) == 0) check(*other.Index, "other", round);
  }
  check(*mine, "mine", -1);
  check(*other.Index, "other", -1);
}

// A journal closed and opened again: the index is read back from the file
// with the same answers, nothing stale, and saves go on from there.
TEST_F(JournalSearchTest, AJournalOpenedAgainAnswersTheSame) {
  Save(D1, QString::fromUtf8("Zürich by train"));
  Save(D2, QStringLiteral("Train to Basel"));
  Save(D3, QStringLiteral("Home again"));
  const QString path = QString::fromStdString(F.Main->dbMain.FileName());
  F.Main->CloseJournal();
  ASSERT_TRUE(F.Main->OpenJournal(path));
  EXPECT_EQ(Index().StaleCount(), 0);
  EXPECT_EQ(Find("train"), (QList<QDate>{D2, D1}));
  EXPECT_EQ(Find("zurich"), QList<QDate>{D1});
  EXPECT_EQ(Find("ba"), QList<QDate>{D2});
  Save(D2, QStringLiteral("Stayed home"));
  EXPECT_EQ(Find("train"), QList<QDate>{D1});
  EXPECT_EQ(Find("home"), (QList<QDate>{D3, D2}));
}

// An index made by the first format (a record per word, a record per day
// with its words) is taken for stale and built again, with no answer lost
// and no word of the old records left.
TEST_F(JournalSearchTest, AnIndexOfTheFirstFormatIsBuiltAgain) {
  Save(D1, QStringLiteral("Apples and pears"));
  Save(D2, QString::fromUtf8("Pears, Crème brûlée"));
  Save(D3, QStringLiteral("nothing else"));
  DropIndexRecords();
  {
    udb::TUdbTable words, entries, journals;
    for (auto [table, name] : {std::pair{&words, "search_words"},
                               {&entries, "search_entries"},
                               {&journals, "journals"}}) {
      table->SetDataBase(&F.Main->dbMain);
      table->SetTableName(name);
      table->Open();
    }
    for (journals.First(); !journals.Eof(); journals.Next()) {
      entries.Append();
      entries.FieldByName("JournalDate")
          ->SetAsDateTime(journals.FieldByName("JournalDate")->AsDateTime());
      entries.FieldByName("EntryVersion")
          ->SetAsDateTime(journals.FieldByName("Version")->AsDateTime());
      entries.FieldByName("IndexFormat")->SetAsInteger(1);
      entries.FieldByName("Words")->SetAsString("stale\nwords");
      entries.Post();
    }
    words.Append();
    words.FieldByName("Word")->SetAsString("stale");
    words.FieldByName("Dates")->SetAsString(std::to_string(ToDayCount(D1)) + " 1");
    words.Post();
  }
  TJournalSearchIndex index(F.Main->dbMain);
  EXPECT_EQ(index.StaleCount(), 3);
  int last = -1, lastTotal = 0;
  index.Refresh([&](int done, int total) {
    EXPECT_GE(done, last);
    EXPECT_LE(done, total);
    last = done;
    lastTotal = total;
  });
  EXPECT_EQ(last, lastTotal);  // a rebuild, reported to its end
  EXPECT_EQ(index.StaleCount(), 0);
  EXPECT_EQ(index.FindDates(QStringLiteral("pears")), (QList<QDate>{D2, D1}));
  EXPECT_EQ(index.FindDates(QStringLiteral("creme")), QList<QDate>{D2});
  EXPECT_EQ(index.FindDates(QStringLiteral("stale")), QList<QDate>{});
  udb::TUdbTable words;
  words.SetDataBase(&F.Main->dbMain);
  words.SetTableName("search_words");
  words.Open();
  EXPECT_TRUE(words.IsEmpty());
  // The program's own index object (already open) sees the new index too.
  EXPECT_EQ(Find("apples"), QList<QDate>{D1});
}

// A damaged record of the index: the save of an entry in its block fails
// (the program marks the index stale and the entry itself is saved), and the
// next refresh builds the index again.
TEST_F(JournalSearchTest, ADamagedIndexRecordIsBuiltAgain) {
  Save(D1, QStringLiteral("first entry"));
  Save(D2, QStringLiteral("second entry"));
  {
    udb::TUdbTable entries;
    entries.SetDataBase(&F.Main->dbMain);
    entries.SetTableName("search_entries");
    entries.Open();
    for (entries.First(); !entries.Eof(); entries.Next()) {
      entries.Edit();
      entries.FieldByName("Words")->SetAsString("12 x 9999999 1\nnot a block");
      entries.Post();
    }
  }
  EXPECT_EQ(Find("second"), QList<QDate>{});
  EXPECT_GE(Index().StaleCount(), 2);
  EXPECT_THROW(Index().IndexEntry(D1, QStringLiteral("third"), 45000), std::runtime_error);
  Index().Refresh();
  EXPECT_EQ(Index().StaleCount(), 0);
  EXPECT_EQ(Find("entry"), (QList<QDate>{D2, D1}));
  EXPECT_EQ(Find("third"), QList<QDate>{});
}

// A journal as an earlier build made it (no index tables), holding an
// entry: opening it adds the tables and the entry becomes searchable.
TEST(JournalSearchUpgradeTest, AnOlderJournalGainsTheIndexAndItsEntries) {
  TJournalFixture f;
  const QString path = f.Dir.filePath(QStringLiteral("Old.qy"));
  const std::string key = f.Main->MasterKey().toStdString();
  {
    udb::TCreateDatabaseOptions options;
    options.DatabaseName = "Quillory Journal";
    options.SecurityLevel = 1;
    options.MasterKey = key;
    udb::UdbCreateDatabase(path.toStdString(), options);
    udb::TUdbStorage storage;
    udb::TUdbStorage::TOpenOptions open;
    open.Exclusive = true;
    open.MasterKey = key;
    storage.Open(path.toStdString(), open);
    for (const std::string& name : schema::JournalTableNames()) {
      if (name == "search_words" || name == "search_entries") continue;
      udb::TTableDef def;
      schema::BuildJournalTableDef(name, def);
      def.EncryptionLevel = udb::encStrong;
      udb::UdbAddTable(storage, def);
    }
    storage.Close();
    udb::TUdbDataBase db;
    db.SetDataBaseName(path.toStdString());
    db.BeforeLogin = [&](udb::TUdbDataBase&, std::string&, std::string&, std::string& k) { k = key; };
    db.Open();
    udb::TUdbTable journals;
    journals.SetDataBase(&db);
    journals.SetTableName("journals");
    journals.Open();
    journals.Append();
    journals.FieldByName("Id")->SetAsString("OLD-ENTRY");
    journals.FieldByName("JournalDate")->SetAsDateTime(ToDayCount(QDate(2019, 3, 4)));
    journals.FieldByName("Version")->SetAsDateTime(43528.5);
    journals.FieldByName("Text")->SetAsString(Rtf(QString::fromUtf8("An old entry about Sévérine")));
    journals.Post();
    journals.Close();
    db.Close();
  }
  ASSERT_TRUE(f.Main->OpenJournal(path));
  const std::vector<std::string> names = f.Main->dbMain.TableNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "search_words"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "search_entries"), names.end());
  TJournalSearchIndex& index = *f.User->SearchIndex();
  EXPECT_EQ(index.StaleCount(), 1);
  index.Refresh();
  EXPECT_EQ(index.FindDates(QStringLiteral("severine")), QList<QDate>{QDate(2019, 3, 4)});
  // The old entry is still there, unchanged.
  f.User->SetCurrentDate(QDate(2019, 3, 4));
  EXPECT_EQ(f.User->JournalPlainText(), QString::fromUtf8("An old entry about Sévérine"));
}

}  // namespace
