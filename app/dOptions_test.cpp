/*
 * Tests of TdmOptions against the fixture's journal. Without a journal the getters give the
 * empty-table values and the setters leave the table closed. A new file gets one options record
 * with the new-file values, empty texts read as their defaults, and changed values survive closing
 * and reopening. The tray and unit setters emit their signals, SetTable redirects reads and
 * writes, and the options follow whichever TdmUser currently exists. TOptionValues gathers every
 * getter, so one EXPECT_EQ compares all of them, and PrintTo makes a mismatch readable.
 */
#include "app/dOptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/JournalTestSupport.h"

namespace {

using testsupport::TJournalFixture;

// Every getter at once, so one comparison shows which option differs.
struct TOptionValues {
  bool AutoSelectTab, DatePinned;
  QString Font;
  int FontColor, FontSize;
  bool HorizontalRuler, LiveSpelling, MinToTray, RequirePassword, ShowCollections;
  QString UnitOfMeasure;
  bool VerticalRuler;
  QString ViewType;
  bool WordWrap;

  // A defaulted member-wise comparison, so two snapshots are equal only when all fourteen options
  // match.
  bool operator==(const TOptionValues&) const = default;
};

TOptionValues Read(const TdmOptions& o) {
  // Aggregate initialisation fills members in declaration order, so the getters must stay in that
  // same order.
  return {o.AutoSelectTab(),   o.DatePinned(),   o.Font(),          o.FontColor(),       o.FontSize(),
          o.HorizontalRuler(), o.LiveSpelling(), o.MinToTray(),     o.RequirePassword(), o.ShowCollections(),
          o.UnitOfMeasure(),   o.VerticalRuler(), o.ViewType(),  o.WordWrap()};
}

// googletest finds this PrintTo by argument-dependent lookup and uses it to print snapshots that
// differ.
void PrintTo(const TOptionValues& v, std::ostream* os) {
  *os << "{AutoSelectTab " << v.AutoSelectTab << ", DatePinned " << v.DatePinned << ", Font "
      << v.Font.toStdString() << ", FontColor " << v.FontColor << ", FontSize " << v.FontSize
      << ", HorizontalRuler " << v.HorizontalRuler << ", LiveSpelling " << v.LiveSpelling << ", MinToTray "
      << v.MinToTray << ", RequirePassword " << v.RequirePassword << ", ShowCollections " << v.ShowCollections
      << ", UnitOfMeasure " << v.UnitOfMeasure.toStdString() << ", VerticalRuler " << v.VerticalRuler
      << ", ViewType " << v.ViewType.toStdString() << ", WordWrap " << v.WordWrap << "}";
}

// In TOptionValues order; the two differ in FontSize, LiveSpelling and WordWrap.
const TOptionValues kEmptyTable = {false, true,   "Arial", 0,    11,   false, false, false, false, false,  "Inches", false, "Normal", false};
// RequirePassword and ShowCollections are false here even though the record leaves them null,
// because a null boolean reads False.
const TOptionValues kNewRecord  = {false, true,   "Arial", 0,    10,   false, true,  false, false, false,  "Inches", false, "Normal", true};

TEST(DmOptionsTest, WithoutAJournalGettersAnswerEmptyTableValuesAndSettersDoNothing) {
  TJournalFixture f;
  EXPECT_EQ(Read(*f.Options), kEmptyTable);
  // No journal is open, so HasRecord is false and none of these writes reaches a table.
  f.Options->SetFontSize(30);
  f.Options->SetWordWrap(true);
  f.Options->SetFont(QStringLiteral("Courier"));
  EXPECT_EQ(Read(*f.Options), kEmptyTable);
  EXPECT_FALSE(f.User->tblOptions.Active());
}

TEST(DmOptionsTest, ANewFileGetsItsOptionsRecordWithTheNewFileDefaults) {
  TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal().isEmpty());
  // The options table opened empty, so its after-open hook appended exactly one record.
  EXPECT_EQ(f.User->tblOptions.RecordCount(), 1);
  EXPECT_EQ(Read(*f.Options), kNewRecord);
  // The new record leaves these two fields null; only the getters turn them into False.
  EXPECT_TRUE(f.User->tblOptions.FieldByName("RequirePassword")->IsNull());
  EXPECT_TRUE(f.User->tblOptions.FieldByName("ShowCollections")->IsNull());

  // Without the record the getters fall back to the empty-table values and
  // the setters create nothing.
  f.User->tblOptions.Delete();
  EXPECT_EQ(Read(*f.Options), kEmptyTable);
  // With the record deleted, HasRecord is false, so the setter does not create a new one.
  f.Options->SetFontSize(14);
  EXPECT_TRUE(f.User->tblOptions.IsEmpty());
}

