// The terminal presenter: the screen memory shown on a real terminal through ncursesw,
// the terminal's keys brought back as PC key codes, and the terminal given back at the
// end, also from a crash signal. The only file of the platform that includes curses.
//
// Each present copies all 2000 cells into the curses screen and leaves it to ncurses to
// send only what changed, so a scroll of the body rows goes out as a scroll of a region
// and one new line. Attribute 7, and the blanks on black that end a row, are drawn in the
// terminal's default colours: a terminal without background-colour erase would otherwise
// need every blank that a scroll brings in painted one by one.
#include "platform/terminal_presenter.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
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
#include "platform/key_decoder.h"

namespace platform {

namespace {

constexpr int ESC_DELAY_MS = 25;
constexpr std::uint8_t SOLID_BLOCK = 0xDB;
constexpr wint_t ESC = 27;
constexpr const char* SMALL_NOTICE = "Please make the terminal at least 80x25";

// The ANSI colour of each PC colour 0-7 (PC 1 blue is ANSI 4, PC 4 red is ANSI 1, ...).
constexpr std::array<short, 8> ANSI_OF_PC = {0, 4, 2, 6, 1, 5, 3, 7};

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

// Appends a terminfo string capability to the crash reset bytes, if the terminal has it.
void add_reset_capability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(cap);
  if (crash_reset.length + n > sizeof crash_reset.bytes) return;
  std::memcpy(crash_reset.bytes + crash_reset.length, cap, n);
  crash_reset.length += n;
}

// The PC key that an ncurses key code stands for.
HostKey host_key_of(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(12))
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (code - KEY_F(1)));
  switch (code) {
    case KEY_HOME: case KEY_A1: case KEY_FIND: return HostKey::Home;
    case KEY_UP: return HostKey::Up;
    case KEY_PPAGE: case KEY_A3: return HostKey::PgUp;
    case KEY_LEFT: return HostKey::Left;
    case KEY_RIGHT: return HostKey::Right;
    case KEY_END: case KEY_C1: case KEY_SELECT: return HostKey::End;
    case KEY_DOWN: return HostKey::Down;
    case KEY_NPAGE: case KEY_C3: return HostKey::PgDn;
    case KEY_IC: return HostKey::Insert;
    case KEY_DC: return HostKey::Delete;
    case KEY_BACKSPACE: return HostKey::Backspace;
    case KEY_ENTER: return HostKey::Enter;
    case KEY_BTAB: return HostKey::BackTab;
    case KEY_RESIZE: return HostKey::Resize;
    case KEY_MOUSE: return HostKey::Mouse;
    default: return HostKey::Unknown;
  }
}

// Bytes that show no glyph: only their background can be seen.
bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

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
  void draw();
  void draw_cells();
  void draw_small_notice();
  bool drain_keys(std::deque<std::uint8_t>& keys);
  bool skip_unknown_sequence();
  void set_cell(int col, int row, std::uint8_t ch, std::uint8_t attr, bool trailing_blank);
  void colour_look(std::uint8_t attr, attr_t& look, short& pair);
  void mono_look(std::uint8_t attr, attr_t& look);
  short pair_for(short fg, short bg);

  SCREEN* term_ = nullptr;
  bool down_ = false;
  bool utf8_ = true;
  int mode_ = 3;
  int colours_ = 0;
  bool default_colours_ = false;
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
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  save_terminal_modes();

  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    const char* name = std::getenv("TERM");
    std::fprintf(stderr, "cannot use the terminal type \"%s\"\n", name ? name : "");
    std::exit(1);
  }
  set_term(term_);
  set_escdelay(ESC_DELAY_MS);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  idlok(stdscr, TRUE);
  idcok(stdscr, TRUE);
  scrollok(stdscr, FALSE);  // the bottom-right cell must not scroll the curses screen

  if (has_colors()) {
    start_color();
    default_colours_ = use_default_colors() == OK;
    colours_ = COLORS;
  }
  const char* no_color = std::getenv("NO_COLOR");
  mode_ = (no_color != nullptr && *no_color != '\0') || colours_ < 8 ? 7 : 3;

  add_reset_capability("rmcup");
  add_reset_capability("cnorm");
  add_reset_capability("sgr0");
  add_reset_capability("rmkx");
  crash_reset.armed = 1;

  // The screen memory starts blank in attribute 7.
  for (int i = 0; i < VIDEOLEN; i += 2) {
    cells_[static_cast<std::size_t>(i)] = ' ';
    cells_[static_cast<std::size_t>(i) + 1] = 7;
  }
  draw();
}

