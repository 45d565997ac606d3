// The program services: dos::split_path on DOS and Linux paths, the order of the end of a run, and
// the own path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/testing/seams.h"
#include "platform/pc/console.h"
#include "platform/pc/headless_presenter.h"
#include "platform/dos/dos_paths.h"
#include "platform/pc/program.h"

namespace {

// The path goes in and the other three are the parts expected back; joined in order they give the
// path again, unless a part was cut.
struct SplitCase {
  std::string path, dir, name, ext;
};

TEST(FsplitTest, SplitsAndCutsEachPart) {
  // 74 characters long, so the expected 67 lose the closing backslash too.
  const std::string long_dir = "C:\\" + std::string(70, 'D') + "\\";
  // The name ends at the first dot behind the last separator: ARCHIVE.TAR.GZ gives ARCHIVE and
  // .TAR, while the dot in /opt/my.dir/ does not count. Names are cut to 8 characters, extensions
  // to 4 with their dot.
  const SplitCase cases[] = {
      {"C:\\MENUS\\VELLIX.EXE", "C:\\MENUS\\", "VELLIX", ".EXE"},
      {"/usr/local/bin/vellix", "/usr/local/bin/", "vellix", ""},
      {"A:VELLIX.EXE", "A:", "VELLIX", ".EXE"},
      {"C:\\DOS/MIXED\\X.Y", "C:\\DOS/MIXED\\", "X", ".Y"},
      {"VELLIX.EXE", "", "VELLIX", ".EXE"},
      {"VELLIX", "", "VELLIX", ""},
      {"", "", "", ""},
      {"C:\\MENUS\\", "C:\\MENUS\\", "", ""},
      {"/opt/my.dir/prog", "/opt/my.dir/", "prog", ""},
      {"LONGFILENAME.TEXT", "", "LONGFILE", ".TEX"},
      {"ARCHIVE.TAR.GZ", "", "ARCHIVE", ".TAR"},
      {".profile", "", "", ".pro"},
      {long_dir + "F.E", long_dir.substr(0, 67), "F", ".E"},
  };
  for (const SplitCase& c : cases) {
    // Filled beforehand, so an expected empty part proves that the old text was overwritten.
    std::string dir = "x", name = "x", ext = "x";
    dos::split_path(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

// The hooks run before the terminal is given back, once, and the next run starts with none.
TEST(HaltTest, RunsHooksOnceThenShutsThePresenterDown) {
  // Makes halt throw ProgramExit, so the test goes on and can look at what the end of the run left
  // behind.
  test_seams::set_halt_throws(true);
  auto owned = std::make_unique<platform::HeadlessPresenter>();
  // Taken before the move empties owned; the checks after halt need the console to keep the
  // presenter alive until then.
  platform::HeadlessPresenter& presenter = *owned;
  console::start(std::move(owned));

  int runs = 0;
  bool shut_down_during_hook = true;
  platform::add_end_hook([&] {
    ++runs;
    shut_down_during_hook = presenter.shut_down();
  });
  try {
    platform::halt(7);
    FAIL() << "halt returned";
  } catch (const test_seams::ProgramExit& e) {
    EXPECT_EQ(e.exit_code, 7);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(shut_down_during_hook);
  EXPECT_TRUE(presenter.shut_down());

  // A second end with no new hook added: the count stays at 1 only if the first end dropped its
  // hook.
  EXPECT_THROW(platform::halt(0), test_seams::ProgramExit);
  EXPECT_EQ(runs, 1);
}

// A hook that ends the program itself does not run again, and the end still completes.
TEST(HaltTest, HookThatHaltsAgainRunsOnce) {
  test_seams::set_halt_throws(true);
  console::start(std::make_unique<platform::HeadlessPresenter>());
  int runs = 0;
  platform::add_end_hook([&] {
    ++runs;
    // Throws out of the hook while the outer halt is still running; which of the two exit codes
    // comes out is not checked.
    platform::halt(9);
  });
  EXPECT_THROW(platform::halt(1), test_seams::ProgramExit);
  EXPECT_EQ(runs, 1);
}

// Needs a real exit in a child process, hence set_halt_throws(false). The pattern is anchored at
// both ends, so extra output or another order fails, and each end text must gain its own newline.
TEST(HaltDeathTest, EndTextsFollowTheHooksOnStandardErrorAndTheCodeIsTheExitStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test_seams::set_halt_throws(false);
        console::start(std::make_unique<platform::HeadlessPresenter>());
        platform::add_end_hook([] { std::fputs("hook\n", stderr); });
        platform::add_end_text("^C");
        platform::add_end_text("Runtime error 002 at 0001:0002.");
        platform::halt(255);
      },
      ::testing::ExitedWithCode(255), "^hook\n\\^C\nRuntime error 002 at 0001:0002\\.\n$");
}

TEST(OwnPathTest, NamesTheRunningProgramFile) {
  const std::string& path = platform::own_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  struct stat st {};
  // stat follows symbolic links, so a link to the program file would pass as well.
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