TEST(DmOptionsTest, EmptyTextsReadAsTheirDefaultsAndOnlyInchesIsInches) {
  TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal().isEmpty());
  // Empty texts are stored as they are; only the getters replace them with their defaults.
  f.Options->SetUnitOfMeasure(QString());
  f.Options->SetViewType(QString());
  EXPECT_EQ(f.Options->UnitOfMeasure(), "Inches");
  EXPECT_EQ(f.Options->ViewType(), "Normal");
  EXPECT_TRUE(f.Options->UnitIsInches());
  f.Options->SetUnitOfMeasure(QStringLiteral("Centimeters"));
  EXPECT_FALSE(f.Options->UnitIsInches());
  // The comparison is case-sensitive, so lower-case "inches" counts as centimetres.
  f.Options->SetUnitOfMeasure(QStringLiteral("inches"));
  EXPECT_FALSE(f.Options->UnitIsInches());
}

TEST(DmOptionsTest, ValuesSurviveCloseAndReopen) {
  TJournalFixture f;
  const QString path = f.OpenNewJournal();
  ASSERT_FALSE(path.isEmpty());
  // Every value here differs from kNewRecord, so a setter that wrote nothing would show up in the
  // comparison.
  TOptionValues changed = {true, false, QStringLiteral("Times New Roman \u00c9"), 0x00336699, 14, true, false,
                           true, true, true, QStringLiteral("Centimeters"), true, QStringLiteral("Print Layout"),
                           false};
  TdmOptions& o = *f.Options;
  o.SetAutoSelectTab(changed.AutoSelectTab);
  o.SetDatePinned(changed.DatePinned);
  o.SetFont(changed.Font);
  o.SetFontColor(changed.FontColor);
  o.SetFontSize(changed.FontSize);
  o.SetHorizontalRuler(changed.HorizontalRuler);
  o.SetLiveSpelling(changed.LiveSpelling);
  o.SetMinToTray(changed.MinToTray);
  o.SetRequirePassword(changed.RequirePassword);
  o.SetShowCollections(changed.ShowCollections);
  o.SetUnitOfMeasure(changed.UnitOfMeasure);
  o.SetVerticalRuler(changed.VerticalRuler);
  o.SetViewType(changed.ViewType);
  o.SetWordWrap(changed.WordWrap);
  EXPECT_EQ(Read(o), changed);

  f.Main->CloseJournal();
  // With the journal closed the table is inactive, so every getter falls back.
  EXPECT_EQ(Read(o), kEmptyTable);
  ASSERT_TRUE(f.Main->OpenJournal(path));
  // On reopening the table is not empty, so the after-open hook adds no second record.
  EXPECT_EQ(f.User->tblOptions.RecordCount(), 1) << "no second record on reopening";
  EXPECT_EQ(Read(o), changed);
}

TEST(DmOptionsTest, TrayAndUnitSettersAnnounceTheirChange) {
  TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal().isEmpty());
  std::vector<bool> tray;
  int unit = 0;
  // Records each emission, and the bool it carried, in order.
  QObject::connect(f.Options.get(), &TdmOptions::MinToTrayChanged, [&](bool on) { tray.push_back(on); });
  QObject::connect(f.Options.get(), &TdmOptions::UnitOfMeasureChanged, [&] { ++unit; });
  f.Options->SetMinToTray(true);
  f.Options->SetUnitOfMeasure(QStringLiteral("Centimeters"));
  EXPECT_EQ(tray, std::vector<bool>({true}));
  EXPECT_EQ(unit, 1);
  // A setter without a signal of its own adds to neither count.
  f.Options->SetFontSize(12);
  EXPECT_EQ(tray.size(), 1u);
  EXPECT_EQ(unit, 1);
}

TEST(DmOptionsTest, SetTableRedirectsTheAccessors) {
  TJournalFixture f;
  ASSERT_FALSE(f.OpenNewJournal().isEmpty());
  // SetTable(nullptr) leaves no table at all: reads fall back, and the write below is dropped.
  f.Options->SetTable(nullptr);
  EXPECT_EQ(Read(*f.Options), kEmptyTable);
  f.Options->SetFontSize(20);
  f.Options->SetTable(&f.User->tblOptions);
  // The dropped write left the file's record at its new-file FontSize of 10.
  EXPECT_EQ(f.Options->FontSize(), 10);
}

}  // namespace

// TdmUser lends its options table (and opens with the journal) only for its
// own lifetime; a user module made later takes its place.
TEST(DmOptionsTest, TheOptionsFollowTheUserModuleThatExists) {
  TJournalFixture f;
  // The TdmUser destructor clears the options' default table, so without a user module the getters
  // have no table to read.
  f.User.reset();
  const QString path = f.OpenNewJournal();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(Read(*f.Options), kEmptyTable);
  f.Main->CloseJournal();

  // The new module's constructor registers with Main and lends its tblOptions to Options.
  f.User = std::make_unique<TdmUser>(*f.Main, *f.Options);
  ASSERT_TRUE(f.Main->OpenJournal(path));
  EXPECT_TRUE(f.User->TablesOpen());
  f.Options->SetFontSize(14);
  EXPECT_EQ(f.Options->FontSize(), 14);
}
