#pragma once
// TRtfWriter: QTextDocument -> RTF bytes.
//
// Writes what the editor can hold:
// - header: \rtf1\ansi\ansicpg1252\deff0, font table (f0 = the document's
//   default family), colour table (entry 0 = automatic), list table and list
//   override table, page set-up (\paperw \paperh \margl \margr \margt \margb
//   \landscape, see RichPage);
// - paragraphs: \pard, \ql \qc \qr \qj, \li \ri \fi \sb \sa, \sl/\slmult,
//   tab stops (\tx with \tqr \tqc \tqdec), \pagebb, shading (\cbpat); list
//   items as \ls/\ilvl with a {\pntext ...\tab} fallback for old readers;
// - character runs as groups: \f \fs \b \i \ul \strike \super \sub \cf
//   \highlight \v \protect; hyperlinks as HYPERLINK fields;
// - tables: \trowd, per cell merge flags (\clmgf \clmrg \clvmgf \clvmrg),
//   borders (\clbrdrt ... \brdrs \brdrw \brdrcf), shading (\clcbpat) and
//   \cellx, cell paragraphs with \intbl, \cell and \row; a table nested in a
//   cell is written as the cell's paragraphs;
// - images: {\pict\pngblip\picw\pich\picwgoal\pichgoal <hex>};
// - bookmarks of TTextBookmarks as {\*\bkmkstart name} / {\*\bkmkend name}.
// Text outside ASCII is written as \uN with the cp1252 byte as fallback (or
// '?' when cp1252 lacks it), under \uc1.
//
// Paragraph separation: a paragraph followed by another paragraph or a table
// ends with \par; a table row ends with \row; the document's last paragraph
// has no \par. TRtfReader relies on exactly this to rebuild the same block
// structure.
#include <QByteArray>

class QTextDocument;

class TRtfWriter {
public:
  static QByteArray Write(const QTextDocument& doc);
};
