// The upgrade utility's main program. Each step is announced on its own line, in light
// magenta below the title bar, before it runs; a failure ends in the fatal box and nothing
// done before it is undone.
#include "platform/dos/dos_files.h"
#include "upgrade/driver.h"

#include <cstdio>

#include "common/fileof.h"
#include "common/screen.h"
#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/pc/short_string.h"
#include "upgrade/config_transfer.h"
#include "upgrade/copy_file.h"
#include "upgrade/frames.h"

namespace upgrade {
namespace {

// The distribution copy, always taken from the current directory.
constexpr std::string_view DISTRIBUTION_COPY = "ZX.EXE";
// Place of the existence test in the run-time error line.
constexpr std::uint32_t SITE_MENU_TEST = 0x0002'0010;

// The characters of a typed line that make the menu name.
constexpr std::size_t MENU_NAME_MAX = 80;

// The line of one blank that spaces the driver's lines.
void blank_line() { console::write_line(" "); }

// A step's line: below a spacing line on the screen, or a line of standard output.
void announce(RunMode mode, std::string_view line) {
  if (mode == RunMode::script) return script::write_line(stdout, line);
  blank_line();
  console::write_line(line);
  console::present_before_step();
}

// Asks until the typed name names a menu program file that can be opened for writing.
void ask_for_menu(UpgradeState& state) {
  do {
    blank_line();
    console::write(std::string(MESSAGE_MARK) + "Enter Menu Name: ");
    const std::string typed = console::read_line();
    blank_line();
    take_menu_name(state, typed);
    if (state.name_too_long) {
      blank_line();
      console::write_line(std::string(MESSAGE_MARK) + std::string(MENU_NAME_TOO_LONG) +
                          state.menu_name);
    } else if (!state.menu_found) {
      blank_line();
      console::write_line(std::string(MESSAGE_MARK) + std::string(MENU_NOT_FOUND) + state.menu_name +
              ".EXE");
    }
  } while (!state.menu_found);
}

}  // namespace

// Only ASCII letters change: code page 437 letters above 127 stay as they are.
std::string upper_case_ascii(std::string_view s) {
  std::string upper = platform::cut(s, 255);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

// The steps of a run, in order; the only loop is the prompt's.
void run_on_terminal(UpgradeState& state) {
  common::reset_screen();
  draw_title_bar();
  show_version_box();
  draw_title_bar();

  ask_for_menu(state);
  upgrade_menu(state);

  announce(state.mode, "* Completed, Press ENTER to continue.");
  wait_for_enter();
  common::reset_screen();
  platform::halt(exit_code_after_upgrade(state));
}

void take_menu_name(UpgradeState& state, std::string_view typed) {
  state.menu_name = upper_case_ascii(platform::cut(typed, MENU_NAME_MAX));
  // The extension is cut from the last component only: a full stop in a directory's name
  // (SUB.DIR\MAIN, ./menu, ../x/menu) belongs to that directory.
  const std::size_t last_separator = state.menu_name.find_last_of("\\/:");
  const std::size_t name_start = last_separator == std::string::npos ? 0 : last_separator + 1;
  const std::size_t stop = state.menu_name.find('.', name_start);
  if (stop != std::string::npos) state.menu_name.erase(stop);
  // ".EXE" and ".BAK" are as long: both fit or neither does.
  state.name_too_long = state.menu_name.size() + std::string_view(".EXE").size() > dos::MAX_PATH;
  if (state.name_too_long) {
    state.menu_found = false;
    return;
  }
  const int tested = common::open_read_write_result(state.menu_name + ".EXE");
  // No descriptor left or a write-protected disk is no missing menu: it stops the run.
  if (dos::is_system_failure(tested)) dos::stop_with_error(tested, SITE_MENU_TEST);
  state.menu_found = tested == 0;
}

void upgrade_menu(UpgradeState& state) {
  const std::string& name = state.menu_name;
  announce(state.mode, "* Renaming: " + name + ".EXE to: " + name + ".BAK.");
  state.backup_identity = dos::identity_of_name(name + ".EXE");
  dos::assign(state.menu_file, name + ".EXE");
  dos::rename(state.menu_file, name + ".BAK");
  if (dos::io_result() != 0)
    fatal_error(state.mode, "Error Renaming Menu: " + name, dos::failure_line("zxxfer"));

  announce(state.mode, "* Copying: " + std::string(DISTRIBUTION_COPY) + " to: " + name + ".EXE.");
  const CopyMade made =
      copy_file(state.mode, DISTRIBUTION_COPY, name + ".EXE", Destination::new_file);
  state.fresh_identity = made.file;
  state.date_error = made.date_error;

  announce(state.mode, "* Obtaining Old Configuration.");
  read_old_block(state, name + ".BAK");

  announce(state.mode, "* Modifying New Configuration.");
  write_old_block(state, name + ".EXE");
  if (state.date_error != 0) {
    platform::add_end_text("Warning: the date of " + name + ".EXE could not be set (DOS error " +
                           std::to_string(state.date_error) + ")");
  }
}

int exit_code_after_upgrade(const UpgradeState& state) { return state.date_error != 0 ? 1 : 0; }

}  // namespace upgrade
