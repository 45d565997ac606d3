// Both programs as good citizens of a real terminal (tmux): 80x24 with the title row in
// the terminal's title, the size the terminal itself tells, keys held while the notice of a
// small terminal hides the screen, suspend and continue, Ctrl-L after another program's
// output, signals and a file-size limit that end or fail a run, the cursor on terminals
// that cannot hide it, the end without an alternate screen, and black drawn one way.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "e2e/zxxfer_e2e.h"
#include "support/file_bytes.h"
#include "support/proc_process.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using file_bytes::read_all;
using file_bytes::write_all;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::SessionOptions;
using tmux_harness::TempDir;

const std::string NOTICE = "Please make the terminal at least 80x24";

std::string show(const Session& s, const char* format) {
  return s.tmux({"display", "-p", "-t", "s", format});
}

// The glyphs of a line of code page 437 bytes, blanks at both ends left out.
std::string glyphs_trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = line.find_last_not_of(' ');
  std::string out;
  for (char c : line.substr(first, last - first + 1)) out += glyph_of(static_cast<unsigned char>(c));
  return out;
}

// A copy of vellix in a directory of its own, with its document.
struct Viewer {
  TempDir dir{"session"};
  std::string program = tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  Document doc = read_document(program);
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }
};

// The pane's terminal device, for writing to it as another program would.
std::string pane_tty(const Session& s) {
  std::string tty = show(s, "#{pane_tty}");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

void write_to_terminal(const Session& s, const std::string& bytes) {
  std::ofstream out(pane_tty(s), std::ios::binary);
  out << bytes;
}

bool wait_state(int pid, char state) {
  for (int i = 0; i < 1000; ++i) {
    if (proc_process::state(pid) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// ---------------------------------------------------------------------------------------

// At 80x24 the terminal shows screen rows 2 to 25 and the title row's text is the
// terminal's title; the title from before comes back at the end.
TEST(TerminalSession, EightyByTwentyFourShowsTheTitleRowAsTheTitle) {
  Viewer v;
  ASSERT_GE(v.doc.maxent, 46);
  Session s({.command = "printf '\\033]2;BEFORE\\033\\\\'; ./vellix; echo AFTER $?; read x",
             .workdir = v.dir.path(),
             .rows = 24});
  ASSERT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, without_title_row(page(shipped_lines_from_1, top_of_file_row)), colour_legend);
  })) << s.capture().text();
  EXPECT_EQ(show(s, "#{pane_title}"), glyphs_trimmed(v.doc.lines[0]) + "\n");

  // A scroll and a page keep to the 24 rows.
  s.send_keys({"Down"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, without_title_row(page(shipped_lines_from_2, top_of_file_row)), colour_legend);
  })) << s.capture().text();
  s.send_keys({"NPage"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, without_title_row(page(shipped_lines_from_25, mid_of_file_row)), colour_legend);
  })) << s.capture().text();

  // Taller again: the title row is back on the screen.
  s.resize(80, 25);
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, page(shipped_lines_from_25, mid_of_file_row), colour_legend);
  })) << s.capture().text();
  s.resize(80, 24);
  s.send_keys({"Escape"});
  ASSERT_TRUE(s.wait_for_text("AFTER 0")) << s.capture().text();
  EXPECT_EQ(show(s, "#{pane_title}"), "BEFORE\n");
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// The give-back follows the terminal's size: after a resize the end (here a SIGTERM's,
// from its handler, and Esc's) sets the scroll region to the whole new terminal. The resize
// sends the modes again, for a terminal that lost them.
TEST(TerminalSession, TheGiveBackSpansTheResizedTerminal) {
  for (bool by_signal : {false, true}) {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.start_recording();
    s.resize(80, 30);
    ASSERT_TRUE(s.wait_until([&](const Screen& scr) {
      return scr.rows() == 30 && scr.contains("Top Of File");
    })) << s.capture().text();
    const std::string after_resize = s.stop_recording();
    EXPECT_NE(after_resize.find("\x1b[?1007h"), std::string::npos) << "alternate scroll again";
    s.start_recording();
    if (by_signal)
      ASSERT_EQ(kill(s.program_pid(), SIGTERM), 0);
    else
      s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), by_signal ? 255 : 0);
    const std::string sent = s.stop_recording();
    // The last region set is the give-back's (a scroll of the 25 screen rows may come first).
    const std::size_t whole = sent.rfind("\x1b[1;30r");
    ASSERT_NE(whole, std::string::npos) << (by_signal ? "SIGTERM" : "Esc");
    const std::size_t screen_rows = sent.rfind("\x1b[1;25r");
    EXPECT_TRUE(screen_rows == std::string::npos || screen_rows < whole)
        << (by_signal ? "SIGTERM" : "Esc");
  }
}

