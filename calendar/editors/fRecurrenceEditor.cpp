/*
 * Edits a recurrence pattern in a dialog. Radio buttons pick the rule and show its panel, the
 * range group sets the start and the end, and for appointments a time group sets the start, the
 * end and the duration. The constructor builds the widgets, fills the time lists and seeds the
 * range start; Load then copies the stored pattern into the controls. Nearly every control change
 * runs Preview, which assembles a pattern with CollectPattern, expands it and writes the
 * description and the derived end date or count back. FUpdating mutes Preview and the handlers
 * that switch radio buttons while code sets controls. Confirm validates the pattern and writes it,
 * and done records the editor result on the recurrence.
 */
#include "calendar/editors/fRecurrenceEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/FormatSettings.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkRecurrenceText.h"
#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkSmallControls.h"
#include "calendar/views/qkSpinEdit.h"

namespace cal {

namespace {

// Upper bound for every interval and count spin edit.
constexpr int kMaxSpin = 99999;
// Index of "last" in the position lists (first .. fourth, last).
constexpr int kLastPosition = 4;

// With no collection or no owner, a default-constructed TqkServices supplies the prompt, sound and
// clock.
TqkServices ServicesOf(const TqkRecurrence& recurrence) {
  TqkRecurrences* recs = recurrence.Recurrences();
  return recs && recs->Owner() ? recs->Owner()->Services() : TqkServices();
}

// A new spin edit starts at its minimum value.
TqkSpinEdit* NewSpin(const char* name, int minValue = 1, int maxValue = kMaxSpin) {
  auto* spin = new TqkSpinEdit;
  spin->setObjectName(QString::fromLatin1(name));
  spin->SetRange(minValue, maxValue);
  spin->SetValue(minValue);
  spin->setMaximumWidth(80);
  return spin;
}

QRadioButton* NewRadio(const char* name, const QString& caption) {
  auto* rb = new QRadioButton(caption);
  rb->setObjectName(QString::fromLatin1(name));
  return rb;
}

// The item order must match PositionOfIndex: indices 0-3 are the first to fourth positions, and 4
// is "last".
QComboBox* NewPositionList(const char* name) {
  auto* cbo = new QComboBox;
  cbo->setObjectName(QString::fromLatin1(name));
  cbo->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                 QStringLiteral("fourth"), QStringLiteral("last")});
  return cbo;
}

// The position of a day in its month: "last" when fewer than 7 days of the
// month follow it, else (day - 1) div 7.
//   14th -> second; 7th -> first; 25th of a 31-day month -> last
int PositionIndexOf(base::TDateTime date) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  // Example: the 22nd of a 28-day February has 28 - 22 = 6 days after it, so it counts as last.
  if (base::DaysInMonth(y, m) - d < 7) return kLastPosition;
  return (d - 1) / 7;
}

// Indices 0-3 are cast straight to the enum's first four values; only 4 maps to rpLast.
TqkPosition PositionOfIndex(int index) { return index == kLastPosition ? rpLast : static_cast<TqkPosition>(index); }
int IndexOfPosition(TqkPosition position) {
  // Any other position is clamped into 0-3, so an unexpected value still selects a valid list row.
  return position == rpLast ? kLastPosition : std::clamp(static_cast<int>(position), 0, kLastPosition - 1);
}

// The position-day lists: 0 "day", 1 "weekday", 2 "weekend day", 3-9 the
// days Sunday to Saturday.
int DayKindIndexOf(TqkDayCode code) {
  switch (code) {
    case dcDay: return 0;
    case dcWeekday: return 1;
    case dcWeekendDay: return 2;
    // Day codes are shifted by 2, so Sunday's code 1 lands on row 3 and Saturday's code 7 on row
    // 9.
    default: return static_cast<int>(code) + 2;
  }
}
TqkDayCode DayCodeOfIndex(int index) {
  if (index <= 0) return dcDay;
  if (index == 1) return dcWeekday;
  if (index == 2) return dcWeekendDay;
  // Rows past 2 become codes 1-7; any row above 9 reads as code 7.
  return static_cast<TqkDayCode>(std::clamp(index - 2, 1, 7));
}

QString ShortDateText(base::TDateTime day) { return QString::fromStdString(base::DateToStr(day)); }

}  // namespace

TfrmRecurrenceEditor::TfrmRecurrenceEditor(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request,
                                           QWidget* parent, TqkPrompt* prompt, TqkSoundSink* sound,
                                           const TqkClock* clock)
    : QDialog(parent),
      FRecurrence(recurrence),
      FPrompt(prompt ? *prompt : ServicesOf(recurrence).GetPrompt()),
      FSound(sound ? *sound : ServicesOf(recurrence).GetSound()),
      FClock(clock ? *clock : ServicesOf(recurrence).GetClock()),
      FIsAppointment(request.IsAppointment),
      FEditorResult(rerConfirmed) {
  setObjectName(QStringLiteral("frmRecurrenceEditor"));
  setWindowTitle(QStringLiteral("Recurrence"));
  // Mutes Preview and the radio-switching handlers while the form is built and seeded.
  FUpdating = true;
  BuildForm(request.TimeGroupCaption);
  // The start and end lists step by the slot length of the request's intervals.
  FillTimeLists(SlotMinutes(request.Intervals));
  cboAppStartTime->setEditText(request.StartTime);
  cboAppEndTime->setEditText(request.EndTime);
  // The range start: the given start date, else the pattern's, else today.
  base::TDateTime start = base::DateOf(request.RangeStart);
  // A date of zero or less counts as unset and falls through to the next source.
  if (start <= 0) start = base::DateOf(recurrence.Pattern.StartDate);
  if (start <= 0) start = FClock.Today();
  // Must be set before Load, because SelectRule's presets read the range start from this control.
  dtStartRange->SetCurDate(start);
  if (!FIsAppointment) gbApptTime->hide();
  // Remove Recurrence: only for a recurrence that has dates and was not
  // removed already.
  btnRemoveRecurrence->setEnabled(!recurrence.RecurDates().IsEmpty() && recurrence.EditorResult != rerRemoved);
  // Cleared before Load, which sets and clears the flag around each of its blocks and ends with a
  // preview.
  FUpdating = false;
  Load();
  // Selects the duration that matches the start and end times seeded above.
  ShowDuration();
  adjustSize();
}

