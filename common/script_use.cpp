// The scriptable forms' shared services (see script_use.h).
#include "common/script_use.h"

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/dos/host_names.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/name_parts.h"
#include "platform/pc/process_guard.h"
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
      argument, platform::argument_encoding(), platform::ControlGlyphs::AreLacking);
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
  const bool written = platform::write_host_line(stream, cp437, platform::AsciiKept::Printable);
  if (stream != stdout) return;
  note_output_error();
  if (!written && output_error == 0) output_error = EIO;
}

std::string file_line(std::string_view program, std::string_view dos_name,
                      std::string_view reason) {
  return std::string(program) + ": " +
         platform::cp437_to_text(dos::shown_name(dos_name), platform::host_text_is_utf8(),
                                 platform::AsciiKept::All) +
         ": " + std::string(reason);
}

void write_error_line(std::string_view text) {
  const std::string line = std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void write_output(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  note_output_error();
}

void end_run(std::string_view program, int exit_code) {
  errno = 0;
  if (std::fflush(stdout) != 0) note_output_error();
  const int close_error = platform::close_standard_output();
  if (close_error != 0 && output_error == 0) output_error = close_error;
  // A standard output that was closed is the null device: nothing reached a reader.
  if (output_error == 0 && platform::standard_stream_was_closed(1)) {
    output_error = EBADF;
  }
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

void usage_error(std::string_view program, std::string_view what) {
  const std::string text = std::string(program) + ": " + std::string(what) + "\nTry '" +
                           std::string(program) + " --help' for more information.\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  platform::halt(2);
}

namespace {

// The long option of that value, or nullptr.
const option* long_option_of(const option* long_options, int value) {
  for (const option* o = long_options; o->name != nullptr; ++o)
    if (o->flag == nullptr && o->val == value) return o;
  return nullptr;
}

// How many long options begin with the name written (up to a '=').
int long_options_beginning(const option* long_options, std::string_view written) {
  written = written.substr(0, written.find('='));
  int count = 0;
  for (const option* o = long_options; o->name != nullptr; ++o)
    if (std::string_view(o->name).starts_with(written)) ++count;
  return count;
}

}  // namespace

void option_error(std::string_view program, int answer, char** argv,
                  const option* long_options) {
  const option* named = long_option_of(long_options, optopt);
  std::string what;
  if (named != nullptr && optopt >= 256) {
    const std::string name = std::string("'--") + named->name + "'";
    what = answer == ':' ? "option " + name + " requires an argument"
                         : "option " + name + " doesn't allow an argument";
  } else if (optopt > 0 && optopt < 256) {
    const std::string letter(1, static_cast<char>(optopt));
    what = answer == ':' ? "option requires an argument -- '" + letter + "'"
                         : "invalid option -- '" + letter + "'";
  } else {
    // An unknown long option: the argument just passed over.
    const std::string_view written = optind > 0 ? argv[optind - 1] : "";
    if (written.starts_with("--") && long_options_beginning(long_options, written.substr(2)) > 1)
      what = "option '" + std::string(written.substr(0, written.find('='))) + "' is ambiguous";
    else
      what = "unrecognized option '" + std::string(written) + "'";
  }
  usage_error(program, what);
}

int next_option(std::string_view program, int argc, char** argv, const option* long_options,
                void (*help)(), void (*version)()) {
  opterr = 0;
  const int answer = getopt_long(argc, argv, ":hV", long_options, nullptr);
  if (answer == 'h' || answer == OPTION_HELP) help();
  if (answer == 'V' || answer == OPTION_VERSION) version();
  if (answer == '?' || answer == ':') option_error(program, answer, argv, long_options);
  return answer;
}

bool asks_for_help_as_windows_does([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  return argc == 2 && std::string_view(argv[1]) == "/?";
#else
  return false;
#endif
}

}  // namespace script
