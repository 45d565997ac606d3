// The screen memory model: the cells, the window and the cursor, and how writing behaves at
// the window's edges. Everything here works inside the current window's columns only.
#include "platform/pc/screen_memory.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint8_t BLANK = ' ';
constexpr std::uint8_t DEFAULT_ATTR = 7;

}  // namespace

// A fresh screen: blank in light grey on black, the whole screen as the window.
ScreenMemory::ScreenMemory() {
  for (int i = 0; i < VIDEOLEN; i += 2) {
    cells_[i] = BLANK;
    cells_[i + 1] = DEFAULT_ATTR;
  }
}

// A window with its corners swapped or off the screen is refused as a whole.
void ScreenMemory::set_window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > SCREEN_COLS || y2 > SCREEN_ROWS || x1 > x2 || y1 > y2) {
    return;
  }
  window_ = Window{x1, y1, x2, y2};
  cursor_col_ = x1;
  cursor_row_ = y1;
  ++generation_;
}

// Clearing blanks the window's cells only; the rest of each row keeps what it shows.
void ScreenMemory::clear_window(std::uint8_t attr) {
  for (int row = window_.y1; row <= window_.y2; ++row) {
    for (int col = window_.x1; col <= window_.x2; ++col) {
      cells_[offset(col, row)] = BLANK;
      cells_[offset(col, row) + 1] = attr;
    }
  }
  cursor_col_ = window_.x1;
  cursor_row_ = window_.y1;
  ++generation_;
}

// Positions are relative to the window; one outside it leaves the cursor where it is. The
// target is held against the window's width and height before it is added to the corner,
// so that no target, however far off, wraps around into the screen.
void ScreenMemory::goto_xy(int x, int y) {
  if (x < 1 || y < 1 || x > window_.x2 - window_.x1 + 1 || y > window_.y2 - window_.y1 + 1) {
    return;
  }
  cursor_col_ = window_.x1 + x - 1;
  cursor_row_ = window_.y1 + y - 1;
  ++generation_;
}

namespace {

// Copies the window's part of one row onto another row.
void copy_row_part(std::uint8_t* cells, const Window& w, int from_row, int to_row) {
  const std::uint8_t* from = cells + ScreenMemory::offset(w.x1, from_row);
  std::uint8_t* to = cells + ScreenMemory::offset(w.x1, to_row);
  std::copy(from, from + (w.x2 - w.x1 + 1) * 2, to);
}

// Blanks the window's part of one row.
void blank_row_part(std::uint8_t* cells, const Window& w, int row, std::uint8_t attr) {
  for (int col = w.x1; col <= w.x2; ++col) {
    cells[ScreenMemory::offset(col, row)] = BLANK;
    cells[ScreenMemory::offset(col, row) + 1] = attr;
  }
}

}  // namespace

// The rows from the cursor down move one row down; the window's bottom row is lost.
void ScreenMemory::insert_line(std::uint8_t attr) {
  for (int row = window_.y2; row > cursor_row_; --row) {
    copy_row_part(cells_.data(), window_, row - 1, row);
  }
  blank_row_part(cells_.data(), window_, cursor_row_, attr);
  log_line_op(LineOp::Kind::InsertLine, cursor_row_, attr);
  ++generation_;
}

// The rows below the cursor move one row up over it; a blank row comes in at the bottom.
void ScreenMemory::delete_line(std::uint8_t attr) {
  for (int row = cursor_row_; row < window_.y2; ++row) {
    copy_row_part(cells_.data(), window_, row + 1, row);
  }
  blank_row_part(cells_.data(), window_, window_.y2, attr);
  log_line_op(LineOp::Kind::DeleteLine, cursor_row_, attr);
  ++generation_;
}

// The window's rows move up by one and a blank row comes in at its bottom.
void ScreenMemory::scroll_window_up(std::uint8_t attr) {
  for (int row = window_.y1; row < window_.y2; ++row) {
    copy_row_part(cells_.data(), window_, row + 1, row);
  }
  blank_row_part(cells_.data(), window_, window_.y2, attr);
  log_line_op(LineOp::Kind::ScrollUp, window_.y1, attr);
}

// Past the bound the log is dropped as a whole: a reader cannot use a log with a gap.
void ScreenMemory::log_line_op(LineOp::Kind kind, int row, std::uint8_t attr) {
  if (line_ops_overflowed_) return;
  if (line_ops_.size() == MAX_LINE_OPS) {
    line_ops_.clear();
    line_ops_overflowed_ = true;
    return;
  }
  line_ops_.push_back(LineOp{kind, window_, row, attr});
}

// Hands the log over and starts a fresh one.
std::vector<LineOp> ScreenMemory::take_line_ops() const {
  std::vector<LineOp> taken;
  taken.swap(line_ops_);
  line_ops_overflowed_ = false;
  return taken;
}

// One row down in the same column; on the window's bottom row the window scrolls instead.
void ScreenMemory::line_feed(std::uint8_t attr) {
  if (cursor_row_ < window_.y2) {
    ++cursor_row_;
  } else {
    scroll_window_up(attr);
  }
}

// The cursor wraps as soon as the window's last column has been written, so a row exactly
// as wide as the window leaves the cursor at the start of the next row, and writing the
// window's bottom-right cell scrolls the window at once.
bool ScreenMemory::write_char(std::uint8_t ch, std::uint8_t attr) {
  switch (ch) {
    case 7:  // BEL: no cell; the caller rings
      return true;
    case 8:  // BS: one column left, erasing nothing, never past the first column
      if (cursor_col_ > window_.x1) --cursor_col_;
      break;
    case 10:  // LF: keeps the column
      line_feed(attr);
      break;
    case 13:  // CR
      cursor_col_ = window_.x1;
      break;
    default:
      cells_[offset(cursor_col_, cursor_row_)] = ch;
      cells_[offset(cursor_col_, cursor_row_) + 1] = attr;
      if (cursor_col_ < window_.x2) {
        ++cursor_col_;
      } else {
        cursor_col_ = window_.x1;
        line_feed(attr);
      }
      break;
  }
  ++generation_;
  return false;
}

}  // namespace platform
