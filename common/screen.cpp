// The two screen routines that both programs link: clearing the whole screen and the beep.
#include "common/screen.h"

#include "platform/pc/console.h"
#include "platform/pc/screen_memory.h"

// Every full redraw starts from a blank screen in light grey on black, with no window left
// over from an earlier drawing.
void common::reset_screen() {
  console::text_attr = 7;
  console::window(1, 1, platform::SCREEN_COLS, platform::SCREEN_ROWS);
  console::clear_window();
}

// The short tone that answers a key without meaning.
void common::beep() {
  console::sound(250);
  console::delay(100);
  console::no_sound();
}
