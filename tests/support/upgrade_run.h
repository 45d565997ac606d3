// Runs parts of the upgrade utility in-process on the headless presenter, for its tests:
// each test gets a fresh temporary working directory, scripted keys, and the end of the
// run back as its exit code with the screens shown at each key wait.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "support/temp_dir.h"

namespace upgrade_test {

using Frame = std::array<std::uint8_t, platform::VIDEOLEN>;
using Keys = std::vector<std::uint8_t>;

constexpr std::uint8_t ENTER = 13;
// A line typed at the prompt and ended with Enter.
inline Keys typed(const std::string& line) {
  Keys keys(line.begin(), line.end());
  keys.push_back(ENTER);
  return keys;
}
inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::uint8_t char_at(const Frame& f, int col, int row) {
  return f[platform::ScreenMemory::offset(col, row)];
}
inline std::uint8_t attr_at(const Frame& f, int col, int row) {
  return f[platform::ScreenMemory::offset(col, row) + 1];
}
// The bytes of a row from from_col to to_col.
inline std::string row_text(const Frame& f, int row, int from_col = 1, int to_col = 80) {
  std::string text;
  for (int col = from_col; col <= to_col; ++col) text += static_cast<char>(char_at(f, col, row));
  return text;
}
inline std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline Frame screen_now() {
  Frame f;
  const std::uint8_t* bytes = console::screen().bytes();
  std::copy(bytes, bytes + platform::VIDEOLEN, f.begin());
  return f;
}

struct RunResult {
  int exit_code = -1;  // -1: the routine returned; -2: it waited for a key past the script
  std::vector<Frame> frames;
  Frame final_screen{};
  int bells = 0;
};

class UpgradeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    dir_ = temp_dir::make("zxxfer-test");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::current_path(dir_);
    test_seams::set_halt_throws(true);
    test_seams::reset_break();
    console::start(std::make_unique<platform::HeadlessPresenter>());
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::error_code ignored;
    // Read-only files and directories made by a test must not keep it from being removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
    test_seams::reset_break();
  }

  // Starts a fresh console with the keys and runs body until it returns or the program ends.
  RunResult run(const Keys& keys, const std::function<void()>& body, int mode = 3) {
    test_seams::reset_break();
    auto owned = std::make_unique<platform::HeadlessPresenter>(keys, mode);
    platform::HeadlessPresenter* presenter = owned.get();
    console::start(std::move(owned));
    RunResult result;
    try {
      body();
    } catch (const test_seams::ProgramExit& end) {
      result.exit_code = end.exit_code;
    } catch (const platform::ScriptExhausted&) {
      result.exit_code = -2;
    }
    result.frames = presenter->frames();
    result.final_screen = screen_now();
    result.bells = presenter->bells();
    return result;
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

}  // namespace upgrade_test
