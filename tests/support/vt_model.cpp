// The VT terminal model and its comparison with screen memory (see vt_model.h).
#include "support/vt_model.h"

#include <algorithm>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/pc/screen_memory.h"

namespace vt_model {

namespace {

// Bytes fed in are parsed one control sequence or character at a time, and each may change the
// cell grid, the cursor, the modes or the look given to the next character. A sequence cut off at
// the end of one feed is held and put in front of the next. Input that is not understood is
// collected as text, which the comparison reports before it looks at a single cell. The comparison
// then checks the screen's cells, the cells outside it and the cursor, and stops at the first
// mismatch.
constexpr char ESC = '\x1b';
// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round: PC 1 (blue) becomes 4, PC
// 3 (cyan) becomes 6.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A missing number is kept as -1, so "5;" gives 5 and -1, and an empty text gives a single -1. The
// result therefore has at least one entry, which lets callers read p[0] unchecked.
std::vector<int> parameters(std::string_view text) {
  std::vector<int> p;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps the multiplication by ten within an int however many digits come.
      if (value > 100000) value = 100000;
    } else if (c == ';') {
      p.push_back(value);
      value = -1;
    }
  }
  p.push_back(value);
  return p;
}

// Zero counts as missing, as terminals treat it in cursor positions and repeat counts.
int param(const std::vector<int>& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] > 0 ? p[i] : fallback;
}

}  // namespace

// b_ is declared before cells_ and bottom_, so it is already set when they are computed from it.
Terminal::Terminal(Behaviour behaviour)
    : b_(behaviour), cells_(static_cast<std::size_t>(b_.rows * b_.cols)), bottom_(b_.rows - 1) {}

Cell Terminal::blank() const {
  Cell c;
  // Under reverse the colour seen behind the text is the foreground, so that one fills the cell.
  if (b_.bce) c.bg = look_.reverse ? look_.fg : look_.bg;
  return c;
}

void Terminal::erase(int row, int from_col, int to_col) {
  for (int col = from_col; col <= to_col; ++col)
    cells_[static_cast<std::size_t>(row * b_.cols + col)] = blank();
}

// Rows top..bottom (0-based) move by one; the row that comes in is blank.
void Terminal::scroll(int top, int bottom, bool up) {
  auto row_at = [&](int row) { return cells_.begin() + row * b_.cols; };
  if (up) {
    // The ranges overlap, so the copy direction matters: forwards when rows move up, backwards
    // when they move down. With top equal to bottom nothing is copied and the row is just erased.
    std::copy(row_at(top + 1), row_at(bottom + 1), row_at(top));
    erase(bottom, 0, b_.cols - 1);
  } else {
    std::copy_backward(row_at(top), row_at(bottom), row_at(bottom + 1));
    erase(top, 0, b_.cols - 1);
  }
}

void Terminal::line_feed() {
  pending_wrap_ = false;
  // Only the region's bottom row scrolls. A cursor below the region moves down to the last row of
  // the terminal and then stays there. The column is kept.
  if (row_ == bottom_)
    scroll(top_, bottom_, true);
  else if (row_ < b_.rows - 1)
    ++row_;
}

void Terminal::print(const std::string& glyph) {
  // The wrap left by a character in the last column happens only now, so filling the bottom right
  // cell does not scroll by itself. If autowrap was switched off in between, the character
  // overwrites the last column.
  if (pending_wrap_) {
    pending_wrap_ = false;
    if (autowrap_) {
      col_ = 0;
      line_feed();
    }
  }
  Cell c = look_;
  c.glyph = glyph;
  cells_[static_cast<std::size_t>(row_ * b_.cols + col_)] = c;
  if (col_ < b_.cols - 1) {
    ++col_;
  } else if (autowrap_ && b_.am) {
    if (b_.xenl) {
      pending_wrap_ = true;
    } else {
      col_ = 0;
      line_feed();
    }
  }
}

void Terminal::sgr(const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A missing parameter means 0, so a bare "CSI m" resets the look.
    const int v = p[i] < 0 ? 0 : p[i];
    if (v == 0) {
      look_ = Cell{};
    } else if (v == 1) {
      look_.bold = true;
    } else if (v == 4) {
      look_.underline = true;
    } else if (v == 5) {
      look_.blink = true;
    } else if (v == 7) {
      look_.reverse = true;
    } else if (v == 8) {
      look_.invisible = true;
    } else if (v >= 30 && v <= 37) {
      look_.fg = v - 30;
    } else if (v >= 40 && v <= 47) {
      look_.bg = v - 40;
    } else if (v >= 90 && v <= 97) {
      look_.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      look_.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? look_.fg : look_.bg) = p[i + 2];
      // Skips the 5 and the colour number: in "38;5;12" the 5 would otherwise switch blink on.
      i += 2;
    } else if (v == 39) {
      look_.fg = -1;
    } else if (v == 49) {
      look_.bg = -1;
    } else {
      unknown_ += "SGR " + std::to_string(v) + " ";
    }
  }
}

