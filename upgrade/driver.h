// The upgrade utility's main program: the start screens, the prompt for the menu, the
// backup by renaming, the copy of the distribution copy and the configuration transfer.
#pragma once

#include <string>
#include <string_view>

#include "upgrade/menu_file.h"

// The menu name as typed (at most 80 characters), upper-cased and cut at its first full
// stop; every file name of the menu is formed from it.
extern std::string MENUNAME;
// Whether MENUNAME + ".EXE" was found.
extern bool MENUFOUND;

// S (up to 255 characters) with 'a' to 'z' made 'A' to 'Z'; every other byte kept.
std::string UPPERCASE(std::string_view s);

// Runs the utility from the first screen to its end; never returns.
[[noreturn]] void zxxfer_run();

namespace upgrade {

// Takes a line as typed at the prompt: MENUNAME is its first 80 characters, upper-cased
// and cut at the first full stop, and MENUFOUND tells whether MENUNAME + ".EXE" exists.
void take_menu_name(std::string_view typed);

// The upgrade of the menu MENUNAME names, each step announced before it runs: the rename
// to the backup, the copy of the distribution copy, the configuration transfer. Returns
// when all are done; a failure ends the program through FATALERROR.
void upgrade_menu();

// A run from a script: the step lines go to standard output as plain lines (no spacing
// line between them), a failure's message to standard error, and nothing waits for a key.
void run_from_script();
bool from_script();

}  // namespace upgrade
