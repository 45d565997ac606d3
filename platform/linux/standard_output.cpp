// The standard output's close at the end of a scripted run, on Linux.
#include <unistd.h>

#include <cerrno>

#include "platform/pc/program.h"

namespace platform {

int close_standard_output() { return ::close(STDOUT_FILENO) == 0 ? 0 : errno; }

}  // namespace platform
