// The edit's host side on Linux (see editor_run.h): mkstemps in $TMPDIR, the editor started
// with posix_spawnp, and the answer read from the standard input.
#include "platform/pc/editor_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/pc/break_flag.h"

extern char** environ;

namespace platform {

namespace {

// A variable's value, or empty when it is unset or empty.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The signals the editor gets as they are by default, whatever this program does with them.
void set_defaults(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGTSTP, SIGCHLD})
    sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// A value the shell would read as one plain word (a name or a path, no blank, quote or
// other character the shell gives a meaning): it is started as it is, without a shell.
bool is_one_word(const std::string& value) {
  return value.find_first_of(" \t\n\"'\\$`|&;<>()*?[]#~=%{}!") == std::string::npos;
}

// Starts argv; answers the error number of a start that failed, else 0.
int spawn(const std::vector<std::string>& args, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  set_defaults(attributes);
  const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

TemporaryFile make_temporary_file(std::string_view prefix, std::string_view suffix) {
  std::string dir = variable("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  std::string name = dir + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  // mkostemps makes the file new (O_EXCL) with mode 0600.
  const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {{}, dir + ": " + std::strerror(errno)};
  ::close(fd);
  return {name, {}};
}

void remove_temporary_file(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

EditorEnd run_editor(const std::string& path) {
  EditorEnd end;
  pid_t pid = -1;
  int error = 0;
  end.editor = variable("VISUAL");
  if (end.editor.empty()) end.editor = variable("EDITOR");
  if (!end.editor.empty() && !is_one_word(end.editor)) {
    // The value holds arguments: the shell reads it, and the file comes as "$1".
    error = spawn({"/bin/sh", "-c", end.editor + " \"$1\"", end.editor, path}, pid);
  } else if (!end.editor.empty()) {
    error = spawn({end.editor, path}, pid);
  } else {
    end.editor = "editor";
    error = spawn({"editor", path}, pid);
    if (error == ENOENT) {
      end.editor = "vi";
      error = spawn({"vi", path}, pid);
    }
  }
  if (error != 0) {
    end.error = std::strerror(error);
    return end;
  }
  end.started = true;
  // The terminal's Ctrl-C and Ctrl-\ are the editor's while it runs, as system() has them.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {}, old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      end.error = std::strerror(errno);
      status = -1;
      break;
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (status == -1) return end;
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> read_input_line() {
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (break_pending()) return std::nullopt;
      continue;
    }
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace platform
