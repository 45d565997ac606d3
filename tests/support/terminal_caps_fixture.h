// The capability strings of an xterm-like terminal, as terminfo gives them, for the tests
// of the terminal output that run against a table of strings instead of a terminal.
#pragma once

#include "platform/linux/terminal_output.h"

namespace terminal_caps_fixture {

// xterm-256color's strings, without bce: as tmux-256color says of itself.
inline platform::TerminalCaps xterm_caps() {
  platform::TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.cuf = "\x1b[%p1%dC";
  c.il1 = "\x1b[L";
  c.dl1 = "\x1b[M";
  c.ind = "\n";
  c.ri = "\x1bM";
  c.cr = "\r";
  c.el = "\x1b[K";
  c.clear = "\x1b[H\x1b[2J";
  c.sgr0 = "\x1b(B\x1b[m";
  c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.rev = "\x1b[7m";
  c.smul = "\x1b[4m";
  c.invis = "\x1b[8m";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?25h";
  c.rmam = "\x1b[?7l";
  c.smam = "\x1b[?7h";
  c.bel = "\a";
  c.am = true;
  c.xenl = true;
  c.colours = 256;
  return c;
}

}  // namespace terminal_caps_fixture
