// Ctrl-Break, as the programs and the console see it: one flag that a break sets and that
// stays set. Which signals and keys set it, and how a waiting program wakes, is the host's
// (on Linux break_signal.h, which also defines these).
#pragma once

namespace platform {

// Installs the host's break handlers. Safe to call twice.
void install_break_handlers();

// True once a break has been asked for; stays true.
bool break_pending();

// Sets the flag as a break key does (Ctrl-\, Ctrl-C in the line input) and wakes the wait.
void raise_break();

// True when the break came from a hang-up: the terminal is gone and must not be drawn on.
bool terminal_hung_up();

}  // namespace platform
