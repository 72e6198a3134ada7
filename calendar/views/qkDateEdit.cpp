/*
 * Implements a one-date line edit with a drop-down month calendar. ParseDateText turns a typed
 * text into a whole-day number by the locale's field order. The widget keeps FCurDate and switches
 * its text between DisplayText and the EditFormat text as FEditing changes with focus. Enter,
 * leaving the edit and dropping the calendar all go through CommitText, and each stops when it
 * returns false. The popup frame holds a QCalendarWidget plus "Today" and "None" buttons. Its key
 * presses reach eventFilter, which ends each drop-down through CloseUp.
 */
#include "calendar/views/qkDateEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace cal {

namespace {

// Day numbers of base::TDateTime count from this date: whole day n is DayZero plus n days, and
// std::floor drops the time of day, so n + 0.75 is still day n.
const QDate DayZero(1899, 12, 30);

QDate ToQDate(base::TDateTime day) { return DayZero.addDays(static_cast<qint64>(std::floor(day))); }
base::TDateTime FromQDate(const QDate& date) { return static_cast<base::TDateTime>(DayZero.daysTo(date)); }

// The order of day, month and year in a short date format: "dmy", "mdy" or
// "ymd" (whichever letter comes first decides, as the parser of base does).
QString FieldOrder(const std::string& format) {
  const QString f = QString::fromStdString(format).toLower();
  // indexOf gives -1 for an absent letter. "dd/mm/yyyy" gives d=0, m=3, y=6, hence "dmy";
  // "m/d/yyyy" gives m=0, d=2, hence "mdy"; a format with neither d nor m before the others falls
  // through to "mdy".
  const int d = f.indexOf(QLatin1Char('d')), m = f.indexOf(QLatin1Char('m')), y = f.indexOf(QLatin1Char('y'));
  if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m)) return QStringLiteral("ymd");
  if (d >= 0 && (m < 0 || d < m)) return QStringLiteral("dmy");
  return QStringLiteral("mdy");
}

}  // namespace

bool ParseDateText(const QString& text, base::TDateTime today, const base::TFormatSettings& fs,
                   base::TDateTime& result) {
  QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // Month names written with their first three letters become numbers.
  for (int m = 0; m < 12; ++m) {
    // Only the first three letters of each short month name are matched; the pattern then also
    // swallows the rest of the word and a dot, so "Jul", "July" and "jul." all match.
    const QString name = QString::fromStdString(fs.ShortMonthNames[m]).left(3);
    if (name.isEmpty()) continue;
    const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("[a-z]*\\.?"),
                                  QRegularExpression::CaseInsensitiveOption);
    // "Jul 4 2026" becomes "7 4 2026" here, before the numbers are split out.
    t.replace(word, QString::number(m + 1));
  }
  // Weekday names in front ("Mon, 3/2/2026") are not part of the date.
  t.remove(QRegularExpression(QStringLiteral("^[^\\d]*")));
  // Any run of non-digits separates fields, so "3/2/2026", "3-2-2026" and "3 2 2026" all give
  // ["3", "2", "2026"].
  const QStringList parts = t.split(QRegularExpression(QStringLiteral("[^\\d]+")), Qt::SkipEmptyParts);
  // One number, or more than three, is not a date.
  if (parts.size() < 2 || parts.size() > 3) return false;
  int ty = 0, tm = 0, td = 0;
  // Today's year is the year of a text with only two numbers.
  base::DecodeDate(today, ty, tm, td);
  const QString order = FieldOrder(fs.ShortDateFormat);
  int day = 0, month = 0, year = ty;
  int yearDigits = 4;
  if (parts.size() == 2) {
    // With the year removed, "mdy" and "ymd" both leave "md" and "dmy" leaves "dm". So in US order
    // "7/4" is month 7, day 4.
    const QString dm = QString(order).remove(QLatin1Char('y'));
    day = parts[dm.indexOf(QLatin1Char('d'))].toInt();
    month = parts[dm.indexOf(QLatin1Char('m'))].toInt();
  } else {
    day = parts[order.indexOf(QLatin1Char('d'))].toInt();
    month = parts[order.indexOf(QLatin1Char('m'))].toInt();
    const QString y = parts[order.indexOf(QLatin1Char('y'))];
    year = y.toInt();
    // The count of typed digits decides the century rule below. The two-number case keeps 4, so
    // today's year is never shifted.
    yearDigits = static_cast<int>(y.size());
  }
  // A typed short year means 1950..2049.
  if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  // An impossible day or month, such as 2/30/2026 or 13/45/2026, makes TryEncodeDate fail, and the
  // caller gets false.
  return base::TryEncodeDate(year, month, day, result);
}

