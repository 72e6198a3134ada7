#pragma once
// TdmWPActions: every command that works on the journal editor. The main
// window's Edit, View, Insert and Format menus, the Save/Cancel/Print entries
// of its File menu, the spelling entries of its Tools menu and its "Styles",
// "Tables" and "Insert" toolbars show these actions.
//
// Two families of actions live here:
// - the rich-text editor's own commands (object names "actWP...", captions as
//   the editor shows them: "Undo", "Bold", "Insert Row", ...). They act on the
//   attached editor and are usable only while one is attached. The few the
//   editor has no function for (outline levels, RTF-code style, the record
//   navigation commands of a data-bound editor) stay disabled;
// - the program's commands (`actViewNormal`, `actFileSave`, ...), public
//   members below, with their handlers as public methods.
// A subset of both families forms the editor-bound group, switched together by
// EnableEditorActions / DisableEditorActions (the workspace enables it while
// its Journal page is shown). The main window adds its Options command to that
// group with AddEditorBoundAction.
//
// Checkable program commands toggle through their handlers: triggering one
// (menu, toolbar, QAction::trigger) runs the handler, which decides the new
// checked state; without an attached editor the view-mode commands keep their
// state. Every other handler that needs the editor does nothing without one.
//
// Options: the view commands store ViewType, WordWrap, HorizontalRuler,
// VerticalRuler, LiveSpelling and ShowCollections through the TdmOptions given
// to it, if any. Save/Cancel reach the workspace through the given TdmUser's
// Workspace(), and follow its EntryEditingChanged.
//
// A process-wide singleton (reachable through dmWPActions() while it exists,
// for code not given it); created fourth by TJournalModules, freed first. Owns its actions; menus and
// toolbars only show them. Starts with no editor, the editor-bound group
// disabled, and Save/Cancel disabled.
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/richtext/RichEditor.h"
#include "app/spelling/SpellChecker.h"

class QAction;
class QPrinter;
class QWidget;
class TSpellHighlighter;
class TdmOptions;
class TdmUser;
class TThesaurus;

class TdmWPActions : public QObject {
  Q_OBJECT
public:
  // `user` and `options` may be nullptr (the editor commands alone: nothing
  // is stored, Save and Cancel reach no workspace).
  // REQUIRES: no other TdmWPActions exists; `user` and `options` outlive it.
  TdmWPActions(TdmUser* user, TdmOptions* options, QObject* parent = nullptr);
  // Drops the spell checker and thesaurus and detaches the editor.
  ~TdmWPActions() override;

  // The action with object name `name`, or nullptr.
  QAction* Action(const QString& name) const;
  // Every action of the module, in creation order.
  const QList<QAction*>& Actions() const { return FActions; }

  // The editor the actions work on, or nullptr. Attaching detaches the
  // previous editor, then binds the new one: the editor's commands act on it,
  // their checked states follow its caret, the zoom caption follows its zoom,
  // and the font tool panel of its window (a QFontComboBox "cbxFontName" and
  // a QComboBox "cbxFontSize", when the window has them) shows and sets its
  // font. A widget that is not a TRichEditor counts as an editor for the
  // usable states only. Attaching or detaching re-evaluates which editor
  // commands are usable and emits EditorChanged. `editor` is not owned; an
  // editor destroyed while attached detaches itself.
  void AttachEditor(QWidget* editor);
  QWidget* Editor() const { return FEditorWidget; }
  // The attached editor as a TRichEditor, or nullptr.
  TRichEditor* RichEditor() const { return FEditor; }

  // The spell checker and thesaurus of the workspace (not owned; nullptr:
  // none). The thesaurus must be handed back as nullptr before it is
  // destroyed; the checker may simply be destroyed.
  void SetSpellChecker(TSpellChecker* checker);
  TSpellChecker* SpellChecker() const { return FSpellChecker; }
  void SetThesaurus(TThesaurus* thesaurus) { FThesaurus = thesaurus; }
  TThesaurus* Thesaurus() const { return FThesaurus; }

