// vellix and the files around its own program file, in a real terminal: an export whose
// file or backup name is the program file itself stops before anything changes; an export
// beside a file of another spelling writes only its own; private copies left by viewers
// that are gone are removed at the next start, never a running viewer's; a program file on
// a read-only file system stops the update with the write-protection error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/tmpfs_mount.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using file_bytes::read_all;
using file_bytes::write_all;
using tmux_harness::Session;
using tmux_harness::TempDir;

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Runs the command line in dir through a shell that reports the exit code afterwards, and
// waits for the first page.
std::unique_ptr<Session> start_in(const std::string& dir, const std::string& program,
                                  const std::string& first_row_text = "Top Of File") {
  auto s = std::make_unique<Session>(tmux_harness::SessionOptions{
      .command = "./" + program + "; echo AFTER $?; read x", .workdir = dir});
  EXPECT_TRUE(s->wait_for_text(first_row_text)) << s->capture().text();
  return s;
}

void bar_key(Session& s, const std::string& key) {
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
  s.send_keys({key});
}

// ---------------------------------------------------------------------------------------
// An export that would erase, rename or write over the running program file.

struct OwnName {
  std::string label;
  std::string program;  // the program file's name
  std::vector<std::pair<std::string, std::string>> others;  // name, bytes
};
void PrintTo(const OwnName& c, std::ostream* os) { *os << c.label; }

class VellixExportOverItself : public ::testing::TestWithParam<OwnName> {};

// Its backup name (vellix.BAK) or its export name (notes.TXT) is the program file: the
// run-time error 005, and every file as it was.
TEST_P(VellixExportOverItself, StopsBeforeChangingAnything) {
  const OwnName& c = GetParam();
  TempDir dir{"vellix-own-name"};
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), dir.path(), c.program);
  const std::string original = read_all(program);
  for (const auto& [name, bytes] : c.others) write_all(dir.path() + "/" + name, bytes);
  const std::set<std::string> before = names_in(dir.path());

  auto s = start_in(dir.path(), c.program);
  bar_key(*s, "F6");
  ASSERT_TRUE(s->wait_for_text("AFTER 5")) << s->capture().text();
  EXPECT_TRUE(s->capture().contains("Runtime error 005 at ")) << s->capture().text();
  s->send_keys({"Enter"});
  EXPECT_TRUE(s->wait_exit());

  EXPECT_EQ(names_in(dir.path()), before);
  EXPECT_TRUE(read_all(program) == original);
  for (const auto& [name, bytes] : c.others) EXPECT_EQ(read_all(dir.path() + "/" + name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, VellixExportOverItself,
    ::testing::Values(OwnName{"BackupNameIsTheProgram", "vellix.bak", {}},
                      OwnName{"BackupNameIsTheProgramWithAnExport", "vellix.bak",
                              {{"vellix.TXT", "earlier export\r\n"}}},
                      OwnName{"ExportNameIsTheProgram", "notes.txt", {}},
                      OwnName{"ExportNameIsTheProgramWithABackup", "notes.txt",
                              {{"notes.BAK", "older backup\r\n"}}}),
    [](const auto& param_info) { return param_info.param.label; });

// Two export files that differ only in case: the exact one becomes the backup and the new
// export is made under the exact name; the other spelling keeps its bytes.
TEST(VellixExportSpelling, WritesOnlyTheExactSpelling) {
  TempDir dir{"vellix-spelling"};
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  write_all(dir.path() + "/vellix.TXT", "exact spelling\r\n");
  write_all(dir.path() + "/VELLIX.TXT", "other spelling\r\n");

  auto s = start_in(dir.path(), "vellix");
  bar_key(*s, "F6");
  ASSERT_TRUE(s->wait_until([](const tmux_harness::Screen& scr) {
    return scr.row_text(25).find(" Of File:") != std::string::npos;
  })) << s->capture().text();
  s->send_keys({"Escape"});
  ASSERT_TRUE(s->wait_for_text("AFTER 0")) << s->capture().text();

  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"vellix", "vellix.BAK", "vellix.TXT", "VELLIX.TXT"}));
  EXPECT_EQ(read_all(dir.path() + "/vellix.BAK"), "exact spelling\r\n");
  EXPECT_EQ(read_all(dir.path() + "/VELLIX.TXT"), "other spelling\r\n");
  const Document doc = read_document(program);
  EXPECT_EQ(read_all(dir.path() + "/vellix.TXT").substr(0, doc.lines[0].size() + 2),
            doc.lines[0] + "\r\n");
}

// ---------------------------------------------------------------------------------------
// Private copies of earlier updates.