TfrmRecurrenceEditor::~TfrmRecurrenceEditor() {
  // The children go after the form's own fields: a time edit that loses the
  // focus while it is destroyed must not call back into the form.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// --- building ------------------------------------------------------------------------

void TfrmRecurrenceEditor::BuildForm(const QString& timeGroupCaption) {
  auto* root = new QVBoxLayout(this);

  // An empty caption falls back to "Appointment time ".
  gbApptTime = new QGroupBox(timeGroupCaption.isEmpty() ? QStringLiteral("Appointment time ") : timeGroupCaption);
  gbApptTime->setObjectName(QStringLiteral("gbApptTime"));
  auto* times = new QHBoxLayout(gbApptTime);
  auto newTimeCombo = [](const char* name) {
    auto* cbo = new QComboBox;
    cbo->setObjectName(QString::fromLatin1(name));
    cbo->setEditable(true);
    // Typed times are not added to the lists.
    cbo->setInsertPolicy(QComboBox::NoInsert);
    return cbo;
  };
  cboAppStartTime = newTimeCombo("cboAppStartTime");
  cboAppEndTime = newTimeCombo("cboAppEndTime");
  cboAppDuration = newTimeCombo("cboAppDuration");
  cboAppDuration->addItems(DurationTexts());
  cboAppDuration->lineEdit()->setReadOnly(true);  // typing into it is ignored
  times->addWidget(new QLabel(QStringLiteral("Start:")));
  times->addWidget(cboAppStartTime);
  times->addWidget(new QLabel(QStringLiteral("End:")));
  times->addWidget(cboAppEndTime);
  times->addWidget(new QLabel(QStringLiteral("Duration:")));
  times->addWidget(cboAppDuration);
  root->addWidget(gbApptTime);

  gbPattern = new QGroupBox(QStringLiteral("Recurrence pattern "));
  gbPattern->setObjectName(QStringLiteral("gbPattern"));
  auto* pattern = new QHBoxLayout(gbPattern);
  auto* rules = new QVBoxLayout;
  rbDaily = NewRadio("rbDaily", QStringLiteral("Daily"));
  rbWeekly = NewRadio("rbWeekly", QStringLiteral("Weekly"));
  rbMonthly = NewRadio("rbMonthly", QStringLiteral("Monthly"));
  rbYearly = NewRadio("rbYearly", QStringLiteral("Yearly"));
  rbCustom = NewRadio("rbCustom", QStringLiteral("Custom"));
  FRuleGroup = new QButtonGroup(this);
  const QRadioButton* ruleButtons[] = {rbDaily, rbWeekly, rbMonthly, rbYearly, rbCustom};
  // Button ids 0-4 are cast back to TqkRecurrenceRule in the idClicked handler, and SelectRule
  // shows panels[rule]. Buttons, panels and the enum from daily to custom must therefore stay in
  // the same order.
  for (int i = 0; i < 5; ++i) {
    FRuleGroup->addButton(const_cast<QRadioButton*>(ruleButtons[i]), i);
    rules->addWidget(const_cast<QRadioButton*>(ruleButtons[i]));
  }
  rules->addStretch();
  pattern->addLayout(rules);
  auto* panels = new QVBoxLayout;
  pnlDaily = BuildDailyPanel();
  pnlWeekly = BuildWeeklyPanel();
  pnlMonthly = BuildMonthlyPanel();
  pnlYearly = BuildYearlyPanel();
  pnlCustom = BuildCustomPanel();
  // Every panel starts hidden; SelectRule shows the panel that belongs to the chosen rule.
  for (QWidget* p : {pnlDaily, pnlWeekly, pnlMonthly, pnlYearly, pnlCustom}) {
    p->hide();
    panels->addWidget(p);
  }
  pnlHandleWeekend = new QWidget;
  pnlHandleWeekend->setObjectName(QStringLiteral("pnlHandleWeekend"));
  auto* weekend = new QHBoxLayout(pnlHandleWeekend);
  weekend->setContentsMargins(0, 0, 0, 0);
  cboHandleWeekend = new QComboBox;
  cboHandleWeekend->setObjectName(QStringLiteral("cboHandleWeekend"));
  cboHandleWeekend->addItems({QStringLiteral("Do nothing"), QStringLiteral("Move to Friday"),
                              QStringLiteral("Move to Monday"), QStringLiteral("Move to nearest weekday")});
  weekend->addWidget(new QLabel(QStringLiteral("At weekends:")));
  weekend->addWidget(cboHandleWeekend);
  weekend->addStretch();
  panels->addWidget(pnlHandleWeekend);
  panels->addStretch();
  pattern->addLayout(panels, 1);
  root->addWidget(gbPattern);
  connect(FRuleGroup, &QButtonGroup::idClicked, this,
          [this](int id) { SelectRule(static_cast<TqkRecurrenceRule>(id)); });
  connect(cboHandleWeekend, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    // The row is cast to TqkWeekEndMove, so the four texts must follow that enum's order. A row of
    // -1, from an empty selection, becomes 0.
    FWeekEndMove = static_cast<TqkWeekEndMove>(std::max(index, 0));
    Preview();
  });

  gbRange = new QGroupBox(QStringLiteral("Range of recurrence "));
  gbRange->setObjectName(QStringLiteral("gbRange"));
  auto* range = new QGridLayout(gbRange);
  dtStartRange = new TqkDateEdit;
  dtStartRange->setObjectName(QStringLiteral("dtStartRange"));
  // Both date edits use the form's clock and prompt through pointers.
  dtStartRange->SetClock(&FClock);
  dtStartRange->SetPrompt(&FPrompt);
  rbEndBy = NewRadio("rbEndBy", QStringLiteral("End by:"));
  dtEndBy = new TqkDateEdit;
  dtEndBy->setObjectName(QStringLiteral("dtEndBy"));
  dtEndBy->SetClock(&FClock);
  dtEndBy->SetPrompt(&FPrompt);
  rbEndAfter = NewRadio("rbEndAfter", QStringLiteral("End after"));
  spedtOccurrence = NewSpin("spedtOccurrence");
  spedtOccurrence->SetValue(10);
  rbFor = NewRadio("rbFor", QStringLiteral("For"));
  spedtFor = NewSpin("spedtFor");
  cbDWMY = new QComboBox;
  cbDWMY->setObjectName(QStringLiteral("cbDWMY"));
  cbDWMY->addItems({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Year")});
  auto* endGroup = new QButtonGroup(this);
  endGroup->addButton(rbEndBy);
  endGroup->addButton(rbEndAfter);
  endGroup->addButton(rbFor);
  // This is set before the toggled handlers below are connected; SetEndType in Load later enables
  // the matching end controls.
  rbEndAfter->setChecked(true);
  memOccurDescription = new QPlainTextEdit;
  memOccurDescription->setObjectName(QStringLiteral("memOccurDescription"));
  memOccurDescription->setReadOnly(true);
  memOccurDescription->setMaximumHeight(60);
  range->addWidget(new QLabel(QStringLiteral("Start:")), 0, 0);
  range->addWidget(dtStartRange, 0, 1);
  range->addWidget(rbEndBy, 0, 2);
  range->addWidget(dtEndBy, 0, 3, 1, 2);
  range->addWidget(rbEndAfter, 1, 2);
  range->addWidget(spedtOccurrence, 1, 3);
  range->addWidget(new QLabel(QStringLiteral("occurrences")), 1, 4);
  range->addWidget(rbFor, 2, 2);
  range->addWidget(spedtFor, 2, 3);
  range->addWidget(cbDWMY, 2, 4);
  range->addWidget(memOccurDescription, 3, 0, 1, 5);
  root->addWidget(gbRange);
  // Only the button that turns on reacts, so one switch runs the handler once rather than twice.
  for (QRadioButton* rb : {rbEndBy, rbEndAfter, rbFor})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (!on) return;
      UpdateEndControls();
      Preview();
    });
  connect(dtStartRange, &TqkDateEdit::DateChanged, this, [this] { Preview(); });
  connect(dtEndBy, &TqkDateEdit::DateChanged, this, [this] { Preview(); });
  connect(spedtOccurrence, &TqkSpinEdit::ValueChanged, this, [this] {
    // A count the user changed ends the pattern after it.
    if (!FUpdating) rbEndAfter->setChecked(true);
    Preview();
  });

  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&OK"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnRemoveRecurrence = new QPushButton(QStringLiteral("Remove Recurrence"));
  btnRemoveRecurrence->setObjectName(QStringLiteral("btnRemoveRecurrence"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnRemoveRecurrence);
  root->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Remove closes through done, just as OK and Cancel do, so done can record rerRemoved on the
  // recurrence.
  connect(btnRemoveRecurrence, &QPushButton::clicked, this, [this] { done(RemoveResult); });

  // Finishing a typed edit and picking a list item both re-check the time; the flag tells
  // TimesChanged which combo changed.
  connect(cboAppStartTime->lineEdit(), &QLineEdit::editingFinished, this, [this] { TimesChanged(true); });
  connect(cboAppStartTime, qOverload<int>(&QComboBox::activated), this, [this] { TimesChanged(true); });
  connect(cboAppEndTime->lineEdit(), &QLineEdit::editingFinished, this, [this] { TimesChanged(false); });
  connect(cboAppEndTime, qOverload<int>(&QComboBox::activated), this, [this] { TimesChanged(false); });
  connect(cboAppDuration, qOverload<int>(&QComboBox::activated), this, [this](int i) { DurationChosen(i); });
}

QWidget* TfrmRecurrenceEditor::BuildDailyPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlDaily"));
  auto* grid = new QGridLayout(panel);
  rbDEveryDay = NewRadio("rbDEveryDay", QStringLiteral("Every"));
  spedtDDayCount = NewSpin("spedtDDayCount");
  rbDEveryWeekDay = NewRadio("rbDEveryWeekDay", QStringLiteral("Every weekday"));
  grid->addWidget(rbDEveryDay, 0, 0);
  grid->addWidget(spedtDDayCount, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("day(s)")), 0, 2);
  grid->addWidget(rbDEveryWeekDay, 1, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  rbDEveryDay->setChecked(true);
  // Runs on both turning on and turning off, so switching between the two daily options previews
  // once for each button.
  connect(rbDEveryDay, &QRadioButton::toggled, this, [this] { Preview(); });
  connect(spedtDDayCount, &TqkSpinEdit::ValueChanged, this, [this] {
    // Editing the day count selects "Every" unless code is setting the value.
    if (!FUpdating) rbDEveryDay->setChecked(true);
    Preview();
  });
  return panel;
}

