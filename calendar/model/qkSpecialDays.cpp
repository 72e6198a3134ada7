/*
 * Implements special days, their owning list and the component that stores them as named groups in
 * an INI file. SaveGroup turns the days into one object text (ObjectText) and writes it as the
 * multi-line value of the group's section, also setting the active group. LoadGroup cuts that
 * value back out of the section, parses it with ReadObjectText into a scratch component and copies
 * the days into the live list with Assign. The quoting helpers keep every stored string on one
 * line, so the first unindented "end" always closes the value. Day, Month and Year must be set in
 * that order, because Month is checked against both.
 */
#include "calendar/model/qkSpecialDays.h"

#include <QDir>
#include <algorithm>

#include "calendar/model/qkClock.h"
#include "calendar/model/qkIniFile.h"
#include "calendar/model/qkPrompt.h"

namespace cal {

namespace {

// Also a reserved name: GroupNameError refuses it and RefillGroups drops it from the group list,
// both ignoring case.
const QString ActiveSection = QStringLiteral("Active");
const QString ActiveKey = QStringLiteral("Value");
const QString ObjectKey = QStringLiteral("SpecialDaysObject");
const QString DefaultGroup = QStringLiteral("Default Group");
const QString ObjectHeader = QStringLiteral("object SpecialDays: TqkSpecialDays");
const QString EndLine = QStringLiteral("end");

// A leap year, for the month rule of every-year days.
constexpr int AnyLeapYear = 2000;

// --- object text values -----------------------------------------------------

QString QuoteString(const QString& s) {
  // Printable runs in quotes, control characters as #code between them.
  QString out;
  // Trace: "It's a\r\nb" becomes 'It''s a'#13#10'b'; a quote is doubled inside a run, and each
  // control character ends the run and is written as #code.
  bool inQuotes = false;
  for (const QChar c : s) {
    // Characters below 0x20 and DEL are kept out of the quotes, so the written value never holds a
    // raw line break that would split the INI value.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      if (inQuotes) {
        out += QLatin1Char('\'');
        inQuotes = false;
      }
      out += QLatin1Char('#') + QString::number(c.unicode());
    } else {
      if (!inQuotes) {
        out += QLatin1Char('\'');
        inQuotes = true;
      }
      if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
      out += c;
    }
  }
  if (inQuotes) out += QLatin1Char('\'');
  // An empty string gives no run at all, so '' is written explicitly; UnquoteString accepts only
  // text with at least one run.
  if (out.isEmpty()) out = QStringLiteral("''");
  return out;
}

// Reads a string written by QuoteString; false for anything else.
bool UnquoteString(const QString& text, QString& result) {
  // Concatenates quoted runs and #code pieces in order; `result` is written only on success, so
  // callers keep their earlier value when the text is refused.
  QString out;
  int i = 0;
  const int n = text.size();
  bool any = false;
  while (i < n) {
    if (text[i] == QLatin1Char('\'')) {
      ++i;
      for (;;) {
        // The text ended inside a quoted run.
        if (i >= n) return false;
        if (text[i] == QLatin1Char('\'')) {
          // Two quotes in a row inside a run stand for one quote character and do not end the run.
          if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += text[i++];
      }
      any = true;
    } else if (text[i] == QLatin1Char('#')) {
      int j = i + 1;
      while (j < n && text[j].isDigit()) ++j;
      bool ok = false;
      // A '#' followed by no digits gives an empty number, which toUInt refuses; codes above
      // 0xFFFF do not fit one QChar.
      const uint code = text.mid(i + 1, j - i - 1).toUInt(&ok);
      if (!ok || code > 0xFFFF) return false;
      out += QChar(static_cast<char16_t>(code));
      i = j;
      any = true;
    } else {
      return false;
    }
  }
  // An empty text is refused, while "''" reads back as an empty string.
  if (!any) return false;
  result = out;
  return true;
}

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Case is ignored ("true" and "TRUE" both read); an unreadable value leaves `result` unchanged.
bool ReadBool(const QString& text, bool& result) {
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    result = true;
    return true;
  }
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    result = false;
    return true;
  }
  return false;
}

