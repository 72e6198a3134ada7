/*
 * Builds the program's word-processing and journal QActions from a static table, wires them to the
 * attached rich-text editor and to the journal data module, and keeps their enabled and checked
 * states current. The constructor creates one action per kActions row and sorts it into lists by
 * its binding bits; BindCommands then connects the table-driven editor commands, the dialog
 * commands and the program's handlers. AttachEditor swaps the current editor, replaces every
 * editor-bound connection, and refreshes zoom, format check states and the window's font panel.
 * UpdateEnabled combines "is a widget attached" with the editor-group flag, while Save and Cancel
 * follow the user module's EntryEditingChanged signal instead. Only one instance may exist, and
 * dmWPActions() returns it while it lives.
 */
#include "app/dWPActions.h"

#include "app/AppIcons.h"
#include "app/AppPaths.h"
#include "app/JournalPrint.h"
#include "app/JournalWorkspace.h"
#include "app/MessageBoxes.h"
#include "app/ModuleLifecycle.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/fTopics.h"
#include "app/richtext/RichEditor.h"
#include "app/richtext/TextBookmarks.h"
#include "app/spelling/SpellCheckDialog.h"
#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellHighlighter.h"
#include "app/spelling/SpellingOptionsDialog.h"
#include "app/spelling/ThesaurusDialog.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFontComboBox>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

using AppIcons::TCellGlyph;
using AppIcons::TGlyphStyle;

