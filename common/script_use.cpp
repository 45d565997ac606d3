// The scriptable forms' shared services (see script_use.h).
#include "common/script_use.h"

#include <clocale>

#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/pc/program.h"

namespace script {

namespace {

bool locale_is_utf8 = false;

}  // namespace

// Standard output is line-buffered, so that its lines and those on standard error come
// out in the order they were written.
void start() {
  std::setlocale(LC_CTYPE, "");
  locale_is_utf8 = platform::host_text_is_utf8();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  platform::install_break_handlers();
}

// Printable ASCII stays as it is in both forms.
std::string shown_text(std::string_view cp437) {
  return platform::cp437_to_text(cp437, locale_is_utf8, platform::AsciiKept::Printable);
}

// The same assembly of characters as typed keys get, so an argument names what typing it
// at the prompt would have named.
std::string typed_text(std::string_view argument) {
  platform::Utf8Decoder assembler;
  std::string out;
  for (char c : argument) {
    const std::optional<char32_t> ch = assembler.feed(static_cast<std::uint8_t>(c));
    if (!ch || *ch < 0x20 || *ch == 0x7F) continue;
    if (const std::optional<std::uint8_t> byte = platform::unicode_to_cp437(*ch))
      out += static_cast<char>(*byte);
  }
  return out;
}

void write_line(std::FILE* stream, std::string_view cp437) {
  console::check_break();
  const std::string text = shown_text(cp437) + "\n";
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string version_in_tag(std::string_view tag) {
  const std::size_t mark = tag.find(" V");
  if (mark == std::string_view::npos) return {};
  const std::string_view rest = tag.substr(mark + 2);
  return std::string(rest.substr(0, rest.find(' ')));
}

void usage_error(std::string_view usage_line) {
  std::fwrite(usage_line.data(), 1, usage_line.size(), stderr);
  std::fputc('\n', stderr);
  platform::halt(2);
}

}  // namespace script
