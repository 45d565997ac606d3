// What the Windows console shows of the screen memory, and the calls that bring it there.
// Pure over a sink (the Win32 console calls, or a recorder in tests): it keeps a copy of
// what the console shows and sends the screen memory's row moves as moves of the console's
// rows, then only the cells that changed, row by row, as code page 437 glyphs in the PC's
// attributes. The size rules: 80x25 or larger shows the screen at the top left; 80x24 shows
// rows 2 to 25 with row 1's text as the console's title; smaller shows a notice instead.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/screen_memory.h"

namespace platform::windows_console {

// The console calls the screen needs; coordinates are cells of the console's view, from 0.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // The cells (row after row) into the rectangle of width by height at (left, top).
  virtual void write_cells(int left, int top, int width, int height, const CHAR_INFO* cells) = 0;
  // The rows from_top to from_bottom (columns left to right) moved so that from_top lands
  // on to_top, within the rows clip_top to clip_bottom; the rows left behind get fill.
  virtual void move_rows(int left, int right, int from_top, int from_bottom, int to_top,
                         int clip_top, int clip_bottom, CHAR_INFO fill) = 0;
  // The whole view blank in attribute 7.
  virtual void clear() = 0;
  virtual void set_cursor(int col, int row, bool visible) = 0;
  // The console's title; an empty text gives the user's own title back.
  virtual void set_title(const std::wstring& title) = 0;
};

// The notice shown while the console is smaller than 80x24.
inline constexpr const wchar_t* SMALL_NOTICE = L"Please make the console at least 80x24";

class ConsoleScreen {
 public:
  explicit ConsoleScreen(ConsoleSink& sink) : sink_(sink) {}

  // The console's view is cols by rows (at start and after every resize): the next show
  // draws everything anew.
  void resize(int cols, int rows);
  bool too_small() const { return cols_ < SCREEN_COLS || rows_ < SCREEN_ROWS - 1; }

  // Brings the console up to date with the screen memory (and takes its row moves).
  void show(const ScreenMemory& screen);
  // Draws everything anew from the last screen shown (Ctrl-L, a resize).
  void redraw();

  // The title where row 1 is not shown: this text instead of that row's; empty, the row's.
  void set_title(std::wstring title) { fixed_title_ = std::move(title); }

  // Cells written with write_cells since the start, for the figures.
  std::uint64_t cells_written() const { return cells_written_; }

 private:
  int first_row() const { return rows_ == SCREEN_ROWS - 1 ? 2 : 1; }
  void show_notice();
  bool apply_move(const LineOp& op);
  void write_changed_rows();
  void write_all();
  void write_span(int row, int first_col, int last_col);
  void show_title();
  void show_cursor();

  ConsoleSink& sink_;
  int cols_ = SCREEN_COLS;
  int rows_ = SCREEN_ROWS;
  std::array<std::uint8_t, VIDEOLEN> wanted_{};  // the screen memory last given
  std::array<std::uint8_t, VIDEOLEN> shown_{};   // what the console shows
  bool shown_known_ = false;
  bool notice_shown_ = false;
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  std::wstring fixed_title_;
  std::wstring title_;
  bool title_known_ = false;
  const ScreenMemory* last_screen_ = nullptr;
  std::uint64_t last_generation_ = 0;
  std::uint64_t cells_written_ = 0;
};

}  // namespace platform::windows_console
