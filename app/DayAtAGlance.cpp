/*
 * A side panel that lists one day's appointments and the goals due on it. ShowDay loads the day
 * through a TJournalPlanner, keeps the appointments the planner shows and the tasks due on that
 * day (today adds open overdue ones), sorts both lists, and Fill rebuilds the list widget with
 * headings and placeholder rows. Each data row stores its kind and its position in TData's vectors
 * under two item roles; OpenRow maps an activated row back to its event, opens the planner's
 * editor, and on a change reloads and emits PlannerChanged. TData bundles the clock, prompt,
 * editor dialogs and planner, with the planner given services that point at the other members.
 */
#include "app/DayAtAGlance.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>

#include "app/JournalPlanner.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkTaskEditor.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkWidgetPrompt.h"

namespace {

// Which list an item of the glance belongs to (Qt::UserRole + 1).
enum TKind { kHeading = 0, kAppointment = 1, kTask = 2, kNothing = 3 };
// Every row carries a kind; only appointment and task rows also carry an IndexRole.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int IndexRole = Qt::UserRole + 2;

// The editors for the glance: the appointment editor, and the task editor
// for goals.
class TGlanceDialogs : public cal::TqkEditorDialogs {
public:
  // The parent, clock and prompt are kept only to build the task editor; every other event goes to
  // the base dialogs.
  TGlanceDialogs(QWidget* parent, const cal::TqkClock* clock, cal::TqkPrompt* prompt)
      : cal::TqkEditorDialogs(parent, prompt), FParent(parent), FClock(clock), FPrompt(prompt) {}
  bool EditEvent(cal::TqkCustomEvent& event, cal::TIntervals intervals) override {
    // Tasks get the task editor; any other event type falls through to the appointment editor.
    if (auto* task = dynamic_cast<cal::TqkTask*>(&event)) {
      cal::TfrmTaskEditor editor(FClock, FPrompt, nullptr, FParent);
      return editor.Edit(*task);
    }
    return cal::TqkEditorDialogs::EditEvent(event, intervals);
  }

private:
  QWidget* FParent;
  const cal::TqkClock* FClock;
  cal::TqkPrompt* FPrompt;
};

// The locale's short time without seconds (the planner keeps whole minutes).
QString TimeOf(base::TDateTime dt) {
  // Example: at 14:05 MinuteOfDay gives 845, so the hour is 845 / 60 = 14 and the minute is 845 %
  // 60 = 5.
  const int minute = cal::MinuteOfDay(dt);
  QString format = QLocale().timeFormat(QLocale::ShortFormat);
  // Removes the seconds field from the locale's short format, so that the time shows hours and
  // minutes only.
  format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
  return QLocale().toString(QTime(minute / 60, minute % 60), format);
}

}  // namespace

struct TDayAtAGlance::TData {
  // Order of construction matters: Clock, Prompt, Dialogs and Planner are declared in that order,
  // so Dialogs gets a set Clock and ServicesFor, called for Planner, reads members already built.
  // Reordering the fields would hand out pointers to unconstructed members.
  TData(TdmUser& user, QWidget* owner, const cal::TqkClock* clock)
      : Clock(clock ? clock : &cal::TqkSystemClock::Instance()), Dialogs(owner, Clock, &Prompt),
        Planner(user, ServicesFor()) {}
  cal::TqkServices ServicesFor() {
    cal::TqkServices services;
    services.Prompt = &Prompt;
    services.Clock = Clock;
    services.Dialogs = &Dialogs;
    return services;
  }
  const cal::TqkClock* Clock;
  cal::TqkWidgetPrompt Prompt;
  TGlanceDialogs Dialogs;
  TJournalPlanner Planner;
  // What the rows show, by their IndexRole.
  std::vector<cal::TqkCustomEvent*> Appointments, Tasks;
  bool TasksOfDay = false;  // Tasks come from the day's load, not from every day up to it
};

