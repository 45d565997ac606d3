// Both programs in a real terminal under input no user would type on purpose, and with the
// terminal closed under them. Seeded bursts of raw bytes, key sequences whole, cut and
// broken, UTF-8 good and bad, long runs and window resizes go to vellix and zxxfer; after a
// burst the program has read it all and sleeps (no busy loop) or has ended with one of its
// exit codes, never by a signal or a sanitizer report. Every run ends with the terminal in
// the modes it had before, off the alternate screen with the cursor shown, and vellix's
// program file holds a whole document that starts. A hang-up (the terminal closed, or
// SIGHUP to the pane's processes) ends either program promptly and leaves no private copy
// behind, also in the middle of vellix's update at exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "e2e/zxxfer_e2e.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/proc_process.h"
#include "support/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

using file_bytes::read_all;
using file_bytes::write_all;

using proc_process::cpu_ms;
using proc_process::ends_within;
using proc_process::running;
using proc_process::settle;

// ---------------------------------------------------------------------------------------
// A run of a program inside a shell line that records what the terminal was like.

// Where a run leaves its exit code, the terminal's modes before and after, and any
// sanitizer report; kept apart from the program's own directory.
struct Probe {
  TempDir dir{"robust-probe"};
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  // The program between two `stty -a`. Once the program has given the terminal back, the
  // rest of a burst reaches the shell's line discipline with signals on, so the shell
  // ignores the keyboard's signals (the programs set their own handlers whatever they
  // inherit); it then stays while the probe does, so that the pane can still be asked about
  // the terminal. With hup it outlives a hang-up too, to record what the program did.
  std::string command(const std::string& program, bool hup = false) const {
    const std::string p = "'" + dir.path() + "'";
    return std::string(hup ? "trap '' HUP INT QUIT TSTP\n" : "trap '' INT QUIT TSTP\n") +
           "stty -a > " + p + "/tty.before\n" + program + "\n"
           "echo $? > " + p + "/rc.tmp\n"
           "stty -a > " + p + "/tty.after\n"
           "mv " + p + "/rc.tmp " + p + "/rc\n"
           "while [ -d " + p + " ]; do sleep 0.1; done\n";
  }
  // The program alone, with the shell ignoring the hang-up so that it still records the
  // exit code after the terminal is gone.
  std::string hangup_command(const std::string& program) const {
    const std::string p = "'" + dir.path() + "'";
    return "trap '' HUP INT QUIT TSTP\n" + program + "\necho $? > " + p + "/rc.tmp\nmv " + p +
           "/rc.tmp " + p + "/rc\n";
  }
  // The sanitizers write their reports here instead of the pane.
  std::vector<std::pair<std::string, std::string>> env() const {
    auto with = [](const char* name, const std::string& add) {
      const char* old = std::getenv(name);
      return (old && *old ? std::string(old) + ":" : std::string()) + add;
    };
    return {{"ASAN_OPTIONS", with("ASAN_OPTIONS", "log_path=" + file("asan"))},
            {"UBSAN_OPTIONS", with("UBSAN_OPTIONS", "log_path=" + file("ubsan") +
                                                        ":print_stacktrace=1")}};
  }

  std::optional<int> exit_code(std::chrono::milliseconds deadline = 10s) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const std::string rc = read_all(file("rc"));
      if (!rc.empty()) return std::atoi(rc.c_str());
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
  }
  // Every sanitizer report written, with its file name; empty when there is none.
  std::string sanitizer_reports() const {
    std::string out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("asan", 0) == 0 || name.rfind("ubsan", 0) == 0)
        out += name + ":\n" + read_all(e.path().string()) + "\n";
    }
    return out;
  }
  // `stty -a` without the window size, which the resizes change.
  std::string modes(const std::string& which) const {
    static const std::regex size(R"(rows \d+; columns \d+;)");
    return std::regex_replace(read_all(file(which)), size, "");
  }
};

// The terminal flags that a program must put back: off the alternate screen, the cursor
// shown, the cursor keys in normal mode, the whole screen as the scroll region.
std::string terminal_flags(const Session& s) {
  return s.tmux({"display", "-p", "-t", "s",
                 "alternate=#{alternate_on} cursor=#{cursor_flag} "
                 "keypad=#{keypad_cursor_flag} region=#{scroll_region_upper}-"
                 "#{scroll_region_lower}"});
}
std::string given_back_flags(int rows) {
  return "alternate=0 cursor=1 keypad=0 region=0-" + std::to_string(rows - 1) + "\n";
}

