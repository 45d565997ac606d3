// The runner of batch_run.h: fork and exec with three pipes (or /dev/null for the input),
// fed and drained together through poll so that no pipe can fill and stop the program.
#include "support/batch_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace batch_run {

Result run(const std::vector<std::string>& argv, const Options& options) {
  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  if (options.pipe_input && pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int input = options.pipe_input ? in_pipe[0] : open("/dev/null", O_RDONLY);
    dup2(input, 0);
    if (options.close_input) close(0);
    switch (options.output) {
      case Output::pipe:
      case Output::closed_pipe:
        dup2(out_pipe[1], 1);
        break;
      case Output::full_device:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case Output::closed:
        close(1);
        break;
    }
    dup2(err_pipe[1], 2);
    if (options.file_size_limit_bytes >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit_bytes),
                         static_cast<rlim_t>(options.file_size_limit_bytes)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.open_files_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.open_files_limit),
                         static_cast<rlim_t>(options.open_files_limit)};
      // The descriptors the runner left open above the limit would use it up.
      closefrom(3);
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    // No terminal is left to find: the program runs in a session of its own.
    setsid();
    signal(SIGPIPE, SIG_DFL);
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (options.run_as_gid >= 0) {
      const auto gid = static_cast<gid_t>(options.run_as_gid);
      if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0) _exit(124);
    }
    if (options.run_as_uid >= 0) {
      const auto uid = static_cast<uid_t>(options.run_as_uid);
      if (setresuid(uid, uid, uid) != 0) _exit(124);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (options.pipe_input) close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // The reader of the program's output is gone before its first write (the child holds
  // no copy of the read end: the pipes close on exec).
  if (options.output != Output::pipe) {
    close(out_fd);
    out_fd = -1;
  }

  Result result;
  std::size_t fed = 0;
  int in_fd = options.pipe_input ? in_pipe[1] : -1;
  if (in_fd >= 0 && options.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // Writing to a program that has stopped reading must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && fds[0].revents != 0) {
      const ssize_t n = write(in_fd, options.input.data() + fed, options.input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == options.input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 1; i < 3; ++i) {
      int& fd = i == 1 ? out_fd : err_fd;
      if (fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        (i == 1 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace batch_run
