// The terminal session: the line's modes, the bytes that take the terminal and the one
// give-back string that hands it back, and the signals around them. Every end hands the
// terminal back with the same bytes and modes: the orderly end, a signal that ends the
// program (a crash, SIGUSR1, SIGALRM, ...) and a suspend (SIGTSTP); SIGCONT takes the
// terminal again and asks for a repaint, SIGWINCH asks for a new size. The handlers only
// write prepared bytes, set the line's modes and flags, and wake the key wait.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the session sends, as terminfo spells it for the terminal (empty: it lacks it).
struct SessionCaps {
  std::string smcup, rmcup, smkx, rmkx, csr, clear, sgr0, cnorm;
  bool title_stack = false;       // the terminal keeps its title on a stack (CSI 22/23 t)
  bool alternate_scroll = false;  // the wheel may come as Up and Down (DECSET 1007)
};

// The terminal's size in cells; 0 where the terminal does not say.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

namespace terminal_session {

// Installs the handlers of every signal that would end or stop the program, ignores
// SIGPIPE and SIGXFSZ (a write then fails with its error instead) and keeps the line's
// modes from before the program. Before anything changes the terminal; safe to call twice.
void install_signal_handlers();

// Puts the line into raw mode without echo and sends the bytes that take the terminal:
// the alternate screen, the keypad's mode, the title kept, the wheel as arrows.
void start(const SessionCaps& caps, int term_rows);

// The terminal speaks the keyboard protocol: push goes into the take bytes (taken again
// after a suspend), pop into the give-back string, before the alternate screen is left.
// Called before the mode is turned on.
void keyboard_protocol_on(std::string_view push, std::string_view pop);

// The give-back string for a terminal of this many rows (its scroll region depends on it).
void resized(int term_rows);

// The orderly end: the give-back string and the line's modes from before the program.
void give_back();

// True once after SIGCONT took the terminal again: everything must be drawn anew.
bool take_repaint_request();
// True once after SIGWINCH: the size must be read again.
bool take_resize_request();

// The terminal's own size (TIOCGWINSZ); the environment's LINES and COLUMNS do not count.
TerminalSize terminal_size();

}  // namespace terminal_session

}  // namespace platform
