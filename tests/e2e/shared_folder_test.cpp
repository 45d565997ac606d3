// Two users of one sticky shared folder (mode 1777): files that the second user plants
// under another spelling of the first user's names are never taken for them. Needs root,
// to make the files of both users and to run the programs as the first; skipped elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;

// Two unprivileged users, by number alone: the kernel needs no account for them.
constexpr int USER_A = 61001;
constexpr int USER_B = 61002;

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
  }

  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }

  void put(const std::string& name, const std::string& bytes, int owner, mode_t mode) {
    write_all(file(name), bytes);
    ASSERT_EQ(::chown(file(name).c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(file(name).c_str(), mode), 0);
  }

  batch_run::Result run_as_a(const std::vector<std::string>& argv) {
    return batch_run::run(argv,
                          {.workdir = dir_.path(), .run_as_uid = USER_A, .run_as_gid = USER_A});
  }

  tmux_harness::TempDir dir_{"shared-folder"};
};

std::string bytes_of(const menu_fixture::Bytes& b) { return std::string(b.begin(), b.end()); }

// A has zx.exe and menu.exe; B plants Zx.exe. ZX.EXE is then neither spelling: the upgrade
// ends as without a distribution copy, and B's file is copied nowhere.
TEST_F(SharedFolder, ZxxferTakesNoPlantedDistributionCopy) {
  const std::string menu = bytes_of(menu_fixture::make_file(
      60000, {{30000, menu_fixture::make_block({})}}));
  const std::string own = bytes_of(menu_fixture::make_distribution(90000, 45678));
  const std::string planted = bytes_of(menu_fixture::make_distribution(70000, 12345));
  put("menu.exe", menu, USER_A, 0644);
  put("zx.exe", own, USER_A, 0644);
  put("Zx.exe", planted, USER_B, 0666);
  const std::string program =
      tmux_harness::copy_binary(program_paths::zxxfer(), dir_.path(), "zxxfer");

  const batch_run::Result r = run_as_a({program, "menu"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.err,
            "Fatal Error: Can not open: ZX.EXE\n"
            "zxxfer: ZX.EXE: several files differ from the name only in case\n"
            "ZX.EXE: not taken, it could be any of: Zx.exe, zx.exe\n");
  EXPECT_FALSE(std::filesystem::exists(file("MENU.EXE")));
  EXPECT_EQ(read_all(file("MENU.BAK")), menu);
  EXPECT_EQ(read_all(file("Zx.exe")), planted);
  EXPECT_EQ(read_all(file("zx.exe")), own);
}

// A's vellix exports to vellix.txt; B plants VELLIX.TXT. The import takes neither and the
// program file keeps its document.
TEST_F(SharedFolder, VellixImportsNoPlantedText) {
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), dir_.path(), "vellix");
  ASSERT_EQ(::chown(program.c_str(), USER_A, USER_A), 0);
  put("vellix.txt", "A's title\r\n", USER_A, 0644);
  put("VELLIX.TXT", "B's title\r\n", USER_B, 0666);
  const std::string before = read_all(program);

  const batch_run::Result r = run_as_a({program, "--import"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("vellix.TXT: not taken, it could be any of: VELLIX.TXT, vellix.txt\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(read_all(program) == before);
}

}  // namespace
