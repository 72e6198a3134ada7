/*
 * Implements the stream helpers and the in-memory stream. ReadBytes, ReadString and CopyFrom take
 * everything from the current position through the virtual Read. TMemoryStream keeps a byte
 * vector, a position and a written flag: Write, SetSize and Clear check the read-only flag and set
 * the written flag, while LoadBytes and Commit clear it. Because Commit clears the flag before
 * calling the handler, the destructor calls the handler only for writes made since the last Commit
 * or LoadBytes.
 */
#include "udb/dataset/dbStream.h"

#include <algorithm>
#include <cstring>

#include "udb/dataset/dbErrors.h"

namespace udb {

std::vector<uint8_t> TStream::ReadBytes() {
  std::vector<uint8_t> out;
  const int64_t remaining = Size() - Position();
  if (remaining <= 0) return out;
  out.resize(static_cast<size_t>(remaining));
  // The buffer is sized to the remainder first, then shrunk to what Read actually returned, so a
  // short read leaves no trailing zero bytes.
  out.resize(Read(out.data(), out.size()));
  return out;
}

std::string TStream::ReadString() {
  std::vector<uint8_t> bytes = ReadBytes();
  return std::string(bytes.begin(), bytes.end());
}

void TStream::CopyFrom(TStream& source) { WriteBytes(source.ReadBytes()); }

TMemoryStream::~TMemoryStream() {
  if (!FModified || !FOnCommit) return;
  try {
    Commit();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (FPosition >= FData.size()) return 0;
  const size_t n = std::min(count, FData.size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  CheckWritable();
  if (count == 0) return 0;
  // Writing beyond the end grows the vector and resize zero-fills any gap. For example, size 4,
  // position 10 and 2 bytes give size 12, with bytes 4 to 9 zero.
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  FModified = true;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soFromCurrent) base = static_cast<int64_t>(FPosition);
  if (origin == soFromEnd) base = Size();
  // Negative targets clamp to 0, so Seek(-5, soFromBeginning) gives 0; positions past the end are
  // kept.
  FPosition = static_cast<size_t>(std::max<int64_t>(0, base + offset));
  return static_cast<int64_t>(FPosition);
}

void TMemoryStream::SetSize(int64_t size) {
  CheckWritable();
  FData.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // Shrinking pulls the position back to the new end, so a later Read returns 0 instead of reading
  // past the data.
  FPosition = std::min(FPosition, FData.size());
  FModified = true;
}

void TMemoryStream::LoadBytes(std::vector<uint8_t> bytes) {
  FData = std::move(bytes);
  FPosition = 0;
  FModified = false;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  // A written stream, or one already at or past its end, returns ReadBytes' copy and keeps its
  // bytes.
  if (FModified || FPosition >= FData.size()) return ReadBytes();
  std::vector<uint8_t> out;
  if (FPosition == 0) {
    out = std::move(FData);
    FData.clear();
  } else {
    out.assign(FData.begin() + static_cast<std::ptrdiff_t>(FPosition), FData.end());
  }
  FPosition = 0;
  return out;
}

void TMemoryStream::Clear() {
  CheckWritable();
  FData.clear();
  FPosition = 0;
  FModified = true;
}

void TMemoryStream::Commit() {
  if (!FModified) return;
  // Cleared first: a failing handler must not run again from the destructor.
  FModified = false;
  if (FOnCommit) FOnCommit(*this);
}

void TMemoryStream::CheckWritable() const {
  if (FReadOnly) DatabaseError(msg::BlobStreamReadOnly);
}

}  // namespace udb
