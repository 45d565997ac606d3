// The terminal output: the shadow of what the terminal shows, the row moves sent as the
// terminal's own (scroll region, index, insert and delete line), the cells that differ
// sent with the cheapest cursor motion and look change, and all of it in one write.
//
// The scroll region is left where the last scroll set it, the look is never reset at the
// end of a present, and a hidden cursor is never moved: the next scroll then usually
// costs an index and a carriage return on top of its new text. The terminal's autowrap
// is never relied on: the cursor position after the last column counts as unknown.
#include "platform/linux/terminal_output.h"

#include <algorithm>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"
#include "platform/linux/terminfo.h"

namespace platform {

namespace {

constexpr std::uint8_t BOLD = 1, BLINK = 2, REVERSE = 4, UNDERLINE = 8, INVISIBLE = 16;
constexpr std::uint8_t SOLID_BLOCK = 0xDB;
constexpr int MAX_LINE_FEEDS = 3;

// The ANSI colour of each PC colour 0-7 (PC 1 blue is ANSI 4, PC 4 red is ANSI 1, ...).
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bytes that show no glyph: only their background can be seen.
bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

using terminfo::without_padding;

// A Unicode code point as UTF-8.
std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

// The shorter of two ways; an empty way that is not "already there" never wins.
void keep_shorter(std::string& best, bool& have_best, std::string candidate) {
  if (!have_best || candidate.size() < best.size()) {
    best = std::move(candidate);
    have_best = true;
  }
}

}  // namespace

// Glyphs are made once for the draw style; the shadow starts unknown.
TerminalOutput::TerminalOutput(TerminalCaps caps, DrawStyle style, Sink sink, int term_rows)
    : caps_(std::move(caps)), style_(style), sink_(std::move(sink)), term_rows_(term_rows) {
  for (std::string* cap :
       {&caps_.cup, &caps_.csr, &caps_.cuf, &caps_.il1, &caps_.dl1, &caps_.ind, &caps_.ri,
        &caps_.cr, &caps_.el, &caps_.clear, &caps_.sgr0, &caps_.setaf, &caps_.setab,
        &caps_.bold, &caps_.blink, &caps_.rev, &caps_.smul, &caps_.invis, &caps_.civis,
        &caps_.cnorm, &caps_.rmam, &caps_.smam, &caps_.bel})
    *cap = without_padding(*cap);
  set_style(style_);
  resized(term_rows);
}

// After a resize (or another program's output) the terminal may have reset its region,
// its look and its cursor's visibility, and moved its cursor.
void TerminalOutput::resized(int term_rows, int hidden_rows, int term_cols) {
  term_rows_ = term_rows;
  hidden_rows_ = hidden_rows;
  term_cols_ = term_cols;
  shadow_valid_ = false;
  row_ = col_ = 0;
  look_known_ = false;
  cursor_shown_ = -1;
  title_known_ = false;
  if (caps_.csr.empty()) {
    region_top_ = first_row();  // without csr the region is always the whole terminal
    region_bottom_ = last_row();
  } else {
    region_top_ = region_bottom_ = 0;
  }
}

// The look of a PC attribute: colours (bright foregrounds bold below 16 colours) or the
// monochrome display's bright, underline, reverse and blink.
TerminalOutput::Look TerminalOutput::look_of(std::uint8_t attr) const {
  Look look;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (style_.mono) {
    if ((fg & 7) == 0 && bg == 0) {
      look.flags = INVISIBLE;  // black on black
      return look;
    }
    if (bg != 0 && (fg & 7) == 0) look.flags |= REVERSE;
    if ((fg & 7) == 1 && bg == 0) look.flags |= UNDERLINE;
    if (attr & 0x08) look.flags |= BOLD;
    if (attr & 0x80) look.flags |= BLINK;
    return look;
  }
  if (attr & 0x80) look.flags |= BLINK;
  // Light grey on black: the terminal's own colours, where its background is dark.
  if (fg == 7 && bg == 0 && !style_.pc_colours) return look;
  int ansi_fg = ANSI_OF_PC[fg & 7];
  if (fg & 8) {
    if (caps_.colours >= 16)
      ansi_fg += 8;
    else
      look.flags |= BOLD;
  }
  look.fg = ansi_fg;
  // On a dark background black is the terminal's own background everywhere, as erased and
  // scrolled-in cells show it, so that no cell the screen memory holds as black shows
  // another black. Otherwise black is drawn as black, like every other colour.
  look.bg = bg == 0 && !style_.pc_colours ? -1 : ANSI_OF_PC[bg];
  return look;
}

// A solid block shows nothing but its foreground: as a blank in that colour, the font's
// block cannot leave a seam of the background under it. The PC's black is the theme's,
// as everywhere.
TerminalOutput::Look TerminalOutput::block_look(std::uint8_t attr) const {
  const int fg = attr & 0x0F;
  Look look;
  if (style_.mono) {
    if ((fg & 7) != 0) look.flags = REVERSE;
    return look;
  }
  if (fg == 0 && !style_.pc_colours) return look;
  look.bg = ANSI_OF_PC[fg & 7] + ((fg & 8) && caps_.colours >= 16 ? 8 : 0);
  look.fg = look.bg;
  return look;
}

// The cell as it is to be drawn; a trailing blank stays the terminal's own blank. The
// cursor block in the bottom right cell is drawn as a blank of its colour.
TerminalOutput::Target TerminalOutput::target_at(const std::uint8_t* cells, int col, int row,
                                                 int trailing_from) const {
  int at = ScreenMemory::offset(col, row);
  Target t;
  t.ch = cells[at];
  t.trailing = col >= trailing_from;
  t.look = t.trailing ? erase_look() : look_of(cells[at + 1]);
  if (col == SCREEN_COLS && row == SCREEN_ROWS && t.ch == SOLID_BLOCK) {
    t.ch = ' ';
    t.look = block_look(cells[at + 1]);
  }
  return t;
}

// True when the terminal already shows the cell as wanted. A blank shows only its
// background, so its foreground and brightness do not count.
bool TerminalOutput::matches(const ShadowCell& have, const Target& want) const {
  if (!have.known) return false;
  if (glyph_[have.ch] != glyph_[want.ch]) return false;
  if (have.look == want.look) return true;
  if (glyph_[want.ch] != " ") return false;
  if ((have.look.flags | want.look.flags) & (REVERSE | UNDERLINE)) return false;
  return have.look.bg == want.look.bg;
}

void TerminalOutput::present(const std::uint8_t* cells, int cursor_col, int cursor_row,
                             const std::vector<LineOp>& ops, bool redraw_all) {
  bool full = redraw_all || !shadow_valid_;
  if (full)
    redraw_prefix();
  else
    apply_ops(ops);
  // The body rows last, so that the look stays the one a scroll of the body needs, and the
  // title and status rows first.
  if (first_row() == 1)
    diff_row(cells, 1);
  else
    send_title(cells);
  diff_row(cells, SCREEN_ROWS);
  for (int row = 2; row < SCREEN_ROWS; ++row) diff_row(cells, row);
  place_cursor(cells, cursor_col, cursor_row, full);
  flush();
}

// A full redraw starts from a cleared terminal in the default look, with the scroll
// region the next scroll will likely want: the one the last scroll used. Before the screen
// memory moved any rows it is the whole terminal, and the first scroll sets its own.
void TerminalOutput::redraw_prefix() {
  emit(caps_.sgr0);
  look_ = Look{};
  look_known_ = !caps_.sgr0.empty();
  if (!caps_.csr.empty()) {
    region_top_ = region_bottom_ = 0;
    if (preferred_top_ != 0)
      set_region(preferred_top_, preferred_bottom_);
    else
      set_region(first_row(), last_row());
  }
  ShadowCell blank;
  if (!caps_.clear.empty()) {
    // A clear that reaches cells outside the screen is made in the default colours.
    if (box_fills_terminal()) prepare_erase();
    emit(caps_.clear);
    row_ = first_row();  // clear homes the cursor
    col_ = 1;
    blank.look = box_fills_terminal() ? erase_look() : Look{};
    blank.known = look_known_;
  } else {
    row_ = col_ = 0;
  }
  shadow_.fill(blank);
  shadow_valid_ = true;
}

// Each whole-width row move goes out as a scroll of the rows it moved. A row deleted and
// then inserted lower in the same window is one scroll up of the rows between (and the
// other way round one scroll down), which is how a viewer scrolls its body by a line.
void TerminalOutput::apply_ops(const std::vector<LineOp>& ops) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const LineOp& op = ops[i];
    if (op.window.x1 != 1 || op.window.x2 != SCREEN_COLS) continue;  // the diff redraws it
    if (op.kind == LineOp::Kind::DeleteLine && i + 1 < ops.size()) {
      const LineOp& next = ops[i + 1];
      if (next.kind == LineOp::Kind::InsertLine && next.window == op.window) {
        if (op.row < next.row) scroll_rows(op.row, next.row, true);
        if (op.row > next.row) scroll_rows(next.row, op.row, false);
        ++i;  // the same row out and in again moves nothing: the diff rewrites it
        continue;
      }
    }
    switch (op.kind) {
      case LineOp::Kind::DeleteLine: scroll_rows(op.row, op.window.y2, true); break;
      case LineOp::Kind::InsertLine: scroll_rows(op.row, op.window.y2, false); break;
      case LineOp::Kind::ScrollUp: scroll_rows(op.window.y1, op.window.y2, true); break;
    }
  }
}

