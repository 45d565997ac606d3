// Keys in a real terminal (tmux): what the sequences of several terminal types give as PC
// key codes (through the console demo, which shows each code), what is swallowed, and how
// vellix takes Alt, pasted symbols and sequences it does not know. Also that a program
// waiting for a key does not wake up at all while nothing happens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "support/tmux_harness.h"

namespace {

using namespace std::chrono_literals;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

const std::string DEMO = program_paths::console_demo();

std::string trimmed(const Screen& scr, int row) {
  std::string text = scr.row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The bells among a program's output bytes (a BEL that ends an OSC string is none).
int bells(const std::string& output) {
  int count = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output.compare(i, 2, "\x1b]") == 0) {
      const std::size_t end = output.find_first_of("\x07\x1b", i + 2);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (output[i] == '\x07') ++count;
  }
  return count;
}

// The voluntary context switches of a process: how often it went to sleep and woke up.
long wake_ups(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

// Sequences of each terminal type give the keys a PC keyboard gives; under every type the
// built-in sequences of the others work too.
TEST(TerminalKeys, SequencesOfEachTerminalTypeArriveAsPcKeys) {
  struct Group {
    const char* what;
    std::string bytes;
    std::string codes;
  };
  const Group groups[] = {
      {"keypad Enter, digits and operators in application mode",
       "\x1bOM\x1bOq\x1bOp\x1bOy\x1bOj\x1bOm\x1bOn",
       "0D 31 30 39 2A 2D 2E"},
      {"End as VT220 and as CSI F, Down in normal mode, Home as CSI H",
       "\x1b[4~\x1b[F\x1b[B\x1b[H", "00 4F 00 4F 00 50 00 47"},
      {"Shift-F1 with the modifier in SS3, Ctrl-Left, Linux console F1",
       "\x1bO2P\x1b[1;5D\x1b[[A", "00 54 00 73 00 3B"},
      {"Alt-x", "\x1bx", "00 2D"},
  };
  for (const char* term : {"tmux-256color", "screen", "xterm-256color", "linux"}) {
    TempDir dir;
    Session s({.command = DEMO, .workdir = dir.path(), .env = {{"TERM", term}}});
    ASSERT_TRUE(s.wait_for_text("keys:")) << term;
    // The demo's echo holds 24 codes; these groups hold 23 together.
    std::string expected = "keys:";
    for (const Group& g : groups) {
      s.send_bytes(g.bytes);
      expected += " " + g.codes;
      EXPECT_TRUE(s.wait_until([&](const Screen& scr) { return trimmed(scr, 23) == expected; }, 3s))
          << term << ": " << g.what << "\n" << trimmed(s.capture(), 23);
    }
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0) << term;
  }
}

// Mouse reports, strings and sequences no key sends give nothing, nor do pasted symbols
// whose code page 437 byte is a control code; the key behind them comes through.
TEST(TerminalKeys, SwallowedSequencesAndPastedControlSymbolsGiveNothing) {
  TempDir dir;
  Session s({.command = DEMO, .workdir = dir.path(), .env = {}});
  ASSERT_TRUE(s.wait_for_text("keys:"));
  s.send_bytes("\x1b[M #$");                     // an X10 mouse report
  s.send_bytes("\x1b[<0;12;7M\x1b[<0;12;7m");    // SGR mouse press and release
  s.send_bytes("\x1b]11;rgb:ffff/ffff/ffff\x07");  // an OSC answer
  s.send_bytes("\x1bP1$r0m\x1b\\");              // a DCS answer
  s.send_bytes("\x1b[99;9z\x1bO5z\x1b[25~");     // CSI, SS3 and a key of no PC
  s.send_text("\u2190\u2665\u2302");               // ← ♥ ⌂: CP437 27, 3 and 127
  s.send_text("b");
  EXPECT_TRUE(s.wait_until([](const Screen& scr) { return trimmed(scr, 23) == "keys: 62"; }, 3s))
      << trimmed(s.capture(), 23);
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// An ISO-8859-1 locale made in dir with localedef (the machine may have none installed);
// the value for LOCPATH, or empty where it cannot be made.
std::string latin1_locales(const TempDir& dir) {
  const std::string locales = dir.path() + "/locales";
  std::filesystem::create_directory(locales);
  // localedef ends with 1 on mere warnings: the locale's files tell whether it was made.
  tmux_harness::run_capture({"localedef", "-c", "-i", "en_US", "-f", "ISO-8859-1",
                             locales + "/en_US.ISO-8859-1"});
  return std::filesystem::exists(locales + "/en_US.ISO-8859-1/LC_CTYPE") ? locales : "";
}

// Outside a UTF-8 locale typed bytes are characters of the locale's set: in ISO-8859-1, é
// (0xE9) and £ (0xA3) are code page 437's 0x82 and 0x9C; and menué typed at zxxfer's
// prompt is the menu whose file is named in that set.
TEST(TerminalKeys, TypedBytesInALatin1Locale) {
  TempDir dir;
  const std::string locales = latin1_locales(dir);
  if (locales.empty()) GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale here";
  const std::vector<std::pair<std::string, std::string>> latin1 = {
      {"LOCPATH", locales}, {"LANG", "en_US.ISO-8859-1"}, {"LC_ALL", ""}};
  {
    Session s({.command = DEMO, .workdir = dir.path(), .env = latin1});
    ASSERT_TRUE(s.wait_for_text("keys:"));
    s.send_bytes("\xe9\xa3");
    EXPECT_TRUE(s.wait_until([](const Screen& scr) { return trimmed(scr, 23) == "keys: 82 9C"; }, 3s))
        << trimmed(s.capture(), 23);
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
  tmux_harness::copy_binary(program_paths::zxxfer(), dir.path());
  std::ofstream(dir.path() + "/MENU\xe9.EXE") << "menu";
  Session s({.command = "./zxxfer", .workdir = dir.path(), .env = latin1});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Enter Menu Name:"));
  s.send_bytes("menu\xe9\r");
  // No distribution copy here: the upgrade stops in its fatal box after the rename.
  ASSERT_TRUE(s.wait_for_text("Fatal Error")) << s.capture().text();
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/MENU\xe9.BAK")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 7);
}

class VellixKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tmux_harness::copy_binary(program_paths::vellix(), dir_.path());
    doc_ = vellix_screens::read_document(program_);
    ASSERT_GE(doc_.maxent, 46) << "no document of two pages in " << program_;
    session_ = std::make_unique<Session>(
        tmux_harness::SessionOptions{.command = "./vellix", .workdir = dir_.path()});
    ASSERT_TRUE(at_line(1)) << session_->capture().text();
  }

  // True once row 2 shows document line index (the first line of the page).
  bool at_line(int index, std::chrono::milliseconds deadline = 10s) const {
    const std::string want = shown(doc_.lines.at(static_cast<std::size_t>(index)));
    const std::string next = shown(doc_.lines.at(static_cast<std::size_t>(index) + 1));
    return session_->wait_until([&](const Screen& scr) {
      return trimmed(scr, 2) == want && trimmed(scr, 3) == next;
    }, deadline);
  }

  static std::string shown(const std::string& line) {
    std::string out;
    for (char c : line) out += vellix_screens::glyph_of(static_cast<unsigned char>(c));
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }

  bool running() const { return session_->program_pid() > 0; }

  TempDir dir_{"vellix-keys"};
  std::string program_;
  vellix_screens::Document doc_;
  std::unique_ptr<Session> session_;
};

// Alt and a letter, and Alt and Esc, are keys the page does not know: a beep each, and
// the viewer stays (Alt-Esc is never Esc).
TEST_F(VellixKeys, AltXAndAltEscBeepAndTheViewerStays) {
  int line = 1;
  for (const std::string alt_key : {"\x1bx", "\x1b\x1b"}) {
    session_->start_recording();
    session_->send_bytes(alt_key);
    session_->send_keys({"Down"});
    ASSERT_TRUE(at_line(++line)) << session_->capture().text();
    EXPECT_EQ(bells(session_->stop_recording()), 1);
    EXPECT_TRUE(running());
  }
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
}

// The keypad in application mode under the pane's own type (tmux-256color, whose
// description names none of its keys): its Enter closes the command bar, its 3 is a key the
// page beeps at.
TEST_F(VellixKeys, KeypadEnterClosesTheCommandBar) {
  session_->send_keys({"F1"});
  ASSERT_TRUE(session_->wait_for_text("F6:Dump Text")) << session_->capture().text();
  session_->send_bytes("\x1bOM");
  ASSERT_TRUE(session_->wait_until([](const Screen& scr) {
    return scr.row_text(25).find("Top Of File") != std::string::npos;
  })) << session_->capture().text();
  session_->start_recording();
  session_->send_bytes("\x1bOs");
  session_->send_keys({"Down"});
  ASSERT_TRUE(at_line(2)) << session_->capture().text();
  EXPECT_EQ(bells(session_->stop_recording()), 1);
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
}

// A pasted arrow is not Esc, a pasted heart not Ctrl-C: the viewer stays where it was.
TEST_F(VellixKeys, PastedSymbolsDoNotEndTheViewer) {
  session_->send_text("\u2190\u2665");
  session_->send_keys({"Down"});
  EXPECT_TRUE(at_line(2)) << session_->capture().text();
  EXPECT_TRUE(running());
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
}

// Mouse reports and sequences of no key move nothing and ring nothing; Shift-F1 sent with
// its modifier in SS3 is one key (one beep), not a P that scrolls.
TEST_F(VellixKeys, UnknownSequencesMoveNothing) {
  session_->start_recording();
  session_->send_bytes("\x1b[M #$\x1b[<0;3;4M\x1b[99;9z\x1b]0;x\x07\x1bO2P");
  session_->send_keys({"NPage"});
  ASSERT_TRUE(at_line(24)) << session_->capture().text();
  EXPECT_EQ(bells(session_->stop_recording()), 1);
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
}

// Waiting for a key costs no wake-up at all while nothing happens.
TEST_F(VellixKeys, NoWakeUpWhileWaitingForAKey) {
  const int pid = session_->program_pid();
  ASSERT_GT(pid, 0);
  // The start-up's last bytes and the terminal's answers are in once the count stands
  // still for a while.
  long before = wake_ups(pid);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(300ms);
    const long now = wake_ups(pid);
    if (now == before) break;
    before = now;
  }
  std::this_thread::sleep_for(1s);
  const long after = wake_ups(pid);
  ASSERT_GE(before, 0);
  EXPECT_EQ(after - before, 0);
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
}

}  // namespace
