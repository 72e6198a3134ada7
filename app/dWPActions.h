#pragma once
// TdmWPActions: every command that works on the journal editor. The main
// window's Edit, View, Insert and Format menus, the Save/Cancel/Print entries
// of its File menu, the spelling entries of its Tools menu and its "Styles",
// "Tables" and "Insert" toolbars show these actions.
//
// Two families of actions live here:
// - the rich-text editor's own commands (object names "actWP...", captions as
//   the editor shows them: "Undo", "Bold", "Insert Row", ...). They act on the
//   attached editor and are usable only while one is attached;
// - the program's commands (`actViewNormal`, `actFileSave`, ...), public
//   members below.
// A subset of both families forms the editor-bound group, switched together by
// EnableEditorActions / DisableEditorActions (the workspace enables it while
// its Journal page is shown). The main window adds its Options command to that
// group with AddEditorBoundAction.
//
// A process-wide singleton reachable through dmWPActions() while it exists;
// created fourth by the main window, freed first. Owns its actions; menus and
// toolbars only show them. Starts with no editor, the editor-bound group
// disabled, and Save/Cancel disabled. The commands' handlers are connected by
// the journal workspace when it attaches its editor.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

class TdmWPActions : public QObject {
  Q_OBJECT
public:
  // REQUIRES: no other TdmWPActions exists.
  explicit TdmWPActions(QObject* parent = nullptr);
  // Detaches the editor.
  ~TdmWPActions() override;

  // The action with object name `name`, or nullptr.
  QAction* Action(const QString& name) const;
  // Every action of the module, in creation order.
  const QList<QAction*>& Actions() const { return FActions; }

  // The editor the actions work on, or nullptr. Attaching or detaching
  // re-evaluates which editor commands are usable and emits EditorChanged.
  // `editor` is not owned; the caller detaches it (AttachEditor(nullptr))
  // before destroying it.
  void AttachEditor(QWidget* editor);
  QWidget* Editor() const { return FEditor; }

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
  QAction* actFileSave = nullptr;
  QAction* actFileCancel = nullptr;
  QAction* actToolsLiveSpelling = nullptr;
  QAction* actToolsSpellcheck = nullptr;
  QAction* actToolsThesaurus = nullptr;
  QAction* actToolsSpellingOptions = nullptr;

  // File filter of the picture chosen by actInsertImage (Qt's filter form).
  static const char* const kImageFilter;

signals:
  // Emitted after AttachEditor changed the editor (nullptr: detached).
  void EditorChanged(QWidget* editor);

private:
  void UpdateEnabled();

  QList<QAction*> FActions;
  QList<QAction*> FNeedsEditor;     // usable only with an editor attached
  QList<QAction*> FEditorGroup;     // switched by Enable/DisableEditorActions
  QList<QPointer<QAction>> FExternalGroup;  // group members owned elsewhere
  QWidget* FEditor = nullptr;
  bool FEditorActionsEnabled = false;
};

// The live TdmWPActions, or nullptr outside the main window's lifetime.
TdmWPActions* dmWPActions();