// Example: fsBold | fsItalic gives "[fsBold, fsItalic]"; no style gives "[]".
QString StyleText(TFontStyles style) {
  QStringList names;
  if (style & fsBold) names << QStringLiteral("fsBold");
  if (style & fsItalic) names << QStringLiteral("fsItalic");
  if (style & fsUnderline) names << QStringLiteral("fsUnderline");
  if (style & fsStrikeOut) names << QStringLiteral("fsStrikeOut");
  return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// "[]" yields one empty part, which is skipped, so it reads as no style; a single unknown name
// rejects the whole value and leaves `result` unchanged.
bool ReadStyle(const QString& text, TFontStyles& result) {
  if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']'))) return false;
  TFontStyles style = 0;
  for (const QString& part : text.mid(1, text.size() - 2).split(QLatin1Char(','))) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    if (name == QLatin1String("fsBold")) style |= fsBold;
    else if (name == QLatin1String("fsItalic")) style |= fsItalic;
    else if (name == QLatin1String("fsUnderline")) style |= fsUnderline;
    else if (name == QLatin1String("fsStrikeOut")) style |= fsStrikeOut;
    else return false;
  }
  result = style;
  return true;
}

// One "Name = value" line of the object text.
bool SplitProperty(const QString& line, QString& name, QString& value) {
  // Splits at the first '=', so a value may itself contain '=' (a quoted name such as 'leap day =
  // [x]'); a line that starts with '=' or has none is refused.
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  name = line.left(eq).trimmed();
  value = line.mid(eq + 1).trimmed();
  return !name.isEmpty();
}

// Sets one property of a special day from its text; unknown names and
// unreadable values are skipped.
void ReadDayProperty(TSpecialDay& day, const QString& name, const QString& value) {
  // The setters refuse out-of-range values silently, so a bad number leaves the day's earlier
  // value. Month is checked against the Day and Year read before it, which is why ObjectText
  // writes them in the order Year, Day, Month.
  bool ok = false;
  if (name == QLatin1String("Year")) {
    const int v = value.toInt(&ok);
    if (ok) day.SetYear(v);
  } else if (name == QLatin1String("Day")) {
    const int v = value.toInt(&ok);
    if (ok) day.SetDay(v);
  } else if (name == QLatin1String("Month")) {
    const int v = value.toInt(&ok);
    if (ok) day.SetMonth(v);
  } else if (name == QLatin1String("Color")) {
    const int v = value.toInt(&ok);
    // SetColor calls Changed on the owning list when the value differs from the current one.
    if (ok) day.SetColor(v);
  } else if (name == QLatin1String("Font.Name")) {
    QString s;
    if (UnquoteString(value, s)) day.Font().SetName(s);
  } else if (name == QLatin1String("Font.Size")) {
    const int v = value.toInt(&ok);
    if (ok) day.Font().SetSize(v);
  } else if (name == QLatin1String("Font.Color")) {
    const int v = value.toInt(&ok);
    if (ok) day.Font().SetColor(v);
  } else if (name == QLatin1String("Font.Style")) {
    TFontStyles style;
    if (ReadStyle(value, style)) day.Font().SetStyle(style);
  } else if (name == QLatin1String("SpecialDateName")) {
    QString s;
    if (UnquoteString(value, s)) day.SpecialDateName = s;
  } else if (name == QLatin1String("FixedDay")) {
    // A value other than True or False (any case) leaves the field's default.
    ReadBool(value, day.FixedDay);
  } else if (name == QLatin1String("IsHoliday")) {
    ReadBool(value, day.IsHoliday);
  } else if (name == QLatin1String("Enabled")) {
    ReadBool(value, day.Enabled);
  }
}

}  // namespace

// --- TSpecialDay -------------------------------------------------------------

TSpecialDay::TSpecialDay(TSpecialDays* owner) : FOwner(owner) {
  // The year stays 0, so a new day repeats every year on today's day and month; the owner must not
  // be null because its clock is read here.
  int y, m, d;
  base::DecodeDate(owner->Clock().Today(), y, m, d);
  FDay = d;
  FMonth = m;
}

bool TSpecialDay::SetDay(int value) {
  // Only the range is checked; whether the day fits the month is checked when Month is set.
  if (value < 1 || value > 31) return false;
  FDay = value;
  return true;
}

bool TSpecialDay::SetMonth(int value) {
  if (value < 1 || value > 12) return false;
  // Example: Day 29 with Month 2 is accepted for Year 0 (checked against 2000) and for 2028, but
  // refused for 2027, whose February has 28 days; the current year plays no part.
  const int year = FYear != 0 ? FYear : AnyLeapYear;
  if (base::DaysInMonth(year, value) < FDay) return false;
  FMonth = value;
  return true;
}

bool TSpecialDay::SetYear(int value) {
  // 0 is accepted and means every year.
  if (value < 0 || value > 9999) return false;
  FYear = value;
  return true;
}

