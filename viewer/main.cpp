// vellix: the document viewer whose document lives inside its own program file.
#include "platform/program.h"
#include "viewer/viewer.h"

int main() {
  platform::program_start("vellix");
  vellix_run();
}
