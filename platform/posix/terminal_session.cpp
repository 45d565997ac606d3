// The terminal session: the line's modes before and during the run, the prepared take and
// give-back bytes, and the handlers of the signals that end, stop or continue the program.
// Everything a handler reads is prepared beforehand in fixed buffers; a handler writes,
// sets the line's modes, sets a flag and wakes the key wait, nothing else.
#include "platform/posix/terminal_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/posix/break_signal.h"
#include "platform/posix/fd_write.h"
#include "platform/posix/terminfo.h"

namespace platform::terminal_session {

namespace {

constexpr std::string_view TITLE_PUSH = "\x1b[22;0t";
constexpr std::string_view TITLE_POP = "\x1b[23;0t";
constexpr std::string_view ALTERNATE_SCROLL_ON = "\x1b[?1007h";
constexpr std::string_view ALTERNATE_SCROLL_OFF = "\x1b[?1007l";

// Bytes a handler may write: filled while no handler can read them.
struct Prepared {
  char bytes[512];
  std::size_t length = 0;
};

SessionCaps session_caps;
std::string keyboard_push;  // the keyboard protocol's mode, once the terminal speaks it
std::string keyboard_pop;
int session_rows = 0;
Prepared take_bytes;
// Two give-back strings, so that a signal during a resize always finds a whole one.
Prepared give_back_bytes[2];
volatile sig_atomic_t give_back_index = 0;

struct termios saved_modes;
struct termios raw_modes;
volatile sig_atomic_t have_saved_modes = 0;
volatile sig_atomic_t armed = 0;  // the terminal is in the program's hands
volatile sig_atomic_t repaint_requested = 0;
volatile sig_atomic_t resize_requested = 0;

// The signals whose default ends the program, apart from those that stand for break
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and those that cannot be caught.
constexpr int ENDING_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP,
                                  SIGSYS,  SIGXCPU, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};

// Appends a capability without its padding delays, as far as the room goes. Never in a
// handler: the bytes are prepared beforehand.
void append(Prepared& to, std::string_view cap) {
  for (const char c : terminfo::without_padding(cap)) {
    if (to.length >= sizeof to.bytes) return;
    to.bytes[to.length++] = c;
  }
}

// Writes prepared bytes from anywhere, a handler included.
void write_prepared(const Prepared& p) { write_all(STDOUT_FILENO, p.bytes, p.length); }

void set_modes(const struct termios& modes) {
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

// The terminal back as it was: the give-back bytes, then the line's modes.
void hand_back() {
  const int saved_errno = errno;
  if (armed) write_prepared(give_back_bytes[give_back_index]);
  if (have_saved_modes) set_modes(saved_modes);
  errno = saved_errno;
}

// The terminal taken again after a stop: our modes, the take bytes, a repaint asked for.
void take_again() {
  const int saved_errno = errno;
  set_modes(raw_modes);
  write_prepared(take_bytes);
  repaint_requested = 1;
  wake_key_wait();
  errno = saved_errno;
}

// Gives the terminal back, then lets the signal end the program as it would have.
void on_ending_signal(int sig) {
  hand_back();
  armed = 0;
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// A suspend: the terminal given back, the stop itself, and on waking the handler again;
// SIGCONT takes the terminal again.
void on_suspend(int sig) {
  hand_back();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);  // stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = on_suspend;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  sigaction(sig, &again, nullptr);
}

// A continue after any stop (SIGTSTP or SIGSTOP): a shell may have changed the modes and
// shown its own screen in between.
void on_continue(int) {
  if (armed) take_again();
}

void on_resize(int) {
  resize_requested = 1;
  wake_key_wait();
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (tcgetattr(STDIN_FILENO, &saved_modes) == 0) have_saved_modes = 1;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  for (int sig : ENDING_SIGNALS) install(sig, on_ending_signal, SA_RESETHAND);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    struct sigaction old {};
    // Real-time signals the C library keeps for itself are not ours to take.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      install(sig, on_ending_signal, SA_RESETHAND);
  }
  // A suspend that the parent chose to ignore stays ignored.
  struct sigaction old_tstp {};
  if (sigaction(SIGTSTP, nullptr, &old_tstp) == 0 && old_tstp.sa_handler != SIG_IGN)
    install(SIGTSTP, on_suspend, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
}

// What takes the terminal, at start and again after a suspend.
void prepare_take_bytes() {
  take_bytes.length = 0;
  append(take_bytes, session_caps.smcup);
  if (session_caps.title_stack) append(take_bytes, TITLE_PUSH);
  append(take_bytes, session_caps.smkx);
  if (session_caps.alternate_scroll) append(take_bytes, ALTERNATE_SCROLL_ON);
  append(take_bytes, keyboard_push);
}

void start(const SessionCaps& caps, int term_rows) {
  install_signal_handlers();
  session_caps = caps;
  prepare_take_bytes();

  raw_modes = saved_modes;
  if (have_saved_modes) {
    // As curses' raw, noecho and nonl: every byte as typed, nothing echoed, CR stays CR
    // and LF moves down only.
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR);
    raw_modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    set_modes(raw_modes);
  }
  resized(term_rows);
  write_prepared(take_bytes);
  armed = 1;
}

void keyboard_protocol_on(std::string_view push, std::string_view pop) {
  keyboard_push = push;
  keyboard_pop = pop;
  prepare_take_bytes();
  resized(session_rows);
}

void resized(int term_rows) {
  session_rows = term_rows;
  const int next = 1 - give_back_index;
  Prepared& p = give_back_bytes[next];
  p.length = 0;
  if (term_rows > 0) append(p, terminfo::expanded(session_caps.csr, 0, term_rows - 1));
  if (session_caps.alternate_scroll) append(p, ALTERNATE_SCROLL_OFF);
  append(p, keyboard_pop);
  append(p, session_caps.rmkx);
  append(p, session_caps.sgr0);
  append(p, session_caps.cnorm);
  // Without an alternate screen the last page would stay for the shell to write over.
  append(p, session_caps.rmcup.empty() ? session_caps.clear : session_caps.rmcup);
  if (session_caps.title_stack) append(p, TITLE_POP);
  give_back_index = next;
}

void give_back() {
  hand_back();
  armed = 0;
}

bool take_repaint_request() {
  if (!repaint_requested) return false;
  repaint_requested = 0;
  return true;
}

bool take_resize_request() {
  if (!resize_requested) return false;
  resize_requested = 0;
  return true;
}

TerminalSize terminal_size() {
  struct winsize size {};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      return {size.ws_row, size.ws_col};
  return {};
}

}  // namespace platform::terminal_session
