// The upgrade utility's screens cell for cell: the title bar, the version box, framed
// windows and the fatal box at the sizes that matter, with the window, attribute and cursor
// each leaves, and the waits that only Enter ends.
#include <gtest/gtest.h>

#include <string>

#include "common/screen.h"
#include "platform/pc/console.h"
#include "support/upgrade_run.h"
#include "upgrade/frames.h"

namespace {

using namespace upgrade_test;

class UpgradeScreens : public UpgradeRun {};

std::string rep(int n, char ch) { return std::string(static_cast<std::size_t>(n), ch); }

const std::string H = "\xCD";  // the double horizontal
std::string hs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += H;
  return s;
}

void expect_console_state(int x1, int y1, int x2, int y2, std::uint8_t attr, int col, int row) {
  const platform::Window& w = console::screen().window();
  EXPECT_EQ(w.x1, x1);
  EXPECT_EQ(w.y1, y1);
  EXPECT_EQ(w.x2, x2);
  EXPECT_EQ(w.y2, y2);
  EXPECT_EQ(console::text_attr, attr);
  EXPECT_EQ(console::screen().cursor_col(), col);
  EXPECT_EQ(console::screen().cursor_row(), row);
}

TEST_F(UpgradeScreens, TitleBarCellForCell) {
  // Row 25 holds something that the title bar must leave alone.
  console::goto_xy(1, 25);
  console::text_attr = 0x1E;
  console::write("bottom row");
  console::text_attr = 12;
  upgrade::draw_title_bar();
  const Frame f = screen_now();

  EXPECT_EQ(row_text(f, 1), "\xC9" + hs(23) + "\xCB" + hs(14) + "\xCB" + hs(11) + "\xCB" +
                                hs(27) + "\xBB");
  EXPECT_EQ(row_text(f, 2), "\xBA   Zentorix Transfer   \xBA Version 2.20 \xBA 08 May 88 \xBA"
                            "        Tallowmere         \xBA");
  EXPECT_EQ(row_text(f, 3), "\xC8" + hs(23) + "\xCA" + hs(14) + "\xCA" + hs(11) + "\xCA" +
                                hs(27) + "\xBC");
  for (int col = 1; col <= 80; ++col) {
    const bool divider = col == 1 || col == 25 || col == 40 || col == 52 || col == 80;
    EXPECT_EQ(attr_at(f, col, 1), 6) << col;
    EXPECT_EQ(attr_at(f, col, 2), divider ? 6 : 13) << col;
    EXPECT_EQ(attr_at(f, col, 3), 6) << col;
    // The rest of the work area is cleared in the attribute current at the call.
    for (int row = 4; row <= 24; ++row) {
      EXPECT_EQ(char_at(f, col, row), ' ');
      EXPECT_EQ(attr_at(f, col, row), 12) << col << "," << row;
    }
  }
  EXPECT_EQ(rstrip(row_text(f, 25)), "bottom row");
  EXPECT_EQ(attr_at(f, 1, 25), 0x1E);
  expect_console_state(1, 1, 80, 25, 13, 1, 5);
}

TEST_F(UpgradeScreens, VersionBoxCellForCellAndOnlyEnterEndsIt) {
  // Any letter, an extended key (F1, then Up) and then Enter: four waits.
  const RunResult r = run({'x', 0, 0x3B, 0, 0x48, ENTER}, [] {
    common::reset_screen();
    upgrade::show_version_box();
  });
  ASSERT_EQ(r.exit_code, -1);
  ASSERT_EQ(r.frames.size(), 4u);
  const Frame& f = r.frames.front();
  EXPECT_EQ(r.frames.back(), f);

  const std::string bar = "\xBA";
  const std::string rule = "\xCC" + hs(49) + "\xB9";
  const std::string fixed[] = {
      "\xC9" + hs(49) + "\xBB",
      bar + " \xAE*\xAF ZXTransfer - Version 2.20 - 08 May 1988 \xAE*\xAF " + bar,
      "",
      rule,
      bar + rep(19, ' ') + "Tallowmere" + rep(20, ' ') + bar,
      "",
      "",
      rule,
      bar + rep(12, ' ') + "Press Enter to continue." + rep(13, ' ') + bar,
      "\xC8" + hs(49) + "\xBC",
  };
  for (int line = 1; line <= 10; ++line) {
    const int row = line + 6;
    const std::string text = row_text(f, row, 15, 65);
    if (!fixed[line - 1].empty()) {
      EXPECT_EQ(text, fixed[line - 1]) << "line " << line;
    } else {
      // The notice and the address: words between the two verticals, nothing stray.
      EXPECT_EQ(text.front(), '\xBA') << "line " << line;
      EXPECT_EQ(text.back(), '\xBA') << "line " << line;
      EXPECT_NE(rstrip(text.substr(1, 49)).find_first_not_of(' '), std::string::npos);
      for (char ch : text.substr(1, 49))
        EXPECT_TRUE(ch >= ' ' && ch < 0x7F) << "line " << line;
    }
    for (int col = 1; col <= 80; ++col) {
      const bool in_box = col >= 15 && col <= 65;
      EXPECT_EQ(attr_at(f, col, row), in_box ? 12 : 7) << col << "," << row;
      if (!in_box) {
        EXPECT_EQ(char_at(f, col, row), ' ');
      }
    }
  }
  // Row 17 belongs to the window but the box ends on row 16.
  EXPECT_EQ(rstrip(row_text(f, 17)), "");
  EXPECT_EQ(attr_at(f, 15, 17), 7);
  expect_console_state(1, 1, 80, 25, 12, 1, 1);
}

