// Whole files as byte strings, for the tests that compare program files and texts byte for
// byte.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

namespace file_bytes {

// Every byte of the file; empty when it cannot be read. A read that fails half-way (as one of
// /proc/PID/stat does when the process ends between the open and the read, with ESRCH)
// counts as unreadable too: the stream library throws there whatever its exception mask.
inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The file made to hold exactly these bytes.
inline void write_all(const std::filesystem::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The names in dir but the program's own, sorted: what a run left beside the program.
inline std::vector<std::string> names_beside(const std::string& dir, const std::string& program) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != program) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace file_bytes
