// The console's view of the screen memory (see console_screen.h).
#include "platform/windows/console_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pc/cp437.h"

namespace platform::windows_console {

namespace {

constexpr std::uint8_t PLAIN_ATTR = 7;
constexpr std::uint8_t SOLID_BLOCK = 0xDB;

bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The cursor block in the bottom right cell shows as a blank of its colour, as on a
// terminal: a font's block can leave a seam of the background under it.
CHAR_INFO cell_of(std::uint8_t ch, std::uint8_t attr, int col, int row) {
  CHAR_INFO cell{};
  if (ch == SOLID_BLOCK && col == SCREEN_COLS && row == SCREEN_ROWS) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = static_cast<WORD>((attr & 0x0F) << 4);
    return cell;
  }
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(ch));
  cell.Attributes = attr;
  return cell;
}

// Moves whole rows of a cell copy within columns x1 to x2: the rows from..to_last land on
// the rows from dest on; the row left behind is blank in attr.
void move_copy_rows(std::uint8_t* cells, int x1, int x2, int from, int from_last, int dest,
                    int vacated, std::uint8_t attr) {
  const auto width = static_cast<std::size_t>(x2 - x1 + 1) * 2;
  const int count = from_last - from + 1;
  std::vector<std::uint8_t> moved(width * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    std::memcpy(moved.data() + width * i, cells + ScreenMemory::offset(x1, from + i), width);
  for (int i = 0; i < count; ++i)
    std::memcpy(cells + ScreenMemory::offset(x1, dest + i), moved.data() + width * i, width);
  for (int col = x1; col <= x2; ++col) {
    cells[ScreenMemory::offset(col, vacated)] = ' ';
    cells[ScreenMemory::offset(col, vacated) + 1] = attr;
  }
}

}  // namespace

void ConsoleScreen::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  shown_known_ = false;
}

void ConsoleScreen::show(const ScreenMemory& screen) {
  const bool same_screen = last_screen_ == &screen;
  if (same_screen && last_generation_ == screen.generation() && shown_known_) return;
  const bool overflowed = screen.line_ops_overflowed();
  const std::vector<LineOp> ops = screen.take_line_ops();
  std::memcpy(wanted_.data(), screen.bytes(), VIDEOLEN);
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  last_screen_ = &screen;
  last_generation_ = screen.generation();
  if (too_small()) {
    if (!notice_shown_) show_notice();
    return;
  }
  if (!shown_known_) {
    sink_.clear();
    write_all();
  } else if (!same_screen || overflowed) {
    write_all();
  } else {
    bool moved = true;
    for (const LineOp& op : ops) {
      if (!apply_move(op)) {
        moved = false;
        break;
      }
    }
    if (moved) {
      write_changed_rows();
    } else {
      write_all();
    }
  }
  show_title();
  show_cursor();
}

void ConsoleScreen::redraw() {
  shown_known_ = false;
  if (too_small()) {
    show_notice();
    return;
  }
  sink_.clear();
  write_all();
  show_title();
  show_cursor();
}

// The notice stands alone in the middle of the view; the screen waits in wanted_.
void ConsoleScreen::show_notice() {
  sink_.clear();
  std::wstring text = SMALL_NOTICE;
  if (static_cast<int>(text.size()) > cols_)
    text.resize(static_cast<std::size_t>(std::max(cols_, 0)));
  std::vector<CHAR_INFO> cells;
  for (const wchar_t ch : text) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = ch;
    cell.Attributes = PLAIN_ATTR;
    cells.push_back(cell);
  }
  if (!cells.empty() && rows_ > 0) {
    const int left = std::max((cols_ - static_cast<int>(cells.size())) / 2, 0);
    sink_.write_cells(left, rows_ / 2, static_cast<int>(cells.size()), 1, cells.data());
  }
  sink_.set_cursor(0, 0, false);
  notice_shown_ = true;
  shown_known_ = false;
}

