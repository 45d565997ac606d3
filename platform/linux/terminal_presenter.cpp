// The terminal presenter: the screen memory shown on a real terminal, the terminal's keys
// brought back as PC key codes.
//
// terminfo (terminfo.h) says what the terminal is; the terminal session takes it and gives it back
// (modes, alternate screen, signals); the keys come through our own terminal input and key
// parser; everything shown goes out through our own terminal output, which moves rows as
// the screen memory moved them and sends only what changed.
#include "platform/linux/terminal_presenter.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/pc/cp437.h"
#include "platform/linux/break_signal.h"
#include "platform/linux/fd_write.h"
#include "platform/linux/terminal_input.h"
#include "platform/linux/terminal_output.h"
#include "platform/linux/terminal_session.h"
#include "platform/linux/terminfo.h"

namespace platform {

namespace {

constexpr const char* SMALL_NOTICE = "Please make the terminal at least 80x24";
constexpr std::uint8_t CTRL_L = 12;

// The keyboard protocol's give-back goes into the session's one give-back string, ready
// before the mode is on, so that every end pops it while still on the alternate screen.
void note_keyboard_protocol_on() {
  terminal_session::keyboard_protocol_on(keyboard_take_bytes(), keyboard_give_back_bytes(),
                                         keyboard_again_bytes());
}

// The background the environment tells (COLORFGBG, "fg;bg" or "fg;default;bg" as rxvt and
// Konsole set it): 1 light, 0 dark, -1 not told. The PC-like colours 0-6 and 8 are dark.
int environment_background_light() {
  const char* value = std::getenv("COLORFGBG");
  if (value == nullptr) return -1;
  const std::string_view text(value);
  const std::size_t last = text.rfind(';');
  if (last == std::string_view::npos) return -1;
  const std::string_view bg = text.substr(last + 1);
  // One of the 16 colours, in decimal digits alone: anything else tells nothing.
  constexpr int COLOURS = 16;
  int colour = -1;
  const auto [end, error] = std::from_chars(bg.data(), bg.data() + bg.size(), colour);
  if (bg.empty() || bg.front() < '0' || bg.front() > '9' || error != std::errc() ||
      end != bg.data() + bg.size() || colour >= COLOURS)
    return -1;
  return colour <= 6 || colour == 8 ? 0 : 1;
}

using terminfo::flag_capability;
using terminfo::string_capability;

// What terminfo says of the terminal type, looked up before anything is sent to it.
enum class TerminalType { Usable, Unset, Unknown, NoCursorAddressing };

// A type that cannot put the cursor at a row and column (dumb, a printing terminal) would
// show the screen as a stream of wrapped text, so it is refused like a type terminfo does
// not know. A usable type stays loaded for the capabilities and the key strings.
TerminalType look_up_terminal_type(const char* name) {
  if (name == nullptr || *name == '\0') return TerminalType::Unset;
  if (!terminfo::load(STDOUT_FILENO)) return TerminalType::Unknown;
  if (string_capability("cup").empty()) {
    terminfo::unload();
    return TerminalType::NoCursorAddressing;
  }
  return TerminalType::Usable;
}

// Refuses the terminal with one line on standard error, before anything is sent to it.
[[noreturn]] void refuse_terminal(const std::string& program, TerminalType type,
                                  const char* name) {
  std::string line = program + ": ";
  if (type == TerminalType::Unset)
    line += "TERM is not set: the terminal type is not known";
  else if (type == TerminalType::NoCursorAddressing)
    line += "the terminal type \"" + std::string(name) + "\" cannot move the cursor";
  else
    line += "cannot use the terminal type \"" + std::string(name ? name : "") + "\"";
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(1);
}

// The terminal types that would take an OSC string for something else (the Linux
// console reads ESC ] as its palette commands): no title and no background query.
bool takes_title_strings(const char* name) {
  return std::strncmp(name, "linux", 5) != 0 && std::strncmp(name, "con", 3) != 0;
}

// What the session sends to take the terminal and give it back.
SessionCaps read_session_capabilities(const char* name) {
  SessionCaps caps;
  caps.smcup = string_capability("smcup");
  caps.rmcup = string_capability("rmcup");
  caps.smkx = string_capability("smkx");
  caps.rmkx = string_capability("rmkx");
  caps.csr = string_capability("csr");
  caps.clear = string_capability("clear");
  caps.sgr0 = string_capability("sgr0");
  caps.cnorm = string_capability("cnorm");
  caps.title_stack = takes_title_strings(name);
  // The wheel as arrows and bracketed paste go with the private modes of an xterm-like
  // alternate screen.
  caps.alternate_scroll = caps.smcup.rfind("\x1b[?", 0) == 0;
  caps.bracketed_paste = caps.alternate_scroll;
  return caps;
}

// What our terminal output needs to know of the terminal, from terminfo and the line's
// output modes.
TerminalCaps read_capabilities(const char* name) {
  TerminalCaps caps;
  caps.cup = string_capability("cup");
  caps.csr = string_capability("csr");
  caps.cuf = string_capability("cuf");
  caps.il1 = string_capability("il1");
  caps.dl1 = string_capability("dl1");
  caps.ind = string_capability("ind");
  caps.ri = string_capability("ri");
  caps.cr = string_capability("cr");
  caps.el = string_capability("el");
  caps.clear = string_capability("clear");
  caps.sgr0 = string_capability("sgr0");
  caps.setaf = string_capability("setaf");
  caps.setab = string_capability("setab");
  caps.bold = string_capability("bold");
  caps.blink = string_capability("blink");
  caps.rev = string_capability("rev");
  caps.smul = string_capability("smul");
  caps.invis = string_capability("invis");
  caps.civis = string_capability("civis");
  caps.cnorm = string_capability("cnorm");
  caps.rmam = string_capability("rmam");
  caps.smam = string_capability("smam");
  caps.bel = string_capability("bel");
  caps.am = flag_capability("am");
  caps.xenl = flag_capability("xenl");
  caps.bce = flag_capability("bce");
  caps.title = takes_title_strings(name);
  int colours = terminfo::number_capability("colors");
  caps.colours = colours > 0 ? colours : 0;
  struct termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) == 0)
    caps.lf_returns = (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
  return caps;
}

// All of a present's bytes in one write; a terminal that is gone loses them, and the key
// wait notices.
void write_to_terminal(std::string_view bytes) { write_all(STDOUT_FILENO, bytes); }

class TerminalPresenter : public Presenter {
 public:
  explicit TerminalPresenter(const std::string& program);
  ~TerminalPresenter() override { shutdown(); }

