/*
 * Three pieces support the workspace around the planner: a sound sink, reminder claims kept as
 * marker files, and TPlannerSide, which owns the reminder and the calendar's bold days. The
 * constructor gives the calendar FActiveDates and turns month-range changes into a deferred
 * refresh. It also creates the claims folder beside the journal and hands the reminder to each
 * day-view column and the task grid. RefreshActiveDates loads the visible range into
 * TSideResource's own collections and marks every covered day. Detach unhooks everything and nulls
 * the view pointers; the destructor calls it, and the views must outlive that call.
 */
#include "app/PlannerSide.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "calendar/model/qkDataAction.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkReminderWindow.h"
#include "calendar/views/qkTaskGrid.h"

// ---- Sound -----------------------------------------------------------------------

TQtSoundSink::TQtSoundSink() = default;
TQtSoundSink::~TQtSoundSink() = default;

// LastPlayed is set first, so tests can read the request even though the system beep cannot be
// observed.
void TQtSoundSink::Beep() {
  LastPlayed = QStringLiteral("beep");
  QApplication::beep();
}

// A missing file falls back to Beep, which overwrites LastPlayed with "beep". The QSoundEffect is
// created on first use and then reused for every later file.
void TQtSoundSink::PlayFile(const QString& fileName) {
  LastPlayed = fileName;
  if (!QFileInfo::exists(fileName)) {
    Beep();
    return;
  }
  if (!FEffect) FEffect = std::make_unique<QSoundEffect>();
  FEffect->setSource(QUrl::fromLocalFile(fileName));
  FEffect->play();
}

// The desktop's named sounds have no portable player: the beep stands in.
void TQtSoundSink::PlaySystemSound(const QString&) { Beep(); }

// ---- Claims --------------------------------------------------------------------------

namespace {
// Two days in seconds: 2 * 24 * 3600 = 172800.
constexpr qint64 kClaimLifetimeSeconds = 2 * 24 * 3600;
}

// Each .claim marker last modified more than two days before now (compared in UTC) is removed. A
// folder that does not exist yet is left alone, because Claim creates it.
TFileReminderClaims::TFileReminderClaims(const QString& folder) : FFolder(folder) {
  QDir dir(FFolder);
  if (!dir.exists()) return;
  const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-kClaimLifetimeSeconds);
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.claim")}, QDir::Files))
    if (info.lastModified().toUTC() < oldest) QFile::remove(info.absoluteFilePath());
}

QString TFileReminderClaims::FolderFor(const QString& journalFile) {
  return journalFile + QStringLiteral(".reminders");
}

bool TFileReminderClaims::Claim(const QString& eventId, base::TDateTime moment) {
  // Moments are day counts with the time as a fraction, so times 1440 and rounded gives whole
  // minutes. 07:50 on day D becomes D * 1440 + 470, and moments within the same minute share one
  // key. The "id@minutes" key is SHA-1 hashed to 40 hex characters plus ".claim".
  const long long minutes = std::llround(moment * 1440.0);
  const QByteArray key = (eventId + QLatin1Char('@') + QString::number(minutes)).toUtf8();
  const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
                       QStringLiteral(".claim");
  if (!QDir().mkpath(FFolder)) return true;  // nowhere to claim: show it rather than lose it
  QFile marker(QDir(FFolder).filePath(name));
  // Exclusive creation: only one process succeeds.
  return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// ---- The side ------------------------------------------------------------------------

class TPlannerSide::TSideResource : public cal::IqkResource, public cal::IqkResourceSet {
public:
  explicit TSideResource(const QString& id) : FID(id) {}
  QString ResourceID() const override { return FID; }
  QString Caption() const override { return FID; }
  bool Readonly() const override { return true; }
  cal::TConflictingAppt ConflictingAppt() const override { return cal::caAllowed; }
  int ApptBufferTime() const override { return 0; }
  bool LinksTimeBlock(const QString&) const override { return false; }
  // FAppointments is mutable, so this const accessor can hand out the writable collection the data
  // action loads into.
  cal::TqkAppointments* Appointments() const override { return &FAppointments; }
  // The set: this resource, then the other columns' (their days are bold
  // too).
  int ResourceCount() const override { return 1 + static_cast<int>(FOthers.size()); }
  // Index 0 is this resource itself; index k > 0 is FOthers[k - 1].
  cal::IqkResource* Resource(int index) const override {
    return index == 0 ? const_cast<TSideResource*>(this) : FOthers[static_cast<size_t>(index - 1)].get();
  }
  // The own id is skipped so its appointments are not loaded twice. Ids [own, a, b] give
  // ResourceCount() == 3.
  void SetOthers(const QStringList& ids) {
    FOthers.clear();
    for (const QString& id : ids)
      if (id != FID) FOthers.push_back(std::make_unique<TSideResource>(id));
  }

private:
  QString FID;
  mutable cal::TqkAppointments FAppointments;
  std::vector<std::unique_ptr<TSideResource>> FOthers;
};

TPlannerSide::TPlannerSide(cal::TqkMultiMonths* calendar, cal::TqkDayViewControl* dayView,
                           cal::TqkTaskGridControl* tasks, cal::TqkDataAction* action, const QString& resourceId,
                           const QString& journalFile, cal::TqkPrompt* prompt, QObject* parent)
    : QObject(parent),
      FCalendar(calendar),
      FDayView(dayView),
      FTasks(tasks),
      FAction(action),
      FResource(std::make_unique<TSideResource>(resourceId)) {
  FCalendar->SetActiveDates(&FActiveDates);
  connect(FCalendar, &cal::TqkMultiMonths::MonthRangeChanged, this, [this] { ScheduleRefresh(); });

  // qkReminder1: active, checked every minute, on the real clock.
  FClaims = std::make_unique<TFileReminderClaims>(TFileReminderClaims::FolderFor(journalFile));
  FReminder = std::make_unique<cal::TqkReminder>();
  FReminder->setObjectName(QStringLiteral("qkReminder1"));
  FReminder->SetPrompt(prompt);
  FReminder->SetSound(&FSound);
  FReminder->SetClaims(FClaims.get());
  FReminder->SetWindowFactory(cal::ReminderWindowFactory());
  FReminder->SetFileOpener(cal::DesktopFileOpener());
  FReminder->DefaultAlarmFilename.Filter = QStringLiteral("Sound Files|*.wav");
  // Without a tray, OnDesktopNotify stays unset. Without an application icon, a standard
  // information icon stands in.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    FTray = new QSystemTrayIcon(this);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    FTray->setIcon(icon);
    // The tray icon is shown if it was hidden before the message goes out, and it stays shown
    // afterwards.
    FReminder->OnDesktopNotify = [this](const QString& title, const QString& text) {
      const bool wasVisible = FTray->isVisible();
      if (!wasVisible) FTray->show();
      FTray->showMessage(title, text, QSystemTrayIcon::Information);
    };
  }
  // This covers only the columns that exist now; columns added later get the reminder through
  // AttachResources.
  for (int i = 0; i < FDayView->ResourceCount(); ++i)
    FDayView->DayViewResource(i)->Appointments()->SetReminderList(FReminder.get());
  FTasks->SetReminderList(FReminder.get());
  // The interval is set before the reminder is activated.
  FReminder->SetInterval(1);
  FReminder->SetActive(true);
}

