// The 80x25 screen on a terminal larger than it, read back as a terminal attached to the
// pane shows it: a second tmux session whose pane runs a client of the first. Outside the
// screen every cell keeps the terminal's own background on every theme, rows scrolled in
// included; the cursor block in the bottom right cell shows in the theme's black. zxxfer's
// title at 24 rows names it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_paths.h"
#include "e2e/zxxfer_e2e.h"
#include "support/tmux_harness.h"

namespace {

using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

// The cells outside the 80x25 screen whose background is not the theme's, or that hold a
// glyph, as "col,row" (empty when there are none).
std::string outside_not_theme(const Screen& scr, int theme_bg) {
  std::string where;
  for (int row = 1; row <= scr.rows(); ++row)
    for (int col = 1; col <= scr.cols(); ++col) {
      if (row <= 25 && col <= 80) continue;
      const tmux_harness::Cell& cell = scr.cell(col, row);
      if (cell.style.bg != theme_bg || cell.glyph != " ")
        where += " " + std::to_string(col) + "," + std::to_string(row);
    }
  return where;
}

// The cells of the screen that show the theme's background, as "col,row".
std::string inside_theme(const Screen& scr, int theme_bg) {
  std::string where;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (scr.cell(col, row).style.bg == theme_bg)
        where += " " + std::to_string(col) + "," + std::to_string(row);
  return where;
}

// tmux answers the background query with the window style's colour, and draws the cells
// in the default background in that colour, so that the client's pane tells them from the
// PC's black (0). Light: the PC's own colours fill the screen, the theme shows only
// outside. Dark: the PC's black is the theme's background (17, a dark blue), never an
// explicit black. As tmux-256color (no bce said, erases painted all the same: at 80x25
// the light theme's blanks are erased in black) and as xterm-256color (bce).
TEST(TerminalOutsideBox, TheTerminalsOwnBackgroundOutsideTheScreenOnEveryTheme) {
  struct Size {
    int cols, rows;
  };
  struct Theme {
    const char* what;
    const char* style;
    int bg;
    bool light;
  };
  const Theme themes[] = {{"light", "bg=brightwhite", 15, true}, {"dark", "bg=colour17", 17, false}};
  for (const Size size : {Size{120, 40}, Size{80, 25}}) {
    for (const char* term : {"tmux-256color", "xterm-256color"}) {
      for (const Theme& theme : themes) {
        const std::string what = std::string(theme.what) + ", " + term + ", " +
                                 std::to_string(size.cols) + "x" + std::to_string(size.rows);
        TempDir dir{"outside"};
        tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
        Session inner({.command = "./vellix",
                       .workdir = dir.path(),
                       .env = {{"TERM", term}},
                       .cols = size.cols,
                       .rows = size.rows,
                       .window_style = theme.style});
        ASSERT_TRUE(inner.wait_for_text("Top Of File")) << what;
        Session outer({.command = inner.attach_command(), .cols = size.cols, .rows = size.rows});
        auto settled = [&](const char* step) {
          const Screen mine = inner.capture();
          EXPECT_TRUE(outer.wait_until([&](const Screen& scr) {
            return scr.text() == mine.text() && outside_not_theme(scr, theme.bg).empty();
          })) << what << ", " << step << ":" << outside_not_theme(outer.capture(), theme.bg);
          const Screen scr = outer.capture();
          // The cursor block: a blank in the theme's black.
          EXPECT_EQ(scr.cell(80, 25).glyph, " ") << what << ", " << step;
          EXPECT_EQ(scr.cell(80, 25).style.bg, theme.light ? 0 : theme.bg) << what << ", " << step;
          if (theme.light)
            EXPECT_EQ(inside_theme(scr, theme.bg), "") << what << ", " << step;
          else
            EXPECT_EQ(inside_theme(scr, 0), "") << what << ", " << step << ": explicit black";
        };
        settled("the first page");
        for (int i = 1; i <= 3; ++i) {
          const Screen before = inner.capture();
          inner.send_keys({"Down"});
          ASSERT_TRUE(inner.wait_until([&](const Screen& scr) { return scr.text() != before.text(); }))
              << what;
          settled(("Down " + std::to_string(i)).c_str());
        }
        inner.send_keys({"NPage"});
        ASSERT_TRUE(inner.wait_for_text("Mid Of File")) << what;
        settled("PgDn");
        inner.send_keys({"Escape"});
        EXPECT_EQ(inner.wait_exit(), 0) << what;
      }
    }
  }
}

// At 24 rows screen row 1 goes into the title: the viewer's document title there, and
// zxxfer's name and version instead of its frame line.
TEST(TerminalOutsideBox, ZxxferNamesItselfInTheTitleAtTwentyFourRows) {
  zxxfer_e2e::Workspace w;
  Session s({.command = w.binary, .workdir = w.dir.path(), .rows = 24});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
  EXPECT_TRUE(s.wait_until([&](const Screen&) {
    return s.tmux({"display", "-p", "-t", "s", "#{pane_title}"}) == "zxxfer 2.20\n";
  })) << s.tmux({"display", "-p", "-t", "s", "#{pane_title}"});
  s.send_keys({"C-\\"});
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