namespace {

// Set at the end of the constructor and cleared in the destructor; dmWPActions() returns it, so it
// is null before construction finishes and after destruction.
TdmWPActions* gDmWPActions = nullptr;

// Which rule decides whether an action is usable.
enum TBinding : unsigned {
  // Disabled in UpdateEnabled while no editor widget is attached.
  kEditor = 1,       // needs an attached editor
  // Disabled in UpdateEnabled while FEditorActionsEnabled is off (see EnableEditorActions and
  // DisableEditorActions).
  kGroup = 2,        // member of the editor-bound group
  // UpdateEnabled skips actFileSave and actFileCancel; only SetEntryActionsEnabled changes their
  // state.
  kEntry = 4,        // journal-entry Save/Cancel (SetEntryActionsEnabled)
  // Makes the action checkable, so Qt flips its checked state before triggered fires.
  kCheckable = 8,
  // Placed in FUnsupported, so UpdateEnabled never enables the action, whatever its other bits.
  kUnsupported = 16, // the editor has no such function: never usable
};

// An action's picture: a theme icon, a drawn glyph or a drawn table.
struct TIconDef {
  // Selects which of the fields below MakeIcon reads; kNone gives an empty icon.
  enum TKind { kNone, kTheme, kGlyph, kCells } Kind = kNone;
  const char* ThemeName = nullptr;  // freedesktop name (kTheme, and kGlyph's first choice)
  const char* Text = nullptr;       // kGlyph text
  TGlyphStyle Style = TGlyphStyle::Plain;
  TCellGlyph CellGlyph = TCellGlyph::Table;
};

// Icon definitions built at compile time so that kActions can be a constant table.
constexpr TIconDef NoIcon() { return {}; }
constexpr TIconDef Theme(const char* name) { return {TIconDef::kTheme, name, nullptr, TGlyphStyle::Plain, TCellGlyph::Table}; }
// Theme may be null, in which case MakeIcon passes an empty theme name and only the text describes
// the glyph.
constexpr TIconDef Glyph(const char* theme, const char* text, TGlyphStyle style = TGlyphStyle::Plain) {
  return {TIconDef::kGlyph, theme, text, style, TCellGlyph::Table};
}
constexpr TIconDef Cells(TCellGlyph glyph) { return {TIconDef::kCells, nullptr, nullptr, TGlyphStyle::Plain, glyph}; }

struct TActionDef {
  const char* Name;
  const char* Caption;
  const char* Hint;      // status tip and tool tip; nullptr: the caption
  const char* Shortcut;  // portable key text, nullptr: none
  // An OR of TBinding bits; for example, kEditor | kGroup puts the action in both FNeedsEditor and
  // FEditorGroup, so it needs an editor and the group flag.
  unsigned Binding;
  TIconDef Icon;
  QAction* TdmWPActions::*Member;  // public member to fill, or nullptr
};

// One row per action, in the order they are added to FActions. Names must be unique, because
// Action() returns the first match, and every name in kEditorCommands must appear here or
// BindCommands asserts.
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
    {"actWPIncludeInOutline", "Include in Outline", nullptr, nullptr, kEditor | kUnsupported | kCheckable, NoIcon(), nullptr},
    {"actWPOutlineLevelUp", "Outline Level Up", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPOutlineLevelDown", "Outline Level Down", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPNormal", "Normal", nullptr, nullptr, kEditor, Glyph(nullptr, "A"), nullptr},
    {"actWPBold", "Bold", nullptr, "Ctrl+B", kEditor | kCheckable, Glyph("format-text-bold", "B", TGlyphStyle::Bold), nullptr},
    {"actWPItalic", "Italic", nullptr, "Ctrl+I", kEditor | kCheckable, Glyph("format-text-italic", "I", TGlyphStyle::Italic), nullptr},
    {"actWPProtected", "Protected", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPHidden", "Hidden", nullptr, nullptr, kEditor | kCheckable, NoIcon(), nullptr},
    {"actWPRTFCode", "RTF-Code", nullptr, nullptr, kEditor | kUnsupported | kCheckable, NoIcon(), nullptr},
    {"actWPUnderlined", "Underlined", nullptr, "Ctrl+U", kEditor | kCheckable, Glyph("format-text-underline", "U", TGlyphStyle::Underline), nullptr},
    {"actWPStrikeOut", "Strike Out", nullptr, nullptr, kEditor | kCheckable, Glyph("format-text-strikethrough", "S", TGlyphStyle::StrikeOut), nullptr},
    {"actWPSubscript", "Subscript", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "x", TGlyphStyle::Subscript), nullptr},
    {"actWPSuperscript", "Superscript", nullptr, nullptr, kEditor | kCheckable, Glyph(nullptr, "x", TGlyphStyle::Superscript), nullptr},
    {"actWPOpen", "Open", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPSave", "Save", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPExit", "Exit", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPClose", "Close", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPNew", "New", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPCancel", "Cancel", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPDel", "Del", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPAdd", "Add", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPEdit", "Edit", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPNext", "Next", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPPrevious", "Previous", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPPost", "Post", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPToEnd", "To End", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPToStart", "To Start", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPInsertNumber", "Insert Number", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
    {"actWPInsertField", "Insert Field", nullptr, nullptr, kEditor | kUnsupported, NoIcon(), nullptr},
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
    {"actFilePrintPreview", "Print Pre&view", "Preview the printed entry", nullptr, kEditor | kGroup, Theme("document-print-preview"), &TdmWPActions::actFilePrintPreview},
    {"actFileSave", "&Save", "Save", nullptr, kEntry, Theme("document-save"), &TdmWPActions::actFileSave},
    {"actFileCancel", "&Cancel", "Cancel", nullptr, kEntry, Theme("document-revert"), &TdmWPActions::actFileCancel},
    {"actToolsLiveSpelling", "&Spell-As-You-Go", "Spell as you go", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actToolsLiveSpelling},
    {"actToolsSpellcheck", "&Spellcheck", "Spellcheck", nullptr, kGroup, Theme("tools-check-spelling"), &TdmWPActions::actToolsSpellcheck},
    {"actToolsThesaurus", "&Thesaurus", "Thesaurus", nullptr, kGroup, Theme("accessories-dictionary"), &TdmWPActions::actToolsThesaurus},
    {"actToolsSpellingOptions", "Spe&lling Options", "Spelling Options", nullptr, kGroup, NoIcon(), &TdmWPActions::actToolsSpellingOptions},
    {"actViewCollections", "&Collection and Templates", "View Collections and Templates panel", nullptr, kGroup | kCheckable, NoIcon(), &TdmWPActions::actViewCollections},
};

// Turns an icon definition into a QIcon through AppIcons; kNone and any unhandled kind return a
// null icon.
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


namespace {

// The editor's own commands that map straight onto one of its functions.
// `checked` is the action's state after Qt toggled it (checkable commands).
struct TEditorCommandDef {
  const char* Name;
  // Called only while an editor is attached. For checkable commands `checked` is the new state;
  // for example, clicking an unchecked Bold passes true and calls SetBold(true).
  void (*Run)(TRichEditor& editor, bool checked);
};

// Each row is found by name in BindCommands, so a rename in kActions must be repeated here.
const TEditorCommandDef kEditorCommands[] = {
    {"actWPZoomOut", [](TRichEditor& e, bool) { e.ZoomOut(); }},
    {"actWPZoomIn", [](TRichEditor& e, bool) { e.ZoomIn(); }},
    {"actWPFitPageHeight", [](TRichEditor& e, bool) { e.FitPageHeight(); }},
    {"actWPFitPageWidth", [](TRichEditor& e, bool) { e.FitPageWidth(); }},
    {"actWPPrinterSetup", [](TRichEditor& e, bool) { e.ShowPrinterSetupDialog(); }},
    {"actWPPriorPage", [](TRichEditor& e, bool) { e.PriorPage(); }},
    {"actWPNextPage", [](TRichEditor& e, bool) { e.NextPage(); }},
    {"actWPUndo", [](TRichEditor& e, bool) { e.Undo(); }},
    {"actWPRedo", [](TRichEditor& e, bool) { e.Redo(); }},
    {"actWPCopy", [](TRichEditor& e, bool) { e.Copy(); }},
    {"actWPCut", [](TRichEditor& e, bool) { e.Cut(); }},
    {"actWPPaste", [](TRichEditor& e, bool) { e.Paste(); }},
    {"actWPFind", [](TRichEditor& e, bool) { e.ShowFindDialog(); }},
    {"actWPReplace", [](TRichEditor& e, bool) { e.ShowReplaceDialog(); }},
    {"actWPSelectAll", [](TRichEditor& e, bool) { e.SelectAll(); }},
    {"actWPHideSelection", [](TRichEditor& e, bool) { e.HideSelection(); }},
    {"actWPDeleteText", [](TRichEditor& e, bool) { e.DeleteText(); }},
    {"actWPBottomBorders", [](TRichEditor& e, bool) { e.BordersBottom(); }},
    {"actWPRightBorders", [](TRichEditor& e, bool) { e.BordersRight(); }},
    {"actWPLeftBorders", [](TRichEditor& e, bool) { e.BordersLeft(); }},
    {"actWPTopBorders", [](TRichEditor& e, bool) { e.BordersTop(); }},
    {"actWPBordersOff", [](TRichEditor& e, bool) { e.BordersOff(); }},
    {"actWPBordersOn", [](TRichEditor& e, bool) { e.BordersOn(); }},
    {"actWPInnerBorders", [](TRichEditor& e, bool) { e.BordersInner(); }},
    {"actWPOuterBorders", [](TRichEditor& e, bool) { e.BordersOuter(); }},
    {"actWPDeleteRow", [](TRichEditor& e, bool) { e.DeleteRow(); }},
    {"actWPCreateTable", [](TRichEditor& e, bool) { e.ShowInsertTableDialog(); }},
    {"actWPCombineCells", [](TRichEditor& e, bool) { e.CombineCells(); }},
    {"actWPSplitCell", [](TRichEditor& e, bool) { e.SplitCell(); }},
    {"actWPInsertRow", [](TRichEditor& e, bool) { e.InsertRow(); }},
    {"actWPSelectColumn", [](TRichEditor& e, bool) { e.SelectColumn(); }},
    {"actWPSelectRow", [](TRichEditor& e, bool) { e.SelectRow(); }},
    {"actWPInsertColumn", [](TRichEditor& e, bool) { e.InsertColumn(); }},
    {"actWPDeleteColumn", [](TRichEditor& e, bool) { e.DeleteColumn(); }},
    {"actWPAlignLeft", [](TRichEditor& e, bool) { e.AlignLeft(); }},
    {"actWPAlignCenter", [](TRichEditor& e, bool) { e.AlignCenter(); }},
    {"actWPAlignRight", [](TRichEditor& e, bool) { e.AlignRight(); }},
    {"actWPJustified", [](TRichEditor& e, bool) { e.AlignJustify(); }},
    {"actWPBullets", [](TRichEditor& e, bool on) { e.SetBullets(on); }},
    {"actWPNumbers", [](TRichEditor& e, bool on) { e.SetNumbering(on); }},
    {"actWPPriorLevel", [](TRichEditor& e, bool) { e.DecreaseIndent(); }},
    {"actWPNextLevel", [](TRichEditor& e, bool) { e.IncreaseIndent(); }},
    {"actWPNormal", [](TRichEditor& e, bool) { e.ClearCharFormat(); }},
    {"actWPBold", [](TRichEditor& e, bool on) { e.SetBold(on); }},
    {"actWPItalic", [](TRichEditor& e, bool on) { e.SetItalic(on); }},
    {"actWPProtected", [](TRichEditor& e, bool on) { e.SetProtected(on); }},
    {"actWPHidden", [](TRichEditor& e, bool on) { e.SetHidden(on); }},
    {"actWPUnderlined", [](TRichEditor& e, bool on) { e.SetUnderline(on); }},
    {"actWPStrikeOut", [](TRichEditor& e, bool on) { e.SetStrikeOut(on); }},
    {"actWPSubscript", [](TRichEditor& e, bool on) { e.SetSubscript(on); }},
    {"actWPSuperscript", [](TRichEditor& e, bool on) { e.SetSuperscript(on); }},
};

// The dialogs of the program's Format and Insert commands, each on the
// attached editor.
struct TDialogCommandDef {
  // A pointer to the public action member, read after the constructor has filled it.
  QAction* TdmWPActions::*Action;
  void (TRichEditor::*Show)();
};

// Each dialog opens on the editor attached when the action fires; without an editor the trigger is
// ignored.
const TDialogCommandDef kDialogCommands[] = {
    {&TdmWPActions::actFormatFont, &TRichEditor::ShowFontDialog},
    {&TdmWPActions::actFormatPage, &TRichEditor::ShowPageDialog},
    {&TdmWPActions::actFormatParagraph, &TRichEditor::ShowParagraphDialog},
    {&TdmWPActions::actFormatBullets, &TRichEditor::ShowBulletsDialog},
    {&TdmWPActions::actFormatBorders, &TRichEditor::ShowBordersDialog},
    {&TdmWPActions::actFormatTabs, &TRichEditor::ShowTabsDialog},
    {&TdmWPActions::actInsertTables, &TRichEditor::ShowInsertTableDialog},
    {&TdmWPActions::actInsertSymbol, &TRichEditor::ShowSymbolDialog},
};

// Any weight above QFont::Medium counts as bold, so DemiBold does as well.
bool IsBold(const QTextCharFormat& format) { return format.fontWeight() > QFont::Medium; }

// Only disc, circle and square are bullets; every other list style, such as decimal, is shown as
// numbering in UpdateFormatStates.
bool IsBulletStyle(QTextListFormat::Style style) {
  return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
         style == QTextListFormat::ListSquare;
}

} // namespace

// The file filter handed to the editor's insert-image dialog.
const char* const TdmWPActions::kImageFilter = "Graphic files (*.bmp *.jpg *.gif *.wmf)";
// The error shown when InsertTopic finds a topic whose bookmark still holds text.
const char* const TdmWPActions::kTopicExistsText = "That topic already exists in the current entry";

// Null until a TdmWPActions is constructed and again after it is destroyed.
TdmWPActions* dmWPActions() { return gDmWPActions; }

TdmWPActions::TdmWPActions(TdmUser* user, TdmOptions* options, QObject* parent)
    : QObject(parent), FUser(user), FOptions(options) {
  // Guards the single-instance rule that the global pointer depends on.
  Q_ASSERT_X(gDmWPActions == nullptr, "dWPActions", "only one TdmWPActions may exist");
  setObjectName(QStringLiteral("dmWPActions"));
  AppIcons::EnsureIconTheme();
  for (const TActionDef& def : kActions) {
    auto* action = new QAction(QString::fromUtf8(def.Caption), this);
    action->setObjectName(QLatin1String(def.Name));
    // A row without a hint uses its caption for both the status tip and the tool tip.
    const QString hint = QString::fromUtf8(def.Hint ? def.Hint : def.Caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    // Key text such as "Ctrl+Z" is parsed as a portable key sequence.
    if (def.Shortcut) action->setShortcut(QKeySequence(QLatin1String(def.Shortcut)));
    action->setCheckable(def.Binding & kCheckable);
    action->setIcon(MakeIcon(def.Icon));
    FActions.append(action);
    if (def.Binding & kEditor) FNeedsEditor.append(action);
    if (def.Binding & kUnsupported) FUnsupported.append(action);
    if (def.Binding & kGroup) FEditorGroup.append(action);
    // Fills the public member named by the row's member pointer, so actFileSave and the others are
    // set before BindCommands uses them.
    if (def.Member) this->*def.Member = action;
  }
  // Must follow the loop, since binding looks actions up by name and through the members set
  // above.
  BindCommands();
  if (FUser) {
    // Save and Cancel follow the journal record's edit state as the user module reports it.
    connect(FUser, &TdmUser::EntryEditingChanged, this, &TdmWPActions::SetEntryActionsEnabled);
    // The topic list follows the journal record while an editor is attached.
    connect(FUser, &TdmUser::JournalScrolled, this, [this] {
      // Requires both a workspace and a rich-text editor; with either missing, the scroll is
      // ignored.
      if (FUser->Workspace() && Editor()) FUser->Workspace()->RefreshTopicList();
    });
  }
  // Save and Cancel start disabled until the user module reports editing.
  SetEntryActionsEnabled(false);
  // Applies the initial enabled state of every other action; with no editor attached, the kEditor
  // actions start disabled.
  UpdateEnabled();
  gDmWPActions = this;
  ModuleLifecycle::NoteCreated("TdmWPActions");
}

// Disconnects the editor-bound connections and clears the global before the QObject base deletes
// the child actions.
TdmWPActions::~TdmWPActions() {
  FSpellChecker = nullptr;
  FThesaurus = nullptr;
  for (const QMetaObject::Connection& connection : FEditorConnections) disconnect(connection);
  FEditorConnections.clear();
  FEditor = nullptr;
  FEditorWidget = nullptr;
  gDmWPActions = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmWPActions");
}

void TdmWPActions::BindCommands() {
  for (const TEditorCommandDef& def : kEditorCommands) {
    // A table row whose name is missing from kActions stops a debug build here.
    QAction* action = Action(QLatin1String(def.Name));
    Q_ASSERT_X(action, "dWPActions", def.Name);
    const auto run = def.Run;
    connect(action, &QAction::triggered, this, [this, run](bool checked) {
      // The function pointer is captured by value, so the lambda does not depend on the table
      // row's address.
      if (FEditor) run(*FEditor, checked);
    });
  }
  for (const TDialogCommandDef& def : kDialogCommands) {
    const auto show = def.Show;
    // Calls the editor's dialog member function through its member pointer, on the editor current
    // when the action fires.
    connect(this->*def.Action, &QAction::triggered, this, [this, show] {
      if (FEditor) (FEditor->*show)();
    });
  }
  connect(Action(QStringLiteral("actWPPrint")), &QAction::triggered, this, &TdmWPActions::Print);
  connect(Action(QStringLiteral("actWPSpellcheck")), &QAction::triggered, this, &TdmWPActions::Spellcheck);
  connect(Action(QStringLiteral("actWPThesaurus")), &QAction::triggered, this, &TdmWPActions::ShowThesaurus);
  connect(Action(QStringLiteral("actWPEditHyperlink")), &QAction::triggered, this, &TdmWPActions::EditHyperlink);

  // Checkable program commands decide their new state in their handlers (the
  // rules depend on the state before the click), so Qt's own toggle is undone
  // first.
  const auto bindToggle = [this](QAction* action, void (TdmWPActions::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
      action->setChecked(!checked);
      (this->*handler)();
    });
  };
  bindToggle(actViewNormal, &TdmWPActions::ViewNormal);
  bindToggle(actViewPrintLayout, &TdmWPActions::ViewPrintLayout);
  bindToggle(actViewWordwrap, &TdmWPActions::ToggleWordWrap);
  bindToggle(actViewRuler, &TdmWPActions::ToggleHorizontalRuler);
  bindToggle(actViewVertRuler, &TdmWPActions::ToggleVerticalRuler);
  bindToggle(actToolsLiveSpelling, &TdmWPActions::ToggleLiveSpelling);
  bindToggle(actViewCollections, &TdmWPActions::ToggleCollections);
  // The editor's own Spell-As-You-Go is the same command.
  QAction* spellAsYouGo = Action(QStringLiteral("actWPSpellAsYouGo"));
  // Both menu items run the same handler, and the toggled connection below mirrors the tools
  // action's state into the editor item.
  bindToggle(spellAsYouGo, &TdmWPActions::ToggleLiveSpelling);
  connect(actToolsLiveSpelling, &QAction::toggled, spellAsYouGo, &QAction::setChecked);

  const std::pair<QAction*, int> zooms[] = {
      {actZoom200, 200}, {actZoom150, 150}, {actZoom100, 100}, {actZoom90, 90}, {actZoom80, 80}};
  for (const auto& [action, percent] : zooms)
    connect(action, &QAction::triggered, this, [this, percent = percent] { SetZoom(percent); });

  connect(actInsertImage, &QAction::triggered, this, &TdmWPActions::InsertImage);
  connect(actInsertTopic, &QAction::triggered, this, &TdmWPActions::ShowTopicsDialog);
  connect(actFilePrint, &QAction::triggered, this, &TdmWPActions::Print);
  connect(actFilePrintPreview, &QAction::triggered, this, &TdmWPActions::PrintPreview);
  // Save and Cancel go through the workspace, so they do nothing while no workspace is attached.
  connect(actFileSave, &QAction::triggered, this, &TdmWPActions::SaveJournal);
  connect(actFileCancel, &QAction::triggered, this, &TdmWPActions::RevertJournal);
  connect(actToolsSpellcheck, &QAction::triggered, this, &TdmWPActions::Spellcheck);
  connect(actToolsThesaurus, &QAction::triggered, this, &TdmWPActions::ShowThesaurus);
  connect(actToolsSpellingOptions, &QAction::triggered, this, &TdmWPActions::ShowSpellingOptions);
}

// A linear search by object name over all actions; returns nullptr when the name is unknown.
QAction* TdmWPActions::Action(const QString& name) const {
  for (QAction* action : FActions)
    if (action->objectName() == name) return action;
  return nullptr;
}

// --- Editor -------------------------------------------------------------------

void TdmWPActions::AttachEditor(QWidget* editor) {
  // Re-attaching the same widget keeps the existing connections and emits nothing.
  if (FEditorWidget.data() == editor) return;
  // Drops every connection to the previous editor and its window's font panel before the new ones
  // are made.
  for (const QMetaObject::Connection& connection : FEditorConnections) disconnect(connection);
  FEditorConnections.clear();
  FEditorWidget = editor;
  // Any widget may be attached, but only a TRichEditor receives commands; for any other widget
  // FEditor stays null while the kEditor actions are still enabled.
  FEditor = qobject_cast<TRichEditor*>(editor);
  if (editor) {
    // An editor destroyed while attached leaves the module without one.
    FEditorConnections << connect(editor, &QObject::destroyed, this, [this] {
      for (const QMetaObject::Connection& connection : FEditorConnections) disconnect(connection);
      FEditorConnections.clear();
      FEditor = nullptr;
      FEditorWidget = nullptr;
      UpdateEnabled();
      emit EditorChanged(nullptr);
    });
  }
  if (FEditor) {
    FEditorConnections << connect(FEditor, &TRichEditor::ZoomChanged, this, &TdmWPActions::ShowZoom);
    // Format changes and caret moves both refresh the check states and the font panel.
    FEditorConnections << connect(FEditor, &TRichEditor::CurrentFormatChanged, this, [this] {
      UpdateFormatStates();
      UpdateFontPanel();
    });
    FEditorConnections << connect(FEditor, &TRichEditor::CursorPositionChanged, this, [this] {
      UpdateFormatStates();
      UpdateFontPanel();
    });
    // The editor reports a failed search, and the module shows the message on the editor's window.
    FEditorConnections << connect(FEditor, &TRichEditor::NotFound, this, [this](const QString& text) {
      ShowInformation(DialogParent(), QStringLiteral("\"%1\" was not found.").arg(text));
    });
    // The font panel is looked up in the editor's top-level window; its connections join
    // FEditorConnections so that they are dropped on the next attach.
    BindFontPanel(FEditor->window());
    ShowZoom(FEditor->Zoom());
    UpdateFormatStates();
    UpdateFontPanel();
  }
  UpdateEnabled();
  // Emitted after the enabled states are updated, including when the editor argument is null.
  emit EditorChanged(editor);
}

// Null while no widget is attached, in which case dialogs have no parent.
QWidget* TdmWPActions::DialogParent() const { return FEditorWidget ? FEditorWidget->window() : nullptr; }

void TdmWPActions::BindFontPanel(QWidget* window) {
  // An editor that is itself the top-level window has no surrounding font panel to bind.
  if (!window || window == FEditor) return;
  auto* fontName = window->findChild<QFontComboBox*>(QStringLiteral("cbxFontName"));
  auto* fontSize = window->findChild<QComboBox*>(QStringLiteral("cbxFontSize"));
  if (fontName) {
    // A font applies when the user chooses it (Enter, or a pick from the
    // list), not while the name is being typed: the box completes the name
    // as letters come, and applying each completion would move the focus to
    // the editor, where the next letters would replace the selection.
    FEditorConnections << connect(fontName, &QComboBox::activated, this, [this, fontName](int index) {
      if (!FEditor) return;
      // A negative index means no list item was chosen, so the family comes from the box's current
      // font instead.
      const QString family = index >= 0 ? fontName->itemText(index) : fontName->currentFont().family();
      if (family.isEmpty()) return;
      FEditor->SetFontFamily(family);
      FEditor->setFocus();
    });
  }
  if (fontSize) {
    // Text that fails to parse as a number, or a size of zero or less, is ignored; for example, "
    // 10.5 " applies 10.5 points.
    FEditorConnections << connect(fontSize, &QComboBox::textActivated, this, [this](const QString& text) {
      bool ok = false;
      const double points = text.trimmed().toDouble(&ok);
      if (!FEditor || !ok || points <= 0) return;
      FEditor->SetFontSize(points);
      FEditor->setFocus();
    });
  }
}

// Shows the caret's font in the window's font panel (without feeding the
// change back to the editor).
void TdmWPActions::UpdateFontPanel() {
  if (!FEditor) return;
  QWidget* window = FEditor->window();
  if (!window || window == FEditor) return;
  const QTextCharFormat format = FEditor->CurrentCharFormat();
  const QFont fallback = FEditor->DefaultFont();
  const QStringList families = format.fontFamilies().toStringList();
  // Formats without an explicit family or size fall back to the editor's default font; for
  // example, an unset size with a 12-point default shows "12".
  const QString family = families.isEmpty() ? fallback.family() : families.first();
  const double points = format.fontPointSize() > 0 ? format.fontPointSize() : fallback.pointSizeF();
  if (auto* fontName = window->findChild<QFontComboBox*>(QStringLiteral("cbxFontName"))) {
    // Blocks the box's signals during the programmatic change.
    const QSignalBlocker block(fontName);
    fontName->setCurrentFont(QFont(family));
  }
  if (auto* fontSize = window->findChild<QComboBox*>(QStringLiteral("cbxFontSize"))) {
    const QSignalBlocker block(fontSize);
    // QString::number gives the shortest form, so 11.0 shows as "11" and 10.5 as "10.5".
    if (points > 0) fontSize->setCurrentText(QString::number(points));
  }
}

// The checked states of the character and paragraph commands follow the caret.
void TdmWPActions::UpdateFormatStates() {
  if (!FEditor) return;
  const QTextCharFormat format = FEditor->CurrentCharFormat();
  // Alignment and list membership come from the cursor's current block, not from the character
  // format.
  const QTextCursor cursor = FEditor->TextEdit()->textCursor();
  const Qt::Alignment alignment = cursor.blockFormat().alignment();
  const QTextList* list = cursor.currentList();
  const QTextListFormat::Style listStyle = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
  const std::pair<const char*, bool> states[] = {
      {"actWPBold", IsBold(format)},
      {"actWPItalic", format.fontItalic()},
      {"actWPUnderlined", format.fontUnderline()},
      {"actWPStrikeOut", format.fontStrikeOut()},
      {"actWPSuperscript", format.verticalAlignment() == QTextCharFormat::AlignSuperScript},
      {"actWPSubscript", format.verticalAlignment() == QTextCharFormat::AlignSubScript},
      {"actWPHidden", format.boolProperty(RichProps::kHidden)},
      {"actWPProtected", format.boolProperty(RichProps::kProtected)},
      {"actWPAlignLeft", !(alignment & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify))},
      {"actWPAlignCenter", bool(alignment & Qt::AlignHCenter)},
      {"actWPAlignRight", bool(alignment & Qt::AlignRight)},
      {"actWPJustified", bool(alignment & Qt::AlignJustify)},
      {"actWPBullets", list && IsBulletStyle(listStyle)},
      {"actWPNumbers", list && !IsBulletStyle(listStyle)},
  };
  // Actions missing from the table are skipped silently.
  for (const auto& [name, on] : states)
    if (QAction* action = Action(QLatin1String(name))) action->setChecked(on);
}

