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
