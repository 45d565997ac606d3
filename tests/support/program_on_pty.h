// A program copied into a temporary directory of its own and run there on the test's
// pseudo-terminal, as an xterm-256color in a UTF-8 locale (the environment given on top).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace pty_terminal {

struct ProgramOnPty {
  tmux_harness::TempDir dir;
  PtyTerminal terminal;
  explicit ProgramOnPty(const std::string& binary, const std::string& dir_prefix = "pty",
                        std::vector<std::pair<std::string, std::string>> env = {})
      : dir(dir_prefix),
        terminal({.program = tmux_harness::copy_binary(binary, dir.path()),
                  .workdir = dir.path(),
                  .env = as_xterm(std::move(env))}) {}

  static std::vector<std::pair<std::string, std::string>> as_xterm(
      std::vector<std::pair<std::string, std::string>> env) {
    env.insert(env.begin(), {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}});
    return env;
  }
};

}  // namespace pty_terminal
