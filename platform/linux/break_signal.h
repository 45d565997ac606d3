// Ctrl-Break on Linux (the flag of break_flag.h). No terminal sends it, so the break flag
// is set by the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT and by Ctrl-\ at the keyboard.
// The handler only sets the flag and writes a byte to a pipe that the key wait polls, so a
// waiting program wakes. SIGHUP also marks the terminal as hung up.
#pragma once

#include "platform/pc/break_flag.h"

namespace platform {

// Wakes the key wait without a break (a resize, a continue); safe in a signal handler.
void wake_key_wait();

// The read end of the wake-up pipe (-1 before install_break_handlers); the presenter polls
// it beside the terminal.
int break_wake_fd();

}  // namespace platform
