#include "app/dWPActions.h"

#include "app/AppIcons.h"
#include "app/ModuleLifecycle.h"

#include <QAction>
#include <QKeySequence>

using AppIcons::TCellGlyph;
using AppIcons::TGlyphStyle;

namespace {

TdmWPActions* gDmWPActions = nullptr;

// Which rule decides whether an action is usable.
enum TBinding : unsigned {
  kEditor = 1,       // needs an attached editor
  kGroup = 2,        // member of the editor-bound group
  kEntry = 4,        // journal-entry Save/Cancel (SetEntryActionsEnabled)
  kCheckable = 8,
};

// An action's picture: a theme icon, a drawn glyph or a drawn table.
struct TIconDef {
  enum TKind { kNone, kTheme, kGlyph, kCells } Kind = kNone;
  const char* ThemeName = nullptr;  // freedesktop name (kTheme, and kGlyph's first choice)
  const char* Text = nullptr;       // kGlyph text
  TGlyphStyle Style = TGlyphStyle::Plain;
  TCellGlyph CellGlyph = TCellGlyph::Table;
};

constexpr TIconDef NoIcon() { return {}; }
constexpr TIconDef Theme(const char* name) { return {TIconDef::kTheme, name, nullptr, TGlyphStyle::Plain, TCellGlyph::Table}; }
constexpr TIconDef Glyph(const char* theme, const char* text, TGlyphStyle style = TGlyphStyle::Plain) {
  return {TIconDef::kGlyph, theme, text, style, TCellGlyph::Table};
}
constexpr TIconDef Cells(TCellGlyph glyph) { return {TIconDef::kCells, nullptr, nullptr, TGlyphStyle::Plain, glyph}; }

struct TActionDef {
  const char* Name;
  const char* Caption;
  const char* Hint;      // status tip and tool tip; nullptr: the caption
  const char* Shortcut;  // portable key text, nullptr: none
  unsigned Binding;
  TIconDef Icon;
  QAction* TdmWPActions::*Member;  // public member to fill, or nullptr
};

const TActionDef kActions[] = {
    // The rich-text editor's commands.
    {"actWPZoomOut", "Zoom Out", nullptr, nullptr, kEditor, Theme("zoom-out"), nullptr},
    {"actWPZoomIn", "Zoom In", nullptr, nullptr, kEditor, Theme("zoom-in"), nullptr},
    {"actWPFitPageHeight", "Fit to Pageheight", nullptr, nullptr, kEditor, Theme("zoom-fit-best"), nullptr},
    {"actWPFitPageWidth", "Fit to Pagewidth", nullptr, nullptr, kEditor, Theme("zoom-original"), nullptr},
    {"actWPPrint", "Print", nullptr, nullptr, kEditor, Theme("document-print"), nullptr},
    {"actWPPrinterSetup", "Printer Setup", nullptr, nullptr, kEditor | kGroup, Theme("document-page-setup"), nullptr},
    {"actWPPriorPage", "Prior Page", nullptr, nullptr, kEditor, Theme("go-previous"), nullptr},
    {"actWPNextPage", "Next Page", nullptr, nullptr, kEditor, Theme("go-next"), nullptr},
    {"actWPUndo", "Undo", nullptr, "Ctrl+Z", kEditor, Theme("edit-undo"), nullptr},
    {"actWPRedo", "Redo", nullptr, "Ctrl+Y", kEditor, Theme("edit-redo"), nullptr},
    {"actWPCopy", "Copy", nullptr, "Ctrl+C", kEditor | kGroup, Theme("edit-copy"), nullptr},
    {"actWPCut", "Cut", nullptr, "Ctrl+X", kEditor | kGroup, Theme("edit-cut"), nullptr},
    {"actWPPaste", "Paste", nullptr, "Ctrl+V", kEditor | kGroup, Theme("edit-paste"), nullptr},
    {"actWPFind", "Find", nullptr, "Ctrl+F", kEditor | kGroup, Theme("edit-find"), nullptr},
    {"actWPReplace", "Replace", nullptr, "Ctrl+R", kEditor | kGroup, Theme("edit-find-replace"), nullptr},
    {"actWPSelectAll", "Select All", nullptr, "Ctrl+A", kEditor, Theme("edit-select-all"), nullptr},
    {"actWPHideSelection", "Hide Selection", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPSpellcheck", "Spellcheck", nullptr, nullptr, kEditor, Theme("tools-check-spelling"), nullptr},
    {"actWPSpellAsYouGo", "Spell-As-You-Go", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPThesaurus", "Thesaurus", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPDeleteText", "Delete Text", nullptr, nullptr, kEditor, Theme("edit-delete"), nullptr},
    {"actWPBottomBorders", "Bottom Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersBottom), nullptr},
    {"actWPRightBorders", "Right Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersRight), nullptr},
    {"actWPLeftBorders", "Left Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersLeft), nullptr},
    {"actWPTopBorders", "Top Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersTop), nullptr},
    {"actWPBordersOff", "Switch Borders Off", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersOff), nullptr},
    {"actWPBordersOn", "Switch Borders On", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersOn), nullptr},
    {"actWPInnerBorders", "Inner Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersInner), nullptr},
    {"actWPOuterBorders", "Outer Borders", nullptr, nullptr, kEditor, Cells(TCellGlyph::BordersOuter), nullptr},
    {"actWPDeleteRow", "Delete Row", nullptr, nullptr, kEditor, Cells(TCellGlyph::DeleteRow), nullptr},
    {"actWPCreateTable", "Create Table", nullptr, nullptr, kEditor, Cells(TCellGlyph::Table), nullptr},
    {"actWPCombineCells", "Combine Cells", nullptr, nullptr, kEditor, Cells(TCellGlyph::CombineCells), nullptr},
    {"actWPSplitCell", "Split Cell", nullptr, nullptr, kEditor, Cells(TCellGlyph::SplitCell), nullptr},
    {"actWPInsertRow", "Insert Row", nullptr, nullptr, kEditor, Cells(TCellGlyph::InsertRow), nullptr},
    {"actWPSelectColumn", "Select Column", nullptr, nullptr, kEditor, Cells(TCellGlyph::SelectColumn), nullptr},
    {"actWPSelectRow", "Select Row", nullptr, nullptr, kEditor, Cells(TCellGlyph::SelectRow), nullptr},
    {"actWPInsertColumn", "Insert Column", nullptr, nullptr, kEditor, Cells(TCellGlyph::InsertColumn), nullptr},
    {"actWPDeleteColumn", "Delete Column", nullptr, nullptr, kEditor, Cells(TCellGlyph::DeleteColumn), nullptr},
    {"actWPAlignLeft", "Left", nullptr, nullptr, kEditor | kCheckable, Theme("format-justify-left"), nullptr},
    {"actWPAlignCenter", "Center", nullptr, nullptr, kEditor | kCheckable, Theme("format-justify-center"), nullptr},
    {"actWPAlignRight", "Right", nullptr, nullptr, kEditor | kCheckable, Theme("format-justify-right"), nullptr},
    {"actWPJustified", "Justified", nullptr, nullptr, kEditor | kCheckable, Theme("format-justify-fill"), nullptr},
    {"actWPBullets", "Bullets", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "\u2022\u2261"), nullptr},
    {"actWPNumbers", "Numbers", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "1."), nullptr},
    {"actWPPriorLevel", "Prior Level", nullptr, nullptr, kEditor, Theme("format-indent-less"), nullptr},
    {"actWPNextLevel", "Next Level", nullptr, nullptr, kEditor, Theme("format-indent-more"), nullptr},
    {"actWPIncludeInOutline", "Include in Outline", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPOutlineLevelUp", "Outline Level Up", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPOutlineLevelDown", "Outline Level Down", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPNormal", "Normal", nullptr, nullptr, kEditor, Glyph(nullptr, "A"), nullptr},
    {"actWPBold", "Bold", nullptr, "Ctrl+B", kEditor | kCheckable, Glyph("format-text-bold", "B", TGlyphStyle::Bold), nullptr},
    {"actWPItalic", "Italic", nullptr, "Ctrl+I", kEditor | kCheckable, Glyph("format-text-italic", "I", TGlyphStyle::Italic), nullptr},
    {"actWPProtected", "Protected", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPHidden", "Hidden", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPRTFCode", "RTF-Code", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPUnderlined", "Underlined", nullptr, "Ctrl+U", kEditor | kCheckable, Glyph("format-text-underline", "U", TGlyphStyle::Underline), nullptr},
    {"actWPStrikeOut", "Strike Out", nullptr, nullptr, kEditor | kCheckable, Glyph("format-text-strikethrough", "S", TGlyphStyle::StrikeOut), nullptr},
    {"actWPSubscript", "Subscript", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "x", TGlyphStyle::Subscript), nullptr},
    {"actWPSuperscript", "Superscript", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "x", TGlyphStyle::Superscript), nullptr},
    {"actWPOpen", "Open", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPSave", "Save", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPExit", "Exit", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPClose", "Close", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPNew", "New", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPCancel", "Cancel", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPDel", "Del", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPAdd", "Add", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPEdit", "Edit", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPNext", "Next", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPPrevious", "Previous", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPPost", "Post", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPToEnd", "To End", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPToStart", "To Start", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPInsertNumber", "Insert Number", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPInsertField", "Insert Field", nullptr, nullptr, kEditor, NoIcon(), nullptr},
    {"actWPEditHyperlink", "Edit Hyperlink", nullptr, nullptr, kEditor | kGroup, Theme("insert-link"), nullptr},

    // The program's commands.
    {"actViewNormal", "&Normal", "Normal", nullptr, kGroup | kCheckable, Theme("x-office-document"), &TdmWPActions::actViewNormal},
    {"actViewPrintLayout", "&Print Layout", "Print Layout", nullptr, kGroup | kCheckable, Theme("document-print-preview"), &TdmWPActions::actViewPrintLayout},
    {"actViewWordwrap", "&Wordwrap", "Wordwrap", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actViewWordwrap},
    {"actViewRuler", "&Horizontal Ruler", "Horizontal Ruler", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actViewRuler},
    {"actViewVertRuler", "&Vertical Ruler", "Vertical Ruler", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actViewVertRuler},
    {"actZoomCurrent", "(100%)", "Current", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoomCurrent},
    // The hint of Zoom 200% reads "Zoom 100%", as the program has always shown it.
    {"actZoom200", "Zoom 200%", "Zoom 100%", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoom200},
    {"actZoom150", "Zoom 150%", "Zoom 150%", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoom150},
    {"actZoom100", "Zoom 100%", "Zoom 100%", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoom100},
    {"actZoom90", "Zoom 90%", "Zoom 90%", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoom90},
    {"actZoom80", "Zoom 80%", "Zoom 80%", nullptr, kEditor, NoIcon(), &TdmWPActions::actZoom80},
    {"actFormatFont", "&Font", "Font", nullptr, kGroup, Theme("preferences-desktop-font"), &TdmWPActions::actFormatFont},
    {"actFormatPage", "&Page", "Page Properties", nullptr, kGroup, Theme("document-properties"), &TdmWPActions::actFormatPage},
    {"actFormatParagraph", "Para&graph", "Paragraph Properties", nullptr, kGroup, Glyph(nullptr, "\u00b6"), &TdmWPActions::actFormatParagraph},
    {"actFormatBullets", "Bullets and &Numbering", "Bullets and Numbering", nullptr, kGroup, NoIcon(), &TdmWPActions::actFormatBullets},
    {"actFormatBorders", "&Borders and Shading", "&Borders and Shading", nullptr, kGroup, Cells(TCellGlyph::BordersOuter), &TdmWPActions::actFormatBorders},
    {"actFormatTabs", "T&abs", "Tabs", nullptr, kGroup, NoIcon(), &TdmWPActions::actFormatTabs},
    {"actInsertTables", "&Table", "Insert Table", nullptr, kGroup, Cells(TCellGlyph::Table), &TdmWPActions::actInsertTables},
    {"actInsertSymbol", "&Symbol", "Insert Symbol", nullptr, kGroup, Glyph(nullptr, "\u03a9"), &TdmWPActions::actInsertSymbol},
    {"actInsertImage", "&Image", "Insert an image", nullptr, kGroup, Theme("insert-image"), &TdmWPActions::actInsertImage},
    {"actInsertTopic", "To&pic", "Insert a topic", "Ctrl+T", kGroup, Theme("insert-text"), &TdmWPActions::actInsertTopic},
    {"actFilePrint", "&Print", "Print", nullptr, kGroup, Theme("document-print"), &TdmWPActions::actFilePrint},
    {"actFileSave", "&Save", "Save", nullptr, kEntry, Theme("document-save"), &TdmWPActions::actFileSave},
    {"actFileCancel", "&Cancel", "Cancel", nullptr, kEntry, Theme("document-revert"), &TdmWPActions::actFileCancel},
    {"actToolsLiveSpelling", "&Spell-As-You-Go", "Spell as you go", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actToolsLiveSpelling},
    {"actToolsSpellcheck", "&Spellcheck", "Spellcheck", nullptr, kGroup, Theme("tools-check-spelling"), &TdmWPActions::actToolsSpellcheck},
    {"actToolsThesaurus", "&Thesaurus", "Thesaurus", nullptr, kGroup, Theme("accessories-dictionary"), &TdmWPActions::actToolsThesaurus},
    {"actToolsSpellingOptions", "Spe&lling Options", "Spelling Options", nullptr, kGroup, NoIcon(), &TdmWPActions::actToolsSpellingOptions},
    {"actViewCollections", "&Collection and Templates", "View Collections and Templates panel", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actViewCollections},
};

QIcon MakeIcon(const TIconDef& def) {
  switch (def.Kind) {
    case TIconDef::kTheme: return AppIcons::ThemeIcon(QLatin1String(def.ThemeName));
    case TIconDef::kGlyph:
      return AppIcons::GlyphIcon(def.ThemeName ? QLatin1String(def.ThemeName) : QString(), QString::fromUtf8(def.Text), def.Style);
    case TIconDef::kCells: return AppIcons::CellIcon(def.CellGlyph);
    case TIconDef::kNone: break;
  }
  return {};
}

} // namespace

const char* const TdmWPActions::kImageFilter = "Graphic files (*.bmp *.jpg *.gif *.wmf)";

TdmWPActions* dmWPActions() { return gDmWPActions; }

TdmWPActions::TdmWPActions(QObject* parent) : QObject(parent) {
  Q_ASSERT_X(gDmWPActions == nullptr, "dWPActions", "only one TdmWPActions may exist");
  setObjectName(QStringLiteral("dmWPActions"));
  AppIcons::EnsureIconTheme();
  for (const TActionDef& def : kActions) {
    auto* action = new QAction(QString::fromUtf8(def.Caption), this);
    action->setObjectName(QLatin1String(def.Name));
    const QString hint = QString::fromUtf8(def.Hint ? def.Hint : def.Caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    if (def.Shortcut) action->setShortcut(QKeySequence(QLatin1String(def.Shortcut)));
    action->setCheckable(def.Binding & kCheckable);
    action->setIcon(MakeIcon(def.Icon));
    FActions.append(action);
    if (def.Binding & kEditor) FNeedsEditor.append(action);
    if (def.Binding & kGroup) FEditorGroup.append(action);
    if (def.Member) this->*def.Member = action;
  }
  SetEntryActionsEnabled(false);
  UpdateEnabled();
  gDmWPActions = this;
  ModuleLifecycle::NoteCreated("TdmWPActions");
}

TdmWPActions::~TdmWPActions() {
  FEditor = nullptr;
  gDmWPActions = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmWPActions");
}

QAction* TdmWPActions::Action(const QString& name) const {
  for (QAction* action : FActions)
    if (action->objectName() == name) return action;
  return nullptr;
}

void TdmWPActions::AttachEditor(QWidget* editor) {
  if (FEditor == editor) return;
  FEditor = editor;
  UpdateEnabled();
  emit EditorChanged(FEditor);
}

void TdmWPActions::EnableEditorActions() {
  FEditorActionsEnabled = true;
  UpdateEnabled();
}

void TdmWPActions::DisableEditorActions() {
  FEditorActionsEnabled = false;
  UpdateEnabled();
}

void TdmWPActions::AddEditorBoundAction(QAction* action) {
  if (!action || FExternalGroup.contains(action)) return;
  FExternalGroup.append(action);
  action->setEnabled(FEditorActionsEnabled);
}

void TdmWPActions::SetEntryActionsEnabled(bool enabled) {
  actFileSave->setEnabled(enabled);
  actFileCancel->setEnabled(enabled);
}

void TdmWPActions::ShowZoom(int percent) {
  actZoomCurrent->setText(QStringLiteral("(%1%)").arg(percent));
}

void TdmWPActions::UpdateEnabled() {
  const bool hasEditor = FEditor != nullptr;
  for (QAction* action : FActions) {
    if (action == actFileSave || action == actFileCancel) continue;
    const bool usable = (!FNeedsEditor.contains(action) || hasEditor) &&
                        (!FEditorGroup.contains(action) || FEditorActionsEnabled);
    action->setEnabled(usable);
  }
  FExternalGroup.removeIf([](const QPointer<QAction>& action) { return action.isNull(); });
  for (const QPointer<QAction>& action : FExternalGroup) action->setEnabled(FEditorActionsEnabled);
}