void TSpecialDay::SetColor(TColor value) {
  // Setting the same colour again does not notify, so repeated equal sets cause no repaint.
  if (value == FColor) return;
  FColor = value;
  FOwner->Changed();
}

bool TSpecialDay::Matches(base::TDateTime date) const {
  int y, m, d;
  base::DecodeDate(date, y, m, d);
  // Only the decoded year, month and day are compared, so a time part such as +0.75 still matches.
  return FDay == d && FMonth == m && (FYear == 0 || FYear == y);
}

// --- TSpecialDays ------------------------------------------------------------

TSpecialDays::TSpecialDays(const TqkClock* clock)
    : FClock(clock ? clock : &TqkSystemClock::Instance()) {}

TSpecialDay* TSpecialDays::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Days are held through unique_ptr, so a returned pointer stays valid while other days are
  // added; Delete and Clear destroy the days.
  return FItems[static_cast<size_t>(index)].get();
}

TSpecialDay* TSpecialDays::Add() {
  FItems.push_back(std::make_unique<TSpecialDay>(this));
  return FItems.back().get();
}

void TSpecialDays::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
}

void TSpecialDays::Clear() { FItems.clear(); }

TSpecialDay* TSpecialDays::FindByDate(base::TDateTime date) const {
  for (const auto& day : FItems) {
    // A linear search in insertion order; when several days match, the first one added wins.
    if (day->Matches(date)) return day.get();
  }
  return nullptr;
}

void TSpecialDays::Assign(const TSpecialDays& source) {
  // Without this guard, Clear would destroy the source's days before they are copied.
  if (&source == this) return;
  Clear();
  for (const auto& from : source.FItems) {
    TSpecialDay* to = Add();
    // Year is set before Day and Month so SetMonth checks the copied day against the copied year.
    // A non-zero colour also fires Changed through SetColor.
    to->SetYear(from->Year());
    to->SetColor(from->Color());
    to->SetDay(from->Day());
    to->SetMonth(from->Month());
    to->SpecialDateName = from->SpecialDateName;
    to->IsHoliday = from->IsHoliday;
    to->FixedDay = from->FixedDay;
    to->Font() = from->Font();
    to->Enabled = from->Enabled;
  }
  // Fires once even when the source is empty, so a cleared list still repaints.
  Changed();
}

// --- TqkSpecialDays ----------------------------------------------------------

TqkSpecialDays::TqkSpecialDays(const QString& programFolder, TqkPrompt* prompt,
                               const TqkClock* clock)
    : FPrompt(prompt), FClock(clock), FSpecialDays(clock),
      FFileName(QDir(programFolder).filePath(QStringLiteral("SpecialDays.spd"))) {}

void TqkSpecialDays::SetAutoLoad(bool value) {
  FAutoLoad = value;
  // Before Loaded only the flag is stored; afterwards turning AutoLoad on loads the file's active
  // group at once, and LoadGroup's result is not used.
  if (value && FLoaded) LoadGroup();
}

void TqkSpecialDays::Loaded() {
  FLoaded = true;
  if (FAutoLoad) LoadGroup();
}

QString TqkSpecialDays::GroupNameError(const QString& name) {
  // Comparing the trimmed name with the name catches a blank at either end, e.g. " lead" or "trail
  // "; "US Holidays 2026" passes every check.
  bool bad = name.trimmed().isEmpty() || name.trimmed() != name ||
             name.startsWith(QLatin1Char(';')) || name.startsWith(QLatin1Char('#')) ||
             name.compare(ActiveSection, Qt::CaseInsensitive) == 0;
  for (const QChar c : name) {
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') ||
        c.unicode() < 0x20 || c.unicode() == 0x7F)
      bad = true;
  }
  if (!bad) return QString();
  QString shown = name;
  // Line breaks are replaced only in the message, so the shown name stays on one line; the name
  // itself is not changed.
  shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QStringLiteral(
             "\"%1\" cannot be used as a special-day group name. A group name must not be "
             "empty, must not be \"Active\", must not begin or end with a blank and must not "
             "contain [, ], = or line breaks.")
      .arg(shown);
}

bool TqkSpecialDays::CheckGroupName(const QString& name) {
  const QString error = GroupNameError(name);
  if (error.isEmpty()) return true;
  // With no prompt the refusal is silent and only the false result reports it.
  if (FPrompt) FPrompt->Error(error);
  return false;
}

