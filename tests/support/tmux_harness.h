// A real terminal for end-to-end tests: a private tmux server runs one program in an
// 80x25 pane; the test sends keys, reads the screen back as cells (glyph and colours) and
// reads the program's exit code.
//
// Typical use:
//
//   tmux_harness::TempDir dir;                                  // removed at the end
//   std::string prog = tmux_harness::copy_binary(program_paths::vellix(), dir.path());
//   tmux_harness::Session s({.command = prog, .workdir = dir.path(),
//                            .env = {{"NO_COLOR", "1"}}});
//   ASSERT_TRUE(s.wait_for_text("Top Of File"));               // polls, no fixed sleep
//   s.send_keys({"NPage"});                                     // tmux key names
//   s.send_text("abc");                                          // literal text
//   s.send_hex({0x1b, 0x5b, 0x41});                              // raw bytes
//   tmux_harness::Screen scr = s.capture();
//   EXPECT_EQ(scr.row_text(25), "...80 glyphs...");
//   EXPECT_EQ(scr.row_attrs(25, {{0x1B, 'S'}, {0x70, 'c'}}), "SSSS...Sc");
//   EXPECT_EQ(s.wait_exit(), 0);
//
// Rows and columns are counted from 1 as on the PC screen. Every wait polls the pane until
// its deadline, so a slow machine only makes a test slower. The server is killed when the
// Session is destroyed. The command runs under `sh -c`, so it may be a short shell line
// ("echo before; ./prog"); its exit status is written to a file that wait_exit() reads.
//
// Attributes: the terminal presenter draws attribute 7, and the blanks on a black
// background that end a row, in the terminal's default colours (so such blanks read as
// 0x07 whatever their attribute byte); pc_attribute() maps a cell's colours back
// to the PC attribute byte that shows so (default colours read as 0x07, bold on a dark
// foreground as its bright form).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tmux_harness {

// How a cell is drawn: colours as terminal colour numbers (-1 is the terminal's default).
struct Style {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool operator==(const Style&) const = default;
};

struct Cell {
  std::string glyph = " ";  // one UTF-8 character
  Style style;
};

// The PC attribute byte that shows as this style (ANSI colour order mapped back to PC
// order), or nothing when no PC attribute shows so (256-colour values, reverse, ...).
std::optional<int> pc_attribute(const Style& style);

// One capture of the pane: rows() rows of cols() cells.
class Screen {
 public:
  Screen() = default;
  Screen(std::vector<std::vector<Cell>> rows) : rows_(std::move(rows)) {}

  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return rows_.empty() ? 0 : static_cast<int>(rows_[0].size()); }
  const Cell& cell(int col, int row) const { return rows_.at(row - 1).at(col - 1); }

  // The glyphs of a row (UTF-8, trailing blanks kept), and of the whole screen with "\n"
  // after each row.
  std::string row_text(int row) const;
  std::string text() const;
  // True when some row contains the text.
  bool contains(const std::string& needle) const;

  // One letter per cell naming its PC attribute through the legend; '?' for an attribute
  // the legend lacks, '!' for a style no PC attribute shows as.
  std::string row_attrs(int row, const std::map<int, char>& legend) const;
  std::string attrs(const std::map<int, char>& legend) const;  // all rows, "\n" after each
  // The PC attribute of every cell of a row as two hex digits each ("--" where none).
  std::string row_attrs_hex(int row) const;

 private:
  std::vector<std::vector<Cell>> rows_;
};

// Parses `tmux capture-pane -p -e -N` output into cells (SGR state carries across lines).
Screen parse_capture(const std::string& captured, int cols);

// A fresh directory under $TMPDIR (or /tmp), removed with its contents on destruction.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Copies a binary into dir (as name, or under its own file name) with mode 0755 and
// returns the copy's path.
std::string copy_binary(const std::string& binary, const std::string& dir,
                        const std::string& name = "");

struct SessionOptions {
  std::string command;                                     // run by sh -c
  std::string workdir;                                     // empty: the test's directory
  std::vector<std::pair<std::string, std::string>> env;    // set for the command
  int cols = 80;
  int rows = 25;
  // tmux's window-style: its background is what tmux answers to the background colour
  // query (OSC 11); empty, tmux does not answer it at all. Dark by default, as most
  // terminals are.
  std::string window_style = "bg=black";
  // The shell around the command survives a SIGINT from the terminal and waits on for the
  // command's exit code (for programs that leave the terminal's interrupt on, as wine does).
  bool shell_survives_interrupt = false;
};

class Session {
 public:
  explicit Session(const SessionOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Keys by tmux name ("F1", "Up", "NPage", "Escape", "C-c", "Enter", ...).
  void send_keys(std::initializer_list<std::string> names);
  // Literal text (UTF-8), sent as typed.
  void send_text(const std::string& text);
  // Raw bytes, as a terminal would send them.
  void send_hex(std::initializer_list<int> bytes);
  // The bytes in one write, as a terminal sends a held key, a storm or an answer.
  void send_bytes(const std::string& bytes);

  // The visible pane now.
  Screen capture() const;
  // Every line the pane holds, history included, as plain text (after the program ended,
  // tmux's "Pane is dead" line has scrolled the top row into the history).
  std::vector<std::string> history_lines() const;

  // Polls the capture until pred holds; false at the deadline.
  bool wait_until(const std::function<bool(const Screen&)>& pred,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  bool wait_for_text(const std::string& needle,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

  // The command's exit code once it ended; nothing at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // The pid of the pane's shell and of the command it runs (its only child), 0 if none.
  int pane_pid() const;
  int program_pid() const;

  // Records every byte the program sends to the terminal into a file; stop_recording()
  // ends the recording and returns the bytes recorded.
  void start_recording();
  std::string stop_recording();

  void resize(int cols, int rows);

  // A shell line that attaches a tmux client to this session: run in another session's
  // pane, that pane shows what a terminal attached to this one shows, erased cells in the
  // colours the client paints them in (capture-pane leaves an erased cell's colour out).
  std::string attach_command() const;

  // Runs a tmux command against this server; returns its standard output.
  std::string tmux(const std::vector<std::string>& args) const;

 private:
  std::string server_;
  TempDir dir_;
  int reaper_fd_ = -1;  // the write end of the reaper's pipe (see start_reaper)
  std::string status_file_;
  std::string record_file_;
  int cols_;
  int rows_;
};

// Runs argv (no shell) and returns its exit status and standard output.
std::pair<int, std::string> run_capture(const std::vector<std::string>& argv);

}  // namespace tmux_harness
