// The key decoder: what a key from the terminal puts into the PC key queue.
// Pure translation, no terminal: the key parser names each key it recognises as a HostKey
// with the modifiers held (or hands over a typed character), and this file says which
// bytes the programs then read: 0 and the scan code for an extended key, the character for
// others. It holds the one table of the PC's scan codes.
#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <vector>

#include "platform/pc/utf8.h"

namespace platform {

enum class HostKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete,
  Backspace, Enter, Tab, BackTab, Esc,
  Unknown,
};

// The modifier keys held with a key.
struct KeyMods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool any() const { return shift || alt || ctrl; }
};

struct DecodedKey {
  std::vector<std::uint8_t> bytes;  // what goes into the key queue, in order
  bool is_break = false;            // the key stands for Ctrl-Break (Ctrl-\)
};

// A named key as the PC delivers it with the modifiers held: extended keys give 0 and
// their scan code (the PC looks at Alt first, then Ctrl, then Shift, and gives nothing
// where it has no code for the combination); Enter 13, Backspace 8, Tab 9, Esc 27;
// unknown keys give nothing.
DecodedKey decode_host_key(HostKey key, KeyMods mods = {});

// Alt and a printable ASCII key: the PC's extended code for the letters, the digits, - and
// =; Alt and Space is a space; nothing for the others, as on the PC's own keyboard read.
DecodedKey decode_alt_char(std::uint8_t ch);

// The extended code of Alt held with an extended key of this plain scan code (Alt-Up for
// Up's 0x48); 0 where the PC has none.
std::uint8_t alt_form_of_scan(std::uint8_t plain_scan);

// A typed character (a Unicode code point; control characters as their codes): its code
// page 437 byte, or nothing when code page 437 has no such character. Ctrl-\ is break.
DecodedKey decode_typed_char(char32_t ch);

// Puts typed bytes together into characters, one byte at a time: in UTF-8 (Utf8Decoder), or
// outside a UTF-8 locale with the locale's character set (mbrtowc). A byte that cannot go
// on with the character begun costs only the bytes before it: it starts afresh itself, so
// a stray byte never swallows the keys behind it (Enter, Ctrl-\).
class TypedCharAssembler {
 public:
  explicit TypedCharAssembler(bool utf8 = true) : utf8_(utf8) {}
  // The character this byte completes; nothing while a character is incomplete or the byte
  // is no character at all.
  std::optional<char32_t> feed(std::uint8_t byte);
  // True while the bytes so far begin a character and more must follow.
  bool incomplete() const { return utf8_ ? utf8_decoder_.incomplete() : incomplete_; }
  // Drops a character begun.
  void reset();

 private:
  std::optional<char32_t> feed_locale(std::uint8_t byte);

  bool utf8_;
  Utf8Decoder utf8_decoder_;
  bool incomplete_ = false;  // in the locale's character set
  std::mbstate_t locale_state_{};
};

}  // namespace platform
