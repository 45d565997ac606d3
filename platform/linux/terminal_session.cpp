// The terminal session: the line's modes before and during the run, the take bytes, the
// prepared give-back bytes, and the handlers of the signals that end, stop or continue the
// program. Everything an ending signal's handler reads is prepared beforehand in fixed
// buffers; it writes them, sets the line's modes and ends the program. The other handlers
// set a flag and wake the key wait; the stop, the take-again and the modes sent again run
// from the program's flow.
#include "platform/linux/terminal_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <atomic>
#include <initializer_list>
#include <string_view>

#include "platform/linux/break_signal.h"
#include "platform/linux/fd_write.h"
#include "platform/linux/terminfo.h"

namespace platform::terminal_session {

namespace {

constexpr std::string_view TITLE_PUSH = "\x1b[22;0t";
constexpr std::string_view TITLE_POP = "\x1b[23;0t";
constexpr int ALTERNATE_SCROLL = 1007;
constexpr int BRACKETED_PASTE = 2004;

// Bytes a handler may write: filled while no handler can read them.
struct Prepared {
  char bytes[512];
  std::size_t length = 0;
};

// Everything a signal handler reads or writes, and nothing else. The flow fills the
// give-back strings and the saved modes before a handler can look at them.
struct HandlerShared {
  // Two give-back strings, so that a signal during a resize always finds a whole one.
  Prepared give_back_bytes[2];
  volatile sig_atomic_t give_back_index = 0;
  struct termios saved_modes;
  volatile sig_atomic_t have_saved_modes = 0;
  // The terminal is in the program's hands; whoever gives it back claims it first, so
  // the give-back goes out once.
  std::atomic<bool> armed{false};
  volatile sig_atomic_t resize_requested = 0;
  volatile sig_atomic_t suspend_requested = 0;
  volatile sig_atomic_t continued = 0;
};
static_assert(std::atomic<bool>::is_always_lock_free);

HandlerShared shared;

// What a private mode that the programs change was found as, from the terminal's answer.
enum class Found {
  Asking,   // no answer yet: the mode is not touched
  Set,      // reported set: taken (set again), given back set
  Reset,    // reported reset: taken, given back reset
  Unknown,  // the answers closed without a report: taken, given back reset, the state a
            // shell leaves it in while a program runs
  Leave,    // unknown to the terminal or permanent: never touched
};

// The state of the flow alone; no handler reads it.
SessionCaps session_caps;
std::string keyboard_push;  // the keyboard protocol's mode, once the terminal speaks it
std::string keyboard_pop;
std::string keyboard_again;
int session_rows = 0;
Found alternate_scroll_found = Found::Asking;
Found bracketed_paste_found = Found::Asking;
struct termios raw_modes;
bool repaint_requested = false;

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

// Writes bytes from anywhere, a handler included.
void write_bytes(const char* bytes, std::size_t length) {
  write_all(STDOUT_FILENO, bytes, length);
}

// The line's modes set. SIGTTOU is held back meanwhile, so that a program that has just
// been moved into the background is not stopped by it halfway through an end.
void set_modes(const struct termios& modes) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The terminal back as it was, while it is the program's: the give-back bytes, then the
// line's modes. The claim makes it once, whoever comes first (the flow or a handler).
void hand_back() {
  const int saved_errno = errno;
  if (shared.armed.exchange(false)) {
    const int index = shared.give_back_index;
    std::atomic_signal_fence(std::memory_order_acquire);
    const Prepared& p = shared.give_back_bytes[index];
    write_bytes(p.bytes, p.length);
    if (shared.have_saved_modes) set_modes(shared.saved_modes);
  }
  errno = saved_errno;
}

// Gives the terminal back, then lets the signal end the program as it would have.
void on_ending_signal(int sig) {
  hand_back();
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// A suspend asked for (SIGTSTP, Ctrl-Z where the line has it): the flow stops.
void on_suspend(int) {
  shared.suspend_requested = 1;
  wake_key_wait();
}

// A continue after any stop (SIGTSTP or SIGSTOP): a shell may have changed the modes and
// shown its own screen in between.
void on_continue(int) {
  shared.continued = 1;
  wake_key_wait();
}

void on_resize(int) {
  shared.resize_requested = 1;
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
  if (tcgetattr(STDIN_FILENO, &shared.saved_modes) == 0) shared.have_saved_modes = 1;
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

namespace {

// DECSET or DECRST of a private mode.
std::string private_mode(int mode, bool on) {
  return "\x1b[?" + std::to_string(mode) + (on ? "h" : "l");
}

// A mode is ours to set once the answers say what it was found as.
bool taken(Found found) {
  return found == Found::Set || found == Found::Reset || found == Found::Unknown;
}

// The private modes the programs set, as far as they are taken.
std::string modes_on() {
  std::string bytes;
  if (session_caps.alternate_scroll && taken(alternate_scroll_found))
    bytes += private_mode(ALTERNATE_SCROLL, true);
  if (session_caps.bracketed_paste && taken(bracketed_paste_found))
    bytes += private_mode(BRACKETED_PASTE, true);
  return bytes;
}

// What takes the terminal, at start and again after a suspend.
std::string take_bytes() {
  std::string bytes = session_caps.smcup;
  if (session_caps.title_stack) bytes += TITLE_PUSH;
  bytes += session_caps.smkx;
  bytes += modes_on();
  bytes += keyboard_push;
  return bytes;
}

// The ending signals, held back while the flow gives the terminal back or publishes a
// give-back string.
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ENDING_SIGNALS) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

void send(const std::string& bytes) {
  Prepared p;
  append(p, bytes);
  write_bytes(p.bytes, p.length);
}

// Does a shell with job control stand behind the program: a parent in another process
// group of the same session? Without one the process group is orphaned, and the kernel
// would discard the stop. A parent in the program's own group (sh -c) counts by its parent.
bool job_control_parent() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t pid = getppid();
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    if (getsid(pid) != session) return false;
    if (getpgid(pid) != group) return true;
    // The parent's parent, from /proc/PID/stat: "pid (name) state ppid ...".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    char state = 0;
    int parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2) return false;
    pid = parent;
  }
  return false;
}

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Stops the program with the default action of sig (whatever its handler or an inherited
// ignore), until a SIGCONT.
void stop_with(int sig) {
  struct sigaction dfl {}, before {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &before);
  raise(sig);
  sigaction(sig, &before, nullptr);
}

// Waits, signals let through, until a continue has put the program into the foreground,
// or a break asks it to end, or the terminal is gone. A shell's fg sends SIGCONT only to a
// stopped job, so behind a shell the program stops as a read from the background would
// (SIGTTIN); elsewhere it waits for a SIGCONT.
void await_foreground() {
  sigset_t cont, old;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigprocmask(SIG_BLOCK, &cont, &old);
  sigset_t waiting = old;
  sigdelset(&waiting, SIGCONT);
  while (!break_pending()) {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == getpgrp()) break;
    if (job_control_parent())
      stop_with(SIGTTIN);
    else
      sigsuspend(&waiting);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  shared.continued = 0;
}

// The terminal given back, the stop itself (SIGTSTP's own default), and the run goes on
// after a continue.
void stop_here() {
  give_back();
  shared.continued = 0;
  stop_with(SIGTSTP);
}

// The terminal taken again after a stop: our modes, the take bytes, a repaint asked for.
void take_again() {
  if (shared.have_saved_modes) set_modes(raw_modes);
  shared.armed = true;
  send(take_bytes());
  repaint_requested = true;
}

}  // namespace

void start(const SessionCaps& caps, int term_rows) {
  install_signal_handlers();
  session_caps = caps;

  raw_modes = shared.saved_modes;
  resized(term_rows);
  shared.armed = true;
  if (shared.have_saved_modes) {
    // As curses' raw, noecho and nonl: every byte as typed, nothing echoed, CR stays CR
    // and LF moves down only.
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR);
    raw_modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    set_modes(raw_modes);
  }
  send(take_bytes());
}

