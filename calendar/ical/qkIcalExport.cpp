#include <QTimeZone>
#include <QDateTime>
#include <algorithm>
#include <set>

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

using ical::LocalTime;

// The dates of a series that has no RRULE are written as RDATE; no series
// writes more than this many (a daily pattern with a weekend move may run
// for centuries).
constexpr int MaxExportedDates = 5000;

QByteArray Utf8(const QString& s) { return s.toUtf8(); }

// Where an event lies, in the planner's days and minutes.
struct TSpan {
  TqkDay StartDay = 0;
  int StartMinute = 0;
  TqkDay EndDay = 0;  // all-day: the exclusive end day
  int EndMinute = 0;
  bool AllDay = false;
};

TSpan SpanOf(const TqkCustomEvent& e) {
  TSpan s;
  if (e.IsTask()) {
    s.StartDay = DayOf(e.DueDate());
    s.EndDay = s.StartDay;
    s.AllDay = true;
    return s;
  }
  const base::TDateTime start = e.StartDateTime();
  const base::TDateTime end = std::max(e.EndDateTime(), start);
  s.StartDay = DayOf(start);
  s.StartMinute = MinuteOfDay(start);
  s.EndDay = DayOf(end);
  s.EndMinute = MinuteOfDay(end);
  if (s.EndMinute >= 1440) {
    s.EndDay += 1;
    s.EndMinute = 0;
  }
  s.AllDay = e.AllDay();
  if (s.AllDay) {
    // The end day is exclusive: an end at midnight after the start already is.
    if (!(s.EndMinute == 0 && s.EndDay > s.StartDay)) s.EndDay += 1;
    s.StartMinute = s.EndMinute = 0;
  }
  return s;
}

void AddText(icalcomponent* c, icalproperty* p) { icalcomponent_add_property(c, p); }