QWidget* TfrmRecurrenceEditor::BuildWeeklyPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlWeekly"));
  auto* grid = new QGridLayout(panel);
  spedtWeekInterval = NewSpin("spedtWeekInterval");
  grid->addWidget(new QLabel(QStringLiteral("Recur every")), 0, 0);
  grid->addWidget(spedtWeekInterval, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("week(s)")), 0, 2);
  static const char* const names[7] = {"cbSun", "cbMon", "cbTue", "cbWed", "cbThu", "cbFri", "cbSat"};
  const base::TFormatSettings& fs = base::FormatSettings();
  for (int i = 0; i < 7; ++i) {
    // Box i shows LongDayNames[i], from Sunday to Saturday. Load and CollectPattern map box i to
    // WeekDayBit(i + 1).
    cbDay[i] = new QCheckBox(QString::fromStdString(fs.LongDayNames[i]));
    cbDay[i]->setObjectName(QString::fromLatin1(names[i]));
    // Four boxes to a row: Sunday to Wednesday on row 1, Thursday to Saturday on row 2.
    grid->addWidget(cbDay[i], 1 + i / 4, i % 4);
    connect(cbDay[i], &QCheckBox::toggled, this, [this, i] { WeekDayToggled(i); });
  }
  connect(spedtWeekInterval, &TqkSpinEdit::ValueChanged, this, [this] { Preview(); });
  return panel;
}

