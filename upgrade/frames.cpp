// The screens of the upgrade utility, drawn through the console: framed windows, the fatal
// box, the version box and the title bar.
#include "upgrade/frames.h"

#include <string>

#include "common/screen.h"
#include "common/script_use.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/pc/short_string.h"

namespace upgrade {
namespace {

constexpr char TOP_LEFT = '\xC9', TOP_RIGHT = '\xBB', BOTTOM_LEFT = '\xC8',
               BOTTOM_RIGHT = '\xBC', HORIZONTAL = '\xCD', VERTICAL = '\xBA',
               LEFT_TEE = '\xCC', RIGHT_TEE = '\xB9', DOWN_TEE = '\xCB', UP_TEE = '\xCA';

constexpr std::uint8_t ATTR_TITLE_FRAME = 6;
constexpr std::uint8_t ATTR_BOX = 12;
constexpr std::uint8_t ATTR_LABEL = 13;

// One frame character at a screen cell of the full-screen window.
void put_at(int col, int row, char ch) {
  console::goto_xy(col, row);
  console::write(std::string_view(&ch, 1));
}

// text centred in width columns, the odd blank going to the right.
std::string centred(std::string_view text, std::size_t width) {
  const std::size_t before = (width - text.size()) / 2;
  std::string row(before, ' ');
  row += text;
  row.append(width - text.size() - before, ' ');
  return row;
}

// A version-box row: the 49 inner columns between two verticals.
std::string box_row(std::string_view inner) {
  return std::string(1, VERTICAL) + centred(inner, 49) + VERTICAL;
}

// A version-box rule: the given ends around 49 horizontals.
std::string box_rule(char left, char right) {
  return std::string(1, left) + std::string(49, HORIZONTAL) + right;
}

// A title-bar row: four fields of 23, 14, 11 and 27 columns between five dividers.
std::string title_row(char left, char divider, char right, std::string_view f1,
                      std::string_view f2, std::string_view f3, std::string_view f4) {
  return std::string(1, left) + std::string(f1) + divider + std::string(f2) + divider +
         std::string(f3) + divider + std::string(f4) + right;
}

}  // namespace

// Only Enter goes on; a scan code of an extended key is read like any other byte and can
// never be 13, so both of its bytes are passed over.
void wait_for_enter() {
  while (console::read_key() != 13) {
  }
}

// The work area is cleared without touching the bottom row.
void clear_work_area() {
  console::window(1, 1, 80, 24);
  console::clear_window();
  console::window(1, 1, 80, 25);
}

// Corners first, then the top and bottom rules column by column, then the sides row by row.
void frame_window(int x1, int y1, int x2, int y2, std::uint8_t frame_attr) {
  console::window(1, 1, 80, 25);
  const std::uint8_t caller_attr = console::text_attr;
  console::text_attr = frame_attr;
  put_at(x1 - 1, y1 - 1, TOP_LEFT);
  put_at(x1 - 1, y2 + 1, BOTTOM_LEFT);
  put_at(x2 + 1, y1 - 1, TOP_RIGHT);
  put_at(x2 + 1, y2 + 1, BOTTOM_RIGHT);
  for (int c = x1; c <= x2; ++c) {
    put_at(c, y1 - 1, HORIZONTAL);
    put_at(c, y2 + 1, HORIZONTAL);
  }
  for (int r = y1; r <= y2; ++r) {
    put_at(x1 - 1, r, VERTICAL);
    put_at(x2 + 1, r, VERTICAL);
  }
  console::text_attr = caller_attr;
  console::window(x1, y1, x2, y2);
  console::clear_window();
}

// A message of up to 68 characters stands on row 12 in a box sized to it. A longer one
// (a long menu name) would push that box off the screen, so it is wrapped instead, 75
// characters a row, in a box from column 1 to 78 that grows downwards from row 11 as
// needed; every character of it stays readable.
// From a script the message is a line on standard error, and nothing waits.
void fatal_error(RunMode mode, std::string_view message, std::string_view why_line) {
  if (mode == RunMode::script) {
    script::write_line(stderr, platform::cut(message, 255));
    if (!why_line.empty()) script::write_error_line(why_line);
    platform::halt(7);
  }
  const std::string shown = platform::cut(message, 255);
  // One blank after the box's left edge, then the mark and the message.
  const std::string text = " " + std::string(MESSAGE_MARK) + shown;
  const int length = static_cast<int>(shown.size());
  console::window(1, 1, 80, 25);
  console::text_attr = ATTR_BOX;
  if (length <= 68) {
    const int x1 = (80 - length) / 2 - 4;
    const int x2 = length + x1 + 7;
    frame_window(x1, 12, x2, 12, ATTR_BOX);
    console::write(text);
  } else {
    const int rows = (static_cast<int>(text.size()) + FATAL_ROW_CHARS - 1) / FATAL_ROW_CHARS;
    const int y1 = 12 - (rows - 1) / 2;
    frame_window(2, y1, 77, y1 + rows - 1, ATTR_BOX);
    for (int r = 0; r < rows; ++r) {
      console::goto_xy(1, r + 1);
      console::write(std::string_view(text).substr(r * FATAL_ROW_CHARS, FATAL_ROW_CHARS));
    }
  }
  console::window(1, 1, 80, 25);
  // Type-ahead may end the wait before anyone has read the box: the reason is written
  // once more to standard error at the end.
  platform::add_end_text(text);
  if (!why_line.empty()) platform::add_end_text(std::string(why_line), platform::EndTextForm::HostText);
  common::beep();
  wait_for_enter();
  common::reset_screen();
  platform::halt(7);
}

// Ten rows of 51 characters written into a window of that width, so that the console's
// wrap at the window's edge carries each to the next row.
void show_version_box() {
  console::window(15, 7, 65, 17);
  console::text_attr = ATTR_BOX;
  const std::string rows[] = {
      box_rule(TOP_LEFT, TOP_RIGHT),
      std::string(1, VERTICAL) + " \xAE*\xAF ZXTransfer - Version 2.20 - 08 May 1988 \xAE*\xAF " +
          VERTICAL,
      box_row("Carries your menu settings into the new release"),
      box_rule(LEFT_TEE, RIGHT_TEE),
      box_row("Tallowmere"),
      box_row("Unit 4, Kilnworks Yard, 27 Bellfounder Lane"),
      box_row("Ashcombe, Wiltshire SN14 7QD, England"),
      box_rule(LEFT_TEE, RIGHT_TEE),
      box_row("Press Enter to continue."),
      box_rule(BOTTOM_LEFT, BOTTOM_RIGHT),
  };
  for (const std::string& row : rows) console::write(row);
  console::window(1, 1, 80, 25);
  wait_for_enter();
}

// The frame goes down in brown as three full rows; the labels are then written over their
// fields in light magenta, leaving the dividers brown.
void draw_title_bar() {
  clear_work_area();
  console::text_attr = ATTR_TITLE_FRAME;
  const std::string rule23(23, HORIZONTAL), rule14(14, HORIZONTAL), rule11(11, HORIZONTAL),
      rule27(27, HORIZONTAL);
  const std::string label1 = centred("Zentorix Transfer", 23);
  const std::string label2 = " Version 2.20 ";
  const std::string label3 = " 08 May 88 ";
  const std::string label4 = centred("Tallowmere", 27);
  console::write(title_row(TOP_LEFT, DOWN_TEE, TOP_RIGHT, rule23, rule14, rule11, rule27));
  console::write(title_row(VERTICAL, VERTICAL, VERTICAL, label1, label2, label3, label4));
  console::write(title_row(BOTTOM_LEFT, UP_TEE, BOTTOM_RIGHT, rule23, rule14, rule11, rule27));
  console::text_attr = ATTR_LABEL;
  console::goto_xy(2, 2);
  console::write(label1);
  console::goto_xy(26, 2);
  console::write(label2);
  console::goto_xy(41, 2);
  console::write(label3);
  console::goto_xy(53, 2);
  console::write(label4);
  console::goto_xy(1, 5);
}

}  // namespace upgrade