// A row move of the screen memory as the same move of the console's rows (and of the copy
// of what it shows). Answers false for a move the view cannot make alone: one that reaches
// row 1 while row 1 stands in the title.
bool ConsoleScreen::apply_move(const LineOp& op) {
  const Window& w = op.window;
  if (w.y1 < first_row()) return false;
  const int top = op.kind == LineOp::Kind::ScrollUp ? w.y1 : op.row;
  if (top < w.y1 || top > w.y2) return false;
  if (top == w.y2) {
    // Only the window's last row changes: the changed cells bring it.
    return true;
  }
  CHAR_INFO fill{};
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = op.attr;
  const int offset = first_row();
  if (op.kind == LineOp::Kind::InsertLine) {
    sink_.move_rows(w.x1 - 1, w.x2 - 1, top - offset, w.y2 - 1 - offset, top + 1 - offset,
                    top - offset, w.y2 - offset, fill);
    move_copy_rows(shown_.data(), w.x1, w.x2, top, w.y2 - 1, top + 1, top, op.attr);
  } else {
    sink_.move_rows(w.x1 - 1, w.x2 - 1, top + 1 - offset, w.y2 - offset, top - offset, top - offset,
                    w.y2 - offset, fill);
    move_copy_rows(shown_.data(), w.x1, w.x2, top + 1, w.y2, top, w.y2, op.attr);
  }
  return true;
}

// Each visible row's cells from its first changed one to its last changed one.
void ConsoleScreen::write_changed_rows() {
  for (int row = first_row(); row <= SCREEN_ROWS; ++row) {
    int first = 0, last = 0;
    for (int col = 1; col <= SCREEN_COLS; ++col) {
      const int at = ScreenMemory::offset(col, row);
      if (wanted_[at] == shown_[at] && wanted_[at + 1] == shown_[at + 1]) continue;
      if (first == 0) first = col;
      last = col;
    }
    if (first != 0) write_span(row, first, last);
  }
}

void ConsoleScreen::write_all() {
  const int offset = first_row();
  const int rows = SCREEN_ROWS - offset + 1;
  std::vector<CHAR_INFO> cells;
  cells.reserve(static_cast<std::size_t>(rows * SCREEN_COLS));
  for (int row = offset; row <= SCREEN_ROWS; ++row)
    for (int col = 1; col <= SCREEN_COLS; ++col) {
      const int at = ScreenMemory::offset(col, row);
      cells.push_back(cell_of(wanted_[at], wanted_[at + 1], col, row));
    }
  sink_.write_cells(0, 0, SCREEN_COLS, rows, cells.data());
  cells_written_ += cells.size();
  shown_ = wanted_;
  shown_known_ = true;
  notice_shown_ = false;
}

void ConsoleScreen::write_span(int row, int first_col, int last_col) {
  std::vector<CHAR_INFO> cells;
  for (int col = first_col; col <= last_col; ++col) {
    const int at = ScreenMemory::offset(col, row);
    cells.push_back(cell_of(wanted_[at], wanted_[at + 1], col, row));
    shown_[at] = wanted_[at];
    shown_[at + 1] = wanted_[at + 1];
  }
  sink_.write_cells(first_col - 1, row - first_row(), static_cast<int>(cells.size()), 1,
                    cells.data());
  cells_written_ += cells.size();
}

// At 24 rows, row 1's text without its blanks at both ends (or the program's own title);
// else the user's own title.
void ConsoleScreen::show_title() {
  std::wstring text;
  if (first_row() == 2 && !fixed_title_.empty()) {
    text = fixed_title_;
  } else if (first_row() == 2) {
    int first = 1, last = SCREEN_COLS;
    while (first <= last && is_blank(wanted_[ScreenMemory::offset(first, 1)])) ++first;
    while (last >= first && is_blank(wanted_[ScreenMemory::offset(last, 1)])) --last;
    for (int col = first; col <= last; ++col)
      text += static_cast<wchar_t>(cp437_to_unicode(wanted_[ScreenMemory::offset(col, 1)]));
  }
  if (title_known_ && text == title_) return;
  sink_.set_title(text);
  title_ = std::move(text);
  title_known_ = true;
}

// The cursor stands where the screen memory has it. The PC draws it in the cell's
// foreground, so on a solid block or in a cell whose foreground is its background it cannot
// be seen: the console's is hidden there, and on row 1 at 24 rows.
void ConsoleScreen::show_cursor() {
  const int col = std::clamp(cursor_col_, 1, SCREEN_COLS);
  const int row = std::clamp(cursor_row_, 1, SCREEN_ROWS);
  const int at = ScreenMemory::offset(col, row);
  const std::uint8_t attr = wanted_[at + 1];
  const bool unseen =
      wanted_[at] == SOLID_BLOCK || (attr & 0x0F) == ((attr >> 4) & 0x07) || row < first_row();
  sink_.set_cursor(col - 1, std::max(row - first_row(), 0), !unseen);
}

}  // namespace platform::windows_console
