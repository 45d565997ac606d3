// The two screen routines that both programs link.
#pragma once

namespace common {

// console::text_attr 7, the whole screen as the window, cleared; the cursor ends at (1,1).
void reset_screen();

// A tone of 250 Hz for 100 ms, then silence.
void beep();

}  // namespace common
