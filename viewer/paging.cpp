// The viewer's run: start-up, the paging loop with its command bar, and the end. The page
// is 23 lines on rows 2 to 24 under the title row; row 25 holds the status text or the bar.
#include <string>

#include "common/screen.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_names.h"
#include "platform/pc/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr int FIRST_BODY_ROW = 2;
constexpr int LAST_BODY_ROW = 24;
constexpr int BAR_WIDTH = 59;
constexpr std::string_view BAR_KEYS = ": F6:Dump Text, F9:Load Text (79 X 276),";
constexpr std::string_view BAR_END = "F1:Switch, Esc:Exit ";

std::uint8_t body_attr(const ViewerState& state) {
  return static_cast<std::uint8_t>(state.attributes[6] & 0xFF);
}

// The line where the last page starts. A damaged record may hold fewer than 23 body lines
// (or none at all): its whole body then stands on one page from line 1, which is both the
// first page and the last one.
std::int16_t last_page_top(int last_line) {
  const int top = last_line - (PAGE_LINES - 1);
  return static_cast<std::int16_t>(top < 1 ? 1 : top);
}

// Clears the screen and draws the title row, the page at the top line and the status row.
void redraw_page(const ViewerState& state) {
  const int last_line = last_line_in_bounds(state.document);
  common::reset_screen();
  console::goto_xy(1, FIRST_BODY_ROW);
  console::text_attr = body_attr(state);
  for (int index = state.top_line; index <= state.top_line + (PAGE_LINES - 1); ++index) {
    if (index <= last_line) console::write_line(state.document.lines[index].view());
  }
  show_status(state, state.status_text);
}

// One line back, in place: the last body row goes, a blank row comes in at the top and
// the line before the page is written there. Row 1 and the status row stay as they are.
void scroll_up(ViewerState& state) {
  console::goto_xy(1, LAST_BODY_ROW);
  console::delete_line();
  console::goto_xy(1, FIRST_BODY_ROW);
  console::insert_line();
  --state.top_line;
  console::goto_xy(1, FIRST_BODY_ROW);
  console::write(state.document.lines[state.top_line].view());
}

// One line forward, in place: the first body row goes, a blank row comes in at the bottom
// of the page and the line after the page is written there.
void scroll_down(ViewerState& state) {
  console::goto_xy(1, FIRST_BODY_ROW);
  console::delete_line();
  console::goto_xy(1, LAST_BODY_ROW);
  console::insert_line();
  ++state.top_line;
  console::goto_xy(1, LAST_BODY_ROW);
  console::write(state.document.lines[state.top_line + (PAGE_LINES - 1)].view());
}

bool closes_bar(std::uint8_t key) {
  return key == keys::F6 || key == keys::F9 || key == keys::F1 || key == keys::ESC ||
         key == keys::ENTER;
}

// The command bar on row 25 until a closing key. The export and the import answer the key
// that dismissed their last message, and that key decides what comes next. Answers the
// closing key.
std::uint8_t command_bar(ViewerState& state) {
  std::uint8_t key = 0;
  do {
    key = show_message(state, state.command_bar_text).value_or(key);
    if (key == keys::F6) key = export_text(state).value_or(key);
    if (key == keys::F9) key = import_text(state).value_or(key);
  } while (!closes_bar(key));
  if (key == keys::F9) state.top_line = 1;
  return key;
}

// The position stays on the document and the status text follows it.
void limit_position(ViewerState& state) {
  const int last_line = last_line_in_bounds(state.document);
  const std::int16_t last_top = last_page_top(last_line);
  state.status_text = STATUS_MID_OF_FILE;
  if (state.top_line < 1) state.top_line = 1;
  if (state.top_line > last_line) state.top_line = last_top;
  if (state.top_line == 1) state.status_text = STATUS_TOP_OF_FILE;
  if (state.top_line == last_top) state.status_text = STATUS_END_OF_FILE;
}

// What a key does on a page; answers the key the paging loop goes on with (the command
// bar's closing key after F1).
std::uint8_t act_on_key(ViewerState& state, std::uint8_t key) {
  const int last_line = last_line_in_bounds(state.document);
  switch (key) {
    case keys::PGUP: state.top_line = static_cast<std::int16_t>(state.top_line - PAGE_LINES); break;
    case keys::PGDN: state.top_line = static_cast<std::int16_t>(state.top_line + PAGE_LINES); break;
    case keys::HOME: state.top_line = 1; break;
    case keys::END: state.top_line = last_page_top(last_line); break;
    case keys::UP:
      if (state.top_line > 1) scroll_up(state);
      break;
    case keys::DOWN:
      if (state.top_line + (PAGE_LINES - 1) < last_line) scroll_down(state);
      break;
    case keys::F1: return command_bar(state);
    case keys::ESC: break;
    default: common::beep(); break;
  }
  return key;
}

// Picks the attribute table by the display, keeps the user's screen and names the export
// file after the program.
void start_up(ViewerState& state) {
  const bool mono = is_monochrome();
  state.video_segment = mono ? 0xB000 : 0xB800;
  for (int i = 0; i < 7; ++i)
    state.attributes[i] = mono ? state.document.mono_attributes[i]
                               : state.document.colour_attributes[i];
  save_user_screen(state);
  show_status(state, "");
  name_export_file(state.export_file);
  const std::string shown_path = dos::shown_name(state.export_file.path);
  state.command_bar_text = platform::cut(
      pad_right(" " + shown_path + std::string(BAR_KEYS), BAR_WIDTH) + std::string(BAR_END), 79);
  state.top_line = 1;
  state.status_text = STATUS_TOP_OF_FILE;
  state.imported = false;
}

}  // namespace

// The whole run of the viewer; the user's screen comes back at every normal end.
void run_on_console() {
  ViewerState state;
  start_up(state);
  std::uint8_t key = keys::HOME;
  do {
    if (key != keys::UP && key != keys::DOWN) redraw_page(state);
    hide_cursor(state, platform::SCREEN_COLS, platform::SCREEN_ROWS);
    key = act_on_key(state, wait_for_key(state));
    limit_position(state);
  } while (key != keys::ESC);
  if (state.imported) store_document(state);
  restore_user_screen(state);
  platform::halt(0);
}

}  // namespace viewer
