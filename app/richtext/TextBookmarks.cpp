/*
 * Keeps one set of named ranges per QTextDocument as its child QObject, found again with
 * findChild, so Of() and Find() need no registry. Each range is a pair of cursors that the
 * document moves on every edit. The end cursor keeps its place on insertion, and a contentsChange
 * handler puts back a start cursor that an insertion pushed past its end. Readers report Start <=
 * End, and List() sets the one order that Names() and NameAt() build on.
 */
#include "app/richtext/TextBookmarks.h"

#include <QTextDocument>

#include <algorithm>

TTextBookmarks* TTextBookmarks::Of(QTextDocument* doc) {
  Q_ASSERT(doc);
  if (TTextBookmarks* existing = Find(doc)) return existing;
  return new TTextBookmarks(doc);
}

TTextBookmarks* TTextBookmarks::Find(const QTextDocument* doc) {
  if (!doc) return nullptr;
  // Only direct children are searched and any object name matches, so the set that Of() parented
  // to the document is found.
  return doc->findChild<TTextBookmarks*>(QString(), Qt::FindDirectChildrenOnly);
}

TTextBookmarks::TTextBookmarks(QTextDocument* doc) : QObject(doc), FDocument(doc) {
  connect(doc, &QTextDocument::contentsChange, this, [this](int, int, int) { RepairInverted(); });
}

// Example: an empty bookmark sits at 3 and "new" is inserted there. Start moves to 6 while End
// stays at 3, and this sets Start back to 3.
void TTextBookmarks::RepairInverted() {
  // An empty range receiving text at its point: the start cursor moves past
  // the end cursor. The bookmark stays empty, before the new text.
  for (TEntry& entry : FEntries)
    if (entry.Start.position() > entry.End.position()) entry.Start.setPosition(entry.End.position());
}

bool TTextBookmarks::Add(const QString& name, int start, int end) {
  if (name.isEmpty()) return false;
  if (start > end) std::swap(start, end);
  // characterCount() counts the final paragraph separator, so the last cursor position is one
  // less. For "one two three four" (19 characters) that is 18.
  const int last = std::max(0, FDocument->characterCount() - 1);
  start = std::clamp(start, 0, last);
  end = std::clamp(end, 0, last);
  // An existing name is reused, so adding it again moves the range instead of making a duplicate.
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == name; });
  if (it == FEntries.end()) {
    FEntries.push_back({name, QTextCursor(FDocument), QTextCursor(FDocument)});
    it = FEntries.end() - 1;
  }
  it->Start.setPosition(start);
  it->End.setPosition(end);
  // The start cursor keeps the default and moves past text inserted at it, while this one stays,
  // so insertions at either edge fall outside the range.
  it->End.setKeepPositionOnInsert(true);
  emit Changed();
  return true;
}

bool TTextBookmarks::Remove(const QString& name) {
  const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == name; });
  if (it == FEntries.end()) return false;
  FEntries.erase(it);
  emit Changed();
  return true;
}

void TTextBookmarks::Clear() {
  if (FEntries.empty()) return;
  FEntries.clear();
  emit Changed();
}

bool TTextBookmarks::Contains(const QString& name) const {
  return std::any_of(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == name; });
}

std::optional<TBookmark> TTextBookmarks::Get(const QString& name) const {
  for (const TEntry& e : FEntries) {
    if (e.Name != name) continue;
    const int start = e.Start.position(), end = e.End.position();
    // std::min keeps the reported Start at or below End, whatever order the cursors hold.
    return TBookmark{e.Name, std::min(start, end), end};
  }
  return std::nullopt;
}

QList<TBookmark> TTextBookmarks::List() const {
  QList<TBookmark> list;
  for (const TEntry& e : FEntries) {
    const int start = e.Start.position(), end = e.End.position();
    list.append({e.Name, std::min(start, end), end});
  }
  std::sort(list.begin(), list.end(), [](const TBookmark& a, const TBookmark& b) {
    if (a.Start != b.Start) return a.Start < b.Start;
    if (a.End != b.End) return a.End < b.End;
    return a.Name < b.Name;
  });
  return list;
}

QStringList TTextBookmarks::Names() const {
  QStringList names;
  for (const TBookmark& b : List()) names.append(b.Name);
  return names;
}

QString TTextBookmarks::NameAt(int position) const {
  QString best;
  int bestLength = -1;
  for (const TBookmark& b : List()) {
    if (position < b.Start || position > b.End) continue;
    const int length = b.End - b.Start;
    // Only a strictly shorter range replaces the best, so among equal lengths the first in List()
    // order wins. Example: position 5 lies in two (length 3) and all (length 18), giving two.
    if (bestLength < 0 || length < bestLength) {
      best = b.Name;
      bestLength = length;
    }
  }
  return best;
}
