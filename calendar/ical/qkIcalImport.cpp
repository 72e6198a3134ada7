/*
 * Reads iCalendar text into the planner's appointment and task collections. ImportIcal first runs
 * CheckStructure, a line-by-line BEGIN/END balance check that turns a damaged file into a readable
 * error, then parses with libical and runs one TImporter per VCALENDAR; all importers write into
 * one result and spend one shared budget of rule steps. TImporter::Run groups VEVENT and VTODO
 * components by kind and UID, builds each master first (a single event, or a series with a
 * pattern), then its overrides, which become stored exceptions of that series or events of their
 * own. Times become local days and minutes through the options' LocalTime function. A repeat rule
 * becomes a planner pattern when that pattern expands to exactly libical's dates, and a list of
 * custom dates otherwise; each decision adds a line to the result's Summary, and a count heading
 * is prepended at the end.
 */
#include <QVariantMap>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "calendar/ical/qkIcal.h"
#include "calendar/ical/qkIcalCommon.h"
#include "calendar/ical/qkIcalRule.h"
#include "calendar/model/qkCategories.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"

namespace cal {
namespace {

using ical::Text;

// A file larger than this is refused before it is parsed.
constexpr int MaxFileBytes = 64 * 1024 * 1024;
// Components nested deeper than this are refused (a calendar nests three).
constexpr int MaxNesting = 16;
// Times in a zone are converted only for these years: the zone tables are
// expanded year by year, and a hostile year 9999 would expand them for
// millennia. Outside, the clock time is taken as it is.
constexpr int FirstZoneYear = 1900;
constexpr int LastZoneYear = 2200;
// Instances taken from libical's rule iterator per rule (a sub-daily rule
// gives many per day), and for all rules of one file together; a rule met
// when the file's steps are spent keeps only its first date.
constexpr int MaxRuleSteps = 20000;
// Counted down through a reference that every TImporter of a file shares, so a file holding
// several calendars still spends at most this many steps in total.
constexpr int MaxFileRuleSteps = 200000;

// A time of the file, read into the planner's days and minutes.
struct TWhen {
  // Day 0 with IsDate false is what a dateless task keeps (see ReadTimes); Minute counts from
  // midnight in 0..1439 and stays 0 for a DATE value.
  TqkDay Day = 0;
  int Minute = 0;
  bool IsDate = false;
};

// Zero-padded year-month-day, e.g. year 2024, month 3, day 7 gives 2024-03-07; used for the last
// day taken in a cut series' Summary line.
QString IsoDate(TqkDay day) {
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// The structure check: every BEGIN has its END, in order. libical accepts a
// cut file silently; this gives the user the reason in words.

QString CheckStructure(const QByteArray& text) {
  // Whitespace-only text counts as empty, and this is tested before the size, so a huge blank file
  // is reported as empty.
  if (text.trimmed().isEmpty()) return QStringLiteral("The file is empty.");
  if (text.size() > MaxFileBytes)
    return QStringLiteral("The file is larger than %1 MB; it is not read.").arg(MaxFileBytes / (1024 * 1024));
  // Stack of the still-open component names in upper case, so an END matches its BEGIN whatever
  // the case of either.
  std::vector<QByteArray> open;
  int lineNo = 0;
  bool any = false;
  // Splitting on LF and chopping a trailing CR accepts both CRLF line ends and bare LF.
  for (const QByteArray& raw : text.split('\n')) {
    ++lineNo;
    QByteArray line = raw;
    if (line.endsWith('\r')) line.chop(1);
    // Continuation lines of a folded property start with a space or tab, so only the first
    // physical line of each property is tested; blank lines are skipped too.
    if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t')) continue;  // folded
    const QByteArray upper = line.toUpper();
    // The first tested line must be exactly BEGIN:VCALENDAR apart from case; leading text, or
    // spaces around the colon, fail here.
    if (!any) {
      if (upper != "BEGIN:VCALENDAR")
        return QStringLiteral("The file is not an iCalendar file (it does not begin with BEGIN:VCALENDAR).");
      any = true;
    }
    if (upper.startsWith("BEGIN:")) {
      // Once the outer calendar has closed, only another BEGIN:VCALENDAR may open, so files of
      // several calendars in a row pass.
      if (open.empty() && upper != "BEGIN:VCALENDAR")
        return QStringLiteral("Line %1: %2 is outside of a calendar.").arg(lineNo).arg(QString::fromUtf8(line));
      // mid(6) drops the BEGIN: prefix and trimmed() drops trailing blanks, so "BEGIN:VEVENT "
      // still matches "END:VEVENT".
      open.push_back(upper.mid(6).trimmed());
      // Tested after the push: 16 open components pass, the 17th fails.
      if (static_cast<int>(open.size()) > MaxNesting)
        return QStringLiteral("Line %1: the components are nested too deeply.").arg(lineNo);
    } else if (upper.startsWith("END:")) {
      const QByteArray name = upper.mid(4).trimmed();
      if (open.empty())
        return QStringLiteral("Line %1: END:%2 has no BEGIN.").arg(lineNo).arg(QString::fromUtf8(name));
      if (open.back() != name)
        return QStringLiteral("Line %1: END:%2 does not close BEGIN:%3.")
            .arg(lineNo).arg(QString::fromUtf8(name), QString::fromUtf8(open.back()));
      open.pop_back();
    } else if (open.empty()) {
      return QStringLiteral("Line %1: text after the end of the calendar.").arg(lineNo);
    }
  }
  if (!open.empty())
    return QStringLiteral("The file ends before END:%1 (it is cut short or damaged).").arg(QString::fromUtf8(open.back()));
  // An empty string means the structure is sound; ImportIcal tests only isEmpty().
  return {};
}

// ---------------------------------------------------------------------------

class TImporter {
public:
  // The result and the step budget are written through references shared with the caller and with
  // sibling importers; the options are copied, so filling LocalTime here leaves the caller's
  // options untouched.
  TImporter(icalcomponent* calendar, const TqkIcalImportOptions& options, TqkIcalImportResult& result,
            int& stepsLeft)
      : FCalendar(calendar), FOptions(options), FResult(result), FStepsLeft(stepsLeft) {
    // With the fallback in place, ToLocal calls LocalTime without a null test.
    if (!FOptions.LocalTime) FOptions.LocalTime = SystemLocalTime();
  }

  // Either collection may be null; components of that kind are then dropped without a Summary
  // line.
  void Run(TqkCustomEvents* appointments, TqkCustomEvents* tasks) {
    // Masters and overrides by UID, in file order.
    struct TGroup {
      icalcomponent* Master = nullptr;
      std::vector<icalcomponent*> Overrides;
    };
    // The map is sorted by key, so this list keeps the first-appearance order in which groups are
    // built.
    std::vector<QString> order;
    std::map<QString, TGroup> groups;
    int anonymous = 0;
    for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
      for (icalcomponent* c = icalcomponent_get_first_component(FCalendar, kind); c;
           c = icalcomponent_get_next_component(FCalendar, kind)) {
        QString uid = Text(icalcomponent_get_uid(c));
        // Components without a UID each get a key of their own from the counter behind a \x01
        // byte, so they never group with each other or, unless a real UID starts with that byte,
        // with a UID of the file.
        if (uid.isEmpty()) uid = QStringLiteral("\x01%1").arg(++anonymous);
        // The kind prefix keeps a VEVENT and a VTODO with the same UID apart, and the loop below
        // reads the kind back from it.
        uid = (kind == ICAL_VTODO_COMPONENT ? QStringLiteral("T") : QStringLiteral("E")) + uid;
        if (!groups.count(uid)) order.push_back(uid);
        TGroup& g = groups[uid];
        const bool isOverride = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        // The first component without RECURRENCE-ID becomes the master; every other one goes to
        // Overrides in file order. An override that comes before its master in the file is still
        // applied after it, because masters are built first below.
        if (isOverride || g.Master) g.Overrides.push_back(c);
        else g.Master = c;
      }
    }
    for (const QString& uid : order) {
      TGroup& g = groups[uid];
      const bool task = uid.startsWith(QLatin1Char('T'));
      TqkCustomEvents* events = task ? tasks : appointments;
      if (!events) continue;
      // A group with no master has no series, so its overrides become single events in Override.
      TqkRecurrence* rec = g.Master ? Master(*events, g.Master, task) : nullptr;
      for (icalcomponent* o : g.Overrides) {
        // A second component with the UID but no RECURRENCE-ID is an event
        // of its own, never a change of the series.
        const bool isOverride = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        Override(*events, isOverride ? rec : nullptr, o, task);
      }
    }
  }

private:
  // --- times ---

  icaltimezone* ZoneOf(icalproperty* prop) {
    // Lookup order: a VTIMEZONE of this calendar, then libical's built-in zones by location name,
    // then by their TZID string.
    const char* tzid = icalproperty_get_parameter_as_string(prop, "TZID");
    if (!tzid || !*tzid) return nullptr;
    if (icaltimezone* z = icalcomponent_get_timezone(FCalendar, tzid)) return z;
    if (icaltimezone* z = icaltimezone_get_builtin_timezone(tzid)) return z;
    if (icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return z;
    // Only the last unknown TZID is remembered; the file's Summary names one zone.
    FUnknownZone = Text(tzid);
    return nullptr;
  }

  // `t` in the planner's local days and minutes; nothing for a time that is
  // not a date of the calendar.
  std::optional<TWhen> ToLocal(icaltimetype t, icaltimezone* zone) {
    // Years outside 1..9999 are refused before any date arithmetic.
    if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999) return std::nullopt;
    base::TDateTime day;
    // TryEncodeDate rejects impossible dates such as February 30.
    if (!base::TryEncodeDate(t.year, t.month, t.day, day)) return std::nullopt;
    TWhen w;
    w.Day = DayOf(day);
    w.IsDate = t.is_date != 0;
    // A DATE value is not shifted between zones: the day stays as written with Minute 0.
    if (w.IsDate) return w;
    // Seconds are dropped, e.g. 23:59:59 gives minute 1439.
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    w.Minute = t.hour * 60 + t.minute;
    const bool utc = icaltime_is_utc(t);
    // A floating time (no zone, not UTC), an unknown zone, or a year outside the window keeps its
    // clock time unconverted.
    if ((utc || zone) && t.year >= FirstZoneYear && t.year <= LastZoneYear) {
      const time_t secs = icaltime_as_timet_with_zone(t, utc ? icaltimezone_get_utc_timezone() : zone);
      // The converter takes Unix seconds and returns the planner's local date-time.
      const base::TDateTime local = FOptions.LocalTime(static_cast<std::int64_t>(secs));
      if (local < 1 || local > LastCalendarDay) return std::nullopt;
      w.Day = DayOf(local);
      w.Minute = MinuteOfDay(local);
      // A minute of 1440 is carried into the next day, so Minute stays within 0..1439.
      if (w.Minute >= 1440) {
        w.Day += 1;
        w.Minute = 0;
      }
    }
    return w;
  }

  // Only the first property of the kind counts; a value that is not a date or date-time (a PERIOD,
  // say) yields nothing, as does a missing one.
  std::optional<TWhen> PropTime(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return std::nullopt;
    icalvalue* v = icalproperty_get_value(p);
    if (!v) return std::nullopt;
    const icalvalue_kind vk = icalvalue_isa(v);
    if (vk != ICAL_DATETIME_VALUE && vk != ICAL_DATE_VALUE && vk != ICAL_DATETIMEDATE_VALUE) return std::nullopt;
    return ToLocal(icalvalue_get_datetime(v), ZoneOf(p));
  }

  // --- values ---

  // What every event takes from its component (dates apart).
  void ReadValues(icalcomponent* c, bool task, QVariantMap& values) {
    // Subject is always set, possibly empty; Location and Notes only when present.
    values[QStringLiteral("Subject")] = Text(icalcomponent_get_summary(c));
    if (const char* s = icalcomponent_get_location(c)) values[QStringLiteral("Location")] = Text(s);
    if (const char* s = icalcomponent_get_description(c)) values[QStringLiteral("Notes")] = Text(s);
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY)) {
      // Only the first of comma-separated categories is kept, e.g. "Work, Travel" gives Work; it
      // goes to FCategory for Fill, not into values.
      const QString caption = Text(icalproperty_get_categories(p)).section(QLatin1Char(','), 0, 0).trimmed();
      if (!caption.isEmpty()) FCategory = caption;
    }
    if (task) {
      if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY))
        values[QStringLiteral("Complete")] = icalproperty_get_status(p) == ICAL_STATUS_COMPLETED;
      if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY))
        values[QStringLiteral("PercentComplete")] = std::clamp(icalproperty_get_percentcomplete(p), 0, 100);
    }
    // The first alarm with a lead before a start (or due) time.
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
      icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
      if (!p) continue;
      const icaltriggertype trig = icalproperty_get_trigger(p);
      if (!icaltime_is_null_time(trig.time)) continue;  // absolute: no lead the planner keeps
      // A trigger of -PT15M gives -900 seconds and a lead of 15 minutes; a trigger of zero gives a
      // lead of 0 and is taken.
      const int seconds = icaldurationtype_as_int(trig.duration);
      if (seconds > 0) continue;  // after the start
      values[QStringLiteral("ReminderLeadIndex")] = NearestLead(-seconds / 60);
      values[QStringLiteral("Reminder")] = true;
      break;
    }
  }

  // The duration list entry nearest to `minutes`.
  static int NearestLead(int minutes) {
    // Starts from index 0 and needs a strictly closer entry to move, so a tie keeps the lower
    // index.
    int best = 0;
    for (int i = 1; i < DurationCount; ++i) {
      if (std::abs(DurationMinutes(i) - minutes) < std::abs(DurationMinutes(best) - minutes)) best = i;
    }
    return best;
  }

  // Dates and times of an appointment [start, end) or a task.
  bool ReadTimes(icalcomponent* c, bool task, QVariantMap& values, TWhen& start, int& spanMinutes,
                 QString& why) {
    const std::optional<TWhen> s = PropTime(c, ICAL_DTSTART_PROPERTY);
    if (task) {
      const std::optional<TWhen> due = PropTime(c, ICAL_DUE_PROPERTY);
      if (!s && !due) {
        // Date properties that are present but unreadable are an error; with none present the task
        // is kept without dates at day 0.
        if (icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY) ||
            icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) {
          why = QStringLiteral("its dates are not valid");
          return false;
        }
        start = TWhen{};
        spanMinutes = 0;
        return true;  // a task without dates
      }
      // A series repeats its DTSTART (RFC 5545), so a repeating task's
      // dates are those; a single task is kept by its due date.
      const bool repeats = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
                           icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
      // Repeating with both dates: DTSTART; single with both: DUE; with only one, that one (both
      // missing returned above).
      start = due && !(repeats && s) ? *due : *s;
      values[QStringLiteral("DueDate")] = static_cast<double>(start.Day);
      // A start after the due date is not kept: StartDate is written as 0.
      values[QStringLiteral("StartDate")] = s && s->Day <= start.Day ? static_cast<double>(s->Day) : 0.0;
      spanMinutes = 0;
      return true;
    }
    if (!s) {
      why = QStringLiteral("its start is missing or not a valid date");
      return false;
    }
    start = *s;
    // Counted in minutes from day zero in 64 bits, e.g. day 45000 at 10:00 is 64,800,600.
    const std::int64_t startAt = std::int64_t(s->Day) * 1440 + s->Minute;
    // Without DTEND or DURATION an all-day start lasts one day and a timed start has no length.
    std::int64_t endAt = startAt + (s->IsDate ? 1440 : 0);
    if (const std::optional<TWhen> e = PropTime(c, ICAL_DTEND_PROPERTY)) {
      endAt = std::int64_t(e->Day) * 1440 + e->Minute;
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
      // Seconds are truncated to whole minutes, so PT90S adds one minute.
      endAt = startAt + icaldurationtype_as_int(icalproperty_get_duration(d)) / 60;
    }
    // An end before the start (or absurdly far) is taken as no span.
    if (endAt < startAt || endAt - startAt > std::int64_t(3660) * 1440) endAt = startAt + (s->IsDate ? 1440 : 0);
    spanMinutes = static_cast<int>(endAt - startAt);
    PutSpan(values, s->Day, s->Minute, spanMinutes, s->IsDate);
    return true;
  }

  static void PutSpan(QVariantMap& values, TqkDay day, int minute, int span, bool allDay) {
    // E.g. day 100 at minute 1380 (23:00) with a span of 120 gives endAt 145500: EndDate 101 and
    // EndTime minute 60, i.e. 01:00.
    const std::int64_t endAt = std::int64_t(day) * 1440 + minute + span;
    values[QStringLiteral("StartDate")] = static_cast<double>(day);
    // TimeText takes the time as a fraction of a day.
    values[QStringLiteral("StartTime")] = TimeText(minute / 1440.0);
    values[QStringLiteral("EndDate")] = static_cast<double>(endAt / 1440);
    values[QStringLiteral("EndTime")] = TimeText((endAt % 1440) / 1440.0);
    values[QStringLiteral("AllDay")] = allDay;
  }

  void Fill(TqkCustomEvent& event, TqkCustomEvents& events, const QVariantMap& values) {
    TqkTrackingPause pause(&event);
    // Dates first, so that the setters that look at them see the event's own.
    for (const char* name : {"StartDate", "StartTime", "EndDate", "EndTime", "DueDate", "AllDay"}) {
      const QString key = QString::fromLatin1(name);
      if (values.contains(key)) event.SetPropValue(key, values.value(key));
    }
    // An appointment whose start still reads 0 after the date loop gets its StartDate written a
    // second time.
    if (!event.IsTask() && values.contains(QStringLiteral("StartDate")) && event.StartDate() == 0)
      event.SetPropValue(QStringLiteral("StartDate"), values.value(QStringLiteral("StartDate")));
    for (const char* name : {"Subject", "Location", "Notes", "Complete", "PercentComplete", "ReminderLeadIndex", "Reminder"}) {
      const QString key = QString::fromLatin1(name);
      if (values.contains(key)) event.SetPropValue(key, values.value(key));
    }
    if (!FCategory.isEmpty()) {
      // The caption is matched without case and the last match wins; an unknown caption is
      // appended as a new category. Without a category list the category is dropped.
      if (TqkCategoryList* list = events.CategoryList()) {
        TqkCategories& cats = list->Categories();
        int index = -1;
        for (int i = 0; i < cats.Count(); ++i) {
          if (cats.Category(i)->Caption.compare(FCategory, Qt::CaseInsensitive) == 0) index = i;
        }
        if (index < 0) {
          cats.Add()->Caption = FCategory;
          index = cats.Count() - 1;
        }
        event.SetPropValue(QStringLiteral("CategoryIndex"), index);
      }
    }
  }

  // Used in Summary lines: a quoted subject, or "(no subject)".
  static QString NameOf(const QVariantMap& values) {
    const QString s = values.value(QStringLiteral("Subject")).toString();
    return s.isEmpty() ? QStringLiteral("(no subject)") : QStringLiteral("\"%1\"").arg(s);
  }

  // --- recurrence ---

  // The local days of a rule started at `dtstart` (in `zone`), in the
  // window [first, last], at most `cap` of them; `more` tells whether the
  // rule goes on after the last day taken.
  TqkDateList RuleDays(const icalrecurrencetype& rule, icaltimetype dtstart, icaltimezone* zone,
                       TqkDay windowEnd, int cap, bool& more, bool& mixedTimes, int startMinute) {
    // Stops at the first null instance, at an instance ToLocal refuses, or when the steps run out;
    // every instance fetched spends one step of the file's budget.
    TqkDateList days;
    more = false;
    mixedTimes = false;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    if (!it) return days;
    // With the file's budget spent the loop below runs zero times: no days, and more reports that
    // the rule went on.
    if (FStepsLeft <= 0) more = true;
    const int steps = std::min(MaxRuleSteps, FStepsLeft);
    for (int step = 0; step < steps; ++step) {
      --FStepsLeft;
      const icaltimetype t = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(t)) break;
      const std::optional<TWhen> w = ToLocal(t, zone);
      if (!w) break;
      // Past the window or the cap, an instance on a day already taken (another time of a
      // sub-daily rule) is skipped and the walk goes on; a new day ends it with more set.
      if (w->Day > windowEnd || days.Count() >= cap) {
        more = !days.Contains(w->Day);
        if (more) break;
        continue;
      }
      // A timed instance away from the start's minute, e.g. the 11:00 of an hourly rule begun at
      // 10:00, cannot be held by a per-day pattern.
      if (!w->IsDate && w->Minute != startMinute) mixedTimes = true;
      days.Add(w->Day);
      // If the last allowed step still gave a day, more is set, since further instances were not
      // looked at.
      if (step == steps - 1) more = true;
    }
    icalrecur_iterator_free(it);
    return days;
  }

  // Builds the pattern of a series and says how it was kept.
  bool Pattern(icalcomponent* c, const TWhen& start, int spanMinutes, bool dateOnly, const QString& name,
               TqkRecurrencePattern& p) {
    // A task without DTSTART takes its rule's start and zone from DUE.
    icalproperty* dtprop = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!dtprop && icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY))
      dtprop = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    icaltimezone* zone = dtprop ? ZoneOf(dtprop) : nullptr;
    icalvalue* dtvalue = dtprop ? icalproperty_get_value(dtprop) : nullptr;
    // The raw value is handed to libical's iterator in its own zone; its instances are converted
    // by RuleDays.
    const icaltimetype dtstart = dtvalue ? icalvalue_get_datetime(dtvalue) : icaltime_null_time();
    icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    icalproperty* rdate = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
    // E.g. start minute 1380 with a span of 120 gives 1500: endMinute 60 and endDayOffset 1.
    const int endMinute = static_cast<int>((std::int64_t(start.Minute) + spanMinutes) % 1440);
    const TqkDay endDayOffset = static_cast<TqkDay>((std::int64_t(start.Minute) + spanMinutes) / 1440);
    // The window reaches MaxYears times 366 days past the start, but never past LastCalendarDay.
    const TqkDay windowEnd = static_cast<TqkDay>(std::min<std::int64_t>(
        LastCalendarDay, std::int64_t(start.Day) + std::int64_t(FOptions.MaxYears) * 366));

    p = TqkRecurrencePattern{};
    p.StartDate = DayPlusMinutes(start.Day, start.Minute);
    TqkDateList custom;
    // The start day is always the first custom date, whatever the rule yields.
    custom.Add(start.Day);
    bool cut = false;
    if (rrule) {
      icalrecurrencetype rule = icalproperty_get_rrule(rrule);
      if (rule.freq == ICAL_NO_RECURRENCE) {
        FResult.Summary << QStringLiteral("%1: the repeat rule could not be read; kept as a single event.").arg(name);
        return false;
      }
      bool more = false, mixed = false;
      const TqkDateList theirs =
          RuleDays(rule, dtstart, zone, windowEnd, std::max(1, FOptions.MaxDates), more, mixed, start.Minute);
      // The planner's own pattern, when one fits and gives libical's dates.
      char* ruleText = icalrecurrencetype_as_string_r(&rule);
      const std::string ruleString = ruleText ? ruleText : "";
      free(ruleText);
      TqkPatternTerms terms;
      TStartOfWeek weekStart = swMon;
      // The planner's own pattern is tried only without RDATE, with every instance at the start's
      // minute, and when RRuleTerms can translate the rule.
      if (!rdate && !mixed && RRuleTerms(ruleString, start.Day, terms, weekStart)) {
        TqkRecurrencePattern q = p;
        q.StartOfWeek = weekStart;
        q.SetTerms(terms);
        bool endOk = true;
        // The end is set before the count, which is held to at most MaxRecurrenceDates.
        if (rule.count > 0) {
          q.EndDate = DayPlusMinutes(start.Day + endDayOffset, endMinute);
          q.SetEndByCount(std::min(rule.count, MaxRecurrenceDates));
        } else if (!icaltime_is_null_time(rule.until)) {
          // A UTC UNTIL is converted through the UTC branch of ToLocal; any other takes the
          // start's zone. An UNTIL before the start is moved to the start day.
          const std::optional<TWhen> until = ToLocal(rule.until, icaltime_is_utc(rule.until) ? nullptr : zone);
          if (!until) endOk = false;
          else q.SetEndByDate(DayPlusMinutes(std::max(until->Day, start.Day), endMinute));
        } else {
          // A rule with neither COUNT nor UNTIL runs to the last calendar day.
          q.SetEndByDate(DayPlusMinutes(LastCalendarDay, endMinute));
        }
        // Compared over the days libical gave: the window, or up to the
        // last day taken when the rule goes on.
        const TqkDay compareTo = more && !theirs.IsEmpty() ? theirs.At(theirs.Count() - 1) : windowEnd;
        // Accepted only when the pattern expands to exactly libical's days; any difference falls
        // through to custom dates.
        if (endOk && q.IsValid() && !theirs.IsEmpty() && q.ExpandRange(start.Day, compareTo) == theirs) {
          p = q;
          FResult.Summary << QStringLiteral("%1: kept as %2.").arg(name, QString::fromStdString(PatternKindWords(terms.Kind)));
          if (rule.count > MaxRecurrenceDates)
            FResult.Summary << QStringLiteral("%1: the repeat count %2 was cut to %3.").arg(name).arg(rule.count).arg(MaxRecurrenceDates);
          return true;
        }
      }
      // libical's days follow the start day; cut tells whether the rule went on past them.
      for (TqkDay d : theirs) custom.Add(d);
      cut = more;
    }
    // Every RDATE property is walked until the date count reaches MaxDates.
    for (icalproperty* r = rdate; r; r = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
      if (custom.Count() >= FOptions.MaxDates) {
        cut = true;
        break;
      }
      const icaldatetimeperiodtype v = icalproperty_get_rdate(r);
      // A PERIOD value contributes its start.
      const icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
      if (const std::optional<TWhen> w = ToLocal(t, ZoneOf(r))) custom.Add(w->Day);
    }
    // The first MaxDates of them.
    while (custom.Count() > std::max(1, FOptions.MaxDates)) {
      custom.RemoveAt(custom.Count() - 1);
      cut = true;
    }
    TqkPatternTerms terms;
    terms.Kind = pkCustom;
    terms.Dates = custom;
    p.SetTerms(terms);
    // The series ends on its last date plus the event's span.
    p.SetEndByDate(DayPlusMinutes(custom.At(custom.Count() - 1) + endDayOffset, endMinute));
    QString line = QStringLiteral("%1: kept as %2 custom dates").arg(name).arg(custom.Count());
    if (cut)
      line += QStringLiteral(" (the rule repeats beyond; only dates up to %1 were taken)")
                  .arg(IsoDate(custom.At(custom.Count() - 1)));
    FResult.Summary << line + QLatin1Char('.');
    (void)dateOnly;
    return true;
  }

  // Each EXDATE property is read with its own TZID; values ToLocal refuses are dropped.
  void ExceptDates(icalcomponent* c, TqkDateList& except) {
    for (icalproperty* x = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); x;
         x = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
      if (const std::optional<TWhen> w = ToLocal(icalproperty_get_exdate(x), ZoneOf(x))) except.Add(w->Day);
    }
  }

  // --- components ---

  TqkRecurrence* Master(TqkCustomEvents& events, icalcomponent* c, bool task) {
    QVariantMap values;
    // Cleared for each component, since ReadValues sets it only when a category is present and
    // Fill reads it.
    FCategory.clear();
    ReadValues(c, task, values);
    const QString name = NameOf(values);
    TWhen start;
    int span = 0;
    QString why;
    if (!ReadTimes(c, task, values, start, span, why)) {
      FResult.Summary << QStringLiteral("Skipped %1 %2: %3.").arg(task ? QStringLiteral("task") : QStringLiteral("event"), name, why);
      return nullptr;
    }
    // A dateless task at day 0 never becomes a series.
    const bool repeats = start.Day != 0 && (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
                                            icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY));
    TqkRecurrencePattern pattern;
    if (repeats && Pattern(c, start, span, start.IsDate || task, name, pattern)) {
      TqkRecurrences* recs = events.Recurrences();
      // Without a recurrence collection nothing is added or counted; the overrides then become
      // single events.
      if (!recs) return nullptr;
      ExceptDates(c, pattern.ExceptDates);
      TqkRecurrence* rec = recs->AddRecurrence(nullptr, pattern.Rule);
      TqkCustomEvent* tmpl = rec->TemplateEvent();
      Fill(*tmpl, events, values);
      rec->EventID = tmpl->EventID();
      rec->Pattern = pattern;
      rec->IsAppointment = !task;
      (task ? FResult.Tasks : FResult.Appointments) += 1;
      return rec;
    }
    // Reached for a component that does not repeat or whose rule could not be read.
    TqkCustomEvent* e = events.Add();
    Fill(*e, events, values);
    (task ? FResult.Tasks : FResult.Appointments) += 1;
    return nullptr;
  }

  // A RECURRENCE-ID component: a stored exception of `rec`, or (without a
  // series) an event of its own.
  void Override(TqkCustomEvents& events, TqkRecurrence* rec, icalcomponent* c, bool task) {
    QVariantMap values;
    FCategory.clear();
    ReadValues(c, task, values);
    const QString name = NameOf(values);
    icalproperty* ridProp = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    std::optional<TWhen> original;
    // A RECURRENCE-ID is converted with its own TZID, like any other time.
    if (ridProp) original = ToLocal(icalproperty_get_recurrenceid(ridProp), ZoneOf(ridProp));
    icalproperty* status = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    const bool cancelled = status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
    // With a series, an unreadable RECURRENCE-ID skips the component entirely, so the series keeps
    // that occurrence unchanged.
    if (rec && ridProp && !original) {
      FResult.Summary << QStringLiteral("Skipped a changed occurrence of %1: its RECURRENCE-ID is not a valid date.").arg(name);
      return;
    }
    // The original day is excepted from the series; a cancelled occurrence stops here, leaving
    // only the deletion.
    if (rec && original) {
      rec->ExceptDates().Add(original->Day);
      if (cancelled) return;
    }
    TWhen start;
    int span = 0;
    QString why;
    if (!ReadTimes(c, task, values, start, span, why)) {
      FResult.Summary << QStringLiteral("Skipped %1 %2: %3.").arg(task ? QStringLiteral("task") : QStringLiteral("event"), name, why);
      return;
    }
    TqkCustomEvent* e = events.Add();
    Fill(*e, events, values);
    // Without a series the component counts as an appointment or task of its own; the note is
    // added only when it carried a RECURRENCE-ID.
    if (!rec) {
      (task ? FResult.Tasks : FResult.Appointments) += 1;
      if (ridProp)
        FResult.Summary << QStringLiteral("%1: a changed occurrence without its series; kept as a single %2.")
                               .arg(name, task ? QStringLiteral("task") : QStringLiteral("event"));
      return;
    }
    // The names of the values in which the exception differs from the
    // series (at least one: an empty list would make it a plain occurrence).
    const TqkCustomEvent* m = rec->TemplateEvent();
    QString fields;
    for (const char* n : {"Subject", "Location", "Notes", "Reminder", "ReminderLeadIndex", "CategoryIndex"}) {
      const QString key = QString::fromLatin1(n);
      if (e->PropValue(key) != m->PropValue(key)) fields += QLatin1Char(' ') + key;
    }
    if (task) {
      // A missing or unreadable original date, or a moved day, marks the date as changed.
      if (!original || DayOf(e->DueDate()) != original->Day) fields += QStringLiteral(" DueDate");
    } else {
      if (!original || DayOf(e->StartDate()) != original->Day) fields += QStringLiteral(" StartDate");
      if (MinuteOfDay(e->StartDateTime()) != MinuteOfDay(m->StartDateTime())) fields += QStringLiteral(" StartTime");
      if (e->DurationMinutes() != m->DurationMinutes()) fields += QStringLiteral(" EndDate EndTime");
    }
    // A changed occurrence with no difference is marked by its date so it stays an exception.
    if (fields.isEmpty()) fields = task ? QStringLiteral(" DueDate") : QStringLiteral(" StartDate");
    {
      TqkTrackingPause pause(e);
      // Ties the stored exception to its series through the series' RecurrenceID.
      e->SetRecurrenceID(rec->RecurrenceID);
      e->SetExceptionFields(fields);
    }
    // Exceptions are counted apart from appointments and tasks.
    FResult.Exceptions += 1;
  }

  // Points into the tree that ImportIcal's root owns; valid only while that root lives.
  icalcomponent* FCalendar;
  TqkIcalImportOptions FOptions;
  TqkIcalImportResult& FResult;
  QString FCategory;      // of the component being read
  int& FStepsLeft;  // rule steps left for the whole file
  QString FUnknownZone;   // a TZID found nowhere (its times are taken as floating)
