// The tmux harness: a private tmux server per session, its pane read back as cells, keys
// sent by name, text or bytes, the program's exit code and a recording of its output.
#include "tmux_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"

namespace fs = std::filesystem;

namespace tmux_harness {

namespace {

// The PC colour of each ANSI colour 0-7 (ANSI 1 red is PC 4, ANSI 4 blue is PC 1, ...).
constexpr std::array<int, 8> PC_OF_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

// Single-quotes a word for sh.
std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string read_file(const std::string& path) { return file_bytes::read_all(path); }

// The length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
int utf8_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// Applies the parameters of one SGR sequence to the style.
void apply_sgr(const std::string& params, Style& st) {
  std::vector<int> p;
  std::string cur;
  for (char c : params) {
    if (c == ';' || c == ':') {
      p.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
      cur.clear();
    } else {
      cur += c;
    }
  }
  p.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
  for (std::size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) st = Style{};
    else if (v == 1) st.bold = true;
    else if (v == 4) st.underline = true;
    else if (v == 5) st.blink = true;
    else if (v == 7) st.reverse = true;
    else if (v == 22) st.bold = false;
    else if (v == 24) st.underline = false;
    else if (v == 25) st.blink = false;
    else if (v == 27) st.reverse = false;
    else if (v >= 30 && v <= 37) st.fg = v - 30;
    else if (v == 39) st.fg = -1;
    else if (v >= 40 && v <= 47) st.bg = v - 40;
    else if (v == 49) st.bg = -1;
    else if (v >= 90 && v <= 97) st.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) st.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = 1000;  // a direct colour: no PC attribute shows so
        i += 4;
      }
      (v == 38 ? st.fg : st.bg) = colour;
    }
  }
}

std::atomic<int> session_counter{0};

// What the reaper runs: a line on its standard input is the orderly end, which cleans up
// itself; the end of the input without one is a test process that was killed (as ctest
// kills a test that runs out of time), and then the server, the program and the files go.
constexpr const char* REAPER_SCRIPT = R"(
if ! read -r _; then
  pids=$(tmux -L "$1" list-panes -a -F '#{pane_pid}' 2>/dev/null)
  sock=$(tmux -L "$1" display -p '#{socket_path}' 2>/dev/null)
  tmux -L "$1" kill-server 2>/dev/null
  for p in $pids; do kill -KILL -- "-$p" "$p" 2>/dev/null; done
  case "$sock" in */tmux-*) rm -f "$sock" ;; esac
  rm -rf "$2"
fi
)";

// A killed test runs no destructor, and its tmux server lives outside its process tree, so
// a reaper does what the destructor would have. It runs outside the test's process tree
// too (so that the kill of the tree leaves it), reads a pipe whose write end only this
// process holds, and keeps no other descriptor. Answers the write end, or -1.
int start_reaper(const std::string& server, const std::string& dir) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const char* argv[] = {"sh", "-c", REAPER_SCRIPT, "reaper", server.c_str(), dir.c_str(),
                        nullptr};
  const pid_t first = fork();
  if (first == 0) {
    // Only calls that are safe after a fork from a process with threads.
    setsid();
    if (fork() != 0) _exit(0);
    dup2(fds[0], 0);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    close_range(3, ~0U, 0);
    execvp("sh", const_cast<char* const*>(argv));
    _exit(127);
  }
  close(fds[0]);
  if (first < 0) {
    close(fds[1]);
    return -1;
  }
  waitpid(first, nullptr, 0);
  return fds[1];
}

bool has_text(const std::string& s, std::size_t at, const char* what) {
  return s.compare(at, std::strlen(what), what) == 0;
}

}  // namespace

// Started with posix_spawn, not fork: the tests call tmux every 20 ms while they wait, and a
// fork copies the test process's page tables each time.
std::pair<int, std::string> run_capture(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The environment without TMUX: tmux refuses to start a client inside another's pane.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return {127, ""};
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

std::optional<int> pc_attribute(const Style& st) {
  if (st.reverse || st.underline) return std::nullopt;
  int fg;
  if (st.fg == -1) fg = 7;
  else if (st.fg >= 0 && st.fg < 8) fg = PC_OF_ANSI[st.fg];
  else if (st.fg >= 8 && st.fg < 16) fg = PC_OF_ANSI[st.fg - 8] + 8;
  else return std::nullopt;
  if (st.bold) fg |= 8;
  int bg;
  if (st.bg == -1) bg = 0;
  else if (st.bg >= 0 && st.bg < 8) bg = PC_OF_ANSI[st.bg];
  else return std::nullopt;
  return (st.blink ? 0x80 : 0) | (bg << 4) | fg;
}

std::string Screen::row_text(int row) const {
  std::string out;
  for (const Cell& c : rows_.at(row - 1)) out += c.glyph;
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 1; r <= rows(); ++r) out += row_text(r) + "\n";
  return out;
}

