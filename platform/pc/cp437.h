// Code page 437 and Unicode: the glyph each of the 256 bytes shows on the PC screen
// (including the graphic glyphs of 0x00-0x1F and 0x7F), the way back for typed text, and
// ASCII look-alikes for terminals whose locale is not UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode glyph of a screen byte. Byte 0 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// The code page 437 byte of a typed character, if there is one. Codes below 0x20 and 0x7F
// map to themselves (they are keys such as Enter and Esc, not glyphs).
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// A printable ASCII look-alike of a screen byte (= for double horizontal lines, | for
// vertical ones, + for corners, # for blocks, < and > for the guillemets, ...).
char cp437_to_ascii(std::uint8_t byte);

// Which ASCII bytes stay as they are in text for the host: all of them, or only the
// printable ones (the control bytes then show their screen glyphs).
enum class AsciiKept { All, Printable };

// Code page 437 bytes as text for the host's streams and names: in UTF-8 their Unicode
// glyphs, else their ASCII look-alikes; the ASCII bytes that kept names stay as they are.
std::string cp437_to_text(std::string_view cp437, bool utf8, AsciiKept kept);

// Whether the host's text is UTF-8: on POSIX, the character set of the locale in effect.
// Asked anew at each call; the host answers it.
bool host_text_is_utf8();

}  // namespace platform
