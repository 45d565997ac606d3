// The terminal presenter: shows the screen memory on a real terminal through ncursesw and
// brings its keys back as PC key codes. The only file of the platform that knows curses.
#pragma once

#include <memory>

#include "platform/presenter.h"

namespace platform {

// Takes over the terminal (alternate screen, raw keys, no echo) and prepares the bytes and
// modes that give it back, also from a crash signal's handler.
std::unique_ptr<Presenter> make_terminal_presenter();

// Installs handlers for the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that
// give the terminal back with the prepared bytes and modes, then let the signal end the
// program as it would.
void install_crash_handlers();

}  // namespace platform
