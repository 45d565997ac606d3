// vellix in a real terminal: a copy of the built program runs in a tmux pane, keys go in as
// a terminal sends them, and the whole screen, glyphs and colours, is read back and
// compared with the page of the shipped document written down in vellix_shipped_pages.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

class VellixTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tmux_harness::copy_binary(program_paths::vellix(), dir_.path());
    doc_ = read_document(program_);
    ASSERT_EQ(doc_.lines.size(), 277u) << "no document record in " << program_;
  }

  void start(const std::string& command = "./vellix",
             std::vector<std::pair<std::string, std::string>> env = {}, int cols = 80,
             int rows = 25) {
    session_ = std::make_unique<Session>(tmux_harness::SessionOptions{
        .command = command, .workdir = dir_.path(), .env = std::move(env), .cols = cols,
        .rows = rows});
  }

  // Waits until the pane shows the expected screen; when it never does, the last capture
  // is compared whole, so that the failure shows the rows and cells that differ.
  void expect_screen(const Expected& e, const Legend& legend = colour_legend) {
    if (session_->wait_until([&](const Screen& s) { return matches(s, e, legend); })) return;
    Seen seen = see(session_->capture(), e, legend);
    EXPECT_EQ(seen.text, expected_text(e));
    EXPECT_EQ(seen.letters, expected_letters(e));
  }

  // The shipped document's page: the title, these rows 2 to 24 and this row 25.
  static Expected page_at(const Rows& lines, const Rows& row25) {
    return screen({shipped_title, lines, row25});
  }

  // The line the user's shell prints after the program, with its exit code: the shell then
  // keeps the pane open, so the screen the program gave back stays to be read.
  static std::string around(const std::string& program_line) {
    return "echo MARKER-BEFORE; " + program_line + "; echo \"MARKER-AFTER $?\"; exec sleep 600";
  }

  TempDir dir_{"vellix-e2e"};
  std::string program_;
  Document doc_;
  std::unique_ptr<Session> session_;
};

// One step of a walk through the document: the keys, then rows 2 to 24 and row 25 expected.
struct Step {
  const char* what;
  std::vector<std::string> keys;
  Rows lines;
  Rows row25;
};

void send(Session& s, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) s.send_keys({k});
}

TEST_F(VellixTerminal, FirstPageInColourAndMonochrome) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    Legend legend;
    Expected page;
  };
  const Case cases[] = {
      {"colour", {}, colour_legend, page_at(shipped_lines_from_1, top_of_file_row)},
      {"NO_COLOR", {{"NO_COLOR", "1"}}, mono_legend,
       screen({shipped_title_mono, shipped_lines_from_1, top_of_file_row_mono})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start("./vellix", c.env);
    expect_screen(c.page, c.legend);
    // The cursor stands hidden on the block in column 80 of row 25.
    EXPECT_EQ(session_->tmux({"display", "-p", "-t", "s",
                              "#{cursor_x},#{cursor_y},#{cursor_flag}"}),
              "79,24,0\n");
    session_.reset();
  }
}

TEST_F(VellixTerminal, PgDnWalksToTheLastFullPageAndStaysThere) {
  ASSERT_EQ(doc_.maxent, 138);
  start();
  expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
  const Step steps[] = {
      {"PgDn", {"NPage"}, shipped_lines_from_24, mid_of_file_row},
      {"PgDn", {"NPage"}, shipped_lines_from_47, mid_of_file_row},
      {"PgDn", {"NPage"}, shipped_lines_from_70, mid_of_file_row},
      {"PgDn", {"NPage"}, shipped_lines_from_93, mid_of_file_row},
      {"PgDn to the last line - 22", {"NPage"}, shipped_lines_from_116, end_of_file_row},
      // PgDn there keeps the page; the Up after it shows from where it went on.
      {"PgDn at the end, then Up", {"NPage", "Up"}, shipped_lines_from_115, end_of_file_row},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    send(*session_, step.keys);
    expect_screen(page_at(step.lines, step.row25));
  }
}

TEST_F(VellixTerminal, ArrowsScrollInPlaceAndOtherKeysRedraw) {
  ASSERT_EQ(doc_.maxent, 138);
  start();
  expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
  // A scroll leaves row 25 as it was; the next full redraw shows the status of the place.
  const Step steps[] = {
      {"Down", {"Down"}, shipped_lines_from_2, top_of_file_row},
      {"Down again", {"Down"}, shipped_lines_from_3, top_of_file_row},
      {"Up", {"Up"}, shipped_lines_from_2, top_of_file_row},
      // Up on line 1 does nothing: the Down after it goes to line 2, not 1.
      {"Up to line 1, Up on line 1, Down", {"Up", "Up", "Down"}, shipped_lines_from_2,
       top_of_file_row},
      {"End", {"End"}, shipped_lines_from_116, end_of_file_row},
      // Down with the last line on screen does nothing.
      {"Down at the end, then Up", {"Down", "Up"}, shipped_lines_from_115, end_of_file_row},
      // PgDn from 115 keeps 138: not beyond the last line, so the page starts there.
      {"PgDn onto the last line", {"NPage"}, shipped_lines_from_138, mid_of_file_row},
      {"End again", {"End"}, shipped_lines_from_116, end_of_file_row},
      {"PgUp", {"PPage"}, shipped_lines_from_93, mid_of_file_row},
      {"Home", {"Home"}, shipped_lines_from_1, top_of_file_row},
      {"PgUp from line 2 goes to line 1", {"Down", "PPage"}, shipped_lines_from_1, top_of_file_row},
      {"PgDn, Up, PgDn", {"NPage", "Up", "NPage"}, shipped_lines_from_46, mid_of_file_row},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    send(*session_, step.keys);
    expect_screen(page_at(step.lines, step.row25));
  }
}

