// vellix from a script: the usage, the version, and the export and import of the command
// bar run without a screen. They are the command bar's own export_text, import_text and
// store_document; only their file and their messages are directed elsewhere: the messages
// that would wait for a key go to standard error, and nothing waits.
#include "viewer/batch.h"

#include <cstdio>
#include <string>
#include <string_view>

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
    "usage: vellix [--help | --version | --export [FILE] | --import [FILE]]";

constexpr std::string_view HELP_TEXT =
    "usage: vellix [--help | --version | --export [FILE] | --import [FILE]]\n"
    "\n"
    "Without arguments: the document viewer on the terminal.\n"
    "\n"
    "  --export [FILE]  write the document as F6 does (code page 437, CR LF) to FILE,\n"
    "                   to standard output for -, or without FILE to the file F6 uses\n"
    "                   (NAME.TXT in the current directory, the older one kept as NAME.BAK)\n"
    "  --import [FILE]  read FILE (- for standard input; without FILE the file F9 reads)\n"
    "                   as F9 does and store it in the program file, as Esc does after F9\n"
    "  --version        print the name and version\n"
    "  --help           print this help\n"
    "\n"
    "Exit status: 0 done; 2 usage error or import file not found; 7 a reported failure;\n"
    "another code: the run-time error of a file operation (its line on standard error).\n";

// A name for the export or the import: "-" is the standard stream; other names are DOS
// names of at most 79 characters, and a longer one would be cut to another file's name.
void direct_to(ExportFile& export_file, std::string_view file) {
  if (file == "-") {
    export_file.path = "-";
    export_file.target = ExchangeTarget::StandardStreams;
    return;
  }
  if (file.empty() || file.starts_with('-')) script::usage_error(USAGE_LINE);
  if (file.size() > dos::MAX_PATH) {
    std::fputs("vellix: FILE: names are at most 79 characters\n", stderr);
    platform::halt(2);
  }
  export_file.path = std::string(file);
  export_file.target = ExchangeTarget::Named;
}

// The start of a run without a screen: the export file's name, as the interactive start
// has it, and the messages sent to standard error.
void start_without_screen(ViewerState& state, const char* file) {
  script::start();
  name_export_file(state.export_file);
  if (file != nullptr) direct_to(state.export_file, file);
  state.messages_to_standard_error = true;
}

// The export writes no message on success; "Unable to open" is its only reported failure.
[[noreturn]] void export_document(const char* file) {
  ViewerState state;
  start_without_screen(state, file);
  export_text(state);
  platform::halt(state.messages_written == 0 ? 0 : 7);
}

// An import that could not open its file leaves the program file as it was; a warning
// that text may be lost is written and the import is stored all the same.
[[noreturn]] void import_document(const char* file) {
  ViewerState state;
  start_without_screen(state, file);
  import_text(state);
  if (!state.imported) platform::halt(2);
  store_document(state);
  platform::halt(0);
}

// "vellix 1.20": the version that the record's key tag names.
[[noreturn]] void print_version() {
  const std::string line = "vellix " + script::version_in_tag(shipped_key_tag().view()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  platform::halt(0);
}

}  // namespace

void run_command_line(int argc, char** argv) {
  const std::string_view option = argv[1];
  const char* file = argc > 2 ? argv[2] : nullptr;
  if (option == "--help" && argc == 2) {
    std::fwrite(HELP_TEXT.data(), 1, HELP_TEXT.size(), stdout);
    platform::halt(0);
  }
  if (option == "--version" && argc == 2) print_version();
  if (option == "--export" && argc <= 3) export_document(file);
  if (option == "--import" && argc <= 3) import_document(file);
  script::usage_error(USAGE_LINE);
}

}  // namespace viewer
