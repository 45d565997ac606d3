// zxxfer from a script: the usage, the version, the block shown, and the whole upgrade of
// a named menu without the version box's wait or the prompt. The upgrade is the driver's
// own; its step lines go to standard output and a failure's message to standard error.
#include "upgrade/batch.h"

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

constexpr std::string_view USAGE_LINE = "usage: zxxfer [--help | --version | --show FILE | NAME]";

// What --help prints below the usage line.
constexpr std::string_view HELP_BODY =
    "\n"
    "Without arguments: the upgrade on the terminal, asking for the menu's name.\n"
    "\n"
    "  NAME         upgrade the menu NAME (MYMENU, C:\\MENUS\\MAIN, A:MENU) at once:\n"
    "               NAME.EXE becomes NAME.BAK, ZX.EXE from the current directory is\n"
    "               copied to NAME.EXE and the old configuration carried into it\n"
    "  --show FILE  print where FILE holds its configuration block, its tag and banner,\n"
    "               and the file's size and date (FILE is only read)\n"
    "  --version    print the name and version\n"
    "  --help       print this help\n"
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
    platform::halt(7);
  }
  upgrade_menu(state);
  script::write_line(stdout, "* Completed.");
  script::end_run("zxxfer", 0);
}

// "zxxfer (vellix-zxxfer 1.0.0) 2.20": 2.20 is the version that the menu release's tag
// names, then the release and the licence.
[[noreturn]] void print_version() {
  script::write_output(script::version_text("zxxfer", script::version_in_tag(RELEASE_TAG)));
  script::end_run("zxxfer", 0);
}

}  // namespace

void run_command_line(int argc, char** argv) {
  const std::string_view first = argv[1];
  if (first == "--help" && argc == 2) {
    script::write_output(std::string(USAGE_LINE) + "\n" + std::string(HELP_BODY));
    script::end_run("zxxfer", 0);
  }
  if (first == "--version" && argc == 2) print_version();
  if (first == "--show" && argc == 3) {
    script::start();
    const std::string file = script::argument_name("zxxfer", "FILE", argv[2]);
    // A longer name would be cut to another file's name.
    if (file.size() > dos::MAX_PATH) {
      std::fputs("zxxfer: FILE: names are at most 79 characters\n", stderr);
      platform::halt(2);
    }
    show_block(file);
  }
  if (!first.starts_with('-') && argc == 2) upgrade_named_menu(first);
  script::usage_error(USAGE_LINE);
}

}  // namespace upgrade
