#include "app/dWPActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSet>
#include <QWidget>

#include <memory>

namespace {

class WPActionsTest : public ::testing::Test {
protected:
  void SetUp() override { FActions = std::make_unique<TdmWPActions>(); }

  QAction* Act(const char* name) const {
    QAction* action = FActions->Action(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  std::unique_ptr<TdmWPActions> FActions;
};

struct TActionCase {
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Shortcut;  // "" for none
};

TEST_F(WPActionsTest, ActionsHaveTheirCaptionsHintsAndShortcuts) {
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
    SCOPED_TRACE(c.Name);
    const QAction* action = Act(c.Name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.Hint));
    EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.Hint));
    EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(c.Shortcut)));
  }
}

TEST_F(WPActionsTest, NamesAreUniqueAndMembersPointAtTheirActions) {
  QSet<QString> names;
  for (const QAction* action : FActions->Actions()) {
    EXPECT_TRUE(action->objectName().startsWith("act")) << action->objectName().toStdString();
    EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
    names.insert(action->objectName());
  }
  EXPECT_EQ(FActions->actFileSave, Act("actFileSave"));
  EXPECT_EQ(FActions->actViewCollections, Act("actViewCollections"));
  EXPECT_EQ(FActions->Action("actNoSuchThing"), nullptr);
}

TEST_F(WPActionsTest, NothingIsUsableWithoutAnEditorAtCreation) {
  for (const QAction* action : FActions->Actions())
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(WPActionsTest, EditorGroupAndAttachedEditorDecideWhatIsUsable) {
  QAction options(QStringLiteral("&Options"));
  FActions->AddEditorBoundAction(&options);
  EXPECT_FALSE(options.isEnabled());

  // Group on, still no editor: the program's group commands work, the
  // editor's own commands do not.
  FActions->EnableEditorActions();
  EXPECT_TRUE(FActions->actViewNormal->isEnabled());
  EXPECT_TRUE(FActions->actFilePrint->isEnabled());
  EXPECT_TRUE(options.isEnabled());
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
  EXPECT_TRUE(Act("actWPUndo")->isEnabled());

  // Save and Cancel follow the entry, not the group.
  EXPECT_FALSE(FActions->actFileSave->isEnabled());
  FActions->SetEntryActionsEnabled(true);
  EXPECT_TRUE(FActions->actFileSave->isEnabled());
  EXPECT_TRUE(FActions->actFileCancel->isEnabled());
  FActions->EnableEditorActions();
  FActions->DisableEditorActions();
  EXPECT_TRUE(FActions->actFileSave->isEnabled());

  FActions->AttachEditor(nullptr);
  EXPECT_FALSE(Act("actWPUndo")->isEnabled());
}

TEST_F(WPActionsTest, ExternalGroupMemberMayBeDestroyedFirst) {
  auto options = std::make_unique<QAction>(QStringLiteral("&Options"));
  FActions->AddEditorBoundAction(options.get());
  options.reset();
  FActions->EnableEditorActions();  // must not touch the destroyed action
  EXPECT_TRUE(FActions->actViewNormal->isEnabled());
}

TEST_F(WPActionsTest, ZoomCaptionShowsThePercentage) {
  FActions->ShowZoom(150);
  EXPECT_EQ(FActions->actZoomCurrent->text(), "(150%)");
  FActions->ShowZoom(100);
  EXPECT_EQ(FActions->actZoomCurrent->text(), "(100%)");
}

} // namespace