// LINES and COLUMNS in the environment do not say how large the terminal is.
TEST(TerminalSession, TheEnvironmentDoesNotOverrideTheSize) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> envs = {
      {{"LINES", "10"}},
      {{"COLUMNS", "40"}},
      {{"LINES", "30"}, {"COLUMNS", "132"}},
  };
  for (const auto& env : envs) {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path(), .env = env});
    EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
      return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
    })) << env[0].first << "\n" << s.capture().text();
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0) << env[0].first;
  }
}

// While the notice hides the screen, keys wait and act once the screen shows; a break
// still ends the program at once.
TEST(TerminalSession, KeysWaitUnderTheNoticeAndBreakDoesNot) {
  {
    zxxfer_e2e::Workspace w;
    const menu_fixture::Bytes menu =
        menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
    w.lay_out({{"MYMENU.EXE", menu}, {"ZX.EXE", menu_fixture::make_distribution(90000, 45678)}});
    Session s({.command = w.binary, .workdir = w.dir.path(), .cols = 60, .rows = 20});
    ASSERT_TRUE(s.wait_for_text(NOTICE)) << s.capture().text();
    const zxxfer_e2e::InputWatch watch(s);
    s.send_keys({"Enter"});
    s.send_text("mymenu");
    s.send_keys({"Enter"});
    ASSERT_TRUE(watch.taken(8)) << s.capture().text();
    EXPECT_TRUE(s.capture().contains(NOTICE));
    EXPECT_EQ(w.listing(), (std::vector<std::string>{"MYMENU.EXE", "ZX.EXE"}));
    // Visible again: the keys act, in order, and the upgrade runs.
    s.resize(80, 25);
    EXPECT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0) << s.capture().text();
    EXPECT_EQ(w.listing(), (std::vector<std::string>{"MYMENU.BAK", "MYMENU.EXE", "ZX.EXE"}));
  }
  {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path(), .cols = 70, .rows = 25});
    ASSERT_TRUE(s.wait_for_text(NOTICE)) << s.capture().text();
    const zxxfer_e2e::InputWatch watch(s);
    s.send_keys({"Escape"});
    ASSERT_TRUE(watch.taken(1));
    EXPECT_FALSE(s.wait_exit(std::chrono::milliseconds(300))) << "Esc acted under the notice";
    s.send_keys({"C-\\"});
    EXPECT_EQ(s.wait_exit(), 255);
  }
}