// Rows top..bottom move by one (up: the top row goes, a blank comes in at the bottom),
// on the terminal and in the shadow alike: by index or reverse index in a scroll region,
// or by delete and insert line in the whole terminal, whichever costs less.
void TerminalOutput::scroll_rows(int top, int bottom, bool up) {
  // A row the terminal does not show takes no part; the diff redraws the top row shown.
  top = std::max(top, first_row());
  if (top >= bottom) return;  // one row: the diff rewrites it
  struct Saved {
    int row, col;
    Look look;
    bool look_known;
    int region_top, region_bottom;
  };
  auto save = [&] { return Saved{row_, col_, look_, look_known_, region_top_, region_bottom_}; };
  auto restore = [&](const Saved& s) {
    row_ = s.row;
    col_ = s.col;
    look_ = s.look;
    look_known_ = s.look_known;
    region_top_ = s.region_top;
    region_bottom_ = s.region_bottom;
  };
  const std::string& index = up ? caps_.ind : caps_.ri;
  auto by_region = [&] {
    set_region(top, bottom);
    if (row_ != (up ? bottom : top)) move_to(up ? bottom : top, 1);
    prepare_erase();
    emit(index);
    if (up && index == "\n" && caps_.lf_returns) col_ = 1;
  };
  auto by_lines = [&] {
    auto line_op = [&](int row, const std::string& cap) {
      move_to(row, 1);
      prepare_erase();
      emit(cap);
    };
    if (up) {
      line_op(top, caps_.dl1);
      if (bottom < last_row()) line_op(bottom, caps_.il1);
    } else {
      if (bottom < last_row()) line_op(bottom, caps_.dl1);
      line_op(top, caps_.il1);
    }
  };
  bool region_ok = !caps_.csr.empty() && !index.empty();
  bool whole = region_top_ == first_row() && region_bottom_ == last_row();
  bool lines_ok = !caps_.il1.empty() && !caps_.dl1.empty() && (caps_.csr.empty() || whole);
  if (!region_ok && !lines_ok) return;  // no twin: the diff redraws the rows
  if (region_ok && lines_ok) {
    Saved start = save();
    std::size_t mark = out_.size();
    by_region();
    std::size_t region_cost = out_.size() - mark;
    out_.resize(mark);
    restore(start);
    by_lines();
    std::size_t lines_cost = out_.size() - mark;
    if (region_cost < lines_cost) {
      out_.resize(mark);
      restore(start);
      by_region();
    }
  } else if (region_ok) {
    by_region();
  } else {
    by_lines();
  }
  if (!caps_.csr.empty() && !(top == first_row() && bottom == last_row())) {
    preferred_top_ = top;
    preferred_bottom_ = bottom;
  }

  ShadowCell blank{' ', erase_look(), look_known_};
  auto row_at = [&](int row) { return shadow_.begin() + (row - 1) * SCREEN_COLS; };
  if (up) {
    std::copy(row_at(top + 1), row_at(bottom + 1), row_at(top));
    std::fill(row_at(bottom), row_at(bottom + 1), blank);
  } else {
    std::copy_backward(row_at(top), row_at(bottom), row_at(bottom + 1));
    std::fill(row_at(top), row_at(top + 1), blank);
  }
}

