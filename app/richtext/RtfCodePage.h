#pragma once
// Windows code pages as RTF uses them: \ansicpgN for the document, \fcharsetN
// or \cpgN for a font. Bytes written as \'hh (or raw bytes above 0x7F) are in
// the code page of the font in effect.
//
// Code page 1252 (the RTF default) and 1200/65001 are decoded here; any other
// code page goes through the C library's iconv. A code page the system
// cannot convert falls back to 1252, so bytes always decode to something.
#include <QByteArray>
#include <QString>

namespace RtfCodePage {

constexpr int kDefault = 1252;

// The code page of a font charset (\fcharsetN); 0 for charsets that keep the
// document's code page (default, symbol).
int OfCharset(int charset);

// Decodes `bytes` of code page `codePage` (0 or negative: 1252). Undecodable
// bytes become U+FFFD; never fails.
QString Decode(const QByteArray& bytes, int codePage);

// The cp1252 byte for `ch`, or -1 when cp1252 has no such character.
int EncodeCp1252(char16_t ch);

} // namespace RtfCodePage
