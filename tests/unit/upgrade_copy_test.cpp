// The file copy: whole copies of every size that meets the block size, the source's time
// stamp on the copy, a replaced destination, the two files that cannot be opened, and a
// destination whose disk fills up, by a file size limit and on a real full file system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "support/menu_fixture.h"
#include "support/tmpfs_mount.h"
#include "support/upgrade_run.h"
#include "upgrade/copy_file.h"

namespace {

using namespace upgrade_test;
namespace fs = std::filesystem;
using menu_fixture::Bytes;

class UpgradeCopy : public UpgradeRun {};

// A stamp in the past on an even second, as DOS keeps it.
void stamp_old(const std::string& path) {
  struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};  // 2001-09-09
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
std::int64_t mtime_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtim.tv_sec;
}

// The row of the fatal box's text, as it stood at the box's wait.
std::string fatal_text(const RunResult& r) {
  if (r.frames.empty()) return "";
  return rstrip(row_text(r.frames.front(), 12));
}

TEST_F(UpgradeCopy, CopiesWholeWithTheSourcesTimeStamp) {
  const std::size_t block = upgrade::COPY_BLOCK_BYTES;
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{1024}, block,
                           block + 1, 2 * block + 511}) {
    SCOPED_TRACE("source of " + std::to_string(size));
    const Bytes source = menu_fixture::make_file(size, {}, menu_fixture::Filler::Noisy);
    menu_fixture::write_file("ZX.EXE", source);
    stamp_old("ZX.EXE");
    // An older, longer file of the destination's name is replaced, not appended to.
    menu_fixture::write_file("MENU.EXE", Bytes(size + 5000, 'o'));
    const RunResult r = run({}, [] { upgrade::copy_file(upgrade::RunMode::terminal, "ZX.EXE", "MENU.EXE"); });
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), source);
    EXPECT_EQ(mtime_of("MENU.EXE"), mtime_of("ZX.EXE"));
  }
}

// The source is looked up ignoring case; the destination is created as it is spelt, and a
// file of another spelling keeps its bytes.
TEST_F(UpgradeCopy, NamesIgnoreCase) {
  menu_fixture::write_file("zx.exe", Bytes(700, 'n'));
  menu_fixture::write_file("menu.exe", Bytes(900, 'o'));
  const RunResult r = run({}, [] { upgrade::copy_file(upgrade::RunMode::terminal, "ZX.EXE", "MENU.EXE"); });
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), Bytes(700, 'n'));
  EXPECT_EQ(menu_fixture::read_file("menu.exe"), Bytes(900, 'o'));
}

TEST_F(UpgradeCopy, FileThatCannotBeOpenedEndsInTheFatalBox) {
  struct Case {
    const char* name;
    std::string source, destination, message;
  };
  fs::create_directory("SUB");
  menu_fixture::write_file("ZX.EXE", Bytes(100, 'z'));
  const Case cases[] = {
      {"missing source", "NOSUCH.EXE", "MENU.EXE", "Fatal Error: Can not open: NOSUCH.EXE"},
      {"destination in a missing directory", "ZX.EXE", "NODIR\\MENU.EXE",
       "Fatal Error: Can not open: NODIR\\MENU.EXE"},
      {"destination is a directory", "ZX.EXE", "SUB", "Fatal Error: Can not open: SUB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run({ENTER}, [&] { upgrade::copy_file(upgrade::RunMode::terminal, c.source, c.destination); });
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_NE(fatal_text(r).find(c.message), std::string::npos) << fatal_text(r);
    EXPECT_FALSE(fs::exists("MENU.EXE"));
  }
}

// A disk that fills up makes a write short: the part written keeps the source's time
// stamp, and the copy is reported instead of being taken for whole.
TEST_F(UpgradeCopy, FullDiskIsReported) {
  const Bytes source = menu_fixture::make_file(20000, {});
  menu_fixture::write_file("ZX.EXE", source);
  stamp_old("ZX.EXE");
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 5000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult r = run({ENTER}, [] { upgrade::copy_file(upgrade::RunMode::terminal, "ZX.EXE", "MENU.EXE"); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(fatal_text(r).substr(fatal_text(r).find("Fatal")),
            "Fatal Error: Can not write: MENU.EXE \xBA");
  const Bytes written = menu_fixture::read_file("MENU.EXE");
  EXPECT_EQ(written, Bytes(source.begin(), source.begin() + 5000));
  EXPECT_EQ(mtime_of("MENU.EXE"), mtime_of("ZX.EXE"));
}

// The same on a real file system that fills up: the copy comes up short where the disk
// ends, it is reported, and the part written is the source's beginning.
TEST_F(UpgradeCopy, FullFileSystemIsReported) {
  tmpfs_test::TmpfsMount disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << disk.why();
  struct BackToTheTestDirectory {
    fs::path dir;
    ~BackToTheTestDirectory() { fs::current_path(dir); }
  } back{fs::current_path()};
  fs::current_path(disk.path());

  const Bytes source = menu_fixture::make_file(256 * 1024, {}, menu_fixture::Filler::Noisy);
  menu_fixture::write_file("ZX.EXE", source);
  ASSERT_TRUE(disk.fill_leaving(64 * 1024));
  const RunResult r = run({ENTER}, [] { upgrade::copy_file(upgrade::RunMode::terminal, "ZX.EXE", "MENU.EXE"); });

  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(fatal_text(r).substr(fatal_text(r).find("Fatal")),
            "Fatal Error: Can not write: MENU.EXE \xBA");
  const Bytes written = menu_fixture::read_file("MENU.EXE");
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), source.size());
  EXPECT_TRUE(std::equal(written.begin(), written.end(), source.begin()));
}

}  // namespace
