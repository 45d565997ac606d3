// The PC text screen as the programs see it: 4000 bytes of screen memory (25 rows of 80
// cells, character byte then attribute byte), the current window and the cursor.
// A pure model: no I/O, no terminal. The console writes through it and presenters read it.
// Owns the DOS rules for writing at the edges: wrap as soon as the window's last column is
// written, scroll when moving down from the window's last row, CR, LF, BS and BEL.
// It also keeps a short log of the whole-row moves (insert, delete, window scroll) since a
// presenter last took it, so that a terminal can be told to move rows instead of redrawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int VIDEOLEN = SCREEN_COLS * SCREEN_ROWS * 2;

// An inclusive rectangle in screen coordinates, counted from 1.
struct Window {
  int x1 = 1, y1 = 1, x2 = SCREEN_COLS, y2 = SCREEN_ROWS;
  bool operator==(const Window&) const = default;
};

// One row move inside a window: an inserted row at row (the rows below move down), a
// deleted row at row (the rows below move up), or the window scrolled up by one (row is
// the window's top). attr is the attribute of the blank row that comes in.
struct LineOp {
  enum class Kind : std::uint8_t { InsertLine, DeleteLine, ScrollUp };
  Kind kind = Kind::ScrollUp;
  Window window{};
  int row = 1;
  std::uint8_t attr = 7;
  bool operator==(const LineOp&) const = default;
};

class ScreenMemory {
 public:
  // Blank cells in attribute 7, the whole screen as the window, the cursor at (1,1).
  ScreenMemory();

  std::uint8_t* bytes() { return cells_.data(); }
  const std::uint8_t* bytes() const { return cells_.data(); }
  std::uint8_t char_at(int col, int row) const { return cells_[offset(col, row)]; }
  std::uint8_t attr_at(int col, int row) const { return cells_[offset(col, row) + 1]; }
  static int offset(int col, int row) { return ((row - 1) * SCREEN_COLS + (col - 1)) * 2; }

  const Window& window() const { return window_; }
  // Ignored when x1 > x2, y1 > y2 or a corner lies off the screen; else the cursor goes to
  // the window's top left.
  void set_window(int x1, int y1, int x2, int y2);

  // Fills the window with blanks in attr; the cursor goes to its top left.
  void clear_window(std::uint8_t attr);

  // Window-relative cursor; a target outside the window is ignored.
  void goto_xy(int x, int y);
  int where_x() const { return cursor_col_ - window_.x1 + 1; }
  int where_y() const { return cursor_row_ - window_.y1 + 1; }
  // Absolute cursor position on the screen.
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }

  // Within the window, from the cursor row down: a blank row in attr is inserted at the
  // cursor row and the window's bottom row is lost.
  void insert_line(std::uint8_t attr);
  // Within the window: the cursor row is deleted, a blank row in attr comes in at the bottom.
  void delete_line(std::uint8_t attr);

  // Writes one byte with the console's control handling (CR, LF, BS, BEL; every other byte
  // is a cell). Returns true when the byte was BEL, which writes no cell: the caller rings.
  bool write_char(std::uint8_t ch, std::uint8_t attr);

  // Counts every change to the cells, the window or the cursor; presenters compare it to
  // skip work when nothing changed.
  std::uint64_t generation() const { return generation_; }
  // Direct writes into bytes() do not count themselves; their writer calls this.
  void touch() { ++generation_; }

  // The row moves since the last call, oldest first, and the log emptied. At most
  // MAX_LINE_OPS are kept: after more, line_ops_overflowed() is true (until the next take)
  // and the moves are lost, so the reader redraws instead.
  static constexpr std::size_t MAX_LINE_OPS = 64;
  // A presenter takes the log while it reads the screen, so the log is no part of the
  // screen's value: taking it works on a const screen.
  std::vector<LineOp> take_line_ops() const;
  bool line_ops_overflowed() const { return line_ops_overflowed_; }

 private:
  void scroll_window_up(std::uint8_t attr);
  void line_feed(std::uint8_t attr);
  void log_line_op(LineOp::Kind kind, int row, std::uint8_t attr);

  std::array<std::uint8_t, VIDEOLEN> cells_{};
  Window window_{};
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  std::uint64_t generation_ = 0;
  mutable std::vector<LineOp> line_ops_;
  mutable bool line_ops_overflowed_ = false;
};

}  // namespace platform
