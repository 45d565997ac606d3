// The letters of DOS names that hold host bytes, counted and shown: the same on every host,
// given holds_host_bytes (host_names.h), which the host answers.
#include <cstdint>

#include "platform/pc/cp437.h"
#include "platform/pc/name_parts.h"
#include "platform/pc/utf8.h"
#include "platform/dos/host_names.h"

namespace dos {

std::string cut_letters(std::string_view dos_component, std::size_t max_letters) {
  if (!holds_host_bytes(dos_component)) return std::string(dos_component.substr(0, max_letters));
  std::size_t at = 0;
  for (std::size_t letters = 0; letters < max_letters && at < dos_component.size(); ++letters) {
    std::size_t length = 1;
    platform::next_utf8_char(dos_component.substr(at), length);
    at += length;
  }
  return std::string(dos_component.substr(0, at));
}

// Separators stay; each component between them is shown on its own.
std::string shown_name(std::string_view dos_name) {
  std::string out;
  platform::for_each_component(dos_name, "\\/", [&out](std::string_view part,
                                                        std::string_view separator) {
    if (!holds_host_bytes(part)) {
      out += part;
    } else {
      for (std::size_t at = 0; at < part.size();) {
        std::size_t length = 1;
        const std::optional<char32_t> cp = platform::next_utf8_char(part.substr(at), length);
        const std::optional<std::uint8_t> byte =
            cp ? platform::unicode_to_cp437(*cp) : std::nullopt;
        // A letter that is a control's glyph stays "?" too: the byte would be that control.
        out += byte && (*byte >= 0x80 || *cp < 0x80) ? static_cast<char>(*byte) : '?';
        at += length;
      }
    }
    out += separator;
  });
  return out;
}

}  // namespace dos
