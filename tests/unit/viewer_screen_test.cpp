// What the viewer shows and how it ends: the first page cell for cell in colour and in
// monochrome, the command bar and its keys, the screen given back at every normal end, and
// the console's handling of control bytes inside document lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/seams.h"
#include "support/viewer_run.h"
#include "viewer/shipped_document.h"

namespace {

using namespace viewer_test;

class ViewerScreen : public ViewerRun {};

struct ModeCase {
  int mode;
  std::uint8_t bar_attr;   // rows 1 and 25
  std::uint8_t body_attr;  // the characters of the lines
};

// The shipped document's first page: the title row, 23 body lines and the status row in
// their attributes, everything else in attribute 7, and the cursor block at (80,25).
TEST_F(ViewerScreen, FirstPageCellForCell) {
  for (const ModeCase& c : {ModeCase{3, 0x1B, 0x0F}, ModeCase{7, 0x70, 0x0F}}) {
    SCOPED_TRACE("video mode " + std::to_string(c.mode));
    const RunResult result = run({keys::ESC}, c.mode);
    ASSERT_EQ(result.frames.size(), 1u);
    const Frame& frame = result.frames[0];
    const std::string title = std::string(shipped_document::LINES[0]);
    for (int col = 1; col <= 79; ++col) {
      const std::size_t at = static_cast<std::size_t>(col - 1);
      EXPECT_EQ(char_at(frame, col, 1), at < title.size() ? title[at] : ' ') << col;
      EXPECT_EQ(attr_at(frame, col, 1), c.bar_attr) << col;
      EXPECT_EQ(char_at(frame, col, 25), static_cast<std::uint8_t>(STATUS_TOP_OF_FILE[at])) << col;
      EXPECT_EQ(attr_at(frame, col, 25), c.bar_attr) << col;
    }
    EXPECT_EQ(char_at(frame, 80, 1), ' ');
    EXPECT_EQ(attr_at(frame, 80, 1), 0x07);
    EXPECT_EQ(char_at(frame, 80, 25), 0xDB);
    EXPECT_EQ(attr_at(frame, 80, 25), 0x70);
    for (int row = 2; row <= 24; ++row) {
      const std::string_view line = shipped_document::LINES[row - 1];
      for (int col = 1; col <= 80; ++col) {
        const std::size_t at = static_cast<std::size_t>(col - 1);
        const bool text = at < line.size();
        EXPECT_EQ(char_at(frame, col, row), text ? line[at] : ' ') << col << "," << row;
        EXPECT_EQ(attr_at(frame, col, row), text ? c.body_attr : 0x07) << col << "," << row;
      }
    }
  }
}

// The cursor waits on the block at (80,25): the run is stopped in its first key wait.
TEST_F(ViewerScreen, CursorRestsOnTheBlock) {
  auto presenter = std::make_unique<platform::HeadlessPresenter>(Keys{}, 3);
  console::start(std::move(presenter));
  EXPECT_THROW(run_on_console(), platform::ScriptExhausted);
  EXPECT_EQ(console::screen().cursor_col(), 80);
  EXPECT_EQ(console::screen().cursor_row(), 25);
}

TEST_F(ViewerScreen, CommandBarNamesTheExportFile) {
  const std::string keys = "F1:Switch, Esc:Exit ";
  const struct {
    std::string own_path;
    std::string front;  // padded to 59 before the keys
  } cases[] = {
      {"/x/y/vellix", " vellix.TXT: F6:Dump Text, F9:Load Text (79 X 276),"},
      {"", " .TXT: F6:Dump Text, F9:Load Text (79 X 276),"},
      {"/opt/a.b/longprogramname.exe",
       " longprog.TXT: F6:Dump Text, F9:Load Text (79 X 276),"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("own path '" + c.own_path + "'");
    test_seams::set_own_path(c.own_path);
    const RunResult result = run(script({key_f1}));
    ASSERT_EQ(result.frames.size(), 2u);
    const std::string expected = c.front + std::string(59 - c.front.size(), ' ') + keys;
    EXPECT_EQ(row_text(result.frames[1], 25, 1, 79), expected);
    EXPECT_EQ(char_at(result.frames[1], 80, 25), 0xDB);
  }
}

// The bar stays until a closing key; F1 and Enter go back to the same page, other keys show
// the bar again without a beep. ';' has the code of F1 and acts as it, Home is no closing key.
TEST_F(ViewerScreen, CommandBarClosesOnItsKeys) {
  use_numbered_document(138);
  for (const Keys& close : {key_f1, key_enter, Keys{';'}}) {
    SCOPED_TRACE("closing code " + std::to_string(close.back()));
    const RunResult result = run(script({key_pgdn, Keys{';'}, {'x'}, key_home, close}));
    ASSERT_EQ(result.frames.size(), 6u);
    for (int i : {2, 3, 4}) {
      EXPECT_EQ(row_text(result.frames[i], 25, 1, 79),
                " vellix.TXT: F6:Dump Text, F9:Load Text (79 X 276),        F1:Switch, Esc:Exit ")
          << "wait " << i;
      EXPECT_EQ(rstrip(row_text(result.frames[i], 2)), numbered_line(24)) << "wait " << i;
    }
    EXPECT_EQ(row_text(result.frames[5], 25, 1, 79), STATUS_MID_OF_FILE);
    EXPECT_EQ(rstrip(row_text(result.frames[5], 2)), numbered_line(24));
    EXPECT_EQ(result.bells, 0);
    EXPECT_EQ(result.exit_code, 0);
  }
}

// F9 in the bar reads the export file and goes back to line 1. The run ends with Ctrl-C, so
// nothing is written into any program file.
TEST_F(ViewerScreen, LoadFromTheBarShowsLineOne) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("viewer-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    std::ofstream text("vellix.TXT", std::ios::binary);
    text << "Numbered Title\r\n";
    for (int i = 1; i <= 46; ++i) text << numbered_line(i) << "\r\n";
  }
  use_numbered_document(138);
  const RunResult result = run(script({key_pgdn, key_f1, key_f9, key_ctrl_c}, false));
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_EQ(result.frames.size(), 4u);
  EXPECT_EQ(rstrip(row_text(result.frames[3], 2)), numbered_line(1));
  EXPECT_EQ(row_text(result.frames[3], 25, 1, 79), STATUS_TOP_OF_FILE);
}

// Every normal end gives back the screen and the cursor that the viewer found.
TEST_F(ViewerScreen, EndsGiveTheScreenBack) {
  const struct {
    const char* name;
    Keys keys;
  } cases[] = {
      {"Esc", {keys::ESC}},
      {"Ctrl-C", key_ctrl_c},
      {"an extended key with the code 3", ext(3)},
      {"Esc in the bar", script({key_f1})},
      {"Ctrl-C in the bar", script({key_f1, key_ctrl_c}, false)},
      {"Esc after a scroll", script({key_down})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    static Frame user_screen;
    const RunResult result = run(c.keys, 3, [](platform::ScreenMemory& screen) {
      for (int i = 0; i < platform::VIDEOLEN; i += 2) {
        screen.bytes()[i] = static_cast<std::uint8_t>('a' + (i / 2) % 26);
        screen.bytes()[i + 1] = static_cast<std::uint8_t>(i % 251);
      }
      screen.goto_xy(17, 9);
      std::memcpy(user_screen.data(), screen.bytes(), platform::VIDEOLEN);
    });
    EXPECT_EQ(result.exit_code, 0);
    const platform::ScreenMemory& screen = console::screen();
    EXPECT_EQ(std::memcmp(screen.bytes(), user_screen.data(), platform::VIDEOLEN), 0);
    EXPECT_EQ(screen.cursor_col(), 17);
    EXPECT_EQ(screen.cursor_row(), 9);
  }
}

// Document lines go through the console as they are: BS steps back without erasing, BEL
// rings and writes nothing, LF goes down a row in the same column. The row that LF takes
// makes the last line end scroll the screen, so the page stands one row higher.
TEST_F(ViewerScreen, ControlBytesInLinesActOnTheScreen) {
  use_numbered_document(138);
  document.lines[1].assign("P\nQ");
  document.lines[2].assign("AB\bC");
  document.lines[3].assign("X\aY");
  const RunResult result = run({keys::ESC});
  ASSERT_EQ(result.frames.size(), 1u);
  const Frame& frame = result.frames[0];
  EXPECT_EQ(rstrip(row_text(frame, 1, 1, 79)), "Numbered Title");
  EXPECT_EQ(rstrip(row_text(frame, 2)), " Q");
  EXPECT_EQ(rstrip(row_text(frame, 3)), "AC");
  EXPECT_EQ(rstrip(row_text(frame, 4)), "XY");
  for (int row = 5; row <= 24; ++row)
    EXPECT_EQ(rstrip(row_text(frame, row)), numbered_line(row - 1)) << row;
  EXPECT_EQ(row_text(frame, 25, 1, 79), STATUS_TOP_OF_FILE);
  EXPECT_EQ(result.bells, 1);
}

}  // namespace
