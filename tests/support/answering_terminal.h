// A terminal that answers the program's queries from its own state, on the test's
// pseudo-terminal: it keeps the private modes the program sets and resets (DECSET, DECRST),
// the keyboard protocol's stack and the title stack, and answers the mode questions
// (DECRQM) from those modes, the keyboard protocol query, the background query and the
// device attributes, each after a latency and, where asked, with the answers cut in two.
//
//   AnsweringTerminal model(t, {.modes = {{2004, 2}}, .latency_ms = 50});
//   model.run_until("Esc:Exit");
//   t.send("\x03");
//   model.run_until_exit();
//   EXPECT_EQ(model.modes(), model.modes_at_start());
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace answering_terminal {

struct Behaviour {
  // The private modes the terminal knows and their states (1 set, 2 reset); DECRQM of any
  // other mode is answered 0 (not known).
  std::map<int, int> modes = {{1, 2}, {25, 1}, {1049, 2}, {1007, 2}, {2004, 2}};
  bool answers_modes = true;    // DECRQM answered at all (tmux 3.3a does not)
  bool speaks_protocol = false;  // the keyboard protocol query answered
  std::string background;        // the OSC 11 answer's colour ("rgb:0000/0000/0000"); none
  bool silent = false;           // nothing answered at all
  int latency_ms = 0;            // each answer leaves this long after its query came
  // The answers, counted as one stream of bytes, are cut after this many (0: not cut);
  // the rest leaves split_gap_ms later.
  std::size_t split_at = 0;
  int split_gap_ms = 0;
};

class AnsweringTerminal {
 public:
  AnsweringTerminal(pty_terminal::PtyTerminal& terminal, Behaviour behaviour);

  // Reads and answers until the output holds needle after from; false at the deadline or
  // when the program has closed the terminal.
  bool run_until(const std::string& needle,
                 std::chrono::milliseconds deadline = std::chrono::seconds(10),
                 std::size_t from = 0);
  // Reads and answers for this long.
  void run_for(std::chrono::milliseconds how_long);
  // Reads and answers until the program has ended; its exit code.
  std::optional<int> run_until_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // The modes as they stand, and as they stood before the program.
  const std::map<int, int>& modes() const { return modes_; }
  const std::map<int, int>& modes_at_start() const { return start_modes_; }
  int keyboard_stack() const { return keyboard_stack_; }
  int title_stack() const { return title_stack_; }
  // The bytes of all answers so far, in the order they were queued.
  const std::string& answers() const { return stream_; }

 private:
  void step(int timeout_ms);
  void scan();
  void csi(const std::string& body, char final);
  void answer(const std::string& bytes);
  void send_due();

  pty_terminal::PtyTerminal& t_;
  Behaviour b_;
  std::map<int, int> modes_;
  std::map<int, int> start_modes_;
  int keyboard_stack_ = 0;
  int title_stack_ = 0;
  std::size_t scanned_ = 0;
  std::string stream_;  // every answer byte queued so far
  struct Due {
    std::chrono::steady_clock::time_point at;
    std::string bytes;
  };
  std::vector<Due> due_;
};

}  // namespace answering_terminal
