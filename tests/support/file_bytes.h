// Whole files as byte strings, for the tests that compare program files and texts byte for
// byte.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace file_bytes {

// Every byte of the file; empty when it cannot be read. A read that fails half-way (as one of
// /proc/PID/stat does when the process ends between the open and the read, with ESRCH)
// counts as unreadable too. Read in large pieces: a program file read a byte at a time
// through the stream's iterators was most of an end-to-end test's own time.
inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data;
  try {
    std::vector<char> piece(1 << 16);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
      data.append(piece.data(), static_cast<std::size_t>(in.gcount()));
  } catch (const std::ios_base::failure&) {
    return {};
  }
  return in.bad() ? std::string() : data;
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
