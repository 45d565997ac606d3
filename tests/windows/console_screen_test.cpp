// What the console shows of the screen memory: a console of cells stands in for the Win32
// calls (with ScrollConsoleScreenBuffer's rules for a move), and after each show it must
// hold what the screen memory holds, at 80x25 and larger at the top left, at 80x24 without
// row 1 (whose text is the title), or the notice when it is smaller.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/screen_memory.h"
#include "platform/windows/console_screen.h"

namespace platform::windows_console {
namespace {

class FakeConsole : public ConsoleSink {
 public:
  FakeConsole(int cols, int rows) { resize(cols, rows); }

  void resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    cells_.assign(static_cast<std::size_t>(cols * rows), blank(7));
  }

  void write_cells(int left, int top, int width, int height, const CHAR_INFO* cells) override {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) put(left + x, top + y, cells[y * width + x]);
    cells_written += width * height;
  }

  void move_rows(int left, int right, int from_top, int from_bottom, int to_top, int clip_top,
                 int clip_bottom, CHAR_INFO fill) override {
    ++moves;
    std::vector<CHAR_INFO> moved;
    for (int y = from_top; y <= from_bottom; ++y)
      for (int x = left; x <= right; ++x) moved.push_back(at(x, y));
    for (int y = std::max(from_top, clip_top); y <= std::min(from_bottom, clip_bottom); ++y)
      for (int x = left; x <= right; ++x) put(x, y, fill);
    const int width = right - left + 1;
    for (int i = 0; i <= from_bottom - from_top; ++i) {
      const int y = to_top + i;
      if (y < clip_top || y > clip_bottom) continue;
      for (int x = 0; x < width; ++x)
        put(left + x, y, moved[static_cast<std::size_t>(i * width + x)]);
    }
  }

  void clear() override { cells_.assign(cells_.size(), blank(7)); }
  void set_cursor(int col, int row, bool visible) override {
    cursor_col = col;
    cursor_row = row;
    cursor_visible = visible;
  }
  void set_title(const std::wstring& text) override { title = text; }

  const CHAR_INFO& at(int x, int y) const {
    return cells_[static_cast<std::size_t>(y * cols_ + x)];
  }
  std::wstring row_text(int y) const {
    std::wstring text;
    for (int x = 0; x < cols_; ++x) text += at(x, y).Char.UnicodeChar;
    return text;
  }

  // The console shows the screen's rows from first_row on at its top left, blank elsewhere.
  void expect_shows(const ScreenMemory& screen, int first_row) const {
    for (int y = 0; y < rows_; ++y) {
      for (int x = 0; x < cols_; ++x) {
        const int row = y + first_row;
        const bool on_screen = x < SCREEN_COLS && row <= SCREEN_ROWS;
        const std::uint8_t ch = on_screen ? screen.char_at(x + 1, row) : ' ';
        const std::uint8_t attr = on_screen ? screen.attr_at(x + 1, row) : 7;
        ASSERT_EQ(at(x, y).Char.UnicodeChar, static_cast<WCHAR>(cp437_to_unicode(ch)))
            << "cell " << x << "," << y;
        ASSERT_EQ(at(x, y).Attributes, attr) << "cell " << x << "," << y;
      }
    }
  }

  int cells_written = 0;
  int moves = 0;
  int cursor_col = -1, cursor_row = -1;
  bool cursor_visible = false;
  std::wstring title = L"(unset)";

 private:
  static CHAR_INFO blank(WORD attr) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = attr;
    return cell;
  }
  void put(int x, int y, const CHAR_INFO& cell) {
    ASSERT_TRUE(x >= 0 && x < cols_ && y >= 0 && y < rows_) << "cell " << x << "," << y;
    cells_[static_cast<std::size_t>(y * cols_ + x)] = cell;
  }

  int cols_ = 0, rows_ = 0;
  std::vector<CHAR_INFO> cells_;
};

// A page as the viewer draws one: a title row, a body in a window of rows 2-24, a status row.
void draw_page(ScreenMemory& screen, int first_line) {
  screen.set_window(1, 1, 80, 25);
  screen.goto_xy(10, 1);
  for (const char c : std::string("The title \xCD\xCD row"))
    screen.write_char(static_cast<std::uint8_t>(c), 0x1E);
  for (int row = 2; row <= 24; ++row) {
    screen.goto_xy(1, row);
    const std::string text = "line " + std::to_string(first_line + row - 2);
    for (const char c : text) screen.write_char(static_cast<std::uint8_t>(c), 0x0F);
  }
  screen.goto_xy(1, 25);
  for (const char c : std::string(" status "))
    screen.write_char(static_cast<std::uint8_t>(c), 0x70);
}

// One line down in the body: the window's top row deleted, the new line at its bottom.
void scroll_body_down(ScreenMemory& screen, int new_line) {
  screen.set_window(1, 2, 80, 24);
  screen.goto_xy(1, 1);
  screen.delete_line(0x0F);
  screen.goto_xy(1, 23);
  for (const char c : "line " + std::to_string(new_line))
    screen.write_char(static_cast<std::uint8_t>(c), 0x0F);
  screen.set_window(1, 1, 80, 25);
}

