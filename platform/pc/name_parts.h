// The pieces that names are taken apart into, the same on every host and at every layer:
// the components between separators, and whether a piece is plain ASCII.
#pragma once

#include <string_view>

namespace platform {

// Whether every byte of s is ASCII (below 0x80).
inline bool all_ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Calls visit(component, separator) for each component of path, in order: the bytes up to
// the next of the separators, and that separator (empty after the last component). Empty
// components are visited too, so that visiting both gives the path back byte for byte.
template <class Visit>
void for_each_component(std::string_view path, std::string_view separators, Visit&& visit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = path.find_first_of(separators, start);
    const std::string_view part = path.substr(start, separator - start);
    if (separator == std::string_view::npos) {
      visit(part, std::string_view());
      return;
    }
    visit(part, path.substr(separator, 1));
    start = separator + 1;
  }
}

}  // namespace platform
