/*
 * Implements the time-block model: single blocks that keep their minute span, look and recurrence;
 * the owning list, which routes creation and deletion through its data action; and the list
 * wrapper that answers the conflict test's lock query. Look changes on a block, font edits
 * included, reach the list's OnChanged hook through Changed. A lock query runs from LockedBy into
 * BlocksInSpan, which filters by lock flag, minute overlap and OccursOn, and then by resource
 * link.
 */
#include "calendar/model/qkTimeBlocks.h"

#include <algorithm>

#include "base/Guid.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {
constexpr int MinutesPerDay = 1440;
}

// --- TqkTimeBlock ---------------------------------------------------------------------

TqkTimeBlock::TqkTimeBlock(TqkCollection* collection)
    : TqkCollectionItem(collection), TimeBlockID(QString::fromStdString(base::NewId())) {
  // The hook captures this block, which is why Assign keeps the target's own hook when it copies
  // the font.
  Font.OnChange = [this] { Changed(); };
}

TqkTimeBlocks* TqkTimeBlock::TimeBlocks() const { return static_cast<TqkTimeBlocks*>(FCollection); }

void TqkTimeBlock::Changed() {
  if (TqkTimeBlocks* blocks = TimeBlocks()) blocks->NotifyChanged();
}

void TqkTimeBlock::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  Changed();
}

// Starts are held to 0..1439 and ends to 0..1440, so a block cannot pass midnight; the two setters
// clamp independently of each other.
void TqkTimeBlock::SetStartTime(int minute) { FStartTime = std::clamp(minute, 0, MinutesPerDay - 1); }

void TqkTimeBlock::SetEndTime(int minute) { FEndTime = std::clamp(minute, 0, MinutesPerDay); }

// Negative durations count as 0. A start of 720 with 1440 minutes asks for 2160, and SetEndTime
// clamps that to 1440.
void TqkTimeBlock::SetDuration(int minutes) { SetEndTime(FStartTime + std::max(minutes, 0)); }

void TqkTimeBlock::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TqkTimeBlock::SetBrushStyle(TqkBrushStyle value) {
  if (value == FBrushStyle) return;
  FBrushStyle = value;
  Changed();
}

void TqkTimeBlock::SetRecurPattern(TqkTBRecurPattern value) {
  FRecurPattern = value;
  if (value != jrpDialog) {
    // Dates is left as it is; only the recurrence and its id are dropped.
    FRecurrence.reset();
    RecurrenceID.clear();
  }
}

void TqkTimeBlock::SetRecurrence(const TqkRecurrencePattern& pattern) {
  FRecurPattern = jrpDialog;
  FRecurrence = pattern;
  // An existing RecurrenceID is kept, so replacing the pattern keeps its identity.
  if (RecurrenceID.isEmpty()) RecurrenceID = QString::fromStdString(base::NewId());
  RefreshDates();
}

void TqkTimeBlock::RefreshDates() {
  if (FRecurPattern == jrpDialog && FRecurrence) Dates = FRecurrence->Expand();
}

bool TqkTimeBlock::OccursOn(base::TDateTime day) const {
  if (!Active) return false;
  switch (FRecurPattern) {
    case jrpNone:
    // jrpNone and jrpDialog both answer from the date list; for jrpDialog that list is only
    // current after RefreshDates.
    case jrpDialog: return Dates.Contains(DayOf(day));
    case jrpDaily: return true;
    case jrpWeekDays: {
      const int dow = base::DayOfWeek(day);
      // DayOfWeek counts 1 as Sunday and 7 as Saturday.
      return dow != 1 && dow != 7;
    }
    case jrpWeekEnds: {
      const int dow = base::DayOfWeek(day);
      return dow == 1 || dow == 7;
    }
  }
  return false;
}

bool TqkTimeBlock::OverlapsMinutes(int startMinute, int endMinute) const {
  // This is a half-open test: block 720-780 against span 660-720 gives 720 > 720, which is false,
  // so touching spans do not overlap. A block whose start is not before its end overlaps nothing.
  return FStartTime < FEndTime && startMinute < FEndTime && endMinute > FStartTime;
}

