// Code page 437 names and UTF-8 host names (see host_names.h).
#include "platform/dos/host_names.h"

#include <locale.h>

#include <cstdint>
#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/testing/seams.h"

namespace dos {

namespace {

std::optional<bool> utf8_override;

// Whether the locale that the environment names (LC_ALL, LC_CTYPE or LANG) is UTF-8, asked
// without touching the program's own: the thread takes that locale for the question alone.
bool user_locale_is_utf8() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const locale_t previous = uselocale(user);
  const bool utf8 = platform::host_text_is_utf8();
  uselocale(previous);
  freelocale(user);
  return utf8;
}

bool all_ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The code page 437 bytes of a UTF-8 host name, when every letter has one. A letter that
// would become a byte below 0x80 (the screen's glyphs for control codes) has none: those
// bytes stand for themselves in names.
std::optional<std::string> cp437_of_utf8(std::string_view host) {
  const std::optional<std::u32string> letters = platform::decode_utf8(host);
  if (!letters) return std::nullopt;
  std::string out;
  for (const char32_t cp : *letters) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const std::optional<std::uint8_t> byte = platform::unicode_to_cp437(cp);
    if (!byte || *byte < 0x80) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string utf8_of_cp437(std::string_view dos) {
  return platform::cp437_to_text(dos, true, platform::AsciiKept::All);
}

// A host name component as a DOS one: translated when it can be, else as it is.
std::string dos_component_of_host(std::string_view host) {
  if (all_ascii(host)) return std::string(host);
  std::optional<std::string> translated = cp437_of_utf8(host);
  return translated ? *translated : std::string(host);
}

}  // namespace

bool host_names_are_utf8() {
  if (!utf8_override) utf8_override = user_locale_is_utf8();
  return *utf8_override;
}

std::vector<std::string> host_spellings(std::string_view dos_component) {
  const std::string as_is(dos_component);
  if (!host_names_are_utf8() || all_ascii(dos_component)) return {as_is};
  std::string utf8 = utf8_of_cp437(dos_component);
  if (platform::decode_utf8(dos_component) && !cp437_of_utf8(dos_component)) return {as_is, utf8};
  return {utf8, as_is};
}

std::string dos_name_of_host_path(std::string_view host_path) {
  if (!host_names_are_utf8()) return std::string(host_path);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = host_path.find('/', start);
    out += dos_component_of_host(host_path.substr(start, slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

}  // namespace dos

void test_seams::set_host_names_utf8(std::optional<bool> utf8) { dos::utf8_override = utf8; }
