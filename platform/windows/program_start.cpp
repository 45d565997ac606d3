// The start of a program on the Windows console. Without a console on both sides there is
// nothing to show the screen on or to read keys from: one line on standard error, and
// nothing else is touched.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/windows/console_presenter.h"

namespace platform {

void program_start(std::string_view name, std::string_view title) {
  own_path();
  install_break_handlers();
  std::unique_ptr<Presenter> presenter = windows_console::make_console_presenter(std::wstring(title.begin(), title.end()));
  if (!presenter) {
    const std::string line = std::string(name) + ": standard input and output must be a console\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::exit(1);
  }
  console::start(std::move(presenter));
  console::present_during_work(true);
}

}  // namespace platform