QWidget* TfrmRecurrenceEditor::BuildMonthlyPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlMonthly"));
  auto* grid = new QGridLayout(panel);
  rbMonthByDay = NewRadio("rbMonthByDay", QStringLiteral("Day"));
  spedtMonthDay = NewSpin("spedtMonthDay", 1, 31);
  spedtMonthInterval = NewSpin("spedtMonthInterval");
  rbMonthByPosition = NewRadio("rbMonthByPosition", QStringLiteral("The"));
  cboMonthPosition = NewPositionList("cboMonthPosition");
  cboMonthPositionDay = new TqkDayComboBoxEx(1);
  cboMonthPositionDay->setObjectName(QStringLiteral("cboMonthPositionDay"));
  spedtMonthPositionInterval = NewSpin("spedtMonthPositionInterval");
  grid->addWidget(rbMonthByDay, 0, 0);
  grid->addWidget(spedtMonthDay, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("of every")), 0, 2);
  grid->addWidget(spedtMonthInterval, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("month(s)")), 0, 4);
  grid->addWidget(rbMonthByPosition, 1, 0);
  grid->addWidget(cboMonthPosition, 1, 1);
  grid->addWidget(cboMonthPositionDay, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("of every")), 1, 3);
  grid->addWidget(spedtMonthPositionInterval, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("month(s)")), 1, 5);
  rbMonthByDay->setChecked(true);
  connect(rbMonthByDay, &QRadioButton::toggled, this, [this] { Preview(); });
  // Changing the day or its interval selects the "Day" option.
  for (TqkSpinEdit* s : {spedtMonthDay, spedtMonthInterval})
    connect(s, &TqkSpinEdit::ValueChanged, this, [this] {
      if (!FUpdating) rbMonthByDay->setChecked(true);
      Preview();
    });
  // Any of the position controls selects the "The" option.
  auto byPosition = [this] {
    if (!FUpdating) rbMonthByPosition->setChecked(true);
    Preview();
  };
  connect(spedtMonthPositionInterval, &TqkSpinEdit::ValueChanged, this, byPosition);
  connect(cboMonthPosition, qOverload<int>(&QComboBox::currentIndexChanged), this, byPosition);
  connect(cboMonthPositionDay, qOverload<int>(&QComboBox::currentIndexChanged), this, byPosition);
  return panel;
}

QWidget* TfrmRecurrenceEditor::BuildYearlyPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlYearly"));
  auto* grid = new QGridLayout(panel);
  rbYearByMonth = NewRadio("rbYearByMonth", QStringLiteral("Every"));
  cboYearMonthMonths = new TqkMonthComboBox(1);
  cboYearMonthMonths->setObjectName(QStringLiteral("cboYearMonthMonths"));
  spedtYearMonthDay = NewSpin("spedtYearMonthDay", 1, 31);
  spedtYearInterval = NewSpin("spedtYearInterval");
  rbYearByDay = NewRadio("rbYearByDay", QStringLiteral("The"));
  cboYearDayPosition = NewPositionList("cboYearDayPosition");
  cboYearPositionDay = new TqkDayComboBoxEx(1);
  cboYearPositionDay->setObjectName(QStringLiteral("cboYearPositionDay"));
  cboYearDayMonths = new TqkMonthComboBox(1);
  cboYearDayMonths->setObjectName(QStringLiteral("cboYearDayMonths"));
  grid->addWidget(rbYearByMonth, 0, 0);
  grid->addWidget(cboYearMonthMonths, 0, 1);
  grid->addWidget(spedtYearMonthDay, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("of every")), 0, 3);
  grid->addWidget(spedtYearInterval, 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("year(s)")), 0, 5);
  grid->addWidget(rbYearByDay, 1, 0);
  grid->addWidget(cboYearDayPosition, 1, 1);
  grid->addWidget(cboYearPositionDay, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("of")), 1, 3);
  grid->addWidget(cboYearDayMonths, 1, 4);
  rbYearByMonth->setChecked(true);
  connect(rbYearByMonth, &QRadioButton::toggled, this, [this] { Preview(); });
  // The interval sits on the by-month row, so changing it selects that row. The by-position row
  // has no interval.
  auto byMonth = [this] {
    if (!FUpdating) rbYearByMonth->setChecked(true);
    Preview();
  };
  connect(cboYearMonthMonths, qOverload<int>(&QComboBox::currentIndexChanged), this, byMonth);
  connect(spedtYearMonthDay, &TqkSpinEdit::ValueChanged, this, byMonth);
  connect(spedtYearInterval, &TqkSpinEdit::ValueChanged, this, byMonth);
  auto byDay = [this] {
    if (!FUpdating) rbYearByDay->setChecked(true);
    Preview();
  };
  connect(cboYearDayPosition, qOverload<int>(&QComboBox::currentIndexChanged), this, byDay);
  connect(cboYearPositionDay, qOverload<int>(&QComboBox::currentIndexChanged), this, byDay);
  connect(cboYearDayMonths, qOverload<int>(&QComboBox::currentIndexChanged), this, byDay);
  return panel;
}