void TdmWPActions::SetSpellChecker(TSpellChecker* checker) { FSpellChecker = checker; }

// Finds the spell highlighter attached as a child of the editor's document; null without an editor
// or a highlighter.
TSpellHighlighter* TdmWPActions::Highlighter() const {
  return FEditor ? FEditor->Document()->findChild<TSpellHighlighter*>() : nullptr;
}

// --- Enabled states -----------------------------------------------------------

void TdmWPActions::EnableEditorActions() {
  // Stores the flag and applies it at once to the group actions and to every external action.
  FEditorActionsEnabled = true;
  UpdateEnabled();
}

void TdmWPActions::DisableEditorActions() {
  FEditorActionsEnabled = false;
  UpdateEnabled();
}

// Null and already added actions are ignored; a new action takes the current group state at once.
void TdmWPActions::AddEditorBoundAction(QAction* action) {
  if (!action || FExternalGroup.contains(action)) return;
  FExternalGroup.append(action);
  action->setEnabled(FEditorActionsEnabled);
}

// Called from the user module's signal; UpdateEnabled never overrides these two actions.
void TdmWPActions::SetEntryActionsEnabled(bool enabled) {
  actFileSave->setEnabled(enabled);
  actFileCancel->setEnabled(enabled);
}

void TdmWPActions::UpdateEnabled() {
  const bool hasEditor = FEditorWidget != nullptr;
  for (QAction* action : FActions) {
    // These two follow the journal record's edit state only.
    if (action == actFileSave || action == actFileCancel) continue;
    // An action is usable only if it is supported, has an editor when it needs one, and belongs to
    // no group or the group flag is on.
    const bool usable = !FUnsupported.contains(action) && (!FNeedsEditor.contains(action) || hasEditor) &&
                        (!FEditorGroup.contains(action) || FEditorActionsEnabled);
    action->setEnabled(usable);
  }
  // External actions are held by QPointer, so deleted ones become null and are pruned before use.
  FExternalGroup.removeIf([](const QPointer<QAction>& action) { return action.isNull(); });
  for (const QPointer<QAction>& action : FExternalGroup) action->setEnabled(FEditorActionsEnabled);
}

