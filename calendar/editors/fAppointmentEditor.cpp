/*
 * Builds the modal dialogs that edit a calendar event: a base editor with the fields shared by
 * events, and an appointment editor that adds location, dates, times, duration, show-time-as and
 * the reminder lead. The appointment constructor creates and lays out the widgets, wires their
 * signals, then calls Load to copy the event into the controls and ApplyReadOnly to lock them.
 * FLoading is raised while code fills controls, so handlers that test it ignore changes made by
 * code. Save and Close runs Validate and then SaveAndApply, which writes the controls back through
 * the event's setters and applies the recurrence, restoring a backup of the event if either step
 * fails. Prompts, the beep and the clock come from the services object taken from the event's
 * collection.
 */
#include "calendar/editors/fAppointmentEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QAbstractSpinBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/FormatSettings.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/model/qkCategories.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTypes.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkRecurrenceText.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkTextRoutines.h"
#include "calendar/views/qkViewColors.h"

namespace cal {
namespace {

// Texts for the message strip and the prompts; kPastMessage is shown by the two PastMessage
// methods, the others go through Prompt().
const char* const kPastMessage = "This appointment occurs in the past.";
const char* const kSpansDays = "This event spans multiple days.  Would\ryou like to make it an all day event?";
const char* const kStartAfterEnd = "Starting date/time must be before ending date/time!";
const char* const kOverwriteType = "Overwrite with default settings\rfor the selected event type?";
// QFileDialog filter strings: ";;" separates the entries, each a name followed by its patterns in
// brackets.
const char* const kSoundFilter = "Wave File (*.wav);;All Files (*)";
// Programs of this desktop first: most have no extension outside Windows.
#ifdef Q_OS_WIN
const char* const kProgramFilter = "Program File (*.exe);;All Files (*)";
#else
// "All Files" comes first, so it is the filter selected when the dialog opens.
const char* const kProgramFilter = "All Files (*);;Program File (*.sh *.py *.pl *.AppImage *.bin *.exe)";
#endif
const char* const kReminderPassed =
    "The reminder for this activity cannot be set\rbecause its time has passed. Is this OK?";

// A 14x14 colour square with a grey outline for the type, category and show-as lists. The outline
// is drawn at 13x13 because a one-pixel pen makes Qt's rectangle one pixel wider than its size.
QIcon SwatchIcon(const QColor& color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  painter.setBrush(color);
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

// Colours a frame through its Window role; without autoFillBackground the frame would not paint
// that colour.
void SetSwatch(QFrame* swatch, const QColor& color) {
  swatch->setAutoFillBackground(true);
  QPalette pal = swatch->palette();
  pal.setColor(QPalette::Window, color);
  swatch->setPalette(pal);
}

}  // namespace

// --- TqkTimeCombo ---------------------------------------------------------------------

TqkTimeCombo::TqkTimeCombo(QWidget* parent) : QComboBox(parent) {
  // Editable so any time can be typed; NoInsert keeps typed text out of the list, which
  // FillTimeList rebuilds anyway.
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(12);
}

// The hook runs before the list opens so the owner can refill its items first; the appointment
// editor uses it to offer only end times after the start.
void TqkTimeCombo::showPopup() {
  if (OnBeforePopup) OnBeforePopup();
  QComboBox::showPopup();
}

// --- TfrmBaseEventEditor ----------------------------------------------------------------

TfrmBaseEventEditor::TfrmBaseEventEditor(TqkCustomEvent& event, TIntervals intervals, QWidget* parent)
    : QDialog(parent), FEvent(event), FIntervals(intervals), FRecurrence(event) {
  // FServices is taken only when the event belongs to a collection; the read-only flag joins the
  // event's own flag and its resource's.
  if (TqkCustomEvents* events = event.Events()) FServices = events->Services();
  const IqkResource* resource = event.Events() ? event.Events()->Resource() : nullptr;
  FReadOnly = event.Readonly() || (resource && resource->Readonly());
  setModal(true);

  // The widgets start without a parent and get one when a derived editor puts them into its
  // layouts.
  btnOK = new QPushButton(QStringLiteral("Save and Close"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnRecurrence = new QPushButton(QStringLiteral("   Recurrence..."));
  btnRecurrence->setObjectName(QStringLiteral("btnRecurrence"));
  btnAttachments = new QPushButton(QStringLiteral("   Attachments..."));
  btnAttachments->setObjectName(QStringLiteral("btnAttachments"));
  cbxPrivate = new QCheckBox(QStringLiteral("Private"));
  cbxPrivate->setObjectName(QStringLiteral("cbxPrivate"));
  edtSubject = new QLineEdit;
  edtSubject->setObjectName(QStringLiteral("edtSubject"));
  cboType = new QComboBox;
  cboType->setObjectName(QStringLiteral("cboType"));
  cboCategories = new QComboBox;
  cboCategories->setObjectName(QStringLiteral("cboCategories"));
  pnlDates = new QWidget;
  pnlDates->setObjectName(QStringLiteral("pnlDates"));
  lblRecurrenceDesc = new QLabel;
  lblRecurrenceDesc->setObjectName(QStringLiteral("lblRecurrenceDesc"));
  lblRecurrenceDesc->setWordWrap(true);
  lblRecurrenceDesc->hide();
  cbxReminder = new QCheckBox(QStringLiteral("&Reminder"));
  cbxReminder->setObjectName(QStringLiteral("cbxReminder"));
  btnAlarmFile = new QPushButton(QStringLiteral("Sound..."));
  btnAlarmFile->setObjectName(QStringLiteral("btnAlarmFile"));
  pnlProgram = new QWidget;
  pnlProgram->setObjectName(QStringLiteral("pnlProgram"));
  edtProgramFile = new QLineEdit;
  edtProgramFile->setObjectName(QStringLiteral("edtProgramFile"));
  btnProgramFile = new QPushButton(QStringLiteral("..."));
  btnProgramFile->setObjectName(QStringLiteral("btnProgramFile"));
  edtNotes = new QPlainTextEdit;
  edtNotes->setObjectName(QStringLiteral("edtNotes"));
  btnFont = new QPushButton(QStringLiteral("Font..."));
  btnFont->setObjectName(QStringLiteral("btnFont"));
  btnBkgrd = new QPushButton(QStringLiteral("Bkgrd..."));
  btnBkgrd->setObjectName(QStringLiteral("btnBkgrd"));
  shpEventColor = new QFrame;
  shpEventColor->setObjectName(QStringLiteral("shpEventColor"));
  shpEventColor->setFrameShape(QFrame::Box);
  shpEventColor->setFixedSize(22, 22);
  cbxContact = new QComboBox;
  cbxContact->setObjectName(QStringLiteral("cbxContact"));
  cbxContact->setEditable(true);
  cbxContact->setInsertPolicy(QComboBox::InsertAlphabetically);
  edtCode = new QLineEdit;
  edtCode->setObjectName(QStringLiteral("edtCode"));
  pnlMessage = new QFrame;
  pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
  pnlMessage->setFrameShape(QFrame::Box);
  // Twenty pixels plus half a line of text, so the strip grows with the font.
  pnlMessage->setFixedHeight(20 + fontMetrics().height() / 2);
  pnlMessage->setAutoFillBackground(true);
  {
    QPalette pal = pnlMessage->palette();
    pal.setColor(QPalette::Window, ColorToQColor(clInfoBkLight));
    pal.setColor(QPalette::WindowText, Qt::black);
    pnlMessage->setPalette(pal);
  }
  // The icon and text are children of pnlMessage, so hiding the frame hides both.
  imgMessage = new QLabel(pnlMessage);
  imgMessage->setObjectName(QStringLiteral("imgMessage"));
  imgMessage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
  lblMessage = new QLabel(pnlMessage);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  auto* messageLayout = new QHBoxLayout(pnlMessage);
  messageLayout->setContentsMargins(6, 0, 6, 0);
  messageLayout->addWidget(imgMessage);
  messageLayout->addWidget(lblMessage, 1);
  pnlMessage->hide();

  // btnOK calls the virtual SaveAndClose, so the appointment editor's override runs; Cancel goes
  // to reject, overridden below to cancel recurrence edits.
  connect(btnOK, &QPushButton::clicked, this, [this] { SaveAndClose(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbxReminder, &QCheckBox::toggled, this, [this](bool on) { ReminderToggled(on); });
  connect(cboType, qOverload<int>(&QComboBox::activated), this, [this](int index) { TypeChosen(index); });
  // Choosing a category takes its colour for the swatch; nothing happens while loading or when
  // there is no collection or category list.
  connect(cboCategories, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (FLoading || !FEvent.Events() || !FEvent.Events()->CategoryList()) return;
    if (const TqkCategory* c = FEvent.Events()->CategoryList()->Categories().Category(index)) {
      FColor = c->Color;
      SetSwatch(shpEventColor, ResolveColor(FColor, palette()));
    }
  });
  connect(btnBkgrd, &QPushButton::clicked, this, [this] {
    // A cancelled colour dialog returns an invalid colour, which leaves FColor as it was.
    const QColor chosen = QColorDialog::getColor(ResolveColor(FColor, palette()), this);
    if (!chosen.isValid()) return;
    FColor = QColorToColor(chosen);
    SetSwatch(shpEventColor, chosen);
  });
  // A member function object, so the file dialog can be replaced by assigning another function;
  // both file buttons go through it.
  ChooseFile = [this](const QString& title, const QString& current, const QString& filter) {
    return QFileDialog::getOpenFileName(this, title, current, filter);
  };
  connect(btnAlarmFile, &QPushButton::clicked, this, [this] {
    const QString file =
        ChooseFile(QStringLiteral("Select a file to play with this reminder"), FAlarmFile, QString::fromLatin1(kSoundFilter));
    // An empty result means the dialog was cancelled, so the previous sound file stays.
    if (!file.isEmpty()) FAlarmFile = file;
  });
  connect(btnProgramFile, &QPushButton::clicked, this, [this] {
    // Only the path is kept: the program is started by the reminder, never
    // here.
    const QString file = ChooseFile(QStringLiteral("Select a file to start with this reminder"), edtProgramFile->text(),
                                    QString::fromLatin1(kProgramFilter));
    if (!file.isEmpty()) edtProgramFile->setText(file);
  });
  connect(btnAttachments, &QPushButton::clicked, this, [this] {
    // The attachments dialog edits a copy, so cancelling it leaves FAttachments unchanged; the
    // event itself changes only in Save.
    TqkAttachmentList copy;
    copy.Assign(FAttachments);
    if (FServices.GetDialogs().EditAttachments(copy)) FAttachments.Assign(copy);
  });
  connect(btnRecurrence, &QPushButton::clicked, this, [this] { EditRecurrence(); });
  // Whether recurrence can be edited is decided once, here, by the recurrence helper.
  btnRecurrence->setEnabled(FRecurrence.Offered());
}

// findChildren searches recursively by default, so nested children such as a combo's line edit
// lose their connections to the editor too.
TfrmBaseEventEditor::~TfrmBaseEventEditor() {
  // The children go after the editor's own fields: a time edit that loses
  // the focus while it is destroyed must not call back into the editor.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// These forward to FServices, so dialogs, sound and the current time follow the collection's
// services rather than the system directly.
TqkPrompt& TfrmBaseEventEditor::Prompt() const { return FServices.GetPrompt(); }
TqkSoundSink& TfrmBaseEventEditor::Sound() const { return FServices.GetSound(); }
const TqkClock& TfrmBaseEventEditor::Clock() const { return FServices.GetClock(); }

// The four shared buttons in one row; the appointment editor appends Reschedule and a stretch to
// this layout.
QWidget* TfrmBaseEventEditor::BuildButtonBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("pnlButtons"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(btnOK);
  layout->addWidget(btnCancel);
  layout->addWidget(btnRecurrence);
  layout->addWidget(btnAttachments);
  return bar;
}

// The subject spans three columns; columns 1 and 3 stretch so the type and category boxes share
// the spare width.
QWidget* TfrmBaseEventEditor::BuildHeader() {
  auto* header = new QWidget;
  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* subject = new QLabel(QStringLiteral("Subject"));
  subject->setBuddy(edtSubject);
  grid->addWidget(subject, 0, 0);
  grid->addWidget(edtSubject, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Type")), 1, 0);
  grid->addWidget(cboType, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Category")), 1, 2);
  grid->addWidget(cboCategories, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  return header;
}

QWidget* TfrmBaseEventEditor::BuildBottom() {
  auto* bottom = new QWidget;
  auto* layout = new QHBoxLayout(bottom);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(btnFont);
  layout->addWidget(btnBkgrd);
  layout->addWidget(shpEventColor);
  layout->addSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("Contact")));
  layout->addWidget(cbxContact, 1);
  layout->addWidget(new QLabel(QStringLiteral("Code")));
  layout->addWidget(edtCode);
  layout->addWidget(cbxPrivate);
  return bottom;
}

// Empty while the strip is hidden, so text left in the label does not count as a message.
QString TfrmBaseEventEditor::Message() const { return pnlMessage->isHidden() ? QString() : lblMessage->text(); }

// An empty text hides the strip, which is how HideMessage works.
void TfrmBaseEventEditor::ShowMessage(const QString& text) {
  lblMessage->setText(text);
  pnlMessage->setVisible(!text.isEmpty());
}

void TfrmBaseEventEditor::HideMessage() { ShowMessage(QString()); }

// Runs after the layouts are built, so findChildren reaches every input.
void TfrmBaseEventEditor::ApplyReadOnly() {
  if (!FReadOnly) return;
  // Every input goes grey in its parent's colour; pages, panels and labels
  // stay; Cancel stays usable.
  for (QWidget* w : findChildren<QWidget*>()) {
    // Check boxes count as buttons through QAbstractButton, and date edits as spin boxes through
    // QAbstractSpinBox.
    const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                       qobject_cast<QAbstractSpinBox*>(w);
    if (!input || w == btnCancel) continue;
    w->setEnabled(false);
    if (QWidget* parent = w->parentWidget()) {
      QPalette pal = w->palette();
      // Base takes the parent's Window colour, so a disabled input blends into its panel.
      pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
      w->setPalette(pal);
    }
  }
  btnCancel->setEnabled(true);
  // The mark is appended to the title the derived constructor already set, which is why that title
  // is set before this runs.
  setWindowTitle(QStringLiteral("%1 - (%2)").arg(windowTitle(), QStringLiteral("READ-ONLY")));
}

// The sound button follows both the reminder and the read-only flag; the program row is shown only
// while the reminder is on.
void TfrmBaseEventEditor::ReminderToggled(bool on) {
  btnAlarmFile->setEnabled(on && !FReadOnly);
  pnlProgram->setVisible(on);
}

// The item data holds the type name; picking the current type again, or declining the prompt,
// leaves the controls as they are. The type itself is written only in Save.
void TfrmBaseEventEditor::TypeChosen(int index) {
  if (FLoading || !FEvent.Events()) return;
  const QString name = cboType->itemData(index).toString();
  if (name == FEvent.EventTypeName()) return;
  const TqkEventType* type = FEvent.Events()->EventTypes().FindByName(name);
  if (type && Prompt().Confirm(QString::fromLatin1(kOverwriteType))) ShowTypeDefaults(*type);
}

// FLoading keeps the handlers of the controls filled here from reacting. Empty texts in the type
// leave the shown values, colour and the private flag are always taken, and a category index
// outside the list is ignored.
void TfrmBaseEventEditor::ShowTypeDefaults(const TqkEventType& type) {
  FLoading = true;
  if (!type.Subject.isEmpty()) edtSubject->setText(type.Subject);
  FColor = type.Color;
  SetSwatch(shpEventColor, ResolveColor(FColor, palette()));
  if (!type.Notes.isEmpty()) edtNotes->setPlainText(type.Notes);
  if (!type.ContactName.isEmpty()) cbxContact->setEditText(type.ContactName);
  if (!type.Code.isEmpty()) edtCode->setText(type.Code);
  cbxPrivate->setChecked(type.Confidential);
  if (type.CategoryIndex >= 0 && type.CategoryIndex < cboCategories->count())
    cboCategories->setCurrentIndex(type.CategoryIndex);
  FLoading = false;
}

// Fills the type, category and contact lists from the collection, then copies the event's fields
// into the controls, with FLoading raised throughout.
void TfrmBaseEventEditor::Load() {
  FLoading = true;
  TqkCustomEvents* events = FEvent.Events();
  cboType->clear();
  if (events) {
    TqkEventTypes& types = events->EventTypes();
    for (int i = 0; i < types.Count(); ++i) {
      const TqkEventType* t = types.Type(i);
      // Each item's data is the type name, read back by TypeChosen and Save.
      cboType->addItem(SwatchIcon(ResolveColor(t->Color, palette())), t->Caption(), t->TypeName);
    }
  }
  cboType->setCurrentIndex(std::max(cboType->findData(FEvent.EventTypeName()), -1));
  cboCategories->clear();
  if (events && events->CategoryList()) {
    const TqkCategories& categories = events->CategoryList()->Categories();
    for (int i = 0; i < categories.Count(); ++i)
      cboCategories->addItem(SwatchIcon(ResolveColor(categories.Category(i)->Color, palette())),
                             categories.Category(i)->DisplayName());
    if (FEvent.CategoryIndex() >= 0 && FEvent.CategoryIndex() < cboCategories->count())
      cboCategories->setCurrentIndex(FEvent.CategoryIndex());
  }
  // The contacts named by the collection's events, sorted, each once.
  cbxContact->clear();
  if (events) {
    QStringList contacts;
    for (int i = 0; i < events->Count(); ++i) {
      // Trimmed and compared exactly: " Lab " and "Lab" count once, but "lab" and "Lab" twice;
      // only the sort ignores case.
      const QString contact = events->Event(i)->Contact().trimmed();
      if (!contact.isEmpty() && !contacts.contains(contact)) contacts << contact;
    }
    contacts.sort(Qt::CaseInsensitive);
    cbxContact->addItems(contacts);
  }
  // Set after the items, so the event's own contact shows even when no event in the list names it.
  cbxContact->setEditText(FEvent.Contact());
  FAlarmFile = FEvent.AlarmFile();
  FColor = FEvent.Color();
  SetSwatch(shpEventColor, ResolveColor(FColor, palette()));
  edtSubject->setText(FEvent.Subject());
  edtCode->setText(FEvent.EventCode());
  cbxReminder->setChecked(FEvent.Reminder());
  // Called directly because setChecked emits toggled only when the state changes.
  ReminderToggled(FEvent.Reminder());
  edtNotes->setPlainText(FEvent.Notes());
  cbxPrivate->setChecked(FEvent.PrivateEvent());
  edtProgramFile->setText(FEvent.RunFileName());
  FAttachments.Assign(FEvent.Attachments());
  FLoading = false;
}

bool TfrmBaseEventEditor::Save() {
  TqkCustomEvent& e = FEvent;
  // The type first: applying it fills in its defaults, which the values
  // shown then overwrite.
  const QString type = cboType->currentData().toString();
  bool ok = true;
  // Every setter runs, since each call comes before "&& ok"; the result is false if any one of
  // them failed.
  if (!type.isEmpty() && type != e.EventTypeName()) ok = e.SetEventTypeName(type) && ok;
  ok = e.SetSubject(edtSubject->text()) && ok;
  ok = e.SetContact(cbxContact->currentText()) && ok;
  ok = e.SetEventCode(edtCode->text()) && ok;
  ok = e.SetNotes(edtNotes->toPlainText()) && ok;
  ok = e.SetPrivateEvent(cbxPrivate->isChecked()) && ok;
  ok = e.SetColor(FColor) && ok;
  // Index -1, when there are no categories, leaves the event's category untouched.
  if (cboCategories->currentIndex() >= 0) ok = e.SetCategoryIndex(cboCategories->currentIndex()) && ok;
  if (e.Events()) {
    // The icon comes from the type chosen in the list; an empty or unknown name leaves the icon.
    if (const TqkEventType* t = e.Events()->EventTypes().FindByName(type)) {
      ok = e.SetIconIndex(t->IconIndex) && ok;
      e.SetIconImage(t->IconImage);
    }
  }
  ok = e.SetAlarmFile(FAlarmFile) && ok;
  // The sound plays only when a file is set.
  ok = e.SetPlayAlarmFile(!FAlarmFile.isEmpty()) && ok;
  ok = e.SetRunFileName(edtProgramFile->text()) && ok;
  ok = e.SetAttachments(FAttachments) && ok;
  return ok;
}

// Nothing happens when read-only; the dialog closes only when Validate and SaveAndApply both
// succeed.
void TfrmBaseEventEditor::SaveAndClose() {
  if (FReadOnly) return;
  if (!Validate()) return;
  if (!SaveAndApply()) return;
  accept();
}

bool TfrmBaseEventEditor::SaveAndApply() {
  // The backup is taken before any setter runs, so a failed Save or recurrence apply puts every
  // field of the event back.
  const TqkEventBackup backup(FEvent);
  if (Save() && ApplyRecurrence()) return true;
  backup.Restore(FEvent);
  return false;
}

// After the recurrence dialog, the summary or the dates panel shows according to its outcome.
void TfrmBaseEventEditor::EditRecurrence() {
  FRecurrence.Edit();
  ShowRecurrenceState();
}

void TfrmBaseEventEditor::ShowRecurrenceState() {
  TqkRecurrence* rec = FEvent.Recurrence();
  // Confirmed shows the pattern; removed, or no recurrence, shows the dates; any other result
  // leaves the display as it is.
  if (rec && rec->EditorResult == rerConfirmed) ShowRecurrenceSummary(rec);
  else if (!rec || rec->EditorResult == rerRemoved) ShowRecurrenceSummary(nullptr);
}

// Null shows the dates panel and hides the summary; a pattern hides the dates, since the series
// sets them.
void TfrmBaseEventEditor::ShowRecurrenceSummary(const TqkRecurrence* recurrence) {
  if (recurrence) {
    const QString summary = QString::fromStdString(GetPatternText(recurrence->Pattern, base::FormatSettings()));
    lblRecurrenceDesc->setText(QStringLiteral("Recurrence: \n") + summary);
  }
  lblRecurrenceDesc->setVisible(recurrence != nullptr);
  pnlDates->setVisible(recurrence == nullptr);
}

bool TfrmBaseEventEditor::ApplyRecurrence() { return FRecurrence.Apply(); }

// Recurrence edits made in this dialog are dropped before closing; Cancel and Escape both reach
// here.
void TfrmBaseEventEditor::reject() {
  FRecurrence.Cancel();
  QDialog::reject();
}

void TfrmBaseEventEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Done only on the first show, when the derived constructor has already laid out pnlDates and
  // the message strip.
  if (!FShownOnce) {
    FShownOnce = true;
    // A recurring event shows its pattern: in place of the dates when the
    // series is being edited, else in the message strip.
    if (TqkRecurrence* rec = FEvent.Recurrence()) {
      if (rec->EditSeries()) {
        ShowRecurrenceSummary(rec);
      } else {
        // Only one occurrence is edited, so the dates stay editable and the pattern is shown as
        // information.
        ShowMessage(QString::fromStdString(GetPatternText(rec->Pattern, base::FormatSettings())));
      }
    }
  }
  // Focus is set on every show; a read-only editor lands on Cancel, its one enabled input.
  if (FReadOnly) btnCancel->setFocus();
  else edtSubject->setFocus();
}

// --- TfrmAppointmentEditor -------------------------------------------------------------

TfrmAppointmentEditor::TfrmAppointmentEditor(TqkAppointment& appointment, TIntervals intervals, QWidget* parent)
    : TfrmBaseEventEditor(appointment, intervals, parent) {
  setObjectName(QStringLiteral("frmAppointmentEditor"));
  // Set before ApplyReadOnly, which appends to it.
  setWindowTitle(QStringLiteral("Appointment"));

  edtLocation = new QLineEdit;
  edtLocation->setObjectName(QStringLiteral("edtLocation"));
  dtStartDate = new QDateEdit;
  dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
  cboStartTime = new TqkTimeCombo;
  cboStartTime->setObjectName(QStringLiteral("cboStartTime"));
  dtEndDate = new QDateEdit;
  dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
  cboEndTime = new TqkTimeCombo;
  cboEndTime->setObjectName(QStringLiteral("cboEndTime"));
  for (QDateEdit* d : {dtStartDate, dtEndDate}) {
    d->setCalendarPopup(true);
    // A weekday abbreviation followed by the short date format from the settings.
    d->setDisplayFormat(QStringLiteral("ddd ") + QString::fromStdString(base::FormatSettings().ShortDateFormat));
  }
  cboDuration = new QComboBox;
  cboDuration->setObjectName(QStringLiteral("cboDuration"));
  cboDuration->setEditable(true);
  cboDuration->setInsertPolicy(QComboBox::NoInsert);
  // Both duration lists are filled from the same texts, so an index means the same length in each.
  cboDuration->addItems(DurationTexts());
  lblDuration = new QLabel(QStringLiteral("Duration"));
  lblDuration->setObjectName(QStringLiteral("lblDuration"));
  cbxAllDay = new QCheckBox(QStringLiteral("All &day event"));
  cbxAllDay->setObjectName(QStringLiteral("cbxAllDay"));
  cbxDontOverlap = new QCheckBox(QStringLiteral("Exclusive Slot"));
  cbxDontOverlap->setObjectName(QStringLiteral("cbxDontOverlap"));
  cboReminderLead = new QComboBox;
  cboReminderLead->setObjectName(QStringLiteral("cboReminderLead"));
  cboReminderLead->addItems(DurationTexts());
  // Disabled until Load or the reminder box enables it.
  cboReminderLead->setEnabled(false);
  cboShowTimeAs = new QComboBox;
  cboShowTimeAs->setObjectName(QStringLiteral("cboShowTimeAs"));
  btnReschedule = new QPushButton(QStringLiteral("Reschedule..."));
  btnReschedule->setObjectName(QStringLiteral("btnReschedule"));

  // The time lists: at the slot length, the whole day, or the working hours
  // when the hosting day view hides the others.
  if (auto* control = dynamic_cast<TqkDayViewControl*>(appointment.Host()); control && control->HideOffHrs()) {
    // With off-hours hidden, the time lists run from the grid's day start to its end; otherwise
    // FFirstMinute and FLastMinute keep their defaults.
    if (const TqkDayViewGrid* grid = control->DrivingGrid()) {
      FFirstMinute = grid->DayBeginsMinute();
      FLastMinute = grid->DayEndsMinute();
    }
  }

  // Layout.
  auto* dates = new QGridLayout(pnlDates);
  // The grid rows: start, end, duration with show-as, then the reminder; columns 1 and 2 stretch.
  dates->setContentsMargins(0, 0, 0, 0);
  auto* startLabel = new QLabel(QStringLiteral("&Start time"));
  startLabel->setBuddy(dtStartDate);
  auto* endLabel = new QLabel(QStringLiteral("&End time"));
  endLabel->setBuddy(dtEndDate);
  dates->addWidget(startLabel, 0, 0);
  dates->addWidget(dtStartDate, 0, 1);
  dates->addWidget(cboStartTime, 0, 2);
  dates->addWidget(cbxAllDay, 0, 3);
  dates->addWidget(endLabel, 1, 0);
  dates->addWidget(dtEndDate, 1, 1);
  dates->addWidget(cboEndTime, 1, 2);
  dates->addWidget(cbxDontOverlap, 1, 3);
  dates->addWidget(lblDuration, 2, 0);
  dates->addWidget(cboDuration, 2, 1);
  auto* showAs = new QLabel(QStringLiteral("Sho&w time as"));
  showAs->setBuddy(cboShowTimeAs);
  dates->addWidget(showAs, 2, 2);
  dates->addWidget(cboShowTimeAs, 2, 3);
  dates->addWidget(cbxReminder, 3, 0);
  dates->addWidget(cboReminderLead, 3, 1);
  dates->addWidget(btnAlarmFile, 3, 2);
  dates->setColumnStretch(1, 1);
  dates->setColumnStretch(2, 1);

  auto* program = new QHBoxLayout(pnlProgram);
  program->setContentsMargins(0, 0, 0, 0);
  program->addWidget(new QLabel(QStringLiteral("Automatically start the following program with Reminder:")));
  program->addWidget(edtProgramFile, 1);
  program->addWidget(btnProgramFile);
  // Hidden until the reminder is checked, through ReminderToggled.
  pnlProgram->hide();

  pctlEditor = new QTabWidget;
  pctlEditor->setObjectName(QStringLiteral("pctlEditor"));
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* page = new QVBoxLayout(TabSheet1);
  page->addWidget(pnlMessage);
  page->addWidget(BuildHeader());
  auto* location = new QHBoxLayout;
  location->addWidget(new QLabel(QStringLiteral("Location")));
  location->addWidget(edtLocation, 1);
  page->addLayout(location);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  page->addWidget(line);
  page->addWidget(pnlDates);
  page->addWidget(lblRecurrenceDesc);
  page->addWidget(pnlProgram);
  page->addWidget(edtNotes, 1);
  page->addWidget(BuildBottom());
  pctlEditor->addTab(TabSheet1, QStringLiteral("Appointment"));

  auto* root = new QVBoxLayout(this);
  QWidget* bar = BuildButtonBar();
  // Reschedule joins the shared bar; the stretch keeps the buttons packed to the left.
  bar->layout()->addWidget(btnReschedule);
  static_cast<QHBoxLayout*>(bar->layout())->addStretch(1);
  root->addWidget(bar);
  root->addWidget(pctlEditor, 1);
  // At least 560 pixels, or 80 widths of "x" for larger fonts: an 8-pixel "x" gives 640.
  resize(std::max(560, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 80), 480);

  // Behaviour.
  cboEndTime->OnBeforePopup = [this] { BeforeEndPopup(); };
  connect(cboDuration, qOverload<int>(&QComboBox::activated), this, [this](int index) { DurationChosen(index); });
  for (TqkTimeCombo* combo : {cboStartTime, cboEndTime}) {
    // A typed time is checked when the field is left: a valid one is normalised and the duration
    // updated, an invalid one prompts.
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] {
      if (!FLoading && CommitTime(combo)) ShowDuration();
    });
    // An item picked from the list needs no check, because FillTimeList made it.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this] {
      if (!FLoading) ShowDuration();
    });
  }
  // Dates set by code in Load and DurationChosen are ignored through FLoading; Reschedule's
  // changes do run DatesChanged.
  connect(dtStartDate, &QDateEdit::dateChanged, this, [this] {
    if (!FLoading) DatesChanged(true);
  });
  connect(dtEndDate, &QDateEdit::dateChanged, this, [this] {
    if (!FLoading) DatesChanged(false);
  });
  connect(cbxAllDay, &QCheckBox::toggled, this, [this](bool on) {
    if (!FLoading) AllDayToggled(on);
  });
  // A second handler on the same toggle; the base's ReminderToggled handler also runs.
  connect(cbxReminder, &QCheckBox::toggled, this, [this](bool on) { cboReminderLead->setEnabled(on && !FReadOnly); });
  connect(btnReschedule, &QPushButton::clicked, this, [this] { Reschedule(); });

  // Called here rather than in the base constructor, so the appointment's Load runs and finds the
  // date and time widgets already made.
  Load();
  ApplyReadOnly();
  // The resource's name after the read-only mark: "Appointment - (READ-ONLY) - [ Room 1 ]".
  if (const TqkCustomEvents* events = appointment.Events(); events && events->Resource())
    setWindowTitle(windowTitle() + QStringLiteral(" - [ ") + events->Resource()->Caption() + QStringLiteral(" ]"));
  // Load's date check has already shown or hidden the strip; for a start today this refines it
  // with the start time.
  PastMessageForToday();
  ShowDuration();
}

TqkAppointment& TfrmAppointmentEditor::Appointment() const { return static_cast<TqkAppointment&>(FEvent); }

// Rebuilds the list at the slot length, from the later of FFirstMinute and fromMinute up to
// FLastMinute but never past midnight. Signals are blocked and the typed text is put back, so the
// rebuild is not taken as a choice. Example: 30-minute slots from minute 600 give entries for
// minutes 600, 630, … 1410.
void TfrmAppointmentEditor::FillTimeList(TqkTimeCombo* combo, int fromMinute) {
  const QString typed = combo->currentText();
  const QSignalBlocker block(combo);
  combo->clear();
  const int step = SlotMinutes(FIntervals);
  const int first = std::max(FFirstMinute, fromMinute);
  // TimeText takes a fraction of a day, hence the division by 1440.
  for (int m = first; m < std::min(FLastMinute + 1, 24 * 60); m += step) combo->addItem(TimeText(m / 1440.0));
  combo->setEditText(typed);
}

// The date plus the typed time as one value; 0 marks an unreadable time, which callers test for.
base::TDateTime TfrmAppointmentEditor::Combine(const QDateEdit* date, const QComboBox* time) const {
  int minute = 0;
  if (!TryParseTimeText(time->currentText(), minute)) return 0;
  return DayPlusMinutes(QDateToDay(date->date()), minute);
}

base::TDateTime TfrmAppointmentEditor::ShownStart() const { return Combine(dtStartDate, cboStartTime); }
base::TDateTime TfrmAppointmentEditor::ShownEnd() const { return Combine(dtEndDate, cboEndTime); }

// Defaults, replaced by the hosting day view's own day start and end when there is one.
void TfrmAppointmentEditor::AllDayTimes(QString& start, QString& end) const {
  start = TimeText(DefaultDayBeginsMinute / 1440.0);
  end = TimeText(DefaultDayEndsMinute / 1440.0);
  if (auto* control = dynamic_cast<TqkDayViewControl*>(FEvent.Host())) {
    start = control->DayBegins();
    end = control->DayEnds();
  }
}

void TfrmAppointmentEditor::Load() {
  TfrmBaseEventEditor::Load();
  // The base Load clears FLoading at its end, so it is raised again here.
  FLoading = true;
  TqkAppointment& a = Appointment();
  edtLocation->setText(a.Location());
  FillTimeList(cboStartTime, 0);
  FillTimeList(cboEndTime, 0);
  dtStartDate->setDate(DayToQDate(a.StartDate()));
  dtEndDate->setDate(DayToQDate(a.EndDate()));
  FLastStartDate = a.StartDate();
  FLastEndDate = a.EndDate();
  // Times are set after the lists, because FillTimeList puts back whatever text was shown.
  cboStartTime->setEditText(NormalizeTimeText(a.StartTime()));
  cboEndTime->setEditText(NormalizeTimeText(a.EndTime()));
  // clamp moves a stored index outside the list to the nearest entry.
  cboReminderLead->setCurrentIndex(std::clamp(a.ReminderLeadIndex(), 0, DurationCount - 1));
  cboReminderLead->setEnabled(a.Reminder() && !FReadOnly);
  cbxAllDay->setChecked(a.AllDay());
  cbxDontOverlap->setChecked(a.NoOverlap());
  cboShowTimeAs->clear();
  if (TqkAppointments* appointments = a.Appointments()) {
    TqkShowTimeAsItems& items = appointments->ShowTimeAsItems();
    for (int i = 0; i < items.Count(); ++i)
      cboShowTimeAs->addItem(SwatchIcon(ResolveColor(items.ItemAt(i)->Color, palette())), items.ItemAt(i)->ShowTimeAs);
    // An empty show-as takes the list's default; a text not in the list falls back to the first
    // entry.
    const QString wanted = a.ShowTimeAs().isEmpty() ? items.DefaultCaption() : a.ShowTimeAs();
    cboShowTimeAs->setCurrentIndex(std::max(cboShowTimeAs->findText(wanted), 0));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{cboStartTime, cboEndTime, lblDuration, cboDuration})
    w->setVisible(!a.AllDay());
  // All-day is offered only for a one-day span or when it is already set.
  cbxAllDay->setEnabled(a.StartDate() == a.EndDate() || a.AllDay());
  FLoading = false;
  // Run after FLoading is cleared.
  PastMessageForStartDate();
}

// Text for a length with no list entry. Example: -90 gives "-1 hours  30 minutes"; 1500 gives "1
// Days  1 hrs  0 mins". A minus sign appears only in the under-a-day form.
QString TfrmAppointmentEditor::DurationDisplayText(int minutes) {
  const int magnitude = std::abs(minutes);
  const int days = magnitude / 1440;
  const int h = (magnitude % 1440) / 60;
  const int m = magnitude % 60;
  if (days != 0)
    return QStringLiteral("%1 Days  %2 hrs  %3 mins").arg(days).arg(h).arg(m);
  return QStringLiteral("%1%2 hours  %3 minutes").arg(minutes < 0 ? QStringLiteral("-") : QString()).arg(h).arg(m);
}

void TfrmAppointmentEditor::ShowDuration() {
  const base::TDateTime start = ShownStart(), end = ShownEnd();
  // Nothing changes while either time is unreadable; signals are blocked so that setting the box
  // fires none.
  if (start == 0 || end == 0) return;
  const int minutes = MinutesBetween(start, end);
  const QSignalBlocker block(cboDuration);
  // A length that matches a list entry selects it; otherwise the index is -1 and the text is spelt
  // out.
  const int index = DurationIndexOf(minutes);
  if (index >= 0) {
    cboDuration->setCurrentIndex(index);
    cboDuration->setEditText(DurationText(index));
  } else {
    cboDuration->setCurrentIndex(-1);
    cboDuration->setEditText(DurationDisplayText(minutes));
  }
}

void TfrmAppointmentEditor::DurationChosen(int index) {
  const base::TDateTime start = ShownStart();
  if (start == 0 || index < 0) return;
  // TDateTime counts days, so the minutes are divided by 1440. Example: a start at 23:00 plus 2
  // hours ends the next day at 01:00.
  const base::TDateTime end = start + DurationMinutes(index) / 1440.0;
  // FLoading keeps dateChanged from running DatesChanged, so FLastEndDate is set by hand instead.
  FLoading = true;
  dtEndDate->setDate(DayToQDate(std::floor(end)));
  FLastEndDate = std::floor(end);
  cboEndTime->setEditText(TimeText(end));
  FLoading = false;
  cbxAllDay->setEnabled(dtStartDate->date() == dtEndDate->date());
  ShowDuration();
}

void TfrmAppointmentEditor::BeforeEndPopup() {
  // On one day only later times are offered; the typed end stays.
  int start = 0;
  // With differing dates or an unreadable start time, the full list is offered.
  if (dtStartDate->date() == dtEndDate->date() && TryParseTimeText(cboStartTime->currentText(), start))
    FillTimeList(cboEndTime, start);
  else
    FillTimeList(cboEndTime, 0);
}

// Completes a partly typed time before parsing: upper-cases it and, with a 12-hour format, cuts
// from the first letter of the PM or AM designator and puts the whole designator back after a
// space; a bare number gets the separator and "00". Example with ":" and "AM"/"PM": " 9p " becomes
// "9 PM" and "14" becomes "14:00".
QString TfrmAppointmentEditor::CompleteTimeEntry(const QString& text) {
  QString t = text.trimmed().toUpper();
  if (TimeFormatUsesAmPm()) {
    const QString pm = QString::fromStdString(base::FormatSettings().TimePMString).toUpper();
    const QString am = QString::fromStdString(base::FormatSettings().TimeAMString).toUpper();
    for (const QString& designator : {pm, am}) {
      if (designator.isEmpty()) continue;
      const int at = t.indexOf(designator.front());
      if (at < 0) continue;
      t = t.left(at).trimmed() + QLatin1Char(' ') + designator;
      break;
    }
  }
  bool number = false;
  const int value = t.toInt(&number);
  // Only bare numbers above 1 are completed, so "0" and "1" stay as typed.
  if (number && value > 1) t += QChar::fromLatin1(base::FormatSettings().TimeSeparator) + QStringLiteral("00");
  return t;
}

bool TfrmAppointmentEditor::CommitTime(TqkTimeCombo* combo) {
  const QString completed = CompleteTimeEntry(combo->currentText());
  QString normalized;
  int minute = 0;
  // On an invalid time the single-shot timer gives the focus back once the current event has been
  // handled.
  if (!TryNormalizeTimeText(completed, normalized, minute)) {
    Prompt().Error(QStringLiteral("'%1' is not a valid time").arg(combo->currentText()));
    QTimer::singleShot(0, combo, [combo] { combo->setFocus(); });
    return false;
  }
  FLoading = true;
  combo->setEditText(normalized);
  FLoading = false;
  // Only a changed start time can make a start today lie in the past.
  if (combo == cboStartTime) PastMessageForToday();
  return true;
}

// Records the changed date and rechecks the past message for a new start, then updates the all-day
// box and the duration.
void TfrmAppointmentEditor::DatesChanged(bool startChanged) {
  if (startChanged) {
    FLastStartDate = QDateToDay(dtStartDate->date());
    PastMessageForStartDate();
  } else {
    FLastEndDate = QDateToDay(dtEndDate->date());
  }
  // All-day stays available on a one-day span, or while already on so it can be switched off.
  cbxAllDay->setEnabled(!FReadOnly && (dtStartDate->date() == dtEndDate->date() || cbxAllDay->isChecked()));
  ShowDuration();
}

void TfrmAppointmentEditor::PastMessageForStartDate() {
  // A whole-day test: a start date before today shows the past message, any other date hides it.
  if (QDateToDay(dtStartDate->date()) < Clock().Today()) ShowMessage(QString::fromLatin1(kPastMessage));
  else HideMessage();
}

// Only for a timed start today: the message shows when the current minute is after the start
// minute, and an unreadable time leaves the strip. Example: now 14:10 is minute 850 and a 14:00
// start is 840, so it shows.
void TfrmAppointmentEditor::PastMessageForToday() {
  if (cbxAllDay->isChecked() || QDateToDay(dtStartDate->date()) != Clock().Today()) return;
  int minute = 0;
  if (!TryParseTimeText(cboStartTime->currentText(), minute)) return;
  if (MinuteOfDay(Clock().Now()) > minute) ShowMessage(QString::fromLatin1(kPastMessage));
  else HideMessage();
}

// Switching on hides the time fields and fills them with the day bounds, so Save writes those;
// switching off brings back the past check and the duration.
void TfrmAppointmentEditor::AllDayToggled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{cboStartTime, cboEndTime, lblDuration, cboDuration})
    w->setVisible(!on);
  if (on) {
    QString start, end;
    AllDayTimes(start, end);
    FLoading = true;
    cboStartTime->setEditText(start);
    cboEndTime->setEditText(end);
    FLoading = false;
  } else {
    PastMessageForToday();
    ShowDuration();
  }
}