QWidget* TfrmRecurrenceEditor::BuildCustomPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlCustom"));
  auto* grid = new QGridLayout(panel);
  cldrCustomDates = new TqkMultiMonths(&FClock);
  cldrCustomDates->setObjectName(QStringLiteral("cldrCustomDates"));
  cldrCustomDates->MultiSelect = true;
  lbxCustomDates = new QListWidget;
  lbxCustomDates->setObjectName(QStringLiteral("lbxCustomDates"));
  btnDeleteCustomDate = new QPushButton(QStringLiteral("Delete"));
  btnDeleteCustomDate->setObjectName(QStringLiteral("btnDeleteCustomDate"));
  btnClearCustomDates = new QPushButton(QStringLiteral("Clear"));
  btnClearCustomDates->setObjectName(QStringLiteral("btnClearCustomDates"));
  grid->addWidget(cldrCustomDates, 0, 0, 3, 1);
  grid->addWidget(lbxCustomDates, 0, 1, 1, 2);
  grid->addWidget(btnDeleteCustomDate, 1, 1);
  grid->addWidget(btnClearCustomDates, 1, 2);
  // A date change and a mouse release both add the calendar's selected dates; dates already listed
  // are skipped, so the second call adds nothing.
  connect(cldrCustomDates, &TqkMultiMonths::DateChanged, this, [this] { AddSelectedCustomDates(); });
  connect(cldrCustomDates, &TqkMultiMonths::MouseUp, this, [this] { AddSelectedCustomDates(); });
  connect(lbxCustomDates, &QListWidget::currentRowChanged, this, [this] { UpdateCustomButtons(); });
  connect(btnDeleteCustomDate, &QPushButton::clicked, this, [this] { DeleteCustomDate(); });
  // Clearing empties the list, disables both buttons and refreshes the preview.
  connect(btnClearCustomDates, &QPushButton::clicked, this, [this] {
    lbxCustomDates->clear();
    UpdateCustomButtons();
    Preview();
  });
  // The list is empty at first, so both buttons start disabled.
  UpdateCustomButtons();
  return panel;
}

void TfrmRecurrenceEditor::FillTimeLists(int slotMinutes) {
  // A slot length below 1 is treated as 1 so that the loop always advances.
  slotMinutes = std::max(slotMinutes, 1);
  QStringList texts;
  // Example: 30-minute slots give 48 entries, from midnight to half past eleven at night.
  for (int m = 0; m < 24 * 60; m += slotMinutes) texts << TimeText(DayPlusMinutes(0, m));
  cboAppStartTime->addItems(texts);
  cboAppEndTime->addItems(texts);
}

// --- loading ---------------------------------------------------------------------------

void TfrmRecurrenceEditor::Load() {
  const TqkRecurrencePattern& p = FRecurrence.Pattern;
  // The range values are set under FUpdating so that setting the count does not switch to "End
  // after".
  FUpdating = true;
  // An end date or count of zero or less leaves the control's default.
  if (p.EndDate > 0) dtEndBy->SetCurDate(base::DateOf(p.EndDate));
  if (p.Duration > 0) spedtOccurrence->SetValue(p.Duration);
  FWeekEndMove = p.WeekEndMove;
  cboHandleWeekend->setCurrentIndex(static_cast<int>(p.WeekEndMove));
  SetEndType(p.RecurEndType);
  FUpdating = false;

  TqkPatternTerms terms;
  // A weekly pattern is the default for a recurrence that has none yet.
  const TqkRecurrenceRule rule = p.Rule <= rrCustom ? p.Rule : rrWeekly;
  // A rule out of range, or terms that cannot be read, only select the rule with its presets taken
  // from the range start.
  if (p.Rule > rrCustom || !p.GetTerms(terms)) {
    SelectRule(rule);
    return;
  }
  // The rule's presets first, then the stored values over them.
  SelectRule(rule);
  // SelectRule cleared the flag, so it is set again while the stored values are copied in.
  FUpdating = true;
  switch (terms.Kind) {
    case pkDaily:
      rbDEveryDay->setChecked(true);
      spedtDDayCount->SetValue(terms.Every);
      break;
    case pkWeekdays:
      rbDEveryWeekDay->setChecked(true);
      break;
    case pkWeekly:
      spedtWeekInterval->SetValue(terms.Every);
      // A box is checked when its day's bit is set in the WeekDays mask.
      for (int i = 0; i < 7; ++i) cbDay[i]->setChecked(terms.WeekDays & WeekDayBit(i + 1));
      break;
    case pkMonthlyByDay:
      rbMonthByDay->setChecked(true);
      spedtMonthInterval->SetValue(terms.Every);
      spedtMonthDay->SetValue(terms.Day);
      break;
    case pkMonthlyByPosition:
      rbMonthByPosition->setChecked(true);
      spedtMonthPositionInterval->SetValue(terms.Every);
      cboMonthPosition->setCurrentIndex(IndexOfPosition(terms.Position));
      cboMonthPositionDay->setCurrentIndex(DayKindIndexOf(terms.DayCode));
      break;
    case pkYearlyByDay:
      // Yearly by day restores the interval; yearly by position below has none to restore.
      rbYearByMonth->setChecked(true);
      spedtYearInterval->SetValue(terms.Every);
      cboYearMonthMonths->SetSelectedMonth(terms.Month);
      spedtYearMonthDay->SetValue(terms.Day);
      break;
    case pkYearlyByPosition:
      rbYearByDay->setChecked(true);
      cboYearDayMonths->SetSelectedMonth(terms.Month);
      cboYearDayPosition->setCurrentIndex(IndexOfPosition(terms.Position));
      cboYearPositionDay->setCurrentIndex(DayKindIndexOf(terms.DayCode));
      break;
    case pkCustom:
      lbxCustomDates->clear();
      for (TqkDay day : terms.Dates) {
        auto* item = new QListWidgetItem(ShortDateText(day), lbxCustomDates);
        // The day number is kept in UserRole; ListedDates reads it back, and the text is for
        // display only.
        item->setData(Qt::UserRole, day);
      }
      UpdateCustomButtons();
      break;
    case pkNone:
      break;
  }
  FUpdating = false;
  // One preview runs after all stored values are in place.
  Preview();
}

