// The key strings that terminfo names for a terminal type, on a terminal of the test's own:
// the console demo runs under the type, gets the type's F1 and F6 (and a Shift or Ctrl
// F-key where the type names one as kf13 and up), and shows the PC codes they gave. Each
// of these types sends strings that the built-in rules would read as something else: Alt
// and a key then Enter, a DCS string, Alt-?, a mouse report, a keypad key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace {

using pty_terminal::PtyTerminal;

// The string of a terminfo capability of the type, through infocmp; empty where the type
// lacks it (or the database lacks the type).
std::string key_string(const std::string& type, const std::string& cap) {
  const auto [status, terminfo] = tmux_harness::run_capture({"infocmp", "-1", "-q", "-x", type});
  if (status != 0) return {};
  const std::string needle = "\t" + cap + "=";
  const std::size_t at = terminfo.find(needle);
  if (at == std::string::npos) return {};
  std::string bytes;
  for (std::size_t i = at + needle.size(); i < terminfo.size() && terminfo[i] != ','; ++i) {
    const char c = terminfo[i];
    if (c == '\\' && i + 1 < terminfo.size()) {
      const char e = terminfo[++i];
      if (e == 'E' || e == 'e') {
        bytes += '\x1b';
      } else if (e == 'r') {
        bytes += '\r';
      } else if (e == 's') {
        bytes += ' ';
      } else if (e >= '0' && e <= '7') {
        int value = e - '0';
        for (int n = 0; n < 2 && i + 1 < terminfo.size() && terminfo[i + 1] >= '0' && terminfo[i + 1] <= '7'; ++n)
          value = value * 8 + (terminfo[++i] - '0');
        bytes += static_cast<char>(value);
      } else {
        bytes += e;  // \\ \^ \, and the like
      }
    } else if (c == '^' && i + 1 < terminfo.size()) {
      bytes += static_cast<char>(terminfo[++i] & 0x1F);
    } else {
      bytes += c;
    }
  }
  return bytes;
}

TEST(TerminalKeyStrings, TheTypesOwnStringsActAsTheirKeys) {
  struct Case {
    const char* type;
    std::vector<std::pair<const char*, const char*>> keys;  // capability, the codes shown
  };
  const Case cases[] = {
      {"hp2621b", {{"kf1", "00 3B"}, {"kf6", "00 40"}}},   // ESC p CR, ESC u CR
      {"ibmmono", {{"kf1", "00 3B"}, {"kf6", "00 40"}}},   // ESC S, ESC P
      {"vi50", {{"kf1", "00 3B"}, {"kf6", "00 40"}}},      // ESC P, ESC ]
      {"ibm3161", {{"kf1", "00 3B"}, {"kf13", "00 54"}}},  // ESC a CR, ESC ! a CR
      {"tvi970", {{"kf1", "00 3B"}, {"kf6", "00 40"}}},    // ESC ? a, ESC ? f
      {"scoansi", {{"kf1", "00 3B"}, {"kf13", "00 54"}, {"kf25", "00 5E"}}},  // ESC [ M, Y, k
      {"cons25", {{"kf1", "00 3B"}, {"kf2", "00 3C"}, {"kf6", "00 40"}}},     // ESC [ M, N, R
      // F-keys that are the keypad's application forms too: the type's key wins.
      {"vt100", {{"kf6", "00 40"}, {"kf8", "00 42"}, {"kf9", "00 43"}, {"kf10", "00 44"}}},
      {"apollo_color", {{"kf5", "00 3F"}, {"kf7", "00 41"}}},  // ESC O t, v
      {"att4415", {{"kf8", "00 42"}}},                          // ESC O j
      {"att510a", {{"kf1", "00 3B"}, {"kf3", "00 3D"}}},        // ESC O m, u
  };
  for (const Case& c : cases) {
    if (key_string(c.type, "kf1").empty()) {
      ADD_FAILURE() << c.type << " is not in the terminfo database (ncurses-term)";
      continue;
    }
    tmux_harness::TempDir dir("key-strings");
    PtyTerminal t({.program = tmux_harness::copy_binary(program_paths::console_demo(), dir.path()),
                   .workdir = dir.path(),
                   .env = {{"TERM", c.type}, {"LANG", "C.UTF-8"}}});
    ASSERT_TRUE(t.read_until("\x1b[c")) << c.type;
    t.send("\x1b[?62;22c");
    ASSERT_TRUE(t.read_until("keys:")) << c.type;
    for (const auto& [cap, codes] : c.keys) {
      const std::size_t from = t.output().size();
      t.send(key_string(c.type, cap));
      EXPECT_TRUE(t.read_until(codes, std::chrono::seconds(10), from)) << c.type << " " << cap;
    }
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0) << c.type;
  }
}

}  // namespace
