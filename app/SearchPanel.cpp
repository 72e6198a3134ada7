/*
 * Provides a search box above a result list that takes the place of another widget while results
 * show. Each edit restarts a single-shot debounce timer. When it fires, or on Enter, SearchNow
 * brings the journal's search index up to date, showing a progress dialog when many entries are
 * stale. It then runs the query and fills the list with items holding the hit's date and an HTML
 * line that THitDelegate paints. Opening a result switches to the journal page, moves the calendar
 * to that date and selects the first match in the editor. Until SetJournal supplies the page and
 * editor, opening a result only moves the calendar.
 */
#include "app/SearchPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/JournalSearch.h"
#include "app/dUser.h"
#include "app/richtext/RichEditor.h"
#include "calendar/views/qkMultiMonths.h"

namespace {

// DateRole holds the hit's QDate, which is read back when a result is opened. HtmlRole holds the
// markup THitDelegate renders.
constexpr int DateRole = Qt::UserRole;
constexpr int HtmlRole = Qt::UserRole + 1;

// `line` as HTML with the (start, length) runs in bold on a highlight.
QString MarkedHtml(const QString& line, const QList<QPair<int, int>>& marks) {
  QString html;
  int at = 0;
  for (const auto& [start, length] : marks) {
    if (start < at) continue;
    html += line.mid(at, start - at).toHtmlEscaped();
    html += QStringLiteral("<span style=\"background-color:#ffe27a; color:#000000; font-weight:bold\">") +
            line.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>");
    at = start + length;
  }
  return html + line.mid(at).toHtmlEscaped();
}

// Paints an item's HTML (date line and context line), word-wrapped.
class THitDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The style draws the background and selection with the text cleared, and the HTML is then
    // drawn on top at the item's width.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QTextDocument doc;
    Prepare(doc, index, opt.rect.width());
    painter->save();
    painter->translate(opt.rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // Selected rows use the highlighted-text colour so the words stay readable on the selection.
    context.palette.setColor(QPalette::Text, opt.palette.color(opt.state & QStyle::State_Selected
                                                                   ? QPalette::HighlightedText
                                                                   : QPalette::Text));
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTextDocument doc;
    // Without a widget the width falls back to 220. The returned height is the laid-out document's
    // height, so wrapped lines get taller rows.
    const int width = option.widget ? option.widget->width() - 24 : 220;
    Prepare(doc, index, width);
    return QSize(width, static_cast<int>(doc.size().height()));
  }

private:
  // Shared by paint and sizeHint so both lay out the same HTML with the same margin. The width
  // never goes below 80.
  static void Prepare(QTextDocument& doc, const QModelIndex& index, int width) {
    doc.setDocumentMargin(3);
    doc.setHtml(index.data(HtmlRole).toString());
    doc.setTextWidth(std::max(80, width));
  }
};

}  // namespace

TSearchPanel::TSearchPanel(QWidget* scope, QWidget* replaced, cal::TqkMultiMonths* calendar, QWidget* parent)
    : QWidget(parent), FReplaced(replaced), FCalendar(calendar), FTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("pnlSearch"));
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  txtSearch->setPlaceholderText(QStringLiteral("Search entries (Ctrl+Shift+F)"));
  txtSearch->setClearButtonEnabled(true);
  // The panel filters keys and focus for the text box and the list.
  txtSearch->installEventFilter(this);

  lblSearchStatus = new QLabel(this);
  lblSearchStatus->setObjectName(QStringLiteral("lblSearchStatus"));
  lblSearchStatus->hide();

  lstSearchResults = new QListWidget(this);
  lstSearchResults->setObjectName(QStringLiteral("lstSearchResults"));
  lstSearchResults->setItemDelegate(new THitDelegate(lstSearchResults));
  lstSearchResults->setWordWrap(true);
  lstSearchResults->setUniformItemSizes(false);
  lstSearchResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstSearchResults->installEventFilter(this);
  lstSearchResults->hide();
  // While the list is hidden, the panel claims only its preferred height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(txtSearch);
  layout->addWidget(lblSearchStatus);
  layout->addWidget(lstSearchResults, 1);

  // Each edit restarts the timer, so the search runs DebounceMs after the last keystroke.
  FTimer->setSingleShot(true);
  FTimer->setInterval(DebounceMs);
  connect(FTimer, &QTimer::timeout, this, &TSearchPanel::SearchNow);
  connect(txtSearch, &QLineEdit::textChanged, this, &TSearchPanel::QueryEdited);
  // Enter searches at once, without waiting for the timer, and opens the first result if there is
  // one.
  connect(txtSearch, &QLineEdit::returnPressed, this, [this] {
    SearchNow();
    if (lstSearchResults->count() > 0) OpenResult(lstSearchResults->item(0)->data(DateRole).toDate());
  });
  connect(lstSearchResults, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenResult(item->data(DateRole).toDate()); });
  connect(lstSearchResults, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { OpenResult(item->data(DateRole).toDate()); });

  // The shortcut is owned by `scope` and fires while focus is anywhere inside it.
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), scope);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, &TSearchPanel::FocusSearch);
}

void TSearchPanel::SetJournal(QTabWidget* pages, QWidget* journalPage, TRichEditor* editor) {
  FPages = pages;
  FJournalPage = journalPage;
  FEditor = editor;
}

void TSearchPanel::FocusSearch() {
  txtSearch->setFocus(Qt::ShortcutFocusReason);
  txtSearch->selectAll();
}