// Sends the cells of one row that differ from the shadow. A changed tail of trailing
// blanks is erased to the line's end when that is shorter than writing it.
void TerminalOutput::diff_row(const std::uint8_t* cells, int row) {
  int trailing_from = SCREEN_COLS + 1;
  // Where an erase cannot make black cells, every blank is written.
  for (int col = SCREEN_COLS; col >= 1 && erases_to_black(); --col) {
    int at = ScreenMemory::offset(col, row);
    if (!is_blank(cells[at]) || (cells[at + 1] & 0x70) != 0) break;
    trailing_from = col;
  }
  std::array<Target, SCREEN_COLS + 1> want;
  int first_tail = 0, last_tail = 0;
  for (int col = 1; col <= SCREEN_COLS; ++col) {
    want[static_cast<std::size_t>(col)] = target_at(cells, col, row, trailing_from);
    if (col >= trailing_from &&
        !matches(shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)],
                 want[static_cast<std::size_t>(col)])) {
      if (first_tail == 0) first_tail = col;
      last_tail = col;
    }
  }
  int write_to = SCREEN_COLS;
  bool erase_tail = false;
  if (first_tail != 0 && !caps_.el.empty()) {
    std::size_t erase_cost = caps_.el.size() + erase_prefix().size();
    if (static_cast<std::size_t>(last_tail - first_tail + 1) > erase_cost) {
      erase_tail = true;
      write_to = first_tail - 1;
    }
  }
  for (int col = 1; col <= write_to; ++col) {
    const Target& t = want[static_cast<std::size_t>(col)];
    if (!matches(shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)], t))
      put_cell(col, row, t);
  }
  if (erase_tail) {
    move_to(row, first_tail);
    prepare_erase();
    emit(caps_.el);
    ShadowCell blank{' ', erase_look(), look_known_};
    for (int col = first_tail; col <= SCREEN_COLS; ++col)
      shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)] = blank;
  }
}

