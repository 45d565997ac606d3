// zxxfer started with arguments: the forms for scripts. Without arguments the program
// runs on the terminal as always; with them it never sets the terminal up.
#pragma once

#include <string>

namespace upgrade {

// Runs the form the arguments ask for (--help, --version, --show FILE, or NAME: the whole
// upgrade of that menu) and ends the program; a usage error ends it with exit code 2.
[[noreturn]] void run_command_line(int argc, char** argv);

// The program's name and the version that the release's tag names, "zxxfer 2.20": what
// --version prints and the window's title.
std::string name_and_version();

}  // namespace upgrade