// The quick-jump dialog starts at the shown start date; a cancel or a shift of zero days leaves
// the dates. Both dates move by the same days, so the span is kept.
void TfrmAppointmentEditor::Reschedule() {
  TqkDateRangeList* ranges = FEvent.Events() ? FEvent.Events()->DateRangeList() : nullptr;
  if (ranges) ranges->SeedDate = QDateToDay(dtStartDate->date());
  int days = 0;
  if (!TfrmQuickJump::Execute(this, TfrmQuickJump::Reschedule, ranges, days) || days == 0) return;
  dtStartDate->setDate(dtStartDate->date().addDays(days));
  dtEndDate->setDate(dtEndDate->date().addDays(days));
}

// The type's location and show-as join the base defaults; a show-as missing from the list selects
// the first entry.
void TfrmAppointmentEditor::ShowTypeDefaults(const TqkEventType& type) {
  TfrmBaseEventEditor::ShowTypeDefaults(type);
  if (!type.Location.isEmpty()) edtLocation->setText(type.Location);
  if (!type.ShowTimeAs.isEmpty()) cboShowTimeAs->setCurrentIndex(std::max(cboShowTimeAs->findText(type.ShowTimeAs), 0));
}

// The reminder moment is the start minus the lead: a 10:00 start with a 15-minute lead gives
// 09:45. When that moment has passed and the event warns, "No" keeps the dialog open on the lead
// list; otherwise the reminder is switched off.
bool TfrmAppointmentEditor::ReminderCheck() {
  if (!cbxReminder->isChecked()) return true;
  const base::TDateTime start = ShownStart();
  if (start == 0) return true;
  const int lead = DurationMinutes(cboReminderLead->currentIndex());
  const base::TDateTime moment = start - lead / 1440.0;
  if (moment >= Clock().Now()) return true;
  if (FEvent.WarnReminderFail() && !Prompt().Confirm(QString::fromLatin1(kReminderPassed))) {
    cboReminderLead->setFocus();
    return false;
  }
  cboReminderLead->setCurrentIndex(0);
  cbxReminder->setChecked(false);
  return true;
}