void TqkTimeBlock::Assign(const TqkTimeBlock& source) {
  TimeBlockID = source.TimeBlockID;
  FCaption = source.FCaption;
  FStartTime = source.FStartTime;
  FEndTime = source.FEndTime;
  FColor = source.FColor;
  FBrushStyle = source.FBrushStyle;
  // The target's hook is saved and restored around the copy, so font changes keep notifying this
  // block rather than the source.
  auto hook = Font.OnChange;
  Font = source.Font;
  Font.OnChange = hook;
  IconIndex = source.IconIndex;
  Lock = source.Lock;
  Active = source.Active;
  AllResources = source.AllResources;
  FRecurPattern = source.FRecurPattern;
  RecurrenceID = source.RecurrenceID;
  FRecurrence = source.FRecurrence;
  Dates = source.Dates;
}

QString TimeBlockText(const TqkTimeBlock& block, bool withTimes) {
  if (!withTimes) return block.Caption();
  // Dividing minutes by 1440 gives the day fraction that TimeText takes; 720 gives 0.5.
  return QStringLiteral("(") + TimeText(block.StartTime() / 1440.0) + QStringLiteral(" - ") +
         TimeText(block.EndTime() / 1440.0) + QStringLiteral(")  ") + block.Caption();
}

// --- TqkTimeBlocks --------------------------------------------------------------------

std::unique_ptr<TqkCollectionItem> TqkTimeBlocks::CreateItem() { return std::make_unique<TqkTimeBlock>(this); }

TqkTimeBlock* TqkTimeBlocks::Add() {
  auto* block = static_cast<TqkTimeBlock*>(AddItem());
  if (!SendToStore(block, davCreate)) {
    // A refused create takes the new block back out, leaving the list as it was before.
    Extract(block);
    return nullptr;
  }
  return block;
}

bool TqkTimeBlocks::DeleteBlock(int index) {
  TqkTimeBlock* block = Block(index);
  if (!block) return false;
  if (!SendToStore(block, davDelete)) return false;
  Delete(index);
  NotifyChanged();
  return true;
}

TqkTimeBlock* TqkTimeBlocks::FindBlock(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (Block(i)->TimeBlockID == id) return Block(i);
  return nullptr;
}

std::vector<TqkTimeBlock*> TqkTimeBlocks::BlocksInSpan(bool locked, base::TDateTime day, int startMinute,
                                                       int endMinute) const {
  std::vector<TqkTimeBlock*> found;
  for (int i = 0; i < Count(); ++i) {
    TqkTimeBlock* b = Block(i);
    if (b->Active && b->Lock == locked && b->OverlapsMinutes(startMinute, endMinute) && b->OccursOn(day))
      found.push_back(b);
  }
  return found;
}

void TqkTimeBlocks::Assign(const TqkTimeBlocks& source) {
  Clear();
  // Copies go in through AddItem directly, so no davCreate is sent for them. OnChanged itself is
  // not copied, and it fires once at the end.
  for (int i = 0; i < source.Count(); ++i) static_cast<TqkTimeBlock*>(AddItem())->Assign(*source.Block(i));
  Intervals = source.Intervals;
  AlphaBlending = source.AlphaBlending;
  AlphaBlendValue = source.AlphaBlendValue;
  NotifyChanged();
}

// --- TqkTimeBlockList -----------------------------------------------------------------

std::optional<QString> TqkTimeBlockList::LockedBy(const IqkResource* resource, base::TDateTime day,
                                                  int startMinute, int endMinute) const {
  if (!FActive) return std::nullopt;
  // DateOf drops the time part before OccursOn runs; the first matching block in list order
  // supplies the caption.
  for (TqkTimeBlock* b : FTimeBlocks.BlocksInSpan(true, base::DateOf(day), startMinute, endMinute)) {
    if (b->AllResources || !resource || resource->LinksTimeBlock(b->TimeBlockID)) return b->Caption();
  }
  return std::nullopt;
}

}  // namespace cal