TEST(ConsoleScreen, AScrollIsAMoveAndTheNewLineOnly) {
  FakeConsole console(80, 25);
  ConsoleScreen view(console);
  view.resize(80, 25);
  ScreenMemory screen;
  draw_page(screen, 1);
  view.show(screen);
  console.expect_shows(screen, 1);
  EXPECT_EQ(console.cells_written, 80 * 25);

  console.cells_written = 0;
  scroll_body_down(screen, 24);
  screen.goto_xy(12, 25);
  view.show(screen);
  console.expect_shows(screen, 1);
  EXPECT_EQ(console.moves, 1);
  EXPECT_EQ(console.cells_written, 7);  // "line 24" on the body's last row
  EXPECT_EQ(console.cursor_col, 11);
  EXPECT_EQ(console.cursor_row, 24);
  EXPECT_TRUE(console.cursor_visible);

  // On a solid block, or where the foreground is the background, the PC's cursor cannot be
  // seen: the console's is hidden.
  for (const auto& [ch, attr] : {std::pair<std::uint8_t, std::uint8_t>{0xDB, 0x70}, {'x', 0x11}}) {
    screen.goto_xy(80, 25);
    screen.bytes()[ScreenMemory::offset(80, 25)] = ch;
    screen.bytes()[ScreenMemory::offset(80, 25) + 1] = attr;
    screen.touch();
    view.show(screen);
    EXPECT_FALSE(console.cursor_visible) << int{ch};
  }
}

// Any mix of writes, windows and row moves, shown now and then, leaves the console equal to
// the screen memory: the moves and the spans never drift from what the console holds.
TEST(ConsoleScreen, MovesAndSpansKeepTheConsoleEqualToTheScreen) {
  for (const int rows : {25, 24, 30}) {
    SCOPED_TRACE(rows);
    FakeConsole console(rows == 30 ? 100 : 80, rows);
    ConsoleScreen view(console);
    view.resize(rows == 30 ? 100 : 80, rows);
    ScreenMemory screen;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
      const auto attr = static_cast<std::uint8_t>(random() & 0xFF);
      switch (random() % 6) {
        case 0: {
          const int x1 = 1 + static_cast<int>(random() % 40),
                    y1 = 1 + static_cast<int>(random() % 12);
          screen.set_window(x1, y1, x1 + static_cast<int>(random() % 40),
                            y1 + static_cast<int>(random() % 13));
          break;
        }
        case 1: screen.insert_line(attr); break;
        case 2: screen.delete_line(attr); break;
        case 3:
          screen.goto_xy(1 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 25));
          break;
        default:
          for (int i = static_cast<int>(random() % 90); i > 0; --i)
            screen.write_char(static_cast<std::uint8_t>(random() % 256), attr);
      }
      if (random() % 4 == 0) {
        view.show(screen);
        ASSERT_NO_FATAL_FAILURE(console.expect_shows(screen, rows == 24 ? 2 : 1))
            << "step " << step;
      }
    }
  }
}

TEST(ConsoleScreen, At24RowsRowOneIsTheTitle) {
  FakeConsole console(80, 24);
  ConsoleScreen view(console);
  view.resize(80, 24);
  ScreenMemory screen;
  draw_page(screen, 1);
  screen.goto_xy(5, 1);
  view.show(screen);
  console.expect_shows(screen, 2);
  EXPECT_EQ(console.title, L"The title \u2550\u2550 row");
  EXPECT_FALSE(console.cursor_visible);  // the cursor on row 1 stands in the title

  // A move that reaches row 1 cannot be made on the view: the rows are written instead.
  screen.set_window(1, 1, 80, 24);
  screen.goto_xy(1, 1);
  screen.delete_line(7);
  view.show(screen);
  console.expect_shows(screen, 2);
  EXPECT_EQ(console.moves, 0);
  EXPECT_EQ(console.title, L"line 1");
}

TEST(ConsoleScreen, TitleGoesBackWhenRowOneShowsAgain) {
  FakeConsole console(80, 24);
  ConsoleScreen view(console);
  view.resize(80, 24);
  ScreenMemory screen;
  draw_page(screen, 1);
  view.show(screen);
  EXPECT_EQ(console.title, L"The title \u2550\u2550 row");
  console.resize(80, 25);
  view.resize(80, 25);
  view.redraw();
  console.expect_shows(screen, 1);
  EXPECT_EQ(console.title, L"") << "the user's own title";
}

TEST(ConsoleScreen, SmallerThan80x24ShowsTheNoticeUntilItGrows) {
  FakeConsole console(60, 20);
  ConsoleScreen view(console);
  view.resize(60, 20);
  ScreenMemory screen;
  draw_page(screen, 1);
  view.show(screen);
  EXPECT_TRUE(view.too_small());
  EXPECT_NE(console.row_text(10).find(SMALL_NOTICE), std::wstring::npos);
  EXPECT_FALSE(console.cursor_visible);

  draw_page(screen, 5);  // the program goes on drawing behind the notice
  view.show(screen);
  EXPECT_NE(console.row_text(10).find(SMALL_NOTICE), std::wstring::npos);

  console.resize(80, 25);
  view.resize(80, 25);
  view.redraw();
  EXPECT_FALSE(view.too_small());
  console.expect_shows(screen, 1);
}

}  // namespace
}  // namespace platform::windows_console
