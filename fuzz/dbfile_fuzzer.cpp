// libFuzzer target: opening a database file and reading all of it.
//
// The input is the file's bytes. Before it is written out the CRCs of the
// database header and the security header are recomputed, so that mutations
// reach the structures behind them instead of stopping at the checksum (the
// checksum tests live in the unit tests). The file is then read as a whole
// (DbFileReader.h). Refusals by the engine are expected (FuzzSupport.h);
// crashes, undefined behaviour, leaks and hangs are the faults looked for.
//
// The seeds come from make_seeds (valid databases with tables, records,
// blobs and indexes, plain and encrypted).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/DbFileReader.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"
#include "udb/common/udbEndian.h"

namespace {

// One file per process, on a memory file system when there is one.
const std::string& ScratchPath() {
  static const std::string path = [] {
    std::error_code ec;
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir, ec) || access(dir.c_str(), W_OK) != 0)
      dir = std::filesystem::temp_directory_path();
    return (dir / ("quillory_dbfile_fuzz_" + std::to_string(getpid()) + ".qyd")).string();
  }();
  return path;
}

void RemoveScratch() { std::remove(ScratchPath().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= udb::UdbDatabaseHeaderSize)
    udb::PutLE32(bytes.data() + 250, udb::ComputeDatabaseHeaderCrc(bytes.data()));
  constexpr std::size_t securityEnd = udb::UdbSecurityHeaderOffset + udb::UdbSecurityHeaderSize;
  if (bytes.size() >= securityEnd) {
    std::uint8_t* security = bytes.data() + udb::UdbSecurityHeaderOffset;
    udb::PutLE32(security + 36, udb::ComputeSecurityHeaderCrc(security));
  }

  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!written) return 0;
  // The engine log keeps its last 500 lines; emptying it keeps each raise cheap.
  udb::TDBLogger::Instance().Clear();
  // The master key only for files that claim encryption: setting it costs a
  // Blowfish key schedule.
  const bool encrypted = bytes.size() >= 250 && udb::GetLE32(bytes.data() + 246) != 0;
  (void)quillory_fuzz::ReadWholeDatabase(ScratchPath(), encrypted);
  return 0;
}
