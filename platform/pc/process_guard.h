// What every run of both programs does first, in every form (terminal or script): it opens
// each standard stream that the caller left closed on the null device (so that no file the
// program opens takes its number), it gives
// up for good any privilege that a set-user-ID or set-group-ID program file lent it, and
// it ignores SIGPIPE and SIGXFSZ, so that a write to a pipe whose reader is gone or over a
// file-size limit fails with its error (and takes the program's path for a failed write)
// instead of ending the program half way through its file work.
#pragma once

#include <string_view>

namespace platform {

// name: the program's name, for the one line on standard error (exit code 1) when the
// privilege could not be given up.
void begin_process(std::string_view name);

// Whether the standard stream (0, 1 or 2) was closed when the run began: it is the null
// device since, and what the program sends there is lost, which its end reports.
bool standard_stream_was_closed(int stream_fd);

}  // namespace platform
