// What the scriptable forms of both programs share: a start without a terminal, code page
// 437 texts written to the standard streams as the locale shows them, names given on the
// command line as DOS names, and the version read from a release's tag.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace script {

// Readies a run from a script: the locale for the texts and the break signals. The
// terminal is never set up, so no terminal is needed on either side.
void start();

// Code page 437 bytes as the locale shows them: their Unicode glyphs in UTF-8 in a UTF-8
// locale, ASCII look-alikes in any other.
std::string shown_text(std::string_view cp437);

// A name given on the command line (a FILE, a menu's NAME) as the DOS name it stands for,
// converted once from the locale's encoding: each character as its code page 437 letter, a
// byte the locale does not decode kept as it is (it stands for that byte's letter, as in a
// name from a DOS disk). A character that code page 437 lacks would name another file: the
// run ends with exit code 2 and a line on standard error that names it.
std::string argument_name(std::string_view program, std::string_view what,
                          std::string_view argument);

// The text (code page 437) and a line end on stream, as the locale shows it. A break asked
// for by then ends the program first, as at any console write.
void write_line(std::FILE* stream, std::string_view cp437);

// Bytes as they are on standard output (the usage, the version).
void write_output(std::string_view bytes);

// Ends the run with exit_code once all that was written to standard output has reached it:
// the stream is flushed and closed. Where a write, the flush or the close failed (a pipe
// whose reader is gone, a full device, no standard output at all), it ends with one line on
// standard error, "PROGRAM: standard output: REASON", and exit code 1 instead. A failed
// write to standard output never stops a run before this.
[[noreturn]] void end_run(std::string_view program, int exit_code);

// The version that a release's tag names: the word after its " V" ("1.20" in
// "Vellix <> V1.20 <> 11 Nov 1988"); empty when there is none.
std::string version_in_tag(std::string_view tag);

// "PROGRAM: FILE: reason" for a DOS name, the name as the locale shows it.
std::string file_line(std::string_view program, std::string_view dos_name,
                      std::string_view reason);

// Writes a line already in the host's text (dos::failure_line's, say) and a line end to
// standard error.
void write_error_line(std::string_view text);

// A usage error, as GNU tools report one: "PROGRAM: WHAT" and "Try 'PROGRAM --help' for
// more information." on standard error, exit code 2.
[[noreturn]] void usage_error(std::string_view program, std::string_view what);

// The usage error for what getopt_long answered with ':' or '?' (it is called with opterr
// 0 and an option string that begins with ':'): it names the option. Long options must
// have values of 256 and above, so that they are told from the short letters.
[[noreturn]] void option_error(std::string_view program, int answer, char** argv,
                               const option* long_options);

// The values of -h/--help and -V/--version among the long options; a program's own options
// take values from OPTION_OWN on.
constexpr int OPTION_HELP = 256;
constexpr int OPTION_VERSION = 257;
constexpr int OPTION_OWN = 258;

// The next option of the command line as getopt_long reads it (the short options -h and
// -V, the long ones given): help and version run at once (they end the run), a mistake
// ends it as option_error does. Answers the option's value, -1 after the last option
// (optind then indexes the first operand).
int next_option(std::string_view program, int argc, char** argv, const option* long_options,
                void (*help)(), void (*version)());

// Whether the arguments are the one argument "/?", which asks Windows programs for their
// help; only the Windows build takes it so.
bool asks_for_help_as_windows_does(int argc, char** argv);

}  // namespace script
