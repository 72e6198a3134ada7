#include "app/richtext/RtfCodePage.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#define QUILLORY_HAVE_ICONV 1
#endif

#include <cerrno>
#include <map>

namespace RtfCodePage {
namespace {

// cp1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 control of
// the same value, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
  }
  return out;
}

#ifdef QUILLORY_HAVE_ICONV
QByteArray IconvName(int codePage) {
  switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    default: return "CP" + QByteArray::number(codePage);
  }
}

// Returns false when iconv cannot convert from `codePage` at all.
bool DecodeIconv(const QByteArray& bytes, int codePage, QString* out) {
  // Converters are kept for the life of the thread: opening one loads a
  // conversion module, far dearer than a conversion.
  thread_local std::map<int, iconv_t> converters;
  auto found = converters.find(codePage);
  if (found == converters.end())
    found = converters.emplace(codePage, iconv_open("UTF-16LE", IconvName(codePage).constData())).first;
  iconv_t cd = found->second;
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  QByteArray in = bytes;
  char* inPtr = in.data();
  size_t inLeft = static_cast<size_t>(in.size());
  QByteArray buffer(static_cast<int>(inLeft) * 4 + 16, '\0');
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = static_cast<size_t>(buffer.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int produced = buffer.size() - static_cast<int>(outLeft);
    out->append(QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.constData()), produced / 2));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: replace one byte and go on.
      out->append(QChar(0xFFFD));
      ++inPtr;
      --inLeft;
    }
  }
  return true;
}
#endif

} // namespace

int OfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;  // 1 (default), 2 (symbol) and unknown: the document's
  }
}

QString Decode(const QByteArray& bytes, int codePage) {
  if (bytes.isEmpty()) return {};
  if (codePage <= 0 || codePage == 1252) return DecodeCp1252(bytes);
  if (codePage == 65001) return QString::fromUtf8(bytes);
  if (codePage == 28591) return QString::fromLatin1(bytes);
#ifdef QUILLORY_HAVE_ICONV
  QString out;
  if (DecodeIconv(bytes, codePage, &out)) return out;
#endif
  return DecodeCp1252(bytes);
}

int EncodeCp1252(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == ch && !(ch >= 0x80 && ch < 0xA0)) return 0x80 + i;
  return -1;
}

} // namespace RtfCodePage