  void present(const ScreenMemory& screen) override;
  void wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) override;
  void bell() override;
  void delay(int delay_ms) override;
  bool tone_delay(int delay_ms, std::deque<std::uint8_t>& keys) override;
  int video_mode() const override { return mode_; }
  void shutdown() override;

 private:
  void redraw();
  void choose_colours();
  void adopt_answered_look();
  void take_session_events();
  void read_size();
  // 24 rows show screen rows 2-25, the title row in the terminal's title.
  int hidden_rows() const { return term_rows_ == SCREEN_ROWS - 1 ? 1 : 0; }
  bool too_small() const { return term_rows_ < SCREEN_ROWS - 1 || term_cols_ < SCREEN_COLS; }
  void queue_keys(const std::deque<std::uint8_t>& fresh, std::deque<std::uint8_t>& keys);
  bool release_held_keys(std::deque<std::uint8_t>& keys);

  std::unique_ptr<TerminalInput> input_;  // the keys, read and parsed by ourselves
  int term_rows_ = SCREEN_ROWS;
  int term_cols_ = SCREEN_COLS;
  int fallback_rows_ = SCREEN_ROWS;  // terminfo's size, where the terminal tells none
  int fallback_cols_ = SCREEN_COLS;
  std::deque<std::uint8_t> held_;  // keys typed while the notice hides the screen
  bool down_ = false;
  int mode_ = 3;
  std::unique_ptr<TerminalOutput> output_;
  DrawStyle style_;
  bool colours_chosen_ = false;
  bool look_answered_ = false;  // the background answer has decided the look
  bool notice_shown_ = false;
  // The screen memory as last presented; a resize draws it again.
  std::array<std::uint8_t, VIDEOLEN> cells_{};
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  const ScreenMemory* shown_ = nullptr;
  std::uint64_t shown_generation_ = 0;
};

