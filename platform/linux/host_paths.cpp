// Linux path syntax: drives from DOS_DRIVE_x, "/" as the one separator.
#include "platform/dos/host_paths.h"

#include <cstdlib>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_files.h"

namespace host {

DriveStart drive_start(char letter) {
  const std::string variable = std::string("DOS_DRIVE_") + letter;
  const char* drive_dir = std::getenv(variable.c_str());
  if (drive_dir != nullptr && *drive_dir != '\0') {
    const Answer<FileInfo> info = info_of(drive_dir);
    if (info.error != 0 || !info.value.directory) return {dos::INVALID_DRIVE, {}, false};
    return {0, drive_dir, true};
  }
  // C: without a directory of its own is the host's root; its relative names are the
  // working directory's.
  if (letter == 'C') return {};
  return {dos::INVALID_DRIVE, {}, false};
}

std::string_view root_separator() { return "/"; }

bool lookups_are_exact() { return true; }

std::string name_as_compared(std::string_view name) { return std::string(name); }

std::string join_path(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace host
