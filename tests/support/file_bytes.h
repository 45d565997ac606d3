// Whole files as byte strings, for the tests that compare program files and texts byte for
// byte.
#pragma once

#include <fstream>
#include <ios>
#include <iterator>
#include <string>

namespace file_bytes {

// Every byte of the file; empty when it cannot be read. A read that fails half-way (as one of
// /proc/PID/stat does when the process ends between the open and the read, with ESRCH)
// counts as unreadable too: the stream library throws there whatever its exception mask.
inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The file made to hold exactly these bytes.
inline void write_all(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

}  // namespace file_bytes
