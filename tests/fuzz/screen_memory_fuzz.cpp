// Fuzz target: the screen memory under any sequence of window, cursor, write, clear, insert
// line and delete line operations, with any arguments a caller could pass, sensible or not.
// After every operation: the window lies on the screen with its corners in order, the
// cursor is inside it, no cell outside the window changed, a refused window or cursor move
// changed nothing, a written character stands where the cursor was, the row-move log stays
// within its bound and names the window, and every change is counted in the generation.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/screen_memory.h"

namespace {

using platform::ScreenMemory;
using platform::Window;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "screen memory fuzz: %s\n", what);
  std::abort();
}

// Mostly values around the screen's edges; now and then any int at all.
int argument(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int>();
  return in.ConsumeIntegralInRange<int>(-2, 83);
}

// Mostly the controls and the bytes around them, otherwise any byte.
std::uint8_t character(FuzzedDataProvider& in) {
  static constexpr std::uint8_t likely[] = {7, 8, 10, 13, 'A', ' ', 0, 0xDB};
  if (in.ConsumeBool()) return likely[in.ConsumeIntegralInRange<std::size_t>(0, 7)];
  return in.ConsumeIntegral<std::uint8_t>();
}

struct Snapshot {
  std::array<std::uint8_t, platform::VIDEOLEN> cells;
  Window window;
  int col, row;
  std::uint64_t generation;

  explicit Snapshot(const ScreenMemory& s)
      : window(s.window()), col(s.cursor_col()), row(s.cursor_row()),
        generation(s.generation()) {
    std::memcpy(cells.data(), s.bytes(), cells.size());
  }
};

bool inside(const Window& w, int col, int row) {
  return col >= w.x1 && col <= w.x2 && row >= w.y1 && row <= w.y2;
}

// The window and the cursor, which must hold after every single change.
void check_place(const ScreenMemory& s) {
  const Window& w = s.window();
  if (w.x1 < 1 || w.y1 < 1 || w.x2 > platform::SCREEN_COLS || w.y2 > platform::SCREEN_ROWS ||
      w.x1 > w.x2 || w.y1 > w.y2)
    fail("the window lies off the screen or has its corners swapped");
  if (!inside(w, s.cursor_col(), s.cursor_row())) fail("the cursor left the window");
  if (s.where_x() != s.cursor_col() - w.x1 + 1 || s.where_y() != s.cursor_row() - w.y1 + 1)
    fail("console::where_x or console::where_y is not relative to the window");
}

// What must hold after every operation, against the state just before it.
void check(const ScreenMemory& s, const Snapshot& before) {
  check_place(s);
  const Window& w = s.window();
  bool cells_changed = false;
  for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
    for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
      const int at = ScreenMemory::offset(col, row);
      const bool same =
          s.bytes()[at] == before.cells[at] && s.bytes()[at + 1] == before.cells[at + 1];
      if (same) continue;
      cells_changed = true;
      if (!inside(before.window, col, row)) fail("a cell outside the window changed");
    }
  }
  const bool changed = cells_changed || !(w == before.window) || s.cursor_col() != before.col ||
                       s.cursor_row() != before.row;
  if (changed && s.generation() == before.generation) fail("a change was not counted");
}

void check_log(const ScreenMemory& s) {
  const auto ops = s.take_line_ops();
  if (ops.size() > ScreenMemory::MAX_LINE_OPS) fail("the row-move log outgrew its bound");
  for (const platform::LineOp& op : ops) {
    if (!inside(op.window, op.window.x1, op.row)) fail("a logged row move lies outside its window");
  }
  if (s.line_ops_overflowed()) fail("taking the log did not reset its overflow");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  ScreenMemory screen;
  for (int step = 0; step < 4000 && in.remaining_bytes() > 0; ++step) {
    const Snapshot before(screen);
    const auto attr = in.ConsumeIntegral<std::uint8_t>();
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: {
        const int x1 = argument(in), y1 = argument(in), x2 = argument(in), y2 = argument(in);
        screen.set_window(x1, y1, x2, y2);
        const bool valid = x1 >= 1 && y1 >= 1 && x2 <= platform::SCREEN_COLS &&
                           y2 <= platform::SCREEN_ROWS && x1 <= x2 && y1 <= y2;
        if (valid && (!(screen.window() == Window{x1, y1, x2, y2}) || screen.cursor_col() != x1 ||
                      screen.cursor_row() != y1))
          fail("a valid window was not taken with the cursor at its top left");
        if (!valid && (!(screen.window() == before.window) || screen.cursor_col() != before.col ||
                       screen.cursor_row() != before.row))
          fail("a refused window changed the window or the cursor");
        break;
      }
      case 1: {
        const int x = argument(in), y = argument(in);
        screen.goto_xy(x, y);
        const Window& w = before.window;
        const std::int64_t col = std::int64_t{w.x1} + x - 1, row = std::int64_t{w.y1} + y - 1;
        const bool valid = x >= 1 && y >= 1 && col <= w.x2 && row <= w.y2;
        if (valid && (screen.cursor_col() != col || screen.cursor_row() != row))
          fail("a cursor move inside the window was not made");
        if (!valid && (screen.cursor_col() != before.col || screen.cursor_row() != before.row))
          fail("a cursor move outside the window was made");
        break;
      }
      case 2:
      case 3: {
        const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 200);
        for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
          const Window window = screen.window();
          const int col = screen.cursor_col(), row = screen.cursor_row();
          const std::uint8_t ch = character(in);
          const bool bell = screen.write_char(ch, attr);
          if (bell != (ch == 7)) fail("only BEL asks for the bell");
          const bool cell = ch != 7 && ch != 8 && ch != 10 && ch != 13;
          // Written on the window's bottom-right cell, the character goes up a row with the
          // scroll that follows (and out of a window one row high).
          const bool scrolled = col == window.x2 && row == window.y2;
          const int at = ScreenMemory::offset(col, scrolled ? row - 1 : row);
          if (cell && (!scrolled || window.y1 < window.y2) &&
              (screen.bytes()[at] != ch || screen.bytes()[at + 1] != attr))
            fail("a written character is not where the cursor was");
          check_place(screen);
        }
        break;
      }
      case 4: screen.clear_window(attr); break;
      case 5: screen.insert_line(attr); break;
      case 6: screen.delete_line(attr); break;
      default: check_log(screen);
    }
    check(screen, before);
  }
  check_log(screen);
  return 0;
}
