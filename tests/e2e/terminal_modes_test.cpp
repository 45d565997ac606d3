// The terminal's modes and the keys around the start's questions, on a terminal model that
// answers from its own state: the modes come back as they were found after every end, the
// first screen does not wait for an answer, answers that come late or cut in two are never
// keys, and keys typed before the answers are kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/program_paths.h"
#include "support/answering_terminal.h"
#include "support/program_on_pty.h"
#include "support/pty_terminal.h"
#include "support/tmux_harness.h"

namespace {

using answering_terminal::AnsweringTerminal;
using answering_terminal::Behaviour;
using pty_terminal::PtyTerminal;
using namespace std::chrono_literals;

constexpr const char* SET_PASTE = "\x1b[?2004h";
constexpr const char* SET_SCROLL = "\x1b[?1007h";
constexpr const char* DARK = "rgb:0000/0000/1010";
constexpr const char* EXPLICIT_BLACK = "\x1b[40m";

// The program on a pseudo-terminal of the test's own.
struct ProgramOnPty : pty_terminal::ProgramOnPty {
  explicit ProgramOnPty(const char* binary = program_paths::vellix())
      : pty_terminal::ProgramOnPty(binary, "modes") {}
};

// Every end gives back each mode as the terminal had it: set or reset as reported, reset
// where the terminal answers no mode question, untouched where it does not know the mode
// or has not answered yet; the keyboard protocol and the title stack popped.
TEST(TerminalModes, GivenBackAsFoundAfterEveryEnd) {
  struct Found {
    const char* what;
    Behaviour behaviour;
    bool taken;  // the program sets the modes while it runs
  };
  Behaviour set_and_reset;
  set_and_reset.modes[1007] = 1;
  set_and_reset.speaks_protocol = true;
  Behaviour both_set;
  both_set.modes[1007] = 1;
  both_set.modes[2004] = 1;
  Behaviour no_questions;
  no_questions.answers_modes = false;
  Behaviour modes_unknown;
  modes_unknown.modes.erase(1007);
  modes_unknown.modes.erase(2004);
  Behaviour slow;
  slow.latency_ms = 400;
  const Found founds[] = {
      {"1007 set, 2004 reset, the keyboard protocol", set_and_reset, true},
      {"both set", both_set, true},
      {"no mode questions answered", no_questions, true},
      {"modes unknown to the terminal", modes_unknown, false},
      {"the end before the answers", slow, false},
  };
  struct End {
    const char* what;
    std::string keys;
    int signal;
    int code;
    bool stopped_first = false;  // stopped and continued from outside before the end
  };
  const End ends[] = {
      {"Esc", "\x1b", 0, 0},
      {"Ctrl-C", "\x03", 0, 0},
      {"Ctrl-\\", "\x1c", 0, 255},
      {"SIGTERM", "", SIGTERM, 255},
      {"SIGUSR1", "", SIGUSR1, 128 + SIGUSR1},
      {"SIGSTOP and SIGCONT, then Esc", "\x1b", 0, 0, true},
  };
  for (const Found& f : founds) {
    for (const End& e : ends) {
      const std::string what = std::string(f.what) + ", " + e.what;
      ProgramOnPty run;
      AnsweringTerminal model(run.terminal, f.behaviour);
      ASSERT_TRUE(model.run_until("Esc:Exit")) << what;
      if (f.taken) {
        ASSERT_TRUE(model.run_until(SET_PASTE)) << what;
        model.run_for(20ms);
        EXPECT_EQ(model.modes().at(2004), 1) << what;
      }
      if (e.stopped_first) {
        const std::size_t before = run.terminal.output().size();
        kill(run.terminal.pid(), SIGSTOP);
        model.run_for(20ms);
        kill(run.terminal.pid(), SIGCONT);
        ASSERT_TRUE(model.run_until("Esc:Exit", 10s, before)) << what << ": drawn again";
        if (f.taken) {
          EXPECT_EQ(model.modes().at(2004), 1) << what;
        }
      }
      if (e.signal != 0)
        kill(run.terminal.pid(), e.signal);
      else
        run.terminal.send(e.keys);
      EXPECT_EQ(model.run_until_exit(), e.code) << what;
      EXPECT_EQ(model.modes(), model.modes_at_start()) << what;
      EXPECT_EQ(model.keyboard_stack(), 0) << what;
      EXPECT_EQ(model.title_stack(), 0) << what;
      // The give-back went out once, whoever sent it.
      const std::string& out = run.terminal.output();
      EXPECT_EQ(out.find("\x1b[?1049l"), out.rfind("\x1b[?1049l")) << what;
      if (!f.taken) {
        EXPECT_EQ(run.terminal.output().find(SET_PASTE), std::string::npos) << what;
        EXPECT_EQ(run.terminal.output().find(SET_SCROLL), std::string::npos) << what;
      }
    }
  }
}

// zxxfer's fatal box ends the program with the modes as they were found as well.
TEST(TerminalModes, GivenBackAsFoundAfterZxxfersFatalBox) {
  ProgramOnPty run(program_paths::zxxfer());
  Behaviour b;
  b.modes[2004] = 1;
  AnsweringTerminal model(run.terminal, b);
  ASSERT_TRUE(model.run_until("Press Enter"));
  ASSERT_TRUE(model.run_until(SET_PASTE));
  run.terminal.send("\r");
  ASSERT_TRUE(model.run_until("Enter Menu Name"));
  // A menu without a distribution copy beside it: the copy fails in a fatal box.
  std::ofstream(run.dir.path() + "/MENU.EXE") << "menu";
  const std::size_t before = run.terminal.output().size();
  run.terminal.send("menu\r");
  ASSERT_TRUE(model.run_until("ZX.EXE", 10s, before)) << run.terminal.output().substr(before);
  model.run_for(100ms);
  run.terminal.send("\r");
  EXPECT_EQ(model.run_until_exit(), 7);
  EXPECT_EQ(model.modes(), model.modes_at_start());
}

// A report for one mode decides that mode only: 2004 reported set is given back set, and
// 1007, which this terminal does not report, reset.
TEST(TerminalModes, AReportDecidesItsOwnModeOnly) {
  ProgramOnPty run;
  PtyTerminal& t = run.terminal;
  ASSERT_TRUE(t.read_until("\x1b[c"));
  t.send("\x1b[?2004;1$y\x1b[?62;22c");
  ASSERT_TRUE(t.read_until(SET_SCROLL));
  const std::size_t before_end = t.output().size();
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(), 0);
  const std::string end = t.output().substr(before_end);
  EXPECT_NE(end.find(SET_PASTE), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1007l"), std::string::npos);
}

// The first screen goes out before any answer, in the light look; a dark answer draws it
// once more in the terminal's own black, a light one draws nothing again. COLORFGBG gives
// the first look where it tells.
TEST(TerminalModes, FirstScreenAtOnceAndOneRepaintWhereTheAnswerIsDark) {
  struct Case {
    const char* what;
    const char* background;
    bool first_black;
    int screens;
  };
  const Case cases[] = {
      {"dark", DARK, true, 2},
      {"light", "rgb:ffff/ffff/ffff", true, 1},
      {"none", "", true, 1},
  };
  for (const Case& c : cases) {
    ProgramOnPty run;
    Behaviour b;
    b.background = c.background;
    b.latency_ms = 300;
    AnsweringTerminal model(run.terminal, b);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(model.run_until("Esc:Exit")) << c.what;
    // Long before the answers could have come.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms) << c.what;
    const std::string& out = run.terminal.output();
    const std::size_t first = out.find("Esc:Exit");
    EXPECT_EQ(out.rfind(EXPLICIT_BLACK, first) != std::string::npos, c.first_black) << c.what;
    model.run_for(400ms);
    const std::size_t before_key = out.size();
    run.terminal.send("x");
    ASSERT_TRUE(model.run_until("\x07", 10s, before_key)) << c.what;
    int screens = 0;
    for (std::size_t at = out.find("Esc:Exit"); at != std::string::npos;
         at = out.find("Esc:Exit", at + 1))
      ++screens;
    EXPECT_EQ(screens, c.screens) << c.what;
    if (c.screens == 2) {
      const std::size_t repaint = out.rfind("Esc:Exit");
      EXPECT_EQ(out.substr(repaint, before_key - repaint).find(EXPLICIT_BLACK), std::string::npos)
          << c.what;
      EXPECT_LT(repaint, before_key) << c.what << ": drawn again before any key";
    }
    run.terminal.send("\x03");
    EXPECT_EQ(model.run_until_exit(), 0) << c.what;
  }
}

// The answers cut in two at every byte, the rest 30 ms later (past the Esc wait), and at a
// few places 1 s later: no byte of them is a key (the viewer neither ends nor beeps nor
// opens its command bar), the dark answer still decides the look, and the modes come back
// as found. The one cut left out is right after the very first byte: an ESC alone before the
// terminal has answered anything is a typed Esc after the short wait.
TEST(TerminalModes, AnswersCutInTwoAreNeverKeys) {
  Behaviour whole;
  whole.background = DARK;
  whole.speaks_protocol = true;
  whole.modes[1007] = 1;
  std::string answers;
  {
    ProgramOnPty run;
    AnsweringTerminal model(run.terminal, whole);
    ASSERT_TRUE(model.run_until(SET_PASTE));
    answers = model.answers();
    run.terminal.send("\x03");
    model.run_until_exit();
  }
  struct Cut {
    std::size_t at;
    int gap_ms;
  };
  std::vector<Cut> cuts;
  for (std::size_t at = 2; at < answers.size(); ++at) cuts.push_back({at, 30});
  for (const char* after : {"\x1b[?0u\x1b", "\x1b]11;rgb:00", "\x1b[?1007;", "$y\x1b"}) {
    const std::size_t at = answers.find(after);
    ASSERT_NE(at, std::string::npos) << after;
    cuts.push_back({at + std::string(after).size(), 1000});
  }
  for (const Cut& cut : cuts) {
    const std::string what = "cut after " + std::to_string(cut.at) + " bytes, " +
                             std::to_string(cut.gap_ms) + " ms";
    ProgramOnPty run;
    Behaviour b = whole;
    b.split_at = cut.at;
    b.split_gap_ms = cut.gap_ms;
    AnsweringTerminal model(run.terminal, b);
    ASSERT_TRUE(model.run_until("Esc:Exit")) << what;
    model.run_for(std::chrono::milliseconds(cut.gap_ms + 60));
    const std::string& out = run.terminal.output();
    EXPECT_EQ(out.find('\x07'), std::string::npos) << what;
    EXPECT_EQ(out.find("F6:Dump Text"), std::string::npos) << what;
    EXPECT_EQ(out.find("Mid Of File"), std::string::npos) << what;
    const std::size_t before_key = out.size();
    run.terminal.send("x");
    ASSERT_TRUE(model.run_until("\x07", 10s, before_key)) << what;
    // Drawn once more, in the dark look.
    const std::size_t repaint = out.rfind("Esc:Exit");
    EXPECT_NE(out.find("Esc:Exit"), repaint) << what;
    EXPECT_EQ(out.find(EXPLICIT_BLACK, repaint), std::string::npos) << what;
    run.terminal.send("\x1b[27u");
    EXPECT_EQ(model.run_until_exit(), 0) << what;
    EXPECT_EQ(model.modes(), model.modes_at_start()) << what;
  }
}

// Keys typed before the answers come (a slow link) are kept, in order: Esc ends the viewer
// at once, also typed behind other keys; and Esc in zxxfer's prompt clears what was typed
// before it.
TEST(TerminalModes, KeysTypedBeforeTheAnswersAreKept) {
  {
    ProgramOnPty run;
    Behaviour b;
    b.latency_ms = 150;
    b.speaks_protocol = true;
    AnsweringTerminal model(run.terminal, b);
    ASSERT_TRUE(model.run_until("Esc:Exit"));
    run.terminal.send("\x1b[B");
    model.run_for(5ms);
    run.terminal.send("\x1b");
    EXPECT_EQ(model.run_until_exit(1s), 0);
  }
  {
    ProgramOnPty run(program_paths::zxxfer());
    Behaviour b;
    b.latency_ms = 150;
    AnsweringTerminal model(run.terminal, b);
    ASSERT_TRUE(model.run_until("Press Enter"));
    for (const char* keys : {"\r", "abc", "\x1b", "mymenu\r"}) {
      run.terminal.send(keys);
      model.run_for(40ms);
    }
    ASSERT_TRUE(model.run_until(".EXE"));
    model.run_for(300ms);
    const std::string& out = run.terminal.output();
    EXPECT_NE(out.find("MYMENU.EXE"), std::string::npos) << out.substr(out.size() - 300);
    EXPECT_EQ(out.find("ABCMYMENU"), std::string::npos);
    run.terminal.send("\x1c");
    model.run_until_exit();
  }
}

}  // namespace
