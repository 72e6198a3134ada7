// Bookmarks follow the edits of their document: insertions and removals
// before, inside, at the edges of and after a range, and undo.
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfTestSupport.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/TextBookmarks.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

namespace {

using RtfTestSupport::BookmarkText;

// Each test starts from "one two three four" with bookmark "two" over 4..7. Insert and Remove edit
// through a fresh cursor, so only the document moves the bookmark's cursors.
class BookmarkEdits : public ::testing::Test {
protected:
  void SetUp() override {
    QTextCursor(&FDoc).insertText("one two three four");
    FMarks = TTextBookmarks::Of(&FDoc);
    FMarks->Add("two", 4, 7);  // "two"
  }
  void Insert(int position, const QString& text) {
    QTextCursor c(&FDoc);
    c.setPosition(position);
    c.insertText(text);
  }
  void Remove(int from, int to) {
    QTextCursor c(&FDoc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  QTextDocument FDoc;
  TTextBookmarks* FMarks = nullptr;
};

TEST_F(BookmarkEdits, InsertionsMoveOrGrowTheRange) {
  struct TCase {
    const char* Name;
    int Position;
    const char* Expected;
  };
  // At 4 the start cursor moves past "XX", and at 7 the end cursor stays, so only the insertion at
  // 5 grows the range.
  const TCase cases[] = {
      {"before", 0, "two"},
      {"at the start: lands before", 4, "two"},
      {"inside", 5, "tXXwo"},
      {"at the end: lands after", 7, "two"},
      {"after", 10, "two"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Each case gets its own document, so the insertions of earlier cases do not add up.
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("one two three four");
    TTextBookmarks::Of(&doc)->Add("two", 4, 7);
    c.setPosition(test.Position);
    c.insertText("XX");
    EXPECT_EQ(test.Expected, BookmarkText(doc, "two"));
  }
}

TEST_F(BookmarkEdits, RemovalsShrinkTheRange) {
  Remove(0, 2);  // "e two three four"
  EXPECT_EQ("two", BookmarkText(FDoc, "two"));
  // The text is now "e two three four" with the range at 2..5. Removing 3..6 cuts its end back to
  // 3, leaving "t".
  Remove(3, 6);  // "wo " removed across the end: "e tthree four"
  EXPECT_EQ("t", BookmarkText(FDoc, "two"));
  // Removing everything up to the last position leaves an empty bookmark at 0.
  Remove(0, FDoc.characterCount() - 1);
  ASSERT_TRUE(FMarks->Get("two").has_value());
  EXPECT_EQ(0, FMarks->Get("two")->Start);
  EXPECT_EQ(0, FMarks->Get("two")->End);
}

TEST_F(BookmarkEdits, RemovingTheWholeRangeLeavesAnEmptyBookmark) {
  Remove(3, 8);  // " two " removed
  const auto b = FMarks->Get("two");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(3, b->Start);
  EXPECT_EQ(3, b->End);
  // Start moves to 6 and End stays at 3 until the contentsChange repair puts Start back at 3.
  Insert(3, "new");  // text at an empty bookmark's point lands after it
  EXPECT_EQ("", BookmarkText(FDoc, "two"));
  EXPECT_LE(FMarks->Get("two")->Start, FMarks->Get("two")->End);
}

// The undos remove "YY" and then "XX", and the cursors move back with those removals.
TEST_F(BookmarkEdits, UndoRestoresTheRange) {
  Insert(5, "XX");
  Insert(0, "YY");
  FDoc.undo();
  FDoc.undo();
  EXPECT_EQ("two", BookmarkText(FDoc, "two"));
}

TEST_F(BookmarkEdits, AddListFindAndRemove) {
  EXPECT_FALSE(FMarks->Add("", 0, 1));
  EXPECT_TRUE(FMarks->Add("three", 13, 8));  // reversed: swapped
  EXPECT_EQ("three", BookmarkText(FDoc, "three"));
  EXPECT_TRUE(FMarks->Add("all", 0, 100000));  // clamped
  EXPECT_EQ("one two three four", BookmarkText(FDoc, "all"));
  // The order is by start: all at 0, two at 4, three at 8 (swapped from 13, 8).
  EXPECT_EQ((QStringList{"all", "two", "three"}), FMarks->Names());
  EXPECT_EQ("two", FMarks->NameAt(5));
  EXPECT_EQ("all", FMarks->NameAt(16));
  FMarks->Add("two", 0, 3);  // moving an existing name
  EXPECT_EQ("one", BookmarkText(FDoc, "two"));
  EXPECT_EQ(3, FMarks->Count());
  EXPECT_TRUE(FMarks->Remove("all"));
  EXPECT_FALSE(FMarks->Remove("all"));
  // With "all" gone no bookmark reaches 16, since three ends at 13.
  EXPECT_EQ("", FMarks->NameAt(16));
  EXPECT_TRUE(FMarks->Contains("two"));
  EXPECT_FALSE(FMarks->Contains("Two"));
}

// The text becomes "start one tXXwo three four". The writer saves the moved range and the reader
// restores it.
TEST_F(BookmarkEdits, EditedBookmarksSurviveRtf) {
  Insert(5, "XX");
  Insert(0, "start ");
  const QByteArray rtf = TRtfWriter::Write(FDoc);
  QTextDocument loaded;
  TRtfReader::Read(rtf, &loaded);
  EXPECT_EQ("tXXwo", BookmarkText(loaded, "two"));
}

// Find returns nullptr until Of creates the set; after that, later calls of either return the same
// object.
TEST(TextBookmarks, OneSetPerDocumentOwnedByIt) {
  auto* doc = new QTextDocument;
  EXPECT_EQ(nullptr, TTextBookmarks::Find(doc));
  TTextBookmarks* marks = TTextBookmarks::Of(doc);
  EXPECT_EQ(marks, TTextBookmarks::Of(doc));
  EXPECT_EQ(marks, TTextBookmarks::Find(doc));
  delete doc;  // frees the set with it (checked by sanitizers / valgrind)
}

} // namespace
