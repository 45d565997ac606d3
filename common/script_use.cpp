// The scriptable forms' shared services (see script_use.h).
#include "common/script_use.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/dos/host_names.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/name_parts.h"
#include "platform/pc/program.h"

namespace script {

namespace {

bool locale_is_utf8 = false;
// The host error of the first write to standard output that failed; 0 while none did.
int output_error = 0;

void note_output_error() {
  if (output_error == 0 && std::ferror(stdout)) output_error = errno != 0 ? errno : EIO;
}

}  // namespace

// Standard output is unbuffered, so that its lines and those on standard error come out in
// the order they were written: every line goes out in one write. (Line buffering would do
// on Linux, but the Windows C library has none, and there a line buffer without a size is
// an invalid parameter, which ends the program.)
void start() {
  std::setlocale(LC_CTYPE, "");
  locale_is_utf8 = platform::host_text_is_utf8();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  platform::install_break_handlers();
}

// Printable ASCII stays as it is in both forms.
std::string shown_text(std::string_view cp437) {
  return platform::cp437_to_text(cp437, locale_is_utf8, platform::AsciiKept::Printable);
}

namespace {

// Whether a component of the DOS name would be taken for a host name kept as its bytes.
bool names_host_bytes(std::string_view dos_name) {
  bool found = false;
  platform::for_each_component(dos_name, "\\/",
                               [&found](std::string_view part, std::string_view) {
                                 found = found || dos::holds_host_bytes(part);
                               });
  return found;
}

}  // namespace

std::string argument_name(std::string_view program, std::string_view what,
                          std::string_view argument) {
  const platform::Cp437Text name = platform::cp437_of_text(
      argument, platform::TextEncoding::Locale, platform::ControlGlyphs::AreLacking);
  std::string why;
  if (name.lacking_offset) {
    why = "'" + std::string(name.lacking_char) +
          "' has no letter in code page 437, which DOS names are made of";
  } else if (names_host_bytes(name.bytes)) {
    // Such letters would be read back as one host name's bytes, which is another file.
    why = "its code page 437 letters spell another name on this system";
  } else {
    return name.bytes;
  }
  const std::string line = std::string(program) + ": " + std::string(what) + " '" +
                           std::string(argument) + "': " + why + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  platform::halt(2);
}

void write_line(std::FILE* stream, std::string_view cp437) {
  console::check_break();
  const std::string text = shown_text(cp437) + "\n";
  std::fwrite(text.data(), 1, text.size(), stream);
  if (stream == stdout) note_output_error();
}

void write_output(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  note_output_error();
}

void end_run(std::string_view program, int exit_code) {
  errno = 0;
  if (std::fflush(stdout) != 0) note_output_error();
  if (::close(STDOUT_FILENO) != 0 && output_error == 0) output_error = errno;
  if (output_error != 0) {
    const std::string line =
        std::string(program) + ": standard output: " + std::strerror(output_error) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    platform::halt(1);
  }
  platform::halt(exit_code);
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
