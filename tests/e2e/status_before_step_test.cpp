// The text that announces a file step reaches the terminal before the step runs: test
// builds of both programs hold one host file call for a few seconds (HELD_CALL), and the
// screen is read in tmux while it is held.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/zxxfer_e2e.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace {

using namespace std::chrono_literals;
using tmux_harness::Screen;
using tmux_harness::Session;

constexpr int HOLD_MS = 4000;

// Whether row 25 shows the text while the held program still runs.
bool shown_while_held(Session& s, const std::string& text) {
  const bool shown = s.wait_until(
      [&](const Screen& screen) { return screen.row_text(25).find(text) != std::string::npos; },
      std::chrono::milliseconds(HOLD_MS - 1000));
  return shown && !s.wait_exit(100ms).has_value();
}

TEST(StatusBeforeStep, VellixShowsTheStepWhileItsCallIsHeld) {
  struct Case {
    const char* what;
    std::string held;                 // HELD_CALL
    std::vector<std::string> keys;    // after F1
    std::string status;               // row 25 while the call is held
  };
  const std::vector<Case> cases = {
      {"the load of F9 (a slow read)", "read_at:1", {"F9"}, "Loading Text From: vellix.TXT"},
      {"the update at Esc (a slow write)", "write_at:1", {"F9"}, "Updating Configuration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmux_harness::TempDir dir("vellix-held");
    const std::string program =
        tmux_harness::copy_binary(program_paths::vellix_held_call(), dir.path(), "vellix");
    file_bytes::write_all(dir.path() + "/vellix.TXT", "Held title\r\nline 1\r\n");
    Session s({.command = "./vellix",
               .workdir = dir.path(),
               .env = {{"HELD_CALL", c.held + ":" + std::to_string(HOLD_MS)}}});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.send_keys({"F1"});
    ASSERT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
    s.send_keys({"F9"});
    if (c.held.starts_with("read_at")) {
      EXPECT_TRUE(shown_while_held(s, c.status)) << s.capture().text();
      ASSERT_TRUE(s.wait_for_text("Held title", 10s)) << s.capture().text();
      s.send_keys({"Escape"});
    } else {
      ASSERT_TRUE(s.wait_for_text("Held title")) << s.capture().text();
      s.send_keys({"Escape"});
      EXPECT_TRUE(shown_while_held(s, c.status)) << s.capture().text();
    }
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(StatusBeforeStep, ZxxferShowsTheRenamingLineWhileTheRenameIsHeld) {
  using namespace zxxfer_e2e;
  Workspace w;
  w.binary = tmux_harness::copy_binary(program_paths::zxxfer_held_call(), w.dir.path(), "zxxfer");
  w.lay_out({{"MENU.EXE", menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}})},
             {"ZX.EXE", menu_fixture::make_distribution(90000, 45678)}});
  Session s({.command = w.binary,
             .workdir = w.dir.path(),
             .env = {{"HELD_CALL", "rename_no_replace:1:" + std::to_string(HOLD_MS)}}});
  ASSERT_TRUE(reach_prompt(s));
  type_line(s, "menu");
  const bool shown = s.wait_for_text("* Renaming: MENU.EXE to: MENU.BAK.",
                                     std::chrono::milliseconds(HOLD_MS - 1000));
  EXPECT_TRUE(shown) << s.capture().text();
  // The copy's line comes only after the rename.
  EXPECT_FALSE(s.capture().contains("* Copying:")) << s.capture().text();
  ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