public:
  QString UnknownZone() const { return FUnknownZone; }
};

}  // namespace

// Returns with Error set and nothing imported when the structure check, the parse, or the search
// for a calendar fails; otherwise the events have been added to the given collections and Ok is
// set.
TqkIcalImportResult ImportIcal(const QByteArray& text, TqkCustomEvents* appointments, TqkCustomEvents* tasks,
                               const TqkIcalImportOptions& options) {
  TqkIcalImportResult result;
  result.Error = CheckStructure(text);
  if (!result.Error.isEmpty()) return result;
  // Asks libical to record errors rather than abort on them; the setting is global to libical.
  icalerror_set_errors_are_fatal(0);
  // The root owns the whole parsed tree; every calendar pointer below points into it and is used
  // only before return.
  ical::TComponentPtr root(icalparser_parse_string(text.constData()));
  if (!root) {
    result.Error = QStringLiteral("The file could not be read as iCalendar.");
    return result;
  }
  std::vector<icalcomponent*> calendars;
  // The parse result is either a single VCALENDAR or a wrapper holding several.
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
      calendars.push_back(c);
  }
  if (calendars.empty()) {
    result.Error = QStringLiteral("The file holds no calendar.");
    return result;
  }
  QString unknownZone;
  int stepsLeft = MaxFileRuleSteps;
  for (icalcomponent* cal : calendars) {
    TImporter importer(cal, options, result, stepsLeft);
    importer.Run(appointments, tasks);
    // The last calendar naming an unknown zone decides which name is reported.
    if (!importer.UnknownZone().isEmpty()) unknownZone = importer.UnknownZone();
  }
  if (!unknownZone.isEmpty())
    result.Summary << QStringLiteral("The time zone \"%1\" is not known; its times were taken as local times.").arg(unknownZone);
  // E.g. 1 gives "1 task", 3 gives "3 tasks".
  auto count = [](int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
  };
  QString head = QStringLiteral("Imported %1 and %2")
                     .arg(count(result.Appointments, "appointment", "appointments"), count(result.Tasks, "task", "tasks"));
  if (result.Exceptions > 0)
    head += QStringLiteral(" (%1)").arg(count(result.Exceptions, "changed occurrence", "changed occurrences"));
  // The heading goes first, e.g. "Imported 2 appointments and 1 task (1 changed occurrence)."
  result.Summary.prepend(head + QLatin1Char('.'));
  result.Ok = true;
  return result;
}

}  // namespace cal
