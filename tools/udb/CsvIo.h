// CSV as RFC 4180 describes it, read and written as a stream (files of any
// size; memory is one record plus a fixed read buffer).
//
// Reading: records end with CRLF or LF (a lone CR inside an unquoted field is
// data); fields are separated by ','; a field starting with '"' is quoted and
// may contain ',', CR, LF and '""' (one quote). A UTF-8 byte-order mark at
// the start is skipped. The line break after the last record is optional; a
// blank line is a record with one empty field.
//
// Writing: fields are separated by ',', records end with CRLF; a field is
// quoted only when it contains ',', '"', CR or LF, or is the only field of
// its record and empty (written as "" rather than a blank line). This is the
// canonical form: reading then writing a canonical file gives it back byte
// for byte.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace udbcli {

// Malformed CSV; what() names the line.
class ECsvError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TCsvReader {
public:
  // `in` must outlive the reader.
  explicit TCsvReader(std::istream& in);
  // Reads the next record into `fields` (replacing them). False at the end
  // of the input. Throws ECsvError for a quote inside an unquoted field, text
  // after a closing quote, or a quoted field open at the end of the input.
  bool ReadRecord(std::vector<std::string>& fields);
  // The 1-based line on which the last record read started.
  std::int64_t RecordLine() const { return FRecordLine; }

private:
  int Peek();
  int Get();
  bool Fill();
  [[noreturn]] void Fail(const std::string& what) const;

  std::istream& FIn;
  std::vector<char> FBuffer;
  std::size_t FPos = 0, FEnd = 0;
  bool FEof = false;
  bool FStarted = false;
  std::int64_t FLine = 1;
  std::int64_t FRecordLine = 0;
};

class TCsvWriter {
public:
  // `out` must outlive the writer.
  explicit TCsvWriter(std::ostream& out) : FOut(out) {}
  void WriteRecord(const std::vector<std::string>& fields);

private:
  std::ostream& FOut;
  std::string FLine;
};

}  // namespace udbcli
