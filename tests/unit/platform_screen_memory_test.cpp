// The screen memory model: writing at the window's edges, the control bytes, clearing,
// inserting and deleting lines inside a window, and the window and cursor rules.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/screen_memory.h"

namespace {

using platform::ScreenMemory;

// A screen whose row r is filled with the letter 'a' + r - 1, so that moved and untouched
// rows and columns can be told apart.
ScreenMemory lettered_screen() {
  // The constructed screen is taken as it is: its window covers the whole screen, and the tests
  // below count on its attributes being 7.
  ScreenMemory screen;
  for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
    for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
      // Only the character byte of the cell is written; the attribute byte after it keeps its
      // value. Row 1 gets 'a' and row 25 gets 'y'.
      screen.bytes()[ScreenMemory::offset(col, row)] = static_cast<std::uint8_t>('a' + row - 1);
    }
  }
  return screen;
}

// Takes screen coordinates, whatever window is set, so a test can read cells on both sides of a
// window's edge. Zero bytes are kept in the result.
std::string text_at(const ScreenMemory& screen, int col, int row, std::size_t len) {
  std::string text;
  for (std::size_t i = 0; i < len; ++i) {
    text.push_back(static_cast<char>(screen.char_at(col + static_cast<int>(i), row)));
  }
  return text;
}

// A run of cells in screen coordinates; the length of the text decides how many cells are
// compared.
struct CellText {
  int col, row;
  std::string text;
};

struct WriteCase {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  platform::Window window;
  int x, y;          // window-relative start
  std::string text;  // written byte by byte
  // Where the cursor must end, in screen coordinates, unlike the start.
  int end_col, end_row;
  std::vector<CellText> expect;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ScreenWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ScreenWriteTest, WritesAndMovesTheCursorAsDosDoes) {
  const WriteCase& c = GetParam();
  ScreenMemory screen = lettered_screen();
  // The window goes first: setting it moves the cursor to its top left cell, and goto_xy counts
  // from that corner.
  screen.set_window(c.window.x1, c.window.y1, c.window.x2, c.window.y2);
  screen.goto_xy(c.x, c.y);
  for (char ch : c.text) screen.write_char(static_cast<std::uint8_t>(ch), 7);
  EXPECT_EQ(screen.cursor_col(), c.end_col);
  EXPECT_EQ(screen.cursor_row(), c.end_row);
  for (const CellText& e : c.expect) {
    EXPECT_EQ(text_at(screen, e.col, e.row, e.text.size()), e.text)
        << "at column " << e.col << ", row " << e.row;
  }
}

const platform::Window FULL{1, 1, 80, 25};
// Five columns by three rows: window position (x, y) is screen column 9 + x, row 4 + y.
const platform::Window BOX{10, 5, 14, 7};

