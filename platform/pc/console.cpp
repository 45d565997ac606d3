// The console: the screen memory, the current attribute, the key queue and the presenter
// behind them, and the procedures the programs call on them. Output only changes the
// screen memory; the presenter is brought up to date whenever the program waits, and
// during long work at most every PRESENT_DURING_WORK_MS.
#include "platform/pc/console.h"

#include <chrono>
#include <deque>
#include <stdexcept>
#include <utility>

#include "platform/pc/break_flag.h"
#include "platform/pc/program.h"

namespace console {

using namespace platform;

std::uint8_t text_attr = 7;

namespace {

constexpr auto PRESENT_DURING_WORK_MS = std::chrono::milliseconds(50);
constexpr std::size_t LINE_INPUT_MAX = 126;

constexpr std::uint8_t KEY_BACKSPACE = 8;
constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::uint8_t KEY_ESC = 27;
constexpr std::uint8_t KEY_CTRL_C = 3;

// A console that nobody started has no keys: a wait for one is a fault of the caller, and
// fails instead of hanging. It shows nothing, rings nothing and waits no time.
class UnstartedPresenter final : public Presenter {
 public:
  void present(const ScreenMemory&) override {}
  void wait_input(int, std::deque<std::uint8_t>&) override {
    throw std::logic_error("console: a key was read before console::start");
  }
  void bell() override {}
  void delay(int) override {}
  int video_mode() const override { return 3; }
  void shutdown() override {}
};

// Everything the console keeps between calls: one run's PC screen, keyboard and display.
struct ConsoleState {
  ScreenMemory memory;
  std::unique_ptr<Presenter> presenter;
  std::deque<std::uint8_t> key_queue;
  bool presenting_during_work = false;
  bool tone_sounding = false;
  // Until then the tone that type-ahead cut short would still be sounding: a tone that
  // starts before it rings no new bell, so a burst of keys that beep rings once a beep's
  // length instead of once a key.
  std::chrono::steady_clock::time_point cut_tone_sounds_until;
  std::chrono::steady_clock::time_point last_present;
  std::uint64_t presented_generation = 0;
};

ConsoleState state;

Presenter& active_presenter() {
  static UnstartedPresenter unstarted;
  if (!state.presenter) return unstarted;
  return *state.presenter;
}

// The end of the run shuts the display down before the end texts go to standard error.
void shut_presenter_down() {
  if (state.presenter) state.presenter->shutdown();
}

// During long work the screen reaches the terminal too: once the screen memory changed
// and the last present, or the end of the last wait, is PRESENT_DURING_WORK_MS old, so
// that the quick work after a key goes out whole at the next wait. A clock read only when
// the screen memory changed.
void present_if_due() {
  if (!state.presenting_during_work) return;
  if (state.memory.generation() == state.presented_generation) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - state.last_present < PRESENT_DURING_WORK_MS) return;
  flush();
}

// The work after a wait starts now.
void note_wait_ended() {
  if (state.presenting_during_work) state.last_present = std::chrono::steady_clock::now();
}

// One byte through the console's character handling; BEL rings instead of writing.
void put_byte(std::uint8_t ch) {
  if (state.memory.write_char(ch, text_attr)) active_presenter().bell();
}

void put_bytes(std::string_view text) {
  for (char c : text) put_byte(static_cast<std::uint8_t>(c));
}

// Waits until the queue holds a byte, showing the screen first; break ends the wait.
std::uint8_t next_key_byte() {
  check_break();
  while (state.key_queue.empty()) {
    flush();
    active_presenter().wait_input(-1, state.key_queue);
    note_wait_ended();
    check_break();
  }
  const std::uint8_t byte = state.key_queue.front();
  state.key_queue.pop_front();
  return byte;
}

// Takes back the echo of the line's last character: the cell before the cursor, which is
// the previous row's last window column when the echo had wrapped onto a new row.
void erase_echoed_char() {
  const Window& w = state.memory.window();
  int col = state.memory.cursor_col();
  int row = state.memory.cursor_row();
  if (col > w.x1) {
    --col;
  } else if (row > w.y1) {
    col = w.x2;
    --row;
  } else {
    return;  // the echo has scrolled out of the window
  }
  std::uint8_t* cell = state.memory.bytes() + ScreenMemory::offset(col, row);
  cell[0] = ' ';
  cell[1] = text_attr;
  state.memory.touch();
  state.memory.goto_xy(col - w.x1 + 1, row - w.y1 + 1);
}

}  // namespace

ScreenMemory& screen() { return state.memory; }

void start(std::unique_ptr<Presenter> new_presenter) {
  state.memory = ScreenMemory();
  text_attr = 7;
  state.key_queue.clear();
  state.tone_sounding = false;
  state.cut_tone_sounds_until = {};
  state.presenter = std::move(new_presenter);
  set_display_shutdown(shut_presenter_down);
}

