// The viewer's run: start-up, the paging loop with its command bar, and the end. The page
// is 23 lines on rows 2 to 24 under the title row; row 25 holds the status text or the bar.
#include <string>

#include "common/screen.h"
#include "platform/host_names.h"
#include "platform/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace {

constexpr int page_lines = 23;
constexpr int first_body_row = 2;
constexpr int last_body_row = 24;
constexpr int bar_width = 59;
constexpr std::string_view bar_keys = ": F6:Dump Text, F9:Load Text (79 X 276),";
constexpr std::string_view bar_end = "F1:Switch, Esc:Exit ";

std::uint8_t body_attr() { return static_cast<std::uint8_t>(ACTATTR[6] & 0xFF); }

// The line where the last page starts. A damaged record may hold fewer than 23 body lines
// (or none at all): its whole body then stands on one page from line 1, which is both the
// first page and the last one.
std::int16_t last_page_top(int maxent) {
  const int top = maxent - (page_lines - 1);
  return static_cast<std::int16_t>(top < 1 ? 1 : top);
}

// Clears the screen and draws the title row, the page at TOPLINE and the status row.
void redraw_page(int maxent) {
  CLSALL();
  GOTOXY(1, first_body_row);
  TEXTATTR = body_attr();
  for (LINENUM = TOPLINE; LINENUM <= TOPLINE + (page_lines - 1); ++LINENUM) {
    if (LINENUM <= maxent) WRITELN(TXTEQU[LINENUM].view());
  }
  DISPLAYSTATUS(STATLINE);
}

// One line back, in place: the last body row goes, a blank row comes in at the top and
// the line before the page is written there. Row 1 and the status row stay as they are.
void scroll_up() {
  GOTOXY(1, last_body_row);
  DELLINE();
  GOTOXY(1, first_body_row);
  INSLINE();
  --TOPLINE;
  GOTOXY(1, first_body_row);
  WRITE(TXTEQU[TOPLINE].view());
}

// One line forward, in place: the first body row goes, a blank row comes in at the bottom
// of the page and the line after the page is written there.
void scroll_down() {
  GOTOXY(1, first_body_row);
  DELLINE();
  GOTOXY(1, last_body_row);
  INSLINE();
  ++TOPLINE;
  GOTOXY(1, last_body_row);
  WRITE(TXTEQU[TOPLINE + (page_lines - 1)].view());
}

bool closes_bar(std::uint8_t key) {
  return key == FNK6 || key == FNK9 || key == FNK1 || key == ESCK || key == ENTK;
}

// The command bar on row 25 until a closing key. The export and the import leave the key
// that dismissed their last message in KBKEY, and that key decides what comes next.
void command_bar() {
  do {
    DISPLAYERROR(STATDUMP);
    if (KBKEY == FNK6) DUMPTEXT();
    if (KBKEY == FNK9) LOADTEXT();
  } while (!closes_bar(KBKEY));
  if (KBKEY == FNK9) TOPLINE = 1;
}

// The position stays on the document and the status text follows it.
void limit_position() {
  const int maxent = maxent_in_bounds();
  const std::int16_t last_top = last_page_top(maxent);
  STATLINE = STATDFLT;
  if (TOPLINE < 1) TOPLINE = 1;
  if (TOPLINE > maxent) TOPLINE = last_top;
  if (TOPLINE == 1) STATLINE = STATPGDN;
  if (TOPLINE == last_top) STATLINE = STATPGUP;
}

// What a key does on a page.
void act_on_key() {
  const int maxent = maxent_in_bounds();
  switch (KBKEY) {
    case PGUP: TOPLINE = static_cast<std::int16_t>(TOPLINE - page_lines); break;
    case PGDN: TOPLINE = static_cast<std::int16_t>(TOPLINE + page_lines); break;
    case HOME: TOPLINE = 1; break;
    case ENDF: TOPLINE = last_page_top(maxent); break;
    case ARUP:
      if (TOPLINE > 1) scroll_up();
      break;
    case ARDN:
      if (TOPLINE + (page_lines - 1) < maxent) scroll_down();
      break;
    case FNK1: command_bar(); break;
    case ESCK: break;
    default: BEEP(); break;
  }
}

// Picks the attribute table by the display, keeps the user's screen and names the export
// file after the program.
void start_up() {
  record_start();
  const bool mono = MONOCHROME();
  VIDEOSEG = mono ? 0xB000 : 0xB800;
  for (int i = 0; i < 7; ++i) ACTATTR[i] = mono ? ATTRIB[i] : COLORS[i];
  PUSHSCREEN();
  DISPLAYSTATUS("");
  // The host name's letters as the screen and the DOS names hold them, so that the cut to
  // eight keeps whole letters.
  FSPLIT(dos::dos_name_of_host_path(platform::own_path()), TMPDIR, TMPNAME, TMPEXT);
  TMPPATH = platform::cut(TMPNAME + ".TXT", 79);
  STATDUMP = platform::cut(PADRT(" " + TMPPATH + std::string(bar_keys), bar_width) +
                               std::string(bar_end),
                           79);
  TOPLINE = 1;
  KBKEY = HOME;
  STATLINE = STATPGDN;
  UPDATED = false;
}

}  // namespace

// The whole run of the viewer; the user's screen comes back at every normal end.
void vellix_run() {
  start_up();
  do {
    if (KBKEY != ARUP && KBKEY != ARDN) redraw_page(maxent_in_bounds());
    HIDECURSOR(platform::SCREEN_COLS, platform::SCREEN_ROWS);
    KBKEY = CTRLKEY();
    act_on_key();
    limit_position();
  } while (KBKEY != ESCK);
  if (UPDATED) UPDATECONFIG();
  POPSCREEN();
  platform::HALT(0);
}