void keyboard_protocol_on(std::string_view push, std::string_view pop, std::string_view again) {
  keyboard_push = push;
  keyboard_pop = pop;
  keyboard_again = again;
  resized(session_rows);
}

namespace {

// The mode as it was found, where the programs took it; nothing where they did not.
void append_mode_as_found(Prepared& p, bool can, int mode, Found found) {
  if (can && taken(found)) append(p, private_mode(mode, found == Found::Set));
}

}  // namespace

// The give-back string is built into the buffer that no handler reads, then made current
// behind a fence, so that a handler never sees the index before the bytes.
void resized(int term_rows) {
  session_rows = term_rows;
  const int next = 1 - shared.give_back_index;
  Prepared& p = shared.give_back_bytes[next];
  p.length = 0;
  if (term_rows > 0) append(p, terminfo::expanded(session_caps.csr, 0, term_rows - 1));
  append_mode_as_found(p, session_caps.alternate_scroll, ALTERNATE_SCROLL,
                       alternate_scroll_found);
  append_mode_as_found(p, session_caps.bracketed_paste, BRACKETED_PASTE,
                       bracketed_paste_found);
  append(p, keyboard_pop);
  append(p, session_caps.rmkx);
  append(p, session_caps.sgr0);
  append(p, session_caps.cnorm);
  // Without an alternate screen the last page would stay for the shell to write over.
  append(p, session_caps.rmcup.empty() ? session_caps.clear : session_caps.rmcup);
  if (session_caps.title_stack) append(p, TITLE_POP);
  std::atomic_signal_fence(std::memory_order_release);
  shared.give_back_index = next;
}

