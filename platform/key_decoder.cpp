// The key decoder: the bytes that a key from the terminal puts into the PC key queue.
// Extended keys become 0 and their PC scan code; typed characters their code page 437
// byte; Ctrl-\ stands for Ctrl-Break, which no terminal sends.
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr char32_t CTRL_BACKSLASH = 0x1C;
constexpr char32_t DEL = 0x7F;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t CTRL_2_SCAN = 3;

DecodedKey extended(std::uint8_t scan) { return DecodedKey{{0, scan}, false}; }

}  // namespace

// Function and cursor keys as the PC keyboard delivers them.
DecodedKey decode_host_key(HostKey key) {
  switch (key) {
    case HostKey::F1: return extended(0x3B);
    case HostKey::F2: return extended(0x3C);
    case HostKey::F3: return extended(0x3D);
    case HostKey::F4: return extended(0x3E);
    case HostKey::F5: return extended(0x3F);
    case HostKey::F6: return extended(0x40);
    case HostKey::F7: return extended(0x41);
    case HostKey::F8: return extended(0x42);
    case HostKey::F9: return extended(0x43);
    case HostKey::F10: return extended(0x44);
    case HostKey::F11: return extended(0x85);
    case HostKey::F12: return extended(0x86);
    case HostKey::Home: return extended(0x47);
    case HostKey::Up: return extended(0x48);
    case HostKey::PgUp: return extended(0x49);
    case HostKey::Left: return extended(0x4B);
    case HostKey::Right: return extended(0x4D);
    case HostKey::End: return extended(0x4F);
    case HostKey::Down: return extended(0x50);
    case HostKey::PgDn: return extended(0x51);
    case HostKey::Insert: return extended(0x52);
    case HostKey::Delete: return extended(0x53);
    case HostKey::Backspace: return DecodedKey{{BACKSPACE}, false};
    case HostKey::Enter: return DecodedKey{{13}, false};
    case HostKey::Tab: return DecodedKey{{9}, false};
    case HostKey::BackTab: return extended(0x0F);
    case HostKey::Resize:
    case HostKey::Mouse:
    case HostKey::Unknown: break;
  }
  return DecodedKey{};
}

// A typed character as the PC would have read it.
DecodedKey decode_typed_char(char32_t ch) {
  if (ch == CTRL_BACKSLASH) return DecodedKey{{}, true};
  // Terminals send DEL for the Backspace key.
  if (ch == DEL) return DecodedKey{{BACKSPACE}, false};
  // Ctrl-@ (Ctrl-Space, Ctrl-2) sends NUL. On the PC that key is an extended key, 0 and
  // then 3; a lone 0 would make the next key read as a scan code.
  if (ch == 0) return extended(CTRL_2_SCAN);
  auto byte = unicode_to_cp437(ch);
  if (!byte) return DecodedKey{};
  return DecodedKey{{*byte}, false};
}

// UTF-8 by its own rules: the shortest form only, no surrogates, nothing past U+10FFFF.
std::optional<char32_t> TypedCharAssembler::feed(std::uint8_t byte) {
  if (incomplete_) {
    if (byte >= lower_ && byte <= upper_) {
      value_ = (value_ << 6) | (byte & 0x3Fu);
      lower_ = 0x80;
      upper_ = 0xBF;
      if (--left_ == 0) {
        incomplete_ = false;
        return value_;
      }
      return std::nullopt;
    }
    // Not a continuation: the bytes before it are dropped; the byte itself may begin one.
    incomplete_ = false;
  }
  if (byte < 0x80) return static_cast<char32_t>(byte);
  lower_ = 0x80;
  upper_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    left_ = 1;
    value_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    left_ = 2;
    value_ = byte & 0x0Fu;
    if (byte == 0xE0) lower_ = 0xA0;  // shorter forms
    if (byte == 0xED) upper_ = 0x9F;  // surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    left_ = 3;
    value_ = byte & 0x07u;
    if (byte == 0xF0) lower_ = 0x90;
    if (byte == 0xF4) upper_ = 0x8F;  // past U+10FFFF
  } else {
    return std::nullopt;  // a continuation byte alone, or a byte UTF-8 never uses
  }
  incomplete_ = true;
  return std::nullopt;
}

}  // namespace platform
