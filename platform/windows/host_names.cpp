// DOS names and host names on Windows. Windows names are Unicode: the host paths of the
// DOS files hold them as UTF-8, which the wide calls turn into UTF-16. A DOS component's
// code page 437 letters are its spelling there, through the one table; a host path that
// comes back (the program's own) becomes code page 437 where every letter of a component
// has a byte there, and stays as it is where one has none. No name is ever bytes that are
// not letters: Windows has no such names.
#include "platform/dos/host_names.h"

#include "platform/pc/cp437.h"
#include "platform/pc/name_parts.h"

namespace dos {

namespace {

// A host name component's code page 437 letters, when it is UTF-8 and every letter has a
// byte there that is no control's (those bytes stand for themselves in names).
std::optional<std::string> cp437_of_host(std::string_view host) {
  const platform::Cp437Text text = platform::cp437_of_text(
      host, platform::TextEncoding::Utf8, platform::ControlGlyphs::AreLacking);
  if (text.lacking_offset || text.undecoded_offset) return std::nullopt;
  return text.bytes;
}

std::string host_of_cp437(std::string_view dos) {
  return platform::cp437_to_text(dos, true, platform::AsciiKept::All);
}

}  // namespace

bool host_names_are_utf8() { return true; }

std::vector<std::string> host_spellings(std::string_view dos_component) {
  if (platform::all_ascii(dos_component) || holds_host_bytes(dos_component)) {
    return {std::string(dos_component)};
  }
  return {host_of_cp437(dos_component)};
}

std::string dos_name_of_host_path(std::string_view host_path) {
  std::string out;
  platform::for_each_component(
      host_path, "\\/", [&out](std::string_view part, std::string_view separator) {
        const std::optional<std::string> letters =
            platform::all_ascii(part) ? std::nullopt : cp437_of_host(part);
        out += letters ? *letters : std::string(part);
        out += separator;
      });
  return out;
}

bool holds_host_bytes(std::string_view dos_component) {
  if (platform::all_ascii(dos_component)) return false;
  const platform::Cp437Text text = platform::cp437_of_text(
      dos_component, platform::TextEncoding::Utf8, platform::ControlGlyphs::AreLacking);
  return !text.undecoded_offset && text.lacking_offset.has_value();
}

}  // namespace dos