// A suspend gives the terminal back and the shell's fg takes it again with the page drawn
// anew; a stop that cannot be caught, with a shell changing the modes and writing on the
// screen meanwhile, ends in the same page at the continue.
TEST(TerminalSession, SuspendAndContinueGiveBackAndRepaint) {
  {
    Viewer v;
    // A shell with job control, so that the stop is not discarded; its fg continues the
    // viewer at once.
    Session s({.command = "exec bash --norc -c 'set -m; echo SHELL SCREEN; ./vellix; fg; "
                          "echo AFTER $?; read x'",
               .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    ASSERT_EQ(kill(s.program_pid(), SIGTSTP), 0);
    EXPECT_TRUE(s.wait_until([&](const Screen&) { return show(s, "#{alternate_on}") == "1\n"; }));
    EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
      return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
    })) << s.capture().text();
    s.send_keys({"Down"});
    EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
      return matches(scr, page(shipped_lines_from_2, top_of_file_row), colour_legend);
    })) << s.capture().text();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("AFTER 0")) << s.capture().text();
    // The stop was real: the shell said so on its own screen, which was given back.
    EXPECT_TRUE(s.capture().contains("Stopped")) << s.capture().text();
    EXPECT_TRUE(s.capture().contains("SHELL SCREEN")) << s.capture().text();
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
  {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    const int pid = s.program_pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(wait_state(pid, 'T'));
    tmux_harness::run_capture({"stty", "-F", pane_tty(s), "sane"});
    write_to_terminal(s, "\033[2J\033[5;5HFOREIGN OUTPUT");
    ASSERT_TRUE(s.wait_for_text("FOREIGN OUTPUT"));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
      return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
    })) << s.capture().text();
    // Raw again: a key acts without a line end behind it.
    s.send_keys({"Down"});
    EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
      return matches(scr, page(shipped_lines_from_2, top_of_file_row), colour_legend);
    })) << s.capture().text();
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// Without a shell that has job control (a tmux window's own command, xterm -e) a stop
// would be discarded by the kernel: SIGTSTP changes nothing, the viewer keeps the terminal
// in its modes and goes on with the next key.
TEST(TerminalSession, SuspendWithoutJobControlChangesNothing) {
  Viewer v;
  Session s({.command = "./vellix", .workdir = v.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
  const int pid = s.program_pid();
  s.start_recording();
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  s.send_keys({"Down"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, page(shipped_lines_from_2, top_of_file_row), colour_legend);
  })) << s.capture().text();
  EXPECT_EQ(show(s, "#{alternate_on}"), "1\n");
  EXPECT_NE(proc_process::state(pid), 'T');
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string sent = s.stop_recording();
  EXPECT_EQ(sent.find("\x1b[?1049l"), sent.rfind("\x1b[?1049l")) << "given back once, at the end";
}

