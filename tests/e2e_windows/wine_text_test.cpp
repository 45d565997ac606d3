// Text of the Windows build under wine: lines to a console go as their glyphs through the
// console's wide write, whatever its code page; to a pipe as bytes (the code page 437
// bytes themselves under page 437, UTF-8 under 65001). An end with a failure in a console
// of the program's own waits for a key; started from a shell (cmd), it does not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"
#include "support/wine_run.h"

namespace {

using tmux_harness::Session;
using tmux_harness::TempDir;
using wine_run::WINE_WAIT;

class WineText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wine_run::programs_built())
      GTEST_SKIP() << "no Windows build in " << WINDOWS_BUILD_DIR << ": make windows";
    ASSERT_TRUE(wine_run::ensure_prefix()) << "no wine prefix at " << wine_run::prefix();
    tmux_harness::copy_binary(wine_run::WINDOWS_ZXXFER, dir_.path(), "zxxfer.exe");
    menu_fixture::write_file(dir_.path() + "/MYMENU.EXE",
                             menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}}));
  }

  // A shell line that runs cmd's line under wine with the console's output code page set.
  static std::string under_code_page(int page, const std::string& line) {
    return "env " + wine_run::environment() + " wine cmd /c 'chcp " + std::to_string(page) +
           " >nul & " + line + "'";
  }

  std::unique_ptr<Session> start(const std::string& command) {
    return std::make_unique<Session>(tmux_harness::SessionOptions{
        .command = command, .workdir = dir_.path(), .shell_survives_interrupt = true});
  }

  TempDir dir_{"wine-text"};
};

// The tag holds « and » (AE and AF): the console shows them under both pages, a pipe gets
// the page's bytes (here through cmd's more into a file).
TEST_F(WineText, ShowWritesTheGuillemetsAsEachCodePageWants) {
  struct Case {
    int page;
    std::string piped;  // the tag line's text as a pipe gets it
  };
  const Case cases[] = {
      {437, "tag: Zentorix \xAE*\xAF V2.10 \xAE\xAF 17 Nov 1987"},
      {65001, "tag: Zentorix \u00AB*\u00BB V2.10 \u00AB\u00BB 17 Nov 1987"},
  };
  for (const Case& c : cases) {
    auto s = start(under_code_page(c.page, "zxxfer.exe --show MYMENU.EXE"));
    EXPECT_TRUE(s->wait_for_text("tag: Zentorix \u00AB*\u00BB V2.10 \u00AB\u00BB 17 Nov 1987",
                                 WINE_WAIT))
        << c.page << "\n" << s->capture().text();
    EXPECT_EQ(s->wait_exit(WINE_WAIT), 0) << c.page;

    // Through a pipe to a file, from the same console (wine without one has no code page).
    auto piped = start(under_code_page(c.page, "zxxfer.exe --show MYMENU.EXE | more > out.txt"));
    EXPECT_EQ(piped->wait_exit(WINE_WAIT), 0) << c.page;
    const std::string out = file_bytes::read_all(dir_.path() + "/out.txt");
    EXPECT_NE(out.find(c.piped), std::string::npos) << c.page << "\n" << out;
  }
}

// The copy fails (no ZX.EXE): the fatal box, then after Enter the end. In a console of its
// own (wine started from the pane) the window would close: a line says so and a key ends
// it. Under cmd, which shares the console, the program ends at once.
TEST_F(WineText, AFailureWaitsForAKeyOnlyInAConsoleOfItsOwn) {
  for (const bool own : {true, false}) {
    menu_fixture::write_file(dir_.path() + "/MYMENU.EXE",
                             menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}}));
    std::filesystem::remove(dir_.path() + "/MYMENU.BAK");
    auto s = start(own ? wine_run::command("zxxfer.exe") : under_code_page(437, "zxxfer.exe"));
    ASSERT_TRUE(wine_run::wait_for_console(*s)) << s->capture().text();
    ASSERT_TRUE(s->wait_for_text("Press Enter to continue.", WINE_WAIT)) << s->capture().text();
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Enter Menu Name:", WINE_WAIT)) << s->capture().text();
    s->send_text("MyMenu");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Fatal Error: Can not open: ZX.EXE", WINE_WAIT))
        << s->capture().text();
    s->send_keys({"Enter"});
    if (own) {
      ASSERT_TRUE(s->wait_for_text("Press any key to close this window.", WINE_WAIT))
          << s->capture().text();
      EXPECT_FALSE(s->wait_exit(std::chrono::milliseconds(300))) << "ended without a key";
      s->send_keys({"x"});
    }
    EXPECT_EQ(s->wait_exit(WINE_WAIT), 7) << own;
    if (!own) {
      EXPECT_FALSE(s->capture().contains("Press any key to close this window."));
    }
  }
}

}  // namespace
