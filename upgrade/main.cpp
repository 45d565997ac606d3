// zxxfer: upgrades an installed copy of the menu program, keeping its configuration.
#include "platform/program.h"
#include "upgrade/driver.h"

int main() {
  platform::program_start("zxxfer");
  zxxfer_run();
}
