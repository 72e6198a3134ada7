/*
 * Builds the reminder dialog for a TqkReminder: a list of the events the reminder currently shows,
 * the subject and time of the current one, and buttons that pass Snooze, Dismiss, Dismiss All and
 * Open Item to the reminder. Refresh rebuilds the list from the reminder's Shown() list, keeps the
 * current event if it is still there or else takes the first, and closes the window once nothing
 * is shown. The window deletes itself on close and tells the reminder through WindowDestroyed in
 * its destructor. ReminderWindowFactory makes such windows, and DesktopFileOpener opens files with
 * the desktop's handler.
 */
#include "calendar/views/qkReminderWindow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <stdexcept>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "calendar/model/qkEvents.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

// The due text is the interval from now to the reminder's due moment, in lower case.
QString ReminderDueInText(const TqkCustomEvent& event, base::TDateTime now) {
  return IntervalText(now, ReminderDueMoment(event), true).toLower();
}

// Appointments show their start date and time; other events show the reminder's date and time.
QString ReminderDescription(const TqkCustomEvent& event) {
  if (event.IsAppointment())
    return QStringLiteral("Start time") + QStringLiteral(":  ") + FormatDate("dddddd", event.StartDate()) +
           QStringLiteral("  ") + event.StartTime();
  return QStringLiteral("Due") + QStringLiteral(":  ") + FormatDate("dddddd", event.ReminderDate()) +
         QStringLiteral("  ") + event.ReminderTime();
}

// The reminder is held by pointer, not owned; iconOf may be empty, and then no icons are set.
TfrmReminder::TfrmReminder(TqkReminder& reminder, TIconOf iconOf)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FReminder(&reminder),
      FIconOf(std::move(iconOf)) {
  setObjectName(QStringLiteral("frmReminder"));
  // Closing deletes the window, which runs the destructor and so WindowDestroyed.
  setAttribute(Qt::WA_DeleteOnClose);

  FImage = new QLabel(this);
  FImage->setObjectName(QStringLiteral("imgEvent"));
  FSubject = new QLabel(this);
  FSubject->setObjectName(QStringLiteral("lblSubject"));
  FSubject->setWordWrap(true);
  QFont bold = FSubject->font();
  bold.setBold(true);
  FSubject->setFont(bold);
  FDescription = new QLabel(this);
  FDescription->setObjectName(QStringLiteral("lblDescription"));

  FGrid = new QTreeWidget(this);
  FGrid->setObjectName(QStringLiteral("grdEvents"));
  FGrid->setColumnCount(3);
  FGrid->setHeaderLabels({QString(), QStringLiteral("Subject"), QStringLiteral("Due in")});
  FGrid->setRootIsDecorated(false);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->header()->setSectionResizeMode(1, QHeaderView::Stretch);

  auto* dismissAll = new QPushButton(QStringLiteral("Dismiss All"), this);
  dismissAll->setObjectName(QStringLiteral("btnDismissAll"));
  FCustom = new QPushButton(this);
  FCustom->setObjectName(QStringLiteral("btnCustom"));
  FCustom->setVisible(false);
  auto* openItem = new QPushButton(QStringLiteral("&Open Item"), this);
  openItem->setObjectName(QStringLiteral("btnOpenItem"));
  openItem->setDefault(true);
  auto* dismiss = new QPushButton(QStringLiteral("&Dismiss"), this);
  dismiss->setObjectName(QStringLiteral("btnDismiss"));
  auto* snoozeLabel = new QLabel(QStringLiteral("&Click Snooze to be reminded again in:"), this);
  FSnoozeLead = new QComboBox(this);
  FSnoozeLead->setObjectName(QStringLiteral("cboSnoozeLead"));
  // Each snooze choice keeps its minutes as item data, which SnoozeMinutes reads back.
  for (const TqkSnoozeChoice& c : SnoozeChoices()) FSnoozeLead->addItem(QLatin1String(c.Caption), c.Minutes);
  snoozeLabel->setBuddy(FSnoozeLead);
  auto* snooze = new QPushButton(QStringLiteral("&Snooze"), this);
  snooze->setObjectName(QStringLiteral("btnSnooze"));

  auto* top = new QHBoxLayout;
  top->addWidget(FImage);
  auto* texts = new QVBoxLayout;
  texts->addWidget(FSubject);
  texts->addWidget(FDescription);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(dismissAll);
  buttons->addWidget(FCustom);
  buttons->addStretch(1);
  buttons->addWidget(openItem);
  buttons->addWidget(dismiss);
  auto* snoozeRow = new QHBoxLayout;
  snoozeRow->addWidget(FSnoozeLead, 1);
  snoozeRow->addWidget(snooze);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FGrid, 1);
  layout->addLayout(buttons);
  layout->addWidget(snoozeLabel);
  layout->addLayout(snoozeRow);
  resize(420, 320);

  // The custom button appears only when the reminder has a handler; the click checks FReminder and
  // the handler again before calling it.
  if (reminder.OnReminderCustomButtonClick) {
    FCustom->setText(reminder.ReminderCustomButtonCaption);
    FCustom->setVisible(true);
    connect(FCustom, &QPushButton::clicked, this, [this] {
      if (FReminder && FReminder->OnReminderCustomButtonClick) FReminder->OnReminderCustomButtonClick(*FReminder);
    });
  }
  connect(dismissAll, &QPushButton::clicked, this, &TfrmReminder::DismissAll);
  connect(openItem, &QPushButton::clicked, this, &TfrmReminder::OpenItem);
  connect(dismiss, &QPushButton::clicked, this, &TfrmReminder::Dismiss);
  connect(snooze, &QPushButton::clicked, this, &TfrmReminder::Snooze);
  // Rows are added in Shown() order, so the row index picks the same event; changes during
  // Refresh's rebuild are ignored through FFilling.
  connect(FGrid, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (FFilling || !item || !FReminder) return;
    const int row = FGrid->indexOfTopLevelItem(item);
    const auto& shown = FReminder->Shown();
    if (row >= 0 && row < static_cast<int>(shown.size())) SetCurrent(shown[static_cast<size_t>(row)]);
  });
  connect(FGrid, &QTreeWidget::itemActivated, this, [this] { OpenItem(); });
  // Refresh fills the list and labels at once, so the window opens with content.
  Refresh();
}

