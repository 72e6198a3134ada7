#pragma once
// TRtfReader: RTF bytes -> QTextDocument.
//
// Reads what TRtfWriter writes and RTF as common word processors write it:
// font table with charsets / code pages, colour table, \uN with \ucN fallback
// skipping, \'hh in the font's code page (\ansicpg for the document), \par
// \line \tab \page and the typographic symbols, character and paragraph
// formats, Word 97 lists (\listtable, \listoverridetable, \ls, \ilvl) and
// Word 6 lists (\pn), tables (\trowd, \cellx, \intbl, \cell, \row, merge
// flags, cell borders and shading), PNG and JPEG pictures, bookmarks, fields
// (the result is taken; HYPERLINK results become links), page set-up.
// Stylesheet, info, headers, footers, footnotes, \* destinations it does not
// know and unknown control words are skipped.
//
// Never fails on malformed input: it loads what it can. Group nesting beyond
// kMaxDepth keeps the innermost tracked state, \binN takes at most the bytes
// left, numbers are clamped, and every loop consumes input, so reading ends
// in time linear in the input. Reading stops at the close of the outermost
// group. Input that does not start with "{\rtf" is taken as plain UTF-8 text.
#include <QByteArray>

class QTextDocument;

class TRtfReader {
public:
  static constexpr int kMaxDepth = 200;

  // Replaces the content of `doc` (text, resources, bookmarks, page set-up)
  // with `rtf`. Returns false when `rtf` was not RTF and was loaded as plain
  // text. REQUIRES: doc != nullptr.
  static bool Read(const QByteArray& rtf, QTextDocument* doc);
  // True when `data` starts (after blanks) with "{\rtf".
  static bool LooksLikeRtf(const QByteArray& data);
};
