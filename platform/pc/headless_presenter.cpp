// The headless presenter: hands the program its scripted keys one at a time and keeps the
// screen as it stood at each wait, for tests that look at what the program showed.
#include "platform/pc/headless_presenter.h"

#include <algorithm>
#include <utility>

#include "platform/pc/break_flag.h"

namespace platform {

HeadlessPresenter::HeadlessPresenter(std::vector<std::uint8_t> keys, int mode)
    : script_(keys.begin(), keys.end()), mode_(mode) {
  const ScreenMemory blank;
  std::copy(blank.bytes(), blank.bytes() + VIDEOLEN, last_.begin());
}

void HeadlessPresenter::present(const ScreenMemory& screen) {
  std::copy(screen.bytes(), screen.bytes() + VIDEOLEN, last_.begin());
}

// A wait with keys still queued returns at once; otherwise the screen becomes a frame and
// the next key of the script is handed over (an extended key with its scan code).
void HeadlessPresenter::wait_input(int /*timeout_ms*/, std::deque<std::uint8_t>& keys) {
  if (!keys.empty()) return;
  frames_.push_back(last_);
  if (script_.empty()) throw ScriptExhausted();
  const std::uint8_t key = script_.front();
  script_.pop_front();
  if (key == 0) {
    keys.push_back(0);
    if (!script_.empty()) {
      keys.push_back(script_.front());
      script_.pop_front();
    }
  } else if (key == SCRIPT_BREAK) {
    raise_break();
  } else {
    keys.push_back(key);
  }
}

}  // namespace platform
