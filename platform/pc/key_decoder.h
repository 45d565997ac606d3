// The key decoder: what a key of the host puts into the PC key queue, and the PC's one
// table of scan codes. Pure translation, no terminal: a host's key reader names each key it
// recognises as a HostKey (or hands over a typed character), and this file says which bytes
// the programs then read: 0 and the scan code for an extended key, the character for others.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

enum class HostKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete,
  Backspace, Enter, Tab, BackTab,
  Unknown,
};

// The PC's scan codes of an extended key, plain and with Shift, Ctrl or Alt held (0 where
// the PC has none). The PC looks at Alt first, then Ctrl, then Shift.
struct ExtendedKeyCodes {
  HostKey key;
  std::uint8_t plain, shift, ctrl, alt;
};
// The codes of a function, cursor or editing key; nullptr for any other key.
const ExtendedKeyCodes* extended_key_codes(HostKey key);
// The same by the key's plain scan code; nullptr when no extended key has it.
const ExtendedKeyCodes* extended_key_codes_of_scan(std::uint8_t plain_scan);

struct DecodedKey {
  std::vector<std::uint8_t> bytes;  // what goes into the key queue, in order
  bool is_break = false;            // the key stands for Ctrl-Break (Ctrl-\)
};

// A named key: extended keys give 0 and their scan code; Enter 13, Backspace 8, Tab 9;
// unknown keys give nothing.
DecodedKey decode_host_key(HostKey key);

// A typed character (a Unicode code point; control characters as their codes): its code
// page 437 byte, or nothing when code page 437 has no such character. Ctrl-\ is break.
DecodedKey decode_typed_char(char32_t ch);

}  // namespace platform
