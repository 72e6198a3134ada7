#pragma once
// TTextBookmarks: named ranges over a QTextDocument that follow its edits.
//
// Each bookmark is a pair of QTextCursors. The document moves them on every
// insertion and removal (also on undo and redo):
// - text inserted strictly inside a range grows it;
// - text inserted at a range's start lands before it, text inserted at its
//   end lands after it (the range itself is unchanged);
// - removing text shrinks the range; removing all of it leaves an empty
//   range at the removal point, which stays a bookmark until removed.
// Names are case-sensitive and unique; adding an existing name moves it.
//
// One set per document: Of() finds or creates it as a child QObject of the
// document, so it lives and dies with the document. The RTF reader fills it
// (\bkmkstart / \bkmkend) and the writer writes it back.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <optional>
#include <vector>

class QTextDocument;

struct TBookmark {
  QString Name;
  int Start = 0;  // document position of the first character
  int End = 0;    // document position after the last character (>= Start)
  bool operator==(const TBookmark&) const = default;
};

class TTextBookmarks : public QObject {
  Q_OBJECT
public:
  // The bookmark set of `doc`, created on first use. REQUIRES: doc != nullptr.
  static TTextBookmarks* Of(QTextDocument* doc);
  // The bookmark set of `doc` if one was created, else nullptr.
  static TTextBookmarks* Find(const QTextDocument* doc);

  QTextDocument* Document() const { return FDocument; }

  // Adds or moves bookmark `name` over [start, end) (swapped if reversed,
  // clamped to the document). Returns false, changing nothing, for an empty
  // name.
  bool Add(const QString& name, int start, int end);
  bool Remove(const QString& name);
  void Clear();

  bool Contains(const QString& name) const;
  int Count() const { return static_cast<int>(FEntries.size()); }
  std::optional<TBookmark> Get(const QString& name) const;
  // Every bookmark, ordered by start, then end, then name.
  QList<TBookmark> List() const;
  QStringList Names() const;
  // The name of the narrowest bookmark with Start <= position <= End, or an
  // empty string.
  QString NameAt(int position) const;

signals:
  void Changed();

private:
  explicit TTextBookmarks(QTextDocument* doc);
  void RepairInverted();

  struct TEntry {
    QString Name;
    QTextCursor Start;  // moves with text inserted at its position
    QTextCursor End;    // keeps its position when text is inserted there
  };
  QTextDocument* FDocument;
  std::vector<TEntry> FEntries;
};
