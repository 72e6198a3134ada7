#pragma once
// The workspace's search box: full-text search over the journal entries as
// the user types (JournalSearch.h). It sits in the date selector above the
// history tree; while it holds a query the tree gives way to the list of
// matching days (newest first, each with a line of context and the matched
// words marked). Choosing a day opens it on the Journal page and selects
// the first match in the editor. Ctrl+Shift+F focuses the box, Escape
// clears it.
#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTimer;
namespace cal {
class TqkMultiMonths;
}
class TRichEditor;

class TSearchPanel : public QWidget {
  Q_OBJECT
public:
  // Time between the last keystroke and the search.
  static constexpr int DebounceMs = 150;
  // Days listed at most (the first ones, newest first).
  static constexpr int MaxResults = 200;

  // `scope`: the widget (with its children) in which Ctrl+Shift+F focuses
  // the box; `replaced`: the widget the result list takes the place of while
  // a query is typed (the history tree); `calendar`: the month calendar
  // whose date change opens a day.
  TSearchPanel(QWidget* scope, QWidget* replaced, cal::TqkMultiMonths* calendar, QWidget* parent);
  // The Journal page (`journalPage` of `pages`) and its editor, where a
  // chosen day shows.
  void SetJournal(QTabWidget* pages, QWidget* journalPage, TRichEditor* editor);

  QLineEdit* txtSearch = nullptr;
  QListWidget* lstSearchResults = nullptr;
  QLabel* lblSearchStatus = nullptr;  // "No entries match"

  // Runs the pending search now (what the timer does).
  void SearchNow();
  // Opens the day of a result and selects its first match in the editor.
  void OpenResult(const QDate& date);
  // Focuses the box with its text selected.
  void FocusSearch();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void QueryEdited();
  void ShowResults(bool shown);
  // Brings the index up to date once per workspace, with a progress dialog
  // when many entries must be indexed.
  void EnsureIndexCurrent();

  QWidget* FReplaced;
  cal::TqkMultiMonths* FCalendar;
  QTabWidget* FPages = nullptr;
  QWidget* FJournalPage = nullptr;
  TRichEditor* FEditor = nullptr;
  QTimer* FTimer;
  bool FIndexChecked = false;
};
