// The headless presenter for fast tests: keys come from a script, the screen memory is
// kept as frames, and nothing touches a terminal. A test installs it with console::start.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/presenter.h"

namespace platform {

// Thrown when a program waits for a key after the script has run out, so that a test
// whose script misses its closing key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// In a script, Ctrl-\ (not as the scan code after a 0) is the break key, as it is at the
// terminal: it sets the break flag and is never read by the program.
constexpr std::uint8_t SCRIPT_BREAK = 0x1C;

class HeadlessPresenter : public Presenter {
 public:
  // keys: the bytes the program will read, in order (an extended key as 0 and its scan
  // code). mode: the video mode the BIOS query answers.
  explicit HeadlessPresenter(std::vector<std::uint8_t> keys = {}, int mode = 3);

  void present(const ScreenMemory& screen) override;
  void wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) override;
  void bell() override { ++bells_; }
  void delay(int delay_ms) override { delayed_ms_ += delay_ms; }
  int video_mode() const override { return mode_; }
  void shutdown() override { shut_down_ = true; }

  // The screen memory as it was each time the program waited for a key with an empty
  // queue, in order; frames().back() is the latest such wait.
  const std::vector<std::array<std::uint8_t, VIDEOLEN>>& frames() const { return frames_; }
  const std::array<std::uint8_t, VIDEOLEN>& last_presented() const { return last_; }
  int bells() const { return bells_; }
  long delayed_ms() const { return delayed_ms_; }
  bool shut_down() const { return shut_down_; }

 private:
  std::deque<std::uint8_t> script_;
  int mode_;
  std::array<std::uint8_t, VIDEOLEN> last_{};
  std::vector<std::array<std::uint8_t, VIDEOLEN>> frames_;
  int bells_ = 0;
  long delayed_ms_ = 0;
  bool shut_down_ = false;
};

}  // namespace platform
