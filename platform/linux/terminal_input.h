// The terminal input: reads the terminal's bytes, hands them to the key parser and queues
// the PC keys it gives. Between keys it sleeps in the kernel (poll without a timeout) until
// a byte, a resize, a break or a signal comes; only while a sequence is incomplete does it
// wait with a timeout, the Esc wait. It also asks the terminal whether it speaks the
// progressive keyboard protocol and, if it does, turns on the protocol's unambiguous Esc;
// the terminal session gives that mode back with everything else.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/linux/key_parser.h"

namespace platform {

// What ended a wait for input.
enum class InputEvent {
  Nothing,  // keys were queued, the time was up, a break, a signal, or bytes made no key
  HungUp,   // the terminal is gone
};

class TerminalInput {
 public:
  // Reads tty_fd and writes its few requests to out_fd. The terminal's key strings come
  // from terminfo, which must be set up for the terminal already (setupterm).
  // on_protocol_on runs just before the keyboard protocol's mode is turned on, so that its
  // give-back is in place first.
  TerminalInput(int tty_fd, int out_fd, bool utf8, void (*on_protocol_on)() = nullptr);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Sent once the terminal is taken: the keyboard protocol query, the background colour
  // query and the mode queries, with a device attributes query behind them, which every
  // terminal answers (and so closes the answers of those it does not know). ask_background
  // false leaves the background query out, for a terminal that takes OSC strings for
  // something else.
  void start(bool ask_background = true);
  // Nothing waits for the answers: they are taken as they come, within the key waits.
  // The background the terminal told: 1 light, 0 dark, -1 not told (or told too late to
  // decide the look, longer than a moment after the attributes answer).
  int background_light() const { return background_light_; }
  // Called with every mode report (the mode and its DECRPM state) as it comes, and once
  // when the attributes answer closes the answers.
  void set_answer_hooks(void (*mode_report)(int mode, int state), void (*closed)()) {
    mode_report_hook_ = mode_report;
    answers_closed_hook_ = closed;
  }
  // Waits up to timeout_ms (-1: without limit) and queues the keys that came; Ctrl-\ sets
  // the break flag. A wake-up of the break pipe (a break, a resize, a continue) is taken
  // out of it and ends the wait.
  InputEvent wait(int timeout_ms, std::deque<std::uint8_t>& keys);
  // At the end: where the terminal has begun to answer, waits for the rest (the
  // attributes answer, at most until the give-up), so that it does not reach the shell.
  void settle();

 private:
  void handle(const ParsedInput& parsed, std::deque<std::uint8_t>& keys);
  void note_answers(const ParsedInput& parsed);
  bool read_available(std::int64_t now_ms, ParsedInput& parsed);
  void send(const std::string& bytes) const;

  int tty_fd_;
  int out_fd_;
  void (*protocol_on_hook_)();
  KeyParser parser_;
  bool protocol_on_ = false;
  bool awaiting_answer_ = false;
  int background_light_ = -1;
  bool answers_begun_ = false;
  void (*mode_report_hook_)(int mode, int state) = nullptr;
  void (*answers_closed_hook_)() = nullptr;
  std::int64_t asked_ms_ = 0;
  std::int64_t closed_ms_ = 0;
  std::deque<std::uint8_t> typed_ahead_;  // keys read before the queries went out
};

// The bytes that take the keyboard protocol's mode (again, after a suspend) and give it
// back, for the session's prepared strings: the mode pushed, and popped before leaving the
// alternate screen; and its flags set once more without a push.
const char* keyboard_take_bytes();
const char* keyboard_give_back_bytes();
const char* keyboard_again_bytes();

}  // namespace platform
