/*
 * Tests for TdmWPActions, run with two fixtures. The first builds the actions with no user or
 * options and checks names, captions, hints, shortcuts, which actions are enabled, and the zoom
 * caption. The second opens a new journal and records messages instead of showing them. It then
 * turns the editor group on, resets the view actions to the workspace's initial state and attaches
 * a TRichEditor, in that order. Its tests cover view modes, zoom, formatting, the window's font
 * panel, an editor destroyed while attached, the panel and spelling toggles, save/cancel/print
 * routing and topic insertion. TearDown clears the message hook and the workspace pointer, because
 * both refer to objects that live only as long as one test.
 */
#include "app/dWPActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QMainWindow>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/JournalTestSupport.h"
#include "app/JournalWorkspace.h"
#include "app/MessageBoxes.h"
#include "app/richtext/RichEditor.h"
#include "app/richtext/TextBookmarks.h"
#include "app/spelling/SpellHighlighter.h"

namespace {

class WPActionsTest : public ::testing::Test {
protected:
  // Both constructor arguments are null here, so no journal user or options stand behind the
  // actions; each test gets a fresh instance.
  void SetUp() override { FActions = std::make_unique<TdmWPActions>(nullptr, nullptr); }

  // EXPECT_NE records a failure that names the missing action but still returns null, so a caller
  // can ASSERT on the result and stop.
  QAction* Act(const char* name) const {
    QAction* action = FActions->Action(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  std::unique_ptr<TdmWPActions> FActions;
};

// One row per action; Hint is expected as both the status tip and the tooltip.
struct TActionCase {
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Shortcut;  // "" for none
};

TEST_F(WPActionsTest, ActionsHaveTheirCaptionsHintsAndShortcuts) {
  // Covers a selection of the actions, each looked up by its object name.
  const TActionCase cases[] = {
      {"actViewNormal", "&Normal", "Normal", ""},
      {"actViewPrintLayout", "&Print Layout", "Print Layout", ""},
      {"actViewWordwrap", "&Wordwrap", "Wordwrap", ""},
      {"actViewRuler", "&Horizontal Ruler", "Horizontal Ruler", ""},
      {"actViewVertRuler", "&Vertical Ruler", "Vertical Ruler", ""},
      {"actZoomCurrent", "(100%)", "Current", ""},
      {"actZoom200", "Zoom 200%", "Zoom 100%", ""},
      {"actZoom150", "Zoom 150%", "Zoom 150%", ""},
      {"actZoom80", "Zoom 80%", "Zoom 80%", ""},
      {"actFormatFont", "&Font", "Font", ""},
      {"actFormatPage", "&Page", "Page Properties", ""},
      {"actFormatParagraph", "Para&graph", "Paragraph Properties", ""},
      {"actFormatBullets", "Bullets and &Numbering", "Bullets and Numbering", ""},
      {"actFormatBorders", "&Borders and Shading", "&Borders and Shading", ""},
      {"actFormatTabs", "T&abs", "Tabs", ""},
      {"actInsertTables", "&Table", "Insert Table", ""},
      {"actInsertSymbol", "&Symbol", "Insert Symbol", ""},
      {"actInsertImage", "&Image", "Insert an image", ""},
      {"actInsertTopic", "To&pic", "Insert a topic", "Ctrl+T"},
      {"actFilePrint", "&Print", "Print", ""},
      {"actFileSave", "&Save", "Save", ""},
      {"actFileCancel", "&Cancel", "Cancel", ""},
      {"actToolsLiveSpelling", "&Spell-As-You-Go", "Spell as you go", ""},
      {"actToolsSpellcheck", "&Spellcheck", "Spellcheck", ""},
      {"actToolsThesaurus", "&Thesaurus", "Thesaurus", ""},
      {"actToolsSpellingOptions", "Spe&lling Options", "Spelling Options", ""},
      {"actViewCollections", "&Collection and Templates", "View Collections and Templates panel", ""},
      {"actWPFind", "Find", "Find", "Ctrl+F"},
      {"actWPReplace", "Replace", "Replace", "Ctrl+R"},
      {"actWPBold", "Bold", "Bold", "Ctrl+B"},
      {"actWPItalic", "Italic", "Italic", "Ctrl+I"},
      {"actWPUnderlined", "Underlined", "Underlined", "Ctrl+U"},
      {"actWPFitPageHeight", "Fit to Pageheight", "Fit to Pageheight", ""},
      {"actWPBordersOff", "Switch Borders Off", "Switch Borders Off", ""},
      {"actWPRTFCode", "RTF-Code", "RTF-Code", ""},
      {"actWPIncludeInOutline", "Include in Outline", "Include in Outline", ""},
  };
  for (const TActionCase& c : cases) {
    // Adds the action's name to every failure reported in this iteration.
    SCOPED_TRACE(c.Name);
    const QAction* action = Act(c.Name);
    // Stops the test at the first missing action instead of dereferencing null below.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.Hint));
    EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.Hint));
    // QKeySequence built from an empty string is the empty sequence, so a "" row checks that the
    // action has no shortcut.
    EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(c.Shortcut)));
  }
}

