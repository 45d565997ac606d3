// The key decoder: the bytes that a key from the terminal puts into the PC key queue.
// Extended keys become 0 and their PC scan code (the one table of them, with the codes
// under Shift, Ctrl and Alt); typed characters their code page 437 byte; Ctrl-\ stands
// for Ctrl-Break, which no terminal sends. Also the assembly of typed bytes into
// characters, in UTF-8 or in the locale's character set.
#include "platform/pc/key_decoder.h"

#include "platform/pc/cp437.h"

namespace platform {

namespace {

constexpr char32_t CTRL_BACKSLASH = 0x1C;
constexpr char32_t DEL = 0x7F;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t CTRL_2_SCAN = 3;

DecodedKey extended(std::uint8_t scan) { return DecodedKey{{0, scan}, false}; }
DecodedKey plain(std::uint8_t ch) { return DecodedKey{{ch}, false}; }

// The PC's scan codes of the extended keys, plain and with Shift, Ctrl or Alt held (0 where
// the PC has none).
struct ScanCodes {
  HostKey key;
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes SCAN_CODES[] = {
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

// The scan codes of the main block's letter rows, as Alt and the key give them.
constexpr const char* ALT_LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr std::uint8_t ALT_LETTER_ROW_SCANS[] = {0x10, 0x1E, 0x2C};

}  // namespace

DecodedKey decode_alt_char(std::uint8_t ch) {
  if (ch == ' ') return plain(' ');
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    for (const char* p = ALT_LETTER_ROWS[r]; *p != '\0'; ++p)
      if (*p == ch) return extended(static_cast<std::uint8_t>(ALT_LETTER_ROW_SCANS[r] + (p - ALT_LETTER_ROWS[r])));
  if (ch >= '1' && ch <= '9') return extended(static_cast<std::uint8_t>(0x78 + (ch - '1')));
  if (ch == '0') return extended(0x81);
  if (ch == '-') return extended(0x82);
  if (ch == '=') return extended(0x83);
  return DecodedKey{};
}

DecodedKey decode_host_key(HostKey key, KeyMods mods) {
  switch (key) {
    case HostKey::Enter:
      if (mods.alt) return extended(0x1C);
      return plain(mods.ctrl ? 10 : 13);
    case HostKey::Backspace:
      if (mods.alt) return extended(0x0E);
      return plain(mods.ctrl ? static_cast<std::uint8_t>(DEL) : BACKSPACE);
    case HostKey::Tab:
      if (mods.alt) return extended(0xA5);
      if (mods.ctrl) return extended(0x94);
      if (mods.shift) return extended(0x0F);
      return plain(9);
    case HostKey::BackTab:
      return extended(0x0F);
    case HostKey::Esc:
      // Alt-Esc is a key of its own on the PC, never Esc.
      return mods.alt ? extended(0x01) : plain(27);
    default:
      break;
  }
  for (const ScanCodes& codes : SCAN_CODES) {
    if (codes.key != key) continue;
    const std::uint8_t scan = mods.alt    ? codes.alt
                              : mods.ctrl ? codes.ctrl
                              : mods.shift ? codes.shift
                                           : codes.plain;
    return scan != 0 ? extended(scan) : DecodedKey{};
  }
  return DecodedKey{};  // unknown
}

std::uint8_t alt_form_of_scan(std::uint8_t plain_scan) {
  for (const ScanCodes& codes : SCAN_CODES)
    if (codes.plain == plain_scan) return codes.alt;
  return 0;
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

std::optional<char32_t> TypedCharAssembler::feed(std::uint8_t byte) {
  return utf8_ ? utf8_decoder_.feed(byte) : feed_locale(byte);
}

void TypedCharAssembler::reset() {
  utf8_decoder_ = Utf8Decoder{};
  incomplete_ = false;
  locale_state_ = std::mbstate_t{};
}

// The locale's own character set, as the C library decodes it (glibc's wide characters are
// Unicode code points in every locale).
std::optional<char32_t> TypedCharAssembler::feed_locale(std::uint8_t byte) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const char c = static_cast<char>(byte);
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, &c, 1, &locale_state_);
    if (used == static_cast<std::size_t>(-2)) {
      incomplete_ = true;
      return std::nullopt;
    }
    const bool was_incomplete = incomplete_;
    incomplete_ = false;
    if (used != static_cast<std::size_t>(-1)) return static_cast<char32_t>(wide);
    // Not a character: the bytes before it are dropped; the byte itself may begin one.
    locale_state_ = std::mbstate_t{};
    if (!was_incomplete) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
