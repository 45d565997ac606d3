// vellix on a disk that is full, in a real terminal: a small tmpfs holds the program file
// and the export file, filled up before the program writes. The update at Esc and the
// export each report their failure, the program file keeps its old document and no private
// copy stays behind, and the terminal is given back to the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "support/file_bytes.h"
#include "support/tmpfs_mount.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using tmpfs_test::TmpfsMount;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

constexpr std::uint64_t MOUNT_BYTES = 16 << 20;

using file_bytes::read_all;
using file_bytes::write_all;
ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Where the run's end is written down: the program's exit code and the terminal's modes
// afterwards, by the shell that started it, outside the full disk.
struct ShellAfter {
  TempDir dir{"vellix-full-disk"};
  std::string modes() const { return dir.path() + "/modes"; }
  std::string command() const {
    return "./vellix; s=$?; stty -a > " + modes() + "; echo AFTER $s; read x; exit $s";
  }
};

// The terminal after the program: the shell's screen, the cursor shown, cooked mode with
// echo.
void expect_terminal_given_back(const Session& s, const ShellAfter& after, const char* what) {
  EXPECT_EQ(s.tmux({"display", "-p", "-t", "s", "#{alternate_on} #{cursor_flag}"}), "0 1\n") << what;
  const std::string stty = read_all(after.modes());
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << what << "\n" << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << what << "\n" << stty;
}

class VellixFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_ = std::make_unique<TmpfsMount>(MOUNT_BYTES);
    if (!mount_->available()) GTEST_SKIP() << mount_->why();
    program_ = tmux_harness::copy_binary(program_paths::vellix(), mount_->path(), "vellix");
    original_ = read_all(program_);
  }

  std::string file(const std::string& name) const { return mount_->path() + "/" + name; }

  // Starts the program from the shell and waits for its first page.
  std::unique_ptr<Session> start(const ShellAfter& after) const {
    auto s = std::make_unique<Session>(
        tmux_harness::SessionOptions{.command = after.command(), .workdir = mount_->path()});
    EXPECT_TRUE(s->wait_for_text("Top Of File")) << s->capture().text();
    return s;
  }
  static void bar_key(Session& s, const std::string& key) {
    s.send_keys({"F1"});
    ASSERT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
    s.send_keys({key});
  }

  std::unique_ptr<TmpfsMount> mount_;
  std::string program_;
  std::string original_;
};

// The private copy of the program file cannot be written: "Write Error" waits for a key and
// the run ends with 7; the program file is the one it was, and starts with its old document.
TEST_F(VellixFullDisk, UpdateReportsTheWriteErrorAndKeepsTheProgramFile) {
  write_all(file("vellix.TXT"), "Never stored\r\n");
  const ino_t inode = inode_of(program_);
  ASSERT_TRUE(mount_->fill_leaving(64 * 1024));
  ASSERT_LT(mount_->free_bytes(), original_.size());

  ShellAfter after;
  auto s = start(after);
  bar_key(*s, "F9");
  ASSERT_TRUE(s->wait_for_text("Never stored")) << s->capture().text();
  s->send_keys({"Escape"});
  ASSERT_TRUE(s->wait_until([](const Screen& scr) {
    return scr.row_text(25).find("Write Error: Re-load from distribution disk!") != std::string::npos;
  })) << s->capture().text();
  s->send_keys({"Enter"});
  ASSERT_TRUE(s->wait_for_text("AFTER 7")) << s->capture().text();
  // The box that ended the run, and why, stay readable on the shell's screen.
  EXPECT_TRUE(s->capture().contains("Write Error: Re-load from distribution disk!"));
  EXPECT_TRUE(s->capture().contains("vellix: " + program_ + ": No space left on device"))
      << s->capture().text();
  expect_terminal_given_back(*s, after, "update");
  s->send_keys({"Enter"});
  EXPECT_EQ(s->wait_exit(), 7);

  EXPECT_TRUE(read_all(program_) == original_);
  EXPECT_EQ(inode_of(program_), inode);
  EXPECT_EQ(names_in(mount_->path()), (std::set<std::string>{"filler", "vellix", "vellix.TXT"}));

  // The next start shows the document the program file held before: the shipped one.
  const Expected shipped_first_page =
      screen({shipped_title, shipped_lines_from_1, top_of_file_row});
  ShellAfter again;
  auto next = start(again);
  EXPECT_TRUE(next->wait_until([&](const Screen& scr) {
    return matches(scr, shipped_first_page, colour_legend);
  })) << next->capture().text();
  next->send_keys({"Escape"});
  ASSERT_TRUE(next->wait_for_text("AFTER 0")) << next->capture().text();
  next->send_keys({"Enter"});
  EXPECT_EQ(next->wait_exit(), 0);
}

// The export file cannot be written: the run stops with the run-time error of a failed
// write (101), which stays readable on the shell's screen; the previous export is kept as
// the backup.
TEST_F(VellixFullDisk, ExportStopsWithTheWriteErrorAndKeepsThePreviousExport) {
  write_all(file("vellix.TXT"), "previous export\r\n");
  ASSERT_TRUE(mount_->fill_leaving(0));

  ShellAfter after;
  auto s = start(after);
  bar_key(*s, "F6");
  ASSERT_TRUE(s->wait_for_text("AFTER 101")) << s->capture().text();
  EXPECT_TRUE(s->capture().contains("Runtime error 101 at ")) << s->capture().text();
  EXPECT_TRUE(s->capture().contains("vellix: vellix.TXT: No space left on device"))
      << s->capture().text();
  expect_terminal_given_back(*s, after, "export");
  s->send_keys({"Enter"});
  EXPECT_EQ(s->wait_exit(), 101);

  EXPECT_EQ(read_all(file("vellix.BAK")), "previous export\r\n");
  EXPECT_TRUE(read_all(program_) == original_);
}

}  // namespace
