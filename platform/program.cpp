// The program's own services: its own path, the end of the run (end hooks, the terminal
// given back, the end texts repeated on standard error, the exit code) and dos::split_path.
#include "platform/program.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/host_files.h"
#include "platform/testing/seams.h"

namespace platform {

namespace {

std::optional<std::string> own_path_value;
std::vector<std::function<void()>> end_hooks;
std::vector<std::string> end_texts;
bool halt_throws = false;
void (*work_progress_hook)() = nullptr;

constexpr std::string_view DELETED_SUFFIX = " (deleted)";

// The kernel's name of the running program file; it marks a file that is gone.
std::string read_own_path() {
  std::string buf = host::link_target("/proc/self/exe");
  if (buf.size() >= DELETED_SUFFIX.size() &&
      buf.compare(buf.size() - DELETED_SUFFIX.size(), DELETED_SUFFIX.size(),
                  DELETED_SUFFIX) == 0) {
    return {};
  }
  return buf;
}

// An end text as the screen showed it: code page 437 bytes above 127 become their glyphs
// in UTF-8 where the locale is UTF-8 (the terminal presenter set it), else ASCII
// look-alikes; ASCII stays as it is.
std::string shown_on_standard_error(const std::string& text) {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else if (!utf8) {
      out += cp437_to_ascii(byte);
    } else {
      append_utf8(out, cp437_to_unicode(byte));
    }
  }
  return out;
}

}  // namespace

const std::string& own_path() {
  if (!own_path_value) own_path_value = read_own_path();
  return *own_path_value;
}

void add_end_text(std::string text) { end_texts.push_back(std::move(text)); }

void stop_with_line(std::string_view line, int exit_code) {
  console::write_line(line);
  add_end_text(std::string(line));
  halt(exit_code);
}

void add_end_hook(std::function<void()> hook) { end_hooks.push_back(std::move(hook)); }

void set_work_progress_hook(void (*hook)()) { work_progress_hook = hook; }

void work_progress() {
  if (work_progress_hook != nullptr) work_progress_hook();
}

// The hooks are taken off the list before they run, so each runs once even when one of
// them ends the program again.
void halt(int exit_code) {
  auto hooks = std::move(end_hooks);
  end_hooks.clear();
  for (auto& hook : hooks) hook();

  if (Presenter* presenter = console::presenter()) presenter->shutdown();

  auto texts = std::move(end_texts);
  end_texts.clear();
  if (halt_throws) throw test_seams::ProgramExit{exit_code};

  for (const std::string& text : texts) {
    const std::string shown = shown_on_standard_error(text);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exit_code & 0xFF);
}

}  // namespace platform

void test_seams::set_own_path(std::string path) { platform::own_path_value = std::move(path); }

void test_seams::set_halt_throws(bool on) { platform::halt_throws = on; }

std::vector<std::string> test_seams::take_end_texts() {
  std::vector<std::string> texts = std::move(platform::end_texts);
  platform::end_texts.clear();
  return texts;
}

// Both separators of a path count, and a drive's ":" ends the directory part too.
void dos::split_path(std::string_view path, std::string& dir, std::string& name, std::string& ext) {
  constexpr std::size_t DIR_LEN_MAX = 67;
  constexpr std::size_t NAME_LEN_MAX = 8;
  constexpr std::size_t EXT_LEN_MAX = 4;

  const std::size_t last_sep = path.find_last_of("\\/:");
  const std::size_t name_start = last_sep == std::string_view::npos ? 0 : last_sep + 1;
  dir = std::string(path.substr(0, std::min(name_start, DIR_LEN_MAX)));

  const std::string_view rest = path.substr(name_start);
  const std::size_t dot = rest.find('.');
  name = std::string(rest.substr(0, std::min(dot, NAME_LEN_MAX)));
  ext = dot == std::string_view::npos ? std::string() : std::string(rest.substr(dot, EXT_LEN_MAX));
}
