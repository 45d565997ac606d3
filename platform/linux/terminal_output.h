// The terminal output: what the terminal shows is kept as a shadow (2000 cells, each its
// byte and the look it was drawn in), with the terminal's current look, cursor position,
// scroll region and cursor visibility. A present moves rows on the terminal as the screen
// memory moved them, then sends only the cells that differ from the shadow, in one write.
// It knows the terminal only through its capability strings, so it runs as well against
// a table of strings and a byte sink as against a real terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/screen_memory.h"

namespace platform {

// The terminal's strings as terminfo names them (empty: the terminal lacks it).
// cup, csr, cuf, setaf and setab take parameters and are expanded with tiparm.
struct TerminalCaps {
  std::string cup, csr, cuf, il1, dl1, ind, ri, cr, el, clear, sgr0, setaf, setab, bold,
      blink, rev, smul, invis, civis, cnorm, rmam, smam, bel;
  bool am = false;    // writing the last column moves the cursor on
  bool xenl = false;  // ... but only at the next character
  bool bce = false;   // erasing paints the current background
  bool title = false;  // the terminal shows a title set by OSC 2
  int colours = 0;
  bool lf_returns = false;  // the terminal line sends LF as CR LF
};

// How the cells are drawn: UTF-8 glyphs or ASCII look-alikes, colours or the monochrome
// display's look. pc_colours (for a light or unknown background): every cell in the PC's
// own colours, black as black, never the terminal's default colours; otherwise the PC's
// black is the terminal's own background and light grey on black its default colours.
struct DrawStyle {
  bool utf8 = true;
  bool mono = false;
  bool pc_colours = false;
};

class TerminalOutput {
 public:
  using Sink = std::function<void(std::string_view)>;

  // The terminal's state is unknown until the first present, which redraws everything.
  TerminalOutput(TerminalCaps caps, DrawStyle style, Sink sink, int term_rows = SCREEN_ROWS);

  // Brings the terminal to show the cells (VIDEOLEN bytes of screen memory) and the DOS
  // cursor: first the row moves of ops, then the cells that differ. redraw_all clears the
  // terminal and draws every cell instead.
  void present(const std::uint8_t* cells, int cursor_col, int cursor_row,
               const std::vector<LineOp>& ops, bool redraw_all);

  // The terminal changed its size, or shows what others wrote: nothing it shows can be
  // trusted any more. With hidden_rows 1 (a terminal of 24 rows) terminal row 1 shows
  // screen row 2, and the text of screen row 1 goes into the terminal's title. Cells
  // beyond the screen's 80 columns and below its rows keep the terminal's own background.
  void resized(int term_rows, int hidden_rows = 0, int term_cols = SCREEN_COLS);

  // The terminal's title where screen row 1 is not shown: this text instead of that row's
  // (a program whose row 1 is a frame line names itself there). Empty: the row's text.
  void set_title(std::string title) { fixed_title_ = std::move(title); }

  // Clears the terminal and shows one line of text centred on it, the cursor hidden. The
  // next present redraws everything.
  void show_notice(int term_cols, int term_rows, std::string_view text);

  // Rings the terminal's bell at once.
  void ring_bell();

  // Draws in another style from the next present on, which redraws everything.
  void set_style(DrawStyle style);

 private:
  // A look as SGR draws it: colours as terminal colour numbers, -1 the terminal's default.
  struct Look {
    int fg = -1;
    int bg = -1;
    std::uint8_t flags = 0;
    bool operator==(const Look&) const = default;
  };
  struct ShadowCell {
    std::uint8_t ch = ' ';
    Look look;
    bool known = false;
  };
  struct Target {
    std::uint8_t ch = ' ';
    Look look;
    bool trailing = false;  // a blank on black that ends its row
  };

  Look look_of(std::uint8_t attr) const;
  Look block_look(std::uint8_t attr) const;
  Target target_at(const std::uint8_t* cells, int col, int row, int trailing_from) const;
  bool matches(const ShadowCell& have, const Target& want) const;

  void redraw_prefix();
  void apply_ops(const std::vector<LineOp>& ops);
  void scroll_rows(int top, int bottom, bool up);
  void diff_row(const std::uint8_t* cells, int row);
  void put_cell(int col, int row, const Target& t);
  void place_cursor(const std::uint8_t* cells, int cursor_col, int cursor_row, bool full);

  void move_to(int row, int col);
  std::string motion(int row, int col) const;
  bool can_write_through(int row, int from_col, int to_col) const;
  void set_look(const Look& want);
  std::string erase_prefix() const;
  void prepare_erase();
  Look erase_look() const;
  bool erases_to_black() const;
  void set_region(int top, int bottom);
  void send_title(const std::uint8_t* cells);
  // The screen rows the terminal shows: first_row() to last_row().
  int first_row() const { return 1 + hidden_rows_; }
  int last_row() const { return term_rows_ + hidden_rows_; }
  // Columns right of the screen: an erase to the line's end or a row scrolled in reaches
  // them, so neither may paint a colour there.
  bool wide() const { return term_cols_ > SCREEN_COLS; }
  // The terminal shows nothing but the screen: a clear reaches no cell outside it.
  bool box_fills_terminal() const { return !wide() && last_row() <= SCREEN_ROWS; }
  void emit(const std::string& s) { out_ += s; }
  void flush();

  TerminalCaps caps_;
  DrawStyle style_;
  Sink sink_;
  int term_rows_;
  int hidden_rows_ = 0;
  int term_cols_ = SCREEN_COLS;
  std::array<std::string, 256> glyph_;
  std::array<ShadowCell, SCREEN_COLS * SCREEN_ROWS> shadow_{};
  bool shadow_valid_ = false;
  // The terminal's state; 0 (or look_known_ false) where it is not known.
  int row_ = 0, col_ = 0;
  Look look_;
  bool look_known_ = false;
  int region_top_ = 0, region_bottom_ = 0;
  int cursor_shown_ = -1;  // -1 unknown, 0 hidden, 1 shown
  // The region a full redraw leaves set for the next scroll: the rows that the screen
  // memory's last row move scrolled (0 until one did: the whole terminal).
  int preferred_top_ = 0, preferred_bottom_ = 0;
  std::string fixed_title_;
  std::string title_sent_;
  bool title_known_ = false;
  std::string out_;
};

}  // namespace platform