bool TSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  // Builds the index when the box gains focus, so the first search starts sooner. Errors are
  // ignored here because SearchNow will meet and report them.
  if (event->type() == QEvent::FocusIn && watched == txtSearch) {
    try {
      EnsureIndexCurrent();
    } catch (const std::exception&) {
      // Reported by the search itself when the user types.
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape only clears a non-empty query, from either the box or the list, and returns focus to
    // the box. With an empty query the key passes on.
    if (key->key() == Qt::Key_Escape && !txtSearch->text().isEmpty()) {
      txtSearch->clear();
      txtSearch->setFocus();
      return true;
    }
    // Down in the box moves focus to the first result.
    if (watched == txtSearch && key->key() == Qt::Key_Down && lstSearchResults->count() > 0) {
      lstSearchResults->setFocus();
      lstSearchResults->setCurrentRow(0);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSearchPanel::QueryEdited() {
  // An empty query hides the results at once instead of waiting for the timer.
  if (JournalSearch::ParseQuery(txtSearch->text()).Empty()) {
    FTimer->stop();
    lstSearchResults->clear();
    ShowResults(false);
    return;
  }
  FTimer->start();
}

void TSearchPanel::ShowResults(bool shown) {
  lstSearchResults->setVisible(shown);
  // The list takes the tree's room while it shows.
  setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Expanding : QSizePolicy::Maximum);
  // The replaced widget hides while results show and returns when they hide.
  if (FReplaced) FReplaced->setVisible(!shown);
  if (!shown) lblSearchStatus->hide();
}

void TSearchPanel::EnsureIndexCurrent() {
  TJournalSearchIndex* index = dmUser() ? dmUser()->SearchIndex() : nullptr;
  // After the first check, the index is only checked again once it reports itself stale.
  if (!index || (FIndexChecked && !index->MarkedStale())) return;
  FIndexChecked = true;
  // Up to RebuildThreshold stale entries are brought up to date silently. More than that shows a
  // window-modal dialog without a cancel button, which appears only if the work lasts beyond 300
  // ms.
  if (index->StaleCount() <= TJournalSearchIndex::RebuildThreshold) {
    index->EnsureCurrent();
    return;
  }
  QProgressDialog progress(QStringLiteral("Building the search index of your journal..."), QString(), 0, 100,
                           window());
  progress.setObjectName(QStringLiteral("dlgSearchIndexProgress"));
  progress.setWindowTitle(QStringLiteral("Search"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  // The maximum is reset on every callback, so the bar follows whatever total the index reports.
  index->EnsureCurrent([&](int done, int total) {
    progress.setMaximum(total);
    progress.setValue(done);
  });
}

void TSearchPanel::SearchNow() {
  FTimer->stop();
  const QString query = txtSearch->text();
  // Old results are cleared before the query is checked, so an empty query leaves an empty, hidden
  // list.
  lstSearchResults->clear();
  if (JournalSearch::ParseQuery(query).Empty()) {
    ShowResults(false);
    return;
  }
  QList<TJournalSearchHit> hits;
  try {
    EnsureIndexCurrent();
    if (TJournalSearchIndex* index = dmUser() ? dmUser()->SearchIndex() : nullptr)
      hits = index->Search(query, MaxResults);
  } catch (const std::exception& error) {
    // The journal file could not be read (another program holds a lock
    // too long, a damaged page): say so in place of the results.
    ShowResults(true);
    // On failure the status label shows the exception's text instead of a list of results.
    lblSearchStatus->setText(QStringLiteral("The search failed: %1").arg(QString::fromLocal8Bit(error.what())));
    lblSearchStatus->show();
    return;
  }
  for (const TJournalSearchHit& hit : hits) {
    auto* item = new QListWidgetItem(lstSearchResults);
    item->setData(DateRole, hit.Date);
    item->setData(HtmlRole, QStringLiteral("<b>%1</b><br>%2")
                                .arg(QLocale().toString(hit.Date, QLocale::LongFormat).toHtmlEscaped(),
                                     MarkedHtml(hit.Context.Line, hit.Context.Highlights)));
    item->setToolTip(hit.Context.Line);
  }
  ShowResults(true);
  // The label reads "No entries match" for 0 hits, "1 entry" for 1, and "%1 entries" otherwise.
  // The hit count never exceeds MaxResults.
  lblSearchStatus->setText(hits.isEmpty() ? QStringLiteral("No entries match")
                                          : hits.size() == 1 ? QStringLiteral("1 entry")
                                                             : QStringLiteral("%1 entries").arg(hits.size()));
  lblSearchStatus->show();
}

void TSearchPanel::OpenResult(const QDate& date) {
  // An item without a valid date does nothing.
  if (!date.isValid()) return;
  if (FPages && FJournalPage) FPages->setCurrentWidget(FJournalPage);
  // Moving the calendar saves the entry shown and loads the chosen day's.
  if (FCalendar) FCalendar->SetDate(date);
  if (!FEditor) return;
  QTextEdit* edit = FEditor->TextEdit();
  // The list keeps only the date, so the match is found again in the loaded entry's plain text
  // using the current query. When there is no match, the cursor is left where it is.
  const JournalSearch::TContext match =
      JournalSearch::ContextOf(edit->document()->toPlainText(), JournalSearch::ParseQuery(txtSearch->text()));
  if (match.MatchStart >= 0) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(match.MatchStart);
    // Selects MatchLength characters from the match start and scrolls them into view.
    cursor.setPosition(match.MatchStart + match.MatchLength, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  }
  FEditor->setFocus();
}