// Every action in Actions() must have an object name that starts with "act" and differs from all
// the others; the public members must be the very pointers that Action() returns for their names.
TEST_F(WPActionsTest, NamesAreUniqueAndMembersPointAtTheirActions) {
  QSet<QString> names;
  for (const QAction* action : FActions->Actions()) {
    EXPECT_TRUE(action->objectName().startsWith("act")) << action->objectName().toStdString();
    EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
    names.insert(action->objectName());
  }
  EXPECT_EQ(FActions->actFileSave, Act("actFileSave"));
  EXPECT_EQ(FActions->actViewCollections, Act("actViewCollections"));
  // Calls Action() directly, because Act() would record a failure for the expected null.
  EXPECT_EQ(FActions->Action("actNoSuchThing"), nullptr);
}

// Right after construction, with the group off and no editor attached, every action is disabled.
TEST_F(WPActionsTest, NothingIsUsableWithoutAnEditorAtCreation) {
  for (const QAction* action : FActions->Actions())
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

// Two switches decide what is enabled. Group members, such as the view, print, zoom and
// spelling-options actions and outside actions added with AddEditorBoundAction, follow
// Enable/DisableEditorActions. Editor-only commands such as actWPUndo follow the attached editor.
// actWPCopy needs both. Save and Cancel follow only SetEntryActionsEnabled.
TEST_F(WPActionsTest, EditorGroupAndAttachedEditorDecideWhatIsUsable) {
  // An action the TdmWPActions does not own, joined to the group as an outside member.
  QAction options(QStringLiteral("&Options"));
  FActions->AddEditorBoundAction(&options);
  // Joining while the group is off leaves the action disabled.
  EXPECT_FALSE(options.isEnabled());

  // Group on, still no editor: the program's group commands work, the
  // editor's own commands do not.
  FActions->EnableEditorActions();
  EXPECT_TRUE(FActions->actViewNormal->isEnabled());
  EXPECT_TRUE(FActions->actFilePrint->isEnabled());
  EXPECT_TRUE(options.isEnabled());
  // Still disabled because no editor is attached yet.
  EXPECT_FALSE(Act("actWPCopy")->isEnabled());
  EXPECT_FALSE(Act("actWPUndo")->isEnabled());

  QWidget editor;
  FActions->AttachEditor(&editor);
  EXPECT_TRUE(Act("actWPCopy")->isEnabled());
  EXPECT_TRUE(Act("actWPUndo")->isEnabled());
  EXPECT_TRUE(FActions->actZoom150->isEnabled());

  // Group off with the editor still attached: group members go, the rest stay.
  FActions->DisableEditorActions();
  EXPECT_FALSE(Act("actWPCopy")->isEnabled());
  EXPECT_FALSE(FActions->actToolsSpellingOptions->isEnabled());
  EXPECT_FALSE(options.isEnabled());
  // Undo follows the attached editor alone, so turning the group off leaves it enabled.
  EXPECT_TRUE(Act("actWPUndo")->isEnabled());

  // Save and Cancel follow the entry, not the group.
  EXPECT_FALSE(FActions->actFileSave->isEnabled());
  FActions->SetEntryActionsEnabled(true);
  EXPECT_TRUE(FActions->actFileSave->isEnabled());
  EXPECT_TRUE(FActions->actFileCancel->isEnabled());
  // Toggling the group on and off must not change Save, which stays as SetEntryActionsEnabled left
  // it.
  FActions->EnableEditorActions();
  FActions->DisableEditorActions();
  EXPECT_TRUE(FActions->actFileSave->isEnabled());

  // Detaching the editor disables its own commands again.
  FActions->AttachEditor(nullptr);
  EXPECT_FALSE(Act("actWPUndo")->isEnabled());
}

// An outside group member is destroyed before the group is enabled; the actions must stop tracking
// it, or enabling would touch freed memory.
TEST_F(WPActionsTest, ExternalGroupMemberMayBeDestroyedFirst) {
  auto options = std::make_unique<QAction>(QStringLiteral("&Options"));
  FActions->AddEditorBoundAction(options.get());
  options.reset();
  FActions->EnableEditorActions();  // must not touch the destroyed action
  EXPECT_TRUE(FActions->actViewNormal->isEnabled());
}

TEST_F(WPActionsTest, ZoomCaptionShowsThePercentage) {
  // The caption takes the form "(N%)": 150 gives "(150%)", and 100 gives back the initial
  // "(100%)".
  FActions->ShowZoom(150);
  EXPECT_EQ(FActions->actZoomCurrent->text(), "(150%)");
  FActions->ShowZoom(100);
  EXPECT_EQ(FActions->actZoomCurrent->text(), "(100%)");
}

// ------------------------------------------------------------------ with an editor

// Records what the module asks of the workspace; TopicNames answers Names.
class TFakeWorkspace : public IJournalWorkspace {
public:
  // Records each call by name, so tests can check which calls the module made and in what order.
  void SaveJournal() override { Calls << QStringLiteral("SaveJournal"); }
  void RevertJournal() override { Calls << QStringLiteral("RevertJournal"); }
  // The remaining overrides do nothing; no test here observes them.
  void SetJournalCaption(const QString&) override {}
  void ShowJournalText(const std::string*) override {}
  QString JournalPlainText() const override { return {}; }
  void RefreshTopicList() override { Calls << QStringLiteral("RefreshTopicList"); }
  QStringList TopicNames() const override { return Names; }
  void RestartLiveSpelling() override {}
  void LoadEvents() override {}
  void ApplyUnits() override {}

  // The names of the recorded calls, oldest first.
  QStringList Calls;
  // Returned by TopicNames; a name listed here makes InsertTopic refuse that topic.
  QStringList Names;
};

// The modules of an open journal (so options are really stored), the actions
// with their group enabled and the workspace's initial view state, and an
// editor attached. Messages are recorded instead of shown.
class WPActionsEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed journal open stops the test before anything depends on the stored options.
    ASSERT_FALSE(FJournal.OpenNewJournal().isEmpty());
    // The hook records each message's text instead of showing a box, so tests can assert the exact
    // messages.
    SetMessageHook([this](TMessageKind, const QString& text) {
      FMessages << text;
      return true;
    });
    // The group is turned on before the editor is attached, so group and editor commands are both
    // usable when a test starts.
    FActions.EnableEditorActions();
    // Puts the view actions into the workspace's initial state: Normal, word wrap on, both rulers
    // off, live spelling checked.
    FActions.ResetViewActions();
    FActions.AttachEditor(&FEditor);
  }
  void TearDown() override {
    // Clears the hook, because its lambda captures this fixture.
    SetMessageHook(nullptr);
    // Clears the workspace, because tests register a TFakeWorkspace that lives only on their
    // stack.
    FJournal.User->SetWorkspace(nullptr);
  }

  // Unlike the first fixture's Act, this one does not check for null.
  QAction* Act(const char* name) const { return FActions.Action(QLatin1String(name)); }
  // QTextCursor::charFormat reports the format of the character just before the position, so
  // CursorAt(3) reads the third character.
  QTextCursor CursorAt(int position) {
    QTextCursor c(FEditor.Document());
    c.setPosition(position);
    return c;
  }
  // Clears first, so each call sets exactly this text with the caret at its end.
  void SetText(const QString& text) {
    FEditor.Clear();
    FEditor.InsertText(text);
  }

  testsupport::TJournalFixture FJournal;
  // Declared after FJournal, so the user and options exist before the actions are built from them.
  TdmWPActions FActions{FJournal.User.get(), FJournal.Options.get()};
  // Declared after FActions, so the editor is destroyed first, while still attached in most tests.
  TRichEditor FEditor;
  QStringList FMessages;
};

