// Short strings as the record layouts store them: a length byte and room for N bytes.
// Only the counted bytes belong to the string; the rest of the room is carried along as it
// lies, never shown or compared. A damaged length byte above N counts as N when read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

#pragma pack(push, 1)
template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t len;
  char chars[N];

  // The counted characters; a length byte above N reads as N.
  std::string_view view() const {
    return std::string_view(chars, len > N ? N : len);
  }
  std::string str() const { return std::string(view()); }
  int length() const { return len > N ? N : len; }

  // Stores at most N characters of s; writes only the length byte and those characters.
  void assign(std::string_view s) {
    std::size_t n = s.size() > static_cast<std::size_t>(N) ? N : s.size();
    len = static_cast<std::uint8_t>(n);
    if (n != 0) std::memcpy(chars, s.data(), n);
  }

  // Equal only when the lengths and all counted characters are equal.
  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.len == b.len && a.view() == b.view();
  }
};
#pragma pack(pop)

// Cuts s to at most n bytes: assigning to a Pascal string of that maximum.
inline std::string cut(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, n));
}

}  // namespace platform
