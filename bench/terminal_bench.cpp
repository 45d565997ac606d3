// Terminal figures of vellix against less, measured through a tmux pane: the bytes a
// one-line scroll sends (against a full redraw, and against less scrolling the same text),
// the CPU used and the wake-ups while waiting for a key, the bytes of Down and PgDn at
// 80x24 against 80x25, the bytes of the first page and of PgDn on a light theme against a
// dark one; and on a pseudo-terminal of our own, the time from the start to the
// first full screen (answered at once, never answered, and seen across a slow link), and
// the time from Esc (q for less) to the end of the process, with
// the terminal answering as one that speaks the progressive keyboard protocol and as one
// that does not, or answering nothing at all, and from a burst of 300 keys that beep with
// Esc behind them. Prints "figure | ours | peer | ratio" lines; nothing here passes or fails.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/vellix_screens.h"
#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::SessionOptions;
using tmux_harness::TempDir;

constexpr int runs = 7;

struct Row {
  std::string figure, ours, peer, ratio;
};

// The terminal at the pty's other end: whether it answers the device attributes query
// (the one every terminal answers; less asks nothing), and the latency of the link between
// it and the program, each way.
struct Far {
  bool answers;
  int link_ms;
};
constexpr Far ANSWERS_AT_ONCE{true, 0};

std::string format(const char* fmt, double value) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, value);
  return text;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The row's text without its trailing blanks.
