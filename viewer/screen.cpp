// The viewer's screen and keyboard routines: the hidden cursor block, saving and restoring
// the user's screen, the video-mode query, the title and status rows and the key wait.
#include <cstring>

#include "common/script_use.h"
#include "platform/pc/program.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr std::uint8_t CURSOR_BLOCK_CHAR = 0xDB;
constexpr std::uint8_t CURSOR_BLOCK_ATTR = 0x70;
constexpr std::uint8_t CTRL_C = 3;
constexpr int STATUS_WIDTH = 79;

// The low byte of an entry (1 to 7) of the active attribute table.
std::uint8_t active_attr(const ViewerState& state, int entry) {
  return static_cast<std::uint8_t>(state.attributes[entry - 1] & 0xFF);
}

}  // namespace

// Without the mark that opens it on the status row, the
// mark that closes it and the request for a key that a script cannot press.
std::string message_line(std::string_view msg) {
  constexpr std::string_view opening_mark = "\xAF\xAF\xCD\xCD\xAF ";
  constexpr std::string_view closing_mark = " \xAE";
  constexpr std::string_view key_requests[] = {", Press \"ENTER\".", "  Press \"ENTER\"."};
  if (msg.starts_with(' ')) msg.remove_prefix(1);
  if (msg.starts_with(opening_mark)) msg.remove_prefix(opening_mark.size());
  if (msg.ends_with(closing_mark)) msg.remove_suffix(closing_mark.size());
  for (std::string_view request : key_requests)
    if (msg.ends_with(request)) msg.remove_suffix(request.size());
  return std::string(msg);
}

// The cursor would blink over the page: a block in black on light grey is written straight
// into screen memory and the cursor parked on it, drawn in the cell's black foreground.
void hide_cursor(const ViewerState& state, int col, int row) {
  std::uint8_t* screen = console::screen_segment(state.video_segment);
  if (screen == nullptr) return;
  if (col < 1 || col > platform::SCREEN_COLS || row < 1 || row > platform::SCREEN_ROWS) return;
  const int at = platform::ScreenMemory::offset(col, row);
  screen[at] = CURSOR_BLOCK_CHAR;
  screen[at + 1] = CURSOR_BLOCK_ATTR;
  console::screen_touched();
  console::goto_xy(col, row);
}

// Keeps the screen and cursor the user had at start, to give them back at the end.
void save_user_screen(ViewerState& state) {
  const std::uint8_t* screen = console::screen_segment(state.video_segment);
  if (screen != nullptr) std::memcpy(state.user_screen.cells, screen, platform::VIDEOLEN);
  state.user_screen.row = static_cast<std::int16_t>(console::where_y());
  state.user_screen.col = static_cast<std::int16_t>(console::where_x());
}

// Gives back the screen and cursor that save_user_screen kept.
void restore_user_screen(const ViewerState& state) {
  std::uint8_t* screen = console::screen_segment(state.video_segment);
  if (screen != nullptr) {
    std::memcpy(screen, state.user_screen.cells, platform::VIDEOLEN);
    console::screen_touched();
  }
  console::goto_xy(state.user_screen.col, state.user_screen.row);
}

// Waits for one key; an extended key counts as its scan code. Ctrl-C, also as the second
// code of an extended key, gives the screen back and ends the run without the self-update.
std::uint8_t wait_for_key(const ViewerState& state) {
  while (!console::key_pressed()) {
  }
  std::uint8_t code = console::read_key();
  if (code == 0) code = console::read_key();
  if (code == CTRL_C) {
    restore_user_screen(state);
    platform::halt(0);
  }
  return code;
}

// The attribute table follows the display: monochrome is video mode 7.
bool is_monochrome() {
  console::Registers regs;
  regs.set_ah(0x0F);
  console::software_interrupt(0x10, regs);
  return regs.al() == 7;
}

// Rewrites the title row and the status row; column 80 of both is left alone, so the
// cursor block survives and the screen never scrolls.
void show_status(const ViewerState& state, std::string_view text) {
  if (state.messages_to_standard_error) {
    console::check_break();
    return;
  }
  console::text_attr = active_attr(state, 5);
  console::goto_xy(1, 1);
  console::write(pad_right(state.document.lines[0].view(), STATUS_WIDTH));
  console::goto_xy(1, platform::SCREEN_ROWS);
  console::write(pad_right(text, STATUS_WIDTH));
  console::text_attr = active_attr(state, 7);
}

// A text on the status row that waits for a key; answers the key that dismissed it.
std::optional<std::uint8_t> show_message(ViewerState& state, std::string_view text) {
  if (state.messages_to_standard_error) {
    script::write_line(stderr, message_line(text));
    ++state.messages_written;
    return std::nullopt;
  }
  show_status(state, text);
  return wait_for_key(state);
}

}  // namespace viewer