// The text runs from after the bracket up to and including the final byte, so it is never empty.
void Terminal::csi(std::string_view text) {
  const char final = text.back();
  std::string_view body = text.substr(0, text.size() - 1);
  const bool private_mode = !body.empty() && body.front() == '?';
  if (private_mode) body.remove_prefix(1);
  const std::vector<int> p = parameters(body);
  if (private_mode) {
    if (final != 'h' && final != 'l') return void(unknown_ += "CSI ?" + std::string(text) + " ");
    for (int mode : p) {
      if (mode == 7) autowrap_ = final == 'h';
      if (mode == 25) cursor_shown_ = final == 'h';
    }
    return;
  }
  switch (final) {
    case 'H':
      row_ = std::clamp(param(p, 0, 1), 1, b_.rows) - 1;
      col_ = std::clamp(param(p, 1, 1), 1, b_.cols) - 1;
      pending_wrap_ = false;
      return;
    case 'C':
      col_ = std::min(col_ + param(p, 0, 1), b_.cols - 1);
      pending_wrap_ = false;
      return;
    case 'r': {
      const int top = param(p, 0, 1) - 1;
      const int bottom = param(p, 1, b_.rows) - 1;
      // A region needs at least two rows and must fit the terminal, otherwise the old one stays.
      // The cursor goes home either way.
      if (top < bottom && bottom < b_.rows) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = col_ = 0;
      pending_wrap_ = false;
      return;
    }
    case 'K': erase(row_, col_, b_.cols - 1); pending_wrap_ = false; return;
    case 'J':
      if (p[0] == 2) {
        for (int row = 0; row < b_.rows; ++row) erase(row, 0, b_.cols - 1);
      } else {
        unknown_ += "CSI " + std::string(text) + " ";
      }
      return;
    case 'L':
    case 'M':
      // Rows from the cursor to the region's bottom move, up for M and down for L. Outside the
      // region no row moves, but the cursor still returns to the first column.
      if (row_ >= top_ && row_ <= bottom_) {
        for (int n = param(p, 0, 1); n > 0; --n) scroll(row_, bottom_, final == 'M');
      }
      col_ = 0;
      pending_wrap_ = false;
      return;
    case 'm': sgr(p); return;
    default: unknown_ += "CSI " + std::string(text) + " "; return;
  }
}

void Terminal::feed(std::string_view bytes) {
  std::string data = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == ESC) {
      // Each break on an incomplete sequence leaves i at its first byte, so the whole sequence is
      // parsed again once the rest has arrived.
      if (i + 1 >= data.size()) break;
      const char kind = data[i + 1];
      if (kind == '[') {
        std::size_t end = i + 2;
        while (end < data.size() && !(data[end] >= 0x40 && data[end] <= 0x7E)) ++end;
        if (end >= data.size()) break;
        csi(std::string_view(data).substr(i + 2, end - i - 1));
        i = end + 1;
      } else if (kind == ']') {
        const std::size_t st = data.find("\x1b\\", i);
        if (st == std::string::npos) break;
        const std::string_view text = std::string_view(data).substr(i + 2, st - i - 2);
        if (text.substr(0, 2) == "2;") title_ = std::string(text.substr(2));
        i = st + 2;
      } else if (kind == '(') {
        if (i + 2 >= data.size()) break;
        i += 3;  // a character set: always ASCII here
      } else if (kind == 'M') {
        pending_wrap_ = false;
        if (row_ == top_)
          scroll(top_, bottom_, false);
        else if (row_ > 0)
          --row_;
        i += 2;
      } else {
        unknown_ += "ESC " + std::string(1, kind) + " ";
        i += 2;
      }
      continue;
    }
    if (c == '\n') {
      line_feed();
      ++i;
    } else if (c == '\r') {
      col_ = 0;
      pending_wrap_ = false;
      ++i;
    } else if (c == '\a') {
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      unknown_ += "control " + std::to_string(c) + " ";
      ++i;
    } else {
      // The lead byte gives the UTF-8 length, so a multi-byte character lands in one cell.
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + length > data.size()) break;
      print(data.substr(i, length));
      i += length;
    }
  }
  if (i < data.size()) pending_ = data.substr(i);
}

