// The standard output's close at the end of a scripted run, on Windows: the C library's
// descriptor 1, whose close also closes the handle beneath it.
#include <io.h>

#include <cerrno>

#include "platform/pc/program.h"

namespace platform {

int close_standard_output() { return _close(1) == 0 ? 0 : errno; }

}  // namespace platform
