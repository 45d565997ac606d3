// The start of a program on the Windows console. Without a console on both sides there is
// nothing to show the screen on or to read keys from: one line on standard error, and
// nothing else is touched. Where the console is the program's own (started from Explorer,
// not from a shell), an end with a failure waits for a key before its window closes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/windows/console_presenter.h"

namespace platform {

namespace {

constexpr const wchar_t* CLOSE_LINE = L"Press any key to close this window.\r\n";

// Only this process is attached to the console: it goes when the program ends.
bool console_is_own() {
  DWORD ids[2];
  return GetConsoleProcessList(ids, 2) == 1;
}

// The line, then the first key pressed from now on (keys typed before it do not count).
void wait_in_own_console() {
  if (!console_is_own()) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  DWORD written = 0;
  WriteConsoleW(output, CLOSE_LINE, static_cast<DWORD>(wcslen(CLOSE_LINE)), &written, nullptr);
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, 0);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count) || count == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  SetConsoleMode(input, mode);
}

}  // namespace

void program_start(std::string_view name, std::string_view title) {
  own_path();
  install_break_handlers();
  std::unique_ptr<Presenter> presenter = windows_console::make_console_presenter(std::wstring(title.begin(), title.end()));
  if (!presenter) {
    const std::string line = std::string(name) + ": standard input and output must be a console\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::exit(1);
  }
  set_end_wait(wait_in_own_console);
  console::start(std::move(presenter));
  console::present_during_work(true);
}

}  // namespace platform
