// What the answers to the start's queries change, on a terminal of the test's own: the
// background colour (OSC 11) chooses the colours, the modes' reports (DECRPM) what the end
// gives back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/program_paths.h"
#include "support/program_on_pty.h"
#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace {

using pty_terminal::PtyTerminal;

constexpr const char* QUERY_END = "\x1b[?2004$p\x1b[c";
constexpr const char* BLACK_BACKGROUND = "\x1b[40m";
constexpr const char* LEAVE_ALTERNATE = "\x1b[?1049l";

// The viewer on a pseudo-terminal of the test's own.
struct ViewerOnPty : pty_terminal::ProgramOnPty {
  explicit ViewerOnPty(std::vector<std::pair<std::string, std::string>> env = {})
      : pty_terminal::ProgramOnPty(program_paths::vellix(), "answers", std::move(env)) {}
};

// A dark background keeps the terminal's own black; a light one, or none told, draws
// black as black. The first screen goes out before the answer, in the look COLORFGBG tells
// (else the light one); an answer that changes the look draws the screen once more.
TEST(TerminalAnswers, TheBackgroundChoosesTheColours) {
  struct Case {
    const char* what;
    std::string answer;
    const char* colorfgbg;
    bool first_black;
    bool explicit_black;
  };
  const Case cases[] = {
      {"dark", "\x1b]11;rgb:0000/0000/0000\x1b\\", nullptr, true, false},
      {"light", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", nullptr, true, true},
      {"not told", "", nullptr, true, true},
      {"not told, COLORFGBG dark", "", "15;0", false, false},
      {"not told, COLORFGBG light", "", "0;default;15", true, true},
      {"not told, COLORFGBG 0;7 light", "", "0;7", true, true},
      {"not told, COLORFGBG 15;default;0 dark", "", "15;default;0", false, false},
      {"the answer wins over COLORFGBG", "\x1b]11;rgb:ffff/ffff/ffff\x07", "15;0", false, true},
      {"an answer right behind the attributes answer (GNU screen)", "", nullptr, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> env;
    if (c.colorfgbg != nullptr) env.push_back({"COLORFGBG", c.colorfgbg});
    ViewerOnPty run(env);
    PtyTerminal& t = run.terminal;
    ASSERT_TRUE(t.read_until(QUERY_END)) << c.what;
    ASSERT_TRUE(t.read_until("Esc:Exit")) << c.what;
    const std::size_t asked = t.output().size();
    EXPECT_EQ(t.output().find(BLACK_BACKGROUND) != std::string::npos, c.first_black) << c.what;
    if (std::string(c.what).find("GNU screen") != std::string::npos)
      t.send("\x1b[?62;22c\x1b]11;rgb:1010/1010/8080\x1b\\");
    else
      t.send(c.answer + "\x1b[?62;22c");
    // The look settles before the next key is taken (a beep).
    t.send("x");
    ASSERT_TRUE(t.read_until("\x07", std::chrono::seconds(10), asked)) << c.what;
    const std::size_t repaint = t.output().find("Esc:Exit", asked);
    EXPECT_EQ(repaint != std::string::npos, c.first_black != c.explicit_black) << c.what;
    if (repaint != std::string::npos) {
      const bool black = t.output().find(BLACK_BACKGROUND, asked) < repaint + 200;
      EXPECT_EQ(black, c.explicit_black) << c.what;
    }
    t.send("\x1b[27u");  // Esc as the keyboard protocol sends it
    EXPECT_EQ(t.wait_exit(), 0) << c.what;
  }
}

// The Linux console reads ESC ] as its palette commands: it is not asked for its
// background (nor given a title).
TEST(TerminalAnswers, TheLinuxConsoleIsNotAskedForItsBackground) {
  tmux_harness::TempDir dir{"answers"};
  PtyTerminal t({.program = tmux_harness::copy_binary(program_paths::vellix(), dir.path()),
                 .workdir = dir.path(),
                 .env = {{"TERM", "linux"}, {"LANG", "C.UTF-8"}}});
  ASSERT_TRUE(t.read_until("\x1b[c"));
  EXPECT_EQ(t.output().find("\x1b]"), std::string::npos);
  t.send("\x1b[?6c");
  ASSERT_TRUE(t.read_until("Esc:Exit"));
  t.send("\x1b[27u");
  EXPECT_EQ(t.wait_exit(), 0);
}

// Alternate scroll is set once its answer has come and given back as the terminal said it
// was: on where it was set, off where it was reset or where the terminal answers no mode
// question; a mode the terminal cannot change or does not know is never touched.
TEST(TerminalAnswers, AlternateScrollIsGivenBackAsFound) {
  struct Case {
    const char* what;
    std::string answer;
    const char* give_back;  // nullptr: never touched
  };
  const Case cases[] = {
      {"set", "\x1b[?1007;1$y", "\x1b[?1007h"},
      {"reset", "\x1b[?1007;2$y", "\x1b[?1007l"},
      {"not told", "", "\x1b[?1007l"},
      {"always set", "\x1b[?1007;3$y", nullptr},
      {"not known", "\x1b[?1007;0$y", nullptr},
  };
  for (const Case& c : cases) {
    ViewerOnPty run;
    PtyTerminal& t = run.terminal;
    ASSERT_TRUE(t.read_until(QUERY_END)) << c.what;
    EXPECT_EQ(t.output().find("\x1b[?1007h"), std::string::npos) << c.what << ": set before asked";
    t.send(c.answer + "\x1b[?2004;2$y\x1b[?62;22c");
    ASSERT_TRUE(t.read_until("\x1b[?2004h")) << c.what;
    const std::size_t before_end = t.output().size();
    t.send("\x1b[27u");
    EXPECT_EQ(t.wait_exit(), 0) << c.what;
    const std::string end = t.output().substr(before_end);
    if (c.give_back == nullptr) {
      EXPECT_EQ(t.output().find("\x1b[?1007"), t.output().find("\x1b[?1007$p")) << c.what;
      EXPECT_EQ(end.find("\x1b[?1007"), std::string::npos) << c.what;
      continue;
    }
    const std::size_t restored = end.find(c.give_back);
    ASSERT_NE(restored, std::string::npos) << c.what;
    EXPECT_LT(restored, end.find(LEAVE_ALTERNATE)) << c.what;
  }
}

// An answer that comes after the first screen but before the end has waited for it does
// not reach the shell: where the terminal has begun to answer, the viewer ends at Esc only
// once the attributes answer is read, and the shell behind it (here cat -v) finds nothing
// of it. A terminal that has answered nothing is not waited for.
TEST(TerminalAnswers, ALateAnswerIsReadBeforeTheEnd) {
  tmux_harness::TempDir dir{"late"};
  tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  PtyTerminal t({.program = "/bin/sh",
                 .args = {"-c", "./vellix; stty -icanon -echo min 0 time 3; cat -v; echo LEFT-END"},
                 .workdir = dir.path(),
                 .env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}});
  ASSERT_TRUE(t.read_until(QUERY_END));
  const auto asked = std::chrono::steady_clock::now();
  // The first screen does not wait for an answer that has not come. The terminal has
  // begun to answer: the rest is waited for at the end.
  ASSERT_TRUE(t.read_until("Esc:Exit"));
  t.send("\x1b[?2004;2$y");
  ASSERT_TRUE(t.read_until("\x1b[?2004h"));
  const std::size_t before_end = t.output().size();
  t.send("\x1b[27u");
  // The answer comes late, but within the end's wait: once the give-back shows that the
  // viewer went on to its end without it, or at the latest 400 ms after the queries.
  t.read_until("\x1b[?1049l",
               std::chrono::duration_cast<std::chrono::milliseconds>(
                   asked + std::chrono::milliseconds(400) - std::chrono::steady_clock::now()),
               before_end);
  t.send("\x1b[?62;22c");
  const auto answered = std::chrono::steady_clock::now();
  ASSERT_TRUE(t.read_until("LEFT-END"));
  EXPECT_EQ(t.wait_exit(), 0);
  if (answered - asked > std::chrono::milliseconds(450))
    GTEST_SKIP() << "the machine was too slow to answer within the end's wait";
  const std::string out = t.output();
  EXPECT_EQ(out.find("^[[?62;22c"), std::string::npos) << out.substr(out.rfind("\x1b[?1049l"));
}

}  // namespace
