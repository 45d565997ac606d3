// A fresh temporary directory as the working directory of one Windows host test, with no
// I/O result pending; removed afterwards. Files are made and read back through the wide
// calls, so that the names the tests compare are the ones on the disk.
#pragma once

// Before windows.h, whose MAX_PATH macro would replace the DOS one.
#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace windows_test {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& bytes) {
  file_bytes::write_all(path, bytes);
}

inline std::string read_file(const fs::path& path) { return file_bytes::read_all(path); }

// The names in a directory as Windows spells them.
inline std::vector<std::wstring> names_in(const fs::path& dir) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    static int made = 0;
    dir_ = fs::temp_directory_path() /
           (L"winhost-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    dos::io_result();
  }
  void TearDown() override {
    dos::io_result();
    fs::current_path(old_cwd_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path old_cwd_;
  fs::path dir_;
};

}  // namespace windows_test