// Takes the terminal: raw keys without echo, the alternate screen, the colours it has.
TerminalPresenter::TerminalPresenter(const std::string& program) {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = host_text_is_utf8();

  const char* name = std::getenv("TERM");
  const TerminalType type = look_up_terminal_type(name);
  if (type != TerminalType::Usable) refuse_terminal(program, type, name);
  TerminalCaps caps = read_capabilities(name);
  const SessionCaps session_caps = read_session_capabilities(name);
  fallback_rows_ = std::max(terminfo::number_capability("lines"), 1);
  fallback_cols_ = std::max(terminfo::number_capability("cols"), 1);
  // The key strings come from terminfo while it is loaded.
  input_ = std::make_unique<TerminalInput>(STDIN_FILENO, STDOUT_FILENO, utf8,
                                           note_keyboard_protocol_on);
  terminfo::unload();

  read_size();
  terminal_session::start(session_caps, term_rows_);
  // Asked on the alternate screen, where the terminal keeps the keyboard mode it pushes.
  // Nothing waits for the answers: the first screen goes out in the look known already,
  // and a background answer that changes it draws the screen again.
  input_->set_answer_hooks(terminal_session::mode_reported, terminal_session::answers_closed);
  input_->start(takes_title_strings(name));
  struct termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) == 0)
    caps.lf_returns = (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
  const char* no_color = std::getenv("NO_COLOR");
  mode_ = (no_color != nullptr && *no_color != '\0') || caps.colours < 8 ? 7 : 3;
  style_ = DrawStyle{utf8, mode_ == 7, true};
  output_ = std::make_unique<TerminalOutput>(caps, style_, write_to_terminal, term_rows_);

  // The screen memory starts blank in attribute 7; the alternate screen shows it blank
  // already, and the first present draws everything.
  for (int i = 0; i < VIDEOLEN; i += 2) {
    cells_[static_cast<std::size_t>(i)] = ' ';
    cells_[static_cast<std::size_t>(i) + 1] = 7;
  }
  output_->resized(term_rows_, hidden_rows());
  if (too_small()) redraw();
}

// Once, before anything is drawn, without waiting for an answer: the look the environment
// tells (COLORFGBG), else the light one. Only a background known to be dark stands for the
// PC's black; a light or an unknown one gets the PC's own colours.
void TerminalPresenter::choose_colours() {
  if (colours_chosen_) return;
  colours_chosen_ = true;
  style_.pc_colours = environment_background_light() != 0;
  output_->set_style(style_);
}

// The terminal's background answer, once it has come, decides the look; where that differs
// from the one drawn, everything is drawn again, once.
void TerminalPresenter::adopt_answered_look() {
  const int light = input_->background_light();
  if (light < 0 || look_answered_ || down_) return;
  look_answered_ = true;
  const bool pc_colours = light != 0;
  if (pc_colours == style_.pc_colours) return;
  style_.pc_colours = pc_colours;
  output_->set_style(style_);
  if (colours_chosen_ && shown_ != nullptr) redraw();
}

// The terminal's own size; terminfo's only where the terminal tells none.
void TerminalPresenter::read_size() {
  const TerminalSize size = terminal_session::terminal_size();
  term_rows_ = size.rows > 0 ? size.rows : fallback_rows_;
  term_cols_ = size.cols > 0 ? size.cols : fallback_cols_;
}

// A resize or a continue after a stop: everything drawn again from the kept copy.
void TerminalPresenter::take_session_events() {
  terminal_session::take_stop_and_continue();
  const bool resized = terminal_session::take_resize_request();
  const bool repaint = terminal_session::take_repaint_request();
  if (resized) {
    read_size();
    terminal_session::send_modes_again();
  }
  if (resized || repaint) redraw();
}

// Brings the terminal up to date, doing nothing when the screen memory did not change.
void TerminalPresenter::present(const ScreenMemory& screen) {
  if (down_) return;
  choose_colours();
  take_session_events();
  if (shown_ == &screen && shown_generation_ == screen.generation()) return;
  bool same_screen = shown_ == &screen;
  bool overflowed = screen.line_ops_overflowed();
  std::vector<LineOp> ops = screen.take_line_ops();
  shown_ = &screen;
  shown_generation_ = screen.generation();
  std::memcpy(cells_.data(), screen.bytes(), VIDEOLEN);
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  if (too_small()) {
    if (!notice_shown_) redraw();
    return;
  }
  if (overflowed || !same_screen) ops.clear();  // the diff alone brings the rows up to date
  output_->present(cells_.data(), cursor_col_, cursor_row_, ops, !same_screen);
}