// Brings the terminal up to date, doing nothing when the screen memory did not change.
void TerminalPresenter::present(const ScreenMemory& screen) {
  if (down_) return;
  if (shown_ == &screen && shown_generation_ == screen.generation()) return;
  shown_ = &screen;
  shown_generation_ = screen.generation();
  std::memcpy(cells_.data(), screen.bytes(), VIDEOLEN);
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  draw();
}

// Draws the kept copy of the screen memory, or the notice when the terminal is too small.
void TerminalPresenter::draw() {
  if (LINES < SCREEN_ROWS || COLS < SCREEN_COLS)
    draw_small_notice();
  else
    draw_cells();
}

// A screen too small for 80x25 would show a garbled page: a notice stands there instead.
void TerminalPresenter::draw_small_notice() {
  werase(stdscr);
  std::string_view text = SMALL_NOTICE;
  if (static_cast<int>(text.size()) > COLS) text = text.substr(0, static_cast<std::size_t>(COLS));
  int col = (COLS - static_cast<int>(text.size())) / 2;
  mvwaddnstr(stdscr, LINES / 2, col < 0 ? 0 : col, text.data(), static_cast<int>(text.size()));
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

// All 2000 cells into the curses screen; ncurses sends only what changed.
void TerminalPresenter::draw_cells() {
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    // Blanks on black from here to the row's end are drawn as the terminal's own blanks,
    // so that ncurses may clear them (and a scrolled-in row needs no painting).
    int trailing_from = SCREEN_COLS + 1;
    for (int col = SCREEN_COLS; col >= 1; --col) {
      int at = ScreenMemory::offset(col, row);
      if (!is_blank(cells_[static_cast<std::size_t>(at)]) ||
          (cells_[static_cast<std::size_t>(at) + 1] & 0x70) != 0)
        break;
      trailing_from = col;
    }
    for (int col = 1; col <= SCREEN_COLS; ++col) {
      int at = ScreenMemory::offset(col, row);
      set_cell(col, row, cells_[static_cast<std::size_t>(at)],
               cells_[static_cast<std::size_t>(at) + 1], col >= trailing_from);
    }
  }
  int col = cursor_col_ < 1 ? 1 : (cursor_col_ > SCREEN_COLS ? SCREEN_COLS : cursor_col_);
  int row = cursor_row_ < 1 ? 1 : (cursor_row_ > SCREEN_ROWS ? SCREEN_ROWS : cursor_row_);
  wmove(stdscr, row - 1, col - 1);
  // The PC cursor is drawn in the cell's foreground: on a solid block or in a cell whose
  // foreground is its background it cannot be seen, so the terminal's is hidden there.
  int at = ScreenMemory::offset(col, row);
  std::uint8_t ch = cells_[static_cast<std::size_t>(at)];
  std::uint8_t attr = cells_[static_cast<std::size_t>(at) + 1];
  bool unseen = ch == SOLID_BLOCK || (attr & 0x0F) == ((attr >> 4) & 0x07);
  curs_set(unseen ? 0 : 1);
  wnoutrefresh(stdscr);
  doupdate();
}

// One cell: its glyph (or ASCII look-alike) in the look of its attribute.
void TerminalPresenter::set_cell(int col, int row, std::uint8_t ch, std::uint8_t attr,
                                 bool trailing_blank) {
  attr_t look = A_NORMAL;
  short pair = 0;
  if (!trailing_blank) {  // a trailing blank stays the terminal's own blank
    if (mode_ == 7)
      mono_look(attr, look);
    else
      colour_look(attr, look, pair);
  }
  wchar_t text[2] = {0, 0};
  if (utf8_)
    text[0] = static_cast<wchar_t>(cp437_to_unicode(ch));
  else
    text[0] = static_cast<wchar_t>(cp437_to_ascii(ch));
  cchar_t cell;
  setcchar(&cell, text, look, pair, nullptr);
  // The bottom-right cell answers ERR (the cursor cannot move on) but is written.
  mvwadd_wch(stdscr, row - 1, col - 1, &cell);
}

