// The text console as the programs use it: the PC's screen, keyboard and speaker.
// Plain procedures over global state, in namespace console. All output lands in
// the screen memory; the presenter is brought up to date when the program waits (for a key,
// a delay) and before it ends. Break (Ctrl-Break) is tested on entering and on waking in the
// key reads and the line input, and in every console write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/presenter.h"
#include "platform/pc/screen_memory.h"

namespace console {

// The attribute used by all writing and clearing; the programs set it directly.
extern std::uint8_t text_attr;

void window(int x1, int y1, int x2, int y2);
// Clears the current window in text_attr; the cursor goes to its top left.
void clear_window();
void goto_xy(int x, int y);
int where_x();
int where_y();
void insert_line();
void delete_line();

// Console output: the bytes with the console's control handling; write_line adds CR LF.
void write(std::string_view text);
void write_line(std::string_view text = {});

// Line input: echoes and edits a line of at most 126 characters. Backspace removes the last
// character, Esc the whole line, Enter echoes CR LF and ends it; Ctrl-C counts as break.
std::string read_line();

// Waits for a key and returns its character; for an extended key 0, then the scan code.
std::uint8_t read_key();
// True when a key or a scan code waits. When none does it sleeps until the terminal has
// something (a key, a resize, a break, a signal) before answering, so that asking again
// and again costs no CPU and no wake-up.
bool key_pressed();

void sound(int hz);
void delay(int delay_ms);
void no_sound();

// The processor registers for a software interrupt. Only the video BIOS query (interrupt
// 0x10 with 0x0F in AH: the mode comes back in AL) is provided.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0,
                flags = 0;
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};
void software_interrupt(std::uint8_t interrupt, Registers& regs);

// The screen memory at segment 0xB800 or 0xB000 (both address the same 4000 bytes); other
// segments give nullptr. A direct write must be followed by screen_touched().
std::uint8_t* screen_segment(std::uint16_t segment);
void screen_touched();

// The console's model, for the program layer and tests.
platform::ScreenMemory& screen();

// Starts the console on a presenter: a blank screen memory, the whole screen as the
// window, text_attr 7, an empty key queue. Replaces any earlier presenter (tests call it
// once per case).
void start(std::unique_ptr<platform::Presenter> presenter);
platform::Presenter* presenter();

// Brings the presenter up to date now.
void flush();

// A step that may block (a file operation) comes next: what the screen shows now, the text
// that announces the step, reaches the display first, once; nothing goes out when the
// display shows it already.
void present_before_step();

// On the real terminal the screen also reaches it while long work runs (console writes,
// file operations), at most every 50 ms; off for tests, whose frames are their waits.
void present_during_work(bool on);

// Ends the program with a line that says why (the run-time error line): written at the
// cursor, kept as an end text, then platform::halt(exit_code). why_line, in the host's
// text, follows it on standard error alone ("vellix: notes.txt: Permission denied").
[[noreturn]] void stop_with_line(std::string_view line, int exit_code,
                                 std::string_view why_line = {});

// Breaks when the break flag is set: shows "^C" and a line end and ends with exit code 255
// (without drawing when the terminal is gone). Called by the console's reads and writes.
void check_break();

}  // namespace console
