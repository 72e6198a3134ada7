// Time blocks: named, coloured spans of the day (a lunch break, office
// hours) that the day view shades behind or in front of the appointments. A
// locked block also forbids appointments in its span (the conflict test's
// "Timeblock Lock", qkConflict.cpp).
//
// Times are whole minutes of the day: StartTime in [0, 1440), EndTime in
// (StartTime, 1440]; a block never runs past midnight.
//
// Which days a block falls on (OccursOn), by RecurPattern:
//   jrpNone      the one day in its date list
//   jrpDaily     every day
//   jrpWeekDays  Monday to Friday
//   jrpWeekEnds  Saturday and Sunday
//   jrpDialog    the days its recurrence pattern expands to (kept in its
//                date list, see RefreshDates)
// An inactive block falls on no day at all.
//
// TqkTimeBlocks owns the blocks; it sends davCreate / davDelete for them to
// its data action (when it has one). TqkTimeBlockList is what the views and
// the conflict test are given: the blocks plus the list-wide switches
// (Active, alpha blending).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "calendar/model/qkCollection.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkDateList.h"
#include "calendar/model/qkFont.h"
#include "calendar/model/qkRecurrencePattern.h"
#include "calendar/model/qkTimeBlockLink.h"
#include "calendar/model/qkTimeScale.h"

namespace cal {

class TqkTimeBlocks;

enum TqkTBRecurPattern : int { jrpNone, jrpDaily, jrpWeekDays, jrpWeekEnds, jrpDialog };

// Fill patterns, in the order the shade box lists them.
enum TqkBrushStyle : int {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TqkTimeBlock : public TqkCollectionItem {
public:
  // A new id, no caption, 00:00-00:00, solid black, pattern jrpNone,
  // locked, active, for all resources.
  explicit TqkTimeBlock(TqkCollection* collection);
  QString ClassName() const override { return QStringLiteral("TqkTimeBlock"); }
  QString DisplayName() const override { return FCaption; }

  TqkTimeBlocks* TimeBlocks() const;

  QString TimeBlockID;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // Minutes of the day (see the file comment).
  int StartTime() const { return FStartTime; }
  void SetStartTime(int minute);
  int EndTime() const { return FEndTime; }
  void SetEndTime(int minute);
  // EndTime - StartTime; setting it moves EndTime (held to midnight).
  int Duration() const { return FEndTime - FStartTime; }
  void SetDuration(int minutes);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TqkBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(TqkBrushStyle value);
  TqkFont Font;
  int IconIndex = -1;
  bool Lock = true;
  bool Active = true;
  bool AllResources = true;

  TqkTBRecurPattern RecurPattern() const { return FRecurPattern; }
  // Any pattern but jrpDialog drops the block's recurrence (RecurrenceID and
  // Recurrence cleared).
  void SetRecurPattern(TqkTBRecurPattern value);
  // The jrpDialog pattern, identified by RecurrenceID (empty: none).
  QString RecurrenceID;
  const std::optional<TqkRecurrencePattern>& Recurrence() const { return FRecurrence; }
  // Gives the block `pattern` (a new RecurrenceID when it had none) and its
  // dates; the pattern becomes jrpDialog.
  void SetRecurrence(const TqkRecurrencePattern& pattern);
  // The date of a jrpNone block, or the expanded dates of a jrpDialog block.
  TqkDateList Dates;
  // jrpDialog: the date list becomes the recurrence's expanded dates.
  void RefreshDates();

  // Whether the block falls on `day` (whole days; see the file comment).
  bool OccursOn(base::TDateTime day) const;
  // Whether the block's time of day overlaps [startMinute, endMinute); spans
  // that only touch do not.
  bool OverlapsMinutes(int startMinute, int endMinute) const;

  // Copies every value, the id included.
  void Assign(const TqkTimeBlock& source);

private:
  void Changed() override;

  QString FCaption;
  int FStartTime = 0;
  int FEndTime = 0;
  TColor FColor = 0;
  TqkBrushStyle FBrushStyle = bsSolid;
  TqkTBRecurPattern FRecurPattern = jrpNone;
  std::optional<TqkRecurrencePattern> FRecurrence;
};

// "(12:00 - 13:00)  Lunch" with times (short time format), else "Lunch".
QString TimeBlockText(const TqkTimeBlock& block, bool withTimes);

class TqkTimeBlocks : public TqkCollection {
public:
  TqkTimeBlocks() = default;

  TqkTimeBlock* Block(int index) const { return static_cast<TqkTimeBlock*>(Item(index)); }
  // Appends a block and sends davCreate for it. With a data action that
  // refuses, the block is taken out again and nullptr answered.
  TqkTimeBlock* Add();
  // Sends davDelete; the block is removed only when the store did it (or
  // there is no data action). False when refused or out of range.
  bool DeleteBlock(int index);
  // The first block with that id; nullptr when none (or an empty id).
  TqkTimeBlock* FindBlock(const QString& id) const;

  // The active blocks with Lock == locked that fall on `day` and whose time
  // of day overlaps [startMinute, endMinute) (touching does not count).
  std::vector<TqkTimeBlock*> BlocksInSpan(bool locked, base::TDateTime day, int startMinute,
                                          int endMinute) const;

  // The editor's slot length.
  TIntervals Intervals = Min15;
  bool AlphaBlending = false;
  int AlphaBlendValue = 128;  // 0..255

  // Copies every block (new objects, same ids and values) and the settings.
  void Assign(const TqkTimeBlocks& source);

  // A block's look changed (the host repaints).
  std::function<void()> OnChanged;
  void NotifyChanged() {
    if (OnChanged) OnChanged();
  }

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// The time blocks a day view and its conflict test are given.
class TqkTimeBlockList : public IqkTimeBlocks {
public:
  TqkTimeBlocks& TimeBlocks() { return FTimeBlocks; }
  const TqkTimeBlocks& TimeBlocks() const { return FTimeBlocks; }
  void SetActive(bool value) { FActive = value; }
  void SetDataAction(TqkDataAction* action) { FTimeBlocks.SetDataAction(action); }

  bool Active() const override { return FActive; }
  // A block locks `resource` when it applies to all resources, when the
  // resource links its id, or when there is no resource.
  std::optional<QString> LockedBy(const IqkResource* resource, base::TDateTime day, int startMinute,
                                  int endMinute) const override;

private:
  bool FActive = true;
  TqkTimeBlocks FTimeBlocks;
};

}  // namespace cal