// --- View ---------------------------------------------------------------------

void TdmWPActions::ShowZoom(int percent) {
  // Puts the editor's zoom in the caption, for example "(150%)".
  actZoomCurrent->setText(QStringLiteral("(%1%)").arg(percent));
}

// Sets the checked states directly without running the handlers, so neither the options nor the
// editor change.
void TdmWPActions::ResetViewActions() {
  actToolsLiveSpelling->setChecked(true);
  actViewNormal->setChecked(true);
  actViewPrintLayout->setChecked(false);
  actViewWordwrap->setChecked(true);
  actViewRuler->setChecked(false);
  actViewVertRuler->setChecked(false);
  actViewCollections->setChecked(false);
}

void TdmWPActions::ViewNormal() {
  // Without a rich-text editor nothing changes, neither the options nor the check marks.
  if (!FEditor) return;
  if (TdmOptions* options = FOptions) options->SetViewType(QStringLiteral("Normal"));
  // Keeps Normal and Print Layout mutually exclusive.
  if (!actViewNormal->isChecked()) {
    actViewNormal->setChecked(true);
    actViewPrintLayout->setChecked(false);
  }
  FEditor->SetViewLayout(TViewLayout::Normal);
}

void TdmWPActions::ViewPrintLayout() {
  if (!FEditor) return;
  if (TdmOptions* options = FOptions) options->SetViewType(QStringLiteral("Print Layout"));
  // Print layout turns word wrap off first; that call returns before it could switch back to
  // Normal.
  if (actViewWordwrap->isChecked()) ToggleWordWrap();
  if (!actViewPrintLayout->isChecked()) {
    actViewNormal->setChecked(false);
    actViewPrintLayout->setChecked(true);
  }
  FEditor->SetViewLayout(TViewLayout::Page);
}

