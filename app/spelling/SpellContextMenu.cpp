/*
 * Builds the editor's context menu with spelling entries for a misspelled word placed before the
 * standard ones, and shows it on right-click. ShowMenu turns the click into a document position
 * and a document point, and passes the checker only while live checking is on.
 * CreateSpellingContextMenu then finds the word with MisspelledWordAt and connects each entry to
 * the editor or the checker through guarded pointers, since either may be gone by the time an
 * entry is chosen.
 */
#include "app/spelling/SpellContextMenu.h"

#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellHighlighter.h"
#include "app/spelling/SpellWords.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// A cursor selecting the word at `position`, or a null cursor when there is
// none or it is spelled correctly.
QTextCursor MisspelledWordAt(QTextEdit* edit, int position, TSpellChecker* checker) {
  QTextDocument* document = edit->document();
  const QTextBlock block = document->findBlock(position);
  if (!block.isValid()) return {};
  const TSpellWord word = SpellWordAt(block.text(), position - block.position());
  if (word.Length == 0) return {};
  if (checker->IsCorrect(block.text().mid(word.Start, word.Length))) return {};
  QTextCursor cursor(document);
  cursor.setPosition(block.position() + word.Start);
  cursor.setPosition(block.position() + word.End(), QTextCursor::KeepAnchor);
  return cursor;
}

} // namespace

QMenu* CreateSpellingContextMenu(QTextEdit* edit, int position, TSpellChecker* checker,
                                 const QPoint& documentPoint, QWidget* parent) {
  QMenu* menu = edit->createStandardContextMenu(documentPoint);
  // Passing the current window flags keeps the menu a popup after reparenting.
  menu->setParent(parent, menu->windowFlags());
  if (!checker || !checker->IsAvailable()) return menu;
  const QTextCursor word = MisspelledWordAt(edit, position, checker);
  if (word.isNull()) return menu;

  const QString text = word.selectedText();
  // New entries go before the first standard action. This is null when the standard menu is empty;
  // then insertActions appends and no separator is added.
  QAction* first = menu->actions().value(0);
  QList<QAction*> items;
  QPointer<QTextEdit> target(edit);
  const QStringList suggestions = checker->Suggestions(text, kMaxMenuSuggestions);
  for (const QString& suggestion : suggestions) {
    auto* action = new QAction(suggestion, menu);
    action->setObjectName(QStringLiteral("actSpellSuggestion"));
    QFont font = action->font();
    font.setBold(true);
    action->setFont(font);
    // The lambda holds its own copy of the cursor, which follows later edits to the document. On
    // trigger, its selection is compared with the text seen when the menu opened, and target
    // guards against a destroyed editor.
    QObject::connect(action, &QAction::triggered, edit, [target, word, suggestion] {
      if (!target) return;
      QTextCursor range(word);
      if (range.selectedText() != word.selectedText()) return;  // the text moved under us
      ReplaceKeepingFormat(range, suggestion);
      target->setTextCursor(range);
    });
    items << action;
  }
  if (suggestions.isEmpty()) {
    auto* none = new QAction(QObject::tr("(no spelling suggestions)"), menu);
    none->setEnabled(false);
    items << none;
  }
  // A checker destroyed while the menu is open is not touched. Learn and IgnoreAll emit Changed,
  // which makes highlighters recheck their text.
  QPointer<TSpellChecker> speller(checker);
  auto* add = new QAction(QObject::tr("Add to Dictionary"), menu);
  add->setObjectName(QStringLiteral("actSpellAddToDictionary"));
  QObject::connect(add, &QAction::triggered, menu, [speller, text] {
    if (speller) speller->Learn(text);
  });
  auto* ignore = new QAction(QObject::tr("Ignore All"), menu);
  ignore->setObjectName(QStringLiteral("actSpellIgnoreAll"));
  QObject::connect(ignore, &QAction::triggered, menu, [speller, text] {
    if (speller) speller->IgnoreAll(text);
  });
  items << add << ignore;
  menu->insertActions(first, items);
  if (first) menu->insertSeparator(first);
  return menu;
}

TSpellContextMenu::TSpellContextMenu(QTextEdit* edit, TSpellChecker* checker, TSpellHighlighter* highlighter)
    : QObject(edit), FEdit(edit), FChecker(checker), FHighlighter(highlighter) {
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit, &QWidget::customContextMenuRequested, this, &TSpellContextMenu::ShowMenu);
}

void TSpellContextMenu::ShowMenu(const QPoint& viewportPoint) {
  // Spelling entries need a checker and, when a highlighter is given, live checking on. Otherwise
  // the checker is withheld and only the standard entries are built.
  const bool spelling = FChecker && (!FHighlighter || FHighlighter->LiveChecking());
  // Adding the scroll offsets converts the viewport click into document coordinates.
  const QPoint documentPoint =
      viewportPoint + QPoint(FEdit->horizontalScrollBar()->value(), FEdit->verticalScrollBar()->value());
  const int position = FEdit->cursorForPosition(viewportPoint).position();
  QMenu* menu = CreateSpellingContextMenu(FEdit, position, spelling ? FChecker.data() : nullptr, documentPoint, FEdit);
  // A new menu is created for each click, so it is freed once dismissed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(FEdit->viewport()->mapToGlobal(viewportPoint));
}
