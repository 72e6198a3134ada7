// Report definitions: the workspace's four defaults, Assign, the file's round
// trip, damaged files (reported in words, defaults kept, the file kept
// aside before it is written over) and the date words of headings.
#include "calendar/printing/qkReportDefs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/printing/qkReportManager.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Expected state of one picture position. The rectangle fields count only when Visible is true, so
// a hidden row can leave them at zero.
struct TPosCase {
  bool Visible;
  int Left, Top, Width, Height;
};

// Checks visibility first and returns for a hidden expectation, so whatever rectangle a hidden
// position still stores is not compared. SCOPED_TRACE labels any failure with the picture's name.
void ExpectPos(const TReportImagePos& pos, const TPosCase& want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(pos.Visible, want.Visible);
  if (!want.Visible) return;
  EXPECT_EQ(pos.Rect(), QRect(want.Left, want.Top, want.Width, want.Height));
}

// Pairs each of the four defaults with one table row by index. It also checks what every default
// shares: a hidden planner, the same Footer1 text in 7-point Arial, and bold 12-point Tahoma for
// all three headings.
TEST(ReportDefsTest, TheFourDefaultsInOrderWithFormsHeadingsAndPositions) {
  struct TCase {
    const char* Name;
    const char* Form;
    const char* Heading1;
    const char* Heading2;
    TPosCase Day, Tasks, Month;
  };
  // A hidden row: Visible is false, so ExpectPos never looks at its zero rectangle.
  const TPosCase hidden{false, 0, 0, 0, 0};
  // Rows must stay in the order DefaultReportDefs returns. For example, row 1 hides the day view
  // and the month and puts the task grid at (7, 9), 697 x 740.
  const TCase cases[] = {
      {"Planner", "TfrmRptPlannerStyle", "Planner", "", {true, 7, 184, 697, 740}, hidden, {true, 138, 17, 447, 134}},
      {"Goals", "TfrmRptPlannerStyle", "Goals", "", hidden, {true, 7, 9, 697, 740}, hidden},
      {"Planner and goals (without calendar)", "TfrmRptBase", "Planner and Goals", "", {true, 6, 9, 469, 710},
       {true, 482, 9, 469, 710}, hidden},
      {"Planner and goals (with calendar)", "TfrmRptBase", "Planner and Goals", "LONGDATE", {true, 6, 9, 469, 710},
       {true, 482, 145, 469, 574}, {true, 482, 9, 469, 130}},
  };
  const TqkReportDefs defs = DefaultReportDefs();
  ASSERT_EQ(defs.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TCase& c = cases[i];
    const TqkReportDef& d = defs.Item(i);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(d.ReportDisplayName, QString::fromLatin1(c.Name));
    EXPECT_EQ(d.ReportClassName, QString::fromLatin1(c.Form));
    EXPECT_EQ(d.Heading1, QString::fromLatin1(c.Heading1));
    EXPECT_EQ(d.Heading2, QString::fromLatin1(c.Heading2));
    EXPECT_EQ(d.Heading3, QString());
    ExpectPos(d.DayViewPos, c.Day, "day view");
    ExpectPos(d.TaskGridPos, c.Tasks, "task grid");
    ExpectPos(d.MonthPos, c.Month, "month");
    EXPECT_FALSE(d.PlannerPos.Visible);
    EXPECT_EQ(d.Footer1, QStringLiteral("Created with Quillory"));
    EXPECT_EQ(d.Footer1Font.Name(), QStringLiteral("Arial"));
    EXPECT_EQ(d.Footer1Font.Size(), 7);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(d.HeadingFont(n).Name(), QStringLiteral("Tahoma"));
      // 12 points at 96 units per inch is 12 * 96 / 72 = 16 units, the same conversion the
      // engine's DrawText uses.
      EXPECT_EQ(d.HeadingFont(n).Size(), 12) << "16 pixels at 96 dpi";
      EXPECT_TRUE(d.HeadingFont(n).Style() & fsBold);
    }
  }
  // Only the last default adds italic to Heading3. That is why the loop above tests bold with a
  // bit mask rather than comparing the whole style.
  EXPECT_EQ(defs.Item(3).Heading3Font.Style(), TFontStyles(fsBold | fsItalic));
  EXPECT_EQ(defs.Item(2).Heading3Font.Style(), TFontStyles(fsBold));
}

// A default-constructed definition uses the constructor's layout, not the TReportImagePos member
// defaults. The day view moves from left 0 to 6, and the planner spans 948 units wide.
TEST(ReportDefsTest, ANewDefinitionHasTheDocumentedPositions) {
  const TqkReportDef d;
  EXPECT_EQ(d.DayViewPos.Rect(), QRect(6, 9, 469, 710));
  EXPECT_EQ(d.TaskGridPos.Rect(), QRect(482, 9, 469, 710));
  EXPECT_EQ(d.MonthPos.Rect(), QRect(482, 9, 469, 130));
  EXPECT_EQ(d.PlannerPos.Rect(), QRect(6, 9, 948, 710));
  EXPECT_TRUE(d.DayViewPos.Visible && d.TaskGridPos.Visible && d.MonthPos.Visible && d.PlannerPos.Visible);
  // Width 0 with Visible still true shows that Applies needs a non-empty rectangle as well as
  // visibility.
  TReportImagePos empty;
  empty.Width = 0;
  EXPECT_FALSE(empty.Applies()) << "an empty rectangle is not applied";
}

