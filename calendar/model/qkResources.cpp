/*
 * Implements a resource's list of time-block ids, its stored values, and the rules every resource
 * set keeps: unique captions, a generated caption for new resources, at least one resource and at
 * least one visible resource. The rule functions only read the set. They report through the prompt
 * and sound sink, and their callers act on a false answer.
 */
#include "calendar/model/qkResources.h"

#include "calendar/model/qkPrompt.h"
#include <QRegularExpression>
#include "calendar/model/qkTimeBlocks.h"

namespace cal {

const char* const ResourceExistsText = "Resource already exists!";
const char* const LastResourceText = "Cannot delete the last resource because\nat least one resource is required!";
const char* const LastVisibleResourceText = "At least one resource must be visible!";

// --- TqkTimeBlockLinks ------------------------------------------------------------------

void TqkTimeBlockLinks::SetIDs(const QStringList& ids) {
  // Each id is trimmed, and Add drops empty and repeated ids. For example, " a ", "a" and "" give
  // just "a".
  FIDs.clear();
  for (const QString& id : ids) Add(id.trimmed());
}

TqkTimeBlock* TqkTimeBlockLinks::Block(const TqkTimeBlocks& blocks, int index) const {
  // An index outside the links gives nullptr before any lookup. A valid index is looked up by its
  // id.
  if (index < 0 || index >= Count()) return nullptr;
  return blocks.FindBlock(FIDs[index]);
}

void TqkTimeBlockLinks::SetText(const QString& text) {
  // Splits at runs of CR, LF, comma or semicolon. For example, "b1,\r\nb2;b1" becomes b1 and b2.
  SetIDs(text.split(QRegularExpression(QStringLiteral("[\r\n,;]+")), Qt::SkipEmptyParts));
}

// --- TqkCustomResource ------------------------------------------------------------------

TqkCustomResource::TqkCustomResource(QString id, QString caption)
    : FResourceID(std::move(id)), FCaption(std::move(caption)) {}

void TqkCustomResource::SetCaption(const QString& value) {
  // An unchanged caption returns without calling CaptionChanged.
  if (value == FCaption) return;
  FCaption = value;
  CaptionChanged();
}

void TqkCustomResource::AssignValues(const TqkCustomResource& source) {
  // The caption goes through SetCaption, so views are told about it. The id is not copied.
  SetCaption(source.Caption());
  FReadonly = source.FReadonly;
  FConflictingAppt = source.FConflictingAppt;
  FApptBufferTime = source.FApptBufferTime;
  Color = source.Color;
  ColorActive = source.ColorActive;
  ImageIndex = source.ImageIndex;
  Visible = source.Visible;
  ColumnOrder = source.ColumnOrder;
  TimeBlockLinks = source.TimeBlockLinks;
}

// --- the rules of a resource set --------------------------------------------------------

bool ResourceCaptionTaken(const IqkResourceSet& set, const QString& caption, const IqkResource* except) {
  for (int i = 0; i < set.ResourceCount(); ++i) {
    const IqkResource* r = set.Resource(i);
    // Skipping `except` lets a resource keep its own caption when it is checked against the set.
    if (r != except && r->Caption().compare(caption, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString NewResourceCaption(const IqkResourceSet& set) {
  // Starts at count + 1 and counts up past used captions. With three resources, one of which is
  // already "Untitled Resource4", the result is "Untitled Resource5".
  for (int n = set.ResourceCount() + 1;; ++n) {
    const QString caption = QStringLiteral("Untitled Resource") + QString::number(n);
    if (!ResourceCaptionTaken(set, caption)) return caption;
  }
}

bool CanDeleteResource(const IqkResourceSet& set, TqkPrompt& prompt) {
  // With one resource, or none, the deletion is refused after the information box.
  if (set.ResourceCount() >= 2) return true;
  prompt.Information(QString::fromLatin1(LastResourceText));
  return false;
}

bool CanHideResource(const std::vector<TqkCustomResource*>& set, const TqkCustomResource& resource,
                     TqkPrompt& prompt, TqkSoundSink& sound) {
  // Hiding a resource that is already hidden is always allowed. Otherwise another visible member
  // of the set must exist.
  if (!resource.Visible) return true;
  for (const TqkCustomResource* r : set)
    if (r != &resource && r->Visible) return true;
  sound.Beep();
  prompt.Information(QString::fromLatin1(LastVisibleResourceText));
  return false;
}

}  // namespace cal
