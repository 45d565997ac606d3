// The program's run: its start on the host, its own path, and its end with an exit code.
// Every end gives the display back as it was, runs the end hooks (deleting private copies
// that were not put in place, say), and repeats on standard error the texts that the program
// ended with. The start and the own path are the host's; the rest is kept here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Starts a program on the host's real terminal: standard input and output must be
// terminals (else a one-line error on standard error and exit code 1), the break and crash
// signals are set up and the console starts on the host's presenter. name: the program's
// name for the error line. title: the window's title where the screen's row 1 is not shown
// (a terminal of 24 rows); empty, that row's text is the title.
void program_start(std::string_view name, std::string_view title = {});

// The running program's own file, read once at start; empty when it cannot be read or
// names a file that is gone. A host path, never cut or mapped.
const std::string& own_path();

// Closes the standard output's descriptor, as a scripted run's end does to learn whether
// its output got out: errno's value where the close failed, else 0. The host's.
int close_standard_output();

// Ends the program with the exit code: end hooks run, the display shut down, end texts
// written to standard error. Never returns (a test may have it throw instead).
[[noreturn]] void halt(int exit_code);

// The program's name for the lines it writes to standard error ("vellix"); set by
// begin_process.
void set_program_name(std::string_view name);
const std::string& program_name();

// A text that the program ends with on the screen ("^C", the run-time error line, ...):
// it is written once more to standard error after the display is given back. Code page
// 437 bytes as the screen showed them, or a text already in the host's encoding.
enum class EndTextForm { Cp437, HostText };
void add_end_text(std::string text, EndTextForm form = EndTextForm::Cp437);

// Work to do at every end before the exit (deleting a private copy, say). Runs once.
void add_end_hook(std::function<void()> hook);

// What gives the display back at the end; the console sets it when it starts.
void set_display_shutdown(void (*shutdown)());

// What an end with a failure's texts (an exit code other than 0 and 255) does after
// writing them: the host sets it where the program's window closes with it (a console of
// its own on Windows), to wait for a key there. Nothing is done while none is set.
void set_end_wait(void (*wait)());

// Long work (file operations) reports here now and then, so that the screen can reach the
// terminal while it runs; the console sets the hook. Costs a call when nothing is set.
void set_work_progress_hook(void (*hook)());
void work_progress();

}  // namespace platform