std::string row_of(const Screen& s, int row) {
  std::string text = s.row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The glyphs of a document line as the terminal shows them.
std::string shown(const std::string& line) {
  std::string out;
  for (char c : line) out += vellix_screens::glyph_of(static_cast<unsigned char>(c));
  return out;
}

// The text of /proc/PID/stat; empty once the process is gone (a read then fails).
std::string proc_stat(int pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

class Bench {
 public:
  Bench() {
    program_ = tmux_harness::copy_binary(VELLIX_BINARY, dir_.path());
    doc_ = vellix_screens::read_document(program_);
    // The text as the export writes it (title and lines 1 to the last line), one line per line
    // for less.
    std::ofstream out(dir_.path() + "/notes.txt", std::ios::binary);
    for (int i = 0; i <= doc_.maxent && i < static_cast<int>(doc_.lines.size()); ++i)
      out << doc_.lines[static_cast<std::size_t>(i)] << "\n";
  }

  bool usable() const { return doc_.maxent >= 46; }

  // vellix on its first page: the title on row 1, line 1 on row 2 (row 1 at 24 rows). The
  // pane's window style says what tmux answers for the background: dark by default.
  std::unique_ptr<Session> start_vellix(int rows = 25, const std::string& style = "bg=black") {
    auto s = std::make_unique<Session>(SessionOptions{
        .command = "./vellix", .workdir = dir_.path(), .rows = rows, .window_style = style});
    wait_top(*s, rows == 24 ? 1 : 2, 1);
    return s;
  }

  // less on the same text: the title on row 1 (line 0), line 1 on row 2.
  std::unique_ptr<Session> start_less() {
    auto s = std::make_unique<Session>(SessionOptions{
        .command = "exec less notes.txt",
        .workdir = dir_.path(),
        .env = {{"LESS", ""}, {"LESSHISTFILE", "-"}, {"LESSOPEN", ""}, {"LESSCLOSE", ""}}});
    wait_top(*s, 1, 0);
    return s;
  }

  // Waits until the pane shows document line index on the given row, and the line after it
  // on the next row (so that two pages with a repeated line are told apart).
  bool wait_top(const Session& s, int row, int index) const {
    return s.wait_until([&](const Screen& scr) {
      return row_of(scr, row) == shown(line(index)) &&
             row_of(scr, row + 1) == shown(line(index + 1));
    });
  }

  const std::string& line(int index) const {
    static const std::string none;
    return index >= 0 && index < static_cast<int>(doc_.lines.size())
               ? doc_.lines[static_cast<std::size_t>(index)]
               : none;
  }

  // The bytes the program sends for the keys, until the pane shows line index on row.
  std::size_t bytes_for(Session& s, const std::vector<std::string>& keys, int row, int index) {
    s.start_recording();
    for (const std::string& k : keys) s.send_keys({k});
    wait_top(s, row, index);
    return s.stop_recording().size();
  }

  // (1) vellix: one Down arrow against the redraw of a whole page (Home after PgDn).
  Row down_against_redraw() {
    std::vector<double> down, full;
    for (int i = 0; i < runs; ++i) {
      auto s = start_vellix();
      down.push_back(static_cast<double>(bytes_for(*s, {"Down"}, 2, 2)));
      s->send_keys({"NPage"});
      wait_top(*s, 2, 25);
      full.push_back(static_cast<double>(bytes_for(*s, {"Home"}, 2, 1)));
    }
    double d = median(down), f = median(full);
    return {"vellix Down bytes vs full redraw bytes (Home after PgDn)", format("%.0f B", d),
            format("%.0f B", f), f > 0 ? format("%.3f", d / f) : "-"};
  }

  // (1b) The status text that F9 sends before its file work ("Loading Text From:"), then
  // the first page: F9 from the command bar over page 24 against the redraw that brings the
  // same first page without a status text before it (Home from page 24), which is what F9
  // sent while its status reached the terminal only with the page.
  Row status_before_step() {
    const std::string export_command = "cd '" + dir_.path() + "' && ./vellix --export";
    if (std::system(export_command.c_str()) != 0) return {"F9 bytes", "failed", "-", "-"};
    std::vector<double> ours, peer;
    for (int i = 0; i < runs; ++i) {
      auto s = start_vellix();
      s->send_keys({"NPage"});
      wait_top(*s, 2, 24);
      peer.push_back(static_cast<double>(bytes_for(*s, {"Home"}, 2, 1)));
      s->send_keys({"NPage"});
      wait_top(*s, 2, 24);
      s->send_keys({"F1"});
      s->wait_for_text("F6:Dump Text");
      ours.push_back(static_cast<double>(bytes_for(*s, {"F9"}, 2, 1)));
    }
    double o = median(ours), p = median(peer);
    return {"vellix F9 bytes with its status before the load, vs the same page without (Home)",
            format("%.0f B", o), format("%.0f B", p), p > 0 ? format("%.2f", o / p) : "-"};
  }

  // (2) The bytes of one-line scroll beyond the text of the new line: vellix against less.
  // Both bring document line 24 in at the bottom of the page.
  Row scroll_overhead_against_less() {
    std::vector<double> ours, peer;
    const double text = static_cast<double>(line(24).size());
    for (int i = 0; i < runs; ++i) {
      auto v = start_vellix();
      ours.push_back(static_cast<double>(bytes_for(*v, {"Down"}, 2, 2)) - text);
      auto l = start_less();
      peer.push_back(static_cast<double>(bytes_for(*l, {"j"}, 1, 1)) - text);
    }
    double o = median(ours), p = median(peer);
    return {"one-line scroll bytes minus the new line's text, vs less",
            format("%.0f B", o), format("%.0f B", p), p > 0 ? format("%.2f", o / p) : "-"};
  }

  // (2b) Down and PgDn at 80x24 (the title row in the terminal's title) against 80x25.
  std::vector<Row> keys_at_24_rows() {
    std::vector<double> down24, down25, page24, page25;
    for (int i = 0; i < runs; ++i) {
      for (int rows : {24, 25}) {
        auto s = start_vellix(rows);
        const int top_row = rows == 24 ? 1 : 2;
        const double d = static_cast<double>(bytes_for(*s, {"Down"}, top_row, 2));
        const double p = static_cast<double>(bytes_for(*s, {"NPage"}, top_row, 25));
        (rows == 24 ? down24 : down25).push_back(d);
        (rows == 24 ? page24 : page25).push_back(p);
      }
    }
    auto row = [](const char* figure, double ours, double peer) {
      return Row{figure, format("%.0f B", ours), format("%.0f B", peer),
                 peer > 0 ? format("%.2f", ours / peer) : "-"};
    };
    return {row("vellix Down bytes at 80x24 vs at 80x25", median(down24), median(down25)),
            row("vellix PgDn bytes at 80x24 vs at 80x25", median(page24), median(page25))};
  }

  // (2d) The bytes of the first page and of PgDn on a light theme (every colour explicit)
  // against a dark one, as tmux-256color (without bce: every blank is written) and as
  // xterm-256color (bce: erases paint black) in the same tmux. The first page is recorded
  // from a start that waits for a line end first.
  std::vector<Row> light_against_dark(const std::string& term) {
    std::vector<double> first_light, first_dark, page_light, page_dark;
    for (int i = 0; i < runs; ++i) {
      for (const char* style : {"bg=brightwhite", "bg=black"}) {
        const bool light = std::string(style) == "bg=brightwhite";
        Session s(SessionOptions{.command = "read x; exec ./vellix",
                                 .workdir = dir_.path(),
                                 .env = {{"TERM", term}},
                                 .window_style = style});
        const double first = static_cast<double>(bytes_for(s, {"Enter"}, 2, 1));
        const double page = static_cast<double>(bytes_for(s, {"NPage"}, 2, 24));
        (light ? first_light : first_dark).push_back(first);
        (light ? page_light : page_dark).push_back(page);
      }
    }
    auto row = [](const std::string& figure, double ours, double peer) {
      return Row{figure, format("%.0f B", ours), format("%.0f B", peer),
                 peer > 0 ? format("%.2f", ours / peer) : "-"};
    };
    return {row("vellix first page bytes, light theme vs dark, " + term, median(first_light),
                median(first_dark)),
            row("vellix PgDn bytes, light theme vs dark, " + term, median(page_light),
                median(page_dark))};
  }

  // (2c) From the start of the process to its first full screen, on a pty of 80x25 read
  // directly: until the text of the last body row has come. less shows the same text.
  Row start_to_first_screen(const std::string& figure = "start to first full screen (ms, median), vs less",
                            Far far = ANSWERS_AT_ONCE) {
    // A word of document line 23 (row 24 of both) that no line before it holds.
    std::string marker;
    for (std::size_t from = 0; from < line(23).size();) {
      std::size_t end = line(23).find(' ', from);
      if (end == std::string::npos) end = line(23).size();
      const std::string word = line(23).substr(from, end - from);
      bool earlier = false;
      for (int i = 0; i < 23 && !earlier; ++i) earlier = line(i).find(word) != std::string::npos;
      if (!earlier && word.size() > marker.size()) marker = word;
      from = end + 1;
    }
    if (marker.size() < 3) return {figure, "-", "-", "-"};
    marker = shown(marker);
    std::vector<double> ours, peer;
    for (int i = 0; i < 3 * runs; ++i) {
      if (auto ms = time_to_screen({program_}, marker, far)) ours.push_back(*ms);
      if (auto ms = time_to_screen({"less", dir_.path() + "/notes.txt"}, marker, far))
        peer.push_back(*ms);
    }
    double o = median(ours), p = median(peer);
    return {figure, format("%.2f ms", o), format("%.2f ms", p), p > 0 ? format("%.2f", o / p) : "-"};
  }

  // The three starts: on a pty that answers at once, on one that never answers, and seen
  // at the far end of a link of 50 ms each way.
  std::vector<Row> starts() {
    return {start_to_first_screen(),
            start_to_first_screen("start to first full screen, silent pty (ms, median), vs less",
                                  Far{false, 0}),
            start_to_first_screen(
                "first full screen seen over a 50 ms link each way (ms, median), vs less",
                Far{true, 50})};
  }

  // (3) CPU while waiting for a key, as % of one core over about 5 s; the wake-ups in the
  // same time go into idle_wakeups().
  Row idle_cpu() {
    auto v = start_vellix();
    auto l = start_less();
    int vp = v->program_pid(), lp = l->program_pid();
    auto v0 = cpu_seconds(vp), l0 = cpu_seconds(lp);
    long vw0 = wakeups(vp), lw0 = wakeups(lp);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    auto v1 = cpu_seconds(vp), l1 = cpu_seconds(lp);
    idle_wakeups_ = {wakeups(vp) - vw0, wakeups(lp) - lw0};
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    auto percent = [&](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
      if (!a || !b) return std::nullopt;
      return 100.0 * (*b - *a) / seconds;
    };
    auto o = percent(v0, v1), p = percent(l0, l1);
    return {"idle CPU waiting for a key (5 s, % of a core), vs less",
            o ? format("%.3f %%", *o) : "-", p ? format("%.3f %%", *p) : "-",
            o && p && *p > 0 ? format("%.2f", *o / *p) : "-"};
  }

  // (4) How often each program woke up in the 5 s of (3).
  Row idle_wakeups() const {
    const auto [o, p] = idle_wakeups_;
    return {"idle wake-ups waiting for a key (5 s), vs less", std::to_string(o), std::to_string(p),
            p > 0 ? format("%.2f", static_cast<double>(o) / static_cast<double>(p))
                  : (o == 0 ? "1 (both 0)" : "-")};
  }

  // (5) Time from the quitting key to the process having ended, on a pseudo-terminal of
  // our own (no terminal emulator, no tmux client in between): vellix with the terminal
  // answering as one that speaks the keyboard protocol (Esc is ESC [ 27 u) or as one that
  // does not (Esc is a lone ESC, told from a sequence by its wait), less with q.
  std::vector<Row> quit_latency() {
    std::vector<double> with_protocol, without, peer;
    const std::string less = less_path();
    for (int i = 0; i < runs; ++i) {
      if (auto ms = vellix_quit(true)) with_protocol.push_back(*ms);
      if (auto ms = vellix_quit(false)) without.push_back(*ms);
      if (!less.empty())
        if (auto ms = less_quit(less)) peer.push_back(*ms);
    }
    const double p = median(peer);
    auto row = [&](const char* figure, const std::vector<double>& ours) {
      const double o = median(ours);
      return Row{figure, format("%.2f ms", o), format("%.2f ms", p),
                 p > 0 ? format("%.2f", o / p) : "-"};
    };
    std::vector<double> silent;
    for (int i = 0; i < runs; ++i)
      if (auto ms = vellix_quit_silent()) silent.push_back(*ms);
    return {row("Esc to process end, keyboard protocol (pty, median), vs less with q", with_protocol),
            row("Esc to process end, no keyboard protocol (pty, median), vs less with q", without),
            row("Esc to process end, silent pty, first 2 s (pty, median), vs less with q", silent)};
  }

  // (6) Time from a burst of 300 keys that beep, written at once, with Esc behind them (q for
  // less, which rings its bell at each key it does not know) to the end of the process.
  Row burst_latency() {
    std::vector<double> ours, peer;
    const std::string less = less_path();
    const std::string burst(BURST_KEYS, 'x');
    for (int i = 0; i < runs; ++i) {
      if (auto ms = vellix_quit(false, burst + "\x1b")) ours.push_back(*ms);
      if (!less.empty())
        if (auto ms = less_quit(less, burst + "q")) peer.push_back(*ms);
    }
    const double o = median(ours);
    const double p = median(peer);
    return {"300 queued beeping keys, then Esc, to process end (pty, median), vs less with q",
            format("%.2f ms", o), format("%.2f ms", p), p > 0 ? format("%.2f", o / p) : "-"};
  }

 private:
  static constexpr int BURST_KEYS = 300;

  // The CPU time a process has used, in seconds: from /proc/PID/schedstat (nanoseconds)
  // where the kernel keeps it, else utime + stime of /proc/PID/stat (clock ticks).
  static std::optional<double> cpu_seconds(int pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[128];
      ssize_t n = read(fd, buf, sizeof buf - 1);
      close(fd);
      if (n > 0) {
        buf[n] = 0;
        return std::strtod(buf, nullptr) / 1e9;
      }
    }
    std::string stat = proc_stat(pid);
    auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close_paren + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    // fields here start at the state, field 3: utime is field 14, stime 15
    if (fields.size() < 13) return std::nullopt;
    return static_cast<double>(std::stol(fields[11]) + std::stol(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The voluntary context switches of a process so far: how often it woke up to sleep again.
  static long wakeups(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return 0;
  }

  // Sends the key once the program has drawn and gone to wait, and times its end.
  static std::optional<double> time_to_end(pty_terminal::PtyTerminal& t, const std::string& key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = Clock::now();
    t.send(key);
    if (t.wait_exit() != 0) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }

  std::optional<double> vellix_quit(bool protocol, const std::string& keys = {}) const {
    pty_terminal::PtyTerminal t({.program = program_, .workdir = dir_.path(),
                                 .env = {{"TERM", "xterm-256color"}}});
    if (!t.read_until("\x1b[c")) return std::nullopt;
    t.send(protocol ? "\x1b[?0u\x1b[?62;22c" : "\x1b[?62;22c");
    if (protocol && !t.read_until("\x1b[>1u")) return std::nullopt;
    if (!t.read_until("Esc:Exit")) return std::nullopt;
    if (!keys.empty()) return time_to_end(t, keys);
    return time_to_end(t, protocol ? "\x1b[27u" : "\x1b");
  }

  // On a pty that answers nothing: Esc sent 200 ms after the start's queries, well inside
  // the give-up time for the answers.
  std::optional<double> vellix_quit_silent() const {
    pty_terminal::PtyTerminal t({.program = program_, .workdir = dir_.path(),
                                 .env = {{"TERM", "xterm-256color"}}});
    if (!t.read_until("\x1b[c")) return std::nullopt;
    if (!t.read_until("Esc:Exit")) return std::nullopt;
    return time_to_end(t, "\x1b");
  }

  std::optional<double> less_quit(const std::string& less, const std::string& keys = "q") const {
    pty_terminal::PtyTerminal t({.program = less, .args = {"notes.txt"}, .workdir = dir_.path(),
                                 .env = {{"TERM", "xterm-256color"}, {"LESS", ""},
                                         {"LESSHISTFILE", "-"}, {"LESSOPEN", ""},
                                         {"LESSCLOSE", ""}}});
    if (!t.read_until("notes.txt")) return std::nullopt;
    return time_to_end(t, keys);
  }

  static std::string less_path() {
    auto [status, out] = tmux_harness::run_capture({"sh", "-c", "command -v less"});
    if (status != 0 || out.empty()) return {};
    return out.substr(0, out.find('\n'));
  }

  // Starts argv on a new pty of 80x25 and reads its output until marker arrives at the far
  // end of the link; the time from the fork to then. The program is killed afterwards.
  std::optional<double> time_to_screen(const std::vector<std::string>& argv,
                                       const std::string& marker, Far far = ANSWERS_AT_ONCE) const {
    int master = -1;
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    const auto t0 = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("LESS", "", 1);
      setenv("LESSHISTFILE", "-", 1);
      unsetenv("LESSOPEN");
      unsetenv("LESSCLOSE");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    const auto link = std::chrono::milliseconds(far.link_ms);
    // What the program sent, as it reaches the far end: each piece a link later.
    std::vector<std::pair<Clock::time_point, std::string>> in_flight;
    std::string seen;
    constexpr Clock::time_point NOT_DUE = Clock::time_point::max();
    Clock::time_point answer_at = NOT_DUE;  // when the answer reaches the program
    bool answered = false;
    std::optional<double> ms;
    const auto deadline = t0 + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      auto wake = deadline;
      if (!in_flight.empty()) wake = std::min(wake, in_flight.front().first);
      wake = std::min(wake, answer_at);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
      struct pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 100))) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        in_flight.push_back({Clock::now() + link, std::string(buf, static_cast<std::size_t>(n))});
      }
      const auto now = Clock::now();
      while (!in_flight.empty() && in_flight.front().first <= now) {
        seen += in_flight.front().second;
        in_flight.erase(in_flight.begin());
      }
      if (far.answers && !answered && answer_at == NOT_DUE &&
          seen.find("\x1b[c") != std::string::npos)
        answer_at = now + link;
      if (answer_at <= now) {
        answer_at = NOT_DUE;
        answered = true;
        const char answer[] = "\x1b[?62;22c";
        if (write(master, answer, sizeof answer - 1) < 0) break;
      }
      if (seen.find(marker) != std::string::npos) {
        ms = std::chrono::duration<double, std::milli>(now - t0).count();
        break;
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return ms;
  }

  TempDir dir_{"terminal-bench"};
  std::string program_;
  vellix_screens::Document doc_;
  std::pair<long, long> idle_wakeups_{0, 0};
};

}  // namespace