void TdmWPActions::ToggleWordWrap() {
  if (!FEditor) return;
  // Flips the state the bindToggle wrapper restored to its pre-click value.
  const bool on = !actViewWordwrap->isChecked();
  actViewWordwrap->setChecked(on);
  if (TdmOptions* options = FOptions) options->SetWordWrap(on);
  FEditor->SetWordWrap(on);
  // Turning wrap off changes nothing else; turning it on also leaves print layout and hides both
  // rulers.
  if (!on) return;
  if (actViewPrintLayout->isChecked()) ViewNormal();
  if (actViewRuler->isChecked()) ToggleHorizontalRuler();
  if (actViewVertRuler->isChecked()) ToggleVerticalRuler();
}

void TdmWPActions::ToggleHorizontalRuler() {
  // Works without an editor too; the option is stored and the check mark flips either way.
  const bool on = !actViewRuler->isChecked();
  actViewRuler->setChecked(on);
  if (TdmOptions* options = FOptions) options->SetHorizontalRuler(on);
  if (FEditor) FEditor->SetHorizontalRulerVisible(on);
}

void TdmWPActions::ToggleVerticalRuler() {
  const bool on = !actViewVertRuler->isChecked();
  actViewVertRuler->setChecked(on);
  if (TdmOptions* options = FOptions) options->SetVerticalRuler(on);
  if (FEditor) FEditor->SetVerticalRulerVisible(on);
}

