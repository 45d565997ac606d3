// The Windows build's programs under wine, for the end-to-end tests: the shell line that
// runs one in a tmux pane, in the Windows build's own prefix, and the prefix made once (a
// lock keeps test processes that start together from making it twice).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace wine_run {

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
  return std::filesystem::exists(std::string(WINDOWS_BUILD_DIR) + "/vellix.exe") &&
         std::filesystem::exists(std::string(WINDOWS_BUILD_DIR) + "/zxxfer.exe");
}

// Makes the prefix unless it is there; true when it is there afterwards.
inline bool ensure_prefix() {
  const std::string line = "flock '" + prefix() + ".lock' sh -c \"test -f '" + prefix() +
                           "/system.reg' || env " + environment() +
                           " wine wineboot --init >/dev/null 2>&1\"; test -f '" + prefix() +
                           "/system.reg'";
  return std::system(line.c_str()) == 0;
}

}  // namespace wine_run
