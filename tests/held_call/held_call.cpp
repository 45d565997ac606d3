// Linked into test builds of the two programs (vellix_held_call, zxxfer_held_call), beside
// their own main: HELD_CALL=CALL:N:MS holds the Nth host file call named CALL ("write_at",
// "read_at", "rename_no_replace", ...) for MS milliseconds before it runs, as a slow disk
// would, so that an end-to-end test can read the screen while one step blocks.
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/testing/seams.h"

namespace {

struct HoldCall {
  HoldCall() {
    const char* value = std::getenv("HELD_CALL");
    if (value == nullptr) return;
    const std::string setting = value;
    const std::size_t first = setting.find(':');
    const std::size_t second = setting.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return;
    const std::string call = setting.substr(0, first);
    const int nth = std::atoi(setting.substr(first + 1, second - first - 1).c_str());
    const int hold_ms = std::atoi(setting.substr(second + 1).c_str());
    test_seams::set_before_file_call([call, nth, hold_ms, seen = 0](std::string_view name) mutable {
      if (name != call || ++seen != nth) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    });
  }
};
const HoldCall hold_call;

}  // namespace
