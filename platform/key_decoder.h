// The key decoder: what a key from the terminal puts into the PC key queue.
// Pure translation, no terminal: the terminal presenter names each key it gets from ncurses
// as a HostKey (or hands over a typed character), and this file says which bytes the
// programs then read: 0 and the scan code for an extended key, the character for others.
#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <vector>

namespace platform {

enum class HostKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete,
  Backspace, Enter, Tab, BackTab,
  Resize, Mouse, Unknown,
};

struct DecodedKey {
  std::vector<std::uint8_t> bytes;  // what goes into the key queue, in order
  bool is_break = false;            // the key stands for Ctrl-Break (Ctrl-\)
};

// A named key: extended keys give 0 and their scan code; Enter 13, Backspace 8, Tab 9;
// resize, mouse and unknown keys give nothing.
DecodedKey decode_host_key(HostKey key);

// A typed character (a Unicode code point; control characters as their codes): its code
// page 437 byte, or nothing when code page 437 has no such character. Ctrl-\ is break.
DecodedKey decode_typed_char(char32_t ch);

// Puts the typed bytes together into characters of the locale's character set (UTF-8 as a
// rule), one byte at a time. A byte that cannot go on with the character begun costs only
// the bytes before it: it starts afresh itself, so a stray byte never swallows the keys
// behind it (Enter, Ctrl-\).
class TypedCharAssembler {
 public:
  // The character this byte completes; nothing while a character is incomplete or the byte
  // is no character at all.
  std::optional<char32_t> feed(std::uint8_t byte);
  // True while the bytes so far begin a character and more must follow.
  bool incomplete() const { return incomplete_; }

 private:
  std::mbstate_t state_{};
  bool incomplete_ = false;
};

}  // namespace platform
