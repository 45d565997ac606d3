// A tiny program on the real terminal that draws a known screen through the console, so the
// terminal presenter can be checked end to end in tmux.
//
// Without arguments: row 1 names the video mode; rows 3-10 hold every code page 437 byte,
// 32 a row, written straight into screen memory; rows 12-19 every colour pair (row: the
// background 0-7, column: the foreground 0-15, shown as its hex digit); a blinking "B" at
// column 1 of row 21; row 23 echoes each key code in hex. The cursor starts parked on a
// solid block in column 80 of row 25. Esc ends it with exit code 0.
//
// With the argument "page": a page like the document viewer's (title and status rows in
// 0x1B, 23 text rows in 0x0F, the block in column 80 of row 25). Down scrolls the text rows
// by one line as the viewer does; "n" redraws the whole screen with the next 23 lines, as
// the viewer's PgDn does; Esc ends.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/pc/console.h"
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"

namespace {

constexpr std::uint8_t ESC = 27;

// The solid block and the cursor parked on it, as the viewer hides the cursor.
void park_cursor() {
  std::uint8_t* mem = console::screen_segment(0xB800);
  mem[(24 * 80 + 79) * 2] = 0xDB;
  mem[(24 * 80 + 79) * 2 + 1] = 0x70;
  console::screen_touched();
  console::goto_xy(80, 25);
}

int video_mode() {
  console::Registers regs;
  regs.set_ah(0x0F);
  console::software_interrupt(0x10, regs);
  return regs.al();
}

void draw_known_screen() {
  console::text_attr = 7;
  console::clear_window();
  console::goto_xy(1, 1);
  console::write("console demo, video mode " + std::to_string(video_mode()));

  std::uint8_t* mem = console::screen_segment(0xB800);
  for (int b = 0; b < 256; ++b) {
    int row = 3 + b / 32;
    int col = 1 + b % 32;
    mem[((row - 1) * 80 + col - 1) * 2] = static_cast<std::uint8_t>(b);
    mem[((row - 1) * 80 + col - 1) * 2 + 1] = 7;
  }
  console::screen_touched();

  for (int bg = 0; bg < 8; ++bg) {
    console::goto_xy(1, 12 + bg);
    for (int fg = 0; fg < 16; ++fg) {
      console::text_attr = static_cast<std::uint8_t>(bg << 4 | fg);
      console::write(std::string(1, "0123456789ABCDEF"[fg]));
    }
  }
  console::goto_xy(1, 21);
  console::text_attr = 0x8E;
  console::write("B");
  console::text_attr = 7;
  console::goto_xy(1, 23);
  console::write("keys:");
  park_cursor();
}

// Shows each key code in hex on row 23 until Esc.
void echo_keys() {
  std::string shown;
  bool after_prefix = false;
  for (;;) {
    std::uint8_t code = console::read_key();
    if (code == ESC && !after_prefix) return;
    after_prefix = code == 0 && !after_prefix;
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", code);
    if (shown.size() + 3 > 74) shown.clear();
    shown += hex;
    console::text_attr = 7;
    console::goto_xy(1, 23);
    console::write("keys:" + shown + std::string(75 - shown.size(), ' '));
    console::goto_xy(6 + static_cast<int>(shown.size()), 23);
  }
}

// A line of its own for each number, so that no two pages share their text.
std::string page_line(int n) {
  std::string line = "Line " + std::to_string(n) + ":";
  for (int i = 0; line.size() < 64; ++i)
    line += (i % 6 == 5) ? ' ' : static_cast<char>('a' + (n * 31 + i * 7 + i * i) % 26);
  return line;
}

void draw_page(int top) {
  console::text_attr = 7;
  console::window(1, 1, 80, 25);
  console::clear_window();
  console::text_attr = 0x1B;
  console::goto_xy(1, 1);
  console::write(std::string(" Title of the page") + std::string(61, ' '));
  console::text_attr = 0x0F;
  console::goto_xy(1, 2);
  for (int i = 0; i < 23; ++i) console::write_line(page_line(top + i));
  console::text_attr = 0x1B;
  console::goto_xy(1, 25);
  console::write(std::string(" Status of the page") + std::string(60, ' '));
  console::text_attr = 0x0F;
  park_cursor();
}

// The viewer's one-line scroll: the first body row out, a new last body row in.
void scroll_down(int& top) {
  console::goto_xy(1, 2);
  console::delete_line();
  console::goto_xy(1, 24);
  console::insert_line();
  ++top;
  console::goto_xy(1, 24);
  console::write(page_line(top + 22));
  park_cursor();
}

void run_page() {
  int top = 1;
  draw_page(top);
  for (;;) {
    std::uint8_t code = console::read_key();
    if (code == ESC) return;
    if (code == 0) {
      if (console::read_key() == 0x50) scroll_down(top);
    } else if (code == 'n') {
      top += 23;
      draw_page(top);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::begin_process("console_demo");
  platform::program_start("console_demo");
  if (argc > 1 && std::string_view(argv[1]) == "page") {
    run_page();
  } else {
    draw_known_screen();
    echo_keys();
  }
  platform::halt(0);
}