// Most BOX texts start at column 9, one left of the window, so a write that leaks out shows. In
// BottomRightOfWindowScrollsOnlyTheWindow the Z lands on column 14, row 7, and the window scrolls
// at once: rows 6 and 7 move to 5 and 6, row 6 reads "fggggZf", row 7 is blank between its outer
// letters, and the cursor waits at column 10, row 7.
INSTANTIATE_TEST_SUITE_P(
    Edges, ScreenWriteTest,
    ::testing::Values(
        WriteCase{"WrapAtLastScreenColumn", FULL, 79, 1, "12", 1, 2, {{79, 1, "12"}, {1, 2, "b"}}},
        WriteCase{"WrapAtLastWindowColumn", BOX, 1, 1, "123456", 11, 6,
                  {{9, 5, "e12345e"}, {9, 6, "f6fff"}}},
        WriteCase{"BottomRightCellScrollsAtOnce", FULL, 80, 25, "Z", 1, 25,
                  {{1, 1, "b"}, {79, 24, "yZ"}, {1, 25, " "}, {80, 25, " "}}},
        WriteCase{"BottomRightOfWindowScrollsOnlyTheWindow", BOX, 5, 3, "Z", 10, 7,
                  {{9, 5, "efffffe"}, {9, 6, "fggggZf"}, {9, 7, "g     g"}, {10, 8, "h"}}},
        WriteCase{"CrToWindowsFirstColumn", BOX, 3, 2, "\r", 10, 6, {{9, 6, "fffff"}}},
        WriteCase{"LfKeepsTheColumn", BOX, 3, 1, "\n", 12, 6, {{10, 5, "eeeee"}}},
        WriteCase{"LfOnBottomRowScrollsTheWindow", BOX, 3, 3, "\n", 12, 7,
                  {{9, 5, "efffffe"}, {9, 7, "g     g"}}},
        WriteCase{"BsMovesLeftErasingNothing", FULL, 5, 3, "xy\b", 6, 3, {{5, 3, "xyc"}}},
        WriteCase{"BsStopsAtWindowsFirstColumn", BOX, 1, 2, "\b\b", 10, 6, {{9, 6, "ff"}}},
        WriteCase{"BelWritesNoCell", FULL, 5, 3, "\a", 5, 3, {{5, 3, "c"}}},
        WriteCase{"OtherControlBytesAreCells", FULL, 1, 1, std::string("\x01\x1b\0\x7f", 4), 5, 1,
                  {{1, 1, std::string("\x01\x1b\0\x7f", 4)}}}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

TEST(ScreenMemoryTest, BelIsReportedAndNothingElseIs) {
  ScreenMemory screen;
  EXPECT_TRUE(screen.write_char(7, 7));
  for (int ch : {0, 8, 10, 13, 65}) EXPECT_FALSE(screen.write_char(static_cast<std::uint8_t>(ch), 7)) << ch;
}

TEST(ScreenMemoryTest, ScrollBringsInABlankRowInTheWritingAttribute) {
  ScreenMemory screen = lettered_screen();
  screen.goto_xy(80, 25);
  screen.write_char('Z', 0x1E);
  // The Z has moved up from row 25 with its attribute.
  EXPECT_EQ(screen.attr_at(80, 24), 0x1E);
  for (int col : {1, 80}) {
    EXPECT_EQ(screen.char_at(col, 25), ' ');
    EXPECT_EQ(screen.attr_at(col, 25), 0x1E);
  }
}

TEST(ScreenMemoryTest, ClearFillsOnlyTheWindowInTheAttribute) {
  ScreenMemory screen = lettered_screen();
  screen.set_window(10, 5, 14, 7);
  // Moves the cursor away from the window's corner, so that the last two checks show that clearing
  // brings it back.
  screen.goto_xy(3, 2);
  screen.clear_window(0x4E);
  for (int row = 5; row <= 7; ++row) {
    // Seven cells from column 9: the untouched letter, five blanks, the untouched letter; row 5
    // reads "e     e".
    EXPECT_EQ(text_at(screen, 9, row, 7), std::string(1, char('a' + row - 1)) + "     " +
                                              std::string(1, char('a' + row - 1)));
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(screen.attr_at(col, row), 0x4E);
    EXPECT_EQ(screen.attr_at(9, row), 7);
    EXPECT_EQ(screen.attr_at(15, row), 7);
  }
  EXPECT_EQ(text_at(screen, 10, 4, 5), "ddddd");
  EXPECT_EQ(text_at(screen, 10, 8, 5), "hhhhh");
  EXPECT_EQ(screen.cursor_col(), 10);
  EXPECT_EQ(screen.cursor_row(), 5);
}

// Rows 5 to 8 of columns 9 to 15, seen after the line operation at the window's row 2.
TEST(ScreenMemoryTest, InsertAndDeleteLineStayInsideTheWindow) {
  struct Case {
    bool insert;
    std::vector<std::string> rows;  // rows 5 to 9, columns 9 to 15
  };
  // The cursor is on screen row 6. Inserting pushes the f and g rows down and drops the h row off
  // the window's bottom; deleting drops the f row and pulls g and h up. Row 9 lies below the
  // window and must not change.
  const Case cases[] = {
      {true, {"eeeeeee", "f     f", "gfffffg", "hgggggh", "iiiiiii"}},
      {false, {"eeeeeee", "fgggggf", "ghhhhhg", "h     h", "iiiiiii"}},
  };
  for (const Case& c : cases) {
    ScreenMemory screen = lettered_screen();
    screen.set_window(10, 5, 14, 8);
    screen.goto_xy(2, 2);
    if (c.insert) {
      screen.insert_line(0x1F);
    } else {
      screen.delete_line(0x1F);
    }
    // Inserting opens the blank row at the cursor, deleting leaves it at the window's bottom.
    const int blank_row = c.insert ? 6 : 8;
    for (int row = 5; row <= 9; ++row) {
      EXPECT_EQ(text_at(screen, 9, row, 7), c.rows[row - 5]) << (c.insert ? "insert" : "delete");
    }
    EXPECT_EQ(screen.attr_at(10, blank_row), 0x1F);
    EXPECT_EQ(screen.attr_at(9, blank_row), 7);
    EXPECT_EQ(screen.where_x(), 2);
    EXPECT_EQ(screen.where_y(), 2);
  }
}

TEST(ScreenMemoryTest, InvalidWindowIsIgnored) {
  // Each entry breaks one rule: an edge below 1, an edge past column 80 or row 25, or a right or
  // bottom edge before its opposite.
  const platform::Window invalid[] = {
      {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {5, 1, 4, 25}, {1, 5, 80, 4},
  };
  for (const platform::Window& w : invalid) {
    ScreenMemory screen;
    screen.set_window(10, 5, 14, 7);
    // Puts the cursor off the corner, at column 12, row 6, so a refused window that still moved it
    // would be noticed.
    screen.goto_xy(3, 2);
    screen.set_window(w.x1, w.y1, w.x2, w.y2);
    EXPECT_EQ(screen.window().x1, 10) << w.x1 << "," << w.y1 << "," << w.x2 << "," << w.y2;
    EXPECT_EQ(screen.window().y2, 7);
    EXPECT_EQ(screen.cursor_col(), 12);
    EXPECT_EQ(screen.cursor_row(), 6);
  }
  ScreenMemory screen;
  // A window of a single cell is valid.
  screen.set_window(80, 25, 80, 25);
  EXPECT_EQ(screen.cursor_col(), 80);
  EXPECT_EQ(screen.cursor_row(), 25);
}

// Targets far off, up to the largest int, are refused too: none may wrap into the screen.
TEST(ScreenMemoryTest, GotoOutsideTheWindowIsIgnored) {
  constexpr int far = std::numeric_limits<int>::max();
  // The window is 5 by 3, so 6 and 4 are the first values past it. With the window's offset of 9
  // added, far - 8 is one more than an int holds, so the range must be checked before the sum is
  // made.
  const std::pair<int, int> outside[] = {{0, 1},   {1, 0},   {6, 1},     {1, 4},
                                         {-1, -1}, {far, 1}, {1, far},   {far, far},
                                         {far - 8, 1}, {std::numeric_limits<int>::min(), 1}};
  for (auto [x, y] : outside) {
    ScreenMemory screen;
    screen.set_window(10, 5, 14, 7);
    screen.goto_xy(3, 2);
    screen.goto_xy(x, y);
    EXPECT_EQ(screen.where_x(), 3) << x << "," << y;
    EXPECT_EQ(screen.where_y(), 2) << x << "," << y;
  }
  ScreenMemory screen;
  screen.set_window(10, 5, 14, 7);
  // The last column and row are inside the range.
  screen.goto_xy(5, 3);
  EXPECT_EQ(screen.cursor_col(), 14);
  EXPECT_EQ(screen.cursor_row(), 7);
}

}  // namespace
