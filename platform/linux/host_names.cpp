// Code page 437 names and host names in UTF-8 or the locale's encoding (see host_names.h).
#include "platform/dos/host_names.h"

#include <locale.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "platform/pc/cp437.h"
#include "platform/pc/name_parts.h"
#include "platform/pc/utf8.h"
#include "platform/testing/seams.h"

namespace dos {

namespace {

std::optional<bool> utf8_override;
bool overridden = false;  // a test set the character set: names are UTF-8 or plain bytes

// The locale that the environment names (its LC_CTYPE), made once without touching the
// program's own locale; none when it cannot be made.
locale_t user_locale() {
  static const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  return user;
}

// Runs work with the thread's locale set to loc, for mbrtowc and wcrtomb.
template <typename Work>
auto in_locale(locale_t loc, Work work) {
  const locale_t previous = uselocale(loc);
  auto result = work();
  uselocale(previous);
  return result;
}

// Whether the environment's locale is UTF-8, asked without touching the program's own: the
// thread takes that locale for the question alone.
bool locale_is_utf8() {
  const locale_t user = user_locale();
  if (user == static_cast<locale_t>(0)) return false;
  return in_locale(user, [] { return platform::host_text_is_utf8(); });
}

// The locale whose own encoding host names are in, outside UTF-8 (ISO-8859-1, say); none
// in a UTF-8 locale and where a test set the character set. In the C locale nothing outside
// ASCII decodes, so names there stay bytes.
locale_t other_encoding() {
  if (overridden || host_names_are_utf8()) return static_cast<locale_t>(0);
  return user_locale();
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

// A DOS name's letters in the encoding of loc, when it has every one of them.
std::optional<std::string> locale_of_cp437(std::string_view dos, locale_t loc) {
  return in_locale(loc, [dos]() -> std::optional<std::string> {
    std::string out;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const char c : dos) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte < 0x80) {
        out += c;
        continue;
      }
      const auto wide = static_cast<wchar_t>(platform::cp437_to_unicode(byte));
      const std::size_t length = std::wcrtomb(bytes, wide, &state);
      if (length == static_cast<std::size_t>(-1)) return std::nullopt;
      out.append(bytes, length);
    }
    return out;
  });
}

// A host name component of loc's encoding as code page 437, when every letter has a byte.
std::optional<std::string> cp437_of_locale(std::string_view host, locale_t loc) {
  return in_locale(loc, [host]() -> std::optional<std::string> {
    platform::Cp437Text read = platform::cp437_of_text(host, platform::TextEncoding::Locale,
                                                       platform::ControlGlyphs::AreLacking);
    if (read.lacking_offset || read.undecoded_offset) return std::nullopt;
    return std::move(read.bytes);
  });
}

// A host name component as a DOS one: translated when it can be, else as it is.
std::string dos_component_of_host(std::string_view host) {
  if (platform::all_ascii(host)) return std::string(host);
  const locale_t other = other_encoding();
  std::optional<std::string> translated =
      other != static_cast<locale_t>(0) ? cp437_of_locale(host, other) : cp437_of_utf8(host);
  return translated ? *translated : std::string(host);
}

}  // namespace

bool host_names_are_utf8() {
  if (!utf8_override) utf8_override = locale_is_utf8();
  return *utf8_override;
}

std::vector<std::string> host_spellings(std::string_view dos_component) {
  const std::string as_is(dos_component);
  if (platform::all_ascii(dos_component)) return {as_is};
  if (const locale_t other = other_encoding(); other != static_cast<locale_t>(0)) {
    const std::optional<std::string> spelled = locale_of_cp437(dos_component, other);
    if (spelled && *spelled != as_is) return {*spelled, as_is};
    return {as_is};
  }
  if (!host_names_are_utf8()) return {as_is};
  // A host name kept as its bytes has no other spelling: its bytes read as code page 437
  // letters would be another file's name.
  if (holds_host_bytes(dos_component)) return {as_is};
  return {utf8_of_cp437(dos_component), as_is};
}

std::string dos_name_of_host_path(std::string_view host_path) {
  if (!host_names_are_utf8() && other_encoding() == static_cast<locale_t>(0))
    return std::string(host_path);
  std::string out;
  platform::for_each_component(host_path, "/",
                               [&out](std::string_view part, std::string_view separator) {
                                 out += dos_component_of_host(part);
                                 out += separator;
                               });
  return out;
}

bool holds_host_bytes(std::string_view dos_component) {
  return host_names_are_utf8() && !platform::all_ascii(dos_component) &&
         platform::decode_utf8(dos_component) &&
         !cp437_of_utf8(dos_component);
}

}  // namespace dos

void test_seams::set_host_names_utf8(std::optional<bool> utf8) {
  dos::utf8_override = utf8;
  dos::overridden = utf8.has_value();
}