// One cell written. The last column leaves the cursor where the terminal's wrap rules put
// it, so it counts as unknown; where writing it would wrap at once onto a row that
// scrolls, autowrap is turned off around it; failing that a blank is made by an erase
// where that paints its colour (bce, or the default background), or the cell is left out.
void TerminalOutput::put_cell(int col, int row, const Target& t) {
  bool wrap_off = false;
  if (col == SCREEN_COLS && !wide() && caps_.am && !caps_.xenl &&
      (row == last_row() || row == region_bottom_ || region_bottom_ == 0)) {
    if (caps_.rmam.empty() || caps_.smam.empty()) {
      if (glyph_[t.ch] != " " || t.look.flags != 0 || caps_.el.empty() ||
          !(caps_.bce || t.look.bg < 0))
        return;
      move_to(row, col);
      set_look(t.look);
      emit(caps_.el);
      shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)] = {t.ch, t.look, true};
      return;
    }
    wrap_off = true;
  }
  move_to(row, col);
  set_look(t.look);
  if (wrap_off) emit(caps_.rmam);
  emit(glyph_[t.ch]);
  if (wrap_off) emit(caps_.smam);
  shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)] = {t.ch, t.look, true};
  if (col < SCREEN_COLS) {
    col_ = col + 1;
  } else {
    row_ = col_ = 0;
  }
}

// The PC cursor is drawn in the cell's foreground: on a solid block or in a cell whose
// foreground is its background it cannot be seen, so the terminal's is hidden there, and
// a hidden cursor is left where the last write put it, except after a full redraw, which
// leaves the terminal's cursor at the DOS cursor in any case. A terminal that cannot hide
// its cursor shows it at the DOS cursor after every present.
void TerminalOutput::place_cursor(const std::uint8_t* cells, int cursor_col, int cursor_row,
                                  bool full) {
  int col = std::clamp(cursor_col, 1, SCREEN_COLS);
  int row = std::clamp(cursor_row, 1, SCREEN_ROWS);
  int at = ScreenMemory::offset(col, row);
  std::uint8_t ch = cells[at];
  std::uint8_t attr = cells[at + 1];
  bool unseen = ch == SOLID_BLOCK || (attr & 0x0F) == ((attr >> 4) & 0x07) || row < first_row();
  if (unseen && !caps_.civis.empty()) {
    if (cursor_shown_ != 0) emit(caps_.civis);
    cursor_shown_ = 0;
    if (full && row >= first_row()) move_to(row, col);
    return;
  }
  move_to(std::max(row, first_row()), col);
  if (cursor_shown_ != 1) emit(caps_.cnorm);
  cursor_shown_ = 1;
}

void TerminalOutput::move_to(int row, int col) {
  if (row_ == row && col_ == col) return;
  emit(motion(row, col));
  row_ = row;
  col_ = col;
}