// A process id that no process has any more.
pid_t gone_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Copies left by a viewer that is gone go at the next start, with or without an update;
// a copy that a running viewer holds stays. The copy of an earlier release (no process id
// in its name) goes when nobody holds it.
TEST(VellixStaleCopies, GoAtTheNextStartUnlessTheirViewerRuns) {
  for (const bool with_update : {false, true}) {
    TempDir dir{"vellix-stale"};
    tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
    const std::string dead = ".vellix.update-" + std::to_string(gone_pid()) + "-a1b2c3";
    const std::string old_release = ".vellix.update-Qx7Lp2";
    const std::string running = ".vellix.update-" + std::to_string(getpid()) + "-d4e5f6";
    const std::string other_program = ".notes.update-" + std::to_string(gone_pid()) + "-g7h8i9";
    for (const std::string& name : {dead, old_release, running, other_program})
      write_all(dir.path() + "/" + name, "partial copy");
    // This test stands for the running viewer: it holds its copy's lock.
    const int held = ::open((dir.path() + "/" + running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    if (with_update) write_all(dir.path() + "/vellix.TXT", "Stored\r\n");

    auto s = start_in(dir.path(), "vellix");
    if (with_update) {
      bar_key(*s, "F9");
      ASSERT_TRUE(s->wait_for_text("Stored")) << s->capture().text();
    }
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("AFTER 0")) << s->capture().text();
    ::close(held);

    std::set<std::string> expected{"vellix", running, other_program};
    if (with_update) expected.insert("vellix.TXT");
    EXPECT_EQ(names_in(dir.path()), expected) << (with_update ? "with" : "without") << " update";
    if (with_update) {
      EXPECT_EQ(read_document(dir.path() + "/vellix").lines[0], "Stored");
    }
  }
}

// A scripted start removes them too (scripted builds that get killed must not pile up
// program-sized files), whatever it was asked to do, and also leaves the held one.
TEST(VellixStaleCopies, GoAtEveryScriptedStart) {
  const std::vector<std::vector<std::string>> arg_lists = {
      {"--version"}, {"--help"}, {"--export", "out.txt"}, {"--import", "missing.txt"},
      {"--bogus"}};
  for (const std::vector<std::string>& args : arg_lists) {
    SCOPED_TRACE(args[0]);
    TempDir dir{"vellix-stale"};
    const std::string program =
        tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
    const std::string dead = ".vellix.update-" + std::to_string(gone_pid()) + "-a1b2c3";
    const std::string running = ".vellix.update-" + std::to_string(getpid()) + "-d4e5f6";
    for (const std::string& name : {dead, running}) write_all(dir.path() + "/" + name, "partial");
    const int held = ::open((dir.path() + "/" + running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    batch_run::run(argv, {.workdir = dir.path()});
    ::close(held);
    EXPECT_EQ(names_in(dir.path()).count(dead), 0u);
    EXPECT_EQ(names_in(dir.path()).count(running), 1u);
  }
}

// ---------------------------------------------------------------------------------------
// A read-only file system.

// The program file on a file system mounted read-only: the update stops with 150 (write
// protection), and the program file is as it was.
TEST(VellixReadOnlyFileSystem, UpdateStopsWithWriteProtection) {
  tmpfs_test::TmpfsMount mount(16 << 20);
  if (!mount.available()) GTEST_SKIP() << mount.why();
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), mount.path(), "vellix");
  const std::string original = read_all(program);
  write_all(mount.path() + "/vellix.TXT", "Never stored\r\n");
  ASSERT_EQ(::mount(nullptr, mount.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  auto s = start_in(mount.path(), "vellix");
  bar_key(*s, "F9");
  ASSERT_TRUE(s->wait_for_text("Never stored")) << s->capture().text();
  s->send_keys({"Escape"});
  ASSERT_TRUE(s->wait_for_text("AFTER 150")) << s->capture().text();
  EXPECT_TRUE(s->capture().contains("Runtime error 150 at ")) << s->capture().text();
  s->send_keys({"Enter"});
  EXPECT_TRUE(s->wait_exit());
  EXPECT_TRUE(read_all(program) == original);
  ::mount(nullptr, mount.path().c_str(), nullptr, MS_REMOUNT, nullptr);
}

// Another viewer's update puts its new program in place just after this one started, before
// it read its own path (the kernel then names the file that runs "... (deleted)"). The run
// still knows its program file, finds it replaced and stores nothing, saying so; the other
// viewer's program is left as it is.
TEST(VellixProgramFile, ReplacedRightAfterTheStartIsKnownAndLeftAlone) {
  TempDir dir{"vellix-replaced"};
  const std::string program =
      tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  const std::string other = tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "other");
  write_all(dir.path() + "/new.txt", "New title\r\n");
  const std::string other_bytes = read_all(other);
  const std::string err_path = dir.path() + "/err.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execl(program.c_str(), program.c_str(), "--import", "new.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "held right after its exec";
  std::filesystem::rename(other, program);  // the other viewer's update
  ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  const std::string err = read_all(err_path);
  EXPECT_NE(err.find("Program file replaced since the start: document not stored!"),
            std::string::npos)
      << err;
  EXPECT_TRUE(read_all(program) == other_bytes);
}

}  // namespace