// With the argument "start", only the time to the first screen is measured.
int main(int argc, char** argv) {
  Bench bench;
  if (argc > 1 && std::string(argv[1]) == "start") {
    std::printf("figure | ours | peer | ratio\n");
    for (const Row& r : bench.starts())
      std::printf("%s | %s | %s | %s\n", r.figure.c_str(), r.ours.c_str(), r.peer.c_str(),
                  r.ratio.c_str());
    return 0;
  }
  if (!bench.usable()) {
    std::printf("no document of two pages or more in %s\n", VELLIX_BINARY);
    return 1;
  }
  std::vector<Row> rows;
  rows.push_back(bench.down_against_redraw());
  rows.push_back(bench.status_before_step());
  rows.push_back(bench.scroll_overhead_against_less());
  for (const Row& r : bench.keys_at_24_rows()) rows.push_back(r);
  for (const char* term : {"tmux-256color", "xterm-256color"})
    for (const Row& r : bench.light_against_dark(term)) rows.push_back(r);
  for (Row& r : bench.starts()) rows.push_back(std::move(r));
  rows.push_back(bench.idle_cpu());
  rows.push_back(bench.idle_wakeups());
  for (Row& r : bench.quit_latency()) rows.push_back(std::move(r));
  rows.push_back(bench.burst_latency());
  std::size_t width = 6;
  for (const Row& r : rows) width = std::max(width, r.figure.size());
  std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), "figure", "ours", "peer",
              "ratio");
  for (const Row& r : rows)
    std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), r.figure.c_str(),
                r.ours.c_str(), r.peer.c_str(), r.ratio.c_str());
  std::printf("bytes through tmux pipe-pane, medians of %d runs at 80x25; wake-ups are voluntary "
              "context switches; the Esc latency on a pty of our own, from the write of the key "
              "to the process's end\n",
              runs);
  std::printf("without the keyboard protocol vellix tells Esc from the start of a key sequence by "
              "waiting about 25 ms for more bytes; with it Esc is a sequence of its own\n");
  std::printf("start to first screen: fork to the last body row's text on a pty of 80x25 "
              "that answers the device attributes query (or nothing: silent; or behind a "
              "link that delays every byte 50 ms each way, the time it is seen at the far "
              "end), median of %d runs each, TERM=xterm-256color\n",
              3 * runs);
  return 0;
}
