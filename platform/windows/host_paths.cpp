// Windows path syntax: the drive letters and "\" are the system's own.
#include "platform/dos/host_paths.h"

#include <windows.h>

#include "platform/dos/dos_errors.h"
#include "platform/windows/win_handles.h"

namespace host {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "L:" and nothing more, or "L:" followed by a separator.
bool has_drive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

// "L:X" stays the system's: X in the drive's current directory, as DOS had it.
DriveStart drive_start(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
  const UINT type = GetDriveTypeW(root);
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return {dos::INVALID_DRIVE, {}, false};
  return {0, std::string{letter, ':'}, false};
}

std::string_view root_separator() { return "\\"; }

bool lookups_are_exact() { return false; }

// Through UTF-16, where Windows knows the letters; a name that is not UTF-8 stays as it is.
std::string name_as_compared(std::string_view name) {
  std::optional<std::wstring> wide = windows::wide_of(name);
  if (!wide) return std::string(name);
  CharUpperBuffW(wide->data(), static_cast<DWORD>(wide->size()));
  return windows::utf8_of(*wide);
}

std::string join_path(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (is_separator(dir.back()) || (dir.size() == 2 && dir[1] == ':')) {
    return dir + std::string(name);
  }
  return dir + "\\" + std::string(name);
}

std::string directory_of(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos) return has_drive(path) ? path.substr(0, 2) : ".";
  if (sep == 0) return path.substr(0, 1);
  if (sep == 2 && has_drive(path)) return path.substr(0, 3);
  return path.substr(0, sep);
}

std::string base_name_of(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos) return path.substr(sep + 1);
  return has_drive(path) ? path.substr(2) : path;
}

}  // namespace host
