// The running program's own file on Windows: GetModuleFileNameW's path, read once, and a
// handle of that file opened at the start and held for the whole run (sharing everything,
// so that another viewer's update can still move it aside).
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_files.h"
#include "platform/pc/program.h"
#include "platform/testing/seams.h"
#include "platform/windows/win_handles.h"

namespace platform {

namespace {

std::optional<std::string> own_path_value;
std::optional<host::Answer<host::Opened>> running_file;

host::Answer<host::Opened> open_running(const std::string& path) {
  const std::optional<std::wstring> wide = host::windows::wide_of(path);
  if (path.empty() || !wide) return {{}, dos::FILE_NOT_FOUND};
  const HANDLE handle =
      CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return {{}, host::dos_error(static_cast<int>(GetLastError()), path)};
  }
  const int fd = host::windows::adopt(handle, path);
  const host::Answer<host::FileInfo> info = host::info_of(fd);
  if (info.error != 0) {
    CloseHandle(host::windows::release(fd));
    return {{}, info.error};
  }
  return {{fd, info.value, false}, 0};
}

}  // namespace

const std::string& own_path() {
  if (!own_path_value) own_path_value = host::windows::own_program_path();
  if (!running_file) running_file = open_running(*own_path_value);
  return *own_path_value;
}

}  // namespace platform

const host::Answer<host::Opened>& host::running_program() {
  platform::own_path();
  return *platform::running_file;
}

// The file that the path names at the first use after this call stands for the one that
// runs.
void test_seams::set_own_path(std::string path) {
  using platform::running_file;
  if (running_file && running_file->error == 0) {
    CloseHandle(host::windows::release(running_file->value.fd));
  }
  running_file.reset();
  platform::own_path_value = std::move(path);
}
