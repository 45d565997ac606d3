// The key decoder: the bytes that a key of the host puts into the PC key queue.
// Extended keys become 0 and their PC scan code; typed characters their code page 437
// byte; Ctrl-\ stands for Ctrl-Break, which no terminal sends.
#include "platform/pc/key_decoder.h"

#include "platform/pc/cp437.h"

namespace platform {

namespace {

constexpr char32_t CTRL_BACKSLASH = 0x1C;
constexpr char32_t DEL = 0x7F;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t CTRL_2_SCAN = 3;

DecodedKey extended(std::uint8_t scan) { return DecodedKey{{0, scan}, false}; }

constexpr ExtendedKeyCodes EXTENDED_KEYS[] = {
    {HostKey::F1, 0x3B, 0x54, 0x5E, 0x68},     {HostKey::F2, 0x3C, 0x55, 0x5F, 0x69},
    {HostKey::F3, 0x3D, 0x56, 0x60, 0x6A},     {HostKey::F4, 0x3E, 0x57, 0x61, 0x6B},
    {HostKey::F5, 0x3F, 0x58, 0x62, 0x6C},     {HostKey::F6, 0x40, 0x59, 0x63, 0x6D},
    {HostKey::F7, 0x41, 0x5A, 0x64, 0x6E},     {HostKey::F8, 0x42, 0x5B, 0x65, 0x6F},
    {HostKey::F9, 0x43, 0x5C, 0x66, 0x70},     {HostKey::F10, 0x44, 0x5D, 0x67, 0x71},
    {HostKey::F11, 0x85, 0x87, 0x89, 0x8B},    {HostKey::F12, 0x86, 0x88, 0x8A, 0x8C},
    {HostKey::Home, 0x47, 0x47, 0x77, 0x97},   {HostKey::Up, 0x48, 0x48, 0x8D, 0x98},
    {HostKey::PgUp, 0x49, 0x49, 0x84, 0x99},   {HostKey::Left, 0x4B, 0x4B, 0x73, 0x9B},
    {HostKey::Right, 0x4D, 0x4D, 0x74, 0x9D},  {HostKey::End, 0x4F, 0x4F, 0x75, 0x9F},
    {HostKey::Down, 0x50, 0x50, 0x91, 0xA0},   {HostKey::PgDn, 0x51, 0x51, 0x76, 0xA1},
    {HostKey::Insert, 0x52, 0x52, 0x92, 0xA2}, {HostKey::Delete, 0x53, 0x53, 0x93, 0xA3},
};

}  // namespace

const ExtendedKeyCodes* extended_key_codes(HostKey key) {
  for (const ExtendedKeyCodes& codes : EXTENDED_KEYS)
    if (codes.key == key) return &codes;
  return nullptr;
}

const ExtendedKeyCodes* extended_key_codes_of_scan(std::uint8_t plain_scan) {
  for (const ExtendedKeyCodes& codes : EXTENDED_KEYS)
    if (codes.plain == plain_scan) return &codes;
  return nullptr;
}

// Function and cursor keys as the PC keyboard delivers them.
DecodedKey decode_host_key(HostKey key) {
  if (const ExtendedKeyCodes* codes = extended_key_codes(key)) return extended(codes->plain);
  switch (key) {
    case HostKey::Backspace: return DecodedKey{{BACKSPACE}, false};
    case HostKey::Enter: return DecodedKey{{13}, false};
    case HostKey::Tab: return DecodedKey{{9}, false};
    case HostKey::BackTab: return extended(0x0F);
    default: break;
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

}  // namespace platform
