// Ctrl-Break on Windows: the console's control handler (SetConsoleCtrlHandler) sets the
// break flag of platform/break_signal.h and signals an event that the key wait waits on
// beside the console input, so that a waiting program wakes.
#pragma once

#include <windows.h>

namespace platform::windows_console {

// The event the handler signals (auto-reset); nullptr before install_break_handlers.
HANDLE break_wake_event();

// While the program's own console takes its keys (input, not nullptr), a Ctrl-C that still
// comes as a control event is put into that input as the key it is, as Windows' own
// console does with processed input off; nullptr: a Ctrl-C event is a break again.
void take_ctrl_c_as_key(HANDLE input);

}  // namespace platform::windows_console
