// Writing a whole buffer to a descriptor: the one loop that finishes a write across
// interruptions and short writes. Safe in a signal handler (it calls write alone).
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Writes all of bytes to fd; false when the descriptor refused them (a terminal that is
// gone), with what was not written lost.
bool write_all(int fd, const char* bytes, std::size_t size);
inline bool write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

}  // namespace platform