std::string first_difference(const Terminal& t, const std::uint8_t* cells, int cursor_col,
                             int cursor_row, const Expectation& e) {
  using platform::ScreenMemory;
  if (!t.unknown().empty()) return "bytes the model does not know: " + t.unknown();
  const int shown_rows = platform::SCREEN_ROWS - e.hidden_rows;
  for (int term_row = 1; term_row <= shown_rows; ++term_row) {
    // With one hidden row, terminal row 1 is compared with screen row 2.
    const int row = term_row + e.hidden_rows;
    for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
      const int at = ScreenMemory::offset(col, row);
      std::string glyph;
      platform::append_utf8(glyph, platform::cp437_to_unicode(cells[at]));
      const std::uint8_t attr = cells[at + 1];
      // Bit 7 of the attribute is blink, so the background has three bits: 0x1F is PC background
      // 1, ANSI 4, under bright white.
      int want_bg = ANSI_OF_PC[(attr >> 4) & 7];
      // A full block shows only its foreground, so that becomes the wanted background, with 8
      // added when bright: attribute 0x0F wants 15.
      if (row == platform::SCREEN_ROWS && col == platform::SCREEN_COLS && cells[at] == 0xDB) {
        glyph = " ";
        want_bg = ANSI_OF_PC[attr & 7] + ((attr & 8) != 0 ? 8 : 0);
      }
      const int want_fg = ANSI_OF_PC[attr & 7];
      const bool want_bright = (attr & 8) != 0;
      const Cell& have = t.at(term_row, col);
      // The colours as they show: the default ones as the theme's, which stand for the
      // PC's black and light grey only on a dark theme.
      constexpr int THEME = 99;
      // Reverse is resolved before the defaults, so a default colour is judged by the side on
      // which it shows.
      int bg = have.reverse ? have.fg : have.bg;
      int fg = have.reverse ? have.bg : have.fg;
      // THEME equals no PC colour, so with pc_colours a cell left at the default background is a
      // mismatch.
      if (bg < 0) bg = e.pc_colours ? THEME : 0;
      if (fg < 0) fg = e.pc_colours ? THEME : 7;
      bool bright = have.bold;
      // Bright may come from bold or from colours 8 to 15: foreground 12 counts as 4 with bright.
      if (fg >= 8 && fg < 16) {
        fg -= 8;
        bright = true;
      }
      const std::string where = "row " + std::to_string(row) + " col " + std::to_string(col);
      if (bg != want_bg)
        return where + ": background " + std::to_string(bg) + " for " + std::to_string(want_bg);
      // A blank (a space, or the no-break space of byte 255) shows only its background.
      auto blank = [](const std::string& g) { return g == " " || g == "\u00a0"; };
      if (blank(glyph) && (blank(have.glyph) || have.invisible)) continue;
      if (have.glyph != glyph) return where + ": glyph " + have.glyph + " for " + glyph;
      if (fg != want_fg || bright != want_bright)
        return where + ": foreground " + std::to_string(fg) + (bright ? " bright" : "") +
               " for " + std::to_string(want_fg) + (want_bright ? " bright" : "");
      if (have.blink != ((attr & 0x80) != 0)) return where + ": blink";
    }
  }
  for (int term_row = 1; term_row <= t.rows(); ++term_row)
    for (int col = 1; col <= t.cols(); ++col) {
      // Cells already compared are skipped; what remains is right of the screen or below its last
      // shown row.
      if (term_row <= shown_rows && col <= platform::SCREEN_COLS) continue;
      const Cell& have = t.at(term_row, col);
      if (have.bg != -1 || have.reverse || have.glyph != " ")
        return "outside the screen, row " + std::to_string(term_row) + " col " +
               std::to_string(col) + ": background " + std::to_string(have.bg) + " glyph " +
               have.glyph;
    }
  // Clamping keeps the lookup inside the cells when the DOS cursor is off the screen.
  const int col = std::clamp(cursor_col, 1, platform::SCREEN_COLS);
  const int row = std::clamp(cursor_row, 1, platform::SCREEN_ROWS);
  const int at = ScreenMemory::offset(col, row);
  const std::uint8_t attr = cells[at + 1];
  // The cursor takes the cell's foreground, so it vanishes on a full block or where both colours
  // match. The bright bit counts: 0x11 hides it, 0x19 does not.
  const bool unseen = cells[at] == 0xDB || (attr & 0x0F) == ((attr >> 4) & 0x07) ||
                      row <= e.hidden_rows;
  // A cursor on the hidden row is expected on terminal row 1 when it cannot be hidden.
  const int want_row = std::max(row - e.hidden_rows, 1);
  if (unseen && e.can_hide_cursor) {
    if (t.cursor_shown()) return "the cursor shows where it cannot be seen";
  } else {
    if (!t.cursor_shown()) return "the cursor is hidden where it can be seen";
    if (t.cursor_row() != want_row || t.cursor_col() != col)
      return "cursor at " + std::to_string(t.cursor_row()) + "," +
             std::to_string(t.cursor_col()) + " for " + std::to_string(want_row) + "," +
             std::to_string(col);
  }
  return {};
}

}  // namespace vt_model
