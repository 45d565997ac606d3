// The Windows build's programs under wine, for the end-to-end tests: the shell line that
// runs one in a tmux pane, in the Windows build's own prefix, and the prefix made once (a
// lock keeps test processes that start together from making it twice).
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/tmux_harness.h"

namespace wine_run {

// The Windows build's programs.
inline const std::string WINDOWS_VELLIX = std::string(WINDOWS_BUILD_DIR) + "/vellix.exe";
inline const std::string WINDOWS_ZXXFER = std::string(WINDOWS_BUILD_DIR) + "/zxxfer.exe";
// How long a wine test waits for a screen: wine's first start in a fresh prefix is slow.
inline constexpr auto WINE_WAIT = std::chrono::seconds(30);

// The prefix under the Windows build folder.
inline std::string prefix() { return std::string(WINDOWS_BUILD_DIR) + "/wine-prefix"; }

// The environment wine runs with: the prefix, no debug chatter, no offer to install the
// .NET or HTML engines.
inline std::string environment() {
  return "WINEPREFIX='" + prefix() + "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='";
}

// A shell line that runs program (a path or a name in the working directory) with args.
// wine leaves the terminal's interrupt on and turns Ctrl-C into the console's control
// event: a session runs it with shell_survives_interrupt.
inline std::string command(const std::string& program, const std::string& args = "") {
  return "env " + environment() + " wine " + program + (args.empty() ? "" : " " + args);
}

// Both programs are built (make windows; make test builds them before it runs the tests).
inline bool programs_built() {
  return std::filesystem::exists(WINDOWS_VELLIX) && std::filesystem::exists(WINDOWS_ZXXFER);
}

// A file the tests put into the prefix once wineboot has made it. Not the prefix's own
// system.reg: wine's server writes that only when it ends, seconds after wineboot returns
// and later still while other tests keep the server busy, so a test that made the prefix
// would find it missing.
inline std::string prefix_made_mark() { return prefix() + "/.made-for-tests"; }

// Makes the prefix unless it is there; true when it is there afterwards.
inline bool ensure_prefix() {
  const std::string mark = "'" + prefix_made_mark() + "'";
  const std::string line = "flock '" + prefix() + ".lock' sh -c \"test -f " + mark + " || { env " +
                           environment() + " wine wineboot --init >/dev/null 2>&1 && touch " +
                           mark + "; }\"; test -f " + mark;
  return std::system(line.c_str()) == 0;
}

// Polls until wine's console has taken the pane's terminal (its line discipline no longer
// edits or echoes lines): keys sent before then would be echoed and held by the terminal.
// The first screen can show a moment before that.
inline bool wait_for_console(const tmux_harness::Session& session,
                             std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  std::string tty = session.tmux({"display", "-p", "-t", "s", "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto [status, modes] = tmux_harness::run_capture({"stty", "-F", tty, "-a"});
    if (status == 0 && modes.find("-icanon") != std::string::npos &&
        modes.find("-echo ") != std::string::npos)
      return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Polls a tmux format of the pane (#{cursor_flag}, ...) until it reads want.
inline bool wait_for_format(const tmux_harness::Session& session, const std::string& format,
                            const std::string& want,
                            std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (session.tmux({"display", "-p", "-t", "s", format}) == want + "\n") return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace wine_run