// Edits the last default in a heading, a footer, a footer font, the planner position and a
// picture, then copies the whole list.
TEST(ReportDefsTest, AssignCopiesEveryStoredValueButNotThePictures) {
  TqkReportDefs source = DefaultReportDefs();
  TqkReportDef& last = source.Item(3);
  last.Heading3 = QStringLiteral("Week SHORTDATE");
  last.Footer2 = QStringLiteral("two");
  last.Footer3Font.SetSize(11);
  last.PlannerPos.Visible = true;
  last.PlannerPos.Top = 400;
  last.DayViewPicture = [](QPainter&, const QRect&) {};

  TqkReportDefs copy;
  // The copy starts with one unrelated definition, so a count of 4 afterwards shows that Assign
  // replaces the list rather than appending to it.
  copy.Add().ReportDisplayName = QStringLiteral("old");
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_TRUE(copy.SameAs(source));
  EXPECT_EQ(copy.Item(3).Heading3, QStringLiteral("Week SHORTDATE"));
  EXPECT_EQ(copy.Item(3).PlannerPos.Top, 400);
  // An empty std::function converts to false, so this proves the source's day-view picture was not
  // carried over.
  EXPECT_FALSE(copy.Item(3).DayViewPicture) << "pictures belong to one run";

  // Changing one position field after the copy makes SameAs false, showing that positions take
  // part in the comparison.
  copy.Item(0).MonthPos.Left = 1;
  EXPECT_FALSE(copy.SameAs(source));
}

TEST(ReportDefsTest, DateWordsInAnyCaseBecomeTodaysDate) {
  // Fixed US-English settings keep the expected texts independent of the machine's locale.
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  const base::TDateTime today = base::EncodeDate(2026, 12, 13);
  struct TCase {
    const char* Text;
    const char* Printed;
  };
  // Covers upper, lower and mixed case, a word inside other text, both words in one text, and text
  // without either word. "DATE" alone is not a date word and stays as it is.
  const TCase cases[] = {
      {"LONGDATE", "Sunday, December 13, 2026"},
      {"longdate", "Sunday, December 13, 2026"},
      {"Week of LongDate!", "Week of Sunday, December 13, 2026!"},
      {"SHORTDATE", "12/13/2026"},
      {"shortdate - LONGDATE", "12/13/2026 - Sunday, December 13, 2026"},
      {"Planner and Goals", "Planner and Goals"},
      {"DATE", "DATE"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReplaceDateWords(QString::fromLatin1(c.Text), today, us), QString::fromLatin1(c.Printed)) << c.Text;
}

// Each test gets a fresh temporary directory, a file path inside it and a manager whose messages
// go to a scripted prompt. Errors are therefore recorded rather than shown.
class ReportFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Path = Dir.filePath(QStringLiteral("ReportDefs.rdf"));
    Manager.SetPrompt(&Prompt);
  }
  // Writes raw bytes to Path, replacing any earlier file. The QFile closes at the end of the
  // scope, so a later read sees the complete data.
  void Write(const QByteArray& data) {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  // Returns an empty array for a missing file, so a comparison with expected data also fails when
  // the file is absent.
  QByteArray Read(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir Dir;
  QString Path;
  TqkScriptedPrompt Prompt;
  TqkReportManager Manager;
};

// One manager saves the defaults plus an extra definition with a non-ASCII name, several font
// styles, a colour, a hidden month and a zero-width planner. A second manager then reads the file
// back.
TEST_F(ReportFileTest, DefinitionsSurviveTheRoundTrip) {
  Manager.ReportDefs().Assign(DefaultReportDefs());
  TqkReportDef& extra = Manager.ReportDefs().Add();
  extra.ReportDisplayName = QStringLiteral("Wochenplan \u00fc");
  extra.ReportClassName = QStringLiteral("TfrmRptBase");
  extra.Heading2 = QStringLiteral("shortdate");
  extra.Heading2Font.SetStyle(fsItalic | fsUnderline | fsStrikeOut);
  extra.Heading2Font.SetColor(clMaroon);
  extra.MonthPos.Visible = false;
  extra.PlannerPos.Width = 0;
  // No file exists at this path yet, so the definitions assigned above stay in place.
  Manager.SetFileName(Path);  // no file yet: nothing read
  ASSERT_TRUE(Manager.Save());

  TqkReportManager other;
  other.SetPrompt(&Prompt);
  EXPECT_TRUE(other.SetFileName(Path));
  EXPECT_TRUE(other.ReportDefs().SameAs(Manager.ReportDefs()));
  EXPECT_EQ(other.ReportDefs().Item(4).ReportDisplayName, QStringLiteral("Wochenplan \u00fc"));
  // No recorded prompt means that neither the save nor the read reported a problem.
  EXPECT_TRUE(Prompt.Records().empty());
}

// The file gives only a name and one coordinate. The missing members come from a new TqkReportDef,
// so the day view keeps left 6, width 469 and height 710, and only Top becomes 20.
TEST_F(ReportFileTest, AMissingMemberTakesTheNewDefinitionsValue) {
  Write(R"({"Format": "Quillory report definitions", "Version": 1,
            "ReportDefs": [{"ReportDisplayName": "Short", "DayViewPos": {"Top": 20}}]})");
  ASSERT_TRUE(Manager.SetFileName(Path));
  ASSERT_EQ(Manager.ReportDefs().Count(), 1);
  const TqkReportDef& d = Manager.ReportDefs().Item(0);
  EXPECT_EQ(d.ReportDisplayName, QStringLiteral("Short"));
  EXPECT_EQ(d.DayViewPos.Rect(), QRect(6, 20, 469, 710));
  EXPECT_TRUE(d.MonthPos.Visible);
}