// True when the cells from_col..to_col of the row are known and show as they would in
// the current look (a blank only by its background), so that writing them again moves
// the cursor without changing what shows.
bool TerminalOutput::can_write_through(int row, int from_col, int to_col) const {
  if (!look_known_) return false;
  for (int col = from_col; col <= to_col; ++col) {
    const ShadowCell& c = shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + col - 1)];
    Target rewritten;
    rewritten.ch = c.ch;
    rewritten.look = look_;
    if (!matches(c, rewritten)) return false;
  }
  return true;
}

// The cheapest bytes that take the cursor to the cell: an absolute move, or from where
// it is a carriage return, line feeds that cannot scroll, a move right, or writing
// through cells that already show what they should.
std::string TerminalOutput::motion(int row, int col) const {
  std::string best = terminfo::expanded(caps_.cup, row - first_row(), col - 1);
  bool have_best = !best.empty();
  if (row_ == 0 || col_ == 0) return best;

  // Within the row, from a known column.
  auto across = [&](int from, std::string prefix, std::string& out) -> bool {
    if (from == col) {
      out = std::move(prefix);
      return true;
    }
    bool found = false;
    std::string way;
    if (col > from) {
      if (can_write_through(row, from, col - 1)) {
        std::string through;
        for (int c = from; c < col; ++c)
          through += glyph_[shadow_[static_cast<std::size_t>((row - 1) * SCREEN_COLS + c - 1)].ch];
        keep_shorter(way, found, through);
      }
      std::string right = terminfo::expanded(caps_.cuf, col - from);
      if (!right.empty()) keep_shorter(way, found, right);
    }
    if (!found) return false;
    out = prefix + way;
    return true;
  };
  std::string way;
  auto consider = [&](int from, const std::string& prefix) {
    if (across(from, prefix, way)) keep_shorter(best, have_best, way);
  };

  if (row == row_) {
    consider(col_, "");
    if (!caps_.cr.empty()) consider(1, caps_.cr);
  } else if (row > row_ && row - row_ <= MAX_LINE_FEEDS && region_bottom_ != 0) {
    bool can_feed = true;
    for (int r = row_; r < row; ++r)
      if (r == region_bottom_ || r >= last_row()) can_feed = false;
    if (can_feed) {
      std::string feeds(static_cast<std::size_t>(row - row_), '\n');
      consider(caps_.lf_returns ? 1 : col_, feeds);
      if (!caps_.cr.empty()) consider(1, caps_.cr + feeds);
    }
  }
  return best;
}

// Changes the terminal's look to want with as few bytes as it takes: attributes are
// only added, so one that has to go off (or a colour back to the default) resets all.
void TerminalOutput::set_look(const Look& want) {
  if (look_known_ && look_ == want) return;
  bool reset = !look_known_ || (look_.flags & ~want.flags) != 0 ||
               (look_.fg != -1 && want.fg == -1) || (look_.bg != -1 && want.bg == -1);
  if (reset) {
    emit(caps_.sgr0);
    look_ = Look{};
  }
  std::uint8_t added = static_cast<std::uint8_t>(want.flags & ~look_.flags);
  if (added & BOLD) emit(caps_.bold);
  if (added & BLINK) emit(caps_.blink);
  if (added & REVERSE) emit(caps_.rev);
  if (added & UNDERLINE) emit(caps_.smul);
  if (added & INVISIBLE) emit(caps_.invis);
  if (want.fg != look_.fg && want.fg >= 0) emit(terminfo::expanded(caps_.setaf, want.fg));
  if (want.bg != look_.bg && want.bg >= 0) emit(terminfo::expanded(caps_.setab, want.bg));
  look_ = want;
  look_known_ = true;
}

// The bytes that set the look an erase is made in, from the current look; empty when it
// is current already. A terminal with bce paints erased cells in its current background,
// so the erase is made in the colours the cells are cleared to, with no reverse or
// underline that a blank could show: the default background where it stands for black,
// else black itself. A terminal without bce erases to its default background whatever
// the look.
std::string TerminalOutput::erase_prefix() const {
  const Look want = erase_look();
  if (look_known_ && look_.bg == want.bg && (look_.flags & ~(BOLD | BLINK)) == 0) return {};
  // Such a terminal erases to its default background whatever the look, as terminfo says:
  // the cells it erases are all written again. Some (tmux) paint the current background
  // all the same, so where an erase reaches columns outside the screen, the default look
  // is set for it.
  if (style_.pc_colours && !style_.mono && !caps_.bce && !wide()) return {};
  const bool reset = !look_known_ || look_.flags != 0 || (want.fg < 0 && look_.fg >= 0) ||
                     (want.bg < 0 && look_.bg >= 0);
  std::string bytes = reset ? caps_.sgr0 : std::string();
  const Look from = reset ? Look{} : look_;
  if (want.fg >= 0 && want.fg != from.fg) bytes += terminfo::expanded(caps_.setaf, want.fg);
  if (want.bg >= 0 && want.bg != from.bg) bytes += terminfo::expanded(caps_.setab, want.bg);
  return bytes;
}

