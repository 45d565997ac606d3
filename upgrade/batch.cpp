// zxxfer from a script: the usage, the version, the block shown, and the whole upgrade of
// a named menu without the version box's wait or the prompt. The upgrade is the driver's
// own; its step lines go to standard output and a failure's message to standard error.
#include "platform/dos/dos_files.h"
#include "upgrade/batch.h"

#include <getopt.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/release.h"
#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/program.h"
#include "upgrade/config_block.h"
#include "upgrade/driver.h"
#include "upgrade/show_block.h"

namespace upgrade {
namespace {

constexpr std::string_view USAGE_LINE = "usage: zxxfer [--help | --version | --show FILE | [--] NAME]";

// What --help prints below the usage line.
constexpr std::string_view HELP_BODY =
    "\n"
    "Without arguments: the upgrade on the terminal, asking for the menu's name.\n"
    "\n"
    "  NAME         upgrade the menu NAME (MYMENU, C:\\MENUS\\MAIN, A:MENU) at once:\n"
    "               NAME.EXE becomes NAME.BAK, ZX.EXE from the current directory is\n"
    "               copied to NAME.EXE and the old configuration carried into it\n"
    "  --show FILE  print where FILE holds its configuration block, its tag and banner,\n"
    "               and the file's size and date (FILE is only read; also --show=FILE)\n"
    "  -V, --version  print the name and version\n"
    "  -h, --help   print this help\n"
    "\n"
    "Options come in any order, and -- ends them (zxxfer -- -MENU).\n"
    "\n"
    "Exit status: 0 done; 2 usage error; 7 a reported failure (menu not found, no\n"
    "configuration block, ...); another code: the run-time error of a file operation.\n";

// The upgrade with the name given taken as the prompt takes a typed one; a menu that
// is not found ends the run at once, with nothing renamed.
[[noreturn]] void upgrade_named_menu(std::string_view name) {
  script::start();
  UpgradeState state;
  state.mode = RunMode::script;
  take_menu_name(state, script::argument_name("zxxfer", "NAME", name));
  if (state.name_too_long) {
    std::fputs("zxxfer: NAME: with .EXE or .BAK it would pass the 79 characters of a name\n",
               stderr);
    platform::halt(2);
  }
  if (!state.menu_found) {
    script::write_line(stderr, std::string(MENU_NOT_FOUND) + state.menu_name + ".EXE");
    script::write_error_line(dos::failure_line("zxxfer"));
    platform::halt(7);
  }
  upgrade_menu(state);
  script::write_line(stdout, "* Completed.");
  script::end_run("zxxfer", exit_code_after_upgrade(state));
}

// "zxxfer (vellix-zxxfer 1.0.0) 2.20": 2.20 is the version that the menu release's tag
// names, then the release and the licence.
[[noreturn]] void print_version() {
  script::write_output(script::version_text("zxxfer", script::version_in_tag(RELEASE_TAG)));
  script::end_run("zxxfer", 0);
}

constexpr int OPTION_SHOW = script::OPTION_OWN;

constexpr option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, script::OPTION_HELP},
    {"version", no_argument, nullptr, script::OPTION_VERSION},
    {"show", required_argument, nullptr, OPTION_SHOW},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void print_help() {
  script::write_output(std::string(USAGE_LINE) + "\n" + std::string(HELP_BODY));
  script::end_run("zxxfer", 0);
}

}  // namespace

std::string name_and_version() { return "zxxfer " + script::version_in_tag(RELEASE_TAG); }

// Options are read as GNU tools read them: in any order, --show's FILE as --show=FILE or
// the next argument, -- ending the options; --help and --version answer as soon as they come.
void run_command_line(int argc, char** argv) {
  if (script::asks_for_help_as_windows_does(argc, argv)) print_help();
  const char* show_file = nullptr;
  // --show is the only option of zxxfer's own.
  while (script::next_option("zxxfer", argc, argv, LONG_OPTIONS, print_help, print_version) != -1) {
    if (show_file != nullptr) script::usage_error("zxxfer", "--show takes one FILE");
    show_file = optarg;
  }
  const int operands = argc - optind;
  if (operands > (show_file != nullptr ? 0 : 1))
    script::usage_error("zxxfer", std::string("extra operand '") + argv[argc - 1] + "'");
  if (show_file != nullptr) {
    script::start();
    const std::string file = script::argument_name("zxxfer", "FILE", show_file);
    // A longer name would be cut to another file's name.
    if (file.size() > dos::MAX_PATH) {
      std::fputs("zxxfer: FILE: names are at most 79 characters\n", stderr);
      platform::halt(2);
    }
    show_block(file);
  }
  if (operands == 0) script::usage_error("zxxfer", "missing menu NAME");
  upgrade_named_menu(argv[optind]);
}

}  // namespace upgrade
