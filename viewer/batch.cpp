// vellix from a script: the options, the usage, the version, and the export and import of
// the command bar run without a screen (the edit in the user's editor is viewer/edit.cpp). They are the command bar's own export_text, import_text and
// store_document; only their file and their messages are directed elsewhere: the messages
// that would wait for a key go to standard error, and nothing waits.
#include "viewer/batch.h"

#include <getopt.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/release.h"
#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/program.h"
#include "viewer/edit.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr std::string_view HELP_TEXT =
    "usage: vellix [--help | --version | --edit | --export [--utf8] [FILE] |\n"
    "               --import [--utf8] [FILE]]\n"
    "\n"
    "Without arguments: the document viewer on the terminal.\n"
    "\n"
    "  --edit           edit the document in your editor ($VISUAL, $EDITOR, editor, vi)\n"
    "                   and store it in the program file when it changed, as F9 and\n"
    "                   Esc do; a text the import refuses can be edited again\n"
    "  --export [FILE]  write the document as F6 does (code page 437, CR LF) to FILE,\n"
    "                   to standard output for -, or without FILE to the file F6 uses\n"
    "                   (NAME.TXT in the current directory, the older one kept as NAME.BAK)\n"
    "  --import [FILE]  read FILE (- for standard input; without FILE the file F9 reads)\n"
    "                   as F9 does and store it in the program file, as Esc does after F9\n"
    "  --utf8           with --export: write UTF-8 text with LF line ends, each byte as\n"
    "                   the glyph the screen shows; with --import: read UTF-8 text (CR LF,\n"
    "                   CR or LF) back into those bytes, refusing a character that code\n"
    "                   page 437 lacks, and the glyphs of bytes 13 and 26 (a line end and\n"
    "                   the text's end in the plain form), with its line and column (exit\n"
    "                   status 2); the glyph of byte 10 stays byte 10 in its line\n"
    "  -V, --version    print the name and version\n"
    "  -h, --help       print this help\n"
    "\n"
    "FILE may also follow as --export=FILE; options come in any order, and -- ends them\n"
    "(vellix --export -- -notes.txt).\n"
    "\n"
    "Exit status: 0 done; 2 usage error, import file not found or a text refused;\n"
    "7 a reported failure; another code: the run-time error of a file operation (its line\n"
    "on standard error, then one naming the file and the reason).\n";

// A name for the export or the import: "-" is the standard stream; other names are DOS
// names of at most 79 characters, and a longer one would be cut to another file's name.
void direct_to(ExportFile& export_file, std::string_view file) {
  if (file == "-") {
    // Not `= "-"`: gcc 12 warns of an overlap there with _FORTIFY_SOURCE=3 (a false one).
    export_file.path.assign(1, '-');
    export_file.target = ExchangeTarget::StandardStreams;
    return;
  }
  if (file.empty()) script::usage_error("vellix", "FILE must not be empty");
  const std::string name = script::argument_name("vellix", "FILE", file);
  if (name.size() > dos::MAX_PATH) {
    std::fputs("vellix: FILE: names are at most 79 characters\n", stderr);
    platform::halt(2);
  }
  export_file.path = name;
  export_file.target = ExchangeTarget::Named;
}

// The start of a run without a screen: the export file's name, as the interactive start
// has it, and the messages sent to standard error.
void start_without_screen(ViewerState& state, const char* file, TextForm form) {
  script::start();
  name_export_file(state.export_file);
  if (file != nullptr) direct_to(state.export_file, file);
  state.export_file.form = form;
  state.messages_to_standard_error = true;
}

// The export writes no message on success; "Unable to open" is its only reported failure.
[[noreturn]] void export_document(const char* file, TextForm form) {
  ViewerState state;
  start_without_screen(state, file, form);
  export_text(state);
  if (state.messages_written != 0) script::write_error_line(dos::failure_line("vellix"));
  platform::halt(state.messages_written == 0 ? 0 : 7);
}

// An import that could not open its file leaves the program file as it was; a warning
// that text may be lost is written and the import is stored all the same.
[[noreturn]] void import_document(const char* file, TextForm form) {
  ViewerState state;
  start_without_screen(state, file, form);
  import_text(state);
  if (state.refusal) {
    script::write_error_line(refusal_line(state));
    platform::halt(2);
  }
  if (!state.imported) {
    script::write_error_line(dos::failure_line("vellix"));
    platform::halt(2);
  }
  store_document(state);
  platform::halt(0);
}

// "vellix (vellix-zxxfer 1.0.0) 1.20": 1.20 is the version that the record's key tag names,
// then the release and the licence.
[[noreturn]] void print_version() {
  const std::string version = script::version_in_tag(shipped_key_tag().view());
  script::write_output(script::version_text("vellix", version));
  script::end_run("vellix", 0);
}

// The long options' values lie above every short letter's.
enum OptionValue : int {
  OPTION_EDIT = script::OPTION_OWN,
  OPTION_EXPORT,
  OPTION_IMPORT,
  OPTION_UTF8,
};

constexpr option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, script::OPTION_HELP},
    {"version", no_argument, nullptr, script::OPTION_VERSION},
    {"edit", no_argument, nullptr, OPTION_EDIT},
    {"export", optional_argument, nullptr, OPTION_EXPORT},
    {"import", optional_argument, nullptr, OPTION_IMPORT},
    {"utf8", no_argument, nullptr, OPTION_UTF8},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void print_help() {
  script::write_output(HELP_TEXT);
  script::end_run("vellix", 0);
}

}  // namespace

// Options are read as GNU tools read them: in any order, a FILE given as --export=FILE or as
// the one operand, -- ending the options. --help and --version answer as soon as they come.
void run_command_line(int argc, char** argv) {
  if (script::asks_for_help_as_windows_does(argc, argv)) print_help();
  int form = 0;  // the OPTION_ value of --edit, --export or --import; 0 while none came
  bool utf8 = false;
  const char* file = nullptr;
  for (;;) {
    const int answer = script::next_option("vellix", argc, argv, LONG_OPTIONS, print_help,
                                           print_version);
    if (answer == -1) break;
    if (answer == OPTION_UTF8) {
      utf8 = true;
      continue;
    }
    if (form != 0 && form != answer)
      script::usage_error("vellix", "only one of --edit, --export and --import");
    form = answer;
    if (optarg != nullptr) file = optarg;
  }
  for (int at = optind; at < argc; ++at) {
    if (file != nullptr || form == 0 || form == OPTION_EDIT)
      script::usage_error("vellix", std::string("extra operand '") + argv[at] + "'");
    file = argv[at];
  }
  if (form == 0 && utf8) script::usage_error("vellix", "--utf8 goes with --export or --import");
  if (form == 0) script::usage_error("vellix", "no option: --edit, --export or --import");
  if (form == OPTION_EDIT && utf8)
    script::usage_error("vellix", "--utf8 goes with --export or --import; --edit takes the locale's text");
  const TextForm text_form = utf8 ? TextForm::Utf8 : TextForm::Cp437;
  if (form == OPTION_EDIT) edit_document();
  if (form == OPTION_EXPORT) export_document(file, text_form);
  import_document(file, text_form);
}

}  // namespace viewer