// Before anything that erases: the erase's look set (see erase_prefix).
void TerminalOutput::prepare_erase() {
  const std::string bytes = erase_prefix();
  if (bytes.empty()) return;
  emit(bytes);
  look_ = erase_look();
  look_known_ = !caps_.sgr0.empty();
}

// The look of a cell just erased (after prepare_erase): black where the terminal paints
// the erase's background and the PC's colours are drawn, else the default background.
// Where the erase would reach columns outside the screen, it is always the default one.
TerminalOutput::Look TerminalOutput::erase_look() const {
  if (style_.pc_colours && !style_.mono && caps_.bce && !wide()) return Look{ANSI_OF_PC[7], 0, 0};
  return Look{};
}

// True when an erased cell shows the PC's black: the terminal's background stands for it,
// or the terminal paints erased cells in the black of the current look.
bool TerminalOutput::erases_to_black() const {
  return !style_.pc_colours || style_.mono || (caps_.bce && !wide());
}

// The scroll region set, if it is not already; the cursor is then anywhere.
void TerminalOutput::set_region(int top, int bottom) {
  if (caps_.csr.empty() || (region_top_ == top && region_bottom_ == bottom)) return;
  emit(terminfo::expanded(caps_.csr, top - first_row(), bottom - first_row()));
  region_top_ = top;
  region_bottom_ = bottom;
  row_ = col_ = 0;
}

void TerminalOutput::show_notice(int term_cols, int term_rows, std::string_view text) {
  resized(term_rows, 0, term_cols);
  emit(caps_.sgr0);
  look_ = Look{};
  look_known_ = !caps_.sgr0.empty();
  emit(caps_.clear);
  if (static_cast<int>(text.size()) > term_cols)
    text = text.substr(0, static_cast<std::size_t>(std::max(term_cols, 0)));
  int col = std::max((term_cols - static_cast<int>(text.size())) / 2, 0);
  emit(terminfo::expanded(caps_.cup, term_rows / 2, col));
  out_ += text;
  emit(caps_.civis);
  cursor_shown_ = 0;
  row_ = col_ = 0;
  flush();
}

// The title row's text, its blanks at both ends left out, as the terminal's title (or the
// program's own title where it has one); sent only when it changed.
void TerminalOutput::send_title(const std::uint8_t* cells) {
  if (!caps_.title) return;
  std::string text = fixed_title_;
  int first = 1, last = fixed_title_.empty() ? SCREEN_COLS : 0;
  while (first <= last && is_blank(cells[ScreenMemory::offset(first, 1)])) ++first;
  while (last >= first && is_blank(cells[ScreenMemory::offset(last, 1)])) --last;
  for (int col = first; col <= last; ++col) {
    const std::string& g = glyph_[cells[ScreenMemory::offset(col, 1)]];
    if (g.size() == 1 && (static_cast<unsigned char>(g[0]) < 0x20 || g[0] == 0x7F))
      text += ' ';  // no control byte ever reaches the title
    else
      text += g;
  }
  if (title_known_ && text == title_sent_) return;
  out_ += "\x1b]2;" + text + "\x1b\\";
  title_sent_ = std::move(text);
  title_known_ = true;
}

void TerminalOutput::set_style(DrawStyle style) {
  style_ = style;
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    glyph_[static_cast<std::size_t>(b)] =
        style_.utf8 ? utf8_of(cp437_to_unicode(byte)) : std::string(1, cp437_to_ascii(byte));
  }
  resized(term_rows_, hidden_rows_, term_cols_);
}

void TerminalOutput::ring_bell() {
  emit(caps_.bel);
  flush();
}

void TerminalOutput::flush() {
  if (out_.empty()) return;
  if (sink_) sink_(out_);
  out_.clear();
}

}  // namespace platform
