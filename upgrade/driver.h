// The upgrade utility's main program: the start screens, the prompt for the menu, the
// backup by renaming, the copy of the distribution copy and the configuration transfer.
#pragma once

#include <string>
#include <string_view>

#include "upgrade/upgrade_state.h"

namespace upgrade {

// What is said, before the file's name, of a menu that is not found.
constexpr std::string_view MENU_NOT_FOUND = "Menu Not Found: ";
// What is said, before the name, of a menu name whose files' names (the name with ".EXE"
// or ".BAK") would not fit the 79 characters of a DOS name: cut there, they would name
// other files.
constexpr std::string_view MENU_NAME_TOO_LONG = "Menu Name Too Long: ";

// s (up to 255 characters) with 'a' to 'z' made 'A' to 'Z'; every other byte kept.
std::string upper_case_ascii(std::string_view s);

// Runs the utility on the terminal from the first screen to its end, in state (whose mode
// is the terminal's); never returns.
[[noreturn]] void run_on_terminal(UpgradeState& state);

// Takes a line as typed at the prompt: state.menu_name is its first 80 characters,
// upper-cased and cut at the first full stop of its last component, and state.menu_found
// tells whether menu_name + ".EXE" exists. A name too long for its files' names is never
// looked for: state.name_too_long tells it, and menu_found is false.
void take_menu_name(UpgradeState& state, std::string_view typed);

// The upgrade of the menu state.menu_name names, each step announced before it runs: the
// rename to the backup, the copy of the distribution copy, the configuration transfer.
// Returns when all are done; a failure ends the program through fatal_error. From a
// script the step lines go to standard output as plain lines (no spacing line between
// them).
void upgrade_menu(UpgradeState& state);
// The exit code of an upgrade that upgrade_menu returned from: 0, or 1 where the fresh
// copy's date could not be set (the warning is among the end texts).
int exit_code_after_upgrade(const UpgradeState& state);

}  // namespace upgrade
