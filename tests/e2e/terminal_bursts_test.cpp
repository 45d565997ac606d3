// Bursts and pastes in a real terminal (tmux): a burst of keys that beep never holds Esc,
// Ctrl-C or Ctrl-\ back, and a paste (tmux sends it between markers, since the programs
// ask for bracketed paste) types its printable characters only: a NUL, Ctrl-C or Esc in it
// ends nothing, and a name pasted into zxxfer's prompt keeps all its characters.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/tmux_harness.h"

namespace {

using namespace std::chrono_literals;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;


// Pastes the bytes as the terminal's paste does: tmux puts the paste markers around them
// where the program asked for them.
void paste(Session& s, const TempDir& dir, const std::string& bytes) {
  const std::string file = dir.path() + "/paste.bin";
  std::ofstream(file, std::ios::binary) << bytes;
  s.tmux({"load-buffer", "-b", "p", file});
  s.tmux({"paste-buffer", "-p", "-b", "p", "-t", "s"});
}

int bells(const std::string& output) {
  int count = 0;
  for (char c : output) count += c == '\x07';
  return count;
}

// 300 keys that beep (30 s of beeps, one after another), then the key that ends: it acts
// within the wait for the end (a break at once, whatever is queued), and the burst rings
// far fewer bells than it has keys.
TEST(TerminalBursts, EscCtrlCAndCtrlBackslashAreNotHeldBackByBeeps) {
  struct Case {
    const char* what;
    std::string ender;
    int exit_code;
  };
  const Case cases[] = {{"Esc", "\x1b", 0}, {"Ctrl-C", "\x03", 0}, {"Ctrl-\\", "\x1c", 255}};
  for (const Case& c : cases) {
    TempDir dir("bursts");
    tmux_harness::copy_binary(program_paths::vellix(), dir.path());
    Session s({.command = "./vellix", .workdir = dir.path(), .env = {{"NO_COLOR", "1"}}});
    ASSERT_TRUE(s.wait_for_text("Esc:Exit")) << c.what;
    s.start_recording();
    // The key that ends comes in a write of its own, behind the queued burst.
    s.send_bytes(std::string(300, 'x'));
    s.send_bytes(c.ender);
    EXPECT_EQ(s.wait_exit(10s), c.exit_code) << c.what;
    EXPECT_LT(bells(s.stop_recording()), 30) << c.what;
  }
}

// A paste holding NUL, Ctrl-C, Esc and Enter moves nothing and ends nothing; the viewer
// goes on with the keys after it.
TEST(TerminalBursts, APasteWithControlCharactersDoesNotEndTheViewer) {
  TempDir dir("paste");
  tmux_harness::copy_binary(program_paths::vellix(), dir.path());
  Session s({.command = "./vellix", .workdir = dir.path(), .env = {{"NO_COLOR", "1"}}});
  ASSERT_TRUE(s.wait_for_text("Esc:Exit"));
  const Screen first = s.capture();
  paste(s, dir, std::string("text\0more\x03\x1b[B\x1b\rend", 18));
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
  EXPECT_EQ(s.capture().row_text(2), first.row_text(2));
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// A long name pasted into zxxfer's prompt keeps every character; the Enter of the paste is
// no key, the typed Enter is.
TEST(TerminalBursts, ANamePastedIntoZxxfersPromptKeepsEveryCharacter) {
  TempDir dir("paste-name");
  tmux_harness::copy_binary(program_paths::zxxfer(), dir.path());
  Session s({.command = "./zxxfer", .workdir = dir.path()});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Enter Menu Name:"));
  const std::string name = "C:\\MENUS\\A-RATHER-LONG-DIRECTORY-NAME\\SUB\\FOLDER\\MAINMENU";
  paste(s, dir, name + "\r");
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Menu Not Found")) << s.capture().text();
  std::string screen;
  const Screen scr = s.capture();
  for (int row = 1; row <= scr.rows(); ++row) screen += scr.row_text(row);
  EXPECT_NE(screen.find("Enter Menu Name: " + name), std::string::npos) << scr.text();
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