// The PC's colours: foreground low nibble, background bits 4-6, blink bit 7.
void TerminalPresenter::colour_look(std::uint8_t attr, attr_t& look, short& pair) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (attr & 0x80) look |= A_BLINK;
  if (fg == 7 && bg == 0) {
    pair = 0;  // the terminal's default colours
    return;
  }
  short ansi_fg = ANSI_OF_PC[static_cast<std::size_t>(fg & 7)];
  if (fg & 8) {
    if (colours_ >= 16)
      ansi_fg = static_cast<short>(ansi_fg + 8);
    else
      look |= A_BOLD;
  }
  pair = pair_for(ansi_fg, ANSI_OF_PC[static_cast<std::size_t>(bg)]);
}

// The monochrome display: bright, underline, reverse and blink instead of colours.
void TerminalPresenter::mono_look(std::uint8_t attr, attr_t& look) {
  int fg = attr & 0x07;
  int bg = (attr >> 4) & 0x07;
  if (fg == 0 && bg == 0) {
    look = A_INVIS;  // black on black
    return;
  }
  if (bg != 0 && fg == 0) look |= A_REVERSE;
  if (fg == 1 && bg == 0) look |= A_UNDERLINE;
  if (attr & 0x08) look |= A_BOLD;
  if (attr & 0x80) look |= A_BLINK;
}

// A colour pair for the colours, made the first time they are asked for.
short TerminalPresenter::pair_for(short fg, short bg) {
  int pair = alloc_pair(fg, bg);
  return pair < 0 ? 0 : static_cast<short>(pair);
}

// An escape sequence that terminfo does not know reaches us byte by byte, right behind its
// ESC: it is dropped whole instead of arriving as Esc and stray characters. True when the
// ESC began such a sequence.
bool TerminalPresenter::skip_unknown_sequence() {
  wint_t next = 0;
  int got = wget_wch(stdscr, &next);
  if (got == ERR) return false;
  if (got == KEY_CODE_YES) {
    ungetch(static_cast<int>(next));
    return false;
  }
  if (next == U'O') {  // SS3: one final character
    wget_wch(stdscr, &next);
    return true;
  }
  if (next != U'[') {
    unget_wch(static_cast<wchar_t>(next));
    return false;
  }
  // CSI: parameter and intermediate bytes up to a final byte 0x40-0x7E
  while (wget_wch(stdscr, &next) == OK)
    if (next >= 0x40 && next <= 0x7E) break;
  return true;
}

// Reads every key that is there now; false when there was none.
bool TerminalPresenter::drain_keys(std::deque<std::uint8_t>& keys) {
  bool any = false;
  for (;;) {
    wint_t wch = 0;
    int got = wget_wch(stdscr, &wch);
    if (got == ERR) break;
    DecodedKey decoded;
    if (got == KEY_CODE_YES) {
      HostKey key = host_key_of(static_cast<int>(wch));
      if (key == HostKey::Resize) {
        // ncurses has resized its screens; everything is drawn again from the copy.
        clearok(curscr, TRUE);
        draw();
        continue;
      }
      decoded = decode_host_key(key);
    } else {
      if (wch == ESC && skip_unknown_sequence()) continue;
      decoded = decode_typed_char(static_cast<char32_t>(wch));
    }
    if (decoded.is_break) {
      raise_break();
      any = true;
    }
    for (std::uint8_t b : decoded.bytes) {
      keys.push_back(b);
      any = true;
    }
  }
  return any;
}

// Waits on the terminal and on the break wake-up at once, so neither waits for the other.
void TerminalPresenter::wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) {
  if (down_) return;
  if (drain_keys(keys) || break_pending()) return;
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {break_wake_fd(), POLLIN, 0}};
  int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) return;  // a signal: the caller looks at the break flag
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // The terminal is gone (as after a hang-up): waiting for a key would never end.
    raise_break();
    return;
  }
  if (fds[1].revents & POLLIN) {
    char drained[64];
    while (read(fds[1].fd, drained, sizeof drained) > 0) {
    }
  }
  drain_keys(keys);
}

// The terminal has no speaker: a tone rings its bell.
void TerminalPresenter::bell() {
  if (!down_) beep();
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
  curs_set(1);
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
