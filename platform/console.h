// The text console as the programs use it: the PC's screen, keyboard and speaker.
// Plain procedures over global state, named as the programs name them. All output lands in
// the screen memory; the presenter is brought up to date when the program waits (for a key,
// a delay) and before it ends. Break (Ctrl-Break) is tested on entering and on waking in the
// key reads and the line input, and in every console write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/presenter.h"
#include "platform/screen_memory.h"

// The attribute used by all writing and clearing; the programs set it directly.
extern std::uint8_t console::text_attr;

void console::window(int x1, int y1, int x2, int y2);
void console::clear_window();
void console::goto_xy(int x, int y);
int console::where_x();
int console::where_y();
void console::insert_line();
void console::delete_line();

// Console output: the bytes with the console's control handling; console::write_line adds CR LF.
void console::write(std::string_view text);
void console::write_line(std::string_view text = {});

// Line input: echoes and edits a line of at most 126 characters. Backspace removes the last
// character, Esc the whole line, Enter echoes CR LF and ends it; Ctrl-C counts as break.
std::string console::read_line();

// Waits for a key and returns its character; for an extended key 0, then the scan code.
std::uint8_t console::read_key();
// True when a key or a scan code waits. When none does it sleeps until the terminal has
// something (a key, a resize, a break, a signal) before answering, so that asking again
// and again costs no CPU and no wake-up.
bool console::key_pressed();

void console::sound(int hz);
void console::delay(int delay_ms);
void console::no_sound();

// The processor registers for a software interrupt. Only the video BIOS query (interrupt
// 0x10 with 0x0F in AH: the mode comes back in AL) is provided.
struct console::Registers {
  std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0,
                FLAGS = 0;
  std::uint8_t AH() const { return static_cast<std::uint8_t>(AX >> 8); }
  std::uint8_t AL() const { return static_cast<std::uint8_t>(AX & 0xFF); }
  void set_ah(std::uint8_t v) { AX = static_cast<std::uint16_t>((AX & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { AX = static_cast<std::uint16_t>((AX & 0xFF00) | v); }
};
void console::software_interrupt(std::uint8_t interrupt, console::Registers& regs);

// The screen memory at segment 0xB800 or 0xB000 (both address the same 4000 bytes); other
// segments give nullptr. A direct write must be followed by console::screen_touched().
std::uint8_t* console::screen_segment(std::uint16_t segment);
void console::screen_touched();

namespace platform {

// The console's model, for the program layer and tests.
ScreenMemory& console::screen();

// Starts the console on a presenter: a blank screen memory, the whole screen as the
// window, console::text_attr 7, an empty key queue. Replaces any earlier presenter (tests call it
// once per case).
void console::start(std::unique_ptr<Presenter> presenter);
Presenter* console::presenter();

// Brings the presenter up to date now.
void console::flush();

// On the real terminal the screen also reaches it while long work runs (console writes,
// file operations), at most every 50 ms; off for tests, whose frames are their waits.
void console::present_during_work(bool on);

// Breaks when the break flag is set: shows "^C" and a line end and ends with exit code 255
// (without drawing when the terminal is gone). Called by the console's reads and writes.
void console::check_break();

}  // namespace platform
