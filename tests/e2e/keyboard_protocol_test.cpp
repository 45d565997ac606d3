// The progressive keyboard protocol on a terminal of the test's own: the program asks at
// start, turns on unambiguous Esc only where the answer says the terminal speaks it, takes
// Esc as ESC [ 27 u at once, and pops the mode before it leaves the alternate screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/program_paths.h"
#include "support/program_on_pty.h"
#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace {

using pty_terminal::PtyTerminal;

// The start's queries, the attributes query last.
constexpr const char* QUERY = "\x1b[?u\x1b]11;?\x1b\\\x1b[?1007$p\x1b[?2004$p\x1b[c";
constexpr const char* PUSH = "\x1b[>1u";
constexpr const char* POP = "\x1b[<u";
constexpr const char* LEAVE_ALTERNATE = "\x1b[?1049l";

// The program on a pseudo-terminal of the test's own.
struct ProgramOnPty : pty_terminal::ProgramOnPty {
  explicit ProgramOnPty(const std::string& binary) : pty_terminal::ProgramOnPty(binary, "protocol") {}
};

// Answered as a terminal that speaks the protocol: the mode goes on, Esc comes as
// ESC [ 27 u, Alt-x under the protocol is a key of its own, and the mode is popped on the
// alternate screen.
TEST(KeyboardProtocol, TurnedOnWhereTheTerminalSpeaksItAndPoppedAtTheEnd) {
  for (const char* binary : {program_paths::vellix(), program_paths::console_demo()}) {
    ProgramOnPty run(binary);
    PtyTerminal& t = run.terminal;
    ASSERT_TRUE(t.read_until(QUERY)) << binary;
    t.send("\x1b[?0u\x1b[?62;22c");
    ASSERT_TRUE(t.read_until(PUSH)) << binary;
    // Alt-x under the protocol: the demo shows its code, the viewer beeps.
    if (binary == std::string(program_paths::console_demo())) {
      t.send("\x1b[120;3u");
      EXPECT_TRUE(t.read_until("00 2D"));
    } else {
      const std::size_t before = t.output().size();
      t.send("\x1b[120;3u");
      EXPECT_TRUE(t.read_until("\x07", std::chrono::seconds(10), before));
    }
    t.send("\x1b[27u");
    EXPECT_EQ(t.wait_exit(), 0) << binary;
    const std::string& out = t.output();
    const std::size_t pop = out.rfind(POP);
    ASSERT_NE(pop, std::string::npos) << binary;
    EXPECT_GT(pop, out.find(PUSH)) << binary;
    EXPECT_LT(pop, out.rfind(LEAVE_ALTERNATE)) << binary;
  }
}

// A terminal that answers only the attributes query never gets the mode; Esc still ends
// the program after its short wait.
TEST(KeyboardProtocol, LeftOffWhereTheTerminalDoesNotAnswerIt) {
  ProgramOnPty run(program_paths::vellix());
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.read_until(QUERY));
  t.send("\x1b[?62;22c");
  ASSERT_TRUE(t.read_until("Esc:Exit"));
  t.send("\x1b");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.output().find(PUSH), std::string::npos);
}

// An answer that comes cut after its first ESC, as over a slow link, once the terminal has
// begun to answer, is still an answer: no Esc, the viewer stays and takes the next key (a
// beep).
TEST(KeyboardProtocol, AnAnswerCutAfterItsEscIsNoKey) {
  ProgramOnPty run(program_paths::vellix());
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.read_until(QUERY));
  t.send("\x1b[?1u\x1b");
  // The rest of the answers well after the Esc wait of a typed Esc.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  t.send("[?62;22c");
  ASSERT_TRUE(t.read_until("Esc:Exit"));
  const std::size_t before = t.output().size();
  t.send("x");
  EXPECT_TRUE(t.read_until("\x07", std::chrono::seconds(10), before));
  t.send("\x1b[27u");
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
