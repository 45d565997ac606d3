// The break flag and the console's control events. Ctrl-Break is the break key itself. A
// Ctrl-C that reaches the handler in a run from a script (where the console processes
// Ctrl-C) is a break too, as SIGINT is on Linux. While the console is the program's own,
// Ctrl-C is a key (3), which the viewer ends on and the line input counts as a break; a
// console that still sends it as an event (wine's, from the terminal's interrupt) has it
// put into the input as that key. Closing the window,
// logoff and shutdown end the program as a hang-up does: with 255, without drawing, after
// the console was given back.
#include <windows.h>

#include "platform/pc/break_flag.h"
#include "platform/testing/seams.h"
#include "platform/windows/break_handler.h"

namespace platform {

namespace {

volatile LONG break_flag = 0;
volatile LONG hung_up_flag = 0;
HANDLE wake_event = nullptr;
HANDLE volatile ctrl_c_input = nullptr;

void wake() {
  if (wake_event != nullptr) SetEvent(wake_event);
}

// The key record a console gives for Ctrl-C pressed, with processed input off.
bool put_ctrl_c_key(HANDLE input) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = 'C';
  record.Event.KeyEvent.wVirtualScanCode = 0x2E;
  record.Event.KeyEvent.uChar.UnicodeChar = 3;
  record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  return WriteConsoleInputW(input, &record, 1, &written) && written == 1;
}

// Runs on a thread of its own that the system starts. After a close, logoff or shutdown
// the system ends the process as soon as the handler returns, so the handler waits: the
// program's own thread wakes, gives the console back and ends the process.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      if (HANDLE input = ctrl_c_input; input != nullptr && put_ctrl_c_key(input)) return TRUE;
      raise_break();
      return TRUE;
    case CTRL_BREAK_EVENT:
      raise_break();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&hung_up_flag, 1);
      raise_break();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// The event comes first, so that a break arriving during set-up already finds it.
void install_break_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool break_pending() { return InterlockedCompareExchange(&break_flag, 0, 0) != 0; }

void raise_break() {
  InterlockedExchange(&break_flag, 1);
  wake();
}

bool terminal_hung_up() { return InterlockedCompareExchange(&hung_up_flag, 0, 0) != 0; }

HANDLE windows_console::break_wake_event() { return wake_event; }

void windows_console::take_ctrl_c_as_key(HANDLE input) { ctrl_c_input = input; }

}  // namespace platform

// Clears the flags and a wake-up still signalled, so the next test starts calm.
void test_seams::reset_break() {
  InterlockedExchange(&platform::break_flag, 0);
  InterlockedExchange(&platform::hung_up_flag, 0);
  if (platform::wake_event != nullptr) ResetEvent(platform::wake_event);
}
