// The two screen routines that both programs link: clearing the whole screen and the beep.
#include "common/screen.h"

#include "platform/console.h"
#include "platform/screen_memory.h"

// Every full redraw starts from a blank screen in light grey on black, with no window left
// over from an earlier drawing.
void CLSALL() {
  TEXTATTR = 7;
  WINDOW(1, 1, platform::SCREEN_COLS, platform::SCREEN_ROWS);
  CLRSCR();
}

// The short tone that answers a key without meaning.
void BEEP() {
  SOUND(250);
  DELAY(100);
  NOSOUND();
}
