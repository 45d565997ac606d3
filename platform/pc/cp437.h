// Code page 437 and Unicode: the glyph each of the 256 bytes shows on the PC screen
// (including the graphic glyphs of 0x00-0x1F and 0x7F), the way back for typed text, and
// ASCII look-alikes for terminals whose locale is not UTF-8; text in UTF-8 or the locale's
// encoding read back into code page 437.
#pragma once

#include <cstddef>
#include <cstdio>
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

// Whether the host's text is UTF-8: on Linux, the character set of the locale in effect.
// Asked anew at each call; the host answers it.
bool host_text_is_utf8();

// Writes code page 437 text and a line end to a standard stream as the host shows it: to
// a Windows console its glyphs through the console's own wide write, elsewhere the bytes
// of cp437_to_text (and on Windows under code page 437 the bytes themselves). The stream's
// buffer goes out first. False when not all of it was written. The host answers it.
bool write_host_line(std::FILE* stream, std::string_view cp437, AsciiKept kept);

// How text to be read back into code page 437 is encoded: UTF-8, or the encoding of the
// program's locale (LC_CTYPE as set; UTF-8 where its character set is, else as mbrtowc
// reads it).
enum class TextEncoding { Utf8, Locale };

// How the program's arguments are encoded: Linux gives them in the locale's encoding;
// Windows's wide command line is taken as UTF-8 (take_host_arguments). The host answers it.
TextEncoding argument_encoding();

// The program's arguments as the host holds them, in place of main's: on Windows the wide
// command line (CommandLineToArgvW) as UTF-8, never through the ANSI code page, which would
// turn a letter it lacks into a look-alike (Ω into O) and so name another file. On Linux
// main's own are kept.
void take_host_arguments(int& argc, char**& argv);

// Whether a character whose glyph stands for a control code (the smiley of 0x01, the arrow
// of 0x1B, the house of 0x7F) means that byte. In text it does; in names and typed keys
// those bytes are controls, not letters, so such a character has no byte there.
enum class ControlGlyphs { AreBytes, AreLacking };

// Text read back into code page 437, one byte for each character.
struct Cp437Text {
  std::string bytes;
  // The first character that code page 437 lacks, if any: where it starts in the text, its
  // bytes there, and its column (characters counted from 1). bytes then ends before it.
  std::optional<std::size_t> lacking_offset;
  std::string_view lacking_char;
  std::size_t lacking_column = 0;
  // The first byte that did not decode, if any (kept in bytes as it is), and its column.
  std::optional<std::size_t> undecoded_offset;
  std::size_t undecoded_column = 0;
};

// Reads at most max_chars characters of text into code page 437 bytes: each character as the
// byte the screen shows it with, a byte that does not decode kept as it is. Stops at the
// first character that code page 437 lacks.
Cp437Text cp437_of_text(std::string_view text, TextEncoding encoding, ControlGlyphs controls,
                        std::size_t max_chars = std::string_view::npos);

}  // namespace platform
