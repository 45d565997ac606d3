// The PC keyboard's codes for keys held with modifiers: what the BIOS keyboard read gives
// for a function, cursor or editing key with Shift, Ctrl or Alt, for Alt with a key of the
// main block, and for Ctrl with a character key. Every host turns its keys into these
// codes here: the key parser (terminal sequences) and the Windows console's key records.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/key_decoder.h"

namespace platform {

// The modifier keys held with a key. The PC looks at Alt first, then Ctrl, then Shift.
struct PcModifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool any() const { return shift || alt || ctrl; }
};

// A named key with its modifiers, as the PC delivers it: 0 and the scan code for an
// extended key, the character for Enter, Backspace and Tab; nothing where the PC has no
// code for the combination.
void append_pc_key(HostKey key, PcModifiers mods, std::vector<std::uint8_t>& out);

// Alt and a printable ASCII key: its extended code (the letters, digits, - and =); Alt and
// Space is a space; nothing for the others.
void append_alt_key(std::uint8_t ch, std::vector<std::uint8_t>& out);

// Ctrl and a printable ASCII key: the PC's control code (Ctrl-A 1 ... Ctrl-_ 31, Ctrl-6 30,
// Ctrl-- 31, Ctrl-2 and Ctrl-@ the extended 3, Ctrl-Space a space); nothing for the others.
void append_ctrl_key(std::uint8_t ch, std::vector<std::uint8_t>& out);

// The Alt form of an extended key given by its plain scan code; 0 where the PC has none.
std::uint8_t alt_form_of_scan_code(std::uint8_t plain_scan_code);

}  // namespace platform
