// A terminal of the test's own: a program runs on a pseudo-terminal whose other end the
// test holds, so the test sees every byte the program sends and answers as a terminal
// would (queries included), without a terminal emulator in between.
//
//   pty_terminal::PtyTerminal t({.program = path, .workdir = dir, .env = {{"TERM", "xterm"}}});
//   ASSERT_TRUE(t.read_until("\x1b[?u"));   // the program asked something
//   t.send("\x1b[?1u\x1b[?62c");             // the answer
//   EXPECT_EQ(t.wait_exit(), 0);
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pty_terminal {

struct Options {
  std::string program;                                   // run without a shell
  std::vector<std::string> args;                         // after the program's name
  std::string workdir;                                   // empty: the test's directory
  std::vector<std::pair<std::string, std::string>> env;  // set for the program
  int cols = 80;
  int rows = 25;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const Options& options);
  ~PtyTerminal();  // a program still running is killed
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Bytes to the program, as typed.
  void send(const std::string& bytes);
  // Reads the program's output until it holds needle after position from; false at the
  // deadline or when the program has closed the terminal.
  bool read_until(const std::string& needle, std::chrono::milliseconds deadline =
                                                 std::chrono::seconds(10),
                  std::size_t from = 0);
  // Reads what the program sends for up to timeout_ms (less once something came); false
  // once the program has closed the terminal.
  bool read_some(int timeout_ms) { return pump(timeout_ms); }
  // Everything the program has sent so far.
  const std::string& output() const { return output_; }
  // The exit code once the program ended (128 + the signal when a signal ended it);
  // nothing at the deadline. Reads the output meanwhile, so the program never blocks on
  // it, and wakes the moment the program ends (a benchmark times it).
  std::optional<int> wait_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  int pid() const { return pid_; }

 private:
  bool pump(int timeout_ms);

  int master_ = -1;
  int pid_ = -1;
  int pid_fd_ = -1;  // readable once the program has ended
  std::optional<int> status_;
  std::string output_;
};

}  // namespace pty_terminal