// Whether the directory holds a program's private copy (".<name>.update-...").
std::vector<std::string> private_copies(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name[0] == '.' && name.find(".update-") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

// ---------------------------------------------------------------------------------------
// What a burst is made of.

struct Step {
  enum Kind { Bytes, Keys, Pause, Resize } kind = Bytes;
  std::string bytes;              // written as the terminal would send them
  std::vector<std::string> keys;  // tmux key names
  int ms = 0;                     // a pause, longer than the wait that gives a sequence up
  int cols = 0, rows = 0;         // a new window size
};
using Burst = std::vector<Step>;

Step bytes_step(std::string b) { return Step{Step::Bytes, std::move(b), {}, 0, 0, 0}; }
Step keys_step(std::vector<std::string> k) { return Step{Step::Keys, {}, std::move(k), 0, 0, 0}; }
Step pause_step(int ms) { return Step{Step::Pause, {}, {}, ms, 0, 0}; }
Step resize_step(int cols, int rows) { return Step{Step::Resize, {}, {}, 0, cols, rows}; }

// A burst in a form that can be read back from a failure message.
std::string describe(const Burst& burst) {
  std::ostringstream out;
  for (const Step& st : burst) {
    switch (st.kind) {
      case Step::Bytes: {
        out << "[hex";
        int shown = 0;
        for (unsigned char c : st.bytes) {
          if (++shown > 24) {
            out << " ...(" << st.bytes.size() << " bytes)";
            break;
          }
          static const char* digits = "0123456789abcdef";
          out << ' ' << digits[c >> 4] << digits[c & 15];
        }
        out << "] ";
        break;
      }
      case Step::Keys:
        out << "[keys";
        for (const auto& k : st.keys) out << ' ' << k;
        out << "] ";
        break;
      case Step::Pause: out << "[pause " << st.ms << "] "; break;
      case Step::Resize: out << "[resize " << st.cols << "x" << st.rows << "] "; break;
    }
  }
  return out.str();
}

// Cursor and function keys as tmux-256color sends them, in both cursor-key modes.
const std::vector<std::string> KEY_SEQUENCES = {
    "\x1b[A",   "\x1b[B",   "\x1b[C",   "\x1b[D",   "\x1bOA",   "\x1bOB",   "\x1bOC",
    "\x1bOD",   "\x1b[5~",  "\x1b[6~",  "\x1b[1~",  "\x1b[4~",  "\x1b[H",   "\x1b[F",
    "\x1bOH",   "\x1bOF",   "\x1b[2~",  "\x1b[3~",  "\x1bOP",   "\x1bOQ",   "\x1bOR",
    "\x1bOS",   "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~",
    "\x1b[23~", "\x1b[24~", "\x1b[Z"};
// The keys that close vellix's command bar: F1, F6, F9 (Enter and Esc are bytes).
const std::set<std::string> BAR_CLOSERS = {"\x1bOP", "\x1b[17~", "\x1b[20~"};
// Keys with modifiers (terminfo knows them only by extended names), reports and sequences
// that no key sends: numbers too long for any integer, too many parameters, bytes above
// 0x7F inside a sequence, a mouse report with mouse reporting off, a paste with control
// characters in it (a terminal always sends a paste's end marker), an end marker alone.
const std::vector<std::string> ODD_SEQUENCES = {
    "\x1b[1;5A", "\x1b[1;3B", "\x1b[1;2C", "\x1b[5;5~", "\x1b[15;2~", "\x1b[1;8P",
    "\x1b[200~p\r\x1b\x03\x1b[A\x1b[201~", "\x1b[201~", "\x1b[I", "\x1b[O", "\x1b[M !!", "\x1b[<0;10;10M",
    "\x1b[?1;2c", "\x1b[99999999999999999999999~", "\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;m",
    "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29R",
    "\x1bO\x7f", "\x1b[\xc3\xa9~", "\x1b[\x80\x81~", "\x1bO\xe2\x95\x90"};
// What the Esc key and Alt keys send, and strings a terminal answers with: each begins with
// an ESC that no '[' or 'O' follows.
const std::vector<std::string> ESC_FORMS = {"\x1b", "\x1b" "a", "\x1bx", "\x1b\x1b", "\x1b\x1b[A",
                                            "\x1b]0;title\x07", "\x1bPq\x1b\\", "\x1b" "5"};
// UTF-8 that maps onto code page 437, that does not, and that is not UTF-8 at all.
const std::vector<std::string> UTF8_PIECES = {
    "\xc3\xa9", "\xc3\xbc", "\xe2\x95\x90", "\xe2\x96\x91", "\xe2\x82\xac", "\xc3\x9f",
    "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80", "e\xcc\x81", "\xef\xbb\xbf", "\xc2\xa0",
    "\xc2\x9b", "\xe2\x98\xba", "\xe2\x88\x9f",
    // not UTF-8
    "\x80", "\xbf\xbf", "\xc3", "\xe2\x95", "\xf0\x9f\x98", "\xc0\xaf", "\xe0\x80\xaf",
    "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "\xff", "\xc3("};
// Glyphs that code page 437 shows for control codes, typed: they arrive as those codes
// (Ctrl-C, Enter, Esc).
const std::vector<std::pair<std::string, int>> CONTROL_GLYPHS = {
    {"\xe2\x99\xa5", 3}, {"\xe2\x99\xaa", 13}, {"\xe2\x86\x90", 27}};
// Window sizes: the 80x25 screen, a cell short either way, larger, and far too small.
const std::vector<std::pair<int, int>> SIZES = {{80, 25}, {79, 25}, {80, 24}, {132, 43},
                                                {100, 30}, {40, 12}, {20, 5}, {81, 26}};

// What a burst must leave out so that the program keeps waiting where it is: the key
// bytes that end it or close its present wait, whether an Esc key (an ESC without '[' or
// 'O' behind it) does so, and key sequences that do.
struct Keep {
  std::set<int> bytes;
  bool esc_key = false;
  std::set<std::string> sequences;
  // Bytes a burst never sends where it waits, and that do not end it either.
  std::set<int> left_out = {};

  bool allows(const std::string& piece) const {
    if (sequences.count(piece)) return false;
    for (const auto& [glyph, code] : CONTROL_GLYPHS)
      if (piece.find(glyph) != std::string::npos && (bytes.count(code) || (code == 27 && esc_key)))
        return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(piece[i]);
      if (bytes.count(c) || left_out.count(c)) return false;
      if (esc_key && c == 0x1b &&
          (i + 1 == piece.size() || (piece[i + 1] != '[' && piece[i + 1] != 'O')))
        return false;
    }
    return true;
  }
  // The byte values a burst may send one by one.
  std::vector<int> free_bytes() const {
    std::vector<int> out;
    for (int b = 0; b < 256; ++b)
      if (!bytes.count(b) && !left_out.count(b) && !(esc_key && b == 0x1b)) out.push_back(b);
    return out;
  }
};

// Draws the pieces of bursts from a seed.
class Mixer {
 public:
  explicit Mixer(std::uint32_t seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <typename T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))]; }

  // A piece of input that keep allows: random bytes, a key sequence, an odd or broken one,
  // UTF-8, an Esc form or a control glyph where they are allowed.
  std::string junk(const Keep& keep) {
    for (;;) {
      std::string piece;
      switch (below(7)) {
        case 0: {
          const std::vector<int> free = keep.free_bytes();
          for (int n = 1 + below(6); n > 0; --n) piece += static_cast<char>(pick(free));
          break;
        }
        case 1: piece = pick(KEY_SEQUENCES); break;
        case 2: piece = pick(ODD_SEQUENCES); break;
        case 3: {
          // a sequence broken off and something else in its place
          const std::string& whole = pick(KEY_SEQUENCES);
          piece = whole.substr(0, 1 + static_cast<std::size_t>(below(static_cast<int>(whole.size()) - 1)));
          piece += pick(UTF8_PIECES);
          break;
        }
        case 4: piece = pick(UTF8_PIECES); break;
        case 5: piece = pick(ESC_FORMS); break;
        default: piece = pick(CONTROL_GLYPHS).first; break;
      }
      if (keep.allows(piece)) return piece;
    }
  }

  // Every byte value that keep allows, in a random order.
  std::string all_free_bytes(const Keep& keep) {
    std::vector<int> free = keep.free_bytes();
    std::shuffle(free.begin(), free.end(), rng_);
    return std::string(free.begin(), free.end());
  }

  // A run of n bytes that keep allows.
  std::string long_run(const Keep& keep, int n) {
    const std::vector<int> free = keep.free_bytes();
    std::string run;
    while (static_cast<int>(run.size()) < n) run += static_cast<char>(pick(free));
    return run;
  }

  // A sequence cut short: its front, then a pause long enough that the rest is given up.
  void cut_sequence(Burst& burst) {
    const std::string& whole = pick(KEY_SEQUENCES);
    burst.push_back(bytes_step(whole.substr(0, 2 + static_cast<std::size_t>(below(static_cast<int>(whole.size()) - 2)))));
    burst.push_back(pause_step(40 + below(40)));
  }

  void resize(Burst& burst) {
    const auto& [cols, rows] = pick(SIZES);
    burst.push_back(resize_step(cols, rows));
  }

  // Every other byte value first, then, after a pause, the bytes that end the wait in a
  // random order: the program takes every byte value and then ends. The pause keeps the
  // ending bytes out of any key sequence that the bytes before them began.
  void everything_then_end(const Keep& keep, Burst& burst) {
    burst.push_back(bytes_step(all_free_bytes(keep)));
    burst.push_back(pause_step(100));
    std::vector<int> enders(keep.bytes.begin(), keep.bytes.end());
    if (keep.esc_key) enders.push_back(0x1b);
    std::shuffle(enders.begin(), enders.end(), rng_);
    burst.push_back(bytes_step(std::string(enders.begin(), enders.end())));
  }

 private:
  std::mt19937 rng_;
};

