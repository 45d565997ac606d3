// The terminal presenter: shows the screen memory on a real terminal and brings its keys
// back as PC key codes, over the terminal session, input and output; what the terminal is
// comes from terminfo (terminfo.h).
#pragma once

#include <memory>
#include <string>

#include "platform/pc/presenter.h"

namespace platform {

// Takes over the terminal (alternate screen, raw keys, no echo) through the terminal
// session. A terminal type that cannot be used ends the program with one line on standard
// error that starts with the program's name, and exit code 1. title: the terminal's title
// where the screen's row 1 is not shown; empty, that row's text.
std::unique_ptr<Presenter> make_terminal_presenter(const std::string& program,
                                                   const std::string& title = {});

}  // namespace platform
