// The PC keyboard's codes for keys held with modifiers (see pc_keys.h): the one table of
// the extended keys' plain, Shift, Ctrl and Alt codes, and the main block's Alt and Ctrl
// codes.
#include "platform/pc_keys.h"

namespace platform {

namespace {

constexpr std::uint8_t DEL = 0x7F;
constexpr std::uint8_t CTRL_2_SCAN_CODE = 3;

void append_extended(std::uint8_t scan_code, std::vector<std::uint8_t>& out) {
  out.push_back(0);
  out.push_back(scan_code);
}

// The PC's scan codes of the extended keys, plain and with Shift, Ctrl or Alt held (0 where
// the PC has none).
struct ModifiedCodes {
  HostKey key;
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedCodes MODIFIED[] = {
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

// The scan code the PC gives for Alt and a key of the main block: the letters and digits
// and - and =; 0 where Alt and the key give nothing on the PC's own keyboard read.
std::uint8_t alt_scan_code(std::uint8_t ch) {
  static constexpr const char* ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t ROW_START[] = {0x10, 0x1E, 0x2C};
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    for (const char* p = ROWS[r]; *p != '\0'; ++p)
      if (*p == ch) return static_cast<std::uint8_t>(ROW_START[r] + (p - ROWS[r]));
  if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(0x78 + (ch - '1'));
  if (ch == '0') return 0x81;
  if (ch == '-') return 0x82;
  if (ch == '=') return 0x83;
  return 0;
}

}  // namespace

void append_pc_key(HostKey key, PcModifiers mods, std::vector<std::uint8_t>& out) {
  switch (key) {
    case HostKey::Enter:
      if (mods.alt) return append_extended(0x1C, out);
      out.push_back(mods.ctrl ? 10 : 13);
      return;
    case HostKey::Backspace:
      if (mods.alt) return append_extended(0x0E, out);
      out.push_back(mods.ctrl ? DEL : 8);
      return;
    case HostKey::Tab:
      if (mods.alt) return append_extended(0xA5, out);
      if (mods.ctrl) return append_extended(0x94, out);
      if (mods.shift) return append_extended(0x0F, out);
      out.push_back(9);
      return;
    default:
      break;
  }
  if (mods.any()) {
    for (const ModifiedCodes& m : MODIFIED) {
      if (m.key != key) continue;
      const std::uint8_t code = mods.alt ? m.alt : mods.ctrl ? m.ctrl : m.shift;
      if (code != 0) append_extended(code, out);
      return;
    }
  }
  // BackTab and the keys without a modified form.
  const DecodedKey plain = decode_host_key(key);
  out.insert(out.end(), plain.bytes.begin(), plain.bytes.end());
}

void append_alt_key(std::uint8_t ch, std::vector<std::uint8_t>& out) {
  if (ch == ' ') {
    out.push_back(' ');
    return;
  }
  if (const std::uint8_t scan_code = alt_scan_code(ch)) append_extended(scan_code, out);
}

void append_ctrl_key(std::uint8_t ch, std::vector<std::uint8_t>& out) {
  if (ch == ' ') return out.push_back(' ');
  if (ch == '2' || ch == '@') return append_extended(CTRL_2_SCAN_CODE, out);
  if (ch == '6') return out.push_back(30);
  if (ch == '-') return out.push_back(31);
  const std::uint8_t upper = ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 32) : ch;
  if (upper >= '@' && upper <= '_') out.push_back(static_cast<std::uint8_t>(upper - '@'));
}

std::uint8_t alt_form_of_scan_code(std::uint8_t plain_scan_code) {
  for (const ModifiedCodes& m : MODIFIED)
    if (m.plain == plain_scan_code) return m.alt;
  return 0;
}

}  // namespace platform
