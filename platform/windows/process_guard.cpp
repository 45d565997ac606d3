// The first work of every run on Windows. A program file lends no privilege there (no
// set-user-ID), and a write to a pipe whose reader is gone, or to a full disk, fails with
// its error without ending the program. What is left: a standard stream that the caller
// gave none is the null device from the start, and the file that runs is held.
#include "platform/pc/process_guard.h"

#include <windows.h>

#include "platform/pc/program.h"

namespace platform {

namespace {

bool closed_at_start[3] = {false, false, false};

constexpr DWORD STREAMS[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

}  // namespace

void begin_process(std::string_view name) {
  set_program_name(name);
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE stream = GetStdHandle(STREAMS[fd]);
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) continue;
    const HANDLE null_device =
        CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(STREAMS[fd], null_device);
    closed_at_start[fd] = true;
  }
  own_path();
}

bool standard_stream_was_closed(int stream_fd) {
  return stream_fd >= 0 && stream_fd <= 2 && closed_at_start[stream_fd];
}

}  // namespace platform
