// Key records to PC key bytes (see key_records.h). Windows reports the modifier keys held
// with each record: Shift, both Ctrl and both Alt keys; AltGr is Right Alt with Left Ctrl,
// and a key with AltGr that gives a character types that character.
#include "platform/windows/key_records.h"

#include <optional>

#include "platform/pc/cp437.h"
#include "platform/pc/key_decoder.h"

namespace platform::windows_console {

namespace {

// The keys that have a name of their own, by virtual key code. A keypad key with Num Lock
// off comes as its cursor key, as on the PC; with Num Lock on it types its digit.
std::optional<HostKey> named_key(WORD virtual_key) {
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12)
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (virtual_key - VK_F1));
  switch (virtual_key) {
    case VK_HOME: return HostKey::Home;
    case VK_UP: return HostKey::Up;
    case VK_PRIOR: return HostKey::PgUp;
    case VK_LEFT: return HostKey::Left;
    case VK_RIGHT: return HostKey::Right;
    case VK_END: return HostKey::End;
    case VK_DOWN: return HostKey::Down;
    case VK_NEXT: return HostKey::PgDn;
    case VK_INSERT: return HostKey::Insert;
    case VK_DELETE: return HostKey::Delete;
    case VK_BACK: return HostKey::Backspace;
    case VK_RETURN: return HostKey::Enter;
    case VK_TAB: return HostKey::Tab;
    // Esc comes without its character from some consoles.
    case VK_ESCAPE: return HostKey::Esc;
    default: return std::nullopt;
  }
}

// The ASCII character a main-block key stands for, by virtual key code, for the modified
// keys that Windows gives without a character (Ctrl-2, Ctrl and Alt with a letter).
std::uint8_t ascii_of_virtual_key(WORD virtual_key) {
  if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z'))
    return static_cast<std::uint8_t>(virtual_key);
  if (virtual_key == VK_OEM_MINUS) return '-';
  if (virtual_key == VK_OEM_PLUS) return '=';
  if (virtual_key == VK_SPACE) return ' ';
  return 0;
}

void append(const DecodedKey& key, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), key.bytes.begin(), key.bytes.end());
}

// One key press, without its repeats.
void append_key_press(const KEY_EVENT_RECORD& record, std::vector<std::uint8_t>& out) {
  const DWORD state = record.dwControlKeyState;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const KeyMods mods{(state & SHIFT_PRESSED) != 0, alt, ctrl};
  const WORD virtual_key = record.wVirtualKeyCode;
  const char32_t ch = record.uChar.UnicodeChar;

  if (const std::optional<HostKey> key = named_key(virtual_key)) {
    return append(decode_host_key(*key, mods), out);
  }
  if (alt && !(ctrl && ch >= 0x20)) {
    // Alt and a key of the main block (AltGr, which is Ctrl and Alt, types its character).
    const std::uint8_t ascii = ascii_of_virtual_key(virtual_key);
    if (ascii != 0) append(decode_alt_char(ascii), out);
    return;
  }
  if (ch == 0) {
    // Ctrl and a key that Windows gives without a character: Ctrl-2 is the PC's NUL key
    // (0 and 3), Ctrl and a letter its control code.
    const std::uint8_t ascii = ctrl ? ascii_of_virtual_key(virtual_key) : 0;
    if (ascii == '2') append(decode_typed_char(0), out);
    if (ascii >= 'A' && ascii <= 'Z') out.push_back(static_cast<std::uint8_t>(ascii - '@'));
    return;
  }
  // Control codes (Ctrl with a letter, [ \ ] 6 -) are the PC's; a surrogate half is no
  // character of code page 437.
  if (const std::optional<std::uint8_t> byte = unicode_to_cp437(ch)) out.push_back(*byte);
}

}  // namespace

void append_key_record(const KEY_EVENT_RECORD& record, std::vector<std::uint8_t>& out) {
  if (!record.bKeyDown) {
    // A character entered as Alt and keypad digits arrives as the release of Alt.
    if (record.wVirtualKeyCode == VK_MENU && record.uChar.UnicodeChar != 0) {
      if (const auto byte = unicode_to_cp437(record.uChar.UnicodeChar)) out.push_back(*byte);
    }
    return;
  }
  const int presses = record.wRepeatCount == 0 ? 1 : record.wRepeatCount;
  for (int i = 0; i < presses; ++i) append_key_press(record, out);
}

}  // namespace platform::windows_console