Presenter* presenter() { return state.presenter.get(); }

void flush() {
  if (!state.presenter) return;
  state.presenter->present(state.memory);
  state.presented_generation = state.memory.generation();
  if (state.presenting_during_work) state.last_present = std::chrono::steady_clock::now();
}

void present_before_step() {
  if (state.memory.generation() != state.presented_generation) flush();
}

void present_during_work(bool on) {
  state.presenting_during_work = on;
  state.last_present = std::chrono::steady_clock::now();
  set_work_progress_hook(on ? present_if_due : nullptr);
}

// A break ends the program with 255; the "^C" is shown only while there is a terminal.
void check_break() {
  if (!break_pending()) return;
  if (terminal_hung_up()) halt(255);
  put_bytes("^C\r\n");
  flush();
  add_end_text("^C");
  halt(255);
}

void stop_with_line(std::string_view line, int exit_code, std::string_view why_line) {
  write_line(line);
  add_end_text(std::string(line));
  if (!why_line.empty()) add_end_text(std::string(why_line), EndTextForm::HostText);
  halt(exit_code);
}

void window(int x1, int y1, int x2, int y2) { state.memory.set_window(x1, y1, x2, y2); }
void clear_window() { state.memory.clear_window(text_attr); }
void goto_xy(int x, int y) { state.memory.goto_xy(x, y); }
int where_x() { return state.memory.where_x(); }
int where_y() { return state.memory.where_y(); }
void insert_line() { state.memory.insert_line(text_attr); }
void delete_line() { state.memory.delete_line(text_attr); }

void write(std::string_view text) {
  check_break();
  put_bytes(text);
  present_if_due();
}

void write_line(std::string_view text) {
  check_break();
  put_bytes(text);
  put_bytes("\r\n");
  present_if_due();
}

// DOS's line input: the echo follows the cursor and wraps like any other output.
std::string read_line() {
  std::string line;
  for (;;) {
    const std::uint8_t key = next_key_byte();
    if (key == 0) {
      next_key_byte();  // the scan code of an extended key: no editing role
    } else if (key == KEY_ENTER) {
      put_bytes("\r\n");
      return line;
    } else if (key == KEY_BACKSPACE) {
      if (!line.empty()) {
        line.pop_back();
        erase_echoed_char();
      }
    } else if (key == KEY_ESC) {
      while (!line.empty()) {
        line.pop_back();
        erase_echoed_char();
      }
    } else if (key == KEY_CTRL_C) {
      platform::raise_break();
      check_break();
    } else if (key >= 32 && line.size() < LINE_INPUT_MAX) {
      line.push_back(static_cast<char>(key));
      put_byte(key);
    }
  }
}

std::uint8_t read_key() { return next_key_byte(); }

// An empty queue sleeps on the terminal until it has something (a key, a resize, a break, a
// signal), so a loop that asks and asks stays asleep; nothing here asks while it works.
bool key_pressed() {
  check_break();
  if (state.key_queue.empty()) {
    flush();
    active_presenter().wait_input(-1, state.key_queue);
    note_wait_ended();
    check_break();
  }
  return !state.key_queue.empty();
}

// A terminal has no tone generator: a tone that could be heard rings the bell once.
void sound(int hz) {
  if (hz <= 18) return;
  if (std::chrono::steady_clock::now() >= state.cut_tone_sounds_until) active_presenter().bell();
  state.tone_sounding = true;
}

// While a tone sounds, a key that waits ends the delay: the beeps of a held key, a paste
// or a storm of keys do not add up, and Esc or Ctrl-C behind them acts at once. A single
// key's beep waits its whole length.
void delay(int delay_ms) {
  flush();
  if (state.tone_sounding) {
    const auto started = std::chrono::steady_clock::now();
    if (active_presenter().tone_delay(delay_ms, state.key_queue))
      state.cut_tone_sounds_until = started + std::chrono::milliseconds(delay_ms);
  } else {
    active_presenter().delay(delay_ms);
  }
  note_wait_ended();
}

void no_sound() { state.tone_sounding = false; }

// Only the video BIOS's mode query: the mode, 80 columns, display page 0.
void software_interrupt(std::uint8_t interrupt, console::Registers& regs) {
  if (interrupt != 0x10 || regs.ah() != 0x0F) return;
  regs.set_al(static_cast<std::uint8_t>(active_presenter().video_mode()));
  regs.set_ah(platform::SCREEN_COLS);
  regs.bx = static_cast<std::uint16_t>(regs.bx & 0x00FF);
}

std::uint8_t* screen_segment(std::uint16_t segment) {
  if (segment == 0xB000 || segment == 0xB800) return state.memory.bytes();
  return nullptr;
}

void screen_touched() {
  state.memory.touch();
  present_if_due();
}

}  // namespace console
