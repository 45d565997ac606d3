// The terminal input: reads the terminal's bytes, hands them to the key parser and queues
// the PC keys it gives. Between keys it sleeps in the kernel (poll without a timeout) until
// a byte, a resize, a break or a signal comes; only while a sequence is incomplete does it
// wait with a timeout, the Esc wait. It also asks the terminal whether it speaks the
// progressive keyboard protocol and, if it does, turns on the protocol's unambiguous Esc.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/key_parser.h"

namespace platform {

// What ended a wait for input.
enum class InputEvent {
  Nothing,  // the time was up, a break, a signal, or bytes that made no key yet
  Keys,     // keys were queued
  Resized,  // the terminal changed its size
  HungUp,   // the terminal is gone
};

class TerminalInput {
 public:
  // Reads tty_fd and writes its few requests to out_fd. The terminal's key strings come
  // from terminfo, which must be set up for the terminal already (setupterm or newterm).
  TerminalInput(int tty_fd, int out_fd, bool utf8);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Sent once the terminal is taken: the keyboard protocol query with a device attributes
  // query behind it, which every terminal answers.
  void start();
  // Waits up to timeout_ms (-1: without limit) and queues the keys that came; Ctrl-\ sets
  // the break flag. A wake-up of the break pipe is taken out of it.
  InputEvent wait(int timeout_ms, std::deque<std::uint8_t>& keys);
  // Gives the keyboard back: waits briefly for a query answer still on its way (so it
  // does not reach the shell), then pops the protocol's mode (a terminal that never heard
  // of it ignores that). To be sent while the alternate screen is still on, where the mode
  // was pushed.
  void give_back();
  // Takes the keyboard again after a give-back (a suspended program that goes on).
  void take_again();
  // True once the terminal answered that it speaks the keyboard protocol.
  bool protocol_on() const { return protocol_on_; }

 private:
  void handle(const ParsedInput& parsed, std::deque<std::uint8_t>& keys);
  bool read_available(std::int64_t now_ms, ParsedInput& parsed);
  void send(const std::string& bytes) const;

  int tty_fd_;
  int out_fd_;
  KeyParser parser_;
  bool protocol_on_ = false;
  bool awaiting_answer_ = false;
  std::int64_t asked_ms_ = 0;
};

// The bytes that give the keyboard back, for a signal handler that cannot allocate: the
// protocol's mode popped; before leaving the alternate screen.
const char* keyboard_give_back_bytes();

}  // namespace platform
