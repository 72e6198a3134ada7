// A unique folder under the system temp folder, removed with its contents.
// Tests only.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace udb::testing {

class TTempDir {
public:
  TTempDir() {
    std::random_device rd;
    FPath = std::filesystem::temp_directory_path() /
            ("q_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

}  // namespace udb::testing
