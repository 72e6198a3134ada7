// Special days (named dates such as holidays that the month grids colour)
// and the special-day file.
//
// TSpecialDay: Day, Month, Year (0 = every year), Color, Font,
// SpecialDateName, FixedDay (stored only), IsHoliday, Enabled.
// Date rules:
//   Day accepts 1..31.
//   Month accepts 1..12 when that month has at least Day days in the day's
//     own year, or, for an every-year day (Year 0), in a leap year. So a
//     29 February is valid for Year 0 and for every leap year, whatever the
//     current year is; 30 February never. A refused value leaves the month.
//   Year accepts 0 and 1..9999.
// Set Year, then Day, then Month when building a date; TSpecialDays::Assign
// and the file reader do so.
//
// The special-day file (default "SpecialDays.spd" in the program's folder)
// is an INI file:
//   [Active]
//   Value=<name of the active group>
//   [<group>]
//   SpecialDaysObject=object SpecialDays: TqkSpecialDays
//     ... the component's properties and its SpecialDays items ...
//   end
// The value of "SpecialDaysObject" is the component's object text (below)
// and spans the lines up to and including the first line that is exactly
// "end"; every inner line is indented, so only the closing one matches.
//
// Object text:
//   object SpecialDays: TqkSpecialDays
//     ActiveGroup = 'Holidays'
//     AutoLoad = True
//     SpecialDays = <
//       item
//         Year = 0
//         Day = 25
//         Month = 12
//         Color = 255
//         Font.Name = 'Tahoma'
//         Font.Size = 8
//         Font.Color = -16777208
//         Font.Style = [fsBold]
//         SpecialDateName = 'Christmas'
//         FixedDay = True
//         IsHoliday = True
//         Enabled = True
//       end>
//   end
// Strings are quoted with ' (a quote inside doubled); control characters
// (line breaks) are written outside the quotes as #<code>, so a string never
// breaks a line: 'one'#13#10'two'.
//
// Group names go into section headers, so a name that would corrupt the file
// is refused with a message: empty or blank at either end, containing [, ],
// = or a control character, beginning with ';' or '#', or the reserved name
// "Active".
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkFont.h"

namespace cal {

class TqkClock;
class TqkPrompt;
class TSpecialDays;

class TSpecialDay {
public:
  // Day and month of today (by the owner's clock), every year.
  explicit TSpecialDay(TSpecialDays* owner);
  TSpecialDay(const TSpecialDay&) = delete;
  TSpecialDay& operator=(const TSpecialDay&) = delete;

  int Day() const { return FDay; }
  bool SetDay(int value);  // false when refused (see the date rules)
  int Month() const { return FMonth; }
  bool SetMonth(int value);
  int Year() const { return FYear; }
  bool SetYear(int value);

  TColor Color() const { return FColor; }
  void SetColor(TColor value);  // a new value repaints the owning control
  TqkFont& Font() { return FFont; }
  const TqkFont& Font() const { return FFont; }
  QString SpecialDateName;
  bool FixedDay = true;
  bool IsHoliday = true;
  bool Enabled = true;

  // Whether the day falls on `date` (day and month equal, Year 0 or the
  // date's year).
  bool Matches(base::TDateTime date) const;

private:
  TSpecialDays* FOwner;
  int FDay, FMonth;
  int FYear = 0;
  TColor FColor = 0;
  TqkFont FFont;
};

class TSpecialDays {
public:
  // `clock` gives the defaults of new days; nullptr means the system clock.
  explicit TSpecialDays(const TqkClock* clock = nullptr);

  int Count() const { return static_cast<int>(FItems.size()); }
  TSpecialDay* Item(int index) const;  // nullptr when out of range
  TSpecialDay* Add();
  void Delete(int index);  // an invalid index is ignored
  void Clear();

  // The first day that Matches `date`; nullptr when none.
  TSpecialDay* FindByDate(base::TDateTime date) const;
  // Clears this list and copies every day's Year, Day, Month (through the
  // date rules), Color, SpecialDateName, IsHoliday, FixedDay, Font and
  // Enabled.
  void Assign(const TSpecialDays& source);

  const TqkClock& Clock() const { return *FClock; }
  // Repaints the control that shows the days (a day's colour changed).
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

private:
  const TqkClock* FClock;
  std::vector<std::unique_ptr<TSpecialDay>> FItems;
};

class TqkSpecialDays {
public:
  // `programFolder` is where the default file lives; `prompt` shows the
  // messages about refused group names (nullptr: none are shown).
  explicit TqkSpecialDays(const QString& programFolder, TqkPrompt* prompt = nullptr,
                          const TqkClock* clock = nullptr);

  TSpecialDays& SpecialDays() { return FSpecialDays; }
  const TSpecialDays& SpecialDays() const { return FSpecialDays; }
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& value) { FFileName = value; }
  const QString& ActiveGroup() const { return FActiveGroup; }
  void SetActiveGroup(const QString& value) { FActiveGroup = value; }
  // The names of the groups in the file, sorted (ASCII case ignored).
  const QStringList& SpecialDayGroups() const { return FGroups; }

  bool AutoLoad() const { return FAutoLoad; }
  // Setting true loads at once once the component is set up (Loaded).
  void SetAutoLoad(bool value);
  // The owner finished setting the component up; loads when AutoLoad.
  void Loaded();

  // Loads `group` (empty: the file's active group) from `fileName` (empty:
  // FileName). The given or active group becomes ActiveGroup and the group
  // list is refilled from the file. A group without a "SpecialDaysObject"
  // value (also a group missing from the file) clears the special days.
  // Answers false when the file cannot be read, when the group name is
  // refused or the stored text cannot be read back (the days are then left
  // as they were).
  bool LoadGroup(const QString& fileName = QString(), const QString& group = QString());
  // Saves the special days as `group` (empty: ActiveGroup, else "Default
  // Group") into `fileName` (empty: FileName): the group's section is
  // replaced, "Active"/"Value" set to the group, which becomes ActiveGroup.
  // Answers false, with a message, when the group name is refused or the
  // file cannot be written (the file then stays as it was).
  bool SaveGroup(const QString& fileName = QString(), const QString& group = QString());

  // The component's object text (see the file comment) and its reader;
  // ReadObjectText sets ActiveGroup, AutoLoad (without loading) and the
  // special days, and answers false for a text that is not an object text
  // of this component (nothing is changed then).
  QString ObjectText() const;
  bool ReadObjectText(const QString& text);

  // Empty when `name` can be a group name; otherwise the message that
  // refuses it.
  static QString GroupNameError(const QString& name);

private:
  bool CheckGroupName(const QString& name);
  void RefillGroups(const QStringList& sectionNames);

  TqkPrompt* FPrompt;
  const TqkClock* FClock;
  TSpecialDays FSpecialDays;
  QString FFileName;
  QString FActiveGroup;
  bool FAutoLoad = true;
  bool FLoaded = false;
  QStringList FGroups;
};

}  // namespace cal