void TqkSpecialDays::RefillGroups(const QStringList& sectionNames) {
  FGroups.clear();
  for (const QString& name : sectionNames) {
    // Drops the Active section and sorts ignoring case, so sections "Other" and "Holidays" give
    // the list {"Holidays", "Other"}.
    if (name.compare(ActiveSection, Qt::CaseInsensitive) != 0) FGroups << name;
  }
  std::sort(FGroups.begin(), FGroups.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
}

bool TqkSpecialDays::LoadGroup(const QString& fileName, const QString& group) {
  const QString file = fileName.isEmpty() ? FFileName : fileName;
  TqkIniText ini;
  if (!ini.LoadFromFile(file)) return false;
  QString name = group;
  // A missing Active/Value entry yields an empty name, and the next line then returns true without
  // touching the days, ActiveGroup or the group list.
  if (name.isEmpty()) name = ini.ReadString(ActiveSection, ActiveKey).value_or(QString());
  if (name.isEmpty()) return true;  // no group known: nothing to load
  // A bad name read from the file is refused with a message, just like a bad name passed in.
  if (!CheckGroupName(name)) return false;
  // Set before the object text is read, so ActiveGroup changes even when the read below fails;
  // only the days are kept in that case.
  FActiveGroup = name;

  // The value of SpecialDaysObject: its first line, then the following lines
  // up to and including the first line "end".
  const QStringList lines = ini.SectionLines(name);
  QString text;
  bool found = false;
  // The key is matched ignoring case. The value starts after its '=' and takes the following lines
  // up to and including the first line that is exactly "end"; when no such line exists, every
  // remaining line is taken and ReadObjectText rejects the text.
  for (int i = 0; i < lines.size() && !found; ++i) {
    const int eq = lines[i].indexOf(QLatin1Char('='));
    if (eq < 0 || lines[i].left(eq).trimmed().compare(ObjectKey, Qt::CaseInsensitive) != 0)
      continue;
    found = true;
    QStringList parts{lines[i].mid(eq + 1)};
    for (int j = i + 1; j < lines.size(); ++j) {
      parts << lines[j];
      if (lines[j] == EndLine) break;
    }
    // Rejoined with CRLF; ReadObjectText turns these back into single line breaks.
    text = parts.join(QStringLiteral("\r\n"));
  }
  // The group list is not refilled on this path, so it keeps what it held before, as the
  // MissingGroupClearsTheDays test shows.
  if (!found) {
    FSpecialDays.Clear();
    FSpecialDays.Changed();
    return true;
  }
  RefillGroups(ini.SectionNames());
  // Parsing into a scratch component leaves FSpecialDays untouched when the text is rejected. Only
  // its days are copied below, so the ActiveGroup and AutoLoad stored in the text are not applied
  // here.
  TqkSpecialDays scratch(QString(), nullptr, FClock);
  if (!scratch.ReadObjectText(text)) return false;
  FSpecialDays.Assign(scratch.SpecialDays());
  return true;
}

bool TqkSpecialDays::SaveGroup(const QString& fileName, const QString& group) {
  const QString file = fileName.isEmpty() ? FFileName : fileName;
  QString name = group;
  // Fallback chain: the given group, then ActiveGroup, then "Default Group".
  if (name.isEmpty()) name = FActiveGroup;
  if (name.isEmpty()) name = DefaultGroup;
  if (!CheckGroupName(name)) return false;
  TqkIniText ini;
  // The existing file is read first so that other groups survive the rewrite; if the read fails,
  // nothing is written.
  if (!ini.LoadFromFile(file)) {
    if (FPrompt) FPrompt->Error(QStringLiteral("The special-day file \"%1\" cannot be read.").arg(file));
    return false;
  }
  const QString previousActive = FActiveGroup;
  // Set before ObjectText runs, so the stored text names the new group; it is put back below if
  // writing fails.
  FActiveGroup = name;
  // Erasing the section first removes every old line of the group, including the earlier
  // multi-line value, before the new value is written.
  ini.EraseSection(name);
  ini.WriteString(ActiveSection, ActiveKey, name);
  ini.WriteString(name, ObjectKey, ObjectText());
  if (!ini.SaveToFile(file)) {
    FActiveGroup = previousActive;
    if (FPrompt)
      FPrompt->Error(QStringLiteral("The special-day file \"%1\" cannot be written.").arg(file));
    return false;
  }
  // Refilled from the in-memory INI that was just written, so it already includes a newly created
  // group.
  RefillGroups(ini.SectionNames());
  return true;
}

QString TqkSpecialDays::ObjectText() const {
  QStringList lines;
  lines << ObjectHeader;
  lines << QStringLiteral("  ActiveGroup = ") + QuoteString(FActiveGroup);
  lines << QStringLiteral("  AutoLoad = ") + BoolText(FAutoLoad);
  // An empty list is written as "<>", which ReadObjectText does not treat as an opening list, so
  // no items are expected after it.
  if (FSpecialDays.Count() == 0) {
    lines << QStringLiteral("  SpecialDays = <>");
  } else {
    lines << QStringLiteral("  SpecialDays = <");
    for (int i = 0; i < FSpecialDays.Count(); ++i) {
      const TSpecialDay& d = *FSpecialDays.Item(i);
      const QString p = QStringLiteral("      ");
      // Item lines are indented four and property lines six spaces, so no inner line is exactly
      // "end" and LoadGroup's cut stops only at the closing line.
      lines << QStringLiteral("    item");
      lines << p + QStringLiteral("Year = ") + QString::number(d.Year());
      lines << p + QStringLiteral("Day = ") + QString::number(d.Day());
      lines << p + QStringLiteral("Month = ") + QString::number(d.Month());
      lines << p + QStringLiteral("Color = ") + QString::number(d.Color());
      lines << p + QStringLiteral("Font.Name = ") + QuoteString(d.Font().Name());
      lines << p + QStringLiteral("Font.Size = ") + QString::number(d.Font().Size());
      lines << p + QStringLiteral("Font.Color = ") + QString::number(d.Font().Color());
      lines << p + QStringLiteral("Font.Style = ") + StyleText(d.Font().Style());
      lines << p + QStringLiteral("SpecialDateName = ") + QuoteString(d.SpecialDateName);
      lines << p + QStringLiteral("FixedDay = ") + BoolText(d.FixedDay);
      lines << p + QStringLiteral("IsHoliday = ") + BoolText(d.IsHoliday);
      lines << p + QStringLiteral("Enabled = ") + BoolText(d.Enabled);
      // Only the last item closes with "end>", which also ends the list.
      lines << (i + 1 == FSpecialDays.Count() ? QStringLiteral("    end>") : QStringLiteral("    end"));
    }
  }
  lines << EndLine;
  return lines.join(QStringLiteral("\r\n"));
}

bool TqkSpecialDays::ReadObjectText(const QString& text) {
  QString normalised = text;
  // Turns CRLF into LF so that LoadGroup's joined text and a plain LF text split the same way.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = normalised.split(QLatin1Char('\n'));
  // Only the "object " prefix is checked; the class name after it is not.
  if (lines.isEmpty() || !lines.front().trimmed().startsWith(QLatin1String("object "))) return false;

  // Locals start from the current values, so a property missing from the text keeps its value;
  // nothing is changed until the closing "end" has been seen.
  QString activeGroup = FActiveGroup;
  bool autoLoad = FAutoLoad;
  // New items begin as today's day by this clock until their properties overwrite them.
  TSpecialDays days(FClock);
  bool inList = false;
  bool ended = false;
  TSpecialDay* day = nullptr;
  for (int i = 1; i < lines.size() && !ended; ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    if (inList) {
      if (line == QLatin1String("item")) {
        // Each "item" starts a new day; property lines that come after an item's "end" and before
        // the next "item" are ignored because `day` is null.
        day = days.Add();
      } else if (line == QLatin1String("end") || line == QLatin1String("end>")) {
        day = nullptr;
        // A plain "end" closes only the item, while "end>" also leaves the list.
        if (line.endsWith(QLatin1Char('>'))) inList = false;
      } else if (day) {
        QString name, value;
        if (SplitProperty(line, name, value)) ReadDayProperty(*day, name, value);
      }
      continue;
    }
    // The first unindented-level "end" outside the list ends the object; any lines after it are
    // ignored.
    if (line == QLatin1String("end")) {
      ended = true;
      continue;
    }
    QString name, value;
    if (!SplitProperty(line, name, value)) continue;
    if (name == QLatin1String("ActiveGroup")) {
      // An unreadable value leaves the previous active group.
      UnquoteString(value, activeGroup);
    } else if (name == QLatin1String("AutoLoad")) {
      ReadBool(value, autoLoad);
    } else if (name == QLatin1String("SpecialDays")) {
      // Only "<" opens a list; "<>" and any other value leave inList false.
      inList = value == QLatin1String("<");
    }
  }
  // Without the closing "end", nothing read so far is applied.
  if (!ended) return false;
  FActiveGroup = activeGroup;
  FAutoLoad = autoLoad;
  FSpecialDays.Assign(days);
  return true;
}

}  // namespace cal