void TfrmRecurrenceEditor::SelectRule(TqkRecurrenceRule rule) {
  // A rule out of range falls back to weekly.
  if (rule > rrCustom) rule = rrWeekly;
  FRule = rule;
  FUpdating = true;
  // Checking the button from code does not emit idClicked, so this does not re-enter SelectRule.
  FRuleGroup->button(rule)->setChecked(true);
  QWidget* const panels[] = {pnlDaily, pnlWeekly, pnlMonthly, pnlYearly, pnlCustom};
  // The panel at index i is shown only when i equals the rule value.
  for (int i = 0; i < 5; ++i) panels[i]->setVisible(i == rule);
  pnlHandleWeekend->setVisible(rule != rrCustom);
  // Weekly days are chosen one by one: the weekend rule does not apply.
  cboHandleWeekend->setEnabled(rule != rrWeekly);
  if (rule == rrWeekly) {
    // Weekly forces "Do nothing" in both the combo and FWeekEndMove. The combo's handler also sets
    // the field, but its preview is muted here.
    cboHandleWeekend->setCurrentIndex(wemNothing);
    FWeekEndMove = wemNothing;
  }
  // Every rule switch overwrites that rule's controls from the range start, so Load copies the
  // stored values only after calling SelectRule.
  PresetFromRangeStart();
  FUpdating = false;
  Preview();
}

void TfrmRecurrenceEditor::PresetFromRangeStart() {
  const base::TDateTime start = RangeStart();
  int y = 0, m = 0, d = 0;
  base::DecodeDate(start, y, m, d);
  const int weekDay = base::DayOfWeek(start);  // 1 = Sunday
  switch (FRule) {
    case rrWeekly:
      // Weekly presets check only the start's weekday. WeekDayToggled ignores these changes
      // because FUpdating is set.
      for (int i = 0; i < 7; ++i) cbDay[i]->setChecked(i + 1 == weekDay);
      break;
    case rrMonthly:
      spedtMonthDay->SetValue(d);
      // A start on the 14th sets day 14 and the position "second".
      cboMonthPosition->setCurrentIndex(PositionIndexOf(start));
      // The weekday code 1-7 maps to rows 3-9 of the position-day list.
      cboMonthPositionDay->setCurrentIndex(DayKindIndexOf(static_cast<TqkDayCode>(weekDay)));
      break;
    case rrYearly:
      cboYearMonthMonths->SetSelectedMonth(m);
      spedtYearMonthDay->SetValue(d);
      cboYearDayPosition->setCurrentIndex(PositionIndexOf(start));
      cboYearPositionDay->setCurrentIndex(DayKindIndexOf(static_cast<TqkDayCode>(weekDay)));
      cboYearDayMonths->SetSelectedMonth(m);
      break;
    default:
      break;
  }
}

void TfrmRecurrenceEditor::SetEndType(TqkRecurrenceEndType type) {
  switch (type) {
    case retEndDate: rbEndBy->setChecked(true); break;
    case retPeriod: rbFor->setChecked(true); break;
    // Any other end type, including a count, shows as "End after".
    default: rbEndAfter->setChecked(true); break;
  }
  UpdateEndControls();
}

TqkRecurrenceEndType TfrmRecurrenceEditor::EndType() const {
  if (rbEndBy->isChecked()) return retEndDate;
  if (rbFor->isChecked()) return retPeriod;
  return retCount;
}

void TfrmRecurrenceEditor::UpdateEndControls() {
  // Only the inputs of the chosen end option are enabled.
  dtEndBy->setEnabled(rbEndBy->isChecked());
  spedtOccurrence->setEnabled(rbEndAfter->isChecked());
  spedtFor->setEnabled(rbFor->isChecked());
  cbDWMY->setEnabled(rbFor->isChecked());
}

// --- the pattern -----------------------------------------------------------------------

base::TDateTime TfrmRecurrenceEditor::RangeStart() const {
  const base::TDateTime d = base::DateOf(dtStartRange->CurDate());
  // An empty start date falls back to today.
  return d > 0 ? d : FClock.Today();
}

int TfrmRecurrenceEditor::StartMinute() const {
  int minute = 0;
  // For an appointment the typed start time wins. Otherwise, or when the typed time does not
  // parse, the minute of the stored start date is used.
  if (!FIsAppointment || !TryParseTimeText(cboAppStartTime->currentText(), minute)) {
    minute = MinuteOfDay(FRecurrence.Pattern.StartDate);
    if (FIsAppointment) TryParseTimeText(cboAppStartTime->currentText(), minute);
  }
  return minute;
}

int TfrmRecurrenceEditor::EndMinute() const {
  int minute = 0;
  if (!FIsAppointment || !TryParseTimeText(cboAppEndTime->currentText(), minute))
    minute = MinuteOfDay(FRecurrence.Pattern.EndDate);
  return minute;
}

TqkDateList TfrmRecurrenceEditor::ListedDates() const {
  TqkDateList dates;
  for (int i = 0; i < lbxCustomDates->count(); ++i)
    dates.Add(lbxCustomDates->item(i)->data(Qt::UserRole).toInt());
  return dates;
}

