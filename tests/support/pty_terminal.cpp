// The test's own pseudo-terminal: the program on its slave side as its controlling
// terminal, the test on the master side.
#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <stdexcept>

namespace pty_terminal {

using Clock = std::chrono::steady_clock;

PtyTerminal::PtyTerminal(const Options& options) {
  // O_CLOEXEC keeps the master out of the program started below; O_NOCTTY keeps the terminal from
  // becoming the test's own controlling one.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  const std::string slave_name = ptsname(master_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so this must precede
    // TIOCSCTTY.
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    // Set before the exec, so the program finds the right size from its first query.
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // A slave that itself landed on 0, 1 or 2 is now a standard stream and must stay open.
    if (slave > 2) close(slave);
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(options.program.c_str())};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Returns only on failure. The child then leaves with 127, or 126 for a failed setup step
    // above, which wait_exit reports like a program's own code; _exit skips the exit handlers and
    // buffers copied from the test.
    execv(options.program.c_str(), argv.data());
    _exit(127);
  }
  // pump reads until EAGAIN, so a blocking master would hang it once the output ran dry.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

PtyTerminal::~PtyTerminal() {
  // A known status means the process was already reaped and its number may belong to another one,
  // so it must not be signalled. Otherwise the waitpid after the kill leaves no zombie.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (pid_fd_ >= 0) close(pid_fd_);
}

void PtyTerminal::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Any other error drops the rest of the bytes without telling the caller.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Reads what the program sent, waiting up to timeout_ms for it; false once the slave side
// is closed for good.
bool PtyTerminal::pump(int timeout_ms) {
  struct pollfd fd = {master_, POLLIN, 0};
  // Silence counts as still open: true does not mean that something was read.
  if (poll(&fd, 1, timeout_ms) <= 0) return true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EAGAIN) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;  // EIO: nobody holds the slave side any more
  }
}

bool PtyTerminal::read_until(const std::string& needle, std::chrono::milliseconds deadline,
                             std::size_t from) {
  const auto until = Clock::now() + deadline;
  // The search covers all output kept so far, so a needle split between two reads is found, and
  // one that came earlier matches at once. To wait for new output, pass the output's size before
  // sending as from.
  while (output_.find(needle, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    if (!pump(static_cast<int>(std::min<long long>(left.count(), 50)))) {
      // The last pump may have stored bytes before it met the close, so they are searched too.
      return output_.find(needle, from) != std::string::npos;
    }
  }
  return true;
}

std::optional<int> PtyTerminal::wait_exit(std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  bool open = true;
  // A process can be reaped only once; the kept status lets a later call return the same code.
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A program ended by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Sleeps until output comes or the program ends; without a pidfd, a millisecond.
    struct pollfd fds[2] = {{open ? master_ : -1, POLLIN, 0}, {pid_fd_, POLLIN, 0}};
    const int timeout = pid_fd_ >= 0 ? static_cast<int>(left.count()) : 1;
    // Once the slave side is closed, the master's entry becomes -1, which poll ignores; its
    // lasting POLLHUP would otherwise wake every poll at once and turn the wait into a busy loop.
    if (poll(fds, 2, timeout) > 0 && (fds[0].revents & (POLLIN | POLLHUP))) open = pump(0);
  }
  // Collects what the program wrote between the last read and its end, so output() has the tail as
  // well.
  pump(0);
  return status_;
}

}  // namespace pty_terminal
