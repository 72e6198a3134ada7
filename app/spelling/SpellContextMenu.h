#pragma once
// The editor's context menu with spelling entries on top.
//
// For a misspelled word under the mouse the menu starts with
//   the checker's suggestions (at most kMaxMenuSuggestions; choosing one
//   replaces the word, keeping its character format, as one undo step), or a
//   disabled "(no spelling suggestions)" when there are none,
//   "Add to Dictionary"  (TSpellChecker::Learn),
//   "Ignore All"         (TSpellChecker::IgnoreAll),
//   a separator,
// followed by the editor's standard entries (Undo, Redo, Cut, Copy, Paste,
// Delete, Select All). Over a correct word, or with the checker unavailable
// or live checking off, only the standard entries appear.
//
// Object names of the spelling actions: "actSpellSuggestion" (each
// suggestion), "actSpellAddToDictionary", "actSpellIgnoreAll".
#include <QObject>
#include <QPoint>
#include <QPointer>

class QMenu;
class QTextEdit;
class QWidget;
class TSpellChecker;
class TSpellHighlighter;

inline constexpr int kMaxMenuSuggestions = 7;

// Builds the menu for the word at document position `position` of `edit`.
// `documentPoint` is the click in document coordinates (the editor uses it
// for link entries). The caller owns the menu (parented to `parent`, may be
// null) and shows it. `checker` may be null (standard entries only).
// REQUIRES: `edit` is not null.
QMenu* CreateSpellingContextMenu(QTextEdit* edit, int position, TSpellChecker* checker,
                                 const QPoint& documentPoint = QPoint(), QWidget* parent = nullptr);

// Gives `edit` the menu above on right-click: sets its context-menu policy
// to Qt::CustomContextMenu and shows CreateSpellingContextMenu for the click
// position. Spelling entries appear only while `highlighter` (when given)
// has live checking on. A child of `edit`; the checker and the highlighter
// are not owned.
class TSpellContextMenu : public QObject {
  Q_OBJECT
public:
  TSpellContextMenu(QTextEdit* edit, TSpellChecker* checker, TSpellHighlighter* highlighter = nullptr);

private:
  void ShowMenu(const QPoint& viewportPoint);

  QTextEdit* FEdit;
  QPointer<TSpellChecker> FChecker;
  QPointer<TSpellHighlighter> FHighlighter;
};
