// vellix: the document viewer whose document lives inside its own program file.
#include "platform/dos/dos_files.h"
#include "platform/pc/cp437.h"
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"
#include "viewer/batch.h"
#include "viewer/viewer.h"

// Arguments ask for a form for scripts, which needs no terminal. Every form first removes
// the private copies that killed updates of this program file left behind (a copy that a
// running viewer holds stays; a directory it cannot write keeps them all).
int main(int argc, char** argv) {
  platform::take_host_arguments(argc, argv);
  platform::begin_process("vellix");
  dos::remove_stale_program_copies(platform::own_path());
  if (argc > 1) viewer::run_command_line(argc, argv);
  platform::program_start("vellix");
  viewer::run_on_console();
}