namespace {

// A mode's answer taken: the give-back says it first, then the mode is set.
void take_mode(bool can, int mode, Found& found, Found now) {
  if (found != Found::Asking) return;  // a second report changes nothing
  found = now;
  resized(session_rows);
  if (can && shared.armed && taken(now)) send(private_mode(mode, true));
}

Found found_from_report(int state) {
  if (state == 1) return Found::Set;
  if (state == 2) return Found::Reset;
  return Found::Leave;
}

}  // namespace

void mode_reported(int mode, int state) {
  if (mode == ALTERNATE_SCROLL)
    take_mode(session_caps.alternate_scroll, mode, alternate_scroll_found, found_from_report(state));
  if (mode == BRACKETED_PASTE)
    take_mode(session_caps.bracketed_paste, mode, bracketed_paste_found, found_from_report(state));
}

void answers_closed() {
  take_mode(session_caps.alternate_scroll, ALTERNATE_SCROLL, alternate_scroll_found, Found::Unknown);
  take_mode(session_caps.bracketed_paste, BRACKETED_PASTE, bracketed_paste_found, Found::Unknown);
}

void send_modes_again() {
  if (!shared.armed) return;
  send(session_caps.smkx + modes_on() + keyboard_again);
}

void take_stop_and_continue() {
  if (shared.suspend_requested) {
    shared.suspend_requested = 0;
    // Without a shell that could continue it the stop would be discarded: nothing changes.
    if (shared.armed && job_control_parent()) {
      stop_here();
      shared.continued = 1;
    }
  }
  if (!shared.continued) return;
  shared.continued = 0;
  if (!in_foreground()) {
    // Continued in the background (bg): the terminal is the shell's until a fg.
    shared.armed = false;
    await_foreground();
    if (!in_foreground()) return;
  }
  if (break_pending() && !shared.armed) return;  // ending anyway: the terminal stays the shell's
  if (shared.armed) {
    // Stopped from outside (SIGSTOP) without a give-back: the line's modes and the modes
    // again, nothing pushed a second time, and a repaint.
    if (shared.have_saved_modes) set_modes(raw_modes);
    send_modes_again();
    repaint_requested = true;
    return;
  }
  take_again();
}

// The ending signals wait until the give-back is out; their handlers then find it claimed.
void give_back() {
  const sigset_t ending = ending_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ending, &old);
  hand_back();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool take_repaint_request() {
  if (!repaint_requested) return false;
  repaint_requested = false;
  return true;
}

bool take_resize_request() {
  if (!shared.resize_requested) return false;
  shared.resize_requested = 0;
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
