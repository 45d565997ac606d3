// Ctrl-Break on Windows: the console's control handler (SetConsoleCtrlHandler) sets the
// break flag of platform/break_signal.h and signals an event that the key wait waits on
// beside the console input, so that a waiting program wakes.
#pragma once

#include <windows.h>

namespace platform::windows_console {

// The event the handler signals (auto-reset); nullptr before install_break_handlers.
HANDLE break_wake_event();

}  // namespace platform::windows_console