// Sends a burst, stopping early once the program is gone (the rest would go to the shell).
void send_burst(Session& s, int pid, const Burst& burst) {
  for (const Step& st : burst) {
    if (!running(pid)) return;
    switch (st.kind) {
      case Step::Bytes: {
        std::vector<std::string> args = {"send-keys", "-t", "s", "-H"};
        for (unsigned char c : st.bytes) {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02x", c);
          args.push_back(hex);
          if (args.size() >= 400) {
            s.tmux(args);
            args.resize(4);
          }
        }
        if (args.size() > 4) s.tmux(args);
        break;
      }
      case Step::Keys: {
        std::vector<std::string> args = {"send-keys", "-t", "s"};
        args.insert(args.end(), st.keys.begin(), st.keys.end());
        s.tmux(args);
        break;
      }
      case Step::Pause: std::this_thread::sleep_for(std::chrono::milliseconds(st.ms)); break;
      case Step::Resize: s.resize(st.cols, st.rows); break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The bursts of each waiting place.

// vellix on a page: every key without a meaning there beeps for 100 ms, so the junk goes
// to the command bar, where such keys are passed over; the page gets its own keys, a few
// meaningless ones, exports and imports, cut sequences and resizes.
// The bar tells keys by their last byte, so ';', '@' and 'C' typed there act as F1, F6 and
// F9 (the scan codes 0x3B, 0x40, 0x43): they would close it and send the rest to the page.
const Keep VELLIX_BAR_KEEP{{0x00, 0x03, 0x0d, 0x1c}, true, BAR_CLOSERS, {0x3b, 0x40, 0x43}};
const Keep VELLIX_PAGE_KEEP{{0x00, 0x03, 0x1c}, true, BAR_CLOSERS};
const std::vector<std::string> PAGE_KEYS = {"\x1b[A", "\x1b[B", "\x1bOA", "\x1bOB", "\x1b[5~",
                                            "\x1b[6~", "\x1b[1~", "\x1b[4~", "\x1bOH", "\x1bOF"};

Burst vellix_burst(Mixer& mix) {
  Burst burst;
  // Every byte value that leaves the bar open, one after another, in the bar.
  burst.push_back(keys_step({"F1"}));
  burst.push_back(bytes_step(mix.all_free_bytes(VELLIX_BAR_KEEP)));
  burst.push_back(keys_step({"F1"}));
  for (int i = 0; i < 40; ++i) {
    const int what = mix.below(100);
    if (what < 30) {
      std::string keys;
      for (int n = 1 + mix.below(4); n > 0; --n) keys += mix.pick(PAGE_KEYS);
      burst.push_back(bytes_step(keys));
      if (mix.below(2)) burst.push_back(keys_step({mix.pick(std::vector<std::string>{"Up", "Down", "NPage", "PPage", "Home", "End"})}));
    } else if (what < 60) {
      burst.push_back(keys_step({"F1"}));
      for (int n = 1 + mix.below(6); n > 0; --n) burst.push_back(bytes_step(mix.junk(VELLIX_BAR_KEEP)));
      if (mix.below(3) == 0) mix.cut_sequence(burst);
      burst.push_back(mix.below(2) ? keys_step({"F1"}) : bytes_step("\r"));
    } else if (what < 66) {
      burst.push_back(bytes_step(mix.junk(VELLIX_PAGE_KEEP)));  // beeps
    } else if (what < 74) {
      mix.resize(burst);
    } else if (what < 80) {
      burst.push_back(keys_step({"F1", mix.below(2) ? "F6" : "F9"}));
    } else if (what < 88) {
      mix.cut_sequence(burst);
    } else if (what < 94) {
      // a long run: hundreds of page keys at once, or a long stretch of junk in the bar
      if (mix.below(2)) {
        std::string run;
        for (int n = 200 + mix.below(300); n > 0; --n) run += mix.pick(PAGE_KEYS);
        burst.push_back(bytes_step(run));
      } else {
        burst.push_back(keys_step({"F1"}));
        burst.push_back(bytes_step(mix.long_run(VELLIX_BAR_KEEP, 500 + mix.below(1500))));
        burst.push_back(keys_step({"F1"}));
      }
    } else {
      burst.push_back(pause_step(30 + mix.below(50)));
    }
  }
  return burst;
}

// zxxfer's line input: only Ctrl-C and Ctrl-\ end it; Enter asks again for a name that
// is not there, Esc clears the line.
const Keep ZXXFER_PROMPT_KEEP{{0x03, 0x1c}, false, {}};
// zxxfer's waits for Enter (the version box, the end of an upgrade, the fatal box).
const Keep ZXXFER_ENTER_KEEP{{0x0d, 0x1c}, false, {"\x1bOM"}};

Burst zxxfer_burst(Mixer& mix, const Keep& keep) {
  Burst burst;
  burst.push_back(bytes_step(mix.all_free_bytes(keep)));
  for (int i = 0; i < 40; ++i) {
    const int what = mix.below(100);
    if (what < 60) {
      burst.push_back(bytes_step(mix.junk(keep)));
    } else if (what < 68) {
      mix.resize(burst);
    } else if (what < 78) {
      mix.cut_sequence(burst);
    } else if (what < 84) {
      burst.push_back(bytes_step(mix.long_run(keep, 300 + mix.below(1500))));
    } else if (what < 92) {
      std::string text;
      for (int n = 1 + mix.below(20); n > 0; --n) text += static_cast<char>('a' + mix.below(26));
      burst.push_back(bytes_step(text + (keep.bytes.count(0x0d) ? "" : "\r")));
    } else {
      burst.push_back(pause_step(30 + mix.below(50)));
    }
  }
  return burst;
}

// ---------------------------------------------------------------------------------------
// The cases: where the program waits when the bursts come, and the seeds.

enum class Place { VellixPage, ZxxferPrompt, ZxxferCompleted, ZxxferFatal };
enum class Ending { Clean, ByTheBurst };

struct Case {
  const char* name;
  Place place;
  std::uint32_t seed;
  Ending ending;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " seed " << c.seed; }

const Case CASES[] = {
    {"VellixClean", Place::VellixPage, 1988, Ending::Clean},
    {"VellixEndedByTheBurst", Place::VellixPage, 4242, Ending::ByTheBurst},
    {"VellixEndedByTheBurstAgain", Place::VellixPage, 77, Ending::ByTheBurst},
    {"ZxxferPromptClean", Place::ZxxferPrompt, 2208, Ending::Clean},
    {"ZxxferPromptEndedByTheBurst", Place::ZxxferPrompt, 31337, Ending::ByTheBurst},
    {"ZxxferCompletedEndedByTheBurst", Place::ZxxferCompleted, 5150, Ending::ByTheBurst},
    {"ZxxferFatalBoxClean", Place::ZxxferFatal, 90210, Ending::Clean},
};

// The document that vellix.TXT holds before a run, and what its import stores: the 30
// lines, the last page filled with empty lines up to line 46.
vellix_screens::Document prepared_document() {
  vellix_screens::Document doc;
  doc.lines.push_back("Robust title");
  for (int i = 1; i < 30; ++i) doc.lines.push_back("Robust line " + std::to_string(i));
  doc.lines.resize(277);
  doc.maxent = 46;
  return doc;
}
std::string prepared_text() {
  const vellix_screens::Document doc = prepared_document();
  std::string text;
  for (int i = 0; i < 30; ++i) text += doc.lines[static_cast<std::size_t>(i)] + "\r\n";
  return text;
}

// The first pageof the prepared document's import.
const vellix_screens::Expected robust_page = vellix_screens::screen({
    {R"(
Robust title
)", "\nS79 .\n"},
    {R"(
Robust line 1
Robust line 2
Robust line 3
Robust line 4
Robust line 5
Robust line 6
Robust line 7
Robust line 8
Robust line 9
Robust line 10
Robust line 11
Robust line 12
Robust line 13
Robust line 14
Robust line 15
Robust line 16
Robust line 17
Robust line 18
Robust line 19
Robust line 20
Robust line 21
Robust line 22
Robust line 23
)",
      R"(
b13 .
b13 .
b13 .
b13 .
b13 .
b13 .
b13 .
b13 .
b13 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
b14 .
)"},
    vellix_screens::top_of_file_row});

bool same_document(const vellix_screens::Document& a, const vellix_screens::Document& b) {
  if (a.maxent != b.maxent || a.lines.size() != 277 || b.lines.size() != 277) return false;
  for (int i = 0; i <= a.maxent; ++i)
    if (a.lines[static_cast<std::size_t>(i)] != b.lines[static_cast<std::size_t>(i)]) return false;
  return true;
}

// vellix's program file after a run: no private copy, the bytes outside the record as
// they were, the shipped or the imported document in it, and a start that shows it.
void expect_whole_program_file(const std::string& dir, const std::string& original) {
  const std::string program = dir + "/vellix";
  EXPECT_TRUE(private_copies(dir).empty()) << private_copies(dir).front();
  const std::string after = read_all(program);
  ASSERT_EQ(after.size(), original.size());
  const std::size_t record = original.find(vellix_screens::record_tag());
  ASSERT_NE(record, std::string::npos);
  EXPECT_EQ(after.substr(0, record), original.substr(0, record));
  EXPECT_EQ(after.substr(record + 22225), original.substr(record + 22225));
  const vellix_screens::Document stored = vellix_screens::read_document(program);
  const vellix_screens::Document shipped = [&] {
    TempDir tmp("robust-orig");
    write_all(tmp.path() + "/v", original);
    return vellix_screens::read_document(tmp.path() + "/v");
  }();
  const bool stored_is_shipped = same_document(stored, shipped);
  EXPECT_TRUE(stored_is_shipped || same_document(stored, prepared_document()))
      << "stored title: " << (stored.lines.empty() ? "(none)" : stored.lines[0]);

  using namespace vellix_screens;
  const Expected shown = stored_is_shipped
                             ? screen({shipped_title, shipped_lines_from_1, top_of_file_row})
                             : robust_page;
  Session again({.command = "./vellix", .workdir = dir});
  EXPECT_TRUE(again.wait_until([&](const Screen& s) { return matches(s, shown, colour_legend); }))
      << again.capture().text();
  again.send_keys({"Escape"});
  EXPECT_EQ(again.wait_exit(), 0);
}

class RandomInput : public ::testing::TestWithParam<Case> {};

TEST_P(RandomInput, NoCrashNoHangTerminalGivenBack) {
  const Case& c = GetParam();
  SCOPED_TRACE(testing::Message() << c.name << ", seed " << c.seed);
  Probe probe;
  Mixer mix(c.seed);

  // The program's directory and how it gets to the place where the bursts come.
  TempDir vellix_dir("robust-vellix");
  std::optional<zxxfer_e2e::Workspace> workspace;
  std::string original_program;
  std::string workdir, program;
  Keep keep, final_keep;
  std::set<int> exit_codes;
  const menu_fixture::Bytes old_menu = menu_fixture::make_file(
      40000, {{30000, menu_fixture::make_block({})}});
  const menu_fixture::Bytes distribution = menu_fixture::make_distribution(50000, 20000);
  if (c.place == Place::VellixPage) {
    program = tmux_harness::copy_binary(program_paths::vellix(), vellix_dir.path(), "vellix");
    original_program = read_all(program);
    write_all(vellix_dir.path() + "/vellix.TXT", prepared_text());
    workdir = vellix_dir.path();
    program = "./vellix";
    keep = VELLIX_PAGE_KEEP;
    final_keep = VELLIX_BAR_KEEP;
    exit_codes = {0, 255};
  } else {
    workspace.emplace();
    workdir = workspace->dir.path();
    program = workspace->binary;
    if (c.place != Place::ZxxferPrompt) {
      menu_fixture::write_file(workspace->file("MENU.EXE"), old_menu);
      menu_fixture::write_file(workspace->file("ZX.EXE"), distribution);
      if (c.place == Place::ZxxferFatal) menu_fixture::write_file(workspace->file("MENU.BAK"), old_menu);
    }
    keep = final_keep = c.place == Place::ZxxferPrompt ? ZXXFER_PROMPT_KEEP : ZXXFER_ENTER_KEEP;
    exit_codes = c.place == Place::ZxxferPrompt ? std::set<int>{255}
                 : c.place == Place::ZxxferCompleted ? std::set<int>{0, 255}
                                                     : std::set<int>{7, 255};
  }

  tmux_harness::SessionOptions options{.command = probe.command(program), .workdir = workdir,
                                       .env = probe.env()};
  Session s(options);
  const std::string tty_line = s.tmux({"display", "-p", "-t", "s", "#{pane_tty}"});
  const std::string pane_tty = tty_line.substr(0, tty_line.find('\n'));
  switch (c.place) {
    case Place::VellixPage:
      ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
      break;
    case Place::ZxxferPrompt: {
      ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
      // The version box first takes a burst of its own, which leaves it waiting.
      const int pid = s.program_pid();
      const Burst at_box = zxxfer_burst(mix, ZXXFER_ENTER_KEEP);
      SCOPED_TRACE("version box burst: " + describe(at_box));
      send_burst(s, pid, at_box);
      ASSERT_TRUE(settle(pid, pane_tty)) << "still busy";
      ASSERT_TRUE(running(pid)) << "ended in the version box";
      s.resize(80, 25);
      ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
      s.send_keys({"Enter"});
      ASSERT_TRUE(s.wait_for_text("Enter Menu Name:")) << s.capture().text();
      break;
    }
    case Place::ZxxferCompleted:
    case Place::ZxxferFatal:
      ASSERT_TRUE(zxxfer_e2e::reach_prompt(s)) << s.capture().text();
      zxxfer_e2e::type_line(s, "menu");
      ASSERT_TRUE(s.wait_for_text(c.place == Place::ZxxferCompleted
                                      ? "* Completed, Press ENTER to continue."
                                      : "Error Renaming Menu: MENU"))
          << s.capture().text();
      break;
  }
  const int pid = s.program_pid();
  ASSERT_GT(pid, 0);

  // The burst that leaves the program waiting where it is.
  const Burst burst = c.place == Place::VellixPage ? vellix_burst(mix) : zxxfer_burst(mix, keep);
  SCOPED_TRACE("burst: " + describe(burst));
  send_burst(s, pid, burst);
  ASSERT_TRUE(settle(pid, pane_tty)) << "still busy after the burst\n" << s.capture().text();
  if (running(pid)) {
    // Waiting for a key costs next to nothing; a busy loop would take most of the second.
    const long long before_ms = cpu_ms(pid);
    const Screen before = s.capture();
    std::this_thread::sleep_for(1s);
    const long long used_ms = cpu_ms(pid) - before_ms;
    EXPECT_LT(used_ms, 300) << "CPU time over one idle second";
    if (running(pid)) {
      EXPECT_EQ(s.capture().text(), before.text()) << "the screen kept changing";
    }
    // Back at 80x25 the screen is whole again, not the notice of a small terminal.
    s.resize(80, 25);
    EXPECT_TRUE(s.wait_until([](const Screen& scr) {
      return !scr.contains("Please make the terminal");
    })) << s.capture().text();
  }

  // The end: keys that end the program where it waits, or a burst of every byte value
  // whose last bytes end it.
  if (running(pid)) {
    if (c.ending == Ending::ByTheBurst) {
      Burst last;
      if (c.place == Place::VellixPage) last.push_back(keys_step({"F1"}));
      mix.everything_then_end(final_keep, last);
      SCOPED_TRACE("last burst: " + describe(last));
      send_burst(s, pid, last);
    } else {
      for (int attempt = 0; attempt < 3 && running(pid); ++attempt) {
        if (c.place == Place::VellixPage) s.send_keys({"Escape"});
        else if (c.place == Place::ZxxferPrompt) s.send_keys({"C-c"});
        else s.send_keys({"Enter"});
        ends_within(pid, 3s);
      }
    }
  }
  ASSERT_TRUE(ends_within(pid, 20s)) << "did not end\n" << s.capture().text();
  const std::optional<int> rc = probe.exit_code();
  ASSERT_TRUE(rc.has_value()) << s.capture().text();
  EXPECT_TRUE(exit_codes.count(*rc)) << "exit code " << *rc << "\n" << s.capture().text();
  EXPECT_EQ(probe.sanitizer_reports(), "");

  // The terminal as it was before the program: its modes, the normal screen, the cursor.
  EXPECT_EQ(probe.modes("tty.after"), probe.modes("tty.before"));
  EXPECT_EQ(terminal_flags(s), given_back_flags(s.capture().rows()));

  switch (c.place) {
    case Place::VellixPage:
      expect_whole_program_file(vellix_dir.path(), original_program);
      break;
    case Place::ZxxferPrompt:
      EXPECT_EQ(workspace->listing(), std::vector<std::string>{});
      break;
    case Place::ZxxferCompleted:
      EXPECT_EQ(menu_fixture::read_file(workspace->file("MENU.BAK")), old_menu);
      EXPECT_EQ(menu_fixture::read_file(workspace->file("MENU.EXE")),
                menu_fixture::expected_fresh_copy(distribution, 20000, old_menu, 30000));
      break;
    case Place::ZxxferFatal:
      EXPECT_EQ(workspace->listing(), (std::vector<std::string>{"MENU.BAK", "MENU.EXE", "ZX.EXE"}));
      EXPECT_EQ(menu_fixture::read_file(workspace->file("MENU.EXE")), old_menu);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInput, ::testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name) + "_" +
                                  std::to_string(param.param.seed);
                         });


// ---------------------------------------------------------------------------------------
// The terminal closed under a running program.

enum class HangUp { CloseTerminal, SignalTheProgram };

struct HangUpCase {
  const char* name;
  Place place;
  bool imported;  // vellix: a document imported before the hang-up, never stored by it
  HangUp how;
};
void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

const HangUpCase HANGUPS[] = {
    {"VellixOnAPage", Place::VellixPage, false, HangUp::CloseTerminal},
    {"VellixAfterAnImport", Place::VellixPage, true, HangUp::CloseTerminal},
    {"VellixInTheCommandBar", Place::VellixPage, false, HangUp::SignalTheProgram},
    {"ZxxferInTheVersionBox", Place::ZxxferPrompt, false, HangUp::CloseTerminal},
    {"ZxxferAtThePrompt", Place::ZxxferPrompt, false, HangUp::SignalTheProgram},
    {"ZxxferAfterTheUpgrade", Place::ZxxferCompleted, false, HangUp::CloseTerminal},
};

// What closing the terminal does: tmux closes the pane's terminal, and the kernel sends
// SIGHUP to the processes on it; or SIGHUP alone to the program, the terminal staying (the
// pane's first shell must live on, or tmux counts the pane as dead).
void hang_up(Session& s, int pid, HangUp how) {
  if (how == HangUp::CloseTerminal) {
    s.tmux({"kill-server"});
  } else {
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
  }
}

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpTest, EndsPromptlyAndLeavesTheFilesWhole) {
  const HangUpCase& c = GetParam();
  Probe probe;
  TempDir vellix_dir("robust-hangup");
  std::optional<zxxfer_e2e::Workspace> workspace;
  std::string command, workdir, original;
  const menu_fixture::Bytes old_menu = menu_fixture::make_file(
      40000, {{30000, menu_fixture::make_block({})}});
  const menu_fixture::Bytes distribution = menu_fixture::make_distribution(50000, 20000);
  if (c.place == Place::VellixPage) {
    original =
        read_all(tmux_harness::copy_binary(program_paths::vellix(), vellix_dir.path(), "vellix"));
    write_all(vellix_dir.path() + "/vellix.TXT", prepared_text());
    workdir = vellix_dir.path();
    command = "./vellix";
  } else {
    workspace.emplace();
    workdir = workspace->dir.path();
    command = workspace->binary;
    if (c.place == Place::ZxxferCompleted) {
      menu_fixture::write_file(workspace->file("MENU.EXE"), old_menu);
      menu_fixture::write_file(workspace->file("ZX.EXE"), distribution);
    }
  }
  Session s({.command = c.how == HangUp::CloseTerminal ? probe.hangup_command(command)
                                                       : probe.command(command, true),
             .workdir = workdir, .env = probe.env()});

  // To the place where the terminal goes.
  if (c.place == Place::VellixPage) {
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.send_keys({"NPage"});
    ASSERT_TRUE(s.wait_for_text("Mid Of File")) << s.capture().text();
    if (c.imported) {
      s.send_keys({"F1"});
      ASSERT_TRUE(s.wait_for_text("F9:Load Text")) << s.capture().text();
      s.send_keys({"F9"});
      ASSERT_TRUE(s.wait_for_text("Robust line 1")) << s.capture().text();
    }
    if (c.how == HangUp::SignalTheProgram) {
      s.send_keys({"F1"});
      ASSERT_TRUE(s.wait_for_text("F9:Load Text")) << s.capture().text();
    }
  } else if (c.name == std::string("ZxxferInTheVersionBox")) {
    ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
  } else {
    ASSERT_TRUE(zxxfer_e2e::reach_prompt(s)) << s.capture().text();
    if (c.place == Place::ZxxferCompleted) {
      zxxfer_e2e::type_line(s, "menu");
      ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
    } else {
      s.send_text("half a na");
      ASSERT_TRUE(s.wait_for_text("half a na")) << s.capture().text();
    }
  }
  const int pid = s.program_pid();
  ASSERT_GT(pid, 0);
  hang_up(s, pid, c.how);

  // It ends at once, as after Ctrl-Break, without drawing on a terminal that is gone.
  EXPECT_TRUE(ends_within(pid, 5s)) << "still running after the hang-up";
  EXPECT_EQ(probe.exit_code(), 255);
  EXPECT_EQ(probe.sanitizer_reports(), "");
  if (c.how == HangUp::SignalTheProgram) {
    // The terminal stayed: it is given back as it was.
    ASSERT_TRUE(probe.exit_code().has_value());
    EXPECT_EQ(probe.modes("tty.after"), probe.modes("tty.before"));
    EXPECT_EQ(terminal_flags(s), given_back_flags(25));
  }
  EXPECT_TRUE(private_copies(workdir).empty());
  if (c.place == Place::VellixPage) {
    // A hang-up is no Esc: an imported document is not stored, the file is as shipped.
    EXPECT_TRUE(read_all(vellix_dir.path() + "/vellix") == original);
    expect_whole_program_file(vellix_dir.path(), original);
  } else if (c.place == Place::ZxxferCompleted) {
    EXPECT_EQ(menu_fixture::read_file(workspace->file("MENU.EXE")),
              menu_fixture::expected_fresh_copy(distribution, 20000, old_menu, 30000));
  } else {
    EXPECT_EQ(workspace->listing(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Places, HangUpTest, ::testing::ValuesIn(HANGUPS),
                         [](const testing::TestParamInfo<HangUpCase>& param) {
                           return std::string(param.param.name);
                         });

// The terminal closed while vellix writes an imported document into its program file at
// Esc: at the moment its private copy appears, and at a few delays after Esc around the
// update. The program ends, no copy stays, and the file holds the old or the new document.
TEST(HangUpDuringTheUpdate, LeavesTheOldOrTheNewProgramFile) {
  TempDir dir("robust-update");
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  const std::string original = read_all(program);
  int copies_seen = 0;
  for (int delay_ms : {-1, -1, -1, 0, 5, 15, 30}) {
    SCOPED_TRACE(testing::Message() << "hang-up " << (delay_ms < 0 ? "when the copy appears" : "after ms ")
                                    << (delay_ms < 0 ? "" : std::to_string(delay_ms)));
    write_all(program, original);
    write_all(dir.path() + "/vellix.TXT", prepared_text());
    Probe probe;
    Session s({.command = probe.hangup_command("./vellix"), .workdir = dir.path(),
               .env = probe.env()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.send_keys({"F1"});
    ASSERT_TRUE(s.wait_for_text("F9:Load Text")) << s.capture().text();
    s.send_keys({"F9"});
    ASSERT_TRUE(s.wait_for_text("Robust line 1")) << s.capture().text();
    const int pid = s.program_pid();
    const int group = s.pane_pid();
    ASSERT_GT(pid, 0);
    s.send_keys({"Escape"});
    if (delay_ms < 0) {
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (private_copies(dir.path()).empty() && running(pid) &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (!private_copies(dir.path()).empty()) ++copies_seen;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    }
    // The hang-up signal at once, then the terminal itself goes.
    ::kill(-group, SIGHUP);
    s.tmux({"kill-server"});
    EXPECT_TRUE(ends_within(pid, 5s)) << "still running after the hang-up";
    const std::optional<int> rc = probe.exit_code();
    EXPECT_TRUE(rc == 0 || rc == 255) << (rc ? *rc : -1);
    EXPECT_EQ(probe.sanitizer_reports(), "");
    expect_whole_program_file(dir.path(), original);
  }
  std::cout << "the private copy was seen in " << copies_seen << " of 3 tries\n";
}

}  // namespace