// The values that every component of an event carries.
void AddValues(icalcomponent* c, const TqkCustomEvent& e, const TqkCustomEvents& events) {
  if (!e.Subject().isEmpty()) AddText(c, icalproperty_new_summary(Utf8(e.Subject()).constData()));
  if (!e.Location().isEmpty()) AddText(c, icalproperty_new_location(Utf8(e.Location()).constData()));
  if (!e.Notes().isEmpty()) AddText(c, icalproperty_new_description(Utf8(e.Notes()).constData()));
  if (const TqkCategoryList* list = events.CategoryList()) {
    if (const TqkCategory* cat = list->Categories().Category(e.CategoryIndex()); cat && !cat->Caption.isEmpty())
      AddText(c, icalproperty_new_categories(Utf8(cat->Caption).constData()));
  }
  if (e.IsTask()) {
    if (e.Complete()) AddText(c, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    if (e.PercentComplete() > 0) AddText(c, icalproperty_new_percentcomplete(std::clamp(e.PercentComplete(), 0, 100)));
  }
  if (e.Reminder()) {
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    AddText(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    AddText(alarm, icalproperty_new_description(Utf8(e.Subject().isEmpty() ? QStringLiteral("Reminder") : e.Subject()).constData()));
    icaltriggertype trigger = icaltriggertype_from_int(-DurationMinutes(e.ReminderLeadIndex()) * 60);
    AddText(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_component(c, alarm);
  }
}

// DTSTART/DTEND (appointments) or DTSTART/DUE (tasks) of an event placed on
// `day` with the span's times.
void AddTimes(icalcomponent* c, const TqkCustomEvent& e, const TSpan& s, TqkDay day, bool series) {
  if (e.IsTask()) {
    if (day == 0) return;  // a task without a due date
    if (series) {
      AddText(c, icalproperty_new_dtstart(LocalTime(day, 0, true)));
      return;
    }
    const TqkDay start = DayOf(e.StartDate());
    if (start != 0 && start <= day) AddText(c, icalproperty_new_dtstart(LocalTime(start, 0, true)));
    AddText(c, icalproperty_new_due(LocalTime(day, 0, true)));
    return;
  }
  const TqkDay shift = day - s.StartDay;
  AddText(c, icalproperty_new_dtstart(LocalTime(day, s.StartMinute, s.AllDay)));
  AddText(c, icalproperty_new_dtend(LocalTime(s.EndDay + shift, s.EndMinute, s.AllDay)));
}

icalcomponent* NewComponent(const TqkCustomEvent& e, const QString& uid) {
  icalcomponent* c = icalcomponent_new(e.IsTask() ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT);
  AddText(c, icalproperty_new_uid(Utf8(uid).constData()));
  // DTSTAMP must be UTC; the planner keeps only the local creation time,
  // which stands in for it.
  int y, mo, d, h, mi, sec, ms;
  const base::TDateTime created = e.DateCreated() > 1 ? e.DateCreated() : 25569.0;  // else 1970-01-01
  base::DecodeDateTime(created, y, mo, d, h, mi, sec, ms);
  icaltimetype stamp = icaltime_null_time();
  stamp.year = y, stamp.month = mo, stamp.day = d, stamp.hour = h, stamp.minute = mi, stamp.second = sec;
  stamp = icaltime_set_timezone(&stamp, icaltimezone_get_utc_timezone());
  AddText(c, icalproperty_new_dtstamp(stamp));
  return c;
}

class TExporter {
public:
  TqkIcalExportResult Result;
  icalcomponent* Calendar;

  explicit TExporter(icalcomponent* calendar) : Calendar(calendar) {}

  void Collection(const TqkCustomEvents& events) {
    TqkRecurrences* recs = events.Recurrences();
    // Every series once, with its stored exceptions.
    if (recs) {
      for (int i = 0; i < recs->Count(); ++i) Series(events, *recs->Recurrence(i));
    }
    // The events that belong to no series.
    for (int i = 0; i < events.Count(); ++i) {
      const TqkCustomEvent* e = events.Event(i);
      if (!e->RecurrenceID().isEmpty() && recs && recs->FindRecurrence(e->RecurrenceID())) continue;
      const TSpan s = SpanOf(*e);
      icalcomponent* c = NewComponent(*e, e->EventID());
      AddTimes(c, *e, s, s.StartDay, false);
      AddValues(c, *e, events);
      icalcomponent_add_component(Calendar, c);
      Count(*e);
    }
  }

private:
  void Count(const TqkCustomEvent& e) { (e.IsTask() ? Result.Tasks : Result.Appointments) += 1; }

  void Series(const TqkCustomEvents& events, const TqkRecurrence& rec) {
    const TqkCustomEvent* m = rec.TemplateEvent();
    if (!m || (m->StartDate() == 0 && m->DueDate() == 0)) {
      if (const TqkCustomEvent* e = events.FindByID(rec.EventID)) m = e;
    }
    if (!m) return;
    const TqkRecurrencePattern& p = rec.Pattern;
    const TSpan s = SpanOf(*m);
    const bool dateOnly = m->IsTask() || s.AllDay;
    const std::string rule = PatternRRule(p, dateOnly);
    // DTSTART is the first date of the pattern: RFC 5545 counts it as the
    // first instance whether or not the rule gives it.
    TqkDateList dates;
    if (rule.empty()) {
      dates = p.Expand();
    } else {
      // Looked for near the start first (the whole expansion of a long
      // pattern is large); a fifth weekday of February can be decades away.
      TqkDateList first = p.ExpandRange(FirstCalendarDay, DayOf(p.StartDate) + 3 * 366 + 31 * 5);
      if (first.IsEmpty()) first = p.Expand();
      if (!first.IsEmpty()) dates.Add(first.At(0));
    }
    const QString name = m->Subject().isEmpty() ? QStringLiteral("(no subject)") : m->Subject();
    if (dates.IsEmpty()) {
      Result.Notes << QStringLiteral("%1: the series has no dates and was not written.").arg(name);
      return;
    }
    const QString uid = rec.EventID.isEmpty() ? rec.RecurrenceID : rec.EventID;
    icalcomponent* c = NewComponent(*m, uid);
    AddTimes(c, *m, s, dates.At(0), true);
    AddValues(c, *m, events);
    if (!rule.empty()) {
      AddText(c, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str())));
    } else {
      const int n = std::min(dates.Count(), MaxExportedDates);
      if (dates.Count() > MaxExportedDates)
        Result.Notes << QStringLiteral("%1: only the first %2 of %3 dates were written.")
                            .arg(name).arg(MaxExportedDates).arg(dates.Count());
      for (int i = 1; i < n; ++i) {
        icaldatetimeperiodtype rd;
        rd.time = LocalTime(dates.At(i), s.StartMinute, dateOnly);
        rd.period = icalperiodtype_null_period();
        icalproperty* prop = icalproperty_new_rdate(rd);
        if (dateOnly) icalproperty_add_parameter(prop, icalparameter_new_value(ICAL_VALUE_DATE));
        AddText(c, prop);
      }
    }
    for (TqkDay d : rec.ExceptDates()) {
      icalproperty* prop = icalproperty_new_exdate(LocalTime(d, s.StartMinute, dateOnly));
      if (dateOnly) icalproperty_add_parameter(prop, icalparameter_new_value(ICAL_VALUE_DATE));
      AddText(c, prop);
    }
    icalcomponent_add_component(Calendar, c);
    Count(*m);

    // Stored exceptions. The planner does not keep the date an exception
    // replaced; it is one of the exception dates, and the nearest one not
    // yet taken is the best guess (the EXDATE above keeps the occurrences
    // right whichever it is).
    std::set<TqkDay> taken;
    for (int i = 0; i < events.Count(); ++i) {
      const TqkCustomEvent* e = events.Event(i);
      if (e->RecurrenceID() != rec.RecurrenceID || e->ExceptionFields().trimmed().isEmpty()) continue;
      const TSpan es = SpanOf(*e);
      TqkDay original = es.StartDay;
      int best = -1;
      for (TqkDay d : rec.ExceptDates()) {
        if (taken.count(d)) continue;
        const int dist = std::abs(d - es.StartDay);
        if (best < 0 || dist < best) {
          best = dist;
          original = d;
        }
      }
      taken.insert(original);
      icalcomponent* x = NewComponent(*e, uid);
      icalproperty* rid = icalproperty_new_recurrenceid(LocalTime(original, s.StartMinute, dateOnly));
      AddText(x, rid);
      AddTimes(x, *e, es, es.StartDay, false);
      AddValues(x, *e, events);
      icalcomponent_add_component(Calendar, x);
    }
  }
};

}  // namespace

TqkIcalLocalTime SystemLocalTime() {
  return [](std::int64_t utcSeconds) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::systemTimeZone());
    const QDate d = local.date();
    const QTime t = local.time();
    return DayPlusMinutes(base::EncodeDate(d.year(), d.month(), d.day()), t.hour() * 60 + t.minute());
  };
}

TqkIcalExportResult ExportIcal(const TqkCustomEvents* appointments, const TqkCustomEvents* tasks) {
  ical::TComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  AddText(calendar.get(), icalproperty_new_version("2.0"));
  AddText(calendar.get(), icalproperty_new_prodid("-//Quillory//Planner//EN"));
  TExporter exporter(calendar.get());
  if (appointments) exporter.Collection(*appointments);
  if (tasks) exporter.Collection(*tasks);
  char* text = icalcomponent_as_ical_string_r(calendar.get());
  exporter.Result.Text = QByteArray(text);
  free(text);
  return exporter.Result;
}

}  // namespace cal
