// The terminal presenter on a real terminal (tmux), through the console demo: glyphs and
// colours as they appear, the video mode, keys as PC codes, the small-terminal notice,
// the cost of a one-line scroll, and the terminal given back at every kind of end.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/program_paths.h"
#include "support/cp437_glyph_rows.h"
#include "support/tmux_harness.h"

namespace {

using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::SessionOptions;
using tmux_harness::TempDir;

const std::string DEMO = program_paths::console_demo();
const std::string NOTICE = "Please make the terminal at least 80x24";

std::string pad(const std::string& utf8, int glyphs) {
  // Expected rows are written without their trailing blanks; each glyph counts one cell.
  int count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;
  return utf8 + std::string(static_cast<std::size_t>(glyphs - count), ' ');
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string show(Session& s, const char* format) {
  return s.tmux({"display", "-p", "-t", "s", format});
}

TEST(Presenter, DrawsEveryGlyphAndColourPair) {
  TempDir dir;
  Session s({.command = DEMO, .workdir = dir.path(), .env = {}});
  ASSERT_TRUE(s.wait_for_text("keys:")) << s.capture().text();
  Screen scr = s.capture();

  EXPECT_EQ(scr.row_text(1), pad("console demo, video mode 3", 80));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scr.row_text(3 + i), pad(cp437_glyphs::GLYPH_ROWS[i], 80)) << "row " << 3 + i;

  // Row 12 + bg holds fg 0-15 on bg, so its attributes read bg0 bg1 ... bgF in hex.
  for (int bg = 0; bg < 8; ++bg) {
    std::string expected;
    for (int fg = 0; fg < 16; ++fg) expected += "0123456789ABCDEF"[bg] + std::string(1, "0123456789ABCDEF"[fg]);
    EXPECT_EQ(scr.row_attrs_hex(12 + bg).substr(0, 32), expected) << "background " << bg;
    EXPECT_EQ(scr.row_text(12 + bg), pad("0123456789ABCDEF", 80));
  }
  EXPECT_EQ(scr.cell(1, 21).glyph, "B");
  EXPECT_TRUE(scr.cell(1, 21).style.blink);
  EXPECT_EQ(tmux_harness::pc_attribute(scr.cell(1, 21).style), 0x8E);
  // The cursor block in column 80 of row 25 (black on light grey) shows as a blank of its
  // black, which on this dark theme is the terminal's own background. The cursor sits on
  // it, where it cannot be seen: the terminal's is hidden (and left where the drawing ended).
  EXPECT_EQ(scr.cell(80, 25).glyph, " ");
  EXPECT_EQ(scr.cell(80, 25).style.bg, -1);
  EXPECT_EQ(show(s, "#{cursor_flag}"), "0\n");

  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Presenter, MonochromeWhenColourIsOffOrMissing) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string mode_line;
  };
  const Case cases[] = {
      {{{"NO_COLOR", "1"}}, "console demo, video mode 7"},
      {{{"NO_COLOR", ""}}, "console demo, video mode 3"},  // set but empty counts as unset
      {{{"TERM", "vt100"}}, "console demo, video mode 7"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Session s({.command = DEMO, .workdir = dir.path(), .env = c.env});
    EXPECT_TRUE(s.wait_for_text(c.mode_line)) << c.env[0].first << "=" << c.env[0].second
                                              << "\n" << s.capture().text();
    if (c.mode_line.back() == '7') {
      // No colours at all: black on light grey is drawn in reverse video, and the cursor
      // block in that attribute as a blank of its black.
      Screen scr = s.capture();
      EXPECT_TRUE(scr.cell(1, 19).style.reverse);
      EXPECT_EQ(scr.cell(80, 25).glyph, " ");
      EXPECT_FALSE(scr.cell(80, 25).style.reverse);
      for (int col = 1; col <= 16; ++col)
        EXPECT_EQ(scr.cell(col, 15).style.bg, -1) << "column " << col;
    }
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(Presenter, AsciiLookAlikesWithoutUtf8) {
  TempDir dir;
  Session s({.command = DEMO, .workdir = dir.path(), .env = {{"LC_ALL", "C"}}});
  ASSERT_TRUE(s.wait_for_text("keys:")) << s.capture().text();
  Screen scr = s.capture();
  EXPECT_EQ(scr.row_text(8), pad("aiounNao?--%%!<>###|++++++|+++++", 80));
  EXPECT_EQ(scr.row_text(9), pad("++++-++++++++=+++++++++++++#####", 80));
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Presenter, KeysArriveAsPcCodes) {
  TempDir dir;
  Session s({.command = DEMO, .workdir = dir.path(), .env = {}});
  ASSERT_TRUE(s.wait_for_text("keys:"));
  s.send_keys({"F1", "Up", "NPage", "C-c", "Left", "DC", "Tab", "Enter", "F12", "BTab"});
  s.send_text("é");
  s.send_hex({0x7F});                          // a terminal's Backspace
  s.send_hex({0x00});                          // Ctrl-@, the PC's Ctrl-2
  s.send_hex({0x1B, 0x5B, 0x39, 0x39, 0x7E});  // a sequence terminfo does not know
  s.send_text("€a");                           // no euro sign in code page 437
  s.send_hex({0xC3, 0x0D, 0xFF, 0x63});        // stray bytes cost only themselves
  const std::string expected =
      "keys: 00 3B 00 48 00 51 03 00 4B 00 53 09 0D 00 86 00 0F 82 08 00 03 61 0D 63";
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) { return scr.row_text(23) == pad(expected, 80); }))
      << s.capture().row_text(23);
  // The echo leaves the cursor on a plain cell, where it shows.
  EXPECT_EQ(show(s, "#{cursor_flag}"), "1\n");

  // Esc alone is told from the start of a sequence, and ends the demo.
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Presenter, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  TempDir dir;
  Session s({.command = DEMO, .workdir = dir.path(), .env = {}, .cols = 60, .rows = 20});
  ASSERT_TRUE(s.wait_for_text(NOTICE)) << s.capture().text();
  Screen small = s.capture();
  EXPECT_EQ(small.row_text(11), pad(std::string(10, ' ') + NOTICE, 60));
  EXPECT_FALSE(small.contains("console demo"));

  s.resize(80, 25);
  ASSERT_TRUE(s.wait_for_text("console demo, video mode 3")) << s.capture().text();
  Screen back = s.capture();
  EXPECT_FALSE(back.contains(NOTICE));
  EXPECT_EQ(back.row_text(9), pad("└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", 80));
  EXPECT_EQ(back.cell(80, 25).glyph, " ");  // the cursor block

  // Keys typed meanwhile still arrive, and a second shrink brings the notice back.
  s.resize(79, 25);
  EXPECT_TRUE(s.wait_for_text(NOTICE));
  s.resize(80, 25);
  EXPECT_TRUE(s.wait_for_text("console demo"));
  s.send_keys({"F1"});
  EXPECT_TRUE(s.wait_for_text("keys: 00 3B"));
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// The row's text without its trailing blanks.
std::string trimmed(const Screen& scr, int row) {
  std::string text = scr.row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The bytes less sends to scroll the file by one line (j), less the text of the line it
// brings in; nothing when less is not there.
std::optional<std::size_t> less_scroll_overhead(const TempDir& dir, const std::string& text,
                                                const std::string& new_line) {
  if (tmux_harness::run_capture({"sh", "-c", "command -v less"}).first != 0) return std::nullopt;
  std::ofstream(dir.path() + "/page.txt") << text;
  Session less({.command = "exec less page.txt",
                .workdir = dir.path(),
                .env = {{"LESS", ""}, {"LESSHISTFILE", "-"}, {"LESSOPEN", ""}}});
  const std::string first_row = text.substr(0, text.find('\n'));
  if (!less.wait_until([&](const Screen& scr) { return trimmed(scr, 1) == first_row; }))
    return std::nullopt;
  less.start_recording();
  less.send_keys({"j"});
  if (!less.wait_until([&](const Screen& scr) { return trimmed(scr, 24) == new_line; }))
    return std::nullopt;
  std::string bytes = less.stop_recording();
  return bytes.size() - new_line.size();
}

TEST(Presenter, OneLineScrollCostsFarLessThanARedrawAndNoMoreThanLess) {
  TempDir dir;
  Session s({.command = DEMO + " page", .workdir = dir.path(), .env = {}});
  ASSERT_TRUE(s.wait_for_text("Status of the page"));
  std::string page_text;
  for (int row = 1; row <= 24; ++row) page_text += trimmed(s.capture(), row) + "\n";

  // A key that changes nothing goes into the same recording: the key reads must add no
  // bytes (a refresh behind our back would be a repaint), or the bound below fails.
  s.start_recording();
  s.send_keys({"x"});
  s.send_keys({"Down"});
  ASSERT_TRUE(s.wait_until([](const Screen& scr) { return scr.row_text(24).rfind("Line 24:", 0) == 0; }));
  std::string scroll = s.stop_recording();
  Screen after = s.capture();
  EXPECT_EQ(after.row_text(2).rfind("Line 2:", 0), 0u);
  EXPECT_EQ(after.row_text(1).rfind(" Title of the page", 0), 0u);
  EXPECT_EQ(after.row_text(25).rfind(" Status of the page", 0), 0u);
  EXPECT_EQ(after.cell(80, 25).glyph, " ");  // the cursor block
  const std::string new_line = trimmed(after, 24);
  page_text += new_line + "\n";
  for (int n = 25; n < 30; ++n) page_text += "more " + std::to_string(n) + "\n";

  s.start_recording();
  s.send_keys({"Down"});
  ASSERT_TRUE(s.wait_until([](const Screen& scr) { return scr.row_text(24).rfind("Line 25:", 0) == 0; }));
  std::string second = s.stop_recording();

  s.start_recording();
  s.send_keys({"n"});
  ASSERT_TRUE(s.wait_until([](const Screen& scr) { return scr.row_text(24).rfind("Line 48:", 0) == 0; }));
  std::string redraw = s.stop_recording();

  std::size_t overhead = scroll.size() - new_line.size();
  std::size_t second_overhead = second.size() - trimmed(s.capture(), 23).size();
  auto less = less_scroll_overhead(dir, page_text, new_line);
  std::cout << "one-line scroll: " << scroll.size() << " bytes (" << overhead
            << " beyond its text, the next one " << second_overhead << "), full redraw: "
            << redraw.size() << " bytes, less: "
            << (less ? std::to_string(*less) : std::string("-")) << " beyond the text\n";
  EXPECT_GT(redraw.size(), 0u);
  EXPECT_LE(scroll.size() * 4, redraw.size());
  // The first scroll also sets the scroll region ("\x1b[2;24r"), once: before it nothing
  // tells which rows will move. Beyond that it costs no more than less.
  const std::size_t region_once = std::string_view("\x1b[2;24r").size();
  EXPECT_LE(overhead, less.value_or(10) + region_once);
  // With the region left set and the cursor after the last line: an index and a return.
  EXPECT_LE(second_overhead, 2u);
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// Every end gives the terminal back: the user's screen (not the alternate one), the
// cursor shown, and cooked mode with echo for the shell that follows.
TEST(Presenter, TerminalIsGivenBackAtEveryEnd) {
  struct Case {
    const char* name;
    int signal;       // sent to the demo, or 0 for the key below
    const char* key;  // tmux key name
    int exit_code;
  };
  const Case cases[] = {
      {"Esc", 0, "Escape", 0},
      {"Ctrl-\\ (break)", 0, "C-\\", 255},
      {"SIGTERM", SIGTERM, nullptr, 255},
      {"SIGSEGV", SIGSEGV, nullptr, 128 + SIGSEGV},
      // Signals whose default ends the program without a core: still given back first.
      {"SIGUSR1", SIGUSR1, nullptr, 128 + SIGUSR1},
      {"SIGALRM", SIGALRM, nullptr, 128 + SIGALRM},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string modes = dir.path() + "/modes";
    // The shell reads a line after the demo, so the pane is still alive to be asked.
    Session s({.command = "echo ORIGINAL SCREEN; " + DEMO + "; s=$?; stty -a > " + modes +
                          "; echo AFTER $s; read x; exit $s",
               .workdir = dir.path(),
               .env = {}});
    ASSERT_TRUE(s.wait_for_text("keys:")) << c.name;
    EXPECT_EQ(show(s, "#{alternate_on}"), "1\n") << c.name;
    if (c.signal != 0)
      ASSERT_EQ(kill(s.program_pid(), c.signal), 0) << c.name;
    else
      s.send_keys({c.key});
    ASSERT_TRUE(s.wait_for_text("AFTER " + std::to_string(c.exit_code))) << c.name << "\n"
                                                                         << s.capture().text();
    EXPECT_EQ(show(s, "#{alternate_on} #{cursor_flag}"), "0 1\n") << c.name;
    // The scroll region the program kept set is the whole terminal again.
    EXPECT_EQ(show(s, "#{scroll_region_upper} #{scroll_region_lower}"), "0 24\n") << c.name;
    Screen shell = s.capture();
    EXPECT_TRUE(shell.contains("ORIGINAL SCREEN")) << c.name << "\n" << shell.text();
    EXPECT_FALSE(shell.contains("keys:")) << c.name << ": the demo's screen stayed";
    std::string stty = read_text(modes);
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << c.name << "\n" << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << c.name << "\n" << stty;
    EXPECT_NE(stty.find(" icrnl"), std::string::npos) << c.name << "\n" << stty;
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), c.exit_code) << c.name;
  }
}

}  // namespace
