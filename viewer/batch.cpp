// vellix from a script: the usage, the version, and the export and import of the command
// bar run without a screen. They are the command bar's own export_text, import_text and
// store_document; only their file and their messages are directed elsewhere: the messages
// that would wait for a key go to standard error, and nothing waits.
#include "viewer/batch.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/release.h"
#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr std::string_view USAGE_LINE =
    "usage: vellix [--help | --version | --export [--utf8] [FILE] | --import [--utf8] [FILE]]";

constexpr std::string_view HELP_TEXT =
    "usage: vellix [--help | --version | --export [--utf8] [FILE] | --import [--utf8] [FILE]]\n"
    "\n"
    "Without arguments: the document viewer on the terminal.\n"
    "\n"
    "  --export [FILE]  write the document as F6 does (code page 437, CR LF) to FILE,\n"
    "                   to standard output for -, or without FILE to the file F6 uses\n"
    "                   (NAME.TXT in the current directory, the older one kept as NAME.BAK)\n"
    "  --import [FILE]  read FILE (- for standard input; without FILE the file F9 reads)\n"
    "                   as F9 does and store it in the program file, as Esc does after F9\n"
    "  --utf8           after --export: write UTF-8 text with LF line ends, each byte as\n"
    "                   the glyph the screen shows; after --import: read UTF-8 text (CR LF,\n"
    "                   CR or LF) back into those bytes, refusing a character that code\n"
    "                   page 437 lacks, and the glyphs of bytes 13 and 26 (a line end and\n"
    "                   the text's end in the plain form), with its line and column (exit\n"
    "                   status 2); the glyph of byte 10 stays byte 10 in its line\n"
    "  --version        print the name and version\n"
    "  --help           print this help\n"
    "\n"
    "Exit status: 0 done; 2 usage error or import file not found; 7 a reported failure;\n"
    "another code: the run-time error of a file operation (its line on standard error).\n";

// A name for the export or the import: "-" is the standard stream; other names are DOS
// names of at most 79 characters, and a longer one would be cut to another file's name.
void direct_to(ExportFile& export_file, std::string_view file) {
  if (file == "-") {
    // Not `= "-"`: gcc 12 warns of an overlap there with _FORTIFY_SOURCE=3 (a false one).
    export_file.path.assign(1, '-');
    export_file.target = ExchangeTarget::StandardStreams;
    return;
  }
  if (file.empty() || file.starts_with('-')) script::usage_error(USAGE_LINE);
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
  platform::halt(state.messages_written == 0 ? 0 : 7);
}

// An import that could not open its file leaves the program file as it was; a warning
// that text may be lost is written and the import is stored all the same.
[[noreturn]] void import_document(const char* file, TextForm form) {
  ViewerState state;
  start_without_screen(state, file, form);
  import_text(state);
  if (!state.imported) platform::halt(2);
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

}  // namespace

void run_command_line(int argc, char** argv) {
  const std::string_view option = argv[1];
  // --utf8 comes right after the option it changes.
  const bool utf8 = argc > 2 && std::string_view(argv[2]) == "--utf8";
  const int file_at = utf8 ? 3 : 2;
  const char* file = argc > file_at ? argv[file_at] : nullptr;
  const TextForm form = utf8 ? TextForm::Utf8 : TextForm::Cp437;
  if (option == "--help" && argc == 2) {
    script::write_output(HELP_TEXT);
    script::end_run("vellix", 0);
  }
  if (option == "--version" && argc == 2) print_version();
  if (option == "--export" && argc <= file_at + 1) export_document(file, form);
  if (option == "--import" && argc <= file_at + 1) import_document(file, form);
  script::usage_error(USAGE_LINE);
}

}  // namespace viewer
