// The viewer's global state, key codes, status texts and the screen and keyboard routines
// that the whole viewer shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/screen_memory.h"

// Key codes: the character of an ordinary key, the scan code of an extended one.
constexpr std::uint8_t ENTK = 13;
constexpr std::uint8_t ESCK = 27;
constexpr std::uint8_t FNK1 = 0x3B;
constexpr std::uint8_t FNK6 = 0x40;
constexpr std::uint8_t FNK9 = 0x43;
constexpr std::uint8_t HOME = 0x47;
constexpr std::uint8_t ARUP = 0x48;
constexpr std::uint8_t PGUP = 0x49;
constexpr std::uint8_t ENDF = 0x4F;
constexpr std::uint8_t ARDN = 0x50;
constexpr std::uint8_t PGDN = 0x51;

// The three status texts, 79 characters each.
extern const std::string_view STATPGDN;
extern const std::string_view STATDFLT;
extern const std::string_view STATPGUP;

// Global state, for the whole run.
extern std::uint8_t KBKEY;        // the key code last read by the paging loop or DISPLAYERROR
extern std::int16_t TOPLINE;      // index of the document line shown on row 2
extern std::int16_t LINENUM;      // the line index of the page redraw, export and import
extern bool UPDATED;              // set by an import; the self-update runs at the end
extern std::string STATLINE;      // at most 79 characters: the next full redraw's row 25
extern std::string STATDUMP;      // at most 79 characters: the command bar
extern std::string TMPPATH;       // at most 79 characters: the export and import file
extern std::string TMPDIR;        // at most 67
extern std::string TMPNAME;       // at most 8
extern std::string TMPEXT;        // at most 4
extern std::uint16_t VIDEOSEG;    // 0xB000 or 0xB800
extern std::uint8_t OLDSCREEN[platform::VIDEOLEN];
extern std::int16_t ROW, COL;     // the cursor as it was at start
extern REGISTERS REG;

void HIDECURSOR(int col, int row);
void PUSHSCREEN();
void POPSCREEN();
std::string PADRT(std::string_view argstr, int argnum);
std::string CENTER(std::string_view argstr, int argnum);
std::uint8_t CTRLKEY();
bool MONOCHROME();
void DISPLAYSTATUS(std::string_view argstr);
void DISPLAYERROR(std::string_view errmsg);

namespace viewer {

// A run from a script has no screen: DISPLAYSTATUS shows nothing, and DISPLAYERROR writes
// its message to standard error and waits for no key (KBKEY stays as it was).
void send_messages_to_standard_error();
// How many messages DISPLAYERROR has written so in this run.
int messages_written();

}  // namespace viewer

// Start-up, the paging loop and the end: the whole run of the viewer on the console that
// the caller has started. Ends the program through HALT.
[[noreturn]] void vellix_run();
