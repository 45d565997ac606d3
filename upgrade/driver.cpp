// The upgrade utility's main program. Each step is announced on its own line, in light
// magenta below the title bar, before it runs; a failure ends in the fatal box and nothing
// done before it is undone.
#include "upgrade/driver.h"

#include <cstdio>

#include "common/fileof.h"
#include "common/screen.h"
#include "common/script_use.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/short_string.h"
#include "upgrade/config_transfer.h"
#include "upgrade/copyfile.h"
#include "upgrade/frames.h"

std::string MENUNAME;
bool MENUFOUND = false;

namespace {

constexpr std::string_view PROMPT = "\xAF\xAF\xCD\xCD\xAF Enter Menu Name: ";
constexpr std::string_view NOT_FOUND = "\xAF\xAF\xCD\xCD\xAF Menu Not Found: ";
// The distribution copy, always taken from the current directory.
constexpr std::string_view DISTRIBUTION_COPY = "ZX.EXE";
constexpr std::size_t MENUNAME_MAX = 80;

bool scripted = false;

// The line of one blank that spaces the driver's lines.
void blank_line() { WRITELN(" "); }

// A step's line: below a spacing line on the screen, or a line of standard output.
void announce(std::string_view line) {
  if (scripted) return script::write_line(stdout, line);
  blank_line();
  WRITELN(line);
}

// Asks until the typed name names a menu program file that can be opened for writing.
void ask_for_menu() {
  do {
    blank_line();
    WRITE(PROMPT);
    const std::string typed = READLN();
    blank_line();
    upgrade::take_menu_name(typed);
    if (!MENUFOUND) {
      blank_line();
      WRITELN(std::string(NOT_FOUND) + MENUNAME + ".EXE");
    }
  } while (!MENUFOUND);
}

}  // namespace

// Only ASCII letters change: code page 437 letters above 127 stay as they are.
std::string UPPERCASE(std::string_view s) {
  std::string upper = platform::cut(s, 255);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

// The steps of a run, in order; the only loop is the prompt's.
void zxxfer_run() {
  CLSALL();
  DISPLAYTITLE();
  DISPLAYVERSION();
  DISPLAYTITLE();

  ask_for_menu();
  upgrade::upgrade_menu();

  announce("* Completed, Press ENTER to continue.");
  upgrade::wait_for_enter();
  CLSALL();
  platform::HALT(0);
}

namespace upgrade {

void take_menu_name(std::string_view typed) {
  MENUNAME = UPPERCASE(platform::cut(typed, MENUNAME_MAX));
  // A full stop ends the name even when it belongs to a directory.
  const std::size_t stop = MENUNAME.find('.');
  if (stop != std::string::npos) MENUNAME.erase(stop);
  MENUFOUND = FILEOF(MENUNAME + ".EXE");
}

void upgrade_menu() {
  announce("* Renaming: " + MENUNAME + ".EXE to: " + MENUNAME + ".BAK.");
  dos::assign(MENUFILE, MENUNAME + ".EXE");
  dos::rename(MENUFILE, MENUNAME + ".BAK");
  if (dos::IORESULT() != 0) FATALERROR("Error Renaming Menu: " + MENUNAME);

  announce("* Copying: ZX.EXE to: " + MENUNAME + ".EXE.");
  COPYFILE(DISTRIBUTION_COPY, MENUNAME + ".EXE");

  announce("* Obtaining Old Configuration.");
  ObtainConfig(MENUNAME + ".BAK");

  announce("* Modifying New Configuration.");
  ModifyConfig(MENUNAME + ".EXE");
}

void run_from_script() { scripted = true; }

bool from_script() { return scripted; }

}  // namespace upgrade
