// A fresh, empty directory for one test, on either host: under /tmp by mkdtemp on Linux,
// under the system's temporary folder on Windows (which has no mkdtemp).
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace temp_dir {

// Named prefix and a part of its own; empty when none could be made.
inline std::filesystem::path make(const std::string& prefix) {
#ifdef _WIN32
  static unsigned made = 0;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        base / (prefix + "-" + std::to_string(_getpid()) + "-" + std::to_string(++made));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return dir;
  }
  return {};
#else
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
#endif
}

}  // namespace temp_dir