// The base checks, then typed times committed, readable times, the reminder, and start before end
// for timed events.
bool TfrmAppointmentEditor::Validate() {
  if (!TfrmBaseEventEditor::Validate()) return false;
  // Typed times that were not left yet.
  for (TqkTimeCombo* combo : {cboStartTime, cboEndTime}) {
    // All-day skips the typed times, which AllDayToggled filled with the day bounds.
    if (!cbxAllDay->isChecked() && !CommitTime(combo)) return false;
  }
  if (ShownStart() == 0 || ShownEnd() == 0) return false;
  if (!ReminderCheck()) return false;
  // All-day events skip this comparison.
  if (!cbxAllDay->isChecked() && ShownStart() >= ShownEnd()) {
    Sound().Beep();
    Prompt().Error(QString::fromLatin1(kStartAfterEnd));
    return false;
  }
  return true;
}

bool TfrmAppointmentEditor::Save() {
  TqkAppointment& a = Appointment();
  const base::TDateTime start = ShownStart(), end = ShownEnd();
  // floor takes the day number out of each date-time; a refused move returns before any other
  // field changes.
  if (!a.MoveTo(std::floor(start), std::floor(end), TimeText(start), TimeText(end), false)) return false;
  // The shared fields first, then the appointment's own, with the reminder flag after its lead
  // index.
  bool ok = TfrmBaseEventEditor::Save();
  ok = a.SetAllDay(cbxAllDay->isChecked()) && ok;
  ok = a.SetLocation(edtLocation->text()) && ok;
  if (cboShowTimeAs->currentIndex() >= 0) ok = a.SetShowTimeAs(cboShowTimeAs->currentText()) && ok;
  ok = a.SetNoOverlap(cbxDontOverlap->isChecked()) && ok;
  ok = a.SetReminderLeadIndex(cboReminderLead->currentIndex()) && ok;
  ok = a.SetReminder(cbxReminder->isChecked()) && ok;
  return ok;
}