// Everything drawn again from the kept copy, or the notice when the terminal is too small.
// The terminal's look, region and cursor are taken as unknown, so that this also mends
// what another program's output did to it.
void TerminalPresenter::redraw() {
  choose_colours();
  output_->resized(term_rows_, hidden_rows());
  if (!down_) terminal_session::resized(term_rows_);
  if (too_small()) {
    // A screen too small for 80x24 would show a garbled page: a notice stands there instead.
    output_->show_notice(term_cols_, term_rows_, SMALL_NOTICE);
    notice_shown_ = true;
    return;
  }
  notice_shown_ = false;
  output_->present(cells_.data(), cursor_col_, cursor_row_, {}, true);
}

// Where every key read goes: Ctrl-L first draws the terminal anew from the screen memory
// and then is the key it is; while the notice hides the screen the keys wait, so that none
// acts unseen. A break has already been raised by the input, at once.
void TerminalPresenter::queue_keys(const std::deque<std::uint8_t>& fresh,
                                   std::deque<std::uint8_t>& keys) {
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const bool extended = fresh[i] == 0 && i + 1 < fresh.size();
    if (!extended && fresh[i] == CTRL_L) redraw();
    std::deque<std::uint8_t>& into = notice_shown_ ? held_ : keys;
    into.push_back(fresh[i]);
    if (extended) into.push_back(fresh[++i]);  // a scan code is never a key of its own
  }
}

// The keys that waited under the notice, once the screen shows again. True when any did.
bool TerminalPresenter::release_held_keys(std::deque<std::uint8_t>& keys) {
  if (notice_shown_ || held_.empty()) return false;
  keys.insert(keys.end(), held_.begin(), held_.end());
  held_.clear();
  return true;
}

// Waits on the terminal and on the break wake-up at once, so neither waits for the other;
// a resize or a continue wakes the wait too and is drawn at once.
void TerminalPresenter::wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) {
  if (down_) return;
  choose_colours();
  take_session_events();
  if (release_held_keys(keys)) return;
  std::deque<std::uint8_t> fresh;
  const InputEvent event = input_->wait(timeout_ms, fresh);
  // The terminal is gone (as after a hang-up): waiting for a key would never end.
  if (event == InputEvent::HungUp) raise_break();
  adopt_answered_look();
  take_session_events();
  release_held_keys(keys);
  queue_keys(fresh, keys);
}

// The terminal has no speaker: a tone rings its bell.
void TerminalPresenter::bell() {
  if (!down_) output_->ring_bell();
}

// Really waits; a break cuts the wait short.
void TerminalPresenter::delay(int delay_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
  while (!break_pending()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return;
    struct pollfd fd = {break_wake_fd(), POLLIN, 0};
    if (poll(&fd, fd.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0 && !break_pending()) {
      // A wake-up that is no break (a resize, a continue): drawn now, the wait goes on.
      char drained[64];
      while (read(fd.fd, drained, sizeof drained) > 0) {
      }
      take_session_events();
    }
  }
}

// A tone's wait ends at the first key: the rest of a burst is read while the tone sounds.
bool TerminalPresenter::tone_delay(int delay_ms, std::deque<std::uint8_t>& keys) {
  if (down_) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
  for (;;) {
    const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             until - std::chrono::steady_clock::now())
                             .count();
    // With keys waiting already, one look at the terminal for a break behind them.
    const int wait_ms = keys.empty() && left_ms > 0 ? static_cast<int>(left_ms) : 0;
    std::deque<std::uint8_t> fresh;
    if (input_->wait(wait_ms, fresh) == InputEvent::HungUp) {
      raise_break();
      return false;
    }
    adopt_answered_look();
    take_session_events();
    release_held_keys(keys);
    queue_keys(fresh, keys);
    if (!keys.empty()) return true;
    if (break_pending() || std::chrono::steady_clock::now() >= until) return false;
  }
}

// The user's screen, cursor and terminal modes come back.
void TerminalPresenter::shutdown() {
  if (down_) return;
  down_ = true;
  // A resize that no present has seen yet: the region given back must span the terminal
  // as it is now, not as it was.
  const TerminalSize size = terminal_session::terminal_size();
  if (size.rows > 0 && size.rows != term_rows_) terminal_session::resized(size.rows);
  // An answer to the keyboard query still on its way must not reach the shell.
  input_->settle();
  terminal_session::give_back();
}

}  // namespace

// The presenter that the real programs run on.
std::unique_ptr<Presenter> make_terminal_presenter(const std::string& program) {
  return std::make_unique<TerminalPresenter>(program);
}

}  // namespace platform