bool Screen::contains(const std::string& needle) const {
  for (int r = 1; r <= rows(); ++r)
    if (row_text(r).find(needle) != std::string::npos) return true;
  return false;
}

std::string Screen::row_attrs(int row, const std::map<int, char>& legend) const {
  std::string out;
  for (const Cell& c : rows_.at(row - 1)) {
    auto attr = pc_attribute(c.style);
    if (!attr) {
      out += '!';
      continue;
    }
    auto it = legend.find(*attr);
    out += it == legend.end() ? '?' : it->second;
  }
  return out;
}

std::string Screen::attrs(const std::map<int, char>& legend) const {
  std::string out;
  for (int r = 1; r <= rows(); ++r) out += row_attrs(r, legend) + "\n";
  return out;
}

std::string Screen::row_attrs_hex(int row) const {
  std::string out;
  for (const Cell& c : rows_.at(row - 1)) {
    auto attr = pc_attribute(c.style);
    char buf[4];
    if (attr)
      std::snprintf(buf, sizeof buf, "%02X", *attr);
    else
      std::snprintf(buf, sizeof buf, "--");
    out += buf;
  }
  return out;
}

Screen parse_capture(const std::string& captured, int cols) {
  std::vector<std::vector<Cell>> rows;
  std::vector<Cell> row;
  Style st;
  std::size_t i = 0;
  auto end_row = [&] {
    row.resize(static_cast<std::size_t>(cols));
    rows.push_back(std::move(row));
    row.clear();
  };
  while (i < captured.size()) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      end_row();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < captured.size() && !(captured[j] >= 0x40 && captured[j] <= 0x7E)) ++j;
      if (j < captured.size() && captured[j] == 'm') apply_sgr(captured.substr(i + 2, j - i - 2), st);
      i = j + 1;
    } else if (c == 0x1B && has_text(captured, i + 1, "]8;;")) {
      // a hyperlink: skip to its string terminator
      std::size_t j = captured.find("\x1b\\", i + 1);
      i = j == std::string::npos ? captured.size() : j + 2;
    } else {
      std::size_t n = static_cast<std::size_t>(utf8_length(c));
      Cell cell;
      cell.glyph = captured.substr(i, n);
      cell.style = st;
      row.push_back(cell);
      i += n;
    }
  }
  if (!row.empty()) end_row();
  return Screen(std::move(rows));
}

TempDir::TempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Files a test made read-only must not keep their directory alive.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
}

std::string copy_binary(const std::string& binary, const std::string& dir,
                        const std::string& name) {
  fs::path target = fs::path(dir) / (name.empty() ? fs::path(binary).filename() : fs::path(name));
  fs::copy_file(binary, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, static_cast<fs::perms>(0755));
  return target.string();
}

Session::Session(const SessionOptions& options)
    : dir_("tmux"), cols_(options.cols), rows_(options.rows) {
  std::random_device rd;
  server_ = "e2e-" + std::to_string(getpid()) + "-" + std::to_string(session_counter++) + "-" +
            std::to_string(rd() % 100000);
  status_file_ = dir_.path() + "/status";
  record_file_ = dir_.path() + "/record";

  std::string conf = dir_.path() + "/tmux.conf";
  {
    std::ofstream out(conf);
    out << "set -g remain-on-exit on\n"
           "set -g escape-time 10\n"
           "set -g status off\n"
           "set -g history-limit 200\n";
    if (!options.window_style.empty())
      out << "set -g window-style " << sh_quote(options.window_style) << "\n";
  }
  std::string script = dir_.path() + "/run.sh";
  {
    std::ofstream out(script);
    if (options.shell_survives_interrupt) out << "trap : INT\n";
    if (!options.workdir.empty()) out << "cd " << sh_quote(options.workdir) << " || exit 126\n";
    for (const auto& [k, v] : options.env) out << "export " << k << "=" << sh_quote(v) << "\n";
    // A subshell, so that an "exit" in the command still leaves its status behind.
    out << "(\n" << (options.shell_survives_interrupt ? "trap : INT\n" : "") << options.command
        << "\n)\n"
        << "s=$?\n"
        << "echo $s > " << sh_quote(status_file_ + ".tmp") << "\n"
        << "mv " << sh_quote(status_file_ + ".tmp") << " " << sh_quote(status_file_) << "\n"
        << "exit $s\n";
  }
  auto [rc, out] = run_capture({"tmux", "-L", server_, "-f", conf, "new-session", "-d", "-x",
                                std::to_string(cols_), "-y", std::to_string(rows_), "-s", "s",
                                "exec sh " + sh_quote(script)});
  if (rc != 0) throw std::runtime_error("tmux new-session failed on server " + server_);
  reaper_fd_ = start_reaper(server_, dir_.path());
}