// The view state the actions, the editor and the stored options show.
struct TViewState {
  // The five view flags, compared as one value; the defaulted == compares them member by member.
  bool Normal, PrintLayout, WordWrap, HRuler, VRuler;
  bool operator==(const TViewState&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print both sides of a failed
// EXPECT_EQ.
void PrintTo(const TViewState& v, std::ostream* os) {
  *os << "{Normal " << v.Normal << ", PrintLayout " << v.PrintLayout << ", WordWrap " << v.WordWrap << ", HRuler "
      << v.HRuler << ", VRuler " << v.VRuler << "}";
}

// The view state as the checked states of the five view actions.
TViewState ActionState(const TdmWPActions& a) {
  return {a.actViewNormal->isChecked(), a.actViewPrintLayout->isChecked(), a.actViewWordwrap->isChecked(),
          a.actViewRuler->isChecked(), a.actViewVertRuler->isChecked()};
}

// The view state as the editor shows it; the Normal and PrintLayout flags both come from the
// single ViewLayout value.
TViewState EditorState(const TRichEditor& e) {
  return {e.ViewLayout() == TViewLayout::Normal, e.ViewLayout() == TViewLayout::Page, e.WordWrap(),
          e.HorizontalRulerVisible(), e.VerticalRulerVisible()};
}

// The view state as stored through the global dmOptions(), where the layout is held as the text
// "Normal" or "Print Layout".
TViewState StoredState() {
  const TdmOptions& o = *dmOptions();
  return {o.ViewType() == "Normal", o.ViewType() == "Print Layout", o.WordWrap(), o.HorizontalRuler(),
          o.VerticalRuler()};
}

// Each step triggers one action and builds on the state the previous steps left. For example,
// starting from Normal with word wrap on, Print Layout turns word wrap off, and word wrap on later
// returns to Normal and hides both rulers. All three readings must match after every step.
TEST_F(WPActionsEditorTest, ViewModeRulesKeepActionsEditorAndOptionsInStep) {
  struct TStep {
    const char* What;
    // A pointer to member lets the table name an action before the instance exists; it is applied
    // with .* on FActions in the loop.
    QAction* TdmWPActions::*Command;
    TViewState Expected;
  };
  const TStep steps[] = {
      {"print layout turns word wrap off", &TdmWPActions::actViewPrintLayout, {false, true, false, false, false}},
      {"horizontal ruler on", &TdmWPActions::actViewRuler, {false, true, false, true, false}},
      {"vertical ruler on", &TdmWPActions::actViewVertRuler, {false, true, false, true, true}},
      {"word wrap on returns to normal and hides both rulers", &TdmWPActions::actViewWordwrap,
       {true, false, true, false, false}},
      {"normal again keeps normal checked", &TdmWPActions::actViewNormal, {true, false, true, false, false}},
      {"word wrap off", &TdmWPActions::actViewWordwrap, {true, false, false, false, false}},
      {"print layout with word wrap already off", &TdmWPActions::actViewPrintLayout, {false, true, false, false, false}},
      {"print layout again stays", &TdmWPActions::actViewPrintLayout, {false, true, false, false, false}},
      {"normal", &TdmWPActions::actViewNormal, {true, false, false, false, false}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    (FActions.*step.Command)->trigger();
    EXPECT_EQ(ActionState(FActions), step.Expected);
    EXPECT_EQ(EditorState(FEditor), step.Expected);
    EXPECT_EQ(StoredState(), step.Expected);
  }
}

// Without an editor, direct calls and triggers leave the actions, the options and the editor in
// the initial state.
TEST_F(WPActionsEditorTest, ViewModesDoNothingWithoutAnEditor) {
  FActions.AttachEditor(nullptr);
  FActions.ViewPrintLayout();
  FActions.ToggleWordWrap();
  FActions.actViewPrintLayout->trigger();  // usable (the group is on), but without effect
  // The extra parentheses keep the braced initializer's commas from splitting the macro's
  // arguments.
  EXPECT_EQ(ActionState(FActions), (TViewState{true, false, true, false, false}));
  EXPECT_EQ(FJournal.Options->ViewType(), "Normal");
  EXPECT_TRUE(FJournal.Options->WordWrap());
  EXPECT_EQ(FEditor.ViewLayout(), TViewLayout::Normal);
}

// Zoom actions set the editor's zoom, and any zoom change in the attached editor, including its
// own ZoomOut, updates the caption.
TEST_F(WPActionsEditorTest, ZoomCommandsSetTheEditorAndTheCaptionFollowsIt) {
  FActions.actZoom150->trigger();
  EXPECT_EQ(FEditor.Zoom(), 150);
  EXPECT_EQ(FActions.actZoomCurrent->text(), "(150%)");
  FEditor.ZoomOut();  // the editor's own change shows as well
  EXPECT_EQ(FActions.actZoomCurrent->text(), QStringLiteral("(%1%)").arg(FEditor.Zoom()));

  // After detaching, neither the editor's zoom changes nor the zoom actions pass between the
  // editor and the actions.
  FActions.AttachEditor(nullptr);
  FEditor.SetZoom(200);
  EXPECT_NE(FActions.actZoomCurrent->text(), "(200%)");
  FActions.actZoom80->trigger();
  EXPECT_EQ(FEditor.Zoom(), 200);

  // Attaching reads the editor's current zoom into the caption at once, without waiting for a
  // change.
  FActions.AttachEditor(&FEditor);  // attaching shows the editor's zoom at once
  EXPECT_EQ(FActions.actZoomCurrent->text(), "(200%)");
}

// Formatting commands apply to the attached editor's selection; after detaching, Italic leaves the
// text unchanged.
TEST_F(WPActionsEditorTest, EditorCommandsActOnTheAttachedEditorOnly) {
  SetText(QStringLiteral("plain words"));
  FEditor.TextEdit()->selectAll();
  Act("actWPBold")->trigger();
  EXPECT_TRUE(Act("actWPBold")->isChecked());
  // CursorAt(3) reads the third character of "plain words", which lies inside the bolded
  // selection.
  EXPECT_EQ(CursorAt(3).charFormat().fontWeight(), QFont::Bold);
  Act("actWPAlignCenter")->trigger();
  EXPECT_EQ(FEditor.Document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);

  // The checked states follow the caret.
  FEditor.TextEdit()->setTextCursor(CursorAt(0));
  // Clears Bold by hand; moving the caret to 4 must set it again from the text format, which shows
  // the checked states are recomputed when the caret moves.
  Act("actWPBold")->setChecked(false);
  FEditor.TextEdit()->setTextCursor(CursorAt(4));
  EXPECT_TRUE(Act("actWPBold")->isChecked());
  EXPECT_TRUE(Act("actWPAlignCenter")->isChecked());
  EXPECT_FALSE(Act("actWPAlignLeft")->isChecked());

  FActions.AttachEditor(nullptr);
  FEditor.TextEdit()->selectAll();
  Act("actWPItalic")->trigger();
  EXPECT_FALSE(CursorAt(3).charFormat().fontItalic());
}

TEST_F(WPActionsEditorTest, CommandsTheEditorLacksStayDisabled) {
  // Even with the group on and an editor attached, these four stay disabled; Undo is checked in
  // contrast.
  for (const char* name : {"actWPIncludeInOutline", "actWPRTFCode", "actWPPost", "actWPInsertField"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Act(name)->isEnabled());
  }
  EXPECT_TRUE(Act("actWPUndo")->isEnabled());
}

// The combo boxes get the object names cbxFontName and cbxFontSize and sit in the same window as
// the editor; AttachEditor is expected to find them there. Attaching shows the editor's 14 pt
// default, and choosing 18 resizes the selected text.
TEST_F(WPActionsEditorTest, FontPanelOfTheEditorsWindowShowsAndSetsTheFont) {
  QMainWindow window;
  // The panel and everything in it are owned through the window and destroyed with it when the
  // test ends.
  auto* panel = new QWidget(&window);
  auto* fontName = new QFontComboBox(panel);
  fontName->setObjectName(QStringLiteral("cbxFontName"));
  auto* fontSize = new QComboBox(panel);
  fontSize->setObjectName(QStringLiteral("cbxFontSize"));
  fontSize->setEditable(true);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(fontName);
  layout->addWidget(fontSize);
  auto* editor = new TRichEditor(panel);
  layout->addWidget(editor);
  window.setCentralWidget(panel);
  editor->SetDefaultFont(QFont(QStringLiteral("Courier New"), 14));

  FActions.AttachEditor(editor);
  EXPECT_EQ(fontSize->currentText(), "14");

  editor->InsertText(QStringLiteral("some text"));
  editor->TextEdit()->selectAll();
  // Emits the signal directly, standing in for a user's choice without any UI events.
  emit fontSize->textActivated(QStringLiteral("18"));
  QTextCursor c(editor->Document());
  c.setPosition(2);
  EXPECT_EQ(c.charFormat().fontPointSize(), 18);

  // Detached, the panel no longer reaches the editor.
  FActions.AttachEditor(&FEditor);
  emit fontSize->textActivated(QStringLiteral("9"));
  // The cursor still reads the first editor's document, whose text keeps 18 pt once FEditor is
  // attached instead.
  EXPECT_EQ(c.charFormat().fontPointSize(), 18);
}

// Destroying the attached editor must detach it. Editor() becomes null, EditorChanged reports
// nullptr, editor commands are disabled, and zoom no longer reaches the editor.
TEST_F(WPActionsEditorTest, EditorDestroyedWhileAttachedDetachesItself) {
  auto editor = std::make_unique<TRichEditor>();
  FActions.AttachEditor(editor.get());
  // Starts as the live editor, so a null afterwards proves that EditorChanged carried nullptr.
  QWidget* reported = editor.get();
  QObject::connect(&FActions, &TdmWPActions::EditorChanged, [&reported](QWidget* e) { reported = e; });
  editor.reset();
  EXPECT_EQ(FActions.Editor(), nullptr);
  EXPECT_EQ(reported, nullptr);
  EXPECT_FALSE(Act("actWPUndo")->isEnabled());
  FActions.actZoom150->trigger();  // must not reach the destroyed editor
}

TEST_F(WPActionsEditorTest, CollectionsToggleStoresTheOptionAndTellsTheWorkspace) {
  QList<bool> shown;
  // The signal carries the new visibility, so two triggers record true, then false.
  QObject::connect(&FActions, &TdmWPActions::CollectionsPanelToggled, [&shown](bool visible) { shown << visible; });
  FActions.actViewCollections->trigger();
  EXPECT_TRUE(FActions.actViewCollections->isChecked());
  EXPECT_TRUE(FJournal.Options->ShowCollections());
  FActions.actViewCollections->trigger();
  EXPECT_FALSE(FActions.actViewCollections->isChecked());
  EXPECT_FALSE(FJournal.Options->ShowCollections());
  EXPECT_EQ(shown, QList<bool>({true, false}));
}

TEST_F(WPActionsEditorTest, LiveSpellingToggleStoresTheOptionAndSwitchesTheHighlighter) {
  // A highlighter on the attached editor's document, whose live checking the toggle must switch.
  auto* highlighter = new TSpellHighlighter(FEditor.Document(), nullptr);
  ASSERT_TRUE(FActions.actToolsLiveSpelling->isChecked());  // the workspace's initial state
  FActions.actToolsLiveSpelling->trigger();
  EXPECT_FALSE(FActions.actToolsLiveSpelling->isChecked());
  EXPECT_FALSE(Act("actWPSpellAsYouGo")->isChecked());
  EXPECT_FALSE(FJournal.Options->LiveSpelling());
  EXPECT_FALSE(highlighter->LiveChecking());

  // Both spelling actions, the stored option and the highlighter change together, whichever action
  // is triggered.
  Act("actWPSpellAsYouGo")->trigger();  // the editor's command is the same toggle
  EXPECT_TRUE(FActions.actToolsLiveSpelling->isChecked());
  EXPECT_TRUE(Act("actWPSpellAsYouGo")->isChecked());
  EXPECT_TRUE(FJournal.Options->LiveSpelling());
  EXPECT_TRUE(highlighter->LiveChecking());
}

TEST_F(WPActionsEditorTest, SaveCancelAndPrintReachTheirReceivers) {
  TFakeWorkspace workspace;
  FJournal.User->SetWorkspace(&workspace);
  // Needed because Save and Cancel follow the entry, not the editor group.
  FActions.SetEntryActionsEnabled(true);
  FActions.actFileSave->trigger();
  FActions.actFileCancel->trigger();
  // Save reaches SaveJournal and Cancel reaches RevertJournal, in the order triggered.
  EXPECT_EQ(workspace.Calls, QStringList({"SaveJournal", "RevertJournal"}));

  // Without an editor (Planner, Goals) Print belongs to the calendar.
  int calendarPrints = 0;
  QObject::connect(&FActions, &TdmWPActions::CalendarPrintRequested, [&calendarPrints] { ++calendarPrints; });
  FActions.AttachEditor(nullptr);
  FActions.actFilePrint->trigger();
  EXPECT_EQ(calendarPrints, 1);
}

// ------------------------------------------------------------------ topics

TEST_F(WPActionsEditorTest, TopicGoesIntoTheEntryAsABoldBookmarkedHeading) {
  // InsertTopic writes "(name) question" as its own bold line. In an empty entry the heading is
  // block 0 and an empty line follows. In a non-empty entry one line break comes first and the
  // heading is block 1.
  struct TCase {
    const char* What;
    const char* Before;     // entry text, caret at its end
    const char* After;      // plain text afterwards
    int HeadingBlock;       // block holding the heading
  };
  const TCase cases[] = {
      {"empty entry: an empty line follows", "", "(Mood) How do I feel?\n\n", 0},
      {"non-empty entry: one line break", "Slept well.", "Slept well.\n(Mood) How do I feel?\n", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    SetText(QString::fromUtf8(c.Before));
    FEditor.TextEdit()->moveCursor(QTextCursor::End);
    ASSERT_TRUE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));

    EXPECT_EQ(FEditor.PlainText(), QString::fromUtf8(c.After));
    const QTextBlock heading = FEditor.Document()->findBlockByNumber(c.HeadingBlock);
    // The bookmark named after the topic covers the heading without its block separator, because
    // QTextBlock::length counts that separator. For "Slept well." the heading starts at 12 and has
    // length 22, so End is 33.
    const auto mark = FEditor.Bookmarks()->Get(QStringLiteral("Mood"));
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->Start, heading.position());
    EXPECT_EQ(mark->End, heading.position() + heading.length() - 1);
    // Position + 1 reads the heading's first character, the opening parenthesis.
    EXPECT_EQ(CursorAt(heading.position() + 1).charFormat().fontWeight(), QFont::Bold);
    if (c.HeadingBlock > 0) {
      // CursorAt(2) reads the second letter of "Slept", which must keep its plain weight.
      EXPECT_NE(CursorAt(2).charFormat().fontWeight(), QFont::Bold);
    }
    // The caret waits after the insertion, typing plain text again.
    EXPECT_EQ(FEditor.TextEdit()->textCursor().position(), FEditor.Document()->characterCount() - 1);
    EXPECT_NE(FEditor.CurrentCharFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(FMessages.isEmpty());
  }
}

// Undo removes the heading and its line break in one step; the collapsed bookmark left behind must
// not count as an existing topic.
TEST_F(WPActionsEditorTest, TopicInsertedIsOneUndoStepAndCanBeInsertedAgainAfterUndo) {
  SetText(QStringLiteral("Morning."));
  FEditor.TextEdit()->moveCursor(QTextCursor::End);
  ASSERT_TRUE(FActions.InsertTopic(QStringLiteral("Plans"), QStringLiteral("What next?")));
  FEditor.Undo();
  EXPECT_EQ(FEditor.PlainText(), "Morning.");
  // Only a collapsed leftover of the bookmark remains: the topic is gone.
  EXPECT_TRUE(FActions.InsertTopic(QStringLiteral("Plans"), QStringLiteral("What next?")));
  EXPECT_EQ(FEditor.PlainText(), "Morning.\n(Plans) What next?\n");
  EXPECT_TRUE(FMessages.isEmpty());
}

// A topic already in the entry is refused, with the message and no change to the text; once the
// editor is cleared, the same topic is accepted again.
TEST_F(WPActionsEditorTest, SameTopicTwiceIsRefusedWithTheErrorAndInsertsNothing) {
  ASSERT_TRUE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));
  const QString before = FEditor.PlainText();
  EXPECT_FALSE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));
  EXPECT_EQ(FMessages, QStringList({"That topic already exists in the current entry"}));
  EXPECT_EQ(FEditor.PlainText(), before);

  // Another day's entry (a new text) takes it again.
  FEditor.Clear();
  FMessages.clear();
  EXPECT_TRUE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));
  EXPECT_TRUE(FMessages.isEmpty());
}

