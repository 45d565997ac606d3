// The terminal presenter: the screen memory shown on a real terminal, the terminal's keys
// brought back as PC key codes, and the terminal given back at the end, also from a crash
// signal. With the terminal input, the only file of the platform that includes curses.
//
// ncurses sets the terminal up and gives it back; the keys come through our own terminal
// input and key parser, and everything shown during the run goes out through our own
// terminal output, which moves rows as the screen memory moved them and sends only what
// changed.
#include "platform/terminal_presenter.h"
// Before curses, whose macros would rename some of its members.
#include "platform/terminal_output.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <term.h>
#include <unistd.h>
// term.h names every terminfo capability as a macro; this one is a method name here.
#undef bell

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/break_signal.h"
#include "platform/cp437.h"
#include "platform/terminal_input.h"

namespace platform {

namespace {

constexpr const char* SMALL_NOTICE = "Please make the terminal at least 80x25";

// What a crash signal's handler writes and restores: prepared while it is safe to ask
// terminfo, read from the handler without a lock or an allocation.
struct CrashReset {
  char bytes[256];
  std::size_t length = 0;
  struct termios modes;
  volatile sig_atomic_t have_modes = 0;
  volatile sig_atomic_t armed = 0;  // the terminal is in the program's hands
};
CrashReset crash_reset;

// Gives the terminal back as well as a signal handler can, then lets the signal end the
// program as it would have.
void on_crash_signal(int sig) {
  if (crash_reset.armed) {
    std::size_t done = 0;
    while (done < crash_reset.length) {
      ssize_t n = write(STDOUT_FILENO, crash_reset.bytes + done, crash_reset.length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (crash_reset.have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &crash_reset.modes);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The terminal modes from before the program changed them, kept once.
void save_terminal_modes() {
  if (crash_reset.have_modes) return;
  if (tcgetattr(STDIN_FILENO, &crash_reset.modes) == 0) crash_reset.have_modes = 1;
}

// Appends bytes to the crash reset, leaving out terminfo padding ("$<5>"), which only
// tputs understands.
void add_reset_bytes(const char* cap) {
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (crash_reset.length >= sizeof crash_reset.bytes) return;
    crash_reset.bytes[crash_reset.length++] = *p;
  }
}

// Prepares what a crash signal's handler writes for a terminal of this many rows: the
// scroll region back to the whole terminal (while still on the alternate screen, where
// the cursor it homes does not matter), then the user's screen, the cursor and plain
// attributes. Made anew at every resize, since the region's size depends on it.
void prepare_crash_reset(int term_rows) {
  crash_reset.armed = 0;
  crash_reset.length = 0;
  char* csr = tigetstr(const_cast<char*>("csr"));
  if (csr != nullptr && csr != reinterpret_cast<char*>(-1) && term_rows > 0) {
    add_reset_bytes(tiparm(csr, 0, term_rows - 1));
  }
  add_reset_bytes(keyboard_give_back_bytes());
  for (const char* name : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
    add_reset_bytes(tigetstr(const_cast<char*>(name)));
  }
  crash_reset.armed = 1;
}

// A terminfo string capability of the terminal ncurses set up; empty when it lacks it.
std::string string_capability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return {};
  return cap;
}

bool flag_capability(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// What terminfo says of the terminal type, looked up before anything is sent to it.
enum class TerminalType { Usable, Unknown, NoCursorAddressing };

// A type that cannot put the cursor at a row and column (dumb, a printing terminal) would
// show the screen as a stream of wrapped text, so it is refused like a type terminfo does
// not know. Asking here, not in newterm, also spares ncurses' allocation that a failed
// newterm leaves behind.
TerminalType look_up_terminal_type() {
  int setup_error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK) return TerminalType::Unknown;
  const bool can_place = !string_capability("cup").empty();
  del_curterm(cur_term);
  return can_place ? TerminalType::Usable : TerminalType::NoCursorAddressing;
}

// What our terminal output needs to know of the terminal, from terminfo and the line's
// output modes.
TerminalCaps read_capabilities() {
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
  int colours = tigetnum(const_cast<char*>("colors"));
  caps.colours = colours > 0 ? colours : 0;
  struct termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) == 0)
    caps.lf_returns = (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
  return caps;
}

// All of a present's bytes in one write, finished across interruptions and short writes.
void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; the key wait notices
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

class TerminalPresenter : public Presenter {
 public:
  TerminalPresenter();
  ~TerminalPresenter() override { shutdown(); }

  void present(const ScreenMemory& screen) override;
  void wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) override;
  void bell() override;
  void delay(int delay_ms) override;
  int video_mode() const override { return mode_; }
  void shutdown() override;

 private:
  void redraw();
  bool too_small() const { return LINES < SCREEN_ROWS || COLS < SCREEN_COLS; }

  SCREEN* term_ = nullptr;
  std::unique_ptr<TerminalInput> input_;  // the keys, read and parsed by ourselves
  bool down_ = false;
  int mode_ = 3;
  std::unique_ptr<TerminalOutput> output_;
  bool notice_shown_ = false;
  // The screen memory as last presented; a resize draws it again.
  std::array<std::uint8_t, VIDEOLEN> cells_{};
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  const ScreenMemory* shown_ = nullptr;
  std::uint64_t shown_generation_ = 0;
};

// Takes the terminal: raw keys without echo, the alternate screen, the colours it has.
TerminalPresenter::TerminalPresenter() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  save_terminal_modes();