TqkDateEdit::TqkDateEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("dtDateEdit"));
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("btnDropDown"));
  FButton->setArrowType(Qt::DownArrow);
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  // The button toggles: a second click while down closes the calendar and takes its date.
  connect(FButton, &QToolButton::clicked, this, [this] {
    if (DroppedDown()) CloseUp(true);
    else DropDown();
  });
  // The right text margin leaves room for the button that resizeEvent places over the edit's right
  // edge.
  setTextMargins(0, 0, FButtonWidth + 1, 0);

  // A Qt::Popup frame also hides itself when the user clicks outside it. That closes the drop-down
  // without taking a date, because DroppedDown only asks whether the frame is visible.
  FPopup = new QFrame(this, Qt::Popup);
  FPopup->setObjectName(QStringLiteral("pnlCalendar"));
  FPopup->setFrameShape(QFrame::Box);
  FCalendar = new QCalendarWidget(FPopup);
  FCalendar->setObjectName(QStringLiteral("cldrPopup"));
  FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  auto* today = new QPushButton(QStringLiteral("Today"), FPopup);
  today->setObjectName(QStringLiteral("btnToday"));
  auto* none = new QPushButton(QStringLiteral("None"), FPopup);
  none->setObjectName(QStringLiteral("btnNone"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(today);
  row->addWidget(none);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(FPopup);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(FCalendar);
  layout->addLayout(row);
  // Clicking a day closes the calendar and takes that day.
  connect(FCalendar, &QCalendarWidget::clicked, this, [this] { CloseUp(true); });
  connect(today, &QPushButton::clicked, this, [this] {
    // "Today" comes from the injected clock (see Today), not from the calendar's own idea of
    // today.
    FCalendar->setSelectedDate(ToQDate(Today()));
    CloseUp(true);
  });
  connect(none, &QPushButton::clicked, this, [this] { CloseUp(true, true); });
  // Both filters let eventFilter see key presses in the calendar and its frame before they handle
  // them.
  FCalendar->installEventFilter(this);
  FPopup->installEventFilter(this);

  // A null settings pointer makes Fs() use base::FormatSettings(); this call also sets the default
  // formats and the first text, "None".
  SetFormatSettings(nullptr);
}

void TqkDateEdit::SetFormatSettings(const base::TFormatSettings* fs) {
  FFs = fs;
  // Formats not chosen by the user: the weekday and the short date.
  DisplayFormat = QStringLiteral("ddd, ") + QString::fromStdString(Fs().ShortDateFormat);
  EditFormat = QString::fromStdString(Fs().ShortDateFormat);
  // While the user edits, the typed text is left alone.
  if (!FEditing) setText(DisplayText());
}

void TqkDateEdit::SetUseRegistryFormat(bool value) {
  FUseRegistryFormat = value;
  if (value) {
    DisplayFormat = QString::fromStdString(Fs().LongDateFormat);
    EditFormat = QString::fromStdString(Fs().ShortDateFormat);
  } else {
    // With both formats empty, FormatIn falls back to the short date format.
    DisplayFormat.clear();
    EditFormat.clear();
  }
  if (!FEditing) setText(DisplayText());
}

base::TDateTime TqkDateEdit::Today() const {
  // Without an injected clock the system clock's instance gives today.
  return (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Today();
}

QString TqkDateEdit::FormatIn(const QString& format) const {
  // No date formats to an empty text, which is what the focused edit shows for none.
  if (FCurDate == 0) return QString();
  const std::string f = format.isEmpty() ? Fs().ShortDateFormat : format.toStdString();
  return QString::fromStdString(base::FormatDateTime(f, FCurDate, Fs()));
}

QString TqkDateEdit::DisplayText() const {
  return FCurDate == 0 ? QStringLiteral("None") : FormatIn(DisplayFormat);
}

void TqkDateEdit::SetCurDate(base::TDateTime value) {
  // Only the whole day is kept, and 0 stays 0 (no date).
  const base::TDateTime day = value == 0 ? 0 : std::floor(value);
  // The same day emits nothing, but the display text is still rewritten, which restores a text the
  // user changed without committing.
  if (day == FCurDate) {
    if (!FEditing) setText(DisplayText());
    return;
  }
  const base::TDateTime old = FCurDate;
  FCurDate = day;
  setText(FEditing ? FormatIn(EditFormat) : DisplayText());
  emit DateChanged(old, FCurDate);
  FButton->update();
}

bool TqkDateEdit::CommitText() {
  const QString t = text().trimmed();
  // An unchanged text is not parsed again and emits nothing. So leaving the edit with the shown
  // text untouched keeps the date as it is.
  const QString shown = FEditing ? FormatIn(EditFormat) : DisplayText();
  if (t == shown) return true;
  // Empty or "None" in any case clears the date.
  if (t.isEmpty() || t.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
    SetCurDate(0);
    return true;
  }
  base::TDateTime value = 0;
  if (!ParseDateText(t, Today(), Fs(), value)) {
    // On failure CurDate is unchanged, the bad text is selected and the focus held. The message
    // goes to the injected prompt, or to the silent one when none is set.
    selectAll();
    setFocus();
    (FPrompt ? *FPrompt : TqkSilentPrompt::Instance()).Error(QStringLiteral("'%1' is not a valid date").arg(t));
    return false;
  }
  SetCurDate(value);
  return true;
}

void TqkDateEdit::ShowEditText() {
  // A read-only edit keeps showing the display text.
  if (isReadOnly()) return;
  FEditing = true;
  setText(FormatIn(EditFormat));
}

void TqkDateEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // While the calendar is down the focus can move back here without the edit text being written;
  // CloseUp writes the text itself.
  if (!DroppedDown() && !FEditing) ShowEditText();
}

void TqkDateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (DroppedDown()) return;  // the calendar has the keyboard, not another control
  // A text that is not a date keeps FEditing set and the typed text in place.
  if (!CommitText()) return;
  FEditing = false;
  setText(DisplayText());
}

