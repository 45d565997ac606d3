// vellix: the document viewer whose document lives inside its own program file.
#include "platform/pc/program.h"
#include "viewer/batch.h"
#include "viewer/viewer.h"

// Arguments ask for a form for scripts, which needs no terminal.
int main(int argc, char** argv) {
  if (argc > 1) viewer::run_command_line(argc, argv);
  platform::program_start("vellix");
  viewer::run_on_console();
}