// tmux leaves the server's socket behind after kill-server; it is removed too, so that test
// runs do not pile sockets up.
Session::~Session() {
  if (reaper_fd_ >= 0) {
    [[maybe_unused]] const ssize_t told = ::write(reaper_fd_, "\n", 1);
    ::close(reaper_fd_);
  }
  const std::string socket = run_capture({"tmux", "-L", server_, "display", "-p",
                                          "#{socket_path}"}).second;
  run_capture({"tmux", "-L", server_, "kill-server"});
  std::string path = socket.substr(0, socket.find('\n'));
  if (!path.empty() && path.find("/tmux-") != std::string::npos) ::unlink(path.c_str());
}

std::string Session::attach_command() const {
  return "env -u TMUX tmux -L " + sh_quote(server_) + " attach -t s";
}

std::string Session::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-L", server_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_capture(argv).second;
}

void Session::send_keys(std::initializer_list<std::string> names) {
  std::vector<std::string> args = {"send-keys", "-t", "s"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void Session::send_text(const std::string& text) { tmux({"send-keys", "-t", "s", "-l", text}); }

void Session::send_hex(std::initializer_list<int> bytes) {
  std::string raw;
  for (int b : bytes) raw += static_cast<char>(b & 0xFF);
  send_bytes(raw);
}

void Session::send_bytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "s", "-H"};
  for (unsigned char b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", b);
    args.push_back(buf);
  }
  tmux(args);
}

Screen Session::capture() const {
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "s"}), cols_);
}

std::vector<std::string> Session::history_lines() const {
  std::string all = tmux({"capture-pane", "-p", "-S", "-", "-t", "s"});
  std::vector<std::string> lines;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Session::wait_until(const std::function<bool(const Screen&)>& pred,
                         std::chrono::milliseconds deadline) const {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (pred(capture())) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Session::wait_for_text(const std::string& needle, std::chrono::milliseconds deadline) const {
  return wait_until([&](const Screen& s) { return s.contains(needle); }, deadline);
}

int Session::pane_pid() const {
  std::string out = tmux({"display", "-p", "-t", "s", "#{pane_pid}"});
  return std::atoi(out.c_str());
}

int Session::program_pid() const {
  // The deepest process below the pane's shell: the command, or the last of a pipeline.
  int root = pane_pid();
  if (root <= 0) return 0;
  std::map<int, int> parent;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_file(entry.path().string() + "/stat");
    auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(close_paren + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    parent[std::atoi(name.c_str())] = ppid;
  }
  int best = 0, best_depth = 0;
  for (const auto& [pid, ppid] : parent) {
    int depth = 0;
    int p = pid;
    while (p != root && depth < 64) {
      auto it = parent.find(p);
      if (it == parent.end()) break;
      p = it->second;
      ++depth;
    }
    if (p == root && depth > best_depth) {
      best = pid;
      best_depth = depth;
    }
  }
  return best;
}

std::optional<int> Session::wait_exit(std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  int pid = pane_pid();
  for (;;) {
    std::string status = read_file(status_file_);
    if (!status.empty()) return std::atoi(status.c_str());
    if (pid > 0) {
      // A pane whose end tmux missed stays a zombie: its exit code is in /proc/PID/stat.
      std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
      auto close_paren = stat.rfind(')');
      if (close_paren != std::string::npos && close_paren + 2 < stat.size() &&
          stat[close_paren + 2] == 'Z') {
        std::istringstream rest(stat.substr(close_paren + 2));
        std::vector<std::string> fields;
        for (std::string f; rest >> f;) fields.push_back(f);
        // field 52 of the whole line is the wait status; fields here start at field 3
        if (fields.size() >= 50) {
          int ws = std::atoi(fields[49].c_str());
          return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        }
      }
    }
    std::string dead = tmux({"display", "-p", "-t", "s", "#{pane_dead} #{pane_dead_status}"});
    if (dead.size() > 2 && dead[0] == '1' && dead[2] >= '0' && dead[2] <= '9') {
      // tmux saw the end, but the status file may lag behind it by a moment
      std::string again = read_file(status_file_);
      return std::atoi((again.empty() ? dead.substr(2) : again).c_str());
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Session::start_recording() {
  std::ofstream(record_file_, std::ios::trunc).close();
  tmux({"pipe-pane", "-o", "-t", "s", "cat >> " + sh_quote(record_file_)});
}

std::string Session::stop_recording() {
  tmux({"pipe-pane", "-t", "s"});
  // The pipe's reader ends on its own time: wait until the file stops growing.
  std::uintmax_t last = static_cast<std::uintmax_t>(-1);
  int stable = 0;
  for (int i = 0; i < 100 && stable < 3; ++i) {
    std::error_code ec;
    auto size = fs::file_size(record_file_, ec);
    if (size == last)
      ++stable;
    else
      stable = 0;
    last = size;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return read_file(record_file_);
}

void Session::resize(int cols, int rows) {
  tmux({"resize-window", "-t", "s", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  cols_ = cols;
  rows_ = rows;
}

}  // namespace tmux_harness