TDayAtAGlance::TDayAtAGlance(TdmUser& user, QWidget* parent, const cal::TqkClock* clock)
    : QWidget(parent), F(std::make_unique<TData>(user, this, clock)) {
  setObjectName(QStringLiteral("pnlDayAtAGlance"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("lblDayAtAGlance"));
  FCaption->setAutoFillBackground(true);
  FCaption->setBackgroundRole(QPalette::Mid);
  FCaption->setContentsMargins(4, 2, 4, 2);
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  layout->addWidget(FCaption);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lstDayAtAGlance"));
  FList->setWordWrap(true);
  FList->setToolTip(QStringLiteral("Double-click an appointment or a goal to open it"));
  layout->addWidget(FList, 1);
  connect(FList, &QListWidget::itemActivated, this, &TDayAtAGlance::OpenItem);
  setMinimumWidth(140);
}

TDayAtAGlance::~TDayAtAGlance() = default;

// Must be the same collection ShowDay took F->Tasks from, because OpenRow opens the editor through
// it with those pointers.
cal::TqkTasks& TDayAtAGlance::TaskList() const {
  return F->TasksOfDay ? F->Planner.Tasks() : F->Planner.TasksUpTo();
}

void TDayAtAGlance::ShowDay(const QDate& day) {
  // An invalid day leaves the panel showing the previous day.
  if (!day.isValid()) return;
  FDay = day;
  FCaption->setText(QStringLiteral("Day at a Glance: %1").arg(QLocale().toString(day, QLocale::ShortFormat)));
  const cal::TqkDay d = static_cast<cal::TqkDay>(cal::QDateToDay(day));
  F->Appointments.clear();
  // Cleared before the load so the two lists never mix entries of two days.
  F->Tasks.clear();
  F->Planner.Load(d, d);
  // Goals due on the day: the day's load brought them along (a goal's day
  // entry lies on its due day). Today also lists the open ones already
  // overdue, for which every earlier day is read; another day needs nothing
  // more (a journal of years has thousands of earlier entries).
  const cal::TqkDay today = cal::DayOf(F->Clock->Now());
  // Example: viewing today makes TasksOfDay false, and LoadTasksUpTo reads every day up to today;
  // for any other day only the day's own load is used.
  F->TasksOfDay = d != today;
  if (!F->TasksOfDay) F->Planner.LoadTasksUpTo(d);

  cal::TqkAppointments& appts = F->Planner.Appointments();
  for (int i = 0; i < appts.Count(); ++i) {
    cal::TqkCustomEvent* e = appts.Event(i);
    if (F->Planner.Shown(*e)) F->Appointments.push_back(e);
  }
  // All-day appointments come first, then by start time; stable_sort keeps the planner's order for
  // equal keys.
  std::stable_sort(F->Appointments.begin(), F->Appointments.end(), [](auto* a, auto* b) {
    if (a->AllDay() != b->AllDay()) return a->AllDay();
    return a->StartDateTime() < b->StartDateTime();
  });
  cal::TqkTasks& tasks = TaskList();
  for (int i = 0; i < tasks.Count(); ++i) {
    cal::TqkCustomEvent* t = tasks.Event(i);
    // Invisible tasks and those with a DueDate below 1 are skipped before DayOf is applied.
    if (!t->Visible() || t->DueDate() < 1) continue;
    const cal::TqkDay due = cal::DayOf(t->DueDate());
    // Kept when due on the shown day, or, when the shown day is today, when due earlier and not
    // complete. Example: on today an open goal due three days ago is listed, a completed one is
    // not.
    if (due == d || (d == today && due < d && !t->Complete())) F->Tasks.push_back(t);
  }
  std::stable_sort(F->Tasks.begin(), F->Tasks.end(),
                   [](auto* a, auto* b) { return a->DueDate() < b->DueDate(); });
  Fill();
}

void TDayAtAGlance::Fill() {
  FList->clear();
  const cal::TqkDay today = cal::DayOf(F->Clock->Now());
  auto heading = [&](const QString& text) {
    auto* item = new QListWidgetItem(text, FList);
    QFont f = FList->font();
    f.setBold(true);
    item->setFont(f);
    // Headings and placeholders are enabled but not selectable or editable.
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(KindRole, kHeading);
  };
  auto nothing = [&](const QString& text) {
    auto* item = new QListWidgetItem(text, FList);
    QFont f = FList->font();
    f.setItalic(true);
    item->setFont(f);
    item->setForeground(FList->palette().color(QPalette::Disabled, QPalette::Text));
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(KindRole, kNothing);
  };

  heading(QStringLiteral("Appointments"));
  if (F->Appointments.empty()) nothing(QStringLiteral("No appointments"));
  for (std::size_t i = 0; i < F->Appointments.size(); ++i) {
    const cal::TqkCustomEvent* e = F->Appointments[i];
    QString when = e->AllDay() ? QStringLiteral("All day")
                               : QStringLiteral("%1 - %2").arg(TimeOf(e->StartDateTime()), TimeOf(e->EndDateTime()));
    QString text = when + QStringLiteral("  ") + e->Subject();
    if (!e->Location().isEmpty()) text += QStringLiteral(" (%1)").arg(e->Location());
    auto* item = new QListWidgetItem(text, FList);
    item->setData(KindRole, kAppointment);
    // The position after sorting, which OpenRow uses to find the event again.
    item->setData(IndexRole, static_cast<int>(i));
  }
  heading(QStringLiteral("Goals due"));
  if (F->Tasks.empty()) nothing(QStringLiteral("No goals due"));
  for (std::size_t i = 0; i < F->Tasks.size(); ++i) {
    const cal::TqkCustomEvent* t = F->Tasks[i];
    const cal::TqkDay due = cal::DayOf(t->DueDate());
    QString text = t->Subject();
    // Only goals due before the shown day get their due date added, which happens only for the
    // overdue ones on today.
    if (due < cal::DayOf(cal::QDateToDay(FDay)))
      text += QStringLiteral(" (due %1)").arg(QLocale().toString(cal::DayToQDate(t->DueDate()), QLocale::ShortFormat));
    auto* item = new QListWidgetItem(text, FList);
    item->setData(KindRole, kTask);
    item->setData(IndexRole, static_cast<int>(i));
    QFont f = FList->font();
    // Complete goals are struck out; open ones due before the actual current day are shown red,
    // whatever day is shown.
    if (t->Complete()) {
      f.setStrikeOut(true);
    } else if (due < today) {
      item->setForeground(QColor(Qt::red));  // overdue
    }
    item->setFont(f);
  }
}

void TDayAtAGlance::OpenItem(QListWidgetItem* item) {
  if (!item) return;
  OpenRow(FList->row(item));
}

bool TDayAtAGlance::OpenRow(int row) {
  QListWidgetItem* item = FList->item(row);
  if (!item) return false;
  const int kind = item->data(KindRole).toInt();
  // A heading or placeholder row has no IndexRole and reads 0, but its kind then matches neither
  // branch below, so nothing opens.
  const auto index = static_cast<std::size_t>(item->data(IndexRole).toInt());
  bool changed = false;
  if (kind == kAppointment && index < F->Appointments.size())
    changed = F->Planner.Appointments().ShowEditor(F->Appointments[index]);
  else if (kind == kTask && index < F->Tasks.size())
    changed = TaskList().ShowEditor(F->Tasks[index]);
  else
    return false;
  // Only a change in the editor reloads the panel and tells listeners; a cancelled editor leaves
  // everything as it was.
  if (changed) {
    Reload();
    emit PlannerChanged();
  }
  return changed;
}