TqkRecurrencePattern TfrmRecurrenceEditor::CollectPattern() const {
  TqkRecurrencePattern p = FRecurrence.Pattern;  // keeps the exception dates
  // The editor always writes a week that starts on Monday, so "every
  // weekday" is Monday to Friday.
  p.StartOfWeek = swMon;
  // Only daily, monthly and yearly patterns keep the weekend move; weekly and custom patterns
  // always get "nothing".
  p.WeekEndMove = FRule == rrWeekly || FRule == rrCustom ? wemNothing : FWeekEndMove;
  TqkPatternTerms terms;
  switch (FRule) {
    case rrDaily:
      if (rbDEveryWeekDay->isChecked()) {
        terms.Kind = pkWeekdays;
      } else {
        terms.Kind = pkDaily;
        terms.Every = spedtDDayCount->Value();
      }
      break;
    case rrWeekly:
      terms.Kind = pkWeekly;
      terms.Every = spedtWeekInterval->Value();
      for (int i = 0; i < 7; ++i)
        if (cbDay[i]->isChecked()) terms.WeekDays |= WeekDayBit(i + 1);
      break;
    case rrMonthly:
      if (rbMonthByPosition->isChecked()) {
        terms.Kind = pkMonthlyByPosition;
        terms.Every = spedtMonthPositionInterval->Value();
        terms.Position = PositionOfIndex(cboMonthPosition->currentIndex());
        terms.DayCode = DayCodeOfIndex(cboMonthPositionDay->currentIndex());
      } else {
        terms.Kind = pkMonthlyByDay;
        terms.Every = spedtMonthInterval->Value();
        terms.Day = spedtMonthDay->Value();
      }
      break;
    case rrYearly:
      if (rbYearByDay->isChecked()) {
        terms.Kind = pkYearlyByPosition;
        terms.Month = cboYearDayMonths->SelectedMonth();
        terms.Position = PositionOfIndex(cboYearDayPosition->currentIndex());
        terms.DayCode = DayCodeOfIndex(cboYearPositionDay->currentIndex());
      } else {
        terms.Kind = pkYearlyByDay;
        terms.Every = spedtYearInterval->Value();
        terms.Month = cboYearMonthMonths->SelectedMonth();
        terms.Day = spedtYearMonthDay->Value();
      }
      break;
    case rrCustom:
      terms.Kind = pkCustom;
      terms.Dates = ListedDates();
      break;
    // A rule outside 0-4 returns the stored pattern with its rule set to rrNone and its range
    // untouched.
    default:
      p.Rule = rrNone;
      return p;
  }
  p.SetTerms(terms);
  // Stored custom dates are dropped unless the terms produced a custom rule.
  if (p.Rule != rrCustom) p.CustomDates.Clear();
  // The range: the start day with the start time; the end by date with the
  // end time; the count when "End after" is chosen.
  base::TDateTime startDay = RangeStart();
  // A custom pattern starts on its first listed date instead of the range start.
  if (FRule == rrCustom && !terms.Dates.IsEmpty()) startDay = terms.Dates.DateAt(0);
  p.StartDate = DayPlusMinutes(startDay, StartMinute());
  const base::TDateTime endDay = base::DateOf(dtEndBy->CurDate());
  // Without an end date the pattern's EndDate is 0.
  p.EndDate = endDay > 0 ? DayPlusMinutes(endDay, EndMinute()) : 0;
  p.RecurEndType = EndType();
  // Duration holds the count only for "End after"; any other end type stores -1.
  p.Duration = p.RecurEndType == retCount ? spedtOccurrence->Value() : -1;
  return p;
}

void TfrmRecurrenceEditor::Preview() {
  // Skipped while code sets controls and while no valid rule is chosen.
  if (FUpdating || FRule > rrCustom) return;
  TqkRecurrencePattern p = CollectPattern();
  // Only the preview copy gets interval 1; the pattern that Confirm collects is left as it is.
  if (p.Rule != rrCustom && p.Interval < 1 && p.Modifier.empty()) p.Interval = 1;
  FPreview = p.Expand();
  QString text;
  if (!FPreview.IsEmpty()) {
    TqkRecurrencePattern shown = p;
    // The description spans the first and last expanded dates. Times are attached to the end only
    // for appointments, and a plain event's end is the bare last date.
    shown.StartDate = DayPlusMinutes(FPreview.DateAt(0), StartMinute());
    shown.EndDate = DayPlusMinutes(FPreview.DateAt(FPreview.Count() - 1), FIsAppointment ? EndMinute() : 0);
    if (!FIsAppointment) shown.EndDate = FPreview.DateAt(FPreview.Count() - 1);
    text = QString::fromStdString(GetPatternText(shown, base::FormatSettings()));
    // Derived values are written under FUpdating so that the count's handler does not switch to
    // "End after" and Preview is not re-entered.
    FUpdating = true;
    // A date the user set stays while "End by" is chosen; otherwise the field shows the last
    // occurrence.
    if (!(rbEndBy->isChecked() && dtEndBy->CurDate() > 0))
      dtEndBy->SetCurDate(FPreview.DateAt(FPreview.Count() - 1));
    // Unless "End after" is chosen, the count shows how many dates the expansion produced.
    if (!rbEndAfter->isChecked()) spedtOccurrence->SetValue(FPreview.Count());
    FUpdating = false;
  }
  // An empty expansion clears the description.
  memOccurDescription->setPlainText(text);
}

void TfrmRecurrenceEditor::WeekDayToggled(int index) {
  // Boxes changed by code are ignored.
  if (FUpdating) return;
  const bool any = std::any_of(std::begin(cbDay), std::end(cbDay), [](QCheckBox* c) { return c->isChecked(); });
  if (!any) {
    // A weekly pattern needs a day: the last box stays checked.
    FSound.Beep();
    FUpdating = true;
    cbDay[index]->setChecked(true);
    FUpdating = false;
    // Focus moves to the box only while the dialog is shown.
    if (isVisible()) cbDay[index]->setFocus();
  }
  Preview();
}

// --- custom dates ----------------------------------------------------------------------

