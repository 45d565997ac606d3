// The start of a program on the real terminal. In a file of its own, so that tests which
// link the platform never pull in the terminal presenter.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/break_signal.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/linux/terminal_presenter.h"
#include "platform/linux/terminal_session.h"

namespace platform {

// Without a terminal on both sides there is nothing to show the screen on or to read keys
// from: one line on standard error, and nothing else is touched.
void program_start(std::string_view name, std::string_view title) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    const std::string line =
        std::string(name) + ": standard input and output must be a terminal\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::exit(1);
  }
  own_path();
  install_break_handlers();
  terminal_session::install_signal_handlers();
  console::start(make_terminal_presenter(std::string(name), std::string(title)));
  console::present_during_work(true);
}

}  // namespace platform
