// The console over the headless presenter: the key queue with extended keys, the line
// input's editing, break in reads and writes, sound and delay, and the video mode query.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"

namespace {

using platform::HeadlessPresenter;

std::vector<std::uint8_t> keys_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string row_text(int col, int row, std::size_t len) {
  std::string text;
  for (std::size_t i = 0; i < len; ++i) {
    text.push_back(static_cast<char>(
        console::screen().char_at(col + static_cast<int>(i), row)));
  }
  return text;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_seams::set_halt_throws(true);
    test_seams::reset_break();
  }
  void TearDown() override { test_seams::reset_break(); }

  HeadlessPresenter& start(std::vector<std::uint8_t> keys, int mode = 3) {
    auto presenter = std::make_unique<HeadlessPresenter>(std::move(keys), mode);
    HeadlessPresenter& ref = *presenter;
    console::start(std::move(presenter));
    return ref;
  }

  // Runs f, which must end the program; returns the exit code.
  template <typename F>
  int exit_code_of(F f) {
    try {
      f();
    } catch (const test_seams::ProgramExit& e) {
      return e.exit_code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
};

TEST_F(ConsoleTest, ExtendedKeyIsZeroThenScanCodeWithoutASecondWait) {
  HeadlessPresenter& p = start({0, 0x4B, 'a'});
  console::write("hi");
  EXPECT_TRUE(console::key_pressed());
  ASSERT_EQ(p.frames().size(), 1u);
  EXPECT_EQ(p.frames().back()[0], 'h');  // the screen was shown before the wait
  EXPECT_EQ(console::read_key(), 0);
  EXPECT_TRUE(console::key_pressed());
  EXPECT_EQ(console::read_key(), 0x4B);
  EXPECT_EQ(p.frames().size(), 1u);
  EXPECT_EQ(console::read_key(), 'a');
  EXPECT_EQ(p.frames().size(), 2u);
  EXPECT_THROW(console::read_key(), platform::ScriptExhausted);
}

struct LineCase {
  const char* name;
  std::vector<std::uint8_t> keys;
  std::string line;
  std::string row1;  // columns 1 to 8 after the prompt "> " and the input
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineInputTest : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineInputTest, EditsAndEchoesTheLine) {
  const LineCase& c = GetParam();
  start(c.keys);
  console::write("> ");
  EXPECT_EQ(console::read_line(), c.line);
  EXPECT_EQ(row_text(1, 1, 8), c.row1);
  EXPECT_EQ(console::screen().cursor_col(), 1);
  EXPECT_EQ(console::screen().cursor_row(), 2);
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Editing, LineInputTest,
    ::testing::Values(
        LineCase{"Plain", keys_of("abc\r"), "abc", "> abc   "},
        LineCase{"BackspaceRemovesAndErases", keys_of("abc\bd\r"), "abd", "> abd   "},
        LineCase{"BackspaceOnEmptyLineKeepsThePrompt", keys_of("\b\ba\r"), "a", "> a     "},
        LineCase{"EscRemovesTheWholeLine", keys_of("abc\x1b" "de\r"), "de", "> de    "},
        LineCase{"ExtendedKeysAreDroppedWhole", keys_of("a") + std::vector<std::uint8_t>{0, 0x4B, 0, 0x0D} + keys_of("b\r"),
                 "ab", "> ab    "},
        LineCase{"OtherControlKeysAreIgnored", keys_of("a\t\x01\n\ab\r"), "ab", "> ab    "},
        LineCase{"HighBytesAreCharacters", keys_of("\xAF\xCD\r"), "\xAF\xCD", "> \xAF\xCD    "}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST_F(ConsoleTest, LineInputHoldsAtMost126Characters) {
  start(keys_of(std::string(130, 'x') + "\b\r"));
  const std::string line = console::read_line();
  EXPECT_EQ(line, std::string(125, 'x'));
  // 125 echoed characters are left: a full row and 45 of the next.
  EXPECT_EQ(row_text(1, 2, 46), std::string(45, 'x') + " ");
}

// The echo that wrapped onto a new row (or scrolled the screen at the bottom-right cell)
// is taken back across the row boundary.
TEST_F(ConsoleTest, BackspaceErasesAcrossAWrappedRow) {
  struct Case {
    int start_row, echo_row;
  };
  for (const Case& c : {Case{1, 1}, Case{25, 24}}) {
    start(keys_of("ab\b\bc\r"));
    console::goto_xy(79, c.start_row);
    EXPECT_EQ(console::read_line(), "c");
    EXPECT_EQ(row_text(79, c.echo_row, 2), "c ") << "from row " << c.start_row;
    EXPECT_EQ(row_text(1, c.echo_row + 1, 1), " ") << "from row " << c.start_row;
  }
}

TEST_F(ConsoleTest, CtrlCInLineInputBreaksWith255) {
  HeadlessPresenter& p = start(keys_of("ab\x03" "cd\r"));
  console::write("> ");
  EXPECT_EQ(exit_code_of([] { console::read_line(); }), 255);
  EXPECT_EQ(row_text(1, 1, 7), "> ab^C ");
  EXPECT_EQ(console::screen().cursor_row(), 2);
  EXPECT_TRUE(p.shut_down());
}

// Break is tested by the console's writes and reads, not by cursor moves, window changes or
// direct writes into the screen memory.
TEST_F(ConsoleTest, BreakFlagEndsTheNextConsoleWrite) {
  start({});
  platform::raise_break();
  console::window(1, 1, 80, 25);
  console::goto_xy(5, 5);
  console::screen_segment(0xB800)[0] = 'D';
  console::screen_touched();
  EXPECT_EQ(exit_code_of([] { console::write("hello"); }), 255);
  EXPECT_EQ(row_text(1, 1, 1), "D");
  EXPECT_EQ(row_text(5, 5, 7), "^C     ");
  EXPECT_EQ(console::screen().cursor_row(), 6);
}

TEST_F(ConsoleTest, BreakKeyInTheScriptEndsTheKeyWait) {
  start({'a', platform::SCRIPT_BREAK, 'b'});
  EXPECT_EQ(console::read_key(), 'a');
  EXPECT_EQ(exit_code_of([] { console::read_key(); }), 255);
  EXPECT_EQ(row_text(1, 1, 2), "^C");
}

TEST_F(ConsoleTest, HangUpEndsWith255WithoutDrawing) {
  HeadlessPresenter& p = start({});
  platform::install_break_handlers();
  std::raise(SIGHUP);
  ASSERT_TRUE(platform::terminal_hung_up());
  EXPECT_EQ(exit_code_of([] { console::key_pressed(); }), 255);
  EXPECT_EQ(row_text(1, 1, 2), "  ");
  EXPECT_TRUE(p.frames().empty());
}

TEST_F(ConsoleTest, SoundRingsAboveEighteenHertzAndDelayShowsTheScreenFirst) {
  HeadlessPresenter& p = start({});
  console::sound(18);
  EXPECT_EQ(p.bells(), 0);
  console::sound(250);
  console::no_sound();
  console::write("x\a");
  EXPECT_EQ(p.bells(), 2);
  console::delay(100);
  EXPECT_EQ(p.delayed_ms(), 100);
  EXPECT_EQ(p.last_presented()[0], 'x');
}

TEST_F(ConsoleTest, VideoModeQuery) {
  for (int mode : {3, 7}) {
    start({}, mode);
    console::Registers regs;
    regs.ax = 0x0F00;
    regs.bx = 0x1234;
    console::software_interrupt(0x10, regs);
    EXPECT_EQ(regs.al(), mode);
    EXPECT_EQ(regs.ah(), 80);
    EXPECT_EQ(regs.bx, 0x0034);
  }
  console::Registers other;
  other.ax = 0x0E41;
  console::software_interrupt(0x10, other);
  EXPECT_EQ(other.ax, 0x0E41);
}

}  // namespace

// On the real terminal the screen reaches it during long work too: a write, a direct write
// into screen memory or a file operation presents once the work has run 50 ms since the
// last wait or present, and not sooner.
TEST_F(ConsoleTest, LongWorkPresentsAtMostEveryFiftyMilliseconds) {
  HeadlessPresenter& p = start(keys_of("k"));
  console::present_during_work(true);
  console::read_key();  // the work starts now
  auto shown = [&](char c) { return p.last_presented()[0] == static_cast<std::uint8_t>(c); };
  struct Step {
    const char* what;
    void (*change)();
    void (*then)();
  };
  const Step steps[] = {
      {"a console write", [] { console::goto_xy(1, 1); console::write("a"); },
       [] { console::write(""); }},
      {"a direct write", [] { console::screen_segment(0xB800)[0] = 'b'; },
       [] { console::screen_touched(); }},
      {"a file operation", [] { console::goto_xy(1, 1); console::write("c"); },
       [] { platform::work_progress(); }},
  };
  char expected = 'a';
  for (const Step& step : steps) {
    const auto start_time = std::chrono::steady_clock::now();
    step.change();
    step.then();
    if (std::chrono::steady_clock::now() - start_time < std::chrono::milliseconds(40)) {
      EXPECT_FALSE(shown(expected)) << step.what << ": presented before 50 ms";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    step.then();
    EXPECT_TRUE(shown(expected)) << step.what;
    ++expected;
  }
  console::present_during_work(false);
}