TPlannerSide::~TPlannerSide() { Detach(); }

// Returns early once Detach has run. Otherwise it relinks every current column and rebuilds the
// side resource's other columns from their ids before the deferred refresh.
void TPlannerSide::AttachResources() {
  if (!FDayView || !FReminder) return;
  QStringList ids;
  for (int i = 0; i < FDayView->ResourceCount(); ++i) {
    FDayView->DayViewResource(i)->Appointments()->SetReminderList(FReminder.get());
    ids << FDayView->Resource(i)->ResourceID();
  }
  FResource->SetOthers(ids);
  ScheduleRefresh();
}

// The reminder is deactivated first, so no check runs while collections are being unhooked. Each
// event's reminder item is removed before its list is cleared. Because FReminder is reset last, a
// second call returns at once.
void TPlannerSide::Detach() {
  if (!FReminder) return;
  FReminder->SetActive(false);
  if (FDayView)
    for (int i = 0; i < FDayView->ResourceCount(); ++i) {
      cal::TqkAppointments* a = FDayView->DayViewResource(i)->Appointments();
      for (int k = 0; k < a->Count(); ++k) FReminder->RemoveReminderItem(a->Event(k));
      a->SetReminderList(nullptr);
    }
  if (FTasks) {
    cal::TqkTasks* t = FTasks->Tasks();
    for (int k = 0; k < t->Count(); ++k) FReminder->RemoveReminderItem(t->Event(k));
    FTasks->SetReminderList(nullptr);
  }
  FDayView = nullptr;
  FTasks = nullptr;
  if (FCalendar) FCalendar->SetActiveDates(nullptr);
  FCalendar = nullptr;
  FReminder.reset();
}

// Any number of calls before the event loop runs yield one refresh. Calls made during a load are
// dropped.
void TPlannerSide::ScheduleRefresh() {
  if (FLoading || FRefreshScheduled) return;
  FRefreshScheduled = true;
  QTimer::singleShot(0, this, [this] {
    FRefreshScheduled = false;
    RefreshActiveDates();
  });
}

void TPlannerSide::RefreshActiveDates() {
  if (!FAction || !FCalendar || FLoading) return;
  const base::TDateTime first = FCalendar->FirstVisibleDate(), last = FCalendar->LastVisibleDate();
  // A first date of 0 or an inverted range means the calendar has nothing visible to load.
  if (first == 0 || last < first) return;
  FLoading = true;
  // The guard clears FLoading on every way out of this method, including an exception from
  // LoadData.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FLoading};
  FAction->LoadData(FResource.get(), first, last);
  FActiveDates.Clear();
  for (int r = 0; r < FResource->ResourceCount(); ++r) {
    const cal::TqkAppointments& appointments = *FResource->Resource(r)->Appointments();
    for (int i = 0; i < appointments.Count(); ++i) {
      const cal::TqkCustomEvent* event = appointments.Event(i);
      if (!event->Visible()) continue;
      // Days are clamped to the visible range, and max(start, end) turns an end before the start
      // into a single day. An event from Mar 30 to Apr 2 with the range ending Mar 31 marks Mar 30
      // and Mar 31 only. Invisible events are skipped.
      const base::TDateTime from = std::max(first, base::DateOf(event->StartDate()));
      const base::TDateTime to = std::min(last, base::DateOf(std::max(event->StartDate(), event->EndDate())));
      for (base::TDateTime day = from; day <= to; day += 1) FActiveDates.AddDate(day);
    }
  }
  FCalendar->update();
}
