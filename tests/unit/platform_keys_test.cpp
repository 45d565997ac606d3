// The key decoder and the code page 437 tables: what each key puts into the PC key queue,
// and the glyph, the way back and the ASCII look-alike of each byte.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/utf8.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every named key queues something of its own: one byte, or 0 and a scan code, never the
// same bytes as another key and never a break; the terminal's other events queue nothing.
TEST(KeyDecoder, NamedKeysGiveBytesOfTheirOwn) {
  const HostKey keys[] = {
      HostKey::F1,   HostKey::F2,     HostKey::F3,     HostKey::F4,    HostKey::F5,
      HostKey::F6,   HostKey::F7,     HostKey::F8,     HostKey::F9,    HostKey::F10,
      HostKey::F11,  HostKey::F12,    HostKey::Home,   HostKey::Up,    HostKey::PgUp,
      HostKey::Left, HostKey::Right,  HostKey::End,    HostKey::Down,  HostKey::PgDn,
      HostKey::Insert, HostKey::Delete, HostKey::Backspace, HostKey::Enter, HostKey::Tab,
      HostKey::BackTab,
  };
  std::set<Bytes> seen;
  for (const HostKey key : keys) {
    const DecodedKey d = decode_host_key(key);
    const bool one_byte = d.bytes.size() == 1 && d.bytes[0] != 0;
    const bool extended = d.bytes.size() == 2 && d.bytes[0] == 0 && d.bytes[1] != 0;
    EXPECT_TRUE(one_byte || extended) << "key " << static_cast<int>(key);
    EXPECT_TRUE(seen.insert(d.bytes).second) << "key " << static_cast<int>(key);
    EXPECT_FALSE(d.is_break);
  }
  for (const HostKey event : {HostKey::Unknown}) {
    const DecodedKey d = decode_host_key(event);
    EXPECT_TRUE(d.bytes.empty()) << "event " << static_cast<int>(event);
    EXPECT_FALSE(d.is_break);
  }
}

TEST(KeyDecoder, TypedCharactersBecomeCodePage437Bytes) {
  struct Case {
    char32_t ch;
    Bytes bytes;
    bool is_break;
  };
  const Case cases[] = {
      {U'a', {'a'}, false},     {U'~', {'~'}, false},      {13, {13}, false},
      {27, {27}, false},        {3, {3}, false},           {10, {10}, false},
      {0x7F, {8}, false},       // a terminal's Backspace
      {0x1C, {}, true},         // Ctrl-\ is Ctrl-Break and queues nothing
      {0, {0, 3}, false},       // Ctrl-@ is the PC's Ctrl-2: an extended key
      {U'\u00E9', {0x82}, false}, {U'\u2550', {0xCD}, false}, {U'\u00AB', {0xAE}, false},
      {U'\u00BB', {0xAF}, false}, {U'\u00A0', {0xFF}, false}, {U'\u263A', {0x01}, false},
      {U'\u20AC', {}, false},   // no euro sign in code page 437
      {U'\u4E2D', {}, false},
  };
  for (const Case& c : cases) {
    DecodedKey d = decode_typed_char(c.ch);
    EXPECT_EQ(d.bytes, c.bytes) << "U+" << std::hex << static_cast<unsigned>(c.ch);
    EXPECT_EQ(d.is_break, c.is_break) << "U+" << std::hex << static_cast<unsigned>(c.ch);
  }
}

// Typed bytes in a UTF-8 locale: a byte that breaks a character costs only the bytes before
// it, never the keys behind it.
TEST(KeyDecoder, TypedBytesBecomeCharactersAndAStrayByteCostsOnlyItself) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string chars;
  };
  const Case cases[] = {
      {"plain", "a\r", U"a\r"},
      {"two and three bytes", "\xC3\xA9\xE2\x95\x90", U"\u00E9\u2550"},
      {"lead byte before Enter", "a\xC3\r", U"a\r"},
      {"lead byte before Ctrl-\\", "a\xFF\x1C", U"a\x1C"},
      {"cut three-byte character before a new one", "\xE2\x95\xC3\xA9", U"\u00E9"},
      {"lone continuation bytes", "\x80\xBFz", U"z"},
      {"lead byte before Esc", "\xF0\x1B", U"\x1B"},
      {"NUL", std::string("\0x", 2), std::u32string(U"\0x", 2)},
  };
  for (const Case& c : cases) {
    Utf8Decoder typed;
    std::u32string got;
    for (char b : c.bytes)
      if (std::optional<char32_t> ch = typed.feed(static_cast<std::uint8_t>(b))) got += *ch;
    EXPECT_EQ(got, c.chars) << c.what;
    EXPECT_FALSE(typed.incomplete()) << c.what;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, GlyphsOfTheControlRangeAndFrames) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x9E, U'\u20A7'}, {0xAE, U'\u00AB'}, {0xAF, U'\u00BB'}, {0xB3, U'\u2502'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << "byte " << static_cast<int>(c.byte);
}

// Every byte has its own glyph, so typing the glyph gives the byte back.
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Cp437, AsciiLookAlikesArePrintable) {
  for (int b = 0; b < 256; ++b) {
    char c = cp437_to_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
  struct Case {
    std::uint8_t byte;
    char ascii;
  };
  const Case cases[] = {
      {0xCD, '='}, {0xC4, '-'}, {0xBA, '|'}, {0xB3, '|'}, {0xC9, '+'}, {0xBC, '+'},
      {0xDA, '+'}, {0xD9, '+'}, {0xCE, '+'}, {0xDB, '#'}, {0xB1, '#'}, {0xAE, '<'},
      {0xAF, '>'}, {0x82, 'e'}, {0x00, ' '}, {0xFF, ' '},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_to_ascii(c.byte), c.ascii) << "byte " << static_cast<int>(c.byte);
}

}  // namespace
}  // namespace platform