void TdmWPActions::SetZoom(int percent) {
  // Without an editor the requested zoom is dropped.
  if (FEditor) FEditor->SetZoom(percent);
}

void TdmWPActions::ToggleCollections() {
  const bool on = !actViewCollections->isChecked();
  actViewCollections->setChecked(on);
  if (TdmOptions* options = FOptions) options->SetShowCollections(on);
  // The panel itself belongs to whoever listens for this signal.
  emit CollectionsPanelToggled(on);
}

// --- Spelling -----------------------------------------------------------------

void TdmWPActions::ToggleLiveSpelling() {
  const bool on = !actToolsLiveSpelling->isChecked();
  actToolsLiveSpelling->setChecked(on);
  TdmOptions* options = FOptions;
  if (options) options->SetLiveSpelling(on);
  // Reads the value back from the options, so a stored setting decides whether the checker's own
  // live checking gets switched on.
  const bool stored = options ? options->LiveSpelling() : on;
  // Only switches the checker's live checking on; turning the action off leaves the checker's
  // option as it was.
  if (stored && FSpellChecker && !FSpellChecker->Options().LiveChecking) {
    TSpellingOptions spelling = FSpellChecker->Options();
    spelling.LiveChecking = true;
    FSpellChecker->SetOptions(spelling);
  }
  // The highlighter follows the action's new state directly.
  if (TSpellHighlighter* highlighter = Highlighter()) highlighter->SetLiveChecking(on);
}

