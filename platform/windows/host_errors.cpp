// The one table from a Windows error code (GetLastError) to a DOS error code. Windows
// tells a missing file (2) from a missing directory on its way (3) itself; a file held
// open by another program (a sharing or lock violation) is access denied (5), as DOS's
// SHARE gave it; a full disk is the run time's short write (101) where no count is taken.
#include <windows.h>

#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_files.h"

namespace host {

namespace {

// The last Windows error that a call turned into a DOS code, for the line that says why.
int last_dos_code = 0;
DWORD last_windows_error = 0;

int dos_code_of(int err) {
  switch (static_cast<DWORD>(err)) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
      return dos::FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return dos::PATH_NOT_FOUND;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos::TOO_MANY_OPEN_FILES;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_INVALID_PARAMETER:
      return dos::ACCESS_DENIED;
    case ERROR_INVALID_HANDLE:
      return dos::INVALID_HANDLE;
    case ERROR_INVALID_DRIVE:
      return dos::INVALID_DRIVE;
    case ERROR_NOT_SAME_DEVICE:
      return dos::NOT_SAME_DEVICE;
    case ERROR_WRITE_PROTECT:
      return dos::WRITE_PROTECTED;
    case ERROR_NOT_READY:
      return dos::DRIVE_NOT_READY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case ERROR_NO_DATA:       // the reader of a pipe is gone: the bytes cannot be written
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
      return dos::DISK_WRITE_ERROR;
    default:
      return dos::GENERAL_FAILURE;
  }
}

}  // namespace

int dos_error(int err, const std::string&) {
  const int code = dos_code_of(err);
  last_dos_code = code;
  last_windows_error = static_cast<DWORD>(err);
  return code;
}

// The system's own message for the error, without its line end.
std::string take_error_text(int dos_code) {
  const int code = last_dos_code;
  last_dos_code = 0;
  if (code != dos_code || dos_code == 0) return {};
  char text[512] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     last_windows_error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace host