void TfrmRecurrenceEditor::AddSelectedCustomDates() {
  TqkDateList listed = ListedDates();
  bool added = false;
  for (base::TDateTime date : cldrCustomDates->SelectedDates()) {
    const TqkDay day = DayOf(date);
    // Days of zero or less and days already listed are skipped.
    if (day <= 0 || listed.Contains(day)) continue;
    listed.Add(day);
    // Kept in date order.
    const int row = listed.IndexOf(day);
    auto* item = new QListWidgetItem(ShortDateText(day));
    item->setData(Qt::UserRole, day);
    lbxCustomDates->insertItem(row, item);
    added = true;
  }
  // When nothing new was added, neither the buttons nor the preview are refreshed.
  if (!added) return;
  UpdateCustomButtons();
  Preview();
}

void TfrmRecurrenceEditor::DeleteCustomDate() {
  const int row = lbxCustomDates->currentRow();
  if (row < 0) return;
  // takeItem releases the item from the list, so it must be deleted here.
  delete lbxCustomDates->takeItem(row);
  // Selection moves to the following row, or to the new last row: deleting row 4 of 5 leaves 4
  // rows and selects row 3.
  if (lbxCustomDates->count() > 0) lbxCustomDates->setCurrentRow(std::min(row, lbxCustomDates->count() - 1));
  UpdateCustomButtons();
  Preview();
}

void TfrmRecurrenceEditor::UpdateCustomButtons() {
  // Delete needs a current row, and Clear needs at least one listed date.
  btnDeleteCustomDate->setEnabled(lbxCustomDates->currentRow() >= 0);
  btnClearCustomDates->setEnabled(lbxCustomDates->count() > 0);
}

// --- appointment time ------------------------------------------------------------------

void TfrmRecurrenceEditor::TimesChanged(bool startChanged) {
  QComboBox* combo = startChanged ? cboAppStartTime : cboAppEndTime;
  int minute = 0;
  // Text that is not a time shows an error and returns focus to the combo; the other values stay
  // as they were.
  if (!TryParseTimeText(combo->currentText(), minute)) {
    FPrompt.Error(QStringLiteral("'%1' is not a valid time").arg(combo->currentText()));
    combo->setFocus();
    return;
  }
  // Rewrites the accepted time in TimeText's form.
  combo->setEditText(TimeText(DayPlusMinutes(0, minute)));
  if (startChanged) {
    // The end list offers the times from the start on.
    const QString end = cboAppEndTime->currentText();
    // The typed end text is saved before clearing and put back afterwards, even when it is now
    // earlier than the start.
    cboAppEndTime->clear();
    for (int i = 0; i < cboAppStartTime->count(); ++i) {
      int m = 0;
      // Example: a start at 9:00 keeps only the list entries from 9:00 on in the end list.
      if (TryParseTimeText(cboAppStartTime->itemText(i), m) && m >= minute)
        cboAppEndTime->addItem(cboAppStartTime->itemText(i));
    }
    cboAppEndTime->setEditText(end);
  }
  // Every accepted time updates the duration and the preview.
  ShowDuration();
  Preview();
}

void TfrmRecurrenceEditor::ShowDuration() {
  int start = 0, end = 0;
  // When either time does not parse, the duration is left as it is.
  if (!TryParseTimeText(cboAppStartTime->currentText(), start) ||
      !TryParseTimeText(cboAppEndTime->currentText(), end))
    return;
  const int minutes = end - start;
  const int index = DurationIndexOf(minutes);
  if (index >= 0) {
    cboAppDuration->setCurrentIndex(index);
  } else {
    cboAppDuration->setCurrentIndex(-1);
    // A span with no listed duration is written out: 9:00 to 11:45 gives "2 hours  45 minutes".
    cboAppDuration->setEditText(QStringLiteral("%1 hours  %2 minutes").arg(minutes / 60).arg(minutes % 60));
  }
}

void TfrmRecurrenceEditor::DurationChosen(int index) {
  int start = 0;
  // A cleared selection or a start time that does not parse does nothing.
  if (index < 0 || !TryParseTimeText(cboAppStartTime->currentText(), start)) return;
  // The end is capped at 23:59: a start at 23:00 plus two hours gives 1500 minutes, which becomes
  // 1439.
  const int end = std::min(start + DurationMinutes(index), 24 * 60 - 1);
  cboAppEndTime->setEditText(TimeText(DayPlusMinutes(0, end)));
  ShowDuration();
  Preview();
}

// --- closing ---------------------------------------------------------------------------

void TfrmRecurrenceEditor::Confirm() {
  const TqkRecurrencePattern p = CollectPattern();
  // An empty message means the pattern is valid.
  const std::string problem = p.Validate();
  if (!problem.empty()) {
    // The form stays open; nothing was written.
    FPrompt.Error(QString::fromStdString(problem));
    return;
  }
  // The pattern is written only after validation succeeds.
  FRecurrence.Pattern = p;
  if (FIsAppointment) {
    // Appointment times are stored as the text shown in the combos.
    FRecurrence.ApptStartTime = cboAppStartTime->currentText();
    FRecurrence.ApptEndTime = cboAppEndTime->currentText();
  }
  // Goes through done, which records rerConfirmed.
  done(Accepted);
}

void TfrmRecurrenceEditor::done(int result) {
  // OK (through Confirm), Remove (RemoveResult), Cancel, Escape and the close button all end here.
  if (result == Accepted) {
    FEditorResult = rerConfirmed;
  } else if (result == RemoveResult) {
    FEditorResult = rerRemoved;
  } else {
    // Cancel (also Escape and the window's close button): a pattern
    // confirmed earlier stays confirmed.
    FEditorResult = FRecurrence.EditorResult == rerConfirmed ? rerConfirmed : CancelledEditorResult;
  }
  // The result is written back to the recurrence, so the next editor opened on it sees it; the
  // constructor disables Remove once the result is rerRemoved.
  FRecurrence.EditorResult = FEditorResult;
  QDialog::done(result);
}

}  // namespace cal
