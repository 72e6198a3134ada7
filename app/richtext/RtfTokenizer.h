#pragma once
// TRtfTokenizer: splits RTF bytes into tokens (group open/close, control
// words, control symbols, \'hh bytes and plain text bytes).
//
// Bounded on any input: a control word's name is cut at kMaxWordLength
// letters (the rest is consumed), its parameter is clamped to the 32-bit
// range (all digits consumed), and \binN data is limited to the bytes left.
// Carriage returns and line feeds outside \bin data carry no meaning in RTF
// and are dropped. The tokenizer never reads past the end of its input; at
// the end it returns kEnd forever.
#include <QByteArray>
#include <cstdint>

struct TRtfToken {
  enum TKind {
    kEnd,          // no more input
    kGroupOpen,    // {
    kGroupClose,   // }
    kControlWord,  // \word or \wordN (Word, HasParam, Param)
    kControlSymbol,// \x for a non-letter x other than ' (Symbol)
    kHexByte,      // \'hh (Byte)
    kText,         // one literal byte (Byte); \\ \{ \} arrive as text
  };
  TKind Kind = kEnd;
  QByteArray Word;     // kControlWord: the letters
  bool HasParam = false;
  int32_t Param = 0;   // kControlWord: the clamped parameter (0 without one)
  char Symbol = 0;     // kControlSymbol
  uint8_t Byte = 0;    // kHexByte / kText
};

class TRtfTokenizer {
public:
  static constexpr int kMaxWordLength = 32;

  // `data` must outlive the tokenizer.
  explicit TRtfTokenizer(const QByteArray& data) : FData(data) {}

  TRtfToken Next();
  // Takes up to `count` raw bytes following a \binN word (fewer at the end
  // of the input; none for count <= 0).
  QByteArray ReadBinary(int64_t count);
  // Offset of the next unread byte.
  int Position() const { return FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }

private:
  const QByteArray& FData;
  int FPos = 0;
};