void TdmWPActions::Spellcheck() {
  if (!FEditor || !FSpellChecker) return;
  // Needs both an editor and a spell checker set through SetSpellChecker; otherwise the trigger is
  // ignored.
  TfrmSpellCheck::Execute(FEditor->TextEdit(), FSpellChecker, DialogParent());
}

void TdmWPActions::ShowThesaurus() {
  if (!FEditor || !FThesaurus) return;
  TfrmThesaurus::Execute(FEditor->TextEdit(), FThesaurus, DialogParent());
}

void TdmWPActions::ShowSpellingOptions() {
  TdmUser* user = FUser;
  // Needs a workspace and a spell checker; the options dialog is not shown otherwise.
  if (!user || !user->Workspace() || !FSpellChecker) return;
  TfrmSpellingOptions dialog(FSpellChecker->Options(), DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  const TSpellingOptions spelling = dialog.Options();
  // Writes the accepted options to the program's INI file before applying them to the checker.
  QSettings settings(AppPaths::IniFilePath(), QSettings::IniFormat);
  spelling.Save(settings);
  FSpellChecker->SetOptions(spelling);
  // Brings the Spell-As-You-Go check mark into line with the dialog's live checking choice.
  if (spelling.LiveChecking != actToolsLiveSpelling->isChecked()) ToggleLiveSpelling();
}

// --- Insertions ---------------------------------------------------------------

void TdmWPActions::InsertImage() {
  if (FEditor) FEditor->ShowInsertImageDialog(QString::fromLatin1(kImageFilter));
}

void TdmWPActions::EditHyperlink() {
  if (!FEditor) return;
  QTextEdit* edit = FEditor->TextEdit();
  QTextCursor cursor = edit->textCursor();
  // Without a selection the word under the caret is taken; if the caret touches no word, the
  // cursor stays without a selection.
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  const QTextCharFormat current = cursor.hasSelection() ? cursor.charFormat() : FEditor->CurrentCharFormat();
  bool ok = false;
  // Offers the current link address for editing; a cancelled dialog leaves the text untouched.
  const QString href = QInputDialog::getText(DialogParent(), QStringLiteral("Edit Hyperlink"), QStringLiteral("Address:"),
                                             QLineEdit::Normal, current.anchorHref(), &ok)
                           .trimmed();
  if (!ok) return;
  QTextCharFormat link;
  // An empty address clears the anchor on the selected text; a non-empty one makes it a link,
  // underlined and blue.
  link.setAnchor(!href.isEmpty());
  link.setAnchorHref(href);
  if (!href.isEmpty()) {
    link.setFontUnderline(true);
    link.setForeground(QColor(Qt::blue));
  }
  if (cursor.hasSelection()) {
    cursor.mergeCharFormat(link);
  } else if (!href.isEmpty()) {
    // Nothing to link at the caret: the address itself becomes the link.
    QTextCharFormat format = FEditor->CurrentCharFormat();
    format.merge(link);
    cursor.insertText(href, format);
  }
}

// Used as the insert callback of the topics dialog; returns false when there is no editor, the
// name is blank, or the topic already exists.
bool TdmWPActions::InsertTopic(const QString& name, const QString& question) {
  if (!FEditor || name.trimmed().isEmpty()) return false;
  // A topic exists in the entry while its bookmark holds text: a bookmark
  // whose text was deleted (or whose insertion was undone) is only a
  // collapsed leftover and may be replaced.
  IJournalWorkspace* workspace = FUser ? FUser->Workspace() : nullptr;
  // With a workspace, its topic list decides which names exist; otherwise the editor's bookmark
  // names do.
  const QStringList names = workspace ? workspace->TopicNames() : FEditor->BookmarkNames();
  if (names.contains(name)) {
    const auto mark = FEditor->Bookmarks()->Get(name);
    // A collapsed bookmark with End <= Start may be replaced; a missing bookmark still counts as
    // an existing topic.
    if (!mark || mark->End > mark->Start) {
      ShowError(DialogParent(), QString::fromUtf8(kTopicExistsText));
      return false;
    }
  }

  QTextEdit* edit = FEditor->TextEdit();
  const QTextCharFormat caretFormat = FEditor->CurrentCharFormat();
  const bool wasBold = IsBold(caretFormat);
  // Decides the paragraph layout below: a non-empty entry gets a new paragraph before the heading,
  // an empty one gets an extra one after it.
  const bool wasEmpty = FEditor->IsEmpty();
  QTextCursor cursor = edit->textCursor();
  cursor.clearSelection();

  FEditor->BeginUpdate();
  if (!wasEmpty) cursor.insertBlock();
  // The heading keeps the caret's font, made bold and with any link removed.
  QTextCharFormat heading = caretFormat;
  heading.setFontWeight(QFont::Bold);
  heading.setAnchor(false);
  heading.clearProperty(QTextFormat::AnchorHref);
  const int start = cursor.position();
  cursor.insertText(QStringLiteral("(") + name + QStringLiteral(") ") + question, heading);
  // The bookmark spans exactly the heading text. For example, name "Dreams" and question "What did
  // you dream?" in an empty entry give "(Dreams) What did you dream?" with the bookmark from 0 to
  // 28.
  FEditor->AddBookmark(name, start, cursor.position());
  cursor.insertBlock();
  if (wasEmpty) cursor.insertBlock();
  FEditor->EndUpdate();

  // The workspace's topic list must be refreshed so the new name counts as existing on the next
  // insert.
  if (workspace) workspace->RefreshTopicList();
  edit->setTextCursor(cursor);
  FEditor->setFocus();
  // If the caret was not bold before, typing continues at normal weight instead of in the
  // heading's bold.
  if (!wasBold) {
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    edit->mergeCurrentCharFormat(plain);
  }
  return true;
}

void TdmWPActions::ShowTopicsDialog() {
  TdmUser* user = FUser;
  // The topics dialog needs an editor and an active topics table.
  if (!FEditor || !user || !user->tblTopics.Active()) return;
  TfrmTopics dialog(user->tblTopics, user->dsTopics,
                    [this](const QString& name, const QString& question) { return InsertTopic(name, question); },
                    DialogParent());
  dialog.exec();
}

// --- Printing and the journal entry -------------------------------------------

// The printed entry's heading and footer: its day, in the locale's long form.
QString TdmWPActions::PrintTitle() const {
  const TdmUser* user = FUser;
  // Without a user module the title is empty.
  return user ? QLocale().toString(user->CurrentDate(), QLocale::LongFormat) : QString();
}

void TdmWPActions::Print() {
  // With a rich-text editor, prints the entry with a print dialog and the day as its title.
  if (FEditor) {
    JournalPrint::PrintWithDialog(*FEditor, DialogParent(), PrintTitle());
    return;
  }
  // Only with no widget attached at all is the request passed on as a calendar print; a widget
  // that is not a TRichEditor makes Print do nothing.
  if (!FEditorWidget) emit CalendarPrintRequested();
}

void TdmWPActions::PrintPreview() {
  if (FEditor) JournalPrint::ShowPreview(*FEditor, DialogParent(), PrintTitle());
}

int TdmWPActions::PrintEditor(QPrinter& printer) {
  // Returns 0 without an editor; otherwise it returns JournalPrint's result for the entry.
  return FEditor ? JournalPrint::PrintEditor(*FEditor, printer, PrintTitle()) : 0;
}

void TdmWPActions::SaveJournal() {
  // Needs both the user module and its workspace; otherwise Save does nothing.
  if (TdmUser* user = FUser)
    if (IJournalWorkspace* workspace = user->Workspace()) workspace->TrySaveJournal();
}

void TdmWPActions::RevertJournal() {
  if (TdmUser* user = FUser)
    if (IJournalWorkspace* workspace = user->Workspace()) workspace->RevertJournal();
}
