// Code page 437 as the PC's character generator draws it: the glyph of every screen byte,
// the byte of a typed character, ASCII look-alikes for terminals that cannot show the glyphs,
// code page 437 text for the host, and UTF-8 or the locale's text read back into bytes.
#include "platform/pc/cp437.h"

#include "platform/pc/utf8.h"

#include <array>
#include <cwchar>

namespace platform {

namespace {

// The glyph of each byte. 0x00-0x1F and 0x7F are the graphic glyphs the PC shows when
// those bytes stand in screen memory; 0x00 itself shows nothing.
constexpr std::array<char32_t, 256> GLYPHS = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',  U'1', U'2', U'3', U'4', U'5', U'6', U'7',  U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',  U'A', U'B', U'C', U'D', U'E', U'F', U'G',  U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',  U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',  U'a', U'b', U'c', U'd', U'e', U'f', U'g',  U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',  U'q', U'r', U's', U't', U'u', U'v', U'w',  U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Look-alikes for 0x00-0x1F, 0x7F and 0x80-0xFF; printable ASCII stands for itself.
constexpr char LOW_ASCII[33] = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr char HIGH_ASCII[129] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

}  // namespace

// The screen shows each byte through this table.
char32_t cp437_to_unicode(std::uint8_t byte) { return GLYPHS[byte]; }

namespace {

// The byte of each glyph outside ASCII, sorted by glyph, for a binary search: text of every
// size is read back at the speed of a table lookup.
struct GlyphByte {
  char32_t glyph;
  std::uint8_t byte;
};
constexpr std::array<GlyphByte, 161> glyph_bytes() {
  std::array<GlyphByte, 161> table{};
  std::size_t n = 0;
  for (int b = 1; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;  // printable ASCII stands for itself
    table[n++] = {GLYPHS[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
  }
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i; j > 0 && table[j - 1].glyph > table[j].glyph; --j) {
      const GlyphByte t = table[j];
      table[j] = table[j - 1];
      table[j - 1] = t;
    }
  return table;
}
constexpr std::array<GlyphByte, 161> GLYPH_BYTES = glyph_bytes();

}  // namespace

// Typed text comes back to the PC byte it would have been on a PC keyboard.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  std::size_t low = 0;
  std::size_t high = GLYPH_BYTES.size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (GLYPH_BYTES[mid].glyph < ch) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low < GLYPH_BYTES.size() && GLYPH_BYTES[low].glyph == ch) return GLYPH_BYTES[low].byte;
  return std::nullopt;
}

// A terminal without UTF-8 still shows frames and blocks readably.
char cp437_to_ascii(std::uint8_t byte) {
  if (byte < 0x20) return LOW_ASCII[byte];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return HIGH_ASCII[byte - 0x80];
}

// Code page 437 text for the host's streams, one byte at a time.
std::string cp437_to_text(std::string_view cp437, bool utf8, AsciiKept kept) {
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool ascii_kept = kept == AsciiKept::All ? byte < 0x80 : byte >= 0x20 && byte < 0x7F;
    if (ascii_kept) {
      out += c;
    } else if (utf8) {
      append_utf8(out, cp437_to_unicode(byte));
    } else {
      out += cp437_to_ascii(byte);
    }
  }
  return out;
}

namespace {

// One character of the locale's encoding at the front of text, as next_utf8_char answers.
std::optional<char32_t> next_locale_char(std::string_view text, std::size_t& length,
                                         std::mbstate_t& state) {
  length = 1;
  wchar_t wide = 0;
  const std::size_t used = std::mbrtowc(&wide, text.data(), text.size(), &state);
  if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
    state = std::mbstate_t{};
    return std::nullopt;
  }
  length = used == 0 ? 1 : used;  // a NUL byte is a character of its own
  return static_cast<char32_t>(wide);
}

}  // namespace

Cp437Text cp437_of_text(std::string_view text, TextEncoding encoding, ControlGlyphs controls,
                        std::size_t max_chars) {
  const bool utf8 = encoding == TextEncoding::Utf8 || host_text_is_utf8();
  std::mbstate_t state{};
  Cp437Text out;
  out.bytes.reserve(text.size());
  std::size_t column = 0;
  for (std::size_t at = 0; at < text.size() && column < max_chars;) {
    ++column;
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80 && utf8) {  // ASCII, the bulk of any text, is itself in UTF-8
      out.bytes += static_cast<char>(lead);
      ++at;
      continue;
    }
    std::size_t length = 1;
    const std::string_view rest = text.substr(at);
    const std::optional<char32_t> ch =
        utf8 ? next_utf8_char(rest, length) : next_locale_char(rest, length, state);
    if (!ch) {
      if (!out.undecoded_offset) {
        out.undecoded_offset = at;
        out.undecoded_column = column;
      }
      out.bytes += text[at];
      ++at;
      continue;
    }
    std::optional<std::uint8_t> byte = unicode_to_cp437(*ch);
    // A glyph of a control code in a name is not that control.
    if (byte && controls == ControlGlyphs::AreLacking && *ch >= 0x80 &&
        (*byte < 0x20 || *byte == 0x7F))
      byte.reset();
    if (!byte) {
      out.lacking_offset = at;
      out.lacking_char = rest.substr(0, length);
      out.lacking_column = column;
      return out;
    }
    out.bytes += static_cast<char>(*byte);
    at += length;
  }
  return out;
}

}  // namespace platform
