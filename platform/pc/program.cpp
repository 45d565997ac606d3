// The end of the run: end hooks, the display shut down, the end texts repeated on standard
// error, the exit code; and the hook through which long work reports.
#include "platform/pc/program.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/testing/seams.h"

namespace platform {

namespace {

std::vector<std::function<void()>> end_hooks;
struct EndText {
  std::string text;
  EndTextForm form;
};
std::vector<EndText> end_texts;
std::string name_of_program;
bool halt_throws = false;
void (*work_progress_hook)() = nullptr;
void (*display_shutdown)() = nullptr;

// An end text as the screen showed it: code page 437 bytes above 127 become their glyphs
// in UTF-8 where the locale is UTF-8 (the terminal presenter or the script start set it),
// else ASCII look-alikes; ASCII stays as it is.
std::string shown_on_standard_error(const std::string& text) {
  return cp437_to_text(text, host_text_is_utf8(), AsciiKept::All);
}

}  // namespace

void set_program_name(std::string_view name) { name_of_program = std::string(name); }

const std::string& program_name() { return name_of_program; }

void add_end_text(std::string text, EndTextForm form) {
  end_texts.push_back({std::move(text), form});
}

void add_end_hook(std::function<void()> hook) { end_hooks.push_back(std::move(hook)); }

void set_work_progress_hook(void (*hook)()) { work_progress_hook = hook; }

void set_display_shutdown(void (*shutdown)()) { display_shutdown = shutdown; }

void work_progress() {
  if (work_progress_hook != nullptr) work_progress_hook();
}

// The hooks are taken off the list before they run, so each runs once even when one of
// them ends the program again.
void halt(int exit_code) {
  auto hooks = std::move(end_hooks);
  end_hooks.clear();
  for (auto& hook : hooks) hook();

  if (display_shutdown != nullptr) display_shutdown();

  auto texts = std::move(end_texts);
  end_texts.clear();
  if (halt_throws) throw test_seams::ProgramExit{exit_code};

  for (const EndText& text : texts) {
    const std::string shown =
        text.form == EndTextForm::Cp437 ? shown_on_standard_error(text.text) : text.text;
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exit_code & 0xFF);
}

}  // namespace platform

void test_seams::set_halt_throws(bool on) { platform::halt_throws = on; }

std::vector<std::string> test_seams::take_end_texts() {
  std::vector<std::string> texts;
  for (platform::EndText& text : platform::end_texts) texts.push_back(std::move(text.text));
  platform::end_texts.clear();
  return texts;
}

