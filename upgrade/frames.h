// The screens of the upgrade utility: clearing the work area, framed windows, the fatal
// message box, the version box and the title bar. Each leaves the window, console::text_attr and
// cursor in a fixed state that the driver builds on.
#pragma once

#include <cstdint>
#include <string_view>

#include "upgrade/upgrade_state.h"

namespace upgrade {

// The mark that opens the prompt, the not-found line and every fatal message: "»»══» ".
constexpr std::string_view MESSAGE_MARK = "\xAF\xAF\xCD\xCD\xAF ";

// The characters a fatal box holds per row when the message needs more than one.
constexpr int FATAL_ROW_CHARS = 75;

// Rows 1 to 24 cleared in the current console::text_attr; row 25 kept; the whole screen as the
// window and the cursor at (1,1) afterwards.
void clear_work_area();

// A double-line frame in frame_attr one cell outside the rectangle (x1,y1)-(x2,y2), which
// becomes the window, cleared in the caller's console::text_attr.
void frame_window(int x1, int y1, int x2, int y2, std::uint8_t frame_attr);

// On the terminal: the message in a framed box; waits for Enter, clears the screen and ends
// with exit code 7. From a script: the message on standard error, and exit code 7.
[[noreturn]] void fatal_error(RunMode mode, std::string_view message,
                              std::string_view why_line = {});

// The version box on rows 7 to 16; waits for Enter. Leaves console::text_attr 12.
void show_version_box();

// Clears rows 1 to 24 in the current console::text_attr and draws the title bar on rows 1 to 3.
// Leaves console::text_attr 13 and the cursor at (1,5).
void draw_title_bar();

// Waits until Enter is read; every other key, both bytes of an extended key too, is ignored.
void wait_for_enter();

}  // namespace upgrade