// Continued in the background (bg), the viewer leaves the terminal to the shell without
// writing on it or changing its modes, stops as a read from the background would, and
// takes the terminal again at fg.
TEST(TerminalSession, ContinuedInTheBackgroundWaitsForTheForeground) {
  Viewer v;
  Session s({.command = "exec bash --norc -c 'set -m; ./vellix; bg; echo BACKGROUND; read x; "
                        "fg; echo AFTER $?; read x'",
             .workdir = v.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
  const int pid = s.program_pid();
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(s.wait_for_text("BACKGROUND")) << s.capture().text();
  EXPECT_TRUE(wait_state(pid, 'T')) << "state " << proc_process::state(pid);
  EXPECT_EQ(show(s, "#{alternate_on}"), "0\n");
  EXPECT_FALSE(s.capture().contains("Top Of File")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
  })) << s.capture().text();
  s.send_keys({"Escape"});
  ASSERT_TRUE(s.wait_for_text("AFTER 0")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// Ctrl-L draws the terminal anew from the screen memory after another program wrote on it,
// and then is the key it is (on a page, a beep that changes nothing).
TEST(TerminalSession, CtrlLRepaintsAfterForeignOutput) {
  Viewer v;
  Session s({.command = "./vellix", .workdir = v.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
  write_to_terminal(s, "\033[3;10r\033[44m\033[2J\033[3;3HFOREIGN\033[?25h");
  ASSERT_TRUE(s.wait_for_text("FOREIGN"));
  s.send_keys({"C-l"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
  })) << s.capture().text();
  EXPECT_EQ(show(s, "#{cursor_flag}"), "0\n");
  // The scroll region is ours again: a one-line scroll moves the body only.
  s.send_keys({"Down"});
  EXPECT_TRUE(s.wait_until([&](const Screen& scr) {
    return matches(scr, page(shipped_lines_from_2, top_of_file_row), colour_legend);
  })) << s.capture().text();
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// A write over the file-size limit (ulimit -f) fails like a full disk, instead of SIGXFSZ
// ending the program with the terminal raw.
TEST(TerminalSession, FileSizeLimitTakesTheDiskFullPaths) {
  {
    Viewer v;
    Session s({.command = "ulimit -f 1; ./vellix; echo AFTER $?; read x",
               .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.send_keys({"F1"});
    ASSERT_TRUE(s.wait_for_text("F6:Dump Text"));
    s.send_keys({"F6"});
    ASSERT_TRUE(s.wait_for_text("AFTER 101")) << s.capture().text();
    EXPECT_TRUE(s.capture().contains("Runtime error 101 at ")) << s.capture().text();
    EXPECT_EQ(show(s, "#{alternate_on}"), "0\n");
    s.send_keys({"Enter"});
  }
  {
    Viewer v;
    write_all(v.file("vellix.TXT"), "Never stored\r\n");
    const std::string original = read_all(v.program);
    Session s({.command = "ulimit -f 1; ./vellix; echo AFTER $?; read x",
               .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    s.send_keys({"F1"});
    ASSERT_TRUE(s.wait_for_text("F6:Dump Text"));
    s.send_keys({"F9"});
    ASSERT_TRUE(s.wait_for_text("Never stored")) << s.capture().text();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Write Error: Re-load from distribution disk!")) << s.capture().text();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("AFTER 7")) << s.capture().text();
    EXPECT_TRUE(read_all(v.program) == original);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(v.dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vellix", "vellix.TXT"}));
    s.send_keys({"Enter"});
  }
  {
    zxxfer_e2e::Workspace w;
    const menu_fixture::Bytes menu =
        menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
    w.lay_out({{"MYMENU.EXE", menu}, {"ZX.EXE", menu_fixture::make_distribution(90000, 45678)}});
    Session s({.command = "ulimit -f 1; " + w.binary, .workdir = w.dir.path()});
    ASSERT_TRUE(zxxfer_e2e::reach_prompt(s)) << s.capture().text();
    zxxfer_e2e::type_line(s, "mymenu");
    EXPECT_TRUE(s.wait_until([](const Screen& scr) {
      return zxxfer_e2e::flat(scr).find("Fatal Error: Can not write: MYMENU.EXE") != std::string::npos;
    })) << s.capture().text();
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 7);
  }
}

// On a terminal that cannot hide its cursor, the cursor stands on the block at column 80 of
// row 25 after every scroll, where the viewer parks it.
TEST(TerminalSession, CursorOnTheBlockWhereItCannotBeHidden) {
  for (const char* term : {"vt100", "ansi"}) {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path(), .env = {{"TERM", term}}});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << term << "\n" << s.capture().text();
    for (const char* key : {"Down", "Down", "Up"}) {
      const std::string before = s.capture().text();
      s.send_keys({key});
      s.wait_until([&](const Screen& scr) { return scr.text() != before; });
      EXPECT_TRUE(s.wait_until([&](const Screen&) {
        return show(s, "#{cursor_x} #{cursor_y}") == "79 24\n";
      })) << term << " after " << key << ": " << show(s, "#{cursor_x} #{cursor_y}");
    }
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0) << term;
  }
}

// Without an alternate screen the end clears the screen and puts the cursor top left, so
// the shell does not write over the last page.
TEST(TerminalSession, EndWithoutAnAlternateScreenClears) {
  for (const char* term : {"linux", "vt220"}) {
    Viewer v;
    Session s({.command = "./vellix; echo AFTER $?; read x", .workdir = v.dir.path(),
               .env = {{"TERM", term}}});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << term << "\n" << s.capture().text();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("AFTER 0")) << term;
    const Screen scr = s.capture();
    EXPECT_EQ(scr.row_text(1).substr(0, 7), "AFTER 0") << term << "\n" << scr.text();
    for (int row = 2; row <= 25; ++row)
      EXPECT_EQ(scr.row_text(row), std::string(80, ' ')) << term << " row " << row;
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// Black is drawn one way everywhere: no cell shows an explicit black background where the
// screen memory says black, whatever drew it (a page, a scroll, an erase, a box).
TEST(TerminalSession, BlackBackgroundIsTheTerminalsOwnEverywhere) {
  auto black_cells = [](const Screen& scr) {
    std::string where;
    for (int row = 1; row <= scr.rows(); ++row)
      for (int col = 1; col <= scr.cols(); ++col)
        if (scr.cell(col, row).style.bg == 0)
          where += " " + std::to_string(col) + "," + std::to_string(row);
    return where;
  };
  {
    Viewer v;
    Session s({.command = "./vellix", .workdir = v.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Top Of File"));
    struct Step {
      const char* key;
      const Rows& lines;
      const Rows& row25;
    };
    const Step steps[] = {{"NPage", shipped_lines_from_24, mid_of_file_row},
                          {"PPage", shipped_lines_from_1, top_of_file_row},
                          {"End", shipped_lines_from_116, end_of_file_row},
                          {"Home", shipped_lines_from_1, top_of_file_row},
                          {"Down", shipped_lines_from_2, top_of_file_row}};
    for (const Step& step : steps) {
      s.send_keys({step.key});
      ASSERT_TRUE(s.wait_until([&](const Screen& scr) {
        return matches(scr, page(step.lines, step.row25), colour_legend);
      })) << step.key << "\n" << s.capture().text();
      EXPECT_EQ(black_cells(s.capture()), "") << "after " << step.key;
    }
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
  {
    zxxfer_e2e::Workspace w;
    Session s({.command = w.binary, .workdir = w.dir.path()});
    ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
    // Drawn first in the light look, and again once tmux's answer says dark.
    s.wait_until([&](const Screen& scr) { return black_cells(scr).empty(); });
    EXPECT_EQ(black_cells(s.capture()), "") << "the version box";
    s.send_keys({"C-\\"});
    EXPECT_EQ(s.wait_exit(), 255);
  }
}

// On a light theme, and where the terminal does not tell its background, every cell of
// the 80x25 screen has colours of its own, black ones too, so that nothing of it takes the
// theme's; a dark theme keeps its own black (above). tmux answers the background query
// with its window style's background, and not at all without one. The cells are read
// through a client attached to the pane, which shows erased cells in their colours, the
// theme's background (the window style's, drawn as such) included.
TEST(TerminalSession, LightOrUnknownBackgroundGetsThePcColoursEverywhere) {
  struct Theme {
    const char* style;
    int bg;  // how the client draws the default background
  };
  for (const Theme theme : {Theme{"bg=brightwhite", 15}, Theme{"", -1}}) {
    const char* style = theme.style;
    auto default_cells = [&](const Screen& scr) {
      std::string where;
      for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
          const tmux_harness::Cell& cell = scr.cell(col, row);
          if (cell.style.bg < 0 || cell.style.bg == theme.bg ||
              (cell.glyph != " " && cell.style.fg < 0))
            where += " " + std::to_string(col) + "," + std::to_string(row);
        }
      return where;
    };
    {
      Viewer v;
      Session s({.command = "./vellix", .workdir = v.dir.path(), .window_style = style});
      ASSERT_TRUE(s.wait_until([&](const Screen& scr) {
        return matches(scr, page(shipped_lines_from_1, top_of_file_row), colour_legend);
      })) << style << "\n" << s.capture().text();
      Session view({.command = s.attach_command()});
      EXPECT_TRUE(view.wait_until([&](const Screen& scr) {
        return scr.text() == s.capture().text() && default_cells(scr).empty();
      })) << style << ": the first page" << default_cells(view.capture());
      for (const char* key : {"NPage", "Down", "End"}) {
        const Screen before = s.capture();
        s.send_keys({key});
        ASSERT_TRUE(s.wait_until([&](const Screen& scr) { return scr.text() != before.text(); }))
            << key;
        EXPECT_TRUE(view.wait_until([&](const Screen& scr) {
          return scr.text() == s.capture().text() && default_cells(scr).empty();
        })) << style << ": after " << key << default_cells(view.capture());
      }
      s.send_keys({"Escape"});
      EXPECT_EQ(s.wait_exit(), 0);
    }
    {
      zxxfer_e2e::Workspace w;
      Session s({.command = w.binary, .workdir = w.dir.path(), .window_style = style});
      ASSERT_TRUE(s.wait_for_text("Press Enter to continue.")) << s.capture().text();
      Session view({.command = s.attach_command()});
      EXPECT_TRUE(view.wait_until([&](const Screen& scr) {
        return scr.text() == s.capture().text() && default_cells(scr).empty();
      })) << style << ": the version box" << default_cells(view.capture());
      s.send_keys({"C-\\"});
      EXPECT_EQ(s.wait_exit(), 255);
    }
  }
}

// The status text of long work reaches the terminal while the work runs: an import that
// reads one line of 2 GiB sends " »»══» Loading Text From:" before the page it ends in.
TEST(TerminalSession, StatusOfLongWorkIsSentWhileItRuns) {
  Viewer v;
  std::ofstream(v.file("vellix.TXT")).put('x');
  std::filesystem::resize_file(v.file("vellix.TXT"), std::uintmax_t{2} << 30);  // sparse
  Session s({.command = "./vellix", .workdir = v.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Top Of File"));
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("F6:Dump Text"));
  s.start_recording();
  s.send_keys({"F9"});
  // The imported document (the title "x") on its one page.
  ASSERT_TRUE(s.wait_until([](const Screen& scr) {
    return scr.row_text(1).rfind("x ", 0) == 0 && scr.row_text(25).find("End Of File") != std::string::npos;
  }, std::chrono::seconds(60))) << s.capture().text();
  const std::string sent = s.stop_recording();
  EXPECT_NE(sent.find("»»══» Loading Text From: vellix.TXT"), std::string::npos);
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// A terminal type that cannot be used is refused with one line that starts with the
// program's name and says what is wrong; an unset TERM says so.
TEST(TerminalSession, TerminalTypeErrorsNameTheProgram) {
  struct Case {
    std::string program;
    std::string env;
    std::string line;
  };
  const Case cases[] = {
      {"vellix", "env -u TERM", "vellix: TERM is not set: the terminal type is not known"},
      {"vellix", "TERM=", "vellix: TERM is not set: the terminal type is not known"},
      {"vellix", "TERM=no-such-terminal", "vellix: cannot use the terminal type \"no-such-terminal\""},
      {"vellix", "TERM=dumb", "vellix: the terminal type \"dumb\" cannot move the cursor"},
      {"zxxfer", "env -u TERM", "zxxfer: TERM is not set: the terminal type is not known"},
      {"zxxfer", "TERM=dumb", "zxxfer: the terminal type \"dumb\" cannot move the cursor"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    tmux_harness::copy_binary(
        c.program == "vellix" ? program_paths::vellix() : program_paths::zxxfer(), dir.path(),
        c.program);
    Session s({.command = c.env + " ./" + c.program + " 2>err; echo AFTER $?; read x",
               .workdir = dir.path()});
    ASSERT_TRUE(s.wait_for_text("AFTER 1")) << c.env << "\n" << s.capture().text();
    EXPECT_EQ(read_all(dir.path() + "/err"), c.line + "\n") << c.env;
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// The wheel comes as Up and Down on an xterm-like alternate screen (alternate scroll), which
// the end turns off again; the mouse is never reported.
TEST(TerminalSession, WheelAsArrowsAndNoMouseReporting) {
  struct Case {
    const char* term;
    bool alternate_scroll;
  };
  for (const Case& c : {Case{"tmux-256color", true}, Case{"linux", false}}) {
    Viewer v;
    Session s({.command = "read x; ./vellix; echo AFTER $?; read x", .workdir = v.dir.path(),
               .env = {{"TERM", c.term}}});
    s.start_recording();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << c.term;
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("AFTER 0")) << c.term;
    const std::string sent = s.stop_recording();
    const std::size_t on = sent.find("\x1b[?1007h");
    const std::size_t off = sent.find("\x1b[?1007l");
    if (c.alternate_scroll) {
      EXPECT_NE(on, std::string::npos) << c.term;
      EXPECT_NE(off, std::string::npos) << c.term;
      EXPECT_LT(on, off) << c.term;
      EXPECT_EQ(sent.find("\x1b[?1007h", off), std::string::npos) << c.term;
    } else {
      EXPECT_EQ(on, std::string::npos) << c.term;
    }
    for (const char* mode : {"1000", "1002", "1003", "1005", "1006", "1015"})
      EXPECT_EQ(sent.find(std::string("\x1b[?") + mode + "h"), std::string::npos) << c.term << " " << mode;
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

}  // namespace