// Overrides the base: it may change the shown dates before Validate, and it tests the move with
// conflicts before SaveAndApply writes anything.
void TfrmAppointmentEditor::SaveAndClose() {
  if (FReadOnly) return;
  // A confirmed pattern brings its own times and first day; the end keeps
  // the event's day span.
  if (TqkRecurrence* rec = FEvent.Recurrence(); rec && rec->EditorResult == rerConfirmed) {
    if (!rec->ApptStartTime.isEmpty()) cboStartTime->setEditText(rec->ApptStartTime);
    if (!rec->ApptEndTime.isEmpty()) cboEndTime->setEditText(rec->ApptEndTime);
    // Example: shown from the 3rd to the 5th gives a span of 2; a pattern starting on the 10th
    // sets the 10th to the 12th.
    const int span = static_cast<int>(dtStartDate->date().daysTo(dtEndDate->date()));
    const QDate first = DayToQDate(std::floor(rec->Pattern.StartDate));
    dtStartDate->setDate(first);
    dtEndDate->setDate(first.addDays(span));
  }
  // Validation runs after the pattern's times and dates are in place, so they are checked too.
  if (!Validate()) return;
  // A span over several days may become an all-day event.
  if (!cbxAllDay->isChecked() && dtStartDate->date() != dtEndDate->date() &&
      Prompt().Confirm(QString::fromLatin1(kSpansDays)))
    cbxAllDay->setChecked(true);
  // The validated move with the conflict test, checked before anything is
  // written.
  const base::TDateTime start = ShownStart(), end = ShownEnd();
  if (!Appointment().MoveTo(std::floor(start), std::floor(end), TimeText(start), TimeText(end), true, true)) return;
  // SaveAndApply moves the event again through Save and restores the backup if any step fails.
  if (!SaveAndApply()) return;
  accept();
}

}  // namespace cal
