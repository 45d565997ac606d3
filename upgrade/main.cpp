// zxxfer: upgrades an installed copy of the menu program, keeping its configuration.
#include "platform/pc/cp437.h"
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"
#include "upgrade/batch.h"
#include "upgrade/driver.h"

// Arguments ask for a form for scripts, which needs no terminal.
int main(int argc, char** argv) {
  platform::take_host_arguments(argc, argv);
  platform::begin_process("zxxfer");
  if (argc > 1) upgrade::run_command_line(argc, argv);
  // Row 1 is a frame line: the window's title names the program instead.
  platform::program_start("zxxfer", upgrade::name_and_version());
  upgrade::UpgradeState state;
  upgrade::run_on_terminal(state);
}
