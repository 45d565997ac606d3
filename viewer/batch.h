// vellix started with arguments: the forms for scripts. Without arguments the program
// runs on the terminal as always; with them it never sets the terminal up.
#pragma once

namespace viewer {

// Runs the form the arguments ask for (--help, --version, --edit, --export [FILE],
// --import [FILE], in GNU's option syntax) and ends the program; a usage error ends it
// with exit code 2.
[[noreturn]] void run_command_line(int argc, char** argv);

}  // namespace viewer
