// A fresh temporary directory as the working directory of one DOS files test, with the
// drive variables cleared, no I/O result pending and no disk limit; all undone afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "platform/testing/seams.h"
#include "platform/dos/dos_files.h"

namespace dos_test {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& bytes) {
  file_bytes::write_all(path, bytes);
}

inline std::string read_file(const fs::path& path) { return file_bytes::read_all(path); }

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "dosfiles-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    }
    dos::io_result();
    test_seams::set_disk_space(-1);
  }

  void TearDown() override {
    dos::io_result();
    test_seams::set_disk_space(-1);
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    }
  }

  const fs::path& dir() const { return dir_; }

 private:
  fs::path old_cwd_;
  fs::path dir_;
};

}  // namespace dos_test
