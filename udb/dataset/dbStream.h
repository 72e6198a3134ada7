// Byte streams for blob field values.
//
// TStream is the minimal stream contract; TMemoryStream keeps its bytes in
// memory. A dataset's CreateBlobStream returns a TMemoryStream whose commit
// handler stores the written bytes as the field's new value: the handler
// runs from Commit(), or from the destructor when the stream was written and
// not committed (an error there goes to HandleApplicationException, since a
// destructor cannot throw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace udb {

enum TSeekOrigin { soFromBeginning, soFromCurrent, soFromEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to `count` bytes at the position; returns the number read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes `count` bytes at the position (growing the stream); returns the
  // number written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // New position, clamped to 0 .. (no upper clamp: writing past the end
  // fills the gap with zeros).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t position) { Seek(position, soFromBeginning); }

  // The bytes from the position to the end.
  std::vector<uint8_t> ReadBytes();
  std::string ReadString();
  void WriteBytes(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
  void WriteString(std::string_view text) { Write(text.data(), text.size()); }
  // Copies `source` from its position to its end into this stream.
  void CopyFrom(TStream& source);
};

class TMemoryStream : public TStream {
public:
  using TCommitHandler = std::function<void(TMemoryStream&)>;

  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}
  // Runs the commit handler when the stream was written and not committed.
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t size) override;

  const std::vector<uint8_t>& Bytes() const { return FData; }
  // Replaces the content and rewinds; does not mark the stream written.
  void LoadBytes(std::vector<uint8_t> bytes);
  void Clear();  // empty, position 0; marks the stream written
  // What ReadBytes would return, moved out of a stream that was not written
  // (its content is then gone); a written stream gives a copy and keeps it.
  std::vector<uint8_t> TakeBytes();

  // Written since creation, the last Commit or the last LoadBytes.
  bool Modified() const { return FModified; }
  // When `readOnly`, Write and SetSize throw EDatabaseError.
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  void SetCommitHandler(TCommitHandler handler) { FOnCommit = std::move(handler); }
  // Runs the commit handler now when the stream was written; errors propagate.
  void Commit();

private:
  void CheckWritable() const;

  std::vector<uint8_t> FData;
  size_t FPosition = 0;
  bool FModified = false;
  bool FReadOnly = false;
  TCommitHandler FOnCommit;
};

}  // namespace udb