TEST_F(UpgradeScreens, FrameAroundOneCell) {
  console::text_attr = 0x03;
  upgrade::frame_window(10, 10, 10, 10, 6);
  const Frame f = screen_now();
  EXPECT_EQ(row_text(f, 9, 9, 11), "\xC9\xCD\xBB");
  EXPECT_EQ(row_text(f, 10, 9, 11), "\xBA \xBA");
  EXPECT_EQ(row_text(f, 11, 9, 11), "\xC8\xCD\xBC");
  for (int row = 9; row <= 11; ++row)
    for (int col = 9; col <= 11; ++col)
      EXPECT_EQ(attr_at(f, col, row), row == 10 && col == 10 ? 0x03 : 6) << col << "," << row;
  expect_console_state(10, 10, 10, 10, 0x03, 10, 10);
}

TEST_F(UpgradeScreens, WorkAreaClearKeepsTheBottomRow) {
  console::text_attr = 0x4F;
  console::clear_window();
  console::goto_xy(40, 20);
  console::text_attr = 0x21;
  upgrade::clear_work_area();
  const Frame f = screen_now();
  EXPECT_EQ(attr_at(f, 1, 1), 0x21);
  EXPECT_EQ(attr_at(f, 80, 24), 0x21);
  EXPECT_EQ(attr_at(f, 1, 25), 0x4F);
  EXPECT_EQ(attr_at(f, 80, 25), 0x4F);
  expect_console_state(1, 1, 80, 25, 0x21, 1, 1);
}

struct FatalCase {
  std::string message;
  int frame_left, frame_right;  // the frame's columns on rows 11 to 13
};

TEST_F(UpgradeScreens, FatalBoxFitsTheMessage) {
  const std::string obtain = "ObtainConfig: File Corrupted, Re-load from distribution disk!";
  ASSERT_EQ(obtain.size(), 61u);
  const FatalCase cases[] = {
      {"", 35, 44},
      {obtain, 4, 74},
      {"Error Renaming Menu: " + rep(47, 'M'), 1, 78},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE("message of " + std::to_string(c.message.size()));
    const RunResult r = run({'q', 0, 0x3B, ENTER}, [&] {
      console::text_attr = 7;
      console::clear_window();
      upgrade::fatal_error(upgrade::RunMode::terminal, c.message);
    });
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.bells, 1);
    ASSERT_EQ(r.frames.size(), 3u);  // the extended key is handed over as one wait
    const Frame& f = r.frames.front();
    const int l = c.frame_left, rt = c.frame_right;
    const int inner = rt - l - 1;
    EXPECT_EQ(row_text(f, 11, l, rt), "\xC9" + hs(inner) + "\xBB");
    EXPECT_EQ(row_text(f, 12, l, rt),
              "\xBA \xAF\xAF\xCD\xCD\xAF " + c.message + " \xBA");
    EXPECT_EQ(row_text(f, 13, l, rt), "\xC8" + hs(inner) + "\xBC");
    for (int row = 10; row <= 14; ++row)
      for (int col = 1; col <= 80; ++col) {
        const bool in_box = row >= 11 && row <= 13 && col >= l && col <= rt;
        EXPECT_EQ(attr_at(f, col, row), in_box ? 12 : 7) << col << "," << row;
      }
    // The box waits, then the screen is cleared before the end.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rstrip(row_text(r.final_screen, row)), "");
    EXPECT_EQ(attr_at(r.final_screen, 40, 12), 7);
  }
}

// A message too long for one row (a long menu name) wraps inside a box that stays on the
// screen; read row after row, it is the whole message.
TEST_F(UpgradeScreens, LongFatalMessageWrapsReadably) {
  const std::string name = "C:\\MENUS\\DEPARTMENTS\\ACCOUNTS\\PAYROLL\\QUARTERLY\\ARCHIVE\\"
                           "OLDMENUS\\MAINMENU2";
  for (const std::string& message :
       {"Fatal Error: Can not open: " + name + ".EXE", std::string(255, 'w')}) {
    SCOPED_TRACE("message of " + std::to_string(message.size()));
    const RunResult r = run({ENTER}, [&] { upgrade::fatal_error(upgrade::RunMode::terminal, message); });
    EXPECT_EQ(r.exit_code, 7);
    ASSERT_EQ(r.frames.size(), 1u);
    const Frame& f = r.frames.front();
    const std::string shown = " \xAF\xAF\xCD\xCD\xAF " + message;
    const int rows = static_cast<int>((shown.size() + 74) / 75);
    const int top = 12 - (rows - 1) / 2;  // the first text row
    EXPECT_EQ(row_text(f, top - 1, 1, 78), "\xC9" + hs(76) + "\xBB");
    EXPECT_EQ(row_text(f, top + rows, 1, 78), "\xC8" + hs(76) + "\xBC");
    std::string read_back;
    for (int row = top; row < top + rows; ++row) {
      EXPECT_EQ(char_at(f, 1, row), 0xBA);
      EXPECT_EQ(char_at(f, 78, row), 0xBA);
      EXPECT_EQ(char_at(f, 77, row), ' ');  // a blank column on the right, as in short boxes
      read_back += row_text(f, row, 2, 76);
    }
    EXPECT_EQ(rstrip(read_back), shown);
    for (int col = 79; col <= 80; ++col) EXPECT_EQ(attr_at(f, col, 12), 7);
  }
}

TEST_F(UpgradeScreens, BreakDuringAWaitEndsWith255) {
  EXPECT_EQ(run({'a', platform::SCRIPT_BREAK}, [] { upgrade::fatal_error(upgrade::RunMode::terminal, "Write Error"); }).exit_code, 255);
  EXPECT_EQ(run({platform::SCRIPT_BREAK}, [] { upgrade::show_version_box(); }).exit_code, 255);
}

}  // namespace