  // Enable or disable the editor-bound group as a whole. An editor command in
  // the group is usable only when the group is enabled and an editor is
  // attached.
  void EnableEditorActions();
  void DisableEditorActions();
  bool EditorActionsEnabled() const { return FEditorActionsEnabled; }
  // Adds an action owned elsewhere to the editor-bound group; it takes the
  // group's current state at once. `action` must outlive this module or be
  // destroyed first (a destroyed action leaves the group by itself).
  void AddEditorBoundAction(QAction* action);

  // Enables or disables the journal-entry commands Save and Cancel (enabled
  // while the current entry is being edited).
  void SetEntryActionsEnabled(bool enabled);

  // Shows the editor's zoom in the caption of actZoomCurrent: "(" + percent +
  // "%)".
  void ShowZoom(int percent);

  // The workspace's initial view state: Spell-As-You-Go, Normal and Wordwrap
  // checked; Print Layout, both rulers and Collection and Templates
  // unchecked. Only the checked states change (no handler runs).
  void ResetViewActions();

  // --- Handlers of the program's commands ---------------------------------
  // Normal: stores ViewType "Normal"; checks Normal, unchecks Print Layout,
  // switches the editor to the normal layout. Nothing without an editor.
  void ViewNormal();
  // Print Layout: stores ViewType "Print Layout"; turns Wordwrap off when it
  // is checked; checks Print Layout, unchecks Normal, switches the editor to
  // the page layout. Nothing without an editor.
  void ViewPrintLayout();
  // Wordwrap: toggles, stores WordWrap, sets the editor's word wrap; when it
  // became on, returns to Normal from Print Layout and turns both rulers off.
  // Nothing without an editor.
  void ToggleWordWrap();
  // Rulers: toggle, store HorizontalRuler / VerticalRuler, show or hide the
  // editor's ruler (when an editor is attached).
  void ToggleHorizontalRuler();
  void ToggleVerticalRuler();
  // Sets the editor's zoom in percent (nothing without an editor).
  void SetZoom(int percent);
  // Spell-As-You-Go: toggles, stores LiveSpelling; when the stored option is
  // on, makes sure the checker's options include live checking; live checking
  // of the editor's highlighter follows the checked state.
  void ToggleLiveSpelling();
  // The spelling dialog over the whole text of the editor (needs an editor
  // and a spell checker).
  void Spellcheck();
  // The thesaurus for the word at the caret (needs an editor and a
  // thesaurus).
  void ShowThesaurus();
  // The spell checker's options dialog; only while a workspace exists (and a
  // checker was handed over). OK saves the options in the program's settings
  // and applies them; a changed live-checking choice runs Spell-As-You-Go.
  void ShowSpellingOptions();
  // Collection and Templates: toggles, stores ShowCollections, emits
  // CollectionsPanelToggled with the new state.
  void ToggleCollections();
  // The Topics dialog over the TdmUser's topics (needs an editor and open
  // tables).
  void ShowTopicsDialog();
  // Print: with an editor attached (the Journal page), the print dialog for
  // the editor's text; otherwise emits CalendarPrintRequested.
  void Print();
  // Preview of the editor's text (nothing without an editor). Printed
  // entries carry the current date as heading and in the page footer.
  void PrintPreview();
  // Prints the editor's text to `printer` (its page set-up applied). Returns
  // the number of pages; 0 without an editor.
  int PrintEditor(QPrinter& printer);
  // The picture dialog with kImageFilter; inserts the chosen picture.
  void InsertImage();
  // Save / Cancel: SaveJournal / RevertJournal of the workspace, if any.
  void SaveJournal();
  void RevertJournal();