  const char* name = std::getenv("TERM");
  const TerminalType type = look_up_terminal_type();
  if (type == TerminalType::NoCursorAddressing) {
    std::fprintf(stderr, "the terminal type \"%s\" cannot move the cursor\n", name ? name : "");
    std::exit(1);
  }
  if (type == TerminalType::Usable) term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    std::fprintf(stderr, "cannot use the terminal type \"%s\"\n", name ? name : "");
    std::exit(1);
  }
  set_term(term_);
  raw();
  noecho();
  nonl();
  // ncurses never draws and never reads: stdscr stays untouched.
  leaveok(stdscr, TRUE);
  // Keypad transmit on, so that the keys send the strings terminfo names; switching it
  // also sends out the set-up's own bytes (alternate screen), which go before ours.
  keypad(stdscr, TRUE);
  std::fflush(stdout);
  input_ = std::make_unique<TerminalInput>(STDIN_FILENO, STDOUT_FILENO, utf8);
  input_->start();

  TerminalCaps caps = read_capabilities();
  const char* no_color = std::getenv("NO_COLOR");
  mode_ = (no_color != nullptr && *no_color != '\0') || caps.colours < 8 ? 7 : 3;
  output_ = std::make_unique<TerminalOutput>(caps, DrawStyle{utf8, mode_ == 7}, write_all,
                                             LINES);

  prepare_crash_reset(LINES);

  // The screen memory starts blank in attribute 7.
  for (int i = 0; i < VIDEOLEN; i += 2) {
    cells_[static_cast<std::size_t>(i)] = ' ';
    cells_[static_cast<std::size_t>(i) + 1] = 7;
  }
  redraw();
}

// Brings the terminal up to date, doing nothing when the screen memory did not change.
void TerminalPresenter::present(const ScreenMemory& screen) {
  if (down_) return;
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
void TerminalPresenter::redraw() {
  output_->resized(LINES);
  if (!down_) prepare_crash_reset(LINES);
  if (too_small()) {
    // A screen too small for 80x25 would show a garbled page: a notice stands there instead.
    output_->show_notice(COLS, LINES, SMALL_NOTICE);
    notice_shown_ = true;
    return;
  }
  notice_shown_ = false;
  output_->present(cells_.data(), cursor_col_, cursor_row_, {}, true);
}

// Waits on the terminal, the break wake-up and a resize at once, so none waits for another.
void TerminalPresenter::wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) {
  if (down_) return;
  const InputEvent event = input_->wait(timeout_ms, keys);
  if (event == InputEvent::HungUp) {
    // The terminal is gone (as after a hang-up): waiting for a key would never end.
    raise_break();
  } else if (event == InputEvent::Resized) {
    // Everything is drawn again from the copy, at the terminal's new size.
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resize_term(size.ws_row, size.ws_col);
    redraw();
  }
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
    poll(&fd, fd.fd >= 0 ? 1 : 0, static_cast<int>(left));
  }
}

// The user's screen, cursor and terminal modes come back.
void TerminalPresenter::shutdown() {
  if (down_) return;
  down_ = true;
  // A resize that came after the last key read is not known to ncurses yet; the region
  // given back must span the terminal as it is now, not as it was.
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) output_->resized(size.ws_row);
  input_->give_back();   // the keyboard's modes, while still on the alternate screen
  output_->give_back();  // the whole terminal as the scroll region again, the cursor shown
  endwin();
  delscreen(term_);
  term_ = nullptr;
  if (crash_reset.have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &crash_reset.modes);
  crash_reset.armed = 0;
}

}  // namespace

// The presenter that the real programs run on.
std::unique_ptr<Presenter> make_terminal_presenter() {
  return std::make_unique<TerminalPresenter>();
}

// Keeps the terminal modes from before the program and arms the crash signals with them.
void install_crash_handlers() {
  save_terminal_modes();
  struct sigaction action {};
  action.sa_handler = on_crash_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
}

}  // namespace platform