TEST_F(VellixTerminal, KeysWithoutMeaningKeepThePage) {
  start();
  expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
  // Each key follows a scroll, which left row 25 showing the status of the page before;
  // the key's redraw brings the status of the page it kept.
  const std::vector<std::vector<std::string>> keys = {
      {"x"}, {"Enter"}, {"F6"}, {"F9"}, {"Left"}, {"Tab"}};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i][0]);
    bool down = i % 2 == 0;
    session_->send_keys({down ? "Down" : "Up"});
    send(*session_, keys[i]);
    expect_screen(down ? page_at(shipped_lines_from_2, mid_of_file_row)
                       : page_at(shipped_lines_from_1, top_of_file_row));
  }
  // F6 and F9 on a page neither export nor import.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/vellix.TXT"));
}

TEST_F(VellixTerminal, CommandBarNamesTheFileAndClosesOnF1OrEnter) {
  start();
  expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
  const Step steps[] = {
      {"F1 opens the bar", {"F1"}, shipped_lines_from_1, command_bar_row},
      {"F1 closes it", {"F1"}, shipped_lines_from_1, top_of_file_row},
      // The bar stands over a scrolled page; closing it redraws at that line.
      {"Down, F1", {"Down", "F1"}, shipped_lines_from_2, command_bar_row},
      {"Enter closes it", {"Enter"}, shipped_lines_from_2, mid_of_file_row},
      // A key without meaning in the bar shows the bar again: the F1 after it closes it.
      {"F1, x, F1", {"F1", "x", "F1"}, shipped_lines_from_2, mid_of_file_row},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    send(*session_, step.keys);
    expect_screen(page_at(step.lines, step.row25));
  }
}

TEST_F(VellixTerminal, EndingGivesTheUsersScreenBack) {
  // A break shows "^C" as it ends; that line comes again on standard error once the
  // user's screen is back. After SIGHUP there is no terminal to tell.
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // sent on the first page
    int signal;                     // then sent to the program, when not 0
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"Esc", {"Escape"}, 0, {"MARKER-BEFORE", "MARKER-AFTER 0"}},
      {"Esc in the command bar", {"F1", "Escape"}, 0, {"MARKER-BEFORE", "MARKER-AFTER 0"}},
      {"Ctrl-C", {"C-c"}, 0, {"MARKER-BEFORE", "MARKER-AFTER 0"}},
      {"Ctrl-C in the command bar", {"F1", "C-c"}, 0, {"MARKER-BEFORE", "MARKER-AFTER 0"}},
      {"SIGTERM", {}, SIGTERM, {"MARKER-BEFORE", "^C", "MARKER-AFTER 255"}},
      {"SIGHUP", {}, SIGHUP, {"MARKER-BEFORE", "MARKER-AFTER 255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(around("./vellix"));
    expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
    send(*session_, c.keys);
    if (c.signal != 0) {
      int pid = session_->program_pid();
      ASSERT_GT(pid, 0);
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      ASSERT_EQ(name, "vellix");
      ASSERT_EQ(kill(pid, c.signal), 0);
    }
    // The marker with the shell's next line below it: the screen and the cursor as the
    // program found them.
    expect_screen(plain_screen(c.after));
    session_.reset();
  }
}

TEST_F(VellixTerminal, WithoutAUsableTerminalOneLineAndAFailure) {
  // Neither side a terminal: stdin from /dev/null, output into a pipe.
  auto [rc, out] = tmux_harness::run_capture({"sh", "-c", "'" + program_ + "' 2>&1"});
  EXPECT_NE(rc, 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal control in: " << out;

  // One side a terminal: the pane shows nothing of the program.
  struct Case {
    const char* what;
    const char* line;
  };
  const Case cases[] = {
      {"stdin not a terminal", "./vellix </dev/null 2>err"},
      {"stdout not a terminal", "./vellix >out 2>err"},
      // A terminal that cannot place the cursor would get the screen as wrapped text.
      {"terminal without cursor addressing", "TERM=dumb ./vellix 2>err"},
      {"terminal type unknown", "TERM=no-such-terminal ./vellix 2>err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.path() + "/err");
    start(around(c.line));
    ASSERT_TRUE(session_->wait_for_text("MARKER-AFTER"));
    std::string after = session_->capture().row_text(2);
    EXPECT_TRUE(std::regex_search(after, std::regex("^MARKER-AFTER [1-9][0-9]* *$"))) << after;
    expect_screen(plain_screen({"MARKER-BEFORE", after.substr(0, after.find_last_not_of(' ') + 1)}));
    std::ifstream err(dir_.path() + "/err");
    std::string first, second;
    EXPECT_TRUE(std::getline(err, first) && !first.empty());
    EXPECT_FALSE(std::getline(err, second)) << "a second line: " << second;
    if (std::filesystem::exists(dir_.path() + "/out")) {
      EXPECT_EQ(std::filesystem::file_size(dir_.path() + "/out"), 0u);
    }
    session_.reset();
  }
}

TEST_F(VellixTerminal, SmallTerminalShowsANoticeUntilResized) {
  start("./vellix", {}, 70, 20);
  const std::regex asks_for_size("80 ?[x\u00D7] ?24");
  EXPECT_TRUE(session_->wait_until([&](const Screen& s) {
    return std::regex_search(s.text(), asks_for_size) && !s.contains("Of File");
  })) << session_->capture().text();
  session_->resize(80, 25);
  expect_screen(page_at(shipped_lines_from_1, top_of_file_row));
}

}  // namespace
