// A small model of a VT terminal for the tests of the terminal output: it takes the bytes
// an xterm-like terminal takes (cursor motion, scroll region, index and reverse index,
// insert and delete line, erases, SGR colours and attributes, autowrap with or without the
// deferred wrap of xenl, bce, the title) and keeps what each cell shows. Beside it, the
// comparison of what the model shows with the screen memory it should show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt_model {

// A cell as the terminal shows it: its glyph (UTF-8) and its look; -1 is the default colour.
struct Cell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false, invisible = false;
};

struct Behaviour {
  int rows = 25;
  int cols = 80;
  bool am = true;    // writing the last column wraps
  bool xenl = true;  // ... at the next character only
  bool bce = false;  // erased and scrolled-in cells take the current background
};

class Terminal {
 public:
  explicit Terminal(Behaviour behaviour);

  void feed(std::string_view bytes);

  const Cell& at(int row, int col) const {  // 1-based
    return cells_[static_cast<std::size_t>((row - 1) * b_.cols + col - 1)];
  }
  int rows() const { return b_.rows; }
  int cols() const { return b_.cols; }
  int cursor_row() const { return row_ + 1; }
  int cursor_col() const { return col_ + 1; }
  bool cursor_shown() const { return cursor_shown_; }
  const std::string& title() const { return title_; }
  // A byte string the model does not know; empty while every byte was understood.
  const std::string& unknown() const { return unknown_; }

 private:
  void print(const std::string& glyph);
  void line_feed();
  void scroll(int top, int bottom, bool up);
  void erase(int row, int from_col, int to_col);
  Cell blank() const;
  void csi(std::string_view text);
  void sgr(const std::vector<int>& p);

  Behaviour b_;
  std::vector<Cell> cells_;
  int row_ = 0, col_ = 0;  // 0-based
  bool pending_wrap_ = false;
  int top_ = 0, bottom_ = 0;
  bool autowrap_ = true;
  bool cursor_shown_ = true;
  Cell look_;
  std::string title_;
  std::string unknown_;
  // The parser's state between feeds.
  std::string pending_;
};

// What the screen memory should look like on the terminal. The cursor block in the bottom
// right cell shows as a blank of its colour. Cells of a larger terminal outside the screen
// keep the default colours.
struct Expectation {
  bool pc_colours = false;  // every cell explicit in the PC's colours
  int hidden_rows = 0;      // 1: terminal row 1 shows screen row 2
  bool can_hide_cursor = true;
};

// The first difference between what the model shows and the cells (4000 bytes of screen
// memory) with the DOS cursor; empty when there is none. A blank is compared by its
// background only; the default background stands for black only without pc_colours.
std::string first_difference(const Terminal& t, const std::uint8_t* cells, int cursor_col,
                             int cursor_row, const Expectation& e);

}  // namespace vt_model
