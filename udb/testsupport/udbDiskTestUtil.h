// Test helpers for the file layer: a unique temporary folder removed at the
// end, a fresh empty database in it, and raw byte access for damaging files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbCreate.h"

#include "udb/testsupport/udbTempDir.h"

namespace udb::testing {


inline std::string NewDatabase(const TTempDir& dir, const std::string& name = "test.qyd",
                               TCreateDatabaseOptions options = {}) {
  std::string path = dir.File(name);
  CreateEmptyDatabase(path, options);
  return path;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path, std::int64_t offset,
                                           std::size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::vector<std::uint8_t> out(length);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

inline void FlipByte(const std::string& path, std::int64_t offset) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekg(offset);
  char c = 0;
  f.get(c);
  f.seekp(offset);
  f.put(static_cast<char>(c ^ 0x5A));
}

// Runs `action` and returns the engine error it raised (fails the test if none).
inline EUdbDatabaseError CatchEngineError(const std::function<void()>& action) {
  try {
    action();
  } catch (const EUdbDatabaseError& e) {
    return e;
  }
  ADD_FAILURE() << "no EUdbDatabaseError raised";
  return EUdbDatabaseError(0, "", "", "", "", "");
}

}  // namespace udb::testing