// Each damage is reported in words, the definitions held before stay, and
// the damaged file is kept aside when the definitions are saved again.
TEST_F(ReportFileTest, ADamagedFileIsReportedAndKeptAndTheDefaultsStay) {
  // Each row is a different kind of damage: text that is not JSON, cut-off JSON, JSON without the
  // expected format, a value of the wrong type, a list member that is not a list, and an unknown
  // font style name.
  struct TCase {
    const char* What;
    QByteArray Data;
  };
  const TCase cases[] = {
      {"not JSON", "object TqkReportManager1: TqkReportManager\n  ReportDefs = <"},
      {"cut short", R"({"Format": "Quillory report definitions", "ReportDefs": [{"Heading1": "Pla)"},
      {"other JSON", R"({"Name": "something else"})"},
      {"wrong type", R"({"Format": "Quillory report definitions", "ReportDefs": [{"DayViewPos": {"Top": "x"}}]})"},
      {"not a list", R"({"Format": "Quillory report definitions", "ReportDefs": 3})"},
      {"unknown style", R"({"Format": "Quillory report definitions", "ReportDefs": [{"Heading1Font": {"Style": ["Wavy"]}}]})"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The directory is emptied every round, so a ".damaged" copy left by the previous case does
    // not push the next save to another name.
    QDir(Dir.path()).removeRecursively();
    QDir().mkpath(Dir.path());
    Write(c.Data);
    TqkScriptedPrompt prompt;
    TqkReportManager manager;
    manager.SetPrompt(&prompt);
    // The defaults are set first so the test can see that a failed read leaves them untouched.
    manager.ReportDefs().Assign(DefaultReportDefs());
    EXPECT_FALSE(manager.SetFileName(Path));
    EXPECT_TRUE(manager.FileDamaged());
    EXPECT_TRUE(manager.ReportDefs().SameAs(DefaultReportDefs()));
    // Exactly one error message per damaged file. Only its start and end are fixed, so the reason
    // in brackets may vary.
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].Kind, TqkPromptKind::pkError);
    EXPECT_TRUE(prompt.Records()[0].Text.startsWith(QStringLiteral("The report definitions in \"ReportDefs.rdf\" could not be read (")))
        << prompt.Records()[0].Text.toStdString();
    EXPECT_TRUE(prompt.Records()[0].Text.endsWith(QStringLiteral("The default definitions are used.")));
    EXPECT_EQ(Read(Path), c.Data) << "reading leaves the file as it was";

    // The save must move the damaged bytes to Path + ".damaged" before writing. A fresh manager
    // then reads the defaults back from the new file.
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(Read(Path + QStringLiteral(".damaged")), c.Data) << "the damaged file is kept";
    TqkReportManager reread;
    EXPECT_TRUE(reread.SetFileName(Path));
    EXPECT_TRUE(reread.ReportDefs().SameAs(DefaultReportDefs()));
  }
}

// When ".damaged" already exists, the second damaged file goes to ".damaged2" and the first kept
// copy is left alone.
TEST_F(ReportFileTest, ASecondDamagedFileDoesNotReplaceTheFirstKeptCopy) {
  Write("first damage");
  // Puts the first damaged file aside by hand, in the same place an earlier save would have put
  // it.
  QFile::copy(Path, Path + QStringLiteral(".damaged"));
  Write("second damage");
  EXPECT_FALSE(Manager.SetFileName(Path));
  ASSERT_TRUE(Manager.Save());
  EXPECT_EQ(Read(Path + QStringLiteral(".damaged")), QByteArray("first damage"));
  EXPECT_EQ(Read(Path + QStringLiteral(".damaged2")), QByteArray("second damage"));
}

}  // namespace
}  // namespace cal