void TqkDateEdit::mousePressEvent(QMouseEvent* event) {
  // The edit text is put in before QLineEdit places the caret for this click.
  if (!FEditing) ShowEditText();
  QLineEdit::mousePressEvent(event);
}

void TqkDateEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The button sits 2 pixels inside the edit, inside the text margin set in the constructor.
  FButton->setGeometry(width() - FButtonWidth - 2, 2, FButtonWidth, height() - 4);
}

void TqkDateEdit::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  if (alt && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
    if (DroppedDown()) CloseUp(true);
    else DropDown();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // A valid text is rewritten in EditFormat and selected, so "7/4/26" shows as the normalised
    // date. Enter is not passed on to QLineEdit either way.
    if (CommitText()) {
      FEditing = true;
      setText(FormatIn(EditFormat));
      selectAll();
    }
    return;
  }
  QLineEdit::keyPressEvent(event);
}

bool TqkDateEdit::DroppedDown() const { return FPopup->isVisible(); }

void TqkDateEdit::DropDown() {
  // Committing first lets the calendar open on a date just typed; a text that is not a date stops
  // the drop-down.
  if (isReadOnly() || !CalendarButton || DroppedDown()) return;
  if (!CommitText()) return;
  if (OnBeforeDropDown) OnBeforeDropDown(*this);
  FCalendar->setFirstDayOfWeek(CldrWeekStarts);
  // With no date the calendar opens on today.
  FCalendar->setSelectedDate(ToQDate(FCurDate != 0 ? FCurDate : Today()));
  FCalendar->setFont(font());
  const QSize hint = FPopup->sizeHint();
  const int w = std::max(hint.width(), CldrMatchWidth ? width() : 0);
  const int h = std::max(hint.height(), CldrHeight + 14);
  const QPoint below = mapToGlobal(QPoint(0, height() + CldrTopOffset));
  // caLeft puts the popup's left edge 3 pixels left of the edit; caRight puts its right edge 2
  // pixels past the edit's right. For example, an edit at x=100 that is 160 wide, with w=200,
  // gives x = 100 + 160 + 2 - 200 = 62.
  int x = CldrAlign == caLeft ? below.x() - 3 : below.x() + width() + 2 - w;
  int y = below.y();
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // The popup is kept 5 pixels inside the screen's available area. When it would run past the
    // bottom it opens above the edit instead, ending at the edit's top.
    x = std::min(x, area.right() - 5 - w);
    x = std::max(x, area.left() + 5);
    if (y + h > area.bottom()) y = mapToGlobal(QPoint(0, 0)).y() - h;
  }
  FPopup->setGeometry(x, y, w, h);
  FPopup->show();
  // With the focus in the calendar, its keys reach eventFilter.
  FCalendar->setFocus();
  if (OnAfterDropDown) OnAfterDropDown(*this);
}

void TqkDateEdit::CloseUp(bool accept, bool none) {
  if (!DroppedDown()) return;
  if (OnBeforeCloseUp) OnBeforeCloseUp(*this);
  FPopup->hide();
  // The frame is hidden before the focus returns, so focusInEvent sees DroppedDown false.
  setFocus();
  if (accept) {
    // Accepting writes the date (or 0 for "None") and then shows it selected in EditFormat, as
    // Enter does.
    SetCurDate(none ? 0 : FromQDate(FCalendar->selectedDate()));
    FEditing = true;
    setText(FormatIn(EditFormat));
    selectAll();
  }
  if (OnAfterCloseUp) OnAfterCloseUp(*this);
}

bool TqkDateEdit::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses from the calendar or its frame are handled here; everything else goes to
  // QLineEdit.
  if ((watched == FCalendar || watched == FPopup) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    // Enter and Alt+Down or Alt+Up accept, and Escape only closes. Returning true keeps the
    // calendar from acting on these keys.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
        (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up))) {
      CloseUp(true);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      CloseUp(false);
      return true;
    }
  }
  return QLineEdit::eventFilter(watched, event);
}

}  // namespace cal