TfrmReminder::~TfrmReminder() {
  if (FReminder) FReminder->WindowDestroyed();
}

void TfrmReminder::Refresh() {
  if (!FReminder) return;
  const auto& shown = FReminder->Shown();
  if (shown.empty()) {
    // Closed on the next pass of the event loop: the caller may still be
    // inside one of this window's handlers.
    if (isVisible()) close();
    else deleteLater();
    return;
  }
  setWindowTitle(ReminderCaption(static_cast<int>(shown.size())));
  // The current event is kept only if it is still shown; otherwise the first shown event becomes
  // current.
  if (std::find(shown.begin(), shown.end(), FCurrent) == shown.end()) FCurrent = shown.front();
  // FFilling is set while the list is cleared and refilled, because clear and setCurrentItem emit
  // currentItemChanged, whose handler would otherwise change FCurrent mid-rebuild.
  FFilling = true;
  FGrid->clear();
  const base::TDateTime now = FReminder->Now();
  for (TqkCustomEvent* e : shown) {
    auto* row = new QTreeWidgetItem(FGrid);
    if (FIconOf) row->setIcon(0, FIconOf(*e));
    row->setText(1, e->Subject());
    row->setText(2, ReminderDueInText(*e, now));
    if (e == FCurrent) FGrid->setCurrentItem(row);
  }
  FFilling = false;
  ShowCurrent();
}

void TfrmReminder::ShowWindow() {
  // Does nothing without a reminder or with nothing to show; raise brings the window above others.
  if (!FReminder || FReminder->Shown().empty()) return;
  show();
  raise();
}

void TfrmReminder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing starts at the first snooze choice; a frame not fully inside the screen's
  // available area is moved to (10, 10).
  FSnoozeLead->setCurrentIndex(0);
  if (QScreen* s = screen(); s && !s->availableGeometry().contains(frameGeometry())) move(10, 10);
}

void TfrmReminder::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Enter on the list opens the item; elsewhere it falls through to the dialog, whose default
  // button is Open Item.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FGrid->hasFocus()) {
    OpenItem();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmReminder::SetCurrent(TqkCustomEvent* event) {
  FCurrent = event;
  ShowCurrent();
}

void TfrmReminder::ShowCurrent() {
  if (!FCurrent) return;
  FSubject->setText(FCurrent->Subject());
  FDescription->setText(ReminderDescription(*FCurrent));
  if (FIconOf) FImage->setPixmap(FIconOf(*FCurrent).pixmap(32, 32));
}

// The minutes come from the data stored with each choice in the constructor.
int TfrmReminder::SnoozeMinutes() const { return FSnoozeLead->currentData().toInt(); }

void TfrmReminder::Snooze() {
  // Needs both a reminder and a current event, and snoozes only the current one.
  if (FReminder && FCurrent) FReminder->Snooze(FCurrent, SnoozeMinutes());
}

void TfrmReminder::Dismiss() {
  if (FReminder && FCurrent) FReminder->Dismiss(FCurrent);
}

void TfrmReminder::DismissAll() {
  if (FReminder) FReminder->DismissAll();
}

void TfrmReminder::OpenItem() {
  if (!FReminder || !FCurrent) return;
  // The editor must be able to come to the front.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  show();
  FReminder->OpenItem(FCurrent);
  // OpenItem runs the reminder's code, so FReminder is checked again; if it is null, the
  // stay-on-top flag is not restored.
  if (!FReminder) return;
  // Changing window flags hides the window, so show is called after each change.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
}

TqkFileOpener DesktopFileOpener() {
  // A failed open throws std::runtime_error naming the file.
  return [](const QString& fileName) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
      throw std::runtime_error(QStringLiteral("Cannot open \"%1\".").arg(fileName).toStdString());
  };
}

TqkReminder::TWindowFactory ReminderWindowFactory(TfrmReminder::TIconOf iconOf) {
  // The event argument is not used; each call makes a new window for the reminder, sharing the
  // captured icon function.
  return [iconOf](TqkReminder& reminder, TqkCustomEvent*) -> IqkReminderWindow* {
    return new TfrmReminder(reminder, iconOf);
  };
}

}  // namespace cal
