// Terminal figures of vellix against less, measured through a tmux pane: the bytes a
// one-line scroll sends (against a full redraw, and against less scrolling the same text),
// the CPU used while waiting for a key, and the time from Esc (q for less) to the end of
// the process. Prints "figure | ours | peer | ratio" lines; nothing here passes or fails.
#include <fcntl.h>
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

  // vellix on its first page: the title on row 1, line 1 on row 2.
  std::unique_ptr<Session> start_vellix() {
    auto s = std::make_unique<Session>(SessionOptions{.command = "./vellix",
                                                      .workdir = dir_.path()});
    wait_top(*s, 2, 1);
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

  // (3) CPU while waiting for a key, as % of one core over about 5 s.
  Row idle_cpu() {
    auto v = start_vellix();
    auto l = start_less();
    int vp = v->program_pid(), lp = l->program_pid();
    auto v0 = cpu_seconds(vp), l0 = cpu_seconds(lp);
    long vw0 = wakeups(vp), lw0 = wakeups(lp);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    auto v1 = cpu_seconds(vp), l1 = cpu_seconds(lp);
    idle_note_ = "idle wake-ups in 5 s: vellix " + std::to_string(wakeups(vp) - vw0) + ", less " +
                 std::to_string(wakeups(lp) - lw0);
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

  // (4) Time from sending the quitting key to the process having ended.
  Row quit_latency() {
    std::vector<double> ours, peer;
    for (int i = 0; i < runs; ++i) {
      auto v = start_vellix();
      if (auto ms = time_to_end(*v, "Escape")) ours.push_back(*ms);
      auto l = start_less();
      if (auto ms = time_to_end(*l, "q")) peer.push_back(*ms);
    }
    double o = median(ours), p = median(peer);
    return {"Esc to process end (ms, median), vs less with q", format("%.1f ms", o),
            format("%.1f ms", p), p > 0 ? format("%.2f", o / p) : "-"};
  }

 private:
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

  // True once the process is gone or a zombie.
  static bool ended(int pid) {
    std::string stat = proc_stat(pid);
    auto close_paren = stat.rfind(')');
    return close_paren == std::string::npos || close_paren + 2 >= stat.size() ||
           stat[close_paren + 2] == 'Z' || stat[close_paren + 2] == 'X';
  }

  static std::optional<double> time_to_end(Session& s, const std::string& key) {
    int pid = s.program_pid();
    if (pid <= 0) return std::nullopt;
    auto t0 = Clock::now();
    s.send_keys({key});
    auto deadline = t0 + std::chrono::seconds(10);
    while (!ended(pid)) {
      if (Clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }

  TempDir dir_{"terminal-bench"};
  std::string program_;
  vellix_screens::Document doc_;
  std::string idle_note_;

 public:
  // How often each program woke up while idle, from the last idle_cpu().
  const std::string& idle_note() const { return idle_note_; }
};

}  // namespace

int main() {
  Bench bench;
  if (!bench.usable()) {
    std::printf("no document of two pages or more in %s\n", VELLIX_BINARY);
    return 1;
  }
  std::vector<Row> rows;
  rows.push_back(bench.down_against_redraw());
  rows.push_back(bench.scroll_overhead_against_less());
  rows.push_back(bench.idle_cpu());
  rows.push_back(bench.quit_latency());
  std::size_t width = 6;
  for (const Row& r : rows) width = std::max(width, r.figure.size());
  std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), "figure", "ours", "peer",
              "ratio");
  for (const Row& r : rows)
    std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), r.figure.c_str(),
                r.ours.c_str(), r.peer.c_str(), r.ratio.c_str());
  std::printf("bytes through tmux pipe-pane, medians of %d runs at 80x25; the latency includes "
              "starting one tmux client for the key\n",
              runs);
  std::printf("%s\n", bench.idle_note().c_str());
  std::printf("vellix tells Esc from the start of a key sequence by waiting about 25 ms for more "
              "bytes; less quits on q at once\n");
  return 0;
}
