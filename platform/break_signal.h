// Ctrl-Break on Linux. No terminal sends it, so the break flag is set by the signals
// SIGINT, SIGTERM, SIGHUP and SIGQUIT and by Ctrl-\ at the keyboard. The handler only sets
// the flag and writes a byte to a pipe that the key wait polls, so a waiting program wakes.
#pragma once

namespace platform {

// Installs the handlers and makes the wake-up pipe. Safe to call twice.
void install_break_handlers();

// True once a break has been asked for; stays true.
bool break_pending();

// Sets the flag as a break key does (Ctrl-\, Ctrl-C in the line input) and wakes the wait.
void raise_break();

// Wakes the key wait without a break (a resize, a continue); safe in a signal handler.
void wake_key_wait();

// True when the break came from SIGHUP: the terminal is gone and must not be drawn on.
bool terminal_hung_up();

// The read end of the wake-up pipe (-1 before install_break_handlers); the presenter polls
// it beside the terminal.
int break_wake_fd();

}  // namespace platform
