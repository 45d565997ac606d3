// The break flag and the signals that set it. The handlers do only what is safe in a
// signal handler: set flags and write one byte to a non-blocking pipe, so that a program
// waiting for a key wakes up and sees the break at once.
#include "platform/linux/break_signal.h"
#include "platform/testing/seams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {

namespace {

volatile sig_atomic_t break_flag = 0;
volatile sig_atomic_t hung_up_flag = 0;
int wake_read_fd = -1;
int wake_write_fd = -1;

// Wakes the key wait; a full pipe already holds a wake-up, so a failed write loses nothing.
void wake() {
  if (wake_write_fd < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wake_write_fd, &byte, 1);
  errno = saved_errno;
}

// The signals that stand for Ctrl-Break; SIGHUP also says the terminal is gone.
void on_break_signal(int sig) {
  if (sig == SIGHUP) hung_up_flag = 1;
  break_flag = 1;
  wake();
}

}  // namespace

// The pipe comes first, so that a signal arriving during set-up already finds it.
void install_break_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_fd = fds[0];
    wake_write_fd = fds[1];
  }

  struct sigaction action {};
  action.sa_handler = on_break_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
}

bool break_pending() { return break_flag != 0; }

// A break key at the keyboard acts as the signals do.
void raise_break() {
  break_flag = 1;
  wake();
}

void wake_key_wait() { wake(); }

bool terminal_hung_up() { return hung_up_flag != 0; }

int break_wake_fd() { return wake_read_fd; }

}  // namespace platform

// Clears the flags and the wake-ups still in the pipe, so the next test starts calm.
void test_seams::reset_break() {
  platform::break_flag = 0;
  platform::hung_up_flag = 0;
  if (platform::wake_read_fd < 0) return;
  char drain[64];
  while (read(platform::wake_read_fd, drain, sizeof drain) > 0) {
  }
}