// A name returned by the workspace's TopicNames is refused before anything is inserted, and no
// refresh is requested. A successful insertion asks for exactly one RefreshTopicList.
TEST_F(WPActionsEditorTest, WorkspaceTopicListDecidesAndIsRebuiltAfterAnInsertion) {
  TFakeWorkspace workspace;
  workspace.Names = {QStringLiteral("Dreams")};
  FJournal.User->SetWorkspace(&workspace);
  EXPECT_FALSE(FActions.InsertTopic(QStringLiteral("Dreams"), QStringLiteral("What did I dream?")));
  EXPECT_EQ(FMessages, QStringList({"That topic already exists in the current entry"}));
  EXPECT_TRUE(FEditor.IsEmpty());
  EXPECT_TRUE(workspace.Calls.isEmpty());

  EXPECT_TRUE(FActions.InsertTopic(QStringLiteral("Goals"), QStringLiteral("What do I want?")));
  EXPECT_EQ(workspace.Calls, QStringList({"RefreshTopicList"}));
}

TEST_F(WPActionsEditorTest, TopicNeedsAnEditorAndAName) {
  // A name of only spaces is refused without any message.
  EXPECT_FALSE(FActions.InsertTopic(QStringLiteral("  "), QStringLiteral("Blank?")));
  FActions.AttachEditor(nullptr);
  EXPECT_FALSE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));
  EXPECT_TRUE(FEditor.IsEmpty());
  EXPECT_TRUE(FMessages.isEmpty());
}

// If the caret was bold before the insertion, it stays bold afterwards; the caret's format is kept
// as it was, not forced to plain.
TEST_F(WPActionsEditorTest, BoldCaretStaysBoldAfterATopic) {
  FEditor.SetBold(true);
  ASSERT_TRUE(FActions.InsertTopic(QStringLiteral("Mood"), QStringLiteral("How do I feel?")));
  EXPECT_EQ(FEditor.CurrentCharFormat().fontWeight(), QFont::Bold);
}

} // namespace
