// UTF-8, the one codec of the platform: code points written out, bytes taken in one at a
// time as they are typed, and whole strings checked and decoded. Beside the code page 437
// table, which says what each code point is on the PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Appends a Unicode code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Puts UTF-8 bytes together into characters, one byte at a time, by UTF-8's own rules: the
// shortest form only, no surrogates, nothing past U+10FFFF. A byte that cannot go on with
// the character begun costs only the bytes before it: it starts afresh itself, so a stray
// byte never swallows the keys behind it (Enter, Ctrl-\).
class Utf8Decoder {
 public:
  // The character this byte completes; nothing while a character is incomplete or the byte
  // is no character at all.
  std::optional<char32_t> feed(std::uint8_t byte);
  // True while the bytes so far begin a character and more must follow.
  bool incomplete() const { return incomplete_; }

 private:
  bool incomplete_ = false;
  int left_ = 0;               // continuation bytes still to come
  char32_t value_ = 0;         // the character's bits so far
  std::uint8_t lower_ = 0x80;  // the range the next continuation byte must lie in
  std::uint8_t upper_ = 0xBF;
};

// The code point of the UTF-8 character at the front of text and its length in bytes, or
// nothing when those bytes are not UTF-8 (the shortest form only, no surrogates, nothing
// past U+10FFFF); length is then 1.
std::optional<char32_t> next_utf8_char(std::string_view text, std::size_t& length);

// The code points of s, or nothing when s is not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::u32string> decode_utf8(std::string_view s);

}  // namespace platform
