// The viewer's screen and keyboard routines: the hidden cursor block, saving and restoring
// the user's screen, the video-mode query, the title and status rows and the key wait.
#include <cstring>

#include "common/script_use.h"
#include "platform/program.h"
#include "viewer/record.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t cursor_block_char = 0xDB;
constexpr std::uint8_t cursor_block_attr = 0x70;
constexpr std::uint8_t ctrl_c = 3;
constexpr int status_width = 79;

bool messages_to_standard_error = false;
int messages_written_count = 0;

// The message as a line of text: without the mark that opens it on the status row, the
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

// The low byte of an entry (1 to 7) of the active attribute table.
std::uint8_t active_attr(int entry) {
  return static_cast<std::uint8_t>(ACTATTR[entry - 1] & 0xFF);
}

}  // namespace

// The cursor would blink over the page: a block in black on light grey is written straight
// into screen memory and the cursor parked on it, drawn in the cell's black foreground.
void HIDECURSOR(int col, int row) {
  std::uint8_t* screen = screen_segment(VIDEOSEG);
  if (screen == nullptr) return;
  if (col < 1 || col > platform::SCREEN_COLS || row < 1 || row > platform::SCREEN_ROWS) return;
  const int at = platform::ScreenMemory::offset(col, row);
  screen[at] = cursor_block_char;
  screen[at + 1] = cursor_block_attr;
  screen_touched();
  GOTOXY(col, row);
}

// Keeps the screen and cursor the user had at start, to give them back at the end.
void PUSHSCREEN() {
  const std::uint8_t* screen = screen_segment(VIDEOSEG);
  if (screen != nullptr) std::memcpy(OLDSCREEN, screen, platform::VIDEOLEN);
  ROW = static_cast<std::int16_t>(WHEREY());
  COL = static_cast<std::int16_t>(WHEREX());
}

// Gives back the screen and cursor that PUSHSCREEN kept.
void POPSCREEN() {
  std::uint8_t* screen = screen_segment(VIDEOSEG);
  if (screen != nullptr) {
    std::memcpy(screen, OLDSCREEN, platform::VIDEOLEN);
    screen_touched();
  }
  GOTOXY(COL, ROW);
}

// Waits for one key; an extended key counts as its scan code. Ctrl-C, also as the second
// code of an extended key, gives the screen back and ends the run without the self-update.
std::uint8_t CTRLKEY() {
  while (!KEYPRESSED()) {
  }
  std::uint8_t code = READKEY();
  if (code == 0) code = READKEY();
  if (code == ctrl_c) {
    POPSCREEN();
    platform::HALT(0);
  }
  return code;
}

// The attribute table follows the display: monochrome is video mode 7.
bool MONOCHROME() {
  REG.set_AH(0x0F);
  INTR(0x10, REG);
  return REG.AL() == 7;
}

// Rewrites the title row and the status row; column 80 of both is left alone, so the
// cursor block survives and the screen never scrolls.
void DISPLAYSTATUS(std::string_view argstr) {
  if (messages_to_standard_error) {
    platform::console_check_break();
    return;
  }
  TEXTATTR = active_attr(5);
  GOTOXY(1, 1);
  WRITE(PADRT(TXTEQU[0].view(), status_width));
  GOTOXY(1, platform::SCREEN_ROWS);
  WRITE(PADRT(argstr, status_width));
  TEXTATTR = active_attr(7);
}

// A text on the status row that waits for a key; the key stays in KBKEY for the caller.
void DISPLAYERROR(std::string_view errmsg) {
  if (messages_to_standard_error) {
    script::write_line(stderr, message_line(errmsg));
    ++messages_written_count;
    return;
  }
  DISPLAYSTATUS(errmsg);
  KBKEY = CTRLKEY();
}

namespace viewer {

void send_messages_to_standard_error() { messages_to_standard_error = true; }

int messages_written() { return messages_written_count; }

}  // namespace viewer
