// The terminal session: the line's modes, the bytes that take the terminal and the one
// give-back string that hands it back, and the signals around them. Every end hands the
// terminal back with the same bytes and modes: the orderly end, a signal that ends the
// program (a crash, SIGUSR1, SIGALRM, ...) and a suspend (SIGTSTP). The handlers of the
// ending signals write the prepared give-back string themselves; those of SIGTSTP, SIGCONT
// and SIGWINCH only note what happened and wake the key wait, and the program's own flow
// stops, takes the terminal again and repaints (take_stop_and_continue) where it waits or
// presents, so that nothing is written inside a frame.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the session sends, as terminfo spells it for the terminal (empty: it lacks it).
struct SessionCaps {
  std::string smcup, rmcup, smkx, rmkx, csr, clear, sgr0, cnorm;
  bool title_stack = false;       // the terminal keeps its title on a stack (CSI 22/23 t)
  bool alternate_scroll = false;  // the wheel may come as Up and Down (DECSET 1007)
  bool bracketed_paste = false;   // a paste may come between markers (DECSET 2004)
};

// The terminal's size in cells; 0 where the terminal does not say.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

namespace terminal_session {

// Installs the handlers of every signal that would end or stop the program and keeps the
// line's modes from before the program (SIGPIPE and SIGXFSZ were ignored already, by
// platform::begin_process). Before anything changes the terminal; safe to call twice.
void install_signal_handlers();

// Puts the line into raw mode without echo and sends the bytes that take the terminal:
// the alternate screen, the keypad's mode, the title kept. The wheel as arrows and pastes
// between markers follow once the terminal has said how it had them (mode_reported).
void start(const SessionCaps& caps, int term_rows);

// The terminal speaks the keyboard protocol: push goes into the take bytes (taken again
// after a suspend), pop into the give-back string, before the alternate screen is left;
// again sets the protocol's flags without a push (send_modes_again). Called before the
// mode is turned on.
void keyboard_protocol_on(std::string_view push, std::string_view pop, std::string_view again);

// The give-back string for a terminal of this many rows (its scroll region depends on it).
void resized(int term_rows);

// The terminal told the state of a private mode before the program (DECRPM: 1 set, 2
// reset, 0 unknown, 3 and 4 permanent). Alternate scroll (1007) and bracketed paste (2004)
// are set only once their answer is in, and given back as it said; a mode the terminal
// does not know or cannot change is never touched. A second report changes nothing.
void mode_reported(int mode, int state);

// The answers are closed (the device attributes answer came) without a report of a mode:
// the terminal cannot be asked, so the mode is set and given back reset, as a shell
// leaves it while a program runs. Until the answers close, nothing is set; a program that
// ends before leaves the modes as it found them.
void answers_closed();

// The modes of the take bytes sent once more (the keypad's mode, alternate scroll,
// bracketed paste, the keyboard protocol's flags), for a terminal that may have lost them
// (a resize, a terminal multiplexer's client that changed). Nothing is pushed again.
void send_modes_again();

// Runs the stop and the continue that the signals asked for, from the program's flow: a
// suspend gives the terminal back and stops (not where the process group is orphaned:
// there no shell could continue it, and the terminal stays taken); after a continue the
// terminal is taken again once the program is in the foreground, waiting in the
// background until then. Afterwards take_repaint_request() says the screen must be drawn.
void take_stop_and_continue();

// The orderly end: the give-back string and the line's modes from before the program.
void give_back();

// True once after the terminal was taken again: everything must be drawn anew.
bool take_repaint_request();
// True once after SIGWINCH: the size must be read again.
bool take_resize_request();

// The terminal's own size (TIOCGWINSZ); the environment's LINES and COLUMNS do not count.
TerminalSize terminal_size();

}  // namespace terminal_session

}  // namespace platform
