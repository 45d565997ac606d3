// The child side of the update tests: a copy of the test program started with FLAG and a
// mode acts as a viewer would on its own file, and reports by its exit code.
#pragma once

#include <cstdint>
#include <string_view>

namespace update_child {

constexpr const char* FLAG = "--update-child";
// Writes TEXT into its own file at OFFSET and closes it, which puts the copy in place.
constexpr const char* UPDATE = "update";
// Writes into its own file and is killed before the close.
constexpr const char* WRITE_AND_DIE = "write-and-die";
// Only starts: removes what earlier updates left beside the program.
constexpr const char* START = "start";

// The DOS stub's message ("This program cannot be run in DOS mode"), which no Windows
// start reads.
constexpr std::int64_t OFFSET = 0x4E;
constexpr std::string_view TEXT = "Updated!";

// Exit codes.
constexpr unsigned long DONE = 0;
constexpr unsigned long KILLED = 9;
constexpr unsigned long FAILED = 1;  // and 10 + the step that failed

// Runs the mode named by argv when it is a child's; answers whether it was.
bool run_if_child(int argc, char** argv, unsigned long& exit_code);

}  // namespace update_child
