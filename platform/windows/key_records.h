// The Windows console's key records turned into what the PC key queue holds. Pure: a
// KEY_EVENT_RECORD in, PC key bytes out, through the same PC tables as the terminal's key
// parser (platform/pc/key_decoder.h). The function and cursor keys are named by their virtual
// key code; typed characters come as their code page 437 byte, AltGr's included.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform::windows_console {

// The bytes that one key record puts into the key queue (its repeat count included): 0 and
// the scan code for an extended key, the character's byte for a typed one, nothing for a
// key release, a modifier key alone or a character code page 437 lacks.
void append_key_record(const KEY_EVENT_RECORD& record, std::vector<std::uint8_t>& out);

}  // namespace platform::windows_console
