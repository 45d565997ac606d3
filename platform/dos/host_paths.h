// The host's path syntax, for the DOS rules above it: what a drive letter stands for, and
// how a directory and a name are joined and taken apart. Linux: "/" alone separates, C: is
// the root unless DOS_DRIVE_C moves it, another letter L is the directory in DOS_DRIVE_L.
// Windows: drive letters and "\" are the system's own.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Where a DOS name with the drive letter (upper case) starts on the host: the path its
// components go below, and whether that path is the drive's root, which ".." never climbs
// above. error: 15 for a drive that does not exist, else 0.
struct DriveStart {
  int error = 0;
  std::string base;
  bool rooted = false;
};
DriveStart drive_start(char letter);

// A name that starts with a separator starts below this path, appended to the drive's
// base ("/" on Linux, "\" on Windows).
std::string_view root_separator();

// Whether a file found under a name is one spelt exactly so: true where names differ in
// case (Linux); false where the system's own lookup ignores case (Windows), so that a file
// of another spelling answers too.
bool lookups_are_exact();

// A name as the host's lookups compare names: itself where names differ in case (Linux);
// upper-cased as Windows compares them, letters outside ASCII too, on Windows.
std::string name_as_compared(std::string_view name);

// dir and name joined by the host's separator (dir empty: name alone).
std::string join_path(const std::string& dir, std::string_view name);
// The directory part of a host path ("." when it has none) and its last component.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

}  // namespace host
