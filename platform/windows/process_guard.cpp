// The first work of every run on Windows: only the name kept. A program file lends no privilege
// there (no set-user-ID), and a write to a pipe whose reader is gone, or to a full disk,
// fails with its error without ending the program.
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"

namespace platform {

void begin_process(std::string_view name) { set_program_name(name); }

}  // namespace platform
