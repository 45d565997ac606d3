// vellix from a script: the usage, the version, and the export and import of the command
// bar run without a screen. They are the command bar's own DUMPTEXT, LOADTEXT and
// UPDATECONFIG; only their file and their messages are directed elsewhere: the messages
// that would wait for a key go to standard error, and nothing waits.
#include "viewer/batch.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/script_use.h"
#include "platform/dos_files.h"
#include "platform/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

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
exchange::Target target_for(std::string_view file) {
  if (file == "-") {
    TMPPATH = "-";
    return exchange::Target::StandardStreams;
  }
  if (file.empty() || file.starts_with('-')) script::usage_error(USAGE_LINE);
  if (file.size() > dos::MAX_PATH) {
    std::fputs("vellix: FILE: names are at most 79 characters\n", stderr);
    platform::HALT(2);
  }
  TMPPATH = std::string(file);
  return exchange::Target::Named;
}

// The start of a run without a screen: the record's companions and the export file's name,
// as the interactive start has them.
void start_without_screen() {
  script::start();
  record_start();
  name_exchange_file();
  viewer::send_messages_to_standard_error();
}

// The export writes no message on success; "Unable to open" is its only reported failure.
[[noreturn]] void export_document(const char* file) {
  start_without_screen();
  if (file != nullptr) exchange::set_target(target_for(file));
  DUMPTEXT();
  platform::HALT(viewer::messages_written() == 0 ? 0 : 7);
}

// An import that could not open its file leaves UPDATED false and the program file as it
// was; a warning that text may be lost is written and the import is stored all the same.
[[noreturn]] void import_document(const char* file) {
  start_without_screen();
  if (file != nullptr) exchange::set_target(target_for(file));
  LOADTEXT();
  if (!UPDATED) platform::HALT(2);
  UPDATECONFIG();
  platform::HALT(0);
}

// "vellix 1.20": the version that the record's key tag names.
[[noreturn]] void print_version() {
  const std::string line = "vellix " + script::version_in_tag(shipped_key_tag().view()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  platform::HALT(0);
}

}  // namespace

void vellix_command_line(int argc, char** argv) {
  const std::string_view option = argv[1];
  const char* file = argc > 2 ? argv[2] : nullptr;
  if (option == "--help" && argc == 2) {
    std::fwrite(HELP_TEXT.data(), 1, HELP_TEXT.size(), stdout);
    platform::HALT(0);
  }
  if (option == "--version" && argc == 2) print_version();
  if (option == "--export" && argc <= 3) export_document(file);
  if (option == "--import" && argc <= 3) import_document(file);
  script::usage_error(USAGE_LINE);
}