  // Inserts a topic into the attached editor: a bold paragraph
  // "(" + name + ") " + question at the caret (on a new line when the entry
  // is not empty), bookmarked as `name`, followed by one line break (two in an
  // empty entry); one undo step. Then rebuilds the workspace's topic list,
  // focuses the editor and leaves the caret after the inserted text, bold
  // off again when it was off. Returns false, inserting nothing, without an
  // editor, for a blank name, and when the entry already has a bookmark named
  // `name` (the workspace's topic names when a workspace exists, else the
  // editor's bookmarks): then shows "That topic already exists in the current
  // entry".
  bool InsertTopic(const QString& name, const QString& question);

  // The program's commands.
  QAction* actViewNormal = nullptr;
  QAction* actViewPrintLayout = nullptr;
  QAction* actViewWordwrap = nullptr;
  QAction* actViewRuler = nullptr;
  QAction* actViewVertRuler = nullptr;
  QAction* actViewCollections = nullptr;
  QAction* actZoomCurrent = nullptr;
  QAction* actZoom200 = nullptr;
  QAction* actZoom150 = nullptr;
  QAction* actZoom100 = nullptr;
  QAction* actZoom90 = nullptr;
  QAction* actZoom80 = nullptr;
  QAction* actFormatFont = nullptr;
  QAction* actFormatPage = nullptr;
  QAction* actFormatParagraph = nullptr;
  QAction* actFormatBullets = nullptr;
  QAction* actFormatBorders = nullptr;
  QAction* actFormatTabs = nullptr;
  QAction* actInsertTables = nullptr;
  QAction* actInsertSymbol = nullptr;
  QAction* actInsertImage = nullptr;
  QAction* actInsertTopic = nullptr;
  QAction* actFilePrint = nullptr;
  QAction* actFilePrintPreview = nullptr;  // "Print Pre&view": the entry as it will print
  QAction* actFileSave = nullptr;
  QAction* actFileCancel = nullptr;
  QAction* actToolsLiveSpelling = nullptr;
  QAction* actToolsSpellcheck = nullptr;
  QAction* actToolsThesaurus = nullptr;
  QAction* actToolsSpellingOptions = nullptr;

  // File filter of the picture chosen by actInsertImage (Qt's filter form).
  static const char* const kImageFilter;
  // Error shown when a topic is inserted twice into one entry.
  static const char* const kTopicExistsText;

signals:
  // Emitted after AttachEditor changed the editor (nullptr: detached).
  void EditorChanged(QWidget* editor);
  // Collection and Templates was toggled: the workspace shows (true) or
  // hides (false) its collections panel and splitter.
  void CollectionsPanelToggled(bool visible);
  // Print was chosen while no editor is attached (Planner or Goals page):
  // the calendar print dialog is the workspace's to show.
  void CalendarPrintRequested();

private:
  void BindCommands();
  void UpdateEnabled();
  void UpdateFormatStates();
  void BindFontPanel(QWidget* window);
  void UpdateFontPanel();
  void EditHyperlink();
  TSpellHighlighter* Highlighter() const;
  QString PrintTitle() const;
  QWidget* DialogParent() const;

  QList<QAction*> FActions;
  QList<QAction*> FNeedsEditor;     // usable only with an editor attached
  QList<QAction*> FUnsupported;     // never usable: the editor has no such function
  QList<QAction*> FEditorGroup;     // switched by Enable/DisableEditorActions
  TdmUser* FUser = nullptr;
  TdmOptions* FOptions = nullptr;
  QList<QPointer<QAction>> FExternalGroup;  // group members owned elsewhere
  QPointer<QWidget> FEditorWidget;
  QPointer<TRichEditor> FEditor;    // FEditorWidget when it is a TRichEditor
  QList<QMetaObject::Connection> FEditorConnections;  // dropped on detach
  QPointer<TSpellChecker> FSpellChecker;
  TThesaurus* FThesaurus = nullptr;
  bool FEditorActionsEnabled = false;
};

// The live TdmWPActions, or nullptr outside the main window's lifetime.
TdmWPActions* dmWPActions();
