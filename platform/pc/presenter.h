// The presenter: what shows the screen memory to a person and brings their keys back.
// The console flushes through this interface and never knows which presenter it has:
// a host's presenter for the real programs (on Linux the terminal presenter), the
// headless one for tests.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/pc/screen_memory.h"

namespace platform {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Brings the display up to date with the screen memory (cells, cursor).
  virtual void present(const ScreenMemory& screen) = 0;

  // Waits up to timeout_ms (-1: without limit) for input or a break wake-up, appending the
  // decoded key bytes to keys. Returns at once when input is already there. Sets the break
  // flag itself when a key stands for Ctrl-Break.
  virtual void wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) = 0;

  // A tone was started (console::sound with more than 18 Hz).
  virtual void bell() = 0;

  // Waits delay_ms milliseconds (headless: counts them and returns).
  virtual void delay(int delay_ms) = 0;

  // The wait of a tone: delay_ms milliseconds, but no longer than until a key waits in
  // keys (one queued already, or one typed meanwhile and read into keys), so that the
  // beeps of a burst of keys never queue up behind each other. The terminal is read even
  // while keys wait, so that a break behind them counts at once. True when a key cut the
  // wait short. Headless: the scripted keys are no type-ahead; counts them as delay does.
  virtual bool tone_delay(int delay_ms, std::deque<std::uint8_t>& /*keys*/) {
    delay(delay_ms);
    return false;
  }

  // The BIOS video mode: 7 monochrome, 3 colour.
  virtual int video_mode() const = 0;

  // Gives the display back as it was before the program started. Safe to call twice.
  virtual void shutdown() = 0;
};

}  // namespace platform
