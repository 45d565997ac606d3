// Runs the whole viewer in-process on the headless presenter, for the viewer's tests: the
// document record is saved before and given back after each test, the keys are scripted,
// and the run's end comes back as its exit code.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "support/viewer_document.h"
#include "viewer/record.h"
#include "viewer/viewer.h"

namespace viewer_test {

using namespace viewer;
using viewer_document::document;

using Frame = std::array<std::uint8_t, platform::VIDEOLEN>;
using Keys = std::vector<std::uint8_t>;

// Extended keys as the console delivers them: 0, then the scan code.
inline Keys ext(std::uint8_t scan) { return {0, scan}; }
inline const Keys key_pgdn = ext(keys::PGDN), key_pgup = ext(keys::PGUP),
                  key_home = ext(keys::HOME), key_end = ext(keys::END), key_up = ext(keys::UP),
                  key_down = ext(keys::DOWN),
                  key_f1 = ext(keys::F1), key_f6 = ext(keys::F6), key_f9 = ext(keys::F9),
                  key_esc = {keys::ESC}, key_enter = {keys::ENTER}, key_ctrl_c = {3};

inline std::string row_text(const Frame& frame, int row, int from_col = 1, int to_col = 80) {
  std::string text;
  for (int col = from_col; col <= to_col; ++col)
    text += static_cast<char>(frame[platform::ScreenMemory::offset(col, row)]);
  return text;
}
inline std::uint8_t attr_at(const Frame& frame, int col, int row) {
  return frame[platform::ScreenMemory::offset(col, row) + 1];
}
inline std::uint8_t char_at(const Frame& frame, int col, int row) {
  return frame[platform::ScreenMemory::offset(col, row)];
}
inline std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "Line 001" and so on: every body line names its index, so a page tells where it starts.
inline std::string numbered_line(int index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Line " + digits;
}

struct RunResult {
  int exit_code = -1;
  std::vector<Frame> frames;  // the screen at each wait for a key, in order
  int bells = 0;
};

class ViewerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_record_, &document, sizeof document);
    test_seams::set_halt_throws(true);
    test_seams::set_own_path("/x/y/vellix");
  }
  void TearDown() override { std::memcpy(&document, &saved_record_, sizeof document); }

  // A document of numbered lines with the given last line index (the stored value as it
  // is, also a damaged one); lines 1 to 276 are all filled, so a line shown past the last line
  // would be seen.
  static void use_numbered_document(int maxent) {
    document.lines[0].assign("Numbered Title");
    for (int i = 1; i < RECORD_LINES; ++i) document.lines[i].assign(numbered_line(i));
    document.last_line = static_cast<std::int16_t>(maxent);
  }

  // Starts the console on a headless presenter and runs the viewer until it ends. before:
  // what to do on the fresh console first (a user's screen, say).
  static RunResult run(const Keys& keys, int mode = 3,
                       void (*before)(platform::ScreenMemory&) = nullptr) {
    auto presenter = std::make_unique<platform::HeadlessPresenter>(keys, mode);
    platform::HeadlessPresenter* shown = presenter.get();
    test_seams::reset_break();
    console::start(std::move(presenter));
    if (before != nullptr) before(console::screen());
    RunResult result;
    try {
      run_on_console();
    } catch (const test_seams::ProgramExit& end) {
      result.exit_code = end.exit_code;
    }
    result.frames = shown->frames();
    result.bells = shown->bells();
    return result;
  }

  // The keys joined, Esc at the end.
  static Keys script(std::initializer_list<Keys> keys, bool esc = true) {
    Keys all;
    for (const Keys& k : keys) all.insert(all.end(), k.begin(), k.end());
    if (esc) all.push_back(keys::ESC);
    return all;
  }

 private:
  DocumentRecord saved_record_;
};

}  // namespace viewer_test
