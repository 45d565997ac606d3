// Both programs from a script at the edges of a pipeline: a standard output whose reader is
// gone (`zxxfer MENU | head -1`), one on a full device (/dev/full), none at all, and a
// file-size limit (`ulimit -f`). A write fails then instead of a signal ending the program
// half way; the upgrade finishes its file work before it reports lost output, and an
// answer that did not reach its reader never ends with 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/zxxfer_e2e.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmpfs_mount.h"
#include "support/tmux_harness.h"

namespace {

using batch_run::Output;
using namespace zxxfer_e2e;
using menu_fixture::make_block;
using menu_fixture::make_distribution;
using menu_fixture::make_file;

const Bytes OLD_MENU = make_file(60000, {{30000, make_block({})}});
const Bytes DISTRIBUTION = make_distribution(90000, 45678);

// How standard output is lost, and the reason the line on standard error gives.
struct LostOutput {
  Output output;
  const char* what;
  std::string reason;
};
const std::vector<LostOutput> LOST_OUTPUTS = {
    {Output::closed_pipe, "reader gone", "Broken pipe"},
    {Output::full_device, "/dev/full", "No space left on device"},
    {Output::closed, "closed", "Bad file descriptor"},
};

batch_run::Result run_zxxfer(const Workspace& w, const std::vector<std::string>& args,
                             batch_run::Options options = {}) {
  std::vector<std::string> argv = {w.binary};
  argv.insert(argv.end(), args.begin(), args.end());
  options.workdir = w.dir.path();
  return batch_run::run(argv, options);
}

// The files of an upgrade that ran with its output read, for comparison.
std::vector<FileSpec> upgraded_files() {
  Workspace twin;
  twin.lay_out({{"MENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION, true}});
  const batch_run::Result r = run_zxxfer(twin, {"menu"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<FileSpec> files;
  for (const std::string& path : twin.listing())
    files.push_back({path, menu_fixture::read_file(twin.file(path)), path != "MENU.BAK"});
  return files;
}

// Whatever becomes of its output, the upgrade that has renamed the menu writes the block
// into the fresh copy; the lost output then makes the end code 1, with one line on stderr.
TEST(Pipeline, UpgradeFinishesItsFilesWhenItsOutputIsLost) {
  const std::vector<FileSpec> expected = upgraded_files();
  for (const LostOutput& lost : LOST_OUTPUTS) {
    SCOPED_TRACE(lost.what);
    Workspace w;
    w.lay_out({{"MENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION, true}});
    const batch_run::Result r = run_zxxfer(w, {"menu"}, {.output = lost.output});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zxxfer: standard output: " + lost.reason + "\n");
    w.expect_files(expected);
  }
}

// The answers of the options that only print: none of them ends with 0 when its text did
// not arrive.
TEST(Pipeline, PrintingOptionsFailWhenTheirOutputIsLost) {
  struct Program {
    const char* name;
    std::string binary;
    std::vector<std::vector<std::string>> arg_lists;
  };
  tmux_harness::TempDir dir("pipeline");
  menu_fixture::write_file(dir.path() + "/MENU.EXE", OLD_MENU);
  const std::vector<Program> programs = {
      {"vellix", tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix"),
       {{"--help"}, {"--version"}}},
      {"zxxfer", tmux_harness::copy_binary(program_paths::zxxfer(), dir.path(), "zxxfer"),
       {{"--help"}, {"--version"}, {"--show", "MENU.EXE"}}},
  };
  for (const Program& program : programs) {
    for (const std::vector<std::string>& args : program.arg_lists) {
      for (const LostOutput& lost : LOST_OUTPUTS) {
        SCOPED_TRACE(std::string(program.name) + " " + args[0] + ", output " + lost.what);
        std::vector<std::string> argv = {program.binary};
        argv.insert(argv.end(), args.begin(), args.end());
        const batch_run::Result r =
            batch_run::run(argv, {.workdir = dir.path(), .output = lost.output});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, std::string(program.name) + ": standard output: " + lost.reason + "\n");
      }
    }
  }
}

// Over a file-size limit the copy comes up short as on a full disk: the fatal box's text,
// exit 7, the backup whole.
TEST(Pipeline, UpgradeOverAFileSizeLimitReportsTheShortCopy) {
  Workspace w;
  w.lay_out({{"MENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION, true}});
  const batch_run::Result r = run_zxxfer(w, {"menu"}, {.file_size_limit_bytes = 20 * 1024});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_NE(r.err.find("Fatal Error: Can not write: MENU.EXE\n"), std::string::npos) << r.err;
  EXPECT_EQ(menu_fixture::read_file(w.file("MENU.BAK")), OLD_MENU);
  EXPECT_EQ(menu_fixture::read_file(w.file("MENU.EXE")).size(), 20u * 1024);
}

// Standard input and output closed: the first files the program opens would take their
// numbers, and the export would go into the program's own wake-up pipe. They are the null
// device instead, and what was meant for the output is reported lost.
TEST(Pipeline, ClosedStandardStreamsTakeNoFile) {
  tmux_harness::TempDir dir("pipeline");
  const std::string vellix =
      tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  const std::string before = file_bytes::read_all(vellix);
  batch_run::Result r = batch_run::run({vellix, "--export", "-"},
                                       {.workdir = dir.path(), .close_input = true,
                                        .output = Output::closed});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.err, "Error: Unable to open: -\nvellix: standard output: Bad file descriptor\n");
  EXPECT_TRUE(file_bytes::read_all(vellix) == before);
  file_bytes::write_all(dir.path() + "/new.txt", "New title\r\n");
  r = batch_run::run({vellix, "--import", "-"},
                     {.workdir = dir.path(), .close_input = true, .output = Output::closed});
  EXPECT_NE(r.exit_code, 0) << r.err;
  EXPECT_TRUE(file_bytes::read_all(vellix) == before);
}

// No descriptor left (ulimit -n) and a file system mounted read-only are reported as what
// they are, run-time errors 4 and 150, never as a menu or a text file that is not there;
// nothing is changed.
TEST(Pipeline, SystemFailuresAreNotMissingFiles) {
  tmpfs_test::TmpfsMount mount(64 << 20);
  if (!mount.available()) GTEST_SKIP() << mount.why();
  const std::string dir = mount.path();
  menu_fixture::write_file(dir + "/MENU.EXE", OLD_MENU);
  menu_fixture::write_file(dir + "/ZX.EXE", DISTRIBUTION);
  file_bytes::write_all(dir + "/new.txt", "New title\r\n");
  const std::string vellix = tmux_harness::copy_binary(program_paths::vellix(), dir, "vellix");
  const std::string zxxfer = tmux_harness::copy_binary(program_paths::zxxfer(), dir, "zxxfer");
  const std::string program_before = file_bytes::read_all(vellix);
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool read_only;
    int exit_code;
  };
  // The programs hold their standard streams and their own file: four descriptors.
  const std::vector<Case> cases = {
      {"zxxfer, ulimit -n 4", {zxxfer, "menu"}, false, 4},
      {"vellix --import, ulimit -n 4", {vellix, "--import", "new.txt"}, false, 4},
      {"zxxfer, read-only", {zxxfer, "menu"}, true, 150},
      {"vellix --import, read-only", {vellix, "--import", "new.txt"}, true, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only && !mount.make_read_only()) GTEST_SKIP() << "no read-only remount";
    batch_run::Options options{.workdir = dir};
    if (!c.read_only) options.open_files_limit = 4;
    const batch_run::Result r = batch_run::run(c.argv, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    char line[32];
    std::snprintf(line, sizeof line, "Runtime error %03d at ", c.exit_code);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Not Found"), std::string::npos) << r.err;
    EXPECT_EQ(menu_fixture::read_file(dir + "/MENU.EXE"), OLD_MENU);
    EXPECT_FALSE(std::filesystem::exists(dir + "/MENU.BAK"));
    EXPECT_TRUE(file_bytes::read_all(vellix) == program_before);
  }
}

// vellix's writes take the paths of a full disk: the export's run-time error 101, after
// the older export has become the backup; the update's "Write Error", with the program
// file as it was.
TEST(Pipeline, VellixWritesFailLikeAFullDisk) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    batch_run::Options options;
    int exit_code;
    std::string err_begins;
  };
  const std::vector<Case> cases = {
      {"export to a pipe whose reader is gone", {"--export", "-"},
       {.output = Output::closed_pipe}, 101, "Runtime error 101 at "},
      {"export over ulimit -f 2", {"--export"}, {.file_size_limit_bytes = 2048}, 101,
       "Runtime error 101 at "},
      {"update over ulimit -f 64", {"--import", "new.txt"},
       {.file_size_limit_bytes = 64 * 1024}, 7, "Write Error: Re-load from distribution disk!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmux_harness::TempDir dir("pipeline");
    const std::string program =
        tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
    file_bytes::write_all(dir.path() + "/vellix.TXT", "the older export\r\n");
    file_bytes::write_all(dir.path() + "/new.txt", "New title\r\n");
    const std::string before = file_bytes::read_all(program);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    batch_run::Options options = c.options;
    options.workdir = dir.path();
    const batch_run::Result r = batch_run::run(argv, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err.rfind(c.err_begins, 0), 0u) << r.err;
    EXPECT_TRUE(file_bytes::read_all(program) == before);
    if (c.args == std::vector<std::string>{"--export"}) {
      EXPECT_EQ(file_bytes::read_all(dir.path() + "/vellix.BAK"), "the older export\r\n");
    }
  }
}

}  // namespace
