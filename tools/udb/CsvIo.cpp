/*
 * Streams CSV one record at a time. The reader pulls bytes through a fixed 64 KiB buffer using
 * Fill, Peek and Get, where Peek returns kEnd at the end of the input. ReadRecord parses quoted
 * and unquoted fields on top of them and counts line breaks, so errors and RecordLine can name a
 * line. The writer builds each record in one reused string, quoting only where needed, and writes
 * it to the stream in a single call.
 */
#include "tools/udb/CsvIo.h"

namespace udbcli {

namespace {
constexpr std::size_t kReadBufferSize = 1 << 16;
constexpr int kEnd = -1;
}  // namespace

TCsvReader::TCsvReader(std::istream& in) : FIn(in), FBuffer(kReadBufferSize) {}

bool TCsvReader::Fill() {
  // Once a read has returned nothing, the reader stays at the end, and later Peeks return kEnd
  // without touching the stream again.
  if (FEof) return false;
  FIn.read(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
  FEnd = static_cast<std::size_t>(FIn.gcount());
  FPos = 0;
  if (FEnd == 0) FEof = true;
  return FEnd != 0;
}

int TCsvReader::Peek() {
  if (FPos == FEnd && !Fill()) return kEnd;
  // Bytes are returned as 0..255, so none collides with kEnd (-1), and the 0xEF test of the
  // byte-order mark can match.
  return static_cast<unsigned char>(FBuffer[FPos]);
}

int TCsvReader::Get() {
  const int c = Peek();
  if (c != kEnd) ++FPos;
  // Lines are counted only here. The bulk copy below stops at every LF, so each LF still passes
  // through Get.
  if (c == '\n') ++FLine;
  return c;
}

void TCsvReader::Fail(const std::string& what) const {
  throw ECsvError("line " + std::to_string(FLine) + ": " + what);
}

bool TCsvReader::ReadRecord(std::vector<std::string>& fields) {
  if (!FStarted) {
    FStarted = true;
    // Skip a UTF-8 byte-order mark.
    if (Peek() == 0xEF) {
      Get();
      // A leading 0xEF must be followed by 0xBB 0xBF; any other pair is an error rather than data.
      if (Get() != 0xBB || Get() != 0xBF) Fail("bad byte-order mark");
    }
  }
  // An empty input, or the end right after a final line break, yields no record, so a trailing LF
  // does not add an empty record.
  if (Peek() == kEnd) return false;
  FRecordLine = FLine;
  fields.clear();
  std::string field;
  for (;;) {
    field.clear();
    int c = Peek();
    if (c == '"') {
      Get();
      for (;;) {
        c = Get();
        if (c == kEnd) Fail("quoted field not closed at the end of the input");
        if (c == '"') {
          if (Peek() == '"') {
            Get();
            field += '"';
            continue;
          }
          break;
        }
        field += static_cast<char>(c);
      }
      c = Peek();
      // After a closing quote only a separator, LF, CRLF or the end may follow. The CR is consumed
      // here, and the LF by the Get after the field.
      if (c == '\r') {
        Get();
        if (Peek() != '\n') Fail("text after a closing quote");
      } else if (c != ',' && c != '\n' && c != kEnd) {
        Fail("text after a closing quote");
      }
    } else {
      for (;;) {
        c = Peek();
        if (c == ',' || c == '\n' || c == kEnd) break;
        if (c == '\r') {
          // CR LF ends the record; a lone CR is data.
          Get();
          if (Peek() == '\n') break;
          field += '\r';
          continue;
        }
        if (c == '"') Fail("quote inside an unquoted field");
        // Copy a run of plain characters at once.
        const std::size_t start = FPos;
        // The run also stops at the end of the buffer; the outer loop's Peek then refills the
        // buffer and copying goes on.
        while (FPos < FEnd) {
          const char d = FBuffer[FPos];
          if (d == ',' || d == '\n' || d == '\r' || d == '"') break;
          ++FPos;
        }
        field.append(FBuffer.data() + start, FPos - start);
      }
    }
    fields.push_back(field);
    c = Get();
    if (c == ',') continue;
    return true;  // '\n' or the end of the input
  }
}

void TCsvWriter::WriteRecord(const std::vector<std::string>& fields) {
  FLine.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) FLine += ',';
    const std::string& f = fields[i];
    // An empty field that is the record's only field is quoted so the line is not blank. For
    // example, {"a,b","x"} is written as "a,b" in quotes, then ,x and CRLF.
    const bool quote = f.find_first_of(",\"\r\n") != std::string::npos || (fields.size() == 1 && f.empty());
    if (!quote) {
      FLine += f;
      continue;
    }
    FLine += '"';
    for (char c : f) {
      if (c == '"') FLine += '"';
      FLine += c;
    }
    FLine += '"';
  }
  FLine += "\r\n";
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

}  // namespace udbcli
