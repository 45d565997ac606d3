// The program's own services: its own path, the split of a DOS path, and the end of the run
// with an exit code. Every end gives the terminal back as it was, deletes private copies that
// were not put in place, and repeats on standard error the texts that the program ended with.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Starts a program on the real terminal: standard input and output must be terminals
// (else a one-line error on standard error and exit code 1), the break and crash signals
// are set up and the console starts on the terminal presenter. name: the program's name
// for the error line.
void program_start(std::string_view name);

// The resolved /proc/self/exe, read once at start; empty when it cannot be read or names a
// file that is gone. A host path, never cut or mapped.
const std::string& own_path();

// Ends the program with the exit code: end hooks run, the presenter shut down, end texts
// written to standard error. Never returns (a test may have it throw instead).
[[noreturn]] void halt(int exit_code);

// A text that the program ends with on the screen ("^C", the run-time error line, ...):
// it is written once more to standard error after the terminal is given back.
void add_end_text(std::string text);

// Ends the program with a line that says why (the run-time error line): written to the
// console at the cursor, kept as an end text, then halt(exit_code).
[[noreturn]] void stop_with_line(std::string_view line, int exit_code);

// Work to do at every end before the exit (deleting a private copy, say). Runs once.
void add_end_hook(std::function<void()> hook);

// Long work (file operations) reports here now and then, so that the screen can reach the
// terminal while it runs; the console sets the hook. Costs a call when nothing is set.
void set_work_progress_hook(void (*hook)());
void work_progress();

}  // namespace platform

// Splits a DOS path: dir up to and including its last "\", "/" or ":" (at most 67
// characters), name the rest up to its first "." (at most 8), ext the rest from that "."
// (at most 4, the dot included).
namespace dos {

void split_path(std::string_view path, std::string& dir, std::string& name, std::string& ext);

}  // namespace dos
