// vellix.exe and zxxfer.exe of the Windows build under wine, in a tmux pane: the console
// host's screen (the pages, 80x24 with the title, the notice), its keys and its ends, read
// back as the Linux build's end-to-end tests read theirs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "support/tmux_harness.h"
#include "support/wine_run.h"

namespace {

using namespace vellix_screens;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

using wine_run::WINDOWS_VELLIX;
using wine_run::WINDOWS_ZXXFER;
using wine_run::WINE_WAIT;

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wine_run::programs_built())
      GTEST_SKIP() << "no Windows build in " << WINDOWS_BUILD_DIR << ": make windows";
    ASSERT_TRUE(wine_run::ensure_prefix()) << "no wine prefix at " << wine_run::prefix();
    vellix_ = tmux_harness::copy_binary(WINDOWS_VELLIX, dir_.path(), "vellix.exe");
    zxxfer_ = tmux_harness::copy_binary(WINDOWS_ZXXFER, dir_.path(), "zxxfer.exe");
  }

  void start(const std::string& program, int cols = 80, int rows = 25,
             std::vector<std::pair<std::string, std::string>> env = {}) {
    session_ = std::make_unique<Session>(
        tmux_harness::SessionOptions{.command = wine_run::command(program),
                                     .workdir = dir_.path(),
                                     .env = std::move(env),
                                     .cols = cols,
                                     .rows = rows,
                                     .shell_survives_interrupt = true});
    ASSERT_TRUE(wine_run::wait_for_console(*session_)) << session_->capture().text();
  }

  void expect_screen(const Expected& e, const Legend& legend = colour_legend) {
    if (session_->wait_until([&](const Screen& s) { return matches(s, e, legend); }, WINE_WAIT))
      return;
    Seen seen = see(session_->capture(), e, legend);
    EXPECT_EQ(seen.text, expected_text(e));
    EXPECT_EQ(seen.letters, expected_letters(e));
  }

  std::string pane_title() const {
    std::string title = session_->tmux({"display", "-p", "-t", "s", "#{pane_title}"});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
  }

  TempDir dir_{"wine-e2e"};
  std::string vellix_, zxxfer_;
  std::unique_ptr<Session> session_;
};

// The first page, a line down (one row move and the new line), a page down and Home, each
// screen glyph for glyph and in the PC's colours; Esc ends with 0.
TEST_F(WineConsole, VellixPagesAsOnLinux) {
  start("./vellix.exe");
  expect_screen(page(shipped_lines_from_1, top_of_file_row));
  // The cursor stands hidden on the block in column 80 of row 25 (wine's console leaves a
  // hidden cursor's place on the terminal where it was).
  EXPECT_TRUE(wine_run::wait_for_format(*session_, "#{cursor_flag}", "0"));
  session_->send_keys({"Down"});
  expect_screen(page(shipped_lines_from_2, top_of_file_row));
  session_->send_keys({"NPage"});
  expect_screen(page(shipped_lines_from_25, mid_of_file_row));
  session_->send_hex({0x1b, 0x5b, 0x48});  // Home as wine knows it (not tmux's ESC [ 1 ~)
  expect_screen(page(shipped_lines_from_1, top_of_file_row));
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 0);
}

// NO_COLOR makes the BIOS report the monochrome mode, as on Linux: the viewer's
// monochrome attributes (reverse-video bars).
TEST_F(WineConsole, NoColorGivesTheMonochromeScreen) {
  start("./vellix.exe", 80, 25, {{"NO_COLOR", "1"}});
  expect_screen(screen({shipped_title_mono, shipped_lines_from_1, top_of_file_row_mono}),
                mono_legend);
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 0);
}

// At 80x24 the console shows rows 2 to 25 and row 1's text is the title. (wine's console
// keeps the size it started with, so a resize cannot be shown here.)
TEST_F(WineConsole, EightyByTwentyFourShowsTheTitleRowAsTheTitle) {
  start("./vellix.exe", 80, 24);
  expect_screen(without_title_row(page(shipped_lines_from_1, top_of_file_row)));
  EXPECT_EQ(pane_title(), "Zentorix Menu System - Distribution Notes");
  session_->send_keys({"NPage"});
  expect_screen(without_title_row(page(shipped_lines_from_24, mid_of_file_row)));
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 0);
}

// Larger than 80x25: the screen stands at the top left, the rest of the console blank.
TEST_F(WineConsole, LargerStandsAtTheTopLeft) {
  start("./vellix.exe", 100, 30);
  const Expected e = page(shipped_lines_from_1, top_of_file_row);
  std::string wanted;
  for (const std::string& row : e.rows) wanted += row + std::string(20, ' ') + "\n";
  for (int row = 26; row <= 30; ++row) wanted += std::string(100, ' ') + "\n";
  EXPECT_TRUE(session_->wait_until([&](const Screen& s) { return s.text() == wanted; }, WINE_WAIT))
      << session_->capture().text();
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 0);
}

// Smaller than 80x24: the notice instead of a garbled screen.
TEST_F(WineConsole, SmallerShowsTheNotice) {
  start("./vellix.exe", 70, 20);
  EXPECT_TRUE(
      session_->wait_for_text("Please make the console at least 80x24", WINE_WAIT))
      << session_->capture().text();
}

// Ctrl-C ends the viewer at once with 0, and counts as a break in zxxfer's line input.
TEST_F(WineConsole, CtrlCEndsTheViewerAndBreaksTheLineInput) {
  start("./vellix.exe");
  expect_screen(page(shipped_lines_from_1, top_of_file_row));
  session_->send_keys({"C-c"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 0);

  start("./zxxfer.exe");
  ASSERT_TRUE(session_->wait_for_text("Press Enter to continue.", WINE_WAIT))
      << session_->capture().text();
  session_->send_keys({"Enter"});
  session_->send_text("mymenu");
  session_->send_keys({"C-c"});
  EXPECT_EQ(session_->wait_exit(WINE_WAIT), 255);
}

}  // namespace
